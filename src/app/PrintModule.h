#pragma once

// Qt's print support (the printers of the print system, their settings and the print dialog:
// base/gui/print/PrintSupport.h) is a module of its own beside the window part: its library is
// loaded at the first printer wanted (the print window, a print dialog, the export's choice of
// printer), not at every start. The window part reaches it through the one entry below, which
// hands out the module's functions.

#include "base/gui/print/PrintSupport.h"

inline constexpr char PrintModuleFileName[] = "libtavo_print.so";
inline constexpr char PrintSupportEntryName[] = "TavoPrintSupport";

// The functions of PrintSupport as the module has them.
struct TPrintSupportEntries {
    decltype(&PrintSupport::PrinterNames) PrinterNames;
    decltype(&PrintSupport::DefaultPrinterName) DefaultPrinterName;
    decltype(&PrintSupport::HasPrinter) HasPrinter;
    decltype(&PrintSupport::MakeAndModel) MakeAndModel;
    decltype(&PrintSupport::CreatePrinter) CreatePrinter;
    decltype(&PrintSupport::CreatePdfPrinter) CreatePdfPrinter;
    decltype(&PrintSupport::CreateDefaultPrinter) CreateDefaultPrinter;
    decltype(&PrintSupport::CreatePrintDialog) CreatePrintDialog;
    decltype(&PrintSupport::PrintServerAnswered) PrintServerAnswered;
};

extern "C" const TPrintSupportEntries* TavoPrintSupport();
using TPrintSupportEntry = decltype(&TavoPrintSupport);
