#pragma once

#include "pages/settings/ApliParamsForm.h"

#include <QDialog>
#include <QLabel>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class TFontComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QToolButton;
class TFolderEdit;
class TFormulData;
class TSpinFloatEdit;

// The eight pages of the properties dialog, in the order of their tabs. Each loads its
// controls from the settings store when made and writes them back in OnUse; the
// keys, defaults and rules are those of the pages' tables.

// Registers the eight pages in order and the defaults of their settings, and makes the font
// manager; once per run, at start-up.
void InitSettingsPages();
// The application's switch of hints in balloons ("ShowHint"): off hides every tooltip.
void SetHintsShown(bool On);

// The label of the settings pages.
class TQELLabel : public QLabel {
public:
    explicit TQELLabel(const QString& Text, QWidget* Parent = nullptr);
};

// A font dialog of the program: name, sizes 4 to 12 points, bold and italic, with an apply
// button (which runs OnApply with the dialog's current choice) and a help button.
class TSmallFontDialog : public QDialog {
public:
    explicit TSmallFontDialog(QWidget* Parent = nullptr);
    void SetChoice(const QString& Name, int Size, bool Bold, bool Italic);
    QString FontName() const;
    int FontSize() const;
    bool Bold() const;
    bool Italic() const;
    std::function<void()> OnApply;

    TFontComboBox* e_Name;
    QListWidget* l_Size;
    QCheckBox* c_Bold;
    QCheckBox* c_Italic;
    QLabel* l_Sample;
    QPushButton* b_Apply;
    QPushButton* b_Help;

private:
    void updateSample();
};

// "Ogólne": hints, the font of the document and print windows and that of all other windows.
class TFrame_UniversalParams : public QWidget, public TApliParamsPage {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrame_UniversalParams(QWidget* Owner);
    bool OnUse() override;
    void LoadParams();
    // The font button of row 1 or 2: the font dialog through the dialog runner.
    void FontButtonClick(int Row);
    // After a change of a font row: the dialog applies (when the page sits in one) and the
    // font manager gives every window the other-windows font.
    void FontChange();

    QCheckBox* c_ShowHint;
    QLineEdit* c_Fonts;
    QToolButton* c_FontsButton;
    QLabel* l_FontsSize;
    QToolButton* b_FontsB;
    QToolButton* b_FontsI;
    QLineEdit* c_Fonts2;
    QToolButton* c_FontsButton2;
    QLabel* l_FontsSize2;
    QToolButton* b_FontsB2;
    QToolButton* b_FontsI2;
    bool Modified = false;

private:
    // Each row shows the family the font manager actually gives for the stored name ("MS Sans
    // Serif" stands for the desktop's font); the stored name is written back unchanged while
    // the row still shows that family.
    struct StoredFontName {
        QString Stored;
        QString Shown;
    };
    StoredFontName m_fontNames[2];
    QString fontNameToStore(int Row) const;
};

// "Jakość grafiki": anti-aliasing of screen text.
class TFrame_GraphParams : public QWidget, public TApliParamsPage {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrame_GraphParams(QWidget* Owner);
    bool OnUse() override;
    void LoadParams();

    QSlider* tb_AliasLevel;
    QLabel* l_Speed;  // the slider's second scale, under it
    QCheckBox* c_AliasPrint;
    QLabel* l_AliasPrint;
};

// "Skalowanie": the zoom list of the document windows and the default zooms.
class TFrame_ScaleParams : public QWidget, public TApliParamsPage {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrame_ScaleParams(QWidget* Owner);
    bool OnUse() override;
    void LoadParams();
    void UpdateEnabled();
    void b_AddClick();
    void b_DelClick();
    void b_UpClick();
    void b_DownClick();

    QListWidget* l_Scale;
    QPushButton* b_Add;
    QPushButton* b_Del;
    QToolButton* b_Up;
    QToolButton* b_Down;
    QGroupBox* Panel1;
    QRadioButton* bs_adjust;
    QRadioButton* bs_other;
    TSpinFloatEdit* bs_eOther;
    QRadioButton* sd_LastUse;
    QRadioButton* sd_LastUseDoc;
    QRadioButton* sd_Adjust;
    QRadioButton* sd_other;
    TSpinFloatEdit* sd_eOther;
    TSpinFloatEdit* e_AspectRatio;
    TSpinFloatEdit* e_AspectRatioPrint;
    QLabel* l_AspectRatioPrint;
    bool ListModified = false;
};

// "Słownik": the dictionary of earlier entries, its kinds, words and locks.
class TFrame_DictParams : public QWidget, public TApliParamsPage {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrame_DictParams(QWidget* Owner);
    bool OnUse() override;
    void LoadParams();
    void SelectKind(int Index);
    void UpdateEnabled();
    void c_KeyLockClick();
    void bEditClick();
    void bAddClick();
    void bDeleteClick();
    // The key of the chosen kind; empty when none is chosen.
    QString KindKey() const;

    QComboBox* cbSymbole;
    QListWidget* lbSlowa;
    QPushButton* bEdit;
    QPushButton* bAdd;
    QPushButton* bDelete;
    QCheckBox* c_KeyLock;
    QCheckBox* c_AutoDict;
    QCheckBox* c_AutoFill;
    QCheckBox* c_AutoSave;
    QSpinBox* e_CharCount;
    QLabel* l_CharCount1;
    QLabel* l_CharCount2;
    bool Modified = false;
};

// "Foldery": the folders of documents, last year's documents and the accounting-office
// program, and where the settings themselves are kept.
class TFrame_FoldersParams : public QWidget, public TApliParamsPage {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrame_FoldersParams(QWidget* Owner);
    bool OnUse() override;
    void LoadParams();
    void UpdateEnabled();

    TFolderEdit* e_DocDir;
    TFolderEdit* e_PopDocDir;
    TFolderEdit* e_KZDir;
    TFolderEdit* e_KZDataDir;
    TFolderEdit* e_DefDir;
    TFolderEdit* e_CorDir;
    QLabel* l_DefDir;
    QLabel* l_CorDir;
    QPushButton* b_advenced;
    QWidget* p_Advenced;
    QRadioButton* rg_parApp1;  // "&1. Rejestrach"
    QRadioButton* rg_parApp2;  // "&2. Plikach"
    QLabel* l_UserAppData;
    QCheckBox* c_DefUserAppDataDir;
    TFolderEdit* e_UserAppDataDir;
    QToolButton* SpeedButton1;
    QLabel* l_LocalAppData;
    QCheckBox* c_DefLocalAppDataDir;
    TFolderEdit* e_LocalAppDataDir;
    QToolButton* SpeedButton2;
    bool Modified = false;
};

// "Internet": the update check after start and the proxy settings.
class TFrame_InternetParams : public QWidget, public TApliParamsPage {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrame_InternetParams(QWidget* Owner);
    bool OnUse() override;
    void LoadParams();

    QLabel* Label1;
    QPushButton* Button1;
    QCheckBox* c_AutoUpdate;
    bool Modified = false;
};

// "Dokumenty": capital letters and the default data font of documents.
class TFrame_DocParams : public QWidget, public TApliParamsPage {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrame_DocParams(QWidget* Owner);
    bool OnUse() override;
    void LoadParams();

    QCheckBox* c_UpperCaseDef;
    QCheckBox* c_UpperCaseDoc;
    QCheckBox* c_FontsDocDoc;
    TFontComboBox* e_FontsDoc;
    QToolButton* b_FontsBDoc;
    QToolButton* b_FontsIDoc;
    QRadioButton* r_Black;
    QRadioButton* r_Blue;
    bool Modified = false;
};

// "e-Deklaracje": where electronic filing sends (the gateway and the test gateway), the page
// where the official receipt is printed, and how long a request to the gateway may take. No
// address is built in; an address is accepted only as https with a server name.
class TFrame_EDeklaracjeParams : public QWidget, public TApliParamsPage {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrame_EDeklaracjeParams(QWidget* Owner);
    // Writes the addresses that pass the check and the time-out; an address that does not
    // pass keeps its stored value.
    bool OnUse() override;
    void LoadParams();
    // Empty when every address can be stored, else the Polish message of the first one that
    // cannot (its field gets the keyboard). The dialog asks before it applies.
    QString CheckParams() override;

    QLabel* Label1;
    QLabel* l_Info;
    QLineEdit* e_Bramka;
    QLineEdit* e_BramkaTestowa;
    QLineEdit* e_StronaUPO;
    QSpinBox* e_CzasOczekiwania;
    QLabel* l_Blad;  // what is wrong with the addresses as typed, in red; hidden when nothing
    bool Modified = false;

private:
    void updateError();
};

// Empty when Text may be stored as the address named by What ("bramki", "testowej bramki",
// "strony UPO"): empty (not set) or an https address with a server name and no user name
// or password; else a Polish message saying what is wrong.
QString CheckGatewayAddress(const QString& Text, const QString& What);

// ---- hooks the shell installs at start-up (the pages do not link the shell); installing
// returns the hook it replaces

// Opens the proxy settings dialog; the "Internet" page's button is disabled while none is set.
using TProxyDialogHook = std::function<void(QWidget* Parent)>;
TProxyDialogHook SetProxyDialogHook(TProxyDialogHook Hook);
// Hands every open document (with its page view's refresh) to Visit: the "Dokumenty" page
// restyles the documents that follow the default font.
struct TOpenDocument {
    TFormulData* Data;
    std::function<void()> RefreshView;
};
using TOpenDocumentsHook = std::function<void(const std::function<void(const TOpenDocument&)>& Visit)>;
TOpenDocumentsHook SetOpenDocumentsHook(TOpenDocumentsHook Hook);
bool ProxyDialogHookSet();
void RunProxyDialog(QWidget* Parent);
void ForEachOpenDocument(const std::function<void(const TOpenDocument&)>& Visit);
