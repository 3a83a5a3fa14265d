// "Drukuj" of a document window without the layout library, through a printer of the system
// for real: the own print window prints to a queue of a private print server, whose jobs land
// in files. A suite of its own, so that its process asks the print system nothing before the
// server is there.

#include "PrintingTestSupport.h"
#include "PrivateCupsd.h"
#include "TestSupport.h"

#include "formmodel/document/FormulData.h"
#include "printing/gui/bridge/LibraryBridge.h"
#include "printing/gui/frame/FormulPrintFrame.h"
#include "printing/gui/frame/PrintRun.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/window/FormulPrintForm.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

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

TEST(OwnPrintCups, APit37SetPrintedToAQueueOfThePrintServer)
{
    TPrivateCupsd cupsd;
    QString why;
    if (!cupsd.Start(&why))
        GTEST_SKIP() << why.toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo is not installed (poppler-utils)";
    ASSERT_FALSE(PlatformPrinters::FakePrintersInstalled());
    if (!PlatformPrinters::Names().contains(cupsd.Queue())) {
        // the print system keeps the server it was asked first: run alone (as ctest runs each
        // suite), the queue must be there
        ASSERT_NE(::testing::GTEST_FLAG(filter).rfind("OwnPrintCups.", 0), 0u) << "the queue of the print server is not listed";
        GTEST_SKIP() << "the print system was asked in this process before the server started: run this suite on its own";
    }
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

    delete PrintFormWindow();
    frame.reset();
    SetLayoutLibraryFolder(QString());
    PlatformPrinters::SetCurrent(QString());
}

}  // namespace
