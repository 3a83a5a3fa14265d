// The new-declaration wizard and the main window of declaration sets, offscreen with real
// widgets; every modal answer is scripted.

#include "HelpTestSupport.h"
#include "DocumentListText.h"
#include "TestSupport.h"

#include "base/ZQF.h"
#include "base/gui/WindowRoutines.h"
#include "tables/DeclarationPackages.h"
#include "declarations/DocumentList.h"
#include "declarations/SendPreparation.h"
#include "shell/declarations/ClickLabel.h"
#include "shell/declarations/NewDeclarationWizard.h"
#include "shell/declarations/SavedFilesChooser.h"
#include "shell/declarations/SpisOPPWindow.h"
#include "shell/declarations/PITWindow.h"
#include "shell/declarations/SendCommand.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/rules/TaxYearRules.h"
#include "shell/app/FormWindow.h"
#include "shell/frame/FormulWindowFrame.h"
#include "shell/help/FieldHelp.h"
#include "shell/help/HelpLinks.h"
#include "shell/help/HtmlForm.h"
#include "shell/help/HtmlFrame.h"
#include "shell/help/HelpManager.h"
#include "shell/update/ActualManager.h"
#include "base/Cp1250.h"
#include "base/HTAFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QMenu>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {


// Searches all descendants by type and object name. A miss records a failure but still returns
// null, because a function with a result cannot use ASSERT; callers that go on to use the widget
// have to allow for that.
template <class T>
T* child(QWidget* Root, const QString& Name)
{
    T* w = Root->findChild<T*>(Name);
    EXPECT_NE(w, nullptr) << Name.toStdString();
    return w;
}

// Clicks whatever carries the name. A TClickLabel is tried first and clicked through its own
// Click(); any other name is looked up as a button, where a miss is reported by child() and
// nothing is clicked.
void click(QWidget* Root, const QString& Name)
{
    if (auto* label = Root->findChild<TClickLabel*>(Name)) {
        label->Click();
        return;
    }
    if (auto* b = child<QAbstractButton>(Root, Name))
        b->click();
}

// Pictures land beside the test program. They are there to be looked at: the tests do not compare
// them with stored ones.
QString shotPath(const QString& Name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/issue-28-") + Name + QStringLiteral(".png");
}

// Swaps in a runner that answers modal dialogs and puts the former one back on destruction, so it
// is restored even when an ASSERT leaves the test early. Guards in nested scopes unwind in the
// right order.
struct RunnerGuard {
    explicit RunnerGuard(TDialogRunner Runner) : previous(SetDialogRunner(std::move(Runner))) {}
    ~RunnerGuard() { SetDialogRunner(previous); }
    TDialogRunner previous;
};

// What the user does in the wizard: a tab (or a home-tab label), buttons, copy counts.
struct Choice {
    QString name;  // shot name
    QString tab;   // a home-tab label ("Label1") or a tab index as text
    QStringList clicks;
    // Spin boxes by object name with the value to set, for example two copies of PIT/O through
    // e_IlePITO36.
    std::vector<std::pair<QString, int>> counts;
    // The document list the wizard should hand over, as listed() writes it. The numbers in
    // brackets are the positions of the returns an attachment belongs to: "PITD PITD_22A [0,1]"
    // hangs on both spouses' returns.
    QStringList expected;
};

// Plays one Choice on an open wizard: first the tab, then the buttons in the order given, and the
// copy counts last. It does not press b_OK, so the caller can still look at the page or take a
// picture.
void choose(Tform_New2012& W, const Choice& C)
{
    // A tab such as "3" converts to a page index. "Label1" does not, and is clicked as a label on
    // the home tab, which takes the wizard's own way to the page.
    bool isIndex = false;
    const int index = C.tab.toInt(&isIndex);
    if (isIndex)
        W.PageControl1()->setCurrentIndex(index);
    else
        click(&W, C.tab);
    // Names ending in _om belong to the second spouse's tab, index 1. Any other name, b_PIT36_op
    // for instance, selects index 0.
    for (const QString& b : C.clicks) {
        // a button on a spouse's tab of the separate page: show that tab first
        if (auto* spouses = W.findChild<QTabWidget*>(QStringLiteral("PageControl2")))
            spouses->setCurrentIndex(b.endsWith(QLatin1String("_om")) ? 1 : 0);
        click(&W, b);
    }
    for (const auto& [edit, value] : C.counts)
        if (auto* spin = child<QSpinBox>(&W, edit))
            spin->setValue(value);
}

// The order of the entries matters: ANewSetForEverySituation pairs them by index with its own
// expected rows, and AttachingWithNothingChangedChangesNoFieldAndMarksNoneWrong takes entries 0
// and 2. A new situation belongs at the end, with a matching row there.
const std::vector<Choice>& choices()
{
    static const std::vector<Choice> all = {
        {"podatnik", "1", {"JvRollOut1", "b_PIT37", "b_PITO36", "b_PITD"}, {{"e_IlePITO36", 2}},
         {"PIT37_18 PIT37_18", "PITD PITD_22A [0]", "PITO_Z1 PITO_18A [0]", "PITO_Z2 PITO_18A [0]"}},
        {"samotna", "2", {"b_PIT37", "b_PIT38"}, {}, {"PIT37_18 PIT37_18", "PIT38_8 PIT38_8"}},
        {"razem", "3", {"b_PIT37_w", "b_PIT38_m", "b_PITO_w"}, {}, {"PIT37_18 PIT37_18", "PIT38_8_M PIT38_8", "PITO_Z1 PITO_18A [0]"}},
        {"osobno", "4", {"b_PIT36_op", "ro_odliczenia_om", "b_PIT28N_om", "b_PITD_om"}, {},
         {"PIT36_18 PIT36_18", "P28N_16A_M P28_16A", "PITD PITD_22A [0,1]"}},
        {"wdowa", "Label1", {"b_PIT37_w"}, {}, {"PIT37_18 PIT37_18"}},
    };
    return all;
}

// Fixture for tests that use the wizard without a main window. ui records the messages shown, and
// saved keeps the geometry hook a test has replaced, so that it is put back in TearDown even if an
// ASSERT ended the test early.
class WizardDialog : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (saved)
            Tform_New2012::InstallAvailableGeometry(std::move(saved));
    }
    ScriptedUi ui;
    Tform_New2012::TGeometryHook saved;
};

} // namespace

// PIT-28/A takes private rental as well as a business of one's own: where the wizard offers
// it (the attachments' section and the words beside its button) rental is named.
TEST_F(WizardDialog, PIT28AIsOfferedForRentalToo)
{
    Tform_New2012 w;
    w.show();
    w.PageControl1()->setCurrentIndex(1);
    QApplication::processEvents();
    int offers = 0;
    // Reads the "text" property of every widget, so labels and buttons are covered without knowing
    // their names. A widget without such a property gives an empty string and is skipped.
    for (QWidget* widget : w.findChildren<QWidget*>()) {
        const QString text = widget->property("text").toString();
        if (!text.contains(QStringLiteral("PIT-28/A, PIT-28/B")) && !text.contains(QStringLiteral("własne nazwisko")))
            continue;
        ++offers;
        EXPECT_TRUE(text.contains(QStringLiteral("najem"))) << text.toStdString();
    }
    // Without a minimum the test would pass emptily once neither phrase was found. Two are needed:
    // the section and the words beside the button.
    EXPECT_GE(offers, 2);
}

TEST_F(WizardDialog, EveryTabGivesItsListAndIsPictured)
{
    for (const Choice& c : choices()) {
        // A fresh wizard for each choice, so no button pressed for one situation carries over to
        // the next.
        Tform_New2012 w;
        w.show();
        choose(w, c);
        QApplication::processEvents();
        w.grab().save(shotPath(QStringLiteral("wizard-") + c.name));
        click(&w, QStringLiteral("b_OK"));
        EXPECT_EQ(w.result(), QDialog::Accepted) << c.name.toStdString();
        EXPECT_EQ(listed(w.Model().Documents), c.expected) << c.name.toStdString();
        // Nothing in this choice clicks cb_6a. Coming in through Label1 must tick it, and the
        // result flags must then say that the spouse has died, although the document list is that
        // of a plain PIT-37.
        if (c.name == QLatin1String("wdowa")) {
            EXPECT_TRUE(child<QCheckBox>(&w, QStringLiteral("cb_6a"))->isChecked());
            EXPECT_EQ(w.Model().ResultFlags().Code(), sr_MalzonekZmarly);
        }
    }
    Tform_New2012 home;
    home.show();
    QApplication::processEvents();
    home.grab().save(shotPath(QStringLiteral("wizard-home")));
    // On the home tab no way of settling has been chosen, so b_OK must refuse: the result stays
    // Rejected and a message appears. Since ui is shared by the whole test, exactly one message
    // also proves that none of the choices above raised any.
    click(&home, QStringLiteral("b_OK"));
    EXPECT_EQ(home.result(), QDialog::Rejected);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Wybierz sposób rozliczenia !"));
}

// The button the keyboard is on looks different from the same button without the focus:
// a form button up and pressed, a roll-out bar and a "?" button.
TEST_F(WizardDialog, TheButtonWithTheFocusShowsIt)
{
    Tform_New2012 w;
    w.show();
    w.activateWindow();
    // A widget has the keyboard focus only in an active window, and activation arrives through the
    // event loop, so it is waited for, up to 100 short turns.
    for (int i = 0; i < 100 && !w.isActiveWindow(); ++i)
        PumpFor(10);
    ASSERT_TRUE(w.isActiveWindow());
    w.PageControl1()->setCurrentIndex(1);
    // The roll-out is opened first, because the buttons checked below must be visible to take the
    // focus. Then b_PIT37 is pressed, so the loop meets one button that is down and, in b_PIT36,
    // one that is up.
    click(&w, QStringLiteral("JvRollOut1"));
    QApplication::processEvents();
    click(&w, QStringLiteral("b_PIT37"));
    QApplication::processEvents();
    ASSERT_TRUE(child<QAbstractButton>(&w, QStringLiteral("b_PIT37"))->isChecked());
    auto* ok = child<QAbstractButton>(&w, QStringLiteral("b_OK"));
    ASSERT_NE(ok, nullptr);
    for (const char* name : {"b_PIT37", "b_PIT36", "JvRollOut1", "h_PIT37", "h_PITD"}) {
        auto* button = child<QAbstractButton>(&w, QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        // The focus is parked on b_OK for the first picture. The two pictures of a button then
        // differ in nothing but its focus, and equal images mean the user cannot see where the
        // keyboard is.
        ok->setFocus();
        QApplication::processEvents();
        const QImage without = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(button->hasFocus()) << name;
        const QImage with = button->grab().toImage();
        EXPECT_NE(with, without) << name << " shows no focus";
    }
}

TEST_F(WizardDialog, SingleParentRuleSeparationNoticeAndShortScreen)
{
    // Pretends the screen leaves 1024 x 400. The hook is installed before the wizard is created,
    // and the wizard has to stay within 400 and scroll from the top.
    saved = Tform_New2012::InstallAvailableGeometry([](QWidget*) { return QRect(0, 0, 1024, 400); });
    Tform_New2012 w;
    w.show();
    QApplication::processEvents();
    EXPECT_LE(w.height(), 400);
    EXPECT_TRUE(w.ScrollArea()->verticalScrollBar()->isVisible());
    EXPECT_EQ(w.ScrollArea()->verticalScrollBar()->value(), 0);

    w.PageControl1()->setCurrentIndex(2);
    auto* pit38 = child<QAbstractButton>(&w, QStringLiteral("b_PIT38"));
    // On the single parent's page PIT-38 cannot stand alone: it is locked until PIT-37 is chosen,
    // and taking PIT-37 away again must both release and lock it.
    EXPECT_FALSE(pit38->isEnabled());
    // isVisibleTo asks whether the button itself is hidden, whatever page or window around it
    // happens to be shown.
    EXPECT_FALSE(child<QWidget>(&w, QStringLiteral("b_PIT36L"))->isVisibleTo(&w));
    click(&w, QStringLiteral("b_PIT37"));
    EXPECT_TRUE(pit38->isEnabled());
    click(&w, QStringLiteral("b_PIT38"));
    EXPECT_TRUE(pit38->isChecked());
    click(&w, QStringLiteral("b_PIT37"));
    EXPECT_FALSE(pit38->isChecked());
    EXPECT_FALSE(pit38->isEnabled());

    w.PageControl1()->setCurrentIndex(4);
    click(&w, QStringLiteral("cb_Separacja"));
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("Rozliczenia małżonków w separacji"));
    // After the notice the wizard leaves the separate page for tab 1. The change need not have
    // happened when the click returns, so events are pumped until it has.
    EXPECT_TRUE(PumpUntil([&] { return w.PageControl1()->currentIndex() == 1; }));
    EXPECT_NE(w.findChild<QWidget*>(QStringLiteral("PagePodatnik")), nullptr);
}

// The steps under the forms show whole and in sight on every page that has them, wrapped at
// the width they get: a screen as small as 800 x 600 less a title bar, or a narrower one,
// takes the wizard smaller than drawn without a scroll bar, the roll-outs giving up height.
TEST_F(WizardDialog, TheStepsShowWholeOnASmallScreen)
{
    // Tab 4 appears twice because each spouse's tab has a steps panel of its own.
    const struct {
        int Tab;
        int Spouse;  // the tab of the separate page's PageControl2; -1 for none
        const char* Panel;
    } pages[] = {{1, -1, "p_Info"}, {2, -1, "p_Info"}, {3, -1, "p_Info_w"}, {4, 0, "p_Info_op"}, {4, 1, "p_Info_om"}};
    for (const QSize screen : {QSize(800, 570), QSize(700, 520)}) {
        const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
        // Installed anew for each screen and taken off at the end of the pass, so saved holds the
        // former hook and not the one from the previous screen.
        saved = Tform_New2012::InstallAvailableGeometry([screen](QWidget*) { return QRect(QPoint(0, 0), screen); });
        Tform_New2012 w;
        w.show();
        for (const auto& p : pages) {
            w.PageControl1()->setCurrentIndex(p.Tab);
            if (p.Spouse >= 0)
                child<QTabWidget>(&w, QStringLiteral("PageControl2"))->setCurrentIndex(p.Spouse);
            auto* panel = child<QLabel>(&w, QString::fromLatin1(p.Panel));
            ASSERT_NE(panel, nullptr);
            QWidget* viewport = w.ScrollArea()->viewport();
            // Climbs from the panel to the viewport and requires at each level that the widget
            // lies wholly inside its parent, so a panel clipped by any container on the way counts
            // as out of sight. The panel must also be at least as tall as its wrapped text needs
            // at the present width.
            const auto inSight = [&] {
                for (QWidget* c = panel; c != viewport; c = c->parentWidget())
                    if (!c->parentWidget()->rect().contains(c->geometry()))
                        return false;
                return panel->isVisible() && panel->height() >= panel->heightForWidth(panel->width());
            };
            // The layouts settle over several turns of the event loop after a page change, so the
            // condition is polled with a limit of 1000. The message gives the sizes needed to see
            // what did not fit.
            EXPECT_TRUE(PumpUntil(inSight, 1000)) << size << ' ' << p.Panel << ": " << panel->width() << 'x'
                                                  << panel->height() << ", its text needs "
                                                  << panel->heightForWidth(panel->width()) << ", in "
                                                  << viewport->width() << 'x' << viewport->height();
            EXPECT_FALSE(w.ScrollArea()->verticalScrollBar()->isVisible()) << size << ' ' << p.Panel;
        }
        EXPECT_LE(w.height(), screen.height()) << size;
        EXPECT_LE(w.width(), screen.width()) << size;
        w.grab().save(shotPath(QStringLiteral("wizard-steps-") + QString::fromStdString(size)));
        // Puts the hook back before the next screen. A function object that was moved from need
        // not be empty, so saved is cleared by hand; otherwise TearDown could install whatever was
        // left in it.
        Tform_New2012::InstallAvailableGeometry(std::move(saved));
        saved = nullptr;
    }
}

// Fixture for tests on the main window. Each test gets a new window, made in SetUp when ui is
// already in place to take messages, and TearDown sets NoSave before destroying it, since tests
// may leave the set modified.
class PITWindow : public ::testing::Test {
protected:
    void SetUp() override { window = new TForm_PITWindow(); }
    void TearDown() override
    {
        window->FormulWindowFrame()->NoSave = true;
        delete window;
    }
    TFrame_FormulWindow* frame() const { return window->FormulWindowFrame(); }
    // The documents as "alias|tab caption|1005"; PIT-28 with its 1006 and PIT-36/37 with field 6.
    QStringList documents() const
    {
        // Builds one line per tab, in tab order. A joint PIT-37 reads "PIT37_18|PIT-37|3|6=001":
        // alias, caption, the situation in field 1005 and the boxes of field 6 as text.
        QStringList out;
        for (int i = 0; i < frame()->TabCount(); ++i) {
            TFormulData* d = frame()->TabDocument(i);
            QString line = d->GetAlias() + QLatin1Char('|') + frame()->TabControl()->tabText(i) + QLatin1Char('|') +
                           d->GetFieldValue(QStringLiteral("1005")).toString();
            // The form symbol is tested and not the alias, so the spouse's copy with the alias
            // P28_16A_M is caught as well.
            if (d->FormSymbol == QLatin1String("P28_16A"))
                line += QStringLiteral("|1006=") + d->GetFieldValue(QStringLiteral("1006")).toString();
            // The boxes of field 6 are held by its parent field, hence the check for one. Other
            // forms are left out because their position 6 can be something else, such as the first
            // name on PIT/O.
            if (TFormulField* six = d->FindField(QStringLiteral("6")); six && six->Parent() &&
                (d->FormSymbol == QLatin1String("PIT37_18") || d->FormSymbol == QLatin1String("PIT36_18")))
                line += QStringLiteral("|6=") + TFormulField::ChoicesToText(six->Parent()->GetChoices());
            out << line;
        }
        return out;
    }
    // A new set as chosen in the wizard.
    bool newSet(const Choice& C)
    {
        // Stands in for the modal run of the wizard: plays the choice, presses b_OK and returns
        // the result the dialog ended with. The cast is to a reference, so any other dialog
        // turning up here throws instead of being answered by mistake.
        RunnerGuard runner([&](QDialog& D) {
            auto& w = dynamic_cast<Tform_New2012&>(D);
            choose(w, C);
            click(&w, QStringLiteral("b_OK"));
            return w.result();
        });
        return window->NewDeclarationSet();
    }
    ScriptedUi ui;
    TForm_PITWindow* window = nullptr;
};

TEST_F(PITWindow, ANewSetForEverySituation)
{
    // One row per entry of choices(), in the same order. The wizard's P28N_16A_M arrives in the
    // window as alias P28_16A_M, with the N in field 1006. Field 1005 is 1 to 4 for the first four
    // situations and 6 for the widowed taxpayer.
    const QStringList expected[] = {
        // one main return: the attachments need not say whose they are
        // (the tabs of attachments in the order of the return's alias table)
        {"PIT37_18|PIT-37|1|6=01", "PITO_Z1|PIT/O|1", "PITO_Z2|drugi PIT/O|1", "PITD|PIT/D|1"},
        {"PIT37_18|PIT-37|2|6=00001", "PIT38_8|PIT-38|2"},
        {"PIT37_18|PIT-37|3|6=001", "PITO_Z1|PIT/O do: PIT-37|3", "PIT38_8_M|PIT-38 małżonka|3"},
        {"PIT36_18|PIT-36 męża|4|6=01", "P28_16A_M|PIT-28 żony|4|1006=N", "PITD|PIT/D do: PIT-36 męża, PIT-28 żony|4"},
        {"PIT37_18|PIT-37|6|6=0001"},
    };
    for (size_t i = 0; i < choices().size(); ++i) {
        const Choice& c = choices()[i];
        // The same window serves for all situations, so each set has to replace the one before: a
        // document left over would show up as an extra line in documents().
        ASSERT_TRUE(newSet(c)) << c.name.toStdString();
        EXPECT_EQ(documents(), expected[i]) << c.name.toStdString() << "\n" << documents().join(QLatin1Char('\n')).toStdString();
        // attachments hang on their returns
        for (TFormulData* d : {frame()->Documents().FindByAlias(QStringLiteral("PITO_Z1")),
                               frame()->Documents().FindByAlias(QStringLiteral("PITD"))})
            if (d)
                EXPECT_GE(d->MainDataCount(), 1);
        // Gains its force after the pass for "razem", which puts the window on screen; from then
        // on the start panel must stay hidden when a new set is made.
        EXPECT_FALSE(window->Panel2()->isVisible() && window->isVisible());
        if (c.name == QLatin1String("razem")) {
            window->resize(1000, 700);
            window->show();
            QApplication::processEvents();
            window->grab().save(shotPath(QStringLiteral("window-razem")));
            // the start panel's notice went with the panel: the pages are free to see
            EXPECT_FALSE(window->Panel1()->isVisible());
        }
    }
    // No question and no notice may come up on the way. The text of the first message is read only
    // when the check fails, so an empty list is not touched.
    EXPECT_TRUE(ui->shown.empty()) << ui->shown.front().text.toStdString();
}

TEST_F(PITWindow, AttachingKeepsTypedDataAndClosesWhatIsLeftOut)
{
    {
        // This guard has a scope of its own, so the former runner is back before the second guard
        // below is installed.
        RunnerGuard runner([&](QDialog& D) {
            auto& w = dynamic_cast<Tform_New2012&>(D);
            choose(w, {"", "1", {"b_PIT37", "b_PITO36", "b_PITD", "b_PIT2K"}, {}, {}});
            click(&w, QStringLiteral("b_OK"));
            return w.result();
        });
        ASSERT_TRUE(window->NewDeclarationSet());
    }
    TFormulData* pito = frame()->Documents().FindByAlias(QStringLiteral("PITO_Z1"));
    ASSERT_NE(pito, nullptr);
    // A value typed by the user, which has to survive the change of attachments below.
    pito->SetFieldValue(QStringLiteral("51"), QString(), QStringLiteral("Fundacja Testowa"));
    // Clears the flag left by typing: a modified set would bring up the question about saving
    // first, and the later check of IsModified() must show what the change of attachments did.
    frame()->SetModified(false);
    QStringList preselected;
    RunnerGuard runner([&](QDialog& D) {
        auto& w = dynamic_cast<Tform_New2012&>(D);
        // Notes which buttons are down before anything is clicked; the wizard has to open with the
        // current contents of the set.
        for (const char* b : {"b_PIT37", "b_PITO36", "b_PITD", "b_PIT2K"})
            if (child<QAbstractButton>(&w, QString::fromLatin1(b))->isChecked())
                preselected << QString::fromLatin1(b);
        click(&w, QStringLiteral("b_PITD"));  // PIT-2K goes with it
        click(&w, QStringLiteral("b_OK"));
        return w.result();
    });
    window->FormulWindowmenu_AddClick();
    // Leaving out two documents is a real change, so the set must count as modified, unlike when
    // the wizard is accepted untouched.
    EXPECT_TRUE(frame()->IsModified());
    EXPECT_EQ(preselected, QStringList({"b_PIT37", "b_PITO36", "b_PITD", "b_PIT2K"}));
    EXPECT_EQ(documents(), QStringList({"PIT37_18|PIT-37|1|6=01", "PITO_Z1|PIT/O|1"}));
    // Looked up afresh and not through pito, so the check does not depend on the document object
    // having stayed the same.
    TFormulData* kept = frame()->Documents().FindByAlias(QStringLiteral("PITO_Z1"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetFieldValue(QStringLiteral("51")).toString(), QStringLiteral("Fundacja Testowa"));
}

// "Dołącz / odłącz" accepted with nothing changed on a couple's set (and on one person's)
// writes no field and marks none wrong: the situation is read from the return's box 6, never
// from position 6 of an attachment (the PIT/O's first name read as boxes was marked wrong).
// Nor does it count as a change: the set stays unchanged, with no step to undo.
TEST_F(PITWindow, AttachingWithNothingChangedChangesNoFieldAndMarksNoneWrong)
{
    // every field of the set as "alias key=value", and the fields marked wrong
    const auto fields = [this](QStringList* Wrong) {
        QStringList out;
        for (TFormulData* d : {frame()->Documents().FindByAlias(QStringLiteral("PIT37_18")),
                               frame()->Documents().FindByAlias(QStringLiteral("PITO_Z1"))})
            for (int i = 0; d && i < d->Fields().Count(); ++i) {
                // The lines come in document and field order, so two snapshots can be compared as
                // lists. A document missing from the set ends its loop at once through the test of
                // d.
                TFormulField* f = d->Fields().GetField(i);
                const QString line = d->GetAlias() + QLatin1Char(' ') + f->GetExtKey() + QLatin1Char('=') + f->GetValueText();
                out << line;
                if (f->ErrorCode() != TFieldError::None)
                    *Wrong << line;
            }
        return out;
    };
    // Entries 0 and 2 are one person and a couple, and both bring a PIT/O, the attachment whose
    // position 6 could be mistaken for the return's box 6.
    for (const Choice& c : {choices()[0], choices()[2]}) {
        ASSERT_TRUE(newSet(c)) << c.name.toStdString();
        TFormulData* pit37 = frame()->Documents().FindByAlias(QStringLiteral("PIT37_18"));
        ASSERT_NE(pit37, nullptr);
        for (const auto& [no, text] : {std::pair{"11", "KOWALSKI"}, std::pair{"12", "JAN"}, std::pair{"24", "KOWALSKA"},
                                       std::pair{"25", "ANNA"}})
            pit37->SetFieldValue(QString::fromLatin1(no), QString(), QString::fromLatin1(text));
        // The full recalculation carries the first name from the return into position 6 of the
        // PIT/O. The assertion after it makes sure the confusing value is really there before the
        // wizard is opened.
        frame()->CalcManager().Recalculate(nullptr, {.Full = true});
        ASSERT_EQ(frame()->Documents().FindByAlias(QStringLiteral("PITO_Z1"))->GetFieldValue(QStringLiteral("6")).toString(),
                  QStringLiteral("JAN"));
        frame()->SetModified(false);
        // the history forgets the typing above, the burst it waits for included
        if (frame()->UndoTimer)
            frame()->UndoTimer->stop();
        frame()->ClearUndo();
        QStringList wrongBefore, wrongAfter;
        const QStringList before = fields(&wrongBefore);
        // The wizard is accepted as it opens, with no button touched.
        RunnerGuard runner([&](QDialog& D) {
            auto& w = dynamic_cast<Tform_New2012&>(D);
            click(&w, QStringLiteral("b_OK"));
            return w.result();
        });
        window->FormulWindowmenu_AddClick();
        // Lets work queued by the command run, so that a late change to the set would still be
        // noticed by the checks below.
        QApplication::processEvents();
        EXPECT_FALSE(frame()->IsModified()) << c.name.toStdString();
        EXPECT_LE(frame()->UndoIndex, 0) << c.name.toStdString();  // "Cofnij dane" has no step
        const QStringList after = fields(&wrongAfter);
        // Joined into one string, so a failure names the fields marked wrong. The list from before
        // is checked too, otherwise a fault already present could be blamed on the command.
        EXPECT_EQ(wrongBefore.join(QStringLiteral(", ")).toStdString(), "") << c.name.toStdString();
        EXPECT_EQ(wrongAfter.join(QStringLiteral(", ")).toStdString(), "") << c.name.toStdString();
        EXPECT_TRUE(after == before) << c.name.toStdString();
        // The first document must keep its situation: 3 with 6=001 for the couple, 1 with 6=01 for
        // one person.
        EXPECT_EQ(documents().first(), c.name == QLatin1String("razem") ? QStringLiteral("PIT37_18|PIT-37|3|6=001")
                                                                         : QStringLiteral("PIT37_18|PIT-37|1|6=01"));
        frame()->SetModified(false);
    }
    EXPECT_TRUE(ui->shown.empty()) << ui->shown.front().text.toStdString();
}

// "Dołącz / odłącz" closes nothing: the question whether to save a changed set first says
// "UWAGA!", not that documents are being closed.
TEST_F(PITWindow, AttachingAsksAboutSavingWithoutSayingDocumentsClose)
{
    {
        RunnerGuard runner([&](QDialog& D) {
            auto& w = dynamic_cast<Tform_New2012&>(D);
            choose(w, {"", "1", {"b_PIT37"}, {}, {}});
            click(&w, QStringLiteral("b_OK"));
            return w.result();
        });
        ASSERT_TRUE(window->NewDeclarationSet());
    }
    frame()->SetModified(true);
    ui->shown.clear();
    // The question is answered with Cancel. Should the wizard open all the same, the runner below
    // rejects it, so the test does not hang and only the messages decide.
    ui->answers.push_back(ID::CANCEL);
    RunnerGuard runner([](QDialog&) { return int(QDialog::Rejected); });
    window->FormulWindowmenu_AddClick();
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Czy zapisać zmienione dane w formularzach?"));
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("UWAGA!"));
}

TEST_F(PITWindow, MissingDefinitionsAreReportedAndTheMadeDocumentsStillGetTheirSituation)
{
    RunnerGuard runner([](QDialog&) { return int(QDialog::Rejected); });  // no file chooser waits
    // Attachment to a return already in the list: index 0 ties PITX_Z1 to PIT37_18. Its definition
    // does not exist, and the message names it by its alias.
    TDocumentList attachment;
    attachment.Add(QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18"));
    attachment.Add(QStringLiteral("PITX_Z1"), QStringLiteral("PITX_1"), {0});
    window->OtworzFormularze(&attachment, false, {.Razem = true}, nullptr);
    TDocumentList main;
    main.Add(QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18"));
    // A main document without a definition, placed between a good return and its PIT/O. The
    // message names it by its symbol, and as the final list shows, the documents after it are not
    // made.
    main.Add(QStringLiteral("XXX_1"), QStringLiteral("XXX_1"));
    main.Add(QStringLiteral("PITO_Z1"), QStringLiteral("PITO_18A"), {0});
    window->OtworzFormularze(&main, false, {.Razem = true}, nullptr);
    // Exactly two messages, one per call: the PIT/O behind the missing form is not reported as
    // well.
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Nie znalazłem formularza: PITX_Z1!"));
    EXPECT_EQ(ui->shown[1].text, QStringLiteral("Nie znalazłem projektu formularza o symbolu: XXX_1!"));
    EXPECT_EQ(ui->shown[1].caption, QStringLiteral("UWAGA !"));
    // the return made before the missing one carries the situation all the same
    EXPECT_EQ(documents(), QStringList({"PIT37_18|PIT-37|3|6=001"}));
}

TEST_F(PITWindow, StartPanelNoticeBoxAndMenus)
{
    window->resize(900, 640);
    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(window->Panel2()->isVisible());
    EXPECT_TRUE(window->Panel1()->isVisible());
    window->grab().save(shotPath(QStringLiteral("window")));
    // the notice says where sending is, by the menu's own words
    const QString notice = window->Panel1()->findChild<QLabel*>(QStringLiteral("Label1"))->text();
    // Puts the path together from the live menu texts, so renaming a command without changing the
    // notice fails here. The ampersand marking the shortcut letter is taken out of the first text,
    // as the notice shows it without.
    const QString sendPath = window->Item(QStringLiteral("menu_Files"))->text().remove(QLatin1Char('&'))
                             + QStringLiteral(" › ") + window->Item(QStringLiteral("menu_Sendmail"))->text()
                             + QStringLiteral(" › ") + window->Item(QStringLiteral("m_DataToUS"))->text();
    EXPECT_TRUE(notice.contains(sendPath)) << notice.toStdString() << "\n" << sendPath.toStdString();
    EXPECT_FALSE(notice.contains(QStringLiteral("będzie opracowana"))) << notice.toStdString();
    // The button on the notice closes the notice.
    click(window->Panel1(), QStringLiteral("Button1"));
    EXPECT_FALSE(window->Panel1()->isVisible());
    EXPECT_EQ(window->Item(QStringLiteral("menu_New"))->text(), QStringLiteral("&Nowe zeznanie"));
    EXPECT_FALSE(window->Item(QStringLiteral("menu_DocDelete"))->isVisible());
    EXPECT_FALSE(window->Item(QStringLiteral("m_QVL"))->isVisible());
    // the send command prepares the set's returns for filing: without one it asks nothing
    window->Item(QStringLiteral("m_DataToUS"))->trigger();
    EXPECT_TRUE(ui->shown.empty());
    // and the tool bar's "Wyślij" drops it down beside the mail commands
    auto* pmMail = window->findChild<QMenu*>(QStringLiteral("pm_mail"));
    ASSERT_NE(pmMail, nullptr);
    QStringList dropDown;
    for (QAction* a : pmMail->actions())
        dropDown << a->objectName();
    EXPECT_TRUE(dropDown.contains(QStringLiteral("pm_DataToUS"))) << dropDown.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(window->Item(QStringLiteral("pm_DataToUS"))->text(), QStringLiteral("Zeznania do urzędu"));
    // the same set through the data-text road
    QStringList lines = {QStringLiteral("[Files]")};
    // Without data the call still yields a window, which is then known as the auxiliary one.
    TForm_PITWindow* aux = OpenDataInPITWindow(nullptr, nullptr, {.AllFields = true});
    ASSERT_NE(aux, nullptr);
    EXPECT_EQ(AuxiliaryPITWindow(), aux);
    aux->FormulWindowFrame()->NoSave = true;
    // The test owns the window and deletes it. AuxiliaryPITWindow() must then return null and not
    // a dangling pointer.
    delete aux;
    EXPECT_EQ(AuxiliaryPITWindow(), nullptr);
    // a set opened in a new window shows its pages, not the start panel
    QStringList set = {QStringLiteral("[BEGINDATA]"), QStringLiteral("[Files]"), QStringLiteral("ProjectSymbol=PIT37_18"),
                       QStringLiteral("[FormulData]"), QStringLiteral("11=KOWALSKI"), QStringLiteral("[ENDDATA]")};
    // The data text names one project symbol and one field, so exactly one document is expected in
    // the new window.
    aux = OpenDataInPITWindow(&set, nullptr, {.AllFields = true, .Recalc = true});
    ASSERT_NE(aux, nullptr);
    EXPECT_EQ(aux->FormulWindowFrame()->Documents().Count(), 1);
    EXPECT_FALSE(aux->findChild<QWidget*>(QStringLiteral("Panel2"))->isVisible());
    aux->FormulWindowFrame()->NoSave = true;
    delete aux;
}

TEST_F(PITWindow, FormHelpComesFromAnOpenDocumentOrFromTheDefinitionLoadedForAMoment)
{
    TFormulData* pit37 = frame()->LoadDefinition(QStringLiteral("PIT37_18.KVDDef"), nullptr, {.Show = true});
    ASSERT_NE(pit37, nullptr);
    pit37->SetFieldValue(QStringLiteral("11"), QString(), QStringLiteral("Kowalski"));
    // Puts a small help archive in memory under the name the document is given below; the guard
    // keeps it for the rest of the test.
    MemFileGuard archive(QStringLiteral("pit37.hta"), MakeHelpArchive({{QStringLiteral("pit37.htm"), QStringLiteral("<p>PIT-37</p>")}}));
    pit37->HelpArchive = QStringLiteral("pit37.hta");
    pit37->HelpPage = QStringLiteral("pit37.htm");
    EXPECT_TRUE(frame()->ShowDefinitionHelp(QStringLiteral("PIT37_18"), nullptr, QString()));
    EXPECT_NE(FindHTMLWindow(QStringLiteral("pit37.hta")), nullptr);
    // Closed here so that the search for a help window further down cannot find this one.
    CloseAllHTMLWindows();
    // a form not in the set: its definition is loaded unseen and closed again; these bring
    // no help, and the wizard tells the text is not there
    for (const char* symbol : {"PIT38_8", "NIEMA_1"})
        EXPECT_FALSE(frame()->ShowDefinitionHelp(QString::fromLatin1(symbol), nullptr, QString())) << symbol;
    // The definitions loaded for a moment must leave no trace: the same document object, its typed
    // value and a single tab remain.
    ASSERT_EQ(frame()->Documents().Count(), 1);
    EXPECT_EQ(frame()->Documents().GetData(0), pit37);
    EXPECT_EQ(pit37->GetFieldValue(QStringLiteral("11")).toString(), QStringLiteral("Kowalski"));
    EXPECT_EQ(frame()->TabCount(), 1);
    // the wizard's "?" then shows the program's page on the wizard at the form
    Tform_New2012 wizard(window);
    wizard.ShowFormHelp(QStringLiteral("PIT38_8"));
    EXPECT_TRUE(ui->shown.empty()) << ui->shown[0].text.toStdString();
    TForm_HTML* help = FindHTMLWindow(ProgramHelpArchive());
    ASSERT_NE(help, nullptr);
    // The page is compared in lower case, so the case in which the form's symbol is written after
    // # does not matter.
    EXPECT_EQ(help->HTML->CurrentPage().toLower(), QString::fromLatin1(WizardHelpPage) + QStringLiteral("#pit38_8"));
    EXPECT_TRUE(help->HTML->GetDocumentTitle().startsWith(QStringLiteral("Kreator"))) << help->HTML->GetDocumentTitle().toStdString();
    CloseAllHTMLWindows();
}

// Every form the wizard offers a "?" for has its text on the shipped page, under its symbol.
TEST(WizardHelp, EveryFormOfEveryTabHasItsShippedText)
{
    tHTAFile archive;
    ASSERT_NE(LoadHelpArchive(archive, ProgramHelpArchive()), THelpSource::None);
    ASSERT_TRUE(archive.HasMember(QString::fromLatin1(WizardHelpPage)));
    const QString page = Cp1250ToWide(archive.Extract(QString::fromLatin1(WizardHelpPage)));
    // Goes through the link rows of all four ways of settling, so a form added there without a
    // section on the shipped page fails with the name of its button.
    for (TWizardTab tab : {TWizardTab::Podatnik, TWizardTab::Samotna, TWizardTab::Razem, TWizardTab::Osobno})
        for (const TLinkRow& row : LinkRows(tab)) {
            // the payment slip's symbol follows its print format; it has no "?" button
            if (QByteArray(row.Symbol).contains('%'))
                continue;
            // The anchor must match exactly, in case as well, since contains() is case sensitive
            // by default.
            const QString anchor = QStringLiteral("<a name=\"%1\">").arg(QString::fromLatin1(row.Symbol));
            EXPECT_TRUE(page.contains(anchor)) << row.Button << ": " << row.Symbol;
        }
    EXPECT_FALSE(page.contains(QStringLiteral("niedostępny")));
}

// F1 in the "Pomoc" menu, the update's windows, the saved-files chooser with its taxpayer
// index and the OPP chooser opens the page of each; the wizard's own page names the captions
// the wizard shows.
TEST_F(PITWindow, TheHelpMenuAndTheWindowsWithoutAPageOfTheirOwnFindTheirPages)
{
    // Help contexts are assigned by this call, so it has to come before pageOf is asked about the
    // window; the same goes for every window below.
    HelpContextsForForm(window);
    const auto pageOf = [](const QObject* Object) { return HelpContextPage(HelpContextOf(Object)); };
    EXPECT_EQ(pageOf(window->findChild<QMenu*>(QStringLiteral("menu_Help"))), QStringLiteral("menu_pomoc.htm"));
    EXPECT_EQ(pageOf(window->Item(QStringLiteral("m_ActualApp2"))), QStringLiteral("menu_pomoc.htm"));
    TForm_NewVersion newVersion;
    Tform_AppActualError error;
    TForm_AppActualProgress progress(window);
    TForm_WyborFormularza chooser;
    // Declared after its parent chooser, so it is destroyed first and the chooser does not try to
    // delete an object on the stack.
    TForm_TrwaSynchronizacja rebuild(&chooser);
    TForm_SpisOPP opp;
    // The three update windows share a page and differ in the anchor; the chooser and its rebuild
    // window share one completely.
    const std::pair<QWidget*, const char*> windows[] = {
        {&newVersion, "okno_aktualizacji.htm#nowa"}, {&progress, "okno_aktualizacji.htm#pobieranie"},
        {&error, "okno_aktualizacji.htm#blad"},      {&chooser, "okno_podatnikow.htm"},
        {&rebuild, "okno_podatnikow.htm"},          {&opp, "okno_opp.htm"}};
    for (const auto& [form, page] : windows) {
        HelpContextsForForm(form);
        EXPECT_EQ(pageOf(form), QLatin1String(page)) << page;
    }

    Tform_New2012 wizard(window);
    HelpContextsForForm(&wizard);
    const QString topic = pageOf(&wizard);
    // the wizard's own page, under its own title (not "Menu Plik", the page of the command)
    ASSERT_EQ(topic, QStringLiteral("kreator.htm"));
    tHTAFile archive;
    ASSERT_NE(LoadHelpArchive(archive, ProgramHelpArchive()), THelpSource::None);
    QString text = Cp1250ToWide(archive.Extract(QStringLiteral("kreator.htm")));
    EXPECT_TRUE(text.contains(QStringLiteral("<title>Kreator nowego zestawu zeznań</title>")));
    // Keeps the part before the first h2 heading, so the captions have to stand in the
    // introduction. Runs of white space become single blanks, which lets a caption match across a
    // line break.
    text = text.left(text.indexOf(QStringLiteral("<h2>"))).simplified();
    // every way of settling and the wizard's buttons, as the wizard writes them
    QStringList captions;
    for (const char* name : {"Label10", "Label11", "Label13", "Label14", "Label1"}) {
        auto* label = wizard.findChild<TClickLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        // Label texts are brought to the same form as the page: white space collapsed and a
        // trailing comma removed.
        captions << label->text().simplified().remove(QRegularExpression(QStringLiteral(",$")));
    }
    for (QAbstractButton* button : wizard.findChildren<QAbstractButton*>())
        if (button->objectName() == QLatin1String("b_OK") || button->objectName() == QLatin1String("b_Cancel"))
            captions << button->text().remove(QLatin1Char('&'));
    for (const QString& caption : captions)
        EXPECT_TRUE(text.contains(caption)) << caption.toStdString();
}

TEST_F(PITWindow, SendCallbacksReadTheReturnsChoices)
{
    TFormulData* pit37 = frame()->LoadDefinition(QStringLiteral("PIT37_18.KVDDef"), nullptr, {.Show = true});
    ASSERT_NE(pit37, nullptr);
    const auto choose = [&](const char* No, int Choice) {
        // Ticks exactly one box of the field with the given number. The boxes are held by the
        // parent field, so the set goes there; a failed ASSERT leaves this lambda but not the
        // test.
        TFormulField* box = pit37->FindField(QString::fromLatin1(No));
        ASSERT_TRUE(box && box->Parent());
        TChoiceSet set;
        set.set(size_t(Choice));
        box->Parent()->SetChoices(set);
    };
    choose("6", 3);
    // The method is not the number of the box: box 3 gives 2, while box 4 gives 4.
    EXPECT_EQ(GetTaxationMethod(pit37), 2);
    choose("6", 4);
    EXPECT_EQ(GetTaxationMethod(pit37), 4);
    choose("10", 2);
    // In field 10 the second box means a correction and the first an ordinary return.
    EXPECT_TRUE(IsCorrection(pit37));
    choose("10", 1);
    EXPECT_FALSE(IsCorrection(pit37));
    EXPECT_EQ(GetFilingDeadline(pit37), QDate(2013, 4, 30));
}

TEST(StartPanel, TheFeaturedOrganisationsLinksShowUnderTheTipsWithItsName)
{
    // Replaces the list of organisations by a single entry, so the result does not hang on an
    // installed list. The former source is kept to be put back at the end.
    const TOppListSource previous = SetOppListSource([] {
        return std::vector<TOppListEntry>{{QStringLiteral("0000012345"), QStringLiteral("Fundacja Polna"), QString(), 1}};
    });
    // The package is shared state that both windows read, so a copy is kept before its featured
    // number is changed.
    const TOppPackage package = OppPackage();
    const auto shown = [](TForm_PITWindow& Window, const char* Name) {
        // isVisibleTo works without showing the window. An item that does not exist counts as not
        // shown.
        const QWidget* link = Window.StartPanelItem(QString::fromLatin1(Name));
        return link && link->isVisibleTo(&Window);
    };
    const char* const links[] = {"l_NazwaOPP", "l_InformacjeOPP", "l_SpisOpp"};

    OppPackage().FeaturedOppKrs = QStringLiteral("0000099999");  // not on the list: no links
    TForm_PITWindow unknown;
    unknown.FormulWindowFrame()->NoSave = true;
    // Calls the timer's handler directly, which fills the panel at once without waiting for the
    // timer.
    unknown.Timer1Timer();
    for (const char* name : links)
        EXPECT_FALSE(shown(unknown, name)) << name;

    OppPackage().FeaturedOppKrs = QStringLiteral("0000012345");
    TForm_PITWindow window;
    window.FormulWindowFrame()->NoSave = true;
    window.Timer1Timer();
    for (const char* name : links)
        EXPECT_TRUE(shown(window, name)) << name;
    auto* nameLink = static_cast<QLabel*>(window.StartPanelItem(QStringLiteral("l_NazwaOPP")));
    EXPECT_EQ(nameLink->text(), QStringLiteral("Fundacja Polna"));
    EXPECT_EQ(nameLink->font(), window.StartPanelItem(QStringLiteral("Label2"))->font()) << "as large as the first links";
    // in the panel's column: after the tips, in this order, the closing stretch last
    const QLayout* column = window.StartPanelItem(QStringLiteral("l_porady"))->parentWidget()->layout();
    int at = -1;
    for (int i = 0; i < column->count(); ++i)
        if (const QLayout* row = column->itemAt(i)->layout(); row && row->indexOf(window.StartPanelItem(QStringLiteral("b_porady"))) >= 0)
            at = i;
    ASSERT_GE(at, 0);
    for (const char* name : links) {
        // indexOf gives -1 for a widget outside this column, which also fails. As at moves along,
        // each link has to come after the one before.
        const int index = column->indexOf(window.StartPanelItem(QString::fromLatin1(name)));
        EXPECT_GT(index, at) << name;
        at = index;
    }
    // With a column of 12 items the last link must be at index 10 and the stretch at 11, so
    // nothing stands between them.
    EXPECT_EQ(at, column->count() - 2);
    EXPECT_NE(column->itemAt(column->count() - 1)->spacerItem(), nullptr);

    // Later tests read the same package and list source, so both go back to what they were.
    OppPackage() = package;
    SetOppListSource(previous);
}

TEST(StartPanel, PackagesSetTheOppEditionAndTheHtmlCommandFindsNoSlip)
{
    ScriptedUi ui;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tavo2012NG_html.zqf"));
    {
        // The first entry is a help archive with the text for the panel and KRS.htm, which lists
        // the organisation's number, two switches and the lower limit, one to a line.
        const QByteArray archive = MakeHelpArchive(
            {{QStringLiteral("index.html"), QStringLiteral("<html><body>Wydanie dla organizacji</body></html>")},
             {QStringLiteral("KRS.htm"), QStringLiteral("0000012345\nwyłączność\nblokadaPólOPP\ndolnyLimitOPP=12.50\n")}});
        // The package is written in a scope of its own, so the writer is destroyed before
        // ReadPackages opens the file.
        TZQFFile zqf(path, true);
        QString entry;
        for (const QByteArray& bytes : {archive, QByteArray("krotki")}) {
            // QBuffer needs an array it may modify, while the loop variable is const.
            QByteArray copy = bytes;
            QBuffer buffer(&copy);
            buffer.open(QIODevice::ReadOnly);
            zqf.AddStream(&buffer, true, QString(), true, QStringLiteral("e"), entry);
        }
    }
    TForm_PITWindow window;
    window.FormulWindowFrame()->NoSave = true;
    window.ReadPackages(path);
    EXPECT_EQ(OppPackage().FeaturedOppKrs, QStringLiteral("0000012345"));
    EXPECT_TRUE(OppPackage().OppExclusive);
    EXPECT_TRUE(OppEditionFlags().FieldsLocked);
    // Amounts are counted in ten-thousandths: 12.50 becomes 125000 units.
    EXPECT_EQ(OppPackage().OppLowerLimit.units(), 125000);
    EXPECT_TRUE(window.StartPanelItem(QStringLiteral("l_InfoTop"))->isVisibleTo(&window));
    EXPECT_FALSE(window.Item(QStringLiteral("m_QVL"))->isVisible());
    EXPECT_FALSE(window.Item(QStringLiteral("m_OdAutora"))->isVisible());  // 6 bytes of welcome text
    // a damaged package leaves the panel as designed
    QFile junk(dir.filePath(QStringLiteral("zly_html.zqf")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Long enough to be read but no package. ReadPackages has to come back from it without
    // bringing the window down.
    junk.write("ZQF? nie");
    junk.close();
    TForm_PITWindow other;
    other.FormulWindowFrame()->NoSave = true;
    other.ReadPackages(junk.fileName());
    EXPECT_TRUE(other.Panel2() != nullptr);

    // The value of Nazwa is quoted and contains an ampersand of its own in &nbsp;, next to those
    // separating the parameters. The command still has to be recognised as BPW, whose form is not
    // there.
    PITHTMLProc(window.Panel2(), QStringLiteral("cmd=BPW&Nazwa=\"Dom&nbsp;Pomocy\"&Konto=123"));
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Nie znalazłem projektu formularza o symbolu: BPW!"));
    // A widget outside any PIT window has no set to put a form into, so the command must do
    // nothing: the count of messages stays at 1.
    QWidget stranger;
    PITHTMLProc(&stranger, QStringLiteral("cmd=BPW&Nazwa=x"));
    EXPECT_EQ(ui->shown.size(), 1u);
    // ReadPackages has filled shared state and left archives in memory, so the defaults are
    // restored and the two files released for the tests that follow.
    OppPackage() = TOppPackage();
    OppEditionFlags() = TOppEditionFlags();
    ReleaseMemFile(QStringLiteral("infoTop.hta"));
    ReleaseMemFile(QStringLiteral("odAutora.hta"));
}

namespace {

// Takes the place of the window where the user picks the returns to send. It notes what it was
// handed and asks each of the three callbacks about every document, which shows that they were set
// before the list was passed.
class FakeSelection : public TSelectFormulToSend {
public:
    explicit FakeSelection(std::vector<QString>* Seen) : seen(Seen) {}
    void SetFormulList(const std::vector<TFormulData*>& Documents) override
    {
        for (TFormulData* d : Documents)
            seen->push_back(d->GetAlias() + QStringLiteral(" %1 %2 %3")
                                                .arg(OnGetTerminRozliczenia(d).toString(Qt::ISODate))
                                                .arg(int(OnCzyToJestKorektaZaznania(d)))
                                                .arg(OnGetSposobOpodatkowania(d)));
    }
    // Returns at once without showing anything, as if the user had finished the choice.
    int ShowModal() override { return 1; }
    bool SaveNeeded() const override { return false; }
    // Points to the test's own vector, because the object made by the factory is gone before the
    // test looks at the results.
    std::vector<QString>* seen;
};

} // namespace

TEST_F(PITWindow, SendPreparationWarnsOfAttachmentsAndHandsTheReturnsOver)
{
    std::vector<QString> seen;
    TSelectFormulToSendFactory previous =
        InstallSelectFormulToSendFactory([&](TForm_PITWindow*) { return std::make_unique<FakeSelection>(&seen); });
    TDocumentList list;
    list.Add(QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18"));
    // Three PIT/M attached to return 0: one more than the two that pass without a warning.
    for (int k = 1; k <= 3; ++k)
        list.Add(QStringLiteral("PITM_Z%1").arg(k), QStringLiteral("PITM_5"), {0});
    window->OtworzFormularze(&list, false, {}, nullptr);
    QTemporaryDir dir;
    // Gives the set a file in the temporary directory and, on the next line, marks it unchanged,
    // so the first message of the sending is the warning about PIT/M.
    frame()->FormulData1()->SetVariable(QStringLiteral("DataFileName"), dir.filePath(QStringLiteral("z.TAVO2012NG")));
    frame()->SetModified(false);

    ui->answers = {ID::CANCEL};  // the PIT/M warning: go back
    PrepareSend(window);
    ASSERT_FALSE(ui->shown.empty());
    EXPECT_TRUE(ui->shown[0].text.contains(QStringLiteral("więcej niż 2 załączniki PIT/M")));
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("Wysyłanie zeznań do systemu e-Deklaracje."));
    // Cancel at the warning stops before the selection is made, though the window is already noted
    // as the one being sent from.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(SendInProgressWindow(), window);

    ui->shown.clear();
    // The answers are used in order: OK to the warning, then NO to the list of errors, after which
    // the sending goes on.
    ui->answers = {ID::OK, ID::NO};  // go on past the warning and the list of errors
    PrepareSend(window);
    // The PIT-36 alone is handed over, without its three attachments: due on 30 April 2013, not a
    // correction (0), taxation method 1.
    EXPECT_EQ(seen, std::vector<QString>({"PIT36_18 2013-04-30 0 1"}));
    // The factory refers to seen, a local of this test, so it must not stay installed after the
    // test ends.
    InstallSelectFormulToSendFactory(std::move(previous));
}
