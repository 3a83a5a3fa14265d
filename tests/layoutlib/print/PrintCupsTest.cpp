// A printer of the system for real: a job through a private print server lands in its file.
// A suite of its own, so that its process asks CUPS nothing before the server is there.

#include "PrintTestSupport.h"
#include "PrivateCupsd.h"

#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/print/PagesSetup.h"
#include "layoutlib/print/PrintDocument.h"

#include <QFile>
#include <QPrinterInfo>

#include <gtest/gtest.h>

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

    // a queue that is gone: the printer falls back to the default one, nothing is thrown
    TTARVIKLIBPrinter gone;
    gone.SetID(QStringLiteral("no-such-queue"));
    EXPECT_NE(gone.ID(), QStringLiteral("no-such-queue"));
}
