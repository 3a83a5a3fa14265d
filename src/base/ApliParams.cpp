/*
 * Holds a program's settings, sections and history in memory and moves them between there and
 * files of two kinds: a registry-like layout and, when ToIniFile is on, INI files. A load reads
 * the registry layout first, because that pass also tells whether and where INI files are used,
 * and then reads those over it; a save writes in the same order. A pass works on a user store, a
 * machine store and, where it has a path of its own, a copy of the machine store in the user's
 * folder. Stores are opened per operation and change their file through Commit. One program-wide
 * object is made and loaded on the first call of ApliParams() and is saved and freed by
 * FreeApliParams().
 */
#include "base/ApliParams.h"

#include "base/Cp1250.h"
#include "base/Folders.h"
#include "base/FormUtils.h"
#include "base/QelError.h"
#include "base/QelIni.h"
#include "base/SafeFile.h"
#include "base/Rounding.h"
#include "base/Seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace {

const QString kParams = QStringLiteral("Params");
const QString kSections = QStringLiteral("Sections");
const QString kUserRoot = QStringLiteral("HKEY_CURRENT_USER");
const QString kMachineRoot = QStringLiteral("HKEY_LOCAL_MACHINE");
const QString kRegistryFolder = QStringLiteral("QELTV/");
// Limits how many history entries a save looks at; the list in memory is not shortened.
constexpr int kHistorySaved = 101;

// The store settings kept in the machine "Params"; no user value has these names.
const QStringList& storeSettingNames()
{
    static const QStringList names{QStringLiteral("LastPath"),        QStringLiteral("AppName"),
                                   QStringLiteral("ToIniFile"),       QStringLiteral("DefUserIniFile"),
                                   QStringLiteral("UserIniFileDir"),  QStringLiteral("DefLocalIniFile"),
                                   QStringLiteral("LocalIniFileDir")};
    return names;
}

bool isStoreSetting(const QString& Name)
{
    for (const QString& s : storeSettingNames())
        if (SameTextPL(s, Name))
            return true;
    return false;
}

QString stripTrailingBackslashes(QString Name)
{
    // Removes the whole run of backslashes, so a name made of nothing else becomes empty.
    while (Name.endsWith(QLatin1Char('\\')))
        Name.chop(1);
    return Name;
}

QString userConfigFolder()
{
    return NormalizeDirName(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString machineConfigFolder()
{
    // The first entry that is not blank wins: ":/opt/cfg:/etc/xdg" gives /opt/cfg. The fixed
    // folder below serves when the variable is unset or holds no such entry.
    for (const QString& item : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            return NormalizeDirName(item);
    return QStringLiteral("/etc/xdg/");
}

bool samePath(const QString& A, const QString& B)
{
    // Compares the paths as text once they are absolute and free of "." and "..", so
    // "/a/b/../c.ini" equals "/a/c.ini". Symbolic links are not resolved: two links to one file
    // count as different.
    return QDir::cleanPath(QFileInfo(A).absoluteFilePath()) == QDir::cleanPath(QFileInfo(B).absoluteFilePath());
}

// The program-wide store is saved by FreeApliParams at shut-down. Whatever is left for the
// exit of the process is only freed: by then the INI cache it would save through is gone.
struct TInstanceHolder {
    std::unique_ptr<TApliParams> p;
    ~TInstanceHolder()
    {
        if (p)
            p->AutoSave = false;
        // reset() empties the pointer before it deletes the object, so the destructor's look at
        // instance() finds null there and has nothing to release.
        p.reset();
    }
};

std::unique_ptr<TApliParams>& instance()
{
    static TInstanceHolder holder;
    return holder.p;
}

QString& productNameVariable()
{
    static QString name;
    return name;
}

} // namespace

// Gives the text under which a value is stored. An invalid QVariant becomes an empty text, and a
// bool becomes True or False, unlike the 1 and 0 of WriteBool. Numbers take the fewest digits that
// read back as the same double, with a point whatever the locale: 0.1 stays "0.1". A float is
// widened first, so 0.1f gives "0.10000000149011612".
QString SettingText(const QVariant& Value)
{
    switch (Value.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::Bool:
        return Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(Value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return Value.toString();
    }
}

// "Grid", "Grid\" and "Grid\\" all become "Grid\", and an empty name becomes a lone "\". The
// section map is keyed by this form in upper case, so a lookup must go through here too.
QString NormalizeSectionName(const QString& Name)
{
    // The NT-family form, the only one here: exactly one trailing "\".
    return stripTrailingBackslashes(Name) + QLatin1Char('\\');
}

// ---------------------------------------------------------------------------------------

TApliParamsStore::TApliParamsStore(const QString& FileName, const QString& Prefix, bool CanCreate, bool OwnerOnly)
    // The registry layout stands in for the registry, which holds any text: it is kept in
    // UTF-8. The INI files keep the code page 1250 that other programs read them in.
    : m_ini(std::make_unique<TIniFile>(FileName, IniFlags::NoWriteBack | (Prefix.isEmpty() ? 0 : IniFlags::Utf8) |
                                                     (OwnerOnly ? IniFlags::OwnerOnly : 0))),
      m_prefix(Prefix), m_canCreate(CanCreate)
{
}

TApliParamsStore::~TApliParamsStore() = default;

// The prefix must end with a backslash, as it is joined directly:
// "HKEY_CURRENT_USER\Software\QELTV\App\" and "Grid\" give
// "HKEY_CURRENT_USER\Software\QELTV\App\Grid". Without a prefix the section passes unchanged,
// trailing backslash included.
QString TApliParamsStore::physical(const QString& Section) const
{
    return m_prefix.isEmpty() ? Section : m_prefix + stripTrailingBackslashes(Section);
}

QString TApliParamsStore::ReadString(const QString& Section, const QString& Ident, const QString& Default) const
{
    return m_ini->ReadString(physical(Section), Ident, Default);
}

bool TApliParamsStore::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    // A NUL comes only from a store kept as read, which keeps it: no other store takes one (it
    // would be kept as read from then on), nor an older value that would win over it.
    if (Section.contains(QChar(0)) || Ident.contains(QChar(0)) || Value.contains(QChar(0))) {
        // Returning true keeps the dropped value from being reported as a failed save.
        DeleteKey(Section, Ident);
        return true;
    }
    return m_ini->WriteString(physical(Section), Ident, Value);
}

// Returns true also when an INI file refused the text merely for its code page, since SaveParams
// has by then written the same value to the registry layout. Any other refusal is a real failure
// and returns false.
bool TApliParamsStore::WriteKeptElsewhere(const QString& Section, const QString& Ident, const QString& Value)
{
    if (WriteString(Section, Ident, Value))
        return true;
    if (IsRegistry() || m_ini->IsUtf8() || IsCp1250Text(Section + Ident + Value))
        return false;
    // An older value left in the file would win over the registry layout at the next load.
    DeleteKey(Section, Ident);
    return true;
}

bool TApliParamsStore::WriteBool(const QString& Section, const QString& Ident, bool Value)
{
    return WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TApliParamsStore::ReadSection(const QString& Section, QStringList& Names) const
{
    m_ini->ReadSection(physical(Section), Names);
}

void TApliParamsStore::ReadSectionValues(const QString& Section, QStringList& Lines) const
{
    m_ini->ReadSectionValues(physical(Section), Lines);
}

// Erases the section and whatever lies below it. For "Grid" that takes "Grid", "Grid\" and
// "Grid\Cols\" but not "Grid2", because names below must continue with a backslash. The names are
// collected before the first one is erased.
void TApliParamsStore::EraseSection(const QString& Section)
{
    const QString base = UpperCasePL(stripTrailingBackslashes(physical(Section)));
    const QString below = base + QLatin1Char('\\');
    QStringList names;
    m_ini->ReadSections(names);
    for (const QString& name : names) {
        const QString upper = UpperCasePL(name);
        if (upper == base || upper.startsWith(below))
            m_ini->EraseSection(name);
    }
}

void TApliParamsStore::DeleteKey(const QString& Section, const QString& Ident)
{
    m_ini->DeleteKey(physical(Section), Ident);
}

// In the registry layout this clears just the sections under this store's key and leaves other
// programs' keys in the shared file. With an empty prefix every name matches, so an INI file loses
// all its sections.
void TApliParamsStore::EraseAll()
{
    const QString prefix = UpperCasePL(m_prefix);
    QStringList names;
    m_ini->ReadSections(names);
    for (const QString& name : names)
        if (UpperCasePL(name).startsWith(prefix))
            m_ini->EraseSection(name);
}

bool TApliParamsStore::Commit()
{
    // made as a save finds its folder (never through another user's link); the file's write then
    // fails for the reason the folder could not be made, which is the one to tell
    m_folderError = m_canCreate ? SafeMakePath(QFileInfo(m_ini->FileName()).absolutePath()) : 0;
    return m_ini->TryUpdateFile();
}

QString TApliParamsStore::FileName() const
{
    return m_ini->FileName();
}

bool TApliParamsStore::KeptAsRead() const
{
    return m_ini->KeptAsRead();
}

QString TApliParamsStore::KeptAsReadReason() const
{
    return m_ini->KeptAsReadReason();
}

// Valid for the last Commit. The folder's error replaces the file's own only when the write
// failed, so a folder problem that did no harm stays untold.
QString TApliParamsStore::WriteFailure() const
{
    const QString failure = m_ini->WriteFailure();
    return failure.isEmpty() || m_folderError == 0 ? failure : SaveErrorText(m_folderError);
}

// ---------------------------------------------------------------------------------------

void TParamMap::Set(const QString& Name, const QVariant& Value)
{
    // The upper-cased name is the key and the given spelling is kept beside it for writing.
    // Setting the same name in another case replaces both the value and the spelling.
    m_items[UpperCasePL(Name)] = {Name, Value};
}

// The pointer leads into the map itself, so copy the value before removing or replacing the entry.
// Null means that the name is not there, which differs from an entry holding an invalid QVariant.
const QVariant* TParamMap::Find(const QString& Name) const
{
    const auto it = m_items.find(UpperCasePL(Name));
    return it == m_items.end() ? nullptr : &it->second.second;
}

bool TParamMap::Remove(const QString& Name)
{
    return m_items.erase(UpperCasePL(Name)) != 0;
}

// ---------------------------------------------------------------------------------------

TApliParams::TApliParams() = default;

TApliParams::~TApliParams()
{
    if (AutoSave) {
        try {
            SaveParams(false);
        } catch (const EQelError& e) {
            // A destructor cannot pass the failure on: the user is told instead.
            UserInterface().MessageBox(e.message(), QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
        }
    }
    // When the object is destroyed while the holder still owns it, the holder must let go, or it
    // would delete the object a second time.
    if (instance().get() == this)
        instance().release();
}

QString TApliParams::MakeKeyPath(const QString& Key, const QString& SubKey) const
{
    return NormalizeSectionName(Key + SubKey);
}

// GetRegistryKey joins this directly to ProductName, hence the backslash added at the end when it
// is missing.
void TApliParams::SetKeyName(const QString& Value)
{
    m_keyName = Value.endsWith(QLatin1Char('\\')) ? Value : Value + QLatin1Char('\\');
}

// Looks at the set values, then at the defaults, and gives an invalid QVariant when neither has
// the name. A default is not copied into the values, so a save does not write it.
QVariant TApliParams::GetParam(const QString& Name) const
{
    if (const QVariant* v = m_values.Find(Name))
        return *v;
    if (const QVariant* v = m_defaults.Find(Name))
        return *v;
    return QVariant();
}

void TApliParams::SetParam(const QString& Name, const QVariant& Value)
{
    m_values.Set(Name, Value);
}

void TApliParams::SetDefaultParam(const QString& Name, const QVariant& Value)
{
    m_defaults.Set(Name, Value);
}

// Unlike section(), this makes nothing: null means that the section is unknown. The pointer leads
// into m_sections and is lost when DeleteSection removes the entry.
TApliParams::TRSectionList* TApliParams::findSection(const QString& Section)
{
    const auto it = m_sections.find(UpperCasePL(NormalizeSectionName(Section)));
    return it == m_sections.end() ? nullptr : &it->second;
}

const TApliParams::TRSectionList* TApliParams::findSection(const QString& Section) const
{
    const auto it = m_sections.find(UpperCasePL(NormalizeSectionName(Section)));
    return it == m_sections.end() ? nullptr : &it->second;
}

// Makes the section when it is missing. The first spelling stays, as it is the name written to the
// files; the test for an empty name works because a normalized name holds at least a backslash.
TApliParams::TRSectionList& TApliParams::section(const QString& Section)
{
    const QString name = NormalizeSectionName(Section);
    TRSectionList& sec = m_sections[UpperCasePL(name)];
    if (sec.Name.isEmpty())
        sec.Name = name;
    return sec;
}

QVariant TApliParams::GetSectionValue(const QString& Section, const QString& Key) const
{
    if (const TRSectionList* sec = findSection(Section))
        if (const QVariant* v = sec->Values.Find(Key))
            return *v;
    // Section defaults go by key alone and are shared by all sections, so an unknown section also
    // gets the default.
    return GetSectionDefault(Key);
}

// On false nothing has changed: no section is made and an older value stays.
bool TApliParams::SetSectionValue(const QString& Section, const QString& Key, const QVariant& Value)
{
    if (Key.isEmpty())
        return false;
    // With INI files the sections live there alone: a text their code page cannot hold is
    // refused here, once, rather than failing every save.
    if (ToIniFile && !IsCp1250Text(Section + Key + SettingText(Value)))
        return false;
    section(Section).Values.Set(Key, Value);
    return true;
}

// Scope 0 saves the section in the user store and 1 in the machine store. A higher scope has no
// store, so such a section lives in memory only. A missing section is made.
void TApliParams::SetSectionScope(const QString& Section, quint8 Scope)
{
    section(Section).Scope = Scope;
}

bool TApliParams::SectionValueExists(const QString& Section, const QString& Key) const
{
    const TRSectionList* sec = findSection(Section);
    return sec && sec->Values.Find(Key);
}

QVariant TApliParams::GetSectionDefault(const QString& Key) const
{
    const QVariant* v = m_sectionDefaults.Find(Key);
    return v ? *v : QVariant();
}

void TApliParams::SetSectionDefault(const QString& Key, const QVariant& Value)
{
    m_sectionDefaults.Set(Key, Value);
}

// Appends to what Strings already holds, and leaves out the defaults.
void TApliParams::GetSectionValues(const QString& Section, QStringList& Strings) const
{
    if (const TRSectionList* sec = findSection(Section))
        for (const auto& [upper, item] : sec->Values.Items())
            Strings.append(item.first + QLatin1Char('=') + SettingText(item.second));
}

// Lists the stores from which a deletion must be carried out: the registry layout, and the INI
// file too when it is in use. For the machine scope an existing copy is included, since a load
// reads it last and would bring the deleted value back.
std::vector<std::unique_ptr<TApliParamsStore>> TApliParams::storesOfScope(quint8 Scope) const
{
    std::vector<std::unique_ptr<TApliParamsStore>> stores;
    if (Scope > 1)
        return stores;
    for (const bool registry : {false, true}) {
        if (!registry && !ToIniFile)
            continue;
        stores.push_back(OpenStore(true, registry, Scope));
        if (Scope == 1)
            if (auto copy = OpenMachineCopyStore(registry); copy && QFileInfo::exists(copy->FileName()))
                stores.push_back(std::move(copy));
    }
    return stores;
}

bool TApliParams::DeleteSectionKey(const QString& Section, const QString& Key)
{
    TRSectionList* sec = findSection(Section);
    if (!sec)
        return true;
    bool anyWritten = false;
    for (auto& store : storesOfScope(sec->Scope)) {
        store->DeleteKey(sec->Name, Key);
        // Commit stands on the left so that it runs for each store even after one has succeeded.
        // One written store is enough for a true result.
        anyWritten = store->Commit() || anyWritten;
    }
    sec->Values.Remove(Key);
    // Above scope 1 there is no store to write, so removing the value from memory is the whole
    // work and counts as success.
    return anyWritten || sec->Scope > 1;
}

bool TApliParams::DeleteSection(const QString& Section)
{
    const TRSectionList* sec = findSection(Section);
    if (!sec)
        return true;
    // Name and scope are copied because sec points into m_sections, from which the entry is erased
    // below.
    const QString name = sec->Name;
    const quint8 scope = sec->Scope;
    bool anyWritten = false;
    for (auto& store : storesOfScope(scope)) {
        store->EraseSection(name);
        anyWritten = store->Commit() || anyWritten;
    }
    // The name ends with a backslash, so "GRID\" takes "GRID\COLS\" along and leaves "GRID2\",
    // matching what EraseSection does in the files.
    const QString prefix = UpperCasePL(name);
    std::erase_if(m_sections, [&](const auto& item) { return item.first.startsWith(prefix); });
    return anyWritten || scope > 1;
}

// Moves the item to the front: with A, B, C, adding B gives B, A, C. The history is written at
// once, to the INI file if those are in use and otherwise to the registry layout. Returns 0, or -1
// when an entry or the file could not be written; the item stays in memory either way.
int TApliParams::AddHistory(const QString& Item)
{
    m_history.removeIf([&](const QString& s) { return SameTextPL(s, Item); });
    m_history.prepend(Item);
    const auto store = OpenUserStore(true, !ToIniFile);
    const bool ok = writeHistory(*store);
    return store->Commit() && ok ? 0 : -1;
}

QString TApliParams::GetHistoryItem(int Index) const
{
    return Index >= 0 && Index < m_history.size() ? m_history[Index] : QString();
}

bool TApliParams::writeHistory(TApliParamsStore& Store) const
{
    // The old entries go first, as a shorter list would otherwise leave its former tail in the
    // file.
    Store.EraseSection(HistoryName);
    bool ok = true;
    // The number n grows just for entries handed to the store, so a skipped one leaves no gap: of
    // three entries whose second does not fit the code page, the first becomes 1 and the third 2.
    // The limit counts by i, so skipped entries use it up too.
    for (int i = 0, n = 0; i < m_history.size() && i < kHistorySaved; ++i)
        if (Store.IsRegistry() || IsCp1250Text(m_history[i]))
            ok = Store.WriteString(HistoryName, QString::number(++n), m_history[i]) && ok;
    // An entry the INI file cannot hold stays in the registry layout (see loadPass).
    return ok;
}

QString TApliParams::GetRegistryKey() const
{
    return m_keyName + ProductName;
}

QString TApliParams::productFileStem() const
{
    return ProductName.isEmpty() ? ProgramShortName() : ProductName;
}

QString TApliParams::GetUserIniFileName() const
{
    return productFileStem() + QStringLiteral(".user.ini");
}

QString TApliParams::GetLocalIniFileName() const
{
    return productFileStem() + QStringLiteral(".local.ini");
}

// For product App the user's file is QELTV/HKEY_CURRENT_USER.ini in the user's configuration
// folder, with sections under "HKEY_CURRENT_USER\Software\QELTV\App\". Copy applies to the machine
// scope: it keeps the machine root and file name but moves the file to the user's folder, and may
// make that folder whatever CanCreate says. Only the user store asks for owner-only access.
std::unique_ptr<TApliParamsStore> TApliParams::registryStore(int Scope, bool CanCreate, bool Copy) const
{
    const bool user = Scope == 0;
    const QString folder = (user || Copy ? userConfigFolder() : machineConfigFolder()) + kRegistryFolder;
    const QString root = user ? kUserRoot : kMachineRoot;
    QString prefix = root + QLatin1Char('\\') + GetRegistryKey();
    if (!prefix.endsWith(QLatin1Char('\\')))
        prefix += QLatin1Char('\\');
    return std::unique_ptr<TApliParamsStore>(
        new TApliParamsStore(folder + root + QStringLiteral(".ini"), prefix, CanCreate || Copy, user));
}

std::unique_ptr<TApliParamsStore> TApliParams::OpenRegistryKeyStore(const QString& RootKey, const QString& KeyPath)
{
    QString prefix = RootKey + QLatin1Char('\\');
    // An empty key path leaves the prefix at the root itself; normalizing it would add a second
    // backslash.
    if (!stripTrailingBackslashes(KeyPath).isEmpty())
        prefix += NormalizeSectionName(KeyPath);
    return std::unique_ptr<TApliParamsStore>(new TApliParamsStore(
        userConfigFolder() + kRegistryFolder + RootKey + QStringLiteral(".ini"), prefix, true,
        RootKey.compare(kUserRoot, Qt::CaseInsensitive) == 0));
}

std::unique_ptr<TApliParamsStore> TApliParams::iniStore(int Scope, bool Copy) const
{
    QString folder;
    if (Copy)
        folder = GetAppDataFolder() + kRegistryFolder;
    else if (Scope == 0)
        folder = IniFileInUserAppDataFolder ? GetAppDataFolder() + kRegistryFolder : NormalizeDirName(UserIniFileDir);
    else
        folder = IniFileInLocalAppDataFolder ? GetCommonAppDataFolder() + kRegistryFolder
                                             : NormalizeDirName(LocalIniFileDir);
    // One level only, as the folder has always been made (and as a save finds its folder).
    if (!QDir(folder).exists() && QFileInfo(QFileInfo(QDir::cleanPath(folder)).absolutePath()).isDir())
        SafeMakePath(folder);
    // Null is a normal answer here: the user and machine openers turn to the registry layout, and
    // OpenMachineCopyStore reports that there is no copy.
    if (!QDir(folder).exists())
        return nullptr;
    const QString file = folder + (Scope == 0 ? GetUserIniFileName() : GetLocalIniFileName());
    return std::unique_ptr<TApliParamsStore>(new TApliParamsStore(file, QString(), true, Scope == 0 && !Copy));
}

// The result is not null, and the passes rely on that. It may be a registry store even when
// UseRegistry is false, if no INI folder is set or iniStore has none, so ask IsRegistry() rather
// than the argument.
std::unique_ptr<TApliParamsStore> TApliParams::OpenUserStore(bool CanCreate, bool UseRegistry) const
{
    if (UseRegistry || (UserIniFileDir.isEmpty() && !IniFileInUserAppDataFolder))
        return registryStore(0, CanCreate, false);
    auto store = iniStore(0, false);
    return store ? std::move(store) : registryStore(0, CanCreate, false);
}

std::unique_ptr<TApliParamsStore> TApliParams::OpenMachineStore(bool CanCreate, bool UseRegistry) const
{
    if (UseRegistry || (LocalIniFileDir.isEmpty() && !IniFileInLocalAppDataFolder))
        return registryStore(1, CanCreate, false);
    auto store = iniStore(1, false);
    return store ? std::move(store) : registryStore(1, CanCreate, false);
}

std::unique_ptr<TApliParamsStore> TApliParams::OpenStore(bool CanCreate, bool UseRegistry, int Scope) const
{
    if (Scope == 0)
        return OpenUserStore(CanCreate, UseRegistry);
    if (Scope == 1)
        return OpenMachineStore(CanCreate, UseRegistry);
    return nullptr;
}

std::unique_ptr<TApliParamsStore> TApliParams::OpenMachineCopyStore(bool UseRegistry) const
{
    const auto machine = OpenMachineStore(false, UseRegistry);
    // The copy follows the kind of store that was really opened, since the machine store may have
    // fallen back from INI to the registry layout.
    std::unique_ptr<TApliParamsStore> copy =
        machine->IsRegistry() ? registryStore(1, true, true) : iniStore(1, true);
    // Both paths can meet, for instance when XDG_CONFIG_DIRS names the user's own folder. A copy
    // on the same file must not be used: savePass erases the copy after a successful machine save
    // and would wipe what it had just written.
    if (!copy || samePath(copy->FileName(), machine->FileName()))
        return nullptr;
    return copy;
}

// Values arrive as text whatever type they were set with, so a saved bool comes back as "True" or
// "False". The store's own settings are skipped for the machine, or the next save would write them
// among the user's parameters.
void TApliParams::readParams(const TApliParamsStore& Store, bool Machine)
{
    QStringList names;
    Store.ReadSection(kParams, names);
    for (const QString& name : names) {
        if (Machine && isStoreSetting(name))
            continue;
        const QVariant* def = m_defaults.Find(name);
        m_values.Set(name, Store.ReadString(kParams, name, def ? SettingText(*def) : QString()));
    }
}

// Reads the sections named in the list, where a line such as "Grid=1" gives name and scope; a
// section missing from the list is not loaded, and one without values is passed over. Values merge
// key by key into a section loaded earlier, while the scope is replaced.
void TApliParams::readSections(const TApliParamsStore& Store)
{
    QStringList lines;
    Store.ReadSectionValues(kSections, lines);
    for (const QString& line : lines) {
        qint64 scope = 0;
        ValInteger(GetIniLineValue(line), scope); // the leading number; what follows is ignored
        const QString name = NormalizeSectionName(GetIniLineName(line));
        QStringList values;
        Store.ReadSectionValues(name, values);
        if (values.isEmpty())
            continue;
        TRSectionList& sec = section(name);
        // The cast keeps the low eight bits, so a stored 257 becomes 1.
        sec.Scope = static_cast<quint8>(scope);
        for (const QString& value : values)
            sec.Values.Set(GetIniLineName(value), GetIniLineValue(value));
    }
}

void TApliParams::loadPass(bool AIniFile)
{
    const auto user = OpenUserStore(false, !AIniFile);
    const auto machine = OpenMachineStore(false, !AIniFile);
    const auto copy = OpenMachineCopyStore(!AIniFile);

    QStringList lines;
    user->ReadSectionValues(HistoryName, lines);
    QStringList history;
    for (const QString& line : lines)
        history.append(GetIniLineValue(line));
    // The INI file's history wins unless it is the registry layout's without the entries that
    // code page 1250 cannot hold (which the INI file leaves out).
    QStringList held;
    // Example: the registry layout gave "a", an entry in Greek letters and "b". If the INI file
    // holds "a" and "b", held equals its list and all three stay; if it holds "b" and "a", its own
    // list replaces them.
    for (const QString& item : std::as_const(m_history))
        if (IsCp1250Text(item))
            held.append(item);
    if (!AIniFile || held != history)
        m_history = history;

    // The order sets the priority, as a later read replaces an equal name: machine values win over
    // the user's, and the copy's win over both.
    readParams(*user, false);
    readSections(*user);
    readParams(*machine, true);
    readSections(*machine);
    if (copy) {
        readParams(*copy, true);
        readSections(*copy);
    }
    // The settings below say where the INI files are, so they are taken from the registry layout
    // alone.
    if (AIniFile)
        return;
    // Takes the first text that is not empty, asking the copy, the machine and then the user: the
    // same priority as above, reached from the other end.
    const auto setting = [&](const QString& Name) {
        QString text = copy ? copy->ReadString(kParams, Name, QString()) : QString();
        if (text.isEmpty())
            text = machine->ReadString(kParams, Name, QString());
        if (text.isEmpty())
            text = user->ReadString(kParams, Name, QString());
        return text;
    };
    const QString defUser = setting(QStringLiteral("DefUserIniFile"));
    // A missing setting counts as on, so the application data folder is the default place.
    // ToIniFile below is the opposite: anything but "1" leaves it off.
    IniFileInUserAppDataFolder = defUser.isEmpty() || defUser == QLatin1String("1");
    UserIniFileDir = setting(QStringLiteral("UserIniFileDir"));
    const QString defLocal = setting(QStringLiteral("DefLocalIniFile"));
    IniFileInLocalAppDataFolder = defLocal.isEmpty() || defLocal == QLatin1String("1");
    LocalIniFileDir = setting(QStringLiteral("LocalIniFileDir"));
    ToIniFile = setting(QStringLiteral("ToIniFile")) == QLatin1String("1");
}

void TApliParams::LoadParams(bool AIniFile)
{
    if (m_loaded)
        return;
    try {
        loadPass(AIniFile);
        // The INI files, when used, win over the registry layout.
        if (!AIniFile && ToIniFile)
            loadPass(true);
        m_loaded = true;
    } catch (...) {
        // A load never raises; Loaded stays off so that a later call tries again.
    }
}

bool TApliParams::writeMachine(TApliParamsStore& Store, bool AIniFile) const
{
    // Sections are written to one kind of store: the INI files when ToIniFile is on, otherwise the
    // registry layout. savePass uses the same test for the user's sections.
    const bool listSections = !ToIniFile || AIniFile;
    bool ok = true;
    // The write stands before "&& ok", so one refused value does not stop the ones after it.
    const auto put = [&](const QString& Section, const QString& Key, const QString& Value) {
        ok = Store.WriteString(Section, Key, Value) && ok;
    };
    // Without an application object Qt cannot tell the program's path, and an empty text is
    // written.
    put(kParams, QStringLiteral("LastPath"),
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString());
    put(kParams, QStringLiteral("AppName"), QCoreApplication::applicationName());
    ok = Store.WriteBool(kParams, QStringLiteral("ToIniFile"), ToIniFile) && ok;
    ok = Store.WriteBool(kParams, QStringLiteral("DefUserIniFile"), IniFileInUserAppDataFolder) && ok;
    put(kParams, QStringLiteral("UserIniFileDir"), UserIniFileDir);
    ok = Store.WriteBool(kParams, QStringLiteral("DefLocalIniFile"), IniFileInLocalAppDataFolder) && ok;
    put(kParams, QStringLiteral("LocalIniFileDir"), LocalIniFileDir);
    if (listSections)
        ok = writeSections(Store, 1) && ok;
    return ok;
}

bool TApliParams::writeSections(TApliParamsStore& Store, quint8 Scope) const
{
    // The list names each section that a load is to read from this store, with its scope.
    bool ok = true;
    // The list is built anew so that a section deleted or moved to another scope is not read from
    // here again. The values are only written over: a key left in the file has to be removed
    // through DeleteSectionKey.
    Store.EraseSection(kSections);
    for (const auto& [upper, sec] : m_sections)
        if (sec.Scope == Scope)
            ok = Store.WriteString(kSections, stripTrailingBackslashes(sec.Name), QString::number(Scope)) && ok;
    for (const auto& [upper, sec] : m_sections)
        if (sec.Scope == Scope)
            for (const auto& [key, item] : sec.Values.Items())
                ok = Store.WriteString(sec.Name, item.first, SettingText(item.second)) && ok;
    return ok;
}

QString TApliParams::keptStoreText(const TApliParamsStore& Store)
{
    // Both texts go into one arg() call, so a "%2" inside the file name is not taken for a
    // placeholder. The text has no full stop because the callers continue the sentence.
    return QStringLiteral("Program nie zapisuje pliku ustawień %1, bo %2: pozostawiono go bez zmian")
        .arg(Store.FileName(), Store.KeptAsReadReason());
}

// Adds at most one message per store. ValuesOk matters only once the file is written, as a failed
// write already covers its values.
void TApliParams::reportStore(QStringList& Errors, const TApliParamsStore& Store, bool Written, bool ValuesOk)
{
    const QString file = Store.FileName();
    if (!Written && Store.KeptAsRead())
        Errors.append(keptStoreText(Store) + QStringLiteral(", a ustawień z tej sesji nie zapisano."));
    else if (!Written)
        Errors.append(QStringLiteral("Program nie może zapisać pliku: %1 ! (%2)").arg(file, Store.WriteFailure()));
    else if (!ValuesOk)
        Errors.append(QStringLiteral("Nie wszystkie ustawienia dało się zapisać w pliku: ") + file
                      + QStringLiteral(" (znaki spoza strony kodowej 1250)."));
}

void TApliParams::savePass(bool AIniFile, QStringList& Errors)
{
    const bool listSections = !ToIniFile || AIniFile;
    const auto user = OpenUserStore(true, !AIniFile);
    bool valuesOk = true;
    // In the INI pass a value outside the code page counts as kept elsewhere, which is why the
    // registry pass has to come first.
    for (const auto& [upper, item] : m_values.Items())
        valuesOk = user->WriteKeptElsewhere(kParams, item.first, SettingText(item.second)) && valuesOk;
    valuesOk = writeHistory(*user) && valuesOk;
    if (listSections)
        valuesOk = writeSections(*user, 0) && valuesOk;
    const bool userWritten = user->Commit();
    reportStore(Errors, *user, userWritten, valuesOk);

    // The machine store lies in a system folder that users normally cannot write: its copy
    // in the user's folder then takes the machine settings, and the user's are kept apart.
    const auto machine = OpenMachineStore(true, !AIniFile);
    const bool machineValuesOk = writeMachine(*machine, AIniFile);
    auto copy = OpenMachineCopyStore(!AIniFile);
    if (machine->Commit()) {
        // The machine store has taken the settings, so an older copy must be emptied, or the next
        // load would read it last and hide them. A copy that does not exist is left alone, so no
        // file is made for it.
        if (copy && QFileInfo::exists(copy->FileName())) {
            copy->EraseAll();
            copy->Commit();
        }
        reportStore(Errors, *machine, true, machineValuesOk);
    } else if (copy) {
        writeMachine(*copy, AIniFile);
        const bool copyWritten = copy->Commit();
        reportStore(Errors, *copy, copyWritten, machineValuesOk);
        // A store kept as it was read is no failure while its copy takes the settings, but the
        // user who edits that file is told once where they went.
        if (copyWritten && machine->KeptAsRead() && !m_keptTold.contains(machine->FileName())) {
            m_keptTold.append(machine->FileName());
            UserInterface().MessageBox(keptStoreText(*machine) + QStringLiteral(", a ustawienia zapisano w pliku ")
                                           + copy->FileName() + QLatin1Char('.'),
                                       QStringLiteral("UWAGA!"), MB::OK | MB::ICONINFORMATION);
        }
    } else {
        // With no copy to fall back on, the machine store's own failure is told.
        reportStore(Errors, *machine, false, machineValuesOk);
    }
}

// Failures from both passes are gathered and raised as one exception, a line for each, so trouble
// in the registry layout does not keep the INI files from being written. With AIniFile true only
// the INI pass runs.
void TApliParams::SaveParams(bool AIniFile)
{
    QStringList errors;
    savePass(AIniFile, errors);
    if (!AIniFile && ToIniFile)
        savePass(true, errors);
    if (!errors.isEmpty())
        throw EQelError(errors.join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------------------------------

TApliParams* ApliParams()
{
    std::unique_ptr<TApliParams>& p = instance();
    if (!p) {
        p = std::make_unique<TApliParams>();
        p->AutoSave = true;
        // The key and product names must be set before LoadParams, since they form the store
        // prefixes and the INI file names.
        p->SetKeyName(QStringLiteral("Software\\QELTV\\"));
        p->ProductName = ApliProductName().isEmpty() ? ProgramShortName() : ApliProductName();
        p->LoadParams(false);
    }
    return p.get();
}

void FreeApliParams()
{
    // Taking the object out of the holder first means that a later ApliParams() makes and loads a
    // new one.
    std::unique_ptr<TApliParams> p = std::move(instance());
    if (!p)
        return;
    // AutoSave is turned off before saving, as the destructor would otherwise save again, and
    // after a raised error would also show a message box while that error is on its way to the
    // caller.
    const bool save = p->AutoSave;
    p->AutoSave = false;
    if (save)
        p->SaveParams(false); // the store is freed also when this raises
}

QString ApliProductName()
{
    return productNameVariable();
}

// Call this before the first ApliParams(), which copies the name into the object; a later change
// does not reach an object already made.
void SetApliProductName(const QString& Name)
{
    productNameVariable() = Name;
}
