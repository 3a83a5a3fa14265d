// The menus, tool bars, selectors and view commands of the document frame, its key hook and
// the callbacks it gives each field edit manager.

#include "shell/frame/FormulWindowFrame.h"

#include "base/ApliParams.h"
#include "base/FormUtils.h"
#include "base/QelFields.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/ZQF.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "formmodel/engine/PITUnitManager.h"
#include "formmodel/document/ProductDocType.h"
#include "pages/editing/FormulEditor.h"
#include "pages/editing/ScaleForm.h"
#include "pages/errors/FormulErrPanel.h"
#include "pages/settings/ApliParamsForm.h"
#include "pages/view/FormulScrollBox.h"
#include "printing/gui/bridge/LibraryBridge.h"
#include "printing/gui/export/ExportEMFForm.h"
#include "printing/gui/export/ExportPDFForm.h"
#include "printing/gui/window/FormulPrintForm.h"
#include "sets/FormulUtils.h"
#include "sets/HandleException.h"
#include "shell/app/FormWindow.h"
#include "shell/app/MainForm.h"
#include "shell/frame/DeferredIcon.h"
#include "shell/frame/FileDialogs.h"
#include "shell/frame/KeyHold.h"
#include "shell/help/FieldHelp.h"
#include "shell/help/HtmlForm.h"
#include "base/gui/ControlBar.h"
#include "shell/update/ActualManager.h"

#include <QAbstractItemView>
#include <QAction>
#include <QStandardItemModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QIconEngine>
#include <QPainter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace {

// FillScaleList falls back to this list when the ScaleDefs setting is blank. Each number becomes a
// row of the scale box after the two fixed rows, so "30 %" is row 2 and "100 %" is row 4.
const QString kDefaultScaleDefs = QStringLiteral("30,50,100,125,150,200,300,400");

// Items whose command comes with a later part of the program: they are in the menus, with
// their captions and keys, and stay disabled until their command is there.
const QStringList& pendingItems()
{
    // Built once, at the first call. addItem and addToolButton disable an item named here when
    // they make it, and UpdateMenus then leaves its enabled state alone. Taking a name out of the
    // list hands that state back to UpdateMenus, so the item needs a working command by then.
    static const QStringList items = {
        // clipboard, exchange, print, mail and help
        QStringLiteral("menu_ZapiszTabZal"),
    };
    return items;
}

// The scale as the selector writes it: "100", "112,5" (the program's decimal comma).
QString scaleText(double Scale)
{
    // SyncScaleCombo looks for this text with " %" added among the rows of the scale box, so it
    // has to be spelled as FillScaleList spells them: 112.5 must give "112,5", not "112.5", or the
    // row is not found.
    return FloatToGeneralText(Scale, 15, QLatin1Char(','));
}

// Every character that is no digit becomes the decimal comma.
QString localizeDecimalText(const QString& Text)
{
    // A setting written as "112.5" comes out as "112,5". Signs and inner spaces become commas too,
    // so the caller trims the text first; otherwise " 50" would turn into ",50".
    QString result = Text;
    for (QChar& c : result)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            c = QLatin1Char(',');
    return result;
}

double settingDouble(const char* Name)
{
    // A setting that is missing or holds no number reads as 0, which callers must take as "not
    // set". FillScaleList does so by replacing a value of 0 or less with 100.
    return ApliParams()->GetParam(QString::fromLatin1(Name)).toDouble();
}

// The documents of the tabs in tab order: what "Wszystkie otwarte dokumenty" exports.
std::vector<TFormulData*> tabDocuments(const TFrame_FormulWindow* Frame)
{
    // The pointers are borrowed from the tabs, not owned. The list is a snapshot for one export or
    // mail and must not be kept after documents are closed.
    std::vector<TFormulData*> docs;
    for (int i = 0; i < Frame->TabCount(); ++i)
        docs.push_back(Frame->TabDocument(i));
    return docs;
}

QWidget* viewParent(TFrame_FormulWindow* Frame)
{
    // With a view open the export windows get the view's parent widget as their parent; without
    // one the frame itself serves, so the parent is not null as long as the view sits inside
    // another widget.
    return Frame->CurrentView ? Frame->CurrentView->parentWidget() : Frame;
}

// What the print windows need of the frame.
TLibraryPrintFrame printPieces(TFrame_FormulWindow* Frame)
{
    // The callbacks below hold the plain frame pointer, so they may be called only while the frame
    // exists. CurrentData is taken at this moment and does not follow a later change of tab, while
    // the set is passed by address.
    TLibraryPrintFrame pieces;
    pieces.CurrentData = Frame->CurrentData;
    pieces.Set = &Frame->DocumentSet();
    pieces.RefreshErrors = [Frame] {
        if (Frame->ErrPanel())
            Frame->ErrPanel()->RefreshErrors();
    };
    pieces.OnPrint = [Frame] {
        // Starts as true, so a frame without an OnPrint handler lets the printing go on. A handler
        // is given the flag and its final value is the answer.
        bool allow = true;
        if (Frame->OnPrint)
            Frame->OnPrint(Frame, allow);
        return allow;
    };
    pieces.CheckDocumentErrors = [Frame](TFormulData* Data) {
        // Only the text goes back to the print window. What the check itself returns is dropped,
        // and the message stays empty unless the check fills it.
        QString message;
        Frame->CheckDocumentErrors(Data, false, message);
        return message;
    };
    pieces.BackToErrors = [Frame] { Frame->BackToErrors(); };
    return pieces;
}

// The layout library's print window for the frame's set.
TLibraryPrintResult libraryPrint(TFrame_FormulWindow* Frame, TLibraryPrintAction DefaultAction)
{
    return ShowLibraryPrintWindow(printPieces(Frame), DefaultAction);
}

void print(TFrame_FormulWindow* Frame)
{
    // The document is tested first, so without one the edit is not touched. Then the open field is
    // closed, and if StopEditing refuses, nothing is printed. The export and mail commands below
    // begin with the same two steps in the same order.
    if (!Frame->CurrentData || !Frame->StopEditing())
        return;
    // without the layout library the program's own print window
    if (libraryPrint(Frame, TLibraryPrintAction::Print) == TLibraryPrintResult::Unavailable)
        PrintFormWindow() = ShowPrintWindow(PrintFormWindow(), printPieces(Frame));
}

void exportPdf(TFrame_FormulWindow* Frame)
{
    if (!Frame->CurrentData || !Frame->StopEditing())
        return;
    // Only Unavailable leads on to the program's own export. Any other result, including one where
    // the person gave up in the library's window, ends the command here, so that a second window
    // does not open after the first.
    if (libraryPrint(Frame, TLibraryPrintAction::Pdf) != TLibraryPrintResult::Unavailable)
        return;
    ExportToPDF(Frame->CurrentData, viewParent(Frame), tabDocuments(Frame));
}

void exportEmf(TFrame_FormulWindow* Frame)
{
    if (!Frame->CurrentData || !Frame->StopEditing())
        return;
    // The layout library is not asked here: unlike PDF, there is no library action for this format
    // among those used in this code, so the program's own export is the direct way.
    ExportToEMF(Frame->CurrentData, viewParent(Frame), tabDocuments(Frame));
}

void mailPdf(TFrame_FormulWindow* Frame)
{
    if (!Frame->CurrentData || !Frame->StopEditing())
        return;
    if (libraryPrint(Frame, TLibraryPrintAction::MailPdf) != TLibraryPrintResult::Unavailable)
        return;
    // The attachment is named after the data file of the set. completeBaseName drops the folder
    // and only the last extension, so "dane/firma.2020.abc" gives "firma.2020".
    QString name = QFileInfo(Frame->FormulData1()->GetVariable(QStringLiteral("DataFileName")).toString()).completeBaseName();
    if (name.isEmpty()) {
        // A set that has no data file name yet gets the default one. That name may carry a folder
        // or an extension as well, so it is cut down in the same way.
        Frame->MakeDefaultFileName(name);
        name = QFileInfo(name).completeBaseName();
    }
    MailAsPDF(Frame->CurrentData, viewParent(Frame), tabDocuments(Frame), name);
}

} // namespace

// ---- menus --------------------------------------------------------------------------------------

QAction* TFrame_FormulWindow::addItem(QMenu* Menu, const char* Name, const QString& Caption, const QString& Hint,
                                      const QKeySequence& Key)
{
    // made whole before the menu takes it, so that the menu is told of it once
    auto* item = new QAction(Caption, Menu);
    // The name is set before anything else, as both the m_items entry and the test against
    // pendingItems read it back from the item. Names have to be unique across menus and tool bars:
    // a second item with the same name would take the first one's place in m_items.
    item->setObjectName(QString::fromLatin1(Name));
    m_items.insert(item->objectName(), item);
    if (!Hint.isEmpty())
        item->setStatusTip(Hint);
    if (!Key.isEmpty()) {
        // shown in the menu; the frame's key hook clicks it (an editor never claims it first)
        item->setShortcut(Key);
        // With the widget context Qt does not fire the key across the window, so the command runs
        // once, from the key hook. The hook looks for the key in m_previewKeys, and a key left out
        // of that list is merely text in the menu.
        item->setShortcutContext(Qt::WidgetShortcut);
        m_previewKeys.emplace_back(Key, item);
    }
    if (pendingItems().contains(item->objectName()))
        item->setEnabled(false);
    Menu->addAction(item);
    return item;
}

// Gives null for an unknown name. UpdateMenus uses several results without a test, so renaming or
// removing an item built here means changing its name there too.
QAction* TFrame_FormulWindow::Item(const QString& Name) const
{
    // a button of a floating tool bar lives in another window: the frame keeps its items by name
    return m_items.value(Name);
}

QMenu* TFrame_FormulWindow::Menu(const QString& Name) const
{
    return findChild<QMenu*>(Name);
}

QToolBar* TFrame_FormulWindow::ToolBar(const QString& Name) const
{
    // The bars are asked from their manager because a floating bar need not be a child of this
    // window. The manager is made in buildToolBars, so menu commands that call this look the bar
    // up when clicked and not when the menus are built.
    for (QToolBar* bar : m_controlBarManager->ToolBars())
        if (bar->objectName() == Name)
            return bar;
    return nullptr;
}

QMenu* TFrame_FormulWindow::addMenu(QMenu* Parent, const char* Name, const QString& Caption)
{
    // Without a parent the menu goes on the menu bar, otherwise it becomes a submenu. The menu and
    // its action get the same name: Menu() finds the menu by it, while Item() finds the action,
    // through which UpdateMenus enables or disables a whole submenu such as menu_Export.
    QMenu* m = Parent ? Parent->addMenu(Caption) : m_menuBar->addMenu(Caption);
    DeferMenuItems(m);
    m->setObjectName(QString::fromLatin1(Name));
    m->menuAction()->setObjectName(QString::fromLatin1(Name));
    m_items.insert(m->objectName(), m->menuAction());
    // the run-time state is right whenever a menu opens
    QObject::connect(m, &QMenu::aboutToShow, this, [this] { UpdateMenus(); });
    return m;
}

void TFrame_FormulWindow::addGuarded(QAction* Item, std::function<void()> Run)
{
    // The command is copied into the connection, which goes away with the frame. The menu update
    // is planned after RunGuarded comes back, so the enabled states are worked out from what the
    // command left behind.
    QObject::connect(Item, &QAction::triggered, this, [this, Run] {
        const TCommandWindow inThis(this);
        RunGuarded(Run);
        RestartMenuUpdate();
    });
}

void TFrame_FormulWindow::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MainMenu1"));

    buildFileMenu();
    buildEditMenu();
    buildDocumentMenu();
    buildViewMenu();
    buildHelpMenu();

    // the automatic update check a second after the start, once the window is active; only
    // where the program turned it on (never in tests or hidden runs)
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setSingleShot(true);
    Timer2->setInterval(1000);
    QObject::connect(Timer2, &QTimer::timeout, this, [this] { RunGuarded([this] { Timer2Timer(); }); });
    if (AutomaticUpdateCheck())
        Timer2->start();

    // One shot after 10 ms. Each RestartMenuUpdate starts the wait again, so a burst of changes,
    // such as several documents loaded in a row, costs one UpdateMenus once things are quiet.
    m_timerMenuUpdate = new QTimer(this);
    m_timerMenuUpdate->setSingleShot(true);
    m_timerMenuUpdate->setInterval(10);
    QObject::connect(m_timerMenuUpdate, &QTimer::timeout, this, [this] { RunGuarded([this] { UpdateMenus(); }); });

    // asking the clipboard can wait seconds on X11 (and there loads every image format plugin):
    // its state is kept from its change notices, and asked first once the window is on the
    // screen (showEvent), unless a notice or a caller told it already
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        QObject::connect(clipboard, &QClipboard::dataChanged, this, [this] { askClipboard(); });

    // The handler is given events of the whole program, not just of this frame, and with several
    // frames open each has its own. appMessage therefore has to find out first whether the
    // receiver belongs to this frame.
    AddAppMessageHandler(this,
                         {QEvent::ContextMenu, QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::KeyPress,
                          QEvent::ShortcutOverride},
                         [this](QObject* Receiver, QEvent* Event, bool& Handled) {
        RunGuarded([&] { appMessage(Receiver, Event, Handled); });
    });
}

void TFrame_FormulWindow::buildFileMenu()
{
    QMenu* files = addMenu(nullptr, "menu_Files", QStringLiteral("&Plik"));
    addGuarded(addItem(files, "menu_New", QStringLiteral("&Nowy"), QStringLiteral("Nowy formularz")), [this] { menu_NewClick(); });
    addGuarded(addItem(files, "menu_Open", QStringLiteral("&Otwórz"), QStringLiteral("Otwarcie zapisanego dokumentu")),
               [this] { menu_OpenClick(); });
    addItem(files, "menu_NewWindow", QStringLiteral("Nowe okno"), QStringLiteral("Otwiera nowe okno dla dokumentów"));
    addGuarded(addItem(files, "menu_Add", QStringLiteral("Dołącz"), QStringLiteral("Dołącza zapisane dokumenty do otwartych")),
               [this] { menu_AddClick(); });
    files->addSeparator();
    addGuarded(addItem(files, "menu_Save", QStringLiteral("&Zapisz"), QStringLiteral("Zapisuje dane"),
                       QKeySequence(Qt::CTRL | Qt::Key_S)),
               [this] { menu_SaveClick(); });
    addGuarded(addItem(files, "menu_SaveAs", QStringLiteral("Zapisz jako"), QStringLiteral("Zapisuje dane pod nową nazwą")),
               [this] { menu_SaveAsClick(); });
    addGuarded(addItem(files, "menu_CloseDoc", QStringLiteral("Zamknij dokumenty")), [this] { menu_CloseDocClick(); });
    files->addSeparator();
    QMenu* import = addMenu(files, "menu_Import", QStringLiteral("Importuj"));
    addItem(import, "menu_ImportClipboard", QStringLiteral("Ze schowka"),
            QStringLiteral("Tworzy nowe dokumenty na podstawie danych ze schowka "));
    addItem(import, "menu_ImpFormulQEL", QStringLiteral("Z Formularzy QEL"),
            QStringLiteral("Tworzy nowe dokumenty na podstawie danych importowanych w Formularzy QEL"));
    // The submenu is enabled by UpdateMenus through its own name once a tab is open, which covers
    // its items without naming each of them there.
    QMenu* exportMenu = addMenu(files, "menu_Export", QStringLiteral("Eksportuj"));
    addItem(exportMenu, "menu_ExportClipboard", QStringLiteral("Do schowka"), QStringLiteral("Zapisuje dane w schowku"));
    addItem(exportMenu, "menu_ExpFormulQEL", QStringLiteral("Do Formularzy QEL"));
    addGuarded(addItem(exportMenu, "menu_exportPDF", QStringLiteral("Do PDF")), [this] { exportPdf(this); });
    addGuarded(addItem(exportMenu, "menu_ExportEMF", QStringLiteral("Do metapliku (EMF)")), [this] { exportEmf(this); });
    QMenu* mail = addMenu(files, "menu_Sendmail", QStringLiteral("Wyślij >>"));
    addItem(mail, "m_mailWithData", QStringLiteral("e-mail z plikiem danych"),
            QStringLiteral("Tworzy e-mail z załaczonym plikiem danych, który będzie można po odebraniu otworzyć tym programem."));
    addGuarded(addItem(mail, "m_mailPDF", QStringLiteral("e-mail z PDF"),
                       QStringLiteral("Tworzy e-mail z formularzami w załączonym plikiu PDF.")),
               [this] { mailPdf(this); });
    // Starts disabled, as there is no document to send yet. UpdateMenus turns it on with the first
    // tab, and the btn_mail button follows it.
    mail->menuAction()->setEnabled(false);
    files->addSeparator();
    addGuarded(addItem(files, "menu_Print", QStringLiteral("Drukuj"), QStringLiteral("Drukuje dokumenty"),
                       QKeySequence(Qt::CTRL | Qt::Key_P)),
               [this] { print(this); });
    files->addSeparator();
    addGuarded(addItem(files, "menu_Exit", QStringLiteral("Koniec"), QStringLiteral("Kończy pracę programu")),
               [this] { menu_ExitClick(); });
}

void TFrame_FormulWindow::buildEditMenu()
{
    QMenu* edit = addMenu(nullptr, "menu_Edit", QStringLiteral("&Edycja"));
    // The two captions are kept because UpdateMenus overwrites the items' text with the name of
    // the step, as in "Cofnij " and the step, and needs the plain text again when there is no step
    // to name.
    UndoCaption = QStringLiteral("Cofnij dane");
    RedoCaption = QStringLiteral("Przywróć dane");
    addItem(edit, "menu_UndoData", UndoCaption);
    addItem(edit, "menu_RedoData", RedoCaption);
    edit->addSeparator();
    addItem(edit, "menu_Undo", QStringLiteral("Cofnij"), QString(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    edit->addSeparator();
    addItem(edit, "menu_Cut", QStringLiteral("Wytnij"));
    addItem(edit, "menu_Copy", QStringLiteral("Kopiuj"), QString(), QKeySequence(Qt::CTRL | Qt::Key_C));
    addItem(edit, "menu_Paste", QStringLiteral("Wklej"), QString(), QKeySequence(Qt::CTRL | Qt::Key_V));
    addItem(edit, "menu_Del", QStringLiteral("Usuń"));
    addItem(edit, "menu_SelectAll", QStringLiteral("Zaznacz wszystko"));
    edit->addSeparator();
    addItem(edit, "menu_CopyData", QStringLiteral("Kopiuj dane"), QStringLiteral("Kopiuje dane z otwartego formularza do schowka"));
    addItem(edit, "menu_PasteData", QStringLiteral("Wklej dane"), QStringLiteral("Wkleja ze schowka dane do otwartego formularza"));
    // the editor's own Ctrl+Z, C and V stay the editor's: these keys are for the menu's text only
    m_previewKeys.erase(std::remove_if(m_previewKeys.begin(), m_previewKeys.end(),
                                       [](const auto& K) {
                                           // Only the three editor keys leave the list. Ctrl+S and
                                           // Ctrl+P, put there by the file menu, stay, and the
                                           // document menu adds its keys later, after this
                                           // clean-up has run.
                                           const QString n = K.second->objectName();
                                           return n == QLatin1String("menu_Undo") || n == QLatin1String("menu_Copy") ||
                                                  n == QLatin1String("menu_Paste");
                                       }),
                        m_previewKeys.end());
}

void TFrame_FormulWindow::buildDocumentMenu()
{
    QMenu* doc = addMenu(nullptr, "menu_Doc", QStringLiteral("&Dokument"));
    // The bar is looked up at the click because the tool bars do not exist yet while the menus are
    // built.
    addGuarded(addItem(doc, "menu_GoToField", QStringLiteral("Idź do pola"), QStringLiteral("Otwiera pole do edycji.")),
               [this] { m_controlBarManager->ShowToolBarWindow(ToolBar(QStringLiteral("tb_GoToField"))); });
    addGuarded(addItem(doc, "menu_StopEdit", QStringLiteral("Zakończ edycję pola"), QStringLiteral("Kończy edycję pola (lub Esc lub Tab)")),
               [this] {
                   if (CurrentEditManager)
                       CurrentEditManager->StopEdit();
               });
    doc->addSeparator();
    // Neither the check mark nor the caption set here is final: UpdateMenus sets both from the
    // field being edited, and the caption turns into "Odblokuj obliczanie pola" while that field
    // is locked.
    addItem(doc, "menu_SetNoCalc", QStringLiteral("Zablokuj obliczanie pola"),
            QStringLiteral("Blokuje obliczenia - wymusza zawartość wpisaną przez użytkownika"))
        ->setCheckable(true);
    addItem(doc, "menu_OpenAdder", QStringLiteral("Otwórz sumator"), QStringLiteral("Otwiera okno sumatora"),
            QKeySequence(Qt::CTRL | Qt::Key_A));
    addGuarded(addItem(doc, "menu_Calendar", QStringLiteral("Wybór daty"), QStringLiteral("Otwiera kalendarz do wyboru daty"),
                       QKeySequence(Qt::CTRL | Qt::Key_D)),
               [this] {
                   // The calendar needs an open editor to write into. The key hook and the menu
                   // both go by the enabled state, but that state is refreshed with a delay, so
                   // the editor is tested again here.
                   if (CurrentEditManager && CurrentEditManager->Editor())
                       CurrentEditManager->ShowCalendar(CurrentEditManager->Editor());
               });
    addItem(doc, "menu_Notes", QStringLiteral("Notatka"), QStringLiteral("Otwiera okno notatek"), QKeySequence(Qt::CTRL | Qt::Key_N));
    doc->addSeparator();
    addItem(doc, "menu_CalcDoc", QStringLiteral("Przeliczaj i wykrywaj wszystkie błędy"),
            QStringLiteral("Włącza lub wyłącza wykrywnie wszystkich znanych błędów."), QKeySequence(Qt::CTRL | Qt::Key_O))
        ->setCheckable(true);
    addItem(doc, "menu_UpperCase", QStringLiteral("Teksty WIELKIMI literami"),
            QStringLiteral("Powoduje że wszystkie teksty w dokumencie są wyświetlane WIELKIMI literami."))
        ->setCheckable(true);
    addItem(doc, "menu_FontDoc", QStringLiteral("Właściwości"), QStringLiteral("Zmiana czcionki danych, przekreśleń ..."));
    addGuarded(addItem(doc, "menu_HelpToDoc1", QStringLiteral("Pomoc do dokumentu"),
                       QStringLiteral("Otwiera tekst opisu edytowanego dokumentu (jeśli jest dołączony)")),
               [this] { menu_HelpToDocClick(); });
    doc->addSeparator();
    addItem(doc, "m_AddPage", QStringLiteral("Dołącz stronę"))->setVisible(false);
    addGuarded(addItem(doc, "menu_ConnectToMainForm", QStringLiteral("Załącz do głównego")),
               [this] { menu_ConnectToMainFormClick(); });
    addItem(doc, "menu_DisconnectSubForm", QStringLiteral("Odłącz od głównego"));
    addItem(doc, "menu_DocDelete", QStringLiteral("Usuń"));
    doc->addSeparator();
    addItem(doc, "menu_ScriptEdit", QStringLiteral("Edycja skryptów"), QString(), QKeySequence(Qt::Key_F12));
}

void TFrame_FormulWindow::buildViewMenu()
{
    QMenu* view = addMenu(nullptr, "m_View", QStringLiteral("&Widok"));
    // This is the second handler of the same signal. addMenu connected UpdateMenus first and Qt
    // calls handlers in the order they were connected, so the fixed items are brought up to date
    // before the window and tab rows are rebuilt.
    QObject::connect(view, &QMenu::aboutToShow, this, [this] { BuildViewMenuItems(); });
    addGuarded(addItem(view, "m_ZoomIn", QStringLiteral("Powiększ"), QStringLiteral("Powiększa widok")), [this] { ZoomStep(1); });
    addGuarded(addItem(view, "m_ZoomOut", QStringLiteral("Pomniejsz"), QStringLiteral("Pomniejsza widok")), [this] { ZoomStep(-1); });
    addGuarded(addItem(view, "m_AdjustW", QStringLiteral("Dopasuj szerokość"), QStringLiteral("Dopasowuje widok do szerokości okna")),
               [this] { AdjustWidth(); });
    addGuarded(addItem(view, "m_Scale", QStringLiteral("Skala")),
               [this] { m_controlBarManager->ShowToolBarWindow(ToolBar(QStringLiteral("tb_Scale"))); });
    addGuarded(addItem(view, "m_GotoPage", QStringLiteral("Pokaż stronę")),
               [this] { m_controlBarManager->ShowToolBarWindow(ToolBar(QStringLiteral("tb_GoToPage"))); });
    view->addSeparator();
    QAction* twoCols = addItem(view, "m_2Cols", QStringLiteral("Dwie kolumny"));
    twoCols->setCheckable(true);
    // Qt flips a checkable item before it sends triggered, so isChecked already gives the wanted
    // state: a click on the unchecked item asks for two columns. The other checkable items of this
    // menu with a command rely on the same order.
    addGuarded(twoCols, [this] { SetColCount(Item(QStringLiteral("m_2Cols"))->isChecked() ? 2 : 1); });
    QAction* hints = addItem(view, "m_FieldHint", QStringLiteral("Opisy pól"));
    hints->setCheckable(true);
    hints->setChecked(true);
    addGuarded(hints, [this] { SetFieldsHints(Item(QStringLiteral("m_FieldHint"))->isChecked()); });
    QMenu* icons = addMenu(view, "m_IconsMenu", QStringLiteral("Miniaturki"));
    addItem(icons, "m_Icons", QStringLiteral("Widoczne"))->setCheckable(true);
    // Left empty here. buildToolBars finds this menu by its name and has the tool bar manager fill
    // it once the bars exist.
    QMenu* toolbars = addMenu(view, "m_Toolbars", QStringLiteral("Paski narzędziowe"));
    Q_UNUSED(toolbars);
    QAction* hideStatus = addItem(view, "m_HideStatusbar", QStringLiteral("Ukryj stopkę"), QStringLiteral("Ukrywa pasek na dole okna"));
    hideStatus->setCheckable(true);
    addGuarded(hideStatus, [this] { SetStatusBarHidden(Item(QStringLiteral("m_HideStatusbar"))->isChecked()); });
    view->addSeparator();
    QAction* hidden = addItem(view, "m_HiddenErr", QStringLiteral("Wyświetlanie błędów ukrytych"));
    hidden->setCheckable(true);
    addGuarded(hidden, [this] { ErrPanel()->SetShowHidden(Item(QStringLiteral("m_HiddenErr"))->isChecked()); });
    QAction* info = addItem(view, "m_InfoErr", QStringLiteral("Informacje w okienku błędów"));
    info->setCheckable(true);
    addGuarded(info, [this] { ErrPanel()->SetShowInfo(Item(QStringLiteral("m_InfoErr"))->isChecked()); });
    view->addSeparator();
    addGuarded(addItem(view, "menu_ApliParams", QStringLiteral("Właściwości programu")), [this] {
        // one dialog for the program, shown without waiting; its apply reaches every window
        TForm_ApliParams* dialog = OpenApliParams(window());
        // The dialog belongs to the whole program and may still be open when this frame is gone.
        // The guarded pointer is then null and the callback does nothing instead of calling into a
        // deleted frame.
        QPointer<TFrame_FormulWindow> self(this);
        dialog->SetOnApply([self](QObject*) {
            if (self)
                self->ApplyParamsToAllFrames();
        });
        // A dialog that is already open, perhaps behind another window, is brought to the front by
        // the same two calls.
        dialog->show();
        dialog->raise();
    });
}

void TFrame_FormulWindow::buildHelpMenu()
{
    QMenu* help = addMenu(nullptr, "menu_Help", QStringLiteral("Pomo&c"));
    addGuarded(addItem(help, "m_Help", QStringLiteral("Pomoc do programu")), [this] {
        if (!ShowProgramHelp(true, this, true))
            ShowMessageBox(QStringLiteral("Pomoc do programu jest jeszcze niedostępna. Sprawdź czy jest nowsza wersja programu."),
                           QStringLiteral("Informacja"), MB::OK | MB::ICONINFORMATION);
    });
    // The same command as menu_HelpToDoc1 in the document menu. It needs a name of its own because
    // m_items keeps one item per name, and UpdateMenus sets both from one condition.
    addGuarded(addItem(help, "menu_HelpToDoc2", QStringLiteral("Pomoc do dokumentu"),
                       QStringLiteral("Otwiera tekst opisu edytowanego dokumentu (jeśli jest dołączony)")),
               [this] { menu_HelpToDocClick(); });
    help->addSeparator();
    addGuarded(addItem(help, "menu_HistAppl", QStringLiteral("Historia aktualizacji"),
                       QStringLiteral("Otwiera historię aktualizacji programu")),
               [this] { ShowUpdateHistory(this); });
    addGuarded(addItem(help, "m_ActualApp", QStringLiteral("Aktualizuj program przez internet"),
                       QStringLiteral("Pobiera z internetu i instaluje najnowszą wersję programu")),
               [this] { m_ActualAppClick(); });
}

void TFrame_FormulWindow::askClipboard()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        // The clipboard may have nothing to offer and give null, which counts as no text. The
        // answer goes through SetClipboardHasText, which also notes that the state is now known.
        const QMimeData* data = clipboard->mimeData();
        SetClipboardHasText(data && data->hasText());
    }
}

void TFrame_FormulWindow::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // The window can be shown many times, after being hidden or minimized for instance, but the
    // exchange lets only the first time plan the question. m_clipboardKnown is tested when the
    // window is really exposed, because a change notice may have answered in between.
    if (!std::exchange(m_clipboardAskPlanned, true))
        WhenExposed(window(), [this] {
            if (!m_clipboardKnown)
                askClipboard();
        });
}

void TFrame_FormulWindow::SetClipboardHasText(bool Value)
{
    // Set even when the value is the same as before: an answer of "no text" equal to the starting
    // state still saves the question planned in showEvent. The menus are updated only for a real
    // change.
    m_clipboardKnown = true;
    if (Value != m_clipboardHasText) {
        m_clipboardHasText = Value;
        RestartMenuUpdate();
    }
}

void TFrame_FormulWindow::RestartMenuUpdate(bool AllFrames)
{
    // The other frames are called with false, so each restarts only its own timer. Passing true on
    // would make the frames call one another without end.
    if (AllFrames)
        for (TFrame_FormulWindow* frame : FormulWindowList())
            if (frame != this)
                frame->RestartMenuUpdate(false);
    // The timer is null until buildMenus has made it, and a frame being destroyed must not plan
    // work on items that are about to go.
    if (m_timerMenuUpdate && !m_destroying)
        m_timerMenuUpdate->start();
}

void TFrame_FormulWindow::UpdateMenus()
{
    if (m_destroying)
        return;
    // This run does the work of any update still waiting, so the timer is stopped to save a second
    // pass a few milliseconds later.
    m_timerMenuUpdate->stop();
    const int tabs = TabCount();
    const bool editable = tabs > 0 && !m_readOnly;
    TFormulEditManager* manager = CurrentEditManager;
    const bool editing = manager && manager->IsEditing();
    // Null unless a field is really being edited. The tests further down use it both as "is there
    // a field" and to read its type and lock.
    TFormulField* field = editing ? manager->GetEditedField() : nullptr;
    // Leaves out names without an item and the items of pendingItems, so those stay disabled
    // whatever the condition says.
    const auto set = [this](const char* Name, bool Enabled) {
        QAction* item = Item(QString::fromLatin1(Name));
        if (item && !pendingItems().contains(item->objectName()))
            item->setEnabled(Enabled);
    };
    // Copies the state the menu item has at this moment, so each call must come after the set of
    // that menu item. The menu item is used without a test, so its name has to exist; only the
    // button may be missing.
    const auto follow = [this](const char* Button, const char* MenuItem) {
        if (QAction* b = Item(QString::fromLatin1(Button)); b && !pendingItems().contains(b->objectName()))
            b->setEnabled(Item(QString::fromLatin1(MenuItem))->isEnabled());
    };

    // undo and redo of the document data: the captions say which step
    const auto undoCaption = [this](int Index) {
        // An entry begins with the step's name, which ends at the first "=". One leading character
        // with code 1 or 2 is cut off, so code 1 followed by "Dołącz=x" gives "Dołącz". An index
        // outside the list gives an empty name, and the caller then shows the plain caption.
        QString caption = UndoList.value(Index).section(QLatin1Char('='), 0, 0);
        if (!caption.isEmpty() && (caption.at(0) == QChar(1) || caption.at(0) == QChar(2)))
            caption.remove(0, 1);
        return caption;
    };
    // UndoIndex points at the step that would be taken back, and the one after it is the step to
    // redo. With three entries and index 1, undo names entry 1 and redo entry 2; at index 0 there
    // is nothing to undo and at index 2 nothing to redo.
    const bool canUndo = tabs > 0 && !UndoList.isEmpty() && UndoIndex > 0;
    const bool canRedo = tabs > 0 && !UndoList.isEmpty() && UndoIndex < UndoList.size() - 1;
    set("menu_UndoData", canUndo);
    set("menu_RedoData", canRedo);
    const QString undo = canUndo ? undoCaption(UndoIndex) : QString();
    const QString redo = canRedo ? undoCaption(UndoIndex + 1) : QString();
    Item(QStringLiteral("menu_UndoData"))->setText(undo.isEmpty() ? UndoCaption : QStringLiteral("Cofnij ") + undo);
    Item(QStringLiteral("menu_RedoData"))->setText(redo.isEmpty() ? RedoCaption : QStringLiteral("Przywróć ") + redo);

    for (const char* name : {"menu_CopyData", "menu_CloseDoc", "menu_Print", "menu_Export", "menu_Sendmail", "m_ZoomIn",
                             "m_ZoomOut", "m_AdjustW"})
        set(name, tabs > 0);
    follow("btn_Print", "menu_Print");
    follow("btn_mail", "menu_Sendmail");
    follow("b_ZoomIn", "m_ZoomIn");
    follow("b_ZoomOut", "m_ZoomOut");
    follow("b_AdjustW", "m_AdjustW");
    set("menu_PasteData", tabs > 0 && m_clipboardHasText);
    for (const char* name : {"menu_Save", "menu_Add", "menu_ConnectToMainForm", "menu_DisconnectSubForm", "menu_DocDelete"})
        set(name, editable);
    follow("btn_Save", "menu_Save");
    follow("btn_Add", "menu_Add");
    // a foreign file's set is read-only, and kept only as a copy under a set file's name
    set("menu_SaveAs", tabs > 0 && (!m_readOnly || m_foreignFile) &&
                           (!m_formulData1->GetVariable(QStringLiteral("DataFileName")).isNull() ||
                            !m_formulData1->GetVariable(QStringLiteral("DBFormulName")).isNull()));
    for (const char* name : {"menu_GoToField", "menu_UpperCase", "menu_FontDoc", "menu_ScriptEdit"})
        set(name, manager != nullptr);
    // Without a document the check mark stays as it was. The item is a property of the current
    // document, so a change of tab has to lead to a menu update for the mark to be right.
    if (CurrentData)
        Item(QStringLiteral("menu_UpperCase"))->setChecked(CurrentData->UpperCase);
    set("menu_CalcDoc", manager && !m_readOnly);
    Item(QStringLiteral("menu_CalcDoc"))->setChecked(CalcAllErrors);
    set("menu_StopEdit", editing);
    set("menu_OpenAdder", field && (field->DataType() == fdt_Amount || field->DataType() == fdt_Number2));
    follow("btn_adder", "menu_OpenAdder");
    set("menu_SetNoCalc", editing && !m_readOnly);
    QAction* lock = Item(QStringLiteral("menu_SetNoCalc"));
    // The mark is set first because the caption in the next statement is chosen from it. Without
    // an edited field the item is unchecked and offers to lock.
    lock->setChecked(field && field->NoCalc());
    lock->setText(lock->isChecked() ? QStringLiteral("Odblokuj obliczanie pola") : QStringLiteral("Zablokuj obliczanie pola"));
    follow("btn_lock", "menu_SetNoCalc");
    set("menu_Notes", CurrentData && !m_readOnly);
    follow("b_note", "menu_Notes");
    // The document's own help page counts first, then the program's page for its form symbol.
    // menu_HelpToDocClick looks in the same order, so the two must be changed together or an
    // enabled item could open nothing.
    const bool docHelp = CurrentData && (!CurrentData->HelpPage.isEmpty() || !FormHelpPage(CurrentData->FormSymbol).isEmpty());
    set("menu_HelpToDoc1", docHelp);
    set("menu_HelpToDoc2", docHelp);
    set("menu_Calendar", editing && manager->CanInsertDate() && !m_readOnly);
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // whole window is off the screen, and the item would then wrongly be checked.
    Item(QStringLiteral("m_HideStatusbar"))->setChecked(m_statusBar->isHidden());
    // a panel not made yet shows neither
    Item(QStringLiteral("m_HiddenErr"))->setChecked(m_errPanel && m_errPanel->GetShowHidden());
    Item(QStringLiteral("m_InfoErr"))->setChecked(m_errPanel && m_errPanel->GetShowInfo());
}

// The status bar's own menu.
void TFrame_FormulWindow::buildStatusBarMenu()
{
    // With this policy Qt sends a signal in place of opening a menu. The position comes in the
    // bar's own coordinates, hence the mapping to the screen before the popup.
    m_statusBar->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* statusMenu = new QMenu(m_statusBar);
    DeferMenuItems(statusMenu);
    statusMenu->setObjectName(QStringLiteral("StatusBarMenu"));
    QAction* hide = addItem(statusMenu, "m_Hide", QStringLiteral("Ukryj stopkę"));
    // Once the bar is hidden this menu cannot be reached any more. The way back is m_HideStatusbar
    // in the view menu, whose check mark the planned update sets.
    QObject::connect(hide, &QAction::triggered, this, [this] {
        RunGuarded([this] { SetStatusBarHidden(true); });
        RestartMenuUpdate();
    });
    QObject::connect(m_statusBar, &QWidget::customContextMenuRequested, statusMenu,
                     [this, statusMenu](QPoint At) { statusMenu->popup(m_statusBar->mapToGlobal(At)); });
}

// ---- tool bars ----------------------------------------------------------------------------------

QToolBar* TFrame_FormulWindow::addToolBar(const char* Name, const QString& Caption)
{
    auto* b = new TQELToolBar(Caption, m_controlBar);
    b->setObjectName(QString::fromLatin1(Name));
    m_controlBar->addToolBar(Qt::TopToolBarArea, b);
    return b;
}

// With Same given, the button clicks that menu item, so guard, command and menu update are the
// item's own, and a click does nothing while the item is disabled. With null the caller connects
// the button itself. UpdateMenus still has to copy the enabled state, as nothing links the two
// here.
QAction* TFrame_FormulWindow::addToolButton(QToolBar* Bar, const char* Name, const QString& Caption, const QString& Hint,
                                            QAction* Same, QStyle::StandardPixmap Icon)
{
    // made whole before the bar makes its button, so that the button is told of it once
    auto* b = new QAction(QIcon(new TDeferredStandardIcon(Icon, this)), Caption, Bar);
    b->setObjectName(QString::fromLatin1(Name));
    m_items.insert(b->objectName(), b);
    // Without a hint the caption serves as the tip, freed of its access key mark: "&Zapisz dane"
    // shows as "Zapisz dane". The status tip stays empty in that case.
    b->setToolTip(Hint.isEmpty() ? QString(Caption).remove(QLatin1Char('&')) : Hint);
    b->setStatusTip(Hint);
    if (Same)
        QObject::connect(b, &QAction::triggered, Same, &QAction::trigger);
    if (pendingItems().contains(b->objectName()))
        b->setEnabled(false);
    Bar->addAction(b);
    // The button made by the bar takes the action's name, so that the widget itself can also be
    // found by it. This can be done only after addAction, which creates the button.
    if (QWidget* button = Bar->widgetForAction(b))
        button->setObjectName(b->objectName());
    return b;
}

void TFrame_FormulWindow::buildToolBars()
{
    // buildMenus has to run first: the buttons are connected to menu items found by name, the
    // bars' menu is looked up below, and UpdateMenus at the end stops the timer made there.
    m_controlBar->setIconSize(QSize(16, 16));
    m_controlBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_controlBarManager = new TControlBarManager(m_controlBar, this);
    m_controlBarManager->Caption = QStringLiteral("Narzędzia edytora");
    m_controlBarManager->SectionName = QStringLiteral("WindowParam");
    m_controlBarManager->ApliParams = ApliParams();
    // A braced list is evaluated from left to right, so the four bars are made in this order, and
    // all of them exist before the first is handed to the manager. The menu of bars is built after
    // the loop so that it can list them all.
    for (QToolBar* b : {buildButtonsBar(), buildPagesBar(), buildFieldsBar(), buildScaleBar()})
        m_controlBarManager->AddToolBar(b);
    m_controlBarManager->BuildMenu(Menu(QStringLiteral("m_Toolbars")));
    buildIcons();

    // settings the frame reads once it is made; a value out of range gives the design's
    TApliParams* settings = ApliParams();
    // A missing setting reads as 0 and becomes one column, while 3 becomes two. SetColCount writes
    // the corrected number back to the settings.
    SetColCount(settings->GetParam(QStringLiteral("ColCount")).toInt());
    m_statusBar->setVisible(!settings->GetParam(QStringLiteral("StatBarHide")).toBool());
    FillScaleList();
    UpdateMenus();
}

QToolBar* TFrame_FormulWindow::buildButtonsBar()
{
    QToolBar* buttons = addToolBar("tb_Buttons", QStringLiteral("Przyciski"));
    addToolButton(buttons, "btn_New", QStringLiteral("&Nowy formularz"), QString(), Item(QStringLiteral("menu_New")),
           QStyle::SP_FileIcon);
    addToolButton(buttons, "btn_Open", QStringLiteral("&Wczytaj dane"), QString(), Item(QStringLiteral("menu_Open")),
           QStyle::SP_DialogOpenButton);
    // This button runs the command itself instead of clicking menu_Add, because it also has to
    // return the keyboard to the document afterwards. Its enabled state still follows menu_Add.
    QAction* add = addToolButton(buttons, "btn_Add", QStringLiteral("Dołącz"), QStringLiteral("Dołącza zapisane dokumenty"), nullptr,
                          QStyle::SP_FileDialogNewFolder);
    QObject::connect(add, &QAction::triggered, this, [this] {
        RunGuarded([this] { menu_AddClick(); });
        FocusCurrentDocument();
    });
    addToolButton(buttons, "btn_Save", QStringLiteral("&Zapisz dane"), QString(), Item(QStringLiteral("menu_Save")),
           QStyle::SP_DialogSaveButton);
    addToolButton(buttons, "btn_Print", QStringLiteral("Drukuj"), QString(), Item(QStringLiteral("menu_Print")),
           QStyle::SP_FileDialogDetailedView);
    addToolButton(buttons, "btn_mail", QStringLiteral("Wyślij"), QStringLiteral("Wysyłanie formularzy"), nullptr,
           QStyle::SP_ArrowForward);

    return buttons;
}

QToolBar* TFrame_FormulWindow::buildPagesBar()
{
    QToolBar* pages = addToolBar("tb_GoToPage", QStringLiteral("Strona"));
    pages->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QObject::connect(addToolButton(pages, "b_PrevPage", QStringLiteral("Poprzednia strona"), QString(), nullptr, QStyle::SP_ArrowUp),
                     &QAction::triggered, this, [this] { RunGuarded([this] { b_PrevPageClick(); }); });
    m_lPages = new TToolBarComboBox(pages);
    m_lPages->setObjectName(QStringLiteral("l_Pages"));
    m_lPages->setToolTip(QStringLiteral("Wybór strony"));
    m_lPages->setMinimumContentsLength(3);
    // a page picked with the mouse leaves the keyboard in the field being typed, as it was
    m_lPages->setFocusPolicy(Qt::TabFocus);
    pages->addWidget(m_lPages);
    // activated comes only from a choice made by the person, not from setCurrentIndex. That is why
    // the page buttons, which move the index in code, call l_PagesClick themselves.
    QObject::connect(m_lPages, &QComboBox::activated, this, [this](int) { RunGuarded([this] { l_PagesClick(); }); });
    QObject::connect(addToolButton(pages, "b_NextPage", QStringLiteral("Następna strona"), QString(), nullptr, QStyle::SP_ArrowDown),
                     &QAction::triggered, this, [this] { RunGuarded([this] { b_NextPageClick(); }); });
    QAction* cols = addToolButton(pages, "b_ColCount", QStringLiteral("Dwie kolumny"), QStringLiteral("Przełącza wyświetlanie 1 / 2 kolumny"),
                           nullptr, QStyle::SP_FileDialogListView);
    cols->setCheckable(true);
    // Connected to triggered and not to toggled: SetColCount sets the check mark of this very
    // button, and toggled would call it again from inside itself.
    QObject::connect(cols, &QAction::triggered, this, [this](bool Checked) { RunGuarded([&] { SetColCount(Checked ? 2 : 1); }); });
    addToolButton(pages, "b_Icons", QStringLiteral("Miniaturki"), QStringLiteral("Wyświetla lub chowa widok miniaturek"), nullptr,
           QStyle::SP_FileDialogContentsView);

    return pages;
}

QToolBar* TFrame_FormulWindow::buildFieldsBar()
{
    QToolBar* fields = addToolBar("tb_GoToField", QStringLiteral("Pole"));
    fields->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_lFields = new TToolBarComboBox(fields);
    m_lFields->setObjectName(QStringLiteral("l_Fields"));
    m_lFields->setToolTip(QStringLiteral("Wybór pola do edycji"));
    // editable once there is something to go to: the box starts disabled
    m_lFields->SetEditableAtFirstUse([this](QLineEdit* Edit) {
        // a number typed into the box replaces the one shown there
        SelectAllOnFocus(m_lFields, Edit);
    });
    // A number typed into the box is something to look for, not a new row. Without this setting Qt
    // could add it to the list as an entry with no field behind it.
    m_lFields->setInsertPolicy(QComboBox::NoInsert);
    m_lFields->setMinimumContentsLength(12);
    fields->addWidget(m_lFields);
    // A picked row takes the same way as a typed number: its text is in the box by then, and
    // GoToTypedField searches by that text.
    QObject::connect(m_lFields, &QComboBox::activated, this, [this](int) { RunGuarded([this] { GoToTypedField(); }); });
    addToolButton(fields, "btn_adder", QStringLiteral("Sumator"), QStringLiteral("Otwiera okno sumatora"), nullptr,
           QStyle::SP_FileDialogInfoView);
    addToolButton(fields, "b_note", QStringLiteral("Notatki"), QStringLiteral("Otwiera okno notatek"), nullptr,
           QStyle::SP_FileDialogContentsView);
    addToolButton(fields, "btn_lock", QStringLiteral("Blokuj"), QStringLiteral("Blokuje obliczanie pola"), nullptr,
           QStyle::SP_BrowserStop);

    return fields;
}

QToolBar* TFrame_FormulWindow::buildScaleBar()
{
    QToolBar* scale = addToolBar("tb_Scale", QStringLiteral("Skala"));
    m_lScale = new TToolBarComboBox(scale);
    m_lScale->setObjectName(QStringLiteral("l_Scale"));
    m_lScale->setToolTip(QStringLiteral("Skalowanie widoku"));
    m_lScale->setMinimumContentsLength(8);
    // a zoom picked with the mouse leaves the keyboard in the field being typed, as it was
    m_lScale->setFocusPolicy(Qt::TabFocus);
    scale->addWidget(m_lScale);
    QObject::connect(m_lScale, &QComboBox::activated, this, [this](int) { RunGuarded([this] { l_ScaleClick(); }); });
    scale->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolButton(scale, "b_ZoomOut", QStringLiteral("Pomniejsz"), QStringLiteral("Pomniejsza widok"), Item(QStringLiteral("m_ZoomOut")),
           QStyle::SP_ArrowLeft);
    addToolButton(scale, "b_ZoomIn", QStringLiteral("Powiększ"), QStringLiteral("Powiększa widok"), Item(QStringLiteral("m_ZoomIn")),
           QStyle::SP_ArrowRight);
    QAction* fit = addToolButton(scale, "b_AdjustW", QStringLiteral("Dopasuj"), QStringLiteral("Dopasowuje widok do szerokości okna"),
                          Item(QStringLiteral("m_AdjustW")), QStyle::SP_TitleBarMaxButton);
    // A click flips the mark before the command runs, so a click on the already checked button
    // would clear it. AdjustWidth checks it again, as the view still fits the width.
    fit->setCheckable(true);
    QAction* hint = addToolButton(scale, "b_FieldHint", QStringLiteral("Opisy pól"), QStringLiteral("Otwiera lub zamyka opisy pól"),
                           nullptr, QStyle::SP_MessageBoxInformation);
    hint->setCheckable(true);
    hint->setChecked(true);
    // The new state is worked out from the frame's own flag, not from the mark the click has just
    // flipped. SetFieldsHints then puts the button and the menu item in step with it.
    QObject::connect(hint, &QAction::triggered, this, [this] {
        SetFieldsHints(!m_fieldsHints);
        ApliParams()->SetParam(QStringLiteral("FieldsHints"), m_fieldsHints);
    });

    return scale;
}

// ---- selectors ----------------------------------------------------------------------------------

void TFrame_FormulWindow::SetUserScale(double Value)
{
    // The comparison is exact, and an equal value leaves the text of row 1 untouched. After the
    // list has been filled anew, row 1 therefore reads "Dowolna" until the scale really changes.
    if (Value == UserScale)
        return;
    UserScale = Value;
    // Row 1 exists only once the list is filled. FillScaleList calls this on the cleared box, when
    // only the number must be taken over.
    if (m_lScale->count() > 1) {
        const QSignalBlocker quiet(m_lScale);
        const int index = m_lScale->currentIndex();
        bool negative = false;
        const QString text = FloatToFixedText(std::abs(Value), 15, 1, QLatin1Char(','), QChar(), negative);
        m_lScale->setItemText(1, (negative ? QStringLiteral("-") : QString()) + text + QStringLiteral(" %"));
        m_lScale->setCurrentIndex(index);
    }
}

void TFrame_FormulWindow::FillScaleList()
{
    // Keeps l_ScaleClick from acting on the box while its rows are taken out and put back. It is
    // cleared before SyncScaleCombo, which sets and clears the same flag itself.
    m_scaleComboUpdating = true;
    m_lScale->clear();
    // Zero stands for "none yet". If the stored value is 0 too, SetUserScale returns at once and
    // the test below puts 100 in its place; negative, infinite and not-a-number settings end the
    // same way.
    UserScale = 0;
    SetUserScale(settingDouble("UserScale"));
    if (UserScale <= 0 || !std::isfinite(UserScale))
        SetUserScale(100);
    QString defs = ApliParams()->GetParam(QStringLiteral("ScaleDefs")).toString().trimmed();
    if (defs.isEmpty())
        defs = kDefaultScaleDefs;
    QStringList items;
    // Blank entries are dropped and the rest brought to the decimal comma: "50,,112.5" written
    // with quotes around 112.5 gives the rows "50 %" and "112,5 %". l_ScaleClick later cuts the
    // two added characters off again.
    for (const QString& item : SplitDelimitedText(defs, QLatin1Char(','), QLatin1Char('"')))
        if (!item.trimmed().isEmpty())
            items << localizeDecimalText(item.trimmed()) + QStringLiteral(" %");
    // Put in front one after the other, so the second ends up first: "Dopasuj" is row 0 and
    // "Dowolna" row 1. The handlers of the box rely on these two positions and treat rows from 2
    // on as plain numbers.
    items.prepend(QStringLiteral("Dowolna"));
    items.prepend(QStringLiteral("Dopasuj"));
    m_lScale->addItems(items);
    m_scaleComboUpdating = false;
    SyncScaleCombo();
}

void TFrame_FormulWindow::SyncScaleCombo()
{
    const QSignalBlocker quiet(m_lScale);
    m_scaleComboUpdating = true;
    int index = 0;
    // Row 0 stands for the fitted width, and also serves when there is no view. For a number the
    // matching row is wanted; a scale that is not listed but equals UserScale, such as 115 after
    // one zoom step from 100, shows as row 1.
    if (CurrentView && CurrentView->Scale() != TFormulScrollBox::Fit) {
        const double scale = CurrentView->Scale();
        index = m_lScale->findText(scaleText(scale) + QStringLiteral(" %"));
        if (index < 0)
            index = scale == UserScale ? 1 : 0;
    }
    m_lScale->setCurrentIndex(index);
    // Set from the view's real scale and not from the row, since row 0 is also the fallback for a
    // number the list does not hold.
    if (QAction* fit = Item(QStringLiteral("b_AdjustW")))
        fit->setChecked(CurrentView && CurrentView->Scale() == TFormulScrollBox::Fit);
    m_scaleComboUpdating = false;
}

void TFrame_FormulWindow::rememberScale()
{
    if (!CurrentView)
        return;
    TApliParams* settings = ApliParams();
    // The scale is stored per form symbol only under this setting, while LastScale is written in
    // either case. The value is read from the view, so callers set the new scale first; a fitted
    // view stores the Fit value itself.
    if (settings->GetParam(QStringLiteral("BeginDocScaleId")).toInt() == 3 && CurrentView->FormulData())
        settings->SetParam(LastDocScaleKey(CurrentView->FormulData()->FormSymbol), CurrentView->Scale());
    settings->SetParam(QStringLiteral("LastScale"), CurrentView->Scale());
}

void TFrame_FormulWindow::l_ScaleClick()
{
    if (m_scaleComboUpdating || !CurrentView)
        return;
    const int index = m_lScale->currentIndex();
    double scale = CurrentView->Scale();
    if (index == 0) {
        scale = TFormulScrollBox::Fit;
    } else if (index == 1) {
        // The question comes only when the list is closed. While it is still open the stored
        // UserScale is applied without asking, so that no dialog appears over the open list.
        if (!m_lScale->view()->isVisible()) {
            double asked = UserScale;
            // When the person gives up, the box already stands on row 1 although the view has not
            // changed, so it is put back to the row of the view's real scale.
            if (!AskScale(asked, m_lScale))
                return SyncScaleCombo();
            // An answer of 0 or less is replaced by the scale the view has now. The result is
            // stored in the settings, so the next FillScaleList starts from it.
            SetUserScale(asked > 0 ? asked : CurrentView->Scale());
            ApliParams()->SetParam(QStringLiteral("UserScale"), UserScale);
        }
        if (UserScale > 0)
            scale = UserScale;
    } else if (index > 1) {
        long double value = 0;
        QString text = m_lScale->itemText(index);
        // Cuts off " %", the two characters FillScaleList added, so "112,5 %" is read as 112.5.
        // The result is held between 10 and 1000: "5 %" gives 10 and "2000 %" gives 1000. Text
        // that is no positive number leaves the view's scale as it is.
        text.chop(2);
        if (TextToExtended(text.trimmed(), QLatin1Char(','), value) && value > 0)
            scale = std::clamp(double(value), 10.0, 1000.0);
    }
    Item(QStringLiteral("b_AdjustW"))->setChecked(index == 0);
    // The order of these steps matters: rememberScale reads the new scale from the view, and the
    // keyboard goes back to the document before the edited field is brought into sight.
    CurrentView->SetScale(scale);
    rememberScale();
    FocusCurrentDocument();
    editorInViewAfterZoom();
}

void TFrame_FormulWindow::editorInViewAfterZoom()
{
    // A zoom keeps the middle of the view where it was: the field being typed, elsewhere in
    // the view, may have moved out of it, and with it the keys typed on. Once the pages are
    // laid out at the new scale the view goes to it (a frame larger than the view to its top
    // left corner).
    QTimer::singleShot(0, this, [this] {
        // Tested when the timer fires, as the edit may have ended or the tab changed since the
        // zoom. The frame is the timer's context, so a frame deleted in between gets no call.
        if (CurrentEditManager && CurrentEditManager->IsEditing())
            CurrentEditManager->ShowEditorInView();
    });
}

void TFrame_FormulWindow::ZoomStep(int Sign)
{
    {
        const QSignalBlocker quiet(m_lScale);
        m_lScale->setCurrentIndex(1);
    }
    if (!CurrentView)
        return;
    int step = ApliParams()->GetParam(QStringLiteral("ScaleStep")).toInt();
    // A missing setting reads as 0 and gives the step of 15, as does one above 1000. Zooming out
    // with no setting stored thus calls Zoom with -15.
    if (step <= 0 || step > 1000)
        step = 15;
    CurrentView->Zoom(Sign * step);
    // The scale is read back from the view, which decides what the step led to; adding the step
    // here could differ from what is on the screen. Row 1 of the box then carries that number.
    SetUserScale(CurrentView->Scale());
    rememberScale();
    {
        // Row 1 is chosen again after the zoom, so that the box shows the free scale whatever
        // happened to its selection while the view changed. The signals are held back because the
        // view already has its scale.
        const QSignalBlocker quiet(m_lScale);
        m_lScale->setCurrentIndex(1);
    }
    Item(QStringLiteral("b_AdjustW"))->setChecked(false);
    UpdateMiniatures();
    FocusCurrentDocument();
    editorInViewAfterZoom();
}

void TFrame_FormulWindow::AdjustWidth()
{
    // Refilling the list reads UserScale from the settings again and turns row 1 back to
    // "Dowolna". A scale reached by ZoomStep is not stored there, so its number disappears from
    // the box here.
    FillScaleList();
    {
        const QSignalBlocker quiet(m_lScale);
        m_lScale->setCurrentIndex(0);
    }
    if (!CurrentView)
        return;
    CurrentView->SetScale(TFormulScrollBox::Fit);
    rememberScale();
    Item(QStringLiteral("b_AdjustW"))->setChecked(true);
    UpdateMiniatures();
    FocusCurrentDocument();
    editorInViewAfterZoom();
}

void TFrame_FormulWindow::FillPagesCombo()
{
    // Holds l_PagesClick back while the rows change. The selection is set by SyncPagesCombo only
    // after the flag is cleared and the list is complete.
    m_pagesComboUpdating = true;
    m_lPages->clear();
    if (CurrentView)
        for (int i = 0; i < CurrentView->Panels().Count(); ++i)
            m_lPages->addItem(QString::number(i + 1));
    m_lPages->setEnabled(m_lPages->count() > 0);
    // With one page there is nowhere to go, so both buttons are off. With several they stay on
    // even at the first or last page, where a click scrolls to that page again.
    Item(QStringLiteral("b_PrevPage"))->setEnabled(m_lPages->count() > 1);
    Item(QStringLiteral("b_NextPage"))->setEnabled(m_lPages->count() > 1);
    m_pagesComboUpdating = false;
    SyncPagesCombo();
}

void TFrame_FormulWindow::SyncPagesCombo()
{
    if (!CurrentView || m_lPages->count() == 0)
        return;
    const QSignalBlocker quiet(m_lPages);
    // Pages count from 1 and rows from 0. The clamp covers a page the list does not hold: with
    // five rows, page 0 selects row 0 and page 7 selects row 4.
    m_lPages->setCurrentIndex(std::clamp(CurrentView->GetCurrentPage() - 1, 0, m_lPages->count() - 1));
}

void TFrame_FormulWindow::l_PagesClick()
{
    if (m_pagesComboUpdating || !CurrentView || m_lPages->currentIndex() < 0)
        return;
    // Read before the scroll and set again after it, so the box names the page asked for even if
    // the scroll moved its selection, as when a short last page cannot reach the top of the view.
    const int index = m_lPages->currentIndex();
    CurrentView->ScrollToPage(index + 1);
    const QSignalBlocker quiet(m_lPages);
    m_lPages->setCurrentIndex(index);
}

void TFrame_FormulWindow::b_PrevPageClick()
{
    // Moving the index in code does not start the box's handler, so l_PagesClick is called in any
    // case. On the first page the index stays and the view returns to the beginning of that page.
    if (m_lPages->currentIndex() > 0)
        m_lPages->setCurrentIndex(m_lPages->currentIndex() - 1);
    l_PagesClick();
    FocusCurrentDocument();
}

void TFrame_FormulWindow::b_NextPageClick()
{
    // An empty box has index -1 and count 0, so the test fails, and l_PagesClick then returns
    // because of the negative index.
    if (m_lPages->currentIndex() < m_lPages->count() - 1)
        m_lPages->setCurrentIndex(m_lPages->currentIndex() + 1);
    l_PagesClick();
    FocusCurrentDocument();
}

QComboBox* TFrame_FormulWindow::FieldsCombo() const
{
    return m_lFields;
}

void TFrame_FormulWindow::FillFieldsCombo()
{
    const QSignalBlocker quiet(m_lFields);
    // nothing to list in place of nothing (a window without documents)
    if (!CurrentData && m_lFields->count() == 0) {
        m_lFields->setEnabled(false);
        return;
    }
    m_lFields->MakeEditable();
    // What stands in the box, perhaps a number half typed, is kept and written back at the end,
    // because putting in a new model changes the selection and the text with it.
    const QString text = m_lFields->currentText();
    // Filled apart and handed over whole: a combo told of each of a form's hundreds of rows
    // one by one took longer than loading the form.
    auto* model = new QStandardItemModel(m_lFields);
    if (CurrentData) {
        TFieldLabelList list;
        CurrentData->GetFieldList(list);
        QList<QStandardItem*> items;
        items.reserve(list.size());
        for (const auto& [label, field] : list) {
            auto* item = new QStandardItem(label);
            // Each row carries the plain address of its field, which GoToTypedField casts back.
            // The rows are therefore valid only as long as the document's fields are, and the box
            // must be filled again after documents are closed or replaced.
            item->setData(QVariant::fromValue(static_cast<void*>(field)), Qt::UserRole);
            items.append(item);
        }
        // The rows go in as one column, so the model announces a single change, and at this point
        // no combo is listening yet.
        model->appendColumn(items);
    }
    m_lFields->setModel(model); // the previous model was the combo's child: deleted here
    m_lFields->setEnabled(m_lFields->count() > 0);
    m_lFields->setEditText(text);
}

void TFrame_FormulWindow::GoToTypedField()
{
    const QString text = m_lFields->currentText().trimmed();
    if (text.isEmpty())
        return;
    // Compares the whole text without regard to case, so "p12" finds "P12" but "1" does not find
    // "12".
    int index = m_lFields->findText(text, Qt::MatchFixedString);
    // a position of check boxes, named as the box names it while one of them is typed: its
    // first box
    if (index < 0)
        index = m_lFields->findText(text + QLatin1Char('\\'), Qt::MatchStartsWith);
    if (index < 0) {
        if (CurrentEditManager)
            CurrentEditManager->StopEdit();
        // said at the box, whose number is selected for the next one: what is typed on is the
        // number's, not a field's
        ShowBalloonAt(m_lFields, QStringLiteral("W tym formularzu nie ma pola o numerze %1.").arg(text));
        if (QLineEdit* edit = m_lFields->lineEdit())
            edit->selectAll();
        return;
    }
    {
        const QSignalBlocker quiet(m_lFields);
        m_lFields->setCurrentIndex(index);
    }
    // The address was stored by FillFieldsCombo as a plain void pointer, so it has to be read back
    // as exactly that type before the cast.
    auto* field = static_cast<TFormulField*>(m_lFields->itemData(index).value<void*>());
    if (!CurrentEditManager || !field)
        return;
    // If the field cannot be opened, an editor that is still there gets the keyboard back first.
    // The error is then passed on to the guard around this call, which would otherwise leave the
    // person typing in the box.
    try {
        CurrentEditManager->GoToField(field->Symbol(), field->SubSymbol());
    } catch (...) {
        if (TFormulEditor* editor = CurrentEditManager->Editor())
            editor->FocusEditor();
        throw;
    }
    // the keyboard goes on in the field, once the box has finished with its key; the box may
    // float in a tool window of its own, which then gives the keyboard back to this window
    QTimer::singleShot(0, this, [this] {
        // Asked again when the timer fires: the manager or its editor may be gone by then.
        if (!CurrentEditManager)
            return;
        if (TFormulEditor* editor = CurrentEditManager->Editor()) {
            if (m_lFields->window() != window())
                window()->activateWindow();
            editor->FocusEditor();
        }
    });
}

// ---- view commands ------------------------------------------------------------------------------

void TFrame_FormulWindow::SetColCount(int Value)
{
    // Only 1 and 2 are possible: 0 and negative numbers give 1, and 5 gives 2. The marks below are
    // set from the corrected value.
    m_colCount = Value <= 0 ? 1 : std::min(Value, 2);
    if (QAction* b = Item(QStringLiteral("b_ColCount")))
        b->setChecked(m_colCount > 1);
    if (QAction* m = Item(QStringLiteral("m_2Cols")))
        m->setChecked(m_colCount > 1);
    if (CurrentView && CurrentView->ColCount() != m_colCount) {
        CurrentView->SetColCount(m_colCount);
        // Two columns need about twice the width of one, so a fitted scale is worked out anew, and
        // before ArrangePanels, which then places the pages at their new size. A fixed scale is
        // kept.
        if (CurrentView->Scale() == TFormulScrollBox::Fit)
            CurrentView->Rescale(0);
        CurrentView->ArrangePanels();
    }
    UpdateMiniatures();
    ApliParams()->SetParam(QStringLiteral("ColCount"), m_colCount);
}

void TFrame_FormulWindow::SetFieldsHints(bool Value)
{
    // The flag is set first because the refresh on the next line reads it: with false the balloon
    // is taken away at once, with true it comes back for the field being edited.
    m_fieldsHints = Value;
    RefreshFieldBalloon();
    if (QAction* m = Item(QStringLiteral("m_FieldHint")))
        m->setChecked(Value);
    if (QAction* b = Item(QStringLiteral("b_FieldHint")))
        b->setChecked(Value);
}

void TFrame_FormulWindow::SetStatusBarHidden(bool Hidden)
{
    m_statusBar->setVisible(!Hidden);
    ApliParams()->SetParam(QStringLiteral("StatBarHide"), Hidden);
    RestartMenuUpdate();
}

void TFrame_FormulWindow::ClearViewMenuItems()
{
    // Deleting an action also takes it out of the menu. m_viewMenuItems holds just the rows added
    // by BuildViewMenuItems, so the fixed items of the menu remain.
    for (QAction* item : m_viewMenuItems)
        delete item;
    m_viewMenuItems.clear();
}

void TFrame_FormulWindow::BuildViewMenuItems()
{
    QMenu* view = Menu(QStringLiteral("m_View"));
    if (!view || view->actions().isEmpty())
        return;
    // The old rows go before new ones are added. Window titles and tab names are copied as text,
    // so the rows are right only for this opening of the menu and are made again at the next.
    ClearViewMenuItems();
    const auto add = [&](const QString& Caption) {
        QAction* item = view->addAction(Caption);
        m_viewMenuItems.push_back(item);
        return item;
    };
    const QList<TFrame_FormulWindow*>& frames = FormulWindowList();
    if (frames.size() > 1) {
        m_viewMenuItems.push_back(view->addSeparator());
        for (TFrame_FormulWindow* frame : frames) {
            // The other window may be closed while this menu is open, so the row keeps a guarded
            // pointer and tests it again at the click.
            QPointer<QWidget> form = frame->window();
            if (!form)
                continue;
            QObject::connect(add(form->windowTitle()), &QAction::triggered, this, [form] {
                if (form) {
                    form->raise();
                    form->activateWindow();
                }
            });
        }
    }
    m_viewMenuItems.push_back(view->addSeparator());
    for (int i = 0; i < TabCount(); ++i) {
        QAction* item = add(m_tabControl->tabText(i));
        item->setCheckable(true);
        item->setChecked(i == SelectedTab());
        // The row remembers the tab's position, not its document. The count is tested again at the
        // click, since tabs may have been closed after the row was made.
        QObject::connect(item, &QAction::triggered, this, [this, i] {
            if (i < TabCount())
                m_tabControl->setCurrentIndex(i);
        });
    }
}

bool TFrame_FormulWindow::SelectView(TFormulScrollBox* View)
{
    // The loop compares with the view a tab has so far, which can be null for a document whose
    // view is not made. Without this test a null view would match the first such tab.
    if (!View)
        return false;
    for (int i = 0; i < TabCount(); ++i)
        if (DocumentViewIfMade(TabDocument(i)) == View) {
            if (i != SelectedTab())
                m_tabControl->setCurrentIndex(i);
            return true;
        }
    return false;
}

bool TFrame_FormulWindow::SelectDocumentTab(TFormulData* Data)
{
    // A null document and one that is in no tab both end as -1 and give false. A tab already
    // selected gives true without being selected again.
    const int tab = Data ? tabOf(Data) : -1;
    if (tab < 0)
        return false;
    if (tab != SelectedTab())
        m_tabControl->setCurrentIndex(tab);
    return true;
}

void TFrame_FormulWindow::SelectNextTab(bool Backward)
{
    const int count = TabCount();
    if (count == 0)
        return;
    const int index = SelectedTab();
    // Wraps at both ends: with three tabs, forward from 2 gives 0 and backward from 0 gives 2.
    // With no tab selected the index is -1, and forward gives 0 while backward gives the last tab.
    m_tabControl->setCurrentIndex(Backward ? (index <= 0 ? count - 1 : index - 1) : (index + 1) % count);
}

void TFrame_FormulWindow::FocusCurrentDocument()
{
    if (!CurrentView)
        return;
    try {
        // When an editor control exists, its state decides: a running edit gets the keyboard back,
        // otherwise the view takes it. Without a control the view is given the focus only if it is
        // on the screen.
        if (CurrentEditManager && CurrentEditManager->Editor() && CurrentEditManager->Editor()->Control()) {
            // the field goes on as it was left: a zoom or a turned page selects nothing
            if (CurrentEditManager->IsEditing())
                CurrentEditManager->Editor()->GiveKeyboardBack();
            else
                CurrentView->setFocus();
            return;
        }
        if (CurrentView->isVisible())
            CurrentView->setFocus();
    } catch (...) {
        // a focus that cannot move stays where it is
    }
}

void TFrame_FormulWindow::ApplyParams()
{
    UpdateTabCaptions();
    RestartMenuUpdate();
    // The view takes over the changed settings first. FillScaleList then reads the scale settings
    // again and chooses the row that fits the view as it now is.
    if (CurrentView)
        CurrentView->UpdatePanelScalers();
    FillScaleList();
}

void TFrame_FormulWindow::ApplyParamsToAllFrames()
{
    for (TFrame_FormulWindow* frame : FormulWindowList())
        frame->ApplyParams();
}

// ---- file commands of the menus -----------------------------------------------------------------

void TFrame_FormulWindow::menu_OpenClick()
{
    // The state is tested here too, because this method can be called directly and not only
    // through the item, which would not run while disabled.
    QAction* open = Item(QStringLiteral("menu_Open"));
    if (!open->isEnabled() || !open->isVisible())
        return;
    OpenDataWithDialog();
}

void TFrame_FormulWindow::menu_NewClick()
{
    // The edit is closed before the question, so that a value just typed counts as a change to be
    // saved. Cancelling at either step leaves the open documents as they are.
    if (!StopEditing() || QuerySaveChanges() == ID::CANCEL)
        return;
    TFileDialogRequest request;
    request.Title = QStringLiteral("Wybierz plik ze wzorem formularza");
    request.Dir = GetDefinitionsDir(false);
    request.Filter = QStringLiteral("Definicja formularza|*.KVDDef");
    request.DefaultExt = QStringLiteral("KVDDef");
    request.Multiple = true;
    const QStringList files = FileDialogs().OpenFiles(this, request);
    if (files.isEmpty())
        return;
    CalcAllErrors = false;
    m_set->OpenContainer.reset();
    for (int i = 0; i < files.size(); ++i) {
        // The first definition replaces the open documents and the others join it: with three
        // files, Add is false, true, true.
        LoadDefinition(files.at(i), nullptr, {.Add = i > 0, .Calculate = true, .Show = true});
        ApliParams()->AddHistory(files.at(i));
    }
    DoChangeFormuls();
    // New forms count as unchanged, so closing them untouched asks nothing. This has to follow the
    // loading, the calculation and DoChangeFormuls, which could otherwise set the mark again.
    for (int i = 0; i < m_documents->Count(); ++i)
        m_documents->GetData(i)->SetModified(false);
    m_formulData1->SetCaption(QStringLiteral("Nowy dokument"));
    // The recorded steps belong to the documents that were replaced and could not be applied to
    // the new ones.
    ClearUndo();
}

void TFrame_FormulWindow::menu_AddClick()
{
    TFileDialogRequest request;
    request.Title = QStringLiteral("Wybierz dane do wczytania");
    request.Dir = GetDocumentsDir(false);
    request.Filter = DocumentFilter;
    request.DefaultExt = DocumentExt.mid(1);
    request.Multiple = true;
    const QStringList files = FileDialogs().OpenFiles(this, request);
    if (files.isEmpty())
        return;
    const QString caption = Item(QStringLiteral("menu_Add"))->text();
    // The step is recorded in two halves under one caption, with 1 before the documents are added
    // and 2 at the end. Both calls use the same text, and the early return for an empty choice
    // comes before the first, so no half is left alone by a cancelled dialog.
    AddUndo(caption, 1);
    CalcAllErrors = false;
    // The documents there before are remembered by address, so the loop after the loading can tell
    // the added ones. Those are marked as modified, because the set now holds something its own
    // file does not; the older ones keep their marks.
    std::vector<TFormulData*> before;
    for (int i = 0; i < m_documents->Count(); ++i)
        before.push_back(m_documents->GetData(i));
    for (const QString& file : files)
        OpenData(file, nullptr, {.Add = true, .Show = true});
    for (int i = 0; i < m_documents->Count(); ++i)
        if (TFormulData* d = m_documents->GetData(i); std::find(before.begin(), before.end(), d) == before.end())
            d->SetModified(true);
    DoChangeFormuls();
    // The calculation state applies only while CheckAll runs and is set back to 0 directly
    // afterwards. The outcome of the check is not used: the documents stay added either way.
    m_calcManager->SetCalcState(TFormulCalcManager::csCreating);
    const bool checked = RunGuarded([this] { m_calcManager->CheckAll(false); });
    m_calcManager->SetCalcState(0);
    AddUndo(caption, 2);
    Q_UNUSED(checked);
}

void TFrame_FormulWindow::menu_CloseDocClick()
{
    if (!StopEditing() || QuerySaveChanges() == ID::CANCEL)
        return;
    CalcAllErrors = false;
    m_set->OpenContainer.reset();
    CloseAllDocuments();
    // The boxes are refilled directly after the closing, because the rows of the field box hold
    // addresses of fields that have just gone.
    FillPagesCombo();
    FillFieldsCombo();
    RefreshDocumentCaptions();
    ClearUndo();
    DoChangeFormuls();
}

void TFrame_FormulWindow::menu_ExitClick()
{
    // The program ends: every document window is asked in turn, and "Anuluj" at any of them
    // keeps them all. A frame outside the program's windows only closes its own window.
    if (TForm_MainFormFormul* main = TForm_MainFormFormul::Instance())
        main->Close();
    else
        window()->close();
}

// ---- keys ---------------------------------------------------------------------------------------

void TFrame_FormulWindow::appMessage(QObject* Receiver, QEvent* Event, bool& Handled)
{
    if (Event->type() == QEvent::ContextMenu) {
        // The icon window is asked first, and the document view only if that did not take the
        // event. The event goes no further when either of them handled it.
        Handled = iconsContextMenu(Receiver, Event) || viewContextMenu(Receiver, Event);
        return;
    }
    if ((Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonRelease) && m_iconWindow) {
        if (iconsEdgeMouse(Receiver, Event))
            return;
        auto* w = qobject_cast<QWidget*>(Receiver);
        auto* mouse = static_cast<QMouseEvent*>(Event);
        if (w && mouse->button() == Qt::LeftButton && (w == m_iconWindow || m_iconWindow->isAncestorOf(w))) {
            // The position is taken from the screen and mapped to the viewport, since the receiver
            // may be any child of the icon window with coordinates of its own. A release counts as
            // a click up to 3 pixels from the press, across and down added: from (10,10) to
            // (12,11) is 3 and clicks, to (12,12) is 4 and does not.
            const QPoint at = m_iconWindow->viewport()->mapFromGlobal(mouse->globalPosition().toPoint());
            if (Event->type() == QEvent::MouseButtonPress)
                m_iconPress = at;
            else if ((at - m_iconPress).manhattanLength() <= 3)
                IconWindowClick(at);
        }
        // Handled is left alone, so the icon window still gets the press or release and can scroll
        // or select as usual.
        return;
    }
    if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::ShortcutOverride)
        return;
    auto* target = qobject_cast<QWidget*>(Receiver);
    // the go-to box may float in a tool window of its own: its keys are the frame's there too
    const bool inBox = target && m_lFields->isAncestorOf(target);
    // Keys of other windows pass through here too, so only those meant for this window or its
    // go-to box are looked at. A frame that is not visible takes none, as another frame may be the
    // one in use.
    if (!target || (target->window() != window() && !inBox) || !isVisible())
        return;
    auto* key = static_cast<QKeyEvent*>(Event);
    // Only these three modifiers count. The keypad marks its keys with a modifier of its own,
    // which is dropped here so that Ctrl with a keypad digit also chooses a page.
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const bool ctrl = mods & Qt::ControlModifier;
    bool mine = false;
    // The branches below only choose the command. Running it waits until the end, because the same
    // choice is also made for the ShortcutOverride event, where nothing may run.
    std::function<void()> run;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Tab goes to the typed field in any case, Enter only while the list is closed: with the list
    // open it picks a row, which leads to GoToTypedField through the box itself. Ctrl is left out
    // so that Ctrl+Tab still changes the tab.
    if ((key->key() == Qt::Key_Tab || (enter && !m_lFields->view()->isVisible())) && !ctrl && inBox) {
        mine = true;
        run = [this] {
            m_lFields->hidePopup();
            GoToTypedField();
        };
    } else if (target->window() != window()) {
        // From a floating go-to box only the keys above are taken. The rest stay with the box, so
        // that a digit or a menu key typed there does not act on the document.
        return;
    } else if (ctrl && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        mine = true;
        // Qt reports Shift+Tab as Backtab, but the shift state is tested as well, so either form
        // goes backwards.
        const bool back = key->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        run = [this, back] { SelectNextTab(back); };
    } else if (mods == Qt::ControlModifier && key->key() >= Qt::Key_1 && key->key() <= Qt::Key_9 && isEnabled()) {
        mine = true;
        // The key codes of the digits follow one another, so Ctrl+3 gives 3 and asks for page 3,
        // counted from 1 as in the page box.
        const int page = key->key() - Qt::Key_0;
        run = [this, page] {
            if (CurrentView)
                CurrentView->ScrollToPage(page);
        };
    } else {
        const QKeySequence typed(key->keyCombination());
        // The first enabled item with this key wins. A disabled one does not claim the key, which
        // then goes on to the widget it was meant for.
        for (const auto& [sequence, item] : m_previewKeys)
            if (sequence == typed && item->isEnabled()) {
                mine = true;
                QPointer<QAction> a = item;
                run = [a] {
                    if (a)
                        a->trigger();
                };
                break;
            }
    }
    if (!mine)
        return;
    if (Event->type() == QEvent::ShortcutOverride) {
        // the frame's key: no editor takes it as a shortcut of its own
        Event->accept();
        return;
    }
    // Set before the command runs, so that a command that ends with an error has still used up its
    // key and the key does not reach an editor.
    Handled = true;
    run();
}

// The help of the edited field, else the help page of the current document.
void TFrame_FormulWindow::menu_HelpToDocClick()
{
    if (!CurrentEditManager)
        return;
    if (CurrentEditManager->ExecFieldHelp())
        return;
    if (!CurrentData)
        return;
    if (!CurrentData->HelpPage.isEmpty())
        ShowHTMLHelpOrTell(this, CurrentData->HelpArchive, CurrentData->HelpPage);
    else if (const QString page = FormHelpPage(CurrentData->FormSymbol); !page.isEmpty())
        ShowHTMLHelpOrTell(this, ProgramHelpArchive(), page);
}

// ---- callbacks of the field edit managers ---------------------------------------------------------

void TFrame_FormulWindow::bindEditManager(TFormulEditManager* Manager)
{
    // The manager keeps these callbacks and may call them while or after the frame goes. The
    // guarded pointer is null by then, and each callback falls back to a neutral answer or leaves
    // the caller's value alone.
    QPointer<TFrame_FormulWindow> self(this);
    Manager->OnChange = [self](TFormulEditManager* M) {
        if (self)
            self->EditManagerChange(M);
    };
    Manager->OnReadOnlyQuery = [self](TFormulEditManager* M, bool& ReadOnly) {
        if (self)
            ReadOnly = self->DocumentReadOnlyQuery(M->FormulData());
    };
    Manager->OnGetFieldFunction = [self](TFormulEditManager* M, TFormulField* Field, void*& Function) {
        Function = nullptr;
        if (!self || !Field)
            return;
        // Only a TPITFormulCalc offers field functions. For a document with another kind of
        // calculation, or none, the cast gives null and Function stays null.
        if (auto* calc = dynamic_cast<TPITFormulCalc*>(self->CalcManager().CalcOfData(M->FormulData())))
            Function = reinterpret_cast<void*>(calc->GetFieldFunction(Field->Symbol(), Field->SubSymbol()));
    };
    Manager->OnFieldHelpExec = [self](TFormulEditManager*, TFormulField* Field, bool&) {
        if (self && Field)
            RunGuarded([&] { ShowFieldHelpOrTell(self, Field); });
    };
    Manager->OnFieldFunctionExec = [self](TFormulEditManager* M, TFormulField* Field, bool& Result) {
        // Set before the tests, so the manager is told the request was taken even though the
        // function runs later, and also when there is nothing to run.
        Result = true;
        if (!self || !Field)
            return;
        // the field's function runs once the editor has settled; a field or frame gone by then is left alone
        QPointer<TFormulEditManager> manager(M);
        // The names are copied instead of keeping the field's address, because the field may be
        // deleted before the queued call runs. The calculation is looked up at that later time as
        // well, from the manager's document.
        const QString symbol = Field->Symbol(), sub = Field->SubSymbol();
        QMetaObject::invokeMethod(
            self.data(),
            [self, manager, symbol, sub] {
                if (!self || !manager)
                    return;
                RunGuarded([&] {
                    if (TCustomFormulCalc* calc = self->CalcManager().CalcOfData(manager->FormulData()))
                        calc->FieldFunctionExec(symbol, sub);
                });
            },
            Qt::QueuedConnection);
    };
    Manager->OnGetFieldSelectList = [self](TFormulEditManager* M, TFormulField* Field, TSelectList& List) {
        List.Clear();
        if (!self || !Field)
            return;
        TFormulData* data = M->FormulData();
        auto* calc = dynamic_cast<TPITFormulCalc*>(self->CalcManager().CalcOfData(data));
        // A form may have a function of its own for this. If its answer is valid, the list gets
        // the single entry "ok", so that it is not empty, and the calculation is not asked for a
        // list.
        if (TPITUIFunc ui = data ? FormulInfoProcs()->Find(data->FormSymbol) : nullptr) {
            const QVariant answer = ui(22, self->window(), calc, M, Field);
            if (answer.isValid()) {
                List.Items = {QStringLiteral("ok")};
                return;
            }
        }
        // Filled apart and copied only on success, so a failed request leaves the list cleared.
        TSelectListContent content;
        if (calc && calc->GetFieldSelectList(Field->Symbol(), Field->SubSymbol(), &content)) {
            List.Caption = content.Caption;
            List.Items = content.Items;
        }
    };
    Manager->OnGetToolbarbuttons = [self](TFormulEditManager* M, TFormulField* Field, TToolbarButtons& Result) {
        Result = self ? self->GetToolbarButtons(M->FormulData(), Field) : 0;
    };
    bindEditingCallbacks(Manager);
}

void TFrame_FormulWindow::EditManagerChange(TFormulEditManager* Manager)
{
    // the go-to box names the field being typed; a sub-field, which the box does not list, by
    // its position (the frame's field)
    TFormulField* f = Manager && Manager == CurrentEditManager
                          ? (Manager->GetCurrentField() ? Manager->GetCurrentField() : Manager->GetEditedField())
                          : nullptr;
    // A linked field is replaced by the one it is linked to, as only that one has a row in the
    // box.
    if (f && f->LinkField())
        f = f->LinkField();
    if (f) {
        const QSignalBlocker quiet(m_lFields);
        // Searched from the end by the stored address, not by text. A field without a row leaves
        // the index at -1, which the lines below use to tell that the text has to be written in by
        // hand.
        int index = m_lFields->count() - 1;
        while (index >= 0 && m_lFields->itemData(index).value<void*>() != f)
            --index;
        if (index >= 0)
            m_lFields->setCurrentIndex(index);
        // a check box by its position's number, as the form prints it (the list tells the
        // boxes of a position apart by their inner names)
        if (m_lFields->isEditable() && (index < 0 || f->DataType() == fdt_CheckBox))
            m_lFields->setEditText(f->ExtSymbol().isEmpty() ? f->Symbol() : f->ExtSymbol());
    }
    RestartMenuUpdate();
    BalloonSuppressed = true;
    RefreshFieldBalloon();
}

void TFrame_FormulWindow::RefreshFieldBalloon()
{
    // The timer is made at the first need. It waits 300 ms, so that moving quickly through several
    // fields shows a balloon only for the one where the typing stops.
    if (!m_balloonTimer) {
        m_balloonTimer = new QTimer(this);
        m_balloonTimer->setSingleShot(true);
        m_balloonTimer->setInterval(300);
        QObject::connect(m_balloonTimer, &QTimer::timeout, this, [this] {
            BalloonSuppressed = false;
            // the editor may have gone in the meantime
            if (m_balloonControl && m_balloonControl->isVisible() && !BalloonText.isEmpty())
                QToolTip::showText(m_balloonControl->mapToGlobal(m_balloonArea.topRight()), BalloonText, m_balloonControl);
        });
    }
    TFormulEditManager* manager = CurrentEditManager;
    TFormulEditor* editor = manager ? manager->Editor() : nullptr;
    QWidget* control = editor && manager->IsEditing() ? editor->Control() : nullptr;
    // Without a running edit the call passes null and an empty area, which takes an open balloon
    // away.
    MoveFieldBalloon(control ? manager->GetEditedField() : nullptr, control, control ? control->rect() : QRect());
}

void TFrame_FormulWindow::MoveFieldBalloon(TFormulField* Field, QWidget* Control, const QRect& Area)
{
    // RefreshFieldBalloon itself calls this method again, but only after it has made the timer, so
    // the call goes one level deep and ends.
    if (!m_balloonTimer)
        RefreshFieldBalloon();  // makes the timer
    const QString text = Field && Control && m_fieldsHints ? Field->GetHintText() : QString();
    if (text.isEmpty()) {
        m_balloonTimer->stop();
        m_balloonControl = nullptr;
        BalloonText.clear();
        QToolTip::hideText();
        return;
    }
    // Nothing starts again when control, text and area are the same. Repeated refreshes for one
    // field therefore neither push the balloon further off nor bring it up a second time.
    if (Control != m_balloonControl || text != BalloonText || Area != m_balloonArea) {
        m_balloonControl = Control;
        m_balloonArea = Area;
        BalloonText = text;
        m_balloonTimer->start();
    }
}

bool TFrame_FormulWindow::DocumentReadOnlyQuery(TFormulData* Data)
{
    // The read-only state of the whole set is tested before the document, so it holds even with no
    // document given. A document that is read-only by itself is refused without a message.
    if (m_readOnly) {
        // the key, click or command refused is said where the person types, without a question
        // that every further key would bring back
        ShowBalloonAt(nullptr, m_foreignFile ? QStringLiteral("Ten zestaw jest tylko do przeglądania. Aby go zmieniać, zapisz "
                                                              "go jako zestaw poleceniem \"Zapisz jako\" z menu \"Plik\".")
                                             : QStringLiteral("Ten zestaw jest tylko do przeglądania."));
        return true;
    }
    if (!Data)
        return false;
    if (Data->ReadOnly)
        return true;
    bool ask = false;
    QString question;
    // The wider case is tested first: a document of a printed set gets the question about the set,
    // and the one about this document alone is asked only if that does not apply.
    if (Data->IsPrintedInSet(false)) {
        ask = true;
        question = QStringLiteral("Niektóre dokumenty w zestawie zostały już wydrukowane. Czy edytować ten dokument co może "
                                  "zmienić ich zawartość?");
    } else if (Data->IsPrinted()) {
        ask = true;
        question = QStringLiteral("Ten dokument został już wydrukowany lub wysłany! Czy ma być ponownie edytowany?");
    }
    if (!ask)
        return false;
    // the keys typed on while the question comes are the field's after "Tak"
    TKeyHold typedOn(this);
    if (ShowMessageBox(question, QStringLiteral("UWAGA!"), MB::YESNO | MB::ICONQUESTION) != ID::YES)
        return true;
    Data->SetPrintedInSet(true, false);
    typedOn.Replay();
    return false;
}

quint16 TFrame_FormulWindow::GetToolbarButtons(TFormulData* Data, TFormulField* Field)
{
    // Each property adds one bit. An unlocked date field with a hint and nothing else gives 4 + 8
    // = 12, and the same field locked gives 4 + 32 = 36. Bits 8 and 32 exclude each other because
    // they test the lock in opposite ways, and a read-only set has neither.
    quint16 result = 0;
    TFormulEditManager* manager = Data ? DocumentEditManager(Data) : nullptr;
    if (Field && manager) {
        if (manager->GetFieldFunction(Field))
            result |= 2;
        if (manager->GetFieldSelectList(Field))
            result |= 16;
        if (!Field->GetHintText().isEmpty())
            result |= 4;
        if (Field->DataType() == fdt_Date && !Field->NoCalc() && !m_readOnly)
            result |= 8;
        if (Field->NoCalc() && !m_readOnly)
            result |= 32;
        if (Field->AdderBlock() > 0 || !Field->AdderData().isEmpty())
            result |= 64;
        if (!Field->Note().isEmpty())
            result |= 128;
    }
    // Field and bits are kept together also when the result is 0, so the stored pair describes the
    // latest question and not an earlier field.
    ToolbarField = Field;
    ToolbarButtons = result;
    return result;
}
