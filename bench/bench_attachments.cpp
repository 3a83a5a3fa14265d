// The office typed into the payment slip of a joint PIT-36 with every kind of attachment: five
// PIT/B a spouse, both PIT/Z, four PIT/M and ten PIT/ZG. The slip hands the office to the
// return, and the whole set is recalculated with its proposals, as the document window runs it.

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

// The constructor builds 28 documents: the return, ten PIT/B, ten PIT/ZG, two PIT/Z, four PIT/M
// and the slip. The full Recalculate comes last, once every value is in, so the timed edits start
// from a calculated set.
struct TJointSet : TBenchSet {
    TFormulData* Slip = nullptr;

    TJointSet()
    {
        RegisterAllTaxUnits();
        // Return is still null inside this call, so the return is attached to nothing; the
        // assignment makes each later Add attach its document to it.
        Return = Add(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18"));
        Field(Return, 6, QStringLiteral("2"))->SetValue(QStringLiteral("1"));
        for (const auto& [n, text] : {std::pair{1, "90010100009"}, std::pair{2, "92071300002"},
                                       std::pair{11, "KOWALSKI"}, std::pair{12, "JAN"}, std::pair{543, "84000"},
                                       std::pair{188, "12569"}})
            Field(Return, n)->SetValue(QString::fromUtf8(text));
        // Each k makes one document per alias pattern: k = 3 gives PITB_Z3 and PITB_M_Z3, both
        // with 103000 in field 10 and 61500 in field 11.
        for (int k = 1; k <= 5; ++k) {
            for (const char* pattern : {"PITB_Z%1", "PITB_M_Z%1"}) {
                TFormulData* b = Add(QStringLiteral("PITB_11"), QString::fromLatin1(pattern).arg(k));
                Field(b, 10)->SetValue(QString::number(100000 + k * 1000));
                Field(b, 11)->SetValue(QString::number(60000 + k * 500));
            }
            for (const char* pattern : {"PITZG_Z%1", "PITZG_M_Z%1"}) {
                TFormulData* zg = Add(QStringLiteral("PITZG_4A"), QString::fromLatin1(pattern).arg(k));
                Field(zg, 6)->SetValue(QStringLiteral("NIEMCY"));
            }
        }
        Add(QStringLiteral("PITZ_3"), QStringLiteral("PITZ"));
        Add(QStringLiteral("PITZ_3"), QStringLiteral("PITZ_M"));
        for (const char* alias : {"PITM_Z1", "PITM_Z2", "PITM_M_Z1", "PITM_M_Z2"}) {
            TFormulData* m = Add(QStringLiteral("PITM_5"), QLatin1String(alias));
            Field(m, 6)->SetValue(QStringLiteral("4000"));
        }
        Slip = Add(QStringLiteral("USP5_2"), QStringLiteral("USPW"));
        Manager.Recalculate(nullptr, {.Full = true});
    }

    // The constructor dereferences the result at once, so each number it passes must exist in that
    // form.
    static TFormulField* Field(TFormulData* Doc, int N, const QString& Sub = QString())
    {
        return Doc->Fields().FindField(QString::number(N), Sub, {.BySubSymbol = true});
    }
};

// Apart so that callgrind can count it alone (--toggle-collect='*MeasuredOfficeEdit*').
[[gnu::noinline]] void MeasuredOfficeEdit(TJointSet& Set, TFormulField* Field, const QString& Text)
{
    // The value goes in first; then the slip's own calculator starts from that field, between
    // BeginCalc and EndCalc of the manager that serves the whole set.
    Field->SetValue(Text);
    TCustomFormulCalc* calc = Set.Manager.CalcOfData(Set.Slip);
    Set.Manager.BeginCalc();
    calc->ResetCache();
    calc->Recalc(Field, {.Full = true});
    Set.Manager.EndCalc();
}

void BM_AttachmentsOfficeTypedIntoTheSlip(benchmark::State& State)
{
    // QCoreApplication refers to argc and argv for its whole life, so these locals must outlive
    // it; set is declared after app and so is destroyed first.
    int argc = 1;
    char name[] = "bench_attachments";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    TJointSet set;
    TFormulField* office = TJointSet::Field(set.Slip, 1);
    const QString offices[] = {QStringLiteral("Urząd Skarbowy Warszawa-Mokotów"),
                               QStringLiteral("Pierwszy Urząd Skarbowy w Krakowie")};
    // Incremented before use: the first pass types offices[1], the next offices[0], so each edit
    // brings a text different from the one before.
    int i = 0;
    for (auto _ : State)
        MeasuredOfficeEdit(set, office, offices[++i % 2]);
    State.counters["documents"] = double(set.Docs.size());
    // Checked outside the timed loop against the text typed last: after three passes i is 3, so
    // field 9 of the return must hold offices[1].
    const TFormulField* returnOffice = TJointSet::Field(set.Return, 9);
    if (!returnOffice || returnOffice->GetValueText() != offices[i % 2])
        State.SkipWithError("the return did not take the office");
}
BENCHMARK(BM_AttachmentsOfficeTypedIntoTheSlip)->Unit(benchmark::kMillisecond);

} // namespace
