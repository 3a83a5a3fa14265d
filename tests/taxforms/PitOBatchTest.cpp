// The joint PIT-37 with a PIT/O and a PIT/D (PitOReturns.Pit37JointlyWithChildrenOfBothSpousesAndPitDInterest)
// through the program's batch road: the data text holds what the user typed, the written text
// the computed return and attachments.

#include "TaxUnitTestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>


namespace {

TEST(PitOBatch, JointPit37WithChildrenAndPitDInterest)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();
    const QStringList out = RunProgramBatch(QStringLiteral("deductions/joint_pit37.txt"), {QStringLiteral("CALC=1")});
    ExpectLines(WrittenBlock(out, QStringLiteral("ProjectSymbol=PIT37_18")),
                {"95=50439.00", "96=24552.00", "99=8149.75", "103=66841.25", "104=33421", "105=10919.52",
                 "108=4012.49", "109=2006.24", "112=1112.04", "113=741.36", "114=3047.39", "118=3047", "119=8300.00",
                 "121=5253"});
    ExpectLines(WrittenBlock(out, QStringLiteral("alias=PITO_Z1")), {"34=2", "42=1112.04", "43=741.36"});
    ExpectLines(WrittenBlock(out, QStringLiteral("alias=PITD")), {"30=8149.75", "32=8149.75"});
}

} // namespace
