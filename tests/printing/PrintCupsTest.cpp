// "Drukuj" of a document window without the layout library, through a printer of the system
// for real: the own print window prints to a queue of a private print server, whose jobs land
// in files. A suite of its own, so that its process asks the print system nothing before the
// server is there.

#include "PrintServerQuestions.h"
#include "PrintingTestSupport.h"
#include "PrivateCupsd.h"
#include "TestSupport.h"

#include "base/BoundedAsk.h"
#include "base/QelError.h"
#include "base/gui/WindowRoutines.h"
#include "base/gui/print/PrintSupport.h"
#include "formmodel/document/FormulData.h"
#include "printing/gui/bridge/LibraryBridge.h"
#include "printing/gui/frame/FormulPrintFrame.h"
#include "printing/gui/frame/PrintRun.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/sheet/FormulPrinterSheet.h"
#include "printing/gui/window/FormulPrintForm.h"
#include "shell/frame/FormulWindowFrame.h"
#include "shell/help/HtmlFrame.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

int pdfPages(const QString& File)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)\\n")).match(PdfTool(QStringLiteral("pdfinfo"), {File}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The job files in the order the server numbered the jobs.
QStringList inJobOrder(QStringList Files)
{
    const auto id = [](const QString& F) { return QFileInfo(F).completeBaseName().mid(4).toInt(); };
    std::sort(Files.begin(), Files.end(), [&](const QString& A, const QString& B) { return id(A) < id(B); });
    return Files;
}

// Starts the server; skips the test (with the reason) where it cannot run here.
#define START_PRINT_SERVER(cupsd, Suite)                                                                             \
    do {                                                                                                             \
        QString why;                                                                                                 \
        if (!cupsd.Start(&why))                                                                                      \
            GTEST_SKIP() << why.toStdString();                                                                       \
        ASSERT_FALSE(PlatformPrinters::FakePrintersInstalled());                                                     \
        if (!PlatformPrinters::Names().contains(cupsd.Queue())) {                                                    \
            /* the print system keeps the server it was asked first: run alone (as ctest runs each suite), the      \
               queue must be there */                                                                                \
            ASSERT_NE(::testing::GTEST_FLAG(filter).rfind(Suite ".", 0), 0u) << "the queue of the print server is not listed"; \
            GTEST_SKIP() << "the print system was asked in this process before the server started: run this suite on its own"; \
        }                                                                                                            \
    } while (false)

// Wydruk on the print server's queue, opened while the server answers; its messages are kept and
// its print dialogs rejected and counted.
struct TWydrukOnQueue {
    explicit TWydrukOnQueue(const QString& Queue)
    {
        PlatformPrinters::SetCurrent(Queue);
        runner = SetDialogRunner([this](QDialog&) {
            ++dialogs;
            return int(QDialog::Rejected);
        });
        window = std::make_unique<TForm_FormulPrint>();
        window->SetFormulData(doc.get());
        print = window->FormulPrint;
        print->Run().PauseMs = 0;
    }
    ~TWydrukOnQueue()
    {
        SetDialogRunner(runner);
        window->SetFormulData(nullptr);
        PlatformPrinters::SetCurrent(QString());
    }
    ScriptedUi ui;
    int dialogs = 0;
    TDialogRunner runner;
    std::unique_ptr<TFormulData> doc = SheetsDocument({QStringLiteral("500x700")});
    std::unique_ptr<TForm_FormulPrint> window;
    TFrame_FormulPrint* print = nullptr;
};

TEST(OwnPrintCups, APit37SetPrintedToAQueueOfThePrintServer)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo is not installed (poppler-utils)";
    TPrivateCupsd cupsd;
    START_PRINT_SERVER(cupsd, "OwnPrintCups");
    ASSERT_TRUE(PlatformPrinters::HasDeviceMode(cupsd.Queue()));
    PlatformPrinters::SetCurrent(cupsd.Queue());

    ScriptedUi ui;
    QTemporaryDir noLibrary(TestRootDir() + QStringLiteral("/cups-print-XXXXXX"));
    SetLayoutLibraryFolder(noLibrary.path());
    auto frame = OpenSetWindow(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"));
    ASSERT_TRUE(frame);
    TFormulData* pit37 = frame->CurrentData;
    ASSERT_TRUE(pit37 && pit37->FormSymbol.startsWith(QLatin1String("PIT37")));
    const int pages = pit37->GetPageCount();
    ASSERT_GE(pages, 3);

    frame->Item(QStringLiteral("btn_Print"))->trigger();
    TForm_FormulPrint* window = PrintFormWindow();
    ASSERT_TRUE(window);
    TFrame_FormulPrint* print = window->FormulPrint;
    print->Run().PauseMs = 0;
    EXPECT_EQ(PlatformPrinters::CurrentName(), cupsd.Queue());

    // every page in one job
    window->Print();
    EXPECT_TRUE(pit37->IsPrinted());
    QStringList jobs = inJobOrder(cupsd.WaitForJobs(1));
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(pdfPages(jobs[0]), pages);
    const QString info = PdfTool(QStringLiteral("pdfinfo"), {jobs[0]});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+\\S")))) << info.toStdString();
    const QString words = PdfTool(QStringLiteral("pdftotext"), {jobs[0], QStringLiteral("-")});
    EXPECT_TRUE(words.contains(QStringLiteral("KOWALSKI"))) << words.left(400).toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("KOWALSKA")));

    // a waiting sheet is a job of its own, let go after the question: two more jobs
    ui->answers = {ID::OK};
    print->c_Pages->setEditText(QStringLiteral("S 1,2,3"));
    print->b_PagesApplyClick();
    window->Print();
    jobs = inJobOrder(cupsd.WaitForJobs(3));
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(pdfPages(jobs[1]), 1);
    EXPECT_EQ(pdfPages(jobs[2]), 2);
    EXPECT_TRUE(PdfTool(QStringLiteral("pdftotext"), {jobs[1], QStringLiteral("-")}).contains(QStringLiteral("KOWALSKI")));

    // a queue that refuses jobs: said with the queue's reason, no job, nothing taken as printed
    QString why;
    ASSERT_TRUE(cupsd.RefuseJobs(QStringLiteral("Brak papieru w podajniku"), &why)) << why.toStdString();
    pit37->SetPrinted(false);
    ui->shown.clear();
    print->c_Pages->setEditText(QStringLiteral("1"));
    print->b_PagesApplyClick();
    window = PrintFormWindow();
    ASSERT_TRUE(window);
    window->Print();
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text,
              QStringLiteral("Drukarka \"%1\" nie przyjmuje wydruków: Brak papieru w podajniku. Nic nie wydrukowano.").arg(cupsd.Queue()))
        << ui->shown[0].text.toStdString();
    EXPECT_FALSE(pit37->IsPrinted());
    EXPECT_EQ(cupsd.JobFiles().size(), 3);

    delete PrintFormWindow();
    frame.reset();
    SetLayoutLibraryFolder(QString());
    PlatformPrinters::SetCurrent(QString());
}

// Wydruk open on a queue whose print server then stops answering: "Parametry drukarki" says so
// in a few seconds instead of opening the print dialog; while that question is left hanging, a
// print to the queue is refused at once with the same words, as are the print dialogs of the
// other windows; nothing is printed. Once the server answers again the queue prints.
TEST(OwnPrintCupsHangs, AQueueWhoseServerHangsIsSaidAndNotPrintedTo)
{
    TPrivateCupsd cupsd;
    START_PRINT_SERVER(cupsd, "OwnPrintCupsHangs");
    TWydrukOnQueue w(cupsd.Queue());
    ScriptedUi& ui = w.ui;
    TForm_FormulPrint& window = *w.window;
    TFrame_FormulPrint* print = w.print;
    const std::unique_ptr<TFormulData>& doc = w.doc;
    ASSERT_NE(print->DeviceMode(), nullptr);
    const QString busy = PrintServerBusyText(cupsd.Queue());

    cupsd.Hang();
    QElapsedTimer waited;
    waited.start();
    print->b_PrinterParamClick();
    EXPECT_LT(waited.elapsed(), 30000);  // not the minutes the print system itself waits
    EXPECT_EQ(w.dialogs, 0);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, busy);

    // the question left hanging is still running: the rest is refused without waiting
    waited.restart();
    window.Print();
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[1].text, busy);
    EXPECT_FALSE(doc->IsPrinted());
    EXPECT_FALSE(PrintSupport::CreateDefaultPrinter());
    EXPECT_FALSE(PrintSupport::CreatePdfPrinter());
    // a second Wydruk opened meanwhile: its printer is out of reach, and its lists say so
    TForm_FormulPrint second;
    second.SetFormulData(doc.get());
    TFrame_FormulPrint* other = second.FormulPrint;
    EXPECT_EQ(other->DeviceMode(), nullptr);
    EXPECT_EQ(other->c_PrinterList->currentIndex(), -1);
    EXPECT_EQ(other->c_PrinterList->placeholderText(), QStringLiteral("Serwer wydruku nie odpowiada"));
    EXPECT_EQ(other->c_PrinterList->toolTip(), busy);
    EXPECT_LT(waited.elapsed(), kPrintServerWaitMs) << "a question waited while another was still running";
    EXPECT_EQ(w.dialogs, 0);

    cupsd.Answer();
    // the question left hanging ends once the server answers, and the next one is asked
    const QDeadlineTimer limit(60000);
    while (!(PlatformPrinters::Names().contains(cupsd.Queue()) && PlatformPrinters::ServerAnswered()) && !limit.hasExpired())
        QThread::yieldCurrentThread();
    ASSERT_TRUE(PlatformPrinters::ServerAnswered());
    // the queue chosen again in the second window is asked again
    other->c_PrinterList->setCurrentIndex(other->c_PrinterList->findText(cupsd.Queue()));
    other->c_PrinterListClick();
    EXPECT_NE(other->DeviceMode(), nullptr);
    second.SetFormulData(nullptr);
    window.Print();
    EXPECT_EQ(ui->shown.size(), 2u);
    EXPECT_TRUE(doc->IsPrinted());
    EXPECT_EQ(cupsd.WaitForJobs(1).size(), 1);
}

// Each question of the program's own windows to the print server, the first after the server
// stopped answering: it gives up within its bound (not the minutes the print system itself
// waits), is said in the words of its window, and no print dialog opens.
TEST(OwnPrintCupsEachBounded, EachQuestionGivesUpWithinItsBoundAndIsSaid)
{
    TPrivateCupsd cupsd;
    START_PRINT_SERVER(cupsd, "OwnPrintCupsEachBounded");
    TWydrukOnQueue w(cupsd.Queue());
    ScriptedUi& ui = w.ui;
    TFrame_FormulPrint* print = w.print;
    const std::unique_ptr<TFormulData>& doc = w.doc;
    ASSERT_NE(print->DeviceMode(), nullptr);
    QTextDocument help;
    help.setPlainText(QStringLiteral("Pomoc"));
    const QString busy = PrintServerBusyText(cupsd.Queue());
    const auto said = [&ui](const std::function<void()>& Command) {
        ui->shown.clear();
        Command();
        return ui->shown.empty() ? QStringLiteral("nothing said") : ui->shown.back().text;
    };
    const auto made = [](bool Made) { return Made ? QStringLiteral("made") : QStringLiteral("none"); };

    ExpectEachGivesUpWithinItsBound(cupsd, {
        {"the help's print",
         [&] {
             try {
                 TFrame_HTML::PrintTextDocument(&help, nullptr, true);
             } catch (const EQelError& e) {
                 return e.message();
             }
             return QStringLiteral("printed");
         },
         PrintServerBusyText()},
        {"Parametry drukarki", [&] { return said([&] { print->b_PrinterParamClick(); }); }, busy},
        {"Drukuj", [&] { return said([&] { print->b_PrintClick(); }); }, busy},
        {"the default printer", [&] { return made(PrintSupport::CreateDefaultPrinter() != nullptr); }, QStringLiteral("none")},
        {"a PDF printer", [&] { return made(PrintSupport::CreatePdfPrinter() != nullptr); }, QStringLiteral("none")},
        {"the queue's printer", [&] { return made(PrintSupport::CreatePrinter(cupsd.Queue()) != nullptr); }, QStringLiteral("none")},
        {"the printers",
         [&] {
             (void)PrintSupport::PrinterNames();
             return made(PrintSupport::PrintServerAnswered());
         },
         QStringLiteral("none")},
    });
    EXPECT_EQ(w.dialogs, 0);
    EXPECT_FALSE(doc->IsPrinted());
    EXPECT_TRUE(cupsd.JobFiles().isEmpty());
}

// A print server without a default printer: Wydruk opens with no printer, and the first one
// chosen is taken without a question, with what was set before it (asked about on closing).
TEST(OwnPrintCupsFirstPrinter, TheFirstPrinterChosenIsTakenWithoutAQuestion)
{
    TPrivateCupsd cupsd;
    START_PRINT_SERVER(cupsd, "OwnPrintCupsFirstPrinter");
    if (!PlatformPrinters::DefaultName().isEmpty())
        GTEST_SKIP() << "the print server has a default printer";
    ScriptedUi ui;
    auto doc = SheetsDocument({QStringLiteral("500x700"), QStringLiteral("500x700")});
    TForm_FormulPrint window;
    window.SetFormulData(doc.get());
    TFrame_FormulPrint* print = window.FormulPrint;
    ASSERT_EQ(print->DeviceMode(), nullptr);
    EXPECT_EQ(print->c_PrinterList->currentIndex(), -1);

    print->c_Pages->setEditText(QStringLiteral("[1,2]"));
    print->b_PagesApplyClick();
    ui->answers = {ID::CANCEL, ID::NO};
    print->c_PrinterList->setCurrentIndex(print->c_PrinterList->findText(cupsd.Queue()));
    print->c_PrinterListClick();
    EXPECT_TRUE(ui->shown.empty());
    EXPECT_EQ(PlatformPrinters::CurrentName(), cupsd.Queue());
    EXPECT_EQ(print->c_PrinterList->currentText(), cupsd.Queue());
    EXPECT_NE(print->DeviceMode(), nullptr);
    EXPECT_EQ(print->Sheet()->GetPagesText(), QStringLiteral("[1,2]"));
    ui->answers = {ID::NO};
    EXPECT_TRUE(window.close());
    EXPECT_EQ(ui->shown.size(), 1u);
    window.SetFormulData(nullptr);
    PlatformPrinters::SetCurrent(QString());
}

}  // namespace
