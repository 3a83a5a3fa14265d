// The frame protocol and the generated sub-field editor on a small page: a position with
// three sub-fields (two in the tab order, one check box outside it) opened through the
// manager as the document window opens it.

#include "PageViewTestSupport.h"
#include "TestSupport.h"

#include "base/QelError.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/FieldToolbar.h"
#include "pages/editing/FormulEditor.h"
#include "pages/editing/SubFieldEditor.h"
#include "pages/fieldframes/AutoField.h"
#include "pages/fieldframes/FieldFrames.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/FormulScrollBox.h"
#include "taxforms/TaxUnitProtocol.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Fixture that builds the page afresh for a test and opens frames the way the program does,
// through GoToField and the manager's OnBeforeOpenEditor callback. The test body then types into
// the frame with simulated keys and clicks and reads the outcome from three places: the field
// values in doc, the changes counter and the errors list.
class FieldFramesAuto : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The page has to come first, because box, doc and manager are plain pointers into it and
        // master is looked up in its document.
        page = std::make_unique<TEditingPage>(QStringLiteral("pages/editing.def"));
        doc = page->Doc.get();
        box = page->Box.get();
        manager = page->Manager.get();
        master = doc->FindField(QStringLiteral("2"));
        // Symbol 21 is added before 22, while the tab queue below names 22 first. That difference
        // lets the tests tell link order from tab order. 22 also gets an empty description, so the
        // frame has no label to make for it.
        doc->AddSubField(QStringLiteral("21"), QString(), master, QStringLiteral("2a"), QStringLiteral("Pierwsze podpole"));
        doc->AddSubField(QStringLiteral("22"), QString(), master, QStringLiteral("2b"), QString());
        TFormulField* check = doc->AddSubField(QStringLiteral("23"), QString(), master, QStringLiteral("2c"),
                                               QStringLiteral("Zaznacz, jeśli dotyczy"));
        check->SetDataType(fdt_CheckBox);
        std::vector<TRecTabsQueue> queue;
        // 23 is left out on purpose, which puts the check box outside the tab order. Position 2
        // stands after its own sub-fields and before 3, so a Tab that leaves the last sub-field
        // has to skip 2 itself and arrive at 3.
        for (const char* s : {"1", "22", "21", "2", "3", "4", "5", "7"})
            queue.push_back({QString::fromLatin1(s), QString()});
        doc->SetTabsQueue(queue);
        // The callback runs for whichever field is being opened. When RequestFieldFrame returns
        // null, Control must stay as it was, and the field then gets the editor's own memo; the
        // tests rely on this for position 3.
        manager->OnBeforeOpenEditor = [this](TFormulEditManager* M, TFormulPanel*, TFormulField* F, const QRect& R,
                                             QWidget*& Control) {
            if (QWidget* frame = RequestFieldFrame(nullptr, box, M, F, R, nullptr))
                Control = frame;
        };
        // Counts stores rather than keystrokes, so a test can prove that leaving an edit wrote its
        // value once and not again on the way out.
        manager->OnChangeValue = [this](TFormulEditManager*) { ++changes; };
        manager->OnStoreError = [this](const QString& Message) { errors.append(Message); };
    }
    // The page is destroyed here, not left to the fixture's destructor. It is declared first and
    // would be destroyed last, after errors, although its manager's callbacks still refer to the
    // fixture's members.
    void TearDown() override { page.reset(); }

    // Returns null both when no editor opened and when the editor's control is of another type, so
    // callers assert on the result before using it. The events are processed first, so that work
    // posted during opening is done before a test looks at the frame.
    TFrame_AutoField* open(const char* Symbol = "2")
    {
        manager->GoToField(QString::fromLatin1(Symbol), QString());
        QApplication::processEvents();
        return manager->Editor() ? dynamic_cast<TFrame_AutoField*>(manager->Editor()->Control()) : nullptr;
    }
    // Finds a control by object name, which for a sub-field is S_ followed by its symbol, such as
    // S_21. The result is null if there is no line edit of that name; the check box S_23 would not
    // be found here.
    QLineEdit* edit(QWidget* Frame, const char* Name)
    {
        return Frame->findChild<QLineEdit*>(QString::fromLatin1(Name));
    }
    // The symbol must exist in the document, as the field found is used without a null check.
    QString value(const char* Symbol) { return doc->FindField(QString::fromLatin1(Symbol))->GetValueText(); }

    // Sole owner of the document, the scroll box and the manager; the pointers below borrow from
    // it and are valid until TearDown.
    std::unique_ptr<TEditingPage> page;
    TFormulData* doc = nullptr;
    TFormulScrollBox* box = nullptr;
    TFormulEditManager* manager = nullptr;
    TFormulField* master = nullptr;
    int changes = 0;
    QStringList errors;
};

} // namespace

// The expected order 22, 21, 23 cannot come from the order of creation, which was 21, 22, 23. The
// first two follow the tab queue, and 23, missing from the queue, comes last with InTab false.
TEST_F(FieldFramesAuto, OrderFollowsTheTabChainAndPutsTheOthersLast)
{
    const std::vector<TAutoFieldEntry> order = AutoFieldOrder(doc, master);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].Field->Symbol(), QStringLiteral("22"));
    EXPECT_EQ(order[1].Field->Symbol(), QStringLiteral("21"));
    EXPECT_EQ(order[2].Field->Symbol(), QStringLiteral("23"));
    EXPECT_TRUE(order[0].InTab && order[1].InTab);
    EXPECT_FALSE(order[2].InTab);
    // no sub-fields, no entries
    EXPECT_TRUE(AutoFieldOrder(doc, doc->FindField(QStringLiteral("3"))).empty());
}

// Checks the layout on opening, then rebuilds it twice with Update, once with a toolbar to add and
// once with it to remove. The child counts at the end would reveal controls of an earlier build
// that were left behind.
TEST_F(FieldFramesAuto, OpensUnderThePositionWithAControlPerSubFieldAndRebuildsWithoutDoubling)
{
    // A QPointer turns null when its widget is deleted, so the tests can ask whether the frame is
    // gone without touching freed memory.
    QPointer<TFrame_AutoField> frame = open();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->l_Caption->text(), QStringLiteral("Podpola do poz.2"));
    EXPECT_TRUE(frame->isVisible());
    // The frame must be a child of the page panel for the position check that follows: its y and
    // the element's rectangle are then both in the panel's coordinates.
    EXPECT_EQ(frame->parentWidget(), manager->Editor()->Panel());
    // under the position's box
    QRect r;
    ASSERT_TRUE(manager->Editor()->Panel()->ElementRectOf(master->Element(), r));
    // Two pixels of tolerance let the frame touch or slightly overlap the lower edge of the box.
    // With a bottom of 120, a frame at 118 still passes.
    EXPECT_GE(frame->y(), r.bottom() - 2);
    // While the frame is open the manager's own Tab handling is off, so that Tab walks the
    // sub-fields. Tests that close the frame check that the flag is true again.
    EXPECT_FALSE(manager->Tabs);
    // labels where the sub-field has one, a check box for the check-box sub-field
    const TAddList& list = frame->AddList();
    QStringList kinds;
    for (int i = 0; i < list.Count(); ++i)
        kinds << list.At(i).Field->Symbol() + QLatin1Char(':') + list.At(i).Kind;
    // Five entries for three sub-fields: 22 has no description and brings an edit alone, 21 brings
    // a label and an edit, 23 a label and a check box.
    EXPECT_EQ(kinds, QStringList({"22:TEdit", "21:TLabel", "21:TEdit", "23:TLabel", "23:TCheckBox"}));
    EXPECT_TRUE(frame->findChild<QCheckBox*>(QStringLiteral("S_23")));
    // ClickFocus lets the mouse reach the box while Tab passes it by, which is how a sub-field
    // outside the tab order has to behave.
    EXPECT_EQ(frame->findChild<QWidget*>(QStringLiteral("S_23"))->focusPolicy(), Qt::ClickFocus);
    // top to bottom in that order, "Dalej >" under them
    int y = -1;
    for (int i = 0; i < list.Count(); ++i) {
        // The comparison is strict and includes the labels, so a label has to sit above its
        // control; one placed beside it at the same height would fail.
        EXPECT_GT(list.At(i).Control->y(), y) << i;
        y = list.At(i).Control->y();
    }
    EXPECT_GT(frame->b_Next->y(), y);
    // a sub-field gets buttons: a toolbar right after its edit; they go again, and nothing doubles
    manager->OnGetToolbarbuttons = [](TFormulEditManager*, TFormulField* F, TToolbarButtons& B) {
        if (F->Symbol() == QLatin1String("21"))
            B = ToolbarButton(tb_Calendar);
    };
    // The list is held by reference, so it shows the new layout without being fetched again. The
    // five entries become six: 22's edit, 21's label and 21's edit keep indexes 0 to 2, the
    // toolbar takes index 3, and 23's two entries move on by one.
    frame->Update();
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(list.At(3).Kind, QStringLiteral("TFrame_FieldToolbar"));
    // findChildren also sees controls that have dropped out of the list but are still children of
    // the frame, so an old edit left over by the rebuild would raise this count above two.
    EXPECT_EQ(frame->findChildren<QLineEdit*>().size(), 2);
    manager->OnGetToolbarbuttons = nullptr;
    frame->Update();
    EXPECT_EQ(list.Count(), 5);
    for (QObject* o : frame->findChildren<QObject*>())
        EXPECT_EQ(dynamic_cast<TFrame_FieldToolbar*>(o), nullptr);
    EXPECT_EQ(frame->findChildren<QLabel*>().size(), 3);  // the caption and two labels
}

// Follows two Tabs. The first moves from 22 to 21 inside the frame; the second leaves the frame
// and must hand over to position 3 with no typed character lost, although the move is finished
// later, from the event loop.
TEST_F(FieldFramesAuto, TabStoresEachEditOnceAndLeavesTheFrameForTheNextField)
{
    QPointer<TFrame_AutoField> frame = open();
    ASSERT_TRUE(frame);
    // the frame focuses the first sub-field in link order
    EXPECT_TRUE(edit(frame, "S_21")->hasFocus());
    QLineEdit* first = edit(frame, "S_22");
    ASSERT_TRUE(first);
    first->setFocus(Qt::MouseFocusReason);
    // The text is an expression, not a number: leaving the edit evaluates 100+5 and stores the
    // result, which reads back as 105,00.
    QTest::keyClicks(first, QStringLiteral("100+5"));
    QTest::keyClick(first, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(value("22"), QStringLiteral("105,00"));
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(frame);
    QLineEdit* second = edit(frame, "S_21");
    EXPECT_TRUE(second->hasFocus());
    EXPECT_FALSE(frame->TabPending());
    // Tab on the last control in the chain: the frame goes, the page editor moves on; what is
    // typed on before the walk has taken the Tab is the next field's
    QTest::keyClicks(second, QStringLiteral("7"));
    QTest::keyClick(second, Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("42"));
    // The 4 and the 2 arrived while the Tab was still waiting for the event loop. They are held
    // back in the manager; if they went straight to the focused widget, they would end up in the
    // sub-field being left.
    EXPECT_EQ(manager->HeldKeyCount(), 2u);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(value("21"), QStringLiteral("7,00"));
    // One more than after the first Tab. Closing the frame must not store 21 a second time, nor
    // 22, which was stored when its edit was left.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(frame);
    ASSERT_TRUE(manager->GetEditedField());
    EXPECT_EQ(manager->GetEditedField()->Symbol(), QStringLiteral("3"));
    EXPECT_TRUE(manager->Tabs);
    EXPECT_EQ(manager->HeldKeyCount(), 0u);
    // Position 3 has no sub-fields, so its editor shows the memo. The held keys are delivered
    // there in the order typed, giving 42.
    ASSERT_EQ(manager->Editor()->Control(), manager->Editor()->Memo());
    EXPECT_EQ(manager->Editor()->Memo()->toPlainText(), QStringLiteral("42"));
}

// A sub-field with buttons (a question, a calendar) keeps its tab stop however often the frame
// builds its layout: the strip of buttons takes no keyboard, its control does.
TEST_F(FieldFramesAuto, SubFieldsWithButtonsKeepTheirTabStopsThroughEveryBuild)
{
    manager->OnGetToolbarbuttons = [](TFormulEditManager*, TFormulField* F, TToolbarButtons& B) {
        if (F->Symbol() == QLatin1String("21") || F->Symbol() == QLatin1String("22"))
            B = ToolbarButton(tb_Calendar);
    };
    QPointer<TFrame_AutoField> frame = open();
    ASSERT_TRUE(frame);
    // Two further builds after the opening one. A tab stop that got lost when the controls are
    // laid out again would show up here, not on the first build.
    frame->Update();
    frame->Update();
    for (const char* name : {"S_22", "S_21"})
        EXPECT_EQ(edit(frame, name)->focusPolicy(), Qt::StrongFocus) << name;
    // The strip of buttons is named T followed by the symbol. If it accepted Tab, it would stand
    // between S_22 and S_21 and take the focus that the walk below expects in S_21.
    for (const char* name : {"T22", "T21"})
        EXPECT_EQ(frame->findChild<QWidget*>(QString::fromLatin1(name))->focusPolicy(), Qt::ClickFocus) << name;
    QLineEdit* first = edit(frame, "S_22");
    first->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(first, QStringLiteral("3"));
    QTest::keyClick(first, Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(edit(frame, "S_21")->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(value("22"), QStringLiteral("3,00"));
    EXPECT_EQ(value("21"), QStringLiteral("4,00"));
    ASSERT_TRUE(manager->GetEditedField());
    EXPECT_EQ(manager->GetEditedField()->Symbol(), QStringLiteral("3"));
}

// Takes one edit through a failed and a good value. Text that does not parse is still stored as
// the field's formula together with an error, so the user can correct it, and it counts as a
// change.
TEST_F(FieldFramesAuto, EnterStoresJunkKeepsItAndEscCloses)
{
    QPointer<TFrame_AutoField> frame = open();
    ASSERT_TRUE(frame);
    QLineEdit* e = edit(frame, "S_22");
    e->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(e, QStringLiteral("12a"));
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(frame);  // Enter stays in the frame
    TFormulField* f = doc->FindField(QStringLiteral("22"));
    EXPECT_TRUE(f->HasError());
    EXPECT_FALSE(f->ErrorText().isEmpty());
    EXPECT_EQ(f->GetFormula(), QStringLiteral("12a"));  // nothing lost
    EXPECT_EQ(e->text(), QStringLiteral("12a"));
    EXPECT_EQ(changes, 1);
    // Enter again without a change stores nothing new
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(changes, 1);
    // Esc closes the frame, storing what was typed
    e->selectAll();
    // The selection makes the 3 replace the old text; without it the edit would hold 12a3 or
    // similar and the parse would fail again.
    QTest::keyClicks(e, QStringLiteral("3"));
    QTest::keyClick(e, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(frame);
    EXPECT_EQ(value("22"), QStringLiteral("3,00"));
    // Escape is not a cancel here. The 3 is stored on the way out, and as it parses, the error
    // left by 12a is removed with it.
    EXPECT_FALSE(f->HasError());
    EXPECT_EQ(manager->Editor(), nullptr);
    EXPECT_TRUE(manager->Tabs);
    // A text that does not parse is reported on the field itself, through HasError and ErrorText.
    // It must not come through OnStoreError as well.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(FieldFramesAuto, ReadOnlyDocumentRefusesTypingAndBoxClicks)
{
    QPointer<TFrame_AutoField> frame = open();
    ASSERT_TRUE(frame);
    // The query is installed after the frame has opened, so the refusals below show that the state
    // is asked for when input arrives and not fixed at opening.
    manager->OnReadOnlyQuery = [](TFormulEditManager*, bool& R) { R = true; };
    QLineEdit* e = edit(frame, "S_22");
    QTest::keyClicks(e, QStringLiteral("55"));
    EXPECT_TRUE(e->text().isEmpty());
    auto* c = frame->findChild<QCheckBox*>(QStringLiteral("S_23"));
    QTest::mouseClick(c, Qt::LeftButton);
    EXPECT_FALSE(c->isChecked());
    // Both the box and the field are checked: a box that refused visibly but had already written
    // its state would pass the first test alone.
    EXPECT_FALSE(doc->FindField(QStringLiteral("23"))->GetChecked());
    // writable again: a click stores at once
    manager->OnReadOnlyQuery = nullptr;
    manager->SetReadOnly(false);
    QTest::mouseClick(c, Qt::LeftButton);
    EXPECT_TRUE(doc->FindField(QStringLiteral("23"))->GetChecked());
    // The single change comes from the last click; the refused typing and the refused click must
    // not have been counted.
    EXPECT_EQ(changes, 1);
}

// Covers the frame's geometry in three steps: repeated scaling, positions asked for outside the
// page, and dragging. The frame is already at 150 percent when the limits are tested.
TEST_F(FieldFramesAuto, ScalingOncePerValueClampingAndDragging)
{
    QPointer<TFrame_AutoField> frame = open();
    ASSERT_TRUE(frame);
    QWidget* panel = frame->parentWidget();
    // the same scale again changes nothing
    frame->SetScale(150.0);
    // Seven extra pixels serve as a marker. If the second SetScale with the same value laid the
    // frame out again, the odd width would be lost or scaled, and the sizes would differ.
    frame->resize(frame->width() + 7, frame->height());
    const QSize kept = frame->size();
    frame->SetScale(150.0);
    EXPECT_EQ(frame->size(), kept);
    // clamped into the page panel
    frame->SetBounds(panel->width() + 50, panel->height() + 50, frame->width(), frame->height());
    EXPECT_EQ(frame->x(), panel->width() - frame->width());
    // A frame taller than the panel would give a negative y, so the top is held at 0. With a panel
    // of 300 and a frame of 360 the result is 0, not -60.
    EXPECT_EQ(frame->y(), std::max(0, panel->height() - frame->height()));
    frame->SetBounds(-30, -30, frame->width(), frame->height());
    EXPECT_EQ(frame->pos(), QPoint(0, 0));
    // dragged by its background
    frame->move(40, 40);
    QWidget* bg = frame->P_Background;
    // A point two pixels below the top edge, halfway across, is meant to hit the bare background,
    // since a press on a child control would not start a drag.
    const QPoint at(bg->width() / 2, 2);
    QTest::mousePress(bg, Qt::LeftButton, {}, at);
    // Built by hand so that it carries the left button as held down, which marks the move as a
    // drag. Its global position is worked out before the frame moves, because the frame takes the
    // background along with it.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(15, 10)), bg->mapToGlobal(QPointF(at + QPoint(15, 10))),
                     Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(bg, &move);
    QTest::mouseRelease(bg, Qt::LeftButton, {}, at + QPoint(15, 10));
    // 40 plus the 15 pixels of the drag. Only x is checked, for the reason given beside it.
    EXPECT_EQ(frame->x(), 55);  // down it is held by the bottom of the page
}

TEST_F(FieldFramesAuto, AFrameLargerThanThePageIsLimitedAndScrolls)
{
    // Adds sixteen labelled sub-fields with symbols 300 to 315, the number being padded to two
    // digits, so that the frame has nineteen to show.
    for (int i = 0; i < 16; ++i)
        doc->AddSubField(QStringLiteral("3%1").arg(i, 2, 10, QLatin1Char('0')), QString(), master, QString(),
                         QStringLiteral("Podpole numer %1 o dość długim opisie").arg(i));
    QPointer<TFrame_AutoField> frame = open();
    ASSERT_TRUE(frame);
    QWidget* panel = frame->parentWidget();
    // The limit follows the panel but has a lower bound: a panel 600 high allows 560 + 100 = 660,
    // one 120 high allows 150 + 100 = 250.
    EXPECT_LE(frame->height(), std::max(panel->height() - 40, 150) + 100);
    // The visible part is shorter than its content, which proves that the frame was limited by
    // scrolling and not by dropping sub-fields.
    EXPECT_LT(frame->ScrollBox()->height(), frame->InnerPanel()->height());
    EXPECT_EQ(frame->ScrollBox()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The picture is saved only when the environment variable names a directory; an ordinary run
    // skips this step.
    if (const QString keep = qEnvironmentVariable("TAVO_SHOT_DIR"); !keep.isEmpty())
        box->grab().save(keep + QStringLiteral("/issue-23-auto-large.png"));
}

TEST_F(FieldFramesAuto, TheCloseButtonClosesAndAFailedFrameLeavesNoHook)
{
    QPointer<TFrame_AutoField> frame = open();
    ASSERT_TRUE(frame);
    if (const QString keep = qEnvironmentVariable("TAVO_SHOT_DIR"); !keep.isEmpty())
        box->grab().save(keep + QStringLiteral("/issue-23-auto.png"));
    // Taken while the frame is open, so the count includes the frame's own message handler. After
    // closing, exactly that one has to be missing.
    const int hooks = AppMessageHandlerCount();
    QTest::mouseClick(frame->b_Close2, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(frame);
    EXPECT_EQ(manager->Editor(), nullptr);
    EXPECT_EQ(AppMessageHandlerCount(), hooks - 1);

    // Fails in AfterCreate, when the object itself is already constructed. That is the point where
    // whatever the frame has set up so far must be undone by MakeFieldFrame.
    struct TFailing : TFrame_FormulField {
        void AfterCreate() override { throw std::runtime_error("half-way"); }
    };
    const int before = AppMessageHandlerCount();
    // The exception has to reach the caller, with the handler count back at its earlier value and
    // the manager's Tab handling still on; otherwise a failed opening would disturb the editing
    // that follows.
    EXPECT_THROW(MakeFieldFrame<TFailing>(manager, QRect(), master, nullptr), std::runtime_error);
    EXPECT_EQ(AppMessageHandlerCount(), before);
    EXPECT_TRUE(manager->Tabs);
}

// An edit left whose value cannot be stored says so, and the frame is free for the next one:
// neither the message nor the busy mark is lost on the way out.
TEST_F(FieldFramesAuto, AValueThatCannotBeStoredWhenAnEditIsLeftIsReported)
{
    // Throws on the first store and succeeds from the second on, so one frame can show both the
    // report and the recovery. The counter tells whether the second attempt got as far as storing.
    struct TStoreFails : TFrame_FormulField {
        int stores = 0;
        bool StoreValues() override
        {
            if (++stores == 1)
                throw EQelError(QStringLiteral("Nie można zapisać wartości."));
            return true;
        }
    };
    // Collects the messages in shown, where the test can read them, and must exist before EditExit
    // raises one.
    ScriptedUi ui;
    TStoreFails* frame = MakeFieldFrame<TStoreFails>(manager, QRect(), master, nullptr);
    auto* typed = new QLineEdit(frame);
    // Stands in for typing. The flag is set again before the second exit, so that the edit counts
    // as changed then too.
    typed->setModified(true);
    frame->EditExit(typed);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown.front().text, QStringLiteral("Nie można zapisać wartości."));
    // The busy mark must be cleared even though StoreValues left by an exception. The second exit
    // below confirms it: the store runs again, and no further message appears.
    EXPECT_FALSE(frame->Busy());
    typed->setModified(true);
    frame->EditExit(typed);
    EXPECT_EQ(frame->stores, 2);
    EXPECT_EQ(ui->shown.size(), 1u);
    // The frame was made directly and not through the manager's editor, so the test deletes it
    // itself, while the page is still there.
    delete frame;
}

// Each kind of frame answers the field editor's calls: the editor takes it for a sub-field
// editor, its modified flag goes both ways, a zoom of the page reaches it and stopping frees it.
TEST_F(FieldFramesAuto, EveryFrameKindAnswersTheFieldEditor)
{
    // Has to run before FindFieldFrame, which looks the frames up by name.
    RegisterStandardFieldFrames();
    const QString generated;  // the frame a position with sub-fields gets unnamed
    for (const QString& name :
         {generated, SpecialEditor::KosztySP, QStringLiteral("TFrame_KosztySPFieldZG"),
          QStringLiteral("TFrame_KosztySPFieldZG2"), SpecialEditor::KosztyDzialOsob,
          QStringLiteral("TFrame_KosztyDzialOsobFieldZG"), QStringLiteral("TFrame_KwotaUSPField"),
          SpecialEditor::Rehabilitacyjne, SpecialEditor::UlgaProrodzinna, SpecialEditor::UlgaAbolicyjnaPIT36L,
          SpecialEditor::DochZagrAPIT36, SpecialEditor::UlgaOdsetkowa}) {
        const std::string kind = name.isEmpty() ? "generated" : name.toStdString();
        // Replaced in each round, as it captures the current name by reference. The two ways of
        // making a frame take their arguments in a different order: RequestFieldFrame wants the
        // field before the rectangle, a factory wants the rectangle first.
        manager->OnBeforeOpenEditor = [&](TFormulEditManager* M, TFormulPanel*, TFormulField* F, const QRect& R,
                                          QWidget*& Control) {
            if (F != master)
                return;
            if (name.isEmpty())
                Control = RequestFieldFrame(nullptr, box, M, F, R, nullptr);
            else if (const TFieldFrameFactory make = FindFieldFrame(name))
                Control = make(nullptr, M, R, F, nullptr);
        };
        manager->GoToField(QStringLiteral("2"), QString());
        QApplication::processEvents();
        TFormulEditor* editor = manager->Editor();
        ASSERT_TRUE(editor) << kind;
        QPointer<QWidget> control = editor->Control();
        TSubFieldEditor* frame = editor->SubFieldEditor();
        ASSERT_TRUE(frame) << kind;
        // The two pointers come from different base classes, so dynamic_cast is used to confirm
        // that they belong to one object, the control on screen.
        EXPECT_EQ(dynamic_cast<QWidget*>(frame), control.data()) << kind;
        editor->SetModified(true);
        EXPECT_TRUE(frame->Modified()) << kind;
        editor->SetModified(false);
        EXPECT_FALSE(frame->Modified()) << kind;
        EXPECT_FALSE(editor->IsModified()) << kind;
        TFormulPanel* panel = editor->Panel();
        // Kept so that the page can be put back to its former scale before the next kind is tried;
        // otherwise the zoom would grow by half with every round.
        const double zoom = panel->GetScaleX();
        const int font = control->font().pixelSize();
        panel->SetScale(zoom * 1.5);
        // pixelSize gives -1 for a font set in points, so this also requires the frame to size its
        // font in pixels.
        EXPECT_GT(control->font().pixelSize(), font) << kind;
        manager->StopEdit();
        // No events are processed after StopEdit, so the control has to be deleted by the call
        // itself and not at some later turn of the event loop.
        EXPECT_FALSE(control) << kind;
        panel->SetScale(zoom);
        manager->GoToField(QStringLiteral("1"), QString());  // the next kind opens afresh
    }
}

// ---- the payment-slip amount -----------------------------------------------------------------

#include "pages/fieldframes/KwotaUSPField.h"

// Tests the option rules without any widgets. The first text belongs to field 900 and picks
// Przelew with 1 or Wplata with 2; the second belongs to 901, where 1 stands for Rodz2.
TEST(FieldFramesRules, SlipOptionPairsExcludeEachOtherAndAnOffBoxWritesNothing)
{
    TKwotaUSPOptions o = LoadKwotaUSP(QStringLiteral("1"), QStringLiteral("7"));  // 901 unknown: neither
    EXPECT_TRUE(o.Przelew && !o.Wplata && !o.Rodz1 && !o.Rodz2);
    // The rule is applied after the box has changed, as with a real click: both boxes of the pair
    // are on for a moment, and ApplyKwotaUSPClick switches off the one not named.
    o.Wplata = true;
    ApplyKwotaUSPClick(o, TKwotaUSPBox::Wplata);
    EXPECT_FALSE(o.Przelew);
    o.Rodz1 = o.Rodz2 = true;
    ApplyKwotaUSPClick(o, TKwotaUSPBox::Rodz2);
    EXPECT_TRUE(o.Rodz2 && !o.Rodz1);
    QString t900, t901;
    StoreKwotaUSP(o, t900, t901);
    EXPECT_EQ(t900, QStringLiteral("2"));
    EXPECT_EQ(t901, QStringLiteral("1"));
    // The two strings still hold 2 and 1 from the call before, so finding them empty shows that
    // StoreKwotaUSP overwrites its outputs even when no box is on.
    StoreKwotaUSP({}, t900, t901);
    EXPECT_TRUE(t900.isEmpty() && t901.isEmpty());
}

TEST(FieldFramesSlip, WplataEnablesTheWordingAndTheAmountIsStoredOnce)
{
    RegisterStandardFieldFrames();
    TEditingPage page(QStringLiteral("pages/slip.def"));
    TFormulData* doc = page.Doc.get();
    doc->SetTabsQueue({{QStringLiteral("5"), QString()}, {QStringLiteral("6"), QString()}});
    // Gives the second pair a stored choice before the frame opens. The box c_rodz1 is therefore
    // checked from the start, though it stays disabled until Wplata is chosen.
    doc->FindField(QStringLiteral("901"))->SetValue(QStringLiteral("0"));
    int changes = 0;
    page.Manager->OnChangeValue = [&](TFormulEditManager*) { ++changes; };
    page.Manager->OnBeforeOpenEditor = [](TFormulEditManager* M, TFormulPanel*, TFormulField* F, const QRect& R,
                                          QWidget*& Control) {
        if (F->Symbol() == QLatin1String("5"))
            Control = FindFieldFrame(QStringLiteral("TFrame_KwotaUSPField"))(nullptr, M, R, F, nullptr);
    };
    page.Manager->GoToField(QStringLiteral("5"), QString());
    QPointer<TFrame_KwotaUSPField> frame = dynamic_cast<TFrame_KwotaUSPField*>(page.Manager->Editor()->Control());
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->e_Kwota->hasFocus());
    EXPECT_FALSE(frame->c_rodz1->isEnabled());
    EXPECT_TRUE(frame->c_rodz1->isChecked());
    QTest::mouseClick(frame->c_Wplata, Qt::LeftButton);
    EXPECT_EQ(doc->FindField(QStringLiteral("900"))->GetValueText(), QStringLiteral("2"));
    EXPECT_TRUE(frame->c_rodz1->isEnabled());
    EXPECT_EQ(changes, 1);
    if (const QString keep = qEnvironmentVariable("TAVO_SHOT_DIR"); !keep.isEmpty())
        page.Box->grab().save(keep + QStringLiteral("/issue-23-kwota-usp.png"));
    // unchecking the only box of the pair keeps the option as it was
    QTest::mouseClick(frame->c_rodz1, Qt::LeftButton);
    // With both boxes of the pair off there is no option text to store, and the field keeps its 0
    // instead of being emptied.
    EXPECT_EQ(doc->FindField(QStringLiteral("901"))->GetValueText(), QStringLiteral("0"));
    QTest::mouseClick(frame->c_Przelew, Qt::LeftButton);
    EXPECT_EQ(doc->FindField(QStringLiteral("900"))->GetValueText(), QStringLiteral("1"));
    EXPECT_FALSE(frame->c_rodz1->isEnabled());
    // the amount: junk is kept with the parser's message, a good amount is stored
    frame->e_Kwota->setFocus();
    QTest::keyClicks(frame->e_Kwota, QStringLiteral("12,5x"));
    QTest::keyClick(frame->e_Kwota, Qt::Key_Return);
    TFormulField* amount = doc->FindField(QStringLiteral("5"));
    EXPECT_TRUE(amount->HasError());
    EXPECT_EQ(frame->e_Kwota->text(), QStringLiteral("12,5x"));
    frame->e_Kwota->clear();
    QTest::keyClicks(frame->e_Kwota, QStringLiteral("250,40"));
    // Read after the failed amount, which may have been counted too, so that the check below
    // measures the good amount alone.
    const int before = changes;
    // The result tells whether something was stored, not whether the frame could be closed. It is
    // true here and false further down, where nothing was changed.
    EXPECT_TRUE(frame->StopEdit());
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(amount->GetValueText(), QStringLiteral("250,40"));
    // left without a change, the frame reports False (nothing stored) and is gone all the
    // same: the editing ends with it, and Tab goes on to 6, in its own editor with the keyboard
    page.Manager->GoToField(QStringLiteral("5"), QString());
    frame = dynamic_cast<TFrame_KwotaUSPField*>(page.Manager->Editor()->Control());
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->StopEdit());
    page.Manager->TabMove(false);
    EXPECT_FALSE(frame);
    ASSERT_EQ(page.Manager->GetEditedField(), doc->FindField(QStringLiteral("6")));
    EXPECT_TRUE(page.Manager->IsEditing());
    EXPECT_EQ(page.Manager->Editor()->Control(), page.Manager->Editor()->Memo());
    EXPECT_TRUE(page.Manager->Editor()->Memo()->hasFocus());
}

// ---- the rehabilitation expenses ---------------------------------------------------------------

#include "pages/fieldframes/RehabilitacyjneField.h"

#include <QTabWidget>

// Items 0 to 11 are months, where only the part above 100 counts: 150 gives 50, while 80 and
// exactly 100 give 0. Item 12 passes in full, and 14 is cut from 3000 to 2280, the same amount
// that 15 may reach exactly.
TEST(FieldFramesRules, RehabilitationFloorCapAndTotal)
{
    struct Case {
        int I;
        qint64 Spent, Deductible;  // zloty
    };
    for (const Case c : {Case{0, 150, 50}, Case{1, 80, 0}, Case{11, 100, 0}, Case{12, 500, 500}, Case{13, 1000, 1000},
                         Case{14, 3000, 2280}, Case{15, 2280, 2280}})
        EXPECT_EQ(Rehab::Deductible(c.I, Currency::fromZloty(c.Spent)), Currency::fromZloty(c.Deductible)) << c.I;
    std::array<Currency, Rehab::Count> a{};
    EXPECT_EQ(Rehab::Total(a), Currency());
    a[0] = Currency::fromZloty(150);
    a[1] = Currency::fromZloty(80);
    a[12] = Currency::fromZloty(500);
    a[14] = Currency::fromZloty(3000);
    // The 80 in the second month is under the floor and adds 0, not -20, so the total is 50 + 0 +
    // 500 + 2280 = 2830.
    EXPECT_EQ(Rehab::Total(a), Currency::fromZloty(50 + 500 + 2280));
    // sixteen huge amounts do not wrap round: the total has no value
    a.fill(Currency::fromUnits(std::numeric_limits<qint64>::max() / 4));
    // The months alone are enough to overflow: twelve amounts of about a quarter of the largest
    // qint64 make some three times that limit. The empty optional keeps such a sum apart from a
    // real total of zero.
    EXPECT_FALSE(Rehab::Total(a).has_value());
}

// Drives the whole frame: item i is kept in field 800 + i, its deductible part is shown in the
// edit beside it, and the total goes to field 215. Amounts are stored as typed; the floor and the
// cap touch the deduction alone.
TEST(FieldFramesRehab, MonthsAndCappedKindsGoToTheirSubFieldsAndTheTotal)
{
    RegisterStandardFieldFrames();
    TEditingPage page(QStringLiteral("pages/rehab.def"));
    TFormulData* doc = page.Doc.get();
    doc->SetTabsQueue({{QStringLiteral("15"), QString()}, {QStringLiteral("215"), QString()}});
    int changes = 0;
    page.Manager->OnChangeValue = [&](TFormulEditManager*) { ++changes; };
    page.Manager->OnBeforeOpenEditor = [](TFormulEditManager* M, TFormulPanel*, TFormulField* F, const QRect& R,
                                          QWidget*& Control) {
        if (F->Symbol() == QLatin1String("15"))
            Control = FindFieldFrame(QStringLiteral("TFrame_RehabilitacyjneField_2012"))(nullptr, M, R, F, nullptr);
    };
    page.Manager->GoToField(QStringLiteral("15"), QString());
    QPointer<TFrame_RehabilitacyjneField_2012> frame =
        dynamic_cast<TFrame_RehabilitacyjneField_2012*>(page.Manager->Editor()->Control());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Base(), 800);
    EXPECT_EQ(frame->Panel2->text(), QStringLiteral("Odliczenia rehabilitacyjne - poz.15 (podatnika)  w PIT/O"));
    EXPECT_EQ(frame->e_LekiLim->text(), QStringLiteral("100,00"));
    TFormulField* jan = doc->FindField(QStringLiteral("800"));
    ASSERT_TRUE(jan);
    EXPECT_EQ(jan->LinkField(), doc->FindField(QStringLiteral("15")));
    EXPECT_EQ(jan->ExtSymbol(), QStringLiteral("15 styczeń"));
    EXPECT_TRUE(jan->StoreAttributes());
    EXPECT_EQ(doc->FindField(QStringLiteral("815"))->ExtSymbol(), QStringLiteral("15 inne(4)"));
    EXPECT_TRUE(frame->AmountEdits[0]->hasFocus());
    // Tab walks every item of the position in the frame, each once: the months, then the
    // capped kinds and the expenses without a limit on the second tab
    std::vector<int> walked = {0};
    for (int step = 1; step < Rehab::Count; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        const auto at = std::find(frame->AmountEdits.begin(), frame->AmountEdits.end(), QApplication::focusWidget());
        // A focus that lands outside the amount edits is recorded as -1, so a stray tab stop
        // appears in the comparison at its exact place in the walk.
        walked.push_back(at == frame->AmountEdits.end() ? -1 : int(at - frame->AmountEdits.begin()));
    }
    // Item 12, the one without a limit, comes last, after 15, so the walk does not simply follow
    // the indexes.
    EXPECT_EQ(walked, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 12}));
    const auto type = [&](int I, const QString& Text) {
        QLineEdit* e = frame->AmountEdits[size_t(I)];
        // The right tab sheet is brought to the front first, because an edit on a hidden sheet
        // cannot take the keyboard.
        frame->PageControl1->setCurrentWidget(I >= 12 ? frame->TabSheet2 : frame->TabSheet1);
        e->setFocus(Qt::MouseFocusReason);
        e->selectAll();
        QTest::keyClicks(e, Text);
        QTest::keyClick(e, Qt::Key_Return);
    };
    type(0, QStringLiteral("150"));
    type(1, QStringLiteral("80"));
    type(12, QStringLiteral("500"));
    type(14, QStringLiteral("3000"));
    type(13, QStringLiteral("1000"));
    // Five amounts, five changes: the update of the total in 215 that goes with them is not
    // announced separately.
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(frame->DeductEdits[0]->text(), QStringLiteral("50,00"));
    EXPECT_EQ(frame->DeductEdits[1]->text(), QStringLiteral("0,00"));
    EXPECT_EQ(frame->DeductEdits[14]->text(), QStringLiteral("2 280,00"));
    EXPECT_EQ(frame->DeductEdits[13]->text(), QStringLiteral("1 000,00"));
    // The field keeps the full 3000 although the deduction shown is 2280.
    EXPECT_EQ(doc->FindField(QStringLiteral("814"))->GetValueText(), QStringLiteral("3 000,00"));
    EXPECT_EQ(doc->FindField(QStringLiteral("215"))->GetAmount(), Currency::fromZloty(50 + 500 + 2280 + 1000));
    EXPECT_EQ(frame->e_Razem->text(), doc->FindField(QStringLiteral("215"))->GetValueText());
    // junk in a month keeps its text and the parser's message; the total goes on without it
    type(2, QStringLiteral("1O0"));
    // The middle character is the letter O, not a zero, so the text does not parse and item 2
    // falls out of the total.
    EXPECT_TRUE(doc->FindField(QStringLiteral("802"))->HasError());
    EXPECT_EQ(frame->AmountEdits[2]->text(), QStringLiteral("1O0"));
    if (const QString keep = qEnvironmentVariable("TAVO_SHOT_DIR"); !keep.isEmpty())
        page.Box->grab().save(keep + QStringLiteral("/issue-23-rehab.png"));
    // everything emptied: the total is emptied, not 0
    for (int i : {0, 1, 2, 12, 13, 14}) {
        QLineEdit* e = frame->AmountEdits[size_t(i)];
        frame->PageControl1->setCurrentWidget(i >= 12 ? frame->TabSheet2 : frame->TabSheet1);
        e->setFocus(Qt::MouseFocusReason);
        e->clear();
        // Marks the emptied text as the user's change, so that Enter stores it.
        e->setModified(true);
        QTest::keyClick(e, Qt::Key_Return);
    }
    EXPECT_TRUE(doc->FindField(QStringLiteral("215"))->GetValueText().isEmpty());
    // Tab from December jumps to the guide dog on the second tab, until "Dalej >"
    frame->AmountEdits[11]->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(frame->AmountEdits[11], Qt::Key_Tab);
    // The jump crosses from one tab sheet to the other, so the frame has to change the page as
    // well as the focus.
    EXPECT_EQ(frame->PageControl1->currentWidget(), frame->TabSheet2);
    EXPECT_TRUE(frame->AmountEdits[13]->hasFocus());
    if (const QString keep = qEnvironmentVariable("TAVO_SHOT_DIR"); !keep.isEmpty())
        page.Box->grab().save(keep + QStringLiteral("/issue-23-rehab-inne.png"));
    frame->PageControl1->setCurrentWidget(frame->TabSheet1);
    QTest::mouseClick(frame->b_Dalej, Qt::LeftButton);
    EXPECT_FALSE(frame->DecemberHookOn());
}

// ---- the relief frames -------------------------------------------------------------------------

#include "pages/fieldframes/ReliefFrames.h"

// Shows that the meaning of an empty mode depends on the relief: Prorodzinna starts with the
// user's own amount, DochZagr with the automatic one. An unknown mode, such as 9 for Abolicyjna,
// selects neither.
TEST(FieldFramesRules, ReliefModesAndTheirFields)
{
    struct Case {
        TReliefKind Kind;
        const char* Mode;
        bool Own, Auto;
    };
    for (const Case& c : {Case{TReliefKind::Prorodzinna, "", true, false}, Case{TReliefKind::Prorodzinna, "2", false, true},
                          Case{TReliefKind::Abolicyjna, "1", true, false}, Case{TReliefKind::Abolicyjna, "9", false, false},
                          Case{TReliefKind::DochZagr, "", false, true}, Case{TReliefKind::DochZagr, "1", true, false}}) {
        const TReliefMode m = LoadReliefMode(c.Kind, QString::fromLatin1(c.Mode));
        EXPECT_EQ(m.Own, c.Own) << c.Mode;
        EXPECT_EQ(m.Auto, c.Auto) << c.Mode;
    }
    // Both flags are on, as just after a click on the second box. The argument says which box was
    // clicked: false leaves Auto, stored as 2, and true leaves Own, stored as 1.
    TReliefMode m{true, true};
    ApplyReliefClick(m, false);
    EXPECT_EQ(StoreReliefMode(m), QStringLiteral("2"));
    m = {true, true};
    ApplyReliefClick(m, true);
    EXPECT_EQ(StoreReliefMode(m), QStringLiteral("1"));
    EXPECT_TRUE(StoreReliefMode({}).isEmpty());
    // Field numbers are derived from the position but not by one common offset: 36 keeps its
    // amount in 236 and its mode in 335, while DochZagr at 167 keeps its amount in 167 itself and
    // its mode in 367.
    EXPECT_EQ(ReliefAmountField(TReliefKind::Prorodzinna, 36), 236);
    EXPECT_EQ(ReliefModeField(TReliefKind::Prorodzinna, 36), 335);
    EXPECT_EQ(ReliefAmountField(TReliefKind::Abolicyjna, 52), 252);
    EXPECT_EQ(ReliefModeField(TReliefKind::DochZagr, 167), 367);
    EXPECT_EQ(ReliefAmountField(TReliefKind::DochZagr, 167), 167);
}

namespace {

// The reliefs' fixture with its frames opened by name, as the units name them.
struct TReliefPage {
    TEditingPage Page{QStringLiteral("pages/reliefs.def")};
    int Changes = 0;
    TReliefPage()
    {
        RegisterStandardFieldFrames();
        Page.Manager->OnChangeValue = [this](TFormulEditManager*) { ++Changes; };
        Page.Manager->OnBeforeOpenEditor = [](TFormulEditManager* M, TFormulPanel*, TFormulField* F, const QRect& R,
                                              QWidget*& Control) {
            // Positions other than 30, 35 and 36 leave Control untouched and so get no special
            // frame.
            const int n = F->GetSymbolNo();
            const QString name = n == 35 || n == 36 ? QStringLiteral("TFrame_UlgaProrodzinna_2012")
                                 : n == 30          ? QStringLiteral("TFrame_UlgaOdsetkowaField")
                                                    : QString();
            if (!name.isEmpty())
                Control = FindFieldFrame(name)(nullptr, M, R, F, nullptr);
        };
    }
    // Returns null if nothing opened or if the frame is not a T, so a wrongly registered name
    // fails the caller's assertion.
    template <class T>
    T* open(const char* Symbol)
    {
        Page.Manager->GoToField(QString::fromLatin1(Symbol), QString());
        return Page.Manager->Editor() ? dynamic_cast<T*>(Page.Manager->Editor()->Control()) : nullptr;
    }
    // A missing field reads as (none) and not as an empty text, so a check for emptiness cannot
    // pass merely because the field does not exist.
    QString value(const char* Symbol)
    {
        TFormulField* f = Page.Doc->FindField(QString::fromLatin1(Symbol));
        return f ? f->GetValueText() : QStringLiteral("(none)");
    }
};

} // namespace

TEST(FieldFramesRelief, SpouseFamilyReliefTypedByTheUserGoesToItsFieldAndMode)
{
    TReliefPage p;
    QPointer<TFrame_ReliefMode> frame = p.open<TFrame_ReliefMode>("36");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Panel2->text(), QStringLiteral("Ulga prorodzinna - poz.36 (małżonka) w PIT/O"));
    EXPECT_TRUE(frame->Label18->text().endsWith(QStringLiteral("małżonkowi")));
    // a new document: the user's amount is chosen
    EXPECT_TRUE(frame->c_samodzielnie->isChecked());
    EXPECT_FALSE(frame->c_auto->isChecked());
    TFormulField* amount = p.Page.Doc->FindField(QStringLiteral("236"));
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->LinkField(), p.Page.Doc->FindField(QStringLiteral("36")));
    EXPECT_EQ(amount->ExtSymbol(), QStringLiteral("36a"));
    EXPECT_TRUE(amount->StoreAttributes());
    EXPECT_TRUE(frame->e_kw1->hasFocus());
    QTest::keyClicks(frame->e_kw1, QStringLiteral("1112,04"));
    QTest::keyClick(frame->e_kw1, Qt::Key_Return);
    EXPECT_EQ(p.value("236"), QStringLiteral("1 112,04"));
    EXPECT_EQ(p.value("335"), QStringLiteral("1"));
    // The amount in 236 and the mode in 335 are written together and reported as one change.
    EXPECT_EQ(p.Changes, 1);
    if (const QString keep = qEnvironmentVariable("TAVO_SHOT_DIR"); !keep.isEmpty())
        p.Page.Box->grab().save(keep + QStringLiteral("/issue-23-ulga-prorodzinna.png"));
    // the months of part E: the user's box goes off, mode "2"
    QTest::mouseClick(frame->c_auto, Qt::LeftButton);
    EXPECT_FALSE(frame->c_samodzielnie->isChecked());
    EXPECT_EQ(p.value("335"), QStringLiteral("2"));
    // With the automatic mode chosen, Tab passes the amount by, but it can still be reached with
    // the mouse.
    EXPECT_EQ(frame->e_kw1->focusPolicy(), Qt::ClickFocus);
    // back to the user's amount: the amount is emptied and the edit focused
    QTest::mouseClick(frame->c_samodzielnie, Qt::LeftButton);
    EXPECT_FALSE(frame->c_auto->isChecked());
    EXPECT_EQ(p.value("335"), QStringLiteral("1"));
    EXPECT_TRUE(p.value("236").isEmpty());
    EXPECT_TRUE(frame->e_kw1->hasFocus());
}

TEST(FieldFramesRelief, InterestReliefWritesItsInputsAndMarksAClearedOwnAmount)
{
    TReliefPage p;
    // Set before the frame opens, because the frame looks at this field when it chooses which edit
    // gets the focus.
    p.Page.Doc->FindField(QStringLiteral("830"))->SetAmount(Currency::fromZloty(500));
    QPointer<TFrame_UlgaOdsetkowaField> frame = p.open<TFrame_UlgaOdsetkowaField>("30");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->l_Caption->text(), QStringLiteral("Podpola do poz.30"));
    EXPECT_TRUE(frame->e_KwotaWpisana->hasFocus());  // the own amount has text
    EXPECT_TRUE(frame->e_Wynik->isReadOnly());
    frame->e_B->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(frame->e_B, QStringLiteral("4200"));
    QTest::keyClick(frame->e_B, Qt::Key_Return);
    EXPECT_EQ(p.value("330"), QStringLiteral("4 200,00"));
    EXPECT_EQ(p.value("830"), QStringLiteral("500,00"));
    EXPECT_TRUE(p.value("630").isEmpty());  // no clearing, no mark
    if (const QString keep = qEnvironmentVariable("TAVO_SHOT_DIR"); !keep.isEmpty())
        p.Page.Box->grab().save(keep + QStringLiteral("/issue-23-ulga-odsetkowa.png"));
    frame->e_KwotaWpisana->setFocus(Qt::MouseFocusReason);
    frame->e_KwotaWpisana->selectAll();
    // The text is removed with a real key press, so the edit sees a change by the user; the Enter
    // that follows stores it.
    QTest::keyClick(frame->e_KwotaWpisana, Qt::Key_Delete);
    QTest::keyClick(frame->e_KwotaWpisana, Qt::Key_Return);
    EXPECT_TRUE(p.value("830").isEmpty());
    // An emptied 830 looks the same as one that was never filled, so the clearing is recorded
    // separately, as a 1 in 630. Once that is written, the frame's own flag is down again.
    EXPECT_EQ(p.value("630"), QStringLiteral("1"));
    EXPECT_FALSE(frame->OwnAmountCleared());
}
