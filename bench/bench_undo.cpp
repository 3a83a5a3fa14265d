// The data history of the document window on a PIT-36 filed jointly with five attachments:
// an ordinary snapshot (every document's data text) and a set snapshot (the set's file text),
// the restore of each with the recalculation of the current document, and the memory a full
// history of that set holds. Offscreen, in a real window; linked into bench_pages.

#include "BenchWindow.h"

#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"

#include <benchmark/benchmark.h>

namespace {

struct TJointSet : TBenchWindow {
    TJointSet()
        : TBenchWindow("[BEGINDATA]\n[Files]\nProjectSymbol=PIT36_18\n[FormulData]\n[ENDDATA]\n",
                       {"PITO_18A.KVDDef", "PITD_22A.KVDDef", "PITB_11.KVDDef", "PITZG_4A.KVDDef", "PITO_18A.KVDDef"})
    {
        if (!Frame || !Frame->CurrentData)
            return;
        TFormulData* doc = Frame->Documents().FindBySymbol(QStringLiteral("PIT36_18"));
        if (!doc)
            return;
        Frame->SelectDocumentTab(doc);
        const auto field = [&](int N, const QString& Sub = QString()) {
            return doc->Fields().FindField(QString::number(N), Sub, {.BySubSymbol = true});
        };
        if (TFormulField* joint = field(6, QStringLiteral("2")))
            joint->SetValue(QStringLiteral("1"));
        const std::pair<int, const char*> typed[] = {
            {1, "90010100009"}, {2, "92071300002"}, {543, "84000"}, {446, "1668,72"}, {47, "6950"},
            {586, "30000"},     {487, "1335"},      {90, "1857"},   {610, "24000"},   {611, "3101,88"},
            {114, "3762"},      {337, "11516,40"},  {338, "4113"},  {374, "5617,48"}, {375, "2006,24"},
            {188, "12569"}};
        Frame->menu_CalcDocClick(false);
        for (const auto& [n, text] : typed)
            if (TFormulField* f = field(n))
                f->SetValue(QString::fromUtf8(text));
        Frame->menu_CalcDocClick(false);
        Frame->ClearUndo();
    }
    bool Ready() const { return Frame && Frame->Documents().Count() == 6; }
};

void snapshot(benchmark::State& State, int Kind)
{
    TJointSet set;
    if (!set.Ready()) {
        State.SkipWithError("set not opened");
        return;
    }
    for (auto _ : State) {
        // a fresh list each time, or the equal entry would not be stored
        set.Frame->UndoList.clear();
        set.Frame->UndoIndex = -1;
        set.Frame->AddUndo(QStringLiteral("Dołącz"), Kind);
    }
    State.counters["bytes"] = double(set.Frame->UndoList.constLast().size() * 2);
}

void BM_UndoOrdinarySnapshot(benchmark::State& State)
{
    snapshot(State, 0);
}
BENCHMARK(BM_UndoOrdinarySnapshot)->Unit(benchmark::kMillisecond);

void BM_UndoSetSnapshot(benchmark::State& State)
{
    snapshot(State, 2);
}
BENCHMARK(BM_UndoSetSnapshot)->Unit(benchmark::kMillisecond);

// Undo and Redo between two entries of one kind: each step restores and recalculates.
void restore(benchmark::State& State, int Kind)
{
    TJointSet set;
    if (!set.Ready()) {
        State.SkipWithError("set not opened");
        return;
    }
    TFrame_FormulWindow* frame = set.Frame;
    frame->UndoList.clear();
    frame->UndoIndex = -1;
    frame->AddUndo(QString(), Kind);
    if (TFormulField* f = frame->CurrentData->FindField(QStringLiteral("47")))
        f->SetValue(QStringLiteral("7000"));
    frame->AddUndo(QString(), Kind);
    bool back = true;
    for (auto _ : State) {
        if (back)
            frame->Undo();
        else
            frame->Redo();
        back = !back;
    }
}

void BM_UndoRestoreOrdinary(benchmark::State& State)
{
    restore(State, 0);
}
BENCHMARK(BM_UndoRestoreOrdinary)->Unit(benchmark::kMillisecond);

void BM_UndoRestoreSet(benchmark::State& State)
{
    restore(State, 2);
}
BENCHMARK(BM_UndoRestoreSet)->Unit(benchmark::kMillisecond);

// The text a full history holds: 26 entries of changes in turn of both kinds.
void BM_UndoFullHistoryMemory(benchmark::State& State)
{
    TJointSet set;
    if (!set.Ready()) {
        State.SkipWithError("set not opened");
        return;
    }
    TFrame_FormulWindow* frame = set.Frame;
    TFormulField* f = frame->CurrentData->FindField(QStringLiteral("47"));
    for (auto _ : State) {
        frame->ClearUndo();
        for (int i = 0; i < 30; ++i) {
            if (f)
                f->SetValue(QString::number(7000 + i));
            frame->AddUndo(QString(), i % 5 == 0 ? 2 : 0);
        }
    }
    qint64 bytes = 0;
    for (const QString& entry : frame->UndoList)
        bytes += entry.size() * 2;
    State.counters["entries"] = double(frame->UndoList.size());
    State.counters["MiB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_UndoFullHistoryMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
