// A hand-computed PIT-37 return through the program's batch road: load, calculate, write, quit.

#include "TaxUnitTestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

// Two employments, one lump sum typed as a single employment (a) and the other as a single
// employment with commuting (c): together they are several employments with commuting, whose
// limit is 2 502,56 zł (art. 22 ust. 2 pkt 4), not the single commuting limit of 1 668,72 zł.
//   revenue 60 000; costs 1 335 + 1 668,72 = 3 003,72 cut to 2 502,56; income 57 497,44
//   social contributions 8 226 (13,71 % of 60 000): base 49 271,44, rounded 49 271
//   tax 18 % x 49 271 - 556,02 = 8 312,76; health 4 012,49 (7,75 % of 51 774): 4 300,27
//   due 4 300; advances 5 000: overpayment 700
TEST(Pit37Batch, TwoEmploymentsGetTheLimitOfSeveral)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();
    const QStringList out = RunProgramBatch(QStringLiteral("pit37/two_employments.txt"), {QStringLiteral("CALC=1")});
    ASSERT_TRUE(out.contains(QStringLiteral("ProjectSymbol=PIT37_18"))) << out.join(QLatin1Char('|')).toStdString();
    ExpectLines(out, {"438=1335.00", "440=1668.72", "38=2502.56", "39=57497.44", "62=57497.44", "91=8226.00",
                      "95=49271.44", "103=49271.44", "104=49271", "105=8312.76", "108=4012.49", "114=4300.27",
                      "118=4300", "119=5000.00", "120=0", "121=700"});
}
