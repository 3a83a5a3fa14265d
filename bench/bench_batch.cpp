// The whole batch road of the program for one PIT-37 set (start, load the set's data text,
// calculate, write it out, quit) against a bare hidden start and stop of the same program:
// what the batch itself costs on top of starting the program.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <utility>

namespace {

// The program of the same build tree: bench/ and src/app/ are siblings.
QString programPath()
{
    const QString bench = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return QDir::cleanPath(bench + QStringLiteral("/../src/app/Tavo2012NG"));
}

// Count PIT-37 returns in one data text; Linked: each linked with the first.
QByteArray returnsText(int Count, bool Linked)
{
    QByteArray text;
    for (int i = 1; i <= Count; ++i) {
        text += "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[PARAM]\r\nID=RETURN" + QByteArray::number(i) + "\r\n";
        if (Linked && i > 1)
            text += "LDID1=RETURN1\r\n";
        if (i > 1)
            text += "alias=PIT37_18_" + QByteArray::number(i) + "\r\n";
        text += "[FormulData]\r\n1=1234563218\r\n11=KOWALSKI\r\n12=JAN\r\n37=\"" + QByteArray::number(40000 + i)
                + ",00\"\r\n38=\"1335,00\"\r\n[ENDDATA]\r\n";
    }
    return text;
}

struct Workspace {
    QTemporaryDir dir;
    Workspace()
    {
        for (const auto& [name, linked] : {std::pair{"linked50.txt", true}, std::pair{"single50.txt", false}}) {
            QFile set(dir.filePath(QLatin1String(name)));
            if (set.open(QIODevice::WriteOnly))
                set.write(returnsText(50, linked));
        }
        QFile in(dir.filePath(QStringLiteral("in.txt")));
        if (in.open(QIODevice::WriteOnly))
            in.write("[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[FormulData]\r\n1=1234563218\r\n"
                     "9=Urzad Skarbowy Warszawa-Mokotow\r\n11=KOWALSKI\r\n12=JAN\r\n37=\"45000,50\"\r\n38=\"1335,00\"\r\n"
                     "40=\"3850,00\"\r\n[ENDDATA]\r\n");
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(variable), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
};

// Minor page faults of every child waited for so far. On a machine where a first touch of a
// page costs more than many thousand instructions, the faults per run are the steady figure
// beside the wall time.
long childFaults()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_minflt;
}

void runProgram(benchmark::State& state, const QStringList& Arguments, const QString& Program = programPath())
{
    Workspace workspace;
    const QString program = Program;
    if (!QFileInfo(program).isExecutable()) {
        state.SkipWithError("the program is not built");
        return;
    }
    const long faultsBefore = childFaults();
    for (auto _ : state) {
        QProcess process;
        process.setWorkingDirectory(workspace.dir.path());
        process.setProcessEnvironment(workspace.environment());
        process.start(program, Arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            state.SkipWithError("the program failed");
            return;
        }
    }
    if (state.iterations() > 0)
        state.counters["faults"] = double(childFaults() - faultsBefore) / double(state.iterations());
}

void BM_BatchPit37Set(benchmark::State& state)
{
    runProgram(state, {QStringLiteral("DTX=in.txt"), QStringLiteral("CALC=1"), QStringLiteral("DTXOUT=out.txt"),
                       QStringLiteral("HIDE=1")});
}

// 50 returns linked with the first, and 50 returns of their own, in one run each.
void BM_BatchLinkedReturns50(benchmark::State& state)
{
    runProgram(state, {QStringLiteral("DTX=linked50.txt"), QStringLiteral("CALC=1"), QStringLiteral("DTXOUT=out.txt"),
                       QStringLiteral("HIDE=1")});
}

void BM_BatchSeparateReturns50(benchmark::State& state)
{
    runProgram(state, {QStringLiteral("DTX=single50.txt"), QStringLiteral("CALC=1"), QStringLiteral("DTXOUT=out.txt"),
                       QStringLiteral("HIDE=1")});
}

// A bare QGuiApplication of the same Qt, started and stopped: what any Qt program costs.
void BM_MinimalQGuiApplicationStart(benchmark::State& state)
{
    const QString bench = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    runProgram(state, {}, bench + QStringLiteral("/qt_bare_start"));
}

void BM_BareHiddenStart(benchmark::State& state)
{
    runProgram(state, {QStringLiteral("HIDE=1")});
}

} // namespace

BENCHMARK(BM_MinimalQGuiApplicationStart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareHiddenStart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchPit37Set)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchLinkedReturns50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchSeparateReturns50)->Unit(benchmark::kMillisecond)->UseRealTime();
