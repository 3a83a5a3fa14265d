/*
 * Exercises the reading of another program's data folder: finding the program, listing its
 * taxpayers and their forms, turning a chosen person into identity lines, and importing a chosen
 * form with its set. The fixture copies a sample tree into a temporary folder, and the tests
 * follow the user's path from taxpayer to form to TImport2011KZ. Names taken from that data are
 * checked before they become paths, so that they can't lead out of the folder. The last taxpayer
 * folder, the located program and ApliParams() are shared by the whole process, so tests reset
 * what they rely on.
 */
#include "ImportFixtures.h"
#include "../base/PipeWatch.h"
#include "TestSupport.h"
#include "base/ApliParams.h"
#include "declarations/ImportFolders.h"
#include "declarations/KZData.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Gives each test its own copy of the sample tree, which goes away with m_dir.
class KZData : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CopyTree(FixturePath(QStringLiteral("imports/kz")), m_dir.path()));
        // The closing slash is part of the value, since the tests and the expected paths append
        // names straight to it.
        Data = m_dir.path() + QLatin1Char('/');
        // Process-wide state returned by reference; a folder chosen in an earlier test would
        // otherwise still be there.
        LastKZTaxpayerFolder().clear();
    }
    // Finds a taxpayer by the exact folder spelling of the list. If there is none, the failure is
    // recorded and an empty taxpayer returned, so the calling test goes on.
    TKZTaxpayer taxpayer(const QString& Folder)
    {
        for (const TKZTaxpayer& t : ReadKZTaxpayers(Data, false))
            if (t.Folder == Folder)
                return t;
        ADD_FAILURE() << "no taxpayer " << Folder.toStdString();
        return {};
    }
    QTemporaryDir m_dir;
    QString Data;
};

using ImportKZ = KZData;

} // namespace

TEST(KZDataKeys, KeysAndDayNumbers)
{
    // Keys are matched without regard to case and renamed: US becomes urzadSkarb, and poczta_f
    // loses its ending. A birth date written day-month-year becomes a day number counted from
    // 30-12-1899, so 5-1-1900 gives 6 and 05-11-1970 gives 25877. A date in another form stays as
    // text, and so do values under keys that aren't the birth date.
    struct Case {
        const char *Key, *Value, *Line;
    } cases[] = {
        {"dataUr", "05-11-1970", "data_ur=25877"},   {"DATAUR", "5-1-1900", "data_ur=6"},
        {"dataUr", "1970-11-05", "data_ur=1970-11-05"}, {"data_x", "31-02-1980", "data_x=31-02-1980"},
        {"NIP_f", "123", "nip=123"},                 {"kodpoczt", "00-950", "kod_p=00-950"},
        {"US", "1471", "urzadSkarb=1471"},           {"poczta_f", "Łódź", "poczta=Łódź"},
        {"nazwisko", "Żółkiewski", "nazwisko=Żółkiewski"}, {"dat", "05-11-1970", "dat=05-11-1970"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertKZLine(QString::fromUtf8(c.Key), QString::fromUtf8(c.Value)), QString::fromUtf8(c.Line)) << c.Key;
}

TEST(KZDataKeys, PathsTakeOnlyPlainNamesAndWindowsFolders)
{
    // A plain name is a single path step, so separators of both systems, a drive letter, the dot
    // names and blank names are refused.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", " "})
        EXPECT_FALSE(IsPlainKZName(QLatin1String(bad))) << bad;
    EXPECT_TRUE(IsPlainKZName(QStringLiteral("DANE0001.OBS")));
    // A drive letter or a relative folder has no counterpart here and gives an empty path. A
    // folder from the root gets forward slashes and the closing slash that callers append to.
    EXPECT_EQ(KZFolderFromWindows(QStringLiteral("C:\\KZ\\dane")), QString());
    EXPECT_EQ(KZFolderFromWindows(QStringLiteral("dane\\x")), QString());
    EXPECT_EQ(KZFolderFromWindows(QStringLiteral("\\opt\\kz\\dane")), QStringLiteral("/opt/kz/dane/"));
}

// Another program's settings file that is a pipe or a device gives nothing, at once: it is
// neither waited on nor read without end.
TEST(KZDataKeys, ASettingsFileThatIsNoRegularFileGivesNothingAtOnce)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/kz-XXXXXX"));
    const QString fifo = dir.filePath(QStringLiteral("sPodat.ini"));
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test.
    // /dev/zero is the opposite case: it opens at once but has no end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& name : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(name.toStdString());
        // Filled beforehand, so that an empty list afterwards proves the reading ran and returned
        // nothing.
        QStringList lines{QStringLiteral("x")};
        EXPECT_GE(AnswerWithoutWaiting(fifo, [&] { lines = ReadKZSection(name, QStringLiteral("nazwy")); }), 0);
        EXPECT_TRUE(lines.isEmpty());
    }
}

TEST_F(KZData, MixedCaseTreeIsFoundAndEscapesAreMissing)
{
    // The steps are matched without regard to case, and the result carries the spelling found on
    // disk, which a case-sensitive file system needs.
    EXPECT_EQ(FindKZPath(Data, {QStringLiteral("dane0001.obs"), QStringLiteral("ROK2011"), QStringLiteral("daneform.fri")}),
              Data + QStringLiteral("Dane0001.OBS/Rok2011/DaneForm.FRI"));
    EXPECT_EQ(FindKZPath(Data, {QStringLiteral("jorbel")}), Data + QStringLiteral("Jorbel"));
    // A step upwards is refused even where the path would come back to a folder that exists.
    EXPECT_EQ(FindKZPath(Data, {QStringLiteral(".."), QStringLiteral("kz")}), QString());
    EXPECT_EQ(FindKZPath(Data, {QStringLiteral("nothing")}), QString());

    // The taxpayer list: sorted, numbered, the folder that leaves the data folder left out.
    const QList<TKZTaxpayer> list = ReadKZTaxpayers(Data, true);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].ListText, QStringLiteral("0001. Żółkiewski Jan"));
    EXPECT_EQ(list[1].ListText, QStringLiteral("0012. Nowak \"Anna\", Sp. j."));
    // Index is the position in the sorted list, not the taxpayer's number 12.
    EXPECT_EQ(list[1].Index, 1);
    // The text searched is the four-digit number followed by the name. Its blanks and punctuation
    // are skipped, so "nowakanna" is found, but a blank in the search text is not, so "Nowak Anna"
    // fails. Case is ignored for Polish letters too.
    EXPECT_TRUE(KZSearchMatches(QStringLiteral("0012"), list[1].ListText.left(4) + list[1].Name));
    EXPECT_TRUE(KZSearchMatches(QStringLiteral("nowakanna"), list[1].ListText.left(4) + list[1].Name));
    EXPECT_FALSE(KZSearchMatches(QStringLiteral("Nowak Anna"), list[1].ListText.left(4) + list[1].Name));
    EXPECT_TRUE(KZSearchMatches(QStringLiteral("żółk"), list[0].Name));

    // No list at all: the program's own data folder, only when asked for.
    QTemporaryDir empty;
    EXPECT_TRUE(ReadKZTaxpayers(empty.path() + QLatin1Char('/'), false).isEmpty());
    const QList<TKZTaxpayer> one = ReadKZTaxpayers(empty.path() + QLatin1Char('/'), true);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].ListText, QStringLiteral("0001. Katalog danych programu Formularze QEL"));
    // Without a data folder there is no entry to offer, even when the program's own folder is
    // asked for.
    EXPECT_TRUE(ReadKZTaxpayers(QString(), true).isEmpty());
}

TEST_F(KZData, PersonChoicesGiveTheFramesIdentityLines)
{
    const TKZTaxpayer t = taxpayer(QStringLiteral("DANE0001.OBS"));
    const QStringList variants = ReadKZVariants(FindKZPath(Data, {t.Folder}));
    ASSERT_EQ(variants.size(), 2);

    TResultWyborPodatLubPrac taxpayerChoice, spouseChoice;
    // With no variant given, the first one is taken, as VariantKey shows.
    SetKZPersonChoice(taxpayerChoice, Data, t, QString(), QString(), -1);
    EXPECT_EQ(taxpayerChoice.Caption, QStringLiteral("0001. Żółkiewski Jan"));
    EXPECT_EQ(taxpayerChoice.VariantKey, QStringLiteral("1"));
    // Built from the list's spelling of the folder, not from the one found on disk.
    EXPECT_EQ(taxpayerChoice.TaxpayerDir, Data + QStringLiteral("DANE0001.OBS/"));
    // Choosing a person also records the folder in the shared state that SetUp clears.
    EXPECT_EQ(LastKZTaxpayerFolder(), QStringLiteral("DANE0001.OBS"));

    // The text after "7=" is split into surname and first name. The impossible date 31-02-1980
    // can't become a day number and stays as text.
    SetKZPersonChoice(spouseChoice, Data, t, QString(), QStringLiteral("7=Zięba Ewa"), 0);
    EXPECT_EQ(spouseChoice.Caption, QStringLiteral("0001. Żółkiewski Jan / Zięba Ewa"));
    EXPECT_EQ(spouseChoice.Lines, QStringList({QStringLiteral("nazwisko=Zięba"), QStringLiteral("imie1=Ewa"),
                                               QStringLiteral("data_ur=31-02-1980"), QStringLiteral("urzadSkarb=Łódź-Widzew")}));

    QStringList lines;
    ShowKZChoice(lines, taxpayerChoice, QStringLiteral("1_"));
    ShowKZChoice(lines, spouseChoice, QStringLiteral("2_"));
    // A repeated key is kept: both postal codes are shown, one line each.
    EXPECT_EQ(lines.mid(0, 4), QStringList({QStringLiteral("1_pesel=70110512345"), QStringLiteral("1_miejsc=Łódź"),
                                            QStringLiteral("1_kod_p=90-950"), QStringLiteral("1_kod_p=00-001")}));
    EXPECT_TRUE(lines.contains(QStringLiteral("1_NIP_PESEL=123-456-78-90")));
    EXPECT_TRUE(lines.contains(QStringLiteral("1_data_ur=25877")));

    // Choosing the second variant again replaces only the taxpayer's lines.
    SetKZPersonChoice(taxpayerChoice, Data, t, variants[1], QString(), -1);
    EXPECT_EQ(taxpayerChoice.Caption, QStringLiteral("0001. Żółkiewski Jan / Nowy adres"));
    // Lines with the prefix 1_ are removed first and the new ones added at the end, so the
    // spouse's lines move to the front.
    ShowKZChoice(lines, taxpayerChoice, QStringLiteral("1_"));
    // The spouse's lines stand in the reverse of the order they have in spouseChoice.Lines,
    // because ShowKZChoice adds them from last to first. The date 1970/11/05 isn't in
    // day-month-year form and stays as text.
    EXPECT_EQ(lines, QStringList({QStringLiteral("2_urzadSkarb=Łódź-Widzew"), QStringLiteral("2_data_ur=31-02-1980"),
                                  QStringLiteral("2_imie1=Ewa"), QStringLiteral("2_nazwisko=Zięba"),
                                  QStringLiteral("1_pesel=70110512345"), QStringLiteral("1_data_ur=1970/11/05"),
                                  QStringLiteral("1_miejsc=Gdańsk"), QStringLiteral("1_NIP_PESEL=123-456-78-90")}));
    // Showing a cleared choice still removes the old 1_ lines and adds none, which leaves the
    // spouse's four.
    taxpayerChoice.Clear();
    ShowKZChoice(lines, taxpayerChoice, QStringLiteral("1_"));
    EXPECT_EQ(lines.size(), 4);
}

TEST_F(KZData, ProgramIsLocatedThroughTheSettingsAndItsWinIni)
{
    QTemporaryDir program;
    const QString dir = program.path() + QLatin1Char('/');
    TApliParams* p = ApliParams();
    p->SetSectionValue(QStringLiteral("Folders"), QStringLiteral("KZDir"), dir);
    // Left empty, so that the data folder has to come from the program's WIN.INI.
    p->SetSectionValue(QStringLiteral("Folders"), QStringLiteral("KZDataDir"), QString());
    // A Windows data folder with a drive letter is no folder here; a plain one is taken.
    ASSERT_TRUE(WriteFileBytes(dir + QStringLiteral("WIN.INI"), "[Formularze]\r\nkatalog=C:\\KZ\r\nkat_danych=D:\\dane\r\n"));
    // The search result is kept between calls, so it has to be dropped after a change of the
    // settings or files.
    ResetKZProgram();
    EXPECT_FALSE(LocateKZProgram(2012).Found);
    // The program folder is filled in even though the program doesn't count as found.
    EXPECT_EQ(KZProgram().ProgramDir, dir);
    EXPECT_EQ(KZProgram().DataDir, QString());

    ASSERT_TRUE(WriteFileBytes(dir + QStringLiteral("Formul.Ini"), "[x]\r\n"));
    ASSERT_TRUE(WriteFileBytes(dir + QStringLiteral("WIN.INI"), ("[Formularze]\r\nkat_danych=" + Data.toUtf8() + "\r\n")));
    ResetKZProgram();
    EXPECT_TRUE(LocateKZProgram(2012).Found);
    EXPECT_EQ(KZProgram().DataDir, Data);
    // what is found is asked without a search before it: the first reading looks
    ResetKZProgram();
    EXPECT_TRUE(KZProgram().Found);
    EXPECT_EQ(KZProgram().ProgramDir, dir);
    EXPECT_EQ(KZProgram().DataDir, Data);
    // The temporary folder is about to go, so the shared setting and the kept result are cleared
    // for the tests that follow.
    p->SetSectionValue(QStringLiteral("Folders"), QStringLiteral("KZDir"), QString());
    ResetKZProgram();
}

TEST_F(KZData, FormsOfATaxpayerByKindAndYear)
{
    const QList<TKZFormLine> forms = ReadKZForms(Data, QStringLiteral("DANE0001.OBS"), 2011, KZReturnKinds2011());
    QStringList keys;
    for (const TKZFormLine& f : forms)
        keys << f.YearKey + QLatin1Char(' ') + f.Kind;
    // YearKey is the year followed by the form's number: 2011200 is form 200 of 2011. The list is
    // grouped by kind, PIT-36 first, so form 100 comes third. The import test below picks forms by
    // these positions.
    EXPECT_EQ(keys, QStringList({QStringLiteral("2011200 PIT36_17"), QStringLiteral("2011201 PIT36_17"),
                                 QStringLiteral("2011100 PIT37_17"), QStringLiteral("2011300 PIT38_7")}));
    const TResultWyborFormularzaKZ c = MakeKZFormChoice(Data, taxpayer(QStringLiteral("DANE0001.OBS")), forms[2], 2);
    EXPECT_EQ(c.YearDir, Data + QStringLiteral("DANE0001.OBS/ROK2011/"));
    // The form's number is YearKey without its year: 2011100 gives 100.
    EXPECT_EQ(c.FormId, QStringLiteral("100"));
    EXPECT_EQ(c.FormCaption, QStringLiteral("PIT-37 wspólny za 2011"));
    EXPECT_TRUE(ReadKZForms(Data, QStringLiteral("../kz"), 2011, KZReturnKinds2011()).isEmpty());
}

TEST_F(ImportKZ, SetMembersFromOtherFoldersAndYears)
{
    const QList<TKZFormLine> forms = ReadKZForms(Data, QStringLiteral("DANE0001.OBS"), 2011, KZReturnKinds2011());
    // Imports the form at a position of the list above. DataFolder, SetNewFormul and Choice must
    // be in place before ReadSource, which works from them.
    const auto run = [&](int Index) {
        auto imp = std::make_unique<TImport2011KZ>();
        imp->DataFolder = Data;
        imp->SetNewFormul(true);
        imp->Choice = std::make_unique<TResultWyborFormularzaKZ>(
            MakeKZFormChoice(Data, taxpayer(QStringLiteral("DANE0001.OBS")), forms[Index], Index));
        EXPECT_TRUE(imp->ReadSource());
        return imp;
    };
    // The joint PIT-37 set: its own member, a PIT/O of taxpayer 12 (matches nothing as an
    // own form) and a PIT-36 of 2010 whose data file name comes from 2011's list.
    auto set = run(2);
    // Position 2 is the joint PIT-37. Its 1500 zł and the 10 zł of the PIT-36 from 2010 make up
    // the total of 1510 zł.
    EXPECT_EQ(set->SituationCode, 3);
    EXPECT_EQ(set->HousingPIT37.First, Currency::fromZloty(1500));
    EXPECT_EQ(set->HousingPIT36.First, Currency::fromZloty(10));
    EXPECT_EQ(set->HousingTotal, Currency::fromZloty(1510));
    EXPECT_TRUE(set->IdentityLines.contains(QStringLiteral("2_NIP_PESEL=7011051234")));
    EXPECT_TRUE(set->IdentityLines.contains(QStringLiteral("1_NIP_PESEL=5260001122")));
    EXPECT_FALSE(set->IdentityLines.contains(QStringLiteral("1_NIP_PESEL=9999999999")));
    ASSERT_TRUE(set->Documents);
    EXPECT_EQ(set->Documents->Count(), 2);  // PIT37_18 and PIT36_18

    // A form in no set is imported alone under its kind.
    auto alone = run(0);
    EXPECT_EQ(alone->SituationCode, 1);
    EXPECT_EQ(alone->HousingPIT36.First, Currency::fromZloty(2000));
    EXPECT_EQ(alone->IdentityLines.first(), QStringLiteral("1_NIP_PESEL=5260001122"));

    // A data file name that leaves the folder counts as missing: nothing is read.
    auto escape = run(3);
    // ReadSource has returned true here, as run expects: a missing data file leaves the import
    // empty and is no error.
    EXPECT_TRUE(escape->IdentityLines.isEmpty());
    EXPECT_TRUE(escape->HousingTotal.isZero());

    // Without a held choice (a cancelled repeated choice) nothing is imported.
    TImport2011KZ none;
    EXPECT_FALSE(none.ReadSource());
}
