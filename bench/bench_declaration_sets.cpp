// The set window applying the wizard's lists (a new joint set, then an attach to it), and
// the wizard's enabling and acceptance on the separate page. Offscreen widgets: linked into
// bench_help, whose main() chooses the offscreen platform.

#include "declarations/core/DocumentList.h"
#include "declarations/core/NewDeclarationModel.h"
#include "declarations/gui/PITWindow.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// PIT-37 with three PIT/O and a PIT/D, spouses jointly.
void jointList(TDocumentList& List)
{
    List.Add(QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18"));
    for (int k = 1; k <= 3; ++k)
        List.Add(QStringLiteral("PITO_Z%1").arg(k), QStringLiteral("PITO_18A"), {0});
    List.Add(QStringLiteral("PITD"), QStringLiteral("PITD_22A"), {0});
}

void BM_NewJointSet(benchmark::State& State)
{
    TForm_PITWindow window;
    window.FormulWindowFrame()->NoSave = true;
    for (auto _ : State) {
        TDocumentList list;
        jointList(list);
        window.OtworzFormularze(&list, false, true, false, false, false, false, nullptr);
    }
    QApplication::processEvents();
}
BENCHMARK(BM_NewJointSet)->Unit(benchmark::kMillisecond);

void BM_AttachToJointSet(benchmark::State& State)
{
    TForm_PITWindow window;
    window.FormulWindowFrame()->NoSave = true;
    TDocumentList first;
    jointList(first);
    window.OtworzFormularze(&first, false, true, false, false, false, false, nullptr);
    for (auto _ : State) {
        TDocumentList list;
        jointList(list);
        window.OtworzFormularze(&list, true, true, false, false, false, false, nullptr);
    }
    QApplication::processEvents();
}
BENCHMARK(BM_AttachToJointSet)->Unit(benchmark::kMillisecond);

TNewDeclarationModel& separatePage()
{
    static TNewDeclarationModel model;
    if (model.ActiveTab() != TWizardTab::Osobno) {
        model.SetTab(TWizardTab::Osobno);
        for (const char* b : {"b_PIT36_op", "b_PITO36_op", "b_PITB36_op", "b_PITZ_op", "b_PIT28N_om", "b_PITD_op",
                              "b_PITO28_om", "b_Prz_om"})
            model.Click(QString::fromLatin1(b));
    }
    return model;
}

void BM_SeparateUpdateEnabled(benchmark::State& State)
{
    TNewDeclarationModel& model = separatePage();
    for (auto _ : State)
        model.UpdateEnabled();
}
BENCHMARK(BM_SeparateUpdateEnabled)->Unit(benchmark::kMicrosecond);

void BM_SeparateAccept(benchmark::State& State)
{
    TNewDeclarationModel& model = separatePage();
    for (auto _ : State)
        benchmark::DoNotOptimize(model.Accept());
}
BENCHMARK(BM_SeparateAccept)->Unit(benchmark::kMicrosecond);

} // namespace
