// The document window's speed goals: a tab switch in a six-document set, a zoom step, one
// menu update. Offscreen, in a real window; linked into bench_pages, whose main() makes the
// application.

#include "BenchWindow.h"

#include "shell/app/FormWindow.h"
#include "shell/frame/FormulWindowFrame.h"

#include <benchmark/benchmark.h>

#include <QTabBar>

namespace {

using OpenedSet = TBenchSixDocumentWindow;

void BM_FrameTabSwitch(benchmark::State& State)
{
    OpenedSet set;
    if (!set.Frame || set.Frame->TabCount() < 6) {
        State.SkipWithError("set not opened");
        return;
    }
    int tab = 0;
    for (auto _ : State) {
        tab = (tab + 1) % set.Frame->TabCount();
        set.Frame->TabControl()->setCurrentIndex(tab);
        set.Window->repaint();
    }
}
BENCHMARK(BM_FrameTabSwitch)->Unit(benchmark::kMillisecond);

void BM_FrameZoomStep(benchmark::State& State)
{
    OpenedSet set;
    if (!set.Frame) {
        State.SkipWithError("set not opened");
        return;
    }
    int sign = 1;
    for (auto _ : State) {
        set.Frame->ZoomStep(sign);
        sign = -sign;
        set.Window->repaint();
    }
}
BENCHMARK(BM_FrameZoomStep)->Unit(benchmark::kMillisecond);

void BM_FrameUpdateMenus(benchmark::State& State)
{
    OpenedSet set;
    if (!set.Frame) {
        State.SkipWithError("set not opened");
        return;
    }
    for (auto _ : State)
        set.Frame->UpdateMenus();
}
BENCHMARK(BM_FrameUpdateMenus)->Unit(benchmark::kMicrosecond);

} // namespace
