// A form document of 600 fields: building it from its definition elements, and writing and
// reading its data text as a declaration file keeps it (parameters, canonical values,
// extended keys). Each should take about a millisecond or less. And a data text of many
// entries the form lacks, read in time in proportion to its size.

#include "formmodel/definitions/FormLoader.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"

#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>

namespace {

// The settings store read by the data reader: never the user's own.
const bool isolated = [] {
    static QTemporaryDir dir;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
        qputenv(name, dir.path().toLocal8Bit());
    return true;
}();

// 100 texts, 400 amounts, 25 dates and 25 positions of two check boxes each (with the choice
// field the builder makes for each): 600 fields.
void addElements(TFormulData& doc)
{
    auto data = std::make_unique<TSourceData>();
    data->WritableForm().FormSymbol = QStringLiteral("BENCH_1");
    data->DateFormat = QStringLiteral("dd-MM-yyyy");
    data->DateSeparator = QLatin1Char('-');
    data->DecimalSeparator = QLatin1Char(',');
    data->ThousandSeparator = QLatin1Char(' ');
    doc.Elements().AddElement(std::move(data));
    const auto add = [&doc](int no, quint8 kind, const QString& sub) {
        std::unique_ptr<TSourceElement> e;
        if (kind == fdt_CheckBox)
            e = std::make_unique<TSourceCheckBox>();
        else
            e = std::make_unique<TSourceField>();
        e->Symbol = QString::number(no);
        e->SubSymbol = sub;
        e->ChoiceNo = sub.toInt();
        e->DataType = kind;
        e->Decimals = kind == fdt_Amount ? 2 : 0;
        e->Page = 1 + no / 100;
        e->DecimalSeparator = QLatin1Char(',');
        e->ThousandSeparator = QLatin1Char(' ');
        e->DateSeparator = QLatin1Char('-');
        e->DateFormat = e->DateFormatVisible = QStringLiteral("dd-MM-yyyy");
        doc.Elements().AddElement(std::move(e));
    };
    int no = 1;
    for (int i = 0; i < 100; ++i)
        add(no++, fdt_Text, QString());
    for (int i = 0; i < 400; ++i)
        add(no++, fdt_Amount, QString());
    for (int i = 0; i < 25; ++i)
        add(no++, fdt_Date, QString());
    for (int i = 0; i < 25; ++i, ++no) {
        add(no, fdt_CheckBox, QStringLiteral("1"));
        add(no, fdt_CheckBox, QStringLiteral("2"));
    }
}

void fillValues(TFormulData& doc)
{
    for (int i = 0; i < doc.Fields().Count(); ++i) {
        TFormulField* f = doc.Fields().GetField(i);
        switch (f->DataType()) {
        case fdt_Text: f->SetValue(QStringLiteral("Kowalski Jan, ul. Polna %1").arg(i)); break;
        case fdt_Amount: f->SetValue(QStringLiteral("%1 234,%2").arg(i).arg(i % 100, 2, 10, QLatin1Char('0'))); break;
        case fdt_Date: f->SetValue(QStringLiteral("%1-03-2012").arg(1 + i % 28, 2, 10, QLatin1Char('0'))); break;
        case fdt_CheckBox: f->SetChecked(i % 2 == 0); break;
        default: break;
        }
    }
}

void BM_BuildDocument(benchmark::State& state)
{
    for (auto _ : state) {
        TFormulData doc;
        addElements(doc);
        BuildFieldList(&doc, &doc.Fields());
        if (doc.Fields().Count() != 600)
            state.SkipWithError("wrong number of fields");
        benchmark::DoNotOptimize(doc.Fields().GetField(0));
    }
}
BENCHMARK(BM_BuildDocument)->Unit(benchmark::kMicrosecond);

void BM_WriteDataText(benchmark::State& state)
{
    TFormulData doc;
    addElements(doc);
    BuildFieldList(&doc, &doc.Fields());
    fillValues(doc);
    for (auto _ : state) {
        QStringList lines;
        doc.SaveDataToStrings(&lines, {.AllFields = true, .SysValues = true, .ExtSymbols = true, .WithParams = true});
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_WriteDataText)->Unit(benchmark::kMicrosecond);

void BM_ReadDataText(benchmark::State& state)
{
    TFormulData source;
    addElements(source);
    BuildFieldList(&source, &source.Fields());
    fillValues(source);
    QStringList lines;
    source.SaveDataToStrings(&lines, {.AllFields = true, .SysValues = true, .ExtSymbols = true, .WithParams = true});
    TFormulData doc;
    addElements(doc);
    BuildFieldList(&doc, &doc.Fields());
    for (auto _ : state) {
        doc.LoadDataFromStrings(&lines, {});
        benchmark::DoNotOptimize(doc.Fields().GetField(0));
    }
    if (doc.Fields().FindByKey(QStringLiteral("101"))->GetValueText() != QStringLiteral("100 234,00"))
        state.SkipWithError("wrong value read back");
}
BENCHMARK(BM_ReadDataText)->Unit(benchmark::kMicrosecond);

// A PIT-37 data text of N entries the form lacks, each made a field of its own as it is read
// (the data reader, the batch road and the window's NewWindow alike): the time per entry should
// stay the same from a thousand entries to 400 000. The keys come in no order, as a typed or
// generated text brings them.
void BM_ReadUnknownEntries(benchmark::State& state)
{
    const int n = int(state.range(0));
    QStringList lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i)
        lines.push_back(QStringLiteral("%1=%2").arg(1000000 + qint64(i) * 7919 % n).arg(i));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TFormulData> doc = LoadFormFromProject(QStringLiteral("PIT37_18"), QStringLiteral("/nonexistent/"));
        if (!doc) {
            state.SkipWithError("no PIT37_18");
            return;
        }
        const int before = doc->Fields().Count();
        state.ResumeTiming();
        doc->LoadDataFromStrings(&lines, {});
        state.PauseTiming();
        if (doc->Fields().Count() != before + n || !doc->Fields().FindByKey(QStringLiteral("1000000")))
            state.SkipWithError("entries not made fields");
        doc.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.counters["per entry"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadUnknownEntries)
    ->Arg(1000)->Arg(10000)->Arg(50000)->Arg(100000)->Arg(200000)->Arg(400000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
