// The amount the rules compute with: a sum, difference or negation beyond the range of an
// amount raises EQelOverflow instead of wrapping round.

#include "base/QelError.h"
#include "taxforms/TaxAmount.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TAmount Units(qint64 Units)
{
    return Currency::fromUnits(Units);
}

constexpr qint64 Max = std::numeric_limits<qint64>::max();
constexpr qint64 Min = std::numeric_limits<qint64>::min();

TEST(TaxAmount, ArithmeticWithinTheRange)
{
    EXPECT_EQ(Currency(Units(12345) + Units(-345)).units(), 12000);
    EXPECT_EQ(Currency(Units(12345) - Units(12346)).units(), -1);
    EXPECT_EQ(Currency(-Units(Max)).units(), -Max);
    EXPECT_EQ(Currency(Units(Max - 1) + Units(1)).units(), Max);
    EXPECT_EQ(Currency(Units(Min + 1) - Units(1)).units(), Min);
    TAmount total = Units(Max - 10);
    total += Units(10);
    EXPECT_EQ(Currency(total).units(), Max);
}

TEST(TaxAmount, ArithmeticBeyondTheRangeRaisesAnOverflow)
{
    EXPECT_THROW(Units(Max) + Units(1), EQelOverflow);
    EXPECT_THROW(Units(Min) + Units(-1), EQelOverflow);
    EXPECT_THROW(Units(Min) - Units(1), EQelOverflow);
    EXPECT_THROW(Units(Max) - Units(-1), EQelOverflow);
    EXPECT_THROW(-Units(Min), EQelOverflow);
    TAmount total = Units(Max);
    EXPECT_THROW(total += Units(1), EQelOverflow);
    EXPECT_EQ(Currency(total).units(), Max);  // left as it was
}

} // namespace
