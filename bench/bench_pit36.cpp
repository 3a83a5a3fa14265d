// The recalculation that follows one edit in a PIT-36 filed jointly (both columns used, the
// employment cost sub-fields, rental income, contributions and advances), as the document
// window runs it: the whole return is recomputed, checked and given its proposals.

#include "formmodel/definitions/FormLoader.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "taxforms/RegisterUnits.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Holds one jointly filed return with its calculator and times the recalculation after a single
// amount changes. The constructor loads the form, creates the calculator, makes one choice,
// calculates, types the amounts and calculates again. Recalc serves both sides: the constructor
// passes no sender, the measured edit passes the field it has just set. The benchmark makes the
// application object before the return, so the application outlives it.
struct TJointReturn {
    TFormulCalcManager Manager;
    std::unique_ptr<TFormulData> Doc;
    TCustomFormulCalc* Calc = nullptr;

    TJointReturn()
    {
        RegisterAllTaxUnits();
        Doc = LoadFormFromProject(QStringLiteral("PIT36_18"), QStringLiteral("/nonexistent/"));
        Doc->SetAlias(QStringLiteral("PIT36_18"));
        Calc = Manager.CreateCalc(Doc.get(), true);
        Field(6, QStringLiteral("2"))->SetValue(QStringLiteral("1"));
        // Pairs of field number and text. The texts are typed as a user would, with a decimal
        // comma, and go in only after the first calculation, because Field finds nothing for a
        // sub-field that has not been made yet.
        const std::pair<int, const char*> typed[] = {
            {1, "90010100009"}, {2, "92071300002"}, {543, "84000"}, {446, "1668,72"}, {47, "6950"},
            {586, "30000"},     {487, "1335"},      {90, "1857"},   {610, "24000"},   {611, "3101,88"},
            {114, "3762"},      {337, "11516,40"},  {338, "4113"},  {374, "5617,48"}, {375, "2006,24"},
            {188, "12569"}};
        Recalc(nullptr);  // makes the sub-fields
        for (const auto& [n, text] : typed)
            Field(n)->SetValue(QString::fromUtf8(text));
        // With the amounts in place the return is calculated once more, so the first timed edit
        // starts from computed values.
        Recalc(nullptr);
    }
    ~TJointReturn() { Calc = nullptr; }

    TFormulField* Field(int N, const QString& Sub = QString())
    {
        return Doc->Fields().FindField(QString::number(N), Sub, {.BySubSymbol = true});
    }
    void Recalc(TFormulField* Sender)
    {
        Manager.BeginCalc();
        Calc->ResetCache();
        Calc->Recalc(Sender, {.Full = true});
        Manager.EndCalc();
    }
};

// Apart so that callgrind can count it alone (--toggle-collect='*MeasuredEdit*').
[[gnu::noinline]] void MeasuredEdit(TJointReturn& Set, TFormulField* Field, const QString& Text)
{
    Field->SetValue(Text);
    Set.Recalc(Field);
}

void BM_Pit36EditJointReturn(benchmark::State& State)
{
    int argc = 1;
    char name[] = "bench_pit36";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    TJointReturn set;
    TFormulField* wage = set.Field(543);
    int i = 0;
    // The wage moves through 84001 to 84006 and then 84000, so each edit differs from the value
    // before it, the 84000 of the setup included.
    for (auto _ : State)
        MeasuredEdit(set, wage, QString::number(84000 + (++i % 7)));
    State.counters["fields"] = set.Doc->Fields().Count();
    // Read after the loop as proof that the calculation reached a result: a missing or empty field
    // turns the run into an error instead of a timing.
    const TFormulField* tax = set.Field(169);
    if (!tax || tax->GetValueText().isEmpty())
        State.SkipWithError("no tax computed");
    else
        State.SetLabel("tax " + tax->GetValueText().toStdString());
}
BENCHMARK(BM_Pit36EditJointReturn)->Unit(benchmark::kMillisecond);

} // namespace
