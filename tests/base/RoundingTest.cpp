/*
 * Pins down the results of rounding, currency conversion, tolerant comparison, angles, version
 * strings and integer parsing, mostly at their edges. Digits are a power of ten: -2 keeps
 * hundredths and 2 rounds to hundreds. Table rows carry their input or a label into the failure
 * message, so a new row needs no code of its own.
 */
#include "base/QelError.h"
#include "base/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
struct Case {
    const char* what;
    long double (*fn)(qint8, long double);
    qint8 digits;
    long double x;
    long double expected;
};
}

TEST(Rounding, SixRoutinesAtTheirEdges)
{
    // Halves go away from zero, so -2.5 gives -3, and rounding up also moves away from zero.
    // Rounding up ignores a remainder of 1e-10 but not one of 1e-5: 1.0000001 at -2 is 100.00001
    // hundredths and becomes 1.01.
    const Case cases[] = {
        {"round 1.005 to grosze", RoundToDigits, -2, 1.005L, 1.01L},
        {"round -1.005", RoundToDigits, -2, -1.005L, -1.01L},
        {"round half up", RoundToDigits, 0, 2.5L, 3},
        {"round half down negative", RoundToDigits, 0, -2.5L, -3},
        {"round to hundreds", RoundToDigits, 2, 149.99L, 100},
        {"1234 to hundreds", RoundToDigits, 2, 1234, 1200},
        {"1250 to hundreds", RoundToDigits, 2, 1250, 1300},
        {"trunc negative", TruncToDigits, -2, -1.239L, -1.23L},
        {"trunc to tens", TruncToDigits, 1, 19, 10},
        {"round up tiny remainder", RoundUpToDigits, 0, 2.0000000001L, 2},
        {"round up", RoundUpToDigits, 0, 2.01L, 3},
        {"round up negative", RoundUpToDigits, 0, -2.01L, -3},
        {"round up no pre-rounding", RoundUpToDigits, -2, 1.0000001L, 1.01L},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(double(c.fn(c.digits, c.x)), double(c.expected), 1e-12) << c.what;

    // a double 0.29 lies just below 29 hundredths and is cut
    EXPECT_NEAR(double(TruncToDigits(-2, static_cast<double>(0.29))), 0.28, 1e-12);
    // A unit is a ten-thousandth, so 10000 units are 1.00. The excess of 0.0000001 is far below
    // one unit and does not round up here, although the long double routine gives 1.01 for the
    // same input.
    EXPECT_EQ(RoundUpToDigitsCurr(-2, 1.0000001L), Currency::fromUnits(10000));
    EXPECT_EQ(RoundToDigitsCurr(-2, 1.005L), Currency::fromUnits(10100));
    EXPECT_EQ(TruncToDigitsCurr(0, -7.99L), Currency::fromZloty(-7));
    EXPECT_EQ(RoundToDigitsCurr(0, 85528.49L), Currency::fromZloty(85528));
}

TEST(Rounding, OutOfRangeRaisesInsteadOfWrapping)
{
    EXPECT_THROW(RoundToDigits(0, 1e30L), EQelOverflow);
    // 1e16 itself fits a signed 64-bit integer, but as ten-thousandths it would be 1e20, beyond
    // the limit of about 9.2e18.
    EXPECT_THROW(RoundToDigitsCurr(0, 1e16L), EQelOverflow);
    EXPECT_THROW(TruncToDigits(0, NAN), EQelOverflow);
    EXPECT_THROW(Currency::fromExtended(1e300L), EQelOverflow);
    EXPECT_FALSE(Currency::tryFromExtended(INFINITY).has_value());
    // 0.5 unit goes to 0 and 1.5 units to 2, unlike RoundToDigits, which takes halves away from
    // zero.
    EXPECT_EQ(Currency::fromExtended(0.00005L).units(), 0);  // tie to even
    EXPECT_EQ(Currency::fromExtended(0.00015L).units(), 2);
}

TEST(Rounding, DigitsFromStep)
{
    // With no step, or one finer than the given decimals, the decimals decide. A step between
    // powers of ten goes to the one farther from 1: 0.5 gives -1 and 5 gives 1, the same as 10.
    EXPECT_EQ(GetRoundingDigits(2, 0), -2);
    EXPECT_EQ(GetRoundingDigits(2, 0.0001), -2);
    EXPECT_EQ(GetRoundingDigits(2, 0.01), -2);
    EXPECT_EQ(GetRoundingDigits(2, 0.5), -1);
    EXPECT_EQ(GetRoundingDigits(0, 1), 0);
    EXPECT_EQ(GetRoundingDigits(0, 5), 1);
    EXPECT_EQ(GetRoundingDigits(0, 10), 1);
    EXPECT_EQ(GetRoundingDigits(0, 100), 2);
}

TEST(Rounding, CompareFloatAndAngles)
{
    // A difference within the tolerance counts as equal; beyond it the sign tells the order.
    EXPECT_EQ(CompareFloat(1, 1.0000001L, 1e-6L), 0);
    EXPECT_EQ(CompareFloat(1, 2, 0.5L), -1);
    EXPECT_EQ(CompareFloat(2, 1, 0.5L), 1);
    EXPECT_NEAR(double(NormalizeAngle(-90)), 270, 1e-12);
    EXPECT_NEAR(double(NormalizeAngle(720)), 0, 1e-12);
    EXPECT_NEAR(double(NormalizeAngle(450)), 90, 1e-12);
}

TEST(Rounding, VersionStrings)
{
    // Parts compare as numbers, so 3 comes before 10, and absent parts count as zero. A fifth part
    // is ignored, and -2 reports a malformed string, such as one with no "V_" or with an empty
    // part.
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"V_1.2.3.4", "V_1.2.10", -1},
        {"V_1.2", "V_1.2.0.0", 0},
        {"V_2", "V_1.9.9.9", 1},
        {"1.2", "V_1.2", -2},
        {"V_1.x", "V_1", -2},
        {"V_", "V_1", -2},
        {"V_1.", "V_1", -2},
        {"V_$10", "V_16", 0},
        {"V_1.2.3.4.5", "V_1.2.3.4", 0},
        {"V_32768", "V_1", -1},  // the top bit makes the value negative
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVersionStrings(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected)
            << c.a << " vs " << c.b;
}

TEST(Rounding, ValInteger)
{
    // The code is 0 on success, otherwise the 1-based position where parsing stopped, one past the
    // end if the text ran out. The value keeps the digits read so far without the sign: "-12a"
    // gives 12. In the overflowing row the 19th digit is refused, leaving the first 18.
    const struct {
        const char* text;
        int code;
        qint64 value;
    } cases[] = {
        {"  -42", 0, -42}, {"$1F", 0, 31}, {"0x1f", 0, 31}, {"X10", 0, 16}, {"+7", 0, 7},
        {"12x", 3, 12},    {"-12a", 4, 12}, {"", 1, 0},      {"   ", 4, 0}, {"-", 2, 0},
        {"9223372036854775807", 0, INT64_MAX}, {"-9223372036854775808", 0, INT64_MIN},
        {"9223372036854775808", 19, 922337203685477580},
    };
    for (const auto& c : cases) {
        // No row expects -1, so a call that leaves the value unset fails.
        qint64 v = -1;
        EXPECT_EQ(ValInteger(QString::fromLatin1(c.text), v), c.code) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}
