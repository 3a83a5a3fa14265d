// The employment-cost frame in a real document window on the PIT-37 set: a click on position
// 38 opens it, the cost and the boxes go into the sub-field they choose, Tab leaves the frame
// for the next field, and the document equals the same sub-field typed through the document.
// The frames follow the page's zoom, seen whole in the view however large the zoom or small
// the window, and every frame of the forms opens with its text selected.

#include "PageViewTestSupport.h"
#include "TestSupport.h"

#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "pages/editing/FieldEditing.h"
#include "pages/editing/FormulEditor.h"
#include "pages/fieldframes/AutoField.h"
#include "pages/fieldframes/CostFrames.h"
#include "pages/fieldframes/FrameFit.h"
#include "pages/view/FormulElements.h"
#include "pages/view/FormulPanel.h"
#include "pages/view/FormulScrollBox.h"
#include "shell/app/FormWindow.h"
#include "shell/app/MainForm.h"
#include "shell/frame/FormulWindowFrame.h"
#include "taxforms/RegisterUnits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

QString valueOf(TFormulData* D, int N)
{
    TFormulField* f = D->FindField(QString::number(N));
    return f ? f->GetValueText() : QStringLiteral("(none)");
}

// The attachment of Main whose form's symbol begins with Form, or nullptr.
TFormulData* attachmentOf(TFormulData* Main, const char* Form)
{
    for (int i = 0; i < Main->SubDataCount(); ++i)
        if (Main->GetSubData(i)->FormSymbol.startsWith(QLatin1String(Form)))
            return Main->GetSubData(i);
    return nullptr;
}

// A couple's PIT-37 set with its PIT/O and PIT/D open in a document window.
struct TJointSetWindow {
    bool Units = (RegisterAllTaxUnits(), InitFieldEditing(), true);
    ScriptedUi Ui;
    TOpenedPit37Set Opened{QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt")};
    TFrame_FormulWindow* Window = frameOf(Opened);
    TFormulData* Pit37 = Window ? Window->CurrentData : nullptr;
    TFormulData* Pito = Pit37 ? attachmentOf(Pit37, "PITO") : nullptr;
};

// Where the frame lies outside the page view it is seen in; empty when it lies wholly inside.
std::string outOfView(const TFormulScrollBox* View, const QWidget* Frame)
{
    const QRect shown = View->viewport()->rect();
    const QRect at(Frame->mapTo(View->viewport(), QPoint(0, 0)), Frame->size());
    if (shown.contains(at))
        return {};
    return QStringLiteral("the frame at %1,%2 %3x%4 out of the view's %5x%6")
        .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height()).arg(shown.width()).arg(shown.height())
        .toStdString();
}

// outOfView once the view's deferred work is done (the frame fitted again after a resize, then
// scrolled into the view): waited for as the event loop brings it, up to ten seconds.
std::string outOfViewSettled(const TFormulScrollBox* View, const QPointer<TFrame_FormulField>& Frame,
                             const std::function<bool()>& Also = [] { return true; })
{
    (void)QTest::qWaitFor([&] { return !Frame || (outOfView(View, Frame).empty() && Also()); }, 10000);
    return Frame ? outOfView(View, Frame) : "the frame closed";
}

void shot(QWidget* W, const char* Name)
{
    if (const QString keep = qEnvironmentVariable("TAVO_SHOT_DIR"); !keep.isEmpty())
        W->grab().save(keep + QLatin1Char('/') + QString::fromLatin1(Name));
}

} // namespace

TEST(FieldFramesWindow, EmploymentCostsTypedInTheFrameEqualTheSubFieldTypedDirectly)
{
    RegisterAllTaxUnits();
    InitFieldEditing();
    ScriptedUi ui;
    TOpenedPit37Set opened;
    TForm_FormWindow* window = opened.Window;
    ASSERT_NE(window, nullptr);
    TFrame_FormulWindow* frameWindow = window->FormulWindowFrame();
    TFormulData* doc = frameWindow->CurrentData;
    TFormulScrollBox* view = frameWindow->CurrentView;
    TFormulEditManager* manager = frameWindow->CurrentEditManager;
    ASSERT_TRUE(doc && view && manager);
    view->setFocus();

    ClickField(view, doc, "38");
    QApplication::processEvents();
    ASSERT_TRUE(manager->Editor());
    QPointer<TFrame_KosztySPField> frame = dynamic_cast<TFrame_KosztySPField*>(manager->Editor()->Control());
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->l_Caption->text().startsWith(QStringLiteral("Podpola do poz.38. Koszty uzyskania")));
    EXPECT_TRUE(frame->l_Caption->text().contains(QStringLiteral("podatnika")));
    EXPECT_TRUE(frame->e_KosztySP->hasFocus());
    EXPECT_FALSE(frame->e_KosztBiletow->isEnabled());
    QTest::keyClicks(frame->e_KosztySP, QStringLiteral("2000"));
    QTest::mouseClick(frame->c_WieleSP, Qt::LeftButton);
    EXPECT_EQ(valueOf(doc, 439), QStringLiteral("2 000,00"));
    EXPECT_TRUE(valueOf(doc, 438).isEmpty());
    // commuting moves the amount on and opens the tickets; the allowance excludes it, and says so
    QTest::mouseClick(frame->c_Dojazd, Qt::LeftButton);
    EXPECT_EQ(valueOf(doc, 441), QStringLiteral("2 000,00"));
    EXPECT_TRUE(valueOf(doc, 439).isEmpty());
    EXPECT_TRUE(frame->e_KosztBiletow->isEnabled());
    shot(window, "issue-23-koszty-sp.png");
    QTest::mouseClick(frame->c_Dodatek, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("Informacja..."));
    EXPECT_TRUE(ui->shown[0].text.startsWith(QStringLiteral("Ponieważ był wypłacany dodatek za rozłąkę")));
    EXPECT_FALSE(frame->c_Dojazd->isChecked());
    EXPECT_FALSE(frame->e_KosztBiletow->isEnabled());
    EXPECT_EQ(valueOf(doc, 439), QStringLiteral("2 000,00"));

    // Tab on the last edit leaves the frame for the field the page's Tab walk reaches
    frame->e_KosztyBezLim->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(frame->e_KosztyBezLim, Qt::Key_Tab);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(frame);
    ASSERT_TRUE(manager->GetEditedField());
    // 39 (income) and 40 (loss) are computed and passed over; 41, the advance, is the next entry
    EXPECT_EQ(manager->GetEditedField()->Symbol(), QStringLiteral("41"));
    EXPECT_TRUE(manager->Editor()->IsFocused());
    EXPECT_TRUE(manager->Tabs);
    for (int n : {438, 440, 441, 442, 443})
        EXPECT_TRUE(valueOf(doc, n).isEmpty()) << n;
    EXPECT_EQ(valueOf(doc, 439), QStringLiteral("2 000,00"));
    QTest::keyClick(manager->Editor()->Control(), Qt::Key_Escape);

    // the same sub-field through the document
    TFrame_FormulWindow reference;
    TFormulData* ref = OpenReferenceSet(reference, opened.SetFile);
    ASSERT_TRUE(ref);
    ref->FindField(QStringLiteral("439"))->SetAmount(Currency::fromZloty(2000));
    reference.CalcManager().Recalculate(nullptr, {.Full = true});
    EXPECT_GT(ExpectSameValues(doc, ref), 3);
    EXPECT_EQ(valueOf(doc, 38), valueOf(ref, 38));
    EXPECT_FALSE(valueOf(doc, 38).isEmpty());
    // and the page shows them
    EXPECT_GT(ExpectPageShowsComputed(view->FindPagePanel(doc->FindField(QStringLiteral("38"))->GetPage())), 1);

    // a position with sub-fields and no frame of its own gets the generated editor
    ClickField(view, doc, "91");
    QApplication::processEvents();
    ASSERT_TRUE(manager->Editor());
    QPointer<TFrame_AutoField> generated = dynamic_cast<TFrame_AutoField*>(manager->Editor()->Control());
    ASSERT_TRUE(generated);
    EXPECT_TRUE(generated->findChild<QLineEdit*>(QStringLiteral("S_291")));
    shot(window, "issue-23-auto-pit37.png");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(generated);

    // the activity-cost frame of position 46, for a look and a row with a raised limit
    ClickField(view, doc, "46");
    QApplication::processEvents();
    ASSERT_TRUE(manager->Editor());
    QPointer<TFrame_KosztyDzialOsobField> activity =
        dynamic_cast<TFrame_KosztyDzialOsobField*>(manager->Editor()->Control());
    ASSERT_TRUE(activity);
    activity->e_Koszty_pkt7->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(activity->e_Koszty_pkt7, QStringLiteral("300"));
    QTest::mouseClick(activity->c_wiele_pkt7, Qt::LeftButton);
    EXPECT_EQ(valueOf(doc, 449), QStringLiteral("300,00"));
    EXPECT_TRUE(valueOf(doc, 448).isEmpty());
    shot(window, "issue-23-koszty-dzial.png");
    ASSERT_TRUE(activity->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(activity);
    EXPECT_EQ(manager->Editor(), nullptr);
}

// A cost position whose sub-fields hold two amounts (the README's PIT-37: 38a and 38c) opens
// in the generic sub-field editor, which shows each amount under its own caption; a correction
// changes only the sub-field corrected, and 38 stays the sum as the limits cap it. Once one
// amount is left the cost frame shows it again, and its correction keeps the others empty.
TEST(FieldFramesWindow, ACostPositionWithTwoAmountsShowsEachAndACorrectionKeepsTheOther)
{
    RegisterAllTaxUnits();
    InitFieldEditing();
    ScriptedUi ui;
    TOpenedPit37Set opened(QStringLiteral("pages/pit37_two_costs.txt"));
    TFrame_FormulWindow* window = frameOf(opened);
    ASSERT_TRUE(window);
    TFormulData* doc = window->CurrentData;
    TFormulScrollBox* view = window->CurrentView;
    TFormulEditManager* manager = window->CurrentEditManager;
    ASSERT_TRUE(doc && view && manager);
    view->setFocus();
    window->CalcManager().Recalculate(nullptr, {.Full = true});
    const auto amounts = [&] {
        QStringList out;
        for (int n : {438, 439, 440, 441, 38})
            out << valueOf(doc, n);
        return out.join(QLatin1Char('|')).toStdString();
    };
    ASSERT_EQ(amounts(), "1335||1668,72||2 502,56");
    const auto openAt38 = [&]() -> QWidget* {
        ClickField(view, doc, "38");
        QApplication::processEvents();
        return manager->Editor() ? manager->Editor()->Control() : nullptr;
    };
    // (the sub-field corrected, what its edit shows, typed, the amounts after it)
    const struct {
        const char* Edit;
        const char* Shown;
        const char* Typed;
        const char* After;
    } corrections[] = {
        {"S_440", "1668,72", "1000", "1335||1 000,00||2 335,00"},
        {"S_438", "1335", "800", "800,00||1 000,00||1 800,00"},
        {"S_440", "1000", "", "800,00||||800,00"},
    };
    for (const auto& c : corrections) {
        QPointer<QWidget> frame = openAt38();
        ASSERT_TRUE(dynamic_cast<TFrame_AutoField*>(frame.data())) << c.Edit;
        for (const char* other : {"S_438", "S_440"})
            ASSERT_TRUE(frame->findChild<QLineEdit*>(QString::fromLatin1(other))) << other;
        auto* edit = frame->findChild<QLineEdit*>(QString::fromLatin1(c.Edit));
        EXPECT_EQ(edit->text().toStdString(), c.Shown) << c.Edit;
        if (c.Edit == corrections[0].Edit)
            shot(window, "two-costs-frame.png");
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromLatin1(c.Typed));
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(manager->Editor(), nullptr);
        EXPECT_EQ(amounts(), c.After) << c.Edit << " " << c.Typed;
    }
    // one amount left: the cost frame shows it with its boxes, a correction keeps it in 38a
    QPointer<TFrame_KosztySPField> costs = dynamic_cast<TFrame_KosztySPField*>(openAt38());
    ASSERT_TRUE(costs);
    EXPECT_EQ(costs->e_KosztySP->text().toStdString(), "800");
    EXPECT_FALSE(costs->c_WieleSP->isChecked() || costs->c_Dojazd->isChecked());
    costs->e_KosztySP->selectAll();
    QTest::keyClicks(costs->e_KosztySP, QStringLiteral("900"));
    QTest::keyClick(costs->e_KosztySP, Qt::Key_Tab);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(amounts(), "900,00||||900,00");
    EXPECT_TRUE(ui->shown.empty()) << ui->shown.front().text.toStdString();
}

// The frames' fonts follow the page's zoom, from the smallest of the scale list to the
// largest the settings take: at each, the frames of 38, 91 and 108 of PIT-37 and of 35 of
// PIT/O show every text whole, no control covers another's text and the frame stays on its
// page.
TEST(FieldFramesWindow, FramesShowEveryTextWholeAtEveryZoom)
{
    TJointSetWindow joint;
    ASSERT_TRUE(joint.Window && joint.Pito);
    TFrame_FormulWindow* window = joint.Window;
    TFormulData* pit37 = joint.Pit37;
    TFormulData* pito = joint.Pito;
    const struct {
        TFormulData* Doc;
        const char* Field;
    } frames[] = {{pit37, "38"}, {pit37, "91"}, {pit37, "108"}, {pito, "35"}};
    for (const double zoom : {30.0, 100.0, 200.0, 400.0, 1000.0})
        for (const auto& f : frames) {
            const std::string where = std::string(f.Field) + " at " + std::to_string(int(zoom)) + " %";
            ASSERT_TRUE(window->SelectDocumentTab(f.Doc)) << where;
            TFormulScrollBox* view = window->CurrentView;
            view->SetScale(zoom);
            QApplication::processEvents();
            ClickField(view, f.Doc, f.Field);
            QApplication::processEvents();
            TFormulEditManager* manager = window->CurrentEditManager;
            ASSERT_TRUE(manager && manager->Editor()) << where;
            QPointer<TFrame_FormulField> frame = qobject_cast<TFrame_FormulField*>(manager->Editor()->Control());
            ASSERT_TRUE(frame) << where;
            EXPECT_TRUE(frame->isVisible()) << where;
            const QStringList cut = CutControls(frame);
            EXPECT_TRUE(cut.isEmpty()) << where << ":\n" << cut.join(QLatin1Char('\n')).toStdString();
            // however large the zoom, the frame is seen whole in the view, a smaller one drawn
            EXPECT_EQ(outOfViewSettled(view, frame), "") << where;
            if (zoom == 100.0 || zoom == 400.0)
                shot(frame, QStringLiteral("issue-48-frame-%1-%2.png").arg(QLatin1String(f.Field)).arg(int(zoom)).toLatin1().constData());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_FALSE(frame) << where;
        }
}

// A frame open while the window gets smaller (the window given its size back) fits the view
// again and is scrolled into it, its texts whole; the view made larger again, it comes back
// to the page's scale.
TEST(FieldFramesWindow, AFrameFitsTheViewAgainWhenTheWindowGetsSmaller)
{
    TJointSetWindow joint;
    ASSERT_TRUE(joint.Window);
    TFrame_FormulWindow* window = joint.Window;
    QWidget* top = window->window();
    top->resize(1200, 1000);
    TFormulScrollBox* view = window->CurrentView;
    view->SetScale(188);
    QApplication::processEvents();
    for (const char* field : {"38", "92"}) {
        ClickField(view, joint.Pit37, field);
        QApplication::processEvents();
        TFormulEditManager* manager = window->CurrentEditManager;
        ASSERT_TRUE(manager && manager->Editor()) << field;
        QPointer<TFrame_FormulField> frame = qobject_cast<TFrame_FormulField*>(manager->Editor()->Control());
        ASSERT_TRUE(frame) << field;
        const QSize large = frame->size();
        EXPECT_EQ(outOfViewSettled(view, frame), "") << field << " in the large window";
        top->resize(730, 600);
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_TRUE(frame) << field;
        EXPECT_EQ(outOfViewSettled(view, frame, [&] { return frame->width() < large.width(); }), "")
            << field << " once the window got smaller";
        EXPECT_LT(frame->width(), large.width()) << field;
        const QStringList cut = CutControls(frame);
        EXPECT_TRUE(cut.isEmpty()) << field << ":\n" << cut.join(QLatin1Char('\n')).toStdString();
        top->resize(1200, 1000);
        QApplication::processEvents();
        QApplication::processEvents();
        (void)QTest::qWaitFor([&] { return !frame || frame->size() == large; }, 10000);
        ASSERT_TRUE(frame) << field;
        EXPECT_EQ(frame->size(), large) << field << " back in the large window";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
    }
}

// Every sub-field frame of the forms takes the keyboard as an ordinary field does: opened by
// the go-to box or by a click on its position, the edit it opens at has its whole text
// selected, so that a correction typed replaces the amount (the frames of 38, 65, 91, 92 and
// 108 of PIT-37 put the caret after it, unselected, and "1668,72" typed into 38 holding 1335
// became 13351668,72). An edit left empty by the set gets "12" first.
TEST(FieldFramesEntry, EveryFrameOfTheFormsOpensWithItsTextSelected)
{
    RegisterAllTaxUnits();
    InitFieldEditing();
    ScriptedUi ui;
    int checked = 0;
    QStringList forms;
    for (const char* fixture : {"edeklaracje/pit37_joint_pito_pitd.txt", "edeklaracje/pit36_attachments.txt",
                                "edeklaracje/pit36l_return.txt", "edeklaracje/pit28_attachments.txt",
                                "edeklaracje/pit38_pitzg.txt", "edeklaracje/pit39_return.txt"}) {
        TOpenedPit37Set opened{QString::fromLatin1(fixture)};
        TFrame_FormulWindow* window = frameOf(opened);
        ASSERT_NE(window, nullptr) << fixture;
        for (int tab = 0; tab < window->TabCount(); ++tab) {
            TFormulData* doc = window->TabDocument(tab);
            // (a form in several sets is checked once)
            if (forms.contains(doc->FormSymbol))
                continue;
            forms << doc->FormSymbol;
            ASSERT_TRUE(window->SelectDocumentTab(doc)) << fixture;
            QApplication::processEvents();
            std::vector<QString> positions;
            const TFormulFieldList& fields = doc->Fields();
            for (int i = 0; i < fields.Count(); ++i)
                if (TFormulField* f = fields.GetField(i); f->LinkedCount() > 0 && f->GetPage() > 0 && !f->Hidden()) {
                    positions.push_back(f->Symbol());
                    // an amount in each empty sub-field the user types (a calculation may empty it again)
                    for (int k = 0; k < f->LinkedCount(); ++k)
                        if (TFormulField* sub = f->GetLinked(k); sub->DataType() == fdt_Amount && !sub->NoEdit() &&
                                                                 sub->GetValueText().isEmpty())
                            sub->SetValue(QStringLiteral("12"));
                }
            window->CalcManager().Recalculate(nullptr, {.Full = true});
            for (const QString& position : positions) {
                const std::string where = doc->FormSymbol.toStdString() + " " + position.toStdString();
                TFormulEditManager* manager = window->CurrentEditManager;
                TFormulScrollBox* view = window->CurrentView;
                // the edit of the frame the road opens, or nullptr (a plain editor, a box first)
                const auto open = [&](bool ByClick) -> QLineEdit* {
                    if (ByClick)
                        ClickField(view, doc, position.toLatin1().constData());
                    else
                        manager->GoToField(position, QString());
                    QApplication::processEvents();
                    auto* frame = manager->Editor() ? qobject_cast<TFrame_FormulField*>(manager->Editor()->Control()) : nullptr;
                    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                    return frame && edit && frame->isAncestorOf(edit) ? edit : nullptr;
                };
                const auto close = [&] {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                    QApplication::processEvents();
                };
                QLineEdit* edit = open(false);
                if (!edit) {
                    manager->StopEdit();
                    continue;
                }
                if (edit->text().isEmpty()) {
                    if (edit->isReadOnly()) {
                        close();
                        continue;
                    }
                    QTest::keyClicks(edit, QStringLiteral("12"));
                    close();
                    edit = open(false);
                    ASSERT_TRUE(edit) << where;
                }
                EXPECT_FALSE(edit->text().isEmpty()) << where;
                EXPECT_EQ(edit->selectedText(), edit->text()) << where << " by go-to";
                // (a click takes the go-to box's road from the manager on: it is tried on the frames
                // of PIT-37, where it was met)
                if (doc->FormSymbol == QLatin1String("PIT37_18")) {
                    close();
                    edit = open(true);
                    ASSERT_TRUE(edit) << where << " by a click";
                    EXPECT_EQ(edit->selectedText(), edit->text()) << where << " by a click";
                }
                ++checked;
                close();
            }
        }
    }
    // (every form's frames: the fixtures' sets have them)
    EXPECT_GT(checked, 100);
}

// The go-to box names the field being typed: a frame opened by Tab on one of its sub-fields
// (which the box does not list) shows its position there, not the field Tab came from (59
// stayed in the box while 60a of PIT/O was typed in the frame of 60).
TEST(FieldFramesWindow, TheGoToBoxNamesThePositionWhoseFrameIsTyped)
{
    TJointSetWindow joint;
    ASSERT_TRUE(joint.Window && joint.Pito);
    QComboBox* box = joint.Window->FieldsCombo();
    for (const auto& [doc, from, position] : {std::tuple{joint.Pit37, "37", "38"}, std::tuple{joint.Pito, "59", "60"}}) {
        ASSERT_TRUE(joint.Window->SelectDocumentTab(doc));
        TFormulEditManager* manager = joint.Window->CurrentEditManager;
        manager->GoToField(QString::fromLatin1(from), QString());
        QApplication::processEvents();
        EXPECT_EQ(box->currentText().toStdString(), from);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        auto* frame = manager->Editor() ? qobject_cast<TFrame_FormulField*>(manager->Editor()->Control()) : nullptr;
        ASSERT_TRUE(frame && frame->isAncestorOf(QApplication::focusWidget())) << position;
        EXPECT_EQ(box->currentText().toStdString(), position);
        manager->StopEdit();
    }
}

// The keyboard given back to a frame after a command of the window took it (a miniature
// clicked, the go-to box) goes to the edit it left, nothing selected, and what is typed next goes
// on after what was typed there; it went to the frame's first edit.
TEST(FieldFramesWindow, TheKeyboardGivenBackGoesToTheEditLeft)
{
    TJointSetWindow joint;
    ASSERT_TRUE(joint.Window);
    TFrame_FormulWindow* window = joint.Window;
    TFormulEditManager* manager = window->CurrentEditManager;
    manager->GoToField(QStringLiteral("38"), QString());
    QApplication::processEvents();
    QPointer<TFrame_KosztySPField> frame = dynamic_cast<TFrame_KosztySPField*>(manager->Editor()->Control());
    ASSERT_TRUE(frame);
    frame->e_KosztyBezLim->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(frame->e_KosztyBezLim, QStringLiteral("250"));
    window->FieldsCombo()->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    window->FocusCurrentDocument();
    QApplication::processEvents();
    ASSERT_TRUE(frame);
    EXPECT_EQ(QApplication::focusWidget(), frame->e_KosztyBezLim);
    EXPECT_FALSE(frame->e_KosztyBezLim->hasSelectedText());
    QTest::keyClicks(frame->e_KosztyBezLim, QStringLiteral("0"));
    EXPECT_EQ(frame->e_KosztyBezLim->text().toStdString(), "2500");
    manager->StopEdit();
}
