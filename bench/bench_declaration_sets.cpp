// The set window applying the wizard's lists (a new joint set, then an attach to it), and
// the wizard's enabling and acceptance on the separate page. Offscreen widgets: linked into
// bench_help, whose main() chooses the offscreen platform.

#include "BenchImports.h"
#include "base/gui/WindowRoutines.h"
#include "declarations/DocumentList.h"
#include "declarations/NewDeclarationModel.h"
#include "shell/declarations/ImportDialogs.h"
#include "shell/declarations/PITWindow.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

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
        window.OtworzFormularze(&list, false, {.Razem = true}, nullptr);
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
    window.OtworzFormularze(&first, false, {.Razem = true}, nullptr);
    for (auto _ : State) {
        TDocumentList list;
        jointList(list);
        window.OtworzFormularze(&list, true, {.Razem = true}, nullptr);
    }
    QApplication::processEvents();
}
BENCHMARK(BM_AttachToJointSet)->Unit(benchmark::kMillisecond);

// The whole import of last year's 30-document set from the Import menu: the dialog answered
// by script, the file read and mapped, a new window made for the new set (the window has a
// set already), the identity lines and carry-over applied, everything recalculated.
void BM_ImportLastYearIntoNewWindow(benchmark::State& State)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.tavo2011ng"));
    WriteLastYearSet30(path);
    TForm_PITWindow window;
    window.FormulWindowFrame()->NoSave = true;
    TDocumentList first;
    first.Add(QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18"));
    window.OtworzFormularze(&first, false, {.Razem = true}, nullptr);
    const TDialogRunner previous = SetDialogRunner([&](QDialog& D) {
        auto& d = static_cast<TForm_Import2011&>(D);
        d.e_FileName->setText(path);
        d.b_Imp->click();
        return D.result();
    });
    for (auto _ : State) {
        if (!ImportIntoSet(&window, TImportKind::LastYear) || !AuxiliaryPITWindow()) {
            State.SkipWithError("the import failed");
            break;
        }
        State.PauseTiming();
        AuxiliaryPITWindow()->FormulWindowFrame()->NoSave = true;
        delete AuxiliaryPITWindow().data();
        State.ResumeTiming();
    }
    SetDialogRunner(previous);
    QApplication::processEvents();
}
BENCHMARK(BM_ImportLastYearIntoNewWindow)->Unit(benchmark::kMillisecond);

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
