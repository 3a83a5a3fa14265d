#pragma once

#include "base/SafeFile.h"
#include "formmodel/document/FormulDocList.h"
#include "sets/DocumentSet.h"
#include "shell/frame/DocumentTabBar.h"

#include <QHash>
#include <QKeySequence>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QList>
#include <QString>
#include <QStyle>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QDockWidget;
class QTreeWidget;
class QVBoxLayout;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QSplitter;
class QStackedLayout;
class QStatusBar;
class QTimer;
class QToolBar;
class TControlBarManager;
class TFormulErrPanel;
class TMenuHistory;
class TFormulField;
class TQELToolBar;
class TToolBarComboBox;
class TCustomFormulCalc;
class TFormulCalcManager;
class TFormulEditManager;
class TFormulScrollBox;
class TFormulData;
class TFormulField;
class TZQFFile;

// How the set is saved: what its data text holds, and KeepModified, the documents' marks of a
// change left as they are.
struct TSaveDataOptions {
    bool AllFields = false;
    bool SysValues = false;
    bool ExtSymbols = false;
    bool KeepModified = false;

    TSetWriteOptions Written() const
    {
        return {.AllFields = AllFields, .SysValues = SysValues, .ExtSymbols = ExtSymbols};
    }
};

// The working area of a document window: the documents of one declaration set, each in its
// own tab, and the commands that load definition projects and open and save the set. The
// frame owns the set (TDocumentSet: the documents, freed when they are closed, the
// calculation manager, which owns the documents' engines, and the container being read) and
// shows its documents; loading, linking, calculating and writing them is the set's road,
// the same one a windowless batch run takes. The set's own document FormulData1 is no member
// of the set: it carries the set's variables ("DataFileName") and the caption of a new set.
//
// Each shown document has its page view, made like the template view FormulWindow1 and
// freed with the document, and its field edit manager. The menus, the tool bars (in an inner
// main window standing for the control bar) and the status bar frame the views; the error
// panel goes into ErrPanelSlot() below the pages.
class TFrame_FormulWindow : public QWidget {
public:
    explicit TFrame_FormulWindow(QWidget* Parent = nullptr);
    ~TFrame_FormulWindow() override;

    // ---- the set ---------------------------------------------------------------------------
    TFormulData* FormulData1() const { return m_formulData1; }
    TDocumentSet& DocumentSet() const { return *m_set; }
    TFormulDataList& Documents() const { return *m_documents; }
    TFormulCalcManager& CalcManager() const { return *m_calcManager; }
    // The document of the selected tab, or nullptr.
    TFormulData* CurrentData = nullptr;
    // The page view of the selected tab, or nullptr.
    TFormulScrollBox* CurrentView = nullptr;
    // The template of every document's page view (never shown itself), made when the first
    // view is made.
    TFormulScrollBox* FormulWindow1();
    // The page view of a document shown in a tab, made now when the document was never
    // selected; nullptr for a document without a tab.
    TFormulScrollBox* DocumentView(const TFormulData* Data);
    // The page view when it was made, else nullptr: walks over all tabs make no views.
    TFormulScrollBox* DocumentViewIfMade(const TFormulData* Data) const;
    // The field edit manager of the selected tab, or nullptr.
    TFormulEditManager* CurrentEditManager = nullptr;
    // The field edit manager of a document shown in a tab (made with its view), or nullptr.
    TFormulEditManager* DocumentEditManager(const TFormulData* Data);

    int TabCount() const;
    TFormulData* TabDocument(int Index) const;
    int SelectedTab() const;
    TDocumentTabBar* TabControl() const { return m_tabControl; }
    // The documents in the order a save writes them: those of the tabs in tab order, then
    // the others of the document list in list order.
    std::vector<TFormulData*> DocumentsInSaveOrder() const;

    // ---- documents and tabs -------------------------------------------------------------------
    TFormulData* NewDocumentTab(bool Show);
    bool CloseDocument(TFormulData* Data, bool WithAttachments);
    void CloseAllDocuments();
    void TabControlChange();
    void UpdateTabCaptions();
    void ResolveDocumentLinks();
    void AttachEngines();
    // Settings and engine of a document whose definition was just loaded.
    void SetUpLoadedDocument(TFormulData* Data, bool Show);

    // ---- definition projects --------------------------------------------------------------------
    // Loads the project FileName (a file, else the program's resource of that name) into Data
    // or, without Data, into new documents (the set is closed first unless Add). Returns the
    // document of the last definition block read without damage; nullptr when there is no
    // such project. Raises what reading the container or a definition raises.
    TFormulData* LoadDefinition(const QString& FileName, TFormulData* Data, TDefinitionLoadOptions Options);
    // Shows the help page of the form Symbol owned by Owner (the frame when nullptr): that of an
    // open document of the form, else that of its definition loaded for the moment and closed
    // again. False when the form has no help; raises what loading or showing raises.
    bool ShowDefinitionHelp(const QString& Symbol, QWidget* Owner, const QString& Anchor);

    // ---- declaration files ------------------------------------------------------------------
    // Strings nullptr: writes the set's file ("DataFileName", asking for a name when there is
    // none); else appends the set's data text to Strings. True when saved. Raises when the
    // file cannot be written (it then stays as it was).
    bool SaveData(QStringList* Strings, TSaveDataOptions Options);
    // The save-as command: with FileName given no dialog is shown.
    bool SaveAs(const QString& FileName = QString());
    // Opens the declaration file FileName, or, with FileName empty, the set's data text in
    // Strings (consumed), telling the user in a message box what went wrong; the result says
    // it too.
    TOpenResult OpenData(const QString& FileName, QStringList* Strings, const TOpenOptions& Options);
    // The set's data text opened in place of every document as the same set: its file, name
    // and caption stay, and it counts as changed when Modified (TDocumentSet::ReopenData);
    // what went wrong is told as OpenData tells it.
    TOpenResult ReopenData(QStringList& Strings, const TOpenOptions& Options, bool Modified);
    // Reads one block (header and data text at the start of Lines) into D, loading D's
    // definition first when D has none of the block's symbol. The number of lines read; 0
    // when no definition could be had.
    int LoadBlock(TFormulData* D, const QStringList& Lines, const QString& FileName, bool Show);

    void menu_SaveClick();
    void menu_SaveAsClick();
    void menu_NewClick();
    void menu_HelpToDocClick();
    void menu_OpenClick();
    void menu_AddClick();
    void menu_CloseDocClick();
    void menu_ExitClick();

    // ---- set and program commands (FormulWindowFileCommands.cpp) -------------------------------
    // Opens a data file (a definition file too) in place of the set; NoSaveQuery skips the
    // save question. True when it was opened.
    bool OpenDataFile(const QString& FileName, bool NoSaveQuery);
    bool OpenDataWithDialog();
    void DoLoadFileError(const QString& FileName);
    // A new window of the class of the frame's window, shown; nullptr without one.
    QWidget* OpenNewWindow();
    void DoOpenNewWindow(QWidget* Form);
    // The recent-files entries of "&Plik".
    TMenuHistory* MenuHistory1() const { return m_menuHistory; }
    void menu_FilesClick();
    void MenuHistory1HistClick(const QString& Caption);
    void MenuHistory1AllHistClick();
    void menu_NewWindowClick();
    void m_mailWithDataClick();
    // Counts the update checks this frame started ("InfoactCount").
    void UpdateCheckEnded();
    // The update information address (DefaultInfoactURL), or what OnGetInfoactURL made of it.
    QString GetInfoactURL();
    // "Aktualizuj program przez internet".
    void m_ActualAppClick();
    // The automatic check of the start-up timer ("Timer2"); true when a check started.
    bool Timer2Check();
    // Timer2's tick: the check once the window is active, else the timer runs again.
    void Timer2Timer();
    std::function<void(TFrame_FormulWindow*, QString& AInfoActURL)> OnGetInfoactURL;
    bool UseLibraryPrint = true;
    bool AutoUpdatePending = true;
    std::function<void(TFrame_FormulWindow*, const QString& FileName)> OnLoadFileError;
    std::function<void(TFrame_FormulWindow*, QWidget* Form)> OnOpenNewWindow;

    // ---- state --------------------------------------------------------------------------------
    bool CloseQuery();
    // The save question for a set about to be closed or replaced: ID::YES (saved), ID::NO or
    // ID::CANCEL. It changes no modified flag but by saving: a "Nie" leaves the set as changed
    // as it was until it is really closed or replaced, so a road abandoned after the answer
    // (a chooser or wizard cancelled) loses nothing. Asked once, where the set is replaced;
    // Caption names why (a command that closes nothing gives its own).
    int QuerySaveChanges(const QString& Caption = QStringLiteral("UWAGA! Zamykanie dokumentów!"));
    // Asks every edit manager of the frame to end its editing; false at the first refusal.
    bool StopEditing();
    // The recalculation after the editor stored a value (typed, or from a field frame).
    void EditManagerChangeValue(TFormulEditManager* Manager);
    // Every road that stores values into the documents ends here, the editor's as the others
    // (the adder, paste, an import, undo and redo): Data is recalculated as a typed value
    // recalculates it (null: every document of the set), Sender being the field stored, and
    // the error list and the captions follow. History: the data history takes the change
    // once the typing pauses (roads that write their own history entry pass false).
    void ValuesStored(TFormulData* Data, TFormulField* Sender, bool History);
    // Before the editor opens on Field: the sub-field editor frame of a special position or
    // of a position with sub-fields, else Control stays the plain editor.
    void OnBeforeOpenEditor(TFormulEditManager* Manager, TFormulScrollBox* View, TFormulField* Field, const QRect& R,
                            QWidget*& Control);
    bool IsModified() const;
    void SetModified(bool Value);
    // Read-only or editable; either ends a foreign file's mark.
    void SetReadOnly(bool Value);
    bool ReadOnly() const { return m_readOnly; }
    // The read-only set of a foreign file (a set file named otherwise than the year's set
    // files): no save writes that file, yet "Zapisz jako" keeps the set as a set file.
    void MarkForeignFile();
    bool ForeignFile() const { return m_foreignFile; }
    void SetCalcAllErrors(bool Value) { CalcAllErrors = Value; }
    void DoChangeFormuls();
    // User captions from the documents' variables and engines, equal captions numbered
    // "[1] ", "[2] " ... in document order; the status bar names the current document.
    void RefreshDocumentCaptions();
    // Every main document's tab followed by its attachments, in the order of its alias table.
    void ArrangeTabs();
    // Every view refreshes its field elements from its document.
    void RebindFields();
    // The view showing the engine's document (the calculation manager asks it).
    QObject* GetFormulWindowOfCalc(TCustomFormulCalc* Sender);
    virtual void MakeDefaultFileName(QString& FileName);
    // Leaves the program-wide list of frames (the window does it first when it goes).
    void RemoveFromFrameList();

    // ---- menus, tool bars and view commands (FormulWindowMenus.cpp) --------------------------
    QMenuBar* MainMenu1() const { return m_menuBar; }
    // The menu item or tool-bar button of that name, nullptr when none.
    QAction* Item(const QString& Name) const;
    QMenu* Menu(const QString& Name) const;
    QMainWindow* ControlBar() const { return m_controlBar; }
    TControlBarManager* ControlBarManager() const { return m_controlBarManager; }
    QToolBar* ToolBar(const QString& Name) const;
    QStatusBar* StatusBar() const { return m_statusBar; }
    // Where the error panel sits: below the pages, above the status bar.
    QWidget* ErrPanelSlot() const { return m_errPanelSlot; }
    // The panel itself is made at its first use: a window without documents has no errors to
    // list, and its glyphs and list cost a new window's start a twentieth of its time.
    TFormulErrPanel* ErrPanel();
    // The panel when it was made, else nullptr (it then lists nothing).
    TFormulErrPanel* ErrPanelIfMade() const { return m_errPanel; }
    // The panel is shown while it lists anything.
    void ShowErrorPanelIfErrors();
    // The error panel's jump: the frame of the line's field or document shows it and opens the
    // field (Objects: the field or document, then the object that raised the message; an edit
    // manager there stands for its editor, whose view then shows the field).
    static void GoToErrorObject(bool Flag, const QVariantList& Objects);
    // Restarts the 10 ms menu update (of every frame with AllFrames).
    void RestartMenuUpdate(bool AllFrames = false);
    void UpdateMenus();
    // The enabled and checked state is read from the clipboard's last change, never asked.
    bool ClipboardHasText() const { return m_clipboardHasText; }
    void SetClipboardHasText(bool Value);

    // selectors of the tool bars
    QComboBox* PagesCombo() const { return m_lPages; }
    QComboBox* FieldsCombo() const;
    QComboBox* ScaleCombo() const { return m_lScale; }
    void FillScaleList();
    void SetUserScale(double Value);
    double UserScale = 0;
    void SyncScaleCombo();
    void l_ScaleClick();
    void FillPagesCombo();
    void SyncPagesCombo();
    void l_PagesClick();
    void b_PrevPageClick();
    void b_NextPageClick();
    void FillFieldsCombo();
    void GoToTypedField();
    // zoom by "ScaleStep" (Sign +1 or -1), fit to width
    void ZoomStep(int Sign);
    void AdjustWidth();
    int ColCount() const { return m_colCount; }
    void SetColCount(int Value);
    bool FieldsHints() const { return m_fieldsHints; }
    void SetFieldsHints(bool Value);
    void SetStatusBarHidden(bool Hidden);
    void BuildViewMenuItems();
    void ClearViewMenuItems();
    bool SelectView(TFormulScrollBox* View);
    bool SelectDocumentTab(TFormulData* Data);
    TFormulScrollBox* FindScrollBox(TFormulData* Data) { return DocumentView(Data); }
    void FocusCurrentDocument();
    // The next tab (the previous with Backward), round.
    void SelectNextTab(bool Backward);
    void ApplyParams();
    void ApplyParamsToAllFrames();
    // ---- history of the documents' data (FormulWindowUndo.cpp) -------------------------------
    // Entries are marker (none, 1 before or 2 after a change of the set's documents), caption,
    // "=" and the snapshot text; UndoIndex is the entry equal to what is shown.
    void AddUndo(const QString& Caption, int Kind);
    void ClearUndo();
    void Undo();
    void Redo();
    void UndoTimerTimer();
    // A field changed: the history takes the state once the burst of changes is over.
    void StartUndoTimer();
    QStringList UndoList;
    int UndoIndex = -1;
    bool UndoRestoring = false;
    // One-shot, 10 ms: a burst of field changes gives one entry.
    QTimer* UndoTimer = nullptr;
    // The design captions of the undo items.
    QString UndoCaption, RedoCaption;

    // ---- clipboard and data exchange (FormulWindowClipboard.cpp) -------------------------------
    void menu_ExportClipboardClick();
    void menu_ImportClipboardClick();
    void menu_CopyDataClick();
    void menu_PasteDataClick();
    void menu_ExpFormulQELClick();
    void menu_ImpFormulQELClick();
    // Opens the documents of a set-exchange text in place of the open ones; the converter's
    // answer (1 read, -1 no set, 0 no list or refused, the reason then in Error).
    int ImportSetExchange(const QStringList& Lines, bool Show, bool Recalc, QString* Error = nullptr);
    // The edit commands on the focused edit control ("Cofnij" ... "Zaznacz wszystko").
    QWidget* GetFocusedEdit() const;
    void menu_EditClick();
    void EditCommand(const QString& ItemName);

    // ---- document and field commands (FormulWindowCommands.cpp) -------------------------------
    void menu_CalcDocClick(bool Checked);
    void menu_SetNoCalcClick(bool Checked);
    void btn_lockClick();
    void menu_UpperCaseClick(bool Checked);
    // "Właściwości": the document properties dialog for the current document.
    void menu_FontDocClick();
    void SetUpperCase(bool Value);
    bool GetUpperCase() const;
    bool UpperCaseFlag = false;
    void menu_OpenAdderClick();
    void menu_NotesClick();
    void menu_DisconnectSubFormClick();
    void menu_DocDeleteClick();
    // False when the user chose to go back to the errors of Data (the current document when
    // nullptr); Message names the document with errors.
    bool CheckErrors(TFormulData* Data, bool Ask);
    bool CheckDocumentErrors(TFormulData* Data, bool Ask, QString& Message);
    // The user went back from a print or a sending to the errors a check found: the error
    // panel shows them with the keyboard in its list, and the calculations after each
    // correction report the checks too (as "Sprawdź" does) until no error is left in the set
    // or "Sprawdź" is switched off, so that the list stays while it is worked through.
    void BackToErrors();
    // Runs a deferred action (3: the error check, 5: the adder) once the current event is done.
    void PostDeferredAction(int Action);
    void DeferredAction(int Action);
    void DoFieldLockExec(TFormulField* Field, bool& Handled);
    void DoAdderFieldExec(TFormulField* Field, bool& Handled);
    void DoNoteFieldExec(TFormulField* Field, bool& Handled);
    void DoFieldSelectListExec(TFormulEditManager* Manager, TFormulField* Field, bool& Handled);
    void DoFieldReadOnlyQuery(TFormulEditManager* Manager, const TFormulField* Field, bool& ReadOnly, bool Silent);

    // ---- miniatures and document tree (FormulWindowIcons.cpp) ------------------------------
    // The strip of miniature pages and the tree of the set's documents, in a dock of the
    // control bar: "IconsPos" 1 to 4 are its four sides, "W osobnym oknie" floats it.
    // The strip is made when it is first needed (ensureIconStrip), at the latest once its
    // window is on the screen.
    QDockWidget* IconsPanel() { ensureIconStrip(); return m_iconDock; }
    TFormulScrollBox* IconWindow() { ensureIconStrip(); return m_iconWindow; }
    QTreeWidget* DocumentTree() { ensureIconStrip(); return m_tree; }
    // The tree's panel with its "+ / -" button, which runs the tool bar's "btn_Add".
    QWidget* TreePanel() { ensureIconStrip(); return m_treePanel; }
    // The strip's remembered sizes ("IconsWidth", "IconsHeight", "TreeHeight"): the width is
    // its size at the left or right, the height its size at the top or bottom.
    int IconsWidth() const { return m_iconsWidth; }
    int IconsHeight() const { return m_iconsHeight; }
    int TreeHeight() const { return m_treeHeight; }
    void LoadViewSettings();
    bool IconsVisible() const;
    void SetIconsVisible(bool Value);
    int IconsPos() const { return m_iconsPos; }
    void SetIconsPos(int Pos);
    bool IconsInWindow() const { return m_iconsInWindow; }
    void SetIconsInWindow(bool Value);
    // The strip's caption: "Miniaturki - " and the window's caption while it floats in a window
    // of its own, "Miniaturki" docked.
    void UpdateIconsWindowCaption();
    // The strip's pop-up menu now: "PopupIconWindowMenu" while it floats, else "PopupIconMenu";
    // the tool bar's "b_Icons" drops the same one down.
    QMenu* IconsPopupMenu() const;
    void UpdateMiniatures();
    void FillDocumentTree();
    void SelectTreeNode(TFormulScrollBox* View);
    // A click at Point of the miniature view: the page view shows that spot (moved 10 % away
    // from the page's centre) and "Tutaj" marks it. False when no miniature is there.
    bool IconWindowClick(QPoint Point);
    // The strip's edge was dragged: its size is remembered and written, and a strip dragged
    // down to nothing counts as hidden.
    void sp_IconMoved();
    // The strip shrinks to its pages when they all fit in it.
    void IconWindowResize();
    // The point of a page (logical units) a click at Logical of its miniature scrolls to.
    static QPoint MiniatureTarget(QPoint Logical, int SheetWidth, int SheetHeight);

    // ---- attaching, the view's pop-up menu, the error panel's place (FormulWindowDialogs.cpp) ----
    // "Załącz do głównego": the current document becomes an attachment of the main document
    // and slot the chooser gives.
    void menu_ConnectToMainFormClick();
    // The pop-up menu of the page views, filled anew: the Edit menu's items while an edit has
    // the focus, then the "&Dokument" menu's items. Items are copies that click the originals.
    QMenu* FormulMenuPopup();
    // Moves the window up (or shortens it) so that the shown error panel lies inside the
    // screen's work area.
    void ShowErrorPanelOnScreen();
    // The error panel's height as the user left it (written as "ErrPanelH" when the frame goes).
    int ErrPanelHeight() const { return m_errPanelHeight; }

    // ---- callbacks of the field edit managers ----------------------------------------------------
    void EditManagerChange(TFormulEditManager* Manager);
    // The description balloon of the edited field: shown 300 ms after the editor moved, hidden
    // when descriptions are off or the field has none.
    void RefreshFieldBalloon();
    // The balloon of Field at Area of Control (the mouse over a field: the field's box on its page).
    void MoveFieldBalloon(TFormulField* Field, QWidget* Control, const QRect& Area);
    QString BalloonText;
    // Set by an editor change: the next mouse-over balloon is held back.
    bool BalloonSuppressed = false;
    // The read-only answer for Data (questions about printed documents go through the message box;
    // a window read-only as a whole says so in a balloon at the keyboard, and how to keep the set).
    bool DocumentReadOnlyQuery(TFormulData* Data);
    // Text in a balloon under At (the widget with the keyboard when null) for five seconds: what
    // the program says without stopping the typing.
    void ShowBalloonAt(QWidget* At, const QString& Text);
    quint16 GetToolbarButtons(TFormulData* Data, TFormulField* Field);
    TFormulField* ToolbarField = nullptr;
    quint16 ToolbarButtons = 0;

    bool MakeBackup = true;
    bool CalcAllErrors = false;
    bool TabsWhenSeveral = true;
    bool NoSave = false;
    bool SaveAsMode = false;
    bool Saving = false;
    QString TempFileToDelete;

    // ---- events ---------------------------------------------------------------------------------
    std::function<void(TFrame_FormulWindow*)> OnChangeFormuls;
    std::function<void(TFrame_FormulWindow*, QString& FileName)> OnMakeFileName;
    // Result 1 skips the save and reports success.
    std::function<void(TFrame_FormulWindow*, int& Result)> OnBeforeSaveData;
    std::function<void(TFrame_FormulWindow*, bool& Handled, bool& Save)> OnSaveForm;
    std::function<void(TFrame_FormulWindow*)> OnAfterSave;
    // The set's file was not written (the save failed, was refused or abandoned): the window
    // takes back what it changed for that save.
    std::function<void(TFrame_FormulWindow*)> OnSaveFailed;
    // Fired before every print, export to PDF or mail as PDF; Allow false refuses it.
    std::function<void(TFrame_FormulWindow*, bool& Allow)> OnPrint;
    // Asked for a file of another program: Result 1 ends the open, 2 opens it all the same.
    std::function<void(TFrame_FormulWindow*, const QString& FileName, QString& DedicationId, QString& DedicationName,
                       const QStringList& DataStrings, int& Result)>
        OnDedication;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // After a calculation: the checks BackToErrors switched on go off once no error is left.
    void checksMended();
    // After a zoom: the field being typed brought into the view.
    void editorInViewAfterZoom();
    friend class TFrameDocumentSet;
    // The clipboard's state asked anew (it can wait seconds on X11).
    void askClipboard();
    int tabOf(const TFormulData* Data) const;
    // The tab of a new shown document; its page view and edit manager wait for its first
    // selection (makeDocumentView).
    void addDocumentTab(TFormulData* Data);
    void makeDocumentView(TFormulData* Data);
    // A document leaves the set: its tab, view and the frame's references to it go.
    void documentDropped(TFormulData* Data);
    // The shown part of setting up a loaded document: tabs, scale, display settings.
    void showLoadedDocument(TFormulData* Data);
    bool writeFile(TSaveDataOptions Options);
    // The files the set was read from or written to, as they were on disk then, by the name a
    // save writes: their stamps, and the hash of the content this window read or wrote (empty
    // for a file it could not read whole). A save onto one whose content changed since (in
    // another window or program) asks first; one only touched, or written again with the same
    // bytes, does not.
    struct TKnownFile {
        TFileStamp Stamp;
        QByteArray Hash;
    };
    QHash<QString, TKnownFile> m_knownFiles;
    void rememberFile(const QString& FileName);
    bool mayReplaceFile(const QString& FileName);
    // The name for a save as: FileName, else the one chosen in the save dialog; a form
    // definition's name only when the user confirms it. Empty when there is none.
    QString saveAsName(const QString& FileName);
    // Result, its warning and failure told in message boxes.
    TOpenResult toldOpen(const TOpenResult& Result);
    void storeDocParams(TFormulData* Data);
    void applyDocParams(TFormulData* Data);
    // The control bar with the tab bar, the page views' panel and the error panel's slot.
    void buildBody(QVBoxLayout* Layout);
    // The template every document's view copies.
    // The frame's hooks on its set and calculation manager.
    void bindSet();
    void buildMenus();
    void buildFileMenu();
    void buildEditMenu();
    void buildDocumentMenu();
    void buildViewMenu();
    void buildHelpMenu();
    // A menu of the menu bar (no Parent) or a sub-menu, known by its name among the items.
    QMenu* addMenu(QMenu* Parent, const char* Name, const QString& Caption);
    // Item runs Run guarded and has the menus brought up to date afterwards.
    void addGuarded(QAction* Item, std::function<void()> Run);
    void buildStatusBarMenu();
    void buildToolBars();
    QToolBar* addToolBar(const char* Name, const QString& Caption);
    // A button of Bar, the same as the menu item Same when given.
    QAction* addToolButton(QToolBar* Bar, const char* Name, const QString& Caption, const QString& Hint, QAction* Same,
                           QStyle::StandardPixmap Icon);
    QToolBar* buildButtonsBar();
    QToolBar* buildPagesBar();
    QToolBar* buildFieldsBar();
    QToolBar* buildScaleBar();
    QAction* addItem(QMenu* Menu, const char* Name, const QString& Caption, const QString& Hint = QString(),
                     const QKeySequence& Key = QKeySequence());
    void bindEditManager(TFormulEditManager* Manager);
    // The editing commands' items, timer and edit-manager callbacks (FormulWindowCommands.cpp).
    void bindEditingCommands();
    void bindEditingCallbacks(TFormulEditManager* Manager);
    // False when the editor could not be closed: nothing was restored.
    bool restoreUndoEntry();
    // Every document's data as a history entry holds it, one line a document.
    QString documentsSnapshot() const;
    // After undo or redo: the entry shown holds the set as recalculated, and the set is
    // changed unless it is again what was opened or saved.
    void stepTaken();
    // The documents' snapshot as the set was opened (its history's start, when not changed
    // then) or last saved to its file; empty when it is not known.
    QString m_unchangedSnapshot;
    void recalcCurrentDocument();
    void afterFieldLockChange(TFormulField* Field);
    void appMessage(QObject* Receiver, QEvent* Event, bool& Handled);
    void rememberScale();
    void buildIcons();
    void buildIconMenus();
    void ensureIconStrip();
    void buildTreePanel(QSplitter* Split);
    // The remembered size across the docked strip, within its limit of 200.
    void applyIconsSize();
    bool iconsEdgeMouse(QObject* Receiver, QEvent* Event);
    // "Widoczne" and "W osobnym oknie" of "Widok / Miniaturki": the command and its setting.
    void iconsVisibleCommand(bool Value);
    void iconsInWindowCommand(bool Value);
    // "b_Icons" drops down the pop-up menu of the strip's state.
    void iconsMenuFollows();
    // A context-menu request inside the miniature view shows IconsPopupMenu: true when it did.
    bool iconsContextMenu(QObject* Receiver, QEvent* Event);
    void makeErrPanel();
    void iconsDocked(bool Floating);
    void buildFileCommands();

    std::unique_ptr<TDocumentSet> m_set;
    // The set's own document, list and calculation manager (owned by the set).
    TFormulData* m_formulData1 = nullptr;
    TFormulDataList* m_documents = nullptr;
    TFormulCalcManager* m_calcManager = nullptr;
    // The first scale of a new view, from the settings.
    static double beginScale();
    void freeView(TFormulData* Data);
    // The selectors, tree, miniatures and error panel shown for the current document.
    void followCurrentDocument();
    void holdDocumentDisplay();
    void releaseDocumentDisplay();
    // The tab bar's visibility as the documents shown call for it.
    void showTabBarForDocuments();

    TDocumentTabBar* m_tabControl = nullptr;  // child widget
    QWidget* m_windowPanel = nullptr;  // child widget holding the page views
    QStackedLayout* m_views = nullptr;
    TFormulScrollBox* m_formulWindow1 = nullptr;  // child of m_windowPanel
    QLabel* m_pageCaption = nullptr;              // the template of the page captions
    std::vector<std::pair<TFormulData*, TFormulScrollBox*>> m_docViews;
    // The scale a tab's view is to be made with, while it is not made.
    QHash<const TFormulData*, double> m_viewScales;
    // Children of the frame, freed with their document's view.
    std::vector<std::pair<TFormulData*, TFormulEditManager*>> m_docManagers;
    bool m_readOnly = false;
    bool m_foreignFile = false;
    // the checks were switched on by BackToErrors, to go off with the last error
    bool m_checksUntilMended = false;
    bool m_destroying = false;
    int m_displayHeld = 0;
    // While the display is held the tab bar stays hidden and its tabs unmeasured: adding or
    // renaming a tab lays all tabs out again, which made opening a file of many documents
    // quadratic. Set when the bar is to be shown again when the hold ends.
    bool m_tabBarDeferred = false;

    QMenuBar* m_menuBar = nullptr;
    QMainWindow* m_controlBar = nullptr;
    TControlBarManager* m_controlBarManager = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QWidget* m_errPanelSlot = nullptr;
    TFormulErrPanel* m_errPanel = nullptr;
    QTimer* m_errTimer = nullptr;
    QTimer* m_timerMenuUpdate = nullptr;
    QTimer* Timer2 = nullptr;
    QComboBox* m_lPages = nullptr;
    TToolBarComboBox* m_lFields = nullptr;
    QComboBox* m_lScale = nullptr;
    std::vector<QAction*> m_viewMenuItems;
    QHash<QString, QPointer<QAction>> m_items;
    // Keys the frame sees before the focused editor, and the items they click.
    std::vector<std::pair<QKeySequence, QAction*>> m_previewKeys;
    bool m_pagesComboUpdating = false;
    bool m_scaleComboUpdating = false;
    bool m_clipboardHasText = false;
    bool m_clipboardKnown = false;  // the clipboard was asked, or told of a change
    bool m_clipboardAskPlanned = false;  // the first show planned the first question
    bool m_fieldsHints = true;
    int m_colCount = 1;
    QDockWidget* m_iconDock = nullptr;
    TFormulScrollBox* m_iconWindow = nullptr;
    QTreeWidget* m_tree = nullptr;
    QWidget* m_treePanel = nullptr;
    QSplitter* m_treeSplit = nullptr;
    bool m_iconStripPlanned = false;  // the strip waits for its window's first show on the screen
    bool m_treeToFill = false;  // the tree was to be filled before the strip was made
    int m_iconsPos = 1;
    int m_iconsWidth = 160;
    int m_iconsHeight = 421;
    int m_treeHeight = 118;
    QSize m_iconsPressSize;  // the strip's size when a press on the control bar began
    QPoint m_iconPress;
    QTimer* m_balloonTimer = nullptr;
    QPointer<QWidget> m_balloonControl;
    QRect m_balloonArea;
    QMenu* m_viewPopup = nullptr;
    QSplitter* m_splitter1 = nullptr;
    int m_errPanelHeight = 110;
    // A context-menu request inside a page view shows FormulMenuPopup: true when it did.
    bool viewContextMenu(QObject* Receiver, QEvent* Event);
    bool m_iconsInWindow = false;
    TMenuHistory* m_menuHistory = nullptr;
};

// The adder's total as the text the field's editor stores: rounded as the field rounds,
// with its decimals; false when it does not fit an amount.
bool AdderTotalText(TFormulField* Field, long double Sum, QString& Text);

// Every document frame in the order they were made.
QList<TFrame_FormulWindow*>& FormulWindowList();
// Brings to the front the window of the frame, other than Except, whose set's file is
// FileName (one file on disk, whatever name leads to it); false when no other frame holds it.
bool ShowWindowHoldingFile(const QString& FileName, const TFrame_FormulWindow* Except);
