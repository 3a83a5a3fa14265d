// The simple elements of a layout: lines, polygons, curves, rectangles, ellipses, pictures and
// the rectangles of fields.

#include "layoutlib/model/Kvd2Graphics.h"

#include "layoutlib/model/Kvd2Documents.h"

#include <cmath>

namespace formqel {

// ---------------------------------------------------------------- simple elements

// Key 1 of every simple element is its points.
bool TKVD2SimpleElement::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    if (ValueKeyID(symbol) != 1)
        return false;
    FXY = ValuesToPoints(values);
    return true;
}

bool TKVD2SimpleElement::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index == 1) {
        symbol = ValueKeyName(1);
        values = PointsToValues(FXY);
        isNull = false;
        return true;
    }
    return TKVD2BasicGraph::GetParamValues(index, symbol, values, isNull);
}

TKVD2BasicGraph* TKVD2SimpleElement::GetDuplicate(bool copy)
{
    if (FID == 0 && !copy)
        return this;
    auto* d = static_cast<TKVD2SimpleElement*>(TKVD2GraphicElement::GetDuplicate(true));
    // a copy made while drawing counts (a draw's placed figure): past the budget it has no
    // points, and the drawing is refused anyway
    if (TFigureUseGuard::Record(qint64(FXY.size())))
        d->FXY = FXY;
    return d;
}

TPoints TKVD2SimpleElement::GetPoints(TPaintParams*, bool, bool onlyRect)
{
    return onlyRect ? RectToPoints(PointsBoundsRect(FXY), false) : FXY;
}

TRect TKVD2SimpleElement::GetRect(TPaintParams*, bool)
{
    return PointsBoundsRect(FXY);
}

void TKVD2SimpleElement::MovePosition(const QPoint& d)
{
    TKVD2GraphicElement::MovePosition(d);
    OffsetPoints(FXY, d);
    Exclude(bgs_transform);
}

void TKVD2SimpleElement::Rotate(const QPoint& c, int a)
{
    TKVD2GraphicElement::Rotate(c, a);
    RotatePoints(FXY, c, a);
    Exclude(bgs_transform);
}

void TKVD2SimpleElement::ScaleSize(const TKVD2Scaler& s)
{
    TKVD2GraphicElement::ScaleSize(s);
    FXY = s.MulDivPoints(FXY);
    Exclude(bgs_transform);
}

void TKVD2SimpleElement::SetText(const QString& v)
{
    const bool hidden = !v.isEmpty();
    if (hidden != Has(bgs_hide)) {
        hidden ? Include(bgs_hide) : Exclude(bgs_hide);
        Exclude(bgs_transform);
    }
}

TColor TKVD2SimpleGraphElement::PenColor() const
{
    const auto* p = AttributeOf<TKVD2Pen>();
    return p ? p->Color : 0;
}

TColor TKVD2SimpleGraphElement::BrushColor() const
{
    const auto* b = AttributeOf<TKVD2Brush>();
    return b ? b->Color : 0;
}

void TKVD2SimpleGraphElement::SetPenColor(TColor c)
{
    TKVD2Pen* old = AttributeOf<TKVD2Pen>();
    if (old && old->Color == c)
        return;
    KRef<TKVD2BasicGraph> n(old ? old->GetDuplicate(true) : new TKVD2Pen(FFormulDesign));
    if (old)
        FAttributesList.Remove(old);
    static_cast<TKVD2Pen*>(n.get())->Color = c;
    n->Exclude(bgs_transform);
    AddAttribute(n.get());
}

void TKVD2SimpleGraphElement::SetBrushColor(TColor c)
{
    TKVD2Brush* old = AttributeOf<TKVD2Brush>();
    if (old && old->Color == c)
        return;
    KRef<TKVD2BasicGraph> n(old ? old->GetDuplicate(true) : new TKVD2Brush(FFormulDesign));
    if (old)
        FAttributesList.Remove(old);
    static_cast<TKVD2Brush*>(n.get())->Color = c;
    AddAttribute(n.get());
}

void TKVD2SimpleGraphElement::UpdateTextAndParam(TPaintParams* pp)
{
    TRParamForFieldData param;
    if (TakeVisibleText(pp, param)) {
        SetPenColor(param.DataColor);
        SetBrushColor(param.DataColor);
    }
}

namespace {
bool AcceptPenLayer(TKVD2BasicGraph* a)
{
    return dynamic_cast<TKVD2CustomPen*>(a) || dynamic_cast<TKVD2CustomLayer*>(a);
}
bool AcceptPenBrushLayer(TKVD2BasicGraph* a)
{
    return AcceptPenLayer(a) || dynamic_cast<TKVD2CustomBrush*>(a);
}
}  // namespace

bool TKVD2PolyLine::AddAttribute(TKVD2BasicGraph* a)
{
    return AcceptPenLayer(a) && TKVD2GraphicElement::AddAttribute(a);
}

void TKVD2PolyLine::Paint(TPaintParams* pp)
{
    if (!CheckPaint(pp) || !pp || !pp->MetaGraphic)
        return;
    PaintAttributes(pp);
    pp->MetaGraphic->PolyLine(FXY);
}

bool TKVD2Polygon::AddAttribute(TKVD2BasicGraph* a)
{
    return AcceptPenBrushLayer(a) && TKVD2GraphicElement::AddAttribute(a);
}

void TKVD2Polygon::Paint(TPaintParams* pp)
{
    if (!CheckPaint(pp) || !pp || !pp->MetaGraphic)
        return;
    PaintAttributes(pp);
    pp->MetaGraphic->Polygon(FXY);
}

bool TKVD2PolyPolygon::AddAttribute(TKVD2BasicGraph* a)
{
    return AcceptPenBrushLayer(a) && TKVD2GraphicElement::AddAttribute(a);
}

bool TKVD2PolyPolygon::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: FXY = ValuesToPoints(values); return true;
    case 2: FPolygonsPointCount = ValuesToInts(values); return true;
    default: return false;
    }
}

bool TKVD2PolyPolygon::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index != 2)
        return TKVD2SimpleElement::GetParamValues(index, symbol, values, isNull);
    symbol = ValueKeyName(2);
    values.clear();
    for (int n : FPolygonsPointCount)
        values << n;
    isNull = false;
    return true;
}

TKVD2BasicGraph* TKVD2PolyPolygon::GetDuplicate(bool copy)
{
    TKVD2BasicGraph* d = TKVD2SimpleElement::GetDuplicate(copy);
    if (d != this)
        static_cast<TKVD2PolyPolygon*>(d)->FPolygonsPointCount = FPolygonsPointCount;
    return d;
}

void TKVD2PolyPolygon::Paint(TPaintParams* pp)
{
    PaintAttributes(pp);
    if (!CheckPaint(pp) || !pp || !pp->MetaGraphic)
        return;
    PaintAttributes(pp);
    pp->MetaGraphic->PolyPolygon(FPolygonsPointCount, FXY);
}

bool TKVD2PolyBezier::AddAttribute(TKVD2BasicGraph* a)
{
    return AcceptPenBrushLayer(a) && TKVD2GraphicElement::AddAttribute(a);
}

bool TKVD2PolyBezier::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: FXY = ValuesToPoints(values); return true;
    case 2: {
        FFill = false;
        bool ok = true;
        for (const QVariant& v : values) {
            if (IsString(v))
                ValueKeyID(v.toString()) == 10 ? void(FFill = true) : void(ok = false);
            else if (int n = -1; VariantToInt(v, n) && n >= 0 && n <= 7)
                FFill = FFill || n == 0;
            else
                ok = false;
        }
        return ok;
    }
    default: return true;
    }
}

bool TKVD2PolyBezier::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index != 2)
        return TKVD2SimpleElement::GetParamValues(index, symbol, values, isNull);
    symbol = ValueKeyName(2);
    values = {ValueKeyName(10)};
    isNull = !FFill;
    return true;
}

void TKVD2PolyBezier::Paint(TPaintParams* pp)
{
    if (!CheckPaint(pp) || !pp || !pp->MetaGraphic)
        return;
    PaintAttributes(pp);
    pp->MetaGraphic->PolyBezier(FXY, FFill);
}

bool TKVD2RectCustom::AddAttribute(TKVD2BasicGraph* a)
{
    return AcceptPenBrushLayer(a) && TKVD2GraphicElement::AddAttribute(a);
}

TPoints TKVD2RectCustom::GetPoints(TPaintParams* pp, bool useTransform, bool onlyRect)
{
    if (FXY.size() != 2)
        return TKVD2SimpleElement::GetPoints(pp, useTransform, onlyRect);
    const auto* pen = AttributeOf<TKVD2Pen>();
    const int w = pen ? pen->Width : 0;
    TRect r = RectOfTwo(FXY);
    r = {ClampCoord(qint64(r.Left) - w), ClampCoord(qint64(r.Top) - w), ClampCoord(qint64(r.Right) + w),
         ClampCoord(qint64(r.Bottom) + w)};
    return RectToPoints(r, false);
}

TRect TKVD2RectCustom::GetRect(TPaintParams*, bool)
{
    return FXY.size() < 3 ? RectOfTwo(FXY) : PointsBoundsRect(FXY);
}

void TKVD2RectCustom::Rotate(const QPoint& c, int a)
{
    if (FXY.size() == 2)
        FXY = RectToPoints(RectOfTwo(FXY), true);
    TKVD2SimpleElement::Rotate(c, a);
}

void TKVD2Rectangle::Paint(TPaintParams* pp)
{
    if (!CheckPaint(pp) || !pp || !pp->MetaGraphic)
        return;
    PaintAttributes(pp);
    if (FXY.size() < 3)
        pp->MetaGraphic->Rectangle(FXY);
    else
        pp->MetaGraphic->Polygon(FXY);
}

bool TKVD2RoundRect::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: FXY = ValuesToPoints(values); return true;
    case 2: {
        // One value gives a circular corner: y takes x.
        const int x = ClampCoord(FirstIntValue(values));
        int y = x;
        if (values.size() >= 2)
            VariantToInt(values[1], y);
        FRadius = QPoint(x, ClampCoord(y));
        return true;
    }
    default: return false;
    }
}

bool TKVD2RoundRect::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index != 2)
        return TKVD2SimpleElement::GetParamValues(index, symbol, values, isNull);
    symbol = ValueKeyName(2);
    values = {FRadius.x(), FRadius.y()};
    isNull = false;
    return true;
}

void TKVD2RoundRect::Paint(TPaintParams* pp)
{
    if (!CheckPaint(pp) || !pp || !pp->MetaGraphic)
        return;
    PaintAttributes(pp);
    pp->MetaGraphic->RoundRect(FXY, FRadius);
}

void TKVD2Ellipse::Paint(TPaintParams* pp)
{
    if (!CheckPaint(pp) || !pp || !pp->MetaGraphic)
        return;
    PaintAttributes(pp);
    if (FXY.size() < 3)
        pp->MetaGraphic->Ellipse(FXY);
    else
        pp->MetaGraphic->Polygon(FXY);
}

bool TKVD2Bitmap::AddAttribute(TKVD2BasicGraph* a)
{
    return dynamic_cast<TKVD2CustomLayer*>(a) && TKVD2GraphicElement::AddAttribute(a);
}

bool TKVD2Bitmap::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: FXY = ValuesToPoints(values); return true;
    case 2:
        // Every BMP value, and every further BMP node, appends to the picture.
        for (const QVariant& v : values) {
            QString t = VariantText(v);
            t.remove(QLatin1Char(' '));
            if (FBMP.size() + t.size() / 2 > 32 * 1024 * 1024)
                break;
            FBMP += QByteArray::fromHex(t.toLatin1());
        }
        return true;
    case 3: FIB = FirstIntValue(values); return true;
    default: return false;
    }
}

bool TKVD2Bitmap::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index != 2 && index != 3)
        return TKVD2SimpleElement::GetParamValues(index, symbol, values, isNull);
    symbol = ValueKeyName(index);
    values = {index == 2 ? QVariant(BufferToHex(FBMP).toUpper()) : QVariant(FIB)};
    isNull = false;
    return true;
}

TKVD2BasicGraph* TKVD2Bitmap::GetDuplicate(bool copy)
{
    TKVD2BasicGraph* d = TKVD2SimpleElement::GetDuplicate(copy);
    if (copy && d != this) {
        static_cast<TKVD2Bitmap*>(d)->FBMP = FBMP;
        static_cast<TKVD2Bitmap*>(d)->FIB = FIB;
    }
    return d;
}

void TKVD2Bitmap::Paint(TPaintParams* pp)
{
    if (!CheckPaint(pp) || !pp || !pp->MetaGraphic || FXY.size() < 2)
        return;
    PaintAttributes(pp);
    const TPoints corners = FXY.size() == 2 ? RectToPoints(RectOfTwo(FXY), false) : FXY;
    pp->MetaGraphic->StrechDraw(corners, FBMP);
}

bool TKVD2FieldRectangle::AddAttribute(TKVD2BasicGraph* a)
{
    // Pen and brush are its own (made by Transform), never the shared ones of the layout.
    return dynamic_cast<TKVD2CustomLayer*>(a) && TKVD2GraphicElement::AddAttribute(a);
}

bool TKVD2FieldRectangle::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: FXY = ValuesToPoints(values); return true;
    case 2: {
        const TPoints p = ValuesToPoints(values);
        if (p.size() >= 2)
            FXY = RectToPoints(RectOfTwo(p), false);
        return true;
    }
    case 3: FieldSymbol = FirstTextValue(values); return true;
    default: return false;
    }
}

bool TKVD2FieldRectangle::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index != 2)
        return TKVD2SimpleElement::GetParamValues(index, symbol, values, isNull);
    symbol = ValueKeyName(3);
    values = {FieldSymbol};
    isNull = false;
    return true;
}

void TKVD2FieldRectangle::SetText(const QString& v)
{
    if (v != FText) {
        FText = v;
        Exclude(bgs_transform);
    }
}

void TKVD2FieldRectangle::UpdateTextAndParam(TPaintParams* pp)
{
    if (FID == 0 || Has(bgs_NoTextChange) || !FFormulDesign || !pp)
        return;
    QString t;
    if (!FFormulDesign->GetTempTextForElement(this, pp->FormulDataID, pp->PanelID, t))
        t.clear();
    SetText(t);
}

bool TKVD2FieldRectangle::Transform(TPaintParams* pp)
{
    const bool res = TKVD2GraphicElement::Transform(pp);
    if (Has(bgs_transform))
        return res;
    auto* pen = AttributeOf<TKVD2Pen>();
    if (!pen) {
        KRef<TKVD2BasicGraph> p(new TKVD2Pen(FFormulDesign));
        TKVD2GraphicElement::AddAttribute(p.get());
        pen = AttributeOf<TKVD2Pen>();
    }
    auto* brush = AttributeOf<TKVD2Brush>();
    if (!brush) {
        KRef<TKVD2BasicGraph> b(new TKVD2Brush(FFormulDesign));
        TKVD2GraphicElement::AddAttribute(b.get());
        brush = AttributeOf<TKVD2Brush>();
    }
    if (VisibleMouseFrame()) {
        brush->Style = bsSolid;
        brush->Color = 0x00FFFF;
        pen->Color = 0;
        pen->Style = quint16((1u << psDash) | (1u << psGEOMETRIC));
        pen->Width = pp && pp->Scaler ? pp->Scaler->PixToLog(QPoint(2, 2)).x() : 2;
        pen->Exclude(bgs_transform);
    }
    return TransformAttributes(pp) && res;
}

void TKVD2FieldRectangle::Paint(TPaintParams* pp)
{
    if (!VisibleMouseFrame() || !Transform(pp) || !CheckPaint(pp) || !pp || !pp->MetaGraphic)
        return;
    PaintHighlight(pp);
}

void TKVD2FieldRectangle::PaintHighlight(TPaintParams* pp)
{
    PaintAttributes(pp);
    pp->MetaGraphic->UseROP(R2_MASKPENNOT);
    pp->MetaGraphic->Polygon(FXY);
    pp->MetaGraphic->Polygon(FXY);
    // Back to plain drawing: the highlight must not change how later shapes draw.
    pp->MetaGraphic->UseROP(R2_COPYPEN);
}

TPoints TKVD2FieldRectangle::GetPoints(TPaintParams*, bool, bool onlyRect)
{
    TPoints p = FXY;
    const auto* pen = AttributeOf<TKVD2Pen>();
    if (onlyRect && pen && pen->Width != 0) {
        const int w = pen->Width;
        const QPoint c = PointsCenter(FXY);
        for (QPoint& q : p)
            q = QPoint(ClampCoord(q.x() < c.x() ? qint64(q.x()) - w : qint64(q.x()) + w),
                       ClampCoord(q.y() < c.y() ? qint64(q.y()) - w : qint64(q.y()) + w));
    }
    return p;
}

// ---------------------------------------------------------------- draw

TKVD2Draw::~TKVD2Draw() = default;

bool TKVD2Draw::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: FElementID = FirstIntValue(values); return true;
    case 2: FXY = ValuesToPoints(values); return true;
    case 3: FAngle = FirstIntValue(values) % 3600; return true;
    case 4: FVisibleFilters = ValuesToTexts(values); SetText(GetText()); return true;
    case 5: FilterName = FirstTextValue(values); return true;
    default: return false;
    }
}

bool TKVD2Draw::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    isNull = false;
    switch (index) {
    case 1: values = {FElementID}; break;
    case 2: values = PointsToValues(FXY); break;
    case 3: values = {FAngle}; break;
    case 4: values.clear(); if (FVisibleFilters) for (const QString& s : *FVisibleFilters) values << s; isNull = !FVisibleFilters; break;
    case 5: values = {FilterName}; isNull = FilterName.isEmpty(); break;
    default: return TKVD2BasicGraph::GetParamValues(index, symbol, values, isNull);
    }
    symbol = ValueKeyName(index);
    return true;
}

void TKVD2Draw::SetText(const QString& v)
{
    FText = v;
    const bool hidden = FVisibleFilters && !FVisibleFilters->contains(v);
    if (hidden != Has(bgs_hide)) {
        hidden ? Include(bgs_hide) : Exclude(bgs_hide);
        Exclude(bgs_transform);
    }
}

TKVD2BasicGraph* TKVD2Draw::GetDuplicate(bool copy)
{
    TKVD2BasicGraph* d = TKVD2SimpleElement::GetDuplicate(copy);
    if (d != this) {
        auto* c = static_cast<TKVD2Draw*>(d);
        c->FElementID = FElementID;
        c->FilterName = FilterName;
        c->FVisibleFilters = FVisibleFilters;
        c->FAngle = FAngle;  // a placed copy keeps its turn
        c->SetText(FText);
        c->FState = FState & ~bgs_transform;
    }
    return d;
}

TPoints TKVD2Draw::GetPoints(TPaintParams*, bool useTransform, bool)
{
    if (FXY.size() < 2)
        return {};
    TPoints p = RectToPoints(RectOfTwo(FXY), false);
    if (useTransform && FAngle % 3600 != 0)
        RotatePoints(p, FXY[0], FAngle);
    return p;
}

TRect TKVD2Draw::GetRect(TPaintParams* pp, bool useTransform)
{
    if (FXY.size() < 2)
        return {};
    if (useTransform && FAngle % 3600 != 0)
        return PointsBoundsRect(GetPoints(pp, true, false));
    return RectOfTwo(FXY);
}

void TKVD2Draw::Resolve()
{
    if (FElement && FElement->ID() != FElementID) {
        FElement.reset();
        FDupElement.reset();
    }
    if (FElementID != 0 && !FElement && FFormulDesign) {
        TKVD2BasicGraph* o = FFormulDesign->GetFigureDefinitionByID(FElementID);
        if (!o)
            o = FFormulDesign->GetElementByID(FElementID);
        if (o != this)
            FElement = KRef<TKVD2BasicGraph>(o);
    }
}

bool TKVD2Draw::Transform(TPaintParams* pp)
{
    const bool res = TKVD2GraphicElement::Transform(pp);
    if (Has(bgs_transform) || FXY.size() < 2)
        return res;
    // The placed copy is a use of the figure and counts against the drawing's budget. A copy
    // the budget cut short is no copy: it is made again by a drawing that has the budget (the
    // figure's draw may be shared by pages).
    const TFigureUseGuard g(this, 1);
    if (!g.ok())
        return res;
    Resolve();
    if (FElement) {
        FDupElement = KRef<TKVD2BasicGraph>(FElement->GetDuplicate(true));
        TRect f = FDupElement->GetRect(pp, true);
        const TRect r = GetRect(pp, false);
        TKVD2Scaler s;
        s.SetArgs(double(r.Right) - r.Left, double(f.Right) - f.Left, double(r.Bottom) - r.Top, double(f.Bottom) - f.Top);
        FDupElement->ScaleSize(s);
        f = FDupElement->GetRect(pp, true);
        FDupElement->MovePosition(QPoint(ClampCoord(qint64(r.Left) - f.Left), ClampCoord(qint64(r.Top) - f.Top)));
        if (FAngle % 3600 != 0)
            FDupElement->Rotate(QPoint(r.Left, r.Top), FAngle);
        if (TFigureUseGuard::OverBudget()) {
            FDupElement.reset();
            return res;
        }
    }
    Include(bgs_transform);
    return res;
}

void TKVD2Draw::Paint(TPaintParams* pp)
{
    if (!CheckPaint(pp))
        return;
    const TFigureUseGuard g(this, 1);
    if (!g.ok())
        return;
    Transform(pp);
    if (!Has(bgs_hide) && FDupElement)
        FDupElement->Paint(pp);
}

void TKVD2Draw::UpdateTextAndParam(TPaintParams* pp)
{
    TRParamForFieldData param;
    if (!TakeVisibleText(pp, param))
        return;
    Resolve();
    if (auto* s = dynamic_cast<TKVD2SimpleGraphElement*>(FElement.get())) {
        s->SetPenColor(param.DataColor);
        s->SetBrushColor(param.DataColor);
    } else if (auto* f = dynamic_cast<TKVD2FigureDefinition*>(FElement.get())) {
        for (int i = 0; i < f->ElementCount(); ++i)
            if (auto* e = dynamic_cast<TKVD2SimpleGraphElement*>(f->GetElement(i))) {
                e->SetPenColor(param.DataColor);
                e->SetBrushColor(param.DataColor);
            }
    }
}

}  // namespace formqel
