// A printer of the system for real: a job through a private print server lands in its file.
// A suite of its own, so that its process asks CUPS nothing before the server is there.

#include "PrintServerQuestions.h"
#include "PrintTestSupport.h"
#include "PrivateCupsd.h"

#include "base/PrintQueueRefusal.h"
#include "base/PrintServer.h"
#include "layoutlib/model/Kvd2Base.h"
#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/print/LibUi.h"
#include "layoutlib/print/PagesSetup.h"
#include "layoutlib/print/PdfSetupDialog.h"
#include "layoutlib/print/PrintDocument.h"
#include "layoutlib/print/frame/PrinterFrame.h"
#include "layoutlib/print/viewers/PrintDocumentViewer.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using namespace formqel;


namespace {

// The library's messages and dialogs answered by the test: each message kept, each dialog
// rejected and kept by what it says (the PDF settings' line, else its class).
struct TScriptedLib {
    TScriptedLib()
    {
        LibSeams().MessageBox = [this](const QString& Text, const QString&, int) {
            Shown << Text;
            return ID_OKANSWER;
        };
        Runner = InstallLibDialogRunner([this](QDialog& Dialog) {
            auto* pdf = dynamic_cast<TPDFPrinterSetupForm*>(&Dialog);
            Dialogs << (pdf && !pdf->l_PrintersUnread->isHidden() ? pdf->l_PrintersUnread->text()
                                                                 : QString::fromLatin1(Dialog.metaObject()->className()));
            return int(QDialog::Rejected);
        });
    }
    ~TScriptedLib()
    {
        InstallLibDialogRunner(Runner);
        LibSeams() = Seams;
    }
    const TLibSeams Seams = LibSeams();
    TLibDialogRunner Runner;
    QStringList Shown, Dialogs;
};

}  // namespace

TEST(FormQelPrintCups, AJobThroughThePrintServerLandsInItsFile)
{
    TPrivateCupsd cupsd;
    QString why;
    if (!cupsd.Start(&why))
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(cupsd.Queue()));

    PrintOfDocuments documents(LayoutFixture(QStringLiteral("two_defs.kvd2")),
                               {{{QStringLiteral("B"), QStringLiteral("ZAL_B"), QStringLiteral("1")}}});
    TKVD2VCLPrintDocument& doc = documents.doc;
    auto* printer = new TTARVIKLIBPrinter();
    printer->SetID(cupsd.Queue());
    EXPECT_EQ(printer->ID(), cupsd.Queue());
    const TPrinterMargins m = printer->PrinterMargins();
    EXPECT_GT(m.sheetWidth, 0);
    EXPECT_GT(m.lpx, 0);
    doc.SetPrinter(printer);
    ASSERT_TRUE(doc.PrintPagesToPrinter());
    const QStringList jobs = cupsd.WaitForJobs(1);
    ASSERT_EQ(jobs.size(), 1);
    QFile job(jobs.first());
    ASSERT_TRUE(job.open(QIODevice::ReadOnly));
    EXPECT_TRUE(job.read(5).startsWith("%PDF")) << jobs.first().toStdString();

    // a queue that refuses jobs: the job fails with the queue's reason, nothing lands
    ASSERT_TRUE(cupsd.RefuseJobs(QStringLiteral("Serwis drukarki"), &why)) << why.toStdString();
    try {
        doc.PrintPagesToPrinter();
        ADD_FAILURE() << "a refused job printed";
    } catch (const EPrintError& e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  QStringLiteral("Drukarka \"%1\" nie przyjmuje wydruków: Serwis drukarki. Nic nie wydrukowano.").arg(cupsd.Queue()));
    }
    EXPECT_EQ(cupsd.JobFiles().size(), 1);

    // a queue that is gone: the printer falls back to the default one, nothing is thrown
    TTARVIKLIBPrinter gone;
    gone.SetID(QStringLiteral("no-such-queue"));
    EXPECT_NE(gone.ID(), QStringLiteral("no-such-queue"));
}

// A stored profile whose queue is gone (the print system gives its default queue in its place):
// before the print the person is told so and which printer prints instead, and asked; "Nie"
// prints nothing, "Tak" prints there. With no default printer to take its place it is said and
// nothing is printed (not met here: the print system takes the server's only queue as its
// default). A profile whose queue is there prints without a word.
TEST(FormQelPrintCupsGone, AProfileWhoseQueueIsGoneIsSaidBeforeThePrint)
{
    TPrivateCupsd cupsd;
    QString why;
    if (!cupsd.Start(&why))
        GTEST_SKIP() << why.toStdString();
    TScriptedLib lib;
    int answer = ID_NOANSWER;
    LibSeams().MessageBox = [&](const QString& Text, const QString&, int) {
        lib.Shown << Text;
        return answer;
    };
    const QString queue = cupsd.Queue();
    PrintOfDocuments documents(LayoutFixture(QStringLiteral("two_defs.kvd2")),
                               {{{QStringLiteral("B"), QStringLiteral("ZAL_B"), QStringLiteral("1")}}});
    TKVD2VCLCustomPrinterFrame frame;
    frame.SetFormuls(&documents.formuls);
    frame.SetProfileListData(StrToHexUTF8(QStringLiteral("U1=\"NAME=Mój domowy\",CN=TTARVIKLIBPrinter,PID=Domowa\r\n"
                                                         "U2=\"NAME=Biurowy\",CN=TTARVIKLIBPrinter,PID=%1")
                                              .arg(queue)));
    const QString gone = QStringLiteral("Drukarki \"Domowa\" z profilu \"Mój domowy\" nie ma w systemie.");

    // the print system gives the server's only queue in its place: said and asked
    frame.SetProfileID(QStringLiteral("U1"));
    ASSERT_EQ(frame.ProfileID(), QStringLiteral("U1"));
    ASSERT_EQ(frame.PrintDocumentViewer()->Printer()->ID(), queue);
    lib.Shown.clear();
    frame.Print();
    const QString asked = gone + QStringLiteral(" Wydruk pójdzie na drukarkę domyślną \"%1\". Drukować?").arg(queue);
    EXPECT_EQ(lib.Shown.join(QLatin1Char('|')).toStdString(), asked.toStdString());
    EXPECT_TRUE(cupsd.JobFiles().isEmpty());
    answer = ID_YESANSWER;
    frame.Print();
    EXPECT_EQ(cupsd.WaitForJobs(1).size(), 1);
    EXPECT_EQ(lib.Shown.value(1), asked);

    // the queue's own profile: nothing said
    frame.SetProfileID(QStringLiteral("U2"));
    lib.Shown.clear();
    frame.Print();
    EXPECT_EQ(cupsd.WaitForJobs(2).size(), 2);
    EXPECT_TRUE(lib.Shown.isEmpty()) << lib.Shown.join(QLatin1Char('\n')).toStdString();
}

// A print server that takes connections and answers nothing: the print window waits a few
// seconds for its printers, serving its events meanwhile, opens with the PDF profile and says
// why no printer is listed; once the server answers again its printers are back.
TEST(FormQelPrintCupsHung, APrintServerThatHangsCostsTheWindowSecondsAndIsSaid)
{
    TPrivateCupsd cupsd;
    QString why;
    if (!cupsd.Start(&why))
        GTEST_SKIP() << why.toStdString();
    cupsd.Hang();
    TKVD2VCLCustomPrinterFrame frame;
    auto* unread = frame.findChild<QLabel*>(QStringLiteral("l_PrintersUnread"));
    ASSERT_TRUE(unread);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);
    QElapsedTimer waited;
    waited.start();
    frame.UpdatePrinters();
    const qint64 ms = waited.elapsed();
    std::cout << "the print window waited " << ms << " ms for a print server that hangs" << std::endl;
    EXPECT_LT(ms, 30000);  // not the minutes the print system itself waits
    EXPECT_GT(ticks, 0) << "no event served while waiting";
    EXPECT_FALSE(unread->isHidden());
    EXPECT_EQ(frame.ProfileIndex(), 0);
    EXPECT_EQ(frame.ProfileNames().size(), 1);

    cupsd.Answer();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            frame.UpdatePrinters();
            return unread->isHidden();
        },
        60000));
    EXPECT_TRUE(frame.ProfileNames().contains(cupsd.Queue()));
}

// A print server that stops answering while the print window is open on one of its queues: the
// reason of the job it refused last is asked for a few seconds at most and the server's own
// words said instead. That question is left hanging inside the print system; until it is over
// nothing else enters the print plug-in or waits: the printer's dialog, a stored profile of the
// queue, a new printer of the system, a job for the queue and the PDF settings' model printers
// are said in the window to be out of reach, at once, with no message box.
TEST(FormQelPrintCupsHangsLater, WhileAQuestionToAServerThatHangsRunsNothingElseEntersThePrintSystem)
{
    TPrivateCupsd cupsd;
    QString why;
    if (!cupsd.Start(&why))
        GTEST_SKIP() << why.toStdString();
    TScriptedLib lib;
    const QString queue = cupsd.Queue();

    // a job refused while the server answers leaves the refusal as this thread's last answer
    PrintOfDocuments documents(LayoutFixture(QStringLiteral("two_defs.kvd2")),
                               {{{QStringLiteral("B"), QStringLiteral("ZAL_B"), QStringLiteral("1")}}});
    TKVD2VCLPrintDocument& doc = documents.doc;
    auto* printer = new TTARVIKLIBPrinter();
    printer->SetID(queue);
    doc.SetPrinter(printer);
    ASSERT_TRUE(cupsd.RefuseJobs(QStringLiteral("Serwis drukarki"), &why)) << why.toStdString();
    EXPECT_THROW(doc.PrintPagesToPrinter(), EPrintError);

    // the print window on the queue, a stored profile of the same queue beside it
    TKVD2VCLCustomPrinterFrame frame;
    frame.SetFormuls(&documents.formuls);
    frame.SetProfileListData(StrToHexUTF8(QStringLiteral("U1=\"NAME=Biuro\",CN=TTARVIKLIBPrinter,PID=%1").arg(queue)));
    frame.SetProfileID(queue);
    ASSERT_EQ(frame.PrintDocumentViewer()->Printer()->ID(), queue);
    auto* said = frame.findChild<QLabel*>(QStringLiteral("l_PrintersUnread"));
    ASSERT_TRUE(said);
    EXPECT_TRUE(said->isHidden());

    // one more job refused, handed over on this thread as Qt's engine hands it: the refusal is
    // this thread's last answer from the server, its reason not yet asked for
    QTemporaryFile job;
    ASSERT_TRUE(job.open());
    job.write("%PDF-1.4\n");
    job.flush();
    EXPECT_EQ(cupsPrintFile(queue.toUtf8().constData(), job.fileName().toUtf8().constData(), "B", 0, nullptr), 0);

    cupsd.Hang();
    QElapsedTimer waited;
    waited.start();
    const QString refusal = PrintQueueRefusal(queue);
    std::cout << "the reason of a refused job was waited for " << waited.elapsed() << " ms from a print server that hangs"
              << std::endl;
    EXPECT_LT(waited.elapsed(), 30000);  // not the minutes the print system itself waits
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Drukarka \"%1\" nie przyjmuje wydruków: ").arg(queue))) << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(QStringLiteral("Serwis drukarki"))) << refusal.toStdString();

    // the question left hanging is still running: everything below is answered at once
    ASSERT_FALSE(PrintServerAnswersNow());
    waited.restart();
    frame.PrinterSetup();
    EXPECT_TRUE(lib.Dialogs.isEmpty());
    EXPECT_FALSE(said->isHidden());
    EXPECT_EQ(said->text(), PrintServerBusyText(queue));
    EXPECT_EQ(frame.PrintDocumentViewer()->Printer()->ID(), queue);

    frame.SetProfileID(QStringLiteral("U1"));
    EXPECT_EQ(frame.ProfileIndex(), 0);
    EXPECT_TRUE(frame.PrintDocumentViewer()->Printer()->IsPdf());
    EXPECT_FALSE(said->isHidden());
    EXPECT_EQ(said->text(), PrintServerBusyText(queue));

    try {
        delete new TTARVIKLIBPrinter();
        ADD_FAILURE() << "a printer of the system was made without the print server";
    } catch (const EPrintServerSilent& e) {
        EXPECT_EQ(e.Text(), PrintServerBusyText());
    }

    try {
        doc.PrintPagesToPrinter();
        ADD_FAILURE() << "a job was painted for a queue whose server does not answer";
    } catch (const EPrintServerSilent& e) {
        EXPECT_EQ(e.Text(), PrintServerBusyText(queue));
    }
    EXPECT_FALSE(printer->Printing());

    {
        TPDFPrinterSetupForm pdf;
        EXPECT_EQ(pdf.c_PrinterList->count(), 0);
        EXPECT_FALSE(pdf.l_PrintersUnread->isHidden());
        EXPECT_EQ(pdf.l_PrintersUnread->text(), PrintServerSilentText());
    }
    EXPECT_LT(waited.elapsed(), kPrintServerWaitMs) << "a question waited while another was still running";
    EXPECT_TRUE(lib.Shown.isEmpty()) << lib.Shown.join(QLatin1Char('\n')).toStdString();

    // the server back: the stored profile is its queue again, and nothing is said
    cupsd.Answer();
    ASSERT_TRUE(QTest::qWaitFor([] { return PrintServerAnswersNow(); }, 60000));
    frame.SetProfileID(QStringLiteral("U1"));
    EXPECT_EQ(frame.PrintDocumentViewer()->Printer()->ID(), queue);
    EXPECT_TRUE(said->isHidden());
    EXPECT_TRUE(cupsd.JobFiles().isEmpty());
}

namespace {

// What a step that asks the print server ends in: the words it was refused with, else "answered".
QString refused(const std::function<void()>& Step)
{
    try {
        Step();
    } catch (const EPrintServerSilent& e) {
        return e.Text();
    }
    return QStringLiteral("answered");
}

}  // namespace

// Each question of the layout library's print window to the print server, the first after the
// server stopped answering: it gives up within its bound (not the minutes the print system itself
// waits), is said in the window's line or by its printer's error, and no print dialog opens.
TEST(FormQelPrintCupsEachBounded, EachQuestionGivesUpWithinItsBoundAndIsSaid)
{
    TPrivateCupsd cupsd;
    QString why;
    if (!cupsd.Start(&why))
        GTEST_SKIP() << why.toStdString();
    TScriptedLib lib;
    const QString queue = cupsd.Queue();
    const QString busy = PrintServerBusyText(queue);

    // made while the server answers: a printer of the queue, the print window on the queue with a
    // stored profile of the same queue beside it, a PDF printer modelled on the queue
    PrintOfDocuments documents(LayoutFixture(QStringLiteral("two_defs.kvd2")),
                               {{{QStringLiteral("B"), QStringLiteral("ZAL_B"), QStringLiteral("1")}}});
    auto* printer = new TTARVIKLIBPrinter();
    printer->SetID(queue);
    documents.doc.SetPrinter(printer);
    TKVD2VCLCustomPrinterFrame frame;
    frame.SetFormuls(&documents.formuls);
    frame.SetProfileListData(StrToHexUTF8(QStringLiteral("U1=\"NAME=Biuro\",CN=TTARVIKLIBPrinter,PID=%1").arg(queue)));
    frame.SetProfileID(queue);
    ASSERT_EQ(frame.PrintDocumentViewer()->Printer()->ID(), queue);
    auto* line = frame.findChild<QLabel*>(QStringLiteral("l_PrintersUnread"));
    ASSERT_TRUE(line);
    const auto lineSays = [line] { return line->isHidden() ? QStringLiteral("nothing said") : line->text(); };
    TTARVIKLIBPDFPrinter pdf;
    pdf.SetSourcePrinter(printer);
    ASSERT_TRUE(pdf.UsePrinter);

    ExpectEachGivesUpWithinItsBound(cupsd, {
        {"a printer of the system", [] { return refused([] { delete new TTARVIKLIBPrinter(); }); }, PrintServerBusyText()},
        {"a printer set to the queue", [&] { return refused([&] { printer->SetID(queue); }); }, busy},
        {"the queue's driver", [&] { return refused([&] { (void)printer->DriverID(); }); }, busy},
        {"a job for the queue", [&] { return refused([&] { documents.doc.PrintPagesToPrinter(); }); }, busy},
        {"Ustawienia of the queue's profile",
         [&] {
             frame.PrinterSetup();
             return lineSays();
         },
         busy},
        {"the stored profile of the queue chosen",
         [&] {
             frame.SetProfileID(QStringLiteral("U1"));
             return frame.PrintDocumentViewer()->Printer()->IsPdf() ? lineSays() : QStringLiteral("on the queue");
         },
         busy},
        {"the PDF settings window, its model printer the queue",
         [&] {
             TPDFPrinterSetupForm::ExecuteFor(pdf, nullptr);
             return lib.Dialogs.isEmpty() ? QStringLiteral("no window") : lib.Dialogs.takeLast();
         },
         PrintServerBusyText()},
        // (the queue's profile goes with the printers that cannot be read: last)
        {"the window's printers",
         [&] {
             frame.UpdatePrinters();
             return lineSays();
         },
         PrintServerSilentText()},
    });
    EXPECT_TRUE(lib.Dialogs.isEmpty()) << lib.Dialogs.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lib.Shown.isEmpty()) << lib.Shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(printer->Printing());
    EXPECT_TRUE(cupsd.JobFiles().isEmpty());
}
