/*
 * Checks how a definition project, a container of text blocks, is found, split into definitions
 * and other blocks, and shared between documents. Most tests write a small container into a
 * temporary folder, read it back with ReadDefinitionProject and compare the lines, the flags and
 * the messages with their kind numbers; others use the projects embedded in the program. A block's
 * first line is its header, and what is wrong with it becomes a message on the definition or waits
 * for a later one. The last test goes on to whole documents, which share parsed elements for as
 * long as the bytes of the project stay the same.
 */
#include "formmodel/definitions/DefinitionProject.h"

#include "TestSupport.h"
#include "base/QelError.h"
#include "base/ZQF.h"
#include "formmodel/definitions/FormLoader.h"
#include "formmodel/document/FormulData.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// These texts are compared whole, so a change of wording in the reader has to be repeated here.
// This one also carries the version it complains about, and so fits only a block headed V_1.1.
const QString kNewer = QStringLiteral(
    "Ta wersja programu nie zna wersji \"V_1.1\" formatu danych projektu dokumentu. Dokument może być źle lub nie być "
    "wcale wyświetlany!. Zalecane jest zaktualizowanie programu!");
const QString kBadVersion = QStringLiteral(
    "Nagłówek wersji projektu dokumentu jest uszkodzony! Dokument może być źle lub nie być wcale wyświetlany!");
const QString kBadHeader = QStringLiteral("Nagłówek bloku danych jest niewłaściwy!");
const QString kDamaged = QStringLiteral(
    "Blok danych w definicji dokumentu jest uszkodzony! Wielkość uszkodzenia i jego skutki nie są do przewidzenia.");
const QString kTampered = QStringLiteral("W danych z definicją dokumentu stwierdzono uszkodzenia lub celowe zmiany!");
const QString kBadHelp = QStringLiteral(
    "Nagłówek wersji pliku pomocy jest uszkodzony! Tekst pomocy może być źle lub nie być wcale wyświetlany!");

using Messages = std::vector<std::pair<QString, int>>;

// Reduces messages to pairs of text and kind number, in their order, so that a whole list can be
// compared with one EXPECT_EQ.
Messages messages(const std::vector<TDefinitionMessage>& List)
{
    Messages out;
    for (const TDefinitionMessage& m : List)
        out.emplace_back(m.Text, int(m.Kind));
    return out;
}

// A project of plain text entries, one per block given as its lines.
QString writeProject(const QTemporaryDir& Dir, const QString& Name, const std::vector<QStringList>& Blocks)
{
    const QString path = Dir.filePath(Name);
    TZQFFile zqf(path, true);
    int n = 0;
    for (const QStringList& lines : Blocks) {
        QString entry;
        // Entries are named blok1, blok2 and so on, in block order. Their lines stay readable in
        // the file, which DamagedBlocks relies on when it swaps bytes by searching for them.
        zqf.AddStrings(&lines, false, QString(), false, entry, QStringLiteral("blok%1").arg(++n));
    }
    // The entries have to be written out before the path is returned, since callers open the file
    // by that path.
    zqf.Flush();
    return path;
}

} // namespace

TEST(DefinitionProject, EmbeddedProjectsHoldTheirDefinitions)
{
    const QStringList symbols = EmbeddedDefinitionSymbols();
    EXPECT_TRUE(symbols.contains(QStringLiteral("PIT37_18")));

    // The folder does not exist, so no file can take the place of the embedded project. The
    // resource name keeps the caller's spelling and turns the dot into an underscore:
    // "pit37_18.kvddef" becomes "pit37_18_kvddef".
    const TDefinitionProject p = ReadDefinitionProject(QStringLiteral("pit37_18.kvddef"), QStringLiteral("/nonexistent/"));
    ASSERT_TRUE(p.Found);
    EXPECT_EQ(p.Source, QStringLiteral(":/rcdata/pit37_18_kvddef"));
    EXPECT_FALSE(p.FileId.isEmpty());
    ASSERT_EQ(p.Definitions.size(), 1u);
    EXPECT_EQ(p.Result, 0);
    const TDefinitionText& d = p.Definitions[0];
    EXPECT_TRUE(d.Messages.empty());
    EXPECT_FALSE(d.UserMade);
    EXPECT_FALSE(d.Damaged);
    EXPECT_EQ(d.EntryName, QStringLiteral("PIT37_18"));
    EXPECT_TRUE(QDate::fromString(d.Date, QStringLiteral("yyyy-MM-dd")).isValid()) << d.Date.toStdString();

    // the packed text is the source, line by line, in code page 1250 and back
    QFile source(QStringLiteral(TAVO_FIXTURES_DIR "/../../resources/definitions/PIT37_18.def"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QStringList expected = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
    // A source ending in a line feed splits into one extra empty string, as "a\nb\n" gives "a",
    // "b" and "". The packed definition has no such line, so it is dropped before comparing.
    if (expected.last().isEmpty())
        expected.removeLast();
    EXPECT_EQ(d.Lines(), expected);
    // another spelling of the name is the same resource: read once, parsed once
    const TDefinitionProject again = ReadDefinitionProject(QStringLiteral("PIT37_18.KVDDEF"), QStringLiteral("/nonexistent/"));
    ASSERT_EQ(again.Definitions.size(), 1u);
    EXPECT_EQ(again.Source, QStringLiteral(":/rcdata/PIT37_18_KVDDEF"));
    EXPECT_EQ(again.Definitions[0].Parses, d.Parses);
    EXPECT_EQ(SharedDefinitionElements(again.Definitions[0], 1), SharedDefinitionElements(d, 1));

    EXPECT_TRUE(IsDefinitionComplete(QStringLiteral("PIT37_18")));
    // A symbol without any definition counts as not complete; it is not an error.
    EXPECT_FALSE(IsDefinitionComplete(QStringLiteral("NIEMA_1")));
    // every shipped definition is complete; one beside the program may say otherwise
    QTemporaryDir dir;
    writeProject(dir, DefinitionProjectName(QStringLiteral("PIT38_8")),
                 {{".DIG_V_1.0.0#D=2013-02-01#U=1##", "; PIT-38", "; status: incomplete, part F missing", "[OPIS]"}});
    // Given the folder, the status line of the file in it decides. The next call names no folder
    // and gets the answer for the shipped definition of the same symbol.
    EXPECT_FALSE(IsDefinitionComplete(QStringLiteral("PIT38_8"), dir.path() + QLatin1Char('/')));
    EXPECT_TRUE(IsDefinitionComplete(QStringLiteral("PIT38_8")));
}

TEST(DefinitionProject, FileBesideTheProgramWins)
{
    QTemporaryDir dir;
    writeProject(dir, QStringLiteral("PIT37_18.KVDDef"), {{".DIG_V_1.0.0#D=2013-02-01#U=1##", "[OPIS]", "SYMBOL=X"}});
    const TDefinitionProject p = ReadDefinitionProject(QStringLiteral("PIT37_18.KVDDef"), dir.path() + QLatin1Char('/'));
    ASSERT_TRUE(p.Found);
    EXPECT_EQ(p.Source, dir.filePath(QStringLiteral("PIT37_18.KVDDef")));
    ASSERT_EQ(p.Definitions.size(), 1u);
    EXPECT_EQ(p.Definitions[0].Lines(), QStringList({"[OPIS]", "SYMBOL=X"}));
    // U=1 in the header is what sets this. The header line itself is not part of Lines().
    EXPECT_TRUE(p.Definitions[0].UserMade);
    EXPECT_EQ(p.Definitions[0].Date, QStringLiteral("2013-02-01"));

    // a name with a folder is read from there
    const TDefinitionProject q = ReadDefinitionProject(dir.filePath(QStringLiteral("PIT37_18.KVDDef")));
    EXPECT_EQ(q.Definitions.at(0).Lines(), QStringList({"[OPIS]", "SYMBOL=X"}));

    // A project found neither in the folder nor among the embedded ones gives Found == false and
    // an empty list, not an exception.
    const TDefinitionProject none = ReadDefinitionProject(QStringLiteral("BRAK_1.KVDDef"), dir.path() + QLatin1Char('/'));
    EXPECT_FALSE(none.Found);
    EXPECT_TRUE(none.Definitions.empty());
}

TEST(DefinitionProject, BlockHeaders)
{
    // One block and what reading it should give: the messages with their kind numbers, and whether
    // the block counts as a definition. A faulty header still leaves a definition as long as the
    // block starts with the .DIG_ mark.
    struct Case {
        QStringList block;
        Messages expected;
        bool definition;
    } cases[] = {
        {{".DIG_V_1.0.0#D=2013-01-15##", "[OPIS]"}, {}, true},
        {{".DIG_V_1.1#D=2013-01-15##", "[OPIS]"}, {{kNewer, 8}}, true},
        {{".DIG_V_1.x#D=2013-01-15##", "[OPIS]"}, {{kBadVersion, 8}}, true},
        {{".DIG_V_1.0.0#D=2013-13-45##", "[OPIS]"}, {{kBadVersion, 8}}, true},
        // the date: yyyy-M-d with up to 4, 2 and 2 digits, and a day that exists
        {{".DIG_V_1.0.0#D=2012-2-29##", "[OPIS]"}, {}, true},
        {{".DIG_V_1.0.0#D=2013-02-29##", "[OPIS]"}, {{kBadVersion, 8}}, true},
        {{".DIG_V_1.0.0#D=20130-01-15##", "[OPIS]"}, {{kBadVersion, 8}}, true},
        {{".DIG_V_1.0.0#D=2013-001-15##", "[OPIS]"}, {{kBadVersion, 8}}, true},
        {{".DIG_V_1.0.0#D=2013-01-15x##", "[OPIS]"}, {{kBadVersion, 8}}, true},
        {{".DIG_V_1.0.0#D=2013--15##", "[OPIS]"}, {{kBadVersion, 8}}, true},
        {{".DIG_V_1.0.0##", "[OPIS]"}, {{kBadVersion, 8}}, true},  // no date
        // no "##": the whole text is the header, and the block is still a definition
        {{".DIG_V_1.0.0#D=2013-01-15", "[OPIS]"}, {{kBadHeader, 8}}, true},
        // a block of no known kind without "##" is passed over; its message waits
        {{"[OPIS]", "SYMBOL=X"}, {}, false},
    };
    for (const Case& c : cases) {
        // Each case has its own folder, so none can read the T.KVDDef of another.
        QTemporaryDir dir;
        const QString path = writeProject(dir, QStringLiteral("T.KVDDef"), {c.block});
        const TDefinitionProject p = ReadDefinitionProject(path);
        const QString what = c.block.first();
        ASSERT_EQ(p.Definitions.size(), c.definition ? 1u : 0u) << what.toStdString();
        if (c.definition) {
            EXPECT_EQ(messages(p.Definitions[0].Messages), c.expected) << what.toStdString();
            // Whatever is wrong with the header, exactly the first line is taken off, even when it
            // has no closing "##".
            EXPECT_EQ(p.Definitions[0].Lines(), QStringList({"[OPIS]"}));
            EXPECT_EQ(p.Result, 0);
        } else {
            // With no definition to attach it to, the message stays with the project, and Result
            // is -1.
            EXPECT_EQ(messages(p.PendingMessages), Messages({{kBadHeader, 8}}));
            EXPECT_EQ(p.Result, -1);
        }
    }
}

TEST(DefinitionProject, HelpBlocksAndMessageOrder)
{
    QTemporaryDir dir;
    const QString path = writeProject(
        dir, QStringLiteral("T.KVDDef"),
        {{".HTA_V_1.0.0#\"N=pit 37.hta\"#D=2013-01-10#S=PIT37_18,PITO_18A##", "dane pomocy"},
         {"bez naglowka"},
         {".DIG_V_1.0.0#D=2013-01-15##", "[OPIS]", "SYMBOL=PIT37_18"},
         {".HTM_V_2#N=a.htm#D=zle##", "<html>"},
         {".INF_V_1.0.0##", "informacja"}});
    // Five blocks become one definition and three other blocks. The second has no header, so it is
    // in neither list and leaves only its message, which passes to the definition that follows and
    // not to a help block.
    const TDefinitionProject p = ReadDefinitionProject(path);
    ASSERT_EQ(p.Definitions.size(), 1u);
    EXPECT_EQ(messages(p.Definitions[0].Messages), Messages({{kBadHeader, 8}}));  // the waiting message
    EXPECT_TRUE(p.PendingMessages.empty());
    ASSERT_EQ(p.OtherBlocks.size(), 3u);
    const TProjectBlock& help = p.OtherBlocks[0];
    EXPECT_EQ(help.Kind, QStringLiteral(".HTA_"));
    EXPECT_EQ(help.Version, QStringLiteral("V_1.0.0"));
    // Item names match in any case: the header has N, the lookup asks for n. The quotes enclose
    // name and value together and are not part of the result.
    EXPECT_EQ(help.Item(QStringLiteral("n")), QStringLiteral("pit 37.hta"));  // quoted: may hold a blank
    EXPECT_EQ(help.Item(QStringLiteral("S")), QStringLiteral("PIT37_18,PITO_18A"));
    EXPECT_EQ(help.Content, QByteArray("dane pomocy"));
    EXPECT_TRUE(help.Messages.empty());
    const QString newerHelp = QStringLiteral(
        "Ta wersja programu nie zna wersji \"V_2\" formatu danych załączonego pliku pomocy. Tekst pomocy może być źle "
        "lub nie być wcale wyświetlany! Zalecane jest zaktualizowanie programu!");
    // The .HTM_ header has two faults and reports both, in this order: the unknown version V_2 as
    // kind 7, then the unreadable date "zle" as kind 8.
    EXPECT_EQ(messages(p.OtherBlocks[1].Messages), Messages({{newerHelp, 7}, {kBadHelp, 8}}));
    EXPECT_EQ(p.OtherBlocks[2].Kind, QStringLiteral(".INF_"));
}

TEST(DefinitionProject, DamagedBlocks)
{
    QTemporaryDir dir;
    const QString path = writeProject(dir, QStringLiteral("T.KVDDef"),
                                      {{".DIG_V_1.0.0#D=2013-01-15##", "[OPIS]", "SYMBOL=A"},
                                       {".DIG_V_1.0.0#D=2013-01-15##", "[OPIS]", "SYMBOL=B"},
                                       {".DIG_V_1.0.0#D=2013-01-15##", "[OPIS]", "SYMBOL=C"}});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes.replace("SYMBOL=A", "SYMBOL=X");  // same size, wrong CRC
    bytes.replace("SYMBOL=C", "SYMBOL=Y");
    // Reading moved the position to the end, so without going back the changed bytes would be
    // appended after the intact container. The replacements keep the length, so writing from the
    // start covers the old content exactly.
    file.seek(0);
    file.write(bytes);
    file.close();

    const TDefinitionProject p = ReadDefinitionProject(path);
    ASSERT_EQ(p.Definitions.size(), 3u);
    EXPECT_TRUE(p.Definitions[0].Damaged);
    // No intact definition comes before this one, so a second message of kind 9 joins the report
    // of damage. The third block, read after the intact second, gets only the first message.
    EXPECT_EQ(messages(p.Definitions[0].Messages), Messages({{kDamaged, 8}, {kTampered, 9}}));
    EXPECT_EQ(p.Definitions[0].Lines(), QStringList({"[OPIS]", "SYMBOL=X"}));  // loaded as far as it goes
    EXPECT_FALSE(p.Definitions[1].Damaged);
    EXPECT_TRUE(p.Definitions[1].Messages.empty());
    // after an intact definition a damaged one is only reported as damaged
    EXPECT_EQ(messages(p.Definitions[2].Messages), Messages({{kDamaged, 8}}));
    // The middle definition, at index 1, is the only intact one.
    EXPECT_EQ(p.Result, 1);
}

TEST(DefinitionProject, UnreadableContainers)
{
    QTemporaryDir dir;
    // Text that is no container and a file of zero bytes both throw. That differs from the
    // container without entries below, which is found and merely holds no definitions.
    for (const QByteArray& content : {QByteArray("to nie jest kontener"), QByteArray()}) {
        QFile file(dir.filePath(QStringLiteral("Z.KVDDef")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_THROW(ReadDefinitionProject(file.fileName()), EQelError);
    }
    // an empty container holds no definition
    const QString empty = writeProject(dir, QStringLiteral("E.KVDDef"), {});
    const TDefinitionProject p = ReadDefinitionProject(empty);
    EXPECT_TRUE(p.Found);
    EXPECT_TRUE(p.Definitions.empty());
    EXPECT_EQ(p.Result, -1);
}

TEST(DefinitionProject, DocumentsOfOneFormShareOneParse)
{
    ScriptedUi ui;
    const QString symbol = QStringLiteral("PITM_5");
    const auto a = LoadFormFromProject(symbol, QStringLiteral("/nonexistent/"));
    const auto b = LoadFormFromProject(symbol, QStringLiteral("/nonexistent/"));
    ASSERT_GT(a->Elements().Count(), 0);
    // Addresses are compared, not contents: both documents must refer to the very same element
    // list.
    EXPECT_EQ(&a->Elements(), &b->Elements());
    // the fields and what is done to them stay each document's own
    TFormulField* fa = a->Fields().FindByKey(QStringLiteral("29"));
    TFormulField* fb = b->Fields().FindByKey(QStringLiteral("29"));
    // Stops the test unless both fields exist and are separate objects, since the lines below use
    // them through their pointers.
    ASSERT_TRUE(fa && fb && fa != fb);
    EXPECT_EQ(fa->Element(), fb->Element());
    fa->SetAmount(Currency::fromZloty(5));
    // Changes both the flag and its defined value in one document. The other must still agree with
    // the shared element, which shows that neither setter wrote through to it.
    fa->SetNoEdit(!fa->NoEdit());
    fa->SetDefinedNoEdit(fa->NoEdit());
    EXPECT_TRUE(fb->GetValueText().isEmpty());
    EXPECT_EQ(fb->DefinedNoEdit(), fb->Element()->NoEdit != 0);

    // a file beside the program is shared while its bytes stay, and read again once they change
    QTemporaryDir dir;
    const QString programDir = dir.path() + QLatin1Char('/');
    const QString name = DefinitionProjectName(symbol);
    // Lines() comes without the header, so withCaption puts a new one in front each time it writes
    // the project.
    QStringList lines = ReadDefinitionProject(name, QStringLiteral("/nonexistent/")).Definitions.at(0).Lines();
    // Works on the captured lines, so a later call replaces the caption set by the earlier one.
    // The file keeps its name and folder, and only the OPISK= line differs between the two
    // versions.
    const auto withCaption = [&](const QString& Caption) {
        for (QString& line : lines)
            if (line.startsWith(QLatin1String("OPISK=")))
                line = QStringLiteral("OPISK=") + Caption;
        writeProject(dir, name, {QStringList{QStringLiteral(".DIG_V_1.0.0#D=2013-02-01##")} + lines});
    };
    withCaption(QStringLiteral("PIT/M pierwszy"));
    const auto c = LoadFormFromProject(symbol, programDir);
    const auto d = LoadFormFromProject(symbol, programDir);
    EXPECT_EQ(&c->Elements(), &d->Elements());
    // The symbol is the same as for a, but the text comes from another source with another
    // caption, so it must not be given the embedded project's parse.
    EXPECT_NE(&c->Elements(), &a->Elements());
    EXPECT_EQ(c->ShortCaption, QStringLiteral("PIT/M pierwszy"));

    withCaption(QStringLiteral("PIT/M drugi"));
    const auto e = LoadFormFromProject(symbol, programDir);
    // c is still alive here, so its element list cannot have been freed and its address reused;
    // different addresses do mean a second parse.
    EXPECT_NE(&e->Elements(), &c->Elements());
    EXPECT_EQ(e->ShortCaption, QStringLiteral("PIT/M drugi"));
    // the documents made before keep the definition they were made from
    EXPECT_EQ(c->ShortCaption, QStringLiteral("PIT/M pierwszy"));
    // Only the caption was changed, so the numbers of elements and fields must agree across the
    // embedded project and both versions of the file.
    EXPECT_EQ(c->Elements().Count(), a->Elements().Count());
    EXPECT_EQ(c->Fields().Count(), e->Fields().Count());
}
