/*
 * Times two base conversions: rounding with an argument that changes each pass, and decoding and
 * re-encoding one 64 KiB Cp1250 buffer.
 */
#include "base/Cp1250.h"
#include "base/Rounding.h"

#include <benchmark/benchmark.h>

static void BM_RoundToDigitsCurr(benchmark::State& state)
{
    long double x = 12345.6789L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RoundToDigitsCurr(-2, x));
        x += 0.01L;
    }
}
BENCHMARK(BM_RoundToDigitsCurr);

static void BM_Cp1250RoundTrip64K(benchmark::State& state)
{
    QByteArray bytes;
    // Runs through the byte values 0 to 255, 256 times over.
    for (int i = 0; i < 65536; ++i)
        bytes.append(static_cast<char>(i & 0xFF));
    for (auto _ : state)
        benchmark::DoNotOptimize(WideToCp1250(Cp1250ToWide(bytes)));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Cp1250RoundTrip64K);
