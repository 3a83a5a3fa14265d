// Printing and export, offscreen: the own PDF writer over a PIT-37 set with PIT/O and PIT/D
// (goal 600 ms, under 150 kB a page), the same PIT-37 as metafiles, a file per page at 200 %
// (goal 400 ms); the hand-over of a PIT-36 set to the layout library
// (a stand-in library, goal 10 ms); a page-selection text of 10 000 sheets read (goal 5 ms); the
// own print window's sheet with PIT-36 as a two-up booklet, laid out (goal 60 ms), and every
// page of PIT-36 printed at 600 dpi on a fake PDF printer (goal 150 ms a page).

#include "pages/view/PageView.h"
#include "printing/gui/bridge/LibraryBridge.h"
#include "printing/gui/export/EmfExport.h"
#include "printing/gui/export/PdfExport.h"
#include "printing/sheet/PageLists.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/sheet/FormulPrinterSheet.h"
#include "base/QelUtils2.h"
#include "formmodel/FormulData.h"
#include "shell/app/Startup.h"
#include "shell/core/BatchText.h"
#include "shell/core/DocumentSet.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_PdfExportPit37Set(benchmark::State& State)
{
    TBatchText text = ReadBatchText(QStringLiteral(TAVO_FIXTURES_DIR "/edeklaracje/pit37_joint_pito_pitd.txt"));
    TDocumentSet set;
    if (!text.Error.isEmpty() || !set.OpenData(QString(), false, &text.Lines, false, true, false)) {
        State.SkipWithError("no fixture set");
        return;
    }
    const std::vector<TFormulData*> docs = set.DocumentsInSaveOrder();
    int pages = 0;
    qsizetype bytes = 0;
    for (auto _ : State) {
        const QByteArray pdf = RenderPdf(docs, 0, &pages);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    State.counters["pages"] = pages;
    State.counters["kB_per_page"] = pages > 0 ? double(bytes) / 1024 / pages : 0;
}
BENCHMARK(BM_PdfExportPit37Set)->Unit(benchmark::kMillisecond);

void BM_EmfExportPit37(benchmark::State& State)
{
    TBatchText text = ReadBatchText(QStringLiteral(TAVO_FIXTURES_DIR "/edeklaracje/pit37_joint_pito_pitd.txt"));
    TDocumentSet set;
    if (!text.Error.isEmpty() || !set.OpenData(QString(), false, &text.Lines, false, true, false)) {
        State.SkipWithError("no fixture set");
        return;
    }
    QTemporaryDir out;
    TFormulData* pit37 = set.DocumentsInSaveOrder().front();
    qint64 bytes = 0;
    int files = 0;
    for (auto _ : State) {
        const TEmfWriteResult r = WriteEmfFiles({pit37}, out.filePath(QStringLiteral("x.emf")), et_FilePerPage, 200, false, false);
        if (!r.Ok) {
            State.SkipWithError("not written");
            break;
        }
        files = int(r.Files.size());
        bytes = 0;
        for (const QString& f : r.Files)
            bytes += QFileInfo(f).size();
    }
    State.counters["files"] = files;
    State.counters["kB_per_file"] = files > 0 ? double(bytes) / 1024 / files : 0;
}
BENCHMARK(BM_EmfExportPit37)->Unit(benchmark::kMillisecond);

// The set prepared, checked and handed over, every field's text and font, the print window made
// (not shown).
void BM_LibraryHandOverPit36(benchmark::State& State)
{
    TBatchText text = ReadBatchText(QStringLiteral(TAVO_FIXTURES_DIR "/edeklaracje/pit36_attachments.txt"));
    TDocumentSet set;
    if (!text.Error.isEmpty() || !set.OpenData(QString(), false, &text.Lines, false, true, false)) {
        State.SkipWithError("no fixture set");
        return;
    }
    SetLayoutLibraryFolder(QStringLiteral(TAVO_FAKE_LIBRARY_DIR));
    TLibraryPrintFrame frame;
    frame.Set = &set;
    frame.CurrentData = set.DocumentsInSaveOrder().front();
    frame.CheckDocumentErrors = [](TFormulData*) { return QString(); };
    for (auto _ : State) {
        if (ShowLibraryPrintWindow(frame, true, true, 0) != 1) {
            State.SkipWithError("the stand-in library was not bound");
            break;
        }
    }
    State.counters["documents"] = double(set.Documents().Count());
    UnloadLayoutLibrary();
    SetLayoutLibraryFolder(QString());
}
BENCHMARK(BM_LibraryHandOverPit36)->Unit(benchmark::kMillisecond);

// 10 000 sheets: single pages, two-up groups and waiting sheets, as a booklet text grows.
void BM_ParsePagesText10k(benchmark::State& State)
{
    QString text;
    for (int i = 1; i <= 10000; ++i)
        text += i % 3 == 0 ? QStringLiteral("[%1,%2],").arg(i).arg(i + 1)
                : i % 7 == 0 ? QStringLiteral("S %1 ").arg(i)
                             : QStringLiteral("%1,").arg(i);
    int sheets = 0;
    for (auto _ : State) {
        TLogPagesList list;
        list.SetText(text);
        sheets = list.Count();
        benchmark::DoNotOptimize(list.GetText());
    }
    State.counters["sheets"] = sheets;
}
BENCHMARK(BM_ParsePagesText10k)->Unit(benchmark::kMillisecond);

// PIT-36 of the attachments fixture, opened and calculated.
struct TPit36 {
    TDocumentSet Set;
    TFormulData* Document = nullptr;
    TPit36()
    {
        TBatchText text = ReadBatchText(QStringLiteral(TAVO_FIXTURES_DIR "/edeklaracje/pit36_attachments.txt"));
        if (text.Error.isEmpty() && Set.OpenData(QString(), false, &text.Lines, false, true, false) &&
            !Set.DocumentsInSaveOrder().empty())
            Document = Set.DocumentsInSaveOrder().front();
    }
};

void BM_SheetApplyBookletPit36(benchmark::State& State)
{
    TPit36 pit36;
    if (!pit36.Document) {
        State.SkipWithError("no fixture set");
        return;
    }
    QString booklet;
    BuildNUpPageOrder(2, NUp::BookletOneSided, 1, pit36.Document->GetPageCount(), booklet);
    TFormulPrinterSheet sheet;
    sheet.resize(600, 850);
    sheet.SetFormulData(pit36.Document);
    for (auto _ : State) {
        sheet.SetPagesText(QString());
        sheet.SetPagesText(booklet);
        for (int n = 1; n <= sheet.LogPageCount(); ++n) {
            sheet.SetCurrentLogPage(n);
            sheet.FitToMargins(n);
        }
    }
    State.counters["sheets"] = sheet.LogPageCount();
}
BENCHMARK(BM_SheetApplyBookletPit36)->Unit(benchmark::kMillisecond);

void BM_PrintPit36ToPdfPrinter(benchmark::State& State)
{
    TPit36 pit36;
    if (!pit36.Document) {
        State.SkipWithError("no fixture set");
        return;
    }
    QTemporaryDir dir;
    TFakePrinter fake;
    fake.Name = QStringLiteral("bench");
    fake.OutputFile = dir.filePath(QStringLiteral("pit36.pdf"));
    PlatformPrinters::SetFakePrinters({fake});
    std::unique_ptr<QPrinter> printer = PlatformPrinters::CreateDeviceMode(fake.Name);
    TFormulPrinterSheet sheet;
    sheet.SetPrinterMetrics(PrinterMetricsOf(*printer));
    sheet.SetFormulData(pit36.Document);
    sheet.SetPagesText(QString());
    QVector<int> all;
    for (int n = 1; n <= sheet.LogPageCount(); ++n)
        all << n;
    for (auto _ : State) {
        TPrintJob job(*printer, fake.Name);
        if (!job.BeginDoc()) {
            State.SkipWithError("the fake printer did not begin");
            break;
        }
        sheet.Print(job, all, 0, {});
        job.EndDoc();
    }
    State.counters["pages"] = all.size();
    State.counters["ms_per_page"] = benchmark::Counter(double(all.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
    PlatformPrinters::SetFakePrinters({});
}
BENCHMARK(BM_PrintPit36ToPdfPrinter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
        qputenv(name, settings.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitializeProgramUnits();
    RegisterPageViewDefaults();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FinalizeProgramUnits();
    return 0;
}
