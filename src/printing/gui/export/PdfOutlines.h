#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// What Qt's PDF writer leaves out of an exported file and is added afterwards: the outline (a
// bookmark per document, below it one per page) and the document information.

struct TPdfOutlineEntry {
    QString Title;
    int Page = 0;   // 0-based page of the file the entry jumps to
    int Level = 0;  // 0 a document, 1 a page of the document above it
};

struct TPdfDocumentInfo {
    QString Author, Producer, Title;
};

// The PDF Pdf, as Qt's writer leaves it, with Outline and Info; raises EQelError with a Polish
// message when the bytes are no such PDF. Entries pointing beyond the last page are left out.
QByteArray AddPdfOutlinesAndInfo(const QByteArray& Pdf, const std::vector<TPdfOutlineEntry>& Outline,
                                 const TPdfDocumentInfo& Info);

// The outline of a PDF file as "level|title|page" lines in order, read with the PDF library
// (tests and the tool read it back with this); empty when there is none or the bytes are no PDF.
QStringList ReadPdfOutline(const QByteArray& Pdf);
