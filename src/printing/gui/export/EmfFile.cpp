// The metafile writer. The metafile library speaks the Windows drawing calls (its own copy of
// the Wine headers): they are included here only, after every Qt header.

#include "printing/gui/export/EmfFile.h"

#include "base/MemoryFile.h"
#include "base/SafeFile.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <libEMF/emf.h>

namespace {

// The panel draws at the screen's logical resolution.
constexpr double kPixelsPerInch = 96;

// Records past this are no metafile of form pages.
constexpr qint64 kMaxRecordsSize = qint64(1) << 31;

// Red goes into the lowest byte, the reverse of Qt's own order: red 255, green 128, blue 0 becomes
// 0x0080FF. The alpha is dropped.
COLORREF colorRef(const QColor& C)
{
    return COLORREF(C.red() | (C.green() << 8) | (C.blue() << 16));
}

// An image waiting for its place in the file. Its position in the list is the number its marker
// carries, so the list must not be reordered or shortened before Save.
struct TEmfImage {
    QRect Target;  // reference device units
    QImage Pixels; // RGB32, top row first
};

// drawImage writes this as the x of the marker pixel and withImages looks for it, so both must use
// the same value.
constexpr int kImageMarkX = -0x7000000;

// The image records in place of their markers; the header's bounds cover the picture.
QByteArray withImages(QByteArray Bytes, const std::vector<TEmfImage>& Images, QSize Device)
{
    const auto u32 = [&Bytes](qsizetype At) { return qFromLittleEndian<quint32>(Bytes.constData() + At); };
    const auto put = [](QByteArray& B, quint32 V) {
        char c[4];
        qToLittleEndian(V, c);
        B.append(c, 4);
    };
    // Used below for the header's bounds rectangle at offsets 8 to 23. Its right and bottom edges
    // are inclusive, so a device 800 units wide gets 799.
    const auto set = [&Bytes](qsizetype At, quint32 V) { qToLittleEndian(V, Bytes.data() + At); };
    // The fixed part of the metafile header takes 88 bytes; anything shorter is returned as it
    // came.
    if (Bytes.size() < 88)
        return Bytes;
    set(8, 0);
    set(12, 0);
    set(16, quint32((std::max)(Device.width() - 1, 0)));
    set(20, quint32((std::max)(Device.height() - 1, 0)));
    QByteArray out;
    qsizetype at = 0;
    while (at + 8 <= Bytes.size()) {
        // Each record starts with its type and its length in bytes, and the length includes these
        // eight.
        const quint32 type = u32(at), size = u32(at + 4);
        // A length that cannot be right ends the work: the records come back with their markers
        // still in place, since a half-copied file would be useless.
        if (size < 8 || at + size > Bytes.size())
            return Bytes;
        const qint32 x = qint32(u32(at + 8)), index = qint32(u32(at + 12));
        // Type 15 is the pixel record: 8 bytes of type and length, 8 of position and 4 of colour
        // make 20. Its y is the image's number, and a record that fails one of these tests is
        // copied unchanged.
        if (type != 15 || size != 20 || x != kImageMarkX || index < 0 || size_t(index) >= Images.size()) {
            out.append(Bytes.constData() + at, size);
            at += size;
            continue;
        }
        const TEmfImage& image = Images[size_t(index)];
        // A bitmap with a positive height stores its bottom row first, while the QImage has the
        // top row first.
        const QImage bottomUp = image.Pixels.mirrored(false, true);
        // Four bytes a pixel keep rows on 4-byte borders without padding. An image of 10 x 4 has
        // 160 bytes of pixels and a record of 80 + 40 + 160 = 280 bytes.
        const quint32 w = quint32(bottomUp.width()), h = quint32(bottomUp.height()), bits = w * h * 4;
        QByteArray r;
        put(r, 81);  // EMR_STRETCHDIBITS
        put(r, 80 + 40 + bits);
        const QRect t = image.Target;
        // In order: the inclusive bounds, the target's corner, the source's corner at 0, 0 and the
        // source's size.
        for (const int v : {t.left(), t.top(), t.left() + t.width() - 1, t.top() + t.height() - 1, t.left(), t.top(), 0, 0,
                            int(w), int(h)})
            put(r, quint32(v));
        // The bitmap header starts 80 bytes into the record and is 40 long, so the pixels start at
        // 120.
        for (const quint32 v : {80u, 40u, 120u, bits, 0u /* DIB_RGB_COLORS */, 0x00CC0020u /* SRCCOPY */})
            put(r, v);
        // The target's size closes the fixed part of the record, apart from its corner, which was
        // written above.
        put(r, quint32(t.width()));
        put(r, quint32(t.height()));
        // BITMAPINFOHEADER
        for (const quint32 v : {40u, w, h})
            put(r, v);
        put(r, 1u | (32u << 16));  // planes, bits a pixel
        for (const quint32 v : {0u /* BI_RGB */, bits, 0u, 0u, 0u, 0u})
            put(r, v);
        for (quint32 y = 0; y < h; ++y)
            r.append(reinterpret_cast<const char*>(bottomUp.constScanLine(int(y))), qsizetype(w) * 4);
        out.append(r);
        // Steps over the marker just replaced, not over the longer record written for it. One
        // record takes the place of one, so the record count in the header stays right.
        at += size;
    }
    // the header's size of the whole file
    qToLittleEndian(quint32(out.size()), out.data() + 48);
    return out;
}

// Our painter over a metafile: every call becomes records, coordinates in the reference
// device's units (Scale of them to a pixel of the page).
class TEmfEngine : public QPaintEngine {
public:
    // With AllFeatures Qt simulates nothing and hands over coordinates before the transform, which
    // is why this class maps the points itself.
    TEmfEngine(HDC Dc, double Scale, std::vector<TEmfImage>* Images)
        : QPaintEngine(AllFeatures), m_dc(Dc), m_scale(Scale), m_images(Images)
    {
    }

    bool begin(QPaintDevice*) override
    {
        // Transparent mode keeps text from painting a box behind its letters, and the baseline
        // alignment matches the origin Qt passes to drawTextItem.
        SetBkMode(m_dc, TRANSPARENT);
        SetPolyFillMode(m_dc, WINDING);
        SetTextAlign(m_dc, TA_BASELINE);
        return true;
    }
    bool end() override
    {
        selectPen(Qt::NoPen);
        // Selecting the stock empty brush also frees the last brush made here, as the device
        // context no longer uses it.
        selectBrush(Qt::NoBrush);
        if (m_font) {
            DeleteObject(m_font);
            m_font = 0;
        }
        return true;
    }
    Type type() const override { return User; }

    // The state is just stored here. Pens and brushes are made when something is drawn, because a
    // pen's width also depends on the transform of that moment.
    void updateState(const QPaintEngineState& State) override
    {
        const DirtyFlags f = State.state();
        if (f & DirtyPen)
            m_pen = State.pen();
        if (f & DirtyBrush)
            m_brush = State.brush();
        if (f & DirtyTransform)
            m_transform = State.transform();
    }

    void drawPath(const QPainterPath& Path) override
    {
        if (Path.isEmpty())
            return;
        // Both are selected before the path opens, so their records stand outside the path's own.
        selectPen(m_pen);
        selectBrush(m_brush);
        BeginPath(m_dc);
        for (int i = 0; i < Path.elementCount(); ++i) {
            const QPainterPath::Element e = Path.elementAt(i);
            const POINT p = point(e);
            if (e.isMoveTo()) {
                MoveToEx(m_dc, p.x, p.y, nullptr);
            } else if (e.isLineTo()) {
                LineTo(m_dc, p.x, p.y);
            } else if (e.isCurveTo() && i + 2 < Path.elementCount()) {
                // Qt stores a cubic curve as three elements, the first control point and two data
                // elements, so two more are taken here and skipped by the loop.
                const POINT bezier[3] = {p, point(Path.elementAt(i + 1)), point(Path.elementAt(i + 2))};
                PolyBezierTo(m_dc, bezier, 3);
                i += 2;
            }
        }
        EndPath(m_dc);
        // With neither fill nor stroke the path is ended and nothing is drawn from it.
        const bool fill = m_brush.style() != Qt::NoBrush;
        const bool stroke = m_pen.style() != Qt::NoPen;
        if (fill && stroke)
            StrokeAndFillPath(m_dc);
        else if (fill)
            FillPath(m_dc);
        else if (stroke)
            StrokePath(m_dc);
    }

    void drawPolygon(const QPointF* Points, int Count, PolygonDrawMode Mode) override
    {
        if (Count < 2)
            return;
        QPainterPath path(Points[0]);
        for (int i = 1; i < Count; ++i)
            path.lineTo(Points[i]);
        if (Mode == PolylineMode) {
            // An open line must not be filled, and drawPath fills whenever m_brush has a style.
            // The brush is put back afterwards because Qt reports a brush again just when it
            // changes.
            const QBrush brush = m_brush;
            m_brush = Qt::NoBrush;
            drawPath(path);
            m_brush = brush;
            return;
        }
        path.closeSubpath();
        drawPath(path);
    }

    void drawPixmap(const QRectF& Target, const QPixmap& Pixmap, const QRectF& Source) override
    {
        drawImage(Target, Pixmap.toImage(), Source, Qt::AutoColor);
    }

    // The metafile library writes no bitmap records: a pixel record at a place no page reaches
    // marks the image's turn, and the file gets the image's record in its stead (Save).
    void drawImage(const QRectF& Target, const QImage& Image, const QRectF& Source, Qt::ImageConversionFlags) override
    {
        // The source is widened to whole pixels and cut to the image: from 0.4 to 10.2 becomes
        // columns 0 to 10, and an image 10 wide leaves 0 to 9.
        const QRect src = Source.toAlignedRect().intersected(Image.rect());
        if (src.isEmpty() || !m_images)
            return;
        // on white, 32 bits a pixel
        QImage rgb(src.size(), QImage::Format_RGB32);
        // The bitmap record copies plain pixels without alpha, so transparent parts are blended
        // with white here.
        rgb.fill(Qt::white);
        {
            // The block ends the painter before the image is stored in the list.
            QPainter p(&rgb);
            p.drawImage(QPoint(0, 0), Image, src);
        }
        // For a turned transform this is the upright rectangle around the target.
        const QRectF mapped = m_transform.mapRect(Target);
        m_images->push_back({QRect(units(mapped.left()), units(mapped.top()), units(mapped.width()), units(mapped.height())), rgb});
        // The image was added first, so its index is the size less one: the first image is marked
        // with y 0.
        SetPixel(m_dc, kImageMarkX, int(m_images->size()) - 1, 0);
    }

    // One text call per run, each character at the place Qt gives it.
    void drawTextItem(const QPointF& Origin, const QTextItem& Item) override
    {
        const QString text = Item.text();
        if (text.isEmpty())
            return;
        const QFont font = Item.font();
        const QFontMetricsF metrics(font);
        // The length of the transformed unit vector gives the scale along each axis whatever the
        // rotation: a quarter turn at double size has m11 0 and m12 2, which gives 2.
        const double sx = std::hypot(m_transform.m11(), m_transform.m12());
        const double sy = std::hypot(m_transform.m21(), m_transform.m22());
        // A font set in points has no pixel size, so it is converted at 96 per inch: 12 points
        // give 16 pixels.
        const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * kPixelsPerInch / 72;
        selectFont(font, units(pixels * sy), font.stretch() > 0 ? font.stretch() : 100, metrics);
        SetTextColor(m_dc, colorRef(m_pen.color()));
        std::vector<WCHAR> chars;
        std::vector<INT> dx;
        double x = 0;
        int placed = 0;
        for (const QChar c : text) {
            chars.push_back(WCHAR(c.unicode()));
            // The exact sum is rounded and the difference to the last rounded place is stored, so
            // errors do not add up. Three advances of 5.4 end at 5, 11 and 16 and are stored as 5,
            // 6 and 5; rounded singly they would end at 15.
            x += metrics.horizontalAdvance(c) * sx * m_scale;
            const int next = int(std::lround(x));
            dx.push_back(next - placed);
            placed = next;
        }
        // The origin is mapped separately from the advances, which carry the horizontal scale
        // already.
        const QPointF at = m_transform.map(Origin);
        ExtTextOutW(m_dc, units(at.x()), units(at.y()), 0, nullptr, chars.data(), UINT(chars.size()), dx.data());
    }

private:
    int units(double Pixels) const { return int(std::lround(Pixels * m_scale)); }
    POINT point(const QPointF& P) const
    {
        const QPointF m = m_transform.map(P);
        POINT p;
        p.x = units(m.x());
        p.y = units(m.y());
        return p;
    }

    void selectPen(const QPen& Pen)
    {
        HPEN pen;
        if (Pen.style() == Qt::NoPen) {
            pen = CreatePen(PS_NULL, 0, 0);
        } else {
            // The root of the determinant is the mean scale of both axes: doubling both gives 4
            // and so 2, and a pen 1.5 wide becomes 3. A cosmetic pen ignores the transform, and no
            // pen gets thinner than 1.
            const double scale = std::sqrt(std::abs(m_transform.determinant()));
            const int width = Pen.isCosmetic() ? 1 : (std::max)(1, units(Pen.widthF() * scale));
            pen = CreatePen(PS_SOLID, width, colorRef(Pen.color()));
        }
        // The new pen is selected before the old one is deleted, because an object in use by a
        // device context must not be deleted. The first pen replaced is the context's own default,
        // so m_ownPen is still false then and it is left alone.
        HGDIOBJ old = SelectObject(m_dc, pen);
        if (m_ownPen)
            DeleteObject(old);
        m_ownPen = true;
    }
    void selectBrush(const QBrush& Brush)
    {
        if (Brush.style() == Qt::NoBrush) {
            // The empty brush is a stock object, not one made here, so m_ownBrush turns false and
            // the next change does not delete it.
            HGDIOBJ old = SelectObject(m_dc, GetStockObject(NULL_BRUSH));
            if (m_ownBrush)
                DeleteObject(old);
            m_ownBrush = false;
            return;
        }
        HGDIOBJ old = SelectObject(m_dc, CreateSolidBrush(colorRef(Brush.color())));
        if (m_ownBrush)
            DeleteObject(old);
        m_ownBrush = true;
    }
    void selectFont(const QFont& Font, int Height, int Stretch, const QFontMetricsF& Metrics)
    {
        // The family Qt really found, not the one asked for, so that the named face fits the
        // measured advances.
        const QString face = QFontInfo(Font).family();
        std::vector<WCHAR> name(face.size() + 1, 0);
        // The face name of a Windows font has room for 31 characters and a closing zero; the
        // vector is filled with zeros, so the name is closed at any length.
        for (qsizetype i = 0; i < face.size() && i < 31; ++i)
            name[size_t(i)] = WCHAR(face.at(i).unicode());
        // Width 0 leaves the proportions to the font; a width is given just for a stretched font,
        // from its average character.
        const int width = Stretch != 100 ? units(Metrics.averageCharWidth() * Stretch / 100.0) : 0;
        // A negative height means the height of the characters themselves, as Qt's pixel size
        // does; a positive one would mean the whole line cell.
        HFONT font = CreateFontW(-(std::max)(1, Height), width, 0, 0, Font.bold() ? 700 : 400, Font.italic() ? 1 : 0,
                                 Font.underline() ? 1 : 0, Font.strikeOut() ? 1 : 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 0, 0, 0, name.data());
        SelectObject(m_dc, font);
        // m_font holds just fonts made here, so the context's default font is not deleted. The new
        // font is already selected at this point.
        if (m_font)
            DeleteObject(m_font);
        m_font = font;
    }

    HDC m_dc;
    double m_scale;
    // Belongs to the TLibraryEmfFile that owns the device; withImages reads it after the engine is
    // gone.
    std::vector<TEmfImage>* m_images;
    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
    HFONT m_font = 0;
    bool m_ownPen = false, m_ownBrush = false;
};

// A page-sized paint device whose painter writes the records.
class TEmfDevice : public QPaintDevice {
public:
    TEmfDevice(HDC Dc, QSize Size, double Scale, std::vector<TEmfImage>* Images)
        : m_engine(std::make_unique<TEmfEngine>(Dc, Scale, Images)), m_size(Size)
    {
    }
    ~TEmfDevice() override = default;
    QPaintEngine* paintEngine() const override { return m_engine.get(); }

protected:
    int metric(PaintDeviceMetric Metric) const override
    {
        switch (Metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // A page 960 pixels wide reports 254 mm, which agrees with the resolution of 96 given
        // below.
        case PdmWidthMM: return int(std::lround(m_size.width() * 25.4 / kPixelsPerInch));
        case PdmHeightMM: return int(std::lround(m_size.height() * 25.4 / kPixelsPerInch));
        // The same resolution as the panel's, so fonts set in points get the same pixel size here
        // as on the page.
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return int(kPixelsPerInch);
        case PdmDepth: return 32;
        case PdmNumColors: return 1 << 24;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    std::unique_ptr<TEmfEngine> m_engine;
    QSize m_size;
};

// One metafile being written: the library's records in a file in memory, then the target
// replaced. The library raises from inside its closing call when it cannot write its file, where
// nothing can catch it (the process ends), and leaves a named file behind when the process is
// killed: a file in memory can neither fill a disk nor be left behind.
class TLibraryEmfFile : public TEmfFile {
public:
    // Size in pixels of the page panel; the frame is that size at 96 per inch.
    explicit TLibraryEmfFile(QSize Size) : m_size(Size)
    {
        if (m_records.Error())
            throw std::runtime_error("metafile");
        const QString records = m_records.Path();
        RECT frame;
        frame.left = 0;
        frame.top = 0;
        // The frame is in hundredths of a millimetre, 2540 to the inch: 960 pixels give 25400.
        frame.right = LONG(std::lround(Size.width() * 2540.0 / kPixelsPerInch));
        frame.bottom = LONG(std::lround(Size.height() * 2540.0 / kPixelsPerInch));
        const QString desc = QStringLiteral("Tavo 2012");
        // the library copies the description in whole 4-byte units past its two closing zeros
        std::vector<WCHAR> path(size_t(records.size()) + 1, 0), text(size_t(desc.size()) + 8, 0);
        for (qsizetype i = 0; i < records.size(); ++i)
            path[size_t(i)] = WCHAR(records.at(i).unicode());
        for (qsizetype i = 0; i < desc.size(); ++i)
            text[size_t(i)] = WCHAR(desc.at(i).unicode());
        // The first argument names no device, so the library lays the metafile out for its own.
        // The path leads to the file in memory.
        m_dc = CreateEnhMetaFileW(0, path.data(), &frame, text.data());
        if (!m_dc)
            throw std::runtime_error("metafile");
        // records in pixels of the page (96 a logical inch), mapped onto the reference device
        const int res = GetDeviceCaps(m_dc, HORZRES), mm = GetDeviceCaps(m_dc, HORZSIZE);
        // The window and viewport extents set by mapOntoDevice take effect just in a mode that
        // lets them be chosen, so this comes first.
        SetMapMode(m_dc, MM_ANISOTROPIC);
        // Device pixels per millimetre times 25.4 is the device's resolution, divided by 96 for
        // one page pixel: 1920 pixels over 508 mm give 96 and so a factor of 1.
        mapOntoDevice(res > 0 && mm > 0 ? (double(res) / mm) * 25.4 / kPixelsPerInch : 1);
        m_device = std::make_unique<TEmfDevice>(m_dc, Size, m_scale, &m_images);
    }
    // Closes the records of a metafile that was not saved, for example after an exception while
    // painting. After Save m_dc is 0 and nothing is left to close.
    ~TLibraryEmfFile() override
    {
        if (m_dc)
            DeleteEnhMetaFile(CloseEnhMetaFile(m_dc));
    }
    TLibraryEmfFile(const TLibraryEmfFile&) = delete;
    TLibraryEmfFile& operator=(const TLibraryEmfFile&) = delete;
    QPaintDevice* Device() override { return m_device.get(); }
    void SetReference(const TEmfReference& Reference) override
    {
        // An incomplete reference is ignored and the mapping made in the constructor stays. A
        // printer of 600 per inch gives 6.25 device units to a page pixel.
        if (Reference.Resolution <= 0 || Reference.Area.isEmpty() || Reference.AreaMm.isEmpty())
            return;
        m_reference = Reference;
        mapOntoDevice(Reference.Resolution / kPixelsPerInch);
    }
    // Can be called once, after the painter has ended: it destroys the device and closes the
    // context. The target is not touched until the records have been read back and completed in
    // memory.
    int Save(const QString& Target) override
    {
        // The engine draws into the context, so it goes before the context is closed.
        m_device.reset();
        HENHMETAFILE meta = CloseEnhMetaFile(m_dc);
        // Keeps the destructor from closing the same context again.
        m_dc = 0;
        if (!meta)
            return EIO;
        // Frees the handle but not the file behind it, so the records can still be read.
        DeleteEnhMetaFile(meta);
        QByteArray bytes;
        if (const int error = m_records.ReadAll(bytes, kMaxRecordsSize))
            return error;
        QByteArray out = withImages(bytes, m_images, m_deviceUnits);
        if (m_reference && out.size() >= 88) {
            // the header names the device the records were laid out for
            const int values[] = {m_reference->Area.width(), m_reference->Area.height(), m_reference->AreaMm.width(),
                                  m_reference->AreaMm.height()};
            // The four numbers go to offsets 72 to 87 of the header: the device's width and height
            // in pixels, then in millimetres.
            for (int i = 0; i < 4; ++i)
                qToLittleEndian(quint32(values[i]), out.data() + 72 + 4 * i);
        }
        return SafeWriteFile(Target, out);
    }

private:
    // The records keep page pixels as coordinates and the extents do the scaling: a page of 800 x
    // 600 at 6.25 covers 5000 x 3750 device units. A second call replaces the first mapping, which
    // is why it must come before painting.
    void mapOntoDevice(double DevicePerPixel)
    {
        m_deviceUnits = QSize(int(std::lround(m_size.width() * DevicePerPixel)), int(std::lround(m_size.height() * DevicePerPixel)));
        SetWindowExtEx(m_dc, m_size.width(), m_size.height(), nullptr);
        SetViewportExtEx(m_dc, m_deviceUnits.width(), m_deviceUnits.height(), nullptr);
    }

    TMemoryFile m_records;
    QSize m_size;
    HDC m_dc = 0;
    double m_scale = 1;
    QSize m_deviceUnits;
    std::optional<TEmfReference> m_reference;
    // Stands before m_device, so it outlives the engine that points to it.
    std::vector<TEmfImage> m_images;
    std::unique_ptr<TEmfDevice> m_device;
};

} // namespace

std::unique_ptr<TEmfFile> CreateEmfFile(QSize Size)
{
    return std::make_unique<TLibraryEmfFile>(Size);
}
