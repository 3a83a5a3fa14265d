#pragma once

#include <QString>

#include <vector>

class TFormulData;

// The program's own PDF writer: every page of the chosen documents painted by an off-screen
// page panel onto a page of its own sheet size (portrait, landscape and slips in one file),
// texts as texts in embedded font subsets, a bookmark per document and per page. The file is
// written whole or not at all: a failure leaves the previous file of that name as it was.

// What the dialogs offer to export.
enum TPdfWhat : int { pw_VisibleDocument = 0, pw_DocumentSet = 1, pw_OpenDocuments = 2 };

// The documents to write, in order: What 0 Data alone; What 2 the open documents (the tabs'
// order); What 1 Data (or each of its main documents) followed by the open documents that
// are its sub documents. Null entries are left out.
std::vector<TFormulData*> DocumentsToExport(TFormulData* Data, const std::vector<TFormulData*>& OpenDocuments,
                                            int What);

// The resolution of pages when nothing is optimised for a printer.
inline constexpr int DefaultPdfResolution = 300;

struct TPdfWriteResult {
    bool Ok = false;
    int Pages = 0;
    QString Error;  // Polish, when not Ok
};

// Writes Documents to FileName at Resolution dots per inch (0: DefaultPdfResolution). Shows
// nothing and asks nothing.
TPdfWriteResult WritePdfFile(const std::vector<TFormulData*>& Documents, const QString& FileName, int Resolution = 0);

// The same PDF as bytes (what WritePdfFile stores); raises EQelError.
QByteArray RenderPdf(const std::vector<TFormulData*>& Documents, int Resolution, int* Pages = nullptr);
