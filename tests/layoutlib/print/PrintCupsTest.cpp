// A printer of the system for real: a job through a private print server lands in its file.
// A suite of its own, so that its process asks CUPS nothing before the server is there.

#include "PrintTestSupport.h"
#include "PrivateCupsd.h"

#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/print/PagesSetup.h"
#include "layoutlib/print/PrintDocument.h"
#include "layoutlib/print/frame/PrinterFrame.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPrinterInfo>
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

    TKVD2VCLFormuls formuls;
    formuls.LoadFromStrings(LayoutFixture(QStringLiteral("two_defs.kvd2")));
    AddDocument(formuls, QStringLiteral("B"), QStringLiteral("ZAL_B"), QStringLiteral("1"));
    TPagesSetup setup;
    CreateOrgPagesSetup(&formuls, false, setup);
    TKVD2VCLPrintDocument doc;
    doc.Formuls = &formuls;
    doc.SetPagesSetup(setup);
    doc.PagesToPrint = AllPagesToPrint(&formuls, false, setup);
    doc.Title = QStringLiteral("Załącznik B");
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
