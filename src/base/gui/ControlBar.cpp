/*
 * Floats the tool bars of a host window in windows of their own, or together in one shared window,
 * and keeps the arrangement in the program's parameters. A manager pairs each registered bar with
 * a form object: activating the form lifts the bar out and records where it stood, and
 * deactivating or closing it sends the bar back. The shared window is the same kind of form around
 * a holder widget, and its destroy handler returns the bars. Register bars before building the
 * menu or loading parameters, as both walk the registered entries. Also here are a bar resizable
 * by its right edge and a combo box that turns editable late.
 */
#include "base/gui/ControlBar.h"

#include "base/ApliParams.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"

#include <QAction>
#include <QBoxLayout>
#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// ---- TQELToolBar ------------------------------------------------------------------------------

TQELToolBar::TQELToolBar(const QString& Caption, QWidget* Parent) : QToolBar(Caption, Parent)
{
    // Without tracking, moves would arrive only with a button down, and the resize cursor could
    // not appear on plain hovering.
    setMouseTracking(true);
}

// The grip reaches 2 pixels to either side of the width, bounds included: on a bar 200 wide, X
// from 198 to 202 hits. Vertical bars and bars with MouseSize off have no grip.
bool TQELToolBar::rightEdgeHit(int X) const
{
    return MouseSize && orientation() == Qt::Horizontal && X >= width() - 2 && X <= width() + 2;
}

// The width is remembered as well as fixed, because SaveParams stores it when it is above 0 and
// LoadParams passes it back through here. A value below the minimum size hint is raised to that
// hint.
void TQELToolBar::SetDraggedWidth(int Width)
{
    m_draggedWidth = std::max(Width, minimumSizeHint().width());
    setFixedWidth(m_draggedWidth);
}

void TQELToolBar::mousePressEvent(QMouseEvent* Event)
{
    // A press on the grip is kept from QToolBar, which could otherwise take it as the start of
    // moving the bar. The moves and the release that follow are kept from it as well.
    if (Event->button() == Qt::LeftButton && rightEdgeHit(Event->position().toPoint().x())) {
        m_sizing = true;
        m_startWidth = width();
        m_startX = Event->globalPosition().toPoint().x();
        Event->accept();
        return;
    }
    QToolBar::mousePressEvent(Event);
}

void TQELToolBar::mouseMoveEvent(QMouseEvent* Event)
{
    if (m_sizing) {
        // Measured from the press, in global coordinates, not from the previous move: pressed at
        // 500 with width 300, a move to 540 gives 340. A drag past the minimum therefore builds up
        // no error, and the edge meets the pointer again on the way back.
        SetDraggedWidth(m_startWidth + Event->globalPosition().toPoint().x() - m_startX);
        Event->accept();
        return;
    }
    if (rightEdgeHit(Event->position().toPoint().x()))
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
    QToolBar::mouseMoveEvent(Event);
}

void TQELToolBar::mouseReleaseEvent(QMouseEvent* Event)
{
    if (m_sizing) {
        m_sizing = false;
        Event->accept();
        return;
    }
    QToolBar::mouseReleaseEvent(Event);
}

// ---- TToolBarComboBox -------------------------------------------------------------------------

QSize TToolBarComboBox::sizeHint() const
{
    // asked again and again as the tool bars lay out: measured once for what the measure reads
    const TSizeKey key{font(), logicalDpiX(), logicalDpiY(), iconSize(), minimumContentsLength(), placeholderText(),
                       style(), isEditable() || m_editableLater, hasFrame()};
    // The first call measures because a default QSize is invalid. Anything new that measure()
    // comes to depend on must also go into the key, or a stale size is returned.
    if (!m_sizeHint.isValid() || key != m_sizeKey) {
        m_sizeHint = measure();
        m_sizeKey = key;
    }
    return m_sizeHint;
}

QSize TToolBarComboBox::measure() const
{
    const QFontMetrics metrics = fontMetrics();
    const QSize icon = iconSize();
    // With a minimum of 10 characters, an X 8 pixels wide and a 16-pixel icon, the width is 10 * 8
    // + 16 + 4 = 100. A font height of 15.2 rounds up to 16, so the height is 16 + 2 = 18. The
    // items' texts are not measured, so filling the list does not change the hint.
    QSize size(minimumContentsLength() * metrics.horizontalAdvance(u'X') + icon.width() + 4,
               std::max({int(std::ceil(QFontMetricsF(metrics).height())), 14, icon.height()}) + 2);
    if (!placeholderText().isEmpty())
        size.setWidth(std::max(size.width(), metrics.boundingRect(placeholderText()).width()));
    QStyleOptionComboBox option;
    // This is the override below, so a box still waiting to become editable is measured as an
    // editable one and does not change size when it does.
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, size, this);
}

QSize TToolBarComboBox::minimumSizeHint() const
{
    return sizeHint();
}

// OnEditable gets the line edit as soon as there is one: at once for a box already editable,
// otherwise from MakeEditable. The geometry is updated because the waiting state changes the style
// option, and with it the size hint.
void TToolBarComboBox::SetEditableAtFirstUse(std::function<void(QLineEdit*)> OnEditable)
{
    m_onEditable = std::move(OnEditable);
    m_editableLater = !isEditable();
    if (!m_editableLater && m_onEditable)
        m_onEditable(lineEdit());
    updateGeometry();
}

void TToolBarComboBox::MakeEditable()
{
    // Makes repeated calls harmless: the events and the enabling of the box can all lead here, but
    // the change and its callback happen once for each time it was put off.
    if (!m_editableLater)
        return;
    // QComboBox asks the style of a box not yet editable here, as it does when it is made
    // editable at once
    m_editableLater = false;
    // The line edit exists only after this call, so the callback has to follow it.
    setEditable(true);
    if (m_onEditable)
        m_onEditable(lineEdit());
}

// While the change is put off, the style is told the box is editable already, so it is drawn and
// measured as it will be later.
void TToolBarComboBox::initStyleOption(QStyleOptionComboBox* Option) const
{
    QComboBox::initStyleOption(Option);
    if (m_editableLater)
        Option->editable = true;
}

bool TToolBarComboBox::event(QEvent* Event)
{
    // The change comes before the base class sees the event, so the click or key that triggers it
    // is already handled by an editable box. A disabled box is left alone here; changeEvent deals
    // with it once it is enabled.
    if (m_editableLater && isEnabled()) {
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::FocusIn:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
            MakeEditable();
            break;
        default:
            break;
        }
    }
    return QComboBox::event(Event);
}

void TToolBarComboBox::changeEvent(QEvent* Event)
{
    // A box that becomes enabled is made editable right then, without waiting for input.
    if (Event->type() == QEvent::EnabledChange && isEnabled())
        MakeEditable();
    QComboBox::changeEvent(Event);
}

// ---- TUniversalForm ---------------------------------------------------------------------------

TUniversalForm::TUniversalForm(QObject* Owner) : QObject(Owner) {}

// Sends a floating child home first, so that it is not left in a window whose form object is gone.
// OnDestroyForm runs on this path too.
TUniversalForm::~TUniversalForm()
{
    SetActive(false);
}

// The old child must go home before m_child changes, because goHome moves whatever m_child points
// to, to the place recorded for it. A form that was active is then opened again around the new
// child.
void TUniversalForm::SetChildControl(QWidget* Child)
{
    const bool was = Active();
    SetActive(false);
    m_child = Child;
    SetActive(was);
}

// The owner is given to the window when it is created, so an open window is closed and built anew
// under the new one.
void TUniversalForm::SetParent(QWidget* Parent)
{
    const bool was = Active();
    SetActive(false);
    m_parent = Parent;
    SetActive(was);
}

QRect TUniversalForm::FormBounds() const
{
    return m_window ? m_window->geometry() : FormRect;
}

// Opening records the child's home, moves the child into a new tool window and shows it; closing
// keeps the bounds in FormRect and leaves the rest to goHome. Nothing happens without a child or
// when the state is already the one asked for.
void TUniversalForm::SetActive(bool Value)
{
    if (Value == Active() || !m_child)
        return;
    if (!Value) {
        FormRect = m_window->geometry();
        goHome();
        return;
    }
    auto* window = new QWidget(m_parent ? m_parent->window() : nullptr, Qt::Tool);
    // The window must outlive its own closing: the child is still inside it until goHome runs.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(Caption);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // A child that is not hidden itself but sits in a hidden parent counts as visible, so a bar
    // lifted before its host is shown comes home visible.
    ChildVisibleOrg = m_child->isVisible() || !m_child->isHidden();
    m_home = m_child->parentWidget();
    m_homeRect = m_child->geometry();
    m_homeIndex = -1;
    m_homeNext = nullptr;
    if (auto* bar = qobject_cast<QToolBar*>(m_child.data()); bar && qobject_cast<QMainWindow*>(m_home.data())) {
        auto* main = static_cast<QMainWindow*>(m_home.data());
        // m_homeIndex holds a tool bar area for a bar of a main window, but a position in the
        // layout for other children; goHome tells the two apart by the same casts.
        m_homeIndex = int(main->toolBarArea(bar));
        // the bar comes back before the one that followed it in its row, not at the row's end;
        // the row as laid out now (a layout just read, or a bar just put in, is not placed yet)
        main->layout()->activate();
        // Picks the nearest bar to the right in the same area and row: with the lifted bar at x 0
        // and others at 120 and 260, the one at 120. None is found for the last bar of a row, and
        // goHome then appends.
        for (QToolBar* other : main->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
            if (other != bar && other->isVisibleTo(main) && !other->isFloating() &&
                main->toolBarArea(other) == main->toolBarArea(bar) && other->y() == bar->y() && other->x() > bar->x() &&
                (!m_homeNext || other->x() < m_homeNext->x()))
                m_homeNext = other;
        main->removeToolBar(bar);
    } else if (m_home && m_home->layout()) {
        m_homeIndex = m_home->layout()->indexOf(m_child);
        m_home->layout()->removeWidget(m_child);
    }
    // a bar stretched to the end of its row is lifted at its own width; a window closed
    // before comes back at the size it had
    QSize size = m_child->size();
    if (qobject_cast<QToolBar*>(m_child.data()))
        size = m_child->sizeHint().expandedTo(m_child->minimumSize()).boundedTo(m_child->maximumSize());
    if (FormRect.isValid())
        size = FormRect.size();
    // Adding the child to the layout makes the window its parent, so its old parent, geometry and
    // place had to be read before this.
    layout->addWidget(m_child);
    m_child->setVisible(true);
    m_window = window;
    window->installEventFilter(this);
    if (UsePosition && FormRect.isValid()) {
        window->setGeometry(FormRect);
    } else {
        window->resize(size);
        const QPoint at = QCursor::pos();
        // The window opens with its bottom left corner at the pointer: at Y 300 a window 80 high
        // gets its top at 220. At Y 50 the top would be -30 and is held at 0.
        window->move(at.x(), std::max(0, at.y() - window->height()));
        clearOwnerBars(window);
    }
    ShowWindow();
}

// Moves a newly placed window below the owner's menu and tool bars when it would cover them; X
// stays as it is. It is not used for a restored position, which is kept as saved.
void TUniversalForm::clearOwnerBars(QWidget* Window) const
{
    QWidget* owner = m_parent ? m_parent->window() : nullptr;
    if (!owner)
        return;
    QRect bars;
    for (QWidget* w : owner->findChildren<QWidget*>()) {
        // (the rows of menus and tool bars across the window's top; not a bar down its side)
        auto* bar = qobject_cast<QToolBar*>(w);
        if ((qobject_cast<QMenuBar*>(w) || (bar && bar->orientation() == Qt::Horizontal)) && w->isVisible() &&
            w->window() == owner)
            bars |= QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    if (bars.isNull())
        return;
    // the title bar the window manager puts above the window covers as much as the owner's
    const int title = std::max(0, owner->geometry().top() - owner->frameGeometry().top());
    const QRect covered = Window->geometry().adjusted(0, -title, 0, 0);
    // With the bars ending at 149 and a title bar of 30, the contents start at 149 + 1 + 30 = 180,
    // which leaves the title bar just below the bars.
    if (covered.intersects(bars))
        Window->move(Window->x(), bars.bottom() + 1 + title);
}

// Also called for a window already open, to bring it forward. The window takes the keyboard only
// when FocusedControl is set and lies inside it; the attribute for this must be set before
// showing.
void TUniversalForm::ShowWindow()
{
    QWidget* window = m_window;
    if (!window)
        return;
    KeepOnScreen(window);
    const bool activate = FocusedControl && window->isAncestorOf(FocusedControl);
    window->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    // a window owned by the one it serves stays above it; one shown while its owner is still
    // being mapped at start waits for it, or the owner would map over it
    ShowInFront(window, m_parent ? m_parent->window() : nullptr, activate);
    if (activate)
        FocusedControl->setFocus(Qt::OtherFocusReason);
}

// Reached from SetActive(false) and, queued, from the user closing the window. The child leaves
// the window before the window is deleted, since a widget deletes its children with it.
void TUniversalForm::goHome()
{
    QWidget* window = m_window;
    m_window = nullptr;
    if (window)
        window->removeEventFilter(this);
    if (m_child && m_home) {
        m_child->setVisible(false);
        if (auto* bar = qobject_cast<QToolBar*>(m_child.data()); bar && qobject_cast<QMainWindow*>(m_home.data())) {
            auto* main = static_cast<QMainWindow*>(m_home.data());
            // An area of 0 or less is not a real one, so such a bar goes to the top.
            const auto area = m_homeIndex > 0 ? Qt::ToolBarArea(m_homeIndex) : Qt::TopToolBarArea;
            // The neighbour may have been lifted, floated or moved to another area in the
            // meantime. It serves as the anchor only if it still stands in the recorded area;
            // otherwise the bar goes to the end of that area.
            if (m_homeNext && m_homeNext->parentWidget() == main && !m_homeNext->isFloating() &&
                main->toolBarArea(m_homeNext) == area)
                main->insertToolBar(m_homeNext, bar);
            else
                main->addToolBar(area, bar);
        } else if (auto* box = qobject_cast<QBoxLayout*>(m_home->layout()); box && m_homeIndex >= 0) {
            // Only box layouts can take a widget back at an index. Children from other layouts, or
            // from none, get their old parent and geometry instead.
            box->insertWidget(m_homeIndex, m_child);
        } else {
            m_child->setParent(m_home);
            m_child->setGeometry(m_homeRect);
        }
        // Must come after the move, since changing the parent hides a widget. ChildVisibleOrg may
        // have been changed from the menu while the bar floated, so the bar can come home hidden.
        m_child->setVisible(ChildVisibleOrg);
    }
    if (window) {
        if (OnDestroyForm) {
            m_window = window;  // the handler may still read the window's bounds
            OnDestroyForm(this);
            m_window = nullptr;
        }
        window->deleteLater();
    }
}

bool TUniversalForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == m_window && Event->type() == QEvent::Close) {
        // The bounds are kept here because this path does not pass through SetActive(false).
        // goHome is queued so that the window is not taken apart inside its own close event;
        // returning false lets the close go on.
        FormRect = m_window->geometry();
        // the window goes; its child comes home first
        QMetaObject::invokeMethod(this, [this] { goHome(); }, Qt::QueuedConnection);
    }
    return false;
}

// ---- TControlBarManager -----------------------------------------------------------------------

TControlBarManager::TControlBarManager(QMainWindow* ControlBar, QObject* Owner) : QObject(Owner), m_bar(ControlBar) {}

TControlBarManager::~TControlBarManager() = default;

// The bar needs its object name and title beforehand: the name goes into the form's name, and so
// into the parameter keys, and the title becomes the window's caption. A named bar registered
// before is skipped.
void TControlBarManager::AddToolBar(QToolBar* Bar)
{
    if (!Bar->objectName().isEmpty() && WindowOf(Bar))
        return;
    auto* window = new TUniversalForm(this);
    window->setObjectName(QStringLiteral("uf_") + Bar->objectName());
    window->SetChildControl(Bar);
    window->SetParent(m_bar);
    window->Caption = Bar->windowTitle();
    // the bar's first control that takes the keyboard from Tab (a tool button takes none)
    for (QWidget* w : Bar->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->isWindow()) {
            window->FocusedControl = w;
            break;
        }
    m_entries.append({Bar, window, nullptr});
}

QList<QToolBar*> TControlBarManager::ToolBars() const
{
    QList<QToolBar*> bars;
    for (const Entry& e : m_entries)
        bars << e.Bar;
    return bars;
}

TUniversalForm* TControlBarManager::WindowOf(const QToolBar* Bar) const
{
    for (const Entry& e : m_entries)
        if (e.Bar == Bar)
            return e.Window;
    return nullptr;
}

// The actions are kept in the entries so that UpdateMenuChecks can reach them. The handlers use
// triggered, which setChecked does not emit, so refreshing the checks does not run them again.
void TControlBarManager::BuildMenu(QMenu* Menu)
{
    for (Entry& e : m_entries) {
        e.Item = Menu->addAction(e.Bar->windowTitle());
        e.Item->setCheckable(true);
        QToolBar* bar = e.Bar;
        TUniversalForm* window = e.Window;
        QObject::connect(e.Item, &QAction::triggered, this, [this, bar, window](bool Checked) {
            // Unchecking a floating bar does not hide it in its window; it only makes the bar come
            // home hidden. A docked bar is shown or hidden at once.
            window->ChildVisibleOrg = Checked;
            if (Checked || !window->Active())
                bar->setVisible(Checked);
            UpdateMenuChecks();
        });
    }
    Menu->addSeparator();
    m_ownWindowItem = Menu->addAction(QStringLiteral("W osobnym oknie"));
    m_ownWindowItem->setObjectName(QStringLiteral("uf_ControlBar"));
    m_ownWindowItem->setCheckable(true);
    QObject::connect(m_ownWindowItem, &QAction::triggered, this, [this](bool Checked) { SetControlBarInWindow(Checked); });
    Menu->addSeparator();
    m_restoreItem = Menu->addAction(QStringLiteral("Przywróć ustawienia standardowe"));
    m_restoreItem->setCheckable(true);
    QObject::connect(m_restoreItem, &QAction::triggered, this, [this](bool Checked) {
        if (Checked)
            ShowMessageBox(QStringLiteral("Standardowe ustawienia paska narzędzi zostaną przywrócone po ponownym "
                                          "uruchomieniu programu."),
                           QStringLiteral("Informacja"), MB::OK | MB::ICONINFORMATION);
        // Only a flag is stored; LoadParams acts on it and clears it.
        if (ApliParams)
            ApliParams->SetSectionValue(SectionName, QStringLiteral("RestoreSTD"), Checked);
        UpdateMenuChecks();
    });
    UpdateMenuChecks();
}

// A floating bar is checked by the visibility it will have at home, a docked one by whether it is
// hidden now.
void TControlBarManager::UpdateMenuChecks()
{
    for (const Entry& e : m_entries)
        if (e.Item)
            e.Item->setChecked((e.Window->ChildVisibleOrg && e.Window->Active()) ||
                               (!e.Bar->isHidden() && !e.Window->Active()));
    if (m_ownWindowItem)
        m_ownWindowItem->setChecked(ControlBarInWindow());
    if (m_restoreItem)
        m_restoreItem->setChecked(ApliParams &&
                                  ApliParams->GetSectionValue(SectionName, QStringLiteral("RestoreSTD")).toBool());
}

void TControlBarManager::ShowToolBarWindow(QToolBar* Bar)
{
    if (TUniversalForm* window = WindowOf(Bar)) {
        if (window->Active())
            window->ShowWindow();
        else
            window->SetActive(true);
        UpdateMenuChecks();
    }
}

// Gathers the docked, visible bars into one window, a row for each; bars hidden or already in
// windows of their own stay where they are. Closing by the user and by this method both end in
// barsHome.
void TControlBarManager::SetControlBarInWindow(bool Value)
{
    if (Value == ControlBarInWindow() || !m_bar)
        return;
    if (!Value) {
        m_barWindow->SetActive(false);  // its close handler puts the bars back
        UpdateMenuChecks();
        return;
    }
    if (!m_barWindow) {
        m_barWindow = new TUniversalForm(this);
        m_barWindow->setObjectName(QStringLiteral("uf_ControlBar"));
        m_barWindow->SetParent(m_bar);
        m_barWindow->OnDestroyForm = [this](TUniversalForm*) { barsHome(); };
    }
    m_barWindow->Caption = Caption;
    // the holder lives hidden in the control bar between its turns in the window
    auto* holder = new QWidget(m_bar);
    holder->setObjectName(QStringLiteral("ControlBarHolder"));
    holder->hide();
    auto* rows = new QVBoxLayout(holder);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    m_lifted.clear();
    for (const Entry& e : m_entries) {
        if (e.Window->Active() || e.Bar->isHidden())
            continue;
        // The area must be read before removeToolBar, which takes the bar out of the layout and
        // hides it; that is also why the bar is shown again below.
        m_lifted.append({e.Bar, m_bar->toolBarArea(e.Bar)});
        m_bar->removeToolBar(e.Bar);
        rows->addWidget(e.Bar);
        e.Bar->setVisible(true);
    }
    rows->addStretch(1);
    // SetActive sizes a window without earlier bounds from its child, so the holder needs its real
    // size by now.
    holder->adjustSize();
    m_barHolder = holder;
    m_barWindow->SetChildControl(holder);
    m_barWindow->SetActive(true);
    UpdateMenuChecks();
}

void TControlBarManager::barsHome()
{
    // The bars go back into the host before the holder is deleted, or they would be deleted along
    // with it. Only visible bars were lifted, so each is shown again.
    for (const auto& [bar, area] : m_lifted)
        if (bar && m_bar) {
            m_bar->addToolBar(area == Qt::NoToolBarArea ? Qt::TopToolBarArea : area, bar);
            bar->setVisible(true);
        }
    m_lifted.clear();
    if (m_barHolder)
        m_barHolder->deleteLater();
    if (m_ownWindowItem)
        m_ownWindowItem->setChecked(false);
}

// A bar named Edit has the form uf_Edit and keys such as uf_Edit_FL. The keys are stored with the
// user's settings, so renaming a bar loses what was saved for it.
QString TControlBarManager::windowKey(const TUniversalForm* W, const char* Suffix) const
{
    return W->objectName() + QLatin1Char('_') + QLatin1String(Suffix);
}

// The state and bounds of the shared window are stored first, then its bars are sent home so that
// saveState can record them, and the window is opened again at the end.
void TControlBarManager::SaveParams()
{
    if (!ApliParams || SectionName.isEmpty() || !m_bar)
        return;
    // the bars of the control bar's window are saved home, with the window's place
    const bool barInWindow = ControlBarInWindow();
    if (m_barWindow) {
        const QRect r = m_barWindow->FormBounds();
        ApliParams->SetSectionValue(SectionName, windowKey(m_barWindow, "A"), barInWindow);
        ApliParams->SetSectionValue(SectionName, windowKey(m_barWindow, "FL"), r.left());
        ApliParams->SetSectionValue(SectionName, windowKey(m_barWindow, "FT"), r.top());
        ApliParams->SetSectionValue(SectionName, windowKey(m_barWindow, "FW"), r.width());
        ApliParams->SetSectionValue(SectionName, windowKey(m_barWindow, "FH"), r.height());
    }
    if (barInWindow)
        SetControlBarInWindow(false);
    // a floating bar is not in the host's state: it is saved home, with its window's bounds
    for (const Entry& e : m_entries) {
        const bool active = e.Window->Active();
        const QRect r = e.Window->FormBounds();
        ApliParams->SetSectionValue(SectionName, windowKey(e.Window, "A"), active);
        // the host's state has no place for a floating bar: the bar it goes back before
        const QToolBar* next = active ? e.Window->HomeNext() : nullptr;
        ApliParams->SetSectionValue(SectionName, windowKey(e.Window, "N"), next ? next->objectName() : QString());
        ApliParams->SetSectionValue(SectionName, windowKey(e.Window, "CVO"), e.Window->ChildVisibleOrg);
        ApliParams->SetSectionValue(SectionName, windowKey(e.Window, "FL"), r.left());
        ApliParams->SetSectionValue(SectionName, windowKey(e.Window, "FT"), r.top());
        ApliParams->SetSectionValue(SectionName, windowKey(e.Window, "FW"), r.width());
        ApliParams->SetSectionValue(SectionName, windowKey(e.Window, "FH"), r.height());
    }
    // The 1 is the version of the state and must match the one given to restoreState, which
    // refuses any other. Base64 lets the bytes be stored as text.
    ApliParams->SetSectionValue(SectionName, QStringLiteral("State"),
                                QString::fromLatin1(m_bar->saveState(1).toBase64()));
    for (const Entry& e : m_entries)
        if (auto* bar = dynamic_cast<TQELToolBar*>(e.Bar); bar && bar->DraggedWidth() > 0)
            ApliParams->SetSectionValue(SectionName, e.Bar->objectName() + QStringLiteral("_W"), bar->DraggedWidth());
    if (barInWindow)
        SetControlBarInWindow(true);
}

// The order matters: the docked layout first, then widths, then the single windows, and the shared
// window last, so that bars already floating are not gathered into it.
void TControlBarManager::LoadParams()
{
    if (m_loaded || !ApliParams || SectionName.isEmpty() || !m_bar)
        return;
    // The flag is cleared as it is used, and the return comes before any saved layout is applied.
    if (ApliParams->GetSectionValue(SectionName, QStringLiteral("RestoreSTD")).toBool()) {
        ApliParams->SetSectionValue(SectionName, QStringLiteral("RestoreSTD"), false);
        UpdateMenuChecks();
        return;
    }
    // a state of another version or a damaged one leaves the design layout
    const QByteArray state =
        QByteArray::fromBase64(ApliParams->GetSectionValue(SectionName, QStringLiteral("State")).toString().toLatin1());
    if (!state.isEmpty())
        m_bar->restoreState(state, 1);
    for (const Entry& e : m_entries) {
        bool ok = false;
        const int width =
            ApliParams->GetSectionValue(SectionName, e.Bar->objectName() + QStringLiteral("_W")).toInt(&ok);
        // A missing or unreadable number leaves ok false and the design width in place. Widths
        // from 1 to 9999 are accepted, and SetDraggedWidth still raises them to the bar's minimum.
        if (auto* bar = dynamic_cast<TQELToolBar*>(e.Bar); bar && ok && width > 0 && width < 10000)
            bar->SetDraggedWidth(width);
        const auto value = [&](const char* Suffix) {
            return ApliParams->GetSectionValue(SectionName, windowKey(e.Window, Suffix));
        };
        if (!value("A").toBool())
            continue;
        const QRect r(value("FL").toInt(), value("FT").toInt(), value("FW").toInt(), value("FH").toInt());
        // the bar back in its place before it floats, so that closing its window puts it there
        const QString next = value("N").toString();
        auto* before = next.isEmpty() ? nullptr : m_bar->findChild<QToolBar*>(next, Qt::FindDirectChildrenOnly);
        if (before && before != e.Bar && m_bar->toolBarArea(before) != Qt::NoToolBarArea)
            m_bar->insertToolBar(before, e.Bar);
        e.Window->UsePosition = r.width() > 0 && r.height() > 0 && r.width() < 10000 && r.height() < 10000;
        // The bounds must be set before SetActive, which reads them to place the window.
        // ChildVisibleOrg is set after it, because SetActive overwrites it with the bar's present
        // visibility.
        e.Window->FormRect = r;
        // a window restored at start leaves the keyboard where it is
        const QPointer<QWidget> focused = e.Window->FocusedControl;
        e.Window->FocusedControl = nullptr;
        e.Window->SetActive(true);
        e.Window->FocusedControl = focused;
        e.Window->ChildVisibleOrg = value("CVO").toBool();
    }
    // The key is spelled out because the form of the shared window may not exist until
    // SetControlBarInWindow creates it.
    const auto barValue = [&](const char* Suffix) {
        return ApliParams->GetSectionValue(SectionName, QStringLiteral("uf_ControlBar_") + QLatin1String(Suffix));
    };
    if (barValue("A").toBool()) {
        SetControlBarInWindow(true);
        const QRect r(barValue("FL").toInt(), barValue("FT").toInt(), barValue("FW").toInt(), barValue("FH").toInt());
        if (QWidget* w = m_barWindow ? m_barWindow->Window() : nullptr;
            w && r.width() > 0 && r.height() > 0 && r.width() < 10000 && r.height() < 10000) {
            // The window is already open by now, so the saved bounds are applied to it directly
            // and then checked against the screen.
            w->setGeometry(r);
            KeepOnScreen(w);
        }
    }
    UpdateMenuChecks();
    m_loaded = true;
}
