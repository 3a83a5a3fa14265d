// Drawing corrections: the corrections file found by the project's file name only, the document's
// corrections for the sections the file lacks, and the corrections offered for the layers printed.

#include "printing/gui/frame/PrintCorrections.h"

#include "base/Cp1250.h"
#include "base/QelClasses.h"
#include "formmodel/definitions/FormulLayers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void Write(const QString& Path, const QString& Text)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(WideToCp1250(Text));
}

TEST(PrintCorrections, TheFileBeatsTheDocumentWhichAddsWhatTheFileLacks)
{
    QTemporaryDir defs, program;
    Write(QDir(defs.path()).filePath(QStringLiteral("PIT37_18.KVDCor")),
          QStringLiteral("[KOR1]\r\nnazwa=KOR1\r\ncaption=Z pliku\r\nIdLayers=2\r\n"));
    const QStringList document{"[kor1]", "caption=Z dokumentu", "[KOR2]", "caption=Tylko w dokumencie", "IdLayers=1,2"};
    // a Windows path of the sender's machine: only the name counts
    TLayersCorrects corrects;
    corrects.SetStrings(LoadCorrectionsText(QStringLiteral("C:\\Program Files\\X\\PIT37_18.KVD2"),
                                            {defs.path(), program.path()}, document));
    ASSERT_EQ(corrects.Count(), 2);
    EXPECT_EQ(corrects.GetCaption(0), QStringLiteral("Z pliku"));
    EXPECT_EQ(corrects.GetCaption(1), QStringLiteral("Tylko w dokumencie"));

    // without a file the document's corrections alone
    TLayersCorrects only;
    only.SetStrings(LoadCorrectionsText(QStringLiteral("PITX.KVD2"), {defs.path()}, document));
    EXPECT_EQ(only.Count(), 2);
    EXPECT_EQ(only.GetCaption(0), QStringLiteral("Z dokumentu"));
}

// A corrections file is read as every text file of the program: code page 1250, or UTF-8
// with or without the mark (what an editor of this system writes).
TEST(PrintCorrections, TheFileIsReadInTheEncodingItWasWrittenIn)
{
    QTemporaryDir defs;
    const QString file = QDir(defs.path()).filePath(QStringLiteral("PIT37_18.KVDCor"));
    const QString text = QStringLiteral("[KOR1]\r\ncaption=Przesunięcie w Łodzi\r\n");
    for (const QByteArray& bytes : {WideToCp1250(text), text.toUtf8(), "\xEF\xBB\xBF" + text.toUtf8()}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        TLayersCorrects corrects;
        corrects.SetStrings(LoadCorrectionsText(QStringLiteral("PIT37_18.KVD2"), {defs.path()}, {}));
        ASSERT_EQ(corrects.Count(), 1);
        EXPECT_EQ(corrects.GetCaption(0), QStringLiteral("Przesunięcie w Łodzi"));
    }
}

TEST(PrintCorrections, APathInTheDocumentReadsNothingOutside)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("defs"));
    QDir(root.path()).mkpath(QStringLiteral("elsewhere"));
    Write(root.filePath(QStringLiteral("elsewhere/SECRET.KVDCor")), QStringLiteral("[KOR9]\r\ncaption=obcy\r\n"));
    const QString defs = root.filePath(QStringLiteral("defs"));
    for (const QString& project : {root.filePath(QStringLiteral("elsewhere/SECRET.KVD2")), QStringLiteral("../elsewhere/SECRET.KVD2"),
                                   QStringLiteral("..\\elsewhere\\SECRET.KVD2"), QStringLiteral(".."), QString()}) {
        SCOPED_TRACE(project.toStdString());
        EXPECT_EQ(FindCorrectionsFile(project, {defs}), QString());
        EXPECT_EQ(LoadCorrectionsText(project, {defs}, {}), QStringList());
    }
    // the same name inside the definitions folder is found
    Write(QDir(defs).filePath(QStringLiteral("secret.kvdcor")), QStringLiteral("[KOR1]\r\n"));
    EXPECT_FALSE(FindCorrectionsFile(root.filePath(QStringLiteral("elsewhere/SECRET.KVD2")), {defs}).isEmpty());
}

TEST(PrintCorrections, OfferedWhenTheirLayersHoldEveryActiveLayer)
{
    TLayersCorrects corrects;
    corrects.SetStrings({"[A]", "IdLayers=2", "[B]", "IdLayers=1,2,3", "[C]", "IdLayers=x", "[D]", "IdLayers=3"});
    struct Case {
        QVector<int> active;
        QVector<int> offered;
    };
    for (const Case& c : {Case{{2}, {0, 1}}, Case{{1, 2}, {1}}, Case{{3}, {1, 3}}, Case{{4}, {}}, Case{{}, {0, 1, 3}}}) {
        TIntegerList active;
        for (int l : c.active)
            active.Add(l);
        EXPECT_EQ(OfferedCorrections(corrects, active), c.offered);
    }
}

}  // namespace
