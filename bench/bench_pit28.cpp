// One edit in a PIT-28/A of a full PIT-28 set (ten PIT-28/A, ten PIT-28/B, a PIT/O and a
// PIT/D) and the recalculation the document window runs after it: the copy, then the return
// with every check and its proposals.

#include "BenchSet.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "taxforms/RegisterUnits.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Builds a set of linked-up documents once and then times one edit in its first copy. The
// constructor fills ten pairs of copies, calculating each one before its fields are set, and ends
// with a pass over every document and one more over the return. MeasuredEdit then sets one field
// and calls Run three times, so setup and measurement share the same calculation sequence and the
// same Manager. FirstCopy and Return, kept from the constructor, are the documents the timed part
// works on.
struct TPit28Set : TBenchSet {
    TFormulData* FirstCopy = nullptr;
    static TFormulField* Field(TFormulData* Doc, int N)
    {
        return Doc->Fields().FindField(QString::number(N), QString(), {.BySubSymbol = true});
    }
    void Run(TFormulData* Doc, TFormulField* Sender, bool Checks, bool SuggestOnly)
    {
        // The calculator belongs to the document, so it is looked up anew for each call. Its cache
        // is dropped inside the BeginCalc and EndCalc pair, before Recalc, so that no run starts
        // from what an earlier one left there.
        TCustomFormulCalc* calc = Manager.CalcOfData(Doc);
        Manager.BeginCalc();
        calc->ResetCache();
        calc->Recalc(Sender, {.ReportChecks = Checks, .Full = true, .SuggestOnly = SuggestOnly});
        Manager.EndCalc();
    }

    TPit28Set()
    {
        RegisterAllTaxUnits();
        Return = Add(QStringLiteral("P28_16A"), QStringLiteral("P28_16A"));
        for (int n = 1; n <= 10; ++n) {
            TFormulData* a = Add(QStringLiteral("P28A_13"), QStringLiteral("PIT28A_Z%1").arg(n));
            TFormulData* b = Add(QStringLiteral("P28B_11"), QStringLiteral("PIT28B_Z%1").arg(n));
            Run(a, nullptr, false, false);  // makes the sub-fields
            Run(b, nullptr, false, false);
            // The amounts grow with n so that the copies differ: the third pair gets 30000 in
            // field 209 and 6000 in field 227.
            Field(a, 209)->SetValue(QString::number(10000 * n));
            Field(a, 211)->SetValue(QStringLiteral("5000"));
            Field(b, 22)->SetValue(QStringLiteral("50"));
            Field(b, 227)->SetValue(QString::number(2000 * n));
            if (n == 1)
                FirstCopy = a;
        }
        Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_28_Z1"));
        Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"));
        for (const auto& doc : Docs)
            Run(doc.get(), nullptr, false, false);
        Run(Return, nullptr, false, false);
    }
};

// Apart so that callgrind can count it alone (--toggle-collect='*MeasuredEdit*').
[[gnu::noinline]] void MeasuredEdit(TPit28Set& Set, TFormulField* Field, const QString& Text)
{
    Field->SetValue(Text);
    Set.Run(Set.FirstCopy, Field, true, false);
    Set.Run(Set.Return, nullptr, true, false);
    Set.Run(Set.Return, nullptr, false, true);
}

void BM_Pit28EditInACopy(benchmark::State& State)
{
    int argc = 1;
    char name[] = "bench_pit28";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    TPit28Set set;
    TFormulField* revenue = TPit28Set::Field(set.FirstCopy, 209);
    int i = 0;
    // Since i is raised before it is used, the first edit writes 10001 over the 10000 of the
    // setup. Later ones go up to 10006 and back to 10000, so no edit repeats the value already
    // there.
    for (auto _ : State)
        MeasuredEdit(set, revenue, QString::number(10000 + (++i % 7)));
    const TFormulField* due = TPit28Set::Field(set.Return, 105);
    if (!due || due->GetValueText().isEmpty())
        State.SkipWithError("no lump sum computed");
    else
        State.SetLabel("lump sum " + due->GetValueText().toStdString());
}
BENCHMARK(BM_Pit28EditInACopy)->Unit(benchmark::kMillisecond);

} // namespace
