// The script interpreter of the e-declaration definitions. A definition's library script is
// compiled once per return (goal: 5 ms for 1,000 lines); every element value then costs one
// round of setting a small main unit, compiling it and running it (goal: 30 µs), thousands of
// times per return.

#include "efiling/core/PasInterpreter.h"
#include "efiling/core/ScriptBuiltins.h"

#include <benchmark/benchmark.h>

namespace {

// About 1,000 lines of functions shaped like a definition's library: conditions, loops,
// built-in calls and arithmetic on amounts.
QStringList LibraryLines(int LineCount)
{
    QStringList lines;
    int n = 0;
    while (lines.size() < LineCount) {
        ++n;
        lines << QStringLiteral("function Pozycja%1(k: Currency; t: String): Currency;").arg(n)
              << QStringLiteral("var i: Integer; s: Currency;")
              << QStringLiteral("begin")
              << QStringLiteral("  s := 0; { suma od %1 }").arg(n)
              << QStringLiteral("  for i := 1 to 3 do")
              << QStringLiteral("    if (i mod 2 = 0) and (t <> '') then s := s + k * i else s := s - 1;")
              << QStringLiteral("  case ILESLOW(t) of 0: s := 0; 1..5: s := s + 1 else s := s + 2 end;")
              << QStringLiteral("  Result := ZAOKRAGLIJ(s * 0.18, 0.01, 2, False) + Pos('x', t);")
              << QStringLiteral("end;")
              << QString();
    }
    return lines;
}

void BM_CompileLibrary(benchmark::State& state)
{
    const QString source = QStringLiteral("unit LibUnit;\r\n") + LibraryLines(1000).join(QStringLiteral("\r\n")) +
                           QStringLiteral("\r\nend.");
    TPasProgram program;
    for (auto _ : state) {
        program.Source = source;
        program.Compile();
        benchmark::DoNotOptimize(program.IsCompiled());
    }
    state.SetLabel("1000 lines");
}
BENCHMARK(BM_CompileLibrary)->Unit(benchmark::kMillisecond);

void BM_ValueScriptRound(benchmark::State& state)
{
    TQelPasInterpreter I;
    RegisterBuiltInFunctions(I);
    I.RegisterFunction(QStringLiteral("KWOTA"), vt::Currency, {vt::Integer}, [](TScriptVariant& V, TQelPasInterpreterArgs& A) {
        V = TScriptVariant(Currency::fromUnits(A.Values[0].IntValue() * 12345));
    }, {});
    I.RegisterFunction(QStringLiteral("NUMER"), vt::Integer, {vt::Integer},
                       [](TScriptVariant& V, TQelPasInterpreterArgs& A) { V = A.Values[0]; }, {});
    I.SetPasLIB({QStringLiteral("function Podatek(k: Currency): Currency;"), QStringLiteral("begin"),
                 QStringLiteral("  Result := ZAOKRAGLIJ(k * 0.18, 1, 0, False) - 556.02"), QStringLiteral("end;")});
    const QStringList main{QStringLiteral("function Main:Currency;"), QStringLiteral("var x: Currency;"),
                           QStringLiteral("begin"), QStringLiteral("Result:=Podatek(KWOTA(12)) + NUMER(3)"),
                           QStringLiteral("end;")};
    TScriptVariant result;
    for (auto _ : state) {
        I.Pas() = main;
        I.MarkPasChanged(true);
        I.RunFunction(QStringLiteral("Main"), result);
    }
    if (!I.Errors.isEmpty())
        state.SkipWithError(I.Errors.front().toUtf8().constData());
}
BENCHMARK(BM_ValueScriptRound)->Unit(benchmark::kMicrosecond);

}  // namespace
