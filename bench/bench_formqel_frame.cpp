// The library's print window offscreen: opening it on a set of three documents (PIT-37, PIT/O
// and PIT/D with a text in every field) until the first sheet is painted, and turning to the
// next sheet in the preview.

#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/print/frame/PrinterFrame.h"
#include "layoutlib/print/viewers/PrintDocumentViewer.h"
#include "printing/PrintLayouts.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace formqel;

namespace {

const QStringList forms{QStringLiteral("PIT37_18"), QStringLiteral("PITO_18A"), QStringLiteral("PITD_22A")};

QString layoutText(const QString& Symbol)
{
    QFile f(QStringLiteral(TAVO_LAYOUTS_DIR "/") + Symbol + QStringLiteral(".KVD2"));
    return f.open(QIODevice::ReadOnly) ? PrepareLayoutText(f.readAll()) : QString();
}

// The three documents, each field with a text.
bool fillSet(TKVD2VCLFormuls& Formuls)
{
    for (const QString& form : forms)
        Formuls.LoadFromStrings(layoutText(form));
    for (int d = 0; d < forms.size(); ++d) {
        TKVD2FormulDefinition* def = nullptr;
        for (int i = 0; i < Formuls.FormulDefCount(); ++i)
            if (Formuls.FormulDefinition(i)->Symbol.compare(forms[d], Qt::CaseInsensitive) == 0)
                def = Formuls.FormulDefinition(i);
        if (!def)
            return false;
        const QString id = QStringLiteral("doc%1").arg(d);
        Formuls.LoadFromStrings(TKVD2FormulData::MakeDocDataXML(id, def->Symbol, def->Version, {}, {}, {}, {}));
        TKVD2FormulData* doc = Formuls.FormulDataByID(id);
        for (int i = 0; doc && i < doc->FieldDataList().Count(); ++i)
            doc->FieldDataList().Items(i)->SetValueVisible(0, QStringLiteral("KOWALSKI %1").arg(i));
    }
    return true;
}

// Paints the preview as the screen would; gives the pixels of the sheet drawn in.
int paintPreview(TKVD2VCLCustomPrinterFrame& Frame)
{
    TKVD2VCLPrintDocumentViewer* viewer = Frame.PrintDocumentViewer();
    QImage image(viewer->size(), QImage::Format_RGB32);
    viewer->render(&image);
    benchmark::DoNotOptimize(image.constBits());
    return viewer->SheetRect().width() * viewer->SheetRect().height();
}

void BM_PrintWindowOpen(benchmark::State& state)
{
    TKVD2VCLFormuls formuls;
    if (!fillSet(formuls)) {
        state.SkipWithError("the layouts of PIT-37, PIT/O and PIT/D are missing");
        return;
    }
    int sheet = 0;
    for (auto _ : state) {
        TKVD2VCLCustomPrinterFrame frame;
        frame.resize(900, 640);
        frame.SetFormuls(&formuls);
        frame.show();
        frame.UpdateFrame();
        frame.UpdateAndRepaint(true);
        sheet = paintPreview(frame);
    }
    state.counters["documents"] = formuls.FormulDataCount();
    state.counters["sheet_px"] = sheet;
}
BENCHMARK(BM_PrintWindowOpen)->Unit(benchmark::kMillisecond);

void BM_PreviewNextSheet(benchmark::State& state)
{
    TKVD2VCLFormuls formuls;
    if (!fillSet(formuls)) {
        state.SkipWithError("the layouts of PIT-37, PIT/O and PIT/D are missing");
        return;
    }
    TKVD2VCLCustomPrinterFrame frame;
    frame.resize(900, 640);
    frame.SetFormuls(&formuls);
    frame.show();
    const TPagesToPrint pages = frame.PagesToPrint();
    size_t at = 0;
    int sheet = 0;
    for (auto _ : state) {
        at = (at + 1) % pages.size();
        frame.SetPageIndex(pages[at].PageIndex);
        frame.UpdateAndRepaint(false);
        sheet = paintPreview(frame);
    }
    state.counters["sheets"] = double(pages.size());
    state.counters["sheet_px"] = sheet;
}
BENCHMARK(BM_PreviewNextSheet)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
