/*
 * Fixes the Polish wording of amounts: the split into whole and fractional part, the plural forms
 * of the scale words, the units, and the values that are refused. Zl reads an amount with zł and
 * gr, and Words strips the units to look at the number alone. The last test calls AmountInWords
 * directly, because there the units themselves vary. Blanks count in every comparison, including
 * the two between the parts.
 */
#include "formmodel/rules/AmountInWords.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

QString Zl(long double x, quint8 decimals = 0)
{
    return AmountInWords(decimals, QStringLiteral("zł"), QStringLiteral("gr"), x);
}

// Use it only for numbers that give a text: a refused number gives an empty one, and chopped(1)
// needs at least one character.
QString Words(long double x)
{
    // no units: the text ends with the blank before the empty unit
    return AmountInWords(0, QString(), std::nullopt, x).chopped(1);
}

} // namespace

TEST(AmountInWords, ZlotyAndGrosze)
{
    // The fraction is read as a whole number with as many digits as decimals asks for: 1.05 with
    // two gives 05, so five, and -1234.5 with one gives 5, so five and not fifty. Zero decimals
    // leave the second part out, while a zero fraction is still spoken. The minus is said once, in
    // front.
    const struct {
        long double x;
        quint8 decimals;
        const char* text;
    } cases[] = {
        {1234.56L, 2, "jeden tysiąc dwieście trzydzieści cztery zł  pięćdziesiąt sześć gr"},
        {1.05L, 2, "jeden zł  pięć gr"},
        {12.00L, 2, "dwanaście zł  zero gr"},
        {0.99L, 2, "zero zł  dziewięćdziesiąt dziewięć gr"},
        {0.10L, 2, "zero zł  dziesięć gr"},
        {0, 0, "zero zł"},
        {-5, 0, "minus pięć zł"},
        {-1234.5L, 1, "minus jeden tysiąc dwieście trzydzieści cztery zł  pięć gr"},
        {0.125L, 2, "zero zł  dwanaście gr"},  // an exact tie rounds to even
        {7, 3, "siedem zł  zero gr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Zl(c.x, c.decimals), QString::fromUtf8(c.text)) << static_cast<double>(c.x);
}

TEST(AmountInWords, PluralFormsOfTheScaleWords)
{
    // The form depends on the group in front of the scale word. A group of exactly 1 takes tysiąc;
    // one ending in 2, 3 or 4 takes tysiące, unless it ends in 12, 13 or 14; the rest take
    // tysięcy. So 22000 has tysiące, but 21000, 101000 and 112000 have tysięcy. An empty group is
    // left out with its word, as in 1000100.
    const struct {
        long double x;
        const char* text;
    } cases[] = {
        {1000, "jeden tysiąc"},
        {2000, "dwa tysiące"},
        {4000, "cztery tysiące"},
        {5000, "pięć tysięcy"},
        {11000, "jedenaście tysięcy"},
        {12000, "dwanaście tysięcy"},
        {14000, "czternaście tysięcy"},
        {21000, "dwadzieścia jeden tysięcy"},
        {22000, "dwadzieścia dwa tysiące"},
        {25000, "dwadzieścia pięć tysięcy"},
        {100000, "sto tysięcy"},
        {101000, "sto jeden tysięcy"},
        {102000, "sto dwa tysiące"},
        {112000, "sto dwanaście tysięcy"},
        {122000, "sto dwadzieścia dwa tysiące"},
        {1000000, "jeden milion"},
        {2000000, "dwa miliony"},
        {5000000, "pięć milionów"},
        {12000000, "dwanaście milionów"},
        {23000000, "dwadzieścia trzy miliony"},
        {1000100, "jeden milion sto"},
        {1001001, "jeden milion jeden tysiąc jeden"},
        {1000000000, "jeden miliard"},
        {3000000000.0L, "trzy miliardy"},
        {1000000000000.0L, "jeden bilion"},
        {999999999999999.0L,
         "dziewięćset dziewięćdziesiąt dziewięć bilionów dziewięćset dziewięćdziesiąt dziewięć miliardów "
         "dziewięćset dziewięćdziesiąt dziewięć milionów dziewięćset dziewięćdziesiąt dziewięć tysięcy "
         "dziewięćset dziewięćdziesiąt dziewięć"},
        {19, "dziewiętnaście"},
        {20, "dwadzieścia"},
        {110, "sto dziesięć"},
        {240, "dwieście czterdzieści"},
        {999, "dziewięćset dziewięćdziesiąt dziewięć"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Words(c.x), QString::fromUtf8(c.text)) << static_cast<double>(c.x);
}

TEST(AmountInWords, UnitWordsAndLimits)
{
    // A comma or a dot as the unit joins the number directly, while a word is parted from it by a
    // blank.
    EXPECT_EQ(AmountInWords(2, QStringLiteral(","), std::nullopt, 3.5L), QString::fromUtf8("trzy,  pięćdziesiąt"));
    EXPECT_EQ(AmountInWords(0, QStringLiteral("."), std::nullopt, 3), QString::fromUtf8("trzy."));
    EXPECT_EQ(AmountInWords(2, QStringLiteral("zł"), std::nullopt, 3.5L), QString::fromUtf8("trzy zł  pięćdziesiąt"));
    // An empty second unit is not the same as none: it still brings the blank before it, and
    // std::nullopt does not.
    EXPECT_EQ(AmountInWords(2, QStringLiteral("zł"), QString(), 3.5L), QString::fromUtf8("trzy zł  pięćdziesiąt "));

    // From 1e100 on, in either direction, the answer is the empty text, as it is for infinity and
    // for a value that is no number. 9.9e99 is still read.
    EXPECT_TRUE(Zl(1e100L).isEmpty());
    EXPECT_TRUE(Zl(-1e100L).isEmpty());
    EXPECT_FALSE(Zl(9.9e99L).isEmpty());
    EXPECT_TRUE(Zl(std::numeric_limits<long double>::infinity()).isEmpty());
    EXPECT_TRUE(Zl(std::numeric_limits<long double>::quiet_NaN()).isEmpty());
    // 255 decimals of a tiny value: the text is cut to 50 characters before it is read
    EXPECT_EQ(AmountInWords(255, QStringLiteral("zł"), QStringLiteral("gr"), 1e-300L), QString::fromUtf8("zero zł  zero gr"));
}
