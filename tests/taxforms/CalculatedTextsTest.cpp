// Every whole-return data text among the fixtures, calculated through the batch road, is
// written byte for byte as stored in tests/fixtures/calculated/ (the same path below it).
// The engine may get faster; it must not compute anything else. An ID the program makes for
// a document that came without one differs from run to run and is compared as a mark.
//
// After a change that rightly alters a return, regenerate the stored copies and review the
// diff:
//   TAVO_REGENERATE_CALCULATED=1 build/test/tests/taxforms/tavo_taxforms_tests --gtest_filter='CalculatedTexts.*'

#include "TaxUnitTestSupport.h"
#include "TestSupport.h"

#include "base/Cp1250.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The folders of whole-return fixtures, and single ones elsewhere.
const char* const WholeReturnFolders[] = {"deductions", "pit28", "pit36", "pit36l", "pit37", "pit38", "pit39"};
const char* const WholeReturnFiles[] = {"shell/pit37_set.txt"};

QStringList wholeReturnFixtures()
{
    QStringList out;
    for (const char* folder : WholeReturnFolders)
        for (const QString& name : QDir(FixturePath(QLatin1String(folder))).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
            out << QLatin1String(folder) + QLatin1Char('/') + name;
    for (const char* file : WholeReturnFiles)
        out << QLatin1String(file);
    return out;
}

QByteArray calculated(const QString& Fixture)
{
    static const QRegularExpression madeId(QStringLiteral("^((?:ID|MDID\\d*|LDID\\d*)=)\\d+-\\d+\\.\\d+-\\d+$"));
    QStringList lines = RunProgramBatch(Fixture, {QStringLiteral("CALC=1")});
    for (QString& line : lines)
        line.replace(madeId, QStringLiteral("\\1<made at load>"));
    return WideToCp1250(lines.join(QStringLiteral("\r\n")));
}

} // namespace

TEST(CalculatedTexts, EveryWholeReturnIsWrittenAsStored)
{
    const QStringList fixtures = wholeReturnFixtures();
    ASSERT_GE(fixtures.size(), 7);
    const bool regenerate = qEnvironmentVariableIsSet("TAVO_REGENERATE_CALCULATED");
    for (const QString& fixture : fixtures) {
        const QByteArray written = calculated(fixture);
        QFile stored(FixturePath(QStringLiteral("calculated/") + fixture));
        if (regenerate) {
            QDir().mkpath(QFileInfo(stored).absolutePath());
            ASSERT_TRUE(stored.open(QIODevice::WriteOnly) && stored.write(written) == written.size())
                << stored.fileName().toStdString();
            continue;
        }
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << "no stored copy of " << fixture.toStdString()
                                                      << " (see the top of this file to make one)";
        // line by line first, for a readable failure
        const QByteArray expected = stored.readAll();
        EXPECT_EQ(Cp1250ToWide(written).split(QStringLiteral("\r\n")), Cp1250ToWide(expected).split(QStringLiteral("\r\n")))
            << fixture.toStdString();
        EXPECT_TRUE(written == expected) << fixture.toStdString();
    }
}
