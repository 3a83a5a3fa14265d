#pragma once

#include "shell/app/FormWindow.h"

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QTimer;
class TCustomFormulCalc;
class TDocumentList;
struct TSituationFlags;
class TFrame_HTML;

// The main window of declaration sets: a document window whose set is made and changed by
// the new-declaration wizard, with the start panel shown while the set is empty, the notice
// box, role captions on the tabs and the program's own menus over the frame's.
class TForm_PITWindow : public TForm_FormWindow {
public:
    TForm_PITWindow();
    ~TForm_PITWindow() override;

    // Applies List to the window: keeps (KeepData), opens or closes documents, connects the
    // attachments to their returns, writes the filing situation into field 1005 of every
    // document, applies the identity lines of Extra and recalculates.
    void OtworzFormularze(TDocumentList* List, bool KeepData, const TSituationFlags& Situation,
                          const QStringList* Extra);
    // "&Nowe zeznanie": the wizard for a new set; true when it was accepted.
    bool NewDeclarationSet();
    // "Dołącz / odłącz zeznanie i załączniki": the wizard on the open set.
    void FormulWindowmenu_AddClick();
    // The documents' captions by filing situation.
    void UpdateDocumentCaptions() override;
    void FormulsChanged() override;
    // "Zamknij formularze": the frame's close, then the start panel and an editable window.
    void menu_CloseDocClick();
    // The send command: when sending becomes possible.
    void m_DataToUSClick();

    // A menu item or tool button of the window or of its frame by name; nullptr when none.
    QAction* Item(const QString& Name) const;
    QMenu* Menu(const QString& Name) const;
    // The start panel and the notice box.
    QWidget* Panel2() const { return m_panel2; }
    QFrame* Panel1() const { return m_panel1; }
    QWidget* StartPanelItem(const QString& Name) const;
    // The featured organisation's line of the start panel (the timer's work, run at once).
    void Timer1Timer();
    // The start panel's two OPP windows.
    virtual void ShowFeaturedOppWindow();
    virtual void ShowOppListWindow();
    // The package reading of the window's creation (also for tests with another file).
    void ReadPackages(const QString& InfoPackageFile);
    // Links of the start panel's information area.
    bool InfoTopLinkClicked(const QString& Url, const QString& Target);

    // ---- the set's file (PITWindowFiles.cpp) ---------------------------------------------------
    // A file of the year opens here; any other (last year's) read-only in the auxiliary window.
    TOpenResult OpenFile(const QString& FileName) override;
    // After a set was opened into the window in place of its own: its pages in place of the
    // start panel, and a new undo history whose first step is the set as opened.
    void ShowOpenedSet();
    // The open command: the saved-files chooser, or the open dialog for "any file".
    void ChooseAndOpenFile();
    // Asks the name before a first save or a save as; false when the user gave none.
    bool AskDataFileName(bool SaveAs);
    void FormulWindowmenu_SaveClick();
    void FormulWindowmenu_SaveAsClick();
    // Saves the set under a new name while the window keeps its file name.
    void menu_SaveToFileClick();
    // The frame's save question, after-save and proposed-name events.
    void DoSaveForm(bool& Handled, bool& Save);
    void DoAfterSave();
    // A save that wrote nothing leaves the documents folder and the rename as they were.
    void DoSaveFailed();
    void DoMakeFileName(QString& FileName);
    void DoGetInfoactURL(QString& AInfoActURL);
    // The recent-files entries of "&Plik" open through OpenFile.
    void MenuHistory1HistClick(const QString& Entry);
    void MenuHistory1AllHistClick();
    // The frame's clipboard import; a form without a unit leaves the set read-only.
    void FormulWindowFramemenu_ImportClipboardClick();
    // A mail with a copy of the set's file attached; the set itself stays as it was.
    void m_mailWithDataClick();
    // The file the set was saved under before the user chose to rename it; empty otherwise.
    QString RenameSource;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    struct TListOpening;
    // The steps of OtworzFormularze.
    // The engines of the window's documents.
    std::vector<TCustomFormulCalc*> documentEngines();
    // The link values of the documents kept, in place of the same names in Carried.
    void carryLinkValues(QStringList& Carried);
    // The attachments let go of returns the list no longer gives them; the documents the
    // list no longer holds are closed.
    void keepListedDocuments(TDocumentList* List);
    // An attachment entry: its document (kept or made) connected to each of its returns.
    void openListedAttachment(TListOpening& Open, int Index);
    // A return entry: its document (kept or made) linked from the one before; false when its
    // form could not be found (the user was told).
    bool openListedReturn(TListOpening& Open, int Index);
    // The situation written into every document, the carried values taken, all recalculated.
    void calculateListedDocuments(const TListOpening& Open, const QStringList& Carried);
    void showListedDocuments(const TListOpening& Open, const std::vector<TCustomFormulCalc*>& NewEngines);

    // The frame's items renamed, hidden and bound to this window, then the groups below.
    void buildMenus();
    // "Plik": the items of the set's files, its imports and its sending.
    void buildFileItems();
    // "O podatkach" and the O.P.P. menu, before "Pomoc".
    void buildTaxMenus();
    // "Pomoc": the program's pages, the forum, updates and "O programie".
    void buildHelpItems();
    // Item runs Run (guarded); Item again.
    QAction* command(QAction* Item, std::function<void()> Run);
    void bindFileCommands();
    void buildStartPanel();
    void buildNoticeBox();
    void layoutPanels();
    QAction* addItem(QMenu* Menu, const char* Name, const QString& Caption);
    void rebind(const char* Name, std::function<void()> Run);
    // A command of this window run as every command of its menus runs: guarded, with this
    // window as the command's window, and the menus brought up to date afterwards.
    void runCommand(const std::function<void()>& Run);
    QLabel* link(QWidget* Parent, const char* Name, const QString& Caption, std::function<void()> Run);
    void showText(const QString& Archive, const QString& Page);
    TFrame_HTML* infoTop();
    QLabel* oppLinks();

    QHash<QString, QPointer<QAction>> m_items;
    QFrame* m_panel1 = nullptr;
    bool m_panel1Sized = false;  // the notice's wrapped text is measured when first laid out
    QWidget* m_panel2 = nullptr;
    QScrollArea* m_scrollBox = nullptr;
    TFrame_HTML* m_infoTop = nullptr;  // made by infoTop() when an edition's package has the page
    QLabel* m_oppName = nullptr;       // the first of the links made by oppLinks()
    QFont m_oppLinkFont;
    QTimer* m_timer1 = nullptr;
    // The documents folder setting before the save-name dialog of the save under way.
    struct TFolderSetting {
        bool Exists = false;
        QVariant Value;
    };
    std::optional<TFolderSetting> m_folderBeforeSave;
};

// The class of every document window: the program sets it at start-up, with the HTML
// command "PITHTMLProc".
void RegisterDeclarationSetWindows();

// A new set window (Window null; shown unless NoShow), or Window shown and brought forward.
TForm_PITWindow* ShowPITWindow(TForm_PITWindow* Window, bool NoShow);
// How OpenDataInPITWindow opens a data text.
struct TPITWindowOpenOptions {
    // The documents join those the window holds.
    bool Add = false;
    // OutLines take every field of the set, empty ones too.
    bool AllFields = false;
    // The opened set is calculated.
    bool Recalc = false;
};
// Opens a data text in the auxiliary set window (made when there is none); with OutLines
// the set's data text is written there. Null when it could not be opened.
TForm_PITWindow* OpenDataInPITWindow(QStringList* Lines, QStringList* OutLines, const TPITWindowOpenOptions& Options);
// The last window made for a foreign file or a data text; cleared when it goes.
QPointer<TForm_PITWindow>& AuxiliaryPITWindow();
// The auxiliary window, made (shown and placed unless Embedded) or brought forward; null
// when its own save question was cancelled.
TForm_PITWindow* AuxiliaryPITWindowFor(bool Embedded);
// Opens a file in the auxiliary window; null when it could not be opened (why in Result).
TForm_PITWindow* OpenFileInPITWindow(const QString& FileName, TOpenResult* Result = nullptr);
// The same in Window (one whose set may be replaced without a question).
TForm_PITWindow* OpenFileInPITWindow(TForm_PITWindow* Window, const QString& FileName, TOpenResult* Result = nullptr);
// A set holding a form without a unit of its own is only looked at.
void CheckUnitsRegistered(TForm_PITWindow* Window);
// The page the mail with a set's file names for getting the program.
extern const QString ProgramDownloadAddress;

// The HTML command "PITHTMLProc" (a transfer slip to an organisation).
void PITHTMLProc(QWidget* Control, const QString& Args);
