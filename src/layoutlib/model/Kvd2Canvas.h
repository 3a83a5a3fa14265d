// Logical units (0.01 mm) to device pixels, and the drawing canvas over a QPainter:
// world transform stack, GDI-like pens, brushes and logical fonts, and text measured
// unhinted in logical units so that a fit is the same on every device.
#pragma once

#include "layoutlib/model/Kvd2Base.h"

#include <QColor>
#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <QTransform>

#include <memory>
#include <unordered_map>

namespace formqel {

using TColor = quint32;  // 0x00BBGGRR, or 0x80000000 | system colour index
// The low byte is red, so 0x000000FF is pure red and 0x00FF0000 pure blue, the reverse of the
// channel order in a QRgb. With the top bit set, the low bits are an index and must not be
// unpacked as channels.
QColor ColorToQColor(TColor c);

class TKVD2CustomCanvas;

// The scale is held as one integer fraction per axis, so the double arguments of SetArgs have to
// become whole numbers before they can be kept.
class TKVD2Scaler {
public:
    TKVD2Scaler(double scaleX = 100, double scaleY = 100, const TKVD2CustomCanvas* canvas = nullptr);
    void Update(double scaleX, double scaleY, const TKVD2CustomCanvas* canvas);
    void SetArgs(double numX, double denX, double numY, double denY);
    QPoint LogToPix(const QPoint& p) const;
    TPoints LogToPix(const TPoints& p) const;
    TRect LogToPix(const TRect& r) const;
    // Gives exactly what LogToPix gives for the same list, so callers may mix the two names
    // without points shifting against each other.
    TPoints MulDivPoints(const TPoints& p) const { return LogToPix(p); }
    QPoint PixToLog(const QPoint& p) const;
    TRect PixtoLog(const TRect& r) const;
    int PrecisionMM() const { return FPrecisionMM; }
    int NumeratorX() const { return FNumeratorX; }
    int NumeratorY() const { return FNumeratorY; }
    int DenominatorX() const { return FDenominatorX; }
    int DenominatorY() const { return FDenominatorY; }

private:
    int FNumeratorX = 1, FNumeratorY = 1, FDenominatorX = 1, FDenominatorY = 1;
    int FPrecisionMM = 1000;
};

// Equality is defaulted and compares every field, so fonts that differ just in lfOrientation, or
// in the letter case of lfFaceName, count as different. A field added here joins the comparison by
// itself.
struct TLogFont {
    int lfHeight = 0;       // > 0: cell height (ascent + descent); < 0: em height
    int lfWidth = 0;        // average character width; 0: natural
    int lfEscapement = 0;   // tenths of a degree, counter-clockwise
    int lfOrientation = 0;
    int lfWeight = 0;
    bool lfItalic = false, lfUnderline = false, lfStrikeOut = false;
    QString lfFaceName;
    bool operator==(const TLogFont&) const = default;
};

// A pen style is an OR of one value from each group: line style in bits 0-3, end cap in bits 8-11,
// join in bits 12-15, then the geometric bit. 0x12201 is geometric, miter join, flat cap, dashed.
// Since the zero values have no bit to test, mask the group first and then compare.
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
             PS_INSIDEFRAME = 6, PS_STYLE_MASK = 0xF, PS_ENDCAP_ROUND = 0, PS_ENDCAP_SQUARE = 0x100,
             PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00, PS_JOIN_ROUND = 0, PS_JOIN_BEVEL = 0x1000,
             PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000, PS_COSMETIC = 0, PS_GEOMETRIC = 0x10000 };
enum : int { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2 };
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
             HS_DIAGCROSS = 5 };
// These three numbers equal the Windows GDI raster operation codes of the same names; the other
// GDI codes have no name here.
enum : int { R2_MASKPENNOT = 5, R2_NOT = 6, R2_COPYPEN = 13 };

struct TLogPen {
    int lopnStyle = 0;
    QPoint lopnWidth;
    TColor lopnColor = 0;
    bool operator==(const TLogPen&) const = default;
};

// elpPenStyle takes the combined PS_ bits, so the default 0 means a solid cosmetic line with round
// caps and joins.
struct TExtLogPen {
    int elpPenStyle = 0;
    int elpWidth = 0;
    int elpBrushStyle = 0;
    TColor elpColor = 0;
    int elpHatch = 0;
    bool operator==(const TExtLogPen&) const = default;
};

// The defaults describe a solid black brush, not an absent one: lbStyle 0 is BS_SOLID. No fill has
// to be asked for with BS_NULL.
struct TLogBrush {
    int lbStyle = 0;
    TColor lbColor = 0;
    int lbHatch = 0;
    bool operator==(const TLogBrush&) const = default;
};

struct TTextMetric {
    int tmHeight = 0, tmAscent = 0, tmDescent = 0, tmAveCharWidth = 0;
};

// The painter is held by a raw pointer and the class declares no destructor, so the caller keeps
// ownership and must keep the painter alive as long as the canvas is used.
class TKVD2CustomCanvas {
public:
    explicit TKVD2CustomCanvas(QPainter* painter);
    QPainter* Painter() const { return FPainter; }
    int LogPixelsX() const;
    int LogPixelsY() const;

    bool SetTransform(const TScaleXY& scale, int rotateAngle, const QPoint& dxy);
    void TransformStore();
    void TransformRestore();
    void ApplyTransform(const QTransform& t);
    const TScaleXY& LastScaleTransform() const { return FLastScaleTransform; }
    int LastRotateTransform() const { return FLastRotateTransform; }
    const QPoint& LastDXYTransform() const { return FLastDXYTransform; }
    QTransform WorldTransform() const { return FWT; }

    void UseLogFont(const TLogFont& lf);
    void UseLogPen(const TLogPen& p);
    void UseExtLogPen(const TExtLogPen& p);
    void UseLogBrush(const TLogBrush& b);
    void UseROP(int rop);
    void UseTextColor(TColor c);
    // Mode 1 is GDI's TRANSPARENT; any other number means an opaque background, which is also the
    // state before the first call.
    void SetBkMode(int mode) { FBkTransparent = mode == 1; }

    void PolyLine(const TPoints& p);
    void Polygon(const TPoints& p);
    void PolyPolygon(const std::vector<int>& counts, const TPoints& p);
    void PolyBezier(const TPoints& p);
    void PolyBezierFill(const TPoints& p);
    void Ellipse(const TPoints& p);
    void Rectangle(const TPoints& p);
    void RoundRect(const TPoints& p, const QPoint& radius);
    void StretchDraw(const QImage& img, const TPoints& corners);
    QRect LPToDP(const TRect& r) const;

    void TextOut(int x, int y, const QString& text, const std::vector<int>& pitch);
    QSize TextExtent(const QString& text) const;
    QSize TextExtent(const QString& text, const std::vector<int>& pitch) const;
    int TextWidth(const QString& text) const { return TextExtent(text).width(); }
    // The widest line and the height of all lines of a text broken at line feeds.
    QSize DrawTextCalcRect(const QString& text) const;
    TTextMetric GetTextMetrics() const;
    std::vector<int> GetCharWidth(int firstChar, int lastChar) const;
    int GetCharBlackBox(QChar c) const;
    int CachedCharWidth(QChar c, const QString& text);
    void ClearFontsInfo() { FWidthCache.clear(); }
    bool CalcAddPitch(const QString& text, int textWidth, int width, std::vector<int>& pitch, bool separatorsOnly);
    bool CalcAddPitch(const QString& text, int width, std::vector<int>& pitch, bool separatorsOnly);
    const TLogFont& CurrentLogFont() const { return FLogFont; }

private:
    struct FontState {
        QRawFont raw;
        double hscale = 1;
        double ascent = 0, descent = 0;
        int escapement = 0;
    };
    void SelectFont();
    void ApplyPenBrush();
    double Advance(QChar c) const;

    QPainter* FPainter;
    QTransform FWT;
    bool FHasWT = false;
    TScaleXY FLastScaleTransform;
    int FLastRotateTransform = 0;
    QPoint FLastDXYTransform;
    // Holds the combined matrix together with the scale, angle and offset that the Last... getters
    // report. Both forms have to be saved and put back as one, or the getters would disagree with
    // WorldTransform.
    struct Stored {
        QTransform WT;
        bool has;
        QPoint DXY;
        int RotateAngle;
        TScaleXY Scale;
    };
    std::vector<Stored> FStored;
    QPen FPen;
    QBrush FBrush;
    QColor FTextColor = Qt::black;
    int FROP = R2_COPYPEN;
    bool FBkTransparent = false;
    TLogFont FLogFont;
    FontState FFont;
    // The key is a single UTF-16 unit with no trace of the font, so widths cached under one font
    // are wrong for another until ClearFontsInfo empties the map.
    std::unordered_map<char16_t, int> FWidthCache;
};

}  // namespace formqel
