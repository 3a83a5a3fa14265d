// The window part's printers go through the print module loaded on demand
// (app/PrintOnDemand.cpp). Built twice: beside the module, as the program lies, where a PDF
// printer keeps the settings it is given and prints a page to its file; and away from it, where
// the first printer wanted raises the Polish message that names the missing file, and no file
// is written.

#include "TestSupport.h"

#include "base/QelError.h"
#include "base/gui/print/PrintSupport.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef TAVO_PRINT_MODULE_MISSING
#define TAVO_PRINT_SUITE PrintModuleMissing
#else
#define TAVO_PRINT_SUITE PrintModule
#endif

namespace {

TEST(TAVO_PRINT_SUITE, APrinterComesFromTheModuleBesideTheProgramOrIsRefusedWithoutIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("job.pdf"));
#ifdef TAVO_PRINT_MODULE_MISSING
    for (int attempt = 0; attempt < 2; ++attempt) {  // the second attempt gives the same answer
        try {
            PrintSupport::CreatePdfPrinter();
            ADD_FAILURE() << "a printer without the module";
        } catch (const EQelError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nie można drukować: nie można załadować części programu z pliku ")))
                << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("libtavo_print.so"))) << e.what();
        }
    }
    EXPECT_THROW(PrintSupport::PrinterNames(), EQelError);
    EXPECT_FALSE(QFile::exists(target));
#else
    const std::unique_ptr<TPrinterDevice> printer = PrintSupport::CreatePdfPrinter();
    ASSERT_TRUE(printer);
    EXPECT_TRUE(printer->PrintsToFile());
    printer->SetResolution(300);
    printer->SetCopyCount(3);
    printer->SetCollateCopies(true);
    printer->SetColour(false);
    printer->SetOutputFileName(target);
    EXPECT_EQ(printer->Resolution(), 300);
    EXPECT_EQ(printer->CopyCount(), 3);
    EXPECT_TRUE(printer->CollateCopies());
    EXPECT_FALSE(printer->Colour());
    EXPECT_EQ(printer->OutputFileName(), target);
    {
        QPainter p;
        ASSERT_TRUE(p.begin(&printer->Device()));
        p.fillRect(QRect(10, 10, 100, 50), Qt::black);
        ASSERT_TRUE(p.end());
    }
    EXPECT_FALSE(printer->Failed());
    EXPECT_TRUE(ReadFileBytes(target).startsWith("%PDF"));
#endif
}

} // namespace
