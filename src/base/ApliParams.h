#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <utility>

class TIniFile;

// The program's settings store. Plain named values ("Params", with defaults that are
// never saved), named sections of key/value pairs that belong to the user (scope 0) or to
// the machine (scope 1), and the most-recently-used list of documents ("History").
//
// Two layouts keep them, each with a user and a machine store:
// - the registry layout: one INI-format file per scope whose section names are the
//   registry key paths ("HKEY_CURRENT_USER\Software\QELTV\TAVO2012NG\Params"): the user
//   file in the user's configuration folder, the machine file in the first system
//   configuration folder (both under "QELTV/");
// - the INI files "<product>.user.ini" (user data folder) and "<product>.local.ini"
//   (system data folder), used as well when ToIniFile is on, and winning over the first.
// System folders are normally not writable: the machine store then goes to a copy in the
// user's own folder, which a load reads over the system one, so no setting is lost.
// Every value is stored as text: the registry layout in UTF-8 behind the byte-order mark (a file without it,
// written before or by an editor, is read as the INI engine reads any file and gains the mark when written), the
// INI files as read: code page 1250 (a new file), leaving out a text the code page cannot hold (the registry layout
// keeps it), or UTF-8 when an editor wrote them so. A store file whose bytes would not come back the same (UTF-16,
// UTF-8 with stray bytes of another code page, a NUL) is read and never rewritten: the machine store's copy then
// takes its settings (the user is told once), the user store's fail to save; no store takes a NUL (TIniFile).

QString NormalizeSectionName(const QString& Name);
// A value as the store keeps it: "True"/"False", the shortest exact number, else its text.
QString SettingText(const QVariant& Value);

// One opened store (see above); changes reach the disk only through Commit.
class TApliParamsStore {
public:
    ~TApliParamsStore();
    TApliParamsStore(const TApliParamsStore&) = delete;
    TApliParamsStore& operator=(const TApliParamsStore&) = delete;

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    // False when the text cannot be stored (see TIniFile::WriteString).
    bool WriteString(const QString& Section, const QString& Ident, const QString& Value);
    bool WriteBool(const QString& Section, const QString& Ident, bool Value);
    // WriteString, but an INI file leaves out (and deletes) a text that only its code page
    // cannot hold, for values the registry layout keeps as well.
    bool WriteKeptElsewhere(const QString& Section, const QString& Ident, const QString& Value);
    void ReadSection(const QString& Section, QStringList& Names) const;
    void ReadSectionValues(const QString& Section, QStringList& Lines) const;
    // Erases the section with every section below it ("A\" takes "A\B\" with it).
    void EraseSection(const QString& Section);
    void DeleteKey(const QString& Section, const QString& Ident);
    // Every section of this store (of this product, in the registry layout).
    void EraseAll();
    // Writes the file now (safely); false when it cannot be written.
    bool Commit();

    QString FileName() const;
    bool IsRegistry() const { return !m_prefix.isEmpty(); }
    // True when the file is never rewritten (see TIniFile::KeptAsRead): Commit fails.
    bool KeptAsRead() const;
    // What such a file holds and why the last Commit failed (see TIniFile).
    QString KeptAsReadReason() const;
    QString WriteFailure() const;

private:
    friend class TApliParams;
    // OwnerOnly: the user's own store, which holds names, identifiers and account numbers
    // (the dictionary of earlier entries), is written readable by its owner only.
    TApliParamsStore(const QString& FileName, const QString& Prefix, bool CanCreate, bool OwnerOnly = false);
    QString physical(const QString& Section) const;

    std::unique_ptr<TIniFile> m_ini;
    QString m_prefix; // registry layout: root and key path ending with "\"
    bool m_canCreate;
    // Why the last Commit could not make the file's folder (0: made or there).
    int m_folderError = 0;
};

// A sorted name -> value map; names compare without regard to letter case.
class TParamMap {
public:
    void Set(const QString& Name, const QVariant& Value);
    const QVariant* Find(const QString& Name) const;
    bool Remove(const QString& Name);
    // (name, value) in name order
    const std::map<QString, std::pair<QString, QVariant>>& Items() const { return m_items; }

private:
    std::map<QString, std::pair<QString, QVariant>> m_items;
};

class TApliParams {
public:
    TApliParams();
    virtual ~TApliParams();
    TApliParams(const TApliParams&) = delete;
    TApliParams& operator=(const TApliParams&) = delete;

    virtual QString MakeKeyPath(const QString& Key, const QString& SubKey) const;

    QString KeyName() const { return m_keyName; }
    void SetKeyName(const QString& Value);
    QString ProductName;
    bool AutoSave = false;
    QString HistoryName = QStringLiteral("History");
    bool ToIniFile = false;
    bool IniFileInUserAppDataFolder = true;
    QString UserIniFileDir;
    bool IniFileInLocalAppDataFolder = true;
    QString LocalIniFileDir;

    // The user value, else the default, else an invalid QVariant.
    QVariant GetParam(const QString& Name) const;
    void SetParam(const QString& Name, const QVariant& Value);
    void SetDefaultParam(const QString& Name, const QVariant& Value);

    QVariant GetSectionValue(const QString& Section, const QString& Key) const;
    // False (nothing set) for an empty Key, and with ToIniFile for a text that code page 1250
    // cannot hold: the INI files that then keep the sections could not store it.
    bool SetSectionValue(const QString& Section, const QString& Key, const QVariant& Value);
    void SetSectionScope(const QString& Section, quint8 Scope);
    bool SectionValueExists(const QString& Section, const QString& Key) const;
    QVariant GetSectionDefault(const QString& Key) const;
    void SetSectionDefault(const QString& Key, const QVariant& Value);
    void GetSectionValues(const QString& Section, QStringList& Strings) const;
    // Both remove from memory and from the stores at once; false when a store that should
    // have taken the change could not be written.
    bool DeleteSectionKey(const QString& Section, const QString& Key);
    bool DeleteSection(const QString& Section);

    // Puts Item first and writes the history at once: 0, or -1 when it could not be written.
    int AddHistory(const QString& Item);
    QString GetHistoryItem(int Index) const;
    int HistoryCount() const { return static_cast<int>(m_history.size()); }

    // Never raises: what could be read stays read.
    void LoadParams(bool AIniFile);
    // Raises EQelError when a store could not be written, after writing all it could.
    void SaveParams(bool AIniFile);
    bool Loaded() const { return m_loaded; }

    std::unique_ptr<TApliParamsStore> OpenUserStore(bool CanCreate, bool UseRegistry) const;
    std::unique_ptr<TApliParamsStore> OpenMachineStore(bool CanCreate, bool UseRegistry) const;
    std::unique_ptr<TApliParamsStore> OpenStore(bool CanCreate, bool UseRegistry, int Scope) const;
    // The machine store's copy in the user's folder; nullptr when it is the machine store.
    std::unique_ptr<TApliParamsStore> OpenMachineCopyStore(bool UseRegistry) const;
    // A store of the registry layout under root key RootKey ("HKEY_CURRENT_USER") and the
    // key path KeyPath, for components that keep values under keys of their own (window
    // positions). Every root lives in the user's configuration folder: the user's root is the
    // file the user store uses, the machine's the file of the machine store's copy.
    static std::unique_ptr<TApliParamsStore> OpenRegistryKeyStore(const QString& RootKey, const QString& KeyPath);

    QString GetRegistryKey() const;
    QString GetUserIniFileName() const;
    QString GetLocalIniFileName() const;

private:
    struct TRSectionList {
        QString Name;
        quint8 Scope = 0;
        TParamMap Values;
    };

    TRSectionList* findSection(const QString& Section);
    const TRSectionList* findSection(const QString& Section) const;
    TRSectionList& section(const QString& Section);
    QString productFileStem() const;
    std::unique_ptr<TApliParamsStore> registryStore(int Scope, bool CanCreate, bool Copy) const;
    std::unique_ptr<TApliParamsStore> iniStore(int Scope, bool Copy) const;
    void loadPass(bool AIniFile);
    void readParams(const TApliParamsStore& Store, bool Machine);
    void readSections(const TApliParamsStore& Store);
    void savePass(bool AIniFile, QStringList& Errors);
    bool writeMachine(TApliParamsStore& Store, bool AIniFile) const;
    bool writeHistory(TApliParamsStore& Store) const;
    bool writeSections(TApliParamsStore& Store, quint8 Scope) const;
    static QString keptStoreText(const TApliParamsStore& Store);
    static void reportStore(QStringList& Errors, const TApliParamsStore& Store, bool Written, bool ValuesOk);
    std::vector<std::unique_ptr<TApliParamsStore>> storesOfScope(quint8 Scope) const;

    QString m_keyName = QStringLiteral("Software\\QELTV\\");
    TParamMap m_values;
    TParamMap m_defaults;
    TParamMap m_sectionDefaults;
    std::map<QString, TRSectionList> m_sections; // by upper-cased normalised name
    QStringList m_history;
    bool m_loaded = false;
    QStringList m_keptTold; // stores kept as read whose copy the user was told of
};

// The program-wide store: created and loaded on first use, saved by FreeApliParams at
// shut-down (which raises when the save fails; the store is freed all the same).
TApliParams* ApliParams();
void FreeApliParams();

// The product key the program-wide store uses ("TAVO2012NG"), set at start-up.
QString ApliProductName();
void SetApliProductName(const QString& Name);
