// The busy layout page (about 400 texts, 150 comb cells, 300 lines) on an A4 image at
// 150 dpi: load alone, build and replay, and replay alone. Repaints run the replay only.

#include "layoutlib/model/Kvd2Render.h"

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

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
