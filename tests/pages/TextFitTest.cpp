// Fitting texts into their boxes: font heights, pitch arrays, folding and condensing.

#include "pages/view/FormulLabels.h"
#include "pages/view/TextFit.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

TEST(PageViewText, FontHeightsAreCellHeights)
{
    for (const int cell : {10, 25, 46, 120}) {
        const QFont f = FontForCellHeight(QStringLiteral("Arial"), cell);
        EXPECT_NEAR(CellHeightOf(f), cell, 1) << cell;
        // a cell is about 1.12 em: an em-sized font would come out too big
        EXPECT_LT(f.pixelSize(), cell) << cell;
    }
    // absurd heights still give a usable font
    EXPECT_GE(FontForCellHeight(QStringLiteral("Arial"), 0).pixelSize(), 1);
    EXPECT_LE(FontForCellHeight(QStringLiteral("Arial"), 2000000000).pixelSize(), 4000);
}

TEST(PageViewText, PitchArraysSpreadTheSpareWidth)
{
    const QFont f = FontForCellHeight(QStringLiteral("Arial"), 30);
    const QFontMetrics fm(f);
    const QString text = QStringLiteral("abc");
    const int natural = fm.horizontalAdvance(QLatin1Char('a')) + fm.horizontalAdvance(QLatin1Char('b')) +
                        fm.horizontalAdvance(QLatin1Char('c'));
    TPitchArray pitch;
    CalcPitchArray(f, text, natural + 9, pitch);
    ASSERT_EQ(pitch.size(), 4u);
    EXPECT_EQ(pitch[0] - fm.horizontalAdvance(QLatin1Char('a')), 5);
    EXPECT_EQ(pitch[1] - fm.horizontalAdvance(QLatin1Char('b')), 4);
    EXPECT_EQ(pitch[2] - fm.horizontalAdvance(QLatin1Char('c')), 0);

    CalcPitchArray(f, QStringLiteral("x"), 500, pitch);
    EXPECT_EQ(pitch, TPitchArray({0, 0}));

    // narrower boxes take pixels away, and the advances still add up to the width
    const QString word = QStringLiteral("Zeznanie roczne");
    int natural2 = 0;
    for (const QChar c : word)
        natural2 += fm.horizontalAdvance(c);
    CalcPitchArray(f, word, natural2 - 7, pitch);
    int sum = 0;
    for (qsizetype i = 0; i < word.size(); ++i)
        sum += pitch[size_t(i)];
    EXPECT_EQ(sum, natural2 - 7);
}

TEST(PageViewText, TooWideTextsAreCondensedIntoTheirBox)
{
    QFont f = FontForCellHeight(QStringLiteral("Arial"), 30);
    QString text = QStringLiteral("Przychód z tytułu umowy zlecenia i o dzieło");
    bool multi = false, set = false;
    QRect rect(0, 0, 200, 30);
    qreal width = -1;
    FitText(f, set, text, multi, false, true, rect, 0, 0, Qt::AlignLeft, &width);
    EXPECT_TRUE(set);
    EXPECT_FALSE(multi);
    EXPECT_LT(f.stretch(), 100);
    // the width handed back is the text's in the condensed font, unrounded
    EXPECT_EQ(width, QFontMetricsF(f).horizontalAdvance(text));
    EXPECT_LE(TextWidthOf(f, text), rect.width() + 2);
    EXPECT_GT(TextWidthOf(f, text), rect.width() * 8 / 10);

    // the fit is kept: a second call changes nothing
    const QFont fitted = f;
    QRect again = rect;
    FitText(f, set, text, multi, false, true, again, 0, 0, Qt::AlignLeft);
    EXPECT_EQ(f, fitted);
    EXPECT_EQ(again, rect);
}

TEST(PageViewText, FreeTextThreeTimesTooWideFoldsIntoThreeLines)
{
    QFont f = FontForCellHeight(QStringLiteral("Arial"), 12);
    QString text = QStringLiteral("ulica Długa dom numer siedem mieszkanie dwanaście Kraków");
    const int width = TextWidthOf(f, text);
    bool multi = false, set = false;
    QRect rect(0, 0, width / 3, 40);
    qreal oneLine = -1;
    FitText(f, set, text, multi, true, true, rect, 0, 0, Qt::AlignLeft, &oneLine);
    EXPECT_TRUE(multi);
    EXPECT_EQ(oneLine, 0);  // folded: no one-line width
    // three lines of like length, each broken again where it is still wider than the box
    EXPECT_GE(text.count(QLatin1Char('\n')), 2) << text.toStdString();
    EXPECT_EQ(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
              QStringLiteral("ulica Długa dom numer siedem mieszkanie dwanaście Kraków"));
    for (const QString& line : text.split(QLatin1Char('\n')))
        EXPECT_LE(TextWidthOf(f, line), rect.width()) << line.toStdString();
}

TEST(PageViewText, CombCellsHoldOneCharacterEach)
{
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(FontForCellHeight(QStringLiteral("Arial"), 30));
    p.setPen(Qt::black);
    DrawCombText(p, QStringLiteral("12"), QRect(0, 0, 200, 40), Qt::AlignRight, 4);
    DrawCombText(p, QStringLiteral("x"), QRect(0, 0, 200, 40), Qt::AlignLeft, 0);  // no cells: nothing
    p.end();
    // right-aligned: the first two of four cells stay empty
    const auto inkIn = [&](int X0, int X1) {
        for (int y = 0; y < 40; ++y)
            for (int x = X0; x < X1; ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_FALSE(inkIn(0, 100));
    EXPECT_TRUE(inkIn(100, 150));
    EXPECT_TRUE(inkIn(150, 200));
}

namespace {

// A paint device that keeps where each character of the drawn texts stands: its left edge
// and the edge its advance reaches, in device pixels; with the whole transform (Placed:
// where the glyph lands on the device, the width of its em there, the font it was drawn in).
// Its engine takes the type it is given: Pdf for a device of outlines.
class GlyphRecorder : public QPaintDevice {
public:
    struct Glyph {
        QChar c;
        qreal left, right;
    };
    struct Placed {
        qreal left, em;
        QFont font;
    };
    std::vector<Glyph> glyphs;
    std::vector<Placed> placed;

    explicit GlyphRecorder(QPaintEngine::Type Type = QPaintEngine::User) : m_engine(*this, Type) {}

    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric Metric) const override
    {
        switch (Metric) {
        case PdmWidth: return 2000;
        case PdmHeight: return 200;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine(GlyphRecorder& Owner, Type Kind) : m_owner(Owner), m_type(Kind) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF& P, const QTextItem& Item) override
        {
            const QFontMetricsF fm(Item.font());
            const QTransform& t = painter()->transform();
            const QString text = Item.text();
            const int stretch = Item.font().stretch() > 0 ? Item.font().stretch() : 100;
            const qreal em = Item.font().pixelSize() * stretch / 100.0 * t.m11();
            for (qsizetype i = 0; i < text.size(); ++i) {
                const qreal advance = fm.horizontalAdvance(text.left(i));
                const qreal left = t.map(QPointF(P.x() + advance, P.y())).x();
                m_owner.glyphs.push_back({text[i], left, left + fm.horizontalAdvance(text[i]) * t.m11()});
                m_owner.placed.push_back({left, em, Item.font()});
            }
        }
        Type type() const override { return m_type; }

    private:
        GlyphRecorder& m_owner;
        Type m_type;
    };
    mutable Engine m_engine;
};

} // namespace

// A caption spanning its box at the sizes of half and full zoom, in a box a little narrower
// or wider than the text (definitions allow up to 12 % wider): no gap opens inside a word that
// reads as a space, and the space between two words stays one.
TEST(PageViewText, SpreadCaptionsKeepTheirWordsWhole)
{
    const QString texts[] = {QStringLiteral("INFORMACJA"), QStringLiteral("Z POZAROLNICZEJ DZIAŁALNOŚCI"),
                             QStringLiteral("38."), QStringLiteral("5. Urząd skarbowy, do którego adresowane jest zeznanie")};
    for (const int cell : {5, 9, 19}) {  // a caption's line at 50, 100 and 200 %
        const QFont font = FontForCellHeight(QStringLiteral("Arial"), cell);
        const qreal space = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
        for (const QString& text : texts) {
            const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
            for (const int percent : {95, 100, 104, 112}) {
                const int width = int(std::ceil(natural * percent / 100));
                const std::string what = text.toStdString() + ", cell " + std::to_string(cell) + ", box at " +
                                         std::to_string(percent) + " %";
                TLabelForFormulLabel label;
                label.SetFont(font);
                label.AutoAdjust = true;
                label.SetCaption(text);
                label.SetBounds(QRect(0, 0, width, cell + 4));
                GlyphRecorder device;
                {
                    QPainter p(&device);
                    label.Paint(p, 0);
                }
                ASSERT_EQ(qsizetype(device.glyphs.size()), text.size()) << what;
                for (size_t i = 0; i + 1 < device.glyphs.size(); ++i) {
                    const auto& a = device.glyphs[i];
                    const auto& b = device.glyphs[i + 1];
                    const qreal gap = b.left - a.right;
                    if (a.c == QLatin1Char(' '))
                        EXPECT_GE(a.right - a.left, space * 0.85) << what << ": words run together at " << i;
                    else if (b.c != QLatin1Char(' '))
                        EXPECT_LT(std::abs(gap), space / 2) << what << ": a gap inside a word at " << i;
                }
                // the text spans its box, within a pixel
                EXPECT_NEAR(device.glyphs.back().right - device.glyphs.front().left, width, 1.5) << what;
            }
        }
    }
}

namespace {

// A caption that spans its box, fitted first or not.
void setSpreadLabel(TLabelForFormulLabel& Label, const QFont& Font, const QString& Text, const QRect& Bounds,
                    bool Squeeze)
{
    Label.SetFont(Font);
    Label.AutoAdjust = true;
    Label.Squeeze = Squeeze;
    Label.SetCaption(Text);
    Label.SetBounds(Bounds);
}

// Calls Check(font, cell, text, box width, fitted, what) for each text in the fonts of the cells
// given, in boxes of the shares of its width given, fitted first (and condensed when too wide)
// or spread as it is.
template <typename TCheck>
void forEachSpreadBox(std::initializer_list<int> Cells, std::initializer_list<int> Percents, const QStringList& Texts,
                      TCheck Check)
{
    for (const int cell : Cells) {
        const QFont font = FontForCellHeight(QStringLiteral("Arial"), cell);
        for (const QString& text : Texts) {
            const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
            for (const int percent : Percents)
                for (const bool squeeze : {false, true}) {
                    const int width = int(std::ceil(natural * percent / 100));
                    Check(font, cell, text, width, squeeze,
                          text.toStdString() + ", cell " + std::to_string(cell) + ", box at " + std::to_string(percent) +
                              " %" + (squeeze ? ", fitted" : ""));
                }
        }
    }
}

} // namespace

// On a device of outlines (a PDF) a caption spans its box in the font it was measured in,
// scaled as a whole, with no font made for its stretch or its anti-aliasing: each glyph lands
// where it lands on other devices (within a tenth of a pixel), and is as wide (within half a
// per cent).
TEST(PageViewText, OutlinesSpanTheBoxAsTheFontOfTheStretchDoes)
{
    const QStringList texts = {QStringLiteral("INFORMACJA"), QStringLiteral("Z POZAROLNICZEJ DZIAŁALNOŚCI"),
                               QStringLiteral("38."), QStringLiteral("5. Urząd skarbowy, do którego adresowane jest zeznanie")};
    // screen sizes and those of a page at 300 dpi
    forEachSpreadBox({9, 27, 84}, {70, 95, 100, 104, 112}, texts,
                     [](const QFont& Font, int Cell, const QString& Text, int Width, bool Squeeze,
                        const std::string& What) {
                         // the font the label was fitted in (the font itself when not fitted)
                         const auto paint = [&](GlyphRecorder& Device) {
                             TLabelForFormulLabel label;
                             setSpreadLabel(label, Font, Text, QRect(10, 5, Width, Cell + 4), Squeeze);
                             QPainter p(&Device);
                             label.Paint(p, 0);
                             return label.Mem().FontSet ? label.Mem().Font : Font;
                         };
                         GlyphRecorder raster, outlines(QPaintEngine::Pdf);
                         paint(raster);
                         const QFont fitted = paint(outlines);
                         ASSERT_EQ(outlines.placed.size(), raster.placed.size()) << What;
                         ASSERT_EQ(qsizetype(outlines.placed.size()), Text.size()) << What;
                         for (size_t i = 0; i < outlines.placed.size(); ++i) {
                             const auto& a = raster.placed[i];
                             const auto& b = outlines.placed[i];
                             EXPECT_NEAR(b.left, a.left, 0.1) << What << ", glyph " << i;
                             EXPECT_NEAR(b.em / a.em, 1, 0.005) << What << ", glyph " << i;
                             EXPECT_EQ(b.font.stretch(), fitted.stretch()) << What;
                             EXPECT_EQ(b.font.styleStrategy(), Font.styleStrategy()) << What;
                         }
                     });
}

namespace {

// A caption spanning its box at 20, 4 (fitted first with Squeeze) painted on an image with
// room around it at AALevel (1 unless given).
QImage paintedSpread(const QFont& Font, const QString& Text, int Width, int Cell, bool Squeeze, int AALevel = 1)
{
    TLabelForFormulLabel label;
    setSpreadLabel(label, Font, Text, QRect(20, 4, Width, Cell + 4), Squeeze);
    QImage image(Width + 40, Cell + 12, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    label.Paint(p, AALevel);
    return image;
}

// The columns a painted label inked, first and last (-1, -1 for none).
std::pair<int, int> inkedColumns(const QImage& Image)
{
    int first = -1, last = -1;
    for (int x = 0; x < Image.width(); ++x)
        for (int y = 0; y < Image.height(); ++y)
            if (qGray(Image.pixel(x, y)) < 224) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

// On screen a caption spanning its box, at any zoom and in boxes narrower and wider than it,
// inks nothing past either end of its box and reaches its far end: the line is scaled from its
// width in its font to the box's.
TEST(PageViewText, SpreadCaptionsStayInsideTheirBoxOnScreen)
{
    const QStringList texts = {QStringLiteral("PODATNIK"), QStringLiteral("5. Urząd skarbowy, do którego adresowane"),
                               QStringLiteral("38."), QStringLiteral("(niepotrzebne skreślić)")};
    // a miniature, 50, 100 and 200 %
    forEachSpreadBox({3, 7, 14, 27}, {88, 99, 101, 107, 112}, texts,
                     [](const QFont& Font, int Cell, const QString& Text, int Width, bool Squeeze,
                        const std::string& What) {
                         const auto [first, last] = inkedColumns(paintedSpread(Font, Text, Width, Cell, Squeeze));
                         ASSERT_GE(first, 0) << What;
                         EXPECT_GE(first, 20) << What;
                         EXPECT_LE(last, 20 + Width - 1) << What;
                         // the last glyph's own margin is all that is left of the box (a bit
                         // more at the sizes of the miniature, where a glyph is a pixel or two)
                         EXPECT_GE(last, 20 + Width - 1 - std::max(2, Cell / 5)) << What;
                     });
}

// A caption spanning its box is scaled as a whole in the font it is measured in, at the sizes
// of a miniature and of a page: no font is made for its stretch.
TEST(PageViewText, SpreadCaptionsKeepTheirFont)
{
    const QString text = QStringLiteral("Z POZAROLNICZEJ DZIAŁALNOŚCI");
    for (const int cell : {3, 14, 27}) {
        const QFont font = FontForCellHeight(QStringLiteral("Arial"), cell);
        for (const double share : {0.9, 1.07}) {
            const int width = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text) * share));
            TLabelForFormulLabel label;
            setSpreadLabel(label, font, text, QRect(10, 5, width, cell + 4), false);
            GlyphRecorder device;
            {
                QPainter p(&device);
                label.Paint(p, 1);
            }
            ASSERT_EQ(qsizetype(device.placed.size()), text.size()) << cell;
            for (const auto& glyph : device.placed)
                EXPECT_EQ(glyph.font.stretch(), font.stretch()) << cell;
            EXPECT_EQ(label.Mem().SpreadWidth, QFontMetricsF(font).horizontalAdvance(text)) << cell;
        }
    }
}

namespace {

// The same line drawn as one text under its own scale, as the font's glyphs look in it, with
// anti-aliasing or without.
QImage scaledAsAWhole(const QFont& Font, const QString& Text, int Width, int Cell, bool Antialiased)
{
    QImage image(Width + 40, Cell + 12, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont f(Font);
    f.setStyleStrategy(Antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
    p.setFont(f);
    p.setRenderHint(QPainter::TextAntialiasing, Antialiased);
    p.translate(20, 4 + QFontMetrics(f).ascent());
    p.scale(Width / QFontMetricsF(f).horizontalAdvance(Text), 1);
    p.drawText(QPointF(0, 0), Text);
    return image;
}

} // namespace

// On screen a spanning line's glyphs are rendered under a few steps of scale and placed at the
// line's own: its pixels are those of the line drawn under its own scale but for their
// anti-aliasing (no glyph shifted, none of another shape), at a miniature's sizes and a page's,
// in boxes narrower and wider than the text and across a step's edges, with anti-aliasing and
// without.
TEST(PageViewText, SpreadCaptionsLookAsTheLineScaledAsAWhole)
{
    const QStringList texts = {QStringLiteral("5. Urząd skarbowy, do którego adresowane jest zeznanie"),
                               QStringLiteral("PODATNIK"), QStringLiteral("(niepotrzebne skreślić)")};
    forEachSpreadBox({3, 14, 27}, {86, 93, 100, 103, 106, 112}, texts,
                     [](const QFont& Font, int Cell, const QString& Text, int Width, bool Squeeze,
                        const std::string& What) {
                         if (Squeeze)
                             return;  // a fitted font is another font: the plain one shows the drawing
                         for (const int aa : {0, 1}) {
                             const QImage drawn = paintedSpread(Font, Text, Width, Cell, false, aa);
                             const QImage expected = scaledAsAWhole(Font, Text, Width, Cell, aa >= 1);
                             int off = 0, inked = 0;
                             for (int y = 0; y < drawn.height(); ++y)
                                 for (int x = 0; x < drawn.width(); ++x) {
                                     inked += qGray(expected.pixel(x, y)) < 224;
                                     off += std::abs(qGray(drawn.pixel(x, y)) - qGray(expected.pixel(x, y))) > 64;
                                 }
                             ASSERT_GT(inked, 0) << What;
                             EXPECT_LE(off, inked / 50)
                                 << What << ", AA " << aa << ": " << off << " of " << inked << " pixels differ";
                         }
                     });
}

// Labels placed anew take the fit kept for their text, font and box: each of these decides a
// fit of its own, so a label differing from another in one of them must not take the other's.
TEST(PageViewText, AKeptFitIsTakenOnlyForTheSameTextFontAndBox)
{
    const QFont font = FontForCellHeight(QStringLiteral("Arial"), 14);
    const QString text = QStringLiteral("Przychód z tytułu umowy zlecenia i o dzieło");
    const int natural = TextWidthOf(font, text);
    struct Case {
        const char* what;
        QString text;
        int width, leftMargin, aaLevel;
        bool squeeze;
    };
    const Case first{"first", text, natural * 8 / 10, 0, 1, true};
    const Case cases[] = {
        first,
        {"another text", QStringLiteral("Przychód z tytułu umowy zlecenia"), natural * 8 / 10, 0, 1, true},
        {"a narrower box", text, natural * 7 / 10, 0, 1, true},
        {"a wider box", text, natural * 11 / 10, 0, 1, true},
        {"a margin", text, natural * 8 / 10, 6, 1, true},
        {"no anti-aliasing", text, natural * 8 / 10, 0, 0, true},
        {"spread only", text, natural * 8 / 10, 0, 1, false},
        first,
    };
    const auto paint = [&](const Case& C, int Left) {
        TLabelForFormulLabel label;
        label.SetFont(font);
        label.AutoAdjust = true;
        label.Squeeze = C.squeeze;
        label.LeftMargin = C.leftMargin;
        label.SetCaption(C.text);
        label.SetBounds(QRect(Left, 3, C.width, 20));
        QImage image(C.width + 2 * Left + 20, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        label.Paint(p, C.aaLevel);
        return TLabelMemValues(label.Mem());
    };
    for (const Case& c : cases) {
        // the same label placed twice over: the second time from the kept fit, elsewhere
        const TLabelMemValues made = paint(c, 10);
        const TLabelMemValues kept = paint(c, 37);
        EXPECT_EQ(kept.Font, made.Font) << c.what;
        EXPECT_EQ(kept.FitRect, made.FitRect) << c.what;
        EXPECT_EQ(kept.SpreadStretch, made.SpreadStretch) << c.what;
        EXPECT_EQ(kept.SpreadWidth, made.SpreadWidth) << c.what;
        // and what it keeps is what a fit of its own gives
        QFont own = font;
        own.setStyleStrategy(c.aaLevel >= 1 ? QFont::PreferAntialias : QFont::NoAntialias);
        QString ownText = c.text;
        bool multi = false, set = false;
        QRect box(0, 0, c.width, 20);
        qreal width = 0;
        if (c.squeeze)
            FitText(own, set, ownText, multi, false, true, box, c.leftMargin, 0, Qt::AlignLeft, &width);
        EXPECT_EQ(made.Font.stretch(), c.squeeze ? own.stretch() : 0) << c.what;
        EXPECT_EQ(made.Font.styleStrategy(), c.squeeze ? own.styleStrategy() : QFont().styleStrategy()) << c.what;
        EXPECT_EQ(made.SpreadStretch, own.stretch() > 0 ? own.stretch() : 100) << c.what;
        EXPECT_EQ(made.SpreadWidth, c.squeeze ? width : QFontMetricsF(own).horizontalAdvance(ownText)) << c.what;
    }
}
