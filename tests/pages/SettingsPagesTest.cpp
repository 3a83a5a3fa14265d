#include "TestSupport.h"
#include "base/ApliParams.h"
#include "base/Folders.h"
#include "base/gui/WindowRoutines.h"
#include "declarations/ImportFolders.h"
#include "base/network/GatewaySettings.h"
#include "pages/editing/AutoComplement.h"
#include "pages/editing/ScaleForm.h"
#include "pages/editing/SpinFloatEdit.h"
#include "pages/settings/ApliParamsForm.h"
#include "pages/settings/FolderEdit.h"
#include "pages/settings/FormFontManager.h"
#include "pages/settings/SettingsPages.h"
#include "pages/settings/SettingsValues.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// A store as the next start of the program loads it.
std::unique_ptr<TApliParams> freshStore()
{
    auto p = std::make_unique<TApliParams>();
    p->SetKeyName(ApliParams()->KeyName());
    p->ProductName = ApliParams()->ProductName;
    p->LoadParams(false);
    return p;
}

// Sets a stored value for one test and takes it away afterwards.
struct StoredParams {
    std::vector<QString> names;
    void set(const char* Name, const QVariant& Value)
    {
        names.push_back(QString::fromLatin1(Name));
        ApliParams()->SetParam(names.back(), Value);
    }
    ~StoredParams()
    {
        for (const QString& n : names)
            ApliParams()->SetParam(n, QVariant());
    }
};

TEST(SettingsPagesValues, StoredValuesReadWithTheirFallbacks)
{
    struct IntCase {
        QVariant in;
        int out;
    };
    for (const IntCase& c : std::initializer_list<IntCase>{
             {"3", 3}, {"3.0", 3}, {" 2,6 ", 3}, {QVariant(7.4), 7}, {"abc", -1}, {"", -1}, {QVariant(), -1},
             {"1e12", -1}, {"nan", -1}, {"inf", -1}, {"-4", -4}})
        EXPECT_EQ(ReadIntParam(c.in, -1), c.out) << c.in.toString().toStdString();
    EXPECT_TRUE(ReadBoolParam("True", false));
    EXPECT_TRUE(ReadBoolParam("1", false));
    EXPECT_FALSE(ReadBoolParam("FALSE", true));
    EXPECT_TRUE(ReadBoolParam("junk", true));
    EXPECT_FALSE(ReadBoolParam(QVariant(false), true));

    EXPECT_EQ(ScaleDefsList(""), QString(StandardScaleDefs).split(','));
    EXPECT_EQ(ScaleDefsList("abc,,x"), QString(StandardScaleDefs).split(','));
    EXPECT_EQ(ScaleDefsList("30,abc,50.5,2000,5,\"62,5\",30,1.2.3,100"), QStringList({"30", "50,5", "62,5", "100"}));
    EXPECT_EQ(FormatScale(75), "75");
    EXPECT_EQ(FormatScale(62.5), "62,5");
    EXPECT_EQ(FormatScale(0), "");
    EXPECT_EQ(ClampScale(5), 10);
    EXPECT_EQ(ClampScale(2000), 1000);
    EXPECT_EQ(StoredScale(QVariant()), 100);
    EXPECT_EQ(StoredScale("0"), 100);
    EXPECT_EQ(StoredScale("5"), 10);
    EXPECT_EQ(ClampAALevel("7", 1), 4);
    EXPECT_EQ(ClampAALevel("-3", 1), 0);
    EXPECT_EQ(ClampAALevel("x", 1), 1);
    const int states[][2] = {{0, 1}, {1, 0}, {2, 2}, {5, 1}, {-1, 1}};
    for (const auto& s : states)
        EXPECT_EQ(AutoUpdateCheckState(s[0]), s[1]) << s[0];
    EXPECT_EQ(AutoUpdateCheckState("junk"), 1);
    EXPECT_EQ(DictKindKeys().size(), 25);
    EXPECT_EQ(DictKindCaptions().size(), 25);
    EXPECT_EQ(DictKindKeys().at(15), "pesel");
}

TEST(SettingsPagesScale, ListClampingAndEnablingRules)
{
    InitSettingsPages();
    StoredParams stored;
    stored.set("ScaleDefs", "");
    stored.set("BeginDocScaleId", "2");
    stored.set("BeginScaleId", "1");
    stored.set("BeginScale", "0");
    TFrame_ScaleParams page(nullptr);
    ASSERT_EQ(page.l_Scale->count(), 8);
    EXPECT_TRUE(page.sd_LastUse->isChecked());
    EXPECT_TRUE(page.Panel1->isEnabled());
    EXPECT_TRUE(page.bs_eOther->isEnabled());
    EXPECT_EQ(double(page.bs_eOther->Value()), 100);
    page.sd_other->click();
    EXPECT_FALSE(page.Panel1->isEnabled());
    EXPECT_TRUE(page.sd_eOther->isEnabled());

    // a new scale through the scale dialog; one already listed is only selected
    double answer = 75;
    SetDialogRunner([&](QDialog& D) {
        auto* form = dynamic_cast<TForm_Scale*>(&D);
        EXPECT_NE(form, nullptr);
        EXPECT_EQ(D.windowTitle(), "Dodaj skalę");
        form->e_Scale->SetValue(answer);
        return int(QDialog::Accepted);
    });
    page.b_AddClick();
    answer = 100;
    page.b_AddClick();
    SetDialogRunner({});
    EXPECT_EQ(page.l_Scale->count(), 9);
    EXPECT_EQ(page.l_Scale->item(8)->text(), "75");
    EXPECT_EQ(page.l_Scale->currentItem()->text(), "100");
    page.b_UpClick();
    EXPECT_EQ(page.l_Scale->item(1)->text(), "100");
    EXPECT_EQ(page.l_Scale->currentRow(), 1);
    {
        ScriptedUi ui;
        page.l_Scale->setCurrentRow(-1);
        page.l_Scale->clearSelection();
        page.b_DelClick();
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown[0].text, "Wskaż w spisie skalę do usunięcia !");
    }
    page.sd_eOther->SetValue(5);
    page.bs_eOther->SetValue(2000);
    page.bs_other->setChecked(true);
    EXPECT_TRUE(page.OnUse());
    EXPECT_EQ(ApliParams()->GetParam("BeginDocScale").toDouble(), 10);
    EXPECT_EQ(ApliParams()->GetParam("BeginScale").toDouble(), 1000);
    EXPECT_EQ(ApliParams()->GetParam("BeginDocScaleId").toInt(), 1);
    EXPECT_EQ(CommaTextToLines(ApliParams()->GetParam("ScaleDefs").toString()).size(), 9);
    // an untouched list is not written
    stored.set("ScaleDefs", "30,abc");
    TFrame_ScaleParams again(nullptr);
    EXPECT_FALSE(again.OnUse());
    EXPECT_EQ(ApliParams()->GetParam("ScaleDefs").toString(), "30,abc");
}

TEST(SettingsPagesOtherPages, BadStoredValuesShowTheFallbacksAndTheRulesHold)
{
    InitSettingsPages();
    StoredParams stored;
    stored.set("AALevel", "9");
    stored.set("AutoUpdate", "7");
    stored.set("FontColorDoc", "255");
    stored.set("FontNameDoc", "Czcionka Której Nie Ma");
    stored.set("FontSize2", "duży");
    {
        TFrame_GraphParams graph(nullptr);
        EXPECT_EQ(graph.tb_AliasLevel->value(), 4);
        EXPECT_TRUE(graph.OnUse());
        EXPECT_EQ(ApliParams()->GetParam("AALevel").toInt(), 4);
    }
    {
        // an undecided or unknown "AutoUpdate" stays as it is until the user clicks
        TFrame_InternetParams internet(nullptr);
        EXPECT_EQ(internet.c_AutoUpdate->checkState(), Qt::PartiallyChecked);
        EXPECT_FALSE(internet.Button1->isEnabled());
        EXPECT_FALSE(internet.OnUse());
        EXPECT_EQ(ApliParams()->GetParam("AutoUpdate").toString(), "7");
        // the clicks switch it between checked and unchecked, and back: never grey again
        internet.c_AutoUpdate->click();
        EXPECT_EQ(internet.c_AutoUpdate->checkState(), Qt::Checked);
        internet.c_AutoUpdate->click();
        EXPECT_EQ(internet.c_AutoUpdate->checkState(), Qt::Unchecked);
        internet.OnUse();
        EXPECT_EQ(ApliParams()->GetParam("AutoUpdate").toInt(), 1);
        internet.c_AutoUpdate->click();
        EXPECT_EQ(internet.c_AutoUpdate->checkState(), Qt::Checked);
        internet.OnUse();
        EXPECT_EQ(ApliParams()->GetParam("AutoUpdate").toInt(), 2);
    }
    {
        TFrame_DocParams doc(nullptr);
        EXPECT_FALSE(doc.r_Black->isChecked());
        EXPECT_FALSE(doc.r_Blue->isChecked());
        doc.OnUse();
        EXPECT_EQ(ApliParams()->GetParam("FontColorDoc").toString(), "255");  // neither checked: not written
    }
    {
        TFrame_UniversalParams general(nullptr);
        EXPECT_EQ(general.l_FontsSize2->text(), "8");
    }
    {
        TFrame_FoldersParams folders(nullptr);
        EXPECT_EQ(folders.e_DocDir->Text(), GetPersonalFolder() + "Dokumenty KVd/");
        folders.rg_parApp1->click();
        EXPECT_FALSE(folders.e_UserAppDataDir->isEnabled());
        EXPECT_FALSE(folders.c_DefLocalAppDataDir->isEnabled());
        folders.rg_parApp2->click();
        folders.c_DefUserAppDataDir->setChecked(false);
        folders.c_DefUserAppDataDir->click();
        folders.c_DefUserAppDataDir->click();
        EXPECT_TRUE(folders.e_UserAppDataDir->isEnabled());
    }
    {
        // the dictionary: a lock writes "1" under the kind's key, unlocking removes it
        TFrame_DictParams dict(nullptr);
        dict.cbSymbole->setCurrentIndex(15);
        EXPECT_EQ(dict.KindKey(), "pesel");
        dict.c_KeyLock->setChecked(true);
        dict.c_KeyLockClick();
        EXPECT_TRUE(IsDictKeyLocked("pesel"));
        dict.c_KeyLock->setChecked(false);
        dict.c_KeyLockClick();
        EXPECT_FALSE(IsDictKeyLocked("pesel"));
        dict.c_AutoDict->click();
        EXPECT_FALSE(dict.c_AutoFill->isEnabled());
        EXPECT_FALSE(dict.e_CharCount->isEnabled());
        dict.c_AutoDict->click();
        EXPECT_TRUE(dict.e_CharCount->isEnabled());
    }
}

TEST(SettingsPagesOtherPages, FontsShowTheFamilyInUseAndKeepTheStoredName)
{
    InitSettingsPages();
    StoredParams stored;
    stored.set("FontName2", "Czcionka Której Nie Ma");
    const QString desktop = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    {
        // the default name stands for the desktop's font, an unknown one for what replaces it
        TFrame_UniversalParams general(nullptr);
        EXPECT_EQ(general.c_Fonts->text(), desktop);
        EXPECT_NE(general.c_Fonts->text(), DefaultUiFontName);
        EXPECT_EQ(general.c_Fonts2->text(), QFontInfo(QFont("Czcionka Której Nie Ma")).family());
        general.OnUse();
        EXPECT_EQ(ApliParams()->GetParam("FontName").toString(), DefaultUiFontName);
        EXPECT_EQ(ApliParams()->GetParam("FontName2").toString(), "Czcionka Której Nie Ma");
    }
    {
        // a name typed over the shown family is stored as typed
        TFrame_UniversalParams general(nullptr);
        general.c_Fonts2->setText("Liberation Serif");
        general.OnUse();
        EXPECT_EQ(ApliParams()->GetParam("FontName").toString(), DefaultUiFontName);
        EXPECT_EQ(ApliParams()->GetParam("FontName2").toString(), "Liberation Serif");
    }
    {
        // the family chosen in the font dialog is stored by its name, even the one shown
        TFrame_UniversalParams general(nullptr);
        SetDialogRunner([&](QDialog& D) {
            auto* dialog = dynamic_cast<TSmallFontDialog*>(&D);
            EXPECT_NE(dialog, nullptr);
            dialog->l_Size->setCurrentRow(10 - 4);
            return int(QDialog::Accepted);
        });
        general.FontButtonClick(1);
        SetDialogRunner({});
        general.OnUse();
        EXPECT_EQ(ApliParams()->GetParam("FontName").toString(), general.c_Fonts->text());
        EXPECT_EQ(ApliParams()->GetParam("FontSize").toInt(), 10);
    }
    ApliParams()->SetParam("FontName", QVariant());
    ApliParams()->SetParam("FontSize", QVariant());
}

TEST(SettingsPagesOtherPages, GraphicsLabelsAreTheEndsOfItsOneSlider)
{
    InitSettingsPages();
    TFrame_GraphParams graph(nullptr);
    graph.resize(400, 300);
    graph.show();
    QApplication::processEvents();
    ASSERT_EQ(graph.findChildren<QSlider*>().size(), 1);
    const QRect slider = graph.tb_AliasLevel->geometry();
    const auto label = [&](const QString& Text) {
        for (QLabel* l : graph.findChildren<QLabel*>())
            if (l->text() == Text && l->isVisible())
                return l->geometry();
        ADD_FAILURE() << Text.toStdString();
        return QRect();
    };
    // the quality scale right over the slider, the speed scale right under it, at its ends
    for (const char* over : {"Bez wygładzania", "Najlepsza jakość"}) {
        EXPECT_LE(label(over).bottom(), slider.top()) << over;
        EXPECT_LT(slider.top() - label(over).bottom(), 20) << over;
    }
    for (const char* under : {"Szybko", "Szybkość rysowania tekstów", "Powoli"}) {
        EXPECT_GE(label(under).top(), slider.bottom()) << under;
        EXPECT_LT(label(under).top() - slider.bottom(), 20) << under;
    }
    EXPECT_LT(label("Bez wygładzania").left(), slider.left() + 20);
    EXPECT_LT(label("Szybko").left(), slider.left() + 20);
    EXPECT_GT(label("Najlepsza jakość").right(), slider.right() - 20);
    EXPECT_GT(label("Powoli").right(), slider.right() - 20);
}

} // namespace

namespace {

template <class T>
T* pageOf(TForm_ApliParams& Form)
{
    for (QWidget* p : Form.Pages())
        if (auto* page = dynamic_cast<T*>(p))
            return page;
    return nullptr;
}

void shoot(QWidget& W, const QString& Name)
{
    if (const QString dir = qEnvironmentVariable("TAVO_SCREENSHOT_DIR"); !dir.isEmpty())
        W.grab().save(dir + "/issue-22-" + Name + ".png");
}

TEST(SettingsPagesDialog, EveryTabOkWritesEveryPageCancelWritesNothing)
{
    InitSettingsPages();
    ScriptedUi ui;
    // "Anuluj": nothing is read from the pages, nothing saved
    const QVariant before = freshStore()->GetParam("AALevel");
    SetDialogRunner([&](QDialog& D) {
        auto* form = dynamic_cast<TForm_ApliParams*>(&D);
        EXPECT_NE(form, nullptr);
        pageOf<TFrame_GraphParams>(*form)->tb_AliasLevel->setValue(3);
        form->b_Cancel->click();
        return D.result();
    });
    EXPECT_FALSE(ShowApliParams(&TFrame_GraphParams::staticMetaObject, {}));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Form_ApliParams(), nullptr);
    EXPECT_EQ(freshStore()->GetParam("AALevel"), before);

    int applied = 0;
    SetDialogRunner([&](QDialog& D) {
        if (auto* scale = dynamic_cast<TForm_Scale*>(&D)) {
            scale->e_Scale->SetValue(75);
            return int(QDialog::Accepted);
        }
        auto* form = dynamic_cast<TForm_ApliParams*>(&D);
        EXPECT_NE(form, nullptr);
        QStringList tabs;
        for (int i = 0; i < form->PageControl->count(); ++i)
            tabs << form->PageControl->tabText(i);
        EXPECT_EQ(tabs, QStringList({"Ogólne", "Jakość grafiki", "Skalowanie", "Słownik", "Foldery", "Internet", "Dokumenty",
                                       "e-Deklaracje"}));
        EXPECT_EQ(form->PageControl->currentWidget(), pageOf<TFrame_FoldersParams>(*form));
        form->show();
        for (int i = 0; i < form->PageControl->count(); ++i) {
            form->PageControl->setCurrentIndex(i);
            QApplication::processEvents();
            shoot(*form, QStringLiteral("settings-%1").arg(i + 1));
        }
        pageOf<TFrame_UniversalParams>(*form)->b_FontsI->click();
        pageOf<TFrame_GraphParams>(*form)->tb_AliasLevel->setValue(2);
        pageOf<TFrame_ScaleParams>(*form)->b_AddClick();
        auto* dict = pageOf<TFrame_DictParams>(*form);
        dict->e_CharCount->setValue(5);
        pageOf<TFrame_FoldersParams>(*form)->e_KZDir->SetText("/opt/kz/");
        pageOf<TFrame_InternetParams>(*form)->c_AutoUpdate->click();
        pageOf<TFrame_DocParams>(*form)->r_Blue->click();
        form->b_OK->click();
        return D.result();
    });
    EXPECT_TRUE(ShowApliParams(&TFrame_FoldersParams::staticMetaObject, [&](QObject*) { ++applied; }));
    SetDialogRunner({});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GE(applied, 1);
    auto fresh = freshStore();
    EXPECT_EQ(fresh->GetParam("FontStyle").toInt(), 2);
    EXPECT_EQ(fresh->GetParam("AALevel").toInt(), 2);
    EXPECT_EQ(CommaTextToLines(fresh->GetParam("ScaleDefs").toString()).last(), "75");
    EXPECT_EQ(fresh->GetParam("AutoSaveCount").toDouble(), 5);
    fresh->SetSectionScope("Folders", 1);
    EXPECT_EQ(fresh->GetSectionValue("Folders", "KZDir").toString(), "/opt/kz/");
    EXPECT_EQ(fresh->GetParam("AutoUpdate").toInt(), 2);
    EXPECT_EQ(fresh->GetParam("FontColorDoc").toInt(), FontColorBlue);
    EXPECT_EQ(GetKZDir(), "/opt/kz/");
    EXPECT_EQ(KZProgram().ProgramDir, "/opt/kz/");  // looked for again at once
    EXPECT_TRUE(ui->shown.empty());
    for (const char* name : {"FontStyle", "AALevel", "ScaleDefs", "AutoSaveCount", "AutoUpdate", "FontColorDoc"})
        ApliParams()->SetParam(name, QVariant());
    ApliParams()->SetSectionValue("Folders", "KZDir", QString());
    ApliParams()->SaveParams(false);
    ResetKZProgram();
}

TEST(SettingsPagesDialog, AStoreThatCannotBeWrittenIsReportedBeforeOkCloses)
{
    InitSettingsPages();
    ScriptedUi ui;
    const QString file = ApliParams()->OpenUserStore(true, true)->FileName();
    ASSERT_FALSE(file.isEmpty());
    const QString aside = file + ".aside";
    QFile::remove(aside);
    const bool had = QFile::exists(file);
    if (had)
        ASSERT_TRUE(QFile::rename(file, aside));
    ASSERT_TRUE(QDir().mkpath(file));  // a folder where the file should go
    SetDialogRunner([&](QDialog& D) {
        static_cast<TForm_ApliParams&>(D).b_OK->click();
        return D.result();
    });
    const bool ok = ShowApliParams(nullptr, {});
    SetDialogRunner({});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDir(file).removeRecursively();
    if (had)
        QFile::rename(aside, file);
    EXPECT_TRUE(ok);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].caption, "Błąd");
    EXPECT_TRUE(ui->shown[0].text.startsWith("Nie udało się zapisać ustawień programu.")) << ui->shown[0].text.toStdString();
}

TEST(SettingsPagesFonts, OtherWindowsTakeTheNewFontDocumentWindowsKeepTheirs)
{
    InitSettingsPages();
    ApliParams()->SetParam("FontName2", QApplication::font().family());
    ApliParams()->SetParam("FontSize2", 11);
    ApliParams()->SetParam("FontStyle2", 1);
    FormFontManager()->LoadFont();
    QDialog dialog;
    QWidget document;
    document.setProperty(OwnFontProperty, true);
    const QFont own = document.font();
    dialog.show();
    document.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.font().bold());
    EXPECT_EQ(dialog.font().pointSize(), 11);
    EXPECT_EQ(document.font(), own);
    EXPECT_EQ(TFormFontManager::FontOf(DefaultUiFontName, 8, 2).family(), QApplication::font().family());
    for (const char* name : {"FontName2", "FontSize2", "FontStyle2"})
        ApliParams()->SetParam(name, QVariant());
    FormFontManager()->LoadFont();
}

} // namespace

namespace {

TEST(SettingsPagesFolders, LastYearsFolderAndTheAccountingProgramFoundAfterApply)
{
    InitSettingsPages();
    // last year's program kept its documents folder in its own settings
    {
        TApliParams last;
        last.SetKeyName(ApliParams()->KeyName());
        last.ProductName = LastYearProductName;
        last.LoadParams(false);
        last.SetSectionScope("UserFolders", 0);
        last.SetSectionValue("UserFolders", "DocumentsDir_def", "/dane/2011/");
        last.SaveParams(false);
    }
    ApliParams()->SetSectionValue("UserFolders", "ImportPopDir", QString());
    EXPECT_EQ(GetImportPopDir(), "/dane/2011/");
    ApliParams()->SetSectionValue("UserFolders", "ImportPopDir", "/import/");
    EXPECT_EQ(GetImportPopDir(), "/import/");
    ApliParams()->SetSectionValue("UserFolders", "ImportPopDir", QString());

    // the program is found by its FORMUL.INI in any letter case, in the folder the page sets
    QTemporaryDir kz;
    ASSERT_TRUE(WriteFileBytes(kz.filePath("formul.ini"), "[x]\n"));
    ResetKZProgram();
    EXPECT_FALSE(LocateKZProgram(2012).Found);
    TFrame_FoldersParams page(nullptr);
    page.e_KZDir->SetText(kz.path());
    page.OnUse();
    EXPECT_TRUE(KZProgram().Found);
    EXPECT_EQ(KZProgram().ProgramDir, QDir(kz.path()).absolutePath() + "/");
    // gone again: a later call answers from the first look until the page looks again
    page.e_KZDir->SetText(QString());
    EXPECT_TRUE(LocateKZProgram(2012).Found);
    page.OnUse();
    EXPECT_FALSE(KZProgram().Found);
    ResetKZProgram();
}

} // namespace

// ---- "e-Deklaracje"

namespace {

const char* const kParams[] = {kGatewayUrlParam, kGatewayTestUrlParam, kReceiptPageParam, kGatewayTimeoutParam};

// The gateway settings start empty and are taken away again, in memory and on disk.
struct ClearGatewayParams {
    ClearGatewayParams() { clear(); }
    ~ClearGatewayParams()
    {
        clear();
        ApliParams()->SaveParams(false);
    }
    static void clear()
    {
        for (const char* Name : kParams)
            ApliParams()->SetParam(QString::fromLatin1(Name), QVariant());
    }
};

TEST(EDeklaracjeParams, AddressesAreHttpsWithAServerAndNoPassword)
{
    struct Case {
        const char* text;
        const char* error;  // a piece of the message; null when the address is accepted
    };
    for (const Case& c : std::initializer_list<Case>{
             {"", nullptr},
             {"   ", nullptr},
             {"https://bramka.example.pl/uslugi/dokumenty", nullptr},
             {"  https://bramka.example.pl/uslugi/dokumenty  ", nullptr},
             {"HTTPS://Bramka.Example.PL:8443/uslugi/dokumenty", nullptr},
             {"https://127.0.0.1:4443/uslugi/dokumenty", nullptr},
             {"https://[::1]/uslugi/dokumenty", nullptr},
             {"https://bramka", nullptr},
             {"http://bramka.example.pl/uslugi/dokumenty", "musi zaczynać się od \"https://\""},
             {"bramka.example.pl/uslugi/dokumenty", "musi zaczynać się od \"https://\""},
             {"ftp://bramka.example.pl/", "musi zaczynać się od \"https://\""},
             {"file:///etc/passwd", "musi zaczynać się od \"https://\""},
             {"javascript:alert(1)", "musi zaczynać się od \"https://\""},
             {"https://", "brakuje nazwy serwera"},
             {"https:///uslugi/dokumenty", "brakuje nazwy serwera"},
             {"https:bramka.example.pl", "brakuje nazwy serwera"},
             {"https://bramka example.pl/", "nie jest poprawnym adresem"},
             {"https://bramka.example.pl:99999/", "nie jest poprawnym adresem"},
             {"https://bramka.example.pl/a b", "nie jest poprawnym adresem"},
             {"https://jan:tajne@bramka.example.pl/", "nazwy użytkownika ani hasła"},
         }) {
        const QString message = CheckGatewayAddress(QString::fromUtf8(c.text), QStringLiteral("bramki"));
        if (!c.error) {
            EXPECT_TRUE(message.isEmpty()) << c.text << ": " << message.toStdString();
            // what the page accepts the sender can use
            if (!QString::fromUtf8(c.text).trimmed().isEmpty())
                EXPECT_TRUE(CheckGatewayUrl(QString::fromUtf8(c.text), false).isEmpty()) << c.text;
        } else {
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.error))) << c.text << ": " << message.toStdString();
            EXPECT_TRUE(message.startsWith(QStringLiteral("Adres bramki")) || message.startsWith(QStringLiteral("W adresie bramki")))
                << message.toStdString();
        }
    }
}

TEST(EDeklaracjeParams, PageShowsStoredValuesAndMarksBadOnes)
{
    ClearGatewayParams clean;
    ApliParams()->SetParam(kGatewayUrlParam, "http://bramka.example.pl/");
    ApliParams()->SetParam(kGatewayTestUrlParam, " https://test.example.pl/uslugi/dokumenty ");
    ApliParams()->SetParam(kGatewayTimeoutParam, "abc");
    TFrame_EDeklaracjeParams page(nullptr);
    EXPECT_EQ(page.e_Bramka->text(), "http://bramka.example.pl/");
    EXPECT_EQ(page.e_BramkaTestowa->text(), "https://test.example.pl/uslugi/dokumenty");
    EXPECT_EQ(page.e_StronaUPO->text(), "");
    EXPECT_EQ(page.e_CzasOczekiwania->value(), 60);  // the sender's default for a value that is no number
    EXPECT_FALSE(page.l_Blad->isHidden());
    EXPECT_TRUE(page.l_Blad->text().startsWith("Adres bramki musi zaczynać się od \"https://\".")) << page.l_Blad->text().toStdString();
    EXPECT_FALSE(page.CheckParams().isEmpty());
    // untouched, nothing is written
    EXPECT_FALSE(page.OnUse());
    EXPECT_EQ(ApliParams()->GetParam(kGatewayTimeoutParam).toString(), "abc");

    // typing a good address clears the mark; the time-out is stored in seconds
    page.e_Bramka->setFocus();
    page.e_Bramka->selectAll();
    page.e_Bramka->insert("https://bramka.example.pl/uslugi/dokumenty");
    EXPECT_TRUE(page.l_Blad->isHidden());
    EXPECT_TRUE(page.CheckParams().isEmpty());
    page.e_CzasOczekiwania->setValue(120);
    EXPECT_TRUE(page.OnUse());
    const TGatewaySettings s = LoadGatewaySettings();
    EXPECT_EQ(s.ProductionUrl, "https://bramka.example.pl/uslugi/dokumenty");
    EXPECT_EQ(s.TestUrl, "https://test.example.pl/uslugi/dokumenty");
    EXPECT_EQ(s.ReceiptPageUrl, "");
    EXPECT_EQ(s.TimeoutMs, 120000);
}

TEST(EDeklaracjeParams, OkWithABadAddressKeepsTheDialogOpenOnThePage)
{
    InitSettingsPages();
    ClearGatewayParams clean;
    ScriptedUi ui;
    ApliParams()->SetParam(kGatewayUrlParam, "https://stara.example.pl/uslugi/dokumenty");
    bool stayedOpen = false;
    SetDialogRunner([&](QDialog& D) {
        auto& form = static_cast<TForm_ApliParams&>(D);
        TFrame_EDeklaracjeParams* page = nullptr;
        for (QWidget* p : form.Pages())
            if (auto* e = dynamic_cast<TFrame_EDeklaracjeParams*>(p))
                page = e;
        EXPECT_NE(page, nullptr);
        if (!page)
            return int(QDialog::Rejected);
        form.PageControl->setCurrentIndex(0);
        page->e_Bramka->setText("https://nowa.example.pl/uslugi/dokumenty");
        page->e_BramkaTestowa->setText("http://test.example.pl/uslugi/dokumenty");
        page->e_StronaUPO->setText("https://upo.example.pl/");
        page->e_CzasOczekiwania->setValue(30);
        page->Modified = true;
        form.b_Use->click();
        form.b_OK->click();
        stayedOpen = form.isVisible() || form.result() != QDialog::Accepted;
        EXPECT_EQ(form.PageControl->currentWidget(), page);
        // nothing was applied: the old address still stands
        EXPECT_EQ(ApliParams()->GetParam(kGatewayUrlParam).toString(), "https://stara.example.pl/uslugi/dokumenty");
        page->e_BramkaTestowa->setText("https://test.example.pl/uslugi/dokumenty");
        form.b_OK->click();
        return D.result();
    });
    EXPECT_TRUE(ShowApliParams(nullptr, {}));
    SetDialogRunner({});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(ui->shown.size(), 2u);  // "Zastosuj" and the first OK
    for (const auto& shown : ui->shown) {
        EXPECT_EQ(shown.caption, "Błąd");
        EXPECT_TRUE(shown.text.startsWith("Adres testowej bramki musi zaczynać się od \"https://\".")) << shown.text.toStdString();
    }
    auto fresh = freshStore();
    EXPECT_EQ(fresh->GetParam(kGatewayUrlParam).toString(), "https://nowa.example.pl/uslugi/dokumenty");
    EXPECT_EQ(fresh->GetParam(kGatewayTestUrlParam).toString(), "https://test.example.pl/uslugi/dokumenty");
    EXPECT_EQ(fresh->GetParam(kReceiptPageParam).toString(), "https://upo.example.pl/");
    EXPECT_EQ(fresh->GetParam(kGatewayTimeoutParam).toInt(), 30);
}

TEST(EDeklaracjeParams, APageAppliedWithoutTheCheckNeverStoresABadAddress)
{
    ClearGatewayParams clean;
    ApliParams()->SetParam(kGatewayUrlParam, "https://stara.example.pl/");
    TFrame_EDeklaracjeParams page(nullptr);
    page.e_Bramka->setText("http://zla.example.pl/");
    page.e_StronaUPO->setText("");
    page.Modified = true;
    page.OnUse();
    EXPECT_EQ(ApliParams()->GetParam(kGatewayUrlParam).toString(), "https://stara.example.pl/");
    EXPECT_FALSE(ApliParams()->GetParam(kReceiptPageParam).isValid());
}

} // namespace
