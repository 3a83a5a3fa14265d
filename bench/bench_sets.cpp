// Declaration sets made from the shipped definitions and computed by the registered units, as
// the document window holds them: one edit in a joint PIT-37 set with its attachments (the
// window runs it on every stored keystroke) and the whole set recomputed; one edit in sets of
// linked returns as they grow, linked as a chain and as a star, and how its cost per return
// grows from 2 returns to 128, the two sets measured side by side; and a large set loaded and
// calculated, with the memory each document costs.

#include "formmodel/definitions/FormLoader.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "taxforms/RegisterUnits.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace {

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_sets";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class TSet {
public:
    TSet()
    {
        App();
        RegisterAllTaxUnits();
    }
    ~TSet() { m_manager.reset(); }

    // Main: attached to it; Linked: linked with it.
    TFormulData* Add(const QString& Symbol, const QString& Alias, TFormulData* Main, TFormulData* Linked)
    {
        std::unique_ptr<TFormulData> doc = LoadFormFromProject(Symbol, QStringLiteral("/nonexistent/"));
        TFormulData* raw = doc.get();
        raw->SetAlias(Alias);
        if (Main)
            raw->AddMainData(Main);
        if (Linked)
            raw->AddLinkedData(Linked);
        m_docs.push_back(std::move(doc));
        m_manager->CreateCalc(raw, true);
        return raw;
    }
    TFormulField* Field(TFormulData* Doc, int N) const
    {
        return Doc->Fields().FindField(QString::number(N), QString(), {.BySubSymbol = true});
    }
    void Put(TFormulData* Doc, std::initializer_list<std::pair<int, const char*>> Values)
    {
        for (const auto& [n, text] : Values)
            if (TFormulField* f = Field(Doc, n))
                f->SetValue(QString::fromUtf8(text));
    }
    void Tick(TFormulData* Doc, int N, int Box)
    {
        TChoiceSet set;
        set.set(size_t(Box));
        if (TFormulField* f = Field(Doc, N))
            f->SetChoices(set);
    }
    // The window's sequence: after an edit (Sender) or for the whole set (nullptr).
    void Recalc(TFormulData* Doc, TFormulField* Sender)
    {
        TCustomFormulCalc* calc = m_manager->CalcOfData(Doc);
        m_manager->BeginCalc();
        calc->ResetCache();
        calc->Recalc(Sender, {.Full = true});
        m_manager->EndCalc();
    }
    TFormulCalcManager& Manager() { return *m_manager; }

private:
    std::vector<std::unique_ptr<TFormulData>> m_docs;
    std::unique_ptr<TFormulCalcManager> m_manager = std::make_unique<TFormulCalcManager>();
};

// A PIT-37 return with its identification, employment income, contributions and advances.
void FillPit37(TSet& Set, TFormulData* Doc, int Method)
{
    Set.Put(Doc, {{1, "90010100009"}, {9, "Urząd Skarbowy Warszawa-Mokotów"}, {11, "KOWALSKI"}, {12, "JAN"},
                  {14, "POLSKA"}, {15, "MAZOWIECKIE"}, {16, "WARSZAWA"}, {17, "WARSZAWA"}, {18, "PUŁAWSKA"},
                  {19, "10"}, {21, "WARSZAWA"}, {22, "02-500"}, {23, "WARSZAWA"},
                  {37, "60000"}, {438, "1335"}, {41, "6000"}, {291, "8226"}, {308, "4012,49"}});
    Set.Tick(Doc, 6, Method);
    Set.Tick(Doc, 10, 1);
}

// PIT-37 filed jointly with a PIT/O, a PIT/D and a PIT-2K.
struct TJointPit37Set {
    TSet Set;
    TFormulData* Return = nullptr;
    TJointPit37Set()
    {
        Return = Set.Add(QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18"), nullptr, nullptr);
        TFormulData* pito = Set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), Return, nullptr);
        TFormulData* pitd = Set.Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), Return, nullptr);
        Set.Add(QStringLiteral("PIT2K_6"), QStringLiteral("PIT2K"), Return, nullptr);
        FillPit37(Set, Return, 2);
        Set.Put(Return, {{2, "92071300002"}, {24, "KOWALSKA"}, {25, "ANNA"}, {64, "30000"}, {467, "1668,72"},
                         {68, "2300"}, {69, "12000"}, {71, "1100"}, {392, "4113"}, {309, "2936,24"}});
        Set.Put(pito, {{3, "2012"}, {42, "2224,08"}});
        Set.Put(pitd, {{3, "2012"}});
        Set.Recalc(Return, nullptr);
    }
};

// The measured steps, apart so that callgrind can count them alone
// (--toggle-collect='*MeasuredEdit*' and '*MeasuredRecalc*').
[[gnu::noinline]] void MeasuredEdit(TSet& Set, TFormulData* Doc, TFormulField* Field, const QString& Text)
{
    Field->SetValue(Text);
    Set.Recalc(Doc, Field);
}

[[gnu::noinline]] void MeasuredRecalc(TSet& Set, TFormulData* Doc)
{
    Set.Recalc(Doc, nullptr);
}

void BM_Pit37JointSetEdit(benchmark::State& State)
{
    TJointPit37Set joint;
    TFormulField* wage = joint.Set.Field(joint.Return, 37);
    int i = 0;
    // the first edit after the set is read calculates every return once more; one edit left
    // untimed, as the linked returns' benchmark does, so that an edit is measured warm
    wage->SetValue(QString::number(60000 + (++i % 7)));
    joint.Set.Recalc(joint.Return, wage);
    for (auto _ : State)
        MeasuredEdit(joint.Set, joint.Return, wage, QString::number(60000 + (++i % 7)));
    State.SetLabel("tax " + joint.Set.Field(joint.Return, 118)->GetValueText().toStdString());
}
BENCHMARK(BM_Pit37JointSetEdit)->Unit(benchmark::kMicrosecond);

void BM_Pit37JointSetRecalc(benchmark::State& State)
{
    TJointPit37Set joint;
    for (auto _ : State)
        MeasuredRecalc(joint.Set, joint.Return);
}
BENCHMARK(BM_Pit37JointSetRecalc)->Unit(benchmark::kMicrosecond);

// A set of Count PIT-37 returns linked as a star (all linked to the first) or as a chain, computed.
struct TLinkedReturns {
    TSet Set;
    std::vector<TFormulData*> Returns;
    TFormulField* Wage = nullptr;
    int Edits = 0;
    TLinkedReturns(int Count, bool Star)
    {
        for (int i = 0; i < Count; ++i) {
            TFormulData* linked = Returns.empty() ? nullptr : Star ? Returns.front() : Returns.back();
            const QString alias = i == 0 ? QStringLiteral("PIT37_18") : QStringLiteral("PIT37_18_%1").arg(i + 1);
            Returns.push_back(Set.Add(QStringLiteral("PIT37_18"), alias, nullptr, linked));
            FillPit37(Set, Returns.back(), 1);
        }
        Set.Recalc(Returns.front(), nullptr);
        Wage = Set.Field(Returns.front(), 37);
        // as a set being worked in: the first edits after the set is read calculate every
        // return (its values settle), the later ones only what they reach
        for (int i = 0; i < 2; ++i) {
            Wage->SetValue(QString::number(60000 + (++Edits % 7)));
            Set.Recalc(Returns.front(), Wage);
        }
    }
    // The wage of the first return typed anew.
    void Edit() { MeasuredEdit(Set, Returns.front(), Wage, QString::number(60000 + (++Edits % 7))); }
};

// Arguments: how many linked returns, and 1 for a star, 0 for a chain.
void BM_LinkedReturnsEdit(benchmark::State& State)
{
    TLinkedReturns linked(int(State.range(0)), State.range(1) != 0);
    for (auto _ : State)
        linked.Edit();
    State.counters["per_document_us"] = benchmark::Counter(double(linked.Returns.size()),
                                                           benchmark::Counter::kIsIterationInvariantRate
                                                               | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LinkedReturnsEdit)
    ->ArgsProduct({{1, 2, 4, 8, 16, 32, 64, 128}, {0, 1}})
    ->ArgNames({"returns", "star"})
    ->Unit(benchmark::kMicrosecond);

// How the cost of an edit per return grows from 2 linked returns to 128 (argument: 1 for a
// star, 0 for a chain), measured side by side: each iteration times edits of the small set and
// of the large one in turn, each after one edit left untimed, so that both are measured warm
// as in the benchmark above, and a drift of the machine's speed meets both alike. The counter
// "growth" is the median time per return of the large set over that of the small one.
void BM_LinkedReturnsEditGrowth(benchmark::State& State)
{
    const bool star = State.range(0) != 0;
    TLinkedReturns small(2, star), large(128, star);
    // together a few milliseconds, as one edit of the large set: the clock's own cost is lost in either
    constexpr int SmallEdits = 32;
    std::vector<double> smallPerReturn, largePerReturn;
    const auto timed = [](TLinkedReturns& Linked, int Edits) {
        Linked.Edit();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Edits; ++i)
            Linked.Edit();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
               / (double(Edits) * double(Linked.Returns.size()));
    };
    for (auto _ : State) {
        smallPerReturn.push_back(timed(small, SmallEdits));
        largePerReturn.push_back(timed(large, 1));
        State.SetIterationTime(largePerReturn.back() * double(large.Returns.size()));
    }
    const auto median = [](std::vector<double> Values) {
        std::sort(Values.begin(), Values.end());
        return Values.empty() ? 0.0 : Values[Values.size() / 2];
    };
    State.counters["small_per_document_us"] = median(smallPerReturn) * 1e6;
    State.counters["large_per_document_us"] = median(largePerReturn) * 1e6;
    State.counters["growth"] = median(smallPerReturn) > 0 ? median(largePerReturn) / median(smallPerReturn) : 0;
}
BENCHMARK(BM_LinkedReturnsEditGrowth)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"star"})
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// The bytes malloc has handed out and not yet taken back (with its own bookkeeping).
size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// A set of unlinked PIT-37 returns loaded and calculated; the memory the documents hold while
// the set is open, per document: as the process's resident size grows, and as the heap in use
// (malloc's statistics, which the resident size follows but for the heap's free gaps).
void BM_LargeSetLoadAndCalculate(benchmark::State& State)
{
    const int count = int(State.range(0));
    double kibPerDocument = 0, heapKibPerDocument = 0;
    for (auto _ : State) {
        // the heap an earlier benchmark freed goes back first, or the set would reuse it unseen
        malloc_trim(0);
        const long before = ResidentKiB();
        const size_t heapBefore = HeapInUse();
        TSet set;
        std::vector<TFormulData*> returns;
        for (int i = 0; i < count; ++i) {
            returns.push_back(set.Add(QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18_%1").arg(i + 1), nullptr,
                                      nullptr));
            FillPit37(set, returns.back(), 1);
        }
        set.Manager().CheckAll(false);
        kibPerDocument = double(ResidentKiB() - before) / count;
        heapKibPerDocument = (double(HeapInUse()) - double(heapBefore)) / 1024.0 / count;
    }
    State.counters["KiB_per_document"] = kibPerDocument;
    State.counters["heap_KiB_per_document"] = heapKibPerDocument;
    State.counters["per_document_us"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LargeSetLoadAndCalculate)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
