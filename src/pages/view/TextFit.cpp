#include "pages/view/TextFit.h"

#include "base/QelUtils.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// Pixel sizes beyond this draw nothing useful and only cost time and memory.
constexpr int kMaxPixelSize = 4000;
constexpr int kMaxStretch = 4000;

// Cell height per em of a family, measured once at a large size.
double cellPerEm(const QFont& Font)
{
    static QHash<QString, double> cache;
    const QString key = Font.family() + QLatin1Char('|') + QString::number(Font.weight()) +
                        QLatin1Char('|') + QString::number(int(Font.italic()));
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QFont probe(Font);
    probe.setStretch(100);
    probe.setPixelSize(1000);
    const QFontMetricsF fm(probe);
    double r = (fm.ascent() + fm.descent()) / 1000.0;
    if (!(r > 0.5 && r < 3))
        r = 1.12;
    cache.insert(key, r);
    return r;
}

void setCellHeight(QFont& Font, int CellHeight)
{
    const int px = int(std::lround(std::max(1, CellHeight) / cellPerEm(Font)));
    Font.setPixelSize(std::clamp(px, 1, kMaxPixelSize));
}

// Whether Font is at its natural width: a stretch left unset measures as 100 %.
bool unstretched(const QFont& Font)
{
    return Font.stretch() == 0 || Font.stretch() == 100;
}

int averageWidth(const QFont& Font)
{
    if (unstretched(Font))
        return std::max(1, QFontMetrics(Font).averageCharWidth());
    QFont plain(Font);
    plain.setStretch(100);
    return std::max(1, QFontMetrics(plain).averageCharWidth());
}

// Character width in the sense of a logical font: the average character width the font
// is stretched to.
void setCharWidth(QFont& Font, int Width, int BaseAverage)
{
    const long stretch = std::lround(double(std::max(1, Width)) * 100.0 / std::max(1, BaseAverage));
    Font.setStretch(int(std::clamp<long>(stretch, 1, kMaxStretch)));
}

int horizontalFlags(TTextFormat Format)
{
    return Format & Qt::AlignHorizontal_Mask;
}

struct Extent {
    int width = 0, height = 0;
    qreal exact = 0;  // a one-line text's width before rounding; 0 when not known
};

Extent measure(const QFont& Font, const QString& Text, bool MultiLine, int RectWidth, TTextFormat Format)
{
    const QFontMetrics fm(Font);
    // the width in whole pixels is this one rounded (as QFontMetrics rounds it)
    if (!MultiLine && Text.size() > 1) {
        const qreal exact = QFontMetricsF(Font).horizontalAdvance(Text);
        return {qRound(exact), fm.height(), exact};
    }
    if (!MultiLine)
        return {fm.horizontalAdvance(Text), fm.height()};
    const QRect b = fm.boundingRect(QRect(0, 0, std::max(1, RectWidth), 1 << 20),
                                    horizontalFlags(Format) | Qt::AlignTop | Qt::TextWordWrap, Text);
    return {b.width(), b.height()};
}

// The extent of Text in the condensed font. Known: its extent in Font as it comes, which holds
// at the natural width too when Font is not stretched and the text is one line (the extent
// of lines depends on the box they were broken in, which may have grown since).
Extent condense(QFont& Font, const QString& Text, bool MultiLine, QRect& Rect, int LeftMargin, int RightMargin,
                TTextFormat Format, const Extent& Known)
{
    const int base = averageWidth(Font);
    int fontWidth = base;
    const bool natural = unstretched(Font) && !MultiLine;
    setCharWidth(Font, fontWidth, base);
    Extent e = natural ? Known : measure(Font, Text, MultiLine, Rect.width(), Format);
    const int availH = Rect.height();
    if (MultiLine && availH < e.height && e.height > 0) {
        setCellHeight(Font, int(std::lround(double(CellHeightOf(Font)) * availH / e.height)));
        e = measure(Font, Text, MultiLine, Rect.width(), Format);
    }
    const int avail = Rect.width();
    if (e.width > avail && e.width > 0) {
        fontWidth = int(double(avail) / e.width * fontWidth);
        setCharWidth(Font, fontWidth, base);
        e = measure(Font, Text, MultiLine, Rect.width(), Format);
        if (e.width > avail && fontWidth > 1 && e.width > 0) {
            int w = int(double(avail) / e.width * fontWidth);
            if (w == fontWidth)
                --w;
            fontWidth = std::max(1, w);
            setCharWidth(Font, fontWidth, base);
            e = measure(Font, Text, MultiLine, Rect.width(), Format);
        }
    }
    const int free = Rect.width() - e.width;
    if (free > 0) {
        const int h = horizontalFlags(Format);
        if (h & Qt::AlignRight)
            Rect.setRight(Rect.right() - (RightMargin < free ? RightMargin : free - 1));
        else if (!(h & Qt::AlignHCenter))
            Rect.setLeft(Rect.left() + (LeftMargin < free ? LeftMargin : free - 1));
    }
    return e;
}

// A text spanning Width on a device that takes glyphs as outlines (a PDF): its advances
// are not hinted there, so its width follows the stretch in proportion and the stretch the
// text would span its box at is its own stretch scaled by Width / natural width. The line is
// drawn in the font as it is and scaled by that ratio, which is what the font at the spread
// stretch, scaled to end where the box ends, draws, without a font made for each stretch.
// Natural: the text's width in the painter's font when the fit measured it, else 0. False
// when no stretch spans the box (the text too wide even at the narrowest one).
bool drawSpreadOutlines(QPainter& Painter, const QString& Text, int Width, const QPoint& Baseline, qreal Natural)
{
    const int base = Painter.font().stretch() > 0 ? Painter.font().stretch() : 100;
    const qreal natural = Natural > 0 ? Natural : QFontMetricsF(Painter.font()).horizontalAdvance(Text);
    if (!(natural > 0) || Width <= 0 || base * Width / natural < 1)
        return false;
    // only the transform changes: a saved state would send the whole state to the device again
    const QTransform transform = Painter.worldTransform();
    Painter.translate(Baseline);
    Painter.scale(Width / natural, 1);
    Painter.drawText(QPointF(0, 0), Text);
    Painter.setWorldTransform(transform);
    return true;
}

// A line spanning its box is scaled as a whole. The raster engine renders a glyph once per
// font and transform and keeps a few transforms a font, so that a line scaled by a ratio of
// its own would render each of its glyphs anew: anti-aliased glyphs are drawn under the middle
// of the step of scale the line's ratio falls in (never the unscaled one, whose glyphs are
// rendered differently) and placed where the line's own ratio puts them. The line ends where
// its box ends, and a glyph is at most a sixteenth of a pixel narrower or wider than under the
// line's ratio: its pixels differ by their anti-aliasing. Steps per unit of scale, per pixel of
// the font's size (a miniature's glyphs, a pixel or two, share a handful of steps; a page's
// take their own).
constexpr qreal kGlyphScaleStepsPerPixel = 8;

// Draws Text with its baseline starting at Baseline, widened by Ratio as a whole.
void drawScaledLine(QPainter& Painter, const QString& Text, const QPoint& Baseline, qreal Ratio)
{
    if (!(Ratio > 0))
        return;  // a box of no width shows nothing of the line
    const QTransform transform = Painter.worldTransform();
    Painter.translate(Baseline);
    const QFont& font = Painter.font();
    const QPaintEngine* engine = Painter.paintEngine();
    // lines under and through the text follow the glyphs' run, not their places, and glyphs
    // without anti-aliasing would show a step's difference in whole pixels
    const bool antialiased =
        Painter.testRenderHint(QPainter::TextAntialiasing) && !(font.styleStrategy() & QFont::NoAntialias);
    if (!engine || engine->type() != QPaintEngine::Raster || !antialiased || font.underline() || font.overline() ||
        font.strikeOut()) {
        Painter.scale(Ratio, 1);
        Painter.drawText(QPointF(0, 0), Text);
        Painter.setWorldTransform(transform);
        return;
    }
    const int pixelSize = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    const qreal steps = kGlyphScaleStepsPerPixel * std::max(1, pixelSize);
    const qreal glyphRatio = (std::floor(Ratio * steps) + 0.5) / steps;
    const qreal placed = Ratio / glyphRatio;
    QTextLayout layout(Text, font, Painter.device());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    Painter.scale(glyphRatio, 1);
    const QPointF origin(0, -line.ascent());
    for (QGlyphRun run : layout.glyphRuns()) {
        QList<QPointF> positions = run.positions();
        for (QPointF& at : positions)
            at.rx() *= placed;
        run.setPositions(positions);
        Painter.drawGlyphRun(origin, run);
    }
    Painter.setWorldTransform(transform);
}

} // namespace

QFont FontForCellHeight(const QString& Family, int CellHeight)
{
    QFont f(Family.isEmpty() ? QStringLiteral("Arial") : Family);
    setCellHeight(f, CellHeight);
    return f;
}

int CellHeightOf(const QFont& Font)
{
    const QFontMetrics fm(Font);
    return fm.ascent() + fm.descent();
}

int TextWidthOf(const QFont& Font, const QString& Text)
{
    return QFontMetrics(Font).horizontalAdvance(Text);
}

void FitText(QFont& Font, bool& FontSet, QString& Text, bool& MultiLine, bool Fold, bool Shrink, QRect& Rect,
             int LeftMargin, int RightMargin, TTextFormat Format, qreal* Width)
{
    if (FontSet)
        return;
    Extent e = measure(Font, Text, MultiLine, Rect.width(), Format);
    const int rw = std::max(1, Rect.width());
    // The breaks come from the rule the print's hand-over uses too, so both break alike.
    if (Fold || MultiLine) {
        const QFontMetrics fm(Font);
        const QStringList lines =
            FoldTextLines(Text, rw, MultiLine, [&fm](const QString& t) { return qint64(fm.horizontalAdvance(t)); });
        if (lines.size() > 1) {
            MultiLine = true;
            Text = lines.join(QLatin1Char('\n'));
            e = measure(Font, Text, MultiLine, Rect.width(), Format);
        }
    }
    if (e.width > Rect.width()) {
        const int g = Rect.width() + LeftMargin + RightMargin;
        const int h = g - e.width;
        const int align = horizontalFlags(Format);
        if (align & Qt::AlignRight) {
            Rect.setRight(Rect.right() + (e.width < g && RightMargin > 0 ? h : RightMargin));
            Rect.setLeft(Rect.left() - LeftMargin);
        } else {
            const bool byMargin = (align & Qt::AlignHCenter) || e.width >= g || LeftMargin <= 0;
            Rect.setLeft(Rect.left() - (byMargin ? LeftMargin : h));
            Rect.setRight(Rect.right() + RightMargin);
        }
    }
    if (Shrink) {
        if (e.width > Rect.width()) {
            e = condense(Font, Text, MultiLine, Rect, LeftMargin, RightMargin, Format, e);
        } else if (MultiLine && Rect.height() < e.height && e.height > 0) {
            setCellHeight(Font, int(std::lround(double(CellHeightOf(Font)) * Rect.height() / e.height)));
            e = measure(Font, Text, MultiLine, Rect.width(), Format);
            if (e.width > Rect.width())
                e = condense(Font, Text, MultiLine, Rect, LeftMargin, RightMargin, Format, e);
        }
    }
    if (Width)
        *Width = MultiLine ? 0 : e.exact;
    FontSet = true;
}

void CalcPitchArray(const QFont& Font, const QString& Text, int Width, TPitchArray& Pitch)
{
    const int length = int(Text.size());
    Pitch.assign(size_t(length) + 1, 0);
    if (length <= 1)
        return;
    const QFontMetrics fm(Font);
    qint64 textWidth = 0;
    for (int i = 0; i < length; ++i) {
        Pitch[size_t(i)] = fm.horizontalAdvance(Text[i]);
        textWidth += Pitch[size_t(i)];
    }
    const int n = length - 1;
    qint64 d = qint64(Width) - textWidth;
    if (n < std::llabs(d)) {
        for (int i = 0; i < n; ++i)
            Pitch[size_t(i)] += int(d / n);
        d %= n;
    }
    const int sign = d < 0 ? -1 : 1;
    qint64 l = length;
    for (qint64 left = std::llabs(d); left > 0; --left) {
        const qint64 index = l / (left + 1);
        const qint64 at = index + n - l;
        if (at >= 0 && at < length)
            Pitch[size_t(at)] += sign;
        l -= index;
    }
}

bool DrawsOutlines(const QPainter& Painter)
{
    const QPaintEngine* engine = Painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Pdf;
}

void ApplyAALevel(QPainter& Painter, int AALevel)
{
    Painter.setRenderHint(QPainter::TextAntialiasing, AALevel >= 1);
    // A device of outlines renders no pixels: the text keeps the font it was measured in, as
    // the same font with another style strategy would only cost a font engine of its own.
    if (DrawsOutlines(Painter))
        return;
    QFont f = Painter.font();
    f.setStyleStrategy(AALevel >= 1 ? QFont::PreferAntialias : QFont::NoAntialias);
    Painter.setFont(f);
}

namespace {

// The fits made on screen, by what decides them: labels placed anew (a zoom and back, the same
// page of another return) take the fit their text had in a box of that size and font, so that
// a page is fitted once per zoom. A fit keeps its box relative to the rectangle it was made in.
struct TFitKey {
    QString Text, Font;
    QSize Box;
    int Dpi, Format, LeftMargin, RightMargin;
    bool MultiLine, Fold, AutoAdjust, Squeeze;
    bool operator==(const TFitKey&) const = default;
};

size_t qHash(const TFitKey& Key, size_t Seed = 0)
{
    return qHashMulti(Seed, Key.Text, Key.Font, Key.Box.width(), Key.Box.height(), Key.Format, Key.LeftMargin,
                      Key.RightMargin, (int(Key.MultiLine) << 3) | (int(Key.Fold) << 2) | (int(Key.AutoAdjust) << 1) |
                                           int(Key.Squeeze));
}

// A fit without the font itself: the fitted font is the painter's with its pixel size and
// stretch (no font is held past the application's fonts).
struct TKeptFit {
    QString Text;
    bool MultiLine = false, FontSet = false;
    int PixelSize = 0, Stretch = 0;
    qreal FitWidth = 0;
    QRect FitRect;
    int SpreadStretch = 0;
    qreal SpreadWidth = 0;
};

// Enough for every page of the open returns at a few zooms; past it the fits start anew.
constexpr qsizetype kMaxKeptFits = 8192;

QHash<TFitKey, TKeptFit>& keptFits()
{
    static QHash<TFitKey, TKeptFit> fits;  // painting is done on the user-interface thread
    return fits;
}

// Fills Mem from the fit kept for Key, made with Font at a rectangle now at Origin; false
// when none is kept.
bool takeKeptFit(const TFitKey& Key, const QFont& Font, const QPoint& Origin, TLabelMemValues& Mem)
{
    const QHash<TFitKey, TKeptFit>& fits = keptFits();
    const auto it = fits.constFind(Key);
    if (it == fits.constEnd())
        return false;
    const TKeptFit& kept = *it;
    Mem.Text = kept.Text;
    Mem.MultiLine = kept.MultiLine;
    if (kept.FontSet) {
        Mem.Font = Font;
        if (Mem.Font.pixelSize() != kept.PixelSize)
            Mem.Font.setPixelSize(kept.PixelSize);
        if (Mem.Font.stretch() != kept.Stretch)
            Mem.Font.setStretch(kept.Stretch);
        Mem.FontSet = true;
    }
    Mem.FitWidth = kept.FitWidth;
    Mem.FitRect = kept.FitRect.isNull() ? QRect() : kept.FitRect.translated(Origin);
    Mem.SpreadStretch = kept.SpreadStretch;
    Mem.SpreadWidth = kept.SpreadWidth;
    return true;
}

void keepFit(const TFitKey& Key, const QPoint& Origin, const TLabelMemValues& Mem)
{
    QHash<TFitKey, TKeptFit>& fits = keptFits();
    if (fits.size() >= kMaxKeptFits)
        fits.clear();
    fits.insert(Key, {Mem.Text, Mem.MultiLine, Mem.FontSet, Mem.Font.pixelSize(), Mem.Font.stretch(), Mem.FitWidth,
                      Mem.FitRect.isNull() ? QRect() : Mem.FitRect.translated(-Origin), Mem.SpreadStretch,
                      Mem.SpreadWidth});
}

// Outlines: whether Painter draws on a device of outlines (DrawsOutlines).
void drawFitted(QPainter& Painter, const QString& Text, QRect& Rect, TTextFormat Format, bool MultiLine, bool Fold,
                bool AutoAdjust, bool Squeeze, int LeftMargin, int RightMargin, bool Outlines, TLabelMemValues& Mem)
{
    if (Mem.Text.isEmpty())
        Mem.Text = Text;
    if (MultiLine)
        Mem.MultiLine = true;
    if (Squeeze) {
        if (Mem.FitRect.isNull())
            Mem.FitRect = Rect;
        if (!Mem.FontSet)
            Mem.Font = Painter.font();
        else if (Mem.Font.styleStrategy() != Painter.font().styleStrategy())
            Mem.Font.setStyleStrategy(Painter.font().styleStrategy());  // the level changed since
        FitText(Mem.Font, Mem.FontSet, Mem.Text, Mem.MultiLine, Fold, true, Mem.FitRect, LeftMargin, RightMargin, Format,
                &Mem.FitWidth);
        Painter.setFont(Mem.Font);
        if (Mem.MultiLine)
            Format |= Qt::TextWordWrap;
        Rect = Mem.FitRect;
    }
    if (AutoAdjust && !Mem.Text.contains(QLatin1Char('\n'))) {
        const QRect box = Mem.FitRect.isNull() ? Rect : Mem.FitRect;
        const QPoint baseline(box.left(), box.top() + QFontMetrics(Painter.font()).ascent());
        if (Mem.Text.size() > 1) {
            // a fitted text is drawn in the font it was fitted in: its width is known
            const qreal natural = Squeeze ? Mem.FitWidth : 0;
            if (Outlines && drawSpreadOutlines(Painter, Mem.Text, box.width(), baseline, natural))
                return;
            // on screen too the line is scaled as a whole in the font it is measured in, with no
            // font made for a stretch: the glyphs differ from those of the font at the spread
            // stretch by their anti-aliasing at most, and the line ends where the box ends
            if (Mem.SpreadStretch <= 0) {
                Mem.SpreadStretch = Painter.font().stretch() > 0 ? Painter.font().stretch() : 100;
                Mem.SpreadWidth = natural > 0 ? natural : QFontMetricsF(Painter.font()).horizontalAdvance(Mem.Text);
            }
            const qreal width = Mem.SpreadWidth;
            if (width > 0 && width != box.width()) {
                drawScaledLine(Painter, Mem.Text, baseline, qreal(box.width()) / width);
                return;
            }
        }
        Painter.drawText(baseline, Mem.Text);
        return;
    }
    Mem.SpreadStretch = 0;
    Painter.drawText(Rect, (Format & ~Qt::AlignVertical_Mask) | Qt::AlignTop, Mem.Text);
}

} // namespace

void ForgetKeptFits()
{
    keptFits().clear();
}

void DrawFittedText(QPainter& Painter, const QString& Text, QRect& Rect, TTextFormat Format, bool MultiLine, bool Fold,
                    bool AutoAdjust, bool Squeeze, int LeftMargin, int RightMargin, int AALevel, TLabelMemValues& Mem)
{
    const bool outlines = DrawsOutlines(Painter);
    // the text is measured in the font it is drawn in: the anti-aliasing is part of it
    ApplyAALevel(Painter, AALevel);
    // a label placed anew on screen takes the fit kept for its text, font and box, or keeps its own
    std::optional<TFitKey> key;
    const QPoint origin = Rect.topLeft();
    if (!outlines && Mem.Text.isEmpty() && !Mem.FontSet && Mem.FitRect.isNull() && Mem.SpreadStretch <= 0) {
        key = TFitKey{Text,   Painter.font().key(), Rect.size(), Painter.device() ? Painter.device()->logicalDpiY() : 0,
                      Format, LeftMargin,           RightMargin, MultiLine,
                      Fold,   AutoAdjust,           Squeeze};
        if (takeKeptFit(*key, Painter.font(), origin, Mem))
            key.reset();
    }
    drawFitted(Painter, Text, Rect, Format, MultiLine, Fold, AutoAdjust, Squeeze, LeftMargin, RightMargin, outlines, Mem);
    if (key)
        keepFit(*key, origin, Mem);
}

void DrawCombText(QPainter& Painter, const QString& Text, const QRect& Rect, TTextFormat Format, int Cells)
{
    if (Cells <= 0 || Rect.width() <= 0)
        return;
    // Forms have a few dozen cells; an absurd count must not pad a text to millions.
    constexpr int kMaxCells = 1024;
    Cells = std::min(Cells, kMaxCells);
    const int cellWidth = Rect.width() / Cells;
    QFont font = Painter.font();
    if (cellWidth < QFontMetrics(font).horizontalAdvance(QLatin1Char('W'))) {
        setCharWidth(font, cellWidth / 2, averageWidth(font));
        Painter.setFont(font);
    }
    QString t = Text;
    const int align = horizontalFlags(Format);
    if (align & Qt::AlignRight) {
        if (t.size() < Cells)
            t = QString(Cells - t.size(), QLatin1Char(' ')) + t;
    } else if (align & Qt::AlignHCenter) {
        const qsizetype missing = Cells - t.size();
        if (missing > 0)
            t = QString((missing + 1) / 2, QLatin1Char(' ')) + t + QString(missing / 2, QLatin1Char(' '));
    }
    const double step = double(Rect.width()) / Cells;
    const int count = std::min<int>(Cells, int(t.size()));
    for (int i = 0; i < count; ++i) {
        const int x = Rect.left() + int(std::lround(i * step));
        Painter.drawText(QRect(x, Rect.top(), cellWidth, Rect.height() + 1), Qt::AlignCenter, QString(t[i]));
    }
}
