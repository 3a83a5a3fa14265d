// The document window's speed goals: a tab switch in a six-document set, a zoom step, one
// menu update, and opening declaration files of growing size. Offscreen, in a real window; linked into bench_pages, whose main() makes the
// application.

#include "BenchWindow.h"

#include "base/ZQF.h"
#include "formmodel/document/ProductDocType.h"
#include "pages/view/TextFit.h"
#include "shell/app/FormWindow.h"
#include "sets/DocumentSet.h"
#include "shell/frame/FormulWindowFrame.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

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

namespace {

// A declaration file of N PIT-37 returns (an accountant's set), written once per size by the
// windowless set from a data text of N blocks.
QString declarationFileOf(int N, const QString& Folder)
{
    QStringList text;
    for (int i = 0; i < N; ++i)
        text << QStringLiteral("[BEGINDATA]") << QStringLiteral("[Files]") << QStringLiteral("ProjectSymbol=PIT37_18")
             << QStringLiteral("[FormulData]") << QStringLiteral("11=NAZWISKO%1").arg(i) << QStringLiteral("37=\"45000,50\"")
             << QStringLiteral("[ENDDATA]");
    TDocumentSet set;
    if (!set.OpenData(QString(), &text, {}))
        return QString();
    const QString file = Folder + QStringLiteral("/set%1").arg(N) + DocumentExt;
    TZQFFile container(file, true);
    container.Rewrite();
    set.WriteSet(&container, nullptr, {});
    container.Flush();
    return file;
}

// The measured part: the file opened in the window shown and what the open posted handled.
// Kept out of line so that an instruction count can be taken of it alone
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*openInShownWindow*').
[[gnu::noinline]] bool openInShownWindow(TForm_FormWindow* Window, const QString& File)
{
    const bool opened = Window->FormulWindowFrame()->OpenData(File, nullptr, {.Show = true}).Ok();
    QApplication::processEvents();
    return opened;
}

// Opening a declaration file of 100 to 3 000 entries in a new document window, shown offscreen
// at 1280 x 900; the counter "per_entry" is the time of one entry, which should stay flat as
// the file grows.
void BM_OpenDeclarationFile(benchmark::State& State)
{
    const int n = int(State.range(0));
    QTemporaryDir dir;
    const QString file = declarationFileOf(n, dir.path());
    if (file.isEmpty()) {
        State.SkipWithError("declaration file not made");
        return;
    }
    double seconds = 0;
    for (auto _ : State) {
        State.PauseTiming();
        ForgetKeptFits(); // each open paints its first page as the first open of a run does
        TForm_FormWindow* window = CreateFormWindow();
        window->resize(1280, 900);
        window->show();
        QApplication::processEvents();
        State.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const bool opened = openInShownWindow(window, file);
        seconds += timer.nsecsElapsed() / 1e9;
        State.PauseTiming();
        if (!opened || window->FormulWindowFrame()->TabCount() < 1)
            State.SkipWithError("declaration file not opened");
        window->FormulWindowFrame()->NoSave = true;
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        State.ResumeTiming();
    }
    State.counters["per_entry_ms"] = benchmark::Counter(seconds * 1000 / n, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenDeclarationFile)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
