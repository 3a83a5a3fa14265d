#include "TestSupport.h"

#include "../base/TestFileLayer.h"
#include "base/ApliParams.h"
#include "base/QelError.h"
#include "shell/core/BatchText.h"
#include "shell/core/DeclarationFile.h"
#include "formmodel/FormulDocs.h"
#include "shell/core/FormulUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeBytes(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

QByteArray readBytes(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(DeclarationFile, BlockHeaderAndItsReading)
{
    const QStringList first = DeclarationBlockHeader(true, {QStringLiteral("PIT37_18"), QStringLiteral("PITO_18A")},
                                                     QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18.KVDDef"));
    const QString dedication = GetDedicationName();
    EXPECT_TRUE(dedication.endsWith(QStringLiteral(" wersja późniejsza od 1.0.0.0")));
    EXPECT_EQ(first, QStringList({"[FileInfo]", "UseSymbols=PIT37_18,PITO_18A", "[Files]", "ProjectSymbol=PIT37_18",
                                  "ProjectFileName=PIT37_18.KVDDef", "DedicationId=TAVO2012NG_2_0",
                                  "DedicationName=" + dedication}));
    const QStringList second = DeclarationBlockHeader(false, {}, QStringLiteral("PITO_18A"), QString());
    EXPECT_EQ(second.first(), QStringLiteral("[Files]"));
    EXPECT_EQ(second.size(), 5);

    // Only the header counts: the same names further down (in the data text) are no header.
    QStringList lines = second;
    lines << "[PARAM]" << "ID=77" << "[FormulData]" << "ProjectSymbol=X" << "DedicationId=XYZ";
    const TDeclarationBlockInfo info = ReadDeclarationBlockInfo(lines);
    EXPECT_TRUE(info.HasProjectSymbol);
    EXPECT_EQ(info.ProjectSymbol, QStringLiteral("PITO_18A"));
    EXPECT_EQ(info.DedicationId, QStringLiteral("TAVO2012NG_2_0"));
    EXPECT_EQ(DeclarationBlockDocumentId(lines), QStringLiteral("77"));
    EXPECT_FALSE(ReadDeclarationBlockInfo({"[FormulData]", "ProjectSymbol=X"}).HasProjectSymbol);
    EXPECT_EQ(ReadDeclarationBlockInfo({"[BEGINDATA]", "[Files]", "projectsymbol=PIT37_18"}).ProjectSymbol,
              QStringLiteral("PIT37_18"));
}

TEST(DeclarationFile, AcceptedDedications)
{
    for (const char* id : {"TAVO2012NG", "TAVO2012NG_2_0", "tavo2012ng_2_0"})
        EXPECT_TRUE(IsAcceptedDedicationId(QString::fromLatin1(id))) << id;
    for (const char* id : {"TAVO2011NG", "XYZ", "", "TAVO2012NG_2"})
        EXPECT_FALSE(IsAcceptedDedicationId(QString::fromLatin1(id))) << id;
}

TEST(DeclarationFile, ProjectIsLookedUpByItsNameOnly)
{
    QTemporaryDir defs(TestRootDir() + QStringLiteral("/defs-XXXXXX"));
    QTemporaryDir elsewhere(TestRootDir() + QStringLiteral("/other-XXXXXX"));
    writeBytes(defs.path() + QStringLiteral("/PIT37_18.KVDDef"), "x");
    writeBytes(elsewhere.path() + QStringLiteral("/Evil.KVDDef"), "x");
    const QStringList folders{QString(), defs.path()};

    // Written on Windows, upper-cased by the reader: found by name in any letter case.
    EXPECT_EQ(FindDeclarationProjectFile(QStringLiteral("C:\\PROGRAM\\PIT37_18.KVDDEF"), folders),
              defs.path() + QStringLiteral("/PIT37_18.KVDDef"));
    EXPECT_EQ(FindDeclarationProjectFile(QStringLiteral("../../x/PIT37_18.kvddef"), folders),
              defs.path() + QStringLiteral("/PIT37_18.KVDDef"));
    // A path of the file's own choosing is never followed.
    EXPECT_EQ(FindDeclarationProjectFile(elsewhere.path() + QStringLiteral("/Evil.KVDDef"), folders), QString());
    for (const char* name : {"", "..", ".", "dir/", "C:\\"})
        EXPECT_EQ(FindDeclarationProjectFile(QString::fromLatin1(name), {defs.path() + QStringLiteral("/sub")}), QString())
            << name;
}

TEST(BatchText, ReadsCodePage1250LinesAndRejectsWhatIsNoFile)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/batch-XXXXXX"));
    const QString file = dir.path() + QStringLiteral("/in.txt");
    writeBytes(file, QByteArray("[BEGINDATA]\r\n1=\xA3\xF3\x64\x9F\r\n\r\n[ENDDATA]\n"));
    QStringList lines;
    ASSERT_TRUE(ReadBatchText(file, lines));
    EXPECT_EQ(lines, QStringList({"[BEGINDATA]", "1=Łódź", "", "[ENDDATA]"}));
    EXPECT_FALSE(ReadBatchText(dir.path(), lines));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(ReadBatchText(dir.path() + QStringLiteral("/missing.txt"), lines));
    EXPECT_FALSE(ReadBatchText(QString(), lines));

    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(ResolveBatchFileName(QStringLiteral("in.txt")), file);
    EXPECT_EQ(ResolveBatchFileName(QStringLiteral("/tmp/x.txt")), QStringLiteral("/tmp/x.txt"));
    QDir::setCurrent(cwd);
}

TEST(BatchText, WritingNeverLeavesAHalfFile)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/batchout-XXXXXX"));
    const QString file = dir.path() + QStringLiteral("/out.txt");
    WriteBatchText(file, {QStringLiteral("[BEGINDATA]"), QStringLiteral("1=Łódź")});
    EXPECT_EQ(readBytes(file), QByteArray("[BEGINDATA]\r\n1=\xA3\xF3\x64\x9F\r\n"));

    EXPECT_THROW(WriteBatchText(file, {QStringLiteral("1=日本")}), EQelError);
    EXPECT_THROW(WriteBatchText(dir.path() + QStringLiteral("/no/such/out.txt"), {QStringLiteral("x")}), EQelError);
    {
        auto layer = std::make_unique<TestFileLayer>();
        layer->writeBudget = 5; // the disk fills up half-way
        auto previous = InstallFileLayer(std::move(layer));
        EXPECT_THROW(WriteBatchText(file, {QStringLiteral("a long line that does not fit")}), EQelError);
        InstallFileLayer(std::move(previous));
    }
    EXPECT_EQ(readBytes(file), QByteArray("[BEGINDATA]\r\n1=\xA3\xF3\x64\x9F\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"out.txt"}));
}

TEST(FormulUtils, DocumentsFolderFromTheUserOrTheMachine)
{
    TApliParams* settings = ApliParams();
    const QString user = TestRootDir() + QStringLiteral("/docs-user");
    const QString machine = TestRootDir() + QStringLiteral("/docs-machine");
    settings->SetSectionValue(QStringLiteral("Folders"), QStringLiteral("DocumentsDir_def"), machine);

    ClearFormulFolderCache();
    EXPECT_EQ(GetDocumentsDir(true), machine + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(machine).isDir());
    settings->SetSectionValue(QStringLiteral("UserFolders"), QStringLiteral("DocumentsDir_def"), user);
    EXPECT_EQ(GetDocumentsDir(false), machine + QLatin1Char('/')) << "cached";
    ClearFormulFolderCache();
    EXPECT_EQ(GetDocumentsDir(false), user + QLatin1Char('/'));

    // A folder that cannot be made gives an empty name.
    writeBytes(TestRootDir() + QStringLiteral("/plainfile"), "x");
    settings->SetSectionValue(QStringLiteral("UserFolders"), QStringLiteral("DocumentsDir_def"),
                              TestRootDir() + QStringLiteral("/plainfile/docs"));
    ClearFormulFolderCache();
    EXPECT_EQ(GetDocumentsDir(true), QString());
    settings->DeleteSectionKey(QStringLiteral("UserFolders"), QStringLiteral("DocumentsDir_def"));
    settings->DeleteSectionKey(QStringLiteral("Folders"), QStringLiteral("DocumentsDir_def"));
    ClearFormulFolderCache();
}
