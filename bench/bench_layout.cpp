// The busy layout page (about 400 texts, 150 comb cells, 300 lines) on an A4 image at
// 150 dpi: load alone, build and replay, and replay alone. Repaints run the replay only.

#include "BenchRun.h"
#include "layoutlib/model/Kvd2Render.h"
#include "printing/PrintLayouts.h"

#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace formqel;

namespace {

QString BusyText()
{
    QFile f(QStringLiteral(KVD2_FIXTURES_DIR "/busy.kvd2"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QImage A4At150()
{
    QImage img(1240, 1754, QImage::Format_RGB32);
    img.setDotsPerMeterX(int(std::lround(150 / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(150 / 0.0254)));
    return img;
}

void BM_LoadBusyLayout(benchmark::State& state)
{
    const QString text = BusyText();
    for (auto _ : state) {
        TKVD2Formuls m;
        m.LoadFromStrings(text);
        benchmark::DoNotOptimize(m.FormulDefinitionCount());
    }
}
BENCHMARK(BM_LoadBusyLayout)->Unit(benchmark::kMillisecond);

void BM_RenderBusyPage150(benchmark::State& state)
{
    TKVD2Formuls m;
    m.LoadFromStrings(BusyText());
    TKVD2FormulDesign* g = m.FormulDefinition(0)->FormulDesign();
    QImage img = A4At150();
    TKVD2RenderOptions o;
    for (auto _ : state) {
        TKVD2PageRenderer r(g, 1);
        img.fill(Qt::white);
        r.Render(&img, o);
    }
}
BENCHMARK(BM_RenderBusyPage150)->Unit(benchmark::kMillisecond);

void BM_ReplayBusyPage150(benchmark::State& state)
{
    TKVD2Formuls m;
    m.LoadFromStrings(BusyText());
    TKVD2PageRenderer r(m.FormulDefinition(0)->FormulDesign(), 1);
    QImage img = A4At150();
    TKVD2RenderOptions o;
    o.Layers = AllLayerSymbols(m.FormulDefinition(0)->FormulDesign());
    r.Render(&img, o);
    for (auto _ : state) {
        img.fill(Qt::white);
        r.Replay(&img, o);
    }
}
BENCHMARK(BM_ReplayBusyPage150)->Unit(benchmark::kMillisecond);

// N documents handed to the layout library one by one, as the forms of a set are: each load
// binds its own document, and the documents are found by ID, so that the whole grows in step
// with N (callgrind: --toggle-collect='*MeasuredLoadDocuments*', one size per run).
[[gnu::noinline]] int MeasuredLoadDocuments(const QString& Layout, const std::vector<QString>& Documents)
{
    TKVD2Formuls m;
    m.LoadFromStrings(Layout);
    for (const QString& d : Documents)
        m.LoadFromStrings(d);
    return m.FormulDataCount();
}

void BM_LoadDocuments(benchmark::State& state)
{
    QFile f(QStringLiteral(KVD2_FIXTURES_DIR "/two_defs.kvd2"));
    const QString layout = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    std::vector<QString> documents;
    for (int i = 0; i < state.range(0); ++i)
        documents.push_back(TKVD2FormulData::MakeDocDataXML(QStringLiteral("d%1").arg(i), QStringLiteral("ZAL_A"),
                                                            QStringLiteral("2"), {}, {}, {}, {}));
    for (auto _ : state)
        benchmark::DoNotOptimize(MeasuredLoadDocuments(layout, documents));
}
BENCHMARK(BM_LoadDocuments)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A generated layout, as printing hands it to the library.
QString LayoutText(const QString& symbol)
{
    QFile f(QStringLiteral(TAVO_LAYOUTS_DIR "/") + symbol + QStringLiteral(".KVD2"));
    return f.open(QIODevice::ReadOnly) ? PrepareLayoutText(f.readAll()) : QString();
}

void BM_LoadLayoutPIT36(benchmark::State& state)
{
    const QString text = LayoutText(QStringLiteral("PIT36_18"));
    for (auto _ : state) {
        TKVD2Formuls m;
        m.LoadFromStrings(text);
        benchmark::DoNotOptimize(m.FormulDefinitionCount());
    }
}
BENCHMARK(BM_LoadLayoutPIT36)->Unit(benchmark::kMillisecond);

// The form's page with the most elements, every field filled, built and replayed at 150 dpi.
void BM_RenderBusyPage150(benchmark::State& state, const char* form)
{
    TKVD2Formuls m;
    m.LoadFromStrings(LayoutText(QString::fromLatin1(form)));
    TKVD2FormulDefinition* def = m.FormulDefinitionBySymbol(QString::fromLatin1(form), QString());
    if (!def) {
        state.SkipWithError("no layout");
        return;
    }
    TKVD2FormulDesign* g = def->FormulDesign();
    int busiest = 0, most = -1;
    for (int i = 0; i < g->PageDefCount(); ++i)
        if (g->GetPageDef(i)->ElementCount() > most) {
            most = g->GetPageDef(i)->ElementCount();
            busiest = g->GetPageDef(i)->ID();
        }
    m.LoadFromStrings(TKVD2FormulData::MakeDocDataXML(QStringLiteral("d"), def->Symbol, def->Version, {}, {}, {}, {}));
    TKVD2FormulData* doc = m.FormulDataByID(QStringLiteral("d"));
    TKVD2DataFieldsDefinitions* fields = g->FieldsDefinitions();
    for (int i = 0; doc && fields && i < fields->Count(); ++i)
        if (TKVD2CustomFieldData* v = doc->FieldDataList().ItemBySymbol(fields->Fields(i)->Symbol))
            v->SetValueVisible(0, QStringLiteral("1234"));
    QImage img = A4At150();
    TKVD2RenderOptions o;
    o.FormulDataID = doc ? doc->DocID() : QString();
    for (auto _ : state) {
        TKVD2PageRenderer r(g, busiest);
        img.fill(Qt::white);
        r.Render(&img, o);
    }
}
BENCHMARK_CAPTURE(BM_RenderBusyPage150, PIT36, "PIT36_18")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(&argc, argv);
}
