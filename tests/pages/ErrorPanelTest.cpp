#include "base/QelError.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/errors/ErrorListBox.h"
#include "pages/errors/FormulErrPanel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

struct Call {
    QString id;
    TArrayParams params;
};
std::vector<Call> g_calls;
void recordProc(void*, const QString& Id, bool, const TArrayParams& Params) { g_calls.push_back({Id, Params}); }
void unregisteredProc(void*, const QString&, bool, const TArrayParams&) {}

struct Registered {
    Registered() { RegisterErrorProc(&recordProc, QStringLiteral("TestRecordProc")); }
};

QStringList rows(const TErrListBox& List)
{
    QStringList r;
    for (int i = 0; i < List.Items()->Count(); ++i)
        r << List.Items()->Text(i);
    return r;
}

void doubleClickRow(TErrListBox& List, int Row)
{
    const QRect R = List.visualRect(List.Items()->index(Row));
    QTest::mouseClick(List.viewport(), Qt::LeftButton, {}, R.center());
    QTest::mouseDClick(List.viewport(), Qt::LeftButton, {}, R.center());
}

TEST(ErrorPanelList, AddRulesAndHandlers)
{
    static Registered reg;
    TErrListBox list;
    int changes = 0;
    list.OnChange = [&] { ++changes; };
    list.AddError("a1", "tekst", {1, "x"}, &recordProc, emt_Low);
    list.AddError("A1", "tekst", {1, "x"}, &recordProc, emt_Low);  // the same entry again
    EXPECT_EQ(list.Entries().Count(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list.Entries().Entry(0)->Id, "A1");
    EXPECT_EQ(list.Entries().Entry(0)->ProcName, "TestRecordProc");
    // the same id with another text takes it over, but adds nothing and rebuilds nothing
    EXPECT_EQ(list.Entries().Add("a1", "nowy", {}, nullptr, emt_High), -1);
    EXPECT_EQ(list.Entries().Entry(0)->Text, "nowy");
    EXPECT_TRUE(list.Entries().Entry(0)->ProcName.isEmpty());
    EXPECT_TRUE(list.Entries().Entry(0)->Params.isEmpty());
    // parameters differing in type are different
    EXPECT_FALSE(SameErrorParams({1}, {QString("1")}));
    EXPECT_TRUE(SameErrorParams({1, "a"}, {1, "a"}));
    EXPECT_FALSE(SameErrorParams({1}, {1, 2}));
    // a handler nobody registered is refused and nothing is added
    try {
        list.AddError("b", "t", {}, &unregisteredProc, emt_Low);
        ADD_FAILURE() << "no exception";
    } catch (const EQelError& e) {
        EXPECT_EQ(e.message(), "TErrRec.Create:Niezarejestrowana AErrorProc.");
    }
    EXPECT_EQ(list.Entries().Count(), 1);
    // AddEntry refuses the same id, or the same text and kind
    TErrList other;
    EXPECT_EQ(other.AddEntry(std::make_unique<TErrRec>("x", TArrayParams{}, QString(), emt_Low, "t")), 0);
    EXPECT_EQ(other.AddEntry(std::make_unique<TErrRec>("X", TArrayParams{}, QString(), emt_Mid, "u")), -1);
    EXPECT_EQ(other.AddEntry(std::make_unique<TErrRec>("y", TArrayParams{}, QString(), emt_Low, "t")), -1);
    EXPECT_EQ(other.AddEntry(std::make_unique<TErrRec>("y", TArrayParams{}, QString(), emt_Mid, "t")), 1);
    // a name registered twice is found at its first registration
    RegisterErrorProc(&unregisteredProc, "TestRecordProc");
    EXPECT_EQ(ErrorProcList()->FindProc("TestRecordProc"), &recordProc);
    EXPECT_EQ(ErrorProcList()->FindName(&unregisteredProc), "TestRecordProc");
}

TEST(ErrorPanelList, SortedGroupsInfoSwitchAndHiddenIdsAcrossRefills)
{
    TErrPanel panel;
    TErrListBox& list = *panel.ListBox();
    const auto fill = [&] {
        list.AddError("i1", "info 1", {}, nullptr, emt_Info);
        list.AddError("l1", "low 1", {}, nullptr, emt_Low);
        list.AddError("h1", "high 1", {}, nullptr, emt_High);
        list.AddError("m1", "mid 1", {}, nullptr, emt_Mid);
        list.AddError("h2", "high 2", {}, nullptr, emt_High);
        list.AddError("l2", "low 2", {}, nullptr, emt_Low);
    };
    fill();
    EXPECT_EQ(rows(list), QStringList({"high 1", "high 2", "mid 1", "low 1", "low 2"}));
    panel.SetShowInfo(true);
    EXPECT_EQ(rows(list).last(), "info 1");
    list.SetSortedErr(false);
    list.RebuildItems();
    EXPECT_EQ(rows(list).first(), "info 1");
    list.SetSortedErr(true);
    list.RebuildItems();

    // hiding keeps the row position selected
    list.SetItemIndex(1);
    panel.ToggleHidden();
    EXPECT_EQ(rows(list), QStringList({"high 1", "mid 1", "low 1", "low 2", "info 1"}));
    EXPECT_EQ(list.ItemIndex(), 1);
    // hidden once, hidden after a clear and a refill with the same id
    list.Clear();
    EXPECT_EQ(list.Items()->Count(), 0);
    fill();
    EXPECT_FALSE(rows(list).contains("high 2"));
    // shown with the switch, and the hide button then offers to show it again
    panel.SetShowHidden(true);
    ASSERT_EQ(rows(list).at(1), "high 2");
    list.SetItemIndex(1);
    panel.UpdateButtons();
    EXPECT_EQ(panel.MenuItem(0)->text(), "Uwidocznij tekst");
    EXPECT_EQ(panel.HideButton()->toolTip(), "Wskaż ukryty tekst i uwidocznij go.");
    panel.ToggleHidden();
    EXPECT_FALSE(list.HiddenIds().Contains("h2"));
    EXPECT_EQ(list.SelectedId(), "H2");
    EXPECT_EQ(panel.MenuItem(0)->text(), "Ukryj tekst");
    // the pop-up menu's switches mirror the state when it opens
    emit panel.PopupMenu()->aboutToShow();
    EXPECT_TRUE(panel.MenuItem(2)->isChecked());
    EXPECT_TRUE(panel.MenuItem(3)->isChecked());
}

TEST(ErrorPanelList, GotoAndHideNeedASelectionAndTheHandlerGetsTheEntry)
{
    static Registered reg;
    ScriptedUi ui;
    TErrPanel panel;
    panel.resize(400, 120);
    panel.show();
    TErrListBox& list = *panel.ListBox();
    list.AddError("plain", "bez obsługi", {}, nullptr, emt_Low);
    list.AddError("go", "z obsługą", {7, "p"}, &recordProc, emt_High);
    EXPECT_FALSE(panel.GotoButton()->isEnabled());
    panel.GotoError();
    panel.ToggleHidden();
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[0].text, "Najpierw wskaż tekst w spisie błędów.");
    EXPECT_EQ(ui->shown[0].caption, "Uwaga !");
    g_calls.clear();
    doubleClickRow(list, 1);  // no handler: nothing
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(panel.GotoButton()->isEnabled());
    doubleClickRow(list, 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].id, "GO");
    EXPECT_EQ(g_calls[0].params, TArrayParams({7, "p"}));
    panel.GotoError();
    EXPECT_EQ(g_calls.size(), 2u);
}

TEST(ErrorPanelList, SnapshotFlashBlinkAndButtonColumns)
{
    TErrPanel panel;
    TErrListBox& list = *panel.ListBox();
    list.AddError("a", "A", {}, nullptr, emt_Low);
    list.AddError("b", "B", {}, nullptr, emt_High);
    panel.StoreErrors();
    EXPECT_FALSE(panel.ErrorsChanged());
    list.AddError("b", "B2", {}, nullptr, emt_High);
    EXPECT_TRUE(panel.ErrorsChanged());
    panel.StoreErrors();
    list.AddError("c", "C", {}, nullptr, emt_Low);
    EXPECT_TRUE(panel.ErrorsChanged());

    // the flash: only while shown and the list has no focus; yellow at 2 and 4, over at 6
    panel.StartFlash();
    EXPECT_FALSE(panel.Flashing());
    panel.resize(500, 200);
    panel.show();
    QApplication::setActiveWindow(&panel);
    list.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.hasFocus(); })) << "the list never took the focus";
    panel.StartFlash();
    EXPECT_FALSE(panel.Flashing());  // the user is looking at the list already
    panel.setFocus();
    list.clearFocus();
    ASSERT_FALSE(list.hasFocus());
    panel.StartFlash();
    ASSERT_TRUE(panel.Flashing());
    const QColor normal = panel.palette().color(QPalette::Base);
    std::vector<bool> yellow;
    for (int tick = 1; tick <= 6; ++tick) {
        panel.FlashTick();
        yellow.push_back(list.palette().color(QPalette::Base) == QColor(Qt::yellow));
    }
    EXPECT_EQ(yellow, std::vector<bool>({false, true, false, true, false, false}));
    EXPECT_FALSE(panel.Flashing());
    EXPECT_EQ(list.palette().color(QPalette::Base), normal);

    // a serious row drawn starts the blink; a tick turns it black and stops the timer
    QFont f;
    QColor c;
    list.DoFontItem(0, f, c);
    EXPECT_EQ(c, QColor(Qt::red));
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(list.BlinkActive());
    list.BlinkTick();
    EXPECT_FALSE(list.BlinkActive());
    list.DoFontItem(0, f, c);
    EXPECT_EQ(c, QColor(Qt::black));
    list.DoFontItem(1, f, c);  // emt_Low: regular black
    EXPECT_FALSE(f.bold());

    // four buttons in one column when the panel is high enough, two columns when it is low
    panel.resize(500, 200);
    const int oneColumn = list.x();
    EXPECT_EQ(panel.VisibleButton()->x(), panel.GotoButton()->x());
    panel.resize(500, 50);
    EXPECT_GT(panel.InfoButton()->x(), panel.GotoButton()->x());
    EXPECT_GT(list.x(), oneColumn);
    EXPECT_EQ(list.width(), panel.width() - list.x());
}

TEST(ErrorPanelList, LongTextsWrapAndResizingRewraps)
{
    TWWListBox list;
    list.resize(300, 400);
    list.show();
    const QString longText = QString("długi tekst komunikatu ").repeated(20) + QString(5000, QChar('x'));
    list.Items()->Add("krótki");
    list.Items()->Add(longText);
    list.Items()->Add(QString("z\tznakami\x01 sterującymi\r\ndruga linia"));
    QApplication::processEvents();
    const int shortH = list.visualRect(list.Items()->index(0)).height();
    const int longH = list.visualRect(list.Items()->index(1)).height();
    EXPECT_GT(longH, 4 * shortH);
    EXPECT_EQ(list.visualRect(list.Items()->index(2)).height(), 2 * shortH);
    EXPECT_EQ(TWWListBox::DisplayText("a\tb\x01\r\nc"), "a b \nc");
    list.resize(150, 400);
    QApplication::processEvents();
    EXPECT_GT(list.visualRect(list.Items()->index(1)).height(), longH);
    // without wrapping every row is one line
    list.SetWordWrap(false);
    QApplication::processEvents();
    EXPECT_EQ(list.visualRect(list.Items()->index(1)).height(), shortH);
}

} // namespace

namespace {

TFormulField* field(TFormulData& Doc, const char* Symbol, const char* Sub = "")
{
    return Doc.FindOrAddField(QString::fromLatin1(Symbol), QString::fromLatin1(Sub), true, nullptr);
}

struct PanelSet {
    TFormulData main, doc, sub, linked;
    PanelSet()
    {
        main.SetID("MAIN");
        doc.SetID("DOC");
        sub.SetID("SUB");
        linked.SetID("LNK");
        main.ShortUserCaption = "PIT-37";
        sub.ShortUserCaption = "PIT/O";
        doc.AddMainData(&main);
        sub.AddMainData(&doc);
        doc.AddLinkedData(&linked);
    }
};

TEST(ErrorPanelForm, IdsTextsKindsAndOrderOfARelatedSet)
{
    PanelSet s;
    TFormulErrPanel panel;
    panel.SetSortedErr(false);
    s.doc.Messages().Add("wczytano z błędem", TMessageKind::Severe);
    s.doc.Messages().Add("uwaga dokumentu", TMessageKind::Notice);
    field(s.doc, "100")->Messages().Add("sto", TMessageKind::Hint);
    field(s.doc, "12")->SetErrorCode(TFieldError::BadDate);  // an invalid date
    TFormulField* five = field(s.doc, "5");
    five->Messages().Add("pierwszy", TMessageKind::Error);
    five->Messages().Add("drugi", TMessageKind::Hint);
    // a check box of 30 lists under its master's label, sorts under its own key ("30\\2")
    TFormulField* master = field(s.doc, "30");
    master->SetExtSymbol("30a");
    TFormulField* box = field(s.doc, "30", "2");
    box->SetLinkField(master);
    box->Messages().Add("kratka", TMessageKind::Error);
    field(s.main, "7")->Messages().Add("w zeznaniu", TMessageKind::Hint);
    s.main.Messages().Add("zeznanie", TMessageKind::Error);
    field(s.sub, "1")->Messages().Add("w załączniku", TMessageKind::Severe);
    s.linked.Messages().Add("powiązany", TMessageKind::Error);
    s.doc.ShortUserCaption = "PIT/B";  // the panel's own document never gets a prefix

    panel.SetFormulData(&s.doc);
    panel.RefreshErrors();
    panel.SetShowInfo(true);
    TErrList& e = panel.ListBox()->Entries();
    struct Want {
        const char* id;
        const char* text;
        TErrMsgType kind;
    };
    const Want want[] = {
        {"DOC_0", "wczytano z błędem", emt_High},
        {"DOC_1", "uwaga dokumentu", emt_Info},
        {"DOC/5/1", "(Poz.5) pierwszy", emt_Low},
        {"DOC/5/2", "(Poz.5) drugi", emt_Mid},
        {"DOC/12/", "(Poz.12) Wprowadzona data nie jest prawidłowa.", emt_High},
        {"DOC/100/1", "(Poz.100) sto", emt_Mid},
        {"DOC/30/2/1", "(Poz.30a) kratka", emt_Low},
        {"MAIN_0", "[PIT-37]zeznanie", emt_Low},
        {"MAIN/7/1", "[PIT-37](Poz.7) w zeznaniu", emt_Mid},
        {"SUB/1/1", "[PIT/O](Poz.1) w załączniku", emt_High},
        {"LNK_0", "powiązany", emt_Low},  // no short caption, no prefix
    };
    ASSERT_EQ(e.Count(), int(std::size(want)));
    for (int i = 0; i < e.Count(); ++i) {
        EXPECT_EQ(e.Entry(i)->Id, QString::fromUtf8(want[i].id)) << i;
        EXPECT_EQ(e.Entry(i)->Text.left(QString::fromUtf8(want[i].text).size()), QString::fromUtf8(want[i].text)) << i;
        EXPECT_EQ(e.Entry(i)->Kind, want[i].kind) << i;
        EXPECT_EQ(e.Entry(i)->ProcName, "FormulErrProc");
    }
    EXPECT_EQ(e.Entry(2)->Params.value(0).value<TFormulField*>(), five);
    EXPECT_EQ(e.Entry(0)->Params.value(0).value<TFormulData*>(), &s.doc);
    // grouped by kind: the serious ones first, each group in collection order
    panel.SetSortedErr(true);
    panel.ListBox()->RebuildItems();
    EXPECT_EQ(panel.ListBox()->Items()->Text(0), "wczytano z błędem");
    EXPECT_TRUE(panel.ListBox()->Items()->Text(1).startsWith("(Poz.12) "));
    EXPECT_EQ(panel.ListBox()->Items()->Text(2), "[PIT/O](Poz.1) w załączniku");
    // the info switch hides notices
    panel.SetShowInfo(false);
    EXPECT_FALSE(panel.ListBox()->Items()->Count() == e.Count());

}

TEST(ErrorPanelForm, RefreshAfterChangesKeepsHiddenLinesAndADestroyedDocumentUnbinds)
{
    auto doc = std::make_unique<TFormulData>();
    doc->SetID("D");
    TFormulErrPanel panel;
    int changes = 0;
    panel.SetOnErrChange([&](TErrPanel*) { ++changes; });
    TFormulField* a = field(*doc, "1");
    a->Messages().Add("a", TMessageKind::Error);
    field(*doc, "2")->Messages().Add("b", TMessageKind::Error);
    panel.SetFormulData(doc.get());
    EXPECT_EQ(panel.ListBox()->Items()->Count(), 0);  // binding alone does not refresh
    panel.RefreshErrors();
    EXPECT_EQ(changes, 1);  // one notice for the whole refill
    ASSERT_EQ(panel.ListBox()->Items()->Count(), 2);
    panel.ListBox()->SetItemIndex(0);
    panel.ToggleHidden();
    // a change of the document asks for a refresh 100 ms later
    doc->Changed();
    EXPECT_TRUE(panel.RefreshPending());
    QTest::qWait(250);
    EXPECT_FALSE(panel.RefreshPending());
    EXPECT_EQ(panel.ListBox()->Entries().Count(), 2);
    EXPECT_EQ(panel.ListBox()->Items()->Count(), 1);
    EXPECT_EQ(panel.ListBox()->Items()->Text(0), "(Poz.2) b");
    doc.reset();
    EXPECT_EQ(panel.FormulData(), nullptr);
    panel.RefreshErrors();
    EXPECT_EQ(panel.ListBox()->Entries().Count(), 0);
}

} // namespace

#include "PageViewTestSupport.h"
#include "pages/editing/AutoComplement.h"
#include "pages/editing/FieldEditing.h"
#include "pages/editing/FormulEditor.h"
#include "pages/view/FormulScrollBox.h"
#include "shell/app/FormWindow.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "shell/frame/FormulWindowFrame.h"
#include "taxforms/RegisterUnits.h"

#include <QTabBar>
#include <utility>

namespace {

void typeInto(TFormulScrollBox* View, TFormulEditManager* Manager, TFormulData* Doc, const char* Symbol,
              const QString& Text)
{
    // a completion list shown for the last field may have taken the activation with it
    View->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(View->window()));
    ClickField(View, Doc, Symbol);
    ASSERT_TRUE(Manager->IsEditing()) << Symbol;
    TEditorMemo* memo = Manager->Editor()->Memo();
    memo->selectAll();
    QTest::keyClicks(memo, Text);
    QTest::keyClick(memo, Qt::Key_Return);
}

TEST(ErrorPanelDocument, APit37WithAttachmentsListsEditorErrorsFirstAndJumpsToTheField)
{
    // Units and field editing are set up as at the program's start (once for the process:
    // an earlier test may have done it already). The set is calculated once, as a user has
    // it; the edits below are not recalculated, so the editor's findings come on top.
    RegisterAllTaxUnits();
    InitFieldEditing();
    // A completion list of earlier entries would take the offscreen activation from the
    // window while typing; it is not what this test is about.
    struct NoCompletion {
        bool Was = std::exchange(AutoCompleteOn, false);
        ~NoCompletion() { AutoCompleteOn = Was; }
    } noCompletion;
    TOpenedPit37Set opened(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"));
    TFrame_FormulWindow* frame = frameOf(opened);
    ASSERT_NE(frame, nullptr);
    TFormulData* doc = frame->CurrentData;
    TFormulEditManager* manager = frame->CurrentEditManager;
    ASSERT_TRUE(doc && frame->CurrentView && manager);
    ASSERT_EQ(doc->FormSymbol.left(5), "PIT37");
    ASSERT_EQ(doc->SubDataCount(), 2);
    frame->CalcManager().Recalculate(nullptr, {.Full = true});
    ASSERT_EQ(doc->FindField(QStringLiteral("5"))->GetValueText(), "2012");
    manager->OnChangeValue = nullptr;

    ScriptedUi ui;
    TFormulErrPanel panel;
    panel.resize(700, 220);
    panel.SetShowInfo(true);
    panel.SetFormulData(doc);
    std::vector<QVariantList> jumps;
    SetErrorJumpHook([&](void*, const QString&, bool, const QVariantList& Objects) { jumps.push_back(Objects); });

    // a hint on each attachment, as its calculation leaves them
    for (int i = 0; i < doc->SubDataCount(); ++i)
        doc->GetSubData(i)->Fields().GetField(0)->Messages().Add(QStringLiteral("wskazówka"), TMessageKind::Hint);
    typeInto(frame->CurrentView, manager, doc, "13", QStringLiteral("31-02-1990"));
    typeInto(frame->CurrentView, manager, doc, "37", QStringLiteral("12a"));
    QTest::keyClick(manager->Editor()->Memo(), Qt::Key_Escape);
    TErrListBox& list = *panel.ListBox();
    QStringList texts;
    const auto readTexts = [&] {
        texts.clear();
        for (int i = 0; i < list.Items()->Count(); ++i)
            texts << list.Items()->Text(i);
        return texts.size() >= 2 && texts.value(1).startsWith("(Poz.37) ");
    };
    // the refresh follows the changes by 100 ms; a loaded machine may take longer
    (void)QTest::qWaitFor(readTexts, 5000);
    ASSERT_GE(texts.size(), 2) << texts.join('\n').toStdString();
    EXPECT_EQ(texts.value(0), "(Poz.13) Wprowadzona data nie jest prawidłowa.") << texts.join('\n').toStdString();
    EXPECT_TRUE(texts.value(1).startsWith("(Poz.37) ")) << texts.join('\n').toStdString();
    EXPECT_EQ(list.EntryAt(0)->Kind, emt_High);
    EXPECT_EQ(list.EntryAt(1)->Kind, emt_High);
    // lines of the attachments carry their short caption
    QStringList hints;
    for (int i = 0; i < list.Entries().Count(); ++i) {
        const TErrRec* e = list.Entries().Entry(i);
        if (e->Id.startsWith(doc->GetID().toUpper()))
            continue;
        EXPECT_TRUE(e->Text.startsWith("[PIT/O]") || e->Text.startsWith("[PIT/D]")) << e->Text.toStdString();
        if (e->Text.endsWith(QStringLiteral("wskazówka")))
            hints << e->Text.left(7);
    }
    hints.sort();
    EXPECT_EQ(hints, QStringList({"[PIT/D]", "[PIT/O]"}));

    // a hidden line stays hidden after the next change
    list.SetItemIndex(0);
    const QString hiddenId = list.SelectedId();
    panel.ToggleHidden();
    typeInto(frame->CurrentView, manager, doc, "38", QStringLiteral("1400"));
    QTest::keyClick(manager->Editor()->Memo(), Qt::Key_Escape);
    QTest::qWait(250);
    ASSERT_GE(list.Entries().IndexOfId(hiddenId), 0);
    ASSERT_GE(list.Items()->Count(), 1);
    EXPECT_TRUE(list.Items()->Text(0).startsWith("(Poz.37) "));
    for (int i = 0; i < list.Items()->Count(); ++i)
        EXPECT_NE(list.EntryAt(i)->Id, hiddenId);

    // a double click hands the field to the jump hook
    panel.show();
    doubleClickRow(list, 0);
    SetErrorJumpHook({});
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0].value(0).value<TFormulField*>(), doc->FindField("37"));
    if (const QString dir = qEnvironmentVariable("TAVO_SCREENSHOT_DIR"); !dir.isEmpty()) {
        panel.SetShowHidden(true);
        list.SetItemIndex(1);
        QApplication::processEvents();
        panel.grab().save(dir + "/issue-22-error-panel.png");
    }
    panel.SetFormulData(nullptr);
}

// The set's computed dates (PIT/O and PIT/D take them from the return) are dates in the window
// too: no document of the opened set lists a date error, on any tab or after a recalculation.
TEST(ErrorPanelDocument, ComputedDatesOfTheAttachmentsAreNoDateErrors)
{
    RegisterAllTaxUnits();
    TOpenedPit37Set opened(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt"));
    ASSERT_NE(opened.Window, nullptr);
    TFrame_FormulWindow* frame = opened.Window->FormulWindowFrame();
    const auto dateErrors = [frame] {
        QStringList found;
        for (int t = 0; t < frame->TabCount(); ++t) {
            TFormulData* d = frame->TabDocument(t);
            for (int i = 0; i < d->Fields().Count(); ++i)
                if (TFormulField* f = d->Fields().GetField(i); f->ErrorCode() == TFieldError::BadDate)
                    found << d->FormSymbol + QLatin1Char('/') + f->GetExtKey() + QLatin1Char('=') + f->GetValueText();
        }
        return found.join(QLatin1Char(' '));
    };
    ASSERT_EQ(frame->TabCount(), 3);
    EXPECT_EQ(dateErrors(), QString());
    for (int t = 0; t < frame->TabCount(); ++t) {
        frame->TabControl()->setCurrentIndex(t);
        QTest::qWait(150);
        EXPECT_EQ(dateErrors(), QString()) << t;
    }
    frame->CalcManager().Recalculate(nullptr, {.Full = true});
    EXPECT_EQ(dateErrors(), QString());
    TFormulData* pito = frame->TabDocument(1)->FormSymbol.startsWith(QLatin1String("PITO")) ? frame->TabDocument(1)
                                                                                             : frame->TabDocument(2);
    TFormulField* seven = pito->FindField(QStringLiteral("7"));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->GetDate(), 32874) << seven->GetValueText().toStdString();
}

} // namespace
