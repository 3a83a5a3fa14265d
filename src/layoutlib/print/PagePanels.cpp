/*
 * Keeps a page painter in step with the page, scale and margins set on the panel, and drives it to
 * paint, measure and find things under a point. Setters store their value and in part pass it to
 * the painter; UpdatePagePainter makes the painter when there is none and hands it the stored
 * state again. A paint runs from paintEvent to PaintPage, which lets AdjustPanelSize fix the size
 * and the page's offset, then builds the display list and draws it. Measuring goes through
 * WithCanvas, so that it uses the resolution of the device in use. TPagePanelList keeps panels in
 * order without owning them.
 */
#include "layoutlib/print/PagePanels.h"

#include "layoutlib/model/Kvd2Canvas.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/model/Kvd2Graphics.h"
#include "layoutlib/model/Kvd2Limits.h"
#include "layoutlib/model/Kvd2Render.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace formqel {

TKVD2VCLCustomPagePanel::TKVD2VCLCustomPagePanel(QWidget* Parent) : QWidget(Parent)
{
    setAutoFillBackground(false);
    // Qt no longer clears the background before a paint, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Defined here because the header only declares the painter type, and the unique_ptr needs it
// complete to delete it.
TKVD2VCLCustomPagePanel::~TKVD2VCLCustomPagePanel() = default;

void TKVD2VCLCustomPagePanel::DropPainter()
{
    FPagePainterVCL.reset();
}

// The same value keeps the painter. Otherwise the field must be stored before UpdatePagePainter
// runs, because the new painter is made from the fields.
template <class T>
void TKVD2VCLCustomPagePanel::ShowOtherPage(T& Field, const T& V)
{
    if (V == Field)
        return;
    Field = V;
    DropPainter();
    UpdatePagePainter();
}

void TKVD2VCLCustomPagePanel::SetFormulDefSymbol(const QString& V)
{
    ShowOtherPage(FFormulDefName, V);
}

void TKVD2VCLCustomPagePanel::SetPageDefID(int V)
{
    ShowOtherPage(FPageDefID, V);
}

void TKVD2VCLCustomPagePanel::SetPageNum(int V)
{
    ShowOtherPage(FPageNum, V);
}

void TKVD2VCLCustomPagePanel::SetVCLFormuls(TKVD2VCLFormuls* V)
{
    if (V == FVCLFormuls)
        return;
    // The painter came from a design of the old set, so it goes before the pointer changes; the
    // next UpdatePagePainter makes a new one. The panel does not own the set and reads it at every
    // lookup, so the set must live as long as it is assigned here.
    DropPainter();
    FVCLFormuls = V;
}

void TKVD2VCLCustomPagePanel::SetFieldsCorrectID(const QString& V)
{
    FFieldsCorrectID = V;
    if (TKVD2PagePainter* p = PagePainter())
        p->SetFieldsCorrectID(V);
}

void TKVD2VCLCustomPagePanel::SetScaleX(double V)
{
    // Scales are percentages, 100 being the size that AdjustPage measures against. A painter that
    // exists gets both scales at once; otherwise UpdatePagePainter passes them on later.
    FScaleX = std::isfinite(V) && V > 0 ? V : 1.0;
    if (TKVD2PagePainter* p = PagePainter())
        p->SetScale({FScaleX, FScaleY});
}

void TKVD2VCLCustomPagePanel::SetScaleY(double V)
{
    FScaleY = std::isfinite(V) && V > 0 ? V : 1.0;
    if (TKVD2PagePainter* p = PagePainter())
        p->SetScale({FScaleX, FScaleY});
}

void TKVD2VCLCustomPagePanel::SetAdjustHorz(bool V)
{
    if (V != FAdjustHorz) {
        FAdjustHorz = V;
        AdjustPage();
    }
}

void TKVD2VCLCustomPagePanel::SetAdjustVert(bool V)
{
    if (V != FAdjustVert) {
        FAdjustVert = V;
        AdjustPage();
    }
}

void TKVD2VCLCustomPagePanel::SetAdjustProp(bool V)
{
    if (V != FAdjustProp) {
        FAdjustProp = V;
        AdjustPage();
    }
}

TKVD2PagePainter* TKVD2VCLCustomPagePanel::PagePainter() const
{
    return FPagePainterVCL ? FPagePainterVCL->PagePainter() : nullptr;
}

// Looked up anew at each call and not kept, so a form missing from the set simply gives nullptr,
// which GraphicsDefs and DataFieldsDefinitions pass on.
TKVD2FormulDefinition* TKVD2VCLCustomPagePanel::FormulDef() const
{
    return FVCLFormuls ? FVCLFormuls->FormulDefinitionBySymbol(FFormulDefName, FFormulDefVersion) : nullptr;
}

TKVD2FormulDesign* TKVD2VCLCustomPagePanel::GraphicsDefs() const
{
    TKVD2FormulDefinition* d = FormulDef();
    return d ? d->FormulDesign() : nullptr;
}

TKVD2DataFieldsDefinitions* TKVD2VCLCustomPagePanel::DataFieldsDefinitions() const
{
    TKVD2FormulDesign* g = GraphicsDefs();
    return g ? g->FieldsDefinitions() : nullptr;
}

TKVD2PageDefinition* TKVD2VCLCustomPagePanel::PageDefinition()
{
    UpdatePagePainter();
    TKVD2PagePainter* p = PagePainter();
    return p ? p->PageDefinition() : nullptr;
}

TKVD2PageDefinition* TKVD2VCLCustomPagePanel::PageDefById(int ID) const
{
    TKVD2FormulDesign* g = GraphicsDefs();
    return g ? g->PageDefByID(ID) : nullptr;
}

// Can be called before any use of the painter: with one in place it only passes the corrections,
// scales and angle on again. Without a design it returns early and leaves things as they are.
void TKVD2VCLCustomPagePanel::UpdatePagePainter()
{
    TKVD2FormulDesign* g = GraphicsDefs();
    if (!g)
        return;
    TKVD2PagePainter* p = PagePainter();
    if (!p) {
        if (!FPagePainterVCL)
            FPagePainterVCL = std::make_unique<TKVD2VCLPagePainter>();
        // a placeholder keeps the page of the side beside it, for its size
        p = g->NewPagePainter(FPageDefID, QString::number(FPageNum));
        // No painter for this page: the holder stays empty, PagePainter() still gives nullptr, and
        // the next call tries again.
        if (!p)
            return;
        FPagePainterVCL->SetPagePainter(p);
    }
    p->SetFieldsCorrectID(FFieldsCorrectID);
    p->SetScale({FScaleX, FScaleY});
    p->SetRotateAngle(FRotateAngle);
}

void TKVD2VCLCustomPagePanel::UpdateCanvas(QPainter* Canvas)
{
    // Only the pointer is kept. WithCanvas asks it whether it is active, so the caller must pass
    // nullptr before the painter is destroyed.
    FExtCanvas = Canvas;
}

// Gives Fn the outside canvas while that is active, otherwise one on a throwaway image. The canvas
// lives only for the call, so Fn must not keep it or return anything that points into it.
template <class F>
auto TKVD2VCLCustomPagePanel::WithCanvas(F&& Fn)
{
    if (FExtCanvas && FExtCanvas->isActive()) {
        TKVD2CustomCanvas c(FExtCanvas);
        return Fn(&c);
    }
    // measured at the resolution the panel paints at on screen
    QImage img(1, 1, QImage::Format_RGB32);
    // Qt images hold dots per metre and an inch is 0.0254 m: 96 dpi gives 96 / 0.0254 = 3779.5,
    // rounded to 3780.
    img.setDotsPerMeterX(int(std::lround(logicalDpiX() / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(logicalDpiY() / 0.0254)));
    QPainter p(&img);
    TKVD2CustomCanvas c(&p);
    return Fn(&c);
}

QString TKVD2VCLCustomPagePanel::LayersToPaint() const
{
    return FVisibleLayersSymbols.trimmed().isEmpty() ? AllLayerSymbols(GraphicsDefs()) : FVisibleLayersSymbols;
}

// Measures the page at 100 percent and takes the scale that makes it fill the panel: a panel 600
// high and a page 1200 high give 50. With both directions and AdjustProp set, the width is handled
// last and decides both scales: for a panel of 800 x 600 and a page of 1000 x 1200 the height
// first sets 50, then the width sets 80 for both.
void TKVD2VCLCustomPagePanel::AdjustPage()
{
    UpdatePagePainter();
    TKVD2PagePainter* p = PagePainter();
    if (!p)
        return;
    const QRect client = contentsRect();
    const QRect page = GetRect({100, 100});
    // a page without width or height leaves the scales as they are
    if (FAdjustVert && page.height() != 0) {
        SetScaleY(double(client.height()) / std::abs(page.height()) * 100);
        if (FAdjustProp)
            SetScaleX(FScaleY);
    }
    if (FAdjustHorz && page.width() != 0) {
        SetScaleX(double(client.width()) / std::abs(page.width()) * 100);
        if (FAdjustProp)
            SetScaleY(FScaleX);
    }
}

// Returns true when the panel was resized, which tells PaintPage to stop and wait for a new paint.
// The offset is set in either case.
bool TKVD2VCLCustomPagePanel::AdjustPanelSize()
{
    UpdatePagePainter();
    if (!PagePainter())
        return false;
    const QRect client = contentsRect();
    const QRect R = GetRect({FScaleX, FScaleY});
    bool result = false;
    const int needW = R.width() + 2 * FMarginX, needH = R.height() + 2 * FMarginY;
    if (AutoSize && (needW != client.width() || needH != client.height())) {
        // Marks the coming resize as the panel's own, so that resizeEvent does not fit the page to
        // the panel that was just fitted to the page.
        ++FDisableAdjustPage;
        // The difference between the widget and its contents is the frame, and it is kept: width
        // 210 with contents 200 and a need of 300 becomes 210 + 300 - 200 = 310.
        setGeometry(x(), y(), width() + needW - client.width(), height() + needH - client.height());
        result = true;
    }
    // Moves the page's top-left corner to the margin inside the frame, wherever the page's
    // rectangle begins: margin 5, contents from 1 and a page from -20 give 5 + 1 + 20 = 26.
    FDXY = QPoint(FMarginX + client.left() - R.left(), FMarginY + client.top() - R.top());
    PagePainter()->SetDXY(FDXY);
    return result;
}

QRect TKVD2VCLCustomPagePanel::GetRect(const TScaleXY& Scale)
{
    UpdatePagePainter();
    TKVD2PagePainter* p = PagePainter();
    if (!p)
        return {};
    return WithCanvas([&](TKVD2CustomCanvas* c) { return p->GetRect(c, Scale); });
}

QRect TKVD2VCLCustomPagePanel::GetWindowRect(const TScaleXY& Scale)
{
    QRect r = GetRect(Scale);
    if (r.isNull())
        return {};
    const QMargins m = contentsMargins();
    return QRect(0, 0, r.width() + m.left() + m.right() + 2 * FMarginX, r.height() + m.top() + m.bottom() + 2 * FMarginY);
}

QSize TKVD2VCLCustomPagePanel::SizeOrgLog()
{
    UpdatePagePainter();
    TKVD2PagePainter* p = PagePainter();
    if (!p)
        return {0, 0};
    // The right and bottom edges serve as width and height, so the size counts from the page's
    // origin.
    const TRect r = p->GetRectLog(false);
    return {r.Right, r.Bottom};
}

QSize TKVD2VCLCustomPagePanel::SizeOrg()
{
    const QSize s = SizeOrgLog();
    // The size in pixels at 100 percent, whatever the panel's own scales are; it depends on the
    // resolution of the canvas in use.
    return WithCanvas([&](TKVD2CustomCanvas* c) {
        const QPoint p = TKVD2Scaler(100, 100, c).LogToPix(QPoint(s.width(), s.height()));
        return QSize(p.x(), p.y());
    });
}

TKVD2PagePainter* TKVD2VCLCustomPagePanel::ReadyPagePainter()
{
    if (!PagePainter())
        UpdatePagePainter();
    return PagePainter();
}

// Takes the painter's offset off after converting it to page units, and LPToDP adds it back the
// same way. That offset is the one set last, so after a paint it includes PaintPage's Offset.
// Without a painter the point comes back unchanged.
QPoint TKVD2VCLCustomPagePanel::DPToLP(const QPoint& P)
{
    TKVD2PagePainter* p = ReadyPagePainter();
    if (!p)
        return P;
    return WithCanvas([&](TKVD2CustomCanvas* c) {
        const TKVD2Scaler s(FScaleX, FScaleY, c);
        return s.PixToLog(P) - s.PixToLog(p->DXY);
    });
}

QRect TKVD2VCLCustomPagePanel::DPToLP(const QRect& R)
{
    // Converts the two corners one by one. Qt's bottomRight is the last pixel inside, left + width
    // - 1, not the edge beyond it.
    return QRect(DPToLP(R.topLeft()), DPToLP(R.bottomRight()));
}

QPoint TKVD2VCLCustomPagePanel::LPToDP(const QPoint& P)
{
    TKVD2PagePainter* p = ReadyPagePainter();
    if (!p)
        return P;
    return WithCanvas([&](TKVD2CustomCanvas* c) {
        const TKVD2Scaler s(FScaleX, FScaleY, c);
        return s.LogToPix(P + s.PixToLog(p->DXY));
    });
}

TPoints TKVD2VCLCustomPagePanel::LPToDP(const TPoints& P)
{
    TPoints r;
    r.reserve(P.size());
    for (const QPoint& q : P)
        r.push_back(LPToDP(q));
    return r;
}

QRect TKVD2VCLCustomPagePanel::LPToDP(const QRect& R)
{
    return QRect(LPToDP(R.topLeft()), LPToDP(R.bottomRight()));
}

// P is in panel pixels. A painter is not made here: before the panel has one, nothing is found.
void TKVD2VCLCustomPagePanel::GetElementsByPoint(const QPoint& P, std::vector<TKVD2BasicGraph*>& Elements,
                                                 bool ElementsWithIDOnly)
{
    TKVD2PagePainter* p = PagePainter();
    TKVD2PageDefinition* page = p ? p->PageDefinition() : nullptr;
    if (!page || !GraphicsDefs())
        return;
    WithCanvas([&](TKVD2CustomCanvas* c) {
        std::unique_ptr<TKVD2Scaler> s(p->CreateScaler(c));
        QPoint q = s->PixToLog(P - FDXY);
        // The steps of painting are undone in turn: first the offset, then the scale, and here the
        // rotation, by the opposite angle around the same point, before the page is asked.
        q = RotatePoint(q, p->RotatePoint, -p->RotateAngle);
        TPaintParams pp;
        pp.FCanvas = c;
        pp.Scaler = s.get();
        pp.FormulDataID = FFormulDataID;
        pp.PanelID = p->ID();
        page->GetElementsByPoint(&pp, q, Elements, ElementsWithIDOnly);
        return 0;
    });
}

// Adds to Fields without clearing it, and a field already in the list is not added again, so one
// with several elements under the point appears once. Elements with ID 0 and hidden fields are
// passed over.
void TKVD2VCLCustomPagePanel::GetFieldsByPoint(const QPoint& P, std::vector<TKVD2FieldDefinition*>& Fields)
{
    TKVD2DataFieldsDefinitions* defs = DataFieldsDefinitions();
    if (!defs)
        return;
    std::vector<TKVD2BasicGraph*> elements;
    GetElementsByPoint(P, elements, false);
    for (TKVD2BasicGraph* e : elements) {
        if (e->ID() == 0)
            continue;
        TKVD2FieldDefinition* f = defs->GetFieldByElementID(e->ID());
        if (f && !f->Has(bgs_hide) && std::find(Fields.begin(), Fields.end(), f) == Fields.end())
            Fields.push_back(f);
    }
}

// A field rectangle among the field's elements is taken alone and ends the search; otherwise the
// result is the union of the field's elements on this page. Elements from 10 to 20 and from 40 to
// 50 across give 10 to 50. FieldRectangleExists can be true while the result is false, when that
// rectangle is empty.
bool TKVD2VCLCustomPagePanel::FindEditorRect(TKVD2FieldDefinition* Field, TRect& Rect, bool& FieldRectangleExists)
{
    Rect = {};
    FieldRectangleExists = false;
    TKVD2PageDefinition* page = PageDefinition();
    if (!Field || !page)
        return false;
    bool first = true;
    for (int i = 0; i < Field->GraphicElementCount(); ++i) {
        TKVD2BasicGraph* e = page->ElementByID(Field->GetGraphicElementID(i));
        if (!e)
            continue;
        TPaintParams pp;
        const TRect r = e->GetRect(&pp, true);
        if (dynamic_cast<TKVD2FieldRectangle*>(e)) {
            Rect = r;
            FieldRectangleExists = true;
            break;
        }
        // The first rectangle is taken as it is, so the empty starting value plays no part in the
        // union.
        Rect = first ? r : UnionRect(Rect, r);
        first = false;
    }
    return !Rect.IsEmpty();
}

bool TKVD2VCLCustomPagePanel::FindPointsForDataField(TKVD2FieldDefinition* Field, TPoints& Points,
                                                     bool& FieldRectangleExists, bool UseFieldRectangle)
{
    Points.clear();
    FieldRectangleExists = false;
    TKVD2PageDefinition* page = PageDefinition();
    if (!Field || !page)
        return false;
    for (int i = 0; i < Field->GraphicElementCount(); ++i) {
        TKVD2BasicGraph* e = page->ElementByID(Field->GetGraphicElementID(i));
        if (!e)
            continue;
        TPaintParams pp;
        const TPoints pts = e->GetPoints(&pp, true, true);
        if (dynamic_cast<TKVD2FieldRectangle*>(e)) {
            FieldRectangleExists = true;
            // With UseFieldRectangle the rectangle's points replace those gathered so far and the
            // search ends. Without it the rectangle is only reported, and the points of the other
            // elements are still gathered.
            if (UseFieldRectangle) {
                Points = pts;
                break;
            }
            continue;
        }
        Points.insert(Points.end(), pts.begin(), pts.end());
    }
    return !Points.empty();
}

void TKVD2VCLCustomPagePanel::AppendFieldsRectangle()
{
    TKVD2DataFieldsDefinitions* defs = DataFieldsDefinitions();
    TKVD2PageDefinition* page = PageDefinition();
    TKVD2FormulDesign* design = GraphicsDefs();
    if (!defs || !page || !design)
        return;
    bool added = false;
    for (int i = 0; i < defs->Count(); ++i) {
        TKVD2FieldDefinition* f = defs->Fields(i);
        TPoints pts;
        bool exists = false;
        // Fields with nothing on this page are skipped, as are those with a field rectangle. Since
        // the rectangle added below is entered among the field's elements, a second call finds it
        // and adds no other.
        if (!FindPointsForDataField(f, pts, exists, false) || exists)
            continue;
        KRef<TKVD2FieldRectangle> r(new TKVD2FieldRectangle(design));
        r->Include(bgs_noSave);
        r->SetXY(RectToPoints(PointsBoundsRect(pts), false));
        // The ID has to be set before the field is given it two lines below, as that is how the
        // field finds its rectangle on the page.
        r->SetID(design->NewID());
        r->FieldSymbol = f->Symbol;
        f->AddGraphicElementID(r->ID(), true);
        page->AddElement(r.get());
        added = true;
    }
    // The fields now have element IDs that an index built earlier lacks; dropping it once after
    // the loop is enough.
    if (added)
        defs->ForgetElementIndex();
}

void TKVD2VCLCustomPagePanel::GetLayers(QStringList& LayerList)
{
    TKVD2PageDefinition* page = PageDefinition();
    if (!page)
        return;
    std::function<void(TKVD2BasicGraph*, int)> walk = [&](TKVD2BasicGraph* g, int Depth) {
        // Page elements start at depth 0, and nesting deeper than 16 is not followed, which bounds
        // the recursion.
        if (!g || Depth > 16)
            return;
        if (auto* e = dynamic_cast<TKVD2GraphicElement*>(g))
            for (int a = 0; a < e->AttributeCount(); ++a)
                if (auto* l = dynamic_cast<TKVD2CustomLayer*>(e->GetAttribute(a))) {
                    const QString line = l->Symbol + QLatin1Char('=') + l->Caption;
                    // The whole line is compared, so one symbol with two captions gives two
                    // entries. Lines already in LayerList on entry count too, as the list is not
                    // cleared.
                    if (!LayerList.contains(line))
                        LayerList << line;
                }
        for (int i = 0; i < g->ElementCount(); ++i)
            walk(g->GetElement(i), Depth + 1);
    };
    for (int i = 0; i < page->ElementCount(); ++i)
        walk(page->GetElement(i), 0);
}

// Rebuilds the display list first, because the region to repaint is worked out from the painter
// after the change. The drawing itself comes later, in the paint event that update() asks for.
void TKVD2VCLCustomPagePanel::RepaintElements(const std::vector<TKVD2BasicGraph*>& Elements, bool Transform)
{
    TKVD2PagePainter* p = PagePainter();
    if (!p)
        return;
    p->Update();
    WithCanvas([&](TKVD2CustomCanvas* c) {
        const QRect C = contentsRect();
        const QRect R = p->GetRect(c, p->Scale);
        // The same offset as in AdjustPanelSize, set again because the page's rectangle may have
        // moved and the region must be in panel pixels.
        p->SetDXY(QPoint(C.left() + FMarginX - R.left(), C.top() + FMarginY - R.top()));
        p->CreateMetaFile(c, LayersToPaint(), FFormulDataID);
        if (Transform)
            for (TKVD2BasicGraph* e : Elements)
                e->Exclude(bgs_transform);
        // Cut to the contents, so the frame is not repainted; elements outside the panel leave an
        // empty region and cause no paint.
        const QRegion region = p->CreateRegionByElements(c, LayersToPaint(), Elements).intersected(C);
        if (!region.isEmpty()) {
            FActiveRGN = FActiveRGN.united(region);
            update(region);
        }
        return 0;
    });
}

void TKVD2VCLCustomPagePanel::RepaintElementsByID(const std::vector<int>& IDs, bool Transform)
{
    TKVD2PageDefinition* page = PageDefinition();
    if (!page)
        return;
    std::vector<TKVD2BasicGraph*> found;
    // IDs that are not on this page are passed over, so a caller may give the same list to several
    // panels.
    for (int id : IDs)
        if (TKVD2BasicGraph* e = page->ElementByID(id))
            found.push_back(e);
    if (!found.empty())
        RepaintElements(found, Transform);
}

void TKVD2VCLCustomPagePanel::PaintPage(QPainter* Canvas, const QRegion* Region, const QPoint& Offset)
{
    UpdatePagePainter();
    TKVD2PagePainter* p = PagePainter();
    if (!p || !Canvas)
        return;
    QPainter* saved = FExtCanvas;
    // AdjustPanelSize measures through WithCanvas, so the canvas being painted on stands in for
    // the time of the call and the one set before is put back.
    FExtCanvas = Canvas;
    const bool resized = AdjustPanelSize();
    FExtCanvas = saved;
    // The panel has just changed size, so this paint is given up and another asked for; that one
    // finds the size right and goes on.
    if (resized) {
        update();
        return;
    }
    Canvas->save();
    // the page never paints over the frame
    if (!ToPrinter)
        Canvas->setClipRect(contentsRect(), Qt::IntersectClip);
    TKVD2CustomCanvas c(Canvas);
    // Replaces the offset AdjustPanelSize gave the painter, this time with Offset added, and must
    // come before the display list is built. FDXY itself stays without Offset.
    p->SetDXY(FDXY + Offset);
    const QString layers = LayersToPaint();
    p->CreateMetaFile(&c, layers, FFormulDataID);
    // The list above is built even when nothing is to be drawn. An empty region is passed as none.
    if (!NoPaintTransformOnly)
        p->Paint(&c, layers, Region && !Region->isEmpty() ? Region : nullptr);
    // Asked only after building and painting, so that a refusal in either step is seen.
    if (p->Refused()) {
        // a page that draws more than a page may is drawn not at all: the reason stands in its place
        // on the page as the layout gives its size, in letters sized to it whatever the device
        const std::unique_ptr<TKVD2Scaler> scaler(p->CreateScaler(&c));
        const TRect d = scaler->LogToPix(p->PageDefinition()->GetRect(nullptr, false));
        const QRect page = QRect(QPoint(d.Left, d.Top), QPoint(d.Right, d.Bottom)).translated(p->DXY);
        QFont font = Canvas->font();
        // One fortieth of the page's width, but at least 8 pixels: a page 800 pixels wide gets 20,
        // one 200 wide would get 5 and takes 8.
        font.setPixelSize(std::max(8, page.width() / 40));
        Canvas->setFont(font);
        Canvas->setPen(Qt::red);
        Canvas->drawText(page.adjusted(page.width() / 10, page.height() / 10, -page.width() / 10, 0),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         QStringLiteral("Strona nie została narysowana.\n%1").arg(p->Refusal()));
    }
    FActiveRGN = QRegion();
    // Takes back the clip and the font and pen of the message, so that a printer's canvas goes on
    // as it was handed in.
    Canvas->restore();
}

void TKVD2VCLCustomPagePanel::paintEvent(QPaintEvent* Event)
{
    QPainter painter(this);
    // Covers the frame and margins too, which PaintPage leaves alone.
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRegion region = Event->region();
    PaintPage(&painter, &region);
}

void TKVD2VCLCustomPagePanel::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    if (FDisableAdjustPage > 0) {
        // Set to 0 rather than counted down, so one resize event clears the mark however often the
        // panel resized itself before it.
        FDisableAdjustPage = 0;
        return;
    }
    if (FAdjustHorz || FAdjustVert)
        AdjustPage();
}

// ---- the panel list -------------------------------------------------------------------------

void TPagePanelList::Purge()
{
    // A QPointer turns null when its panel is destroyed. The list's methods clear such entries
    // before they count or index, so an index stays good only until a panel is destroyed or the
    // list changes.
    FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [](const auto& p) { return p.isNull(); }), FItems.end());
}

int TPagePanelList::Count()
{
    Purge();
    return int(FItems.size());
}

TKVD2VCLCustomPagePanel* TPagePanelList::Items(int I)
{
    Purge();
    return I >= 0 && I < int(FItems.size()) ? FItems[size_t(I)].data() : nullptr;
}

// Gives -1 for a panel not in the list, and for nullptr too, since no null entry is left after
// Purge.
int TPagePanelList::IndexOf(TKVD2VCLCustomPagePanel* P)
{
    Purge();
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == P)
            return int(i);
    return -1;
}

int TPagePanelList::Add(TKVD2VCLCustomPagePanel* P)
{
    Purge();
    FItems.emplace_back(P);
    return int(FItems.size()) - 1;
}

void TPagePanelList::Insert(int I, TKVD2VCLCustomPagePanel* P)
{
    Purge();
    // Out-of-range positions move to the nearest end: -3 inserts at the front, a number beyond the
    // count appends.
    I = std::clamp(I, 0, int(FItems.size()));
    FItems.insert(FItems.begin() + I, QPointer<TKVD2VCLCustomPagePanel>(P));
}

void TPagePanelList::Move(int From, int To)
{
    Purge();
    if (From < 0 || From >= int(FItems.size()) || From == To)
        return;
    QPointer<TKVD2VCLCustomPagePanel> p = FItems[size_t(From)];
    FItems.erase(FItems.begin() + From);
    // To counts in the list without the moved panel, which is therefore its final index: in A B C
    // D, Move(0, 2) leaves B C D and puts A at 2, giving B C A D.
    To = std::clamp(To, 0, int(FItems.size()));
    FItems.insert(FItems.begin() + To, p);
}

// Takes out the first entry for P and does nothing if there is none; the panel itself is not
// destroyed.
void TPagePanelList::Remove(TKVD2VCLCustomPagePanel* P)
{
    const int i = IndexOf(P);
    if (i >= 0)
        FItems.erase(FItems.begin() + i);
}

void TPagePanelList::Delete(int I)
{
    Purge();
    // Only the list entry goes. The widget lives on with its owner, and an index out of range is
    // ignored.
    if (I >= 0 && I < int(FItems.size()))
        FItems.erase(FItems.begin() + I);
}

}  // namespace formqel
