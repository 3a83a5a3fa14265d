/*
 * Builds and runs the print screen: a sheet that shows the document's pages on the printer's
 * paper, with tool bars, a menu and a second, simplified panel around it. A command runs a handler
 * here, the handler changes FormulPrinterSheet1, and the Update methods then read the sheet back
 * into the edits and lists. Lock counters and signal blockers keep that reading back from counting
 * as user input. m_printerName and m_deviceMode describe the current printer; while m_deviceMode
 * is null the sheet is laid out on substitute paper and printing has to obtain a printer first.
 * Construction runs in a fixed order, because later steps look up widgets and actions made by
 * earlier ones.
 */
#include "printing/gui/frame/FormulPrintFrame.h"

#include "base/ApliParams.h"
#include "base/BoundedAsk.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/document/FormulData.h"
#include "pages/editing/CheckedComboBox.h"
#include "pages/editing/SpinFloatEdit.h"
#include "pages/view/FormulPanel.h"
#include "printing/gui/frame/PrintRun.h"
#include "printing/gui/frame/PrintSettingMan.h"
#include "printing/gui/frame/SelectPagesForm.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/printer/PrintInfo.h"
#include "printing/gui/printer/PrinterSelectDialog.h"
#include "printing/gui/sheet/FormulPrinterSheet.h"
#include "sets/FormulUtils.h"
#include "base/Folders.h"
#include "base/gui/ControlBar.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {

// The paper of no printer, turned for landscape.
TPrinterMetrics noPrinterMetrics(int Orientation)
{
    TPrinterMetrics m = NoPrinterMetrics();
    // Orientation 1 is landscape. Width and height values are swapped pair by pair, so that paper
    // size, offsets and printable area still describe the same sheet after the turn.
    if (Orientation == 1) {
        std::swap(m.PhysicalWidth, m.PhysicalHeight);
        std::swap(m.PhysicalOffsetX, m.PhysicalOffsetY);
        std::swap(m.HorzRes, m.VertRes);
        std::swap(m.HorzSize, m.VertSize);
    }
    return m;
}

void label(QToolBar* Bar, const QString& Text)
{
    Bar->addWidget(new QLabel(Text, Bar));
}

// The box is sized by a minimum number of characters and not by its longest entry, so long printer
// or page names cannot stretch the tool bar. Callers raise the minimum of 4 where they need more.
QComboBox* combo(QToolBar* Bar, const char* Name, bool Editable = false)
{
    auto* c = new QComboBox(Bar);
    c->setObjectName(QString::fromLatin1(Name));
    c->setEditable(Editable);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(4);
    Bar->addWidget(c);
    return c;
}

// The range is set before the caller connects any signal. A value set later outside Min and Max is
// clamped by QSpinBox, which SetCopies and UpdateScaleEdits rely on.
QSpinBox* spin(QToolBar* Bar, const char* Name, int Min, int Max, const QString& Suffix = QString())
{
    auto* s = new QSpinBox(Bar);
    s->setObjectName(QString::fromLatin1(Name));
    s->setRange(Min, Max);
    s->setSuffix(Suffix);
    Bar->addWidget(s);
    return s;
}

}  // namespace

// The order matters: the controls come first, then the simplified panel that goes into their body
// layout, then the print run, and last the printer lists, which need widgets from both views.
TFrame_FormulPrint::TFrame_FormulPrint(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("FormulPrint"));
    m_printInfo = std::make_unique<TPrintInfo>();
    m_printInfo->AutoBR = true;
    m_printInfo->Center = false;
    // buildControls creates m_body and its QHBoxLayout. The simplified panel is added to that
    // layout afterwards, so it lands beside the sheet.
    buildControls();
    buildEasyPanel();
    qobject_cast<QHBoxLayout*>(m_body->layout())->addWidget(EasyPanel);
    // a definition's corrections file: beside the definitions, then beside the program
    CorrectionFolders = {GetDefinitionsDir(false), GetProgramDir()};

    // The callbacks read the frame when they are called, so a job sees the document, range and
    // printer of that moment. They capture this, so the run must not be used after the frame is
    // gone.
    TPrintRunHost host;
    host.Document = [this] { return FormulData(); };
    // The range lists give the log pages to print, both ends included: from 2 to 4 yields 2, 3, 4.
    host.LogPages = [this] {
        QVector<int> pages;
        for (int n = FirstLogPage(); n <= LastLogPage(); ++n)
            pages << n;
        return pages;
    };
    host.PrinterName = [this] { return m_printerName; };
    host.CreatePrinter = [this] { return CreatePrintPrinter(); };
    host.AfterJob = [this] {
        if (OnAfterJob)
            OnAfterJob();
    };
    host.OnProgress = [this](TLogPagesRec* L, TPagesRec* P, const QString& T) {
        if (OnPrintProgress)
            OnPrintProgress(L, P, T);
    };
    m_run = std::make_unique<TPrintRun>(*FormulPrinterSheet1, *m_printInfo, host);
    // Connected after m_run is created, because the callback dereferences it.
    m_printInfo->OnBreak = [this](TPrintInfo*) { m_run->PrintInfoBreak(); };

    // Fills c_PrinterList and also c_PrinterList2, so both views must exist by now.
    // SyncWithCurrentPrinter follows to choose the entry and give the sheet its paper.
    RefreshPrinterList();
    SyncWithCurrentPrinter();
    ApplyFontParams();
    buildProfileBar();
    // on the profile's row, where there is room for their lists
    buildLayerBars();
}

TFrame_FormulPrint::~TFrame_FormulPrint()
{
    // The sheet is a child widget and is destroyed after this body, by the QWidget destructor. Its
    // document is detached here, while the sheet and the rest of the frame still exist.
    FormulPrinterSheet1->SetFormulData(nullptr);
}

// Searches the frame's descendants by object name and returns null when there is none. Many
// callers use the result without a check, so renaming an action means changing its name in every
// lookup too.
QAction* TFrame_FormulPrint::Item(const QString& Name) const
{
    return findChild<QAction*>(Name);
}

// ---- building ---------------------------------------------------------------------------------------

QToolBar* TFrame_FormulPrint::AddToolBar(const char* Name, const QString& Caption)
{
    // The bar is added to the ControlBar window and registered with ControlBarManager, so both
    // must exist before the first bar is made. The object name is what showBar later searches for.
    auto* b = new TQELToolBar(Caption, ControlBar);
    b->setObjectName(QString::fromLatin1(Name));
    ControlBar->addToolBar(Qt::TopToolBarArea, b);
    ControlBarManager->AddToolBar(b);
    return b;
}

// SP_CustomBase stands for no icon, and an empty Hint makes the caption serve as the tool tip. The
// object name given here is the key for Item() and for the menu twins.
QAction* TFrame_FormulPrint::AddToolAction(QToolBar* Bar, const char* Name, const QString& Caption, const QString& Hint, bool Checkable,
                                                  QStyle::StandardPixmap Icon)
{
    QAction* a = Icon == QStyle::SP_CustomBase ? Bar->addAction(Caption) : Bar->addAction(style()->standardIcon(Icon), Caption);
    a->setObjectName(QString::fromLatin1(Name));
    a->setToolTip(Hint.isEmpty() ? Caption : Hint);
    a->setCheckable(Checkable);
    // the frame owns its commands: a tool bar shown in a window of its own takes its
    // buttons along, and the frame still finds them by name
    a->setParent(this);
    return a;
}

// Builds the upper tool-bar window and the lower body, then fills them in an order the later steps
// depend on: sheet, timers, tool bars, menu, first view settings.
void TFrame_FormulPrint::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // QMainWindow is a top-level window by default. Its flags are set to Qt::Widget before it gets
    // this frame as parent, so that it sits in the layout as an ordinary child and still docks
    // tool bars.
    ControlBar = new QMainWindow(nullptr);
    ControlBar->setObjectName(QStringLiteral("ControlBar"));
    ControlBar->setWindowFlags(Qt::Widget);
    ControlBar->setParent(this);
    layout->addWidget(ControlBar);
    ControlBar->setIconSize(QSize(16, 16));
    ControlBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ControlBarManager = new TControlBarManager(ControlBar, this);
    ControlBarManager->Caption = QStringLiteral("Narzędzia do wydruku");
    ControlBarManager->SectionName = QStringLiteral("PrintParam");
    ControlBarManager->ApliParams = ApliParams();
    // the tool bars above; the sheet (and the simplified view beside it) below, so that the
    // simplified view can hide every tool bar at once
    auto* noCentre = new QWidget(ControlBar);
    // A central widget of no height, together with the Maximum vertical policy below, keeps the
    // main window no taller than its rows of tool bars. The body takes the remaining height
    // through its stretch of 1.
    noCentre->setFixedHeight(0);
    ControlBar->setCentralWidget(noCentre);
    ControlBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("PanelBody"));
    auto* body = new QHBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    layout->addWidget(m_body, 1);

    buildSheet();
    body->addWidget(ScrollSheet, 1);
    buildTimers();

    buildPrintBars();
    buildPageBars();
    buildPlacementBars();

    // Menu items are connected to their tool-bar twins through Item(), so the bars holding those
    // twins must be built first.
    buildMenu();

    // Checks a tool button and its menu item and then fits the sheet, so it has to follow both the
    // menu and buildSheet.
    SetAdjustViewType(3);
    // The boxes start at their minimum of 10, so setting 100 emits valueChanged. The raised lock
    // keeps that from starting Timer3 and Timer4 and rescaling pages nobody has touched.
    ++m_scaleLock;
    e_Scale->setValue(100);
    e_ScaleHeight->setValue(100);
    --m_scaleLock;
}

// The sheet in its scroll area and what it tells the frame.
void TFrame_FormulPrint::buildSheet()
{
    ScrollSheet = new QScrollArea(m_body);
    ScrollSheet->setObjectName(QStringLiteral("ScrollSheet"));
    // The area stretches PanelSheet to the viewport but not below its minimum size. FitSheetToView
    // sets that minimum, and so decides when scroll bars appear.
    ScrollSheet->setWidgetResizable(true);
    ScrollSheet->setBackgroundRole(QPalette::Dark);
    PanelSheet = new QWidget;
    PanelSheet->setObjectName(QStringLiteral("PanelSheet"));
    ScrollSheet->setWidget(PanelSheet);
    FormulPrinterSheet1 = new TFormulPrinterSheet(PanelSheet);
    FormulPrinterSheet1->setObjectName(QStringLiteral("FormulPrinterSheet1"));
    FormulPrinterSheet1->SetCols(2);
    // The sheet stays hidden until the first pass of Timer1 has fitted it, so it is not shown at a
    // provisional size.
    FormulPrinterSheet1->hide();
    // The sheet reports a new page selection here. The text box takes the sheet's own wording, a
    // waiting Timer2 is dropped so it cannot apply older text, and both page lists are refilled,
    // which resets the print range to the whole document.
    FormulPrinterSheet1->OnSetPages = [this] {
        c_Pages->setEditText(FormulPrinterSheet1->GetPagesText());
        Timer2->stop();
        FillVisiblePageList();
        FillPageRangeLists();
    };
    FormulPrinterSheet1->OnPageChange = [this] { UpdateWaitButton(); };
    // The edits follow the panel at once. Starting a running timer begins its interval again, so
    // the work in Timer5 waits until 200 ms after the last movement.
    FormulPrinterSheet1->OnMovePanel = [this](TFormulPrinterSheet*, TFormulPanel*) {
        UpdatePositionEdits();
        Timer5->start();
    };
    FormulPrinterSheet1->OnSelectedPanel = [this](TFormulPrinterSheet*, TFormulPanel* Panel) {
        // Picking one page ends the all-pages modes for scale and angle, so that the next edit
        // does not reach the other pages. A call for a panel that is not selected leaves the modes
        // alone.
        if (Panel && Panel->Selected()) {
            SetScaleAllPages(false);
            SetAngleAllPages(false);
        }
        UpdatePositionEdits();
        UpdateAngleControls();
    };
}

// The timers repeat, so their handlers must stop them first or the work would run again and again.
// Calling start() on a running timer restarts its wait, which merges a burst of changes into one
// update.
void TFrame_FormulPrint::buildTimers()
{
    const auto timer = [this](const char* Name, int Ms) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(Name));
        t->setInterval(Ms);
        t->setSingleShot(false);
        return t;
    };
    Timer1 = timer("Timer1", 1);
    Timer2 = timer("Timer2", 500);
    Timer3 = timer("Timer3", 300);
    Timer4 = timer("Timer4", 300);
    Timer5 = timer("Timer5", 200);
    // The 1 ms delay returns control to the event loop before the second fit, so that pending
    // layout changes can reach the viewport size the fit is computed from.
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        FitSheetToView();
        // RelayoutSheet sets m_layoutPasses to 0, so the first pass after it shows the sheet.
        // Later passes only refit it.
        if (m_layoutPasses++ == 0)
            FormulPrinterSheet1->show();
    });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    connect(Timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });
    connect(Timer4, &QTimer::timeout, this, [this] { Timer4Timer(); });
    connect(Timer5, &QTimer::timeout, this, [this] {
        Timer5->stop();
        UpdatePositionEdits();
        // in the simplified view a fitted sheet stays fitted
        ReapplyEasyFit(Timer5);
    });
}

// The menu bar, the printer with its orientation, the range and the copies.
void TFrame_FormulPrint::buildPrintBars()
{
    // the menu bar first, as the frame has always had it
    QToolBar* tbMenu = AddToolBar("tb_Menu", QStringLiteral("Menu"));
    MainMenu = new QMenuBar(tbMenu);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // Keeps the menu inside the tool bar on platforms that would otherwise move it to a global
    // menu bar.
    MainMenu->setNativeMenuBar(false);
    tbMenu->addWidget(MainMenu);

    QToolBar* tbPrint = AddToolBar("tb_Print", QStringLiteral("Drukuj"));
    label(tbPrint, QStringLiteral("Drukuj: "));
    c_PrinterList = combo(tbPrint, "c_PrinterList");
    c_PrinterList->setMinimumContentsLength(24);
    QAction* param = AddToolAction(tbPrint, "b_PrinterParam", QStringLiteral("Parametry drukarki"), QString(), false, QStyle::SP_FileDialogDetailedView);
    QAction* individual = AddToolAction(tbPrint, "b_IndividualPrinterParam", QStringLiteral("Zapamiętaj parametry dla dokumentu"),
                                        QString(), true, QStyle::SP_DialogSaveButton);
    // the icon alone: with its caption the row had no room for the range and the copies
    if (auto* b = qobject_cast<QToolButton*>(tbPrint->widgetForAction(individual)))
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QAction* print = AddToolAction(tbPrint, "b_Print", QStringLiteral("Drukowanie"), QString(), false, QStyle::SP_DialogApplyButton);
    QAction* portrait = AddToolAction(tbPrint, "b_Portrait", QStringLiteral("Kartka pionowo"), QString(), true);
    QAction* landscape = AddToolAction(tbPrint, "b_Landscape", QStringLiteral("Kartka poziomo"), QString(), true);
    // The group is exclusive: checking one orientation unchecks the other.
    auto* orientation = new QActionGroup(this);
    orientation->addAction(portrait);
    orientation->addAction(landscape);
    portrait->setChecked(true);
    // activated comes from a user's choice and not from setCurrentIndex. Code that sets an index
    // itself must call the handler too, as SetFirstLogPage and the angle menu do.
    connect(c_PrinterList, &QComboBox::activated, this, [this] { c_PrinterListClick(); });
    // triggered, unlike toggled, is not emitted by setChecked. The setters can therefore update
    // both the button and the menu item without calling themselves again.
    connect(individual, &QAction::triggered, this, [this](bool On) { b_IndividualPrinterParamClick(On); });
    connect(param, &QAction::triggered, this, [this] { b_PrinterParamClick(); });
    // An owner that sets OnPrintButton takes over the command completely. b_PrintClick, with its
    // checks and its saving of the profile, then runs only if something else calls it.
    connect(print, &QAction::triggered, this, [this] {
        if (OnPrintButton)
            OnPrintButton();
        else
            b_PrintClick();
    });
    connect(portrait, &QAction::triggered, this, [this] { SetOrientation(0); });
    connect(landscape, &QAction::triggered, this, [this] { SetOrientation(1); });

    QToolBar* tbMinMax = AddToolBar("tb_minmax", QStringLiteral("Drukuj od .. do"));
    label(tbMinMax, QStringLiteral("od: "));
    l_Page = combo(tbMinMax, "l_Page");
    label(tbMinMax, QStringLiteral(" do "));
    l_ToPage = combo(tbMinMax, "l_ToPage");
    connect(l_Page, &QComboBox::activated, this, [this] { l_PageClick(); });
    connect(l_ToPage, &QComboBox::activated, this, [this] { l_ToPageClick(); });

    QToolBar* tbCopies = AddToolBar("tb_Copies", QStringLiteral("Ilość kopii"));
    label(tbCopies, QStringLiteral("ile kopii:"));
    e_Copies = spin(tbCopies, "e_Copies", 1, 1000);
    // valueChanged also fires for values set by code, so a count taken from the printer dialog
    // reaches the second copies box by this path. SetCopies blocks the signals of both boxes,
    // which ends the chain.
    connect(e_Copies, &QSpinBox::valueChanged, this, [this](int N) { SetCopies(N); });
}

// The pages to print, the visible page and the fitting of the view and the pages.
void TFrame_FormulPrint::buildPageBars()
{
    // Starts a new row of tool bars; the placement bars begin another one in the same way.
    ControlBar->addToolBarBreak(Qt::TopToolBarArea);
    QToolBar* tbPages = AddToolBar("tb_Pages", QStringLiteral("Strony dokumentu"));
    label(tbPages, QStringLiteral("Strony: "));
    c_Pages = combo(tbPages, "c_Pages", true);
    c_Pages->setMinimumContentsLength(20);
    c_Pages->setToolTip(PagesTextHint());
    QAction* apply = AddToolAction(tbPages, "b_PagesApply", QStringLiteral("Zastosuj"));
    QAction* make = AddToolAction(tbPages, "b_MakePages", QStringLiteral("Generuj"));
    connect(apply, &QAction::triggered, this, [this] { b_PagesApplyClick(); });
    connect(make, &QAction::triggered, this, [this] { b_MakePagesClick(); });
    // editingFinished comes on Enter and when the box loses focus, so it can follow a click on the
    // apply button. The second call finds the text already applied and does nothing.
    connect(c_Pages->lineEdit(), &QLineEdit::editingFinished, this, [this] { b_PagesApplyClick(); });

    QToolBar* tbPage = AddToolBar("tb_Page", QStringLiteral("Strona widoczna"));
    label(tbPage, QStringLiteral("Pokaż stronę: "));
    c_PagesList = combo(tbPage, "c_PagesList");
    c_PagesList->setMinimumContentsLength(12);
    QAction* wait = AddToolAction(tbPage, "b_WaitPrint", QStringLiteral("S"), QStringLiteral("Włącza oczekiwanie przed wydrukiem wybranej strony"), true);
    connect(c_PagesList, &QComboBox::activated, this, [this] { c_PagesListClick(); });
    // The flag is kept in the record of the log page shown, and UpdateWaitButton reads it back
    // when another page appears. Without such a record the click changes nothing.
    connect(wait, &QAction::triggered, this, [this](bool On) {
        if (TLogPagesRec* rec = FormulPrinterSheet1->LogPages().FindByNumber(FormulPrinterSheet1->CurrentLogPage()))
            rec->WaitBefore = On;
    });

    QToolBar* tbAdjust = AddToolBar("tb_Adjust", QStringLiteral("Wyrównywanie"));
    QAction* toWidth = AddToolAction(tbAdjust, "b_ToWidth", QStringLiteral("do szerokości"), QString(), true);
    QAction* toHeight = AddToolAction(tbAdjust, "b_ToHeight", QStringLiteral("do wysokości"), QString(), true);
    QAction* toWindow = AddToolAction(tbAdjust, "b_SizeToWindow", QStringLiteral("do okna"), QString(), true);
    // An exclusive group for the three ways of fitting the view. The margin commands added below
    // it change the pages themselves and stay outside the group.
    auto* view = new QActionGroup(this);
    for (QAction* a : {toWidth, toHeight, toWindow})
        view->addAction(a);
    connect(toWidth, &QAction::triggered, this, [this] { SetAdjustViewType(1); });
    connect(toHeight, &QAction::triggered, this, [this] { SetAdjustViewType(2); });
    connect(toWindow, &QAction::triggered, this, [this] { SetAdjustViewType(3); });
    tbAdjust->addSeparator();
    QAction* widthToMarg = AddToolAction(tbAdjust, "b_WidthToMarg", QStringLiteral("Szerokość"), QStringLiteral("Dopasuj szerokość do marginesów"));
    QAction* heightToMarg = AddToolAction(tbAdjust, "b_HeightToMarg", QStringLiteral("Wysokość"), QStringLiteral("Dopasuj wysokość do marginesów"));
    QAction* whToMarg = AddToolAction(tbAdjust, "b_WHToMarg", QStringLiteral("Marginesy"), QStringLiteral("Dopasuj do marginesów"));
    QAction* adjAll = AddToolAction(tbAdjust, "b_AdjAllPages", QStringLiteral("Wszystkie"), QStringLiteral("Dopasuj na wszystkich stronach"), true);
    connect(widthToMarg, &QAction::triggered, this, [this] { FitCommand(pad_FitWidth); });
    connect(heightToMarg, &QAction::triggered, this, [this] { FitCommand(pad_FitHeight); });
    connect(whToMarg, &QAction::triggered, this, [this] { FitCommand(pad_Stretch); });
    connect(adjAll, &QAction::triggered, this, [this](bool On) { SetAdjustAllPages(On); });
}

// The scale, position, arrangement and angle of the pages.
void TFrame_FormulPrint::buildPlacementBars()
{
    ControlBar->addToolBarBreak(Qt::TopToolBarArea);
    QToolBar* tbScale = AddToolBar("tb_Scale", QStringLiteral("Skalowanie"));
    label(tbScale, QStringLiteral("Skala: "));
    e_Scale = spin(tbScale, "e_Scale", 10, 1000, QStringLiteral("%"));
    e_Scale->setToolTip(QStringLiteral("Skala strony"));
    e_ScaleHeight = spin(tbScale, "e_ScaleHeight", 10, 1000, QStringLiteral("%"));
    e_ScaleHeight->setToolTip(QStringLiteral("Skala wysokości strony"));
    QAction* b100 = AddToolAction(tbScale, "b_100", QStringLiteral("100%"), QStringLiteral("Rozmiar oryginalny"));
    QAction* scaleAll = AddToolAction(tbScale, "b_ScaleAllPages", QStringLiteral("Wszystkie"), QStringLiteral("Skaluj na wszystkich stronach"), true);
    // A change only starts the timer; the sheet is rescaled when Timer3 fires. Values written
    // while m_scaleLock is raised come from the code and are ignored here.
    connect(e_Scale, &QSpinBox::valueChanged, this, [this] {
        if (m_scaleLock == 0)
            Timer3->start();
    });
    connect(e_ScaleHeight, &QSpinBox::valueChanged, this, [this] {
        if (m_scaleLock == 0)
            Timer4->start();
    });
    // The lock keeps the two setValue calls quiet, and the timers are then started explicitly.
    // That way the command also works when the boxes already read 100 and would emit no change,
    // for instance when they show a rounded 99.8.
    connect(b100, &QAction::triggered, this, [this] {
        ++m_scaleLock;
        e_Scale->setValue(100);
        e_ScaleHeight->setValue(100);
        --m_scaleLock;
        Timer3->start();
        Timer4->start();
    });
    connect(scaleAll, &QAction::triggered, this, [this](bool On) { SetScaleAllPages(On); });

    QToolBar* tbPagePos = AddToolBar("tb_PagePos", QStringLiteral("Pozycja"));
    const auto position = [&](const char* Name, const QString& Caption) {
        label(tbPagePos, Caption);
        TSpinFloatEdit* e = NewPositionEdit(tbPagePos, Name);
        e->OnChange = [this](TSpinFloatEdit*) { e_PagePosChange(); };
        tbPagePos->addWidget(e);
        return e;
    };
    e_PageLeft = position("e_PageLeft", QStringLiteral("X: "));
    e_PageTop = position("e_PageTop", QStringLiteral(" Y: "));

    QToolBar* tbArrange = AddToolBar("tb_Arrange", QStringLiteral("Układanie"));
    // One number serves both directions: ArrangeCommand passes it as columns for left to right and
    // as rows for top to bottom.
    e_ColsRows = spin(tbArrange, "e_ColsRows", 2, 128);
    e_ColsRows->setValue(2);
    e_ColsRows->setToolTip(QStringLiteral("Maksymalna ilość kolumn (układ od lewej do prawej)\nlub rzędów (układ od góry do dołu)"));
    QAction* leftToRight = AddToolAction(tbArrange, "b_LeftToRight", QStringLiteral("Poziomo"), QStringLiteral("Układ od lewej do prawej"));
    QAction* upToDown = AddToolAction(tbArrange, "b_UpToDown", QStringLiteral("Pionowo"), QStringLiteral("Układ od góry do dołu"));
    QAction* toLeftTop = AddToolAction(tbArrange, "b_ToLeftTop", QStringLiteral("Lewo"), QStringLiteral("Do lewego górnego rogu"));
    QAction* toRightTop = AddToolAction(tbArrange, "b_ToRightTop", QStringLiteral("Prawo"), QStringLiteral("Do prawego górnego rogu"));
    QAction* allCalc = AddToolAction(tbArrange, "b_AllCalcPos", QStringLiteral("Wszystkie"), QStringLiteral("Układaj na wszystkich stronach"), true);
    connect(leftToRight, &QAction::triggered, this, [this] { ArrangeCommand(pad_ArrangeLeftToRight); });
    connect(upToDown, &QAction::triggered, this, [this] { ArrangeCommand(pad_ArrangeTopToBottom); });
    connect(toLeftTop, &QAction::triggered, this, [this] { ArrangeCommand(pad_AlignLeft); });
    connect(toRightTop, &QAction::triggered, this, [this] { ArrangeCommand(pad_AlignRight); });
    connect(allCalc, &QAction::triggered, this, [this](bool On) { SetArrangeAllPages(On); });

    QToolBar* tbAngle = AddToolBar("tb_PageAngle", QStringLiteral("Obracanie"));
    QAction* rotate = AddToolAction(tbAngle, "b_RotateLeft", QStringLiteral("Obróć"), QStringLiteral("Obraca wszystkie strony w lewo"), false,
                                    QStyle::SP_BrowserReload);
    label(tbAngle, QStringLiteral("Kąt: "));
    l_PageAngle = combo(tbAngle, "l_PageAngle");
    // The position in this list is the angle divided by 90, so index 3 means 270.
    // l_PageAngleClick, UpdateAngleControls and the angle menu depend on this order.
    l_PageAngle->addItems({QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("270")});
    QAction* angleAll = AddToolAction(tbAngle, "b_AllPagesAngle", QStringLiteral("Wszystkie"), QStringLiteral("Obracaj wszystkie strony"), true);
    // Turns the pages by a further 90 degrees whatever the all-pages mode says. The sheet is laid
    // out again before the angle list is read back from it.
    connect(rotate, &QAction::triggered, this, [this] {
        FormulPrinterSheet1->RotatePages(true, 0, 90);
        RelayoutSheet();
        UpdateAngleControls();
    });
    connect(l_PageAngle, &QComboBox::activated, this, [this] { l_PageAngleClick(); });
    connect(angleAll, &QAction::triggered, this, [this](bool On) { SetAngleAllPages(On); });
}

// The menu bar: each item does what its tool-bar twin does (or shows that tool bar); the checks
// follow the frame's state through the setters.
void TFrame_FormulPrint::buildMenu()
{
    // With a Twin, the item triggers the tool-bar action, so the work is connected in one place
    // only. The twin is looked up at once and must already exist.
    const auto item = [this](QMenu* Menu, const char* Name, const QString& Caption, const char* Twin = nullptr) {
        QAction* a = Menu->addAction(Caption);
        a->setObjectName(QString::fromLatin1(Name));
        if (Twin)
            connect(a, &QAction::triggered, Item(QString::fromLatin1(Twin)), &QAction::trigger);
        return a;
    };
    const auto showBar = [this, &item](QMenu* Menu, const char* Name, const QString& Caption, const char* Bar) {
        QAction* a = item(Menu, Name, Caption);
        // The lambda keeps the pointer Bar and not a copy of the text, so callers must pass a
        // string literal or something else that lives as long as the menu.
        connect(a, &QAction::triggered, this, [this, Bar] {
            if (auto* bar = ControlBar->findChild<QToolBar*>(QString::fromLatin1(Bar)))
                ControlBarManager->ShowToolBarWindow(bar);
        });
        return a;
    };
    // The setter receives the new state and sets the check on both the menu item and its tool
    // button, so either one can start the change and they stay equal.
    const auto check = [this, &item](QMenu* Menu, const char* Name, const QString& Caption, void (TFrame_FormulPrint::*Set)(bool)) {
        QAction* a = item(Menu, Name, Caption);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, Set](bool On) { (this->*Set)(On); });
        return a;
    };

    QMenu* prints = MainMenu->addMenu(QStringLiteral("Drukowanie"));
    prints->setObjectName(QStringLiteral("m_Prints"));
    QAction* mPrint = item(prints, "m_Print", QStringLiteral("Drukuj"), "b_Print");
    mPrint->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    mPrint->setShortcutContext(Qt::WidgetShortcut);  // the window handles Ctrl+P itself
    prints->addSeparator();
    showBar(prints, "m_Copies", QStringLiteral("Ilość kopii"), "tb_Copies");
    showBar(prints, "m_PrinterSelect", QStringLiteral("Wybór drukarki"), "tb_Print");
    item(prints, "m_PrinterParam", QStringLiteral("Parametry drukarki"), "b_PrinterParam");
    check(prints, "m_IndividualPrinterParam", QStringLiteral("Ustawienia drukarki tylko dla formularza"),
          &TFrame_FormulPrint::b_IndividualPrinterParamClick);
    prints->addSeparator();
    showBar(prints, "m_PagePos", QStringLiteral("Pozycjonowanie"), "tb_PagePos");
    showBar(prints, "m_Scale", QStringLiteral("Skalowanie"), "tb_Scale");
    QMenu* adjust = prints->addMenu(QStringLiteral("Dopasowywanie"));
    adjust->setObjectName(QStringLiteral("m_Adjust"));
    showBar(adjust, "m_OpenTb_Adjust", QStringLiteral("Otwórz pasek narzędziowy.."), "tb_Adjust");
    adjust->addSeparator();
    item(adjust, "m_WidthToMarg", QStringLiteral("Dopasuj szerokość do marginesów"), "b_WidthToMarg");
    item(adjust, "m_HeightToMarg", QStringLiteral("Dopasuj wysokość do marginesów"), "b_HeightToMarg");
    item(adjust, "m_WHToMarg", QStringLiteral("Dopasuj do marginesów"), "b_WHToMarg");
    check(adjust, "m_AdjAllPages", QStringLiteral("Dopasowuj wszystkie strony"), &TFrame_FormulPrint::SetAdjustAllPages);
    QMenu* arrange = prints->addMenu(QStringLiteral("Układanie"));
    arrange->setObjectName(QStringLiteral("m_Arrange"));
    item(arrange, "m_LeftToRight", QStringLiteral("Od lewej do prawej"), "b_LeftToRight");
    item(arrange, "m_UpToDown", QStringLiteral("Od góry do dołu"), "b_UpToDown");
    item(arrange, "m_ToLeftTop", QStringLiteral("Do lewego górnego rogu"), "b_ToLeftTop");
    item(arrange, "m_ToRightTop", QStringLiteral("Do prawego górnego rogu"), "b_ToRightTop");
    showBar(arrange, "m_ColsRows", QStringLiteral("Ilość rzędów / kolumn"), "tb_Arrange");
    check(arrange, "m_AllCalcPos", QStringLiteral("Układaj wszystkie strony"), &TFrame_FormulPrint::SetArrangeAllPages);
    QMenu* rotateMenu = prints->addMenu(QStringLiteral("Obracanie"));
    rotateMenu->setObjectName(QStringLiteral("m_Rotate"));
    item(rotateMenu, "m_RotateLeft", QStringLiteral("Obróć w lewo"), "b_RotateLeft");
    for (int i = 0; i < 4; ++i) {
        QAction* a = rotateMenu->addAction(QStringLiteral("Kąt %1").arg(i * 90));
        a->setObjectName(QStringLiteral("m_PageAngle%1").arg(i * 90));
        // Setting the index does not emit activated, so the handler is called directly. Item i
        // stands for i * 90 degrees, as in the list.
        connect(a, &QAction::triggered, this, [this, i] {
            l_PageAngle->setCurrentIndex(i);
            l_PageAngleClick();
        });
    }
    check(rotateMenu, "m_AllPagesAngle", QStringLiteral("Obracaj wszystkie strony"), &TFrame_FormulPrint::SetAngleAllPages);

    QMenu* viewMenu = MainMenu->addMenu(QStringLiteral("Widok"));
    viewMenu->setObjectName(QStringLiteral("m_View"));
    QAction* mEasy = viewMenu->addAction(QStringLiteral("Uproszczony"));
    mEasy->setObjectName(QStringLiteral("m_Easy"));
    connect(mEasy, &QAction::triggered, this, [this] { SetEasyView(true); });
    QMenu* bars = viewMenu->addMenu(QStringLiteral("Paski narzędziowe"));
    bars->setObjectName(QStringLiteral("m_Toolbars"));
    ControlBarManager->BuildMenu(bars);
    // A second exclusive group, for the menu. Each item triggers its tool-bar twin, and
    // SetAdjustViewType then checks the matching entry in both groups.
    auto* fit = new QActionGroup(this);
    for (auto [name, caption, twin] : {std::tuple("m_ToWidth", "Do szerokości", "b_ToWidth"),
                                       std::tuple("m_ToHeight", "Do wysokości", "b_ToHeight"),
                                       std::tuple("m_SizeToWindow", "Do okna", "b_SizeToWindow")}) {
        QAction* a = item(viewMenu, name, QString::fromUtf8(caption), twin);
        a->setCheckable(true);
        fit->addAction(a);
    }
    showBar(viewMenu, "m_Page", QStringLiteral("Pokaż stronę"), "tb_Page");
}

// An edit for millimetres with one decimal, which matches positions kept in tenths of a
// millimetre. The caller has to place the widget in a layout or tool bar and connect OnChange.
TSpinFloatEdit* TFrame_FormulPrint::NewPositionEdit(QWidget* Parent, const char* Name)
{
    auto* e = new TSpinFloatEdit(Parent);
    e->setObjectName(QString::fromLatin1(Name));
    e->SetMin(-10000);
    e->SetMax(10000);
    e->SetDecimal(1);
    e->Increment = 0.5L;
    e->SetSuffix(QStringLiteral("mm"));
    e->setMinimumWidth(80);
    return e;
}

// A family or size that is missing, empty or not above zero leaves that part of the current font
// unchanged. Setting the font on the frame passes it on to child widgets that have none of their
// own.
void TFrame_FormulPrint::ApplyFontParams()
{
    const QVariant name = ApliParams()->GetParam(QStringLiteral("FontName"));
    const QVariant size = ApliParams()->GetParam(QStringLiteral("FontSize"));
    QFont f = font();
    if (name.isValid() && !name.toString().isEmpty())
        f.setFamily(name.toString());
    if (size.isValid() && size.toInt() > 0)
        f.setPointSize(size.toInt());
    setFont(f);
}

// ---- document ----------------------------------------------------------------------------------------

TFormulData* TFrame_FormulPrint::FormulData() const
{
    // The sheet holds the document pointer and the frame asks it each time, so the two cannot show
    // different documents.
    return FormulPrinterSheet1->FormulData();
}

// Setting the document already shown does nothing, so its unsaved settings are not reset. For
// another one the sheet is switched first, because the lists, page texts and fits below are all
// taken from it; null is accepted and skips the stored settings.
void TFrame_FormulPrint::SetFormulData(TFormulData* Document)
{
    if (Document == FormulData())
        return;
    FormulPrinterSheet1->SetFormulData(Document);
    // the layers and corrections of this document before its stored settings are read
    LoadCorrections();
    FillLayerLists();
    FormulPrinterSheet1->SetPagesText(QString());
    // New sheets get a default fit before stored settings are read, so that a profile can still
    // replace it.
    FitNewSheets();
    FillPageRangeLists();
    c_Pages->setEditText(FormulPrinterSheet1->GetPagesText());
    Timer2->stop();
    ResetView();
    FormulPrinterSheet1->ApplyScale(true);
    // Cleared before the stored settings are applied and tested at the end, to tell whether a
    // profile was read for this document and not for the previous one.
    m_settingsRead = false;
    if (Document)
        ApplyStoredSettings();
    // Filled a second time, because the stored settings applied above may have changed what the
    // lists should show.
    FillLayerLists();
    FillCorrectionLists();
    c_LayersChange(this);
    c_CorrectsClick(this);
    UpdatePositionEdits();
    UpdateAngleControls();
    SyncEasyPanel(true);
    // no profile read (none stored yet): the settings as the document opens are the ones to
    // compare with, so that only what the user changes is asked about
    if (Document && !m_settingsRead)
        MarkSettingsSaved(false);
}

// ---- printer -------------------------------------------------------------------------------------------

void TFrame_FormulPrint::RefreshPrinterList()
{
    // The names are remembered so that PrinterSettingChanged can compare them with a later list
    // and return quickly when nothing changed.
    m_knownPrinters = PlatformPrinters::Names();
    // Clearing and refilling would otherwise send index changes for choices the user did not make.
    const QSignalBlocker block(c_PrinterList);
    c_PrinterList->clear();
    c_PrinterList->addItems(m_knownPrinters);
    // findText gives -1 for a printer that is not listed. The list then shows no choice, which is
    // when the placeholder text set below becomes visible.
    c_PrinterList->setCurrentIndex(c_PrinterList->findText(m_printerName));
    const QSignalBlocker block2(c_PrinterList2);
    c_PrinterList2->clear();
    c_PrinterList2->addItems(m_knownPrinters);
    c_PrinterList2->setCurrentIndex(c_PrinterList->currentIndex());
    // both lists say it while no printer is chosen
    const bool answered = PlatformPrinters::ServerAnswered();
    for (QComboBox* list : {c_PrinterList, c_PrinterList2}) {
        list->setPlaceholderText(answered ? QString() : QStringLiteral("Serwer wydruku nie odpowiada"));
        list->setToolTip(answered ? QString() : PrintServerSilentText());
    }
}

void TFrame_FormulPrint::c_PrinterListClick()
{
    const QString name = c_PrinterList->currentText();
    // Choosing the current printer again is ignored while its settings are held. Without them it
    // goes on, which is how a printer that did not respond is asked again.
    if (name.isEmpty() || (name == m_printerName && m_deviceMode))
        return;
    // Changed settings on the printer left: stored, dropped, or that printer stays. With no
    // printer left (none was current, or it gave no settings) there is nothing to keep them
    // under: they go along to the printer chosen, still to be asked about when kept nowhere.
    const bool leaving = m_deviceMode != nullptr;
    const bool unasked = !leaving && m_settingMan && m_settingMan->SettingsChanged();
    // Answer 1 keeps the old printer and 2 stores its settings before the change; any other answer
    // goes on without storing. With no printer being left the question is skipped and 0 is used.
    switch (leaving ? QuerySaveProfile() : 0) {
    case 1: {
        // The list already shows the refused choice, so both lists are put back to the printer
        // kept. Nothing else has been changed yet.
        const QSignalBlocker block(c_PrinterList), block2(c_PrinterList2);
        c_PrinterList->setCurrentIndex(c_PrinterList->findText(m_printerName));
        c_PrinterList2->setCurrentIndex(c_PrinterList2->findText(m_printerName));
        return;
    }
    case 2:
        StoreProfile();
        break;
    }
    // The platform's current printer is set first, because SyncWithCurrentPrinter takes the name
    // from there. ApplyPrinterChange then needs the new m_printerName.
    PlatformPrinters::SetCurrent(name);
    SyncWithCurrentPrinter();
    ApplyPrinterChange();
    // without a profile nothing was read for the printer chosen: what it shows now is
    // unchanged, unless it was changed before and never asked about
    if (m_settingMan && m_settingMan->ProfileId.isEmpty() && !unasked)
        MarkSettingsSaved(false);
}

void TFrame_FormulPrint::ApplyPrinterChange()
{
    // Needs m_printerName to be up to date, so it is called after SyncWithCurrentPrinter. When the
    // settings manager already has this name nothing is reloaded, and settings changed on the
    // screen survive.
    if (!m_settingMan || m_printerName.isEmpty() || m_printerName == m_settingMan->PrinterName)
        return;
    // the profile keeps its settings per printer: those of the printer now current
    m_settingMan->PrinterName = m_printerName;
    // With no profile there is nothing to reload: the settings shown stay, now under the new
    // printer's name.
    if (!m_settingMan->ProfileId.isEmpty())
        ReloadPrintSettings();
}

// Keeps the copies boxes of both views equal. Both are blocked, since either one changing could
// call back here; they clamp N to their own ranges.
void TFrame_FormulPrint::SetCopies(int N)
{
    const QSignalBlocker b1(e_Copies), b2(e_Copies2);
    e_Copies->setValue(N);
    e_Copies2->setValue(N);
}

// Reached from the tool button and from the menu, so both checks are set whichever was used.
// Without a settings manager only the checks change.
void TFrame_FormulPrint::b_IndividualPrinterParamClick(bool On)
{
    Item(QStringLiteral("b_IndividualPrinterParam"))->setChecked(On);
    Item(QStringLiteral("m_IndividualPrinterParam"))->setChecked(On);
    if (!m_settingMan)
        return;
    // Set before loading, because this flag selects which stored printer settings are meant. The
    // loaded settings are then applied and the sheet is laid out on the resulting paper.
    m_settingMan->PerFormDevMode = On;
    // the printer's settings kept for this form (or, without them, the profile's)
    m_settingMan->LoadDevModeHex();
    ApplyStoredDevMode();
    RelayoutSheet();
}

// Takes name and settings afresh from the platform, replacing m_deviceMode; settings changed only
// in the old object are lost. Callers that care therefore ask about saving first. The frame's
// orientation is carried over to the new printer.
void TFrame_FormulPrint::SyncWithCurrentPrinter()
{
    m_printerName = PlatformPrinters::CurrentName();
    m_deviceMode = PlatformPrinters::CreateDeviceMode(m_printerName);
    if (m_deviceMode)
        m_deviceMode->Device().setPageOrientation(m_orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // a printer out of reach while the print server does not answer: both lists say so (and it
    // is asked again when chosen again)
    const bool silent = !m_deviceMode && !m_printerName.isEmpty() && !PlatformPrinters::ServerAnswered();
    // Index -1 makes the placeholder visible, so the message stands where the printer name would
    // be. Signals are blocked because this is no choice by the user.
    for (QComboBox* list : {c_PrinterList, c_PrinterList2}) {
        const QSignalBlocker block(list);
        list->setCurrentIndex(silent ? -1 : list->findText(m_printerName));
        if (silent) {
            list->setPlaceholderText(QStringLiteral("Serwer wydruku nie odpowiada"));
            list->setToolTip(PrintServerBusyText(m_printerName));
        }
    }
    // Runs for a missing printer too. The sheet then gets the substitute paper, so the document
    // can still be viewed and arranged.
    applyMetrics();
    RelayoutSheet();
    FormulPrinterSheet1->ApplyScale(true);
}

// The sheet gets its paper here, from the printer settings held or from the substitute. Call it
// after changing page size or orientation in m_deviceMode, or the sheet keeps the old measures.
void TFrame_FormulPrint::applyMetrics()
{
    FormulPrinterSheet1->SetPrinterMetrics(m_deviceMode ? PrinterMetricsOf(*m_deviceMode) : noPrinterMetrics(m_orientation));
}

void TFrame_FormulPrint::SetOrientation(int Orientation)
{
    // Only 1 means landscape; another value such as 2 or -1 becomes 0, portrait. The buttons of
    // both views are then set from the corrected value.
    m_orientation = Orientation == 1 ? 1 : 0;
    Item(QStringLiteral("b_Portrait"))->setChecked(m_orientation == 0);
    Item(QStringLiteral("b_Landscape"))->setChecked(m_orientation == 1);
    b_Portrait2->setChecked(m_orientation == 0);
    b_Landscape2->setChecked(m_orientation == 1);
    // The device is turned before applyMetrics, which reads the paper from it. In the other order
    // the sheet would be laid out with the previous orientation.
    if (m_deviceMode)
        m_deviceMode->Device().setPageOrientation(m_orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    applyMetrics();
    FormulPrinterSheet1->LayoutLogPage(true, 0);
    RelayoutSheet();
}

// After true, m_deviceMode is not null and callers may dereference it. With Interactive false no
// message or dialog is shown and a missing printer simply gives false.
bool TFrame_FormulPrint::EnsurePrinterReady(bool Interactive)
{
    if (m_deviceMode)
        return true;
    if (!Interactive)
        return false;
    // (one question to the print server: a second may wait on it again)
    const bool none = PlatformPrinters::Names().isEmpty();
    if (!PlatformPrinters::ServerAnswered()) {
        // (the printers listed before it stopped answering are out of reach too)
        ShowMessageBox(none ? PrintServerSilentText() : PrintServerBusyText(m_printerName), QStringLiteral("UWAGA!"),
                       MB::OK | MB::ICONWARNING);
        return false;
    }
    if (none) {
        ShowMessageBox(QStringLiteral("W systemie nie ma żadnej drukarki. Dodaj drukarkę w ustawieniach systemu albo zapisz "
                                      "formularz w pliku PDF (Plik, Eksportuj, Do PDF)."),
                       QStringLiteral("UWAGA!"), MB::OK | MB::ICONWARNING);
        return false;
    }
    // a cancelled choice ends the command
    if (!SelectPrinterDialog())
        return false;
    // The dialog may have changed which printer is current, so the lists are refilled first and
    // then the name, settings and paper are read anew.
    RefreshPrinterList();
    SyncWithCurrentPrinter();
    // The profile follows the printer chosen, so what is shown is stored under that printer
    // and not under the one that gave no settings. It keeps what is shown: the user may have
    // set it since, and with no printer there was nothing to compare it with.
    if (m_deviceMode && m_settingMan)
        m_settingMan->PrinterName = m_printerName;
    // another printable area: a fitted simplified view is fitted to it
    if (m_deviceMode)
        ReapplyEasyFit();
    if (!m_deviceMode)
        ShowMessageBox(PlatformPrinters::ServerAnswered()
                           ? QStringLiteral("Drukarka \"%1\" nie podaje swoich ustawień. Wybierz inną drukarkę.").arg(m_printerName)
                           : PrintServerBusyText(m_printerName),
                       QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
    // A printer was chosen, but it may still have given no settings. The result therefore depends
    // on the settings and not on the accepted dialog.
    return m_deviceMode != nullptr;
}

void TFrame_FormulPrint::b_PrinterParamClick()
{
    if (!EnsurePrinterReady(true))
        return;
    // the dialog works on a copy: until a printer switched to inside it has been asked about,
    // the settings shown stay those of the printer left
    std::unique_ptr<TPrinterDevice> chosen = CreatePrintPrinter();
    // A printer that gives no copy of its settings has no dialog either, so both failures are
    // handled by the one check below.
    const std::unique_ptr<QDialog> dialog = chosen ? PrintSupport::CreatePrintDialog(*chosen, this) : nullptr;
    if (!dialog) {
        // the printer's settings or its dialog need the print server, which does not answer now
        if (!PlatformPrinters::ServerAnswered())
            ShowMessageBox(PrintServerBusyText(m_printerName), QStringLiteral("UWAGA!"), MB::OK | MB::ICONWARNING);
        return;
    }
    // Cancelling drops the copy, and the settings shown stay as they were.
    if (RunDialog(*dialog) != QDialog::Accepted)
        return;
    const QString left = m_printerName;
    const QString picked = chosen->PrinterName();
    // The printer picked becomes current only while it is still listed; it may have disappeared
    // while the dialog was open.
    if (!picked.isEmpty() && picked != left && PlatformPrinters::Names().contains(picked))
        PlatformPrinters::SetCurrent(picked);
    // Compares the platform's current printer with the one left, so it also covers a switch made
    // by some other path than the line above.
    if (PlatformPrinters::CurrentName() != left) {
        // switched printers inside the dialog: changed settings asked about, as in the list
        switch (QuerySaveProfile()) {
        case 1:
            // The switch is undone and the dialog's choices are dropped. The frame itself has not
            // been synchronised yet, so it needs no repair.
            PlatformPrinters::SetCurrent(left);
            return;
        case 2:
            StoreProfile();
            break;
        }
        SyncWithCurrentPrinter();
        ApplyPrinterChange();
        // The new printer gave no settings, so there is no device to receive the dialog's choices.
        if (!m_deviceMode)
            return;
    }
    // the dialog's choices on the printer now current
    TPrinterDevice& p = *m_deviceMode;
    // The reference p is bound after the possible switch, because SyncWithCurrentPrinter replaces
    // the object behind m_deviceMode and an earlier reference would dangle.
    p.Device().setPageSize(chosen->Device().pageLayout().pageSize());
    p.Device().setPageOrientation(chosen->Device().pageLayout().orientation());
    p.TakeJobSettings(*chosen);
    // Read back from the device and not from the dialog, so the buttons show what the printer
    // settings hold after the transfer.
    m_orientation = p.Device().pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    Item(QStringLiteral("b_Portrait"))->setChecked(m_orientation == 0);
    Item(QStringLiteral("b_Landscape"))->setChecked(m_orientation == 1);
    // Clamped to the range of the box: 0 becomes 1 and 5000 becomes 1000. Its valueChanged signal
    // passes the number on to the second copies box.
    e_Copies->setValue(std::clamp(p.CopyCount(), 1, 1000));
    applyMetrics();
    RelayoutSheet();
    FormulPrinterSheet1->ApplyScale(true);
    ResetView();
    SyncEasyPanel(false);
    ReapplyEasyFit();
}

// Handles a changed list of printers. The work is done when names differ; a printer that vanished
// is replaced by the current one, while a mere addition leaves the printer in use alone.
void TFrame_FormulPrint::PrinterSettingChanged()
{
    // the question below waits in an event loop in which the poll goes on
    if (m_printerQuery)
        return;
    const QStringList names = PlatformPrinters::Names();
    // the lists say whether the server answered (RefreshPrinterList)
    if (names == m_knownPrinters)
        return;
    const QString left = m_printerName;
    const bool gone = !left.isEmpty() && !names.contains(left);
    if (gone && m_deviceMode) {
        // the printer shown was removed: its changed settings stored under it or dropped, before
        // those of the printer that takes its place are loaded
        m_printerQuery = true;
        // Only answer 2 has an effect here. The printer is gone in any case, so an answer cannot
        // keep it, and the settings are either stored or dropped.
        const int answer = QuerySaveProfile(false);
        m_printerQuery = false;
        if (answer == 2)
            StoreProfile();
    }
    // Also updates m_knownPrinters, so the same change is not handled again at the next call.
    RefreshPrinterList();
    // With no settings held, any change in the list is a reason to ask the current printer again.
    if (gone || !m_deviceMode)
        SyncWithCurrentPrinter();
    // The profile is reloaded when one printer has taken the place of another. If there was none
    // before, the settings on the screen are left as they are.
    if (!left.isEmpty() && m_printerName != left) {
        ApplyPrinterChange();
        ReapplyEasyFit();
    }
}

// Returns a new device owned by the caller, or null when no settings are held or the printer
// cannot be opened. Changes to it do not reach m_deviceMode, so a dialog or a job can alter it
// freely.
std::unique_ptr<TPrinterDevice> TFrame_FormulPrint::CreatePrintPrinter() const
{
    if (!m_deviceMode)
        return nullptr;
    auto printer = PlatformPrinters::CreateDeviceMode(m_printerName);
    if (!printer)
        return nullptr;
    // its own copy of the settings shown
    printer->Device().setPageLayout(m_deviceMode->Device().pageLayout());
    printer->TakeJobSettings(*m_deviceMode);
    return printer;
}

int TFrame_FormulPrint::Copies() const
{
    return std::max(e_Copies->value(), 1);
}

void TFrame_FormulPrint::b_PrintClick()
{
    // pages typed and not yet taken (a tool button takes no focus from the box) are taken
    // first: a text that does not read prints nothing
    if (!b_PagesApplyClick() || !EnsurePrinterReady(true))
        return;
    // Written to m_deviceMode before the profile is saved and the job starts, because
    // CreatePrintPrinter copies its job settings from there. EnsurePrinterReady has just made sure
    // that the pointer is not null.
    m_deviceMode->SetCopyCount(Copies());
    SaveProfile();
    // An EQelError ends the command with its message. Other exceptions are not caught here.
    try {
        m_run->StartPrint();
    } catch (const EQelError& e) {
        ShowMessageBox(e.message(), QStringLiteral("UWAGA!"), MB::OK | MB::ICONERROR);
    }
}

bool TFrame_FormulPrint::QueryStopPrinting()
{
    return m_run->QueryStopPrinting();
}

// ---- view ------------------------------------------------------------------------------------------------

void TFrame_FormulPrint::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    PanelSheetResize();
}

void TFrame_FormulPrint::SetAdjustViewType(int Type)
{
    // Types run from 1 to 3 and index the arrays below as Type - 1; anything else is ignored and
    // the present fit stays.
    if (Type < 1 || Type > 3)
        return;
    m_viewFitType = Type;
    const char* buttons[] = {"b_ToWidth", "b_ToHeight", "b_SizeToWindow"};
    const char* items[] = {"m_ToWidth", "m_ToHeight", "m_SizeToWindow"};
    Item(QString::fromLatin1(buttons[Type - 1]))->setChecked(true);
    if (QAction* m = Item(QString::fromLatin1(items[Type - 1])))
        m->setChecked(true);
    PanelSheetResize();
}

void TFrame_FormulPrint::PanelSheetResize()
{
    // Fitting changes widget sizes, which can lead back here. One nested call is let through:
    // depth 0 enters and makes it 1, a call from within makes it 2, and a third returns at once.
    if (m_resizeDepth > 1)
        return;
    ++m_resizeDepth;
    FitSheetToView();
    --m_resizeDepth;
}

// For a view of 800 x 600, type 1 offers the sheet 800 x 0, type 2 offers 6000 x 600 and type 3
// offers 800 x 600. The height of 0 leaves the width to decide; the tenfold width leaves the
// height to decide for ordinary paper.
void TFrame_FormulPrint::FitSheetToView()
{
    const QSize view = ScrollSheet->viewport()->size() - QSize(8, 8);
    QSize available = view;
    if (m_viewFitType == 1)
        available.setHeight(0);
    else if (m_viewFitType == 2)
        available.setWidth(view.height() * 10);
    FormulPrinterSheet1->FitSheetToPaper(available);
    // The minimum size follows the sheet plus the same 8 pixels, so a sheet larger than the view
    // can be scrolled to its edges. Centring comes last, since it needs the final size.
    PanelSheet->setMinimumSize(FormulPrinterSheet1->size() + QSize(8, 8));
    CenterSheet();
}

void TFrame_FormulPrint::CenterSheet()
{
    const QSize free = PanelSheet->size() - FormulPrinterSheet1->size();
    // Spare space is halved: 40 free pixels put the sheet at 20. When the sheet is larger the
    // difference is negative, and 0 keeps its top left corner reachable.
    FormulPrinterSheet1->move(std::max(free.width() / 2, 0), std::max(free.height() / 2, 0));
}

// Fits twice, once now and once from Timer1 after the event loop has run. Resetting the pass
// counter makes that later pass show the sheet.
void TFrame_FormulPrint::RelayoutSheet()
{
    m_layoutPasses = 0;
    Timer1->start();
    FitSheetToView();
}

void TFrame_FormulPrint::ResetView()
{
    PanelSheetResize();
    FormulPrinterSheet1->SetCurrentLogPage(0);
    // Takes the page from the entry selected in c_PagesList and refreshes the scale, position and
    // angle controls for it. An empty list leaves those controls alone.
    c_PagesListClick();
}

// ---- range and the sheet shown --------------------------------------------------------------------------

void TFrame_FormulPrint::FillPageRangeLists()
{
    // Three log pages give the entries 1 to 3 with the range from 1 to 3. With none, count - 1 is
    // -1, so both lists end without a choice.
    const int count = FormulPrinterSheet1->LogPageCount();
    const QSignalBlocker b1(l_Page), b2(l_ToPage);
    l_Page->clear();
    l_ToPage->clear();
    for (int i = 1; i <= count; ++i) {
        l_Page->addItem(QString::number(i));
        l_ToPage->addItem(QString::number(i));
    }
    l_Page->setCurrentIndex(count > 0 ? 0 : -1);
    l_ToPage->setCurrentIndex(count - 1);
    MarkPartialRange();
    syncEasyRange();
}

// Colours an end of the range red when it leaves pages out. With five pages, from 2 marks the
// first list and to 4 the second. Empty lists stay plain, since neither -1 > 0 nor -1 < -1 holds.
void TFrame_FormulPrint::MarkPartialRange()
{
    const auto mark = [](QComboBox* C, bool Red) {
        QPalette p = C->palette();
        p.setColor(QPalette::Base, Red ? QColor(Qt::red) : C->style()->standardPalette().color(QPalette::Base));
        C->setPalette(p);
        C->setProperty("partial", Red);
    };
    mark(l_Page, l_Page->currentIndex() > 0);
    mark(l_ToPage, l_ToPage->currentIndex() < l_ToPage->count() - 1);
}

void TFrame_FormulPrint::l_PageClick()
{
    // The range never runs backwards: choosing from 5 while the end is 3 moves the end to 5.
    if (l_ToPage->currentIndex() < l_Page->currentIndex())
        l_ToPage->setCurrentIndex(l_Page->currentIndex());
    MarkPartialRange();
    // Both lists hold one entry per log page in the same order, so the index carries over and the
    // sheet shows the first page to be printed.
    if (l_Page->currentIndex() >= 0 && l_Page->currentIndex() < c_PagesList->count()) {
        c_PagesList->setCurrentIndex(l_Page->currentIndex());
        c_PagesListClick();
    }
}

void TFrame_FormulPrint::l_ToPageClick()
{
    // The mirror case: choosing to 2 while the start is 4 moves the start to 2. l_PageClick then
    // finds the ends equal, so it does not move the end again.
    if (l_ToPage->currentIndex() < l_Page->currentIndex()) {
        l_Page->setCurrentIndex(l_ToPage->currentIndex());
        l_PageClick();
    }
    MarkPartialRange();
}

int TFrame_FormulPrint::FirstLogPage() const
{
    // Log pages are numbered from 1, so index 0 is page 1. With nothing chosen the result is 0.
    return l_Page->currentIndex() + 1;
}

int TFrame_FormulPrint::LastLogPage() const
{
    return l_ToPage->currentIndex() + 1;
}

void TFrame_FormulPrint::SetFirstLogPage(int N)
{
    // A number past the last page is ignored, and 0 or less means the first page. The handler is
    // called directly because setCurrentIndex does not emit activated.
    if (N > l_Page->count())
        return;
    l_Page->setCurrentIndex(N <= 0 ? 0 : N - 1);
    l_PageClick();
}

void TFrame_FormulPrint::SetLastLogPage(int N)
{
    // Here 0 or less means the last page: with five pages, 0 gives 5, 3 gives 3, and 6 changes
    // nothing.
    if (N > l_ToPage->count())
        return;
    l_ToPage->setCurrentIndex(N <= 0 ? l_ToPage->count() - 1 : N - 1);
    l_ToPageClick();
}

void TFrame_FormulPrint::FillVisiblePageList()
{
    const QSignalBlocker block(c_PagesList);
    c_PagesList->clear();
    TLogPagesList& list = FormulPrinterSheet1->LogPages();
    for (int i = 0; i < list.Count(); ++i) {
        const TLogPagesRec* r = list.GetItem(i);
        // The page number is stored as item data, and c_PagesListClick reads it from there. The
        // visible text can change without affecting the choice.
        c_PagesList->addItem(QStringLiteral("%1 - [%2]").arg(r->Number).arg(FormulPrinterSheet1->GetLogPagePagesText(*r)), r->Number);
    }
    c_PagesList->setCurrentIndex(list.Count() > 0 ? 0 : -1);
}

void TFrame_FormulPrint::c_PagesListClick()
{
    if (c_PagesList->currentIndex() < 0)
        return;
    // The sheet must change page first, because the three updates below read the scale, position
    // and angle from it.
    FormulPrinterSheet1->SetCurrentLogPage(c_PagesList->currentData().toInt());
    UpdateScaleEdits();
    UpdatePositionEdits();
    UpdateAngleControls();
}

void TFrame_FormulPrint::UpdateWaitButton()
{
    const TLogPagesRec* rec = FormulPrinterSheet1->LogPages().FindByNumber(FormulPrinterSheet1->CurrentLogPage());
    // A page without a record shows the button unchecked. setChecked does not emit triggered, so
    // nothing is written back to the record.
    Item(QStringLiteral("b_WaitPrint"))->setChecked(rec && rec->WaitBefore);
}

// ---- page-selection text ---------------------------------------------------------------------------------

bool TFrame_FormulPrint::b_PagesApplyClick()
{
    // True means the sheet matches the text, whether or not anything had to be done; false means
    // the text could not be read. b_PrintClick prints nothing on false.
    if (c_Pages->currentText() == FormulPrinterSheet1->GetPagesText())
        return true;
    // a text that does not read is said, and the sheets stay as they were
    if (const QString error = PagesTextError(c_Pages->currentText()); !error.isEmpty()) {
        // The message box takes the focus from the edit, which can send editingFinished and come
        // back here. The flag keeps that second call from opening another box; it still returns
        // false.
        if (!m_sayingPagesError) {
            m_sayingPagesError = true;
            ShowMessageBox(error, QStringLiteral("UWAGA!"), MB::OK | MB::ICONWARNING);
            m_sayingPagesError = false;
        }
        return false;
    }
    Timer2Timer();
    return true;
}

void TFrame_FormulPrint::Timer2Timer()
{
    Timer2->stop();
    // Positions are kept for this one change of text, so pages already arranged stay in place. The
    // setting is turned off again at once, so a document change does not inherit it.
    FormulPrinterSheet1->SetKeepPositions(true);
    FormulPrinterSheet1->SetPagesText(c_Pages->currentText());
    FormulPrinterSheet1->SetKeepPositions(false);
    FitNewSheets();
    ResetView();
}

void TFrame_FormulPrint::FitNewSheets()
{
    // Without a stored profile a sheet shows its pages whole: fitted to the printable area,
    // keeping their proportions (a sheet kept from the previous text keeps its own scale).
    TLogPagesList& list = FormulPrinterSheet1->LogPages();
    for (int i = 0; i < list.Count(); ++i) {
        TLogPagesRec* r = list.GetItem(i);
        // A sheet counts as new when it has no scale of its own or the same one as the general
        // scale. With a general scale of 100, sheets at 0 and 100 are fitted and one at 70 is left
        // alone.
        if (r->Scale == 0 || r->Scale == FormulPrinterSheet1->Scale())
            r->SetAdjust(pad_FitKeepRatio);
    }
}

void TFrame_FormulPrint::b_MakePagesClick()
{
    QString text = c_Pages->currentText();
    // Without a document, or with an empty one, the dialog still gets a valid range from 1 to 1.
    const int last = FormulData() ? FormulData()->GetPageCount() : 1;
    if (ExecuteSelectPages(1, std::max(last, 1), text)) {
        // The text from the dialog goes through the same check as typed text, so one that cannot
        // be read is reported and not applied.
        c_Pages->setEditText(text);
        b_PagesApplyClick();
    }
}

// ---- scale ----------------------------------------------------------------------------------------------------

void TFrame_FormulPrint::SetScaleDelay(int Ms)
{
    Timer3->setInterval(Ms);
    Timer4->setInterval(Ms);
}

void TFrame_FormulPrint::Timer3Timer()
{
    Timer3->stop();
    // The box is read when the timer fires, so a quick run of changes applies just the last value.
    // The all-pages mode decides whether the general scale or a single log page's scale is set.
    if (m_scaleAllPages)
        FormulPrinterSheet1->SetScale(e_Scale->value());
    else
        FormulPrinterSheet1->SetLogPageScale(0, e_Scale->value());
    UpdatePositionEdits();
}

void TFrame_FormulPrint::Timer4Timer()
{
    Timer4->stop();
    if (m_scaleAllPages)
        FormulPrinterSheet1->SetScaleHeight(e_ScaleHeight->value());
    else
        FormulPrinterSheet1->SetLogPageScaleHeight(0, e_ScaleHeight->value());
    UpdatePositionEdits();
}

void TFrame_FormulPrint::SetScaleAllPages(bool Value)
{
    if (Value == m_scaleAllPages)
        return;
    m_scaleAllPages = Value;
    Item(QStringLiteral("b_ScaleAllPages"))->setChecked(Value);
    if (Value) {
        // Both scales are read before either is set, so that setting the first cannot alter the
        // second. The scale of the page shown becomes the general one; a value of 0 or less is not
        // passed on.
        const double s = FormulPrinterSheet1->GetLogPageScale(0), h = FormulPrinterSheet1->GetLogPageScaleHeight(0);
        if (s > 0)
            FormulPrinterSheet1->SetScale(s);
        if (h > 0)
            FormulPrinterSheet1->SetScaleHeight(h);
    }
    UpdateScaleEdits();
}

void TFrame_FormulPrint::UpdateScaleEdits()
{
    // The boxes hold whole percents, so 66.6 is shown as 67. The lock keeps that rounded number
    // from being applied to the sheet. A scale of 0 or less is shown as 100.
    ++m_scaleLock;
    const double s = m_scaleAllPages ? FormulPrinterSheet1->Scale() : FormulPrinterSheet1->GetLogPageScale(0);
    const double h = m_scaleAllPages ? FormulPrinterSheet1->ScaleHeight() : FormulPrinterSheet1->GetLogPageScaleHeight(0);
    e_Scale->setValue(int(std::lround(s > 0 ? s : 100)));
    e_ScaleHeight->setValue(int(std::lround(h > 0 ? h : 100)));
    --m_scaleLock;
}

// ---- fitting, arranging, position, angle ---------------------------------------------------------------------

void TFrame_FormulPrint::SetAdjustAllPages(bool Value)
{
    // Switching the mode on fits nothing by itself; FitCommand looks at it when the next command
    // is given. The selection is cleared, as the command is no longer meant for one page.
    m_adjustAllPages = Value;
    Item(QStringLiteral("b_AdjAllPages"))->setChecked(Value);
    Item(QStringLiteral("m_AdjAllPages"))->setChecked(Value);
    if (Value)
        FormulPrinterSheet1->DeselectAll();
}

void TFrame_FormulPrint::SetArrangeAllPages(bool Value)
{
    // Read by ArrangeCommand at the next command, in the same way as the fitting mode.
    m_arrangeAllPages = Value;
    Item(QStringLiteral("b_AllCalcPos"))->setChecked(Value);
    Item(QStringLiteral("m_AllCalcPos"))->setChecked(Value);
    if (Value)
        FormulPrinterSheet1->DeselectAll();
}

void TFrame_FormulPrint::FitCommand(int Kind)
{
    const auto member = TPageAdjust(Kind);
    // In the all-pages mode the kind of fit is also recorded in the sheet, besides being carried
    // out directly below.
    if (m_adjustAllPages)
        FormulPrinterSheet1->SetAdjustFlag(member);
    if (member == pad_FitWidth)
        FormulPrinterSheet1->FitWidthToMargins(0);
    else if (member == pad_FitHeight)
        FormulPrinterSheet1->FitHeightToMargins(0);
    else if (member == pad_Stretch)
        FormulPrinterSheet1->StretchToMargins(0);
    else
        FormulPrinterSheet1->FitToMargins(0);
    // Fitting sets scales and moves pages, so both groups of edits are read back from the sheet.
    UpdateScaleEdits();
    UpdatePositionEdits();
}

void TFrame_FormulPrint::ArrangeCommand(int Kind)
{
    TFormulPrinterSheet* s = FormulPrinterSheet1;
    switch (TPageAdjust(Kind)) {
    case pad_ArrangeLeftToRight:
        if (m_arrangeAllPages)
            s->SetAdjustFlag(pad_ArrangeLeftToRight);
        // The number of columns must be set before arranging, which uses it. The top-to-bottom
        // case does the same with rows.
        s->SetCols(e_ColsRows->value());
        s->ArrangeLeftToRight(0);
        break;
    case pad_ArrangeTopToBottom:
        if (m_arrangeAllPages)
            s->SetAdjustFlag(pad_ArrangeTopToBottom);
        s->SetRows(e_ColsRows->value());
        s->ArrangeTopToBottom(0);
        break;
    // Covers the two corners: pad_AlignLeft goes left, and any other kind that arrives here goes
    // right. The top alignment completes the corner in both cases, so its flag is recorded
    // together with the side.
    default: {
        const TPageAdjust side = TPageAdjust(Kind);
        if (m_arrangeAllPages) {
            s->SetAdjustFlag(side);
            s->SetAdjustFlag(pad_AlignTop);
        }
        if (side == pad_AlignLeft)
            s->AlignLeft(0);
        else
            s->AlignRight(0);
        s->AlignTop(0);
        break;
    }
    }
    UpdatePositionEdits();
}

void TFrame_FormulPrint::UpdatePositionEdits()
{
    // Setting the edits can call e_PagePosChange, which would move the page to the rounded value
    // shown. The lock prevents that for both views.
    ++m_positionLock;
    const TPagesRec* page = FormulPrinterSheet1->Pages().FindById(FormulPrinterSheet1->SelectedPageId());
    for (TSpinFloatEdit* e : {e_PageLeft, e_PageTop}) {
        e->setEnabled(page != nullptr);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, page ? e->style()->standardPalette().color(QPalette::Base) : QColor(Qt::lightGray));
        e->setPalette(p);
    }
    // Positions are kept in tenths of a millimetre and shown in millimetres: X of 125 reads 12.5.
    // Without a selected page the edits are disabled and show 0.
    e_PageLeft->SetValue(page ? page->X / 10.0L : 0);
    e_PageTop->SetValue(page ? page->Y / 10.0L : 0);
    for (TSpinFloatEdit* e : {e_PageLeft2, e_PageTop2})
        e->setEnabled(page != nullptr);
    e_PageLeft2->SetValue(e_PageLeft->Value());
    e_PageTop2->SetValue(e_PageTop->Value());
    --m_positionLock;
}

void TFrame_FormulPrint::e_PagePosChange()
{
    if (m_positionLock > 0)
        return;
    TPagesRec* page = FormulPrinterSheet1->Pages().FindById(FormulPrinterSheet1->SelectedPageId());
    if (!page)
        return;
    // The way back from millimetres to tenths: 12.5 becomes 125. Rounding, and not cutting off,
    // keeps a product that falls just below a whole number from losing a tenth.
    const QPoint point(int(std::lround(double(e_PageLeft->Value()) * 10)), int(std::lround(double(e_PageTop->Value()) * 10)));
    FormulPrinterSheet1->SetPagePosition(page, point);
}

void TFrame_FormulPrint::UpdateAngleControls()
{
    ++m_angleLock;
    const TPagesRec* page = FormulPrinterSheet1->Pages().FindById(FormulPrinterSheet1->SelectedPageId());
    // An angle can be chosen when there is something to turn: a selected page, or the all-pages
    // mode.
    const bool on = page || m_angleAllPages;
    l_PageAngle->setEnabled(on);
    for (int a : {0, 90, 180, 270})
        if (QAction* item = Item(QStringLiteral("m_PageAngle%1").arg(a)))
            item->setEnabled(on);
    if (!on) {
        l_PageAngle->setCurrentIndex(-1);
    } else if (page) {
        const long a = std::lround(page->Angle);
        // Negative angles map to the same turn counted the other way, so -90 selects index 3,
        // which is 270. An angle outside the four steps, such as 45, gives -2 and leaves the list
        // as it is.
        const int index = a == 0 ? 0 : (a == 90 || a == -270) ? 1 : (a == 180 || a == -180) ? 2 : (a == 270 || a == -90) ? 3 : -2;
        if (index >= 0)
            l_PageAngle->setCurrentIndex(index);
    }
    --m_angleLock;
}

void TFrame_FormulPrint::l_PageAngleClick()
{
    // Index -1 means no angle is chosen, as when the controls are disabled, and must not be
    // multiplied into -90.
    if (m_angleLock > 0 || l_PageAngle->currentIndex() < 0)
        return;
    FormulPrinterSheet1->SetPagesAngle(m_angleAllPages, FormulPrinterSheet1->CurrentLogPage(), l_PageAngle->currentIndex() * 90);
    RelayoutSheet();
}

void TFrame_FormulPrint::SetAngleAllPages(bool Value)
{
    m_angleAllPages = Value;
    Item(QStringLiteral("b_AllPagesAngle"))->setChecked(Value);
    Item(QStringLiteral("m_AllPagesAngle"))->setChecked(Value);
    // Must run before the selection is cleared: the list takes the angle of the selected page, and
    // l_PageAngleClick then gives that angle to the other pages. With nothing selected the angle
    // already in the list is used, if there is one.
    UpdateAngleControls();
    if (Value) {
        FormulPrinterSheet1->DeselectAll();
        l_PageAngleClick();
    }
}
