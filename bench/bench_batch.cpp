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

namespace {

// The program of the same build tree: bench/ and src/app/ are siblings.
QString programPath()
{
    const QString bench = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return QDir::cleanPath(bench + QStringLiteral("/../src/app/Tavo2012NG"));
}

struct Workspace {
    QTemporaryDir dir;
    Workspace()
    {
        QFile in(dir.filePath(QStringLiteral("in.txt")));
        if (in.open(QIODevice::WriteOnly))
            in.write("[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[FormulData]\r\n1=1234563218\r\n"
                     "9=Urzad Skarbowy Warszawa-Mokotow\r\n13=KOWALSKI\r\n14=JAN\r\n37=\"45000,50\"\r\n38=\"1335,00\"\r\n"
                     "40=\"3850,00\"\r\n[ENDDATA]\r\n");
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(variable), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
};

void runProgram(benchmark::State& state, const QStringList& Arguments)
{
    Workspace workspace;
    const QString program = programPath();
    if (!QFileInfo(program).isExecutable()) {
        state.SkipWithError("Tavo2012NG is not built");
        return;
    }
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
}

void BM_BatchPit37Set(benchmark::State& state)
{
    runProgram(state, {QStringLiteral("DTX=in.txt"), QStringLiteral("CALC=1"), QStringLiteral("DTXOUT=out.txt"),
                       QStringLiteral("HIDE=1")});
}

void BM_BareHiddenStart(benchmark::State& state)
{
    runProgram(state, {QStringLiteral("HIDE=1")});
}

} // namespace

BENCHMARK(BM_BareHiddenStart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchPit37Set)->Unit(benchmark::kMillisecond)->UseRealTime();
