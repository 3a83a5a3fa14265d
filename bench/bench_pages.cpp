// The page view's speed: painting the busiest PIT-36 page (goal 8 ms a repaint; the first
// paint, which builds the page, is reported too), one zoom step of a 1280 x 900 view with
// what it shows painted (goal 50 ms), and the 4-page PIT-37 fixture set opened in a window
// with its first screen painted (goal 100 ms), and one amount stored through the field
// editor with Enter in a filled joint PIT-36, with its recalculation and the repaint of the
// page in view (goal 30 ms), the error panel's refresh of a PIT-37 set with two
// attachments and 500 messages (goal 20 ms), and a sub-field frame opened and closed on a
// click's road. Runs under the offscreen platform.

#include "formmodel/definitions/DefinitionProject.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/FormulEditor.h"
#include "pages/errors/FormulErrPanel.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/FormulScrollBox.h"
#include "pages/view/PageView.h"
#include "pages/view/TextFit.h"
#include "shell/app/Startup.h"
#include "sets/BatchText.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

std::unique_ptr<TFormulData> loadForm(const QString& Symbol)
{
    auto doc = std::make_unique<TFormulData>();
    const TDefinitionProject p = ReadDefinitionProject(DefinitionProjectName(Symbol));
    if (p.Result < 0)
        return nullptr;
    doc->LoadDefinition(p.Definitions[size_t(p.Result)].Lines(), 2, 1);
    doc->SetActive(true);
    return doc;
}

int busiestPage(const TFormulData& Doc)
{
    std::map<int, int> count;
    for (int i = 0; i < Doc.Elements().Count(); ++i)
        ++count[Doc.Elements().GetElement(i)->Page];
    int best = 1;
    for (const auto& [page, n] : count)
        if (n > count[best])
            best = page;
    return best;
}

void BM_PagePaintPit36(benchmark::State& State)
{
    const auto doc = loadForm(QStringLiteral("PIT36_18"));
    if (!doc) {
        State.SkipWithError("no PIT36_18");
        return;
    }
    TFormulPanel panel;
    panel.SetActivePage(busiestPage(*doc));
    panel.SetFormulData(doc.get());
    panel.BuildElements();
    QImage image(panel.size(), QImage::Format_RGB32);
    {
        QPainter p(&image);
        panel.PaintPage(p, QRect());
    }
    for (auto _ : State) {
        QPainter p(&image);
        panel.PaintPage(p, QRect());
    }
    State.counters["elements"] = panel.Elements().Count();
}
BENCHMARK(BM_PagePaintPit36)->Unit(benchmark::kMillisecond);

void BM_PageFirstPaintPit36(benchmark::State& State)
{
    const auto doc = loadForm(QStringLiteral("PIT36_18"));
    if (!doc) {
        State.SkipWithError("no PIT36_18");
        return;
    }
    const int page = busiestPage(*doc);
    for (auto _ : State) {
        ForgetKeptFits(); // a first paint: no label fitted before
        TFormulPanel panel;
        panel.SetActivePage(page);
        panel.SetFormulData(doc.get());
        panel.BuildElements();
        QImage image(panel.size(), QImage::Format_RGB32);
        QPainter p(&image);
        panel.PaintPage(p, QRect());
    }
}
BENCHMARK(BM_PageFirstPaintPit36)->Unit(benchmark::kMillisecond);

void BM_PageZoomPit36(benchmark::State& State)
{
    const auto doc = loadForm(QStringLiteral("PIT36_18"));
    if (!doc) {
        State.SkipWithError("no PIT36_18");
        return;
    }
    TFormulScrollBox view;
    view.resize(1280, 900);
    view.SetScale(100);
    view.SetFormulData(doc.get());
    view.show();
    QApplication::processEvents();
    view.grab();
    bool in = true;
    for (auto _ : State) {
        view.Zoom(in ? 10 : -10);
        in = !in;
        view.grab();
    }
}
BENCHMARK(BM_PageZoomPit36)->Unit(benchmark::kMillisecond);

void BM_PageOpenPit37(benchmark::State& State)
{
    const TBatchText text = ReadBatchText(QStringLiteral(TAVO_FIXTURES_DIR "/shell/pit37_set.txt"));
    const QStringList& set = text.Lines;
    if (!text.Error.isEmpty()) {
        State.SkipWithError("no fixture set");
        return;
    }
    for (auto _ : State) {
        TFrame_FormulWindow frame;
        frame.resize(1280, 900);
        QStringList lines = set;
        frame.OpenData(QString(), &lines, {.Show = true});
        frame.show();
        QApplication::processEvents();
        frame.grab();
    }
}
BENCHMARK(BM_PageOpenPit37)->Unit(benchmark::kMillisecond);

void BM_EditStorePit36(benchmark::State& State)
{
    const TBatchText text = ReadBatchText(QStringLiteral(TAVO_FIXTURES_DIR "/pit36/spouses_jointly.txt"));
    if (!text.Error.isEmpty()) {
        State.SkipWithError("no fixture set");
        return;
    }
    TFrame_FormulWindow frame;
    frame.resize(1280, 900);
    QStringList lines = text.Lines;
    frame.OpenData(QString(), &lines, {.Show = true, .Calculate = true});
    frame.show();
    frame.activateWindow();
    QApplication::processEvents();
    TFormulEditManager* manager = frame.CurrentEditManager;
    if (!manager) {
        State.SkipWithError("no edit manager");
        return;
    }
    int recalculations = 0;
    const auto recalc = manager->OnChangeValue;
    manager->OnChangeValue = [&](TFormulEditManager* M) {
        ++recalculations;
        recalc(M);
    };
    frame.CurrentView->setFocus();
    manager->GoToField(QStringLiteral("114"), QString());
    QApplication::processEvents();
    TEditorMemo* memo = manager->Editor() ? manager->Editor()->Memo() : nullptr;
    if (!memo || QApplication::focusWidget() != memo) {
        State.SkipWithError("no editor with the focus");
        return;
    }
    int n = 0;
    for (auto _ : State) {
        memo->setPlainText(QString::number(3700 + (n++ % 50)));
        memo->document()->setModified(true);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(memo, &enter);
        frame.CurrentView->viewport()->repaint();
    }
    State.counters["recalculations"] = recalculations;
}
BENCHMARK(BM_EditStorePit36)->Unit(benchmark::kMillisecond);

void BM_ErrorPanelRefresh(benchmark::State& State)
{
    const TBatchText text = ReadBatchText(QStringLiteral(TAVO_FIXTURES_DIR "/edeklaracje/pit37_joint_pito_pitd.txt"));
    if (!text.Error.isEmpty()) {
        State.SkipWithError("no fixture set");
        return;
    }
    TFrame_FormulWindow frame;
    QStringList lines = text.Lines;
    frame.OpenData(QString(), &lines, {.Calculate = true});
    TFormulData* doc = frame.Documents().Count() > 0 ? frame.Documents().GetData(0) : nullptr;
    if (!doc || doc->SubDataCount() != 2) {
        State.SkipWithError("no PIT-37 with two attachments");
        return;
    }
    // 500 messages: 400 on the return (fields and the document), 50 on each attachment
    const auto spread = [](TFormulData* D, int Count) {
        const int fields = D->Fields().Count();
        for (int i = 0; i < Count; ++i) {
            const auto kind = TMessageKind(quint8(TMessageKind::Notice) + i % 4);
            const QString text = QStringLiteral("Komunikat numer %1 o polu, dość długi, by się zawinął w wąskiej liście błędów").arg(i);
            if (i % 10 == 0)
                D->Messages().Add(text, kind);
            else
                D->Fields().GetField((i * 7) % fields)->Messages().Add(text, kind);
        }
    };
    spread(doc, 400);
    spread(doc->GetSubData(0), 50);
    spread(doc->GetSubData(1), 50);
    TFormulErrPanel panel;
    panel.resize(900, 200);
    panel.SetShowInfo(true);
    panel.show();
    panel.SetFormulData(doc);
    for (auto _ : State)
        panel.RefreshErrors();
    State.counters["rows"] = panel.ListBox()->Items()->Count();
    panel.SetFormulData(nullptr);
}
BENCHMARK(BM_ErrorPanelRefresh)->Unit(benchmark::kMillisecond);

// The PIT-37 fixture set opened and calculated in Frame, shown; its edit manager, or nullptr
// when the set could not be opened.
TFormulEditManager* openPit37(TFrame_FormulWindow& Frame)
{
    const TBatchText text = ReadBatchText(QStringLiteral(TAVO_FIXTURES_DIR "/shell/pit37_set.txt"));
    if (!text.Error.isEmpty())
        return nullptr;
    Frame.resize(1280, 900);
    QStringList lines = text.Lines;
    Frame.OpenData(QString(), &lines, {.Show = true, .Calculate = true});
    Frame.show();
    QApplication::processEvents();
    if (Frame.CurrentView)
        Frame.CurrentView->setFocus();
    return Frame.CurrentEditManager;
}

// Opening and closing a sub-field frame through the manager, as a click on its position
// does (goals: the generated editor of a position with 16 sub-fields 30 ms, the PIT-37
// employment-cost frame 20 ms).
void openAndClose(benchmark::State& State, TFormulEditManager* Manager, const QString& Symbol)
{
    for (auto _ : State) {
        Manager->GoToField(Symbol, QString());
        if (!Manager->Editor() || Manager->Editor()->Control() == Manager->Editor()->Memo()) {
            State.SkipWithError("no frame opened");
            return;
        }
        Manager->StopEdit();
    }
}

void BM_FrameOpenAuto(benchmark::State& State)
{
    TFrame_FormulWindow frame;
    TFormulEditManager* manager = openPit37(frame);
    TFormulData* doc = frame.CurrentData;
    TFormulField* master = doc ? doc->FindField(QStringLiteral("37")) : nullptr;
    if (!manager || !master) {
        State.SkipWithError("no fixture set");
        return;
    }
    for (int i = 0; i < 16; ++i)
        doc->AddSubField(QStringLiteral("97%1").arg(i, 2, 10, QLatin1Char('0')), QString(), master, QString(),
                         QStringLiteral("Podpole %1").arg(i + 1));
    openAndClose(State, manager, QStringLiteral("37"));
}
BENCHMARK(BM_FrameOpenAuto)->Unit(benchmark::kMillisecond);

void BM_FrameOpenCosts(benchmark::State& State)
{
    TFrame_FormulWindow frame;
    TFormulEditManager* manager = openPit37(frame);
    if (!manager) {
        State.SkipWithError("no fixture set");
        return;
    }
    openAndClose(State, manager, QStringLiteral("38"));
}
BENCHMARK(BM_FrameOpenCosts)->Unit(benchmark::kMillisecond);

} // namespace
