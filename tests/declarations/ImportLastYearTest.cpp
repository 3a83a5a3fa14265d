/*
 * Exercises the import of a 2011 return into a new 2012 set, either whole through ReadSource on a
 * file or one document at a time through MapDocument. A TImport2011 gathers what its documents
 * give: situation code, identity lines, housing amounts and, after SetNewFormul(true), new
 * documents. These results pile up in the object, so table rows get a fresh import, while the
 * merging and linking tests feed several documents to the same one. Refused files must end in an
 * EQelError with their bytes unchanged. The dictionary test works on the shared ApliParams()
 * instead.
 */
#include "ImportFixtures.h"
#include "TestSupport.h"
#include "base/ApliParams.h"
#include "base/QelError.h"
#include "declarations/ImportFolders.h"
#include "declarations/ImportLastYear.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A missing document becomes a text that the expected field value can't equal, so a failed FindDoc
// shows as a readable mismatch instead of a null pointer access.
QString value(const TDoc* Doc, int No) { return Doc ? DataTextValue(Doc->Lines(), No) : QStringLiteral("<no doc>"); }

} // namespace

// The hand-written file: a joint PIT-37 of 2011 (field 6, no 1005) with a PIT/O, in code
// page 1250 with lower-case symbol and mixed-case alias names.
TEST(ImportLastYear, JointReturnFileGivesSituationIdentityAmountsAndNewSet)
{
    TImport2011 imp;
    imp.SetNewFormul(true);
    imp.FileName = FixturePath(QStringLiteral("imports/lastyear/Wspolny2011.Tavo2011NG"));
    // Taken before the reading, so that the comparison after it proves ReadSource left the source
    // as it was.
    const QByteArray before = ReadFileBytes(imp.FileName);
    ASSERT_TRUE(imp.ReadSource());
    EXPECT_EQ(ReadFileBytes(imp.FileName), before);

    EXPECT_EQ(imp.SituationCode, 3);
    // The whole list is compared, so order counts too: the taxpayer's 1_ lines, the spouse's 2_
    // lines, then the 1_UPR01_ lines. The Polish letters also prove that the code page was
    // decoded.
    EXPECT_EQ(imp.IdentityLines,
              QStringList({QStringLiteral("1_NIP_PESEL=5260001122"), QStringLiteral("1_urzadskarb=Urząd Skarbowy Łódź-Bałuty"),
                           QStringLiteral("1_Kraj=POLSKA"), QStringLiteral("1_nazwisko=Żółkiewski"),
                           QStringLiteral("1_imie1=Jan"), QStringLiteral("1_data_ur=05-11-1970"),
                           QStringLiteral("1_miejsc=Łódź"),
                           // the spouse's own identifier (field 2), not the taxpayer's
                           QStringLiteral("2_NIP_PESEL=7011051234"),
                           QStringLiteral("2_urzadskarb=Urząd Skarbowy Łódź-Bałuty"), QStringLiteral("2_Kraj=POLSKA"),
                           QStringLiteral("2_nazwisko=Żółkiewska"), QStringLiteral("2_imie1=Anna"),
                           QStringLiteral("1_UPR01_PESEL=12345678901"), QStringLiteral("1_UPR01_imie1=Zoë"),
                           QStringLiteral("1_UPR01_nazwisko=Żółkiewska"), QStringLiteral("1_UPR01_data_ur=01-02-2005")}));
    // Units are ten-thousandths of a zloty: 12345000 is 1234.50 zł. Adding the 100 zł of Second
    // (1000000 units) gives the total of 13345000.
    EXPECT_EQ(imp.HousingPIT37.First, Currency::fromUnits(12345000));
    EXPECT_EQ(imp.HousingPIT37.Second, Currency::fromZloty(100));
    EXPECT_EQ(imp.HousingTotal, Currency::fromUnits(13345000));

    ASSERT_TRUE(imp.Documents);
    ASSERT_EQ(imp.Documents->Count(), 2);
    // The new documents are looked up by alias, which need not equal the symbol: PITO_Z1 has the
    // symbol PITO_18A.
    TDoc* pit37 = FindDoc(imp.Documents.get(), QStringLiteral("PIT37_18"));
    TDoc* pito = FindDoc(imp.Documents.get(), QStringLiteral("PITO_Z1"));
    ASSERT_TRUE(pit37 && pito);
    EXPECT_EQ(pito->Symbol, QStringLiteral("PITO_18A"));
    // The new return starts with just the filing method, not last year's figures: the situation
    // code quoted in 1005, and field 6 unquoted with its mark in third place, as code 3 needs.
    EXPECT_EQ(pit37->Lines(), QStringList({QStringLiteral("1005=\"3\""), QStringLiteral("6=001")}));
    // The tie is kept at both ends by document id, so the attachment's main and the return's link
    // must name each other.
    EXPECT_EQ(pito->MainIds(), QStringList{pit37->DocId});
    EXPECT_EQ(pit37->LinkedIds(), QStringList{pito->DocId});
    QStringList text;
    imp.Documents->AppendDataText(text);
    EXPECT_TRUE(text.contains(QStringLiteral("ALIAS=PITO_Z1")));
}

TEST(ImportLastYear, SituationCodeByAliasFieldsTable)
{
    // Field 1005 wins over field 6: "6" with "001" gives 6. Its leading digits are enough ("5x"
    // gives 5), and text without a digit gives 0. Without 1005 the place of the mark in field 6
    // decides: third gives 3, fourth 6, fifth 2, first or second 1. PIT38_7 doesn't use field 6,
    // so "001" still gives 1, and PITB_11 doesn't use 1005 either.
    struct Case {
        const char *Alias, *F1005, *F6;
        int Expected;
    } cases[] = {
        {"PIT37_17", "", "001", 3},   {"PIT37_17", "6", "001", 6},   {"PIT36_17_M", "", "0001", 6},
        {"PIT37_17", "", "00001", 2}, {"PIT37_17", "", "01", 1},     {"PIT37_17", "", "1", 1},
        {"PIT37_17", "5x", "", 5},    {"PIT38_7", "4", "", 4},       {"PIT38_7", "", "001", 1},
        {"PIT39_3_M", "2", "", 2},    {"PITB_11", "3", "", 1},       {"PIT28N_16", "abc", "", 0},
    };
    for (const Case& c : cases) {
        // A fresh import per row, since a code left by the row before could hide a document that
        // sets none.
        TImport2011 imp;
        QStringList fields;
        // An entry without text leaves the field out of the document altogether, rather than
        // adding it without a value.
        if (*c.F1005)
            fields << QStringLiteral("1005=\"%1\"").arg(QLatin1String(c.F1005));
        if (*c.F6)
            fields << QStringLiteral("6=%1").arg(QLatin1String(c.F6));
        imp.MapDocument(fields, QString(), QLatin1String(c.Alias));
        EXPECT_EQ(imp.SituationCode, c.Expected) << c.Alias << " " << c.F1005 << " " << c.F6;
    }
}

TEST(ImportLastYear, IdentifiersOfOneKeyMergeOthersRepeat)
{
    // Four documents go into one import on purpose. The suffix _M turns the key prefix from 1_ to
    // 2_, so 222 stays apart from the taxpayer's numbers.
    TImport2011 imp;
    imp.MapDocument({QStringLiteral("1=\"111\""), QStringLiteral("5=\"US A\""), QStringLiteral("10=\"POLSKA\"")}, QString(),
                    QStringLiteral("PIT38_7"));
    imp.MapDocument({QStringLiteral("1=\"222\"")}, QString(), QStringLiteral("PIT38_7_M"));
    imp.MapDocument({QStringLiteral("1=\"333\""), QStringLiteral("5=\"US B\"")}, QString(), QStringLiteral("PIT39_3"));
    imp.MapDocument({QStringLiteral("1=\"111\"")}, QString(), QStringLiteral("PIT28_16"));
    // A second, different identifier joins the line already there (111;333), and a repeated 111
    // adds nothing. Other keys are not joined: the second tax office gets a line of its own at the
    // end.
    EXPECT_EQ(imp.IdentityLines,
              QStringList({QStringLiteral("1_NIP_PESEL=111;333"), QStringLiteral("1_urzadskarb=US A"),
                           QStringLiteral("1_kraj=POLSKA"), QStringLiteral("2_NIP_PESEL=222"),
                           QStringLiteral("1_urzadskarb=US B")}));
}

TEST(ImportLastYear, BusinessAndChildKeysAtTheCopyEdges)
{
    // The row number in a key runs on across copies. PIT/B holds two DG rows and three SPDG rows,
    // so copy 5 ends at DG10 and SPDG15, and copy 2 starts at SPDG04. PIT/O holds five UPR rows:
    // copy 2 covers 06 to 10, and copy 20 ends at 19*5+5=100. PIT-28/A holds one DG row, so its
    // copy 10 gives DG10. A copy past the limit (PITB_Z6, PITO_Z21) or a number with a leading
    // zero (PITO_Z01) gives nothing.
    struct Case {
        const char* Alias;
        int Field;
        const char* Key;  // null: nothing
    } cases[] = {
        {"PITB_Z1", 7, "1_DG01_rodz_dzial"},         {"PITB_M_Z5", 15, "2_DG10_miejsce_prow"},
        {"PITB_Z5", 45, "1_SPDG15_miejsce_prow"},    {"PITB_Z2", 19, "1_SPDG04_nazwa"},
        {"PITB_Z6", 7, nullptr},                     {"PITO_M_Z2", 91, "2_UPR06_PESEL"},
        {"PITO_M_Z2", 134, "2_UPR10_data_ur"},       {"PITO_Z20", 131, "1_UPR100_PESEL"},
        {"PITO_Z21", 91, nullptr},                   {"PITO_Z01", 91, nullptr},
        {"PIT28A_MAL_Z5", 8, "2_DG05_miejsce_prow"}, {"PIT28A_Z10", 6, "1_DG10_rodz_dzial"},
        {"PIT28B_Z2", 49, "1_SPDG04_nazwa"},         {"PIT28B_Z2", 59, "1_WSP20_imie1"},
        {"PIT28B_MAL_Z1", 8, "2_WSP01_nazwisko"},    {"PIT28B_Z1", 63, "1_SPDG02_rodz_dzial"},
    };
    for (const Case& c : cases) {
        TImport2011 imp;
        imp.MapDocument({QStringLiteral("%1=\"v\"").arg(c.Field)}, QString(), QLatin1String(c.Alias));
        if (c.Key)
            EXPECT_EQ(imp.IdentityLines, QStringList{QLatin1String(c.Key) + QStringLiteral("=v")}) << c.Alias << " " << c.Field;
        else
            EXPECT_TRUE(imp.IdentityLines.isEmpty()) << c.Alias;
    }
    // Within a copy: own rows, then partnerships; a PIT-28/B row's partners after its keys.
    TImport2011 imp;
    // The output follows the order of the mapping, not of the field numbers: field 21 belongs to
    // the partnership row of field 7 and so comes before the partner in field 8.
    imp.MapDocument({QStringLiteral("7=a"), QStringLiteral("8=b"), QStringLiteral("21=c")}, QString(), QStringLiteral("PIT28B_Z1"));
    EXPECT_EQ(imp.IdentityLines, QStringList({QStringLiteral("1_SPDG01_nazwa=a"), QStringLiteral("1_SPDG01_rodz_dzial=c"),
                                              QStringLiteral("1_WSP01_nazwisko=b")}));
}

TEST(ImportLastYear, HousingAmountsWithBlanksAndCommas)
{
    // The return and the field pick the target: 150 fills First and 182 Second of PIT-36, 104
    // fills Second of PIT-28, and an _M alias sends the amount to the spouse's pair.
    TImport2011 imp;
    imp.MapDocument({QStringLiteral("150=\"1 234,50\""), QStringLiteral("182=\"10\"")}, QString(), QStringLiteral("PIT36_17"));
    imp.MapDocument({QStringLiteral("150=\"0,5\"")}, QString(), QStringLiteral("PIT36_17_M"));
    imp.MapDocument({QStringLiteral("104=\"7.25\"")}, QString(), QStringLiteral("PIT28_16_M"));
    imp.MapDocument({QStringLiteral("102=\"\"")}, QString(), QStringLiteral("PIT37_17"));
    // A blank between thousands is skipped, and both comma and point mark the decimals: "1 234,50"
    // gives 12345000 units, "0,5" gives 5000 and "7.25" gives 72500.
    EXPECT_EQ(imp.HousingPIT36.First, Currency::fromUnits(12345000));
    EXPECT_EQ(imp.HousingPIT36.Second, Currency::fromZloty(10));
    EXPECT_EQ(imp.HousingPIT36Spouse.First, Currency::fromUnits(5000));
    EXPECT_EQ(imp.HousingPIT28Spouse.Second, Currency::fromUnits(72500));
    EXPECT_TRUE(imp.HousingPIT37.First.isZero());
    // The total runs over both spouses and the different returns: 12522500 units, or 1252.25 zł.
    EXPECT_EQ(imp.HousingTotal, Currency::fromUnits(12345000 + 100000 + 5000 + 72500));
    EXPECT_FALSE(imp.Documents);  // no new set unless asked for
}

TEST(ImportLastYear, AnalogousSetFollowsTypes)
{
    // Feeds symbol and alias pairs without fields into one import that builds a new set, so the
    // outcome depends on the type and the names alone.
    const auto run = [](int Type, std::vector<std::pair<const char*, const char*>> Docs) {
        auto imp = std::make_unique<TImport2011>();
        imp->SetNewFormul(true);
        for (const auto& [symbol, alias] : Docs) {
            // Set again before each document, because MapDocument can itself change the code.
            imp->SituationCode = Type;
            imp->MapDocument({}, QLatin1String(symbol), QLatin1String(alias));
        }
        return imp;
    };
    // A joint PIT-36L gives nothing; the spouse's PIT/B in a joint set links to PIT36_18 only.
    auto joint = run(3, {{"PIT36_17", "PIT36_17"}, {"PIT36L_7", "PIT36L_7"}, {"PITB_11", "PITB_M_Z1"}});
    // Three documents go in and two come out.
    ASSERT_EQ(joint->Documents->Count(), 2);
    const TDoc* pitb = FindDoc(joint->Documents.get(), QStringLiteral("PITB_M_Z1"));
    ASSERT_TRUE(pitb);
    EXPECT_EQ(pitb->MainIds(), QStringList{FindDoc(joint->Documents.get(), QStringLiteral("PIT36_18"))->DocId});
    // Separate returns: the spouse's PIT/B under the spouse's returns.
    auto separate = run(4, {{"PIT36_17", "PIT36_17_M"}, {"PIT36L_7", "PIT36L_7_M"}, {"PITB_11", "PITB_M_Z1"},
                            {"PIT28_16", "PIT28_16"}, {"P28A_13", "PIT28A_MAL_Z4"}, {"P28A_13", "PIT28A_MAL_Z5"},
                            {"PITO_18", "PITO_Z21"}, {"PITD_22", "PITD"}});
    // Collected in set order, which is the order of the MapDocument calls. Eight documents go in
    // and six come out: PIT28A_MAL_Z5 and PITO_Z21 are past the last copy the new set takes. The
    // fifth PIT-28/A copy still gives identity lines, as the copy edges test shows, so the two
    // limits differ.
    QStringList aliases;
    for (int i = 0; i < separate->Documents->Count(); ++i)
        aliases << separate->Documents->GetDoc(i)->Alias;
    EXPECT_EQ(aliases, QStringList({QStringLiteral("PIT36_18_M"), QStringLiteral("PIT36L_8_M"), QStringLiteral("PITB_M_Z1"),
                                    QStringLiteral("P28_16A"), QStringLiteral("PIT28A_MAL_Z4"), QStringLiteral("PITD")}));
    // The PIT/B belongs to two returns at once here, the spouse's PIT-36 and PIT-36L, unlike in
    // the joint set above.
    EXPECT_EQ(FindDoc(separate->Documents.get(), QStringLiteral("PITB_M_Z1"))->MainIds().size(), 2);
    // Separate filing puts the mark in second place, where the joint return has 001.
    EXPECT_EQ(value(FindDoc(separate->Documents.get(), QStringLiteral("PIT36_18_M")), 6), QStringLiteral("01"));
    // Type 5 leaves the filing method unset; the code is written quoted.
    auto five = run(5, {{"PIT37_17", "PIT37_17"}});
    // Comparing the whole list also proves that no line for field 6 was written.
    EXPECT_EQ(five->Documents->GetDoc(0)->Lines(), QStringList{QStringLiteral("1005=\"5\"")});
}

TEST(ImportLastYear, OptionsFollowTheSetsSituation)
{
    // With NewFormul off, code 0 enables the three options, 1 leaves only ZDanychMal, 3 and 6
    // leave the other two, and 7 leaves none. The row with NewFormul on has all three enabled for
    // code 2.
    struct Case {
        int Code;
        bool NewFormul, DaneZony, Zamien, ZMal;
    } cases[] = {{0, false, true, true, true}, {1, false, false, false, true}, {3, false, true, true, false},
                 {6, false, true, true, false}, {2, true, true, true, true}, {7, false, false, false, false}};
    for (const Case& c : cases) {
        TImport2011 imp;
        // Ticked beforehand, so that a tick taken away by SetCurrentSituation can be seen.
        imp.Options.DaneZony = imp.Options.ZamienDane = imp.Options.ZDanychMal = true;
        // Must be set before SetCurrentSituation, which works out the enabled flags from it.
        imp.Options.NewFormul = c.NewFormul;
        imp.SetCurrentSituation(c.Code);
        EXPECT_EQ(imp.Options.DaneZonyEnabled, c.DaneZony) << c.Code;
        EXPECT_EQ(imp.Options.ZamienDaneEnabled, c.Zamien) << c.Code;
        EXPECT_EQ(imp.Options.ZDanychMalEnabled, c.ZMal) << c.Code;
        // The tick stays where the option is enabled and goes where it isn't, so it has to equal
        // the enabled flag.
        EXPECT_EQ(imp.Options.DaneZony, c.DaneZony) << "a disabled option is unticked";
    }
}

// Damaged files, foreign files and amounts that are no number stop the reading with a
// Polish message; the file is never changed.
TEST(ImportLastYear, BadFilesGiveAPolishMessageAndChangeNothing)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.tavo2011ng"));
    WriteLastYearFile(good, {{QStringLiteral("PIT37_17"), QStringLiteral("PIT37_17"), {QStringLiteral("1=\"5260001122\"")}}});
    const QByteArray bytes = ReadFileBytes(good);
    const QByteArray hand = ReadFileBytes(FixturePath(QStringLiteral("imports/lastyear/Wspolny2011.Tavo2011NG")));
    QByteArray crc = hand;
    // Overwrites one letter in place. The length and layout stay the same, so the damage shows in
    // the contents alone. This relies on "Anna" standing as plain bytes in the fixture.
    crc[crc.indexOf("Anna")] = 'X';
    struct Case {
        const char* Name;
        QByteArray Bytes;
        const char* Message;
    } cases[] = {
        {"empty", QByteArray(), ""},
        {"text", QByteArray("[Formularze]\r\nCount=1\r\n"), ""},
        {"cut", bytes.left(bytes.size() - 20), ""},
        {"crc", crc, "uszkodzone"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QLatin1String(c.Name));
        ASSERT_TRUE(WriteFileBytes(path, c.Bytes));
        TImport2011 imp;
        imp.SetNewFormul(true);
        imp.FileName = path;
        try {
            imp.ReadSource();
            // ADD_FAILURE records the failure without leaving the test, so the remaining rows
            // still run.
            ADD_FAILURE() << c.Name << " was read";
        } catch (const EQelError& e) {
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_TRUE(e.message().contains(QLatin1String(c.Message))) << c.Name << ": " << e.message().toStdString();
        }
        // Checked after the exception too: a refused file must keep its exact bytes.
        EXPECT_EQ(ReadFileBytes(path), c.Bytes) << c.Name;
    }

    const QString amount = dir.filePath(QStringLiteral("amount.tavo2011ng"));
    // Blanks inside a number are allowed, so it is the letter in "12 3a" that makes the amount
    // unreadable. The message has to name both the field and the file, so that the user can find
    // the place.
    WriteLastYearFile(amount, {{QStringLiteral("PIT36_17"), QStringLiteral("PIT36_17"), {QStringLiteral("182=\"12 3a\"")}}});
    TImport2011 imp;
    imp.FileName = amount;
    try {
        imp.ReadSource();
        ADD_FAILURE() << "an amount that is no number was read";
    } catch (const EQelError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("pole 182"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String("amount.tavo2011ng"))) << e.message().toStdString();
    }
    // Without a file nothing is read.
    TImport2011 none;
    // A missing file name is reported by the return value, not by an exception as for a damaged
    // file.
    EXPECT_FALSE(none.ReadSource());
}

// A file of another year gives nothing to import: the reading stops with a message that
// names the file's year and the year the import reads, instead of an empty import.
TEST(ImportLastYear, AFileOfAnotherYearSaysWhichYearItHolds)
{
    QTemporaryDir dir;
    // The surname gives the rows that are read something to find in IdentityLines.
    const QStringList fields{QStringLiteral("1=\"5260001122\""), QStringLiteral("11=NOWAK")};
    // The year shows in the key, whose letter case and _2_0 ending don't matter, or, in a file
    // without a key, in the version of the return's symbol: PIT37_18 means 2012 and PIT37_17 means
    // 2011.
    struct Case {
        const char* Name;
        const char* Symbol;
        const char* DedicationId;
        int Year;  // 0: read
    } cases[] = {
        {"this year's file", "PIT37_18", "TAVO2012NG_2_0", 2012},
        {"this year's file, old key", "PIT36_18", "tavo2012ng", 2012},
        {"two years back", "PIT37_16", "TAVO2010NG_2_0", 2010},
        {"no key, this year's return", "PIT37_18", "", 2012},
        {"no key, last year's return", "PIT37_17", "", 0},
        {"last year's file", "PIT37_17", "TAVO2011NG_2_0", 0},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.Name) + QStringLiteral(".dane"));
        const QString symbol = QString::fromLatin1(c.Symbol);
        WriteLastYearFile(path, {{symbol, symbol, fields}}, QString::fromLatin1(c.DedicationId));
        TImport2011 imp;
        imp.SetNewFormul(true);
        imp.FileName = path;
        // Rows of the right year must be read and give the surname; the checks of the message
        // below are for refused files.
        if (c.Year == 0) {
            ASSERT_TRUE(imp.ReadSource()) << c.Name;
            EXPECT_TRUE(imp.IdentityLines.contains(QStringLiteral("1_nazwisko=NOWAK"))) << c.Name;
            continue;
        }
        try {
            imp.ReadSource();
            ADD_FAILURE() << c.Name << " was read";
        } catch (const EQelError& e) {
            const QString m = e.message();
            EXPECT_TRUE(m.contains(QStringLiteral("zawiera dane za rok %1").arg(c.Year))) << c.Name << ": " << m.toStdString();
            EXPECT_TRUE(m.contains(QStringLiteral("tylko dane za rok 2011"))) << c.Name << ": " << m.toStdString();
            EXPECT_TRUE(m.contains(path)) << c.Name;
            // The advice to open the saved return fits this year's file only, as the program can
            // open that itself; a file of 2010 gets the message without it.
            EXPECT_EQ(m.contains(QStringLiteral("Otwórz zapisane zeznanie")), c.Year == 2012) << c.Name;
        }
        // The refusal must come before anything is taken over, so that a caller who catches the
        // exception holds no half-filled import.
        EXPECT_TRUE(imp.IdentityLines.isEmpty()) << c.Name;
        // Either no set at all or an empty one will do.
        EXPECT_FALSE(imp.Documents && imp.Documents->Count() > 0) << c.Name;
    }
}

// Last year's auto-complete dictionary comes over into an empty one, once per run: a later
// call (the dictionary is loaded once, but the copy must not trust that) takes nothing.
TEST(ImportLastYear, LastYearsDictionaryCopiedOnceIntoAnEmptyOne)
{
    const QString dict = QStringLiteral("Dict"), one = QStringLiteral("1");
    // Plays last year's program: a second parameter object with the same key name but last year's
    // product name stores the text where the copy looks for it. Both names must be set before
    // LoadParams, and nothing is stored until SaveParams.
    const auto lastYear = [&](const QString& Text) {
        TApliParams last;
        last.SetKeyName(ApliParams()->KeyName());
        last.ProductName = QString::fromLatin1(LastYearProductName);
        last.LoadParams(false);
        last.SetSectionScope(dict, 0);
        last.SetSectionValue(dict, one, Text);
        last.SaveParams(false);
    };
    TApliParams* p = ApliParams();
    p->SetSectionScope(dict, 0);
    // The copy fills an empty dictionary, so an entry left in the shared parameters would stop it.
    p->SetSectionValue(dict, one, QString());
    lastYear(QStringLiteral("Żółkiewski,Gdańsk"));
    CopyLastYearDictionary();
    EXPECT_EQ(p->GetSectionValue(dict, one).toString(), QStringLiteral("Żółkiewski,Gdańsk"));

    // Emptied again, so that a full dictionary can't be the reason why the second call copies
    // nothing. The new text "Inny" would give away a second copy. As the copy works once per run,
    // this test needs to be the first in its process to ask for it.
    p->SetSectionValue(dict, one, QString());
    lastYear(QStringLiteral("Inny"));
    CopyLastYearDictionary();
    EXPECT_EQ(p->GetSectionValue(dict, one).toString(), QString());
}
