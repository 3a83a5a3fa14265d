// The current print profile of the print frame: named sets of print settings kept machine-wide
// in the settings store, per printer and per form symbol, with the printer's own settings as a
// hex text. The manager reads and writes them and tells unsaved changes; the frame (through
// TPrintSettingsHost) turns the stored lines into its controls and back.
//
//   "PrintProfiles"                       Select = id of the profile last saved
//   "PrintProfiles\List"                  <id> = <name>
//   "PrintProfiles\<id>"                  SelectPrinter = printer last saved with it
//   "PrintProfiles\<id>\<printer key>"    <symbol> = settings text, DevMode, <symbol>_DevMode
#pragma once

#include <QString>
#include <QStringList>

class TApliParams;

class TPrintSettingsHost {
public:
    virtual ~TPrintSettingsHost() = default;
    virtual bool HasDocument() const = 0;
    // The settings lines of what the frame shows now, in their stored order.
    virtual QStringList CurrentSettingsLines() = 0;
    // Sets the frame from stored lines (an empty list: the defaults).
    virtual void ApplySettingsLines(const QStringList& Lines) = 0;
    virtual bool PrinterInstalled(const QString& Name) const = 0;
    // The platform's current printer; empty when there is none.
    virtual QString CurrentPrinterName() const = 0;
    virtual QString CurrentDevModeHex() const = 0;
    virtual void SwitchToEasyView() = 0;
};

class TPrintSettingMan {
public:
    TPrintSettingMan(TPrintSettingsHost& Host, TApliParams& Params);

    // the printer name with every "\" as "/"
    static QString PrinterKey(const QString& PrinterName);
    // Whether the store can keep Name (with settings in INI files only code page 1250 fits).
    bool NameStorable(const QString& Name) const;

    void LoadProfileList();
    int ProfileCount() const { return int(m_profiles.size()); }
    QString ProfileIdAt(int Index) const;
    QString ProfileNameAt(int Index) const;
    int ProfileIndexOf(const QString& Id) const;
    QString UniqueProfileName(const QString& Name) const;
    void SetProfileName(const QString& Name);
    void CreateProfile(const QString& Name);

    bool LoadProfile();
    // Raises EQelError when the settings store cannot be written.
    void WriteProfile();
    void ReadSettings(QStringList Lines);
    QStringList WriteSettings() { return m_host.CurrentSettingsLines(); }
    void LoadDevModeHex();
    void SaveDevModeHex();
    bool SettingsChanged();
    void MarkSettingsSaved(bool Clear);
    // The layout's own work (a sheet laid out as its pending fit or alignment asks) turned the
    // settings line Before into After: the saved settings follow where they held Before, so
    // that what the layout does is no change of the user's and what the user did stays one.
    void LayoutChanged(const QString& Before, const QString& After);
    void DeleteProfileStorage();
    void DeleteProfile();

    // "CN": the correction chosen for a set of active layers.
    void SetCorrectionChoice(const QString& Value, const QString& Key);
    QString CorrectionChoice(const QString& Key) const;

    QString PrinterName;
    QString ProfileId;
    QString FormSymbol;
    QString DevModeHex;
    bool PerFormDevMode = false;
    // False for a print that no window chose a profile for (printexport): the profile selected
    // last is neither read nor replaced, so that it applies only where it is chosen.
    bool FollowSelection = true;
    QString LayerStates;        // "LC"
    QString CorrectionChoices;  // "CN"

    QString ProfileName() const { return m_profileName; }
    QString SavedSettingsText() const { return m_savedSettings; }
    QString ProfileSection() const;
    // The profile's section of Printer (by default the printer in use).
    QString PrinterSection() const { return PrinterSection(PrinterName); }
    QString PrinterSection(const QString& Printer) const;

private:
    QString scopedValue(const QString& Section, const QString& Key) const;
    bool setScopedValue(const QString& Section, const QString& Key, const QString& Value);

    TPrintSettingsHost& m_host;
    TApliParams& m_params;
    QStringList m_profiles;  // "id=name"
    QString m_profileName;
    QString m_savedSettings;
    QString m_savedDevMode;
};
