// Fitting texts into their boxes: font heights, pitch arrays, folding and condensing.

#include "pages/view/FormulLabels.h"
#include "pages/view/TextFit.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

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
    FitText(f, set, text, multi, false, true, rect, 0, 0, Qt::AlignLeft);
    EXPECT_TRUE(set);
    EXPECT_FALSE(multi);
    EXPECT_LT(f.stretch(), 100);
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
    FitText(f, set, text, multi, true, true, rect, 0, 0, Qt::AlignLeft);
    EXPECT_TRUE(multi);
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
