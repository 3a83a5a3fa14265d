#include "TestSupport.h"

#include "../base/SwappingFileLayer.h"
#include "../base/TestFileLayer.h"
#include "base/ApliParams.h"
#include "base/QelError.h"
#include "sets/BatchText.h"
#include "sets/DeclarationFile.h"
#include "sets/DocumentSet.h"
#include "formmodel/document/DataText.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/FormulDocList.h"
#include "formmodel/document/FormulDocs.h"
#include "sets/FormulUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <utility>

#include <gtest/gtest.h>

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
    ASSERT_TRUE(WriteFileBytes(defs.path() + QStringLiteral("/PIT37_18.KVDDef"), "x"));
    ASSERT_TRUE(WriteFileBytes(elsewhere.path() + QStringLiteral("/Evil.KVDDef"), "x"));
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
    ASSERT_TRUE(WriteFileBytes(file, QByteArray("[BEGINDATA]\r\n1=\xA3\xF3\x64\x9F\r\n\r\n[ENDDATA]\n")));
    TBatchText text = ReadBatchText(file);
    EXPECT_EQ(text.Error, QString());
    EXPECT_EQ(text.Lines, QStringList({"[BEGINDATA]", "1=Łódź", "", "[ENDDATA]"}));
    EXPECT_FALSE(text.Utf8);
    text = ReadBatchText(dir.path());
    EXPECT_TRUE(text.Error.startsWith(dir.path() + QStringLiteral(" jest folderem"))) << text.Error.toStdString();
    EXPECT_TRUE(text.Lines.isEmpty());
    EXPECT_EQ(ReadBatchText(dir.path() + QStringLiteral("/missing.txt")).Error,
              QStringLiteral("Nie znalazłem pliku: %1/missing.txt ").arg(dir.path()));
    EXPECT_FALSE(ReadBatchText(QString()).Error.isEmpty());
    {
        // a read refused (as root no permission bits refuse it): said in Polish, as a read
        FileLayerGuard layer;
        layer->readError = [](const QString&) { return EACCES; };
        EXPECT_EQ(ReadBatchText(file).Error, QStringLiteral("Nie można odczytać pliku %1: brak uprawnień do odczytu.").arg(file));
    }

    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(ResolveBatchFileName(QStringLiteral("in.txt")), file);
    EXPECT_EQ(ResolveBatchFileName(QStringLiteral("/tmp/x.txt")), QStringLiteral("/tmp/x.txt"));
    QDir::setCurrent(cwd);
}

// A data text in another user's folder in a shared folder (DTX=, the tools, the window's open of a
// text) is read from the folder the walk found: his folder swapped for his link to the user's own
// folder as the text is opened leads nowhere else, and nothing of her text is read. His folder
// lies in the shared folder itself or in a folder of his own there (no sticky folder guards the
// link); he is a real second user when the test runs as root.
TEST(BatchText, AFolderSwappedForALinkAfterTheWalkIsNotReadThrough)
{
    const QByteArray his = "[BEGINDATA]\r\n[FormulData]\r\n1=his\r\n[ENDDATA]\r\n";
    const QByteArray hers = "[BEGINDATA]\r\n[FormulData]\r\n1=secret\r\n[ENDDATA]\r\n";
    int tried = 0, readThrough = 0;
    for (const bool real : {true, false})
        for (const bool deeper : {false, true}) {
            SCOPED_TRACE(std::string(deeper ? "his own folder" : "the shared folder") + (real ? ", a real other user" : ""));
            QTemporaryDir dir(TestRootDir() + QStringLiteral("/swap-XXXXXX"));
            TSwappedFolder swapped(dir.path(), deeper, real, his, hers);
            if (real && !swapped.Ready && ::geteuid() != 0)
                continue; // a real second user needs the superuser
            ASSERT_TRUE(swapped.Ready);
            auto owned = std::make_unique<TSwappingLayer>(swapped, std::vector{TSwappingLayer::AtOpen});
            TSwappingLayer* layer = owned.get();
            auto previous = InstallFileLayer(std::move(owned));
            const TBatchText text = ReadBatchText(swapped.File());
            const auto used = InstallFileLayer(std::move(previous));
            ++tried;
            EXPECT_TRUE(layer->moments.empty() && layer->failedSwaps == 0) << "he could not swap as told";
            readThrough += text.Lines.join(QLatin1Char('\n')).contains(QStringLiteral("secret")) ? 1 : 0;
            EXPECT_EQ(text.Error, QString());
            EXPECT_EQ(text.Lines, (QStringList{"[BEGINDATA]", "[FormulData]", "1=his", "[ENDDATA]"}));
            EXPECT_EQ(swapped.Leaks().join(QLatin1Char('\n')).toStdString(), "");
            if (deeper)
                continue;
            // his link, now at the name of his folder, met by the next walk: refused in the shared
            // folder, and said
            previous = InstallFileLayer(std::make_unique<TSwappingLayer>(swapped, std::vector<TSwappingLayer::TMoment>{}));
            EXPECT_EQ(ReadBatchText(swapped.File()).Error,
                      QStringLiteral("Nie można odczytać pliku %1: to dowiązanie symboliczne innego użytkownika we wspólnym "
                                     "folderze, które mogło zostać podstawione.")
                          .arg(swapped.File()));
            InstallFileLayer(std::move(previous));
        }
    EXPECT_EQ(readThrough, 0) << readThrough << " of " << tried << " reads took her text through his link";
}

// The entries as typed, block by block, and which of them the reader takes only up to a
// blank; a block without its end line is a cut set.
TEST(BatchText, EntriesAsTypedAndCutSets)
{
    const QStringList set = {"[BEGINDATA]", "[Files]", "ProjectSymbol=PIT37_18", "[FormulData]",
                             "37=50 000",   "38=\"1 335,00\"", "39=7 ,vv=7", "40=\"1\" 2", "41=5,\"vv=5 0\"",
                             "42=9  ",      "[ENDDATA]",     "",          "[BEGINDATA]", "[Files]",
                             "ProjectSymbol=PITO_18A",       "[PARAM]",   "EXTSYMBOLS=1", "[FormulData]",
                             "p1=a b",      "[ENDDATA]"};
    const QList<TBatchBlock> blocks = BatchBlocks(set);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].Symbol, QStringLiteral("PIT37_18"));
    EXPECT_TRUE(blocks[0].Ended && blocks[1].Ended);
    QStringList cut;
    for (const TBatchEntry& e : blocks[0].Entries)
        if (e.CutAtBlank)
            cut << e.Key + QLatin1Char(':') + e.Text;
    // a blank before a comma, in quotes or at the end of the line loses nothing
    EXPECT_EQ(cut, QStringList({"37:50", "40:1"}));
    ASSERT_EQ(blocks[1].Entries.size(), 1);
    EXPECT_TRUE(blocks[1].Entries[0].ExtSymbols);
    EXPECT_EQ(blocks[1].Entries[0].Key, QStringLiteral("P1"));
    EXPECT_TRUE(blocks[1].Entries[0].CutAtBlank);
    EXPECT_EQ(BatchTextCut(set, QStringLiteral("f")), QString());

    EXPECT_TRUE(BatchTextCut(set.mid(0, 6), QStringLiteral("f")).contains(QStringLiteral("blok 1 (PIT37_18)")));
    EXPECT_TRUE(BatchTextCut(set.mid(0, 5) + set.mid(12), QStringLiteral("f")).contains(QStringLiteral("blok 1 (PIT37_18)")));
    EXPECT_TRUE(BatchTextCut(set.mid(0, 16), QStringLiteral("f")).contains(QStringLiteral("blok 2 (PITO_18A)")));
    EXPECT_FALSE(BatchBlocks(set.mid(0, 6)).constFirst().Ended);

    // a line meant as the block's end is named as mistyped, whether the text ends after it or
    // the next block begins; a block cut with no such line is still a cut text
    const QStringList block = set.mid(0, 10);
    for (const char* end : {"[END DATA]", "[ENDATA]", "[enddata ]", " [ENDDATA]", "[END_DATA]", "ENDDATA]", "[ENDDATA",
                            "[ENDDTAA]", "[End of data]"}) {
        SCOPED_TRACE(end);
        const QString mistyped = QStringLiteral("blok 1 (PIT37_18) kończy się błędnie zapisanym wierszem 11: %1")
                                     .arg(DataTextQuoted(QString::fromUtf8(end)));
        for (const QStringList& text : {block + QStringList{end}, block + QStringList{end, ""} + set.mid(12)}) {
            const QString cut = BatchTextCut(text, QStringLiteral("f"));
            EXPECT_TRUE(cut.contains(mistyped)) << cut.toStdString();
            EXPECT_FALSE(cut.contains(QStringLiteral("tekst ucięty"))) << cut.toStdString();
        }
    }
    for (const char* end : {"[enddata]", "[EndData]"})
        EXPECT_EQ(BatchTextCut(block + QStringList{end}, QStringLiteral("f")), QString()) << end;
    // a mistyped end and a cut in one text: both told
    const QString both = BatchTextCut(block + QStringList{"[ENDATA]"} + set.mid(12, 4), QStringLiteral("f"));
    EXPECT_TRUE(both.contains(QStringLiteral("blok 2 (PITO_18A) nie kończy się wierszem \"[ENDDATA]\" (tekst ucięty)")))
        << both.toStdString();
    EXPECT_TRUE(both.contains(QStringLiteral("blok 1 (PIT37_18) kończy się błędnie zapisanym wierszem 11: \"[ENDATA]\"")))
        << both.toStdString();
}

// Every line of a block the program writes is read: its header, every parameter the writer
// gives a document of a set (a tie, a link, an alias, the display settings, a note, the print
// dates, the captions of the set) and its entries. What a user mistypes is named by its line:
// a section the text does not know with the lines under it, a line under no section or in a
// section it does not belong to, an entry with no key; a block with no "[FormulData]" line has
// no place for its entries. The ID and alias lines are kept as typed, the last holding.
TEST(BatchText, EveryLineIsReadOrNamed)
{
    TDocumentSet set;
    TFormulData* main = set.NewDocument(false);
    main->SetID(QStringLiteral("ZEZNANIE"));
    TFormulData* doc = set.NewDocument(false);
    doc->SetID(QStringLiteral("ULGI"));
    doc->AddMainData(main);
    doc->AddLinkedData(main);
    doc->SetAlias(QStringLiteral("PITO_Z1"));
    doc->SetStrikeOut(1);
    doc->SetStrikeOutType(2);
    doc->FontColorSet = true;
    doc->SetNote(QStringLiteral("uwaga"));
    doc->FirstPrinted = doc->LastPrinted = QDateTime(QDate(2013, 4, 2), QTime(10, 0));
    doc->SetVariable(QStringLiteral("UserCaption"), QStringLiteral("Jan"));
    doc->SetVariable(QStringLiteral("ShortUserCaption"), QStringLiteral("J"));
    QStringList written = QStringList{QStringLiteral("[BEGINDATA]")}
                          + DeclarationBlockHeader(true, {QStringLiteral("PITO_18A")}, QStringLiteral("PITO_18A"),
                                                   QStringLiteral("PITO_18A.KVDDEF"));
    doc->SaveDataToStrings(&written, {.SysValues = true, .ExtSymbols = true, .WithParams = true});
    written << QStringLiteral("[ENDDATA]");
    ASSERT_TRUE(written.contains(QStringLiteral("UC=Jan")) && written.contains(QStringLiteral("print2=02-04-2013 10:00:00")))
        << written.join(QLatin1Char('\n')).toStdString();
    const QList<TBatchBlock> read = BatchBlocks(written);
    ASSERT_EQ(read.size(), 1);
    EXPECT_TRUE(read[0].Unread.isEmpty()) << read[0].Unread.constFirst().Text.toStdString();
    EXPECT_TRUE(read[0].HasEntries);
    EXPECT_EQ(read[0].Symbol, QStringLiteral("PITO_18A"));
    EXPECT_EQ(read[0].Id, QStringLiteral("ULGI"));
    EXPECT_TRUE(read[0].Repeated.isEmpty());

    const struct {
        const char* name;
        QStringList block;
        std::vector<qsizetype> unread;
        bool entries;
    } cases[] = {
        {"a section mistyped and what stands under it",
         {"[BEGINDATA]", "[Files]", "ProjectSymbol=PIT37_18", "[FormulDta]", "37=1", "", "41=2", "[ENDDATA]"}, {4, 5, 7}, false},
        {"blanks around a section's name",
         {"[BEGINDATA]", "[Files]", "ProjectSymbol=PIT37_18", "[PARAM]", " [FormulData]", "37=1", "[FormulData ]", "41=2", "[ENDDATA]"},
         {5, 6, 7, 8}, false},
        {"entries under no section, under the header and under the parameters",
         {"[BEGINDATA]", "37=1", "[Files]", "ProjectSymbol=PIT37_18", "ID=Z", "[PARAM]", "  ", "41=2", "[formuldata]", "=5",
          "[ENDDATA]"},
         {2, 5, 8, 10}, true},
        {"the header's line under [BEGINDATA]",
         {"[BEGINDATA]", "ProjectSymbol=PIT37_18", "[PARAM]", "ID=Z", "[FormulData]", "37=1", "[ENDDATA]"}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<TBatchBlock> blocks = BatchBlocks(c.block);
        ASSERT_EQ(blocks.size(), 1);
        std::vector<qsizetype> lines;
        for (const TBatchUnread& u : blocks[0].Unread) {
            lines.push_back(u.Line);
            EXPECT_EQ(u.Text, c.block[u.Line - 1]);
        }
        EXPECT_EQ(lines, c.unread);
        EXPECT_EQ(blocks[0].HasEntries, c.entries);
        EXPECT_EQ(blocks[0].Symbol, QStringLiteral("PIT37_18"));
    }

    // a key with a blank at the line's start or before its "=": every entry's, a parameter's
    // only where it is one without the blank (the others are lines [PARAM] does not take)
    const QStringList blanks = {"[BEGINDATA]", "[Files]",     "ProjectSymbol=PIT37_18", "[PARAM]", "ID = ULGI",
                                "ALIAS =X",    " LDID1=A",    "FOO =1",                 "UC=Jan",  "[FormulData]",
                                "37 =84000",   "\t438=1335",  "37= 84000",              "41=5 ",   "999 =5",
                                "=5",          "[ENDDATA]"};
    const QList<TBatchBlock> blanked = BatchBlocks(blanks);
    ASSERT_EQ(blanked.size(), 1);
    std::vector<qsizetype> blankLines, unreadLines;
    for (const TBatchUnread& u : blanked[0].BlankKeys) {
        blankLines.push_back(u.Line);
        EXPECT_EQ(u.Text, blanks[u.Line - 1]);
    }
    for (const TBatchUnread& u : blanked[0].Unread)
        unreadLines.push_back(u.Line);
    EXPECT_EQ(blankLines, (std::vector<qsizetype>{5, 6, 7, 11, 12, 15}));
    EXPECT_EQ(unreadLines, (std::vector<qsizetype>{8, 16}));
    EXPECT_EQ(blanked[0].Id, QString());

    const QList<TBatchBlock> twice = BatchBlocks({"[PARAM]", "ID=A", "alias=X", "ID=B ", "ID=", "[FormulData]"});
    ASSERT_EQ(twice.size(), 1);
    EXPECT_EQ(twice[0].Id, QString());
    QStringList repeated;
    for (const TBatchEntry& e : twice[0].Repeated)
        repeated << e.Key + QLatin1Char('=') + e.Written;
    EXPECT_EQ(repeated, QStringList({"ID=A", "ID=B ", "ID="}));
    EXPECT_EQ(BatchBlockName(2, QStringLiteral("PIT37_18"), QStringLiteral("B ")), QStringLiteral("3 (PIT37_18, ID=\"B \")"));
    EXPECT_EQ(BatchBlockName(0, QStringLiteral("PIT37_18"), QString()), QStringLiteral("1 (PIT37_18, bez ID)"));
}

// An item after a value that names no option is a comma meant in the value: the entry is
// told with the form that reads whole; known options, quoted commas and a value cut at a
// blank (told as such) are not.
TEST(BatchText, AnItemThatIsNoOptionIsACommaInTheValue)
{
    const struct {
        const char* line;
        const char* unknown;
        const char* quoted;
    } cases[] = {
        {"37=96000,50", "50", "37=\"96000,50\""},
        {"37=96000,50,nc=1", "50", "37=\"96000,50\",nc=1"},
        {"37=1,234,50", "234", "37=\"1,234,50\""},
        {"37=96000,50,NO=uwaga,x", "50", "37=\"96000,50,NO=uwaga,x\""},
        {"9=UL. A,B", "", ""},  // cut at the blank
        {"37=96000,nc=1,F=a+b,vv=1,dt=1,hi=0,ne=0,nt=0,as=x,no=y", "", ""},
        {"37=\"96000,50\"", "", ""},
        {"37=96000,", "", ""},
        {"37=", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QList<TBatchBlock> blocks = BatchBlocks({QStringLiteral("[FormulData]"), QString::fromUtf8(c.line)});
        ASSERT_EQ(blocks.size(), 1);
        ASSERT_EQ(blocks[0].Entries.size(), 1);
        EXPECT_EQ(blocks[0].Entries[0].UnknownOption, QString::fromUtf8(c.unknown));
        EXPECT_EQ(blocks[0].Entries[0].QuotedForm, QString::fromUtf8(c.quoted));
    }
}

// UTF-8 behind its mark, or valid multi-byte UTF-8 (also with letters code page 1250 lacks,
// which are then reported); code page 1250 text that happens to form UTF-8 stays 1250.
TEST(BatchText, TheEncodingIsRecognisedByItsBytes)
{
    const QByteArray head("[FormulData]\r\n9=");
    const struct {
        QByteArray bytes;
        bool utf8;
        QString value;
    } cases[] = {
        {head + "\xC5\x81\xC3\xB3" "d\xC5\xBA", true, QStringLiteral("Łódź")},         // UTF-8
        {head + "\xA3\xF3\x64\x9F", false, QStringLiteral("Łódź")},                   // code page 1250
        {head + "P\xD3\xA3NOCNA", false, QStringLiteral("PÓŁNOCNA")},                 // valid UTF-8 too, but Cyrillic
        {"\xEF\xBB\xBF" + head + "\xD0\x96", true, QStringLiteral("Ж")},            // marked: kept to be reported
        {"\xEF\xBB\xBF" + head + "\xC5", true, QStringLiteral("\uFFFD")},            // marked, broken
        {head + "abc", false, QStringLiteral("abc")},
        {head + "\xC5\xBB\xC3\x93\xC5\x81W \xD0\x98\xD0\x92\xD0\x90\xD0\x9D", true, QStringLiteral("ŻÓŁW ИВАН")},
        {head + "\xD0\x98\xD0\x92\xD0\x90\xD0\x9D", true, QStringLiteral("ИВАН")},  // no mark, no Polish letter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const TBatchText text = DecodeBatchText(c.bytes, QStringLiteral("f"));
        EXPECT_EQ(text.Error, QString());
        EXPECT_EQ(text.Utf8, c.utf8);
        EXPECT_EQ(text.Lines.value(1), QStringLiteral("9=") + c.value);
    }
    for (const QByteArray& bad : {QByteArray(), QByteArray("\xEF\xBB\xBF \r\n"), QByteArray("9=1\r\n"),
                                  QByteArray("[FormulData]\r\n\x01")}) {
        SCOPED_TRACE(bad.toHex().toStdString());
        EXPECT_FALSE(DecodeBatchText(bad, QStringLiteral("f")).Error.isEmpty());
    }
    EXPECT_EQ(DecodeBatchText(QByteArray("[FormulData]\r\n9=a\0b\r\n", 21), QStringLiteral("f")).Error,
              QStringLiteral("Plik f nie jest tekstem danych: w wierszu 2 jest znak sterujący (kod 0)."));
    // two bytes a character, marked or not, in either order: the encoding is named
    const QString text = QStringLiteral("[FormulData]\r\n9=Łódź\r\n");
    const QByteArray le(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray be = le;
    for (qsizetype i = 0; i + 1 < be.size(); i += 2)
        std::swap(be[i], be[i + 1]);
    for (const QByteArray& utf16 : {QByteArray("\xFF\xFE") + le, le, QByteArray("\xFE\xFF") + be, be})
        EXPECT_EQ(DecodeBatchText(utf16, QStringLiteral("f")).Error,
                  QStringLiteral("Plik f jest zapisany w kodowaniu UTF-16: program go nie czyta. Zapisz tekst danych w "
                                 "kodowaniu UTF-8 lub Windows-1250."));
    EXPECT_EQ(BatchBlockSymbols({"[BEGINDATA]", "ProjectSymbol=A", "[ENDDATA]", "", "[BEGINDATA]", "[FormulData]",
                                 "[ENDDATA]", "ProjectSymbol=C"}),
              QStringList({"A", "", "C"}));
}

TEST(BatchText, WritingNeverLeavesAHalfFile)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/batchout-XXXXXX"));
    const QString file = dir.path() + QStringLiteral("/out.txt");
    WriteBatchText(file, {QStringLiteral("[BEGINDATA]"), QStringLiteral("1=Łódź")});
    EXPECT_EQ(ReadFileBytes(file), QByteArray("[BEGINDATA]\r\n1=\xA3\xF3\x64\x9F\r\n"));

    EXPECT_THROW(WriteBatchText(file, {QStringLiteral("1=日本")}), EQelError);
    EXPECT_THROW(WriteBatchText(dir.path() + QStringLiteral("/no/such/out.txt"), {QStringLiteral("x")}), EQelError);
    {
        auto layer = std::make_unique<TestFileLayer>();
        layer->writeBudget = 5; // the disk fills up half-way
        auto previous = InstallFileLayer(std::move(layer));
        try {
            WriteBatchText(file, {QStringLiteral("a long line that does not fit")});
            ADD_FAILURE() << "written on a full disk";
        } catch (const EQelError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Nie można zapisać pliku \"%1\" ! (na dysku brak miejsca)").arg(file));
        }
        InstallFileLayer(std::move(previous));
    }
    EXPECT_EQ(ReadFileBytes(file), QByteArray("[BEGINDATA]\r\n1=\xA3\xF3\x64\x9F\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"out.txt"}));
}

// A text encoded piece by piece is the text written whole: a character code page 1250 lacks
// is told and written as "?".
TEST(BatchText, PiecesAreWrittenAsTheWhole)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/batchpieces-XXXXXX"));
    const QString whole = dir.path() + QStringLiteral("/whole.txt"), pieces = dir.path() + QStringLiteral("/pieces.txt");
    const QStringList first{QStringLiteral("[BEGINDATA]"), QStringLiteral("1=Łódź")}, second{QStringLiteral("2=日本")};
    WriteBatchText(whole, first + second, true);
    QByteArray bytes;
    EXPECT_TRUE(AppendBatchText(bytes, first));
    EXPECT_FALSE(AppendBatchText(bytes, second));
    WriteBatchBytes(pieces, bytes);
    EXPECT_EQ(ReadFileBytes(pieces), ReadFileBytes(whole));
    EXPECT_EQ(ReadFileBytes(pieces), QByteArray("[BEGINDATA]\r\n1=\xA3\xF3\x64\x9F\r\n2=??\r\n"));
    EXPECT_THROW(WriteBatchBytes(dir.path() + QStringLiteral("/no/such/out.txt"), bytes), EQelError);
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
    ASSERT_TRUE(WriteFileBytes(TestRootDir() + QStringLiteral("/plainfile"), "x"));
    settings->SetSectionValue(QStringLiteral("UserFolders"), QStringLiteral("DocumentsDir_def"),
                              TestRootDir() + QStringLiteral("/plainfile/docs"));
    ClearFormulFolderCache();
    EXPECT_EQ(GetDocumentsDir(true), QString());
    settings->DeleteSectionKey(QStringLiteral("UserFolders"), QStringLiteral("DocumentsDir_def"));
    settings->DeleteSectionKey(QStringLiteral("Folders"), QStringLiteral("DocumentsDir_def"));
    ClearFormulFolderCache();
}

// The set keeps its documents in the order they were opened, whatever their IDs and
// whichever of them goes first; a released document is handed over alive, once.
TEST(DocumentSet, DocumentsGoOneByOneAndTheRestKeepTheirOrder)
{
    TDocumentSet set;
    std::vector<TFormulData*> docs;
    for (const char* id : {"D", "C", "B", "A", "E"}) {
        docs.push_back(set.NewDocument(false));
        docs.back()->SetID(QString::fromLatin1(id));
    }
    ASSERT_EQ(set.Documents().Count(), 5);
    EXPECT_EQ(set.Documents().GetData(0), docs[3]) << "the list goes by ID";
    EXPECT_EQ(set.DocumentsInSaveOrder(), docs);

    set.DropDocument(docs[1]);
    std::unique_ptr<TFormulData> kept = set.ReleaseDocument(docs[3]);
    ASSERT_EQ(kept.get(), docs[3]);
    EXPECT_EQ(kept->GetID(), QStringLiteral("A"));
    EXPECT_EQ(kept->GetDataList(), nullptr);
    EXPECT_EQ(set.ReleaseDocument(docs[3]), nullptr) << "released once";
    set.DropDocument(kept.get()); // no longer the set's: nothing is freed twice
    EXPECT_EQ(set.DocumentsInSaveOrder(), (std::vector<TFormulData*>{docs[0], docs[2], docs[4]}));
    EXPECT_EQ(set.Documents().FindByID(QStringLiteral("C")), nullptr);

    TFormulData* later = set.NewDocument(false);
    EXPECT_EQ(set.DocumentsInSaveOrder(), (std::vector<TFormulData*>{docs[0], docs[2], docs[4], later}));
    set.CloseAllDocuments();
    EXPECT_EQ(set.Documents().Count(), 0);
    EXPECT_TRUE(set.DocumentsInSaveOrder().empty());
    EXPECT_EQ(set.ReleaseDocument(docs[0]), nullptr);
}
