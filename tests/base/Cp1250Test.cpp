#include "base/Cp1250.h"

#include <gtest/gtest.h>

#include <QStringList>

TEST(Cp1250, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString wide = Cp1250ToWide(all);
    ASSERT_EQ(wide.size(), 256);
    bool ok = false;
    EXPECT_EQ(WideToCp1250(wide, &ok), all);
    EXPECT_TRUE(ok);
    // the undefined bytes keep their own number, byte 255 is the dot above
    for (int b : {0x81, 0x83, 0x88, 0x90, 0x98})
        EXPECT_EQ(wide[b].unicode(), b);
    EXPECT_EQ(wide[255].unicode(), 0x02D9);
    EXPECT_EQ(Cp1250ToWide("\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF"), QStringLiteral("ąćęłńóśźż"));
    EXPECT_EQ(Cp1250ToWide("\x80"), QStringLiteral("€"));
    // a letter of the upper half anywhere in a longer ASCII text
    for (int length = 1; length <= 20; ++length)
        for (int at = 0; at < length; ++at) {
            QByteArray text(length, 'a');
            text[at] = '\xB3';
            QString expected(length, QLatin1Char('a'));
            expected[at] = QChar(0x0142);
            EXPECT_EQ(Cp1250ToWide(text), expected) << length << " " << at;
        }
}

TEST(Cp1250, UnencodableTextIsReported)
{
    bool ok = true;
    EXPECT_EQ(WideToCp1250(QStringLiteral("a€ß\u4E2D"), &ok), QByteArray("a\x80\xDF?"));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(IsCp1250Text(QStringLiteral("\u4E2D")));
    EXPECT_TRUE(IsCp1250Text(QStringLiteral("Zażółć gęślą jaźń")));
}

TEST(Cp1250, PolishUpperCase)
{
    EXPECT_EQ(UpperCasePL(QStringLiteral("zażółć gęślą jaźń")), QStringLiteral("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"));
    // character by character: never one letter to two
    EXPECT_EQ(UpperCasePL(QStringLiteral("ß")), QStringLiteral("ß"));
    // every character of the first pages as Unicode makes it, behind upper case and in front of it
    for (char16_t c = 0; c < 0x250; ++c) {
        const QString upper(QChar(c).toUpper());
        EXPECT_EQ(UpperCasePL(QString(QChar(c))), upper) << int(c);
        EXPECT_EQ(UpperCasePL(QStringLiteral("AB") + QChar(c) + QStringLiteral("cd")),
                  QStringLiteral("AB") + upper + QStringLiteral("CD")) << int(c);
    }
    EXPECT_EQ(UpperCaseCp1250("\x9C\x9F\xB3\xB9\xBF\xE6\xEA\xF1\xF3 abc\xE9"),
              QByteArray("\x8C\x8F\xA3\xA5\xAF\xC6\xCA\xD1\xD3 ABC\xE9"));
    EXPECT_TRUE(SameTextPL(QStringLiteral("Łódź"), QStringLiteral("ŁÓDŹ")));
    EXPECT_FALSE(SameTextPL(QStringLiteral("Lodz"), QStringLiteral("Łódź")));
    // the same answer as the upper-case texts compared, for every pair of these
    const QStringList texts{QString(), QStringLiteral(""), QStringLiteral("a"), QStringLiteral("A"),
                            QStringLiteral("ab"), QStringLiteral("aB1"), QStringLiteral("Ab1"), QStringLiteral("ab2"),
                            QStringLiteral("ı"), QStringLiteral("I"), QStringLiteral("i"), QStringLiteral("ß"),
                            QStringLiteral("opis_PIT37"), QStringLiteral("OPIS_pit37"), QStringLiteral("zażółć"),
                            QStringLiteral("ZAŻÓŁĆ"), QStringLiteral("ZAŻÓŁC")};
    for (const QString& a : texts)
        for (const QString& b : texts)
            EXPECT_EQ(SameTextPL(a, b), UpperCasePL(a) == UpperCasePL(b)) << qPrintable(a) << " / " << qPrintable(b);
}
