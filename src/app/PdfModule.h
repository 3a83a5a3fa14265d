#pragma once

// The PDF library (outlines and document information of exported PDF files) is a module of its
// own beside the window part: its library and what that brings along are loaded when the first
// PDF is written, not at every start. The window part calls its entries by these names.

#include "printing/gui/export/PdfOutlines.h"

inline constexpr char PdfModuleFileName[] = "libtavo_pdf.so";
inline constexpr char PdfOutlinesEntryName[] = "TavoAddPdfOutlinesAndInfo";
inline constexpr char PdfReadOutlineEntryName[] = "TavoReadPdfOutline";

// AddPdfOutlinesAndInfo and ReadPdfOutline with their results in Result (raises what they raise).
extern "C" void TavoAddPdfOutlinesAndInfo(const QByteArray* Pdf, const std::vector<TPdfOutlineEntry>* Outline,
                                          const TPdfDocumentInfo* Info, QByteArray* Result);
extern "C" void TavoReadPdfOutline(const QByteArray* Pdf, QStringList* Result);
using TPdfOutlinesEntry = decltype(&TavoAddPdfOutlinesAndInfo);
using TPdfReadOutlineEntry = decltype(&TavoReadPdfOutline);
