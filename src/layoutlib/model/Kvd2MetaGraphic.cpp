/*
 * Records drawing calls as a list of objects and later replays them on a canvas. The recording
 * calls skip an attribute equal to the last one given, ask Fits for budget, shift coordinates by
 * the current offset FDXY and append a record. Play runs the records in the order they were
 * appended; each paints itself through the TKVD2MetaGraphic it is handed, which holds the canvas,
 * the paint region and the suppression flag. Layer records set that flag, shapes and texts read
 * it. A shape is drawn with whatever pen and brush the canvas was given last, so records must not
 * be reordered.
 */
#include "layoutlib/model/Kvd2MetaGraphic.h"

#include "layoutlib/model/Kvd2Graphics.h"

#include <QBuffer>
#include <QImageReader>

namespace formqel {

namespace {
// Records that replace each other on the canvas share a kind: the plain and the extended pen are
// both kPen, so ReplayLayerSwitch keeps only the later of the two.
enum Kind { kLayer, kPen, kBrush, kFont, kTextColor, kROP, kShape, kText, kBitmap };

TRect Bounds(const TPoints& p)
{
    return PointsBoundsRect(p);
}

// FChangeNullPaint marks the record that turned painting off, where the backward walk of
// ReplayLayerSwitch stops. Index is the record's own position in MetaRecords; the walk starts just
// before it.
class TMetaUseLayer : public TMetaRecord {
public:
    explicit TMetaUseLayer(QString s) : FSymbol(std::move(s)) {}
    void Paint(TKVD2MetaGraphic& mg) override;
    bool IsAttribute() const override { return true; }
    int Kind() const override { return kLayer; }
    QString FSymbol;
    bool FChangeNullPaint = false;
    int Index = 0;
};

// F is the canvas method that takes the value, bound at compile time together with the kind K.
// Paint does not look at NullPaint, so the canvas receives the attribute even while shapes are
// suppressed.
template <class T, int K, void (TKVD2CustomCanvas::*F)(const T&)>
class TMetaAttr : public TMetaRecord {
public:
    explicit TMetaAttr(const T& v) : V(v) {}
    void Paint(TKVD2MetaGraphic& mg) override
    {
        if (mg.Canvas())
            (mg.Canvas()->*F)(V);
    }
    bool IsAttribute() const override { return true; }
    int Kind() const override { return K; }
    T V;
};

using TMetaUsePen = TMetaAttr<TLogPen, kPen, &TKVD2CustomCanvas::UseLogPen>;
using TMetaUseExtPen = TMetaAttr<TExtLogPen, kPen, &TKVD2CustomCanvas::UseExtLogPen>;
using TMetaUseBrush = TMetaAttr<TLogBrush, kBrush, &TKVD2CustomCanvas::UseLogBrush>;

class TMetaUseFont : public TMetaRecord {
public:
    explicit TMetaUseFont(const TLogFont& f) : RFont(f) {}
    void Paint(TKVD2MetaGraphic& mg) override
    {
        if (!mg.Canvas())
            return;
        mg.Canvas()->UseLogFont(RFont);
        // One ascent serves both cell placement and baseline here, so no correction.
        mg.FontAscentCorrect = QPoint(0, 0);
    }
    bool IsAttribute() const override { return true; }
    int Kind() const override { return kFont; }
    TLogFont RFont;
};

class TMetaTextColor : public TMetaRecord {
public:
    explicit TMetaTextColor(TColor c) : FColor(c) {}
    void Paint(TKVD2MetaGraphic& mg) override
    {
        if (mg.Canvas())
            mg.Canvas()->UseTextColor(FColor);
    }
    bool IsAttribute() const override { return true; }
    int Kind() const override { return kTextColor; }
    TColor FColor;
};

class TMetaUseROP : public TMetaRecord {
public:
    explicit TMetaUseROP(int r) : RROP(r) {}
    void Paint(TKVD2MetaGraphic& mg) override
    {
        if (mg.Canvas())
            mg.Canvas()->UseROP(RROP);
    }
    bool IsAttribute() const override { return true; }
    int Kind() const override { return kROP; }
    int RROP;
};

class TMetaShape : public TMetaRecord {
public:
    enum Shape { PolyLineS, PolygonS, PolyPolygonS, BezierS, BezierFillS, EllipseS, RectangleS, RoundRectS };
    // The bounds are taken from FPoints because p has already been moved from. This relies on
    // FPoints being declared before FBounds, as members are initialised in declaration order.
    TMetaShape(Shape s, TPoints p) : FShape(s), FPoints(std::move(p)), FBounds(Bounds(FPoints)) {}
    void Paint(TKVD2MetaGraphic& mg) override
    {
        TKVD2CustomCanvas* c = mg.Canvas();
        if (!c || mg.NullPaint() || !mg.Visible(FBounds, true))
            return;
        switch (FShape) {
        case PolyLineS: c->PolyLine(FPoints); break;
        case PolygonS: c->Polygon(FPoints); break;
        case PolyPolygonS: c->PolyPolygon(FCounts, FPoints); break;
        case BezierS: c->PolyBezier(FPoints); break;
        case BezierFillS: c->PolyBezierFill(FPoints); break;
        case EllipseS: c->Ellipse(FPoints); break;
        case RectangleS: c->Rectangle(FPoints); break;
        case RoundRectS: c->RoundRect(FPoints, FRadius); break;
        }
    }
    int Kind() const override { return kShape; }
    Shape FShape;
    TPoints FPoints;
    TRect FBounds;
    // Filled in after construction, and read only for PolyPolygonS; FRadius likewise only for
    // RoundRectS.
    std::vector<int> FCounts;
    QPoint FRadius;
};

class TMetaTextOut : public TMetaRecord {
public:
    TMetaTextOut(int x, int y, QString t, std::vector<int> p) : FX(x), FY(y), FText(std::move(t)), FTabPitch(std::move(p)) {}
    void Paint(TKVD2MetaGraphic& mg) override
    {
        TKVD2CustomCanvas* c = mg.Canvas();
        if (!c || mg.NullPaint())
            return;
        const int x = FX - mg.FontAscentCorrect.x(), y = FY - mg.FontAscentCorrect.y();
        if (!mg.ActiveLayersEmpty() || true) {
            // The canvas measures with the font it holds now, so the font record has to be painted
            // before the text.
            const QSize s = c->TextExtent(FText, FTabPitch);
            const TRect r{x, y, x + s.width(), y + s.height()};
            // The rectangle is that of unturned text. Escapement counts tenths of a degree, so 0
            // and 3600 can be tested against the region, while text at 900 (a quarter turn) is
            // drawn without the test.
            if (c->CurrentLogFont().lfEscapement % 3600 == 0 && !mg.Visible(r, false))
                return;
        }
        c->TextOut(x, y, FText, FTabPitch);
    }
    int Kind() const override { return kText; }
    int FX, FY;
    QString FText;
    std::vector<int> FTabPitch;
};

class TMetaStrechDraw : public TMetaRecord {
public:
    TMetaStrechDraw(TPoints p, std::shared_ptr<TMetaPicture> picture) : FPicture(std::move(picture)), FPoints(std::move(p)) {}
    void Paint(TKVD2MetaGraphic& mg) override
    {
        if (!mg.Canvas())
            return;
        // Bytes that are no bitmap draw nothing; the replay goes on.
        if (const QImage& image = FPicture->Image(); !image.isNull())
            mg.Canvas()->StretchDraw(image, FPoints);
    }
    int Kind() const override { return kBitmap; }
    std::shared_ptr<TMetaPicture> FPicture;
    TPoints FPoints;
};

void TMetaUseLayer::Paint(TKVD2MetaGraphic& mg)
{
    const bool suppressed = mg.ActiveLayersEmpty() || !mg.LayerActive(FSymbol);
    // A switch between two layers that are both active, or both inactive, changes nothing and
    // leaves no mark, so the backward walk passes over it.
    if (suppressed == mg.NullPaint())
        return;
    if (suppressed)
        FChangeNullPaint = true;
    mg.ReplayLayerSwitch(Index, suppressed);
}
}  // namespace

namespace {
// Pictures larger than this are not decoded (they draw nothing).
constexpr qint64 kMaxBitmapPixels = 16LL * 1024 * 1024;

// Reads the header only. The buffer and the reader belong to the caller because the reader keeps a
// pointer to the buffer, and DecodeBitmap goes on reading from the same pair.
QSize BitmapHeaderSize(const QByteArray& bytes, QBuffer& buf, QImageReader& reader)
{
    if (bytes.size() < 26 || !bytes.startsWith("BM"))
        return {};
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    reader.setDevice(&buf);
    reader.setFormat("BMP");
    const QSize sz = reader.size();
    // Multiplied in 64 bits, since two large int sides could overflow. 4096 x 4096 is exactly the
    // limit and passes; 4097 x 4096 does not.
    if (!sz.isValid() || qint64(sz.width()) * sz.height() > kMaxBitmapPixels)
        return {};
    return sz;
}

// The size the header gives, when the painter would decode the bytes; invalid otherwise.
QSize BitmapSize(const QByteArray& bytes)
{
    QBuffer buf;
    QImageReader reader;
    return BitmapHeaderSize(bytes, buf, reader);
}
}  // namespace

QImage DecodeBitmap(const QByteArray& bytes)
{
    QBuffer buf;
    QImageReader reader;
    if (!BitmapHeaderSize(bytes, buf, reader).isValid())
        return {};
    QImage img;
    if (!reader.read(&img))
        return {};
    return img;
}

TMetaPicture::TMetaPicture(const QByteArray& bytes) : FBytes(bytes), FSize(BitmapSize(bytes)) {}

// Known from the header, so the cost can be counted before anything is decoded. A picture that
// will not be decoded counts 0.
qint64 TMetaPicture::Pixels() const
{
    return FSize.isValid() ? qint64(FSize.width()) * FSize.height() : 0;
}

// Decodes on the first call and keeps the result. FDecoded is set after a failure too, so bad
// bytes are tried once and then give the same null image.
const QImage& TMetaPicture::Image()
{
    if (!FDecoded) {
        FImage = FSize.isValid() ? DecodeBitmap(FBytes) : QImage();
        FDecoded = true;
    }
    return FImage;
}

TKVD2MetaGraphic::TKVD2MetaGraphic() = default;
TKVD2MetaGraphic::~TKVD2MetaGraphic() = default;

void TKVD2MetaGraphic::Clear()
{
    MetaRecords.clear();
    FPictures.clear();
}

// The sum is formed in 64 bits and then clamped, so that adding two ints cannot overflow first.
void TKVD2MetaGraphic::IncXY(const QPoint& d)
{
    FDXY = QPoint(ClampCoord(qint64(FDXY.x()) + d.x()), ClampCoord(qint64(FDXY.y()) + d.y()));
}

void TKVD2MetaGraphic::DecXY(const QPoint& d)
{
    FDXY = QPoint(ClampCoord(qint64(FDXY.x()) - d.x()), ClampCoord(qint64(FDXY.y()) - d.y()));
}

// Takes ownership of r.
void TKVD2MetaGraphic::Append(TMetaRecord* r)
{
    MetaRecords.emplace_back(r);
}

// Every record counts against the drawing's budget before it is made: an attribute as one,
// a shape by its points, a text by its characters. A record past the budget is not made.
bool TKVD2MetaGraphic::Fits(qint64 size)
{
    return TFigureUseGuard::Record(size);
}

TPoints TKVD2MetaGraphic::Moved(const TPoints& p) const
{
    TPoints r = p;
    OffsetPoints(r, FDXY);
    return r;
}

void TKVD2MetaGraphic::UseLayer(const QString& symbol)
{
    if (oldLeyerSymbol && *oldLeyerSymbol == symbol)
        return;
    oldLeyerSymbol = symbol;
    if (!Fits(1))
        return;
    auto* r = new TMetaUseLayer(symbol);
    // The position Append is about to give the record, so it has to be read before the call.
    r->Index = int(MetaRecords.size());
    Append(r);
}

void TKVD2MetaGraphic::UsePen(const TLogPen& p)
{
    if (oldPen && *oldPen == p)
        return;
    oldPen = p;
    oldExtPen.reset();  // switching pen kinds always records
    if (!Fits(1))
        return;
    Append(new TMetaUsePen(p));
}

void TKVD2MetaGraphic::UseExtPen(const TExtLogPen& p)
{
    if (oldExtPen && *oldExtPen == p)
        return;
    oldExtPen = p;
    // Forgetting the other pen makes a return to it count as a change. With pen A, extended pen B,
    // then A again, the third call would otherwise be dropped and B would stay on the canvas.
    oldPen.reset();
    if (!Fits(1))
        return;
    Append(new TMetaUseExtPen(p));
}

void TKVD2MetaGraphic::UseBrush(const TLogBrush& b)
{
    if (oldBrush && *oldBrush == b)
        return;
    oldBrush = b;
    if (!Fits(1))
        return;
    Append(new TMetaUseBrush(b));
}

void TKVD2MetaGraphic::UseFont(const TLogFont& f)
{
    if (oldFont && *oldFont == f)
        return;
    oldFont = f;
    if (!Fits(1))
        return;
    Append(new TMetaUseFont(f));
}

void TKVD2MetaGraphic::SetTextColor(TColor c)
{
    if (oldColor && *oldColor == c)
        return;
    oldColor = c;
    if (!Fits(1))
        return;
    Append(new TMetaTextColor(c));
}

void TKVD2MetaGraphic::UseROP(int rop)
{
    if (oldROP && *oldROP == rop)
        return;
    oldROP = rop;
    if (!Fits(1))
        return;
    Append(new TMetaUseROP(rop));
}

void TKVD2MetaGraphic::PolyLine(const TPoints& p)
{
    if (!Fits(qint64(p.size())))
        return;
    Append(new TMetaShape(TMetaShape::PolyLineS, Moved(p)));
}

void TKVD2MetaGraphic::Polygon(const TPoints& p)
{
    if (!Fits(qint64(p.size())))
        return;
    Append(new TMetaShape(TMetaShape::PolygonS, Moved(p)));
}

void TKVD2MetaGraphic::PolyPolygon(const std::vector<int>& counts, const TPoints& p)
{
    // The ring sizes are counted along with the points: two rings of 4 points cost 8 + 2 = 10.
    if (!Fits(qint64(p.size() + counts.size())))
        return;
    auto* r = new TMetaShape(TMetaShape::PolyPolygonS, Moved(p));
    r->FCounts = counts;
    Append(r);
}

void TKVD2MetaGraphic::PolyBezier(const TPoints& p, bool fill)
{
    if (!Fits(qint64(p.size())))
        return;
    Append(new TMetaShape(fill ? TMetaShape::BezierFillS : TMetaShape::BezierS, Moved(p)));
}

void TKVD2MetaGraphic::Ellipse(const TPoints& p)
{
    if (!Fits(qint64(p.size())))
        return;
    Append(new TMetaShape(TMetaShape::EllipseS, Moved(p)));
}

void TKVD2MetaGraphic::Rectangle(const TPoints& p)
{
    if (!Fits(qint64(p.size())))
        return;
    Append(new TMetaShape(TMetaShape::RectangleS, Moved(p)));
}

void TKVD2MetaGraphic::RoundRect(const TPoints& p, const QPoint& radius)
{
    if (!Fits(qint64(p.size())))
        return;
    auto* r = new TMetaShape(TMetaShape::RoundRectS, Moved(p));
    // A size, not a position, so it is not shifted by FDXY as the points are.
    r->FRadius = radius;
    Append(r);
}

void TKVD2MetaGraphic::TextOut(int x, int y, const QString& text, const std::vector<int>& pitch)
{
    // A zero pitch anywhere but in the last place drops the whole text: {5, 0, 7} records nothing,
    // while {5, 7, 0} and a lone {0} are recorded.
    if (pitch.size() >= 2)
        for (size_t i = 0; i + 1 < pitch.size(); ++i)
            if (pitch[i] == 0)
                return;
    if (!Fits(qint64(text.size()) + qint64(pitch.size())))
        return;
    Append(new TMetaTextOut(ClampCoord(qint64(x) + FDXY.x()), ClampCoord(qint64(y) + FDXY.y()), text, pitch));
}

// A picture counts by its pixels, each time it is placed: every placing draws it whole. Its
// repeats and copies share the bytes of one element, and with them one decoded picture.
void TKVD2MetaGraphic::StrechDraw(const TPoints& p, const QByteArray& bmp)
{
    // Looked up before the budget check because the cost needs the pixel count. A 1000 x 500
    // picture placed by 4 points costs 500 004 each time, so two placings already exceed
    // kKvd2MaxPageRecorded.
    std::shared_ptr<TMetaPicture>& picture = FPictures[bmp.constData()];
    if (!picture || picture->Bytes().size() != bmp.size())
        picture = std::make_shared<TMetaPicture>(bmp);
    if (!Fits(qint64(p.size()) + picture->Pixels()))
        return;
    Append(new TMetaStrechDraw(Moved(p), picture));
}

bool TKVD2MetaGraphic::LayerActive(const QString& symbol) const
{
    // The symbol is upper-cased before the look-up, so FActiveLayers has to hold upper-case names
    // to match.
    return FActiveLayers.contains(symbol.toUpper());
}

// Without a region or a canvas everything counts as visible. The region is in device coordinates,
// hence the conversion. Shapes ask for the margin of 10, as their bounds come from the points
// alone and take no account of pen width.
bool TKVD2MetaGraphic::Visible(const TRect& r, bool enlarge) const
{
    if (!RGPaint || !FCanvas)
        return true;
    QRect d = FCanvas->LPToDP(r);
    if (enlarge)
        d.adjust(-10, -10, 10, 10);
    return RGPaint->intersects(d);
}

void TKVD2MetaGraphic::ReplayLayerSwitch(int index, bool suppressed)
{
    FNullPaint = suppressed;
    if (suppressed)
        return;
    // Painting resumes: the attributes recorded while it was off still have to take effect,
    // the latest of each kind.
    std::vector<TMetaRecord*> kept;
    QSet<int> kinds;
    // Walking backwards meets the latest attribute of a kind first. With layer off, pen 1, brush,
    // pen 2, layer on at index 4, the walk keeps pen 2 and the brush, skips pen 1 and stops at
    // record 0.
    for (int i = index - 1; i >= 0; --i) {
        TMetaRecord* r = MetaRecords[size_t(i)].get();
        if (r->Kind() == kLayer) {
            // The cast relies on TMetaUseLayer being the only record that returns kLayer.
            if (static_cast<TMetaUseLayer*>(r)->FChangeNullPaint)
                break;
            continue;
        }
        if (!r->IsAttribute() || kinds.contains(r->Kind()))
            continue;
        kinds.insert(r->Kind());
        kept.push_back(r);
    }
    for (TMetaRecord* r : kept)
        r->Paint(*this);
}

void TKVD2MetaGraphic::Play(const QRegion* rgPaint)
{
    RGPaint = rgPaint;
    // FPosition is kept between calls, so a second Play goes on with the records appended since
    // the first.
    while (FPosition < int(MetaRecords.size()))
        MetaRecords[size_t(FPosition++)]->Paint(*this);
    // The region is only borrowed for the call; afterwards Visible again lets everything through.
    RGPaint = nullptr;
}

}  // namespace formqel
