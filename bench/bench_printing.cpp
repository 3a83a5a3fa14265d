// Printing and export, offscreen: the own PDF writer over a PIT-37 set with PIT/O and PIT/D
// (goal 600 ms, under 150 kB a page), the same PIT-37 as metafiles, a file per page at 200 %
// (goal 400 ms); the hand-over of a PIT-36 set to the layout library
// (a stand-in library, goal 10 ms); a page-selection text of 10 000 sheets read (goal 5 ms); the
// own print window's sheet with PIT-36 as a two-up booklet, laid out (goal 60 ms), and every
// page of PIT-36 printed at 600 dpi on a fake PDF printer (goal 150 ms a page); a print profile
// of a 12-sheet PIT-36 layout written, stored, loaded and read back (goal 5 ms); "Dwie strony
// obok siebie" in the print window's simplified view on 12 pages until laid out (goal 80 ms).

#include "pages/view/PageView.h"
#include "base/ApliParams.h"
#include "printing/PrintSettingsText.h"
#include "printing/gui/frame/FormulPrintFrame.h"
#include "printing/gui/frame/PrintSettingMan.h"
#include "printing/gui/bridge/LibraryBridge.h"
#include "printing/gui/export/EmfExport.h"
#include "printing/gui/export/PdfExport.h"
#include "printing/sheet/PageLists.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/sheet/FormulPrinterSheet.h"
#include "base/QelUtils2.h"
#include "formmodel/document/FormulData.h"
#include "shell/app/Startup.h"
#include "sets/BatchText.h"
#include "sets/DocumentSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times the ways a document leaves the program: as PDF, as metafiles, through the layout library
// and on a printer, along with the page-selection text, sheet layout and profile that steer
// printing. Each benchmark prepares its input before the timed loop and reports counters after it.
// Those working on PIT-36 sheets take their document from TPit36, while the exports and the
// hand-over open their fixture themselves. A fixture that cannot be opened ends the benchmark with
// an error. Fake printers and the library folder are settings outside the benchmarks, so whoever
// sets them resets them at the end.
void BM_PdfExportPit37Set(benchmark::State& State)
{
    TBatchText text = ReadBatchText(QStringLiteral(TAVO_FIXTURES_DIR "/edeklaracje/pit37_joint_pito_pitd.txt"));
    TDocumentSet set;
    // The set is opened only if the text was read without error, since the second half of the
    // condition is skipped otherwise.
    if (!text.Error.isEmpty() || !set.OpenData(QString(), &text.Lines, {.Calculate = true})) {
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
    // The size is that of the last PDF: 1,228,800 bytes over 10 pages give 120 kB a page. Without
    // pages the counter is 0 rather than a division by zero.
    State.counters["kB_per_page"] = pages > 0 ? double(bytes) / 1024 / pages : 0;
}
BENCHMARK(BM_PdfExportPit37Set)->Unit(benchmark::kMillisecond);

void BM_EmfExportPit37(benchmark::State& State)
{
    TBatchText text = ReadBatchText(QStringLiteral(TAVO_FIXTURES_DIR "/edeklaracje/pit37_joint_pito_pitd.txt"));
    TDocumentSet set;
    if (!text.Error.isEmpty() || !set.OpenData(QString(), &text.Lines, {.Calculate = true})) {
        State.SkipWithError("no fixture set");
        return;
    }
    QTemporaryDir out;
    // The first document in save order is the one exported, so the benchmark relies on the fixture
    // putting its PIT-37 there.
    TFormulData* pit37 = set.DocumentsInSaveOrder().front();
    qint64 bytes = 0;
    int files = 0;
    for (auto _ : State) {
        // Every pass writes to the same path in the temporary folder, which is removed with its
        // files when out goes out of scope.
        const TEmfWriteResult r = WriteEmfFiles({pit37}, out.filePath(QStringLiteral("x.emf")), et_FilePerPage, 200, false, false);
        if (!r.Ok) {
            State.SkipWithError("not written");
            // SkipWithError only marks the run as failed; leaving the loop is up to the caller.
            break;
        }
        files = int(r.Files.size());
        // Started from zero in each pass, so the counter describes one export and not the sum of
        // all passes.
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
    if (!text.Error.isEmpty() || !set.OpenData(QString(), &text.Lines, {.Calculate = true})) {
        State.SkipWithError("no fixture set");
        return;
    }
    // The folder has to be set before the first hand-over, which looks for the library there. At
    // the end the library is unloaded first and the folder cleared after it.
    SetLayoutLibraryFolder(QStringLiteral(TAVO_FAKE_LIBRARY_DIR));
    TLibraryPrintFrame frame;
    // The frame holds plain pointers to the set and one of its documents. The set is declared
    // before the frame and so outlives it.
    frame.Set = &set;
    frame.CurrentData = set.DocumentsInSaveOrder().front();
    // An empty text stands for a document without errors, so the hand-over is not held up by this
    // check.
    frame.CheckDocumentErrors = [](TFormulData*) { return QString(); };
    for (auto _ : State) {
        if (ShowLibraryPrintWindow(frame, TLibraryPrintAction::Print, {.DontShow = true, .Recalc = true}) != TLibraryPrintResult::Shown) {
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
        // A new list in each pass keeps the sheets of the last one out of the measurement. Writing
        // the text back with GetText is timed as well as reading it.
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
    // Document stays null if the text cannot be read, the set does not open or it holds no
    // documents, so callers test it before use. It points into Set and is good only as long as
    // this object lives.
    TPit36()
    {
        TBatchText text = ReadBatchText(QStringLiteral(TAVO_FIXTURES_DIR "/edeklaracje/pit36_attachments.txt"));
        if (text.Error.isEmpty() && Set.OpenData(QString(), &text.Lines, {.Calculate = true}) &&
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
    // The booklet text is worked out once, outside the loop; only applying it is timed.
    BuildNUpPageOrder(2, NUp::BookletOneSided, 1, pit36.Document->GetPageCount(), booklet);
    TFormulPrinterSheet sheet;
    sheet.resize(600, 850);
    sheet.SetFormulData(pit36.Document);
    for (auto _ : State) {
        // Cleared first, so that each pass goes from the empty text to the booklet. Otherwise
        // every pass after the first would set the text the sheet already has.
        sheet.SetPagesText(QString());
        sheet.SetPagesText(booklet);
        // Sheets are numbered from 1 here, and the bound is read after the booklet text has been
        // set.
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
    // The fake printer must be registered before a device is asked for by its name. Its output
    // goes to the temporary folder.
    PlatformPrinters::SetFakePrinters({fake});
    std::unique_ptr<TPrinterDevice> printer = PlatformPrinters::CreateDeviceMode(fake.Name);
    TFormulPrinterSheet sheet;
    // The sheet takes its metrics from the same device the job prints on, so layout and output
    // agree.
    sheet.SetPrinterMetrics(PrinterMetricsOf(*printer));
    sheet.SetFormulData(pit36.Document);
    sheet.SetPagesText(QString());
    // The numbers of all sheets, counted from 1, gathered before the loop so that building the
    // list is not timed.
    QVector<int> all;
    for (int n = 1; n <= sheet.LogPageCount(); ++n)
        all << n;
    for (auto _ : State) {
        // Each pass is a job of its own, from BeginDoc to EndDoc, so the cost of opening and
        // closing the output is part of the result.
        TPrintJob job(*printer, fake.Name);
        if (!job.BeginDoc()) {
            State.SkipWithError("the fake printer did not begin");
            break;
        }
        sheet.Print(job, all, 0, {});
        job.EndDoc();
    }
    State.counters["pages"] = all.size();
    // The rate is pages times passes over time, and kInvert turns it over: 10 pages in 20 passes
    // taking 4 s give 4 / 200 = 0.02 s a page.
    State.counters["ms_per_page"] = benchmark::Counter(double(all.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
    PlatformPrinters::SetFakePrinters({});
}
BENCHMARK(BM_PrintPit36ToPdfPrinter)->Unit(benchmark::kMillisecond);

// The profile's side of the print window for the benchmark: the sheet's layout as stored lines
// and back, without the window's controls.
class TSheetSettingsHost : public TPrintSettingsHost {
public:
    // Only a reference is kept, so the sheet must outlive the host.
    explicit TSheetSettingsHost(TFormulPrinterSheet& Sheet) : m_sheet(Sheet) {}
    bool HasDocument() const override { return m_sheet.FormulData() != nullptr; }
    // Page text, sheet count and per-sheet values come from the live sheet; the layer states and
    // correction choices are fixed texts that give the profile something to carry.
    QStringList CurrentSettingsLines() override
    {
        TStoredPrintSettings s;
        s.PagesText = m_sheet.GetPagesText();
        s.LastLogPage = m_sheet.LogPageCount();
        s.LayerStates = QStringLiteral("1=1,2=1,3=0");
        s.CorrectionChoices = QStringLiteral("\"1,2=K1\"");
        return WritePrintSettingsLines(s, m_sheet.LogPages());
    }
    void ApplySettingsLines(const QStringList& Lines) override
    {
        const TReadPrintSettings read = ReadPrintSettingsLines(Lines);
        // The page text goes first, so that the stored per-sheet values are applied to the sheets
        // they were written for. An equal text is not set again, which spares the sheet that work.
        if (read.Values.PagesText != m_sheet.GetPagesText())
            m_sheet.SetPagesText(read.Values.PagesText);
        ApplyStoredLogPages(Lines, m_sheet.LogPages());
    }
    bool PrinterInstalled(const QString&) const override { return true; }
    QString CurrentPrinterName() const override { return QStringLiteral("bench"); }
    QString CurrentDevModeHex() const override { return m_devMode; }
    void SwitchToEasyView() override {}

private:
    TFormulPrinterSheet& m_sheet;
    QString m_devMode = QString(QStringLiteral("00")).repeated(120);
};

// Twelve sheets of PIT-36's pages, each with a scale, a turn and placed pages.
QString TwelveSheets(int PageCount)
{
    QStringList sheets;
    // Page numbers wrap round at the end of the document: with 5 pages, s = 4 gives "[5,1]" and s
    // = 5 gives "[1,2]". PageCount must be above zero because it is the divisor.
    for (int s = 0; s < 12; ++s)
        sheets << QStringLiteral("[%1,%2]").arg(s % PageCount + 1).arg((s + 1) % PageCount + 1);
    return sheets.join(QLatin1Char(','));
}

void BM_ProfileRoundTrip(benchmark::State& State)
{
    TPit36 pit36;
    if (!pit36.Document) {
        State.SkipWithError("no fixture set");
        return;
    }
    TFormulPrinterSheet sheet;
    sheet.SetFormulData(pit36.Document);
    sheet.SetPagesText(TwelveSheets(pit36.Document->GetPageCount()));
    for (int i = 0; i < sheet.LogPageCount(); ++i) {
        // GetItem counts from 0, so the twelve sheets get scales from 80 to 91.
        TLogPagesRec* rec = sheet.LogPages().GetItem(i);
        rec->Scale = 80 + i;
        rec->ScaleHeight = 95;
        // The flags are a bit mask, and pad_FitKeepRatio is the position of a bit, not its value.
        rec->AdjustFlags = 1u << pad_FitKeepRatio;
        // A page can stand on more than one sheet and is then set repeatedly, with the same result
        // because the position depends on its id alone: id 3 gives X = 121 and Y = 209. Ids that
        // are not found are passed over.
        for (int id : rec->Pages)
            if (TPagesRec* page = sheet.Pages().FindById(id)) {
                page->SetAngle(90);
                page->X = 100 + id * 7;
                page->Y = 200 + id * 3;
            }
    }
    TSheetSettingsHost host(sheet);
    TPrintSettingMan man(host, *ApliParams());
    // Form symbol and printer name are filled in before CreateProfile, so that the profile is made
    // with both in place.
    man.FormSymbol = pit36.Document->FormSymbol;
    man.PrinterName = QStringLiteral("bench");
    man.CreateProfile(QStringLiteral("Pomiar"));
    qsizetype stored = 0;
    for (auto _ : State) {
        man.WriteProfile();
        // Set again before loading, so every load starts from the same printer name whatever the
        // calls before it left there.
        man.PrinterName = QStringLiteral("bench");
        if (!man.LoadProfile()) {
            State.SkipWithError("the profile did not load");
            break;
        }
        stored = man.SavedSettingsText().size();
    }
    State.counters["sheets"] = sheet.LogPageCount();
    State.counters["stored_chars"] = double(stored);
}
BENCHMARK(BM_ProfileRoundTrip)->Unit(benchmark::kMillisecond);

// A document of twelve A4 pages with a caption and a field each.
std::unique_ptr<TFormulData> TwelvePages()
{
    QStringList lines{QStringLiteral("[OPIS]"), QStringLiteral("SYMBOL=DWANASCIE"), QString()};
    // Each round adds a page, a caption and a field tied together by the same NRSTR. Sizes are in
    // tenths of a millimetre, so 2100 by 2970 is A4; round 3 yields the caption "Strona 3" and
    // field number 3.
    for (int i = 1; i <= 12; ++i) {
        const QString page = QString::number(i);
        lines << QStringLiteral("[KARTKA]") << QStringLiteral("NRSTR=") + page << QStringLiteral("P1.X=0")
              << QStringLiteral("P1.Y=0") << QStringLiteral("SZER=2100") << QStringLiteral("WYS=2970") << QString()
              << QStringLiteral("[NAPIS]") << QStringLiteral("NRSTR=") + page << QStringLiteral("P1.X=100")
              << QStringLiteral("P1.Y=100") << QStringLiteral("SZER=600") << QStringLiteral("WYS=60")
              << QStringLiteral("NAPIS=Strona ") + page << QString() << QStringLiteral("[POLE]")
              << QStringLiteral("NRSTR=") + page << QStringLiteral("P1.X=100") << QStringLiteral("P1.Y=300")
              << QStringLiteral("SZER=1200") << QStringLiteral("WYS=60") << QStringLiteral("NRP=") + page
              << QStringLiteral("TYPPOLA=0") << QString();
    }
    auto doc = std::make_unique<TFormulData>();
    doc->LoadDefinition(lines, 2, 1);
    doc->SetActive(true);
    return doc;
}

void BM_EasyTwoPages(benchmark::State& State)
{
    QTemporaryDir dir;
    TFakePrinter fake;
    fake.Name = QStringLiteral("bench");
    fake.OutputFile = dir.filePath(QStringLiteral("easy.pdf"));
    // Registered before the frame is made, so that the frame finds this printer and not those of
    // the machine.
    PlatformPrinters::SetFakePrinters({fake});
    auto doc = TwelvePages();
    TFrame_FormulPrint frame;
    frame.resize(1000, 750);
    frame.SetFormulData(doc.get());
    frame.SetEasyView(true);
    // Handling one event can post another, so the queue is worked through three times to let the
    // layout finish.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    for (auto _ : State) {
        frame.c_TwoPages->setChecked(true);
        // setChecked does not emit clicked, so the handler is called directly, after the box has
        // its new state.
        frame.c_TwoPagesClick(frame.c_TwoPages);
        settle();
        // Turning the option off again is needed so that the next pass has something to do, but it
        // is kept out of the time.
        State.PauseTiming();
        frame.c_TwoPages->setChecked(false);
        frame.c_TwoPagesClick(frame.c_TwoPages);
        settle();
        State.ResumeTiming();
    }
    // The loop leaves the option off, so it is turned on once more for the check and the counters
    // below. A page text starting with a bracket shows that pages were grouped.
    frame.c_TwoPages->setChecked(true);
    frame.c_TwoPagesClick(frame.c_TwoPages);
    if (!frame.Sheet()->GetPagesText().startsWith(QLatin1Char('[')))
        State.SkipWithError("two pages side by side made no sheets of two");
    State.counters["pages"] = doc->GetPageCount();
    State.counters["sheets"] = frame.Sheet()->LogPageCount();
    // The frame lets go of the document while the document still exists; the fake printers are
    // cleared after that.
    frame.SetFormulData(nullptr);
    PlatformPrinters::SetFakePrinters({});
}
BENCHMARK(BM_EasyTwoPages)->Unit(benchmark::kMillisecond);

} // namespace
