// The window part's PDF outlines go through the PDF module loaded on demand (app/PdfOnDemand.cpp):
// this executable lies beside the module as the program does and holds the core parts the
// module binds to, as the program does.

#include "TestSupport.h"

#include "base/QelError.h"
#include "printing/gui/export/PdfOutlines.h"

#include <gtest/gtest.h>

namespace {

// A PDF of Pages empty A4 pages, with a cross-reference table that points right.
QByteArray emptyPdf(int Pages)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray kids;
    for (int i = 0; i < Pages; ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(Pages) + " >>";
    for (int i = 0; i < Pages; ++i)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>";
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

TEST(PdfModule, OutlinesAndErrorsComeThroughTheModule)
{
    const QByteArray pdf = AddPdfOutlinesAndInfo(emptyPdf(2),
                                                 {{QStringLiteral("PIT-37"), 0, 0},
                                                  {QStringLiteral("Strona 2"), 1, 1},
                                                  {QStringLiteral("poza plikiem"), 5, 1}},
                                                 {QStringLiteral("Jan Kowalski"), QStringLiteral("Tavo"), QStringLiteral("Zeznanie")});
    EXPECT_EQ(ReadPdfOutline(pdf), (QStringList{QStringLiteral("0|PIT-37|0"), QStringLiteral("1|Strona 2|1")}));
    // bytes that are no PDF: the module's Polish error reaches the caller, and no outline
    try {
        AddPdfOutlinesAndInfo("garbage", {{QStringLiteral("x"), 0, 0}}, {});
        ADD_FAILURE() << "no error for bytes that are no PDF";
    } catch (const EQelError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nie można utworzyć pliku PDF: "))) << e.message().toStdString();
    }
    EXPECT_TRUE(ReadPdfOutline("garbage").isEmpty());
}

} // namespace
