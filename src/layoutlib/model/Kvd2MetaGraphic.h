// The recorded drawing of one page: attribute and shape records in logical units,
// replayed onto a canvas with layer switching and culling against a paint region.
#pragma once

#include "layoutlib/model/Kvd2Canvas.h"

#include <QHash>
#include <QImage>
#include <QSet>

#include <memory>
#include <optional>

namespace formqel {

class TKVD2MetaGraphic;

// A picture placed by the drawing: its bytes, its size as their header gives it, decoded on
// first replay and kept for every record that places it.
class TMetaPicture {
public:
    explicit TMetaPicture(const QByteArray& bytes);
    const QByteArray& Bytes() const { return FBytes; }
    // Width times height; 0 for bytes that are no bitmap the painter decodes.
    qint64 Pixels() const;
    const QImage& Image();

private:
    QByteArray FBytes;
    QSize FSize;
    QImage FImage;
    bool FDecoded = false;
};

class TMetaRecord {
public:
    virtual ~TMetaRecord() = default;
    virtual void Paint(TKVD2MetaGraphic& mg) = 0;
    virtual bool IsAttribute() const { return false; }
    virtual int Kind() const = 0;
};

class TKVD2MetaGraphic {
public:
    TKVD2MetaGraphic();
    ~TKVD2MetaGraphic();
    void Clear();
    void ClearLayers() { FActiveLayers.clear(); }
    void AddActiveLayer(const QString& symbol) { FActiveLayers.insert(symbol.toUpper()); }
    void IncXY(const QPoint& d);
    void DecXY(const QPoint& d);
    QPoint DXY() const { return FDXY; }

    void UseLayer(const QString& symbol);
    void UsePen(const TLogPen& p);
    void UseExtPen(const TExtLogPen& p);
    void UseBrush(const TLogBrush& b);
    void UseFont(const TLogFont& f);
    void SetTextColor(TColor c);
    void UseROP(int rop);
    void PolyLine(const TPoints& p);
    void Polygon(const TPoints& p);
    void PolyPolygon(const std::vector<int>& counts, const TPoints& p);
    void PolyBezier(const TPoints& p, bool fill);
    void Ellipse(const TPoints& p);
    void Rectangle(const TPoints& p);
    void RoundRect(const TPoints& p, const QPoint& radius);
    void TextOut(int x, int y, const QString& text, const std::vector<int>& pitch);
    void StrechDraw(const TPoints& p, const QByteArray& bmp);

    void Play(const QRegion* rgPaint);
    TKVD2CustomCanvas* Canvas() const { return FCanvas; }
    void SetCanvas(TKVD2CustomCanvas* c) { FCanvas = c; }
    int Position() const { return FPosition; }
    void SetPosition(int p) { FPosition = p; }
    int RecordCount() const { return int(MetaRecords.size()); }
    const TMetaRecord* Record(int i) const { return MetaRecords[size_t(i)].get(); }
    // The pictures placed so far, one for each element's bytes however often they are placed.
    int PictureCount() const { return int(FPictures.size()); }

    // replay state used by the records
    bool NullPaint() const { return FNullPaint; }
    bool Visible(const TRect& logical, bool enlarge) const;
    QPoint FontAscentCorrect;
    void ReplayLayerSwitch(int index, bool suppressed);
    bool LayerActive(const QString& symbol) const;
    bool ActiveLayersEmpty() const { return FActiveLayers.isEmpty(); }

private:
    void Append(TMetaRecord* r);
    static bool Fits(qint64 size);
    TPoints Moved(const TPoints& p) const;

    std::vector<std::unique_ptr<TMetaRecord>> MetaRecords;
    // by the bytes' data, which each picture keeps alive
    QHash<const char*, std::shared_ptr<TMetaPicture>> FPictures;
    QSet<QString> FActiveLayers;
    TKVD2CustomCanvas* FCanvas = nullptr;
    QPoint FDXY;
    int FPosition = 0;
    bool FNullPaint = false;
    const QRegion* RGPaint = nullptr;
    std::optional<TLogPen> oldPen;
    std::optional<TExtLogPen> oldExtPen;
    std::optional<TLogBrush> oldBrush;
    std::optional<TLogFont> oldFont;
    std::optional<TColor> oldColor;
    std::optional<int> oldROP;
    std::optional<QString> oldLeyerSymbol;
};

// Decodes Windows bitmap file bytes under an allocation limit; null for anything else.
QImage DecodeBitmap(const QByteArray& bytes);

}  // namespace formqel
