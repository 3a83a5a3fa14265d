#include "declarations/TaxpayerIndex.h"

#include "../base/PipeWatch.h"
#include "../base/TestFileLayer.h"
#include "TestSupport.h"
#include "base/Cp1250.h"
#include "base/QelIni.h"
#include "base/ZQF.h"
#include "formmodel/document/DataText.h"
#include "sets/DeclarationFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <utility>

#include <fcntl.h>

#include <sys/stat.h>

namespace {

struct TBlock {
    QString Symbol;
    QStringList Fields; // "number=value" lines as the data text writes them
};

// A declaration file laid out as the document frame saves it: one entry per document, the
// block header, the document parameters and the field lines.
void writeDeclaration(const QString& Path, const std::vector<TBlock>& Blocks)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QStringList symbols;
    for (const TBlock& b : Blocks)
        symbols << b.Symbol;
    TZQFFile file(Path, true);
    file.Rewrite();
    for (size_t i = 0; i < Blocks.size(); ++i) {
        QStringList lines = DeclarationBlockHeader(i == 0, symbols, Blocks[i].Symbol, Blocks[i].Symbol + ".qfd");
        lines << QStringLiteral("[PARAM]") << QStringLiteral("ID=%1").arg(i + 1) << QStringLiteral("[FormulData]");
        lines << Blocks[i].Fields;
        QString entry;
        file.AddStrings(&lines, true, QString(), false, entry);
    }
    file.Flush();
}

QString quoted(const QString& Value)
{
    return DataTextCommaText({Value});
}

QByteArray readBytes(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

const TBlock kJoint{QStringLiteral("PIT37_18"),
                    {QStringLiteral("1=") + quoted(QStringLiteral("111-111-11-11")), QStringLiteral("11=KOWALSKI"),
                     QStringLiteral("12=JAN,NC=1"), QStringLiteral("2=2222222222"),
                     QStringLiteral("24=KOWALSKA-NOWAK"), QStringLiteral("25=") + quoted(QStringLiteral("ANNA MARIA"))}};
const TBlock kAttachment{QStringLiteral("PITO_18"), {QStringLiteral("1=9999999999"), QStringLiteral("7=OBCY")}};

struct TaxpayerIndexTest : ::testing::Test {
    QTemporaryDir root{TestRootDir() + QStringLiteral("/index-XXXXXX")};
    QString docs = root.path() + QStringLiteral("/Dokumenty/");
    QString indexPath = docs + QStringLiteral("TAVO2012NG.index");

    void TearDown() override { FreeIniCache(); }

    QString file(const QString& Name) const { return docs + Name; }

    // One folder with every kind of file the rebuild meets.
    void writeFolder()
    {
        writeDeclaration(file(QStringLiteral("Kowalscy 2012.TAVO2012NG")), {kJoint, kAttachment});
        writeDeclaration(file(QStringLiteral("sub/Nowak.TAVO2012NG")),
                         {{QStringLiteral("PIT38_8"),
                           {QStringLiteral("1=3333333333"), QStringLiteral("7=NOWAK"), QStringLiteral("8=PIOTR")}}});
        writeDeclaration(file(QStringLiteral("a=b/x=y.tavo2012ng")),
                         {{QStringLiteral("PIT39_4"),
                           {QStringLiteral("1=4444444444"), QStringLiteral("7=ŻÓŁW"), QStringLiteral("8=ŁUKASZ")}}});
        writeDeclaration(file(QStringLiteral("zalacznik.TAVO2012NG")), {kAttachment});
        writeDeclaration(file(QStringLiteral("pusty.TAVO2012NG")), {{QStringLiteral("PIT37_18"), {}}});
        QFile junk(file(QStringLiteral("smieci.TAVO2012NG")));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("to nie jest plik zeznania\r\n");
        junk.close();

        // The second entry's compressed payload is spoilt: the first still counts.
        const QString damaged = file(QStringLiteral("uszkodzony.TAVO2012NG"));
        writeDeclaration(damaged, {{QStringLiteral("PIT38_8"),
                                    {QStringLiteral("1=5555555555"), QStringLiteral("7=ZIELIŃSKI"), QStringLiteral("8=ADAM")}},
                                   {QStringLiteral("PIT39_4"),
                                    {QStringLiteral("1=6666666666"), QStringLiteral("7=UTRACONY"), QStringLiteral("8=JAN")}}});
        QByteArray bytes = readBytes(damaged);
        const qsizetype second = bytes.indexOf("\xFE\xFE\xFE", bytes.indexOf("\xFE\xFE\xFE") + 3);
        const qsizetype payload = bytes.indexOf('\n', second) + 1;
        ASSERT_GT(payload, 0);
        for (qsizetype i = payload + 2; i < payload + 40; ++i)
            bytes[i] = char(0xA5);
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
};

TEST(TaxpayerIndexNames, NameCaseRelativePathsAndYears)
{
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"KOWALSKA-NOWAK", "Kowalska-Nowak"}, {"ŻÓŁW łukasz", "Żółw Łukasz"}, {"jan  ŚWIĘTY", "Jan  Święty"},
        {"", ""},                             {"O'NEIL", "O'neil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameCase(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;

    EXPECT_EQ(IndexRelativePath(QStringLiteral("/d/docs/"), QStringLiteral("/d/docs/sub/a.x")), QStringLiteral("sub/a.x"));
    EXPECT_EQ(IndexRelativePath(QStringLiteral("/d/docs"), QStringLiteral("/d/inne/a.x")), QStringLiteral("../inne/a.x"));
    EXPECT_EQ(IndexRelativePath(QStringLiteral("/d/docs/"), QStringLiteral("/x/a.x")), QStringLiteral("../../x/a.x"));
    EXPECT_EQ(IndexFileName(QStringLiteral("/d/docs"), IndexKeyOfYear(0)), QStringLiteral("/d/docs/TAVO2012NG.index"));
    EXPECT_EQ(DataExtOfYear(2011), QStringLiteral(".TAVO2011NG"));
    EXPECT_TRUE(IndexKeyOfYear(2013).isEmpty());
    EXPECT_TRUE(IndexKeyOfYear(2006).isEmpty());
}

TEST(TaxpayerIndexNames, SearchRules)
{
    const QString line = QStringLiteral("1_KOWALSKA-NOWAK_\"ANNA MARIA\"=Kowalska-Nowak Anna Maria 1");
    EXPECT_TRUE(IndexLineMatches(line, QString()));
    EXPECT_TRUE(IndexLineMatches(line, QStringLiteral("ANNAMARIA")));   // blanks and quotes left out of the line
    EXPECT_FALSE(IndexLineMatches(line, QStringLiteral("ANNA MARIA"))); // but not of the search text
    EXPECT_TRUE(IndexLineMatches(QStringLiteral("k=Żółw"), UpperCasePL(QStringLiteral("żół"))));
    EXPECT_EQ(IndexLineDisplay(QStringLiteral("aţb/x.T=xţy")), QStringLiteral("x=y"));
}

TEST_F(TaxpayerIndexTest, RebuildWritesTheIndexByteForByte)
{
    writeFolder();
    int steps = 0;
    QStringList searched;
    const TIndexRebuild result = RebuildIndex(docs, 2012, true, [&](const QString& Name) {
        if (Name.endsWith(QLatin1Char('/')))
            searched << Name;
        else
            ++steps;
        return false;
    });
    EXPECT_FALSE(result.Stopped);
    EXPECT_TRUE(result.Written);
    EXPECT_EQ(steps, 7);
    searched.sort();
    EXPECT_EQ(searched, (QStringList{docs, file(QStringLiteral("a=b/")), file(QStringLiteral("sub/"))}));

    const QString t = QString(IndexEqualsMark);
    const QString expected =
        QStringLiteral("[podatnicy]\r\n"
                       "111-111-11-11_KOWALSKI_JAN=Kowalski Jan 111-111-11-11\r\n"
                       "2222222222_KOWALSKA-NOWAK_ANNA MARIA=Kowalska-Nowak Anna Maria 2222222222\r\n"
                       "4444444444_ŻÓŁW_ŁUKASZ=Żółw Łukasz 4444444444\r\n"
                       "?=- Nieznany podatnik -\r\n"
                       "3333333333_NOWAK_PIOTR=Nowak Piotr 3333333333\r\n"
                       "5555555555_ZIELIŃSKI_ADAM=Zieliński Adam 5555555555\r\n"
                       "\r\n"
                       "[formul_111-111-11-11_KOWALSKI_JAN]\r\nKowalscy 2012.TAVO2012NG=Kowalscy 2012\r\n\r\n"
                       "[formul_2222222222_KOWALSKA-NOWAK_ANNA MARIA]\r\nKowalscy 2012.TAVO2012NG=Kowalscy 2012\r\n\r\n"
                       "[formul_4444444444_ŻÓŁW_ŁUKASZ]\r\na%1b/x%1y.tavo2012ng=x%1y\r\n\r\n"
                       "[formul_?]\r\npusty.TAVO2012NG=pusty\r\n\r\n"
                       "[formul_3333333333_NOWAK_PIOTR]\r\nsub/Nowak.TAVO2012NG=Nowak\r\n\r\n"
                       "[formul_5555555555_ZIELIŃSKI_ADAM]\r\nuszkodzony.TAVO2012NG=uszkodzony\r\n\r\n"
                       "[param]\r\nver=1\r\n\r\n")
            .arg(t);
    const QByteArray bytes = readBytes(indexPath);
    EXPECT_EQ(bytes, WideToCp1250(expected));
    EXPECT_TRUE(bytes.contains("a\xFE"
                               "b/x\xFEy"));

    // A rebuild without clearing over an index that is complete changes nothing.
    FreeIniCache();
    RebuildIndex(docs, 2012, false);
    EXPECT_EQ(readBytes(indexPath), bytes);
}

// The index lists the names, identifiers and files of the user's returns: it is the user's alone
// (0600), as the saves keep such data, and one that others could read is closed at its next
// write. A folder reached twice (a link to a folder of its own) is read once.
TEST_F(TaxpayerIndexTest, TheIndexIsTheUsersAloneAndEachFolderIsReadOnce)
{
    writeFolder();
    ASSERT_TRUE(QFile::link(QStringLiteral("sub"), file(QStringLiteral("znowu"))));
    int steps = 0;
    const TIndexRebuild result = RebuildIndex(docs, 2012, true, [&](const QString& Name) {
        steps += Name.endsWith(QLatin1Char('/')) ? 0 : 1;
        return false;
    });
    EXPECT_TRUE(result.Written);
    EXPECT_EQ(steps, 7);
    const auto mode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(indexPath).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode(), 0600);
    const QByteArray bytes = readBytes(indexPath);
    ASSERT_EQ(::chmod(QFile::encodeName(indexPath).constData(), 0644), 0);
    FreeIniCache();
    RebuildIndex(docs, 2012, true);
    EXPECT_EQ(mode(), 0600);
    EXPECT_EQ(readBytes(indexPath), bytes);
    ASSERT_EQ(::chmod(QFile::encodeName(indexPath).constData(), 0644), 0);
    writeDeclaration(file(QStringLiteral("nowy.TAVO2012NG")), {kJoint});
    ASSERT_TRUE(UpdateIndexForFile(docs, file(QStringLiteral("nowy.TAVO2012NG")), QStringLiteral("TAVO2012NG")));
    EXPECT_EQ(mode(), 0600);
}

// An index that another user left in a shared folder (everybody's and sticky, so that the user
// cannot replace it) lists what he likes: the user's own taxpayer with a path he chose, his own
// taxpayers. It is neither read nor trusted: nothing of it is shown, no update or removal keeps a
// line of it or replaces it (root could), and a rebuild says why it could not be written and
// gives what it found in the folder itself, in memory. Once his file is gone, the user's own
// index is written again. The owner is the test layer's answer, or real when the test may give
// the file away (as root).
TEST_F(TaxpayerIndexTest, AnotherUsersIndexIsNeitherReadNorTrusted)
{
    const QString key = QStringLiteral("TAVO2012NG");
    const QString kowalski = QStringLiteral("111-111-11-11_KOWALSKI_JAN");
    const QByteArray his = WideToCp1250(QStringLiteral(
        "[podatnicy]\r\n111-111-11-11_KOWALSKI_JAN=Kowalski Jan 111-111-11-11\r\n9999999999_OBCY_OBCY=Obcy Obcy 9999999999\r\n\r\n"
        "[formul_111-111-11-11_KOWALSKI_JAN]\r\n../home/tajne.TAVO2012NG=Kowalscy 2012\r\n\r\n"
        "[formul_9999999999_OBCY_OBCY]\r\n../home/tajne.TAVO2012NG=obcy\r\n\r\n[param]\r\nver=1\r\n\r\n"));
    for (const bool real : {false, true}) {
        SCOPED_TRACE(real ? "real owner" : "reported owner");
        if (real && ::geteuid() != 0) {
            std::cout << "a real second user needs the superuser: left out\n";
            continue;
        }
        FreeIniCache();
        const QString place = QFileInfo(root.path()).canonicalFilePath() + (real ? QStringLiteral("/r") : QStringLiteral("/z"));
        const QString shared = place + QStringLiteral("/wspolny/"), index = IndexFileName(shared, key);
        const QString joint = shared + QStringLiteral("Kowalscy 2012.TAVO2012NG");
        writeDeclaration(joint, {kJoint});
        writeDeclaration(place + QStringLiteral("/home/tajne.TAVO2012NG"), {kJoint});
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        ASSERT_TRUE(WriteFileBytes(index, his));
        ASSERT_EQ(::chmod(QFile::encodeName(index).constData(), 0666), 0);
        const uid_t other = ::geteuid() + 4242;
        std::optional<FileLayerGuard> layer;
        if (real) {
            ASSERT_EQ(::chown(QFile::encodeName(index).constData(), other, other), 0);
        } else {
            layer.emplace();
            (*layer)->owners[index] = other;
        }
        const auto untouched = [&] {
            struct stat st {};
            return readBytes(index) == his && ::stat(QFile::encodeName(index).constData(), &st) == 0
                   && (!real || st.st_uid == other);
        };

        const TIndexTaxpayers shown = ReadIndexTaxpayers(shared, key);
        EXPECT_EQ(shown.Lines, QStringList());
        EXPECT_EQ(shown.Version, 0);
        EXPECT_EQ(ReadIndexFiles(shared, key, kowalski), QStringList());

        const TIndexRebuild rebuild = RebuildIndex(shared, 2012, false);
        EXPECT_FALSE(rebuild.Written);
        EXPECT_EQ(rebuild.FilesRead, 1);
        EXPECT_EQ(rebuild.Failure, QStringLiteral("plik należy do innego użytkownika"));
        ASSERT_TRUE(rebuild.Unwritten);
        const TIndexTaxpayers found = IndexTaxpayersOf(*rebuild.Unwritten);
        EXPECT_EQ(found.Version, 1);
        EXPECT_EQ(found.Lines, (QStringList{kowalski + QStringLiteral("=Kowalski Jan 111-111-11-11"),
                                            QStringLiteral("2222222222_KOWALSKA-NOWAK_ANNA MARIA=Kowalska-Nowak Anna Maria 2222222222")}));
        EXPECT_EQ(IndexFilesOf(*rebuild.Unwritten, kowalski), QStringList{QStringLiteral("Kowalscy 2012.TAVO2012NG=Kowalscy 2012")});
        TakeFileOutOfIndex(*rebuild.Unwritten, shared, joint);
        EXPECT_EQ(IndexTaxpayersOf(*rebuild.Unwritten).Lines, QStringList());
        EXPECT_TRUE(untouched());

        EXPECT_FALSE(UpdateIndexForFile(shared, joint, key));
        EXPECT_TRUE(untouched());
        EXPECT_FALSE(RemoveFileFromIndex(shared, joint, 2012));
        EXPECT_FALSE(QFileInfo::exists(joint));
        EXPECT_TRUE(untouched());
        EXPECT_EQ(ReadIndexTaxpayers(shared, key).Lines, QStringList());

        // his file gone, the folder's index is the user's
        ASSERT_TRUE(QFile::remove(index));
        writeDeclaration(joint, {kJoint});
        FreeIniCache();
        const TIndexRebuild own = RebuildIndex(shared, 2012, true);
        EXPECT_TRUE(own.Written);
        EXPECT_TRUE(own.Failure.isEmpty());
        EXPECT_FALSE(own.Unwritten);
        EXPECT_EQ(ReadIndexFiles(shared, key, kowalski), QStringList{QStringLiteral("Kowalscy 2012.TAVO2012NG=Kowalscy 2012")});
    }
}

TEST_F(TaxpayerIndexTest, UpdateAndRemovalKeepTheIndexTrue)
{
    writeFolder();
    RebuildIndex(docs, 2012, true);
    const std::unique_ptr<TIniFile> view = OpenTaxpayerIndex(docs, QStringLiteral("TAVO2012NG"));
    const auto taxpayers = [&] {
        QStringList keys;
        view->ReadSection(QStringLiteral("podatnicy"), keys);
        return keys;
    };

    // The joint file is saved again for another taxpayer: the old one, left without files,
    // goes with his section; the spouse keeps the file; the saved file is the only change.
    const QString joint = file(QStringLiteral("Kowalscy 2012.TAVO2012NG"));
    TBlock changed = kJoint;
    changed.Fields[1] = QStringLiteral("11=KOWALSKY");
    writeDeclaration(joint, {changed});
    ASSERT_TRUE(UpdateIndexForFile(docs, joint, QStringLiteral("TAVO2012NG")));
    EXPECT_FALSE(taxpayers().contains(QStringLiteral("111-111-11-11_KOWALSKI_JAN")));
    EXPECT_FALSE(view->SectionExists(QStringLiteral("formul_111-111-11-11_KOWALSKI_JAN")));
    EXPECT_EQ(view->ReadString(QStringLiteral("formul_111-111-11-11_KOWALSKY_JAN"), QStringLiteral("Kowalscy 2012.TAVO2012NG"),
                               QString()),
              QStringLiteral("Kowalscy 2012"));
    EXPECT_TRUE(view->SectionExists(QStringLiteral("formul_2222222222_KOWALSKA-NOWAK_ANNA MARIA")));

    // Removing the joint file under one spouse removes it under both and deletes it.
    ASSERT_TRUE(RemoveFileFromIndex(docs, joint, 0));
    EXPECT_FALSE(QFileInfo::exists(joint));
    EXPECT_FALSE(taxpayers().contains(QStringLiteral("111-111-11-11_KOWALSKY_JAN")));
    EXPECT_FALSE(taxpayers().contains(QStringLiteral("2222222222_KOWALSKA-NOWAK_ANNA MARIA")));

    // A file under a folder whose name holds "=" can be taken out; a file already gone is
    // no error.
    const QString odd = file(QStringLiteral("a=b/x=y.tavo2012ng"));
    ASSERT_TRUE(RemoveFileFromIndex(docs, odd, 2012));
    EXPECT_FALSE(taxpayers().contains(QStringLiteral("4444444444_ŻÓŁW_ŁUKASZ")));
    EXPECT_TRUE(RemoveFileFromIndex(docs, odd, 2012));

    // A file that is no container leaves the update harmless.
    EXPECT_TRUE(UpdateIndexForFile(docs, file(QStringLiteral("smieci.TAVO2012NG")), QStringLiteral("TAVO2012NG")));
    EXPECT_EQ(taxpayers(),
              (QStringList{QStringLiteral("?"), QStringLiteral("3333333333_NOWAK_PIOTR"),
                           QStringLiteral("5555555555_ZIELIŃSKI_ADAM")}));
}

TEST_F(TaxpayerIndexTest, AStoppedRebuildKeepsWhatItCouldNotRead)
{
    writeFolder();
    RebuildIndex(docs, 2012, true);
    FreeIniCache();
    // Saves after the rebuild left an index without the completion mark.
    {
        const std::unique_ptr<TIniFile> index = OpenTaxpayerIndex(docs, QStringLiteral("TAVO2012NG"));
        index->EraseSection(QStringLiteral("param"));
        ASSERT_TRUE(index->TryUpdateFile());
    }
    writeDeclaration(file(QStringLiteral("0nowy.TAVO2012NG")),
                     {{QStringLiteral("PIT38_8"),
                       {QStringLiteral("1=7777777777"), QStringLiteral("7=NOWY"), QStringLiteral("8=KLIENT")}}});
    int calls = 0;
    const TIndexRebuild result =
        RebuildIndex(docs, 2012, false, [&](const QString& Name) { return !Name.endsWith(QLatin1Char('/')) && ++calls == 2; });
    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.Written);
    EXPECT_EQ(result.FilesRead, 1);

    const std::unique_ptr<TIniFile> index = OpenTaxpayerIndex(docs, QStringLiteral("TAVO2012NG"));
    EXPECT_EQ(index->ReadInteger(QStringLiteral("Param"), QStringLiteral("ver"), 0), 0);
    QStringList keys;
    index->ReadSection(QStringLiteral("Podatnicy"), keys);
    EXPECT_TRUE(keys.contains(QStringLiteral("7777777777_NOWY_KLIENT")));
    EXPECT_TRUE(keys.contains(QStringLiteral("5555555555_ZIELIŃSKI_ADAM"))); // not read, not dropped
    EXPECT_EQ(keys.size(), 7);
}

// "Przerwij" while the rebuild still searches (a documents folder holding a link to a whole disk
// searches long before it reads): the search ends in the folder it was in, nothing is read and
// the index stays as it was, cleared or not.
TEST_F(TaxpayerIndexTest, ARebuildStoppedWhileItSearchesLeavesTheIndexAsItWas)
{
    writeFolder();
    RebuildIndex(docs, 2012, true);
    const QByteArray before = readBytes(indexPath);
    for (const bool clear : {true, false}) {
        FreeIniCache();
        QStringList seen;
        const TIndexRebuild result = RebuildIndex(docs, 2012, clear, [&](const QString& Name) {
            seen << Name;
            return Name == file(QStringLiteral("sub/"));
        });
        EXPECT_TRUE(result.Stopped);
        EXPECT_FALSE(result.Written);
        EXPECT_EQ(result.FilesRead, 0);
        EXPECT_TRUE(seen.contains(docs));
        EXPECT_EQ(seen.last(), file(QStringLiteral("sub/")));
        EXPECT_TRUE(std::all_of(seen.cbegin(), seen.cend(), [](const QString& Name) { return Name.endsWith(QLatin1Char('/')); }));
        EXPECT_EQ(readBytes(indexPath), before);
    }
}

// A pipe that another user puts in place of his listed return once its kind was asked (as the
// rebuild of "Otwórz zapisane" tests whether the file may be written) is not waited on: the
// rebuild answers at once, and the return it read is listed.
TEST_F(TaxpayerIndexTest, APipePutInPlaceOfAListedFileIsNotWaitedOn)
{
    const QString listed = file(QStringLiteral("Kowalscy 2012.TAVO2012NG"));
    writeDeclaration(listed, {kJoint});
    FileLayerGuard layer;
    bool planted = false;
    layer->openError = [&](const QString& Path, int Flags) {
        if (Path == listed && (Flags & O_ACCMODE) == O_WRONLY && !std::exchange(planted, true)) {
            EXPECT_EQ(::unlink(QFile::encodeName(listed).constData()), 0);
            EXPECT_EQ(::mkfifo(QFile::encodeName(listed).constData(), 0666), 0);
        }
        return 0;
    };
    TIndexRebuild result;
    const qint64 ms = AnswerWithoutWaiting(listed, [&] { result = RebuildIndex(docs, 2012, true); });
    std::cout << "the rebuild answered in " << ms << " ms\n";
    EXPECT_GE(ms, 0);
    EXPECT_TRUE(planted);
    EXPECT_TRUE(result.Written);
    EXPECT_TRUE(readBytes(indexPath).contains("KOWALSKI_JAN"));
}

TEST_F(TaxpayerIndexTest, BadIndexTextIsReadWithoutHarm)
{
    QDir().mkpath(docs);
    QFile f(indexPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xFF\xFE[podatnicy\r\n=\r\n[formul_]\r\n===\r\n[param]\r\nver=abc\r\n\x00\x01");
    f.close();
    writeDeclaration(file(QStringLiteral("a.TAVO2012NG")), {kJoint});
    EXPECT_TRUE(UpdateIndexForFile(docs, file(QStringLiteral("a.TAVO2012NG")), QStringLiteral("TAVO2012NG")));
    const std::unique_ptr<TIniFile> index = OpenTaxpayerIndex(docs, QStringLiteral("TAVO2012NG"));
    EXPECT_EQ(index->ReadInteger(QStringLiteral("param"), QStringLiteral("ver"), 0), 0);
    EXPECT_EQ(index->ReadString(QStringLiteral("podatnicy"), QStringLiteral("111-111-11-11_KOWALSKI_JAN"), QString()),
              QStringLiteral("Kowalski Jan 111-111-11-11"));
}

} // namespace
