// The print run on a fake printer: the job's title, the progress log, stopping, the waiting
// requests, the close question, and when a document counts as printed.

#include "PrintingTestSupport.h"
#include "TestFileLayer.h"
#include "TestSupport.h"

#include "base/QelError.h"
#include "formmodel/document/FormulData.h"
#include "printing/gui/frame/PrintRun.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/printer/PrintInfo.h"
#include "printing/gui/sheet/FormulPrinterSheet.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kPrinter = QStringLiteral("\\\\s1\\p1");

// The host's lambdas read the fixture's members at the moment they are called, so a test may
// change pages or printerName after SetUp and the existing run sees it. A change to host itself,
// such as AfterJob, is followed by setProgress, which builds a new run from it.
class PrintRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        TFakePrinter fake;
        fake.Name = kPrinter;
        fake.OutputFile = dir.filePath(QStringLiteral("job.pdf"));
        fake.Colour = false;
        PlatformPrinters::SetFakePrinters({fake});
        // Three sheets, to match the default pages of 1 to 3; a test that names page 4 or higher
        // asks for something past the end of the document.
        doc = SheetsDocument({QStringLiteral("500x700"), QStringLiteral("500x700"), QStringLiteral("500x700")},
                             QStringLiteral("Kowalski"));
        sheet.SetFormulData(doc.get());
        host.Document = [this] { return doc.get(); };
        host.LogPages = [this] { return pages; };
        host.PrinterName = [this] { return printerName; };
        host.CreatePrinter = [this] { return PlatformPrinters::CreateDeviceMode(printerName); };
        host.SaveProfile = [this] { ++profilesSaved; };
        run = std::make_unique<TPrintRun>(sheet, info, host);
        run->PauseMs = 0;
        // The lambda goes through the member run and not through the object built above, so the
        // Stop button still reaches the right run after setProgress has replaced it.
        info.OnBreak = [this](TPrintInfo*) { run->PrintInfoBreak(); };
    }
    // The list of fake printers is static and outlives the fixture, so it is emptied here to keep
    // one test's printer out of the next.
    void TearDown() override { PlatformPrinters::SetFakePrinters({}); }
    // Installs the callback by building a new run, which starts with its own PauseMs; that is why
    // the pause is set to 0 again here.
    void setProgress(std::function<void(TLogPagesRec*, TPagesRec*, const QString&)> F)
    {
        host.OnProgress = std::move(F);
        run = std::make_unique<TPrintRun>(sheet, info, host);
        run->PauseMs = 0;
    }
    QString file(const char* Name) const { return dir.filePath(QLatin1String(Name)); }

    // QTemporaryDir replaces the X's with unique characters and removes the directory when the
    // fixture goes, so job.pdf of one test is not found by another.
    QTemporaryDir dir{TestRootDir() + QStringLiteral("/run-XXXXXX")};
    TFormulPrinterSheet sheet;
    TPrintInfo info;
    std::unique_ptr<TFormulData> doc;
    TPrintRunHost host;
    // Declared after sheet, info and host, so it is destroyed before the objects it was built
    // from.
    std::unique_ptr<TPrintRun> run;
    QVector<int> pages{1, 2, 3};
    QString printerName = kPrinter;
    int profilesSaved = 0;
};

TEST_F(PrintRun, PrintsTheRangeUnderItsTitleAndMarksTheDocumentPrinted)
{
    ScriptedUi ui;
    // Three sheets are described: page 1, pages 2 and 3 together, then page 3. With pages set to
    // {2, 3} the first is skipped, so the job has two PDF pages and its title runs from 2 to 3.
    sheet.SetPagesText(QStringLiteral("1,[2,3],3"));
    pages = {2, 3};
    // Cleared first, so that the Modified() expected below can come from nothing but the run,
    // which records the date of first printing.
    doc->SetModified(false);
    run->StartPrint();
    EXPECT_EQ(profilesSaved, 1);
    EXPECT_TRUE(doc->FirstPrinted.isValid());
    EXPECT_TRUE(doc->Modified());
    const QString title = TPrintRun::JobTitle(doc->GetCaption(true), 2, 3);
    EXPECT_EQ(title, QLatin1Char('"') + doc->GetCaption(true) + QStringLiteral("\" Strony od: 2 do 3"));
    const QString pdf = PdfTool(QStringLiteral("pdfinfo"), {file("job.pdf")});
    // The title holds quotes and a caption taken from the document, so it is escaped to be matched
    // literally and not as part of the pattern.
    EXPECT_TRUE(pdf.contains(QRegularExpression(QStringLiteral("Title:\\s+") + QRegularExpression::escape(title) + QStringLiteral("\n"))))
        << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    // The sheet of two pages logs a line for itself and one more for each of its pages, while the
    // sheet of one page logs a single line. The title is expected HTML-escaped because the log
    // lines are markup.
    EXPECT_EQ(info.Lines(),
              QStringList({QStringLiteral("<b>Rozpoczęcie tworzenia wydruku:</b> ") + title.toHtmlEscaped() + QStringLiteral("<br>"),
                           QStringLiteral("Inicjalizacja sterownika drukarki...<br>"),
                           QStringLiteral("Tworzenie stron(y) 2,3<br>"),
                           QStringLiteral("Tworzenie stron(y) 2,3 - rysowanie podstrony 2<br>"),
                           QStringLiteral("Tworzenie stron(y) 2,3 - rysowanie podstrony 3<br>"),
                           QStringLiteral("Tworzenie stron(y) 3<br>"), QStringLiteral("<b>Koniec tworzenia wydruku.</b><br>")}));
    EXPECT_EQ(info.ShowCount(), 0);
    EXPECT_FALSE(info.Form()->isVisible());
    EXPECT_FALSE(run->Printing());
}

TEST(PrintRunLevel, AntiAliasingOnlyOnDevicesOfFourColoursOrMore)
{
    // A setting of 3 is kept at 4 and 16 colours but falls to 0 at 2 colours and at -1. A setting
    // of -2 gives 0 even with 256 colours, so the level does not go negative.
    struct {
        int setting, colours, level;
    } cases[] = {{3, 2, 0}, {3, -1, 0}, {3, 16, 3}, {3, 4, 3}, {0, 16, 0}, {-2, 256, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TPrintRun::AALevelFor(c.setting, c.colours), c.level) << c.setting << " " << c.colours;
}

TEST_F(PrintRun, AStoppedJobIsAbortedAndLeavesTheDocumentUnprinted)
{
    ScriptedUi ui;
    sheet.SetPagesText(QStringLiteral("1,2,3"));
    doc->SetModified(false);
    setProgress([this](TLogPagesRec* L, TPagesRec* P, const QString&) {
        // A null P marks the call made for the sheet as a whole, before or apart from its single
        // pages. click() runs its handlers before it returns, so the stop arrives while sheet 2 is
        // in progress.
        if (L->Number == 2 && !P)
            info.Form()->BtnStop->click();
    });
    run->StartPrint();
    EXPECT_TRUE(ui->shown.empty());  // nothing waits: no question about other requests
    EXPECT_EQ(info.Lines().last(), QStringLiteral("<b>Tworzenie wydruku zostało przerwane!</b><br>"));
    EXPECT_FALSE(info.Lines().join(QString()).contains(QStringLiteral("Koniec")));
    EXPECT_FALSE(QFile::exists(file("job.pdf")));
    EXPECT_FALSE(doc->FirstPrinted.isValid());
    EXPECT_FALSE(doc->Modified());

    // a cancelled wait prompt ends the job the same way
    sheet.SetPagesText(QStringLiteral("S 1,2"));
    // Takes the stopping callback away, so the second job can end early through nothing but the
    // cancelled prompt.
    setProgress({});
    ui->answers = {ID::CANCEL};
    run->StartPrint();
    EXPECT_EQ(info.Lines().last(), QStringLiteral("<b>Tworzenie wydruku zostało przerwane!</b><br>"));
    EXPECT_FALSE(doc->FirstPrinted.isValid());
}

TEST_F(PrintRun, StopWithARequestWaitingAsksWhetherToDropIt)
{
    // Both passes share one directory, so the order matters: the NO pass leaves job-2.pdf behind,
    // and the YES pass, which expects no such file, has to come first.
    for (const int answer : {ID::YES, ID::NO}) {
        SCOPED_TRACE(answer);
        ScriptedUi ui;
        // The job counts checked below are 1 for YES and 2 for NO, not a running total, so each
        // pass registers the printer anew.
        PlatformPrinters::SetFakePrinters({{kPrinter, 600, {5, 5, 5, 5}, false, QPageSize::A4, file("job.pdf")}});
        sheet.SetPagesText(QStringLiteral("1,2"));
        bool asked = false;
        setProgress([&](TLogPagesRec* L, TPagesRec* P, const QString&) {
            // When the second request is kept, it reports its own sheet 1 as well. Without the
            // flag, that call would queue a further request and press Stop again.
            if (asked || L->Number != 1 || P)
                return;
            asked = true;
            // Called from inside the running job, this returns with the request queued and not
            // printed; the count of 2 includes the job in progress.
            run->StartPrint();  // a second request while the first prints
            EXPECT_EQ(run->QueueCount(), 2);
            // The answer has to be in place before the click, because the question is put and
            // answered inside it.
            ui->answers = {answer};
            info.Form()->BtnStop->click();
        });
        run->StartPrint();
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown[0].text, QStringLiteral("Czy anulować także wszystkie oczekujące wydruki?"));
        EXPECT_EQ(ui->shown[0].caption, QStringLiteral("UWAGA!"));
        // the first job was aborted; the second printed only when it was kept
        EXPECT_EQ(PlatformPrinters::FakeJobFiles().size(), answer == ID::YES ? 1 : 2);
        EXPECT_FALSE(QFile::exists(file("job.pdf")));
        EXPECT_EQ(QFile::exists(file("job-2.pdf")), answer == ID::NO);
        EXPECT_EQ(run->QueueCount(), 0);
    }
}

TEST_F(PrintRun, TheCloseQuestionWhilePrinting)
{
    ScriptedUi ui;
    // With no job running the answer is true at once and no question is shown.
    EXPECT_TRUE(run->QueryStopPrinting());
    EXPECT_TRUE(ui->shown.empty());

    sheet.SetPagesText(QStringLiteral("1,2,3"));
    std::vector<bool> answers;
    setProgress([&](TLogPagesRec* L, TPagesRec* P, const QString&) {
        if (P || L->Number > 2)
            return;
        // NO on sheet 1 gives false and the job goes on to sheet 2, where YES gives true and ends
        // it, hence {false, true}.
        ui->answers = {L->Number == 1 ? ID::NO : ID::YES};
        answers.push_back(run->QueryStopPrinting());
    });
    run->StartPrint();
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_EQ(ui->shown.at(0).text, QStringLiteral("Czy przerwać wydruk?"));
    EXPECT_FALSE(QFile::exists(file("job.pdf")));
    EXPECT_FALSE(doc->FirstPrinted.isValid());
}

TEST_F(PrintRun, APrinterThatIsGoneGivesAPolishMessageAndMarksNothing)
{
    ScriptedUi ui;
    sheet.SetPagesText(QString());
    printerName = QStringLiteral("zniknęła");
    int afterJob = 0;
    // Set before setProgress, so that the run built there already has it.
    host.AfterJob = [&] { ++afterJob; };
    setProgress({});
    try {
        run->StartPrint();
        // Records the failure without leaving the test, so the checks on the state after the job
        // still run.
        ADD_FAILURE() << "no error";
    } catch (const EQelError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Drukarka \"zniknęła\" jest niedostępna. Wybierz inną drukarkę."));
    }
    // The closing callback runs even though StartPrint threw, and the failed request does not stay
    // in the queue, where it would block or repeat.
    EXPECT_EQ(afterJob, 1);
    EXPECT_FALSE(run->Printing());
    EXPECT_EQ(run->QueueCount(), 0);
    EXPECT_EQ(info.ShowCount(), 0);
    EXPECT_FALSE(doc->FirstPrinted.isValid());

    // a printer whose job file cannot be made (its folder is missing)
    PlatformPrinters::SetFakePrinters({{kPrinter, 600, {5, 5, 5, 5}, true, QPageSize::A4, file("brak/job.pdf")}});
    // Back to the registered printer, so the error now comes from the missing folder and not from
    // the printer's name.
    printerName = kPrinter;
    EXPECT_THROW(run->StartPrint(), EQelError);
    EXPECT_EQ(afterJob, 2);
    EXPECT_FALSE(doc->FirstPrinted.isValid());
}

// A job to a file replaces the file only when it came out whole: a disk that fills up while
// it is written, or a stop, leave the previous file as it was, and a failure says why.
TEST_F(PrintRun, AJobThatFailsOrStopsLeavesThePreviousFile)
{
    ScriptedUi ui;
    sheet.SetPagesText(QStringLiteral("1,2,3"));
    const QString out = file("job.pdf");
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        PlatformPrinters::SetFakePrinters({{kPrinter, 600, {5, 5, 5, 5}, false, QPageSize::A4, out}});
        // Written before the budget below is set, so the old file does not use up any of it.
        ASSERT_TRUE(WriteFileBytes(out, "the previous print"));
        FileLayerGuard layer;
        // In the first pass the job runs out of space after 1000 bytes; in the second, -1 keeps
        // the disk from being the cause, so the stop alone ends the job.
        layer->writeBudget = stop ? -1 : 1000;
        setProgress([&](TLogPagesRec* L, TPagesRec* P, const QString&) {
            if (stop && L->Number == 2 && !P)
                info.Form()->BtnStop->click();
        });
        try {
            run->StartPrint();
            // A stopped job returns normally, whereas a failed write must throw; reaching this
            // line is right in the stop pass alone.
            EXPECT_TRUE(stop) << "no error";
        } catch (const EQelError& e) {
            EXPECT_FALSE(stop);
            EXPECT_EQ(e.message(), QStringLiteral("Nie można zapisać pliku \"%1\": na dysku brak miejsca. Poprzedni plik "
                                                  "pozostał bez zmian.").arg(out));
        }
        EXPECT_EQ(ReadFileBytes(out), QByteArray("the previous print"));
        EXPECT_FALSE(doc->FirstPrinted.isValid());
        // Hidden files are listed too, so a partly written temporary file left beside the target
        // would be noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("job.pdf")});
    }
}

TEST_F(PrintRun, ASelectionOfNoPagePrintsNothingAndSaysSo)
{
    ScriptedUi ui;
    struct Case {
        const char* Text;
        QVector<int> Sheets;  // the sheets chosen (the window's range; 0 when there is none)
        // Counts the sheets put out, not the document pages on them: "1,0" over two sheets gives
        // 2, while "[0,2]" is one sheet and gives 1.
        int Printed;          // pages of the job, 0: no job
    } cases[] = {
        {"-", {1, 2}, 0},
        {"a-b", {1, 2}, 0},
        {"S", {1}, 0},
        {"12345678901234567890", {1}, 0},  // too long to read: dropped
        {"1,,2", {2}, 0},                  // the empty sheet between
        {"A=90 1", {1}, 0},
        {"0", {1}, 0},                     // a blank page alone
        {"7,[0,9]", {1, 2}, 0},            // past the document: blank pages
        {"1,0", {1, 2}, 2},                // a blank sheet beside a page of the document stays
        {"[0,2]", {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // The printer is registered once for all the cases, so job files add up and each case is
        // measured against the count before it.
        const qsizetype jobs = PlatformPrinters::FakeJobFiles().size();
        // Cleared for each case, otherwise the date set by a case that printed would hide a wrong
        // result in a later one.
        doc->FirstPrinted = {};
        sheet.SetPagesText(QString::fromLatin1(c.Text));
        pages = c.Sheets;
        if (c.Printed == 0) {
            try {
                run->StartPrint();
                ADD_FAILURE() << "no error";
            } catch (const EQelError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Wybór stron do wydruku nie wskazuje żadnej strony dokumentu. Nic nie wydrukowano."));
            }
            EXPECT_EQ(PlatformPrinters::FakeJobFiles().size(), jobs);
            EXPECT_FALSE(doc->FirstPrinted.isValid());
        } else {
            run->StartPrint();
            // An ASSERT, because the next step reads the last job file and would take an older
            // one, or none, if this job had made no file.
            ASSERT_EQ(PlatformPrinters::FakeJobFiles().size(), jobs + 1);
            const QString pdf = PdfTool(QStringLiteral("pdfinfo"), {PlatformPrinters::FakeJobFiles().last()});
            EXPECT_TRUE(pdf.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(c.Printed)))) << pdf.toStdString();
            EXPECT_TRUE(doc->FirstPrinted.isValid());
        }
        EXPECT_FALSE(run->Printing());
        EXPECT_EQ(run->QueueCount(), 0);
    }
}

TEST(PrintInfoLog, LinesShowCountAndStop)
{
    TPrintInfo info;
    info.AddLine(QStringLiteral("przed"));  // never shown: dropped
    info.BeginShow();
    // Shows are counted: after two BeginShow calls the first EndShow leaves the window visible and
    // the second hides it.
    info.BeginShow();
    info.AddLine(QStringLiteral("a"));
    // Applies to lines added from now on; the line "a" already in the log stays as it was.
    info.Center = true;
    info.AddLine(QStringLiteral("b"));
    EXPECT_EQ(info.Lines(), QStringList({QStringLiteral("a<br>"), QStringLiteral("<center>b<br></center>")}));
    EXPECT_EQ(info.Form()->windowTitle(), QStringLiteral("Status wydruku"));
    info.EndShow();
    EXPECT_TRUE(info.Form()->isVisible());
    info.EndShow();
    EXPECT_FALSE(info.Form()->isVisible());
    TPrintInfo* sender = nullptr;
    info.OnBreak = [&](TPrintInfo* S) { sender = S; };
    // click() works on a button whose window is hidden, as long as it is enabled, so the form need
    // not be shown again here.
    info.Form()->BtnStop->click();
    EXPECT_EQ(sender, &info);
    info.Clear();
    EXPECT_TRUE(info.Lines().isEmpty());
}

}  // namespace
