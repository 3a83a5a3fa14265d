/*
 * Keeps one current print profile in step between the settings store, the frame and this object's
 * public fields. LoadProfile settles the profile and the printer, then passes the stored lines
 * through ReadSettings and the printer's own settings through LoadDevModeHex; WriteProfile goes
 * the other way. Both leave behind a saved copy of the settings text and of the hex text, and
 * SettingsChanged compares the frame with these copies. FormSymbol and PrinterName are part of the
 * storage keys, so FormSymbol must be set before loading or saving, and PrinterName before saving.
 */
#include "printing/gui/frame/PrintSettingMan.h"

#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/QelUtils.h"
#include "printing/PrintSettingsText.h"

namespace {

const QString kRoot = QStringLiteral("PrintProfiles");
const QString kList = QStringLiteral("PrintProfiles\\List");
constexpr quint8 kMachineScope = 1;

QString joined(const QStringList& Lines)
{
    return Lines.join(QLatin1Char('\n'));
}

}  // namespace

TPrintSettingMan::TPrintSettingMan(TPrintSettingsHost& Host, TApliParams& Params) : m_host(Host), m_params(Params)
{
    LoadProfileList();
}

QString TPrintSettingMan::PrinterKey(const QString& PrinterName)
{
    // A backslash separates the levels of a section path, so a network printer "\\srv\hp" becomes
    // "//srv/hp" and stays one level below its profile.
    return QString(PrinterName).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool TPrintSettingMan::NameStorable(const QString& Name) const
{
    return !m_params.ToIniFile || IsCp1250Text(Name);
}

QString TPrintSettingMan::ProfileSection() const
{
    return kRoot + QLatin1Char('\\') + ProfileId;
}

QString TPrintSettingMan::PrinterSection(const QString& Printer) const
{
    return ProfileSection() + QLatin1Char('\\') + PrinterKey(Printer);
}

QString TPrintSettingMan::scopedValue(const QString& Section, const QString& Key) const
{
    // The scope is set before each access, here and in setScopedValue, so callers need not prepare
    // a section first.
    m_params.SetSectionScope(Section, kMachineScope);
    const QVariant v = m_params.GetSectionValue(Section, Key);
    return v.isValid() ? v.toString() : QString();
}

bool TPrintSettingMan::setScopedValue(const QString& Section, const QString& Key, const QString& Value)
{
    m_params.SetSectionScope(Section, kMachineScope);
    return m_params.SetSectionValue(Section, Key, Value);
}

void TPrintSettingMan::LoadProfileList()
{
    m_profiles.clear();
    m_params.SetSectionScope(kList, kMachineScope);
    m_params.GetSectionValues(kList, m_profiles);
}

QString TPrintSettingMan::ProfileIdAt(int Index) const
{
    const QString& line = m_profiles.at(Index);
    // The split is at the first "=", so "id1=A=B" has the id "id1" and the name "A=B". Index must
    // lie within the list, as at() does not allow another.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

QString TPrintSettingMan::ProfileNameAt(int Index) const
{
    const QString& line = m_profiles.at(Index);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

int TPrintSettingMan::ProfileIndexOf(const QString& Id) const
{
    if (Id.isEmpty())
        return -1;
    for (int i = 0; i < ProfileCount(); ++i)
        if (ProfileIdAt(i) == Id)
            return i;
    return -1;
}

QString TPrintSettingMan::UniqueProfileName(const QString& Name) const
{
    const auto taken = [&](const QString& Candidate) {
        // The current profile is passed over, so saving it again under its own name adds no
        // number.
        for (int i = 0; i < ProfileCount(); ++i)
            if (ProfileIdAt(i) != ProfileId && ProfileNameAt(i) == Candidate)
                return true;
        return false;
    };
    // With "A" and "A(1)" held by other profiles, the result is "A(2)"; the number is always added
    // to Name, not to the previous candidate.
    QString candidate = Name;
    // the loop ends: there are only so many profiles
    for (int n = 1; taken(candidate); ++n)
        candidate = Name + QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
    return candidate;
}

void TPrintSettingMan::SetProfileName(const QString& Name)
{
    // Kept even without an id, so that WriteProfile can use the name once it has made one.
    m_profileName = Name;
    if (ProfileId.isEmpty())
        return;
    const int index = ProfileIndexOf(ProfileId);
    if (Name.isEmpty()) {
        if (index >= 0)
            m_profiles.removeAt(index);
    } else if (index >= 0) {
        m_profiles[index] = ProfileId + QLatin1Char('=') + Name;
    } else {
        m_profiles.append(ProfileId + QLatin1Char('=') + Name);
    }
    setScopedValue(kList, ProfileId, Name);
}

void TPrintSettingMan::CreateProfile(const QString& Name)
{
    // The new id comes first: SetProfileName stores nothing without one, and the profile that was
    // current until now must count as another when the name is made unique.
    ProfileId = MakeUniqueId();
    SetProfileName(UniqueProfileName(Name));
}

bool TPrintSettingMan::LoadProfile()
{
    if (ProfileId.isEmpty() && FollowSelection)
        ProfileId = scopedValue(kRoot, QStringLiteral("Select"));
    m_profileName = ProfileId.isEmpty() ? QString() : scopedValue(kList, ProfileId);
    if (!ProfileId.isEmpty()) {
        const QString saved = scopedValue(ProfileSection(), QStringLiteral("SelectPrinter"));
        // A printer set by the caller goes before the saved one. Whichever it is, if it is not
        // installed the current printer replaces it; with none at all, loading ends in the easy
        // view and returns false.
        if (PrinterName.isEmpty())
            PrinterName = saved;
        if (!PrinterName.isEmpty() && !m_host.PrinterInstalled(PrinterName)) {
            const QString current = m_host.CurrentPrinterName();
            if (!current.isEmpty())
                PrinterName = current;
            else
                PrinterName.clear();
        }
        if (!PrinterName.isEmpty()) {
            QString text = scopedValue(PrinterSection(), FormSymbol);
            // the printer the profile was saved with is not here (printexport's own, another
            // machine's): what the profile keeps for it, as long as it keeps nothing for this one
            if (text.isEmpty() && !saved.isEmpty() && saved != PrinterName && !m_host.PrinterInstalled(saved))
                text = scopedValue(PrinterSection(saved), FormSymbol);
            // The settings go first because they carry PerFormDevMode, which LoadDevModeHex needs
            // to choose its key.
            ReadSettings(SettingsCommaLines(text));
            LoadDevModeHex();
            return true;
        }
    }
    m_host.SwitchToEasyView();
    return false;
}

void TPrintSettingMan::ReadSettings(QStringList Lines)
{
    m_savedSettings = joined(Lines);
    const TReadPrintSettings read = ReadPrintSettingsLines(Lines);
    PerFormDevMode = read.Values.PerFormDevMode;
    LayerStates = read.Values.LayerStates;
    CorrectionChoices = read.Values.CorrectionChoices;
    m_host.ApplySettingsLines(Lines);
    // With nothing stored, the copy is taken from the frame after it has applied its defaults.
    // Left empty, it would make SettingsChanged report a change as soon as the frame gave any
    // line.
    if (m_savedSettings.isEmpty())
        m_savedSettings = joined(WriteSettings());
}

void TPrintSettingMan::LoadDevModeHex()
{
    DevModeHex.clear();
    if (PerFormDevMode)
        DevModeHex = scopedValue(PrinterSection(), FormSymbol + QStringLiteral("_DevMode"));
    // The printer-wide text also serves a form that has none of its own: for the symbol "F1",
    // "F1_DevMode" is tried first and then "DevMode". The saved copy falls back further, to what
    // the frame has now, so that a missing text is not taken for a change.
    if (DevModeHex.isEmpty())
        DevModeHex = scopedValue(PrinterSection(), QStringLiteral("DevMode"));
    m_savedDevMode = DevModeHex.isEmpty() ? m_host.CurrentDevModeHex() : DevModeHex;
}

void TPrintSettingMan::SaveDevModeHex()
{
    setScopedValue(PrinterSection(), PerFormDevMode ? FormSymbol + QStringLiteral("_DevMode") : QStringLiteral("DevMode"),
                   DevModeHex);
}

void TPrintSettingMan::WriteProfile()
{
    const QStringList lines = WriteSettings();
    m_savedSettings = joined(lines);
    // DevModeHex is stored as it stands and is not fetched from the frame here, so the caller must
    // have brought it up to date.
    m_savedDevMode = DevModeHex;
    if (ProfileId.isEmpty())
        ProfileId = MakeUniqueId();
    // The id must exist by now, since it is what lets the profile keep its own name. A second
    // unnamed profile becomes "Bez nazwy(1)".
    SetProfileName(UniqueProfileName(m_profileName.isEmpty() ? QStringLiteral("Bez nazwy") : m_profileName));
    if (FollowSelection)
        setScopedValue(kRoot, QStringLiteral("Select"), ProfileId);
    setScopedValue(ProfileSection(), QStringLiteral("SelectPrinter"), PrinterName);
    setScopedValue(PrinterSection(), FormSymbol, SettingsCommaText(lines));
    SaveDevModeHex();
    m_params.SaveParams(m_params.ToIniFile);
}

bool TPrintSettingMan::SettingsChanged()
{
    // Without a document there is nothing to compare, so no change is reported.
    if (!m_host.HasDocument())
        return false;
    return joined(WriteSettings()) != m_savedSettings || m_host.CurrentDevModeHex() != m_savedDevMode;
}

void TPrintSettingMan::LayoutChanged(const QString& Before, const QString& After)
{
    if (Before == After || m_savedSettings.isEmpty())
        return;
    QStringList saved = m_savedSettings.split(QLatin1Char('\n'));
    // Whole lines are compared and the first match is replaced: saved lines A, B, C with B turned
    // into D become A, D, C. If B is not among them, the setting already differed from the saved
    // one, and the copy is left alone so that the difference still shows.
    const qsizetype line = saved.indexOf(Before);
    if (line < 0)
        return;
    saved[line] = After;
    m_savedSettings = joined(saved);
}

void TPrintSettingMan::MarkSettingsSaved(bool Clear)
{
    if (Clear) {
        // Empty copies mean that no saved state is known; LayoutChanged then does nothing until a
        // new one is taken.
        m_savedSettings.clear();
        m_savedDevMode.clear();
    } else if (m_host.HasDocument()) {
        m_savedSettings = joined(WriteSettings());
        m_savedDevMode = m_host.CurrentDevModeHex();
    }
}

void TPrintSettingMan::DeleteProfileStorage()
{
    if (ProfileId.isEmpty())
        return;
    // ProfileId and the list in memory are left as they are; DeleteProfile still needs the id to
    // find the list entry, and clears it last.
    const QString section = ProfileSection();
    // the profile's own section and those of every printer below it
    m_params.SetSectionScope(section, kMachineScope);
    m_params.DeleteSection(section);
    m_params.DeleteSectionKey(kList, ProfileId);
    m_params.DeleteSectionKey(kRoot, QStringLiteral("Select"));
}

void TPrintSettingMan::DeleteProfile()
{
    if (ProfileId.isEmpty())
        return;
    DeleteProfileStorage();
    const int index = ProfileIndexOf(ProfileId);
    if (index >= 0)
        m_profiles.removeAt(index);
    ProfileId.clear();
    m_profileName.clear();
}

void TPrintSettingMan::SetCorrectionChoice(const QString& Value, const QString& Key)
{
    // The "::" reaches the free function, which the member of the same name would otherwise hide.
    // That function takes the key before the value, the reverse of this method, and its result
    // replaces the whole text.
    CorrectionChoices = ::SetCorrectionChoice(CorrectionChoices, Key, Value);
}

QString TPrintSettingMan::CorrectionChoice(const QString& Key) const
{
    return ::CorrectionChoice(CorrectionChoices, Key);
}
