// A PIT-37 typed on its pages in a real document window: clicks open editors, Tab walks
// past computed positions, Enter stores, Esc closes, Ctrl+D and F2 go through scripted
// dialogs, and what the page shows and the document holds equals what the same entries
// give through the document API.

#include "PageViewTestSupport.h"
#include "pages/editing/CalcMark.h"
#include "TestSupport.h"

#include "base/QelUtils.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/DatePicker.h"
#include "pages/editing/FieldEditing.h"
#include "pages/editing/FormulEditor.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/FormulScrollBox.h"
#include "shell/app/FormWindow.h"
#include "shell/app/MainForm.h"
#include "sets/FormulUtils.h"
#include "shell/frame/FormulWindowFrame.h"
#include "base/gui/UniversalListBox.h"
#include "taxforms/RegisterUnits.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString valueOf(TFormulData* D, const char* Symbol)
{
    TFormulField* f = D->FindField(QString::fromLatin1(Symbol));
    return f ? f->GetValueText() : QStringLiteral("(none)");
}


} // namespace

TEST(FieldEditingWindow, APit37TypedOnItsPagesEqualsTheSameEntriesMadeThroughTheDocument)
{
    RegisterAllTaxUnits();
    InitFieldEditing();
    TOpenedPit37Set opened;
    TForm_FormWindow* window = opened.Window;
    ASSERT_NE(window, nullptr);
    TFrame_FormulWindow* frame = window->FormulWindowFrame();
    TFormulData* doc = frame->CurrentData;
    TFormulScrollBox* view = frame->CurrentView;
    TFormulEditManager* manager = frame->CurrentEditManager;
    ASSERT_TRUE(doc && view && manager);
    ASSERT_EQ(TFormulEditManagerList::FindByFormulData(doc), manager);
    view->setFocus();

    // an expression into 37, plain amounts into 38 and 40
    ClickField(view, doc, "37");
    ASSERT_TRUE(manager->IsEditing());
    TEditorMemo* memo = manager->Editor()->Memo();
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("40000+5000.5"));
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(valueOf(doc, "37"), QStringLiteral("45000,50"));
    EXPECT_TRUE(manager->IsEditing());
    // Tab opens the cost editor of 38, the next position typed, at its amount, which goes to 438
    QTest::keyClick(memo, Qt::Key_Tab);
    ASSERT_TRUE(manager->GetEditedField());
    EXPECT_EQ(manager->GetEditedField(), doc->FindField(QStringLiteral("38")));
    QLineEdit* costs = manager->Editor()->Control()->findChild<QLineEdit*>(QStringLiteral("e_KosztySP"));
    ASSERT_TRUE(costs);
    QTest::keyClicks(costs, QStringLiteral("1335"));
    QTest::keyClick(costs, Qt::Key_Escape);
    EXPECT_EQ(manager->Editor(), nullptr);
    EXPECT_EQ(valueOf(doc, "438"), QStringLiteral("1 335,00"));
    EXPECT_EQ(valueOf(doc, "38"), QStringLiteral("1335,00"));
    EXPECT_TRUE(view->hasFocus());

    // Tab passes the positions the calculation filled in
    ClickField(view, doc, "42");
    ASSERT_TRUE(manager->IsEditing());
    TFormulField* expected = doc->FindField(QStringLiteral("42"));
    int passed = 0;
    while ((expected = manager->NextTabField(expected, false, false)) && SetByCalculation(expected) && !expected->HasError())
        ++passed;
    ASSERT_TRUE(expected);
    EXPECT_GT(passed, 0);
    QTest::keyClick(manager->Editor()->Memo(), Qt::Key_Tab);
    ASSERT_TRUE(manager->GetEditedField());
    EXPECT_EQ(manager->GetEditedField(), expected);
    EXPECT_TRUE(manager->Editor()->IsFocused());
    QTest::keyClick(manager->Editor()->Control(), Qt::Key_Escape);
    EXPECT_EQ(manager->Editor(), nullptr);
    EXPECT_TRUE(view->hasFocus());

    // F2 with the owner's list and Ctrl+D through scripted dialogs
    manager->OnGetFieldSelectList = [](TFormulEditManager*, TFormulField* F, TSelectList& L) {
        if (F->Symbol() == QLatin1String("9"))
            L.Items = {QStringLiteral("Urząd A=0201"), QStringLiteral("Urząd B=0202")};
    };
    int dialogs = 0;
    SetDialogRunner([&](QDialog& D) {
        ++dialogs;
        if (auto* list = dynamic_cast<TForm_UniversalListBox*>(&D)) {
            list->ListBox->setCurrentRow(1);
            return int(QDialog::Accepted);
        }
        if (auto* picker = dynamic_cast<TForm_Calendar*>(&D)) {
            picker->e_DateEdit->setDate(QDate(2013, 4, 15));
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
    ClickField(view, doc, "9");
    ASSERT_TRUE(manager->IsEditing());
    QTest::keyClick(manager->Editor()->Memo(), Qt::Key_F2);
    EXPECT_EQ(valueOf(doc, "9"), QStringLiteral("0202"));
    EXPECT_EQ(manager->Editor()->Memo()->toPlainText(), QStringLiteral("0202"));
    ClickField(view, doc, "13");
    ASSERT_EQ(manager->GetEditedField()->Symbol(), QStringLiteral("13"));
    QTest::keyClick(manager->Editor()->Memo(), Qt::Key_D, Qt::ControlModifier);
    const double born = double(QDate(1899, 12, 30).daysTo(QDate(2013, 4, 15)));
    EXPECT_EQ(doc->FindField(QStringLiteral("13"))->GetDate(), born);
    EXPECT_EQ(manager->Editor()->Memo()->toPlainText(), valueOf(doc, "13"));
    EXPECT_EQ(dialogs, 2);
    QTest::keyClick(manager->Editor()->Memo(), Qt::Key_Escape);
    SetDialogRunner({});

    // the same entries through the document API
    TFrame_FormulWindow reference;
    TFormulData* ref = OpenReferenceSet(reference, opened.SetFile);
    ASSERT_TRUE(ref);
    ref->FindField(QStringLiteral("37"))->SetAmount(Currency::fromUnits(450005000));
    ref->FindField(QStringLiteral("438"))->SetAmount(Currency::fromZloty(1335));
    ref->FindField(QStringLiteral("9"))->SetValue(QStringLiteral("0202"));
    ref->FindField(QStringLiteral("13"))->SetDate(born);
    reference.CalcManager().Recalculate(nullptr, {.Full = true});
    EXPECT_GT(ExpectSameValues(doc, ref), 3);

    // the page shows the computed positions the document holds
    TFormulPanel* page2 = view->FindPagePanel(2);
    view->ScrollToPage(2);
    QApplication::processEvents();
    EXPECT_GT(ExpectPageShowsComputed(page2), 1);
    // the expression typed over the same amount still shows the amount in its box
    auto* l37 = dynamic_cast<TFormulFieldLabel*>(page2->Elements().FindByKey(QStringLiteral("37")));
    ASSERT_TRUE(l37 && l37->LabelControl());
    EXPECT_EQ(l37->LabelControl()->Caption(), doc->FindField(QStringLiteral("37"))->GetShownText());
    EXPECT_FALSE(l37->LabelControl()->Caption().isEmpty());
    EXPECT_FALSE(doc->FindField(QStringLiteral("39"))->GetVisibleText().isEmpty());

    // an open editor on the page, for a look at it
    ClickField(view, doc, "38");
    QApplication::processEvents();
    if (const QString keep = qEnvironmentVariable("TAVO_SHOT_DIR"); !keep.isEmpty())
        window->grab().save(keep + QStringLiteral("/editor_open.png"));

}
