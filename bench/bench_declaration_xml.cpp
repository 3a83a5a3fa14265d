// The declaration XML of a return from a loaded, calculated set: the definition read, the
// schema and its common types read and resolved, every value and condition script run, the
// XML written and checked. Goals: PIT-37 with PIT/O and PIT/D 300 ms, PIT-36 with its
// attachments 1 s; one return is generated per sending.

#include "base/Seams.h"
#include "efiling/sending/DeclarationSending.h"
#include "efiling/sending/DeclarationSet.h"

#include <benchmark/benchmark.h>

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

} // namespace
