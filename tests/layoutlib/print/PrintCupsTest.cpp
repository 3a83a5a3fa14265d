// A printer of the system for real: a job through a private print server lands in its file.
// A suite of its own, so that its process asks CUPS nothing before the server is there.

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

#include <iostream>

using namespace formqel;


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
    QStringList shown;
    const TLibSeams seams = LibSeams();
    LibSeams().MessageBox = [&shown](const QString& Text, const QString&, int) {
        shown << Text;
        return ID_OKANSWER;
    };
    int dialogs = 0;
    const TLibDialogRunner runner = InstallLibDialogRunner([&dialogs](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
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
    EXPECT_EQ(dialogs, 0);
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
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();

    // the server back: the stored profile is its queue again, and nothing is said
    cupsd.Answer();
    ASSERT_TRUE(QTest::qWaitFor([] { return PrintServerAnswersNow(); }, 60000));
    frame.SetProfileID(QStringLiteral("U1"));
    EXPECT_EQ(frame.PrintDocumentViewer()->Printer()->ID(), queue);
    EXPECT_TRUE(said->isHidden());
    EXPECT_TRUE(cupsd.JobFiles().isEmpty());
    InstallLibDialogRunner(runner);
    LibSeams() = seams;
}
