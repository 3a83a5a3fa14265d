/*
 * Exports a single entry that hands out a table of the print functions.
 */
#include "app/PrintModule.h"

extern "C" [[gnu::visibility("default")]] const TPrintSupportEntries* TavoPrintSupport()
{
    // Filled by position, so the order must match TPrintSupportEntries; static, so the returned
    // pointer stays valid.
    static const TPrintSupportEntries entries{
        &PrintSupport::PrinterNames,     &PrintSupport::DefaultPrinterName,   &PrintSupport::HasPrinter,
        &PrintSupport::MakeAndModel,     &PrintSupport::CreatePrinter,        &PrintSupport::CreatePdfPrinter,
        &PrintSupport::CreateDefaultPrinter, &PrintSupport::CreatePrintDialog,
        &PrintSupport::PrintServerAnswered};
    return &entries;
}
