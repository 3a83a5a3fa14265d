// The hand-computed PIT-38 gain and PIT-39 sale with the housing exemption (see
// Pit38ReturnsTest.cpp) through the program's batch road: load, calculate, write, quit.

#include "TaxUnitTestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(ZGReturnsBatch, Pit38GainAndPit39SaleWithTheHousingExemption)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();

    // income 25 500,60 - 15 100 = 10 400,60; less the 2 000 loss: base 8 401; tax 1 596
    const QStringList pit38 = RunProgramBatch(QStringLiteral("pit38/gain.txt"), {QStringLiteral("CALC=1")});
    ASSERT_TRUE(pit38.contains(QStringLiteral("ProjectSymbol=PIT38_8"))) << pit38.join(QLatin1Char('|')).toStdString();
    ExpectLines(pit38, {"24=25500.60", "25=15100.00", "26=10400.60", "29=8401", "31=1596.19", "34=1596", "43=1596.00"});

    // income 100 000; exempt 100 000 x 60 000 / 300 000 = 20 000; base 80 000; tax 15 200
    const QStringList pit39 = RunProgramBatch(QStringLiteral("pit39/housing_exemption.txt"), {QStringLiteral("CALC=1")});
    ASSERT_TRUE(pit39.contains(QStringLiteral("ProjectSymbol=PIT39_4"))) << pit39.join(QLatin1Char('|')).toStdString();
    ExpectLines(pit39, {"23=100000.00", "25=20000.00", "26=80000", "27=15200.00", "29=15200", "36=15200.00"});

    // two sales, the exempt income worked out sale by sale and typed with 25 locked: taken
    // without a finding (the pooled share would give 55 384,62)
    int status = -1;
    const QStringList sales =
        RunProgramBatch(QStringLiteral("pit39/two_sales_exempt_locked.txt"), {QStringLiteral("CALC=1")}, &status);
    EXPECT_EQ(status, 0) << sales.join(QLatin1Char('|')).toStdString();
    ExpectLines(sales, {"23=120000.00", "25=54000.00", "26=66000", "27=12540.00", "29=12540"});

    // without CALC nothing is computed
    const QStringList asRead = RunProgramBatch(QStringLiteral("pit38/gain.txt"), {});
    EXPECT_FALSE(asRead.contains(QStringLiteral("29=8401")));
}

} // namespace
