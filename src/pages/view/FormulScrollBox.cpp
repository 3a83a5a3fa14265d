/*
 * Lays the pages of a form document out on one scrolled widget, and zooms, turns, marks and finds
 * them there. The document arrives through a data link: its activation builds a panel per page if
 * the view is visible, and otherwise leaves a note in m_putOff that is honoured when the view is
 * shown or a look-up needs the pages. Zoom runs through Rescale, which sets the panels' scales,
 * then ArrangePanels, which places them, then updateContentSize, which sizes the content from
 * their geometry. Zoom and column changes take a probe of the visible place beforehand and hand it
 * to keepPlace once the new layout stands.
 */
#include "pages/view/FormulScrollBox.h"

#include "formmodel/fields/FormulField.h"
#include "formmodel/definitions/SourceElement.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/Scaler.h"
#include "base/QelUtils2.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

TPageNumLabel::TPageNumLabel(QWidget* Parent) : QLabel(Parent)
{
    // Without its own background fill the label would not show the background colour CreatePanels
    // copies from the template's palette.
    setAutoFillBackground(true);
    setTextFormat(Qt::PlainText);
}

// Linear search that returns the first panel of the page, or null. CreatePanels relies on the null
// to tell which pages still need a panel.
TFormulPanel* TFormulPanelList::FindByPage(int Page) const
{
    for (TFormulPanel* p : m_items)
        if (p->ActivePage() == Page)
            return p;
    return nullptr;
}

TFormulScrollBox::TFormulScrollBox(QWidget* Parent) : QScrollArea(Parent)
{
    m_content = new QWidget;
    m_content->resize(1, 1);
    setWidget(m_content);
    // The content keeps the size updateContentSize gives it; a resizable widget would be stretched
    // by the scroll area instead.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Dark);
    m_link.SetOnActivate([this](TDataLink*) { documentActivated(); });
    // When the document goes, work noted for it is dropped together with the panels, so a later
    // look-up does not try to build pages.
    m_link.SetOnDeactivate([this](TDataLink*) {
        m_putOff = {};
        ClearPanels();
    });
}

TFormulScrollBox::~TFormulScrollBox()
{
    // Emptying the view scrolls it; its owner may already be half gone.
    OnScroll = nullptr;
    m_marked.clear();
    ClearPanels();
}

void TFormulScrollBox::SetFormulData(TFormulData* D)
{
    // Both must match: m_doc only remembers what was last set, while the link may have lost its
    // document since. In that case the same pointer is attached again.
    if (D == m_doc && m_link.Document() == D)
        return;
    m_putOff = {};
    ClearPanels();
    if (TFormulData* old = m_link.Document())
        old->RemoveDataLink(&m_link);
    m_doc = D;
    if (D)
        D->AddDataLink(&m_link);
}

// ---- panels --------------------------------------------------------------------------------

void TFormulScrollBox::ClearPanels()
{
    // Marks go with the panels, so a full rebuild starts unmarked. A caller that needs the marks
    // has to build with Keep set.
    m_marked.clear();
    for (int i = 0; i < m_panels.Count(); ++i)
        delete m_panels.GetPanel(i);
    m_panels.Clear();
    for (QLabel* c : m_captions)
        delete c;
    m_captions.clear();
    if (m_content)
        m_content->resize(1, 1);
}

void TFormulScrollBox::documentActivated()
{
    // A hidden view only notes that panels are due, which spares building pages nobody looks at.
    // The old panels go at once in either case.
    if (isVisible()) {
        m_putOff = {};
        CreatePanels(false);
        return;
    }
    ClearPanels();
    m_putOff = {.Panels = true};
}

// Builds the put-off panels, then replays the angle, the AA level and the marks that were set
// while there were none. Does nothing when no build is due, so look-ups can call it freely.
void TFormulScrollBox::ensurePanels() const
{
    if (!m_putOff.Panels)
        return;
    // what the view shows is built on first need, also through a look-up
    auto* self = const_cast<TFormulScrollBox*>(this);
    // The note is emptied before building, so a look-up made during the build returns at once
    // instead of starting a second one.
    const TPutOff putOff = std::exchange(self->m_putOff, {});
    // Keep must be true here: a clearing build would also empty m_marked, and the marks made while
    // the view was hidden would be lost.
    self->CreatePanels(true);
    if (putOff.Angle)
        self->SetAngle(m_angle);
    if (putOff.AALevel)
        self->SetAALevel(*putOff.AALevel);
    // The loop runs over a copy, since markPanelField calls OnChangeControlFrame and a handler may
    // change m_marked.
    for (TFormulField* f : std::vector<TFormulField*>(m_marked))
        self->markPanelField(f, true);
}

const TFormulPanelList& TFormulScrollBox::Panels() const
{
    ensurePanels();
    return m_panels;
}

TFormulPanel* TFormulScrollBox::FindPagePanel(int Page) const
{
    ensurePanels();
    return m_panels.FindByPage(Page);
}

// Makes a panel, and a caption if there is a template, for each page of the document. With Keep,
// pages that already have a panel are skipped; without it everything is rebuilt. The positions
// given in the loop are provisional, as ArrangePanels places all panels at the end.
void TFormulScrollBox::CreatePanels(bool Keep)
{
    m_putOff.Panels = false;
    if (!Keep)
        ClearPanels();
    TFormulData* doc = m_link.Document();
    if (!doc)
        return;
    const int count = doc->GetPageCount();
    int x = m_leftMarg, y = m_topMarg;
    for (int page = 1; page <= count; ++page) {
        if (m_panels.FindByPage(page))
            continue;
        auto* panel = new TFormulPanel(m_content);
        panel->setVisible(false);
        panel->SetActivePage(page);
        panel->AutoSelected = false;
        panel->SetParentScrollBox(this);
        panel->MovedPanel = true;
        panel->move(x, y);
        // The vertical scale is a percentage of the horizontal one: 150 with m_scaleHeight 80
        // gives 150 across and 120 down. Under Fit the scales come from Rescale below, once all
        // panels exist.
        if (m_scale != Fit)
            panel->SetScales(m_scale, m_scale * m_scaleHeight / 100);
        panel->setCursor(m_panelsCursor);
        panel->SetFormulData(doc);
        m_panels.Add(panel);
        if (m_captionTemplate) {
            auto* caption = new TPageNumLabel(m_content);
            caption->setPalette(m_captionTemplate->palette());
            caption->setFont(m_captionTemplate->font());
            QString text = m_pageNumberTemplate;
            // Each pass replaces the first "%s" still left, so "%s / %s" on page 2 of 5 becomes "2
            // / 5". A template with a single "%s" shows just the page number.
            for (const int n : {page, count}) {
                const qsizetype at = text.indexOf(QLatin1String("%s"));
                if (at >= 0)
                    text.replace(at, 2, QString::number(n));
            }
            caption->setText(text);
            caption->adjustSize();
            caption->move(x, y - caption->height());
            caption->show();
            m_captions.push_back(caption);
            panel->SetPageNumberCaption(caption);
        }
        y = panel->y() + panel->height() + DistancePanels;
        panel->show();
    }
    if (m_scale == Fit)
        Rescale(0);
    else
        ArrangePanels();
}

// Places panels and captions without touching their scales. Top to down fills rows of m_colCount
// pages; the other arrangement fills columns of that many pages and moves right. The scales must
// be set beforehand, because the steps are taken from the panels' current sizes.
void TFormulScrollBox::ArrangePanels()
{
    const int start = x0();
    const bool topDown = m_arrange == pa_TopToDown;
    int x = topDown ? start : 0;
    int y = topDown ? m_topMarg : DistancePanels;
    int maxW = 0, maxH = 0;
    const int cols = std::max(1, m_colCount);
    for (int i = 0; i < m_panels.Count(); ++i) {
        TFormulPanel* p = m_panels.GetPanel(i);
        if (QWidget* c = p->PageNumberCaption())
            c->move(x, y - c->height() - 1);
        p->move(x, y);
        maxW = std::max(maxW, p->width());
        maxH = std::max(maxH, p->height());
        // A full row or column moves on by its largest page. With top margin 30, tallest page 800
        // and DistancePanels 20, the second row starts at 30 + 800 + 20 = 850.
        if ((i + 1) % cols == 0) {
            if (topDown) {
                x = start;
                y += maxH + DistancePanels;
            } else {
                x += maxW + DistancePanels;
                y = DistancePanels;
            }
            maxW = maxH = 0;
        } else if (m_scale != Fit) {
            if (topDown)
                x += p->width() + DistanceXPanels;
            else
                y += p->height() + DistanceXPanels;
        } else {
            // Under Fit the pages stand at equal shares of the viewport, the same shares fitPanels
            // scales them to.
            if (topDown)
                x += clientWidth() / cols;
            else
                y += clientHeight() / cols;
        }
    }
    updateContentSize();
}

void TFormulScrollBox::updateContentSize()
{
    int right = 0, bottom = 0;
    for (int i = 0; i < m_panels.Count(); ++i) {
        const QRect g = m_panels.GetPanel(i)->geometry();
        // QRect::right() is left + width - 1, so one is added to get the edge just past the page;
        // the same holds for bottom().
        right = std::max(right, g.right() + 1);
        bottom = std::max(bottom, g.bottom() + 1);
    }
    if (m_panels.Count() == 0) {
        m_content->resize(1, 1);
        return;
    }
    int w = right + (m_scale == Fit ? 0 : m_leftMarg);
    int h = bottom + m_topMarg;
    // In the fitted direction the content is held to the viewport, so that a page fitted to the
    // width does not itself call for a horizontal scroll bar, or one fitted to the height for a
    // vertical one.
    if (m_scale == Fit) {
        if (m_arrange == pa_TopToDown)
            w = std::min(w, clientWidth());
        else
            h = std::min(h, clientHeight());
    }
    m_content->resize(std::max(1, w), std::max(1, h));
}

// The viewport excludes visible scroll bars, so this value shrinks when the vertical bar appears.
// Rescale allows for that in its second pass.
int TFormulScrollBox::clientWidth() const
{
    return viewport()->width();
}

int TFormulScrollBox::clientHeight() const
{
    return viewport()->height();
}

// Gives each panel the scale at which its sheet, turned by its angle, fills its share of the given
// area. The size is passed in rather than read here so that Rescale can try again with room left
// for a scroll bar.
void TFormulScrollBox::fitPanels(int ClientWidth, int ClientHeight)
{
    const int cols = std::max(1, m_colCount);
    for (int i = 0; i < m_panels.Count(); ++i) {
        TFormulPanel* p = m_panels.GetPanel(i);
        const TSourceElement* sheet = p->GetSheetElement();
        const auto scaler = CreateDeviceScaler(DeviceMetricsOf(p), true, ScreenAspectRatio);
        int w = sheet ? sheet->GetWidth() : 0, h = sheet ? sheet->GetHeight() : 0;
        if (p->Angle() != 0) {
            TXForm turned;
            GetRotationXForm(w, h, turned, p->Angle());
        }
        const int devW = scaler->LogToDev(w, true), devH = scaler->LogToDev(h, false);
        if (m_arrange == pa_TopToDown) {
            // A sheet without a width cannot be fitted and would divide by zero. The panel gets
            // 100 and the whole view leaves Fit, which is why Rescale tests m_scale again after
            // fitting.
            if (devW <= 0) {
                p->SetScales(100, 100);
                m_scale = 100;
                continue;
            }
            // Four pixels of each share stay free. With ClientWidth 1004, two columns and devW 996
            // this is (502 - 4) / 996 * 100 = 50.
            const double s = double(ClientWidth / cols - 4) / devW * 100;
            p->SetScales(s, s * m_scaleHeight / 100);
        } else {
            if (devH <= 0) {
                p->SetScales(100, 100);
                m_scale = 100;
                continue;
            }
            // Here the height decides, so s is the vertical scale and the horizontal one is
            // derived backwards: s = 80 with m_scaleHeight 50 gives 160 across.
            const double s = double(ClientHeight / cols - DistancePanels - 4) / devH * 100;
            p->SetScales(s * 100 / m_scaleHeight, s);
        }
    }
}

// Sets the panels' scales and arranges them. A non-zero Delta is added to each panel's own scale
// and leaves m_scale alone; zero applies m_scale, or fits the pages to the viewport.
void TFormulScrollBox::Rescale(double Delta)
{
    // Resizing the content can show or hide a scroll bar, which resizes the view and leads back
    // here through resizeEvent. The guard stops that recursion.
    if (m_rescaling)
        return;
    ++m_rescaling;
    if (Delta != 0) {
        for (int i = 0; i < m_panels.Count(); ++i) {
            TFormulPanel* p = m_panels.GetPanel(i);
            double s = p->GetScaleX() + Delta;
            s = Delta > 0 ? std::min(s, 1000.0) : std::max(s, 10.0);
            p->SetScales(s, s * m_scaleHeight / 100);
        }
    } else if (m_scale != Fit) {
        for (int i = 0; i < m_panels.Count(); ++i)
            m_panels.GetPanel(i)->SetScales(m_scale, m_scale * m_scaleHeight / 100);
    } else {
        int cw = clientWidth(), ch = clientHeight();
        fitPanels(cw, ch);
        // The first fit has to be arranged before the test below, which reads the content size
        // that results from it.
        ArrangePanels();
        // The scroll bar the fitted pages need takes its room from the pages.
        if (m_scale == Fit && m_arrange == pa_TopToDown && m_content->height() > ch &&
            !verticalScrollBar()->isVisible()) {
            // The bar is not visible yet, so its width is taken from the size hint: 800 pixels
            // with a 16 pixel bar leave 784 for the second fit.
            cw -= verticalScrollBar()->sizeHint().width();
            fitPanels(cw, ch);
        } else if (m_scale == Fit && m_arrange == pa_LeftToRight && m_content->width() > cw &&
                   !horizontalScrollBar()->isVisible()) {
            ch -= horizontalScrollBar()->sizeHint().height();
            fitPanels(cw, ch);
        }
    }
    ArrangePanels();
    --m_rescaling;
}

// ---- zoom ------------------------------------------------------------------------------------

// The page point under the view's top-left corner, or its middle; in the margin or gap above
// a page, that page's top edge and how far below the place it lies, so that a new layout can
// bring it back to the same place in the view (a caption in the margin stays in sight).
TFormulScrollBox::Probe TFormulScrollBox::probe(bool Middle) const
{
    Probe result;
    const QPoint middle = Middle ? QPoint(viewport()->width() / 2, viewport()->height() / 2) : QPoint(x0(), 0);
    const QPoint c = ScrollPos() + middle;
    // How far above a page the place may lie and still belong to it: the top margin, or a third of
    // the view if that margin is smaller than the gap between pages.
    const int d = m_topMarg < DistancePanels ? clientHeight() / 3 : m_topMarg;
    for (int i = 0; i < m_panels.Count(); ++i) {
        TFormulPanel* p = m_panels.GetPanel(i);
        QPoint pp = c - p->pos();
        int below = 0;
        if (!p->rect().contains(pp)) {
            // (a page under the place itself wins over one below it)
            if (result.panel || pp.y() >= 0 || pp.y() + d < 0)
                continue;
            below = -pp.y();
            pp.setY(0);
            if (!p->rect().contains(pp))
                continue;
        }
        result.panel = p;
        // Stored in logical units, because pixels on the page would point to another spot after a
        // zoom.
        result.logical = p->GetScaler()->DevToLogPoint(pp);
        result.view = middle;
        result.below = below;
        result.middle = Middle;
        if (below == 0)
            break;
    }
    return result;
}

// Scrolls so that the probed spot is back where it was in the view. Call it after ArrangePanels,
// as it uses the panel's new position and scale: a page at y 500 with the spot 240 down and below
// = 15 scrolls to 725 for a corner probe.
void TFormulScrollBox::keepPlace(const Probe& P)
{
    if (!P.panel)
        return;
    QPoint logical = P.logical;
    const QPoint p = P.panel->GetScaler()->LogToDevPoint(logical);
    // (the corner's margin is the one of the new layout)
    const QPoint view = (P.middle ? P.view : QPoint(m_leftMarg, 0)) + QPoint(0, P.below);
    setPositions(P.panel->x() + p.x() - view.x(), P.panel->y() + p.y() - view.y());
}

void TFormulScrollBox::SetScale(double S)
{
    // Repeating a positive zoom ends here. Repeating Fit must go on, since resizeEvent does so to
    // fit the pages to a changed viewport.
    if (S == m_scale && S > 0)
        return;
    Probe place;
    const bool probed = S != m_scale || S == Fit;
    if (probed)
        place = probe();
    m_scale = S == Fit ? Fit : S;
    Rescale(0);
    ArrangePanels();
    if (probed)
        keepPlace(place);
}

void TFormulScrollBox::SetScaleHeight(double H)
{
    if (H == m_scaleHeight)
        return;
    const Probe place = probe();
    m_scaleHeight = H;
    Rescale(0);
    ArrangePanels();
    keepPlace(place);
}

void TFormulScrollBox::Zoom(double Delta)
{
    if (Delta == 0)
        return;
    // the point in the middle of the view stays there
    const bool fromFit = m_scale == Fit;
    const Probe place = probe(true);
    // Leaving Fit continues from the scale the page in the middle really has, so a page fitted at
    // 73 goes to 83 with Delta 10. With no page there, nothing changes.
    if (fromFit) {
        if (!place.panel)
            return;
        m_scale = place.panel->GetScaleX();
    }
    m_scale += Delta;
    // Only the limit in the direction of travel is applied: 995 + 10 stops at 1000, and 15 - 10
    // stops at 10.
    m_scale = Delta > 0 ? std::min(m_scale, 1000.0) : std::max(m_scale, 10.0);
    Rescale(0);
    ArrangePanels();
    keepPlace(place);
}

void TFormulScrollBox::SetAngle(double A)
{
    // Brings the angle into one turn: 450 becomes 90, and -90 becomes 270.
    A = std::fmod(A, 360.0);
    if (A < 0)
        A += 360;
    m_angle = A;
    // If the panels are still to be built there is nothing to turn yet; the flag makes
    // ensurePanels apply m_angle later.
    m_putOff.Angle = m_putOff.Panels;
    for (int i = 0; i < m_panels.Count(); ++i)
        m_panels.GetPanel(i)->SetAngle(A);
    ArrangePanels();
}

void TFormulScrollBox::SetLeftMarg(int V)
{
    m_leftMarg = V;
    ArrangePanels();
}

void TFormulScrollBox::SetTopMarg(int V)
{
    m_topMarg = V;
    ArrangePanels();
}

void TFormulScrollBox::SetDistancePanels(int V)
{
    DistancePanels = V;
    ArrangePanels();
}

void TFormulScrollBox::SetDistanceXPanels(int V)
{
    DistanceXPanels = V;
    ArrangePanels();
}

void TFormulScrollBox::SetColCount(int V)
{
    // The page and the spot of it at the top of the view stay there in the other layout; back
    // without a scroll in between, the view returns to the page it showed before the switch
    // (in two columns the top-left page of a row stands for both).
    Probe place = probe();
    // An unchanged scroll position since the last switch means the user has not moved, so the
    // place remembered then is used instead of a fresh probe.
    if (ScrollPos() == m_colSwitchAt && m_colSwitchPlace.panel) {
        // The remembered panel may have been deleted by ClearPanels since, so its pointer is only
        // compared with the present panels before it is used.
        for (int i = 0; i < m_panels.Count(); ++i)
            if (m_panels.GetPanel(i) == m_colSwitchPlace.panel)
                place = m_colSwitchPlace;
    }
    m_colCount = std::max(1, V);
    Rescale(0);
    keepPlace(place);
    m_colSwitchPlace = place;
    // Read back after scrolling, because the scroll bars may have limited the position asked for.
    m_colSwitchAt = ScrollPos();
}

// The zoom must be worked out again as well as the layout: under Fit, top to down fits the width
// and the other arrangement the height.
void TFormulScrollBox::SetPagesArrange(TPagesArrange A)
{
    m_arrange = A;
    Rescale(0);
}

void TFormulScrollBox::SetPageNumberCaption(QLabel* Template)
{
    // Only CreatePanels reads the template, so captions already made keep their look.
    m_captionTemplate = Template;
}

void TFormulScrollBox::SetPageNumberTemplate(const QString& T)
{
    m_pageNumberTemplate = T.isEmpty() ? QStringLiteral("%s") : T;
}

void TFormulScrollBox::SetPanelsCursor(const QCursor& C)
{
    m_panelsCursor = C;
    for (int i = 0; i < m_panels.Count(); ++i)
        m_panels.GetPanel(i)->setCursor(C);
}

void TFormulScrollBox::SetAALevel(int Level)
{
    // Remembered while the panels are put off; ensurePanels hands the level on once they exist.
    if (m_putOff.Panels)
        m_putOff.AALevel = Level;
    for (int i = 0; i < m_panels.Count(); ++i)
        m_panels.GetPanel(i)->SetAALevel(Level);
}

// ---- lookups ---------------------------------------------------------------------------------

QPoint TFormulScrollBox::ScrollPos() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void TFormulScrollBox::SetScrollPos(QPoint P)
{
    setPositions(P.x(), P.y());
}

// Scroll bars limit a value to their range, so callers may pass results below zero or past the
// end.
void TFormulScrollBox::setPositions(int H, int V)
{
    // A position already there changes nothing and tells nobody.
    horizontalScrollBar()->setValue(H);
    verticalScrollBar()->setValue(V);
}

void TFormulScrollBox::scrollContentsBy(int DX, int DY)
{
    QScrollArea::scrollContentsBy(DX, DY);
    // Called after the base class has moved the content, so the listener sees the new position.
    if (OnScroll)
        OnScroll(this);
}

// Looks down a vertical line just inside the left side, from a third of the view's height to its
// bottom, and returns the first page met, or 0. In a view 900 high the search starts at 300, so a
// page ending above that does not count.
int TFormulScrollBox::GetCurrentPage() const
{
    ensurePanels();
    const int x = x0() + 1;
    const int step = std::max(1, std::max(m_topMarg, DistancePanels));
    for (int y = clientHeight() / 3; y < clientHeight(); y += step) {
        const QPoint c = QPoint(x, y) + ScrollPos();
        for (int i = 0; i < m_panels.Count(); ++i)
            if (m_panels.GetPanel(i)->geometry().contains(c))
                return m_panels.GetPanel(i)->ActivePage();
    }
    return 0;
}

// P is in the content's pixels. Exact hits are tried on all panels first, so a page that holds the
// point wins over a neighbour that reaches it only through the DX and DY margin.
TFormulPanel* TFormulScrollBox::PanelAtPoint(QPoint P, int DX, int DY) const
{
    ensurePanels();
    for (int i = 0; i < m_panels.Count(); ++i)
        if (m_panels.GetPanel(i)->geometry().contains(P))
            return m_panels.GetPanel(i);
    for (int i = 0; i < m_panels.Count(); ++i)
        if (m_panels.GetPanel(i)->geometry().adjusted(-DX, -DY, DX, DY).contains(P))
            return m_panels.GetPanel(i);
    return nullptr;
}

TFormulField* TFormulScrollBox::FieldAtPoint(QPoint P, int DX, int DY) const
{
    // The page has to hold the point itself; the tolerance DX and DY applies only to the search
    // for a field within it.
    TFormulPanel* p = PanelAtPoint(P, 0, 0);
    return p ? p->FieldAtPoint(P - p->pos(), DX, DY) : nullptr;
}

TFormulField* TFormulScrollBox::FieldForClick(QPoint P) const
{
    TFormulPanel* p = PanelAtPoint(P, 0, 0);
    return p ? p->FieldForClick(P - p->pos()) : nullptr;
}

TFormulField* TFormulScrollBox::CheckBoxAt(QPoint P) const
{
    TFormulPanel* p = PanelAtPoint(P, 0, 0);
    return p ? p->CheckBoxAt(P - p->pos()) : nullptr;
}

void TFormulScrollBox::ScrollToPage(int Page)
{
    ensurePanels();
    for (int i = 0; i < m_panels.Count(); ++i) {
        TFormulPanel* p = m_panels.GetPanel(i);
        if (p->ActivePage() != Page)
            continue;
        // Pages at the start of the list keep the whole top margin in view, later ones the gap
        // above them, which leaves room for the caption.
        const int c = i < m_colCount ? m_topMarg : DistancePanels;
        const int d = m_colCount == 1 ? m_leftMarg : 2;
        setPositions(p->x() - d, p->y() - c);
        return;
    }
}

// Mode 0 puts the point in the middle of the view. Mode 1 works per axis and keeps the view within
// a page larger than it. Other modes do nothing.
void TFormulScrollBox::ScrollToPanelPoint(TFormulPanel* Panel, QPoint P, int Mode)
{
    if (!Panel)
        return;
    const int cw = clientWidth(), ch = clientHeight();
    if (Mode == 0) {
        setPositions(Panel->x() + P.x() - cw / 2, Panel->y() + P.y() - ch / 2);
    } else if (Mode == 1) {
        // A page larger than the view has the point at the same fraction of both: Size 2000,
        // Client 500 and Point 1000 give Start + 750, and Point 2000 gives Start + 1500, the
        // page's end. A page that fits is centred.
        const auto axis = [](int Start, int Size, int Point, int Client) {
            if (Size > Client && Size > 0)
                return Start + Point - int(std::lround(double(Client) * Point / Size));
            return Start + Size / 2 - Client / 2;
        };
        setPositions(axis(Panel->x(), Panel->width(), P.x(), cw), axis(Panel->y(), Panel->height(), P.y(), ch));
    }
}

QRect TFormulScrollBox::GetVisibleRect(TFormulPanel* Panel) const
{
    if (!Panel)
        return {};
    // The visible part is cut out in content pixels, then moved to the panel's own origin, which
    // the panel's scaler needs for logical units.
    QRect r = QRect(ScrollPos(), viewport()->size()).intersected(Panel->geometry()).translated(-Panel->pos());
    if (r.isEmpty())
        return {};
    return Panel->GetScaler()->DevToLogRect(r);
}

void TFormulScrollBox::UpdateFields()
{
    for (int i = 0; i < m_panels.Count(); ++i)
        m_panels.GetPanel(i)->UpdateFields(m_link.Document());
}

void TFormulScrollBox::RepaintPanels()
{
    for (int i = 0; i < m_panels.Count(); ++i)
        m_panels.GetPanel(i)->update();
}

void TFormulScrollBox::UpdatePanelElements()
{
    for (int i = 0; i < m_panels.Count(); ++i)
        m_panels.GetPanel(i)->UpdateLayout();
}

void TFormulScrollBox::UpdatePanelScalers()
{
    for (int i = 0; i < m_panels.Count(); ++i)
        m_panels.GetPanel(i)->UpdateScaler();
    Rescale(0);
}

// ---- marks -----------------------------------------------------------------------------------

void TFormulScrollBox::markPanelField(TFormulField* Field, bool On)
{
    // The page comes from the field's definition if it has one, otherwise from the field. If that
    // page has no panel yet, nothing is drawn, and ensurePanels repeats the mark from m_marked.
    const int page = Field->Element() ? Field->Element()->Page : Field->GetPage();
    TFormulPanel* p = m_panels.FindByPage(page);
    if (!p)
        return;
    // A panel builds its elements on first paint, so a page not yet shown must build them now or
    // there would be nothing to mark.
    if (p->BuildPhase() < 2)
        p->BuildElements();
    TFormulElementList& list = p->Elements();
    // The loop goes on after a match, because several elements on the page may carry the same
    // symbol pair.
    for (int i = 0; i < list.Count(); ++i) {
        TFormulElement* e = list.Items(i);
        if (e->Source()->Symbol != Field->Symbol() || e->Source()->SubSymbol != Field->SubSymbol())
            continue;
        const quint8 before = e->MarkState();
        e->SetMarkState(On ? 1 : 0);
        if (e->MarkState() != before) {
            // Repaints four pixels beyond the element on each side, so that a frame drawn around
            // it is renewed too.
            p->update(e->ElementRect().adjusted(-4, -4, 4, 4));
            if (OnChangeControlFrame)
                OnChangeControlFrame(this, Field, e);
        }
    }
}

void TFormulScrollBox::MarkField(TFormulField* Field, bool On)
{
    if (!Field)
        return;
    // The list holds a field once at most, and is updated before the panel so that IsMarked is
    // already right inside OnChangeControlFrame.
    const auto it = std::find(m_marked.begin(), m_marked.end(), Field);
    if (On && it == m_marked.end())
        m_marked.push_back(Field);
    else if (!On && it != m_marked.end())
        m_marked.erase(it);
    markPanelField(Field, On);
}

void TFormulScrollBox::UnmarkAll()
{
    // The list is emptied before the loop, so handlers called from it see no marks left and cannot
    // disturb the iteration.
    const std::vector<TFormulField*> marked = std::move(m_marked);
    m_marked.clear();
    for (TFormulField* f : marked)
        markPanelField(f, false);
}

bool TFormulScrollBox::IsMarked(TFormulField* Field) const
{
    return std::find(m_marked.begin(), m_marked.end(), Field) != m_marked.end();
}

// ---- events ----------------------------------------------------------------------------------

void TFormulScrollBox::showEvent(QShowEvent* Event)
{
    QScrollArea::showEvent(Event);
    ensurePanels();
}

void TFormulScrollBox::resizeEvent(QResizeEvent* Event)
{
    QScrollArea::resizeEvent(Event);
    // Resizes caused by Rescale's own scroll bars are left out; that call already takes account of
    // the bar.
    if (m_scale == Fit && m_panels.Count() > 0 && !m_rescaling)
        SetScale(Fit);
    if (OnResize)
        OnResize(this);
}

void TFormulScrollBox::wheelEvent(QWheelEvent* Event)
{
    // A usual wheel notch is 120 units and scrolls 120 pixels; turning away from the user is
    // positive and moves the view up.
    setPositions(horizontalScrollBar()->value(), verticalScrollBar()->value() - Event->angleDelta().y());
    Event->accept();
    // Also called when the view is at its end and nothing moved. When it did move,
    // scrollContentsBy has already called OnScroll, so a listener must bear repeated calls.
    if (OnScroll)
        OnScroll(this);
}

void TFormulScrollBox::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Up)
        setPositions(horizontalScrollBar()->value(), verticalScrollBar()->value() - 10);
    else if (Event->key() == Qt::Key_Down)
        setPositions(horizontalScrollBar()->value(), verticalScrollBar()->value() + 10);
    else
        QScrollArea::keyPressEvent(Event);
}

// Scrolls the view by dragging with the left button. Presses and releases on the viewport are
// consumed here, moves only during a drag; the rest goes to the base class.
bool TFormulScrollBox::viewportEvent(QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(Event);
        if (e->button() == Qt::LeftButton) {
            m_dragging = true;
            m_moved = false;
            m_firstMouse = m_lastMouse = e->globalPosition().toPoint();
            if (!m_dragTimer) {
                // The drag cursor appears only after the button is held for 200 ms, so a short
                // click does not make it flicker. The timer is made once and belongs to the view.
                m_dragTimer = new QTimer(this);
                m_dragTimer->setSingleShot(true);
                m_dragTimer->setInterval(200);
                QObject::connect(m_dragTimer, &QTimer::timeout, this,
                                 [this] { viewport()->setCursor(Qt::SizeAllCursor); });
            }
            m_dragTimer->start();
        }
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        auto* e = static_cast<QMouseEvent*>(Event);
        const QPoint p = e->globalPosition().toPoint();
        if (p != m_lastMouse) {
            // Last minus current makes the content follow the mouse: moving from 300 to 290 gives
            // +10, and the content goes up by 10.
            const QPoint d = m_lastMouse - p;
            setPositions(horizontalScrollBar()->value() + d.x(), verticalScrollBar()->value() + d.y());
            m_lastMouse = p;
            m_moved = true;
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(Event);
        if (m_dragTimer)
            m_dragTimer->stop();
        if (e->button() == Qt::LeftButton) {
            // The keyboard stays with a field the click opened. When the click asked a question
            // first (a printed return), the window is not active yet as the release comes: the
            // field is the window's focus widget, which takes the keyboard back with the window
            // and must not lose it to the view (the number typed after a click on "PESEL" went
            // nowhere).
            QWidget* focused = isActiveWindow() ? QApplication::focusWidget() : window()->focusWidget();
            if (!focused || !isAncestorOf(focused))
                setFocus(Qt::MouseFocusReason);
            const QPoint d = e->globalPosition().toPoint() - m_firstMouse;
            // Measured from the press, not from the last move: up to 3 pixels on both axes is
            // still a click, 4 on either one is a drag.
            m_wasClick = std::abs(d.x()) <= 3 && std::abs(d.y()) <= 3;
        }
        viewport()->unsetCursor();
        m_dragging = false;
        m_moved = false;
        return true;
    }
    default: break;
    }
    return QScrollArea::viewportEvent(Event);
}
