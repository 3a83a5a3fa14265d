// The real program on the batch road: load a set's data text, calculate, write it out, quit.
// The fixture quotes its amounts ("45000,50"): a field value is a comma list.

#include "TestSupport.h"

#include "base/Cp1250.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString errors;
};

ProgramRun runProgram(const QStringList& Arguments, const QString& WorkingDir)
{
    QProcess program;
    program.setWorkingDirectory(WorkingDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A hidden run must not need a display.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TAVO_PROGRAM), Arguments);
    ProgramRun run;
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    run.errors = QString::fromUtf8(program.readAllStandardError());
    return run;
}

QStringList readLines(const QString& Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    return Cp1250ToWide(f.readAll()).split(QStringLiteral("\r\n"));
}

class ProgramBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("shell/pit37_set.txt")), dir.filePath(QStringLiteral("in.txt"))));
    }
    QTemporaryDir dir{TestRootDir() + QStringLiteral("/program-XXXXXX")};
};

} // namespace

TEST_F(ProgramBatch, LoadsCalculatesAndWritesTheSet)
{
    // Plain names are found in the working directory.
    const ProgramRun run = runProgram({"DTX=in.txt", "CALC=1", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QStringList out = readLines(dir.filePath(QStringLiteral("out.txt")));
    ASSERT_GE(out.size(), 4);
    EXPECT_EQ(out[0], QStringLiteral("[BEGINDATA]"));
    EXPECT_TRUE(out.contains(QStringLiteral("ProjectSymbol=PIT37_18")));
    EXPECT_TRUE(out.contains(QStringLiteral("DedicationId=TAVO2012NG_2_0")));
    EXPECT_TRUE(out.contains(QStringLiteral("SysValues=1")));
    EXPECT_TRUE(out.contains(QStringLiteral("1=1234563218")));
    EXPECT_TRUE(out.contains(QStringLiteral("37=45000.50")));
    EXPECT_EQ(out.filter(QStringLiteral("[ENDDATA]")).size(), 1);
    // Calculated by the PIT-37 unit: income less costs, the loss that is none, the totals.
    EXPECT_TRUE(out.contains(QStringLiteral("39=43665.50")));
    EXPECT_TRUE(out.contains(QStringLiteral("40=0.00")));
    EXPECT_TRUE(out.contains(QStringLiteral("60=45000.50")));
    EXPECT_TRUE(out.contains(QStringLiteral("62=43665.50")));
}

TEST_F(ProgramBatch, WithoutCalcTheSetIsWrittenAsRead)
{
    const ProgramRun run = runProgram({"DTX=in.txt", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QStringList out = readLines(dir.filePath(QStringLiteral("out.txt")));
    EXPECT_TRUE(out.contains(QStringLiteral("37=45000.50")));
    EXPECT_TRUE(out.contains(QStringLiteral("39=0.00")));
    EXPECT_TRUE(out.contains(QStringLiteral("40=3850.00")));
}

TEST_F(ProgramBatch, AFailedStepEndsWithAnErrorStatus)
{
    ProgramRun run = runProgram({"DTX=missing.txt", "DTXOUT=out.txt", "HIDE=1"}, dir.path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Nie znalazłem pliku: ") + dir.filePath(QStringLiteral("missing.txt"))))
        << run.errors.toStdString();

    const QString out = dir.filePath(QStringLiteral("no/such/folder/out.txt"));
    run = runProgram({"DTX=in.txt", "DTXOUT=" + out, "HIDE=1"}, dir.path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Wystąpił błąd w zapisie pliku: %1 .").arg(out)))
        << run.errors.toStdString();
}
