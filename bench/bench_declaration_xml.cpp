// The declaration XML of a return from a loaded, calculated set: the definition read, the
// schema and its common types read and resolved, every value and condition script run, the
// XML written and checked. Goals: PIT-37 with PIT/O and PIT/D 300 ms, PIT-36 with its
// attachments 1 s; one return is generated per sending. Their repetitions share the schema
// read by the first, as the declarations of one run do.

#include "base/Seams.h"
#include "efiling/sending/DeclarationSending.h"
#include "efiling/sending/DeclarationSet.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

class SilentUserInterface : public TUserInterface {
public:
    int MessageBox(const QString&, const QString&, int) override { return ID::CANCEL; }
};

void GenerateReturn(benchmark::State& State, const char* Fixture)
{
    static const bool installed = [] {
        InstallUserInterface(std::make_unique<SilentUserInterface>());
        return true;
    }();
    (void)installed;
    TDeclarationSet set;
    if (!set.LoadFile(QStringLiteral(TAVO_FIXTURES_DIR "/edeklaracje/") + QString::fromLatin1(Fixture))) {
        State.SkipWithError(qPrintable(set.Error));
        return;
    }
    set.Calculate();
    TCancelledQuestions questions;
    TSelectFormulToSendCore core(&questions);
    for (auto _ : State) {
        const TReturnXml xml = core.GenerateReturn(set.MainReturns().front());
        if (!xml.XMLErrors.isEmpty()) {
            State.SkipWithError("the return has findings");
            return;
        }
        benchmark::DoNotOptimize(xml.XML.size());
    }
}

void BM_Pit37WithPitOAndPitD(benchmark::State& State)
{
    GenerateReturn(State, "pit37_joint_pito_pitd.txt");
}
BENCHMARK(BM_Pit37WithPitOAndPitD)->Unit(benchmark::kMillisecond);

void BM_Pit36WithAttachments(benchmark::State& State)
{
    GenerateReturn(State, "pit36_attachments.txt");
}
BENCHMARK(BM_Pit36WithAttachments)->Unit(benchmark::kMillisecond);

// The declarations of a run: Count returns generated one after another in one process, each
// by a sending of its own, as a sending run of a set or edekxml does. The schema is read and
// resolved by the first only; the counter "per_declaration_ms" is one declaration's share. For
// the cost of a declaration after the first, count the instructions of the runs of 1 and 10
// in processes of their own (valgrind --tool=callgrind --benchmark_filter=...).
void BM_DeclarationsOfOneRun(benchmark::State& State)
{
    static const bool installed = [] {
        InstallUserInterface(std::make_unique<SilentUserInterface>());
        return true;
    }();
    (void)installed;
    const int count = int(State.range(0));
    TDeclarationSet set;
    if (!set.LoadFile(QStringLiteral(TAVO_FIXTURES_DIR "/edeklaracje/pit37_joint_pito_pitd.txt"))) {
        State.SkipWithError(qPrintable(set.Error));
        return;
    }
    set.Calculate();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State)
        for (int i = 0; i < count; ++i) {
            TCancelledQuestions questions;
            TSelectFormulToSendCore core(&questions);
            const TReturnXml xml = core.GenerateReturn(set.MainReturns().front());
            if (!xml.XMLErrors.isEmpty()) {
                State.SkipWithError("the return has findings");
                return;
            }
            benchmark::DoNotOptimize(xml.XML.size());
        }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    State.counters["per_declaration_ms"] = spent.count() / double(count) / double(State.iterations());
}
BENCHMARK(BM_DeclarationsOfOneRun)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
