// What a driving program pays for the window's data text: DataAsString read and written on a
// six-document set, in process (the bus adds its own round trip). Offscreen, in a real window;
// linked into bench_pages, whose main() makes the application.

#include "BenchWindow.h"

#include "shell/app/AutomationServer.h"

#include <benchmark/benchmark.h>

namespace {

void BM_AutomationDataAsStringRead(benchmark::State& State)
{
    TBenchSixDocumentWindow set;
    if (!set.Frame || set.Frame->TabCount() < 6) {
        State.SkipWithError("set not opened");
        return;
    }
    qsizetype size = 0;
    for (auto _ : State) {
        const QString text = WindowDataAsString(set.Window);
        size = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    State.counters["chars"] = double(size);
}
BENCHMARK(BM_AutomationDataAsStringRead)->Unit(benchmark::kMillisecond);

// The text read back is written again: every document of the window is replaced.
void BM_AutomationDataAsStringWrite(benchmark::State& State)
{
    TBenchSixDocumentWindow set;
    if (!set.Frame || set.Frame->TabCount() < 6) {
        State.SkipWithError("set not opened");
        return;
    }
    const QString text = WindowDataAsString(set.Window);
    for (auto _ : State) {
        if (!SetWindowDataAsString(set.Window, text)) {
            State.SkipWithError("the text was not taken");
            return;
        }
    }
    if (set.Frame->TabCount() < 6)
        State.SkipWithError("documents lost in the round trip");
}
BENCHMARK(BM_AutomationDataAsStringWrite)->Unit(benchmark::kMillisecond);

} // namespace
