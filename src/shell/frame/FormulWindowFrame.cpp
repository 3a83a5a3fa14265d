/*
 * Builds the working area of a document window and ties it to the document set it owns. The set
 * reaches the frame through the hooks TFrameDocumentSet overrides, and the frame reads the set
 * through m_formulData1, m_documents and m_calcManager, which point into m_set. Errors travel from
 * the panel's change callback through the 100 ms m_errTimer to ShowErrorPanelIfErrors, and
 * GoToErrorObject leads back from an error to its field. The views and the error panel are made at
 * first use, so code that must not create them tests the member instead of calling the accessor.
 * m_destroying and m_displayHeld hold back reactions while the frame goes or its display is held.
 */
#include "shell/frame/FormulWindowFrame.h"

#include "base/ApliParams.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/WideStrings.h"
#include "base/ZQF.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/FormulEditor.h"
#include "formmodel/document/FormulDocList.h"
#include "pages/errors/FormulErrPanel.h"
#include "pages/view/FormulElements.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/FormulScrollBox.h"
#include "pages/view/PageView.h"
#include "pages/settings/SettingsValues.h"
#include "formmodel/document/ProductDocType.h"
#include "sets/FormulUtils.h"
#include "sets/HandleException.h"
#include "shell/frame/FileDialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QAbstractItemModel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTreeWidget>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

// The frame's set: the documents it loads are shown in the frame's tabs and views.
class TFrameDocumentSet : public TDocumentSet {
public:
    explicit TFrameDocumentSet(TFrame_FormulWindow* Frame) : TDocumentSet(Frame), m_frame(Frame) {}

    TFormulData* NewDocument(bool Show) override
    {
        // The base class makes the document and the frame only adds to it. The colour is set
        // before the tab, so whatever addDocumentTab sets off already finds it; with Show false
        // the document gets no tab here.
        TFormulData* doc = TDocumentSet::NewDocument(Show);
        // the data of a window's document are drawn in the program's data colour (Dokumenty)
        // until the document has a colour of its own (chosen, or read from its file)
        doc->FontColor = ReadIntParam(ApliParams()->GetParam(QStringLiteral("FontColorDoc")), FontColorBlack);
        if (Show)
            m_frame->addDocumentTab(doc);
        return doc;
    }
    // Closing asked of the set goes to the frame, which also holds the tabs, views and edit
    // managers. The frame's answer is dropped, as the set's hook returns nothing.
    void CloseDocument(TFormulData* Data, bool WithAttachments) override { m_frame->CloseDocument(Data, WithAttachments); }
    void CloseAllDocuments() override { m_frame->CloseAllDocuments(); }
    std::vector<TFormulData*> DocumentsInSaveOrder() const override { return m_frame->DocumentsInSaveOrder(); }

protected:
    void DocumentDropped(TFormulData* Data) override { m_frame->documentDropped(Data); }
    void ShowLoadedDocument(TFormulData* Data) override { m_frame->showLoadedDocument(Data); }
    void HoldDisplay() override { m_frame->holdDocumentDisplay(); }
    void ReleaseDisplay() override { m_frame->releaseDocumentDisplay(); }
    int ShownCount() const override { return m_frame->TabCount(); }
    // Chooses the tab after an open. With Add, the first added one is selected: 3 tabs before and
    // 5 now give index 3. If no tab was added, 3 before and 3 now give min(3, 2) = 2, the last
    // one. Without Add, or with no tabs before, it is index 0.
    void SelectOpenedTab(bool Add, int ShownBefore) override
    {
        if (m_frame->TabCount() > 0) {
            // The constructor connects currentChanged to TabControlChange. With the signal
            // blocked, the call below is the only run, and it also happens when the index stays
            // the same or there are no tabs, cases in which the signal would not come.
            const QSignalBlocker quiet(m_frame->m_tabControl);
            m_frame->m_tabControl->setCurrentIndex(Add && ShownBefore > 0 ? std::min(ShownBefore, m_frame->TabCount() - 1)
                                                                            : 0);
        }
        m_frame->TabControlChange();
    }
    QString ChooseDefinitionFile(const QString& Symbol, const QString& ProjectName) override
    {
        TFileDialogRequest request;
        request.Title = QStringLiteral("Wybierz plik z definicją dokumentu o symbolu %1.").arg(Symbol);
        request.Dir = GetDefinitionsDir(false);
        request.FileName = ProjectName;
        request.Filter = QStringLiteral("Definicja formularza|*") + DefinitionExt;
        request.DefaultExt = DefinitionExt.mid(1);
        // value(0) of an empty list is an empty string, so a dialog that gives no file yields an
        // empty name, not an index error.
        return FileDialogs().OpenFiles(m_frame, request).value(0);
    }
    // Without a handler the answer stays 0. Id and Name are passed on by reference, so the handler
    // can fill them in for the set.
    int AskDedication(const QString& FileName, QString& Id, QString& Name, const QStringList& Lines) override
    {
        int result = 0;
        if (m_frame->OnDedication)
            m_frame->OnDedication(m_frame, FileName, Id, Name, Lines, result);
        return result;
    }
    void DocumentReloaded() override { m_frame->RestartMenuUpdate(); }
    bool AllErrors() const override { return m_frame->CalcAllErrors; }
    void DocumentWritten(TFormulData* Data) override { m_frame->storeDocParams(Data); }

private:
    TFrame_FormulWindow* m_frame;
};

QList<TFrame_FormulWindow*>& FormulWindowList()
{
    // Made at the first call, so it does not depend on the order in which static objects of the
    // program are initialised. Frames are appended by bindSet and taken out by
    // RemoveFromFrameList.
    static QList<TFrame_FormulWindow*> list;
    return list;
}

// Members are initialised in the order of their declaration, and m_set is declared before the
// three pointers taken from it; moving it below them in the class would read an empty m_set here.
// In the body, buildBody has to come before the connection, because it makes m_tabControl.
TFrame_FormulWindow::TFrame_FormulWindow(QWidget* Parent)
    : QWidget(Parent),
      m_set(std::make_unique<TFrameDocumentSet>(this)),
      m_formulData1(m_set->FormulData1()),
      m_documents(&m_set->Documents()),
      m_calcManager(&m_set->CalcManager())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildBody(layout);
    QObject::connect(m_tabControl, &TDocumentTabBar::currentChanged, this, [this](int) { TabControlChange(); });
    bindSet();
    buildMenus();
    // Made after the menus: the status bar measures its text as it is made, the first text a
    // window measures, which waits for the font database read on a thread since the start.
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusBar->setSizeGripEnabled(false);
    layout->addWidget(m_statusBar);
    buildStatusBarMenu();
    buildToolBars();
    bindEditingCommands();
    buildFileCommands();
    layout->setMenuBar(m_menuBar);
}

void TFrame_FormulWindow::buildBody(QVBoxLayout* Layout)
{
    // the inner main window's tool-bar areas stand for the control bar
    m_controlBar = new QMainWindow(this);
    // a main window is made a window of its own; this one is a child of the frame
    m_controlBar->setWindowFlags(Qt::Widget);
    m_controlBar->setVisible(true);
    m_controlBar->setObjectName(QStringLiteral("ControlBar"));
    Layout->addWidget(m_controlBar, 1);
    auto* body = new QWidget(m_controlBar);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    m_controlBar->setCentralWidget(body);
    m_tabControl = new TDocumentTabBar(body);
    m_tabControl->setObjectName(QStringLiteral("TabControl"));
    m_tabControl->setVisible(false);
    bodyLayout->addWidget(m_tabControl);
    RegisterPageViewDefaults();
    // the pages over the error panel; the user drags the splitter between them
    m_splitter1 = new QSplitter(Qt::Vertical, body);
    m_splitter1->setObjectName(QStringLiteral("Splitter1"));
    m_splitter1->setChildrenCollapsible(false);
    bodyLayout->addWidget(m_splitter1, 1);
    m_windowPanel = new QWidget(m_splitter1);
    m_views = new QStackedLayout(m_windowPanel);
    m_views->setContentsMargins(0, 0, 0, 0);
    m_splitter1->addWidget(m_windowPanel);
    m_errPanelSlot = new QWidget(m_splitter1);
    m_errPanelSlot->setObjectName(QStringLiteral("ErrPanelSlot"));
    auto* slotLayout = new QVBoxLayout(m_errPanelSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_errPanelSlot->setVisible(false);
    m_errPanelSlot->setMinimumHeight(40);
    {
        bool ok = false;
        const int height = ApliParams()->GetParam(QStringLiteral("ErrPanelH")).toInt(&ok);
        // A missing, unreadable or out-of-range setting falls back to 110: "300" is taken, "39"
        // and "2001" are not. The lower limit equals the slot's minimum height.
        m_errPanelHeight = ok && height >= 40 && height <= 2000 ? height : 110;
    }
    m_splitter1->addWidget(m_errPanelSlot);
    // All extra height goes to the pages, so the error panel keeps its height when the window is
    // resized.
    m_splitter1->setStretchFactor(0, 1);
    m_splitter1->setStretchFactor(1, 0);
    // QSplitter sends this for a moved handle, not for setSizes, so m_errPanelHeight remembers
    // what the user chose and not a height ShowErrorPanelIfErrors had to cut down for a low
    // window.
    QObject::connect(m_splitter1, &QSplitter::splitterMoved, this, [this] {
        if (m_errPanelSlot->isVisible())
            m_errPanelHeight = m_errPanelSlot->height();
    });
    // the panel's visibility follows its rows 100 ms after they changed
    m_errTimer = new QTimer(this);
    // Starting a running QTimer begins its interval again, so a burst of error changes ends in a
    // single pass, 100 ms after the last of them.
    m_errTimer->setSingleShot(true);
    m_errTimer->setInterval(100);
    QObject::connect(m_errTimer, &QTimer::timeout, this, [this] {
        RunGuarded([this] {
            ShowErrorPanelIfErrors();
            // The question whether the errors changed has to be asked before StoreErrors replaces
            // what was stored in the pass before.
            if (ErrPanel()->ErrorsChanged())
                ErrPanel()->StartFlash();
            ErrPanel()->StoreErrors();
        });
    });
}

// Makes the hidden template at the first call and returns the same one afterwards. The hooks set
// here are copied into every document's view, so they work on the View they are given and compare
// it with CurrentView; using m_formulWindow1 inside them would always mean the template.
TFormulScrollBox* TFrame_FormulWindow::FormulWindow1()
{
    if (m_formulWindow1)
        return m_formulWindow1;
    m_formulWindow1 = new TFormulScrollBox(m_windowPanel);
    m_formulWindow1->SetTopMarg(30);
    m_formulWindow1->SetPageNumberTemplate(QStringLiteral("Strona %s / %s"));
    m_pageCaption = new TPageNumLabel(m_windowPanel);
    m_pageCaption->setVisible(false);
    m_formulWindow1->SetPageNumberCaption(m_pageCaption);
    m_formulWindow1->setVisible(false);
    // every view copies these: the page selector follows the view
    m_formulWindow1->OnScroll = [this](TFormulScrollBox* View) {
        if (View == CurrentView) {
            SyncPagesCombo();
            UpdateMiniatures();
        }
    };
    m_formulWindow1->OnResize = m_formulWindow1->OnScroll;
    // the mouse over another field moves the description balloon there (not right after the editor moved)
    m_formulWindow1->OnChangeControlFrame = [this](TFormulScrollBox* View, TFormulField* Field, TFormulElement* Element) {
        if (View != CurrentView || !Field || !Element || Element->MarkState() == 0)
            return;
        // BalloonSuppressed works once: the first mouse-over that passes the test above uses it up
        // without moving the balloon, and the next one moves it again. Events turned away above
        // leave it set.
        if (!BalloonSuppressed) {
            // The page of the field's own element is preferred; GetPage answers only for a field
            // without an element. No balloon is moved when the view has no panel for that page.
            const int page = Field->Element() ? Field->Element()->Page : Field->GetPage();
            if (TFormulPanel* panel = View->FindPagePanel(page))
                MoveFieldBalloon(Field, panel, Element->ElementRect());
        }
        BalloonSuppressed = false;
    };
    return m_formulWindow1;
}

// Registers the frame and hooks it to its set. From here on GoToErrorObject and other walks over
// FormulWindowList can find this frame, although its menus and status bar are made only later in
// the constructor.
void TFrame_FormulWindow::bindSet()
{
    FormulWindowList().append(this);
    ApliParams()->LoadParams(ApliParams()->ToIniFile);
    m_calcManager->ControlWindow = this;
    m_calcManager->OnGetFormulWindow = [this](TCustomFormulCalc* Sender, QObject*& Window) {
        Window = GetFormulWindowOfCalc(Sender);
    };
    m_formulData1->OnAfterActivate = [this](TFormulData*) {
        // While the display is held, the activations of a set being loaded do not fill the
        // selectors each time. The menu update is asked for in either case.
        if (m_displayHeld == 0) {
            FillPagesCombo();
            FillFieldsCombo();
        }
        RestartMenuUpdate();
    };
    m_formulData1->OnAfterDeactivate = [this](TFormulData*) { RestartMenuUpdate(); };
}

// The order matters. The callbacks are cut first, then the documents are closed while the frame's
// members still exist. m_set is destroyed after this body, and the child widgets later still, in
// the QWidget destructor.
TFrame_FormulWindow::~TFrame_FormulWindow()
{
    m_destroying = true;
    // nothing reaches a frame that is going
    RemoveAppMessageHandler(this);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        QObject::disconnect(clipboard, nullptr, this, nullptr);
    // the child widgets go after this destructor: their signals must not reach the frame
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    m_set->OpenContainer.reset();
    // The panel is a child widget and outlives m_set, so it must let go of its document before the
    // documents are freed.
    if (m_errPanel)
        m_errPanel->SetFormulData(nullptr);
    ApliParams()->SetParam(QStringLiteral("ErrPanelH"), m_errPanelHeight);
    CloseAllDocuments();
    ClearViewMenuItems();
    RemoveFromFrameList();
}

// May be called more than once: removeOne does nothing when the frame has already left the list.
void TFrame_FormulWindow::RemoveFromFrameList()
{
    FormulWindowList().removeOne(this);
}

// True when the window may close. A read-only set closes without a question. Editing is ended
// before the save question because that question depends on the modified marks, which a value
// still in the editor need not have reached.
bool TFrame_FormulWindow::CloseQuery()
{
    if (m_readOnly)
        return true;
    if (!StopEditing())
        return false;
    const int answer = QuerySaveChanges();
    return answer == ID::YES || answer == ID::NO;
}

// ID::NO also stands for "nothing to ask": it is returned when NoSave is set or nothing is
// modified. ID::YES means the data were really saved, since a save that throws or reports false
// turns the answer into ID::CANCEL and so keeps the caller from closing the set.
int TFrame_FormulWindow::QuerySaveChanges(const QString& Caption)
{
    if (NoSave)
        return ID::NO;
    int answer = ID::NO;
    if (IsModified()) {
        answer = ShowMessageBox(QStringLiteral("Czy zapisać zmienione dane w formularzach?"), Caption,
                                MB::YESNOCANCEL | MB::ICONQUESTION);
        if (answer == ID::YES) {
            bool saved = false;
            try {
                saved = SaveData(nullptr, {});
            } catch (...) {
                HandleException(std::current_exception());
            }
            if (!saved)
                answer = ID::CANCEL;
        }
    }
    return answer;
}

bool TFrame_FormulWindow::IsModified() const
{
    if (m_set->OwnModified)
        return true;
    for (int i = 0; i < m_documents->Count(); ++i)
        if (m_documents->GetData(i)->Modified())
            return true;
    return false;
}

// The documents' own marks are cleared for either Value. With true, the set's mark alone makes
// IsModified answer true.
void TFrame_FormulWindow::SetModified(bool Value)
{
    m_set->OwnModified = Value;
    for (int i = 0; i < m_documents->Count(); ++i)
        m_documents->GetData(i)->SetModified(false);
}

// Clears the foreign mark each time, so MarkForeignFile has to be called after SetReadOnly(true);
// called before it, the mark would be lost.
void TFrame_FormulWindow::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    m_foreignFile = false;
    for (int i = 0; i < m_documents->Count(); ++i)
        m_documents->GetData(i)->ReadOnly = Value;
    RestartMenuUpdate();
}

void TFrame_FormulWindow::MarkForeignFile()
{
    // On an editable set this leaves the mark false: a foreign file is by definition read-only.
    m_foreignFile = m_readOnly;
    RestartMenuUpdate();
}

void TFrame_FormulWindow::DoChangeFormuls()
{
    m_calcManager->FormulsChanged();
    if (OnChangeFormuls)
        OnChangeFormuls(this);
}

// Joins the captions of the documents whose MainDataCount is 0. Captions "A/1" and "B" give "A/1;
// B", and "A 1; B" once the characters are replaced.
void TFrame_FormulWindow::MakeDefaultFileName(QString& FileName)
{
    QStringList captions;
    for (int i = 0; i < m_documents->Count(); ++i)
        if (TFormulData* doc = m_documents->GetData(i); doc->MainDataCount() == 0)
            captions << doc->GetCaption(true);
    FileName = captions.join(QStringLiteral("; "));
    if (OnMakeFileName)
        OnMakeFileName(this, FileName);
    // Done after OnMakeFileName, so a name the handler supplies is treated the same way. A name of
    // 260 characters ends as 253, its first 250 and three dots.
    for (QChar& c : FileName)
        if (c == QLatin1Char('/') || c == QLatin1Char('"') || c == QLatin1Char(':'))
            c = QLatin1Char(' ');
    if (FileName.size() > 250)
        FileName = FileName.left(250) + QStringLiteral("...");
}

// Keeps the upper-case and font choice under the form's symbol, for instance UC=1, FN=Arial and
// FS=0. Documents of one form share the entry, and the last one written wins. applyDocParams reads
// the same three names.
void TFrame_FormulWindow::storeDocParams(TFormulData* Data)
{
    TWideStringList params;
    params.Add(QStringLiteral("UC=") + (Data->UpperCase ? QLatin1Char('1') : QLatin1Char('0')));
    params.Add(QStringLiteral("FN=") + Data->FontName);
    params.Add(QStringLiteral("FS=") + QString::number(Data->FontStyle));
    TApliParams* settings = ApliParams();
    settings->SetSectionScope(QStringLiteral("DocParams"), 1);
    settings->SetSectionValue(QStringLiteral("DocParams"), Data->FormSymbol, params.CommaText());
}

// Works in two layers: the program's defaults first, then the form's stored entry, and that only
// where a setting allows it. UpperCaseDoc lets UC through and FontDoc lets FN and FS through. With
// UpperCaseDef off and UC=1 stored, the document is upper-case only if UpperCaseDoc is on. A name
// missing from the entry leaves the default as it is.
void TFrame_FormulWindow::applyDocParams(TFormulData* Data)
{
    TApliParams* settings = ApliParams();
    Data->FontName = settings->GetParam(QStringLiteral("FontNameDoc")).toString();
    if (Data->FontName.isEmpty())
        Data->FontName = QStringLiteral("Arial");
    Data->FontStyle = quint8(settings->GetParam(QStringLiteral("FontStyleDoc")).toInt());
    Data->UpperCase = settings->GetParam(QStringLiteral("UpperCaseDef")).toBool();
    TWideStringList params;
    params.AddStrings(SplitDelimitedText(settings->GetSectionValue(QStringLiteral("DocParams"), Data->FormSymbol).toString(),
                                         QLatin1Char(','), QLatin1Char('"')));
    if (settings->GetParam(QStringLiteral("UpperCaseDoc")).toBool() && params.IndexOfName(QStringLiteral("UC")) >= 0)
        Data->UpperCase = params.Values(QStringLiteral("UC")) == QLatin1String("1");
    if (settings->GetParam(QStringLiteral("FontDoc")).toBool()) {
        if (params.IndexOfName(QStringLiteral("FN")) >= 0)
            Data->FontName = params.Values(QStringLiteral("FN"));
        if (params.IndexOfName(QStringLiteral("FS")) >= 0)
            Data->FontStyle = quint8(StrToIntVal(params.Values(QStringLiteral("FS"))));
    }
}

void TFrame_FormulWindow::menu_SaveClick()
{
    if (!StopEditing())
        return;
    RunGuarded([&] { SaveData(nullptr, {}); });
    DoChangeFormuls();
}

void TFrame_FormulWindow::menu_SaveAsClick()
{
    // Set only while SaveAs runs, so code reached from it can tell a save-as from a plain save.
    SaveAsMode = true;
    RunGuarded([&] { SaveAs(); });
    SaveAsMode = false;
}

void TFrame_FormulWindow::makeErrPanel()
{
    m_errPanel = new TFormulErrPanel(m_errPanelSlot);
    m_errPanel->setObjectName(QStringLiteral("ErrPanel"));
    m_errPanelSlot->layout()->addWidget(m_errPanel);
    // A widget made now joins the end of the window's tab chain; the panel's controls go back
    // to their place below the pages, where a panel made with the frame had them.
    QWidget* previous = m_errPanelSlot;
    // Walks back from the slot to the nearest widget that can take the focus. Reaching the window
    // means there is none, and the tab order is then left alone.
    while (previous != window() && previous->focusPolicy() == Qt::NoFocus)
        previous = previous->previousInFocusChain();
    // The controls are collected before any is moved, because setTabOrder changes the very chain
    // this loop follows. The new panel and its children stand together in it, so the first widget
    // outside the panel ends the loop.
    std::vector<QWidget*> controls;
    for (QWidget* w = m_errPanel; w == m_errPanel || m_errPanel->isAncestorOf(w); w = w->nextInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus)
            controls.push_back(w);
    if (previous != window())
        for (QWidget* control : controls) {
            QWidget::setTabOrder(previous, control);
            // Each control is placed after the one before it, which keeps the panel's own order.
            previous = control;
        }
    m_errPanel->SetOnErrChange([this](TErrPanel*) {
        // Closing documents in the destructor may still change the error list; the timer must not
        // be started for a frame that is going.
        if (!m_destroying)
            m_errTimer->start();
    });
}

TFormulErrPanel* TFrame_FormulWindow::ErrPanel()
{
    if (!m_errPanel)
        makeErrPanel();
    return m_errPanel;
}

void TFrame_FormulWindow::ShowErrorPanelIfErrors()
{
    // Reads the member and not ErrPanel(), which would make the panel just to find it empty.
    const QAbstractItemModel* rows = m_errPanel ? m_errPanel->ListBox()->model() : nullptr;
    const bool show = rows && rows->rowCount() > 0;
    if (show && !m_errPanelSlot->isVisible()) {
        m_errPanelSlot->setVisible(true);
        // the panel comes back at the height the user left it
        const int total = m_splitter1->height() - m_splitter1->handleWidth();
        // The pages keep 40 pixels where there is room. With total 595 and a remembered 110, the
        // panel gets 110 and the pages 485; with total 100 the panel gets min(110, 60) = 60 and
        // the pages 40. The panel itself is never asked to go below 40 here.
        const int panel = std::min(m_errPanelHeight, std::max(40, total - 40));
        m_splitter1->setSizes({std::max(0, total - panel), panel});
    } else if (!show) {
        m_errPanelSlot->setVisible(false);
    }
    if (show)
        ShowErrorPanelOnScreen();
}

// Static, because the error may belong to a document of any open frame. It does nothing when Flag
// is set, when there are fewer than two objects, or when the second one is null.
void TFrame_FormulWindow::GoToErrorObject(bool Flag, const QVariantList& Objects)
{
    if (Flag || Objects.size() <= 1)
        return;
    // value() gives nullptr for an object of another type, so the first entry is tried as a field
    // and then as a document. For a document alone, its tab is shown and no field is opened.
    auto* field = Objects.at(0).value<TFormulField*>();
    auto* doc = field ? field->Document() : Objects.at(0).value<TFormulData*>();
    if (!doc || Objects.at(1).isNull())
        return;
    // only a frame that is still open shows it
    TFrame_FormulWindow* frame = nullptr;
    for (TFrame_FormulWindow* f : FormulWindowList())
        if (f->Documents().IndexOfData(doc) >= 0)
            frame = f;
    if (!frame)
        return;
    // raised by a field editor: that editor's view shows the field
    if (auto* manager = dynamic_cast<TFormulEditManager*>(Objects.at(1).value<QObject*>())) {
        try {
            // SelectView comes first, so that the field is opened in the view the user is looking
            // at; when the view cannot be selected, nothing is opened.
            if (field && frame->SelectView(manager->FormulScrollBox()))
                manager->GoToField(field->Symbol(), field->SubSymbol());
        } catch (...) {
            // a field that cannot be opened leaves the user where the document is shown
        }
        return;
    }
    try {
        // For an error not raised by an editor, the document's tab is selected and the window
        // raised before the field is opened through the document's own edit manager. If GoToField
        // throws, the tab and window stay where they were brought.
        if (!frame->SelectDocumentTab(doc))
            return;
        frame->window()->raise();
        if (field)
            if (TFormulEditManager* manager = frame->DocumentEditManager(doc))
                manager->GoToField(field->Symbol(), field->SubSymbol());
    } catch (...) {
        // a field that cannot be opened leaves the user where the document is shown
    }
}
