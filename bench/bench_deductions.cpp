// The recalculation that follows one edit in part E of the first PIT/O of a joint PIT-37
// with 20 PIT/O of each spouse (five children in each), a PIT/D and a PIT-2K, as the
// document window runs it: the set is recomputed and verified with every check.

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

// The constructor builds the whole set once and leaves it fully calculated, so a benchmark only
// has to change one field and call Recalc. Documents are added and computed before any value is
// typed, because the fields must exist by then.
struct TDeductionSet : TBenchSet {
    TFormulData* FirstPitO = nullptr;
    TCustomFormulCalc* Calc = nullptr;

    TDeductionSet()
    {
        RegisterAllTaxUnits();
        Return = Add("PIT37_18", QStringLiteral("PIT37_18"));
        Calc = Manager.CalcOfData(Return);
        std::vector<TFormulData*> pitOs;
        // Yields PITO_Z1 to PITO_Z20 and then PITO_M_Z1 to PITO_M_Z20, so the front of the list is
        // PITO_Z1.
        for (const char* pattern : {"PITO_Z", "PITO_M_Z"})
            for (int n = 1; n <= 20; ++n)
                pitOs.push_back(Add("PITO_18A", QLatin1String(pattern) + QString::number(n)));
        FirstPitO = pitOs.front();
        Add("PITD_22A", QStringLiteral("PITD"));
        Add("PIT2K_6", QStringLiteral("PIT2K"));
        Recalc(nullptr);  // makes the sub-fields
        Field(Return, 6)->SetValue(QStringLiteral("001"));
        const std::pair<int, const char*> typed[] = {{37, "60000"}, {438, "1335"}, {291, "8226"}, {308, "4012,49"},
                                                     {64, "30000"}, {465, "1335"}, {392, "4113"}, {309, "2006,24"}};
        for (const auto& [n, text] : typed)
            Field(Return, n)->SetValue(QString::fromUtf8(text));
        int child = 0;
        for (TFormulData* pito : pitOs) {
            for (int k = 0; k < 5; ++k, ++child) {
                // Each child's block of fields lies ten numbers after the previous one: k = 0
                // fills 92, 93, 94 and 97, k = 4 fills 132, 133, 134 and 137. The child counter
                // runs on across documents, so the 200 names DZIECKO0 to DZIECKO199 are all
                // different.
                Field(pito, 92 + 10 * k)->SetValue(QStringLiteral("DZIECKO%1").arg(child));
                Field(pito, 93 + 10 * k)->SetValue(QStringLiteral("KOWALSKI"));
                Field(pito, 94 + 10 * k)->SetValue(QStringLiteral("01-01-2005"));
                Field(pito, 97 + 10 * k)->SetValue(QStringLiteral("0111111111111"));
            }
            Field(pito, 219)->SetValue(QStringLiteral("100"));
        }
        Field(FirstPitO, 335)->SetValue(QStringLiteral("2"));
        Recalc(nullptr);
    }

    static TFormulField* Field(TFormulData* Doc, int N)
    {
        // The callers that set values use the result without a null test, so the number must be
        // one the form has.
        return Doc->Fields().FindField(QString::number(N), QString(), {.BySubSymbol = true});
    }
    void Recalc(TFormulField* Sender)
    {
        // Both passes share one BeginCalc/EndCalc pair. The first starts from the edited field, or
        // from null for no particular field; the second has no sender and adds Verify.
        Manager.BeginCalc();
        Calc->ResetCache();
        Calc->Recalc(Sender, {.ReportChecks = true, .Full = true});
        Calc->Recalc(nullptr, {.Verify = true, .ReportChecks = true, .Full = true});
        Manager.EndCalc();
    }
};

// Apart so that callgrind can count it alone (--toggle-collect='*MeasuredEdit*').
[[gnu::noinline]] void MeasuredEdit(TDeductionSet& Set, TFormulField* Months, const QString& Text)
{
    Months->SetValue(Text);
    Set.Recalc(Months);
}

void BM_DeductionsEditPartE(benchmark::State& State)
{
    // QCoreApplication keeps references to argc and argv, so they are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "bench_deductions";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    TDeductionSet set;
    TFormulField* months = TDeductionSet::Field(set.FirstPitO, 97);
    int i = 0;
    for (auto _ : State) {
        // The set starts with a final 1 and the first round writes a final 0, so every round is a
        // real change of value.
        MeasuredEdit(set, months, ++i % 2 ? QStringLiteral("0111111111110") : QStringLiteral("0111111111111"));
    }
    // An empty result would mean the timed work skipped the relief, so that run is reported as an
    // error.
    const TFormulField* relief = TDeductionSet::Field(set.FirstPitO, 235);
    if (!relief || relief->GetValueText().isEmpty())
        State.SkipWithError("no child relief computed");
    else
        State.SetLabel("235 " + relief->GetValueText().toStdString());
}
BENCHMARK(BM_DeductionsEditPartE)->Unit(benchmark::kMillisecond);

} // namespace
