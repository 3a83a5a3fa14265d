// The miniature strip and the document tree of the document frame.

#include "shell/frame/FormulWindowFrame.h"

#include "base/ApliParams.h"
#include "base/QelUtils.h"
#include "base/WideStrings.h"
#include "base/gui/FormPlacement.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/definitions/SourceElement.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/FormulScrollBox.h"
#include "pages/view/Scaler.h"
#include "sets/HandleException.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Indexed by position minus one, in step with kPosItems: positions 1 to 4 are left, top, right and
// bottom. SetIconsPos and the menu loops rely on both arrays keeping this order.
constexpr Qt::DockWidgetArea kAreas[] = {Qt::LeftDockWidgetArea, Qt::TopDockWidgetArea, Qt::RightDockWidgetArea,
                                         Qt::BottomDockWidgetArea};
const char* const kPosItems[] = {"m_IconLeft", "m_IconTop", "m_IconRight", "m_IconBottom"};

// A node stands for a document: its view is made only when the document is selected.
TFormulData* nodeDocument(const QTreeWidgetItem* Node)
{
    // The item data holds a bare pointer as void*, so the node neither owns the document nor
    // notices its end. A null node gives null, which lets callers pass currentItem() unchecked.
    return Node ? static_cast<TFormulData*>(Node->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// The splitter shares out any room its sizes miss by their weights: the miniatures get the rest.
void setTreeHeight(QSplitter* Split, int Height)
{
    // Measured along the splitter's own direction, since the strip may lie. With 500 pixels, a
    // height of 120 and a handle of 5 the sizes become 120 and 375. The floor of 1 matters because
    // a size of 0 would collapse the miniatures.
    const int rest = Split->orientation() == Qt::Vertical ? Split->height() : Split->width();
    Split->setSizes({Height, std::max(1, rest - Height - Split->handleWidth())});
}

} // namespace

void TFrame_FormulWindow::buildIcons()
{
    // the design's sizes are the defaults of the remembered ones
    TApliParams* settings = ApliParams();
    // The defaults must be in place before LoadViewSettings reads the three sizes back into the
    // same members.
    settings->SetDefaultParam(QStringLiteral("IconsWidth"), m_iconsWidth);
    settings->SetDefaultParam(QStringLiteral("IconsHeight"), m_iconsHeight);
    settings->SetDefaultParam(QStringLiteral("TreeHeight"), m_treeHeight);

    QMenu* icons = Menu(QStringLiteral("m_IconsMenu"));
    icons->addSeparator();
    const QString captions[] = {QStringLiteral("Z lewej"), QStringLiteral("U góry"), QStringLiteral("Z prawej"),
                                QStringLiteral("U dołu")};
    auto* sides = new QActionGroup(this);
    for (int i = 0; i < 4; ++i) {
        QAction* item = addItem(icons, kPosItems[i], captions[i]);
        item->setCheckable(true);
        sides->addAction(item);
        // The setting is written here and not in SetIconsPos, so positions applied by the program
        // itself are not stored as the user's choice. Positions count from 1, hence i + 1.
        QObject::connect(item, &QAction::triggered, this, [this, i] {
            RunGuarded([&] {
                SetIconsPos(i + 1);
                ApliParams()->SetParam(QStringLiteral("IconsPos"), i + 1);
            });
        });
    }
    icons->addSeparator();
    QAction* toWindow = addItem(icons, "m_ToWindow", QStringLiteral("W osobnym oknie"));
    toWindow->setCheckable(true);
    QObject::connect(toWindow, &QAction::triggered, this, [this](bool Checked) { iconsInWindowCommand(Checked); });
    QObject::connect(Item(QStringLiteral("m_Icons")), &QAction::triggered, this, [this](bool Checked) { iconsVisibleCommand(Checked); });
    // Comes after the four side items exist, because the docked menu takes those very actions in,
    // and before iconsMenuFollows, which looks the finished pop-up menus up by name.
    buildIconMenus();
    QAction* button = Item(QStringLiteral("b_Icons"));
    button->setCheckable(true);
    // Connected to triggered, which setChecked does not emit: SetIconsVisible can tick the button
    // and the menu items without running the command again.
    QObject::connect(button, &QAction::triggered, this, [this](bool Checked) { iconsVisibleCommand(Checked); });
    iconsMenuFollows();
}

// The strip itself is made when it is first needed: a window without documents, whose start
// panel covers the strip, shows before it is made.
void TFrame_FormulWindow::ensureIconStrip()
{
    // Makes the strip at most once, so any method may call it first. While the frame is being
    // destroyed it makes nothing, and callers therefore test m_iconDock again afterwards.
    if (m_iconDock || m_destroying)
        return;
    m_iconDock = new QDockWidget(QStringLiteral("Miniaturki"), m_controlBar);
    m_iconDock->setObjectName(QStringLiteral("p_Icon"));
    // Without the closable feature the dock has no close button of its own; hiding goes through
    // the commands, which keep the ticks and the stored setting in step.
    m_iconDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* split = new QSplitter(Qt::Vertical, m_iconDock);
    split->setObjectName(QStringLiteral("Splitter2"));
    buildTreePanel(split);
    m_iconWindow = new TFormulScrollBox(split);
    m_iconWindow->setObjectName(QStringLiteral("IconWindow"));
    m_iconWindow->SetTopMarg(15);
    m_iconWindow->SetDistancePanels(15);
    m_iconWindow->SetPageNumberTemplate(QStringLiteral("Strona %s / %s"));
    // each miniature's "Strona n / N" above it, smaller than the page view's
    auto* caption = new TPageNumLabel(m_iconDock);
    caption->setObjectName(QStringLiteral("IconPageNumberLabel"));
    QFont small = caption->font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
    caption->setFont(small);
    caption->setVisible(false);
    m_iconWindow->SetPageNumberCaption(caption);
    // the first page's caption inside the strip, above the page
    caption->setText(QStringLiteral("Strona 1 / 1"));
    // The margin grows from 15 only when the caption needs more. A caption 18 pixels high, for
    // instance, gives a margin of 20.
    m_iconWindow->SetTopMarg(std::max(m_iconWindow->TopMarg(), caption->sizeHint().height() + 2));
    m_iconWindow->SetScale(TFormulScrollBox::Fit);
    m_iconWindow->setMinimumWidth(50);
    // Lets the docked strip shrink to its pages whenever the miniature view is resized.
    m_iconWindow->OnResize = [this](TFormulScrollBox*) { IconWindowResize(); };
    // Extra room goes to the miniatures, the splitter's second widget, so the tree keeps its
    // height when the strip grows.
    split->setStretchFactor(1, 1);
    split->setSizes({m_treeHeight, 300});
    m_iconDock->setWidget(split);
    m_controlBar->addDockWidget(Qt::LeftDockWidgetArea, m_iconDock);
    applyIconsSize();
    // Both signals are connected only after the dock has been placed and sized, so that first
    // placing does not run the handlers.
    QObject::connect(m_iconDock, &QDockWidget::topLevelChanged, this, [this](bool Floating) { iconsDocked(Floating); });
    QObject::connect(m_iconDock, &QDockWidget::visibilityChanged, this, [this] { UpdateMiniatures(); });
    // FillDocumentTree was called before there was a tree to fill and left this flag; the
    // postponed call is made up for here.
    if (m_treeToFill)
        FillDocumentTree();
}

// The tree of the set's documents above the miniatures, shown once a set is opened, with its
// "+ / -" button; dragging the splitter under it remembers its height.
void TFrame_FormulWindow::buildTreePanel(QSplitter* Split)
{
    m_treeSplit = Split;
    m_treePanel = new QWidget(Split);
    m_treePanel->setObjectName(QStringLiteral("p_tree"));
    // A minimum of one pixel, here and on the tree, lets the user drag the splitter almost shut;
    // the children's size hints would otherwise hold it open.
    m_treePanel->setMinimumHeight(1);
    auto* layout = new QVBoxLayout(m_treePanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* add = new QToolButton(m_treePanel);
    add->setObjectName(QStringLiteral("SpeedButton1"));
    add->setText(QStringLiteral("+ / -"));
    add->setAutoRaise(true);
    // the button is the tool bar's "btn_Add" once more: a window that binds it anew binds both
    QAction* button = Item(QStringLiteral("btn_Add"));
    add->setToolTip(button->toolTip());
    // The tool button is a separate widget, not the action's own, so its tip and enabled state
    // have to be copied over at each change of the action.
    QObject::connect(button, &QAction::changed, add, [add, button] {
        add->setToolTip(button->toolTip());
        add->setEnabled(button->isEnabled());
    });
    // Clicks go through the action itself, so whatever is connected to "btn_Add" runs for both
    // buttons.
    QObject::connect(add, &QToolButton::clicked, button, &QAction::trigger);
    layout->addWidget(add, 0, Qt::AlignLeft);
    m_tree = new QTreeWidget(m_treePanel);
    m_tree->setObjectName(QStringLiteral("tree_formul"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setIndentation(19);
    m_tree->setMinimumHeight(1);
    layout->addWidget(m_tree, 1);
    // Stays hidden until FillDocumentTree first has something to do with it; that call also gives
    // it its remembered height.
    m_treePanel->setVisible(false);
    QObject::connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* Node) {
        try {
            SelectDocumentTab(nodeDocument(Node));
        } catch (...) {
            // a node whose view went is no tab to select
        }
    });
    QObject::connect(Split, &QSplitter::splitterMoved, this, [this] {
        // In a lying strip the tree stands beside the miniatures and its height is simply that of
        // the strip, so it must not overwrite the remembered one.
        if (m_treeSplit->orientation() != Qt::Vertical || !m_treePanel->isVisible())
            return;
        m_treeHeight = m_treePanel->height();
        ApliParams()->SetParam(QStringLiteral("TreeHeight"), m_treeHeight);
    });
}

// The strip's pop-up menus, one while it is docked and one while it floats, which the tool
// bar's button drops down as well: the items of "Widok / Miniaturki" themselves where the
// caption is the same, else items of their own that run the same commands.
void TFrame_FormulWindow::buildIconMenus()
{
    const auto hideItem = [this](QMenu* Menu, const char* Name) {
        QAction* item = addItem(Menu, Name, QStringLiteral("Ukryj"));
        item->setCheckable(true);
        // The item says "hide", so its tick is the opposite of visibility and the value is turned
        // round before it reaches the shared command.
        QObject::connect(item, &QAction::triggered, this, [this](bool Checked) { iconsVisibleCommand(!Checked); });
    };
    // Shows the strip before moving it, so choosing a place also brings back a hidden strip. Both
    // settings are stored on the way.
    const auto shownThere = [this](bool InWindow) {
        iconsVisibleCommand(true);
        iconsInWindowCommand(InWindow);
    };

    auto* docked = new QMenu(this);
    DeferMenuItems(docked);
    docked->setObjectName(QStringLiteral("PopupIconMenu"));
    hideItem(docked, "pm_IconsHide0");
    docked->addSeparator();
    const char* const popupNames[] = {"pmIcon_Left", "pmIcon_Top", "pmIcon_Right", "pmIcon_bottom"};
    for (int i = 0; i < 4; ++i) {
        QAction* side = Item(QString::fromLatin1(kPosItems[i]));
        docked->addAction(side);
        // A second name for the same action: a lookup of "pmIcon_Left" and one of "m_IconLeft"
        // reach one object with one tick.
        m_items.insert(QString::fromLatin1(popupNames[i]), side);
    }
    docked->addSeparator();
    QObject::connect(addItem(docked, "pm_ToWindow", QStringLiteral("W osobnym oknie")), &QAction::triggered, this,
                     [shownThere] { shownThere(true); });

    auto* floating = new QMenu(this);
    DeferMenuItems(floating);
    floating->setObjectName(QStringLiteral("PopupIconWindowMenu"));
    hideItem(floating, "pm_IconsHide1");
    floating->addSeparator();
    // the floating strip knows only its orientation: upright as on the left, lying as on top
    auto* orientation = new QActionGroup(this);
    const std::pair<const char*, const char*> orientations[] = {{"pm_Portrait", "m_IconLeft"}, {"pm_Landscape", "m_IconTop"}};
    for (const auto& [name, side] : orientations) {
        // Compares the pointers, not the texts. This holds because name is bound to an element of
        // this same array.
        QAction* item = addItem(floating, name, name == orientations[0].first ? QStringLiteral("Pionowo") : QStringLiteral("Poziomo"));
        item->setCheckable(true);
        orientation->addAction(item);
        QAction* same = Item(QString::fromLatin1(side));
        // Upright triggers the left item and lying the top one, so the choice is also stored as
        // position 1 or 2, and the strip docks on that side when it returns to the window.
        QObject::connect(item, &QAction::triggered, same, &QAction::trigger);
    }
    floating->addSeparator();
    QObject::connect(addItem(floating, "pm_IconsInFormul", QStringLiteral("Razem z formularzem")), &QAction::triggered, this,
                     [shownThere] { shownThere(false); });
}

void TFrame_FormulWindow::iconsVisibleCommand(bool Value)
{
    // The setting is written after the change, inside the guard: if SetIconsVisible throws, the
    // old setting stays.
    RunGuarded([&] {
        SetIconsVisible(Value);
        ApliParams()->SetParam(QStringLiteral("IconsVisible"), Value);
    });
}

void TFrame_FormulWindow::iconsInWindowCommand(bool Value)
{
    RunGuarded([&] {
        SetIconsInWindow(Value);
        ApliParams()->SetParam(QStringLiteral("IconsInForm"), Value);
    });
}

QMenu* TFrame_FormulWindow::IconsPopupMenu() const
{
    // The choice rests on m_iconsInWindow alone, so code that changes the flag has to call
    // iconsMenuFollows afterwards, or the tool button keeps the other menu.
    return Menu(m_iconsInWindow ? QStringLiteral("PopupIconWindowMenu") : QStringLiteral("PopupIconMenu"));
}

void TFrame_FormulWindow::iconsMenuFollows()
{
    QAction* button = Item(QStringLiteral("b_Icons"));
    QMenu* menu = IconsPopupMenu();
    if (!button || !menu || button->menu() == menu)
        return;
    button->setMenu(menu);
    // a click on the button shows or hides the strip, its arrow drops the menu down
    if (QToolBar* bar = ToolBar(QStringLiteral("tb_GoToPage")))
        if (auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(button)))
            tool->setPopupMode(QToolButton::MenuButtonPopup);
}

bool TFrame_FormulWindow::iconsContextMenu(QObject* Receiver, QEvent* Event)
{
    auto* w = qobject_cast<QWidget*>(Receiver);
    // Answers for the miniature view and the widgets inside it, but not for the tree above it. The
    // event is cast unchecked below, so the caller must pass context menu events only.
    if (!w || !m_iconWindow || !(w == m_iconWindow || m_iconWindow->isAncestorOf(w)))
        return false;
    IconsPopupMenu()->popup(static_cast<QContextMenuEvent*>(Event)->globalPos());
    return true;
}

void TFrame_FormulWindow::LoadViewSettings()
{
    TApliParams* settings = ApliParams();
    m_iconsHeight = settings->GetParam(QStringLiteral("IconsHeight")).toInt();
    m_iconsWidth = settings->GetParam(QStringLiteral("IconsWidth")).toInt();
    m_treeHeight = settings->GetParam(QStringLiteral("TreeHeight")).toInt();
    // Set before the values are read further down, so a first start shows both the strip and the
    // field hints.
    settings->SetDefaultParam(QStringLiteral("IconsVisible"), true);
    settings->SetDefaultParam(QStringLiteral("FieldsHints"), true);
    // A window still to be put on the screen with no document shows the start panel over the
    // strip: the strip is made, and takes its settings, once the window is on the screen.
    if (!m_iconDock && m_documents->Count() == 0 && window()->isVisible()) {
        SetFieldsHints(settings->GetParam(QStringLiteral("FieldsHints")).toBool());
        // Further calls made while waiting refresh only the field hints and plan nothing more. The
        // postponed call finds the strip made and goes on past this branch.
        if (!m_iconStripPlanned) {
            m_iconStripPlanned = true;
            WhenExposed(window(), [this] {
                RunGuarded([this] {
                    ensureIconStrip();
                    LoadViewSettings();
                });
            });
        }
        return;
    }
    ensureIconStrip();
    if (!m_iconDock)
        return;
    setTreeHeight(m_treeSplit, m_treeHeight);
    SetIconsVisible(settings->GetParam(QStringLiteral("IconsVisible")).toBool());
    SetIconsInWindow(settings->GetParam(QStringLiteral("IconsInForm")).toBool());
    // Last of the three strip settings, because SetIconsInWindow itself calls SetIconsPos with the
    // position held until then. A value that is no number reads as 0, which SetIconsPos turns into
    // 1.
    SetIconsPos(settings->GetParam(QStringLiteral("IconsPos")).toInt());
    SetFieldsHints(settings->GetParam(QStringLiteral("FieldsHints")).toBool());
}

bool TFrame_FormulWindow::IconsVisible() const
{
    // a strip dragged down to nothing counts as hidden; one not made yet is not shown
    return m_iconDock && !m_iconDock->isHidden()
           && (m_iconsInWindow || (m_iconDock->width() > 0 && m_iconDock->height() > 0));
}

void TFrame_FormulWindow::SetIconsVisible(bool Value)
{
    ensureIconStrip();
    if (!m_iconDock)  // a frame going away makes none
        return;
    Item(QStringLiteral("b_Icons"))->setChecked(Value);
    Item(QStringLiteral("m_Icons"))->setChecked(Value);
    // The two "hide" items carry the opposite tick.
    Item(QStringLiteral("pm_IconsHide0"))->setChecked(!Value);
    Item(QStringLiteral("pm_IconsHide1"))->setChecked(!Value);
    // The size is taken before the dock is hidden, and only while docked, so that a floating
    // window's bounds do not become the docked width and height.
    if (!Value && !m_iconDock->isHidden() && !m_iconsInWindow) {
        m_iconsWidth = m_iconDock->width();
        m_iconsHeight = m_iconDock->height();
    }
    // Read before setVisible changes the answer. Only a strip that was hidden is placed anew,
    // which also gives it back its remembered size through applyIconsSize.
    const bool shown = Value && m_iconDock->isHidden();
    m_iconDock->setVisible(Value);
    if (shown)
        SetIconsPos(m_iconsPos);
    UpdateMiniatures();
}

void TFrame_FormulWindow::SetIconsPos(int Pos)
{
    if (m_destroying)
        return;
    ensureIconStrip();
    // Values outside 1 to 4 fall back to 1, the left side, which keeps the kAreas index within the
    // array.
    m_iconsPos = Pos >= 1 && Pos <= 4 ? Pos : 1;
    const bool landscape = m_iconsPos == 2 || m_iconsPos == 4;
    if (!m_iconsInWindow) {
        // Removing a dock widget hides it, so its visibility is noted first and put back once it
        // stands in the new area.
        const bool visible = !m_iconDock->isHidden();
        m_controlBar->removeDockWidget(m_iconDock);
        m_controlBar->addDockWidget(kAreas[m_iconsPos - 1], m_iconDock);
        m_iconDock->setVisible(visible);
        applyIconsSize();
    } else if (QWidget* w = m_iconDock; (landscape && w->height() > w->width()) || (!landscape && w->width() > w->height())) {
        // Width and height change places only when the shape contradicts the orientation: 200 by
        // 600 becomes 600 by 200 for a lying strip, while one already lying keeps its size.
        w->resize(w->height(), w->width());
        // turned, a long strip stays on its screen
        FitOnScreen(w);
    }
    if (const Qt::Orientation along = landscape ? Qt::Horizontal : Qt::Vertical; m_treeSplit->orientation() != along) {
        m_treeSplit->setOrientation(along);
        // the tree stands over the miniatures again at its remembered height
        if (!landscape)
            setTreeHeight(m_treeSplit, m_treeHeight);
    }
    m_iconWindow->SetDistancePanels(landscape ? 10 : 15);
    m_iconWindow->SetPagesArrange(landscape ? pa_LeftToRight : pa_TopToDown);
    m_iconWindow->SetScale(TFormulScrollBox::Fit);
    for (int i = 0; i < 4; ++i)
        Item(QString::fromLatin1(kPosItems[i]))->setChecked(i + 1 == m_iconsPos);
    Item(landscape ? QStringLiteral("pm_Landscape") : QStringLiteral("pm_Portrait"))->setChecked(true);
    UpdateMiniatures();
}

void TFrame_FormulWindow::SetIconsInWindow(bool Value)
{
    // Ticked before the early return, so the menu shows the right state even when nothing has to
    // move.
    Item(QStringLiteral("m_ToWindow"))->setChecked(Value);
    if (Value == m_iconsInWindow)
        return;
    ensureIconStrip();
    if (!m_iconDock)
        return;
    // Set before setFloating, which emits topLevelChanged at once and so runs iconsDocked while
    // this method is still going; that handler and applyIconsSize then see the new state.
    m_iconsInWindow = Value;
    if (Value) {
        m_iconDock->setFloating(true);
        // "FL=..,FT=..,FW=..,FH=.."; missing or zero sizes leave the default place
        TWideStringList bounds;
        // Stored as one line by iconsDocked. "FL=100,FT=50,FW=200,FH=600" places a window of 200
        // by 600 at 100, 50; a size of 10000 or more is ignored like a missing one.
        bounds.AddStrings(SplitDelimitedText(ApliParams()->GetParam(QStringLiteral("IconsForm")).toString(),
                                             QLatin1Char(','), QLatin1Char('"')));
        const auto value = [&](const char* Key) { return StrToIntVal(bounds.Values(QString::fromLatin1(Key))); };
        const int w = value("FW"), h = value("FH");
        if (w > 0 && h > 0 && w < 10000 && h < 10000)
            m_iconDock->setGeometry(value("FL"), value("FT"), w, h);
    } else {
        m_iconDock->setFloating(false);
    }
    UpdateIconsWindowCaption();
    // Lifts the docked strip's limit of 200 for the floating window. For a strip that has just
    // been docked, SetIconsPos below sets the limit again through applyIconsSize.
    m_iconDock->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    SetIconsPos(m_iconsPos);
    iconsMenuFollows();
}

void TFrame_FormulWindow::UpdateIconsWindowCaption()
{
    if (!m_iconDock || m_destroying)
        return;
    // The window's title is added only when the strip floats and the frame sits inside another
    // window; otherwise the plain caption is enough.
    m_iconDock->setWindowTitle(m_iconDock->isFloating() && window() != this
                                   ? QStringLiteral("Miniaturki - ") + window()->windowTitle()
                                   : QStringLiteral("Miniaturki"));
}

// Reached both when the user drags the strip out or in and from SetIconsInWindow, so it sets the
// flag, tick and menu by itself.
void TFrame_FormulWindow::iconsDocked(bool Floating)
{
    if (m_destroying)
        return;
    UpdateIconsWindowCaption();
    if (Floating) {
        m_iconDock->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_iconsInWindow = true;
        Item(QStringLiteral("m_ToWindow"))->setChecked(true);
        iconsMenuFollows();
        return;
    }
    // docked again (by the user or by the menu): the window's last bounds are kept
    const QRect r = m_iconDock->property("floatingBounds").toRect();
    if (r.isValid())
        ApliParams()->SetParam(QStringLiteral("IconsForm"), QStringLiteral("FL=%1,FT=%2,FW=%3,FH=%4")
                                                                .arg(r.left())
                                                                .arg(r.top())
                                                                .arg(r.width())
                                                                .arg(r.height()));
    // Must come before applyIconsSize, which does nothing while the flag says the strip floats.
    m_iconsInWindow = false;
    applyIconsSize();
    Item(QStringLiteral("m_ToWindow"))->setChecked(false);
    iconsMenuFollows();
    ApliParams()->SetParam(QStringLiteral("IconsInForm"), false);
}

void TFrame_FormulWindow::UpdateMiniatures()
{
    if (m_destroying || !m_iconWindow)
        return;
    if (m_iconDock->isFloating())
        m_iconDock->setProperty("floatingBounds", m_iconDock->geometry());
    // A strip out of sight lets go of its document. The comparison below attaches the current one
    // again once the strip is shown.
    if (!IconsVisible()) {
        if (m_iconWindow->FormulData())
            m_iconWindow->SetFormulData(nullptr);
        return;
    }
    if (m_iconWindow->FormulData() != CurrentData) {
        m_iconWindow->SetFormulData(CurrentData);
        // Cursor, smoothing and scale are set again for each new document, after its data has been
        // handed over.
        if (CurrentData) {
            m_iconWindow->SetPanelsCursor(Qt::PointingHandCursor);
            m_iconWindow->SetAALevel(2);
            m_iconWindow->SetScale(TFormulScrollBox::Fit);
        }
    }
    // Marks on each miniature the part of its page now visible in the main view. Without a
    // matching page an empty rectangle is set.
    for (int i = 0; i < m_iconWindow->Panels().Count(); ++i) {
        TFormulPanel* mini = m_iconWindow->Panels().GetPanel(i);
        TFormulPanel* page = CurrentView ? CurrentView->FindPagePanel(mini->ActivePage()) : nullptr;
        mini->SetFrameRect(page ? CurrentView->GetVisibleRect(page) : QRect());
    }
}

QPoint TFrame_FormulWindow::MiniatureTarget(QPoint Logical, int SheetWidth, int SheetHeight)
{
    // Stretches the sheet by a tenth about its centre. At a width of 1000, a click at 500 stays at
    // 500, while 0 becomes -50 and 1000 becomes 1050, so clicks near an edge reach slightly past
    // it.
    return {int(std::lround(1.1 * Logical.x() - 0.05 * SheetWidth)), int(std::lround(1.1 * Logical.y() - 0.05 * SheetHeight))};
}

bool TFrame_FormulWindow::IconWindowClick(QPoint Point)
{
    FocusCurrentDocument();
    const int tolerance = m_iconWindow->DistancePanels / 2;
    const bool vertical = m_iconWindow->PagesArrange() == pa_TopToDown;
    // The tolerance is given only along the direction in which the pages follow one another, so a
    // click in the gap between two miniatures can still count.
    TFormulPanel* mini = m_iconWindow->PanelAtPoint(Point, vertical ? 0 : tolerance, vertical ? tolerance : 0);
    if (!mini)
        return false;
    QPoint p = mini->mapFrom(m_iconWindow->viewport(), Point);
    // Logical units link the two views: the miniature's scaler turns pixels into them, and the
    // page's own scaler turns them back at its different scale.
    const QPoint logical = mini->GetScaler()->DevToLogPoint(p);
    TFormulPanel* page = CurrentView ? CurrentView->FindPagePanel(mini->ActivePage()) : nullptr;
    // The click did hit a miniature, so it counts as handled although there is no page to scroll
    // to.
    if (!page)
        return true;
    int w = 0, h = 0;
    if (const TSourceElement* sheet = page->GetSheetElement()) {
        w = sheet->GetWidth();
        h = sheet->GetHeight();
    }
    QPoint target = MiniatureTarget(logical, w, h);
    CurrentView->ScrollToPanelPoint(page, page->GetScaler()->LogToDevPoint(target), 1);
    QPoint at = logical;
    // The "Tutaj" mark uses the point actually clicked, not the stretched target, and is kept
    // within the page. It is placed after scrolling, so mapToGlobal sees the final position.
    at = page->GetScaler()->LogToDevPoint(at);
    at.setX(std::clamp(at.x(), 0, page->width()));
    at.setY(std::clamp(at.y(), 0, page->height()));
    QToolTip::showText(page->mapToGlobal(at), QStringLiteral("Tutaj"), page, QRect(), 1000);
    UpdateMiniatures();
    return true;
}

void TFrame_FormulWindow::FillDocumentTree()
{
    // a strip not made yet fills its tree, empty here, when it is made
    m_treeToFill = !m_iconDock && TabCount() == 0;
    if (m_treeToFill)
        return;
    ensureIconStrip();
    if (!m_tree)
        return;
    // Deletes the old nodes, so no item pointer from before this call may be used after it.
    m_tree->clear();
    std::vector<std::pair<TFormulData*, QTreeWidgetItem*>> roots;
    for (int i = 0; i < TabCount(); ++i) {
        TFormulData* d = TabDocument(i);
        // Documents attached to no other become roots here; the rest are hung beneath them in the
        // second pass, when all the roots are known and tab order no longer matters.
        if (!d || d->MainDataCount() > 0)
            continue;
        auto* node = new QTreeWidgetItem(QStringList{m_tabControl->tabText(i)});
        node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(d)));
        roots.emplace_back(d, node);
    }
    std::vector<std::pair<QTreeWidgetItem*, QString>> children;  // with their form symbols
    for (int i = 0; i < TabCount(); ++i) {
        TFormulData* d = TabDocument(i);
        for (int m = 0; d && m < d->MainDataCount(); ++m)
            for (auto& [main, node] : roots)
                if (main == d->GetMainData(m)) {
                    // A document attached to several of the roots gets a node of its own under
                    // each.
                    auto* child = new QTreeWidgetItem(QStringList{m_tabControl->tabText(i)});
                    child->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(d)));
                    child->setData(0, Qt::UserRole + 1, d->FormSymbol);
                    node->addChild(child);
                }
    }
    // roots by caption; attachments by form symbol, those of one form by caption descending
    std::stable_sort(roots.begin(), roots.end(), [](const auto& A, const auto& B) {
        return A.second->text(0).compare(B.second->text(0), Qt::CaseInsensitive) < 0;
    });
    for (auto& [doc, node] : roots) {
        QList<QTreeWidgetItem*> kids = node->takeChildren();
        // With one symbol shared, captions "B 1" and "B 2" come out as "B 2", "B 1", since the
        // comparison is turned round. Stable sorting leaves equal entries in tab order.
        std::stable_sort(kids.begin(), kids.end(), [](QTreeWidgetItem* A, QTreeWidgetItem* B) {
            const int bySymbol = A->data(0, Qt::UserRole + 1).toString().compare(B->data(0, Qt::UserRole + 1).toString(),
                                                                                  Qt::CaseInsensitive);
            if (bySymbol != 0)
                return bySymbol < 0;
            return B->text(0).compare(A->text(0), Qt::CaseInsensitive) < 0;
        });
        node->addChildren(kids);
        m_tree->addTopLevelItem(node);
    }
    m_tree->expandAll();
    // Only on the first showing is the height applied; later fills leave the splitter where it is.
    if (m_treePanel->isHidden()) {
        m_treePanel->setVisible(true);
        setTreeHeight(m_treeSplit, m_treeHeight);
    }
    SelectTreeNode(CurrentView);
}

void TFrame_FormulWindow::SelectTreeNode(TFormulScrollBox* View)
{
    TFormulData* data = View ? View->FormulData() : nullptr;
    // One document can have several nodes. When the current one already stands for it the
    // selection stays, instead of jumping to the first match in the tree.
    if (!m_tree || !data || nodeDocument(m_tree->currentItem()) == data)
        return;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (nodeDocument(*it) == data) {
            const QSignalBlocker quiet(m_tree);
            m_tree->setCurrentItem(*it);
            return;
        }
}

void TFrame_FormulWindow::applyIconsSize()
{
    if (m_iconsInWindow)
        return;
    constexpr int limit = 200;
    const bool landscape = m_iconsPos == 2 || m_iconsPos == 4;
    // the limit lies on the size across the strip
    m_iconDock->setMaximumSize(landscape ? QWIDGETSIZE_MAX : limit, landscape ? limit : QWIDGETSIZE_MAX);
    // A remembered 260 is cut to 200 and 0 is raised to 1. The limit is set first, and only the
    // size across the strip is given; the length follows the window.
    const int across = std::clamp(landscape ? m_iconsHeight : m_iconsWidth, 1, limit);
    m_controlBar->resizeDocks({m_iconDock}, {across}, landscape ? Qt::Vertical : Qt::Horizontal);
}

// The strip's edge is the control bar's own: a press on it and the release after a drag.
bool TFrame_FormulWindow::iconsEdgeMouse(QObject* Receiver, QEvent* Event)
{
    // Other receivers and buttons are left alone. The cast requires the caller to pass mouse
    // events only.
    if (Receiver != m_controlBar || static_cast<QMouseEvent*>(Event)->button() != Qt::LeftButton)
        return false;
    if (Event->type() == QEvent::MouseButtonPress) {
        m_iconsPressSize = m_iconDock->size();
    } else if (Event->type() == QEvent::MouseButtonRelease && m_iconsPressSize.isValid()) {
        // Sizes at press and release are compared, so a plain click on the control bar stores
        // nothing.
        const bool moved = m_iconsPressSize != m_iconDock->size();
        m_iconsPressSize = QSize();
        if (moved)
            QTimer::singleShot(0, this, [this] { RunGuarded([this] { sp_IconMoved(); }); });
    }
    return true;
}

void TFrame_FormulWindow::sp_IconMoved()
{
    TApliParams* settings = ApliParams();
    // A strip dragged to nothing fails this test, so the stored sizes stay at the last usable
    // ones.
    if (IconsVisible() && !m_iconsInWindow) {
        m_iconsWidth = m_iconDock->width();
        m_iconsHeight = m_iconDock->height();
        settings->SetParam(QStringLiteral("IconsHeight"), m_iconsHeight);
        settings->SetParam(QStringLiteral("IconsWidth"), m_iconsWidth);
    }
    const bool visible = IconsVisible();
    // Turns a strip without size into a properly hidden one, with the ticks of the menus and the
    // button to match.
    SetIconsVisible(visible);
    settings->SetParam(QStringLiteral("IconsVisible"), visible);
    FocusCurrentDocument();
}

void TFrame_FormulWindow::IconWindowResize()
{
    const bool portrait = m_iconsPos == 1 || m_iconsPos == 3;
    if (m_destroying || m_iconsInWindow || !portrait || m_iconDock->isHidden())
        return;
    QWidget* client = m_iconWindow->viewport();
    int right = 0, bottom = 0;
    for (int i = 0; i < m_iconWindow->Panels().Count(); ++i) {
        const TFormulPanel* p = m_iconWindow->Panels().GetPanel(i);
        // Corners are measured in the viewport's coordinates, so the largest values show how far
        // the pages reach in the visible area.
        const QPoint corner = p->mapTo(client, QPoint(p->width(), p->height()));
        right = std::max(right, corner.x());
        bottom = std::max(bottom, corner.y());
    }
    const int scrollBar = m_iconWindow->verticalScrollBar()->sizeHint().width();
    // Leaves the strip alone without pages, when they reach past the bottom, or when little room
    // is spare. The scroll bar's width serves as slack, which also ends the chain of resizes this
    // method sets off.
    if (right <= 0 || right >= client->width() - scrollBar || bottom >= client->height())
        return;
    // the pages all fit: the strip takes their width and no more
    const int width = m_iconDock->width() - (client->width() - (right + 2));
    // Put off until the current resize is over. The state is tested again because the strip may
    // have been hidden or floated in the meantime.
    QTimer::singleShot(0, this, [this, width] {
        if (!m_destroying && !m_iconsInWindow && !m_iconDock->isHidden())
            m_controlBar->resizeDocks({m_iconDock}, {width}, Qt::Horizontal);
    });
}
