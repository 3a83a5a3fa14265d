/*
 * Pins down how amounts are parsed and printed, how tax numbers and birth dates are formatted, how
 * values are rounded and how lists of field numbers are built and filtered. The conversion tests
 * share one shape: a table of inputs with expected results and a loop that checks each row, so a
 * new case is one more row. The list tests reuse their arrays from call to call, because what an
 * array held before a call is part of what is checked.
 */
#include "formmodel/engine/CalcHelpers.h"

#include "base/QelError.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// One unit is a ten-thousandth, so 12345600 stands for 1234.56. Integers keep floating-point error
// out of the expected amounts.
Currency Units(qint64 units)
{
    return Currency::fromUnits(units);
}

} // namespace

TEST(CalcHelpers, ChoiceSetOfTakesTheBoxesOfBothWordsAndLeavesOutTheRest)
{
    // 63 and 64 lie on either side of a 64-bit boundary, and 255 is the highest number that fits.
    // 256 and -1 are dropped without an error, which leaves six of the eight.
    const TChoiceSet set = ChoiceSetOf({0, 1, 63, 64, 130, 255, 256, -1});
    EXPECT_EQ(set.count(), 6u);
    for (const int box : {0, 1, 63, 64, 130, 255})
        EXPECT_TRUE(set.test(size_t(box))) << box;
    EXPECT_TRUE(ChoiceSetOf({}).none());
}

TEST(CalcHelpers, ParseCalcAmountText)
{
    // A dot is read as the decimal character even where a comma is set, an unfinished exponent
    // such as "1e" counts as 1, and text without a number gives zero instead of an error. For the
    // ties, "0,00005" is half a unit and goes to 0, while "0,00015" is 1.5 units and goes to 2.
    const struct {
        const char* text;
        char decimal, thousand;
        qint64 units;
    } cases[] = {
        {"1 234,56", ',', ' ', 12345600},
        {"1 234,-", ',', ' ', 12340000},
        {"12,5%", ',', ' ', 125000},
        {"", ',', ' ', 0},
        {"   7 ", ',', ' ', 70000},
        {"12.5", ',', ' ', 125000},
        {"-1 000,25", ',', ' ', -10002500},
        {"1,5,7", ',', ' ', 15000},     // the second comma ends the number
        {"12zł", ',', ' ', 120000},
        {"abc", ',', ' ', 0},
        {"-", ',', ' ', 0},
        {",5", ',', ' ', 5000},
        {"1e3", ',', ' ', 10000000},
        {"1e", ',', ' ', 10000},
        {"2,5e-1", ',', ' ', 2500},
        {"0,00005", ',', ' ', 0},       // half of the last unit goes to even
        {"0,00015", ',', ' ', 2},
        {"0,000151", ',', ' ', 2},
        {"12.-", '.', ',', 120000},     // the decimal character with a dash
        {"1'234,5", ',', '\'', 12345000},
        {"1 234,5", ',', '\0', 10000},  // without a thousand character the blank ends the number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseCalcAmountText(QString::fromUtf8(c.text), QLatin1Char(c.decimal),
                                      c.thousand ? QChar(QLatin1Char(c.thousand)) : QChar()),
                  Units(c.units));
    }
    // The last value sits just past the limit: times 10000 it is -9223372036854780000, which is
    // 4192 below the smallest qint64.
    for (const char* huge : {"1e30", "99999999999999999999", "-922337203685478"}) {
        SCOPED_TRACE(huge);
        EXPECT_THROW(ParseCalcAmountText(QString::fromLatin1(huge), QLatin1Char(','), QLatin1Char(' ')),
                     EQelOverflow);
    }
}

TEST(CalcHelpers, FormatCalcAmountText)
{
    // Four decimals are cut to two, so rounding can carry: 9999950 is 999.995 and prints as 1
    // 000,00. The sign depends on the rounded result, as -40 is -0.004 and prints without one.
    // LLONG_MIN has no positive counterpart in qint64, so plain negation would overflow.
    const struct {
        qint64 units;
        char decimal, thousand;
        const char* text;
    } cases[] = {
        {12345678910, ',', ' ', "1 234 567,89"},
        {0, ',', ' ', "0,00"},
        {50, ',', ' ', "0,01"},     // halves away from zero
        {49, ',', ' ', "0,00"},
        {-50, ',', ' ', "-0,01"},
        {-40, ',', ' ', "0,00"},    // no sign on a zero
        {9999950, ',', ' ', "1 000,00"},
        {-12345000, ',', ' ', "-1 234,50"},
        {1000000, ',', ' ', "100,00"},
        {12345000, '.', '.', "1 234.50"},  // equal characters: a blank groups
        {12345678910, ',', '\0', "1234567,89"},
        {12345000, ',', '.', "1.234,50"},
        {LLONG_MIN, ',', ' ', "-922 337 203 685 477,58"},
        {LLONG_MAX, ',', ' ', "922 337 203 685 477,58"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatCalcAmountText(Units(c.units), QLatin1Char(c.decimal),
                                       c.thousand ? QChar(QLatin1Char(c.thousand)) : QChar()),
                  QString::fromUtf8(c.text));
    }
}

TEST(CalcHelpers, FormatTaxId)
{
    // In mode 10 "AB12CD34EF56" has twelve characters, so AB stays and only the digits 123456
    // follow, while the short "1234B" keeps its last letter. Modes 1 and 2 keep digits alone and
    // group them 3-3-2-2 and 3-2-2-3, with a dash only where another digit follows. Mode 0 removes
    // dashes and trims the ends but leaves an inner blank.
    const struct {
        const char* text;
        int mode;
        const char* result;
    } cases[] = {
        {"pl1234567890", 10, "PL1234567890"},
        {"de 123 456 789", 10, "DE123456789"},
        {"AB12CD34EF56", 10, "AB123456"},   // beyond ten characters the letters of the rest go
        {"12-34-ąb", 10, "1234B"},
        {"123-456-78-90", 0, "1234567890"},
        {" \t12-34 x ", 0, "1234 x"},
        {"1234567890", 2, "123-45-67-890"},
        {"1234567890", 1, "123-456-78-90"},
        {"PL 123-45-67-890", 1, "123-456-78-90"},
        {"12345", 1, "123-45"},
        {"123", 2, "123"},
        {"abc", 2, ""},
        {"", 1, ""},
        {"12a-34", 5, "1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " mode " + std::to_string(c.mode));
        EXPECT_EQ(FormatTaxId(QString::fromUtf8(c.text), c.mode), QString::fromUtf8(c.result));
    }
}

TEST(CalcHelpers, BirthDateFromPesel)
{
    // Weights 1, 3, 7, 9, repeated over the first ten digits of 44051401359, sum to 101, so the
    // last digit must be 9 and 8 is refused. Month 27 is July plus 20 for the 2000s. Refused input
    // gives an empty string, and a leading blank is not trimmed away.
    const struct {
        const char* pesel;
        const char* format;
        const char* date;
    } cases[] = {
        {"44051401359", "dd-mm-yyyy", "14-05-1944"},
        {"44051401359", "yyyy/mm/dd", "1944-05-14"},
        {"02270803624", "dd-mm-yyyy", "08-07-2002"},  // the month carries the century
        {"84022900010", "dd-mm-yyyy", "29-02-1984"},
        {"44051401358", "dd-mm-yyyy", ""},            // wrong check digit
        {"4405140135", "dd-mm-yyyy", ""},
        {"4405140135x", "dd-mm-yyyy", ""},
        {" 44051401359", "dd-mm-yyyy", ""},
        {"", "dd-mm-yyyy", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pesel);
        EXPECT_EQ(BirthDateFromPesel(QString::fromLatin1(c.pesel), QString::fromLatin1(c.format)),
                  QString::fromLatin1(c.date));
    }
}

TEST(CalcHelpers, CompareAndRound)
{
    // The tolerance lies between 5e-8 and 2e-7. Beyond it the result is -1 or 1, depending on
    // which argument is larger.
    EXPECT_EQ(CompareFloatEps(1.0L, 1.0L + 5e-8L), 0);
    EXPECT_EQ(CompareFloatEps(1.0L, 1.0L + 2e-7L), -1);
    EXPECT_EQ(CompareFloatEps(2.0L, 1.0L), 1);

    // The last argument is a step: if it is not zero, the result is a multiple of it. The flag set
    // to true cuts towards zero, so -187.9 gives -187 and not -188.
    EXPECT_EQ(RoundCalcValue(nullptr, 0, false, 187.6L, 1), 188.0L);
    EXPECT_EQ(RoundCalcValue(nullptr, 0, true, 187.9L, 1), 187.0L);
    EXPECT_EQ(RoundCalcValue(nullptr, 0, true, -187.9L, 1), -187.0L);
    // With a step of zero the number of decimals decides.
    EXPECT_EQ(RoundCalcValue(nullptr, 2, false, 1.2345L, 0), 1.23L);
    EXPECT_EQ(RoundCalcValue(nullptr, 2, true, 1.239L, 0), 1.23L);
    EXPECT_EQ(RoundCalcValue(nullptr, 0, false, 1234.0L, 10), 1230.0L);
    // The step wins over the decimals: two decimals alone would give 1.23.
    EXPECT_EQ(RoundCalcValue(nullptr, 2, false, 1.2345L, 0.1L), 1.2L);
    // Decimals outside what a field can hold neither wrap round nor pass silently.
    EXPECT_EQ(RoundCalcValue(nullptr, -1, false, 1234.4L, 0), 1234.0L);
    EXPECT_THROW(RoundCalcValue(nullptr, 300, false, 1.5L, 0), EQelOverflow);
}

TEST(CalcHelpers, NumberLists)
{
    TWordDynArray numbers{99};
    // Ranges may run downwards and the result is not sorted: 20 to 17 without 19 gives 20, 18, 17.
    // The old 99 is replaced, not appended to.
    ExpandFieldRanges({{20, 17}, {5, 5}, {1, 3}}, {19, 2}, numbers);
    EXPECT_EQ(numbers, (TWordDynArray{20, 18, 17, 5, 1, 3}));
    // 65535 is the largest 16-bit number. A 16-bit counter stepping past it would wrap to 0, and a
    // loop up to and including the end would never finish.
    ExpandFieldRanges({{65534, 65535}, {0, 0}}, {}, numbers);
    EXPECT_EQ(numbers, (TWordDynArray{65534, 65535, 0}));

    TWordDynArray dst{9};
    int count = -1;
    ExcludeFieldNumbers({5, 6, 7, 8, 6}, {6, 8}, dst, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(dst, (TWordDynArray{5, 7}));  // grown where the caller's array was too short
    dst = {9, 9, 9, 9};
    // An array that is long enough keeps its length and its old tail, so only count tells how many
    // entries are valid.
    ExcludeFieldNumbers({1, 2}, {}, dst, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(dst, (TWordDynArray{1, 2, 9, 9}));

    numbers = {1};
    AppendFieldNumbers(numbers, {3, 2});
    EXPECT_EQ(numbers, (TWordDynArray{1, 3, 2}));

    TChoiceSet set;
    set.set(0).set(5).set(255);
    dst = {7, 7, 7, 7, 7, 7};
    // Each number is looked up after taking off the base: 105, 100 and 355 become 5, 0 and 255 and
    // are dropped. 99 and 356 give -1 and 256, outside the set's range, and stay.
    FilterFieldNumbers(nullptr, {99, 105, 356, 100, 355, 104}, dst, 0, set, 100);
    EXPECT_EQ(dst, (TWordDynArray{99, 356, 104, 7, 7, 7}));  // no zeros with a base

    dst = {7, 7, 7, 7, 7};
    // With base 0 the number itself is looked up, so 5 goes. The slots at index 2 and 3 are
    // cleared, and the 7 at index 4 is left alone.
    FilterFieldNumbers(nullptr, {1, 5, 2}, dst, 3, set, 0);
    EXPECT_EQ(dst, (TWordDynArray{1, 2, 0, 0, 7}));
    dst = {};
    // An empty set drops nothing, and the empty array grows to take all four numbers.
    FilterFieldNumbers(nullptr, {1, 2, 3, 4}, dst, 1, TChoiceSet(), 0);
    EXPECT_EQ(dst, (TWordDynArray{1, 2, 3, 4}));
}
