#include "printing/gui/export/PdfOutlines.h"

#include <qpdf/JSON.hh>  // completes the types the helpers' headers use
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>

#include <exception>
#include <functional>

// The outline read back with the PDF library: an independent reader of what the export wrote
// (tests and the tools), kept apart from the writing so that an export does not load it.

QStringList ReadPdfOutline(const QByteArray& Pdf)
{
    QStringList lines;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("export.pdf", Pdf.constData(), size_t(Pdf.size()));
        QPDFOutlineDocumentHelper helper(pdf);
        const std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
        const auto pageOf = [&](QPDFOutlineObjectHelper& O) {
            QPDFObjectHandle dest = O.getDest();
            if (!dest.isArray() || dest.getArrayNItems() < 1)
                return -1;
            const QPDFObjGen target = dest.getArrayItem(0).getObjGen();
            for (size_t i = 0; i < pages.size(); ++i)
                if (pages[i].getObjGen() == target)
                    return int(i);
            return -1;
        };
        const std::function<void(std::vector<QPDFOutlineObjectHelper>, int)> walk =
            [&](std::vector<QPDFOutlineObjectHelper> Items, int Level) {
                for (QPDFOutlineObjectHelper& o : Items) {
                    lines << QStringLiteral("%1|%2|%3")
                                 .arg(Level)
                                 .arg(QString::fromStdString(o.getTitle()))
                                 .arg(pageOf(o));
                    walk(o.getKids(), Level + 1);
                }
            };
        walk(helper.getTopLevelOutlines(), 0);
    } catch (const std::exception&) {
        return {};
    }
    return lines;
}
