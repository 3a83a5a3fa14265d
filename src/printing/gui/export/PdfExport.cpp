/*
 * Turns documents into one PDF held in memory and then stores it under a file name.
 * DocumentsToExport settles which documents and in what order; RenderPdf paints their pages one
 * after another through a single off-screen panel, noting a bookmark for each, and adds bookmarks
 * and document information at the end. WritePdfFile runs RenderPdf first and touches the disk only
 * when all the bytes are ready, turning exceptions and write errors into a result with a message.
 */
#include "printing/gui/export/PdfExport.h"

#include "base/QelError.h"
#include "base/SafeFile.h"
#include "base/VersionInfo.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/definitions/SourceElement.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/Scaler.h"
#include "printing/gui/export/PdfOutlines.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <exception>

namespace {

// A page without a sheet element (a definition in the making) still gets a page: A4.
constexpr int kA4Width = 2100, kA4Height = 2970;

// Main must not be null; both calls check it first. The sub documents follow in the order of Open,
// not in Main's own order.
void appendSubDocuments(std::vector<TFormulData*>& Out, TFormulData* Main, const std::vector<TFormulData*>& Open)
{
    Out.push_back(Main);
    for (TFormulData* d : Open)
        if (d && d != Main && Main->IndexOfSubData(d) >= 0)
            Out.push_back(d);
}

// Sizes come in tenths of a millimetre: 2100 by 2970 is 210 by 297 mm. ExactMatch stops Qt from
// snapping to a near standard size. The orientation stays Portrait for wide sheets too, as
// Landscape would swap the sides already given.
QPageLayout pageLayout(int WidthTenthMm, int HeightTenthMm)
{
    const QPageSize size(QSizeF(WidthTenthMm / 10.0, HeightTenthMm / 10.0), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

std::vector<TFormulData*> DocumentsToExport(TFormulData* Data, const std::vector<TFormulData*>& OpenDocuments, int What)
{
    std::vector<TFormulData*> out;
    if (What == pw_OpenDocuments) {
        for (TFormulData* d : OpenDocuments)
            if (d)
                out.push_back(d);
        return out;
    }
    if (!Data)
        return out;
    // An unknown value of What is treated like pw_VisibleDocument.
    if (What != pw_DocumentSet) {
        out.push_back(Data);
        return out;
    }
    // A document with no main document is itself the head of the set.
    if (Data->MainDataCount() == 0) {
        appendSubDocuments(out, Data, OpenDocuments);
        return out;
    }
    for (int i = 0; i < Data->MainDataCount(); ++i)
        if (TFormulData* main = Data->GetMainData(i))
            appendSubDocuments(out, main, OpenDocuments);
    return out;
}

QByteArray RenderPdf(const std::vector<TFormulData*>& Documents, int Resolution, int* Pages)
{
    if (Resolution <= 0)
        Resolution = DefaultPdfResolution;
    // The 0 case is replaced before this, so it gives 300 and not 72; a printer reporting 4800 is
    // cut to 2400.
    Resolution = std::clamp(Resolution, 72, 2400);

    // Buffer, writer and painter are declared in this order so that an exception destroys the
    // painter first, while its device still exists.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(Resolution);
    writer.setCreator(ModuleVersionInfo().GetProductName());

    // The page panel draws at the writer's resolution: its scaler is made for that device.
    const auto scaler = CreateDeviceScaler(DeviceMetricsForDpi(Resolution), true, PrinterAspectRatio);
    TFormulPanel panel;
    panel.SetAALevel(0);

    QPainter painter;
    std::vector<TPdfOutlineEntry> outline;
    int page = 0;
    for (TFormulData* doc : Documents) {
        if (!doc)
            continue;
        panel.SetFormulData(nullptr);
        panel.SetFormulData(doc);
        panel.SetScaler(scaler.get());
        panel.SetScale(100);
        const int count = doc->GetPageCount();
        for (int p = 1; p <= count; ++p) {
            // the sheet first, then the elements (as a page on screen is built)
            panel.SetActivePage(p);
            if (panel.BuildPhase() < 2)
                panel.BuildElements();
            const TSourceElement* sheet = panel.GetSheetElement();
            const int w = sheet && sheet->GetWidth() > 0 ? sheet->GetWidth() : kA4Width;
            const int h = sheet && sheet->GetHeight() > 0 ? sheet->GetHeight() : kA4Height;
            // The layout applies to the page started next, so it has to be set before
            // painter.begin or newPage.
            if (!writer.setPageLayout(pageLayout(w, h)))
                throw EQelError(QStringLiteral("Nieprawidłowy rozmiar strony %1 dokumentu \"%2\".")
                                    .arg(p)
                                    .arg(doc->GetShortCaption(true)));
            // Counts pages over all documents: begin opens the first page of the file itself, and
            // newPage is needed only from the second on.
            if (page == 0) {
                if (!painter.begin(&writer))
                    throw EQelError(QStringLiteral("Nie można rozpocząć tworzenia pliku PDF."));
            } else if (!writer.newPage()) {
                throw EQelError(QStringLiteral("Nie można dodać strony do pliku PDF."));
            }
            // Bookmarks hold the zero-based page in the file and a level. Documents of 2 and 1
            // pages give pages 0, 0, 1 for the first (title, two pages) and 2, 2 for the second.
            if (p == 1)
                outline.push_back({doc->GetShortCaption(true), page, 0});
            outline.push_back({QStringLiteral(" Strona:%1").arg(p), page, 1});
            // Keeps pen, transform or clipping set while painting one page from reaching the next.
            painter.save();
            panel.PaintPage(painter, QRect());
            painter.restore();
            ++page;
        }
    }
    panel.SetFormulData(nullptr);
    // Reached with an empty list, null entries only or documents without pages; the painter was
    // never started then.
    if (page == 0)
        throw EQelError(QStringLiteral("Wybrane dokumenty nie mają stron do zapisania w pliku PDF."));
    // Ending the painter completes the PDF, so the buffer may be read only after this.
    painter.end();
    buffer.close();
    if (Pages)
        *Pages = page;

    TPdfDocumentInfo info;
    const TVersionInfo& version = ModuleVersionInfo();
    // the documents' short captions as the title ("PIT-37, PIT/O")
    QStringList captions;
    for (TFormulData* doc : Documents)
        if (doc && !captions.contains(doc->GetShortCaption(true)))
            captions << doc->GetShortCaption(true);
    info.Title = captions.join(QStringLiteral(", "));
    info.Author = version.GetCompanyName();
    info.Producer = version.GetProductName() + QLatin1Char(' ') + version.GetProductVersion();
    return AddPdfOutlinesAndInfo(buffer.data(), outline, info);
}

// Errors of type EQelError keep their own text, others get a Polish prefix. Pages may be set even
// when Ok is false, for instance when the disk write fails, so check Ok first.
TPdfWriteResult WritePdfFile(const std::vector<TFormulData*>& Documents, const QString& FileName, int Resolution)
{
    TPdfWriteResult result;
    QByteArray bytes;
    try {
        bytes = RenderPdf(Documents, Resolution, &result.Pages);
    } catch (const EQelError& e) {
        result.Error = e.message();
        return result;
    } catch (const std::exception& e) {
        result.Error = QStringLiteral("Nie można utworzyć pliku PDF: %1").arg(QString::fromLocal8Bit(e.what()));
        return result;
    }
    // the previous file stays whole when the new one cannot be written; a PDF holds a tax
    // return: readable by its owner only
    const int failure = SafeWritePrivateFile(FileName, bytes);
    if (failure != 0) {
        result.Error = SaveFailureMessage(FileName, failure);
        return result;
    }
    result.Ok = true;
    return result;
}
