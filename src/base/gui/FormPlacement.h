#pragma once

#include <QFlags>
#include <QFontComboBox>
#include <QListWidget>
#include <QMargins>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QFileDialog;
class QLineEdit;
class QMetaProperty;
class QToolButton;
class TApliParamsStore;
class TIniFile;

// Window positions and chosen control values kept between runs: a placement component
// belongs to one window and keeps its geometry (and, for TFormStorage, a list of the
// window's control properties) under a storage path of the settings store's registry
// layout or of an INI file. What is read back is outside input: a value that does not
// decode or convert is passed over and the window keeps what it had.

enum TPlacementRegRoot { prCurrentUser, prLocalMachine, prCurrentConfig, prClassesRoot, prUsers, prDynData };

enum TPlacementOption { fpState = 0x1, fpPosition = 0x2, fpActiveControl = 0x4 };
using TPlacementOptions = QFlags<TPlacementOption>;
Q_DECLARE_OPERATORS_FOR_FLAGS(TPlacementOptions)

// The registry key name of Root ("HKEY_CURRENT_USER") and back (prCurrentUser for a name
// that is none of them).
QString PlacementRootKeyName(TPlacementRegRoot Root);
TPlacementRegRoot PlacementRootFromKeyName(const QString& Name);

// A store of named texts under paths ("MainForm\"); what a placement reads and writes.
class TAppStorage {
public:
    virtual ~TAppStorage() = default;
    // The path a placement uses when it gives none of its own.
    QString Path;
    virtual QString ReadString(const QString& Path, const QString& Ident, const QString& Default) const = 0;
    // False when the text could not be kept.
    virtual bool WriteString(const QString& Path, const QString& Ident, const QString& Value) = 0;
    virtual void DeleteValue(const QString& Path, const QString& Ident) = 0;
    // Writes what changed to disk (safely); false when it could not be written.
    virtual bool Flush() = 0;
};

// Values in the INI file FileName, one section per path ("MainForm\" -> [MainForm]); an
// empty path uses DefaultSection. Without a file name nothing is read or kept.
class TAppIniFileStorage : public TAppStorage {
public:
    TAppIniFileStorage();
    ~TAppIniFileStorage() override;
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& Value);
    QString DefaultSection;

    QString ReadString(const QString& Path, const QString& Ident, const QString& Default) const override;
    bool WriteString(const QString& Path, const QString& Ident, const QString& Value) override;
    void DeleteValue(const QString& Path, const QString& Ident) override;
    bool Flush() override;

private:
    QString section(const QString& Path) const;
    std::unique_ptr<TIniFile> m_ini;
    QString m_fileName;
};

// Values in the settings store's registry layout under RegistryRoot and the key Root
// ("Software\QELTV\TAVO2012NG\"), one key per path.
class TAppRegistryStorage : public TAppStorage {
public:
    TAppRegistryStorage();
    ~TAppRegistryStorage() override;
    QString Root() const { return m_root; }
    // Kept as a key name with one trailing "\" (empty stays empty).
    void SetRoot(const QString& Value);
    TPlacementRegRoot RegistryRoot() const { return m_registryRoot; }
    void SetRegistryRoot(TPlacementRegRoot Value);

    QString ReadString(const QString& Path, const QString& Ident, const QString& Default) const override;
    bool WriteString(const QString& Path, const QString& Ident, const QString& Value) override;
    void DeleteValue(const QString& Path, const QString& Ident) override;
    bool Flush() override;

private:
    TApliParamsStore& store() const;
    QString m_root;
    TPlacementRegRoot m_registryRoot = prCurrentUser;
    mutable std::unique_ptr<TApliParamsStore> m_store;
};

// Keeps the position and state of its owner window. Set the properties, then call Loaded
// (the first save or restore calls it when it was not): with no storage assigned the
// placement makes its own, a registry storage under IniFileName (UseRegistry) or the INI
// file IniFileName, and uses IniSection as its path. While Active it restores the window
// when it is first shown and saves it each time the program hides it (closing included).
class TFormPlacement : public QObject {
public:
    explicit TFormPlacement(QWidget* Owner);
    ~TFormPlacement() override;

    QWidget* Form() const { return m_form; }

    // The storage in use when it was assigned; nullptr while the placement uses its own.
    TAppStorage* AppStorage() const { return m_assigned; }
    // Uses Value (not owned; nullptr: the placement's own again) and frees its own.
    void SetAppStorage(TAppStorage* Value);
    // The storage in use (assigned or own); nullptr before Loaded when none is assigned.
    TAppStorage* Storage() const;

    QString IniFileName() const { return m_iniFileName; }
    void SetIniFileName(const QString& Value);
    QString IniSection() const { return m_iniSection; }
    void SetIniSection(const QString& Value);
    TPlacementRegRoot RegistryRoot() const;
    void SetRegistryRoot(TPlacementRegRoot Value);
    bool UseRegistry() const;
    void SetUseRegistry(bool Value);
    TPlacementOptions Options() const { return m_options; }
    void SetOptions(TPlacementOptions Value) { m_options = Value; }

    // Restores at first show and saves on hide.
    bool Active = true;
    // A stored placement of another version is not restored (the window changed).
    int Version = 0;

    void Loaded();
    bool IsLoading() const { return m_loading; }

    // False when the storage could not be written (nothing is lost: the window stays).
    bool SaveFormPlacement();
    void RestoreFormPlacement();

    std::function<void()> OnSavePlacement;
    std::function<void()> OnRestorePlacement;

protected:
    // The path the values go under: IniSection, else the storage's own path.
    QString StoragePath() const;
    virtual void SaveProps(TAppStorage& Storage, const QString& Path);
    virtual void RestoreProps(const TAppStorage& Storage, const QString& Path);
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void makeOwnStorage();
    void applyPath();

    QWidget* m_form;
    TAppStorage* m_assigned = nullptr;
    std::unique_ptr<TAppStorage> m_own;
    QString m_iniFileName;
    QString m_iniSection;
    TPlacementRegRoot m_registryRoot = prCurrentUser;
    bool m_useRegistry = false;
    TPlacementOptions m_options = TPlacementOptions(fpState) | fpPosition;
    bool m_loading = true;
    bool m_restored = false;
};

// A placement that also keeps the properties StoredProps names, each as
// "ControlName.property" (a Qt property of the named child of the window; "property" or
// ".property" alone is the window's own).
class TFormStorage : public TFormPlacement {
public:
    explicit TFormStorage(QWidget* Owner);
    QStringList StoredProps;

protected:
    void SaveProps(TAppStorage& Storage, const QString& Path) override;
    void RestoreProps(const TAppStorage& Storage, const QString& Path) override;

private:
    // The object and property Entry names; nullptr when there is no such property.
    QObject* target(const QString& Entry, QMetaProperty& Property) const;
};

// ---- a window whole on its screen -----------------------------------------------------

// What the window manager draws around Window; while it has not decorated Window yet (or its
// frame is still being made), what it draws around another shown window of the program (one
// manager decorates them all); none before any window is decorated.
QMargins WindowDecoration(const QWidget* Window);
// Window with its decoration in the middle of the free area of the active window's screen.
void CentreOnScreen(QWidget* Window);
// Window with its decoration inside Area (by default the free area of its screen): made
// smaller where it is larger (never below its minimum), then moved in.
void FitOnScreen(QWidget* Window, const QRect& Area = QRect());
// Window grown to the size its controls need to show their texts whole (its layout's least
// size), then fitted on its screen.
void FitToContentsOnScreen(QWidget* Window);

// Places its window whole on the screen each time the program shows it, and once more when
// the window manager has decorated it (on a loaded machine that takes its time): Place gets
// the window (FitToContentsOnScreen unless given). Made before the window's other show
// handlers (a placement's restore, say), it runs after them.
class TScreenFit : public QObject {
public:
    explicit TScreenFit(QWidget* Window, std::function<void(QWidget*)> Place = FitToContentsOnScreen);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget* m_window;
    std::function<void(QWidget*)> m_place;
    bool m_pending = false;  // placed before the decoration was known
};

// The state a main window comes back in, kept as "State" under Section of the program's
// settings (0 normal, 2 maximised, as a placement keeps it) beside the place its owner keeps:
// a window left maximised comes back maximised, and its place stays the one it had before
// it was maximised.
class TWindowState : public QObject {
public:
    // Restores the state kept: made before the window is shown, once it stands at its place.
    TWindowState(QWidget* Window, QString Section);
    // Where the window's frame stands when it is not maximised.
    QPoint NormalPos() const;
    void Store() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget* m_window;
    QString m_section;
    QPoint m_placed;             // where it was put before it was first shown
    bool m_shownNormal = false;  // since then shown neither maximised nor full screen
};

// Qt's own file dialog (where the desktop offers none of its own) writes sizes and dates in
// the system's locale: Dialog writes them in Polish, as every other text of the program.
// Nothing for a dialog of the desktop.
void UsePolishFileColumns(QFileDialog& Dialog);

// A font combo box whose font name is the selected item's text.
class TFontComboBox : public QFontComboBox {
public:
    explicit TFontComboBox(QWidget* Parent = nullptr);
    // The selected item's text, else the combo box's current font family.
    QString FontName() const;
    // Selects the item whose text is exactly Value; none when there is no such item.
    void SetFontName(const QString& Value);
};

// A file name typed or chosen through a file dialog (the button beside the edit).
class TFileNameEdit : public QWidget {
public:
    enum TFileDialogKind { dkOpen, dkSave };
    explicit TFileNameEdit(QWidget* Parent = nullptr);

    QString FileName() const;
    void SetFileName(const QString& Value);
    QLineEdit* Edit() const { return m_edit; }
    QToolButton* Button() const { return m_button; }

    TFileDialogKind DialogKind = dkOpen;
    QString DialogTitle;
    // Name filters as the file dialog takes them ("Dokumenty (*.kvd);;Wszystkie pliki (*)").
    QString Filter;
    QString DefaultExt;
    // The folder the dialog opens in when the edit names none.
    QString InitialDir;

    // Opens the file dialog (through RunDialog); true when a name was chosen and set.
    bool DoDialog();
    // After each change of the file name, typed or chosen.
    std::function<void()> OnChange;

private:
    QLineEdit* m_edit;
    QToolButton* m_button;
};

// A list of text lines that scrolls sideways when a line is wider than the list.
class TTextListBox : public QListWidget {
public:
    explicit TTextListBox(QWidget* Parent = nullptr);
};
