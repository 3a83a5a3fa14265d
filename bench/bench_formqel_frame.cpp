// The layout library's print window and viewer, offscreen: the print frame opened on three
// documents (PIT-37, PIT/O, PIT/D) with its first preview painted, the preview turned to the next
// sheet, and the document viewer fitting eight pages to its width.

#include "layoutlib/model/Kvd2Documents.h"
#include "layoutlib/print/frame/PrinterFrame.h"
#include "layoutlib/print/viewers/DocumentViewer.h"
#include "layoutlib/print/viewers/PrintDocumentViewer.h"
#include "printing/PrintLayouts.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <memory>

using namespace formqel;

namespace {

const QStringList forms{QStringLiteral("PIT37_18"), QStringLiteral("PITO_18A"), QStringLiteral("PITD_22A")};

QString layoutText(const QString& Symbol)
{
    QFile f(QStringLiteral(TAVO_LAYOUTS_DIR "/") + Symbol + QStringLiteral(".KVD2"));
    return f.open(QIODevice::ReadOnly) ? PrepareLayoutText(f.readAll()) : QString();
}

// One document of each form with a text in every field.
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
    return Formuls.FormulDataCount() == forms.size();
}

void BM_PrintWindowOpen(benchmark::State& state)
{
    TKVD2VCLFormuls formuls;
    if (!fillSet(formuls)) {
        state.SkipWithError("the layouts of PIT-37, PIT/O and PIT/D are missing");
        return;
    }
    for (auto _ : state) {
        TKVD2VCLCustomPrinterFrame frame;
        frame.resize(695, 538);
        frame.SetFormuls(&formuls);
        const QImage preview = frame.PrintDocumentViewer()->grab().toImage();
        benchmark::DoNotOptimize(preview.constBits());
    }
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
    frame.resize(695, 538);
    frame.SetFormuls(&formuls);
    frame.PrintDocumentViewer()->grab();
    TKVD2VCLPrintDocumentViewer* viewer = frame.PrintDocumentViewer();
    // a notch of the wheel turns the sheet, as the user turns it
    const auto turn = [&](int Delta) {
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewer, &e);
    };
    int delta = -120;
    for (auto _ : state) {
        // forward to the last sheet, then back: every turn shows another sheet
        const int before = frame.PageVisible().PageNo;
        turn(delta);
        if (frame.PageVisible().PageNo == before) {
            delta = -delta;
            turn(delta);
        }
        const QImage preview = viewer->grab().toImage();
        benchmark::DoNotOptimize(preview.constBits());
    }
    state.counters["sheets"] = frame.MaxPageNum();
}
BENCHMARK(BM_PreviewNextSheet)->Unit(benchmark::kMillisecond);

void BM_ViewerFitWidth8Pages(benchmark::State& state)
{
    TKVD2VCLFormuls formuls;
    if (!fillSet(formuls)) {
        state.SkipWithError("the layouts of PIT-37, PIT/O and PIT/D are missing");
        return;
    }
    TKVD2VCLCustomDocumentViewer viewer;
    viewer.SetFormuls(&formuls);
    viewer.Scale = -1;
    viewer.ColumnPageCount = 2;
    viewer.resize(900, 700);
    viewer.UpdatePanels();
    int width = 900;
    for (auto _ : state) {
        // the window's width changes: the eight pages are fitted anew and placed
        width = width == 900 ? 1000 : 900;
        viewer.resize(width, 700);
        viewer.UpdatePanelsPosition();
    }
    state.counters["pages"] = viewer.PagePanelsCount();
}
BENCHMARK(BM_ViewerFitWidth8Pages)->Unit(benchmark::kMillisecond);

}  // namespace
