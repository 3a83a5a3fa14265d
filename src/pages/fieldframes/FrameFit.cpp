/*
 * Enlarges freely placed controls until their texts fit, moves their neighbours out of the way,
 * and can report what still does not fit. FitControlsToText fits nested containers first, then
 * works out new rectangles for the container's children: sizes, then pushes to the right within
 * rows, then shifts of whole rows downwards. The geometry from before the fit decides rows and
 * gaps throughout, and the results are applied at the end. CutControls changes nothing; it
 * measures with the same neededSize and TextRect and returns one message for each fault.
 */
#include "pages/fieldframes/FrameFit.h"

#include "pages/editing/FieldToolbar.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <vector>

namespace {

// A widget its parent places itself (a layout's item, a tab control's page or bar).
bool placedByParent(const QWidget* W)
{
    // A parent that places its children would override a geometry set here at its next layout
    // pass.
    const QWidget* p = W->parentWidget();
    return p && (p->layout() || qobject_cast<const QTabWidget*>(p) || qobject_cast<const QStackedWidget*>(p));
}

bool isEditLike(const QWidget* W)
{
    return qobject_cast<const QLineEdit*>(W) || qobject_cast<const QComboBox*>(W) ||
           qobject_cast<const QAbstractSpinBox*>(W);
}

// The size W needs to show its text whole with its own font, at least its size now.
QSize neededSize(const QWidget* W)
{
    QSize s = W->size();
    // a control of fixed size (a toolbar's glyph button) was sized on purpose
    if (W->minimumSize() == W->maximumSize())
        return s;
    if (auto* l = qobject_cast<const QLabel*>(W)) {
        if (l->text().isEmpty() && !l->pixmap().isNull())
            return s;
        // A wrapped label keeps its width and grows downwards, since its height follows from the
        // width.
        if (l->wordWrap())
            return QSize(s.width(), std::max(s.height(), l->heightForWidth(s.width())));
        return s.expandedTo(l->sizeHint());
    }
    if (qobject_cast<const QAbstractButton*>(W))
        return s.expandedTo(W->sizeHint());
    // An edit grows in height alone: its content can be longer than the box and scrolls inside it.
    if (isEditLike(W))
        return QSize(s.width(), std::max(s.height(), W->minimumSizeHint().height()));
    return s;
}

} // namespace

// The result is in the coordinates of W's parent, so siblings can be compared directly. A label
// without text, or a panel whose children are all hidden, gives an empty rectangle, which
// intersects nothing.
QRect TextRect(const QWidget* W)
{
    const QRect g = W->geometry();
    auto* l = qobject_cast<const QLabel*>(W);
    if (!l) {
        // a panel draws what it holds
        if (qobject_cast<const QAbstractButton*>(W) || isEditLike(W) || W->findChildren<QWidget*>().isEmpty())
            return g;
        QRect held;
        for (QObject* o : W->children())
            if (auto* c = qobject_cast<const QWidget*>(o); c && !c->isHidden() && !c->isWindow())
                held |= c->geometry();
        // The children's geometry is relative to W, hence the shift; the intersection drops what W
        // clips.
        return held.translated(g.topLeft()) & g;
    }
    if (l->text().isEmpty())
        return QRect();
    const QRect inner = g.marginsRemoved(l->contentsMargins());
    const QMargins m = l->contentsMargins();
    // Both heightForWidth and sizeHint include the contents margins, so they are taken off again
    // to get the text alone.
    QSize text = l->wordWrap() ? QSize(inner.width(), l->heightForWidth(g.width()) - m.top() - m.bottom())
                               : l->sizeHint() - QSize(m.left() + m.right(), m.top() + m.bottom());
    // Text larger than the label is clipped when drawn, so it counts no further than the inner
    // rectangle.
    text = text.boundedTo(inner.size());
    QRect r(inner.topLeft(), text);
    const Qt::Alignment a = l->alignment();
    // Without a right or centre flag the text stays at the left. For an inner rectangle from 10 to
    // 109 and a text 40 wide, right alignment gives 70 to 109.
    if (a & Qt::AlignRight)
        r.moveRight(inner.right());
    else if (a & Qt::AlignHCenter)
        r.moveLeft(inner.left() + (inner.width() - text.width()) / 2);
    if (a & Qt::AlignBottom)
        r.moveBottom(inner.bottom());
    else if (a & Qt::AlignVCenter)
        r.moveTop(inner.top() + (inner.height() - text.height()) / 2);
    return r;
}

namespace {

QRect inkRect(const QWidget* W)
{
    return TextRect(W);
}

bool isLine(const QWidget* W)
{
    auto* f = qobject_cast<const QFrame*>(W);
    return f && (f->frameShape() == QFrame::HLine || f->frameShape() == QFrame::VLine);
}

// The part of two vertical ranges they share, against the smaller of them: half or more
// makes one row.
bool sameRow(const QRect& A, const QRect& B)
{
    // QRect's bottom is the last row inside, hence the + 1. Ranges 10 to 30 and 20 to 32 share 11
    // rows; twice that is at least the smaller height 13, so they make one row. Ranges that do not
    // meet give zero or less.
    const int shared = std::min(A.bottom(), B.bottom()) - std::max(A.top(), B.top()) + 1;
    return shared * 2 >= std::max(1, std::min(A.height(), B.height()));
}

bool sharesColumns(const QRect& A, const QRect& B)
{
    return A.left() <= B.right() && B.left() <= A.right();
}

void fitTabControl(QTabWidget* Tabs, const std::function<bool(const QWidget*)>& Skip);

// The room a container needs for its children, with the margin its design left at the
// right and at the bottom (at least its children's smallest left and top).
QSize roomFor(const QWidget* Container, const QRect& Before, const QRect& After)
{
    // The invalid size tells the callers that there are no children to make room for.
    if (After.isNull())
        return QSize();
    // The margin is the smaller of the old right margin and the children's new left one, so spare
    // space is used up before the container grows. With width 200, an old right edge of 179 and a
    // left of 8, it is min(20, 8) = 8; a new right edge of 209 then needs a width of 218.
    const int marginX = std::max(0, std::min(Container->width() - Before.right() - 1, std::max(0, After.left())));
    const int marginY = std::max(0, std::min(Container->height() - Before.bottom() - 1, std::max(0, After.top())));
    return QSize(After.right() + 1 + marginX, After.bottom() + 1 + marginY);
}

QRect childrenBox(const QWidget* Container)
{
    QRect box;
    // isHidden is also false for children whose parent merely is not shown yet, so a page behind
    // another tab is measured too. Lines are left out because one drawn across the container would
    // leave no margin to measure.
    for (QObject* o : Container->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->isHidden() && !isLine(w))
            box |= w->geometry();
    return box;
}

void fitContainer(QWidget* Container, const std::function<bool(const QWidget*)>& Skip)
{
    if (auto* tabs = qobject_cast<QTabWidget*>(Container)) {
        fitTabControl(tabs, Skip);
        return;
    }
    // This has to be taken before the children are fitted, because roomFor derives the design
    // margins from it and from the container's still unchanged size.
    const QRect before = childrenBox(Container);
    FitControlsToText(Container, Skip);
    const QSize room = roomFor(Container, before, childrenBox(Container));
    if (room.isValid() && !placedByParent(Container))
        Container->resize(Container->size().expandedTo(room));
}

void fitTabControl(QTabWidget* Tabs, const std::function<bool(const QWidget*)>& Skip)
{
    // Starts invalid and stays so when no page has children, which leaves the control as it is.
    // Otherwise it gathers the largest width and height over the pages, since they share one area.
    QSize need;
    for (int i = 0; i < Tabs->count(); ++i) {
        QWidget* page = Tabs->widget(i);
        const QRect before = childrenBox(page);
        FitControlsToText(page, Skip);
        need = need.expandedTo(roomFor(page, before, childrenBox(page)));
    }
    if (!need.isValid())
        return;
    // the page's room inside the control: its size less the bar and the frame
    const int barHeight = Tabs->tabBar()->sizeHint().height();
    // A page needing 300 x 200 under a bar 24 high asks for a control of 304 x 228.
    const QSize chrome(4, barHeight + 4);
    if (!placedByParent(Tabs))
        Tabs->resize(Tabs->size().expandedTo(need + chrome));
}

} // namespace

// A child for which Skip returns true is left out entirely: it is not resized, its content is not
// fitted, and it neither pushes others nor is pushed.
void FitControlsToText(QWidget* Container, const std::function<bool(const QWidget*)>& Skip)
{
    if (!Container || Container->layout())
        return;
    struct TItem {
        QWidget* W;
        QRect Old;
        QRect New;
        int Row = 0;
    };
    std::vector<TItem> items;
    for (QObject* o : Container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden() || (Skip && Skip(w)) || placedByParent(w))
            continue;
        // Read before fitContainer, which may resize w; the growth of a nested container then
        // shows as the difference between Old and New, like that of a control.
        const QRect old = w->geometry();
        const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || isEditLike(w);
        if (!control && !isLine(w) && !qobject_cast<QAbstractScrollArea*>(w))
            fitContainer(w, Skip);
        items.push_back({w, old, QRect(old.topLeft(), control ? neededSize(w) : w->size())});
    }
    // The design gap is kept between 2 and 8 pixels: an overlap of 3 becomes a gap of 2, and a gap
    // of 30 may shrink to 8 before the neighbour has to move.
    const auto gap = [](int Design) { return std::clamp(Design, 2, 8); };

    // across: a control that grew pushes the rest of its row to the right
    std::vector<TItem*> byLeft;
    // From here on pointers into items are held, so nothing may be added to the vector any more.
    for (TItem& i : items)
        if (!isLine(i.W))
            byLeft.push_back(&i);
    std::stable_sort(byLeft.begin(), byLeft.end(), [](const TItem* A, const TItem* B) { return A->Old.left() < B->Old.left(); });
    // Going from left to right makes the pushes add up: by the time a control pushes others,
    // everything to its left has already moved it.
    for (size_t a = 0; a < byLeft.size(); ++a)
        for (size_t b = a + 1; b < byLeft.size(); ++b) {
            TItem& i = *byLeft[a];
            TItem& j = *byLeft[b];
            // Pairs that overlapped by more than one pixel column before the fit are left as they
            // were, as are pairs with the same left edge or in different rows.
            if (j.Old.left() <= i.Old.left() || !sameRow(i.Old, j.Old) || j.Old.left() <= i.Old.right() - 1)
                continue;
            // If i grew from 10..59 to 10..89 and j starts at 70, the gap of 10 is cut to 8 and j
            // moves to 98. Had j started at 120, it would stay.
            const int left = i.New.right() + 1 + gap(j.Old.left() - i.Old.right() - 1);
            if (j.New.left() < left)
                j.New.moveLeft(left);
        }

    // down: the rows in their order; a row moves as one under whatever it would touch above
    std::vector<TItem*> byTop;
    for (TItem& i : items)
        byTop.push_back(&i);
    std::stable_sort(byTop.begin(), byTop.end(), [](const TItem* A, const TItem* B) { return A->Old.top() < B->Old.top(); });
    int row = -1;
    const TItem* rowFirst = nullptr;
    for (TItem* i : byTop) {
        // Compared with the row's first control, not the previous one, so that a staircase of
        // overlapping controls does not run together into one row.
        if (!rowFirst || !sameRow(rowFirst->Old, i->Old)) {
            ++row;
            rowFirst = i;
        }
        i->Row = row;
    }
    // Rows are taken from the top, so every row above has its final place when this one is
    // measured against it.
    for (int r = 0; r <= row; ++r) {
        int shift = 0;
        for (TItem* j : byTop) {
            if (j->Row != r)
                continue;
            for (TItem* i : byTop)
                if (i->Row < r && sharesColumns(i->New, j->New)) {
                    // If i's bottom went from 30 to 42 and j's top is 36, the gap of 5 is kept, j
                    // must start at 48 and the shift is 12. The largest shift in the row applies
                    // to all of it, which keeps its controls aligned.
                    const int top = i->New.bottom() + 1 + gap(j->Old.top() - i->Old.bottom() - 1);
                    shift = std::max(shift, top - j->New.top());
                }
        }
        if (shift > 0)
            for (TItem* j : byTop)
                if (j->Row == r)
                    j->New.translate(0, shift);
    }

    // Written only after both passes; an unchanged control is skipped.
    for (TItem& i : items)
        if (i.New != i.W->geometry())
            i.W->setGeometry(i.New);
}

QStringList CutControls(const QWidget* Root)
{
    QStringList faults;
    if (!Root)
        return faults;
    const auto name = [](const QWidget* W) {
        QString text;
        if (auto* l = qobject_cast<const QLabel*>(W))
            text = l->text();
        else if (auto* b = qobject_cast<const QAbstractButton*>(W))
            text = b->text();
        text = text.simplified().left(30);
        return QString::fromLatin1(W->metaObject()->className()) + QLatin1Char(' ') + W->objectName() +
               (text.isEmpty() ? QString() : QStringLiteral(" \"") + text + QLatin1Char('"'));
    };
    const auto size = [](const QSize& S) { return QStringLiteral("%1x%2").arg(S.width()).arg(S.height()); };
    const auto box = [](const QRect& R) {
        return QStringLiteral(" (%1,%2 %3x%4)").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height());
    };
    if (const QWidget* page = Root->parentWidget(); page && !Root->isWindow() && !page->rect().contains(Root->geometry()))
        faults << name(Root) + box(Root->geometry()) + QStringLiteral(" reaches out of its page") + box(page->rect());
    QList<const QWidget*> all;
    all.append(Root);
    // isVisibleTo asks whether w would show if Root did, so a frame can be checked before it is on
    // screen. Controls on tab pages not in front are left out.
    for (const QWidget* w : Root->findChildren<QWidget*>())
        if (w->isVisibleTo(Root) && !w->isWindow())
            all.append(w);
    for (const QWidget* w : all) {
        if (w == Root)
            continue;
        // neededSize gives at least the present size, so a larger width or height means that the
        // text does not fit.
        const QSize need = neededSize(w);
        if (need.width() > w->width() || need.height() > w->height())
            faults << name(w) + QStringLiteral(" is %1, its text needs %2").arg(size(w->size()), size(need));
        const QWidget* p = w->parentWidget();
        // Content inside a scroll area's viewport may be larger than the viewport, as it can be
        // scrolled into view.
        const bool scrolled = qobject_cast<const QAbstractScrollArea*>(p ? p->parentWidget() : nullptr) &&
                              p == static_cast<const QAbstractScrollArea*>(p->parentWidget())->viewport();
        if (p && !scrolled && !p->rect().contains(w->geometry()))
            faults << name(w) + box(w->geometry()) + QStringLiteral(" reaches out of ") + name(p) + box(p->rect());
    }
    // siblings covering each other's text
    for (const QWidget* p : all) {
        QList<const QWidget*> kids;
        for (QObject* o : p->children())
            if (auto* w = qobject_cast<const QWidget*>(o); w && all.contains(w) && !isLine(w))
                kids.append(w);
        for (int a = 0; a < kids.size(); ++a)
            for (int b = a + 1; b < kids.size(); ++b) {
                const QWidget* x = kids[a];
                const QWidget* y = kids[b];
                // Texts are compared rather than whole controls: a wide label may reach under an
                // edit as long as its words end before it.
                if (inkRect(x).intersects(inkRect(y)))
                    faults << name(x) + QStringLiteral(" and ") + name(y) + QStringLiteral(" cover each other");
            }
    }
    // a field toolbar shown over the frame covers none of its texts
    if (const QWidget* page = Root->parentWidget())
        for (QObject* o : page->children()) {
            auto* bar = dynamic_cast<const TFrame_FieldToolbar*>(o);
            if (!bar || !bar->isVisible() || !bar->geometry().intersects(Root->geometry()))
                continue;
            // Brings the bar from the page's coordinates into Root's: a bar at (50,120) over a
            // frame at (40,100) lies at (10,20).
            const QRect over = bar->geometry().translated(-Root->pos());
            // Only widgets without child widgets are tested, so a text is not reported again for
            // each panel around it. Each rectangle is mapped from the widget's parent to Root to
            // match the bar's.
            for (const QWidget* w : all)
                if (w != Root && w->findChildren<QWidget*>().isEmpty() &&
                    over.intersects(inkRect(w).translated(w->parentWidget()->mapTo(Root, QPoint(0, 0)))))
                    faults << QStringLiteral("the field toolbar covers ") + name(w);
        }
    return faults;
}
