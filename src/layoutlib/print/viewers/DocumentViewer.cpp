/*
 * Shows pages of documents as panels in a scrolled area, laid out in rows and dragged with the
 * mouse. UpdatePanels turns the page specification into an ordered list of panels, reusing those
 * that still fit; UpdatePanelsPosition then scales, places and shows them, so it has to run after
 * UpdatePanels. FPagePanels holds the order that layout, hit testing and repainting share, and
 * FClones remembers the cloned pages. The mouse handlers share the press state and two timers, one
 * for scrolling outside the viewport and one for the drag cursor, while a third timer delays the
 * layout after a resize.
 */
#include "layoutlib/print/viewers/DocumentViewer.h"

#include "layoutlib/model/Kvd2Classes.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Graphics.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace formqel {

// Reads two nested comma texts: documents outside, pages of a document inside. The first '='
// splits at each level, so D1=5=1;2 gives document D1 with page 5 and the numbers 1 and 2. A page
// without '=' gets one empty number, which UpdatePanels reads as 0 and skips.
std::vector<TPagesSpecItem> ParsePagesSpecification(const QString& Text)
{
    std::vector<TPagesSpecItem> result;
    for (const QString& item : SplitCommaText(Text)) {
        TPagesSpecItem entries;
        const int eq = int(item.indexOf(QLatin1Char('=')));
        entries.DataID = eq < 0 ? item : item.left(eq);
        const QString value = eq < 0 ? QString() : item.mid(eq + 1);
        for (const QString& page : SplitCommaText(value)) {
            const int e = int(page.indexOf(QLatin1Char('=')));
            TPagesSpecItem::Entry entry;
            entry.PageID = e < 0 ? page : page.left(e);
            entry.Numbers = (e < 0 ? QString() : page.mid(e + 1)).split(QLatin1Char(';'));
            entries.Pages.push_back(entry);
        }
        result.push_back(entries);
    }
    return result;
}

// The scroll area owns FContent after setWidget, but doesn't size it: with resizing off,
// UpdatePanelsPosition sets the size from the rows. The move timer repeats while it runs; the
// other two fire once per start.
TKVD2VCLCustomDocumentViewer::TKVD2VCLCustomDocumentViewer(QWidget* Parent) : QScrollArea(Parent)
{
    setObjectName(QStringLiteral("DocumentViewer"));
    FContent = new QWidget;
    FContent->setObjectName(QStringLiteral("DocumentViewerPages"));
    FContent->setMouseTracking(true);
    setWidget(FContent);
    setWidgetResizable(false);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    setBackgroundRole(QPalette::Dark);
    FMoveTimer.setInterval(50);
    FCursorTimer.setInterval(500);
    FUpdateTimer.setInterval(50);
    FCursorTimer.setSingleShot(true);
    FUpdateTimer.setSingleShot(true);
    connect(&FMoveTimer, &QTimer::timeout, this, [this] { MoveTimerTimer(); });
    connect(&FCursorTimer, &QTimer::timeout, this, [this] { CursorTimerTimer(); });
    connect(&FUpdateTimer, &QTimer::timeout, this, [this] { UpdatePanelsPosition(); });
}

TKVD2VCLCustomDocumentViewer::~TKVD2VCLCustomDocumentViewer()
{
    // Runs backwards because LetPanelGo takes the panel out of the list being walked. A panel with
    // another parent is released from the list but not deleted, as its parent owns it.
    for (int i = FPagePanels.Count() - 1; i >= 0; --i) {
        TKVD2VCLCustomPagePanel* p = FPagePanels.Items(i);
        LetPanelGo(p);
        if (p->parent() == FContent)
            delete p;
    }
}

void TKVD2VCLCustomDocumentViewer::SetFormuls(TKVD2VCLFormuls* F)
{
    if (F == FFormuls)
        return;
    FFormuls = F;
    // The remembered clone IDs belong to page definitions of the former set and could match
    // unrelated pages in the new one.
    FClones.clear();
    for (int i = 0; i < FPagePanels.Count(); ++i)
        FPagePanels.Items(i)->SetVCLFormuls(F);
}

// An empty value means every layer: the symbols are gathered from the designs at the first call
// and kept until SetVisibleLayersSymbols replaces them. With no layers found the value stays empty
// and the next call tries again.
QString TKVD2VCLCustomDocumentViewer::VisibleLayersSymbols()
{
    if (FVisibleLayersSymbols.isEmpty()) {
        QStringList layers;
        GetLayers(layers, false);
        QStringList names;
        // GetLayers gives Symbol=Caption lines, so one symbol with two captions appears twice here
        // and is reduced to one below.
        for (const QString& l : layers)
            names << l.section(QLatin1Char('='), 0, 0);
        names.removeDuplicates();
        FVisibleLayersSymbols = names.join(QLatin1Char(','));
    }
    return FVisibleLayersSymbols;
}

void TKVD2VCLCustomDocumentViewer::SetVisibleLayersSymbols(const QString& V)
{
    FVisibleLayersSymbols = V;
    // Reading back through the getter turns an empty V into the full list before the panels get
    // it.
    const QString v = VisibleLayersSymbols();
    for (int i = 0; i < FPagePanels.Count(); ++i)
        FPagePanels.Items(i)->SetVisibleLayersSymbols(v);
}

// Finds the first panel, in list order, under a point given in viewport coordinates, or null
// between pages. The point is mapped into FContent, which moves as the area scrolls; Local is
// written just on a hit and is relative to the panel's corner.
TKVD2VCLCustomPagePanel* TKVD2VCLCustomDocumentViewer::PanelAt(const QPoint& ViewportPoint, QPoint* Local)
{
    const QPoint c = FContent->mapFrom(viewport(), ViewportPoint);
    for (int i = 0; i < FPagePanels.Count(); ++i) {
        TKVD2VCLCustomPagePanel* p = FPagePanels.Items(i);
        if (p->isVisible() && p->geometry().contains(c)) {
            if (Local)
                *Local = c - p->pos();
            return p;
        }
    }
    return nullptr;
}

// Adds to LayerList without clearing it. With VisiblePanelsOnly the panels in the list are asked;
// otherwise the designs of the loaded definitions are read, so layers of pages without a panel are
// included.
void TKVD2VCLCustomDocumentViewer::GetLayers(QStringList& LayerList, bool VisiblePanelsOnly)
{
    if (VisiblePanelsOnly) {
        for (int i = 0; i < FPagePanels.Count(); ++i)
            FPagePanels.Items(i)->GetLayers(LayerList);
        return;
    }
    if (!FFormuls)
        return;
    for (int d = 0; d < FFormuls->FormulDefCount(); ++d) {
        TKVD2FormulDefinition* def = FFormuls->FormulDefinition(d);
        TKVD2FormulDesign* design = def ? def->FormulDesign() : nullptr;
        if (!design)
            continue;
        for (const auto& a : design->AttributesList())
            if (auto* l = dynamic_cast<TKVD2CustomLayer*>(a.get())) {
                const QString line = l->Symbol + QLatin1Char('=') + l->Caption;
                if (!LayerList.contains(line))
                    LayerList << line;
            }
    }
}

void TKVD2VCLCustomDocumentViewer::RepaintAll()
{
    // A panel without a painter is skipped; for the others the painter is updated before the
    // widget is asked to repaint.
    for (int i = 0; i < FPagePanels.Count(); ++i)
        if (TKVD2PagePainter* p = FPagePanels.Items(i)->PagePainter()) {
            p->Update();
            FPagePanels.Items(i)->update();
        }
}

void TKVD2VCLCustomDocumentViewer::RepaintElements(const std::vector<TKVD2BasicGraph*>& Elements)
{
    for (int i = 0; i < FPagePanels.Count(); ++i)
        FPagePanels.Items(i)->RepaintElements(Elements, false);
}

// Puts the panel at Position, moving it if it is already in the list, so a panel is never entered
// twice. A negative Position appends a new panel and leaves a known one where it is. Changing the
// parent hides a widget in Qt; UpdatePanelsPosition shows it again.
void TKVD2VCLCustomDocumentViewer::TakeInPanel(TKVD2VCLCustomPagePanel* Panel, int Position)
{
    const int at = FPagePanels.IndexOf(Panel);
    if (at < 0) {
        if (Position < 0)
            FPagePanels.Add(Panel);
        else
            FPagePanels.Insert(Position, Panel);
    } else if (Position >= 0 && at != Position) {
        FPagePanels.Move(at, Position);
    }
    Panel->SetVCLFormuls(FFormuls);
    if (Panel->parentWidget() != FContent)
        Panel->setParent(FContent);
    Panel->setMouseTracking(true);
    Panel->AppendFieldsRectangle();
}

// Takes the panel out of the list and nothing more: hiding or deleting it is left to the caller.
void TKVD2VCLCustomDocumentViewer::LetPanelGo(TKVD2VCLCustomPagePanel* Panel)
{
    FPagePanels.Remove(Panel);
}

// Works in three steps: settle which pages to show, find or make a panel for each, then drop the
// panels left over. Panels are neither placed nor shown here.
void TKVD2VCLCustomDocumentViewer::UpdatePanels()
{
    if (!FFormuls)
        return;
    // the pages to show, every empty page list filled from the document's default pages
    std::vector<TPagesSpecItem> shown;
    const auto defaults = [&](TPagesSpecItem& Item) {
        TKVD2FormulData* doc = FFormuls->FormulDataByID(Item.DataID);
        TKVD2FormulDefinition* def = doc ? doc->FormulDefinition() : nullptr;
        if (!def)
            return;
        for (int i = 0; i < def->DefaultPageCount(); ++i) {
            const TRDefaultPage p = def->GetDefaultPage(i);
            // Each default page gets a single number, so defaults never lead to clones.
            Item.Pages.push_back({QString::number(p.ID), {QString::number(p.PageNum)}});
        }
    };
    if (PagesSpecification.trimmed().isEmpty()) {
        for (int i = 0; i < FFormuls->FormulDataCount(); ++i) {
            TPagesSpecItem item;
            item.DataID = FFormuls->FormulData(i)->DocID();
            defaults(item);
            shown.push_back(item);
        }
    } else {
        shown = ParsePagesSpecification(PagesSpecification);
        // A document named without pages may come out of the parser with no entries or with one
        // blank entry; both mean its default pages. The blank one is cleared first so that it
        // doesn't stay in front of them.
        for (TPagesSpecItem& item : shown)
            if (item.Pages.empty() || (item.Pages.size() == 1 && item.Pages[0].PageID.isEmpty())) {
                item.Pages.clear();
                defaults(item);
            }
    }
    // the panels, each for a page of a document, made or reused in the order given
    std::vector<TKVD2VCLCustomPagePanel*> old;
    // A copy of the list is needed, since TakeInPanel reorders FPagePanels while the search for
    // reusable panels goes on.
    for (int i = 0; i < FPagePanels.Count(); ++i)
        old.push_back(FPagePanels.Items(i));
    std::vector<TKVD2VCLCustomPagePanel*> kept;
    int position = 0;
    for (const TPagesSpecItem& item : shown) {
        TKVD2FormulData* doc = FFormuls->FormulDataByID(item.DataID);
        TKVD2FormulDefinition* def = doc ? doc->FormulDefinition() : nullptr;
        if (!def)
            continue;
        for (const TPagesSpecItem::Entry& entry : item.Pages) {
            bool ok = false;
            const int pageID = entry.PageID.trimmed().toInt(&ok);
            if (!ok || pageID == 0 || !def->PageDefByID(pageID))
                continue;
            for (int k = 0; k < entry.Numbers.size(); ++k) {
                int id = pageID;
                if (k > 0) {
                    // a further number shows a clone of the page, the same clone at every layout
                    const QString key = QStringLiteral("%1|%2|%3").arg(item.DataID.toUpper()).arg(pageID).arg(k);
                    id = FClones.value(key, 0);
                    // A remembered clone may have gone from the definition since, so it is looked
                    // up again before use and made anew if missing.
                    if (!id || !def->PageDefByID(id)) {
                        id = def->ClonePageDefinition(pageID, 0, true);
                        if (id)
                            FClones.insert(key, id);
                    }
                }
                const int number = entry.Numbers[k].trimmed().toInt();
                if (!id || number == 0)
                    continue;
                TKVD2VCLCustomPagePanel* panel = nullptr;
                // A panel fits when document, page and definition agree and no earlier entry has
                // taken it; the last test lets the same page listed twice get two panels. The page
                // number isn't compared, as it can be changed on a reused panel.
                for (TKVD2VCLCustomPagePanel* p : old)
                    if (p && p->FormulDataID().compare(item.DataID, Qt::CaseInsensitive) == 0 && p->PageDefID() == id &&
                        p->FormulDef() == def && std::find(kept.begin(), kept.end(), p) == kept.end()) {
                        panel = p;
                        break;
                    }
                // A reused panel keeps its scale, margins and layers; just the angle and number
                // are renewed.
                if (panel) {
                    panel->SetRotateAngle(AnglePages);
                    panel->SetPageNum(number);
                } else {
                    panel = new TKVD2VCLPagePanel(FContent);
                    panel->hide();
                    // Scale is -1 in fit mode, so 100 stands in until UpdatePanelsPosition works
                    // out the real value.
                    panel->SetScaleX(Scale > 0 ? Scale : 100);
                    panel->SetScaleY(Scale > 0 ? Scale : 100);
                    panel->SetRotateAngle(AnglePages);
                    panel->SetPageDefID(id);
                    panel->SetPageNum(number);
                    panel->SetFormulDefSymbol(def->Symbol);
                    panel->SetFormulDefVersion(def->Version);
                    panel->SetVCLFormuls(FFormuls);
                    panel->SetMarginX(PanelsMarginX);
                    panel->SetMarginY(PanelsMarginY);
                    panel->SetFormulDataID(item.DataID);
                    panel->SetVisibleLayersSymbols(VisibleLayersSymbols());
                }
                kept.push_back(panel);
                // Position counts the panels taken in, not the entries read, so skipped entries
                // leave no holes. Kept panels gather at the front and leftover ones drift to the
                // end.
                TakeInPanel(panel, position++);
            }
        }
    }
    // Leftovers leave the list before they are deleted, so no later walk meets a dead pointer.
    // Deletion waits for the event loop, which lets a panel finish an event it may be handling.
    for (TKVD2VCLCustomPagePanel* p : old)
        if (std::find(kept.begin(), kept.end(), p) == kept.end()) {
            LetPanelGo(p);
            p->hide();
            if (p->parent() == FContent)
                p->deleteLater();
        }
}

// Gives the size of the rows at scale S in percent, or at each panel's own scale. Width, Fixed and
// Gaps describe one row, the widest: Fixed is the part of Width outside the page rectangles, and
// Gaps is not included in Width. Height covers all rows with the margins and the gaps between
// them.
TKVD2VCLCustomDocumentViewer::RowsMeasure TKVD2VCLCustomDocumentViewer::MeasureRows(double S, bool AtOwnScale)
{
    RowsMeasure m;
    const int n = FPagePanels.Count();
    const int columns = std::max(1, ColumnPageCount);
    m.Height = TopMargin;
    for (int row = 0; row * columns < n; ++row) {
        int width = 0, fixed = 0, gaps = 0, height = 0;
        for (int c = 0; c < columns && row * columns + c < n; ++c) {
            TKVD2VCLCustomPagePanel* p = FPagePanels.Items(row * columns + c);
            const TScaleXY at = AtOwnScale ? TScaleXY{p->ScaleX(), p->ScaleY()} : TScaleXY{S, S};
            const QRect w = p->GetWindowRect(at);
            if (w.isNull())
                continue;
            const int ww = w.width() + 1;
            width += ww;
            fixed += ww - p->GetRect(at).width();
            if (c > 0)
                gaps += PageGap;
            height = std::max(height, w.height() + 1);
        }
        if (row > 0)
            m.Height += RowGap;
        m.Height += height;
        // The three values are replaced together, because FitScale subtracts them from each other
        // and needs them from the same row.
        if (width + gaps > m.Width + m.Gaps || m.Width == 0) {
            if (width > 0) {
                m.Width = width;
                m.Fixed = fixed;
                m.Gaps = gaps;
            }
        }
    }
    m.Height += BottomMargin;
    return m;
}

// Finds the percentage at which the widest row fills AvailableWidth, or -1 when no panel has a
// size. Only the page part scales: with 1000 available, Width 820, Fixed 20 and Gaps 10 at 100 %,
// the pages may take 970 instead of 800, which gives 121.25.
double TKVD2VCLCustomDocumentViewer::FitScale(int AvailableWidth)
{
    RowsMeasure m = MeasureRows(100, false);
    if (m.Width == 0)
        return -1;
    const int c = AvailableWidth - m.Fixed - m.Gaps;
    if (m.Width == m.Fixed)
        return 100;
    double S = double(c) / (m.Width - m.Fixed) * 100;
    // Measuring again at S corrects for whole pixels and for another row having become the widest.
    // The first pass adjusts either way; the second acts just when the pages are still too wide.
    // If 972 pixels are needed and 970 are free, S is multiplied by 970/972.
    for (int pass = 0; pass < 2 && S > 0; ++pass) {
        m = MeasureRows(S, false);
        const int space = m.Width - m.Fixed;
        const int cc = AvailableWidth - m.Fixed - m.Gaps;
        if (space <= 0 || (pass == 0 ? cc == space : cc >= space))
            break;
        S = double(cc) / space * S;
    }
    // A window narrower than the fixed parts gives a zero or negative result; 1 keeps the scale
    // usable and distinct from the -1 for nothing to measure.
    return S > 0 ? S : 1;
}

void TKVD2VCLCustomDocumentViewer::UpdatePanelsPosition()
{
    // A direct call also cancels a layout still waiting from a resize.
    FUpdateTimer.stop();
    const int n = FPagePanels.Count();
    if (n == 0) {
        FContent->resize(0, 0);
        return;
    }
    BeginWaitCursor();
    // The destructor ends the wait cursor on any way out of the method.
    struct EndWait {
        ~EndWait() { EndWaitCursor(); }
    } endWait;
    const bool fit = Scale == -1;
    int fitRight = viewport()->width() - RightMargin;
    if (fit) {
        // the width as if there were no vertical scroll bar
        const int bar = verticalScrollBar()->sizeHint().width();
        // A visible bar's width is added back, so the result doesn't depend on whether the bar is
        // showing: a viewport of 783 with a bar of 17 counts as 800.
        const int clientW = viewport()->width() + (verticalScrollBar()->isVisible() ? bar : 0);
        const int clientH = viewport()->height() + (horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0);
        int W = clientW - LeftMargin - RightMargin;
        double S = FitScale(W);
        if (S > 0) {
            // Pages fitted to the full width may be too tall, which brings up the vertical bar;
            // the scale is then worked out again for the width less the bar.
            if (clientH < MeasureRows(S, false).Height) {
                W -= bar;
                S = FitScale(W);
            }
            fitRight = LeftMargin + W;
            for (int i = 0; i < n; ++i) {
                FPagePanels.Items(i)->SetScaleX(S);
                FPagePanels.Items(i)->SetScaleY(S);
            }
        }
    }
    const int columns = std::max(1, ColumnPageCount);
    int top = TopMargin, widest = 0;
    for (int row = 0; row * columns < n; ++row) {
        std::vector<TKVD2VCLCustomPagePanel*> panels;
        std::vector<QRect> bounds;
        int x = LeftMargin, height = 0;
        for (int c = 0; c < columns && row * columns + c < n; ++c) {
            TKVD2VCLCustomPagePanel* p = FPagePanels.Items(row * columns + c);
            QRect w = p->GetWindowRect({p->ScaleX(), p->ScaleY()});
            // One pixel is added in both directions, as in MeasureRows, so that the placed rows
            // match the measured ones.
            const QSize size(w.width() + 1, w.height() + 1);
            bounds.push_back(QRect(QPoint(x, top), size));
            panels.push_back(p);
            x += size.width() + PageGap;
            height = std::max(height, size.height());
        }
        // in fit mode a row ending short of the right edge is spread, its first page staying
        if (fit && bounds.size() > 1) {
            // L is the free space at the right. With three pages and L of 10 the last page moves
            // by 10, L drops by 10/2 to 5 and the middle page moves by 5.
            int L = fitRight - (bounds.back().right() + 1);
            for (size_t k = bounds.size() - 1; k >= 1 && L > 0; --k) {
                bounds[k].translate(L, 0);
                L -= L / int(bounds.size() - 1);
            }
        }
        for (size_t k = 0; k < panels.size(); ++k) {
            panels[k]->setGeometry(bounds[k]);
            widest = std::max(widest, bounds[k].right() + 1);
        }
        top += height + RowGap;
    }
    FContent->resize(widest + RightMargin, top);
    // Showing comes last, so new panels appear at their final place.
    for (int i = 0; i < n; ++i)
        FPagePanels.Items(i)->show();
}

// Passes the click to the handler, if one is set, with the point in viewport coordinates, as
// PanelAt expects.
void TKVD2VCLCustomDocumentViewer::DoMouseClick(const QPoint& ClickPoint, bool& Used)
{
    if (OnMouseClick)
        OnMouseClick(ClickPoint, Used);
}

// Starts a possible drag. The start point is kept apart from the moving one, as the release
// compares against it; holding still for 500 ms brings up the drag cursor.
void TKVD2VCLCustomDocumentViewer::mousePressEvent(QMouseEvent* Event)
{
    const QPoint p = viewport()->mapFrom(this, mapFromGlobal(Event->globalPosition().toPoint()));
    FIsMouseDown = true;
    FMousePoint = FMousePointStart = p;
    FCursorTimer.start();
    Event->accept();
}

void TKVD2VCLCustomDocumentViewer::mouseMoveEvent(QMouseEvent* Event)
{
    Event->accept();
    // Mouse tracking is on, so moves arrive with no button pressed as well.
    if (!FIsMouseDown)
        return;
    const QPoint p = viewport()->mapFrom(this, mapFromGlobal(Event->globalPosition().toPoint()));
    FMoveTimer.stop();
    // Outside the viewport the timer takes over the scrolling. Each move restarts it, so it ticks
    // once the pointer has rested for 50 ms.
    if (!viewport()->rect().contains(p))
        FMoveTimer.start();
    if (p != FMousePointStart && viewport()->cursor().shape() != MovePageCursor)
        CursorTimerTimer();
    if (!FMoveTimer.isActive()) {
        // The bar moves against the pointer: going from x 100 to x 90 adds 10, and the page
        // follows the hand.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + FMousePoint.x() - p.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() + FMousePoint.y() - p.y());
    }
    FMousePoint = p;
}

// Scrolls by twice the distance outside at each tick: a pointer 15 pixels left of the viewport
// adds 30 to the horizontal bar. The scroll bars keep the values within their range.
void TKVD2VCLCustomDocumentViewer::MoveTimerTimer()
{
    const QPoint P = FMousePoint;
    const QRect r = viewport()->rect();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // the pages follow the pointer's side, faster the further it is outside
    if (P.x() < 0)
        h->setValue(h->value() + std::abs(P.x()) * 2);
    if (P.y() < 0)
        v->setValue(v->value() + std::abs(P.y()) * 2);
    if (P.x() > r.right())
        h->setValue(h->value() - std::abs(r.right() - P.x()) * 2);
    if (P.y() > r.bottom())
        v->setValue(v->value() - std::abs(r.bottom() - P.y()) * 2);
}

void TKVD2VCLCustomDocumentViewer::CursorTimerTimer()
{
    // The first move of a drag calls this directly, so the pending timer is stopped.
    FCursorTimer.stop();
    viewport()->setCursor(MovePageCursor);
}

void TKVD2VCLCustomDocumentViewer::mouseReleaseEvent(QMouseEvent* Event)
{
    const QPoint p = viewport()->mapFrom(this, mapFromGlobal(Event->globalPosition().toPoint()));
    FMoveTimer.stop();
    FCursorTimer.stop();
    viewport()->unsetCursor();
    FMousePoint = p;
    // The drag state is cleared before the click handler runs, so the handler finds no drag in
    // progress.
    const bool wasDown = FIsMouseDown;
    FIsMouseDown = false;
    Event->accept();
    if (!wasDown)
        return;
    // Up to 3 pixels on each axis still counts as a click: pressed at (100, 50), a release at
    // (103, 47) clicks and one at (104, 50) doesn't. The press point is the one reported.
    if (std::abs(p.x() - FMousePointStart.x()) <= 3 && std::abs(p.y() - FMousePointStart.y()) <= 3) {
        bool used = false;
        DoMouseClick(FMousePointStart, used);
    }
    // Checked after the click handler, so focus it gave to a widget inside the viewer is kept.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != this && !isAncestorOf(focus)))
        setFocus(Qt::MouseFocusReason);
}

// Page keys move by the viewport height and arrows by a tenth of it, so 600 pixels give steps of
// 600 and 60. Other keys go to the scroll area.
void TKVD2VCLCustomDocumentViewer::keyPressEvent(QKeyEvent* Event)
{
    QScrollBar* v = verticalScrollBar();
    const int h = viewport()->height();
    switch (Event->key()) {
    case Qt::Key_PageUp:
        v->setValue(v->value() - h);
        break;
    case Qt::Key_PageDown:
        v->setValue(v->value() + h);
        break;
    case Qt::Key_Up:
        v->setValue(v->value() - h / 10);
        break;
    case Qt::Key_Down:
        v->setValue(v->value() + h / 10);
        break;
    default:
        QScrollArea::keyPressEvent(Event);
        return;
    }
    Event->accept();
}

// The vertical angle is used directly as pixels, so a usual wheel notch of 120 scrolls by 120.
void TKVD2VCLCustomDocumentViewer::wheelEvent(QWheelEvent* Event)
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() - Event->angleDelta().y());
    Event->accept();
}

// Scroll bars that appear or vanish also resize the viewport and lead here; since the fit leaves
// the bar's state out of its width, the repeated layout comes to the same scale.
void TKVD2VCLCustomDocumentViewer::resizeEvent(QResizeEvent* Event)
{
    QScrollArea::resizeEvent(Event);
    // a drag of the window's border lays the pages out once, at its end
    FUpdateTimer.start();
}

}  // namespace formqel
