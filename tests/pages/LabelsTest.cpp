// The label painters of static texts and field values.

#include "pages/view/FormulLabels.h"

#include "formmodel/fields/FormulField.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The white fill is needed because a new QImage holds undefined pixels, and hasInk takes whatever
// is not white for something drawn.
QImage paint(TLabelForFormulLabel& Label, QSize Size = {120, 40})
{
    QImage image(Size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    Label.Paint(p, 0);
    return image;
}

// Stops at the first pixel that is not pure white. An RGB32 image reads back with full alpha, as
// qRgb builds its colour, so the plain comparison is exact.
bool hasInk(const QImage& Image)
{
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (Image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

} // namespace

TEST(PageViewLabels, EscapementsAreKeptWithinAFullTurn)
{
    // Whole turns are dropped and a negative rest gets one turn added: -450 leaves -90, kept as
    // 270. The ends differ, since 360 stays 360 while -360 becomes 0.
    const std::pair<int, int> cases[] = {{-450, 270}, {450, 90}, {360, 360}, {-90, 270}, {-360, 0}, {0, 0}, {900, 180}};
    for (const auto& [given, kept] : cases) {
        TLabelForFormulLabel l;
        l.SetEscapement(given);
        EXPECT_EQ(l.Escapement(), kept) << given;
    }
}

TEST(PageViewLabels, MasksWalkFromTheAlignedEnd)
{
    // In a mask QChar(1) lets a character through and QChar(0) drops it, so 01-12 loses its dash.
    const QString mask = QString(QChar(1)) + QChar(1) + QChar(0) + QChar(1) + QChar(1);
    EXPECT_EQ(TLabelForFormulFieldLabel::ApplyMask(QStringLiteral("01-12"), mask, Qt::AlignLeft), QStringLiteral("0112"));
    // right-aligned: text and mask from the end; characters beyond the mask are kept
    EXPECT_EQ(TLabelForFormulFieldLabel::ApplyMask(QStringLiteral("9901-12"), mask, Qt::AlignRight),
              QStringLiteral("990112"));
    // Any other mask character is written in place of the text's own: the slash replaces the dash
    // of a-b.
    const QString literal = QString(QChar(1)) + QLatin1Char('/') + QChar(1);
    EXPECT_EQ(TLabelForFormulFieldLabel::ApplyMask(QStringLiteral("a-b"), literal, Qt::AlignLeft), QStringLiteral("a/b"));
    // Centred text has no end to start from and comes back unmasked.
    EXPECT_EQ(TLabelForFormulFieldLabel::ApplyMask(QStringLiteral("01-12"), mask, Qt::AlignHCenter), QStringLiteral("01-12"));
}

TEST(PageViewLabels, TinyLabelsDrawNothing)
{
    TLabelForFormulLabel l;
    l.SetFont(QFont(QStringLiteral("Arial"), 20));
    l.SetCaption(QStringLiteral("Tekst"));
    l.SetBounds(QRect(10, 10, 2, 30));
    EXPECT_FALSE(hasInk(paint(l)));
    l.SetBounds(QRect(10, 10, 100, 2));
    EXPECT_FALSE(hasInk(paint(l)));
    // The same caption in a usable box must leave ink, or the two checks above would also pass for
    // a label that never paints.
    l.SetBounds(QRect(10, 5, 100, 30));
    EXPECT_TRUE(hasInk(paint(l)));
}

TEST(PageViewLabels, AFitIsKeptUntilTheTextChanges)
{
    TLabelForFormulLabel l;
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(20);
    l.SetFont(f);
    l.Squeeze = true;
    l.SetCaption(QStringLiteral("Bardzo długi napis, który się nie mieści"));
    l.SetBounds(QRect(0, 0, 100, 24));
    // The first paint works out the narrowed font and stores it in Mem; the second must reuse it
    // unchanged, and a new caption clears FontSet so that the next paint fits afresh.
    paint(l);
    ASSERT_TRUE(l.Mem().FontSet);
    const QFont fitted = l.Mem().Font;
    EXPECT_LT(fitted.stretch(), 100);
    paint(l);
    EXPECT_EQ(l.Mem().Font, fitted);
    l.SetCaption(QStringLiteral("Krótki"));
    EXPECT_FALSE(l.Mem().FontSet);
    paint(l);
    EXPECT_TRUE(l.Mem().Font.stretch() == 0 || l.Mem().Font.stretch() == 100);  // 0: not stretched
}

TEST(PageViewLabels, TheStrikeMarkerShowsOnlyTheStrike)
{
    TFormulField field;
    field.SetStrikeOut(4);
    field.SetStrikeOutType(1);
    field.SetMarkChar(QLatin1Char('X'));
    // Each shot uses a new label, so no remembered fit passes from one image to the next and the
    // images differ only through caption and strike width.
    const auto shot = [&](const QString& Caption, int Width) {
        TLabelForFormulFieldLabel l;
        l.Field = &field;
        l.StrikeLineWidth = Width;
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(30);
        l.SetFont(f);
        l.SetCaption(Caption);
        l.SetBounds(QRect(0, 0, 120, 40));
        return paint(l);
    };
    // The caption is a small x while the mark character is a capital X, and it still counts as the
    // marker.
    const QImage marker = shot(QStringLiteral("x"), 2);
    EXPECT_TRUE(hasInk(marker));
    EXPECT_EQ(marker, shot(QString(), 2));       // the marker itself is not drawn
    EXPECT_FALSE(hasInk(shot(QStringLiteral("x"), 0)));  // no strike width: nothing at all
    EXPECT_NE(marker, shot(QStringLiteral("y"), 2));
}
