/*
 * Draws layout shapes, pictures and text on a QPainter from pens, brushes, fonts and raster
 * operations given as plain records. The Use methods only turn a record into state held by the
 * canvas; line and fill methods check their points, pass that state on through ApplyPenBrush, and
 * draw. FWT holds the world transform with which text, pictures and hatches are composed, so a
 * transform has to be set through the canvas, not on the painter. Text is measured in unhinted
 * design advances, and CalcAddPitch spreads a width difference over the characters as a pitch list
 * TextOut can place.
 */
#include "layoutlib/model/Kvd2Canvas.h"

#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPalette>
#include <QRegularExpression>

#include <cmath>
#include <map>

namespace formqel {

// A high byte of 0x80 marks a system colour whose index is in the low byte. Otherwise red is in
// the lowest byte, then green, then blue, so 0x0000FF is pure red.
QColor ColorToQColor(TColor c)
{
    if ((c & 0xFF000000u) == 0x80000000u) {
        // System colours become roles of the application's palette.
        const QPalette pal = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                 ? QGuiApplication::palette()
                                 : QPalette();
        switch (c & 0xFF) {
        case 5: return pal.color(QPalette::Base);             // window
        case 8: return pal.color(QPalette::Text);             // window text
        case 13: return pal.color(QPalette::Highlight);
        case 14: return pal.color(QPalette::HighlightedText);
        case 15: return pal.color(QPalette::Button);          // button face
        case 18: return pal.color(QPalette::ButtonText);
        case 16: return pal.color(QPalette::Dark);
        case 20: return pal.color(QPalette::Light);
        case 17: return pal.color(QPalette::PlaceholderText); // grey text
        case 23: return pal.color(QPalette::ToolTipText);
        case 24: return pal.color(QPalette::ToolTipBase);
        default: return pal.color(QPalette::WindowText);
        }
    }
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// ---------------------------------------------------------------- scaler

TKVD2Scaler::TKVD2Scaler(double scaleX, double scaleY, const TKVD2CustomCanvas* canvas)
{
    Update(scaleX, scaleY, canvas);
}

void TKVD2Scaler::Update(double scaleX, double scaleY, const TKVD2CustomCanvas* canvas)
{
    // With a canvas the ratio is dpi times scale over layout units per inch. For an FPrecisionMM
    // of 10, den is 2540, so 2540 units at 96 dpi and scale 1 become 96 pixels. Without a canvas
    // the scale alone is kept to five decimals: 0.5 is 50000/100000.
    if (canvas) {
        const double den = std::round(FPrecisionMM * 2.54 * 100);
        SetArgs(canvas->LogPixelsX() * scaleX, den, canvas->LogPixelsY() * scaleY, den);
    } else {
        SetArgs(scaleX * 100000, 100000, scaleY * 100000, 100000);
    }
}

// Stores both ratios as ints that MulDiv can use. Values that are not finite become 0, and a zero
// denominator takes its numerator, which makes the ratio 1, so LogToPix does not divide by zero.
void TKVD2Scaler::SetArgs(double numX, double denX, double numY, double denY)
{
    const auto r = [](double v) { return std::isfinite(v) ? int(std::clamp(std::nearbyint(v), -2e9, 2e9)) : 0; };
    FNumeratorX = r(numX);
    FDenominatorX = r(denX);
    FNumeratorY = r(numY);
    FDenominatorY = r(denY);
    if (FDenominatorX == 0)
        FDenominatorX = FNumeratorX;
    if (FDenominatorY == 0)
        FDenominatorY = FNumeratorY;
    if (FDenominatorX == 0)  // both zero: keep the identity rather than dividing by zero
        FNumeratorX = FDenominatorX = 1;
    if (FDenominatorY == 0)
        FNumeratorY = FDenominatorY = 1;
}

QPoint TKVD2Scaler::LogToPix(const QPoint& p) const
{
    return QPoint(MulDiv(p.x(), FNumeratorX, FDenominatorX), MulDiv(p.y(), FNumeratorY, FDenominatorY));
}

// Unlike the single point form, this one clamps its results, so lists passed on to drawing stay
// within kMaxCoord.
TPoints TKVD2Scaler::LogToPix(const TPoints& p) const
{
    TPoints r;
    r.reserve(p.size());
    for (const QPoint& q : p) {
        const QPoint s = LogToPix(q);
        r.emplace_back(ClampCoord(s.x()), ClampCoord(s.y()));
    }
    return r;
}

TRect TKVD2Scaler::LogToPix(const TRect& r) const
{
    const QPoint a = LogToPix(QPoint(r.Left, r.Top)), b = LogToPix(QPoint(r.Right, r.Bottom));
    return {a.x(), a.y(), b.x(), b.y()};
}

// Swaps numerator and denominator. Rounding means a round trip need not return the start: at scale
// 0.5 without a canvas, 1 goes to pixel 1 and back to 2. A scale of 0 leaves a zero numerator, for
// which MulDiv answers -1.
QPoint TKVD2Scaler::PixToLog(const QPoint& p) const
{
    return QPoint(MulDiv(p.x(), FDenominatorX, FNumeratorX), MulDiv(p.y(), FDenominatorY, FNumeratorY));
}

TRect TKVD2Scaler::PixtoLog(const TRect& r) const
{
    const QPoint a = PixToLog(QPoint(r.Left, r.Top)), b = PixToLog(QPoint(r.Right, r.Bottom));
    return {a.x(), a.y(), b.x(), b.y()};
}

// ---------------------------------------------------------------- fonts

namespace {
// Faces of the layouts and the installed faces drawn in their place.
QString MapFace(const QString& face)
{
    // Keys have to be in lower case, since the name is trimmed and lowered before the search. A
    // face not listed falls back to Liberation Sans.
    static const std::map<QString, QString> table = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("tahoma"), QStringLiteral("DejaVu Sans")},
    };
    const auto it = table.find(face.trimmed().toLower());
    return it == table.end() ? QStringLiteral("Liberation Sans") : it->second;
}

constexpr double kRefPixelSize = 1000.0;
constexpr qint64 kMaxPenWidth = 32767;  // the painter's limit; 33 cm is no line anyway
constexpr double kMaxEm = 20000.0;  // 20 cm: anything larger is a broken layout

struct RawKey {
    QString family;
    int weight;
    bool italic;
    bool operator<(const RawKey& o) const
    {
        return std::tie(family, weight, italic) < std::tie(o.family, o.weight, o.italic);
    }
};

// Keeps one font per face, weight and slant at the reference size, from which SizedRawFont derives
// the others. The returned reference stays valid because map entries do not move and this cache is
// not cleared. A weight of 0 or less counts as 400.
const QRawFont& BaseRawFont(const QString& family, int weight, bool italic)
{
    static std::map<RawKey, QRawFont> cache;
    const RawKey key{family, weight, italic};
    auto it = cache.find(key);
    if (it == cache.end()) {
        QFont f(family);
        f.setPixelSize(int(kRefPixelSize));
        f.setWeight(QFont::Weight(std::clamp(weight <= 0 ? 400 : weight, 100, 900)));
        f.setItalic(italic);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::NoFontMerging));
        f.setKerning(false);
        it = cache.emplace(key, QRawFont::fromFont(f)).first;
    }
    return it->second;
}

// Sizes are rounded to sixteenths so that nearly equal ones share an entry: 12.3 * 16 is 196.8, so
// 197 and a size of 12.3125. The font is returned by value because the cache may be cleared on a
// later call.
QRawFont SizedRawFont(const QString& family, int weight, bool italic, double em)
{
    static std::map<std::pair<RawKey, qint64>, QRawFont> cache;
    const qint64 q = qint64(std::llround(em * 16));
    const auto key = std::make_pair(RawKey{family, weight, italic}, q);
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 4096)
            cache.clear();
        QRawFont r = BaseRawFont(family, weight, italic);
        r.setPixelSize(double(q) / 16);
        it = cache.emplace(key, r).first;
    }
    return it->second;
}
}  // namespace

// ---------------------------------------------------------------- canvas

TKVD2CustomCanvas::TKVD2CustomCanvas(QPainter* painter) : FPainter(painter)
{
    FPen = QPen(Qt::black, 0);
    FPen.setCosmetic(true);
    FBrush = QBrush(Qt::white);
    SelectFont();
}

int TKVD2CustomCanvas::LogPixelsX() const
{
    return FPainter && FPainter->device() ? FPainter->device()->logicalDpiX() : 96;
}

int TKVD2CustomCanvas::LogPixelsY() const
{
    return FPainter && FPainter->device() ? FPainter->device()->logicalDpiY() : 96;
}

// Rotates first, then scales along the device axes, then adds dxy, which is not scaled. At 900 and
// scale factors of 1, the point (1,0) goes to (0,-1), straight up. A scaleX of 0 means no scaling
// on either axis; otherwise the scaler supplies factors that include the device's dpi. The
// arguments are remembered so that TransformStore can save them.
bool TKVD2CustomCanvas::SetTransform(const TScaleXY& scale, int rotateAngle, const QPoint& dxy)
{
    double sx = 1, sy = 1;
    if (scale.scaleX != 0) {
        const TKVD2Scaler s(scale.scaleX, scale.scaleY, this);
        sx = s.DenominatorX() ? double(s.NumeratorX()) / s.DenominatorX() : 1;
        sy = s.DenominatorY() ? double(s.NumeratorY()) / s.DenominatorY() : 1;
    }
    // A positive angle turns the drawing counter-clockwise on the device.
    const double th = (rotateAngle % 3600) * M_PI / 1800.0;
    const double c = rotateAngle % 3600 == 0 ? 1 : std::cos(th), s = rotateAngle % 3600 == 0 ? 0 : std::sin(th);
    ApplyTransform(QTransform(sx * c, -sy * s, sx * s, sy * c, dxy.x(), dxy.y()));
    FLastScaleTransform = scale;
    FLastRotateTransform = rotateAngle;
    FLastDXYTransform = dxy;
    return true;
}

void TKVD2CustomCanvas::TransformStore()
{
    // If the canvas has set no transform yet, the painter's own one is taken over first, so that
    // the matching restore returns to it and not to a default.
    if (!FHasWT && FPainter) {
        FWT = FPainter->worldTransform();
        FHasWT = true;
    }
    FStored.push_back({FWT, FHasWT, FLastDXYTransform, FLastRotateTransform, FLastScaleTransform});
}

void TKVD2CustomCanvas::TransformRestore()
{
    if (FStored.empty())
        return;  // a restore without a store changes nothing
    const Stored s = FStored.back();
    FStored.pop_back();
    ApplyTransform(s.WT);
    FLastDXYTransform = s.DXY;
    FLastRotateTransform = s.RotateAngle;
    FLastScaleTransform = s.Scale;
}

// Sets FWT and the painter together. TextOut, StretchDraw and ApplyPenBrush compute with FWT and
// not with the painter's value, so the two must not drift apart.
void TKVD2CustomCanvas::ApplyTransform(const QTransform& t)
{
    ClearFontsInfo();
    FWT = t;
    FHasWT = true;
    if (FPainter)
        FPainter->setWorldTransform(t);
}

// FLogFont has to be stored first, because SelectFont reads it from there.
void TKVD2CustomCanvas::UseLogFont(const TLogFont& lf)
{
    FLogFont = lf;
    ClearFontsInfo();
    SelectFont();
}

void TKVD2CustomCanvas::SelectFont()
{
    const TLogFont& lf = FLogFont;
    const QString family = MapFace(lf.lfFaceName);
    const int weight = lf.lfWeight;
    const QRawFont& base = BaseRawFont(family, weight, lf.lfItalic);
    const double cellRef = base.isValid() ? base.ascent() + base.descent() : kRefPixelSize;
    double em;
    const qint64 h = lf.lfHeight < 0 ? -qint64(lf.lfHeight) : qint64(lf.lfHeight);
    // A positive height is that of the whole cell, ascent plus descent, and is converted to an em
    // size by the reference font: with a cellRef of 1150, height 460 gives 400. A negative height
    // is the em size itself.
    if (lf.lfHeight > 0)
        em = double(h) * kRefPixelSize / (cellRef > 0 ? cellRef : kRefPixelSize);
    else if (lf.lfHeight < 0)
        em = double(h);
    else
        em = 300;  // the default height: 3 mm
    em = std::clamp(em, 1.0, kMaxEm);
    FFont.raw = SizedRawFont(family, weight, lf.lfItalic, em);
    FFont.ascent = FFont.raw.isValid() ? FFont.raw.ascent() : em * 0.9;
    FFont.descent = FFont.raw.isValid() ? FFont.raw.descent() : em * 0.2;
    FFont.hscale = 1;
    // A given width stretches the glyphs sideways only: lfWidth 90 against an average of 180 gives
    // hscale 0.5. Ascent and descent are left as they are.
    if (lf.lfWidth != 0 && FFont.raw.isValid()) {
        const double avg = FFont.raw.averageCharWidth();
        if (avg > 0)
            FFont.hscale = std::clamp(std::fabs(double(lf.lfWidth)) / avg, 0.001, 1000.0);
    }
    FFont.escapement = lf.lfEscapement;
}

void TKVD2CustomCanvas::UseLogPen(const TLogPen& p)
{
    const int style = p.lopnStyle & PS_STYLE_MASK;
    if (style == PS_NULL) {
        FPen = QPen(Qt::NoPen);
        return;
    }
    QPen pen(ColorToQColor(p.lopnColor));
    const int w = int(std::min<qint64>(std::abs(qint64(p.lopnWidth.x())), kMaxPenWidth));
    // Width 0 or 1 becomes a cosmetic pen of width 0, which Qt draws one device pixel wide at any
    // scale. Wider pens are in layout units and scale with the drawing.
    if (w <= 1) {
        pen.setCosmetic(true);
        pen.setWidth(w <= 1 ? 1 : w);
        pen.setWidthF(0);
    } else {
        pen.setWidthF(w);
    }
    switch (style) {
    case PS_DASH: pen.setStyle(Qt::DashLine); break;
    case PS_DOT: pen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine);
    }
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    FPen = pen;
}

namespace {
Qt::BrushStyle HatchStyle(int hatch)
{
    switch (hatch) {
    case HS_HORIZONTAL: return Qt::HorPattern;
    case HS_VERTICAL: return Qt::VerPattern;
    case HS_FDIAGONAL: return Qt::FDiagPattern;
    case HS_BDIAGONAL: return Qt::BDiagPattern;
    case HS_CROSS: return Qt::CrossPattern;
    case HS_DIAGCROSS: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}
}  // namespace

// Only width 0 gives the one-pixel cosmetic pen here; unlike in UseLogPen, a width of 1 stays one
// layout unit. Caps and joins come from the style bits, and unknown ones fall back to round.
void TKVD2CustomCanvas::UseExtLogPen(const TExtLogPen& p)
{
    const int style = p.elpPenStyle & PS_STYLE_MASK;
    if (style == PS_NULL || p.elpBrushStyle == BS_NULL) {
        FPen = QPen(Qt::NoPen);
        return;
    }
    const QColor col = ColorToQColor(p.elpColor);
    QBrush b = p.elpBrushStyle == BS_HATCHED ? QBrush(col, HatchStyle(p.elpHatch)) : QBrush(col);
    QPen pen(b, double(std::clamp<qint64>(std::abs(qint64(p.elpWidth)), 1, kMaxPenWidth)));
    if (p.elpWidth == 0) {
        pen.setCosmetic(true);
        pen.setWidthF(0);
    }
    switch (style) {
    case PS_DASH: pen.setStyle(Qt::DashLine); break;
    case PS_DOT: pen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine);
    }
    switch (p.elpPenStyle & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE: pen.setCapStyle(Qt::SquareCap); break;
    case PS_ENDCAP_FLAT: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(Qt::RoundCap);
    }
    switch (p.elpPenStyle & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL: pen.setJoinStyle(Qt::BevelJoin); break;
    case PS_JOIN_MITER: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin);
    }
    FPen = pen;
}

void TKVD2CustomCanvas::UseLogBrush(const TLogBrush& b)
{
    if (b.lbStyle == BS_NULL)
        FBrush = QBrush(Qt::NoBrush);
    else if (b.lbStyle == BS_HATCHED)
        FBrush = QBrush(ColorToQColor(b.lbColor), HatchStyle(b.lbHatch));
    else
        FBrush = QBrush(ColorToQColor(b.lbColor));
}

// Only stores the operation; it reaches the painter in ApplyPenBrush and TextOut.
void TKVD2CustomCanvas::UseROP(int rop)
{
    FROP = rop;
}

void TKVD2CustomCanvas::UseTextColor(TColor c)
{
    FTextColor = ColorToQColor(c);
}

void TKVD2CustomCanvas::ApplyPenBrush()
{
    if (!FPainter)
        return;
    QBrush b = FBrush;
    // The inverse cancels the world transform for the pattern alone: at a scale of 0.1 the brush
    // is enlarged ten times and the painter shrinks it back. A transform without an inverse leaves
    // the pattern as it is.
    if (b.style() != Qt::SolidPattern && b.style() != Qt::NoBrush && FWT.isInvertible())
        b.setTransform(FWT.inverted());  // hatch lines keep their device spacing at any scale
    QPen p = FPen;
    if (p.brush().style() != Qt::SolidPattern && p.style() != Qt::NoPen && FWT.isInvertible()) {
        QBrush pb = p.brush();
        pb.setTransform(FWT.inverted());
        p.setBrush(pb);
    }
    FPainter->setPen(p);
    FPainter->setBrush(b);
    // Only the multiply of field highlights changes the composition; every other
    // operation draws plainly, so a left-over inverting operation cannot spoil later shapes.
    FPainter->setCompositionMode(FROP == R2_MASKPENNOT ? QPainter::CompositionMode_Multiply
                                                       : QPainter::CompositionMode_SourceOver);
}

namespace {
QPolygon ToPolygon(const TPoints& p)
{
    QPolygon poly;
    poly.reserve(qsizetype(p.size()));
    for (const QPoint& q : p)
        poly << q;
    return poly;
}

QRect TwoPointRect(const TPoints& p)
{
    if (p.size() < 2)
        return {};
    return QRect(QPoint(std::min(p[0].x(), p[1].x()), std::min(p[0].y(), p[1].y())),
                 QPoint(std::max(p[0].x(), p[1].x()), std::max(p[0].y(), p[1].y())));
}
}  // namespace

void TKVD2CustomCanvas::PolyLine(const TPoints& p)
{
    if (!FPainter || p.size() < 2)
        return;
    ApplyPenBrush();
    FPainter->drawPolyline(ToPolygon(p));
}

void TKVD2CustomCanvas::Polygon(const TPoints& p)
{
    if (!FPainter || p.size() < 2)
        return;
    ApplyPenBrush();
    FPainter->drawPolygon(ToPolygon(p), Qt::OddEvenFill);
}

// Splits p into rings by counts and fills them as one path, so with odd-even filling a ring inside
// another becomes a hole. With counts 4 and 4 but only 6 points, just the first ring is drawn.
// Counts of 0 or less are passed over and use up no points.
void TKVD2CustomCanvas::PolyPolygon(const std::vector<int>& counts, const TPoints& p)
{
    if (!FPainter)
        return;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    size_t at = 0;
    for (int c : counts) {
        if (c <= 0)
            continue;
        if (at + size_t(c) > p.size())
            break;  // counts beyond the points end the shape
        QPolygonF poly;
        for (size_t i = at; i < at + size_t(c); ++i)
            poly << QPointF(p[i]);
        path.addPolygon(poly);
        path.closeSubpath();
        at += size_t(c);
    }
    ApplyPenBrush();
    FPainter->drawPath(path);
}

namespace {
// The first point starts the curve and each further three add a segment. Left-over points are
// ignored: of 6 points the last two are not used.
QPainterPath BezierPath(const TPoints& p)
{
    QPainterPath path;
    if (p.empty())
        return path;
    path.moveTo(p[0]);
    for (size_t i = 1; i + 2 < p.size(); i += 3)
        path.cubicTo(p[i], p[i + 1], p[i + 2]);
    return path;
}
}  // namespace

void TKVD2CustomCanvas::PolyBezier(const TPoints& p)
{
    if (!FPainter || p.size() < 4)
        return;
    ApplyPenBrush();
    // ApplyPenBrush has just set the brush, and drawPath would fill the curve with it.
    FPainter->setBrush(Qt::NoBrush);
    FPainter->drawPath(BezierPath(p));
}

// Takes brush and pen back from the painter because ApplyPenBrush may have adjusted their
// patterns. The outline is stroked last so that it lies on top of the fill.
void TKVD2CustomCanvas::PolyBezierFill(const TPoints& p)
{
    if (!FPainter || p.size() < 4)
        return;
    ApplyPenBrush();
    const QPainterPath path = BezierPath(p);
    FPainter->fillPath(path, FPainter->brush());
    FPainter->strokePath(path, FPainter->pen());
}

void TKVD2CustomCanvas::Ellipse(const TPoints& p)
{
    if (!FPainter || p.size() < 2)
        return;
    ApplyPenBrush();
    FPainter->drawEllipse(TwoPointRect(p));
}

void TKVD2CustomCanvas::Rectangle(const TPoints& p)
{
    if (!FPainter || p.size() < 2)
        return;
    ApplyPenBrush();
    FPainter->drawRect(QRectF(TwoPointRect(p)).adjusted(0, 0, 1, 1));
}

void TKVD2CustomCanvas::RoundRect(const TPoints& p, const QPoint& radius)
{
    if (!FPainter || p.size() < 2)
        return;
    ApplyPenBrush();
    FPainter->drawRoundedRect(QRectF(TwoPointRect(p)), std::abs(radius.x()) / 2.0, std::abs(radius.y()) / 2.0);
}

// Expects the corners in the order of RectToPoints: the first side gives width and direction, the
// second the height. For (0,0), (0,-40), (30,-40) w is 40, h is 30 and ang is -90, so the
// picture's top edge runs upward. It is drawn plainly whatever UseROP was given.
void TKVD2CustomCanvas::StretchDraw(const QImage& img, const TPoints& c)
{
    if (!FPainter || img.isNull() || c.size() < 3)
        return;
    // The picture turns with its placed rectangle about the first corner.
    const QPointF p0 = c[0], p1 = c[1], p2 = c[2];
    const double w = std::hypot(p1.x() - p0.x(), p1.y() - p0.y());
    const double h = std::hypot(p2.x() - p1.x(), p2.y() - p1.y());
    const double ang = std::atan2(p1.y() - p0.y(), p1.x() - p0.x()) * 180.0 / M_PI;
    FPainter->save();
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    QTransform t;
    t.translate(p0.x(), p0.y());
    t.rotate(ang);
    // The left factor applies first: the picture is placed in layout units and then taken to the
    // device.
    FPainter->setWorldTransform(t * FWT);
    FPainter->drawImage(QRectF(0, 0, w, h), img);
    FPainter->restore();
}

// For a rotated transform this is the box around the turned rectangle, widened to whole pixels, so
// 1.2 to 3.7 becomes 1 to 4.
QRect TKVD2CustomCanvas::LPToDP(const TRect& r) const
{
    return FWT.mapRect(QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom))).toAlignedRect();
}

double TKVD2CustomCanvas::Advance(QChar c) const
{
    if (!FFont.raw.isValid())
        return 0;
    const QList<quint32> g = FFont.raw.glyphIndexesForString(QString(c));
    if (g.isEmpty())
        return 0;
    const QList<QPointF> a = FFont.raw.advancesForGlyphIndexes(g, QRawFont::UseDesignMetrics);
    return a.isEmpty() ? 0 : a[0].x() * FFont.hscale;
}

void TKVD2CustomCanvas::TextOut(int x, int y, const QString& text, const std::vector<int>& pitch)
{
    if (!FPainter || text.isEmpty() || !FFont.raw.isValid())
        return;
    const QList<quint32> glyphs = FFont.raw.glyphIndexesForString(text);
    if (glyphs.isEmpty())
        return;
    QList<QPointF> pos;
    pos.reserve(glyphs.size());
    double cx = 0;
    if (!pitch.empty()) {
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            // Pitch values are final widths, but the scale in local stretches positions again, so
            // cx is divided beforehand: with hscale 0.5, 100 is placed at 200 and drawn at 100.
            // The ascent moves the baseline down so that y is the top of the cell.
            pos << QPointF(cx / FFont.hscale, FFont.ascent);
            // Glyphs beyond the end of pitch add nothing and land on the same spot.
            cx += i < qsizetype(pitch.size()) ? pitch[size_t(i)] : 0;
        }
    } else {
        const QList<QPointF> adv = FFont.raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            pos << QPointF(cx, FFont.ascent);
            cx += i < adv.size() ? adv[i].x() : 0;
        }
    }
    QGlyphRun run;
    run.setRawFont(FFont.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(pos);
    run.setUnderline(FLogFont.lfUnderline);
    run.setStrikeOut(FLogFont.lfStrikeOut);
    QTransform local;
    local.translate(x, y);
    // lfEscapement counts tenths of a degree counter-clockwise, while rotate turns clockwise with
    // y downward, hence the minus. The turn is about (x, y), the top left of the cell, not about
    // the baseline.
    if (FFont.escapement % 3600 != 0)
        local.rotate(-double(FFont.escapement % 3600) / 10.0);
    local.scale(FFont.hscale, 1);
    FPainter->save();
    FPainter->setCompositionMode(FROP == R2_MASKPENNOT ? QPainter::CompositionMode_Multiply
                                                       : QPainter::CompositionMode_SourceOver);
    FPainter->setWorldTransform(local * FWT);
    FPainter->setPen(FTextColor);
    FPainter->drawGlyphRun(QPointF(0, 0), run);
    FPainter->restore();
}

// Each advance is rounded before it is added, as CachedCharWidth does, so the width agrees with
// the pitch list CalcAddPitch starts from. Two glyphs of 10.4 give 20, not 21.
QSize TKVD2CustomCanvas::TextExtent(const QString& text) const
{
    double w = 0;
    if (FFont.raw.isValid() && !text.isEmpty()) {
        const QList<quint32> g = FFont.raw.glyphIndexesForString(text);
        for (const QPointF& a : FFont.raw.advancesForGlyphIndexes(g, QRawFont::UseDesignMetrics))
            w += std::lround(a.x() * FFont.hscale);
    }
    return QSize(int(std::min(w, 2e9)), int(std::lround(FFont.ascent + FFont.descent)));
}

QSize TKVD2CustomCanvas::TextExtent(const QString& text, const std::vector<int>& pitch) const
{
    QSize s = TextExtent(text);
    if (!pitch.empty()) {
        qint64 w = 0;
        for (int p : pitch)
            w += p;
        s.setWidth(int(std::clamp<qint64>(w, INT32_MIN, INT32_MAX)));
    }
    return s;
}

QSize TKVD2CustomCanvas::DrawTextCalcRect(const QString& text) const
{
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    int w = 0;
    for (const QString& l : lines)
        w = std::max(w, TextExtent(l).width());
    return QSize(w, int(lines.size()) * int(std::lround(FFont.ascent + FFont.descent)));
}

TTextMetric TKVD2CustomCanvas::GetTextMetrics() const
{
    TTextMetric m;
    m.tmAscent = int(std::lround(FFont.ascent));
    m.tmDescent = int(std::lround(FFont.descent));
    // The height is the sum of two rounded parts and can differ by one from TextExtent, which
    // rounds the sum: 10.5 and 3.5 give 15 here and 14 there.
    m.tmHeight = m.tmAscent + m.tmDescent;
    m.tmAveCharWidth = FFont.raw.isValid() ? int(std::lround(FFont.raw.averageCharWidth() * FFont.hscale)) : 0;
    return m;
}

std::vector<int> TKVD2CustomCanvas::GetCharWidth(int firstChar, int lastChar) const
{
    std::vector<int> r;
    for (int c = firstChar; c <= lastChar && c >= 0 && c < 0x10000; ++c)
        r.push_back(int(std::lround(Advance(QChar(char16_t(c))))));
    return r;
}

int TKVD2CustomCanvas::GetCharBlackBox(QChar c) const
{
    if (!FFont.raw.isValid())
        return 0;
    const QList<quint32> g = FFont.raw.glyphIndexesForString(QString(c));
    if (g.isEmpty())
        return 0;
    return int(std::lround(FFont.raw.boundingRect(g[0]).width() * FFont.hscale));
}

// The key is the character alone, so the stored widths hold for one selected font only.
int TKVD2CustomCanvas::CachedCharWidth(QChar c, const QString&)
{
    const auto it = FWidthCache.find(c.unicode());
    if (it != FWidthCache.end())
        return it->second;
    const int w = int(std::lround(Advance(c)));
    FWidthCache.emplace(c.unicode(), w);
    return w;
}

namespace {
bool IsSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char(':')
        || c == QLatin1Char(';');
}
}  // namespace

// Fills pitch with the natural widths and spreads width - textWidth over them. The caller sizes
// pitch beforehand, and H is its last index; with one entry more than the text has characters, H
// equals N and the last character gets no extra space. textWidth should be the sum of the rounded
// widths. False means that pitch was too short for a text that is not empty.
bool TKVD2CustomCanvas::CalcAddPitch(const QString& text, int textWidth, int width, std::vector<int>& pitch,
                                     bool separatorsOnly)
{
    const int N = int(text.size());
    const int H = int(pitch.size()) - 1;
    if (N == 0)
        return true;
    if (H < 0)
        return false;
    if (H == 0) {
        pitch[0] = 0;
        return false;
    }
    for (int i = 0; i < N && i <= H; ++i)
        pitch[size_t(i)] = CachedCharWidth(text[i], text);
    if (textWidth == width)
        return true;
    qint64 d = qint64(width) - textWidth;
    if (H <= 1)
        return true;
    if (!separatorsOnly) {
        const int gaps = H - 1;
        // First every gap gets the same whole share. With 4 characters, 5 entries and d = 8 there
        // are 3 gaps, e is 2, and 2 units remain.
        if (std::abs(d) > gaps) {
            const qint64 e = d / gaps;
            for (int i = 0; i <= H - 2; ++i)
                pitch[size_t(i)] = int(std::clamp<qint64>(pitch[size_t(i)] + e, INT32_MIN, INT32_MAX));
            d -= qint64(gaps) * e;
        }
        if (d != 0) {
            const int s = d < 0 ? -1 : 1;
            int rest = N;
            int k = int(std::abs(d));
            // Places the remaining units one at a time, spread over the gaps. Continuing with rest
            // 4 and k 2: q is 1 and idx 0, then rest is 3, k is 1 and idx is 1. The gaps end up
            // with 3, 3 and 2 extra, 8 in all. Each pass places one unit, so d units take |d|
            // passes.
            do {
                const int q = rest / (k + 1);
                const int idx = std::clamp(q + (H - 1) - rest, 0, H - 1);
                pitch[size_t(idx)] += s;
                rest = (H - 1) - idx;
                --k;
            } while (k > 0);
        }
        return true;
    }
    int c = 0;
    for (QChar ch : text)
        if (IsSeparator(ch))
            ++c;
    // Without a separator there is nowhere to put the difference, and the natural widths stand.
    if (c == 0)
        return true;
    // For "a b c" with 6 entries and d = 7, c is 2 and e is 3, so both spaces grow by 3 and 1 unit
    // remains. got counts the separators really widened, because this loop stops before index H -
    // 1 while c covers the whole text.
    if (std::abs(d) > c - 1) {
        const qint64 e = d / c;
        int got = 0;
        for (int i = 0; i < H - 1 && i < N; ++i)
            if (IsSeparator(text[i])) {
                pitch[size_t(i)] = int(std::clamp<qint64>(pitch[size_t(i)] + e, INT32_MIN, INT32_MAX));
                ++got;
            }
        d -= e * got;
    }
    const int s = d < 0 ? -1 : 1;
    // Hands out what remains one unit per separator from the left, so in that example the first
    // space ends with 4 extra and the second with 3.
    for (int i = 0; i < N && i <= H && d != 0; ++i)
        if (IsSeparator(text[i])) {
            pitch[size_t(i)] += s;
            d -= s;
        }
    return true;
}

bool TKVD2CustomCanvas::CalcAddPitch(const QString& text, int width, std::vector<int>& pitch, bool separatorsOnly)
{
    if (text.isEmpty())
        return true;
    return CalcAddPitch(text, TextWidth(text), width, pitch, separatorsOnly);
}

}  // namespace formqel
