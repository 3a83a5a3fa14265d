// Parsing text definitions: a generated definition of 3000 lines shaped like the shipped
// ones (texts, fields with combs, check boxes, areas), and the real PIT-37 definition read
// from its embedded project. Opening a form parses its definition once; about a
// millisecond for 3000 lines keeps that unnoticed. Every further document of the form takes
// the project and the parse already made and builds only its own fields.

#include "base/ZQF.h"
#include "formmodel/definitions/DefinitionProject.h"
#include "formmodel/definitions/FormLoader.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/definitions/SourceElement.h"
#include "formmodel/definitions/TextDefParser.h"

#include <QFile>
#include <QTemporaryDir>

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

const TDefinitionText* pit37(benchmark::State& state)
{
    static const TDefinitionProject project = ReadDefinitionProject(DefinitionProjectName(QStringLiteral("PIT37_18")));
    if (project.Result < 0) {
        state.SkipWithError("no PIT37_18 project");
        return nullptr;
    }
    return &project.Definitions[size_t(project.Result)];
}

// The definition text as a project holds it, parsed in place (what opening a form does).
void BM_ParsePit37(benchmark::State& state)
{
    const TDefinitionText* definition = pit37(state);
    if (!definition)
        return;
    for (auto _ : state) {
        TSourceElementList list;
        ParseDefinitionText(definition->Text, &list, 1);
        benchmark::DoNotOptimize(list.Count());
        list.FreeAll();
    }
    state.SetItemsProcessed(state.iterations() * definition->Lines().size());
}
BENCHMARK(BM_ParsePit37)->Unit(benchmark::kMicrosecond);

// The same definition as a list of lines.
void BM_ParsePit37Lines(benchmark::State& state)
{
    if (const TDefinitionText* definition = pit37(state))
        parse(state, definition->Lines());
}
BENCHMARK(BM_ParsePit37Lines)->Unit(benchmark::kMicrosecond);

// Unpacking the project when it is not known yet: a file beside the program whose bytes
// change between reads, so that every read unpacks it again.
void BM_UnpackPit37Project(benchmark::State& state)
{
    const TDefinitionText* definition = pit37(state);
    if (!definition)
        return;
    QTemporaryDir dir;
    const QString name = DefinitionProjectName(QStringLiteral("PIT37_18"));
    QStringList lines{QStringLiteral(".DIG_V_1.0.0#D=2013-02-01##")};
    lines += definition->Lines();
    std::vector<QByteArray> images;
    for (const QString& id : {QStringLiteral("A"), QStringLiteral("B")}) {
        const QString path = dir.filePath(id);
        {
            TZQFFile zqf(path, true);
            zqf.FileId = id;
            zqf.Rewrite();
            QString entry;
            zqf.AddStrings(&lines, true, QStringLiteral("C"), false, entry, QStringLiteral("PIT37_18"));
            zqf.Flush();
        }
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        images.push_back(file.readAll());
    }
    const QString programDir = dir.path() + QLatin1Char('/');
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile file(programDir + name);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(images[next++ % images.size()]);
        file.close();
        state.ResumeTiming();
        const TDefinitionProject project = ReadDefinitionProject(name, programDir);
        benchmark::DoNotOptimize(project.Definitions.size());
    }
}
BENCHMARK(BM_UnpackPit37Project)->Unit(benchmark::kMicrosecond);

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
