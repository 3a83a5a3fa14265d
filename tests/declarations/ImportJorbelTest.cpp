/*
 * Runs the import of PIT-5 and PIT-5L advance forms, from export files or straight from the ledger
 * folders, and checks the yearly returns, questions, report and identity lines that come out.
 * Tests on the fixture work in their own temporary copy of the data tree, because archiving
 * removes the export files. A test sets the mode flags and the chosen files on an importer, calls
 * ReadSource, and then reads fields by number from the documents built. The archiving tests call
 * ArchiveChosenFiles and compare files byte for byte, since the exports may go only once the
 * archive holds them all. Some of these tests change process limits or file owners through POSIX
 * calls.
 */
#include "ImportFixtures.h"
#include "../base/TestFileLayer.h"
#include "TestSupport.h"
#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/SafeFile.h"
#include "declarations/ImportJorbel.h"

#include <QTemporaryDir>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A missing document gives a text of its own, so it cannot pass for a field that is merely empty.
QString value(const TDoc* Doc, int No) { return Doc ? DataTextValue(Doc->Lines(), No) : QStringLiteral("<no doc>"); }

// Brings test text into the form of an export file: CP1250 bytes with CR LF line ends.
QByteArray cp1250Lines(const QString& Text)
{
    QString t = Text;
    return WideToCp1250(t.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

// An export file of one December form (and optionally a November one).
QByteArray exportFile(const QString& Symbol, const QString& December, const QString& Extra = QString())
{
    // December follows the date line directly and so belongs to Form_1. Extra comes after the
    // podatnik section and needs a header of its own to start another. Both must end with a line
    // break, or the next header would be glued to their last line.
    return cp1250Lines(QStringLiteral("[Formularze]\nCount=1\n[Form_1]\nsymbol=") + Symbol + QStringLiteral("\ndate=01122012\n")
                       + December + QStringLiteral("[podatnik]\nnazwa=Osoba\nsubfolder=Dane0012.obs\n") + Extra);
}

// Gives each test a private copy of the data tree and an importer whose questions are answered and
// recorded.
class ImportJorbel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running on a half-copied tree.
        ASSERT_TRUE(CopyTree(FixturePath(QStringLiteral("imports/kz")), m_dir.path()));
        Data = m_dir.path() + QLatin1Char('/');
        Taxpayer = Data + QStringLiteral("Jorbel/1Kowal.DTA");
    }
    // Builds an importer that answers each yes/no question with Yes. Its callbacks keep a pointer
    // to the fixture, so it must not outlive the test.
    std::unique_ptr<TImportJorbel> make(bool Yes = true)
    {
        auto imp = std::make_unique<TImportJorbel>();
        imp->DataFolder = Data;
        imp->AskYesNo = [this, Yes](const QString& Q) {
            Questions << Q;
            return Yes;
        };
        // Picks the first entry whatever the list holds and records the caption only. The Yes
        // argument has no effect here.
        imp->PickFromList = [this](const QString& Caption, const QStringList&) {
            Questions << Caption;
            return 0;
        };
        return imp;
    }
    // Writes a second export file, replacing an earlier one of the same test. Despite the name,
    // several tests choose it as the taxpayer's file.
    QString spouseFile(const QByteArray& Bytes)
    {
        const QString path = Data + QStringLiteral("Jorbel/1Spouse.dta");
        EXPECT_TRUE(WriteFileBytes(path, Bytes));
        return path;
    }
    // Removes the whole copied tree when the fixture is destroyed.
    QTemporaryDir m_dir;
    QString Data, Taxpayer;
    // Questions and list captions in the order asked, collected over all the importers of one
    // test.
    QStringList Questions;
};

// The same fixture under another suite name, for the import straight from the ledger.
class ImportPIT5 : public ImportJorbel {};

} // namespace

TEST_F(ImportJorbel, ListsOnlyExportsOfTheYear)
{
    auto imp = make();
    imp->ListExportFiles();
    // An ASSERT, because the lines below index the first entry.
    ASSERT_EQ(imp->ExportFiles.size(), 1);
    EXPECT_EQ(imp->ExportFiles[0].FileName, Taxpayer);
    EXPECT_EQ(imp->ExportFiles[0].Shown, QStringLiteral("Żółkiewski Jan (nip:5260001122)"));
    int field = 0;
    // CheckChoice returns the complaint and sets field to the number of the choice concerned: 1
    // when nothing is chosen, 2 when the spouse's file repeats the taxpayer's.
    EXPECT_EQ(imp->CheckChoice(field), QStringLiteral("Wybierz dane do importowania."));
    EXPECT_EQ(field, 1);
    imp->TaxpayerFile = imp->SpouseFile = Taxpayer;
    EXPECT_EQ(imp->CheckChoice(field), QStringLiteral("Dla podatnika i małżonka wybrano te same dane !."));
    EXPECT_EQ(field, 2);
}

// The hand-written export: a November and a December PIT-5 of one taxpayer.
TEST_F(ImportJorbel, TaxpayersReturnFromTheExport)
{
    auto imp = make(true);
    imp->TaxpayerFile = Taxpayer;
    ASSERT_TRUE(imp->ReadSource());
    // Without joint or separate returns the source counts as one person, code 1.
    EXPECT_EQ(imp->SituationCode, 1);
    TDoc* pit36 = imp->Pit36[0];
    ASSERT_TRUE(pit36);
    EXPECT_EQ(value(pit36, 6), QStringLiteral("01"));
    EXPECT_EQ(value(pit36, 1), QStringLiteral("70110512345"));
    EXPECT_EQ(value(pit36, 133), QStringLiteral("5000.00"));
    EXPECT_EQ(value(pit36, 135), QStringLiteral("120000.00"));
    EXPECT_EQ(value(pit36, 335), QStringLiteral("działalność gospodarcza"));
    // Months: a zero advance written, a zero interest left out.
    EXPECT_EQ(value(pit36, 253), QStringLiteral("100.00"));
    EXPECT_EQ(value(pit36, 254), QStringLiteral("0.00"));
    // The advances 100, 0 and 1200 checked here add up to the 1300 expected in field 355. Fields
    // 253 to 264 make twelve, one for each month.
    EXPECT_EQ(value(pit36, 264), QStringLiteral("1200.00"));
    EXPECT_EQ(value(pit36, 229), QString());
    EXPECT_EQ(value(pit36, 231), QStringLiteral("5.00"));
    // Advances due: December 52 + November 53, replaced by the months' total 1300.
    EXPECT_EQ(value(pit36, 355), QStringLiteral("1300.00"));
    // The paid advance is filled in because the question was answered with yes; the next test
    // gives the other answer.
    EXPECT_EQ(value(pit36, 188), QStringLiteral("1300.00"));
    EXPECT_EQ(Questions.last(), QStringLiteral("Czy należna zaliczka podatnika w kwocie 1300 zł. została zapłacona w całości ?"));
    EXPECT_EQ(value(pit36, 567), QStringLiteral("0.00"));
    EXPECT_EQ(value(pit36, 610), QStringLiteral("0.00"));

    // Share 100: own activity row 1; share 50: partnership row 1 scaled to the whole.
    TDoc* pitb = imp->PitB[0][1];
    // The first index is the person, 0 for the taxpayer, and the second is the number of the copy,
    // counted from 1.
    ASSERT_TRUE(pitb);
    EXPECT_EQ(pitb->Alias, QStringLiteral("PITB_Z1"));
    // The attachment is tied to its return by the document id, not by the alias.
    EXPECT_EQ(pitb->MainIds(), QStringList{pit36->DocId});
    EXPECT_EQ(value(pitb, 7), QStringLiteral("Sklep"));
    EXPECT_EQ(value(pitb, 8), QStringLiteral("123456789"));
    EXPECT_EQ(value(pitb, 9), QStringLiteral("Łódź"));
    EXPECT_EQ(value(pitb, 10), QStringLiteral("50000.00"));
    EXPECT_EQ(value(pitb, 19), QStringLiteral("Warsztat"));
    EXPECT_EQ(value(pitb, 20), QStringLiteral("50"));
    EXPECT_EQ(value(pitb, 21), QStringLiteral("Usługi"));
    EXPECT_EQ(value(pitb, 24), QStringLiteral("20000.00"));
    EXPECT_EQ(value(pitb, 25), QStringLiteral("10000.00"));

    ASSERT_TRUE(imp->PitD);
    EXPECT_EQ(value(imp->PitD, 37), QStringLiteral("remont"));
    EXPECT_EQ(value(imp->PitD, 38), QStringLiteral("700.00"));
    EXPECT_EQ(imp->Report.size(), 2);
    EXPECT_TRUE(imp->Report[0].contains(QStringLiteral("Wystapiła kwota 300.00zł. odliczenia od dochodu <u>podatnika</u>")));
    EXPECT_EQ(imp->Report[1], QStringLiteral("Do PIT/D importowano kwotę odliczeń mieszkaniowych"));
    // Identity data is collected as prefixed lines beside the documents, ready for the identity
    // step of the import.
    EXPECT_TRUE(imp->IdentityLines.contains(QStringLiteral("1_NIP_PESEL=5260001122")));
    EXPECT_TRUE(imp->IdentityLines.contains(QStringLiteral("1_pesel=70110512345")));
    // The choice of the variant comes before the question about the advance, which was checked as
    // the last one above.
    EXPECT_EQ(Questions.first(), QStringLiteral("Wybierz \"wariant\" danych podatnika"));
}

TEST_F(ImportJorbel, AdvancesNotPaidAreLeftToTheUser)
{
    // Here each yes/no question is answered with no, while the list pick still takes the first
    // entry.
    auto imp = make(false);
    imp->TaxpayerFile = Taxpayer;
    ASSERT_TRUE(imp->ReadSource());
    // An unpaid or partly paid advance is not guessed: the field stays empty and the report tells
    // the user to fill it in.
    EXPECT_EQ(value(imp->Pit36[0], 188), QString());
    EXPECT_TRUE(imp->Report.contains(
        QStringLiteral("<b>W zeznaniu <u>podatnika</u> należy samodzielnie usupełnić pole zapłacona zaliczka.</b>")));
}

TEST_F(ImportJorbel, JointSeparateAndSingleParentModes)
{
    // Joint: the spouse's sums land in the taxpayer's return.
    {
        auto imp = make(true);
        imp->CzyWspolne = true;
        imp->TaxpayerFile = Taxpayer;
        // Amounts come with a decimal comma and spaces between thousands, so "2 000,00" has to
        // arrive as 2000.00. The DaneIdent section supplies the PESEL that P1 does not hold.
        imp->SpouseFile = spouseFile(exportFile(QStringLiteral("PIT5_15"),
                                                QStringLiteral("P1=7011051234\nP31=1,00\nP32=2 000,00\nP43=3\nP52=400\n"
                                                               "P135=5\nP142=6\nP36=kredyt\nP37=50\n"),
                                                QStringLiteral("[DaneIdent]\nPESEL=80010112345\n")));
        ASSERT_TRUE(imp->ReadSource());
        EXPECT_EQ(imp->SituationCode, 3);
        // The spouse gets no return in joint mode; the sums go to the neighbouring fields of the
        // taxpayer's, 134 beside 133 and 136 beside 135.
        EXPECT_FALSE(imp->Pit36[1]);
        TDoc* pit36 = imp->Pit36[0];
        // The joint return is marked 001, where a return of one person has 01.
        EXPECT_EQ(value(pit36, 6), QStringLiteral("001"));
        EXPECT_EQ(value(pit36, 2), QStringLiteral("80010112345"));
        EXPECT_EQ(value(pit36, 134), QStringLiteral("1.00"));
        EXPECT_EQ(value(pit36, 136), QStringLiteral("2000.00"));
        // P135 and P142 of the spouse are added: 5 + 6 = 11.
        EXPECT_EQ(value(pit36, 610), QStringLiteral("11.00"));
        EXPECT_EQ(value(pit36, 398), QStringLiteral("400.00"));
        // The advances paid by both are added: 1300 of the taxpayer and 400 of the spouse.
        EXPECT_EQ(value(pit36, 188), QStringLiteral("1700.00"));
        EXPECT_EQ(value(imp->PitD, 37), QStringLiteral("remont, kredyt"));
        // Both persons share one PIT/D: the descriptions are joined with a comma and the amounts
        // added, 700 + 50.
        EXPECT_EQ(value(imp->PitD, 38), QStringLiteral("750.00"));
        // P43 is only reported, with the amount and the place where the user has to enter it.
        EXPECT_TRUE(imp->Report.last().contains(QStringLiteral("W danych <u>małżonka</u> wystapiła kwota 3.00zł.")));
        EXPECT_TRUE(imp->Report.last().contains(QStringLiteral("w odpowiednim polu małżonka na PIT-36.")));
        EXPECT_TRUE(imp->IdentityLines.contains(QStringLiteral("2_NIP_PESEL=7011051234")));
    }
    // Separate with the spouse's PIT-5L: a PIT-36L of the spouse, the taxpayer's PIT-36 alone.
    {
        auto imp = make(true);
        imp->CzyOsobne = true;
        imp->TaxpayerFile = Taxpayer;
        // This overwrites the spouse's file of the joint block, so the importer here sees the
        // PIT-5L only.
        imp->SpouseFile = spouseFile(exportFile(QStringLiteral("PIT5L_3"), QStringLiteral("P23=80 000,00\nP26=7\nP31=100\n")));
        ASSERT_TRUE(imp->ReadSource());
        EXPECT_EQ(imp->SituationCode, 4);
        EXPECT_EQ(value(imp->Pit36[0], 6), QStringLiteral("01"));
        ASSERT_TRUE(imp->Pit36L[1]);
        // The spouse's return carries an alias of its own.
        EXPECT_EQ(imp->Pit36L[1]->Alias, QStringLiteral("PIT36L_8_M"));
        EXPECT_EQ(value(imp->Pit36L[1], 133), QStringLiteral("80000.00"));
        EXPECT_EQ(value(imp->Pit36L[1], 233), QStringLiteral("działalność gospodarcza"));
        // P31 gives the advance due in field 27, and the yes answer repeats it as paid in field
        // 58.
        EXPECT_EQ(value(imp->Pit36L[1], 27), QStringLiteral("100.00"));
        EXPECT_EQ(value(imp->Pit36L[1], 58), QStringLiteral("100.00"));
        // The field that took the spouse's 11.00 in the joint return stays empty in the taxpayer's
        // separate one.
        EXPECT_EQ(value(imp->Pit36[0], 610), QString());
        // P26 is handled like P43 of a PIT-5: the amount goes to the report, which here names
        // PIT-36L.
        EXPECT_TRUE(imp->Report.last().contains(QStringLiteral("W danych <u>małżonka</u> wystapiła kwota 7.00zł.")));
        EXPECT_TRUE(imp->Report.last().contains(QStringLiteral("polu małżonka na PIT-36L")));
    }
    // Single parent with a PIT-5L: the flat-rate return knows no single parents.
    {
        auto imp = make(true);
        imp->CzySamotne = true;
        imp->TaxpayerFile = spouseFile(exportFile(QStringLiteral("PIT5L_3"), QStringLiteral("P23=10\n")));
        imp->SpouseFile = Taxpayer;  // not read without joint or separate returns
        ASSERT_TRUE(imp->ReadSource());
        // The single-parent choice is dropped and the code is the one of a lone taxpayer.
        EXPECT_EQ(imp->SituationCode, 1);
        EXPECT_TRUE(imp->Pit36L[0]);
        EXPECT_FALSE(imp->Pit36[0]);
    }
}

TEST_F(ImportJorbel, FiveOwnActivitiesFillThreePitBCopies)
{
    QString forms = QStringLiteral("[Formularze]\nCount=2\n");
    // Counts the activities over both forms: the first form takes rows 1 to 4, the second only row
    // 5.
    int row = 0;
    for (int n = 1; n <= 2; ++n) {
        forms += QStringLiteral("[Form_%1]\nsymbol=PIT5_15\ndate=01122012\n").arg(n);
        // The numbers are the starts of the four activity blocks of a form. The name goes to b + 2
        // and the amount to b + 5, so the first block gives P66=Firma 1 and P69=100.
        for (int b : {64, 73, 82, 91})
            if (++row <= 5)
                forms += QStringLiteral("P%1=Firma %2\nP%3=%4\n").arg(b + 2).arg(row).arg(b + 5).arg(row * 100);
    }
    forms += QStringLiteral("[podatnik]\nnazwa=X\n");
    auto imp = make(true);
    imp->TaxpayerFile = spouseFile(cp1250Lines(forms));
    ASSERT_TRUE(imp->ReadSource());
    // A copy holds two own activities, so five of them need three copies.
    ASSERT_EQ(imp->PitB[0].size(), 3u);
    // Field 7 holds the name of the first activity of a copy and field 13 that of the second. Copy
    // 2 therefore starts with activity 3, and copy 3 holds activity 5 alone.
    EXPECT_EQ(value(imp->PitB[0][1], 13), QStringLiteral("Firma 2"));
    EXPECT_EQ(value(imp->PitB[0][2], 7), QStringLiteral("Firma 3"));
    EXPECT_EQ(value(imp->PitB[0][3], 7), QStringLiteral("Firma 5"));
    EXPECT_EQ(value(imp->PitB[0][3], 10), QStringLiteral("500.00"));
    EXPECT_EQ(imp->PitB[0][3]->Alias, QStringLiteral("PITB_Z3"));
}

TEST(ImportJorbelWords, SpouseWordExchange)
{
    // A word is exchanged only when it stands whole: a letter or digit right after it, as in
    // podatnikami or podatnik1, keeps it, while a full stop or a tag bounds it. The replacement
    // follows the case of the original: all capitals stay capitals, otherwise only a leading
    // capital is kept, so PodatnikA gives Małżonka.
    struct Case {
        const char *In, *Out;
    } cases[] = {
        {"dane podatnika.", "dane małżonka."},
        {"Podatnik zapłacił podatnikowi", "Małżonek zapłacił małżonkowi"},
        {"PODATNIKA i PodatnikA", "MAŁŻONKA i Małżonka"},
        {"podatnikami, podatnik1", "podatnikami, podatnik1"},
        {"<u>podatnika</u>", "<u>małżonka</u>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TImportJorbel::SpouseWords(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST_F(ImportJorbel, ArchivingKeepsEveryFileUntilAllAreSaved)
{
    // Read beforehand, because archiving removes the file.
    const QByteArray text = ReadFileBytes(Taxpayer);
    auto imp = make(true);
    imp->TaxpayerFile = Taxpayer;
    ASSERT_TRUE(imp->ReadSource());
    imp->ArchiveChosenFiles();
    EXPECT_FALSE(QFileInfo::exists(Taxpayer));
    const QByteArray archive = ReadFileBytes(Data + QStringLiteral("Jorbel/archiwum.txt"));
    // Each import is headed by a line of sixty stars and a line with the date, of which only the
    // fixed part is compared.
    EXPECT_TRUE(archive.startsWith(QByteArray(60, '*') + "\r\nImportowane do programu Tavo 2011 dnia: "));
    EXPECT_TRUE(archive.contains(text));

    // An archive that cannot be written: a Polish message, both export files stay.
    QTemporaryDir other;
    // A fresh copy of the tree is needed, as the export of the first one has just been archived.
    ASSERT_TRUE(CopyTree(FixturePath(QStringLiteral("imports/kz")), other.path()));
    const QString data = other.path() + QLatin1Char('/');
    // A folder in the archive's place cannot be written as a file. Its name is in capitals, so the
    // failure also shows that the archive is found without regard to case.
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("Jorbel/ARCHIWUM.TXT")));
    const QString spouse = data + QStringLiteral("Jorbel/1Spouse.dta");
    ASSERT_TRUE(WriteFileBytes(spouse, exportFile(QStringLiteral("PIT5_15"), QString())));
    TImportJorbel failing;
    failing.DataFolder = data;
    failing.TaxpayerFile = data + QStringLiteral("Jorbel/1Kowal.DTA");
    failing.SpouseFile = spouse;
    try {
        failing.ArchiveChosenFiles();
        // Reached only when no exception came, which would mean the failure went unnoticed.
        ADD_FAILURE() << "archived into a folder";
    } catch (const EQelError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nic nie zaimportowano"))) << e.message().toStdString();
    }
    EXPECT_EQ(ReadFileBytes(failing.TaxpayerFile), text);
    EXPECT_TRUE(QFileInfo::exists(spouse));
}

// A disk that fills up half-way through the archive: the archive is cut back to what it held,
// and every export file stays.
TEST_F(ImportJorbel, ArchivingIsAllOrNothing)
{
    const QString archive = Data + QStringLiteral("Jorbel/archiwum.txt");
    // The archive must already hold something, or cutting it back could not be told from emptying
    // it.
    ASSERT_TRUE(WriteFileBytes(archive, "earlier imports\r\n"));
    const QByteArray text = ReadFileBytes(Taxpayer);
    TImportJorbel imp;
    imp.DataFolder = Data;
    imp.TaxpayerFile = Taxpayer;
    imp.SpouseFile = spouseFile(exportFile(QStringLiteral("PIT5_15"), QString()));
    // the file size limit stands for the full disk (writes past it fail with EFBIG)
    struct rlimit old {};
    // The old limit is kept because it applies to the whole process, including the tests that run
    // afterwards.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process; with the signal ignored, the write returns an error
    // that the code can handle.
    const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old;
    // The archive already has 17 bytes, so 23 more fit, which is less than the line of sixty
    // stars: the write breaks off inside the new entry. Only the soft limit is lowered, so it can
    // be raised again without special rights.
    limit.rlim_cur = 40;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool failed = false;
    try {
        imp.ArchiveChosenFiles();
    } catch (const EQelError& e) {
        // the reason in Polish, as every other failed save says it
        failed = e.message().contains(QStringLiteral("nic nie zaimportowano")) &&
                 e.message().contains(QStringLiteral("(plik jest za duży dla tego dysku)"));
        EXPECT_TRUE(failed) << e.message().toStdString();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);
    // Checked after the limit and the signal are put back. It also fails when nothing was thrown,
    // since failed then keeps its first value.
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadFileBytes(archive), QByteArray("earlier imports\r\n"));
    EXPECT_EQ(ReadFileBytes(Taxpayer), text);
    EXPECT_TRUE(QFileInfo::exists(imp.SpouseFile));
}

// An export that gives no return fails naming the file instead of succeeding with nothing.
TEST_F(ImportJorbel, AnExportWithoutTheYearsFormsIsAFailure)
{
    // In turn: an empty file, bytes that are no export, a form without a date, and a November form
    // with no December one. The second has its length given because of the zero byte inside it.
    const QByteArray cases[] = {QByteArray(), QByteArray("\x01\xff\x00junk\x9c", 9),
                                "[Formularze]\r\nCount=1\r\n[Form_1]\r\nsymbol=PIT5_15\r\ndate=\r\n",
                                "[Formularze]\r\nCount=1\r\n[Form_1]\r\nsymbol=PIT5_15\r\ndate=01112012\r\nP53=5\r\n"};
    for (const QByteArray& bytes : cases) {
        auto imp = make(true);
        imp->TaxpayerFile = spouseFile(bytes);
        try {
            imp->ReadSource();
            ADD_FAILURE() << "imported " << bytes.toStdString();
        } catch (const EQelError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("1Spouse.dta"))) << e.message().toStdString();
        }
        // Questions is not cleared between the cases, so it being empty means that none of them
        // has asked anything so far.
        EXPECT_TRUE(Questions.isEmpty()) << "nothing asked about an import that fails";
        EXPECT_FALSE(imp->Pit36[0]);
    }
}

TEST_F(ImportJorbel, AmountThatIsNoNumberStopsWithAPolishMessage)
{
    // A number with a letter after it, a word in the amount of an activity, and an exponent beyond
    // what a number can hold.
    for (const char* bad : {"P32=12x", "P68=sto\nP66=Firma", "P135=1e999999"}) {
        auto imp = make(true);
        imp->TaxpayerFile = spouseFile(exportFile(QStringLiteral("PIT5_15"), QString::fromUtf8(bad) + QLatin1Char('\n')));
        try {
            imp->ReadSource();
            ADD_FAILURE() << bad;
        } catch (const EQelError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("1Spouse.dta"))) << e.message().toStdString();
            // The message names the field as well as the file, so that the user can find the wrong
            // entry.
            EXPECT_TRUE(e.message().contains(QStringLiteral("pole "))) << e.message().toStdString();
        }
    }
    // Months, too.
    auto imp = make(true);
    // The monthly advances sit in a section of their own, passed as Extra, and are checked just as
    // strictly as the form fields.
    imp->TaxpayerFile = spouseFile(exportFile(QStringLiteral("PIT5_15"), QString(), QStringLiteral("[ZALICZKI]\nkwota05=pięć\n")));
    EXPECT_THROW(imp->ReadSource(), EQelError);
}

TEST_F(ImportPIT5, DecemberAndNovemberFormsOfTheLedger)
{
    // The folder is named in capitals here while the disk has Dane0001.OBS, as the check of the
    // form file further down shows, so it must be found without regard to case.
    const QList<TKZFormLine> forms = ReadKZForms(Data, QStringLiteral("DANE0001.OBS"), 2012, KZPit5Kinds());
    // The rest relies on the order of the list: a December PIT-5, its November form, and a
    // December PIT-5L.
    ASSERT_EQ(forms.size(), 3);
    TKZTaxpayer t;
    t.Folder = QStringLiteral("DANE0001.OBS");
    TImportPIT5zKZ imp;
    imp.DataFolder = Data;
    imp.AskYesNo = [this](const QString& Q) {
        Questions << Q;
        return true;
    };
    // Takes the second entry and records nothing, so the comparison of Questions below covers the
    // yes/no questions alone.
    imp.PickFromList = [](const QString&, const QStringList&) { return 1; };
    int field = 0;
    EXPECT_EQ(imp.CheckChoice(field), QStringLiteral("Wybierz PIT-5 podatnika za grudzień."));
    // The slots are taxpayer December, taxpayer November, then spouse December. A chosen December
    // asks for the November of the same person, which is why the complaint moves on as the slots
    // are filled.
    imp.Choices[0] = std::make_unique<TResultWyborFormularzaKZ>(MakeKZFormChoice(Data, t, forms[0], 0));
    EXPECT_EQ(imp.CheckChoice(field), QStringLiteral("Wybierz PIT-5 podatnika za listopad."));
    EXPECT_EQ(field, 3);
    imp.Choices[1] = std::make_unique<TResultWyborFormularzaKZ>(MakeKZFormChoice(Data, t, forms[1], 1));
    imp.Choices[2] = std::make_unique<TResultWyborFormularzaKZ>(MakeKZFormChoice(Data, t, forms[2], 2));
    EXPECT_EQ(imp.CheckChoice(field), QStringLiteral("Wybierz PIT-5 małżonka za listopad."));
    EXPECT_EQ(field, 4);

    // The ledger forms are turned into lines shaped like an export file, with December and
    // November as its two forms.
    const QStringList lines = imp.MakeSourceLines(1);
    EXPECT_TRUE(lines.contains(QStringLiteral("date=01122012")));
    EXPECT_TRUE(lines.contains(QStringLiteral("date=01112012")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Count=2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("subfolder=DANE0001.OBS")));

    // The spouse's December is not read without joint or separate returns.
    ASSERT_TRUE(imp.ReadSource());
    EXPECT_FALSE(imp.Pit36L[1]);
    TDoc* pit36 = imp.Pit36[0];
    ASSERT_TRUE(pit36);
    // The PESEL is absent from the return itself but present in the identity lines checked below.
    EXPECT_EQ(value(pit36, 1), QString());
    EXPECT_EQ(value(pit36, 253), QString());
    // There are no monthly advances here, field 253 being empty, so the sum taken from the
    // December and November forms stands.
    EXPECT_EQ(value(pit36, 355), QStringLiteral("21000.00"));
    // The whole list is compared, so a second question, for instance about the spouse, would fail
    // the test.
    EXPECT_EQ(Questions, QStringList{QStringLiteral("Czy należna zaliczka podatnika w kwocie 21000 zł. została zapłacona w całości ?")});
    EXPECT_TRUE(imp.IdentityLines.contains(QStringLiteral("1_pesel=70110512345")));
    // Reading leaves the ledger's own form file in place.
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("Dane0001.OBS/Rok2012/pit5_15.fri")));

    // A PIT-5L December gives a PIT-36L.
    TImportPIT5zKZ joint;
    joint.DataFolder = Data;
    joint.CzyOsobne = true;
    // The same forms are used in other roles: the PIT-5L is now the taxpayer's December and the
    // PIT-5 the November beside it.
    joint.Choices[0] = std::make_unique<TResultWyborFormularzaKZ>(MakeKZFormChoice(Data, t, forms[2], 2));
    joint.Choices[1] = std::make_unique<TResultWyborFormularzaKZ>(MakeKZFormChoice(Data, t, forms[1], 1));
    ASSERT_TRUE(joint.ReadSource());
    ASSERT_TRUE(joint.Pit36L[0]);
    EXPECT_EQ(value(joint.Pit36L[0], 133), QStringLiteral("80000.00"));
    // A November form of the other kind keeps its own role: PIT-5L field 31 plus PIT-5 field 53.
    EXPECT_EQ(value(joint.Pit36L[0], 27), QStringLiteral("16200.00"));
    // This importer has no AskYesNo, and the paid advance stays empty although the advance due is
    // filled in.
    EXPECT_EQ(value(joint.Pit36L[0], 58), QString());
}

// Another user's link planted as the archive in a shared sticky folder (the root here stands for
// the user, the link is given to another): nothing is appended through it, the file it names
// stays as it was, and so do the export files.
TEST_F(ImportJorbel, ArchivingNeverAppendsThroughAnotherUsersLink)
{
    const QString folder = Data + QStringLiteral("Jorbel"), archive = folder + QStringLiteral("/archiwum.txt");
    const QString notes = m_dir.path() + QStringLiteral("/notes.txt");
    // Mode 01777 lets everybody create files in the folder, while the sticky bit keeps them from
    // removing those of others.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    ASSERT_TRUE(WriteFileBytes(notes, "notes"));
    ASSERT_TRUE(QFile::link(notes, archive));
    // lchown changes the link itself and not the file it names. Giving it away needs special
    // rights; without them the link would remain the user's own and the test would prove nothing,
    // so it is skipped.
    if (::lchown(QFile::encodeName(archive).constData(), ::geteuid() + 4242, ::getegid()) != 0)
        GTEST_SKIP() << "this user cannot give a link to another user";
    const QByteArray text = ReadFileBytes(Taxpayer);
    TImportJorbel imp;
    imp.DataFolder = Data;
    imp.TaxpayerFile = Taxpayer;
    try {
        imp.ArchiveChosenFiles();
        ADD_FAILURE() << "archived through another user's link";
    } catch (const EQelError& e) {
        // The reason in brackets is checked too, so that a failure from another cause does not
        // pass for this one.
        EXPECT_TRUE(e.message().contains(QStringLiteral("(to dowiązanie symboliczne innego użytkownika"))) << e.message().toStdString();
    }
    // The named file must keep its exact bytes, and the export must remain because nothing was
    // archived.
    EXPECT_EQ(ReadFileBytes(notes), QByteArray("notes"));
    EXPECT_EQ(ReadFileBytes(Taxpayer), text);
}

// The chosen export file is another user's link planted in the shared data folder, naming one of
// the user's private files: it is read as a save finds its file, so the link is not followed and
// nothing of that file goes into the archive, which the planter reads. The link's owner is the
// test layer's answer, and real when the test may give a link to another user (as root).
TEST_F(ImportJorbel, ArchivingNeverReadsAnExportThroughAnotherUsersLink)
{
    const QString folder = Data + QStringLiteral("Jorbel"), planted = folder + QStringLiteral("/2Obcy.DTA");
    const QString secret = m_dir.path() + QStringLiteral("/secret.txt");
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    ASSERT_TRUE(WriteFileBytes(secret, "PESEL 90010100009"));
    ASSERT_TRUE(QFile::link(secret, planted));
    FileLayerGuard layer;
    // The layer reports another owner for this path, so the test works without special rights. The
    // real lchown after it may fail, and its result is dropped on purpose.
    layer->owners[planted] = ::geteuid() + 4242;
    (void)::lchown(QFile::encodeName(planted).constData(), ::geteuid() + 4242, ::getegid());
    const QByteArray text = ReadFileBytes(Taxpayer);
    TImportJorbel imp;
    imp.DataFolder = Data;
    imp.TaxpayerFile = Taxpayer;
    // The taxpayer's file is an ordinary one; the refusal comes from the second file of the pair.
    imp.SpouseFile = planted;
    try {
        imp.ArchiveChosenFiles();
        ADD_FAILURE() << "archived through another user's link";
    } catch (const EQelError& e) {
        // The full text is compared: the path of the link, not of its target, and the reason for
        // EFOREIGNLINK.
        EXPECT_EQ(e.message(), QStringLiteral("Nie mogę odczytać pliku %1 (%2) - nic nie zaimportowano.")
                                   .arg(planted, ReadErrorText(EFOREIGNLINK)));
    }
    // Not even the taxpayer's part was written: the archive does not exist, although that file
    // could be read.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/archiwum.txt")));
    EXPECT_EQ(ReadFileBytes(Taxpayer), text);
    EXPECT_EQ(ReadFileBytes(secret), QByteArray("PESEL 90010100009"));
}
