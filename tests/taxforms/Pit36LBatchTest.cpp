// The first hand-computed return (see Pit36LReturnsTest.cpp) through the program's batch
// road: load the data text, calculate, write it out, quit. Without a PIT/B in the set the
// business revenue and costs are typed into 23a and 24a.

#include "TaxUnitTestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(Pit36LBatch, TheBusinessReturnComputedByHand)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();
    const QStringList out = RunProgramBatch(QStringLiteral("pit36l/business_return.txt"), {QStringLiteral("CALC=1")});
    ASSERT_TRUE(out.contains(QStringLiteral("ProjectSymbol=PIT36L_8"))) << out.join(QLatin1Char('|')).toStdString();
    for (const char* line : {"23=200000.00", "24=80000.00", "25=120000.00", "1025=120000.00", "34=11000.00",
                             "36=4030.80",  // the IKZE limit for 2012
                             "37=104969.20", "44=104969.20", "45=104969", "46=19944.11", "49=19944.11", "50=2744.64",
                             "53=17199.47", "54=17199", "55=16500.00", "56=699.00", "57=0.00", "66=699.00", "67=0.00"})
        EXPECT_TRUE(out.contains(QLatin1String(line))) << line << "\n" << out.join(QLatin1Char('|')).toStdString();

    // without CALC nothing is computed
    const QStringList asRead = RunProgramBatch(QStringLiteral("pit36l/business_return.txt"), {});
    EXPECT_FALSE(asRead.contains(QStringLiteral("37=104969.20")));
}

} // namespace
