// The first hand-computed return (see Pit36LReturnsTest.cpp) through the program's batch
// road: load the data text, calculate, write it out, quit. Without a PIT/B in the set the
// business revenue and costs are typed into 23a and 24a.

#include "TestSupport.h"

#include "base/Cp1250.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The program is built beside the test executables: build/<tree>/src/app.
QString ProgramPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../src/app/Tavo2012NG"));
}

QStringList RunBatch(const QString& Fixture, const QStringList& Switches)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/pit36l-batch-XXXXXX"));
    if (!dir.isValid() || !QFile::copy(FixturePath(Fixture), dir.filePath(QStringLiteral("in.txt"))))
        return {QStringLiteral("<no input>")};
    QProcess program;
    program.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    program.setProcessEnvironment(env);
    program.start(ProgramPath(), QStringList{QStringLiteral("DTX=in.txt"), QStringLiteral("DTXOUT=out.txt"),
                                             QStringLiteral("HIDE=1")} + Switches);
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished();
        return {QStringLiteral("<timeout>")};
    }
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
        return {QStringLiteral("<failed> ") + QString::fromUtf8(program.readAllStandardError())};
    QFile out(dir.filePath(QStringLiteral("out.txt")));
    if (!out.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no output>")};
    return Cp1250ToWide(out.readAll()).split(QStringLiteral("\r\n"));
}

TEST(Pit36LBatch, TheBusinessReturnComputedByHand)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramPath())) << ProgramPath().toStdString();
    const QStringList out = RunBatch(QStringLiteral("pit36l/business_return.txt"), {QStringLiteral("CALC=1")});
    ASSERT_TRUE(out.contains(QStringLiteral("ProjectSymbol=PIT36L_8"))) << out.join(QLatin1Char('|')).toStdString();
    for (const char* line : {"23=200000.00", "24=80000.00", "25=120000.00", "1025=120000.00", "34=11000.00",
                             "36=4030.80",  // the IKZE limit for 2012
                             "37=104969.20", "44=104969.20", "45=104969", "46=19944.11", "49=19944.11", "50=2744.64",
                             "53=17199.47", "54=17199", "55=16500.00", "56=699.00", "57=0.00", "66=699.00", "67=0.00"})
        EXPECT_TRUE(out.contains(QLatin1String(line))) << line << "\n" << out.join(QLatin1Char('|')).toStdString();

    // without CALC nothing is computed
    const QStringList asRead = RunBatch(QStringLiteral("pit36l/business_return.txt"), {});
    EXPECT_FALSE(asRead.contains(QStringLiteral("37=104969.20")));
}

} // namespace
