// The simplified view of the own print window: shown at a first print, two pages side by side
// and odd pages first by page count, enabled states, scale against fitting, the twins in the
// full view, switching views and keeping the view in the profile.

#include "PrintingTestSupport.h"
#include "TestSupport.h"

#include "base/ApliParams.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/document/FormulData.h"
#include "pages/editing/SpinFloatEdit.h"
#include "printing/gui/frame/FormulPrintFrame.h"
#include "printing/gui/frame/PrintRun.h"
#include "printing/gui/frame/PrintSettingMan.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/printer/PrinterSelectDialog.h"
#include "printing/gui/sheet/FormulPrinterSheet.h"
#include "printing/gui/window/FormulPrintForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

class PrintEasyView : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartWithoutPrintProfiles(dir.filePath(QStringLiteral("job.pdf")));
        open(4);
    }
    void TearDown() override
    {
        window.reset();
        PlatformPrinters::SetFakePrinters({});
    }
    void open(int Pages)
    {
        window.reset();
        doc = SheetsDocument(QStringList(Pages, QStringLiteral("500x700")), QStringLiteral("Kowalski"));
        doc->FormSymbol = QStringLiteral("PIT37_18");
        window = std::make_unique<TForm_FormulPrint>();
        frame = window->FormulPrint;
        frame->Run().PauseMs = 0;
        frame->SetScaleDelay(0);
        window->SetFormulData(doc.get());
    }
    void click(QAbstractButton* B)
    {
        B->click();
        settle();
    }
    // the deferred scale (no delay here) carried out
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QTemporaryDir dir{TestRootDir() + QStringLiteral("/easy-XXXXXX")};
    std::unique_ptr<TFormulData> doc;
    std::unique_ptr<TForm_FormulPrint> window;
    TFrame_FormulPrint* frame = nullptr;
};

}  // namespace

TEST_F(PrintEasyView, AFirstPrintShowsItAndTheViewsSwitchAndAreKept)
{
    ScriptedUi ui;
    // no profile yet: the simplified view, the tool bars hidden
    EXPECT_TRUE(frame->EasyView());
    EXPECT_FALSE(frame->EasyPanel->isHidden());
    EXPECT_TRUE(frame->ControlBar->isHidden());
    EXPECT_EQ(frame->c_PrinterList2->currentText(), QStringLiteral("Biuro"));
    EXPECT_EQ(frame->e_ToPage2->value(), 4);
    EXPECT_EQ(frame->e_ToPage2->maximum(), 4);
    window->show();
    EXPECT_EQ(window->focusWidget(), frame->b_Print2);  // Enter prints

    click(frame->b_ProofPanel);
    EXPECT_FALSE(frame->EasyView());
    EXPECT_TRUE(frame->EasyPanel->isHidden());
    EXPECT_FALSE(frame->ControlBar->isHidden());
    frame->SaveProfile();
    EXPECT_TRUE(frame->SettingMan()->SavedSettingsText().contains(QStringLiteral("EP=0")));
    open(4);
    EXPECT_FALSE(frame->EasyView());  // the profile's view, not the first-print one

    frame->Item(QStringLiteral("b_EasyPanel"))->trigger();
    EXPECT_TRUE(frame->EasyView());
    click(frame->c_TwoPages);
    frame->SaveProfile();
    open(4);
    EXPECT_TRUE(frame->EasyView());
    EXPECT_TRUE(frame->c_TwoPages->isChecked());
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("[4,1],[2,3]"));
}

TEST_F(PrintEasyView, TwoPagesAndOddPagesFirstByPageCount)
{
    ScriptedUi ui;
    struct Case {
        int pages;
        bool two, recto, rectoRev;
        const char* text;
    };
    const Case cases[] = {
        {2, true, false, false, "[2,1]"},              // one-sided booklet: one sheet folded
        {4, true, false, false, "[4,1],[2,3]"},        // booklet printed on both sides
        {4, false, false, false, "1,2,3,4"},           // one page a sheet, in order
        {5, false, true, false, "1,3,5,S 2,4"},        // odd pages first, a wait to turn the paper
        {5, false, true, true, "1,3,5,S 4,2"},         // and the even ones backwards
    };
    for (const Case& c : cases) {
        open(c.pages);
        frame->c_TwoPages->setChecked(c.two);
        frame->c_Recto->setChecked(c.recto);
        frame->c_RectoRev->setChecked(c.rectoRev);
        frame->c_TwoPagesClick(frame->c_TwoPages);
        EXPECT_EQ(frame->c_Pages->currentText(), QLatin1String(c.text)) << c.pages << c.two << c.recto << c.rectoRev;
        EXPECT_EQ(frame->Sheet()->GetPagesText(), QLatin1String(c.text));
        EXPECT_EQ(frame->e_ToPage2->maximum(), frame->Sheet()->LogPageCount());
    }
}

TEST_F(PrintEasyView, EnabledStatesFollowTheirChoices)
{
    ScriptedUi ui;
    EXPECT_FALSE(frame->c_RectoRev->isEnabled());
    click(frame->c_Recto);
    EXPECT_TRUE(frame->c_RectoRev->isEnabled());
    click(frame->c_Recto);
    EXPECT_FALSE(frame->c_RectoRev->isEnabled());

    EXPECT_TRUE(frame->r_Scale->isChecked());
    EXPECT_TRUE(frame->e_Scale2->isEnabled());
    EXPECT_FALSE(frame->c_Ratio->isEnabled());
    click(frame->r_AdjustToPage);
    EXPECT_FALSE(frame->e_Scale2->isEnabled());
    EXPECT_TRUE(frame->c_Ratio->isEnabled());
    click(frame->b_100b);  // back to a scale of 100
    EXPECT_TRUE(frame->r_Scale->isChecked());
    EXPECT_TRUE(frame->e_Scale2->isEnabled());
    EXPECT_FALSE(frame->c_Ratio->isEnabled());
    EXPECT_EQ(frame->e_Scale->value(), 100);
}

TEST_F(PrintEasyView, ScaleAgainstFittingAndTheTwinsOfTheFullView)
{
    ScriptedUi ui;
    frame->e_ScaleHeight->setValue(90);
    frame->e_Scale2->setValue(80);
    EXPECT_EQ(frame->e_Scale->value(), 80);
    EXPECT_EQ(frame->e_ScaleHeight->value(), 100);
    settle();
    EXPECT_DOUBLE_EQ(frame->Sheet()->GetLogPageScale(0), 80);

    // fitted: the page fills the printable area whatever the scale typed
    click(frame->r_AdjustToPage);
    const double fitted = frame->Sheet()->GetLogPageScale(0);
    EXPECT_GT(fitted, 80);
    EXPECT_EQ(frame->e_Scale->value(), qRound(fitted));
    const TSheetRect margins = frame->Sheet()->MarginsRect();
    const TSheetRect page = frame->Sheet()->GetLogPageRect(0);
    EXPECT_TRUE(page.Width() >= margins.Width() - 2 || page.Height() >= margins.Height() - 2);

    // the twins: copies, range, orientation
    frame->e_Copies2->setValue(3);
    EXPECT_EQ(frame->Copies(), 3);
    frame->e_Copies->setValue(2);
    EXPECT_EQ(frame->e_Copies2->value(), 2);
    frame->e_Page2->setValue(3);
    EXPECT_EQ(frame->FirstLogPage(), 3);
    EXPECT_EQ(frame->e_ToPage2->value(), 4);
    frame->e_ToPage2->setValue(2);
    EXPECT_EQ(frame->LastLogPage(), 2);
    EXPECT_EQ(frame->e_Page2->value(), 2);
    click(frame->b_Landscape2);
    EXPECT_EQ(frame->Orientation(), 1);
    EXPECT_TRUE(frame->Item(QStringLiteral("b_Landscape"))->isChecked());
}

TEST_F(PrintEasyView, TwoPagesArrangeTheSheetOddPagesFirstDoNot)
{
    ScriptedUi ui;
    click(frame->c_TwoPages);
    EXPECT_EQ(frame->Sheet()->Cols(), 2);
    EXPECT_TRUE(frame->Sheet()->LogPages().GetItem(1)->HasAdjust(pad_ArrangeLeftToRight));
    frame->Sheet()->SetCols(5);
    click(frame->c_Recto);
    EXPECT_EQ(frame->Sheet()->Cols(), 5);  // not arranged again
}

TEST_F(PrintEasyView, AFittedViewIsFittedAgainToAPrinterChosenAfterADriverProblem)
{
    ScriptedUi ui;
    click(frame->r_AdjustToPage);
    // no printer the frame can use any more
    PlatformPrinters::SetFakePrinters({});
    if (!PlatformPrinters::Names().isEmpty())
        GTEST_SKIP() << "the system has printers of its own";
    frame->SyncWithCurrentPrinter();
    ASSERT_FALSE(frame->DeviceMode());
    // then a small one chosen in the choice dialog; the set-up dialog that follows cancelled
    TFakePrinter office, small;
    office.Name = QStringLiteral("Biuro");
    office.OutputFile = dir.filePath(QStringLiteral("job.pdf"));
    small.Name = QStringLiteral("Mała");
    small.Paper = QPageSize::A6;
    small.OutputFile = dir.filePath(QStringLiteral("a6.pdf"));
    PlatformPrinters::SetFakePrinters({office, small});
    const TDialogRunner previous = SetDialogRunner([](QDialog& D) {
        if (auto* choice = dynamic_cast<TPrinterSelectDialog*>(&D)) {
            choice->c_PrinterList->setCurrentIndex(choice->c_PrinterList->findText(QStringLiteral("Mała")));
            choice->accept();
            return choice->result();
        }
        return int(QDialog::Rejected);
    });
    frame->b_PrinterParamClick();
    SetDialogRunner(previous);
    settle();
    ASSERT_EQ(frame->c_PrinterList->currentText(), QStringLiteral("Mała"));
    // the profile's settings are stored under the printer chosen from now on
    ASSERT_TRUE(frame->SettingMan());
    EXPECT_EQ(frame->SettingMan()->PrinterName, QStringLiteral("Mała"));
    const TSheetRect margins = frame->Sheet()->MarginsRect();
    const TSheetRect page = frame->Sheet()->GetLogPageRect(0);
    EXPECT_LE(page.Width(), margins.Width() + 2);
    EXPECT_LE(page.Height(), margins.Height() + 2);
    EXPECT_TRUE(page.Width() >= margins.Width() - 2 || page.Height() >= margins.Height() - 2);
}

// A choice set back by hand is no change: closing asks nothing; a real change, alone or beside
// a round trip, still asks. The window shown as the user sees it, a profile saved first.
TEST_F(PrintEasyView, ChoicesSetBackByHandAreNoChange)
{
    const struct {
        const char* Case;
        const char* Saved;  // clicked before the profile is saved, when named
        std::function<void()> Do;
        bool Asked;
    } cases[] = {
        {"dwie strony, on and off", nullptr, [this] { click(frame->c_TwoPages); click(frame->c_TwoPages); }, false},
        {"dwie strony saved, off and on", "c_TwoPages", [this] { click(frame->c_TwoPages); click(frame->c_TwoPages); }, false},
        {"najpierw nieparzyste, on and off", nullptr, [this] { click(frame->c_Recto); click(frame->c_Recto); }, false},
        {"poziomo and back", nullptr, [this] { click(frame->b_Landscape2); click(frame->b_Portrait2); }, false},
        {"fitted: skala and back", "r_AdjustToPage", [this] { click(frame->r_Scale); click(frame->r_AdjustToPage); }, false},
        {"skala: fitted and back", nullptr, [this] { click(frame->r_AdjustToPage); click(frame->r_Scale); }, false},
        {"dwie strony on", nullptr, [this] { click(frame->c_TwoPages); }, true},
        {"a scale typed, then dwie strony on and off", nullptr,
         [this] {
             frame->e_Scale2->setValue(80);
             settle();
             click(frame->c_TwoPages);
             click(frame->c_TwoPages);
         },
         true},
    };
    for (const auto& c : cases) {
        StartWithoutPrintProfiles(dir.filePath(QStringLiteral("job.pdf")));
        open(4);
        window->show();
        settle();
        if (c.Saved)
            click(window->findChild<QAbstractButton*>(QLatin1String(c.Saved)));
        frame->SaveProfile();
        ScriptedUi ui;
        ui->answers = {ID::NO};
        c.Do();
        EXPECT_TRUE(window->close()) << c.Case;
        EXPECT_EQ(ui->shown.size(), c.Asked ? 1u : 0u) << c.Case;
    }
}
