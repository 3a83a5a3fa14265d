// Help speed: opening a 5 MB archive of 2,000 members and extracting a page, showing a help
// page in an open window, and report lines added in bursts of ten (time per line; it must
// not grow with the report).

#include "BenchRun.h"
#include "base/HTAFile.h"
#include "shell/help/HtmlForm.h"
#include "shell/help/HtmlFrame.h"
#include "shell/help/Raport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Not owned: it points to a local of main(), set before the benchmarks run. bigArchive() uses it
// without a null check, so it must not be called earlier.
QTemporaryDir* g_dir = nullptr;

// Written on the first call only; the static path lets the later benchmarks and their repeats
// reuse the file. 2,000 members of a little over 2,500 bytes make the 5 MB.
QString bigArchive()
{
    static QString path;
    if (path.isEmpty()) {
        std::vector<std::pair<QString, QByteArray>> members;
        const QByteArray filler(2500, 'x');
        for (int i = 0; i < 2000; ++i)
            members.emplace_back(QStringLiteral("folder\\strona%1.htm").arg(i),
                                 "<html><body><h1>Strona " + QByteArray::number(i) + "</h1><p>" + filler + "</p></body></html>");
        path = g_dir->filePath(QStringLiteral("duze.hta"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(BuildHTAArchive(members));
    }
    return path;
}

void BM_OpenArchiveAndExtractPage(benchmark::State& state)
{
    const QString path = bigArchive();
    for (auto _ : state) {
        tHTAFile archive;
        archive.LoadFromFile(path);
        benchmark::DoNotOptimize(archive.Extract(QStringLiteral("folder/strona1999.htm")));
    }
}
BENCHMARK(BM_OpenArchiveAndExtractPage)->Unit(benchmark::kMillisecond);

void BM_ShowHTMLHelpInOpenWindow(benchmark::State& state)
{
    const QString path = bigArchive();
    // The first call is made before the loop, so that opening the window is not timed.
    ShowHTMLHelp(nullptr, path, QStringLiteral("folder/strona0.htm"));
    int i = 0;
    // The pre-increment starts at page 1, and page 0 follows page 1999, so two calls in a row do
    // not ask for the same page.
    for (auto _ : state)
        ShowHTMLHelp(nullptr, path, QStringLiteral("folder/strona%1.htm").arg(++i % 2000));
    CloseAllHTMLWindows();
}
BENCHMARK(BM_ShowHTMLHelpInOpenWindow)->Unit(benchmark::kMillisecond);

// Lines per iteration: ten; state.range(0) lines already in the report.
void BM_ReportBurstOfTen(benchmark::State& state)
{
    ClearRaport();
    for (int i = 0; i < state.range(0); ++i)
        AddToRaport(QStringLiteral("wiersz <b>%1</b> raportu").arg(i));
    // Brings the report up to date with the starting lines before timing, so that the first burst
    // does not pay for them.
    UpdateRaport();
    int n = 0;
    for (auto _ : state) {
        for (int k = 0; k < 10; ++k)
            AddToRaport(QStringLiteral("nowy wiersz %1").arg(++n));
        UpdateRaport();
    }
    state.SetItemsProcessed(state.iterations() * 10);
    FreeRaport();
}
BENCHMARK(BM_ReportBurstOfTen)->Arg(0)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The platform and the folders below must be set before QApplication is constructed, which
    // reads the environment. The temporary folders keep the user's own settings out of the run.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(name, settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    return RunBenchmarks(&argc, argv);
}
