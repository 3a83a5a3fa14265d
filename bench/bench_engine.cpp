// The recalculation that follows one edit, as the document window runs it: a set of one
// 600-field return and five linked 100-field documents (and a set of the size of a PIT-37
// return with three attachments), each computed by a registered unit that reads its positions
// through the engine (dependencies on demand), shares five identity positions through field
// links, reads the return from the linked documents and records a message now and then.

#include "formmodel/fields/DefFields.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "formmodel/definitions/SourceElement.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int IdentityFields = 5;
// The positions of the return that the linked documents read lie this far above their own.
int g_mainOffset = 500;  // positions 1 to 5: text, linked as the taxpayer's

Currency Amount(TPITFormulCalc* E, int No)
{
    return E->GetFieldAmount(QString::number(No), QString());
}

// Positions up to 99 are typed in; each later one is the mean of the one before it and one
// 94 places back, so that an edit of an early position runs through the whole document.
void MainCalc(quint16 No, quint16, TPITFormulCalc* E)
{
    if (No < 100)
        return;
    const Currency mean = Currency::fromUnits((Amount(E, No - 1).units() + Amount(E, No - 94).units()) / 2);
    E->SetCurrentAmount(false, mean);
    if (No % 50 == 0 && mean > Currency::fromZloty(1000))
        E->AddMessage(TMessageKind::Notice, QStringLiteral("Kwota w poz. %1 przekracza 1000 zł.").arg(No));
}

// Positions 6 to 99 of a linked document follow the return's positions of the same number.
void LinkedCalc(quint16 No, quint16, TPITFormulCalc* E)
{
    if (No < 6)
        return;
    const Currency own = No > 6 ? Amount(E, No - 1) : Currency();
    const Currency main =
        E->GetFieldAmountOf(QStringLiteral("BENCH_M"), QString::number(No + g_mainOffset), QString());
    E->SetCurrentAmount(true, Currency::fromUnits((own.units() + main.units()) / 2));
}

QVariant MainInfo(quint8 Nr, TPITFormulCalc* E, quint16)
{
    if (Nr == PITInfo::Symbol)
        return QStringLiteral("BENCH_M");
    if (Nr == PITInfo::CalcOrder)
        E->SetCalcOrder({{1, quint16(E->FormulData()->Fields().Count())}});
    return QVariant();
}

QVariant LinkedInfo(quint8 Nr, TPITFormulCalc* E, quint16)
{
    if (Nr == PITInfo::Symbol)
        return QStringLiteral("BENCH_Z");
    if (Nr == PITInfo::CalcOrder)
        E->SetCalcOrder({{1, quint16(E->FormulData()->Fields().Count())}});
    return QVariant();
}

class TIdentityLinkedCalc : public TPITFormulCalc {
public:
    void InitFieldLinks() override
    {
        if (!FieldLinks().IsEmpty())
            return;
        AddFieldLinksNamed({1}, QStringLiteral("1"), {QStringLiteral("NIP_PESEL")}, true);
        AddFieldLinks({2, 3, 4, 5}, QStringLiteral("1"));
    }
};

void RegisterBenchUnits()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InitFormulDataUnit();
    const TPITCalcClass cls = []() -> std::unique_ptr<TPITFormulCalc> {
        return std::make_unique<TIdentityLinkedCalc>();
    };
    RegisterPITUnit(MainCalc, nullptr, MainInfo, nullptr, cls);
    RegisterPITUnit(LinkedCalc, nullptr, LinkedInfo, nullptr, cls);
}

std::unique_ptr<TFormulData> MakeDocument(const QString& FormSymbol, int Fields)
{
    static const char* const keys[] = {"", "nazwisko", "imie1", "miejsc", "ulica"};
    auto doc = std::make_unique<TFormulData>();
    auto form = std::make_unique<TSourceData>();
    form->WritableForm().FormSymbol = FormSymbol;
    doc->Elements().AddElement(std::move(form));
    for (int n = 1; n <= Fields; ++n) {
        auto e = std::make_unique<TSourceField>();
        e->Symbol = QString::number(n);
        e->DataType = n <= IdentityFields ? fdt_Text : fdt_Amount;
        e->Decimals = 2;
        e->TabOrder = n;
        e->Page = 1 + n / 100;
        if (n > 1 && n <= IdentityFields) {
            e->ComplementKeys = QString::fromLatin1(keys[n - 1]);
            e->KeySection = QStringLiteral("1");
        }
        e->DecimalSeparator = QLatin1Char(',');
        e->ThousandSeparator = QLatin1Char(' ');
        e->CurrencyFormat = 3;
        e->NegCurrFormat = 8;
        doc->Elements().AddElement(std::move(e));
    }
    BuildFieldList(doc.get(), &doc->Fields());
    return doc;
}

// Apart so that callgrind can count it alone (--toggle-collect='*MeasuredEdit*').
[[gnu::noinline]] void MeasuredEdit(TFormulCalcManager& Manager, TCustomFormulCalc* Calc, TFormulField* Field,
                                    const QString& Text)
{
    // the window's sequence after an edit
    Field->SetValue(Text);
    Manager.BeginCalc();
    Calc->ResetCache();
    Calc->Recalc(Field, {.Full = true});
    Manager.EndCalc();
}

// Arguments: positions of the return, of each linked document, and how many linked documents.
void BM_RecalculateSetAfterOneEdit(benchmark::State& state)
{
    const int mainFields = int(state.range(0));
    const int linkedFields = int(state.range(1));
    g_mainOffset = mainFields - linkedFields;
    RegisterBenchUnits();
    TFormulCalcManager manager;
    auto main = MakeDocument(QStringLiteral("BENCH_M"), mainFields);
    manager.CreateCalc(main.get(), false);
    std::vector<std::unique_ptr<TFormulData>> linked;
    for (int i = 1; i <= state.range(2); ++i) {
        linked.push_back(MakeDocument(QStringLiteral("BENCH_Z"), linkedFields));
        linked.back()->SetAlias(QStringLiteral("BENCH_Z%1").arg(i));
        manager.CreateCalc(linked.back().get(), false);
        main->AddLinkedData(linked.back().get());
    }
    TCustomFormulCalc* calc = manager.CalcOfData(main.get());
    for (int n = 6; n < 100; ++n)
        main->FindField(QString::number(n))->SetValue(QString::number(n * 10));
    main->FindField(QStringLiteral("1"))->SetValue(QStringLiteral("85010112345"));
    manager.CheckAll(false);
    TFormulField* edited = main->FindField(QStringLiteral("6"));
    int round = 0;
    for (auto _ : state)
        MeasuredEdit(manager, calc, edited, QString::number(1000 + (round++ % 2)));
    if (linked.back()->FindField(QStringLiteral("1"))->GetValueText() != QStringLiteral("85010112345"))
        state.SkipWithError("the identity did not reach the linked documents");
}
BENCHMARK(BM_RecalculateSetAfterOneEdit)
    ->Args({600, 100, 5})
    ->Args({200, 60, 3})  // about a PIT-37 return with its attachments
    ->Unit(benchmark::kMicrosecond);

} // namespace
