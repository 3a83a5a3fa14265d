// Field editing in place on a small page with a field of every kind: storing by kind, the
// keyboard walk and its bound, clicks, the calendar and the select list through scripted
// dialogs, failures kept inside the editor, and the pick list.

#include "PageViewTestSupport.h"
#include "pages/editing/CalcMark.h"

#include "base/QelError.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/engine/EditSeam.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/DatePicker.h"
#include "pages/editing/FieldEditing.h"
#include "pages/editing/FieldToolbar.h"
#include "pages/editing/FormulEditor.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/FormulScrollBox.h"
#include "base/gui/UniversalListBox.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QToolButton>
#include <QTest>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

class FieldEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = std::make_unique<TEditingPage>(QStringLiteral("pages/editing.def"));
        doc = page->Doc.get();
        box = page->Box.get();
        manager = page->Manager.get();
        std::vector<TRecTabsQueue> queue;
        for (const char* s : {"1", "2", "3", "4", "5", "7"})
            queue.push_back({QString::fromLatin1(s), QString()});
        doc->SetTabsQueue(queue);
        manager->OnChangeValue = [this](TFormulEditManager* M) {
            ++changes;
            lastChanged = M->ChangedField;
        };
        manager->OnStoreError = [this](const QString& Message) { errors.append(Message); };
    }
    void TearDown() override
    {
        SetDialogRunner({});
        page.reset();
    }
    TFormulField* field(const char* Symbol) { return doc->FindField(QString::fromLatin1(Symbol)); }
    // The document asks before its first change, as a printed return does, and Yes answers it
    // (counted in Asked; OnAsk runs while the question is up); No keeps it asking.
    void askAsPrinted(bool Yes, int& Asked, std::function<void()> OnAsk = {})
    {
        manager->OnReadOnlyQuery = [this, Yes, &Asked, OnAsk](TFormulEditManager*, bool& ReadOnly) {
            if (answeredYes)
                return;
            ++Asked;
            if (OnAsk)
                OnAsk();
            answeredYes = Yes;
            ReadOnly = !Yes;
        };
        answeredYes = false;
    }
    bool answeredYes = false;
    TEditorMemo* open(const char* Symbol)
    {
        manager->GoToField(QString::fromLatin1(Symbol), QString());
        EXPECT_TRUE(manager->IsEditing()) << Symbol;
        return manager->Editor() ? manager->Editor()->Memo() : nullptr;
    }
    QString edited() const
    {
        return manager->GetEditedField() ? manager->GetEditedField()->Symbol() : QStringLiteral("(none)");
    }
    QPoint centreOf(const char* Symbol, TFormulPanel*& Panel)
    {
        TFormulField* f = field(Symbol);
        Panel = box->FindPagePanel(f->GetPage());
        QRect r;
        Panel->ElementRectOf(f->Element(), r);
        return r.center();
    }

    std::unique_ptr<TEditingPage> page;
    TFormulData* doc = nullptr;
    TFormulScrollBox* box = nullptr;
    TFormulEditManager* manager = nullptr;
    int changes = 0;
    TFormulField* lastChanged = nullptr;
    QStringList errors;
};

// A value the calculation wrote (its rule ran and set a result), or not.
void markComputed(TFormulField* F, bool Computed)
{
    F->SetCalculated(Computed);
    F->SetAllowNegative(Computed);
}

} // namespace

TEST_F(FieldEditing, EnterStoresEachKindAsTheFieldReadsItAndKeepsTheEditorOpen)
{
    struct Case {
        const char* symbol;
        const char* typed;   // typed key by key; "\n" is a pasted line break
        const char* value;   // the field's value text afterwards
        const char* formula;
        std::optional<TFieldError> errorCode;  // none: some error
        const char* errorText;
    };
    const Case cases[] = {
        {"2", "100+20.5", "120,50", "100+20,5", TFieldError::None, ""},
        {"2", "2*3^2", "36,00", "2*3^2", TFieldError::None, ""},
        {"2", "12*", "12*", "12*", std::nullopt, "Syntax error"},
        {"2", "(1+2", "(1+2", "(1+2", std::nullopt, "Invalid condition (no cramp)"},
        {"2", "1/0", "1/0", "1/0", std::nullopt, "Divide by zero"},
        {"7", "-1.5*2", "-3,00", "-3,00", TFieldError::None, ""},
        {"1", "Kowalski\nJan", "Kowalski", "", TFieldError::None, ""},
        {"4", "ul. Długa 1\n00-950 Warszawa", "ul. Długa 1\r\n00-950 Warszawa", "", TFieldError::None, ""},
        {"5", "30-04-2012", "30-04-2012", "30-04-2012", TFieldError::None, ""},
        {"5", "30-02-2012", "30-02-2012", "30-02-2012", TFieldError::BadDate, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + " " + c.typed);
        TEditorMemo* memo = open(c.symbol);
        ASSERT_NE(memo, nullptr);
        memo->selectAll();
        const QString typed = QString::fromUtf8(c.typed);
        if (typed.contains(QLatin1Char('\n'))) {
            QApplication::clipboard()->setText(typed);
            QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClick(memo, Qt::Key_Delete);
            QTest::keyClicks(memo, typed);
        }
        const int before = changes;
        QTest::keyClick(memo, Qt::Key_Return);
        TFormulField* f = field(c.symbol);
        EXPECT_EQ(changes, before + 1);
        EXPECT_EQ(lastChanged, f);
        EXPECT_TRUE(manager->IsEditing());
        EXPECT_EQ(edited(), QString::fromLatin1(c.symbol));
        if (f->DataType() == fdt_Number) {
            EXPECT_EQ(f->GetValueText().isEmpty(), false);
            EXPECT_DOUBLE_EQ(double(f->GetNumber()), -3.0);
        } else if (f->DataType() != fdt_Amount || c.errorCode == TFieldError::None) {
            EXPECT_EQ(f->GetVisibleText().isEmpty() ? f->GetValueText() : f->GetVisibleText(), QString::fromUtf8(c.value));
        }
        if (f->DataType() == fdt_Amount || f->DataType() == fdt_Date)
            EXPECT_EQ(f->GetFormula(), QString::fromUtf8(c.formula));
        if (c.errorCode)
            EXPECT_EQ(f->ErrorCode(), *c.errorCode);
        else
            EXPECT_NE(f->ErrorCode(), TFieldError::None);
        if (*c.errorText)
            EXPECT_EQ(f->ErrorText(), QString::fromLatin1(c.errorText));
        // the multi-line memo types its line break, a one-line one never does
        if (f->Element()->MaxLines <= 1)
            EXPECT_FALSE(memo->toPlainText().contains(QLatin1Char('\n')));
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(FieldEditing, AnAmountTypedAgainOrClearedStillCountsAsAChange)
{
    TEditorMemo* memo = open("2");
    QTest::keyClicks(memo, QStringLiteral("10"));
    QTest::keyClick(memo, Qt::Key_Return);
    ASSERT_EQ(changes, 1);
    EXPECT_EQ(field("2")->GetAmount(), Currency::fromZloty(10));
    ASSERT_TRUE(manager->StopEdit());
    // reopened: the formula shows again, and the same amount typed over it is a change
    memo = open("2");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("10"));
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("10,00"));
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(field("2")->Modified());
    EXPECT_EQ(field("2")->GetVisibleText(), QStringLiteral("10,00"));  // still shown on the page
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_Delete);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(field("2")->GetValueText().isEmpty());
    EXPECT_TRUE(field("2")->GetFormula().isEmpty());
    EXPECT_EQ(field("2")->ErrorCode(), TFieldError::None);
}

TEST_F(FieldEditing, TabWalksTheTabOrderPastComputedFieldsAndStopsAfterOnePass)
{
    struct Case {
        const char* from;
        bool backward;
        std::vector<const char*> computed;
        bool tabResult;
        const char* expected;  // "" : the editor closes, the view keeps the focus
    };
    const Case cases[] = {
        {"1", false, {}, false, "2"},
        {"1", false, {"2"}, false, "3"},
        {"1", false, {"2", "3", "4"}, false, "5"},
        {"1", false, {"2"}, true, "2"},
        {"3", true, {"2"}, false, "1"},
        {"7", false, {}, false, "1"},  // wraps to the first
        {"1", false, {"2", "3", "4", "5", "7"}, false, "1"},  // round to itself
        {"1", false, {"1", "2", "3", "4", "5", "7"}, false, ""},
        {"3", true, {"1", "2", "3", "4", "5", "7"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.backward ? " back" : " forward") + " -> " + c.expected);
        for (const char* s : {"1", "2", "3", "4", "5", "7"})
            markComputed(field(s), false);
        for (const char* s : c.computed)
            markComputed(field(s), true);
        manager->TabResult = c.tabResult;
        TEditorMemo* memo = open(c.from);
        ASSERT_NE(memo, nullptr);
        QTest::keyClick(memo, c.backward ? Qt::Key_Backtab : Qt::Key_Tab, c.backward ? Qt::ShiftModifier : Qt::NoModifier);
        if (*c.expected) {
            EXPECT_EQ(edited(), QString::fromLatin1(c.expected));
            EXPECT_TRUE(manager->Editor()->IsFocused());
        } else {
            EXPECT_EQ(manager->Editor(), nullptr);
            EXPECT_TRUE(box->hasFocus());
        }
        manager->StopEdit();
    }
    // an input whose rule ran in the pass (calculated flag alone) is a stop: it holds what was typed
    for (const char* s : {"1", "2", "3", "4", "5", "7"})
        markComputed(field(s), false);
    field("2")->SetCalculated(true);
    QTest::keyClick(open("1"), Qt::Key_Tab);
    EXPECT_EQ(edited(), QStringLiteral("2"));
    manager->StopEdit();
    // a computed field with an error is a stop of its own
    markComputed(field("2"), true);
    field("2")->SetErrorCode(TFieldError::Mismatch);
    manager->TabResult = false;
    QTest::keyClick(open("1"), Qt::Key_Tab);
    EXPECT_EQ(edited(), QStringLiteral("2"));
    EXPECT_EQ(manager->Editor()->Memo()->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
}

TEST_F(FieldEditing, AClickOpensTheFieldOnlyWhenThePressAndReleaseLieWithinTwoPixels)
{
    struct Case {
        QPoint move;
        bool opens;
    };
    for (const Case& c : {Case{{0, 0}, true}, Case{{2, 2}, true}, Case{{3, 0}, false}, Case{{0, -3}, false}}) {
        SCOPED_TRACE(c.move.x() * 10 + c.move.y());
        manager->StopEdit();
        TFormulPanel* panel = nullptr;
        const QPoint at = centreOf("3", panel);
        QTest::mousePress(panel, Qt::LeftButton, {}, at);
        QTest::mouseRelease(panel, Qt::LeftButton, {}, at + c.move);
        EXPECT_EQ(manager->IsEditing(), c.opens);
        if (c.opens) {
            EXPECT_EQ(edited(), QStringLiteral("3"));
            EXPECT_TRUE(manager->Editor()->IsFocused());
            // the memo lies over the box, narrowed by the field's margins
            QRect r;
            panel->ElementRectOf(field("3")->Element(), r);
            EXPECT_TRUE(r.adjusted(0, 0, 0, 1).contains(manager->Editor()->Control()->geometry()));
        }
    }
    // a click on the check box opens it and ticks it at once; a read-only field stays
    manager->StopEdit();
    TFormulField* check = field("6")->ChildCount() ? field("6")->GetChild(0) : field("6");
    TFormulPanel* panel = box->FindPagePanel(check->GetPage());
    QRect r;
    ASSERT_TRUE(panel->ElementRectOf(check->Element(), r));
    QTest::mouseClick(panel, Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(manager->IsEditing());
    EXPECT_TRUE(check->GetChecked());
    EXPECT_EQ(changes, 1);
    manager->OnFieldReadOnlyQuery = [](TFormulEditManager*, const TFormulField*, bool& ReadOnly, bool) { ReadOnly = true; };
    QTest::mouseClick(manager->Editor()->CheckBox(), Qt::LeftButton);
    EXPECT_TRUE(check->GetChecked());
    EXPECT_EQ(changes, 1);
}

TEST_F(FieldEditing, EscClosesTheEditorKeepingTheTypedValueAndTheViewTakesTheFocus)
{
    TEditorMemo* memo = open("1");
    QTest::keyClicks(memo, QStringLiteral("Nowak"));
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_EQ(manager->Editor(), nullptr);
    EXPECT_EQ(field("1")->GetValueText(), QStringLiteral("Nowak"));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(box->hasFocus());
}

// A document that asks before it is changed (a printed return): whatever the trip to the
// question and back did to the caret, "Tak" puts the keys where they were typed (over the
// whole text when it was selected, replacing it), "Nie" keeps the text as it was.
TEST_F(FieldEditing, KeysTypedBeforeTheQuestionOfAPrintedDocumentLandWhereTheyWereTyped)
{
    struct Case {
        const char* name;
        bool yes;
        int caret;  // -1: the whole text selected, as the editor opens
        const char* want;
    };
    for (const Case& c : {Case{"Tak over the selected text", true, -1, "EWA"}, Case{"Tak at the caret", true, 2, "ANEWANA"},
                          Case{"Nie", false, -1, "ANNA"}}) {
        SCOPED_TRACE(c.name);
        manager->StopEdit();
        field("1")->SetValue(QStringLiteral("ANNA"));
        TEditorMemo* memo = open("1");
        ASSERT_TRUE(memo);
        ASSERT_EQ(memo->textCursor().selectedText(), QStringLiteral("ANNA"));
        if (c.caret >= 0) {
            QTextCursor at = memo->textCursor();
            at.setPosition(c.caret);
            memo->setTextCursor(at);
        }
        int asked = 0;
        // the caret as a change notice leaves it, at the end with nothing selected
        askAsPrinted(c.yes, asked, [memo] { memo->moveCursor(QTextCursor::End); });
        QTest::keyClicks(memo, QStringLiteral("EWA"));
        manager->OnReadOnlyQuery = nullptr;
        EXPECT_EQ(asked, c.yes ? 1 : 3);
        EXPECT_EQ(memo->toPlainText(), QString::fromLatin1(c.want));
        QTest::keyClick(memo, Qt::Key_Tab);
        EXPECT_EQ(field("1")->GetValueText(), QString::fromLatin1(c.want));
    }
}

// A paste or a cut changes a printed return's field as a typed key does: the question comes
// first, "Nie" leaves the text whole, "Tak" lets it change; a paste by the mouse asks too.
TEST_F(FieldEditing, PasteAndCutAskBeforeAPrintedDocumentChanges)
{
    struct Case {
        const char* name;
        bool yes;
        std::function<void(TEditorMemo*)> act;
        const char* want;
    };
    const auto keys = [](QKeySequence::StandardKey K) {
        return [K](TEditorMemo* M) {
            const QKeyCombination c = QKeySequence(K)[0];
            QTest::keyClick(M, c.key(), c.keyboardModifiers());
        };
    };
    const auto mousePaste = [](TEditorMemo* M) { QMetaObject::invokeMethod(M, "paste"); };
    for (const Case& c : {Case{"Ctrl+V, Nie", false, keys(QKeySequence::Paste), "ANNA"},
                          Case{"Ctrl+V, Tak", true, keys(QKeySequence::Paste), "EWA"},
                          Case{"Ctrl+X, Nie", false, keys(QKeySequence::Cut), "ANNA"},
                          Case{"Ctrl+X, Tak", true, keys(QKeySequence::Cut), ""},
                          Case{"paste from the menu, Nie", false, mousePaste, "ANNA"},
                          Case{"paste from the menu, Tak", true, mousePaste, "EWA"}}) {
        SCOPED_TRACE(c.name);
        manager->StopEdit();
        QGuiApplication::clipboard()->setText(QStringLiteral("EWA"));
        field("1")->SetValue(QStringLiteral("ANNA"));
        TEditorMemo* memo = open("1");
        ASSERT_TRUE(memo);
        int asked = 0;
        askAsPrinted(c.yes, asked);
        c.act(memo);
        manager->OnReadOnlyQuery = nullptr;
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(memo->toPlainText(), QString::fromLatin1(c.want));
    }
}

// The page keys move the view by eight tenths of the container's height (500 px: 400), not of
// the smaller area inside its frame and scroll bar.
TEST_F(FieldEditing, PageDownAndPageUpMoveEightTenthsOfTheContainersHeight)
{
    box->resize(900, 500);
    box->SetScale(1000);  // the page well over two container heights
    QApplication::processEvents();
    QScrollBar* v = box->verticalScrollBar();
    ASSERT_GE(v->maximum(), 800);
    ASSERT_LT(box->viewport()->height(), 500);
    v->setValue(0);
    QTest::keyClick(box, Qt::Key_PageDown);
    EXPECT_EQ(v->value(), 400);
    QTest::keyClick(box, Qt::Key_PageDown);
    EXPECT_EQ(v->value(), 800);
    QTest::keyClick(box, Qt::Key_PageUp);
    EXPECT_EQ(v->value(), 400);
}

TEST_F(FieldEditing, CtrlDOpensTheCalendarUnlessTheFieldIsReadOnly)
{
    int shown = 0;
    SetDialogRunner([&](QDialog& D) {
        ++shown;
        auto* picker = dynamic_cast<TForm_Calendar*>(&D);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return int(QDialog::Rejected);
        EXPECT_EQ(picker->Calendar->selectedDate(), picker->e_DateEdit->date());
        picker->e_DateEdit->setDate(QDate(2013, 4, 30));
        EXPECT_EQ(picker->Calendar->selectedDate(), QDate(2013, 4, 30));
        return int(QDialog::Accepted);
    });
    TEditorMemo* memo = open("5");
    QTest::keyClick(memo, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("30-04-2013"));
    EXPECT_TRUE(manager->IsModified());
    // the same date again does not count as a change
    manager->Editor()->SetModified(false);
    QTest::keyClick(memo, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(manager->IsModified());
    // a text field gets the date as text; a read-only one refuses the calendar
    memo = open("1");
    QTest::keyClick(memo, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("30-04-2013"));
    manager->OnFieldReadOnlyQuery = [](TFormulEditManager*, const TFormulField*, bool& ReadOnly, bool) { ReadOnly = true; };
    memo = open("5");
    QTest::keyClick(memo, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(shown, 3);
    // amounts take no date
    manager->OnFieldReadOnlyQuery = nullptr;
    QTest::keyClick(open("2"), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(shown, 3);
}

TEST_F(FieldEditing, F2ShowsTheOwnersListAndTheChosenValueFillsTheField)
{
    manager->OnGetFieldSelectList = [](TFormulEditManager*, TFormulField* F, TSelectList& L) {
        if (F->Symbol() != QLatin1String("1"))
            return;
        L.Caption = QStringLiteral("Urzędy");
        L.Items = {QStringLiteral("Pierwszy Urząd Skarbowy=0201"), QStringLiteral("Drugi Urząd Skarbowy=0202"),
                   QStringLiteral("Trzeci Urząd Skarbowy=0203")};
    };
    int shown = 0;
    SetDialogRunner([&](QDialog& D) {
        ++shown;
        auto& list = dynamic_cast<TForm_UniversalListBox&>(D);
        EXPECT_EQ(list.windowTitle(), QStringLiteral("Urzędy"));
        list.e_Szukaj->setText(QStringLiteral("drugi"));
        list.ApplyFilter();
        EXPECT_EQ(list.ListBox->count(), 1);
        list.ListBox->setCurrentRow(0);
        return int(QDialog::Accepted);
    });
    TEditorMemo* memo = open("1");
    QTest::keyClick(memo, Qt::Key_F2);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(field("1")->GetValueText(), QStringLiteral("0202"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("0202"));
    EXPECT_TRUE(manager->IsModified());
    // a field without a list shows nothing
    QTest::keyClick(open("4"), Qt::Key_F2);
    EXPECT_EQ(shown, 1);
}

TEST_F(FieldEditing, AFailedStoreIsToldAndTheEditorKeepsWhatWasTyped)
{
    manager->OnChangeValue = [](TFormulEditManager*) { throw EQelError(QStringLiteral("Obliczenie przerwane.")); };
    TEditorMemo* memo = open("3");
    QTest::keyClicks(memo, QStringLiteral("99"));
    QTest::keyClick(memo, Qt::Key_Tab);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0), QStringLiteral("Obliczenie przerwane."));
    EXPECT_EQ(edited(), QStringLiteral("3"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("99"));
    EXPECT_TRUE(manager->IsModified());
    // an amount beyond what the field can hold is refused the same way
    manager->OnChangeValue = nullptr;
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("9^99"));
    EXPECT_FALSE(manager->StopEdit());
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("9^99"));
}

TEST_F(FieldEditing, CoreCodeEndsTheOpenEditorThroughTheHook)
{
    InitFieldEditing();
    TEditorMemo* memo = open("1");
    QTest::keyClicks(memo, QStringLiteral("Zapisane"));
    StopEditOn(doc);
    EXPECT_EQ(manager->Editor(), nullptr);
    EXPECT_EQ(field("1")->GetValueText(), QStringLiteral("Zapisane"));
    TFormulData other;
    StopEditOn(&other);  // no manager: nothing
    SetStopEditHook({});
}

TEST_F(FieldEditing, ZoomPlacesTheOpenEditorOverTheBoxAgain)
{
    TEditorMemo* memo = open("2");
    TFormulPanel* panel = box->FindPagePanel(1);
    const int before = memo->width();
    box->SetScale(200);
    QApplication::processEvents();
    QRect r;
    panel->ElementRectOf(field("2")->Element(), r);
    EXPECT_GT(memo->width(), before * 3 / 2);
    EXPECT_TRUE(r.adjusted(0, 0, 0, 1).contains(memo->geometry()));
}

// The page of check boxes in boxes side by side and of an identifier with its strike-out squares.
class FieldEditingCheckBoxes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(panel); }
    TEditingPage page{QStringLiteral("pages/checkboxes.def")};
    TFormulData* doc = page.Doc.get();
    TFormulEditManager* manager = page.Manager.get();
    TFormulPanel* panel = page.Box->FindPagePanel(1);
};

// A click ticks a check box only on its own square or on its caption beside it; anywhere else
// in its field's box it gives the field the keyboard and changes nothing, and it never opens a
// field of another box (the boxes of 7 and 8 lie three pixels apart). In the box of an
// identifier the strike-out squares over "NIP" and "PESEL" strike only on their squares, and
// any click in the box opens the identifier: the number typed then lands in it.
TEST_F(FieldEditingCheckBoxes, AClickTicksOnlyOnTheSquareOrItsCaptionAndOpensOnlyTheBoxsOwnField)
{
    const auto check = [this](const char* Symbol, int Sub) {
        return doc->FindField(QString::fromLatin1(Symbol), QString::number(Sub));
    };
    const auto square = [&](const char* Symbol, int Sub) {
        QRect r;
        EXPECT_TRUE(panel->ElementRectOf(check(Symbol, Sub)->Element(), r));
        return r;
    };
    const QRect box7 = panel->Elements().BoxAround(square("7", 1));
    const QRect box6 = panel->Elements().BoxAround(square("6", 1));
    const QRect box1 = panel->Elements().BoxAround(square("201", 1));
    ASSERT_FALSE(box7.isNull());
    ASSERT_FALSE(box6.isNull());
    ASSERT_FALSE(box1.isNull());
    const QRect nip = square("201", 1);
    const QRect pesel = square("202", 1);
    const int row7 = square("7", 1).center().y();
    struct Case {
        const char* name;
        QPoint at;
        const char* opens;  // "-": nothing
        bool ticks;
    };
    const Case cases[] = {
        {"7's square", square("7", 1).center(), "7\\1", true},
        {"7's caption beside its square", {square("7", 1).right() + square("7", 1).width(), row7}, "7\\1", true},
        {"the far end of 6\\2's long caption", {square("6", 2).right() + 300, square("6", 2).center().y()}, "6\\2", true},
        {"the empty right part of 7's box", {box7.right() - 5, row7}, "7\\1", false},
        {"the last column of 7's box, 8's square 9 pixels away", {box7.right(), row7}, "7\\1", false},
        {"7's label, the box's top left corner", {box7.left() + 4, box7.top() + 4}, "7\\1", false},
        {"the bottom right corner of 7's box", {box7.right() - 2, box7.bottom() - 2}, "7\\1", false},
        {"the gap between the boxes of 7 and 8", {box7.right() + 2, row7}, "-", false},
        {"6's box below the captions", {box6.right() - 5, box6.bottom() - 3}, "6\\2", false},
        {"the square over \"NIP\"", nip.center(), "1\\", true},
        {"the square over \"PESEL\"", pesel.center(), "1\\", true},
        {"under \"NIP\", just below its square", {nip.center().x(), nip.bottom() + 3}, "1\\", false},
        {"under \"NIP\", farther down", {nip.center().x(), nip.bottom() + 30}, "1\\", false},
        {"under \"PESEL\"", {pesel.center().x(), pesel.bottom() + 10}, "1\\", false},
        {"the words \"/ numer\" beside the square over \"NIP\"", {nip.right() + 12, nip.center().y()}, "1\\", false},
        {"the box's top right corner", {box1.right() - 3, box1.top() + 3}, "1\\", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->StopEdit();
        const std::vector<TFormulField*> boxes = {check("6", 1), check("6", 2), check("7", 1), check("8", 1),
                                                  check("201", 1), check("202", 1)};
        for (TFormulField* f : boxes)
            f->SetValue(false);
        doc->FindField(QStringLiteral("1"), QString())->SetValue(QString());
        QTest::mouseClick(panel, Qt::LeftButton, {}, c.at);
        TFormulField* edited = manager->GetEditedField();
        EXPECT_EQ(edited ? edited->Symbol() + QLatin1Char('\\') + edited->SubSymbol() : QStringLiteral("-"),
                  QString::fromLatin1(c.opens));
        int ticked = 0;
        for (TFormulField* f : boxes)
            ticked += f->GetChecked() ? 1 : 0;
        EXPECT_EQ(ticked, c.ticks ? 1 : 0);
        if (c.ticks && edited && edited->DataType() == fdt_CheckBox)
            EXPECT_TRUE(edited->GetChecked());
        if (edited && edited->Symbol() == QStringLiteral("1")) {
            // the number typed after the click is the identifier's
            ASSERT_TRUE(QApplication::focusWidget());
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("80051412351"));
            manager->StopEdit();
            EXPECT_EQ(doc->FindField(QStringLiteral("1"), QString())->GetValueText(), QStringLiteral("80051412351"));
        }
    }
}

// A click on the word "NIP" or "PESEL" of an identifier's box strikes the word out with the
// square drawn over it and gives the identifier the keyboard: the number typed next lands in
// it whole. A number the struck word names takes the strike back (a person who clicks "PESEL"
// to type the PESEL under it); the other word, and a number of neither kind, leave it struck.
// A printed return answered "Nie" strikes nothing, and the number still has the keyboard.
TEST_F(FieldEditingCheckBoxes, AClickOnAStruckWordGivesTheKeyboardToTheNumberItNames)
{
    TFormulField* number = doc->FindField(QStringLiteral("1"), QString());
    TFormulField* nip = doc->FindField(QStringLiteral("201"), QStringLiteral("1"));
    TFormulField* pesel = doc->FindField(QStringLiteral("202"), QStringLiteral("1"));
    ASSERT_TRUE(number && nip && pesel);
    const auto click = [&](TFormulField* Square) {
        QRect r;
        ASSERT_TRUE(panel->ElementRectOf(Square->Element(), r));
        QTest::mouseClick(panel, Qt::LeftButton, {}, r.center());
    };
    bool printed = false;
    manager->OnReadOnlyQuery = [&printed](TFormulEditManager*, bool& ReadOnly) { ReadOnly = printed; };
    struct Case {
        const char* name;
        std::vector<TFormulField*> clicks;  // the words clicked, in order
        const char* typed;                  // then typed, and the editor closed
        bool nipStruck, peselStruck;
        bool printedNo = false;             // a printed return answered "Nie"
        bool struckBefore = false;          // "PESEL" struck before the clicks
    };
    const Case cases[] = {
        {"\"NIP\", a PESEL", {nip}, "80051412351", true, false},
        {"\"PESEL\", a PESEL", {pesel}, "80051412351", false, false},
        {"\"NIP\", a NIP with dashes", {nip}, "123-456-32-18", false, false},
        {"\"PESEL\", a NIP", {pesel}, "1234563218", false, true},
        {"\"PESEL\", a number of neither kind", {pesel}, "12345", false, true},
        {"\"NIP\", nothing typed", {nip}, "", true, false},
        {"\"NIP\", then \"PESEL\", a PESEL", {nip, pesel}, "80051412351", true, false},
        {"\"PESEL\" struck before, clicked again, a PESEL", {pesel}, "80051412351", false, false, false, true},
        {"\"NIP\" of a printed return answered \"Nie\", a PESEL", {nip}, "80051412351", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printed = false;
        manager->StopEdit();
        nip->SetValue(false);
        pesel->SetValue(c.struckBefore);
        number->SetValue(QString());
        printed = c.printedNo;
        for (TFormulField* word : c.clicks)
            click(word);
        ASSERT_EQ(manager->GetEditedField(), number);
        ASSERT_EQ(QApplication::focusWidget(), manager->Editor()->Memo());
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        printed = false;
        manager->StopEdit();
        EXPECT_EQ(number->GetValueText(), QString::fromLatin1(c.printedNo ? "" : c.typed));
        EXPECT_EQ(nip->GetChecked(), c.nipStruck);
        EXPECT_EQ(pesel->GetChecked(), c.peselStruck);
    }
}

TEST(FieldEditingPickList, SearchIgnoresCaseAndPunctuationAndAnswersFullListPositions)
{
    EXPECT_EQ(PickListSearchKey(QStringLiteral("a.b")), PickListSearchKey(QStringLiteral("A B")));
    EXPECT_EQ(PickListSearchKey(QStringLiteral("\"x\",/`y")), QStringLiteral("XY"));
    TForm_UniversalListBox box;
    box.SetList({QStringLiteral("A B"), QStringLiteral("cd"), QStringLiteral("ab"), QStringLiteral("Ab.c")});
    box.e_Szukaj->setText(QStringLiteral("a.b"));
    box.ApplyFilter();
    ASSERT_EQ(box.ListBox->count(), 3);
    box.ListBox->setCurrentRow(1);
    EXPECT_EQ(box.SelectedPosition(), 2);
    EXPECT_EQ(box.SelectedText(), QStringLiteral("ab"));
    box.e_Szukaj->setText(QStringLiteral("zz"));
    box.ApplyFilter();
    EXPECT_EQ(box.ListBox->count(), 0);
    EXPECT_EQ(box.SelectedPosition(), -1);
    // Enter with nothing to choose gives -1
    SetDialogRunner([](QDialog& D) {
        auto& l = dynamic_cast<TForm_UniversalListBox&>(D);
        l.e_Szukaj->setText(QStringLiteral("zz"));
        l.ApplyFilter();
        QTest::keyClick(l.e_Szukaj, Qt::Key_Return);
        return l.result();
    });
    EXPECT_EQ(SelectFromList(QStringLiteral("x"), {QStringLiteral("a")}), -1);
    EXPECT_EQ(SelectFromList(QStringLiteral("x"), {}), -1);
    SetDialogRunner({});
}

TEST(FieldEditingPickList, PopupsStayOnTheWorkArea)
{
    const QRect area(0, 0, 1000, 800);
    const QSize size(444, 319);
    struct Case {
        QPoint anchor;
        QPoint expected;
    };
    const Case below[] = {
        {{100, 100}, {100, 100}},
        {{100, 600}, {100, 600 - 20 - 319}},  // opens above the control
        {{800, 100}, {1000 - 444, 100}},      // moved left
    };
    for (const Case& c : below) {
        EXPECT_EQ(PickListBelowPosition(c.anchor, 20, size, area), c.expected);
        EXPECT_EQ(DatePickerPosition(c.anchor, 20, size, area), c.expected);
    }
    EXPECT_EQ(PickListMousePosition({500, 700}, {-50, -10}, size, area), QPoint(450, 700 - 319));
    EXPECT_EQ(PickListMousePosition({10, 10}, {-50, -10}, size, area), QPoint(0, 0));
}

// After a dialog the keyboard is where it was, whatever the dialog did with the focus.
TEST(FieldEditingDialogs, TheKeyboardComesBackAfterADialog)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    const TDialogRunner old = SetDialogRunner([](QDialog& D) {
        auto* inside = new QLineEdit(&D);
        D.show();
        D.activateWindow();
        inside->setFocus();
        QApplication::processEvents();
        D.hide();
        return int(QDialog::Accepted);
    });
    QDialog dialog(&window);
    RunDialog(dialog);
    SetDialogRunner(old);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

// The calendar writes dates in the order the field shows them.
TEST(FieldEditingCalendar, ThePickerFollowsTheFieldsDateFormat)
{
    const std::pair<const char*, const char*> cases[] = {
        {"dd-mm-yyyy", "dd-MM-yyyy"}, {"yyyy/mm/dd", "yyyy-MM-dd"}, {"d.m.yy", "d.M.yy"},
        {"DD-MM-YYYY hh:nn", "dd-MM-yyyy"}, {"", "dd-MM-yyyy"}, {"mm", "dd-MM-yyyy"},
    };
    for (const auto& [field, picker] : cases)
        EXPECT_EQ(DatePickerFormat(QString::fromLatin1(field)), QString::fromLatin1(picker)) << field;
}

TEST(FieldEditingAppMessages, HandlersSeeTheirKindsOfEventInOrderAndADestroyedOneIsNeverCalled)
{
    QWidget target;
    std::vector<int> calls;
    auto first = std::make_unique<QObject>();
    QObject second;
    const auto other = QEvent::Type(QEvent::User + 1);
    AddAppMessageHandler(first.get(), {QEvent::User}, [&](QObject* R, QEvent*, bool&) {
        if (R == &target)
            calls.push_back(1);
    });
    AddAppMessageHandler(first.get(), {QEvent::User}, [&](QObject*, QEvent*, bool&) { calls.push_back(99); });  // ignored
    AddAppMessageHandler(&second, {QEvent::User, other}, [&](QObject* R, QEvent* E, bool& Handled) {
        if (R == &target) {
            calls.push_back(E->type() == other ? 3 : 2);
            Handled = true;
        }
    });
    QEvent e(QEvent::User);
    QEvent o(other);
    QEvent none(QEvent::Type(QEvent::User + 2));
    QCoreApplication::sendEvent(&target, &e);
    QCoreApplication::sendEvent(&target, &o);  // the first does not take it
    QCoreApplication::sendEvent(&target, &none);  // no one takes it
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    first.reset();
    calls.clear();
    QCoreApplication::sendEvent(&target, &e);
    EXPECT_EQ(calls, (std::vector<int>{2}));
    RemoveAppMessageHandler(&second);
    calls.clear();
    QCoreApplication::sendEvent(&target, &e);
    QCoreApplication::sendEvent(&target, &o);
    EXPECT_TRUE(calls.empty());
}

TEST_F(FieldEditing, TheFieldToolbarLiesUnderTheEditorAndItsButtonsReachTheOwner)
{
    manager->OnGetToolbarbuttons = [](TFormulEditManager*, TFormulField* F, TToolbarButtons& B) {
        if (F->Symbol() == QLatin1String("5"))
            B = ToolbarButton(tb_Help) | ToolbarButton(tb_Calendar);
    };
    int helps = 0, calendars = 0;
    manager->OnFieldHelpExec = [&](TFormulEditManager*, TFormulField* F, bool&) {
        ++helps;
        EXPECT_EQ(F, field("5"));
    };
    SetDialogRunner([&](QDialog&) {
        ++calendars;
        return int(QDialog::Rejected);
    });
    TEditorMemo* memo = open("5");
    TFrame_FieldToolbar* bar = manager->Editor()->Toolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->size(), QSize(30, 18));
    EXPECT_EQ(bar->pos(), QPoint(memo->x(), memo->y() + memo->height() + 1));
    QTest::mouseClick(bar->Button(tb_Calendar), Qt::LeftButton);
    QTest::mouseClick(bar->Button(tb_Help), Qt::LeftButton);
    EXPECT_EQ(calendars, 1);
    EXPECT_EQ(helps, 1);
    EXPECT_TRUE(manager->ExecFieldHelp());
    EXPECT_EQ(helps, 2);
    EXPECT_FALSE(bar->Button(tb_Note)->isVisible());
    // a field without buttons has no toolbar
    open("2");
    EXPECT_EQ(manager->Editor()->Toolbar(), nullptr);
    EXPECT_FALSE(manager->ExecFieldHelp());
}
