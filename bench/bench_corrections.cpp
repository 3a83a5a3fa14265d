// A corrections file beside a form (<SYMBOL>.KVDCor) read into the print window's correction
// layers: N sections of about 31 bytes each, so that 100 000 of them are the 3 MB a file may
// hold below its 4 MB cap. The reading grows in step with N (callgrind:
// --toggle-collect='*MeasuredReadCorrections*', one size per run with --benchmark_filter).

#include "formmodel/definitions/FormulLayers.h"

#include <benchmark/benchmark.h>

namespace {

QStringList CorrectionsText(int Sections)
{
    QStringList lines;
    for (int i = 0; i < Sections; ++i)
        lines << QStringLiteral("[Korekta_%1]").arg(i) << QStringLiteral("nazwa=Korekta") << QStringLiteral("IdLayers=2");
    // the first section's name again, in other letters: it joins that section
    lines << QStringLiteral("[KOREKTA_0]") << QStringLiteral("caption=Pierwsza");
    return lines;
}

// Apart so that callgrind can count it alone.
[[gnu::noinline]] int MeasuredReadCorrections(const QStringList& Lines)
{
    TLayersCorrects corrects;
    corrects.SetStrings(Lines);
    return corrects.Count() + corrects.IndexOf(QStringLiteral("korekta_0"));
}

void BM_ReadCorrections(benchmark::State& State)
{
    const QStringList lines = CorrectionsText(int(State.range(0)));
    for (auto _ : State)
        benchmark::DoNotOptimize(MeasuredReadCorrections(lines));
}
BENCHMARK(BM_ReadCorrections)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
