// The whole batch road of the program for one PIT-37 set and for a joint PIT-37 with its PIT/O
// and PIT/D (start, load the set's data text, calculate, write it out, quit) against a bare
// hidden start and stop of the same program:
// what the batch itself costs on top of starting the program. An accountant's batch of 10 to
// 10 000 separate returns, and of 16 and 64 couples' returns linked, in one set: the time and
// the peak memory of one return on top of the bare start, which should stay flat as the set
// grows. A run the program refuses fails its benchmark, and so the benchmark program.
//
// The whole batch process against a bare Qt start, in instructions: callgrind follows both
// programs in one run, each child writing its own file (its command line in the header), and
// the batch's total over the bare start's is the ratio:
//   valgrind --tool=callgrind --trace-children=yes --callgrind-out-file=cg.%p ./bench_batch
//       --benchmark_filter='^BM_(MinimalQGuiApplicationStart|BatchPit37JointSet)/' --benchmark_min_time=0.001

#include "base/QelUtils.h"
#include "efiling/sending/DeclarationSet.h"
#include "sets/BatchRun.h"
#include "sets/DocumentSet.h"
#include "shell/start/ProgramStart.h"
#include "tables/DeclarationPackages.h"

#include <QByteArray>
#include <QDate>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <string>
#include <vector>

#include <utility>

namespace {

// The program of the same build tree: bench/ and src/app/ are siblings.
QString programPath()
{
    const QString bench = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return QDir::cleanPath(bench + QStringLiteral("/../src/app/Tavo2012NG"));
}

// The PESEL of person Number (below 1 000 000) of a set, a woman's or a man's: each person of
// a set has a number of their own.
QByteArray peselOf(int Number, bool Woman)
{
    const QDate born = QDate(1950, 1, 1).addDays(Number / 1000);
    QByteArray digits = born.toString(QStringLiteral("yyMMdd")).toLatin1() + QByteArray::number(Number % 1000).rightJustified(3, '0')
                        + QByteArray::number(Woman ? 2 * (Number % 5) : 2 * (Number % 5) + 1);
    static constexpr int weights[] = {1, 3, 7, 9, 1, 3, 7, 9, 1, 3};
    int sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += weights[i] * (digits[i] - '0');
    return digits + QByteArray::number((10 - sum % 10) % 10);
}

// The block of return I (from 1) of a set of PIT-37 returns. Linked: the returns are couples
// filing apart, as an office's set links them: each even return is the wife's, linked (LDID1)
// to her husband's before it; without, each return is a taxpayer's of their own. Every
// person has a PESEL of their own. Fields: the entries after the PESEL, or the names and an
// employment's figures.
QByteArray returnBlock(int I, bool Linked, const QByteArray& Fields = {})
{
    const bool wife = Linked && I % 2 == 0;
    QByteArray text = "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[PARAM]\r\nID=RETURN" + QByteArray::number(I) + "\r\n";
    if (wife)
        text += "LDID1=RETURN" + QByteArray::number(I - 1) + "\r\nALIAS=PIT37_18_M\r\n";
    text += "[FormulData]\r\n1=" + peselOf(I, wife) + "\r\n";
    if (Fields.isNull())
        text += QByteArray(wife ? "11=KOWALSKA\r\n12=ANNA\r\n" : "11=KOWALSKI\r\n12=JAN\r\n") + "37=\"" + QByteArray::number(40000 + I)
                + ",00\"\r\n38=\"1335,00\"\r\n";
    else
        text += Fields;
    return text + "[ENDDATA]\r\n";
}

// Count PIT-37 returns in one data text (returnBlock).
QByteArray returnsText(int Count, bool Linked)
{
    QByteArray text;
    for (int i = 1; i <= Count; ++i)
        text += returnBlock(i, Linked);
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
        // the joint PIT-37 with its PIT/O and PIT/D: three forms' definitions read in one run
        QFile::copy(QStringLiteral(TAVO_FIXTURES_DIR "/edeklaracje/pit37_joint_pito_pitd.txt"),
                    dir.filePath(QStringLiteral("joint.txt")));
        QFile in(dir.filePath(QStringLiteral("in.txt")));
        if (in.open(QIODevice::WriteOnly))
            in.write("[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[FormulData]\r\n1=1234563218\r\n"
                     "9=\"Urzad Skarbowy Warszawa-Mokotow\"\r\n11=KOWALSKI\r\n12=JAN\r\n37=\"45000,50\"\r\n38=\"1335,00\"\r\n"
                     "[ENDDATA]\r\n");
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
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            const QString failure = QStringLiteral("the program failed (status %1): %2")
                                        .arg(process.exitCode())
                                        .arg(QString::fromUtf8(process.readAllStandardError()).left(400));
            state.SkipWithError(qPrintable(failure));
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

void BM_BatchPit37JointSet(benchmark::State& state)
{
    runProgram(state, {QStringLiteral("DTX=joint.txt"), QStringLiteral("CALC=1"), QStringLiteral("DTXOUT=out.txt"),
                       QStringLiteral("HIDE=1")});
}

// 25 couples' returns linked, and 50 returns of their own, in one run each.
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
// One run of the program, waited for by hand so that its own peak memory is known: the wall
// seconds and the peak resident KiB, or a negative time when it failed.
std::pair<double, long> runOnce(const QString& Program, const QStringList& Arguments, const Workspace& Space)
{
    std::vector<std::string> args{Program.toStdString()};
    for (const QString& argument : Arguments)
        args.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& argument : args)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    const QProcessEnvironment environment = Space.environment();
    for (const QString& key : environment.keys())
        env.push_back((key + QLatin1Char('=') + environment.value(key)).toStdString());
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const QByteArray before = QDir::currentPath().toLocal8Bit();
    if (!QDir::setCurrent(Space.dir.path()))
        return {-1, 0};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // what the batch reports (its warnings) is not the benchmark's output
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    QDir::setCurrent(QString::fromLocal8Bit(before));
    if (spawned != 0)
        return {-1, 0};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: status %d\n", qPrintable(Program), status);
        return {-1, 0};
    }
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), usage.ru_maxrss};
}

// Count separate returns (Linked: couples' returns, returnBlock) through DTX CALC DTXOUT HIDE; the
// counters are one return's share of the time and of the peak memory beyond a bare hidden
// start measured in the same benchmark.
void batchOfReturns(benchmark::State& state, bool Linked)
{
    Workspace workspace;
    const int count = int(state.range(0));
    const QString program = programPath();
    if (!QFileInfo(program).isExecutable()) {
        state.SkipWithError("the program is not built");
        return;
    }
    QFile set(workspace.dir.filePath(QStringLiteral("set.txt")));
    if (!set.open(QIODevice::WriteOnly) || set.write(returnsText(count, Linked)) < 0) {
        state.SkipWithError("the data text is not written");
        return;
    }
    set.close();
    const QStringList batch{QStringLiteral("DTX=set.txt"), QStringLiteral("CALC=1"), QStringLiteral("DTXOUT=out.txt"),
                            QStringLiteral("HIDE=1")};
    double bareSeconds = 0, batchSeconds = 0;
    long bareKiB = 0, batchKiB = 0;
    for (auto _ : state) {
        // the bare start and the batch interleaved, so that both see the same machine
        const auto [bare, bareRss] = runOnce(program, {QStringLiteral("HIDE=1")}, workspace);
        const auto [run, runRss] = runOnce(program, batch, workspace);
        if (bare < 0 || run < 0) {
            state.SkipWithError(bare < 0 ? "the bare start failed" : "the program failed on the set");
            return;
        }
        bareSeconds += bare;
        batchSeconds += run;
        bareKiB = std::max(bareKiB, bareRss);
        batchKiB = std::max(batchKiB, runRss);
        state.SetIterationTime(run);
    }
    const double n = double(state.iterations());
    state.counters["per_return_ms"] = (batchSeconds - bareSeconds) / n * 1000 / count;
    state.counters["KiB_per_return"] = double(batchKiB - bareKiB) / count;
}

void BM_BatchSeparateReturns(benchmark::State& state)
{
    batchOfReturns(state, false);
}

void BM_BatchLinkedReturns(benchmark::State& state)
{
    batchOfReturns(state, true);
}

// The same batch road run in this process over Count separate returns: the program's units
// started once as a hidden run starts them, then its batch steps on a set of their own.
// callgrind counts the steps alone, also at 10 000 returns, which the program's own process
// takes too long for under callgrind. One return's share is the count at Count less the count
// at 1, over Count - 1:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*MeasuredBatchRoad*'
//       ./bench_batch --benchmark_filter='BM_BatchRoadInProcess/10000/'
struct InProcessRun {
    Workspace Space;
    InProcessRun()
    {
        // the program's environment, as the other benchmarks start it with
        const QProcessEnvironment environment = Space.environment();
        for (const QString& key : environment.keys())
            qputenv(key.toLocal8Bit().constData(), environment.value(key).toLocal8Bit());
        static int argc = 1;
        static char name[] = "Tavo2012NG";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        InitializeCoreUnits(false);
        try {
            ReadEditionPackages(EditionInfoPackageFile());
        } catch (...) {
            // as the program: an optional part it runs without
        }
    }
};

[[gnu::noinline]] int MeasuredBatchRoad()
{
    TDocumentSet set;
    TBatchRun batch(true);
    batch.Load(set);
    batch.Write(set);
    return batch.ExitCode();
}

void batchRoadInProcess(benchmark::State& state, bool Linked)
{
    static InProcessRun run;
    const int count = int(state.range(0));
    const QString in = run.Space.dir.filePath(QStringLiteral("set.txt"));
    QFile set(in);
    if (!set.open(QIODevice::WriteOnly | QIODevice::Truncate) || set.write(returnsText(count, Linked)) < 0) {
        state.SkipWithError("the data text is not written");
        return;
    }
    set.close();
    SetCmdLineParams({QStringLiteral("DTX=") + in, QStringLiteral("CALC=1"),
                      QStringLiteral("DTXOUT=") + run.Space.dir.filePath(QStringLiteral("out.txt")),
                      QStringLiteral("HIDE=1")});
    // what the batch reports (its warnings) is not the benchmark's output
    std::fflush(stderr);
    const int savedStderr = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    int status = 0;
    for (auto _ : state)
        status = MeasuredBatchRoad();
    dup2(savedStderr, 2);
    close(null);
    close(savedStderr);
    if (status != 0)
        state.SkipWithError(qPrintable(QStringLiteral("the batch failed (status %1)").arg(status)));
}

void BM_BatchRoadInProcess(benchmark::State& state)
{
    batchRoadInProcess(state, false);
}

// The same over Count couples' returns linked (Count even); a return's share is the count at
// Count less the count at 2, over Count - 2:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*MeasuredBatchRoad*'
//       ./bench_batch --benchmark_filter='BM_LinkedBatchRoadInProcess/1000/'
void BM_LinkedBatchRoadInProcess(benchmark::State& state)
{
    batchRoadInProcess(state, true);
}

// edekxml's calculation of a set of Count PIT-37 returns, each with its PESEL alone: the set
// read from its data text, couples' returns linked by their LDID1 lines as edekxml links them,
// every document calculated. The time of one document should stay flat as the set grows (a
// walk once went one call deeper, and once round the whole set, for each return). The set is
// one the check of every road takes.
// In instructions, the calculation alone:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*MeasuredDeclarationSet*'
//       ./bench_batch --benchmark_filter='BM_DeclarationSetOfReturns/20000'
[[gnu::noinline]] void MeasuredDeclarationSet(TDeclarationSet& Set)
{
    Set.Calculate();
}

void BM_DeclarationSetOfReturns(benchmark::State& state)
{
    static InProcessRun run;
    const int count = int(state.range(0));
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += returnBlock(i, true, "");
    const QStringList lines = QString::fromLatin1(text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // as edekxml reads the set from its file: checked, and refused for a finding of status 1
    {
        const QString file = run.Space.dir.filePath(QStringLiteral("declarations.txt"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) < 0) {
            state.SkipWithError("the data text is not written");
            return;
        }
        out.close();
        TDeclarationSet checked;
        if (!checked.LoadFile(file)) {
            state.SkipWithError(qPrintable(QStringLiteral("edekxml refuses the set: ") + checked.Error));
            return;
        }
        for (const TBatchFindingGroup& g : checked.Findings)
            if (g.Status == 1) {
                state.SkipWithError(qPrintable(QStringLiteral("edekxml refuses the set: ") + g.Lines.constFirst()));
                return;
            }
    }
    double seconds = 0;
    for (auto _ : state) {
        TDeclarationSet set;
        if (!set.LoadLines(lines)) {
            state.SkipWithError("the set is not read");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        MeasuredDeclarationSet(set);
        const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += run;
        state.SetIterationTime(run);
    }
    state.counters["per_document_us"] = seconds / double(state.iterations()) * 1e6 / count;
}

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
BENCHMARK(BM_BatchPit37JointSet)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchLinkedReturns50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchSeparateReturns50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchSeparateReturns)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchRoadInProcess)->Arg(1)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkedBatchRoadInProcess)->Arg(2)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchLinkedReturns)->Arg(32)->Arg(128)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeclarationSetOfReturns)->Arg(1000)->Arg(5000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
