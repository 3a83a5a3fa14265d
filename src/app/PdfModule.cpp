/*
 * Exports the PDF outline functions under C names. Nothing is caught here, so an exception passes
 * on to the caller before Result is assigned.
 */
#include "app/PdfModule.h"

extern "C" [[gnu::visibility("default")]] void TavoAddPdfOutlinesAndInfo(const QByteArray* Pdf,
                                                                         const std::vector<TPdfOutlineEntry>* Outline,
                                                                         const TPdfDocumentInfo* Info, QByteArray* Result)
{
    *Result = AddPdfOutlinesAndInfo(*Pdf, *Outline, *Info);
}

extern "C" [[gnu::visibility("default")]] void TavoReadPdfOutline(const QByteArray* Pdf, QStringList* Result)
{
    *Result = ReadPdfOutline(*Pdf);
}
