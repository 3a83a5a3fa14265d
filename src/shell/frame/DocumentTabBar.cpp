/*
 * Keeps the tabs in a vector and lays them out late: a change only lowers m_placed and sets flags
 * through changedFrom(), and place() and settle() catch up when a query, a resize or a paint needs
 * geometry. Left values are stored as if nothing were scrolled; m_scrollOffset is subtracted to
 * reach the bar's coordinates and added to come back. Read widths and Left only after place(), and
 * the scroll offset only after settle(). Mouse, keys and wheel all select through
 * setCurrentIndex(), which brings the tab into view and announces it.
 */
#include "shell/frame/DocumentTabBar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHoverEvent>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QStyleOption>
#include <QStylePainter>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The base line of the tabs: over the style's overlap at the foot of a bar placed on a
// widget, over the whole of a bar alone.
QStyleOptionTabBarBase baseOption(const QWidget* Bar)
{
    QStyleOptionTabBarBase option;
    option.initFrom(Bar);
    option.shape = QTabBar::RoundedNorth;
    QStyleOptionTab overlap;
    overlap.shape = QTabBar::RoundedNorth;
    const int size = Bar->style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, &overlap, Bar);
    // With a bar 30 pixels high and an overlap of 2 the rectangle starts at y 28 and is 2 high;
    // otherwise the full rectangle from initFrom() stays.
    if (Bar->parentWidget() && size > 0)
        option.rect = QRect(0, Bar->height() - size, Bar->width(), size);
    return option;
}

} // namespace

TDocumentTabBar::TDocumentTabBar(QWidget* Parent) : QWidget(Parent)
{
    // Runs for every bar but installs once, before anything can ask for this bar's accessible
    // interface.
    InstallTabBarAccessibility();
    // Focus comes by the Tab key only, so a click on a tab leaves it where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without this attribute Qt sends no hover events, and event() would never learn which tab is
    // under the pointer.
    setAttribute(Qt::WA_Hover);
}

// The arrows come with the first tab: a bar without tabs neither shows nor measures them.
void TDocumentTabBar::makeScrollButtons()
{
    // The buttons are children of the bar, so Qt deletes them with it. Both are made in one go,
    // which lets the rest of the code test m_leftButton alone for the pair.
    const auto button = [this](Qt::ArrowType Arrow, const QString& Name, bool Left) {
        auto* b = new QToolButton(this);
        b->setObjectName(Left ? QStringLiteral("ScrollLeftButton") : QStringLiteral("ScrollRightButton"));
        b->setAccessibleName(Name);
        b->setArrowType(Arrow);
        // A held arrow emits clicked again and again, each time scrolling one tab further.
        b->setAutoRepeat(true);
        // An explicit hide keeps Qt from showing the button along with the bar; scrolling() reads
        // this same flag.
        b->hide();
        QObject::connect(b, &QToolButton::clicked, this, [this, Left] { scrollBy(Left); });
        return b;
    };
    m_leftButton = button(Qt::LeftArrow, QStringLiteral("Przewiń w lewo"), true);
    m_rightButton = button(Qt::RightArrow, QStringLiteral("Przewiń w prawo"), false);
}

int TDocumentTabBar::insertTab(int Index, const QString& Text)
{
    if (!m_leftButton)
        makeScrollButtons();
    // Any index out of range, count() included, appends.
    if (!valid(Index))
        Index = count();
    m_tabs.insert(m_tabs.begin() + Index, Tab{Text, QVariant()});
    changedFrom(Index);
    // The pressed tab keeps its identity while others come in before it; -1 is below every index
    // and stays.
    if (m_pressed >= Index)
        ++m_pressed;
    // The first tab goes through setCurrentIndex() to be announced. Later ones at or before the
    // current tab only shift its index: with current 2, an insert at 1 makes it 3, still the same
    // tab.
    if (count() == 1)
        setCurrentIndex(Index);
    else if (Index <= m_current)
        ++m_current;
    return Index;
}

void TDocumentTabBar::removeTab(int Index)
{
    if (!valid(Index))
        return;
    m_tabs.erase(m_tabs.begin() + Index);
    changedFrom(Index);
    // If the pressed tab itself goes, the release that follows finds -1 and selects nothing.
    if (m_pressed == Index)
        m_pressed = -1;
    else if (m_pressed > Index)
        --m_pressed;
    // m_current is cleared first because setCurrentIndex() returns early on an equal index:
    // removing tab 1 of 3 while it is current selects 1 again, which is now another tab. Removing
    // tab 2 of 3 gives min(2, 1) = 1.
    if (Index == m_current) {
        // the tab that takes the place of the current one, else the new last one
        m_current = -1;
        if (count() > 0)
            setCurrentIndex(std::min(Index, count() - 1));
        else
            emit currentChanged(-1);
    } else if (Index < m_current) {
        // The same tab stays current under a lower number, and the listeners hear the new index.
        setCurrentIndex(m_current - 1);
    }
}

void TDocumentTabBar::moveTab(int From, int To)
{
    // Unlike insertTab(), an index out of range is refused here, so To must name an existing tab.
    if (From == To || !valid(From) || !valid(To))
        return;
    const auto at = [this](int Index) { return m_tabs.begin() + Index; };
    // With tabs A B C D, moving 1 to 3 gives A C D B, and moving 3 to 1 gives A D B C. Measured
    // widths travel with their tabs, so only the left edges need work afterwards.
    if (From < To)
        std::rotate(at(From), at(From + 1), at(To + 1));
    else
        std::rotate(at(To), at(From), at(From + 1));
    changedFrom(std::min(From, To));
    // Gives an index the new number of the tab it named. For a move from 1 to 3: 1 becomes 3, 2
    // becomes 1, 3 becomes 2, and 0, 4 and -1 stay.
    const auto follow = [From, To](int& Index) {
        if (Index == From)
            Index = To;
        else if (From < To && Index > From && Index <= To)
            --Index;
        else if (To < From && Index >= To && Index < From)
            ++Index;
    };
    const int before = m_current;
    follow(m_current);
    follow(m_pressed);
    // Sent once the vector and both indexes agree with the new order, and ahead of currentChanged.
    emit tabMoved(From, To);
    if (m_current != before)
        emit currentChanged(m_current);
}

QString TDocumentTabBar::tabText(int Index) const
{
    return valid(Index) ? m_tabs[size_t(Index)].Text : QString();
}

void TDocumentTabBar::setTabText(int Index, const QString& Text)
{
    if (!valid(Index) || m_tabs[size_t(Index)].Text == Text)
        return;
    m_tabs[size_t(Index)].Text = Text;
    // Only this tab is measured again; those after it keep their widths and are just shifted.
    m_tabs[size_t(Index)].Width = -1;
    changedFrom(Index);
}

QVariant TDocumentTabBar::tabData(int Index) const
{
    return valid(Index) ? m_tabs[size_t(Index)].Data : QVariant();
}

void TDocumentTabBar::setTabData(int Index, const QVariant& Data)
{
    // The data is not drawn, so neither layout nor paint is asked for.
    if (valid(Index))
        m_tabs[size_t(Index)].Data = Data;
}

void TDocumentTabBar::setCurrentIndex(int Index)
{
    // -1 is refused too, so a caller cannot clear the selection; only removing the last tab does.
    if (!valid(Index) || Index == m_current)
        return;
    m_current = Index;
    m_reveal = true;
    // A hidden bar leaves m_reveal set, and showEvent() does the scrolling later.
    if (isVisible())
        settle();
    update();
    NotifyTabBarSelection(this, Index);
    emit currentChanged(Index);
}

QRect TDocumentTabBar::tabRect(int Index) const
{
    if (!valid(Index))
        return QRect();
    // settle() may change the scroll offset, so it must come before the offset is read. A tab with
    // Left 300 and an offset of 250 lies at x 50.
    self()->settle();
    const Tab& tab = m_tabs[size_t(Index)];
    return QRect(tab.Left - m_scrollOffset, 0, tab.Width, m_tabHeight);
}

int TDocumentTabBar::tabAt(const QPoint& Pos) const
{
    self()->settle();
    return Pos.y() >= 0 && Pos.y() < m_tabHeight ? tabIndexAt(Pos.x() + m_scrollOffset) : -1;
}

QSize TDocumentTabBar::sizeHint() const
{
    // The layout has now read the hint, so the next change may ask for a new one.
    self()->m_hintAsked = false;
    // place() is enough here: the hint depends on the tabs alone, while settle() would also need
    // the bar's width.
    self()->place();
    return m_tabs.empty() ? QSize(0, 0) : QSize(totalWidth(), m_tabHeight);
}

QSize TDocumentTabBar::minimumSizeHint() const
{
    self()->place();
    // Room for two arrows and 75 pixels of tabs; an arrow 20 wide gives 115. The button exists
    // whenever there is a tab, as insertTab() makes it first.
    return m_tabs.empty() ? QSize(0, 0) : QSize(m_rightButton->sizeHint().width() * 2 + 75, m_tabHeight);
}

void TDocumentTabBar::changedFrom(int From)
{
    // Taking the minimum keeps the earliest change when several come before the next layout, and
    // keeps m_placed within count() after a removal.
    m_placed = std::min(m_placed, From);
    m_scrollDirty = true;
    m_reveal = true;
    // The hovered index may now name another tab; the next hover event sets it again.
    m_hover = -1;
    if (isVisible()) {
        // one request to the layout until it asks again
        if (!m_hintAsked) {
            m_hintAsked = true;
            updateGeometry();
        }
        update();
    }
}

void TDocumentTabBar::place()
{
    const int n = count();
    if (m_placed >= n)
        return;
    const QFontMetrics metrics = fontMetrics();
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    const int hspace = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
    const int vspace = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
    // Continues at the right edge of the last tab still in place: with widths 80, 100 and 90 and
    // m_placed 1, the lefts become 80 and 180.
    int x = m_placed > 0 ? m_tabs[size_t(m_placed - 1)].Left + m_tabs[size_t(m_placed - 1)].Width : 0;
    for (int i = m_placed; i < n; ++i) {
        Tab& tab = m_tabs[size_t(i)];
        // A tab that was only shifted skips the text measuring, the costly part.
        if (tab.Width < 0) {
            option.text = tab.Text;
            const QSize text(metrics.size(Qt::TextShowMnemonic, tab.Text).width() + hspace, metrics.height() + vspace);
            const QSize size = style()->sizeFromContents(QStyle::CT_TabBarTab, &option, text, this);
            tab.Width = size.width();
            // The height only grows here; changeEvent() resets it when the font or style changes.
            m_tabHeight = std::max(m_tabHeight, size.height());
        }
        tab.Left = x;
        x += tab.Width;
    }
    m_placed = n;
}

int TDocumentTabBar::totalWidth() const
{
    self()->place();
    return m_tabs.empty() ? 0 : m_tabs.back().Left + m_tabs.back().Width;
}

void TDocumentTabBar::settle()
{
    // The order matters: the arrows depend on the total width, and the area in which a tab is
    // revealed depends on the arrows. Hence a new arrow layout also sets m_reveal.
    place();
    if (m_scrollDirty) {
        m_scrollDirty = false;
        placeScrollButtons();
        m_reveal = true;
    }
    if (m_reveal) {
        // Cleared before the work, so a settle() reached from inside would not start it again.
        m_reveal = false;
        makeVisible(m_current);
    }
}

void TDocumentTabBar::placeScrollButtons()
{
    // An exact fit needs no arrows. A bar without tabs has width 0 and leaves here, so the code
    // below can rely on both buttons existing.
    if (totalWidth() <= width()) {
        if (m_leftButton) {
            m_leftButton->hide();
            m_rightButton->hide();
        }
        setScrollOffset(0);
        return;
    }
    QStyleOption option;
    option.initFrom(this);
    QRect left = style()->subElementRect(QStyle::SE_TabBarScrollLeftButton, &option, this);
    QRect right = style()->subElementRect(QStyle::SE_TabBarScrollRightButton, &option, this);
    // a style's button place wider than its button width leaves the rest as a margin
    const int buttonWidth = style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, &option, this);
    left.setWidth(buttonWidth);
    // setX() moves the left edge and keeps the right one: a place from 160 to 199 and a button
    // width of 16 give x 184, so the margin falls on the side of the tabs.
    right.setX(right.right() + 1 - buttonWidth);
    right.setWidth(buttonWidth);
    m_leftButton->setGeometry(left);
    m_rightButton->setGeometry(right);
    m_leftButton->show();
    m_rightButton->show();
}

bool TDocumentTabBar::scrolling() const
{
    // isHidden() tells the button's own state; isVisible() would also be false whenever the bar is
    // hidden.
    return m_leftButton && !m_leftButton->isHidden();
}

void TDocumentTabBar::enableScrollButtons(bool Left, bool Right)
{
    // settle() gets here through makeVisible(-1) even on an empty bar.
    if (!m_leftButton)
        return;  // no tab yet
    m_leftButton->setEnabled(Left);
    m_rightButton->setEnabled(Right);
}

// Where the tabs show between the scroll buttons and, when a tab is cut there, the style's
// tear marks; Index is the tab to be shown (-1: any).
QRect TDocumentTabBar::scrollArea(int Index) const
{
    if (!scrolling())
        return rect();
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    const QRect leftButton = style()->subElementRect(QStyle::SE_TabBarScrollLeftButton, &option, this);
    const QRect rightButton = style()->subElementRect(QStyle::SE_TabBarScrollRightButton, &option, this);
    const QRect tearLeft = style()->subElementRect(QStyle::SE_TabBarTearIndicatorLeft, &option, this);
    const QRect tearRight = style()->subElementRect(QStyle::SE_TabBarTearIndicatorRight, &option, this);
    // Styles differ in where the arrows go: both at the left, both at the right, or one at each
    // end. The middle of the bar decides which case holds.
    const bool leftOnLeft = leftButton.x() < width() / 2;
    const bool rightOnLeft = rightButton.x() < width() / 2;
    int left = 0;
    int right = width();
    if (leftOnLeft && rightOnLeft) {
        left = rightButton.right() + 1;
    } else if (!leftOnLeft && !rightOnLeft) {
        right = leftButton.left();
    } else {
        left = leftButton.right() + 1;
        right = rightButton.left();
    }
    // The first tab is drawn at x -m_scrollOffset, so equality means it starts exactly at the
    // area's edge and nothing is cut. The right side compares the last tab's end in the same way.
    // With an arrow at the left, 20 wide, the offset for the first tab is -20.
    if (Index != 0 && left != -m_scrollOffset && !tearLeft.isNull())
        left = tearLeft.right() + 1;
    if (Index != count() - 1 && right != totalWidth() - m_scrollOffset && !tearRight.isNull())
        right = tearRight.left();
    return QRect(left, 0, right - left, height());
}

// Scrolls as little as shows the whole tab at Index, and no further than the last tab's end.
void TDocumentTabBar::makeVisible(int Index)
{
    const int lastEnd = totalWidth() - 1;
    const QRect area = scrollArea(Index);
    int offset = m_scrollOffset;
    if (width() >= lastEnd) {
        offset = 0;
    } else if (valid(Index)) {
        const Tab& tab = m_tabs[size_t(Index)];
        const int tabEnd = tab.Left + tab.Width - 1;
        // Used by the last case below, a gap after the last tab: with lastEnd 599, an area 400
        // wide and an offset of 250, 650 is more than 600, so the offset goes back to 200.
        const int entireWidth = scrollArea(0).width();
        // A tab cut at the left is put at the area's left edge: Left 250, area from 20 and offset
        // 300 give 230. One cut at the right is aligned by its end: tabEnd 599 and area right 379
        // give 220. The limits 1 and lastEnd - 1 make the first and the last tab always count as
        // cut, so they are aligned to their ends of the bar.
        if (tab.Left < std::max(1, area.left() + offset))
            offset = tab.Left - area.left();
        else if (tabEnd > std::min(lastEnd - 1, area.right() + offset))
            offset = std::max(0, tabEnd - area.right());
        else if (offset + entireWidth > lastEnd + 1)
            offset = std::max(0, lastEnd - entireWidth + 1);
    }
    setScrollOffset(offset);
    // The left arrow works while the first tab begins before the area, the right one while the
    // last tab ends after it.
    enableScrollButtons(m_scrollOffset > -area.left(), m_scrollOffset < lastEnd - area.right());
}

void TDocumentTabBar::setScrollOffset(int Offset)
{
    if (Offset == m_scrollOffset)
        return;
    m_scrollOffset = Offset;
    // Another tab may be under the pointer now that the row has moved.
    m_hover = -1;
    update();
}

// The tab over X in the tabs' own coordinates (the scroll offset added), else -1.
int TDocumentTabBar::tabIndexAt(int X) const
{
    self()->place();
    // A binary search, which relies on place() having put the left edges in rising order. With
    // lefts 0, 80, 180 and a last width of 90, X 100 finds 180 and steps back to tab 1; X 270 is
    // past the end and gives -1.
    const auto after = std::upper_bound(m_tabs.begin(), m_tabs.end(), X, [](int At, const Tab& T) { return At < T.Left; });
    if (after == m_tabs.begin())
        return -1;
    const auto tab = after - 1;
    return X < tab->Left + tab->Width ? int(tab - m_tabs.begin()) : -1;
}

// The arrows bring the next tab cut off or hidden on their side into view.
void TDocumentTabBar::scrollBy(bool Left)
{
    settle();
    // Moved into the tabs' own coordinates, to be compared with Left directly.
    const QRect area = scrollArea(-1).translated(m_scrollOffset, 0);
    const auto startingFrom = [this](int X) {
        return int(std::lower_bound(m_tabs.begin(), m_tabs.end(), X, [](const Tab& T, int At) { return T.Left < At; }) -
                   m_tabs.begin());
    };
    if (Left) {
        // The last tab that starts before the area: with lefts 0, 80, 180 and the area from 100,
        // startingFrom() gives 2 and tab 1 is shown. At the start of the row the result is -1 and
        // nothing moves.
        if (const int i = startingFrom(area.left()) - 1; i >= 0)
            makeVisible(i);
        return;
    }
    const auto endsAfter = [&](int I) { return m_tabs[size_t(I)].Left + m_tabs[size_t(I)].Width - 1 > area.right(); };
    // Starts at the tab under the right edge rather than at 0, so a long row is not walked. Tabs
    // that end within the area are passed over, and so is one that starts at or before its left
    // edge.
    int i = std::max(0, tabIndexAt(area.right()));
    while (i < count() && !(endsAfter(i) && m_tabs[size_t(i)].Left > area.left()))
        ++i;
    if (i < count())
        makeVisible(i);
}

void TDocumentTabBar::selectNext(int Step)
{
    // An index past either end is refused by setCurrentIndex(), so the selection stops there and
    // does not wrap.
    setCurrentIndex(m_current + Step);
}

void TDocumentTabBar::setHover(int Index)
{
    if (Index == m_hover)
        return;
    // Both the tab left and the tab entered need a repaint; for -1 the rectangle is empty.
    update(tabRect(m_hover));
    m_hover = Index;
    update(tabRect(m_hover));
}

void TDocumentTabBar::initTabOption(QStyleOptionTab* Option, int Index) const
{
    Option->initFrom(this);
    // initFrom() copies the state of the whole bar; focus and hover belong to single tabs and are
    // set again below.
    Option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    Option->rect = tabRect(Index);
    const bool current = Index == m_current;
    if (Index == m_pressed)
        Option->state |= QStyle::State_Sunken;
    if (current)
        Option->state |= QStyle::State_Selected;
    if (current && hasFocus())
        Option->state |= QStyle::State_HasFocus;
    if (isActiveWindow())
        Option->state |= QStyle::State_Active;
    if (Index == m_hover)
        Option->state |= QStyle::State_MouseOver;
    Option->shape = QTabBar::RoundedNorth;
    // Not checked, so Index must be valid.
    Option->text = m_tabs[size_t(Index)].Text;
    // The test for Index > 0 matters when no tab is current: for tab 0, Index - 1 would equal
    // m_current at -1.
    if (Index > 0 && Index - 1 == m_current)
        Option->selectedPosition = QStyleOptionTab::PreviousIsSelected;
    else if (Index + 1 < count() && Index + 1 == m_current)
        Option->selectedPosition = QStyleOptionTab::NextIsSelected;
    else
        Option->selectedPosition = QStyleOptionTab::NotAdjacent;
    const bool first = Index == 0;
    const bool last = Index == count() - 1;
    Option->position = first && last ? QStyleOptionTab::OnlyOneTab
                       : first       ? QStyleOptionTab::Beginning
                       : last        ? QStyleOptionTab::End
                                     : QStyleOptionTab::Middle;
}

void TDocumentTabBar::paintEvent(QPaintEvent*)
{
    // Layout postponed by earlier changes must be finished before any position is used.
    settle();
    QStylePainter painter(this);
    QStyleOptionTabBarBase base = baseOption(this);
    if (!m_tabs.empty())
        base.tabBarRect = QRect(-m_scrollOffset, 0, totalWidth(), m_tabHeight);
    base.selectedTabRect = tabRect(m_current);
    painter.drawPrimitive(QStyle::PE_FrameTabBarBase, base);
    if (m_tabs.empty())
        return;
    const bool scrolled = scrolling();
    // Keeps the tabs from being painted under the arrows. It is set after the base line, which
    // therefore runs the full width.
    if (scrolled)
        painter.setClipRegion(QRegion(rect()) - m_leftButton->geometry() - m_rightButton->geometry());

    // only the tabs in view, the current one last: it overlaps its neighbours
    const int first = std::max(0, tabIndexAt(m_scrollOffset));
    int last = first;
    QStyleOptionTab option;
    for (int i = first; i < count() && m_tabs[size_t(i)].Left - m_scrollOffset <= width(); ++i) {
        last = i;
        if (i == m_current)
            continue;
        initTabOption(&option, i);
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }
    if (m_current >= first && m_current <= last) {
        initTabOption(&option, m_current);
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }
    if (!scrolled)
        return;
    // the style's tear marks where a tab is cut at the edge of the tabs' area
    const QRect area = scrollArea(-1);
    const auto tear = [&](int Index, QStyle::SubElement Place, QStyle::PrimitiveElement Mark) {
        initTabOption(&option, Index);
        // The style works out the mark's place from the whole bar, not from the tab rectangle that
        // initTabOption() has set.
        option.rect = rect();
        option.rect = style()->subElementRect(Place, &option, this);
        painter.drawPrimitive(Mark, option);
    };
    if (m_tabs[size_t(first)].Left < area.left() + m_scrollOffset)
        tear(first, QStyle::SE_TabBarTearIndicatorLeft, QStyle::PE_IndicatorTabTearLeft);
    const Tab& end = m_tabs[size_t(last)];
    if (end.Left + end.Width - 1 > area.right() + m_scrollOffset)
        tear(last, QStyle::SE_TabBarTearIndicatorRight, QStyle::PE_IndicatorTabTearRight);
}

bool TDocumentTabBar::event(QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        setHover(tabAt(static_cast<QHoverEvent*>(Event)->position().toPoint()));
        return true;
    case QEvent::HoverLeave:
        setHover(-1);
        return true;
    default:
        return QWidget::event(Event);
    }
}

void TDocumentTabBar::changeEvent(QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
        // every tab is measured again
        for (Tab& tab : m_tabs)
            tab.Width = -1;
        // place() only raises the height, so a smaller font would otherwise keep the old one.
        m_tabHeight = 0;
        changedFrom(0);
        break;
    case QEvent::ActivationChange:
    // These change how tabs look but not their size, so the layout stays.
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(Event);
}

void TDocumentTabBar::resizeEvent(QResizeEvent* Event)
{
    // The width decides whether arrows are needed and where they go; tab widths do not depend on
    // it.
    m_scrollDirty = true;
    settle();
    QWidget::resizeEvent(Event);
}

void TDocumentTabBar::showEvent(QShowEvent* Event)
{
    // Catches up with all that was put off while the bar was hidden.
    settle();
    QWidget::showEvent(Event);
}

void TDocumentTabBar::mousePressEvent(QMouseEvent* Event)
{
    const int index = tabAt(Event->position().toPoint());
    // Sent for every mouse button, and with -1 for a press beside the tabs.
    emit tabBarClicked(index);
    if (Event->button() != Qt::LeftButton) {
        Event->ignore();
        return;
    }
    m_pressed = index;
    if (!valid(index))
        return;
    QStyleOptionTabBarBase option = baseOption(this);
    // The style chooses whether the press or the release selects; mouseReleaseEvent() covers the
    // other case.
    if (style()->styleHint(QStyle::SH_TabBar_SelectMouseType, &option, this) == QEvent::MouseButtonPress)
        setCurrentIndex(index);
    update(tabRect(index));
}

void TDocumentTabBar::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) {
        Event->ignore();
        return;
    }
    const int pressed = m_pressed;
    // Cleared before the repaint, so the tab is no longer drawn sunken.
    m_pressed = -1;
    update(tabRect(pressed));
    QStyleOptionTabBarBase option = baseOption(this);
    // Letting go over another tab selects nothing. If both are -1, setCurrentIndex() refuses it.
    if (style()->styleHint(QStyle::SH_TabBar_SelectMouseType, &option, this) == QEvent::MouseButtonRelease &&
        tabAt(Event->position().toPoint()) == pressed)
        setCurrentIndex(pressed);
}

void TDocumentTabBar::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() != Qt::Key_Left && Event->key() != Qt::Key_Right) {
        Event->ignore();
        return;
    }
    selectNext(Event->key() == Qt::Key_Left ? -1 : 1);
}

// A wheel that scrolls by pixels along the bar scrolls the tabs; a wheel's notch, or a touch
// pad across the bar, selects the tab before or after the current one.
void TDocumentTabBar::wheelEvent(QWheelEvent* Event)
{
    if (!style()->styleHint(QStyle::SH_TabBar_AllowWheelScrolling, nullptr, this)) {
        Event->ignore();
        return;
    }
    const QPoint angle = Event->angleDelta();
    const bool alongBar = std::abs(angle.x()) > std::abs(angle.y());
    if (Event->device()->capabilities().testFlag(QInputDevice::Capability::PixelScroll) && alongBar) {
        settle();
        const QRect area = scrollArea(-1);
        // A positive pixel delta moves the content to the right, which means a smaller offset.
        setScrollOffset(std::clamp(m_scrollOffset - Event->pixelDelta().x(), 0, std::max(0, totalWidth() - area.right() - 1)));
        enableScrollButtons(m_scrollOffset > 0, m_scrollOffset < totalWidth() - 1 - area.right());
        return;
    }
    // Fine wheels send a notch in pieces: three events of 40 add up to 120, one step, and the
    // first two only return.
    m_wheelDelta += alongBar ? angle.x() : angle.y();
    const int steps = m_wheelDelta / QWheelEvent::DefaultDeltasPerStep;
    if (steps == 0)
        return;
    // The rest is dropped and one tab is the most an event can move: a delta of 300 also selects
    // just the neighbour.
    m_wheelDelta = 0;
    const int before = m_current;
    selectNext(steps > 0 ? -1 : 1);
    // At either end nothing changed, and the base class ignores the event so that a parent may use
    // it.
    if (m_current == before)
        QWidget::wheelEvent(Event);
}
