// Parsing text definitions: a generated definition of 3000 lines shaped like the shipped
// ones (texts, fields with combs, check boxes, areas), and the real PIT-37 definition read
// from its embedded project. Opening a form parses its definition once; about a
// millisecond for 3000 lines keeps that unnoticed. Every further document of the form takes
// the project and the parse already made and builds only its own fields.

#include "formmodel/DefinitionProject.h"
#include "formmodel/FormLoader.h"
#include "formmodel/FormulData.h"
#include "formmodel/SourceElement.h"
#include "formmodel/TextDefParser.h"

#include <benchmark/benchmark.h>

namespace {

QStringList generatedDefinition(int LineCount)
{
    QStringList lines{"; generated", "; status: incomplete", "[OPIS]", "SYMBOL=BENCH_1", "OPIS=Próba",
                      "FORMATDATY=dd-MM-yyyy"};
    int n = 0;
    while (lines.size() < LineCount) {
        ++n;
        const QString page = QStringLiteral("NRSTR=%1").arg(n / 150 + 1);
        const QString x = QStringLiteral("P1.X=%1").arg(80 + n % 19 * 100);
        const QString y = QStringLiteral("P1.Y=%1").arg(80 + n % 57 * 50);
        lines << "" << "; poz. " + QString::number(n);
        switch (n % 5) {
        case 0:
            lines << "[OBSZAR]" << page << x << y << "SZER=738" << "WYS=108" << "NRKOLORU=9";
            break;
        case 1:
            lines << "[NAPIS]" << page << x << y << "SZER=270" << "WYS=25"
                  << QStringLiteral("NAPIS=%1. Podstawa obliczenia podatku").arg(n) << QStringLiteral("POLA=%1").arg(n);
            break;
        case 2:
            lines << "[POLE]" << page << x << y << "SZER=400" << "WYS=46" << QStringLiteral("NRP=%1").arg(n)
                  << "TYPPOLA=1" << "DOKL=2" << "WYR=2" << "WSPMARG=10" << "MAXLINII=1";
            break;
        case 3:
            lines << "[POLE]" << page << x << y << "SZER=242" << "WYS=46" << QStringLiteral("NRP=%1").arg(n)
                  << "TYPPOLA=4" << "SKLADDATY=1" << "MAXZNAKOW=4" << "GRKRATKI=2" << "CZYROWNO=1" << "WYR=1";
            break;
        default:
            lines << "[PRZELACZNIK]" << page << x << y << "SZER=32" << "WYS=32" << QStringLiteral("NRP=%1").arg(n)
                  << "NRPRZEL=1" << "TYP=0";
            break;
        }
    }
    return lines.mid(0, LineCount);
}

void parse(benchmark::State& state, const QStringList& lines)
{
    for (auto _ : state) {
        TSourceElementList list;
        ParseTextDefinition(&lines, &list, 1);
        benchmark::DoNotOptimize(list.Count());
        list.FreeAll();
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}

void BM_ParseGenerated3000Lines(benchmark::State& state)
{
    parse(state, generatedDefinition(3000));
}
BENCHMARK(BM_ParseGenerated3000Lines)->Unit(benchmark::kMicrosecond);

void BM_ParsePit37(benchmark::State& state)
{
    const TDefinitionProject project = ReadDefinitionProject(DefinitionProjectName(QStringLiteral("PIT37_18")));
    if (project.Result < 0) {
        state.SkipWithError("no PIT37_18 project");
        return;
    }
    parse(state, project.Definitions[size_t(project.Result)].Lines);
}
BENCHMARK(BM_ParsePit37)->Unit(benchmark::kMicrosecond);

void BM_ReadPit37Project(benchmark::State& state)
{
    for (auto _ : state) {
        const TDefinitionProject project = ReadDefinitionProject(DefinitionProjectName(QStringLiteral("PIT37_18")));
        benchmark::DoNotOptimize(project.Definitions.size());
    }
}
BENCHMARK(BM_ReadPit37Project)->Unit(benchmark::kMicrosecond);

void BM_LoadPit37Document(benchmark::State& state)
{
    for (auto _ : state) {
        const auto doc = LoadFormFromProject(QStringLiteral("PIT37_18"), QStringLiteral("/nonexistent/"));
        benchmark::DoNotOptimize(doc->Fields().Count());
    }
}
BENCHMARK(BM_LoadPit37Document)->Unit(benchmark::kMicrosecond);

} // namespace
