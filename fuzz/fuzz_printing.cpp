// The readers of printing on any bytes; the first byte chooses the reader: 0 the preparation
// of a print layout's text for the layout library, 1 a layout file beside the program read by
// its symbol, 2 a text of the settings store as the layout library's data come back from it
// (also as the print profiles' store holds the library's list, a profile's name and its line),
// 3 a page-selection text as typed or stored in a print profile, 4 the settings text of a print
// profile (with its logical-page and page records), a printer settings record in hex, the layer
// states and the correction choices, 5 a corrections file (up to the first NUL byte) merged with
// a document's corrections (the rest) and offered for the layers printed, 6 the printers of the
// system as the print system lists them (a count byte, eleven capability bytes per printer as
// PrinterBytes.h reads them and a colour byte, then the names, one a line, the first line the
// printer the user picks) and a page layout of theirs measured, 7 a PDF file given its outline
// and document information (as Qt's writer leaves the exported file).
// Bad input must give some text (or none), never a crash.

#include "printing/CorrectionSets.h"
#include "printing/PrintLayouts.h"
#include "printing/PrintProfileStore.h"
#include "printing/PrintSettingsText.h"
#include "printing/StoredTexts.h"
#include "printing/gui/export/PdfOutlines.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/sheet/PageLists.h"
#include "base/ApliParams.h"
#include "base/QelClasses.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Cp1250.h"
#include "formmodel/definitions/FormulLayers.h"

#include "OffscreenApplication.h"
#include "PrinterBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// What a page layout measures lies on its paper.
void checkMetrics(const TPrinterMetrics& M)
{
    if (M.Resolution <= 0 || M.HorzRes < 0 || M.VertRes < 0 || M.PhysicalOffsetX < 0 || M.PhysicalOffsetY < 0)
        abort();
    if (M.PhysicalOffsetX + M.HorzRes > M.PhysicalWidth || M.PhysicalOffsetY + M.VertRes > M.PhysicalHeight)
        abort();
}

// The printer the program prints on is always one the print system lists, the one picked when
// listed; every listed printer gives its settings and measures.
void systemPrinters(const QByteArray& Bytes)
{
    OffscreenApplication();
    const int count = Bytes.isEmpty() ? 0 : 1 + uint8_t(Bytes[0]) % 8;
    constexpr int kCaps = 12;
    const QList<QByteArray> lines = Bytes.mid(1 + count * kCaps).split('\n');
    const QStringList names = PrinterNamesOf(Bytes.mid(1 + count * kCaps + lines.value(0).size() + 1), count);
    std::vector<TFakePrinter> printers;
    static QTemporaryDir dir;
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray caps = Bytes.mid(1 + i * kCaps, kCaps).leftJustified(kCaps, 0);
        int resolution = 0;
        const QPageLayout layout = PrinterLayoutOf(caps, resolution);
        TFakePrinter p;
        p.Name = names[i];
        p.Resolution = resolution;
        p.MarginsMm = layout.margins();
        p.Paper = QPageSize::PageSizeId(uint8_t(caps[0]) % (QPageSize::LastPageSize + 1));
        p.Colour = caps[11] & 1;
        p.OutputFile = QDir(dir.path()).filePath(QStringLiteral("job.pdf"));
        printers.push_back(p);
        checkMetrics(PrinterMetricsOf(layout, resolution, p.Colour));
    }
    PlatformPrinters::SetFakePrinters(printers);
    const QString picked = QString::fromUtf8(lines.value(0));
    PlatformPrinters::SetCurrent(picked);
    const QString current = PlatformPrinters::CurrentName();
    if (!names.isEmpty() && (!names.contains(current) || (names.contains(picked) && current != picked)))
        abort();
    for (const QString& name : names) {
        if (!PlatformPrinters::HasDeviceMode(name))
            abort();
        if (const std::unique_ptr<TPrinterDevice> printer = PlatformPrinters::CreateDeviceMode(name))
            checkMetrics(PrinterMetricsOf(*printer));
    }
    PlatformPrinters::SetFakePrinters({});
}

// A file that takes the outline is a file that takes it again; any other gives the Polish
// message.
void pdfOutline(const QByteArray& Bytes)
{
    const std::vector<TPdfOutlineEntry> outline{{QStringLiteral("PIT-37"), 0, 0}, {QStringLiteral(" Strona:2"), 1, 1}};
    const TPdfDocumentInfo info{QStringLiteral("Autor"), QStringLiteral("Program"), QStringLiteral("Zeznanie (ąę)")};
    QByteArray written;
    try {
        written = AddPdfOutlinesAndInfo(Bytes, outline, info);
    } catch (const EQelError& e) {
        if (!e.message().startsWith(QStringLiteral("Nie można utworzyć pliku PDF: ")))
            abort();
        return;
    }
    try {
        AddPdfOutlinesAndInfo(written, outline, info);
    } catch (const EQelError&) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 8) {
    case 0:
        PrepareLayoutText(bytes);
        break;
    case 1: {
        static QTemporaryDir dir;
        QFile f(QDir(dir.path()).filePath(QStringLiteral("PIT37_18.KVD2")));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(bytes);
            f.close();
        }
        // the file beside the program wins over the embedded layout
        if (PrintLayoutText(QStringLiteral("PIT37_18"), dir.path()) != PrepareLayoutText(bytes))
            abort();
        break;
    }
    case 2: {
        const QString text = QString::fromUtf8(bytes);
        DecodeStoredText(text);
        // whatever is stored comes back as it was
        for (bool key : {false, true})
            if (DecodeStoredText(EncodeStoredText(text, key)) != text)
                abort();
        // ... and as the one store of print profiles holds them for both print windows: the
        // library's list, a profile's name and its line; the list read stores back as read
        static TApliParams params;
        const QString list = QStringLiteral("PrintProfiles\\List");
        params.SetSectionScope(QStringLiteral("PrintProfiles"), 1);
        params.DeleteSection(QStringLiteral("PrintProfiles"));
        params.DeleteSection(QStringLiteral("PrinterParams_0"));
        params.SetSectionValue(QStringLiteral("PrinterParams_0"), QStringLiteral("ProfileList"), text);
        params.SetSectionScope(list, 1);
        params.SetSectionValue(list, text.left(text.size() / 2), text.mid(text.size() / 2));
        params.SetSectionValue(list, QStringLiteral("p"), text);
        params.SetSectionScope(QStringLiteral("PrintProfiles\\p"), 1);
        params.SetSectionValue(QStringLiteral("PrintProfiles\\p"), QStringLiteral("Library"), text);
        const std::optional<QString> read = PrintProfileStore::LoadLibraryValue(params, QStringLiteral("ProfileList"));
        if (read) {
            PrintProfileStore::SaveLibraryValue(params, QStringLiteral("ProfileList"), *read);
            if (PrintProfileStore::LoadLibraryValue(params, QStringLiteral("ProfileList")) != read)
                abort();
        }
        break;
    }
    case 3: {
        TLogPagesList list;
        list.SetText(QString::fromUtf8(bytes));
        for (int i = 0; i < list.Count(); ++i)
            for (int id : list.GetItem(i)->Pages)
                if (!list.Pages().FindById(id))
                    abort();
        // what is written back reads as the same sheets
        const QString text = list.GetText();
        TLogPagesList again;
        again.SetText(text);
        if (again.GetText() != text)
            abort();
        break;
    }
    case 4: {
        const QString text = QString::fromUtf8(bytes);
        const QStringList lines = SettingsCommaLines(text);
        const TReadPrintSettings read = ReadPrintSettingsLines(lines);
        if (read.Values.Copies < 1 || read.Values.Copies > 1000)
            abort();
        TLogPagesList list;
        list.SetText(read.Values.PagesText.left(2000));
        ApplyStoredLogPages(lines, list);
        for (int i = 0; i < list.Count(); ++i) {
            const TLogPagesRec* rec = list.GetItem(i);
            if (rec->Scale != 0 && (rec->Scale < kStoredScaleMin || rec->Scale > kStoredScaleMax))
                abort();
        }
        for (int i = 0; i < list.Pages().Count(); ++i) {
            const TPagesRec* page = list.Pages().GetItem(i);
            if (std::abs(page->X) > kStoredCoordLimit || std::abs(page->BaseY) > kStoredCoordLimit ||
                !(page->Angle >= 0 && page->Angle < 360))
                abort();
        }
        // what is written reads back as the same lines, and a second write is the same text
        const QStringList written = WritePrintSettingsLines(read.Values, list);
        if (SettingsCommaLines(SettingsCommaText(written)) != written)
            abort();
        if (const std::optional<TPrinterSettingsRecord> rec = DecodePrinterSettings(text))
            if (rec->Version == TPrinterSettingsRecord::kVersion && DecodePrinterSettings(EncodePrinterSettings(*rec)) != rec)
                abort();
        LayerPrintedByStates(text, 1);
        const QString cn = SetCorrectionChoice(text, QStringLiteral("1,2"), QStringLiteral("K 1"));
        if (CorrectionChoice(cn, QStringLiteral("1,2")) != QStringLiteral("K 1"))
            abort();
        break;
    }
    case 5: {
        const qsizetype cut = bytes.indexOf('\0');
        const QStringList file = TextToLines(Cp1250ToWide(cut < 0 ? bytes : bytes.left(cut)));
        const QStringList document = TextToLines(Cp1250ToWide(cut < 0 ? QByteArray() : bytes.mid(cut + 1)));
        TLayersCorrects corrects;
        const QStringList merged = MergeCorrections(file, document);
        corrects.SetStrings(merged);
        for (const QVector<int>& layers : {QVector<int>{}, QVector<int>{2}, QVector<int>{1, 2, 3}}) {
            TIntegerList active;
            for (int l : layers)
                active.Add(l);
            for (int i : OfferedCorrections(corrects, active)) {
                if (i < 0 || i >= corrects.Count())
                    abort();
                corrects.GetCaption(i);
                // the values a page takes never include the section's own keys
                for (const QString& line : CorrectionValues(merged, corrects.GetName(i)))
                    if (line.section(QLatin1Char('='), 0, 0).trimmed().compare(QLatin1String("IdLayers"), Qt::CaseInsensitive) == 0)
                        abort();
            }
        }
        break;
    }
    case 6:
        systemPrinters(bytes);
        break;
    case 7:
        pdfOutline(bytes);
        break;
    }
    return 0;
}
