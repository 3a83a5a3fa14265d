// The print profile manager against a settings store of its own and a frame stand-in: where the
// settings of a form on a printer are stored, unique names, the printer's settings per profile
// or per form, unsaved changes, deletion and names the INI files cannot keep.

#include "printing/gui/frame/PrintSettingMan.h"

#include "base/ApliParams.h"
#include "base/QelIni.h"
#include "printing/PrintSettingsText.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class FakeHost : public TPrintSettingsHost {
public:
    bool HasDocument() const override { return document; }
    QStringList CurrentSettingsLines() override { return lines; }
    void ApplySettingsLines(const QStringList& Lines) override
    {
        applied.append(SettingsCommaText(Lines));
        if (!Lines.isEmpty())
            lines = Lines;
    }
    bool PrinterInstalled(const QString& Name) const override { return installed.contains(Name); }
    QString CurrentPrinterName() const override { return current; }
    QString CurrentDevModeHex() const override { return devMode; }
    void SwitchToEasyView() override { ++easyView; }

    bool document = true;
    QStringList lines{"FPP=0", "EP=0", "O=0", "P=1,2", "PS=1", "PE=2", "LC=", "CN=", "C=0"};
    QStringList applied;
    QStringList installed{"Biuro", "\\\\s1\\p1"};
    QString current = QStringLiteral("Biuro");
    QString devMode = QStringLiteral("AA");
    int easyView = 0;
};

std::unique_ptr<TApliParams> Store(bool ToIni = false)
{
    FreeIniCache();
    auto p = std::make_unique<TApliParams>();
    p->ProductName = QStringLiteral("PROFILETEST");
    p->ToIniFile = ToIni;
    p->LoadParams(ToIni);
    return p;
}

class PrintSettingManTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // every test starts without profiles
        auto p = Store();
        for (const bool ini : {false, true}) {
            p->ToIniFile = ini;
            p->SetSectionScope(QStringLiteral("PrintProfiles"), 1);
            p->DeleteSection(QStringLiteral("PrintProfiles"));
        }
    }
};

TEST_F(PrintSettingManTest, FirstRunOpensTheSimplifiedViewThenAProfileComesBack)
{
    FakeHost host;
    auto params = Store();
    TPrintSettingMan man(host, *params);
    man.FormSymbol = QStringLiteral("PIT37_18");
    EXPECT_FALSE(man.LoadProfile());
    EXPECT_EQ(host.easyView, 1);

    man.PrinterName = QStringLiteral("\\\\s1\\p1");
    // as the frame stores it: the current printer's settings
    man.DevModeHex = host.devMode = QStringLiteral("0102");
    host.lines[3] = QStringLiteral("P=[1,2]");
    man.WriteProfile();
    EXPECT_EQ(man.ProfileName(), QStringLiteral("Bez nazwy"));
    EXPECT_EQ(man.PrinterSection(), QStringLiteral("PrintProfiles\\") + man.ProfileId + QStringLiteral("\\//s1/p1"));
    EXPECT_FALSE(man.SettingsChanged());

    // as at the next start: the "Select" profile on its own printer
    auto again = Store();
    FakeHost next;
    next.devMode = QStringLiteral("0102");  // the frame has applied the stored settings
    TPrintSettingMan man2(next, *again);
    ASSERT_EQ(man2.ProfileCount(), 1);
    EXPECT_EQ(man2.ProfileNameAt(0), QStringLiteral("Bez nazwy"));
    man2.FormSymbol = QStringLiteral("PIT37_18");
    EXPECT_TRUE(man2.LoadProfile());
    EXPECT_EQ(man2.PrinterName, QStringLiteral("\\\\s1\\p1"));
    EXPECT_EQ(next.applied.last(), QStringLiteral("FPP=0,EP=0,O=0,\"P=[1,2]\",PS=1,PE=2,LC=,CN=,C=0"));
    EXPECT_EQ(man2.DevModeHex, QStringLiteral("0102"));
    EXPECT_EQ(next.easyView, 0);

    // another form in the same printer section reads empty: the frame's defaults become saved
    TPrintSettingMan man3(next, *again);
    man3.FormSymbol = QStringLiteral("PITO_18A");
    EXPECT_TRUE(man3.LoadProfile());
    EXPECT_EQ(next.applied.last(), QString());
    EXPECT_FALSE(man3.SettingsChanged());
    next.lines[2] = QStringLiteral("O=1");
    EXPECT_TRUE(man3.SettingsChanged());
    man3.MarkSettingsSaved(false);
    EXPECT_FALSE(man3.SettingsChanged());
    next.devMode = QStringLiteral("BB");
    EXPECT_TRUE(man3.SettingsChanged());
    next.document = false;
    EXPECT_FALSE(man3.SettingsChanged());
}

// What the layout does on its own (a sheet laid out as its pending fit asks) follows into the
// saved settings wherever they held what it found; what the user changed stays a change.
TEST_F(PrintSettingManTest, TheLayoutsOwnWorkIsNoChangeOfTheUsers)
{
    FakeHost host;
    host.lines = QStringList{"EP=0", "PS=1", "C=2", "P1=N=1,S=100.00000,ACT=512", "P2=N=2,S=100.00000,ACT=512"};
    auto params = Store();
    TPrintSettingMan man(host, *params);
    man.MarkSettingsSaved(false);
    const auto layout = [&](int Line, const char* After) {
        const QString before = host.lines[Line];
        host.lines[Line] = QString::fromLatin1(After);
        man.LayoutChanged(before, host.lines[Line]);
    };

    // sheet 2 shown and fitted: no change
    layout(4, "P2=N=2,S=95.10000,ACT=0");
    EXPECT_FALSE(man.SettingsChanged());
    // the first sheet printed from 2 (the user's), sheet 1 fitted meanwhile: only the user's
    // line is a change, and once it is back nothing is
    host.lines[1] = QStringLiteral("PS=2");
    layout(3, "P1=N=1,S=95.10000,ACT=0");
    EXPECT_TRUE(man.SettingsChanged());
    host.lines[1] = QStringLiteral("PS=1");
    EXPECT_FALSE(man.SettingsChanged());
    // a scale the user set is not taken for the layout's when the layout lays the sheet out again
    host.lines[4] = QStringLiteral("P2=N=2,S=80.00000,ACT=0");
    layout(4, "P2=N=2,S=80.00000,ACT=0,X=5");
    EXPECT_TRUE(man.SettingsChanged());
    host.lines[4] = QStringLiteral("P2=N=2,S=95.10000,ACT=0");
    EXPECT_FALSE(man.SettingsChanged());
    // with nothing saved nothing is carried: every setting is a change
    man.MarkSettingsSaved(true);
    layout(4, "P2=N=2,S=90.00000,ACT=0");
    EXPECT_TRUE(man.SettingsChanged());
}

TEST_F(PrintSettingManTest, UniqueNamesAndAPrinterNoLongerThere)
{
    FakeHost host;
    auto params = Store();
    for (const char* name : {"Domowy", "Domowy", "Domowy", "domowy"}) {
        TPrintSettingMan man(host, *params);
        man.FormSymbol = QStringLiteral("PIT37_18");
        man.PrinterName = QStringLiteral("Biuro");
        man.CreateProfile(QString::fromUtf8(name));
        man.WriteProfile();
    }
    TPrintSettingMan man(host, *params);
    QStringList names;
    for (int i = 0; i < man.ProfileCount(); ++i)
        names << man.ProfileNameAt(i);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Domowy", "Domowy(1)", "Domowy(2)", "domowy"}));

    // the profile's printer was removed: the current printer takes its place, with the settings
    // the profile keeps for the printer it was saved with, as long as it keeps none of its own
    host.installed.clear();
    host.current = QStringLiteral("Nowa");
    host.applied.clear();
    man.FormSymbol = QStringLiteral("PIT37_18");
    EXPECT_TRUE(man.LoadProfile());
    EXPECT_EQ(man.PrinterName, QStringLiteral("Nowa"));
    EXPECT_EQ(host.applied, QStringList{SettingsCommaText(host.lines)});
    host.lines[3] = QStringLiteral("P=2");
    man.WriteProfile();
    TPrintSettingMan again(host, *params);
    again.ProfileId = man.ProfileId;
    again.FormSymbol = QStringLiteral("PIT37_18");
    host.applied.clear();
    EXPECT_TRUE(again.LoadProfile());
    EXPECT_EQ(host.applied.value(0), SettingsCommaText(host.lines));
    EXPECT_TRUE(host.applied.value(0).contains(QStringLiteral("P=2")));
    // and with no printer at all the simplified view opens
    TPrintSettingMan none(host, *params);
    host.current.clear();
    EXPECT_FALSE(none.LoadProfile());
    EXPECT_EQ(host.easyView, 1);
}

TEST_F(PrintSettingManTest, PrinterSettingsPerFormAndDeletion)
{
    FakeHost host;
    auto params = Store();
    TPrintSettingMan man(host, *params);
    man.FormSymbol = QStringLiteral("PIT37_18");
    man.PrinterName = QStringLiteral("Biuro");
    man.CreateProfile(QStringLiteral("Firma"));
    man.DevModeHex = QStringLiteral("0A");
    man.WriteProfile();
    // per form: read from the form's own key, falling back to the profile's, written to its own
    host.lines[0] = QStringLiteral("FPP=1");
    man.PerFormDevMode = true;
    man.LoadDevModeHex();
    EXPECT_EQ(man.DevModeHex, QStringLiteral("0A"));
    man.DevModeHex = QStringLiteral("0B");
    man.WriteProfile();
    EXPECT_EQ(params->GetSectionValue(man.PrinterSection(), QStringLiteral("DevMode")).toString(), QStringLiteral("0A"));
    EXPECT_EQ(params->GetSectionValue(man.PrinterSection(), QStringLiteral("PIT37_18_DevMode")).toString(),
              QStringLiteral("0B"));

    const QString section = man.PrinterSection();
    man.DeleteProfile();
    EXPECT_TRUE(man.ProfileId.isEmpty());
    EXPECT_EQ(man.ProfileCount(), 0);
    EXPECT_FALSE(params->GetSectionValue(section, QStringLiteral("PIT37_18")).isValid());
    auto again = Store();
    EXPECT_EQ(TPrintSettingMan(host, *again).ProfileCount(), 0);
}

TEST_F(PrintSettingManTest, NamesTheIniFilesCannotKeep)
{
    FakeHost host;
    auto ini = Store(true);
    TPrintSettingMan man(host, *ini);
    EXPECT_TRUE(man.NameStorable(QStringLiteral("Łódź")));
    EXPECT_FALSE(man.NameStorable(QStringLiteral("Profil ✓")));
    auto registry = Store(false);
    EXPECT_TRUE(TPrintSettingMan(host, *registry).NameStorable(QStringLiteral("Profil ✓")));
}

TEST_F(PrintSettingManTest, CorrectionChoicesPerLayerSet)
{
    FakeHost host;
    auto params = Store();
    TPrintSettingMan man(host, *params);
    man.SetCorrectionChoice(QStringLiteral("KOR1"), QStringLiteral("1,2"));
    man.SetCorrectionChoice(QStringLiteral("KOR2"), QStringLiteral("2"));
    EXPECT_EQ(man.CorrectionChoice(QStringLiteral("1,2")), QStringLiteral("KOR1"));
    man.SetCorrectionChoice(QString(), QStringLiteral("1,2"));
    EXPECT_EQ(man.CorrectionChoices, QStringLiteral("2=KOR2"));
}

}  // namespace
