// The own print window and its frame on fake printers: the range of sheets, the deferred
// scale, positions in millimetres, the angle combo, the page-selection box, Ctrl+P, the close
// question while printing, a second window while the first prints, and the printer choice.

#include "PrintingTestSupport.h"
#include "TestSupport.h"

#include "base/ApliParams.h"
#include "base/gui/ControlBar.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/document/FormulData.h"
#include "printing/gui/bridge/LibraryBridge.h"
#include "printing/gui/frame/FormulPrintFrame.h"
#include "printing/gui/frame/PrintRun.h"
#include "printing/gui/frame/SelectPagesForm.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/printer/PrintInfo.h"
#include "printing/gui/printer/PrinterSelectDialog.h"
#include "printing/gui/sheet/FormulPrinterSheet.h"
#include "printing/gui/window/FormulPrintForm.h"
#include "pages/editing/SpinFloatEdit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// The doubled backslashes are C++ escapes: the name is \\s1\p1, the form of a shared network
// printer.
const QString kPrinter = QStringLiteral("\\\\s1\\p1");

// Dialogs answered by a script for the lifetime of the guard.
class ScriptedDialogs {
public:
    // SetDialogRunner returns the runner it replaces, and the destructor puts that one back.
    // Guards therefore have to end in the reverse order of their creation, which block scope
    // provides.
    explicit ScriptedDialogs(TDialogRunner Runner) : m_previous(SetDialogRunner(std::move(Runner))) {}
    ~ScriptedDialogs() { SetDialogRunner(m_previous); }

private:
    TDialogRunner m_previous;
};

// Every test gets two fake printers, a document of four 500x700 sheets and a window showing it.
// Printing writes PDF files into a directory of the test's own, so whether a job ran can be read
// from the file's existence.
class PrintWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // no print profiles kept from an earlier test
        ApliParams()->SetSectionScope(QStringLiteral("PrintProfiles"), 1);
        // The parameters outlive a single test, so profiles stored by one would otherwise change
        // what the next window starts with.
        ApliParams()->DeleteSection(QStringLiteral("PrintProfiles"));
        TFakePrinter first, second;
        first.Name = kPrinter;
        first.OutputFile = file("job.pdf");
        second.Name = QStringLiteral("Biuro");
        second.OutputFile = file("biuro.pdf");
        // The one printer without colour; the test that switches to it recognises it by its 2
        // colours.
        second.Colour = false;
        // Done before the window is built, so that it comes up with these printers and with the
        // first of them as the current one.
        PlatformPrinters::SetFakePrinters({first, second});
        doc = SheetsDocument({QStringLiteral("500x700"), QStringLiteral("500x700"), QStringLiteral("500x700"), QStringLiteral("500x700")},
                             QStringLiteral("Kowalski"));
        window = std::make_unique<TForm_FormulPrint>();
        // A plain pointer into the window: it is valid only until the window is reset.
        frame = window->FormulPrint;
        frame->Run().PauseMs = 0;
        window->SetFormulData(doc.get());
    }
    void TearDown() override
    {
        // The window goes while the document and the fake printers it was working with still
        // exist.
        window.reset();
        PlatformPrinters::SetFakePrinters({});
    }
    QString file(const char* Name) const { return dir.filePath(QLatin1String(Name)); }
    // Types into the box and applies, the same two steps a user makes with the button.
    void pages(const QString& Text)
    {
        frame->c_Pages->setEditText(Text);
        frame->b_PagesApplyClick();
    }
    // Runs the event loop for at least the given time, since timers fire only while events are
    // processed; a plain sleep would not let them. The 10 limits one round, so the clock is looked
    // at often.
    static void wait(int Ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < Ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // sendEvent delivers at once, so the effect of the key can be checked on the next line. No
    // release event follows.
    static void key(QWidget* To, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, Key, Modifiers);
        QApplication::sendEvent(To, &press);
    }

    // The X's are replaced by a unique ending. Declared first, it is destroyed last, after the
    // window and the document.
    QTemporaryDir dir{TestRootDir() + QStringLiteral("/window-XXXXXX")};
    std::unique_ptr<TFormulData> doc;
    std::unique_ptr<TForm_FormulPrint> window;
    TFrame_FormulPrint* frame = nullptr;
};

TEST_F(PrintWindow, ShowsTheDocumentOnTheCurrentPrinter)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Wydruk"));
    EXPECT_EQ(frame->c_PrinterList->currentText(), kPrinter);
    // Without a stored choice each of the document's four pages gets a sheet of its own.
    EXPECT_EQ(frame->c_Pages->currentText(), QStringLiteral("1,2,3,4"));
    EXPECT_EQ(frame->c_PagesList->count(), 4);
    EXPECT_EQ(frame->c_PagesList->itemText(1), QStringLiteral("2 - [2]"));
    EXPECT_EQ(frame->Sheet()->CurrentLogPage(), 1);
    // the fourteen tool bars' controls and the menu, by name
    for (const char* name : {"b_Print", "b_PrinterParam", "b_Portrait", "b_Landscape", "b_PagesApply", "b_MakePages", "b_WaitPrint",
                             "b_WidthToMarg", "b_HeightToMarg", "b_WHToMarg", "b_100", "b_LeftToRight", "b_RotateLeft", "m_Print"})
        EXPECT_TRUE(frame->Item(QLatin1String(name))) << name;

    // a landscape sheet is wider than high
    frame->SetOrientation(1);
    EXPECT_GT(frame->Sheet()->PrinterMetrics().PhysicalWidth, frame->Sheet()->PrinterMetrics().PhysicalHeight);
    // The orientation has to reach the printer's own page layout, not just the picture of the
    // sheet.
    EXPECT_EQ(frame->DeviceMode()->Device().pageLayout().orientation(), QPageLayout::Landscape);

    // choosing the other printer lays the sheet out on it
    frame->c_PrinterList->setCurrentIndex(1);
    // Qt sends "activated" only for a choice made by the user, not for setCurrentIndex, so the
    // test emits it itself.
    emit frame->c_PrinterList->activated(1);
    EXPECT_EQ(PlatformPrinters::CurrentName(), QStringLiteral("Biuro"));
    EXPECT_EQ(frame->Sheet()->PrinterMetrics().NumColors, 2);
}

TEST_F(PrintWindow, TheRangeCombosFollowEachOther)
{
    // Three logical pages: [1,2], 3 and 4. Combo indexes start at 0 and sheet numbers at 1, so
    // index 2 is sheet 3.
    pages(QStringLiteral("[1,2],3,4"));
    EXPECT_EQ(frame->l_Page->count(), 3);
    frame->l_Page->setCurrentIndex(2);
    frame->l_PageClick();
    EXPECT_EQ(frame->l_ToPage->currentIndex(), 2);
    EXPECT_EQ(frame->Sheet()->CurrentLogPage(), 3);  // the first sheet of the range shows
    // "partial" marks an end of the range that leaves sheets out: 3 to 3 starts after the first
    // sheet but does end at the last.
    EXPECT_TRUE(frame->l_Page->property("partial").toBool());
    EXPECT_FALSE(frame->l_ToPage->property("partial").toBool());
    // The end now lies before the start, so the start is pulled down with it and the range becomes
    // 2 to 2.
    frame->l_ToPage->setCurrentIndex(1);
    frame->l_ToPageClick();
    EXPECT_EQ(frame->l_Page->currentIndex(), 1);
    EXPECT_TRUE(frame->l_ToPage->property("partial").toBool());
    EXPECT_EQ(frame->FirstLogPage(), 2);
    EXPECT_EQ(frame->LastLogPage(), 2);

    // 0 stands for the outermost sheet on either side: the range opens to 1 and 3 again.
    frame->SetFirstLogPage(0);
    frame->SetLastLogPage(0);
    EXPECT_EQ(frame->FirstLogPage(), 1);
    EXPECT_EQ(frame->LastLogPage(), 3);
    frame->SetLastLogPage(9);  // past the sheets: nothing changes
    EXPECT_EQ(frame->LastLogPage(), 3);
}

TEST_F(PrintWindow, ScaleWaitsForTheLastChangeAndActsOnTheSheetShown)
{
    pages(QStringLiteral("1,2"));
    // Short enough for a quick test; the wait of 120 ms below leaves four times this delay.
    frame->SetScaleDelay(30);
    const double first = frame->Sheet()->GetLogPageScale(1), second = frame->Sheet()->GetLogPageScale(2);
    frame->e_Scale->setValue(140);
    // A second change before events are processed: the 140 must not reach the sheet, and the delay
    // runs out once, with 150.
    frame->e_Scale->setValue(150);
    EXPECT_EQ(frame->Sheet()->GetLogPageScale(1), first);  // not yet
    wait(120);
    EXPECT_EQ(frame->Sheet()->GetLogPageScale(1), 150);
    // The second sheet keeps its scale, because the first one is shown and changes to all pages
    // are not switched on.
    EXPECT_EQ(frame->Sheet()->GetLogPageScale(2), second);
    EXPECT_FALSE(frame->Timer3->isActive());
}

TEST_F(PrintWindow, PositionInMillimetresAndTheAngleCombo)
{
    pages(QStringLiteral("1,[2,3]"));
    // Item 0 is page 1, alone on the first sheet, so it can be placed and turned without being
    // selected first.
    TPagesRec* page = frame->Sheet()->Pages().GetItem(0);
    // Positions are tenths of a millimetre while the edit shows millimetres: 125 appears as 12.5.
    frame->Sheet()->SetPagePosition(page, {125, 300});
    frame->UpdatePositionEdits();
    EXPECT_TRUE(frame->e_PageLeft->isEnabled());
    EXPECT_DOUBLE_EQ(double(frame->e_PageLeft->Value()), 12.5);
    // 12.34 mm are 123.4 tenths, stored as the whole number 123. The handler is called directly
    // because the value is set from code.
    frame->e_PageLeft->SetValue(12.34L);
    frame->e_PageLeft->OnChange(frame->e_PageLeft);
    EXPECT_EQ(page->X, 123);

    // -90 is shown as 270, since the combo offers angles counted from 0 upwards.
    page->SetAngle(-90);
    frame->UpdateAngleControls();
    EXPECT_EQ(frame->l_PageAngle->currentText(), QStringLiteral("270"));
    // Index 2 is the entry for 180.
    frame->l_PageAngle->setCurrentIndex(2);
    frame->l_PageAngleClick();
    EXPECT_EQ(page->Angle, 180);

    // a sheet of two pages without a selected page: nothing to turn or place
    frame->c_PagesList->setCurrentIndex(1);
    frame->c_PagesListClick();
    EXPECT_FALSE(frame->l_PageAngle->isEnabled());
    // The combo goes empty, not to 0, which would look like the angle of a page.
    EXPECT_EQ(frame->l_PageAngle->currentIndex(), -1);
    EXPECT_FALSE(frame->e_PageLeft->isEnabled());
}

// The menu "Drukowanie" reaches every tool bar and the "all pages" checks; a check set from
// either side shows on both.
TEST_F(PrintWindow, TheMenuReachesEveryToolBarAndCheck)
{
    auto* prints = frame->findChild<QMenu*>(QStringLiteral("m_Prints"));
    ASSERT_NE(prints, nullptr);
    const struct {
        const char* item;
        const char* bar;
    } bars[] = {{"m_Copies", "tb_Copies"},   {"m_PrinterSelect", "tb_Print"}, {"m_PagePos", "tb_PagePos"},
                {"m_Scale", "tb_Scale"},     {"m_OpenTb_Adjust", "tb_Adjust"}, {"m_ColsRows", "tb_Arrange"},
                {"m_Page", "tb_Page"}};
    for (const auto& b : bars) {
        SCOPED_TRACE(b.item);
        QAction* item = frame->Item(QLatin1String(b.item));
        ASSERT_NE(item, nullptr);
        auto* bar = frame->findChild<QToolBar*>(QLatin1String(b.bar));
        ASSERT_NE(bar, nullptr);
        // Hidden first, so that finding the bar visible afterwards can only come from the menu
        // item.
        bar->hide();
        item->trigger();
        // A bar may sit in the frame or float in a window of its own; either counts as reached.
        EXPECT_TRUE(bar->isVisibleTo(frame) || frame->ControlBarManager->WindowOf(bar));
    }
    // The state is a pointer to a getter of the frame, which lets one loop check the menu item,
    // the button and the frame's own answer together.
    const struct {
        const char* item;
        const char* button;
        bool (TFrame_FormulPrint::*state)() const;
    } checks[] = {{"m_AdjAllPages", "b_AdjAllPages", &TFrame_FormulPrint::AdjustAllPages},
                  {"m_AllCalcPos", "b_AllCalcPos", &TFrame_FormulPrint::ArrangeAllPages},
                  {"m_AllPagesAngle", "b_AllPagesAngle", &TFrame_FormulPrint::AngleAllPages}};
    for (const auto& c : checks) {
        SCOPED_TRACE(c.item);
        QAction* item = frame->Item(QLatin1String(c.item));
        QAction* button = frame->Item(QLatin1String(c.button));
        ASSERT_TRUE(item && button && item->isCheckable());
        // Each trigger toggles: the menu item switches the state on and the button must show it,
        // then the button switches it off and the menu item must follow.
        item->trigger();
        EXPECT_TRUE((frame->*c.state)());
        EXPECT_TRUE(button->isChecked());
        button->trigger();
        EXPECT_FALSE((frame->*c.state)());
        EXPECT_FALSE(item->isChecked());
    }
    // the view's fit follows its buttons as radio items
    frame->Item(QStringLiteral("b_ToHeight"))->trigger();
    EXPECT_TRUE(frame->Item(QStringLiteral("m_ToHeight"))->isChecked());
    EXPECT_FALSE(frame->Item(QStringLiteral("m_SizeToWindow"))->isChecked());
}

TEST_F(PrintWindow, EnterInThePagesBoxAppliesAndGenerujFillsIt)
{
    // Sheets may be separated by a blank when typed; the sheet's own text comes back with a comma.
    frame->c_Pages->setEditText(QStringLiteral("[1,2] [3,4]"));
    key(frame->c_Pages->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("[1,2],[3,4]"));
    EXPECT_EQ(frame->c_PagesList->count(), 2);

    // The runner answers in place of the dialog's event loop, so the guard has to be alive when
    // b_MakePagesClick opens it.
    const ScriptedDialogs script([](QDialog& D) {
        // A cast to a reference throws when some other dialog opens, which fails the test here and
        // not later at a missing button.
        auto& f = dynamic_cast<TForm_SelectPages&>(D);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Wybór metody sortowania stron"));
        f.rb_SeqRectoFirst->setChecked(true);
        return int(QDialog::Accepted);
    });
    frame->b_MakePagesClick();
    // Four pages, odd ones first: 1 and 3, then 2 and 4 after the "S". The line below checks that
    // the result is also applied, not merely written into the box.
    EXPECT_EQ(frame->c_Pages->currentText(), QStringLiteral("1,3,S 2,4"));
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("1,3,S 2,4"));
}

// A range in the pages box gives the pages the layout library's window gives; one that does not
// read is said in Polish and leaves the sheets as they were.
TEST_F(PrintWindow, ARangeInThePagesBoxReadsAsTheLibraryWindowReadsIt)
{
    // Collects the messages shown, so the test can tell that the readable ranges bring up none.
    ScriptedUi ui;
    frame->c_Pages->setEditText(QStringLiteral("1..3"));
    key(frame->c_Pages->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("1,2,3"));
    EXPECT_EQ(frame->c_PagesList->count(), 3);
    // A range may run downwards: [4..3] puts pages 4 and 3 on one sheet, in that order.
    pages(QStringLiteral("[4..3]"));
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("[4,3]"));
    EXPECT_TRUE(ui->shown.empty());

    pages(QStringLiteral("1..20000"));
    // An ASSERT, since the next line reads the first message and would run past the end of an
    // empty list.
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text,
              QStringLiteral("Nie można odczytać wyboru stron \"1..20000\": '20000' nie jest poprawną liczbą całkowitą."));
    // The layout from the last readable text is still in place; the refused one changed neither
    // the pages nor the list of sheets.
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("[4,3]"));
    EXPECT_EQ(frame->c_PagesList->count(), 1);
}

TEST(SelectPagesDialog, APictureShowsWhetherItsChoiceIsTakenAndAClickOnItActsAsOneOnItsButton)
{
    // the same choices made by their buttons in a twin dialog give the same result
    TForm_SelectPages byPicture, byButton;
    // Same numbers in both dialogs: pages 1 to 8, two to a sheet. Any later difference can then
    // only come from how the choice was made.
    for (TForm_SelectPages* f : {&byPicture, &byButton}) {
        f->e_PageStart->setValue(1);
        f->e_PageStop->setValue(8);
        f->e_PagesPerSheet->setValue(2);
    }
    using R = QRadioButton* TForm_SelectPages::*;
    // Ties each picture to its radio button through a member pointer, so the same entry serves
    // both dialogs. The buttons form three groups: images 3, 4, 5, then 1, 2, then 6, 8, 9.
    const std::pair<const char*, R> pictures[] = {
            {"Image3", &TForm_SelectPages::rb_SeqPage},      {"Image4", &TForm_SelectPages::rb_BookletSingle},
            {"Image5", &TForm_SelectPages::rb_bookletDouble}, {"Image1", &TForm_SelectPages::rb_Sequential},
            {"Image2", &TForm_SelectPages::rb_reSequential}, {"Image6", &TForm_SelectPages::rb_SeqPrint},
            {"Image8", &TForm_SelectPages::rb_SeqRectoFirst}, {"Image9", &TForm_SelectPages::rb_SeqRectoFirstRev},
    };
    // Takes a picture of every image widget in the clicked dialog, to be compared before and after
    // a click.
    const auto looks = [&] {
        std::map<std::string, QImage> out;
        for (const auto& [name, radio] : pictures)
            out[name] = byPicture.findChild<QWidget*>(QLatin1String(name))->grab().toImage();
        return out;
    };
    // each click: the picture, and the picture of the choice it replaces
    const std::pair<const char*, const char*> clicks[] = {
            {"Image4", "Image3"}, {"Image5", "Image4"}, {"Image2", "Image1"}, {"Image8", "Image6"},
            {"Image9", "Image8"}, {"Image3", "Image5"}, {"Image1", "Image2"}, {"Image6", "Image9"},
    };
    // The order of the clicks matters: each one names the choice its group holds at that moment.
    // Image4 replaces Image3, Image5 then replaces Image4, and Image3 finally replaces Image5.
    for (const auto& click : clicks) {
        const char *name = click.first, *replaced = click.second;
        SCOPED_TRACE(name);
        // The search cannot fail, as every name in the click table also stands among the pictures.
        const R radio = std::find_if(std::begin(pictures), std::end(pictures), [&](const auto& P) {
                            return QLatin1String(P.first) == QLatin1String(name);
                        })->second;
        const auto before = looks();
        QWidget* picture = byPicture.findChild<QWidget*>(QLatin1String(name));
        const QPointF at = QRectF(picture->rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The last button argument is the state after the event: the left button is down after
            // the press and nothing is held after the release.
            QMouseEvent e(type, at, picture->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(picture, &e);
        }
        (byButton.*radio)->click();
        EXPECT_TRUE((byPicture.*radio)->isChecked());
        EXPECT_EQ(byPicture.Flags(), byButton.Flags());
        EXPECT_EQ(byPicture.e_Pages->text(), byButton.e_Pages->text());
        // Exactly two pictures may look different now, the one clicked and the one it replaced.
        // The loop also fails when another picture changes or one of these two does not.
        const auto after = looks();
        for (const auto& [other, unused] : pictures)
            EXPECT_EQ(after.at(other) != before.at(other), QLatin1String(other) == QLatin1String(name) ||
                                                                QLatin1String(other) == QLatin1String(replaced))
                    << other;
    }
    // The clicks end on the choices they began with, Image3, Image1 and Image6, which gives 8
    // pages in plain pairs.
    EXPECT_EQ(byPicture.e_Pages->text(), QStringLiteral("[1,2],[3,4],[5,6],[7,8]"));
}

TEST_F(PrintWindow, CtrlPPrintsAndMarksTheDocument)
{
    ScriptedUi ui;
    window->show();
    // The job has finished when this returns, so the file and the document's mark can be checked
    // straight away.
    key(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());  // the window goes first
    EXPECT_TRUE(QFile::exists(file("job.pdf")));
    EXPECT_TRUE(doc->IsPrinted());
    EXPECT_TRUE(ui->shown.empty());
}

TEST_F(PrintWindow, OpensWholeOnTheScreenWhereverItWasLeft)
{
    const QRect area = AvailableScreenRect(QPoint(0, 0));
    // The parameter section in which the window's place is kept; the C++ escape makes it end in
    // one backslash.
    const QString place = QStringLiteral("PrintForm\\");
    // left larger than the screen and mostly beyond its corner
    for (const auto& [key, value] : {std::pair{"Left", area.right() - 100}, {"Top", area.bottom() - 50}, {"Width", area.width() + 300},
                                     {"Height", area.height() + 200}})
        ApliParams()->SetSectionValue(place, QLatin1String(key), value);
    // The first showing in this test, and the one that reads the kept place. Left starts 100 short
    // of the right edge and the width is 300 more than the screen's, so both place and size have
    // to be corrected.
    window->show();
    EXPECT_TRUE(area.contains(window->frameGeometry())) << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
                                                        << window->width() << "x" << window->height();
    // as large as the screen lets it be, its decoration included
    ASSERT_TRUE(window->minimumSizeHint().width() < area.width() && window->minimumSizeHint().height() < area.height());
    // frameGeometry includes the title bar and borders, size() does not; compared without them the
    // window could still stick out.
    EXPECT_EQ(window->frameGeometry().size(), area.size());
    window->hide();
    // The parameters are shared by the tests, and the oversized place would otherwise reach the
    // next window.
    ApliParams()->DeleteSection(place);
}

TEST_F(PrintWindow, FirstShownInTheMiddleOfTheScreenWithoutAKeptPlace)
{
    // No kept place, so the window has to choose its position by itself.
    ApliParams()->DeleteSection(QStringLiteral("PrintForm\\"));
    window->resize(400, 300);
    window->show();
    // (the decoration is not known before the first showing: off by half of it at most)
    const QPoint off = window->frameGeometry().center() - AvailableScreenRect(QPoint(0, 0)).center();
    const QSize decoration = window->frameGeometry().size() - window->size();
    // Half the decoration is the error expected when centring without knowing it; the extra 1
    // allows for rounding to whole pixels.
    EXPECT_LE(std::abs(off.x()), decoration.width() / 2 + 1) << off.x();
    EXPECT_LE(std::abs(off.y()), decoration.height() / 2 + 1) << off.y();
    window->hide();
    ApliParams()->DeleteSection(QStringLiteral("PrintForm\\"));
}

TEST_F(PrintWindow, ClosingWhilePrintingAsks)
{
    ScriptedUi ui;
    window->show();
    std::vector<bool> closed;
    bool asked = false;
    // close the window from inside the job, once with No, once with Yes
    frame->OnPrintProgress = [&](TLogPagesRec*, TPagesRec*, const QString&) {
        // Progress is reported more than once in a job, and showing and closing the window here
        // could lead back into it; the flag lets the closing run once.
        if (asked)
            return;
        asked = true;
        for (int answer : {ID::NO, ID::YES}) {
            ui->answers = {answer};
            // Printing hides the window, so it is shown again before each attempt to close it.
            window->show();
            // close() returns whether the window agreed: No keeps it open and gives false, Yes
            // gives true.
            closed.push_back(window->close());
        }
    };
    frame->b_PrintClick();
    EXPECT_EQ(closed, (std::vector<bool>{false, true}));
    // One question for each of the two attempts, so at least two messages.
    ASSERT_GE(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Czy przerwać wydruk?"));
    // A job broken off leaves no output file, and the document must not count as printed.
    EXPECT_FALSE(QFile::exists(file("job.pdf")));
    EXPECT_FALSE(doc->IsPrinted());
}

TEST_F(PrintWindow, ASecondWindowWhileTheFirstPrintsIsFreedAfterItsPrint)
{
    ScriptedUi ui;
    // A reference to the window kept for reuse; setting it makes the fixture's window the one
    // ShowPrintWindow would normally take.
    PrintFormWindow() = window.get();
    TLibraryPrintFrame pieces;
    pieces.CurrentData = doc.get();
    int onPrint = 0;
    pieces.OnPrint = [&] {
        ++onPrint;
        return true;
    };
    // Turns null by itself when the window is deleted, which is how the end of the second window
    // is seen.
    QPointer<TForm_FormulPrint> second;
    frame->OnPrintProgress = [&](TLogPagesRec*, TPagesRec*, const QString&) {
        if (second)
            return;
        // Asked for while the reusable window is still printing, so it has to come back as a new
        // window on the same document.
        second = ShowPrintWindow(PrintFormWindow(), pieces, {.Recalc = false});
    };
    frame->b_PrintClick();
    ASSERT_TRUE(second);
    EXPECT_NE(second.data(), window.get());
    EXPECT_EQ(onPrint, 1);
    EXPECT_EQ(second->GetFormulData(), doc.get());
    second->Print();
    // Sends the deletions that were put off until the event loop; without this the window would
    // still exist at the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    // the reused window stays
    EXPECT_EQ(ShowPrintWindow(PrintFormWindow(), pieces, {.DontShow = true, .Recalc = false}), window.get());
    // a refused print opens nothing
    pieces.OnPrint = [] { return false; };
    // The refusal comes from OnPrint, and the caller gets a null pointer back, not an empty
    // window.
    EXPECT_EQ(ShowPrintWindow(nullptr, pieces, {.DontShow = true, .Recalc = false}), nullptr);
    // The fixture frees its window after the test, and the shared reference would then point to
    // freed memory.
    PrintFormWindow() = nullptr;
}

TEST_F(PrintWindow, ADocumentClosedWhileShownLeavesTheWindowEmpty)
{
    // as the document window closes it: deactivated, then freed
    doc->SetActive(false);
    doc.reset();
    // The window let go of the document by itself; had it kept the pointer, this would now refer
    // to a freed object.
    EXPECT_EQ(window->GetFormulData(), nullptr);
    // Pages may remain in the sheet, but then no panel may belong to them. The count is tested
    // first because GetItem(0) needs a page to return.
    EXPECT_EQ(frame->Sheet()->Pages().Count() > 0 ? frame->Sheet()->PanelOf(frame->Sheet()->Pages().GetItem(0)) : nullptr, nullptr);
    // Setting no document a second time must work, and the window stays hidden.
    window->SetFormulData(nullptr);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(PrintWindow, APrinterThatCannotBeUsedIsChosenAgainOrTheCommandEnds)
{
    ScriptedUi ui;
    // the current printer went away: the choice dialog; Cancel ends the command quietly
    PlatformPrinters::SetFakePrinters({{QStringLiteral("Inna"), 600, {5, 5, 5, 5}, true, QPageSize::A4, file("inna.pdf")}});
    int dialogs = 0;
    {
        // Would cancel the choice if it were asked for; the count then shows that the dialog did
        // not open at all.
        const ScriptedDialogs script([&](QDialog& D) {
            ++dialogs;
            EXPECT_EQ(D.windowTitle(), QStringLiteral("Wybór drukarki"));
            return int(QDialog::Rejected);
        });
        // Takes over the printer that is now current, so the print below goes to "Inna" although
        // the window was laid out for another one.
        frame->SyncWithCurrentPrinter();
        frame->b_PrintClick();
    }
    EXPECT_EQ(dialogs, 0);  // the current printer is now the only one there is
    EXPECT_TRUE(QFile::exists(file("inna.pdf")));

    // no printer at all: one message, no dialog
    PlatformPrinters::SetFakePrinters({});
    // Without fakes the machine's own printers may be listed, so this part runs only where there
    // are none.
    if (PlatformPrinters::Names().isEmpty()) {
        frame->SyncWithCurrentPrinter();
        EXPECT_EQ(frame->Sheet()->PrinterMetrics().PhysicalWidth, NoPrinterMetrics().PhysicalWidth);
        frame->b_PrintClick();
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_TRUE(ui->shown[0].text.startsWith(QStringLiteral("W systemie nie ma żadnej drukarki.")));
    }
}

TEST(PrinterChoice, PickingMakesThePrinterCurrentAndNoChoiceAsks)
{
    ScriptedUi ui;
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/choice-XXXXXX"));
    PlatformPrinters::SetFakePrinters({{QStringLiteral("A"), 600, {5, 5, 5, 5}, true, QPageSize::A4, dir.filePath("a.pdf")},
                                       {QStringLiteral("B"), 600, {5, 5, 5, 5}, true, QPageSize::A4, dir.filePath("b.pdf")}});
    {
        const ScriptedDialogs script([](QDialog& D) {
            // The script fills in the real dialog and lets its own accept() decide, so the check
            // made there is part of the test.
            auto& d = dynamic_cast<TPrinterSelectDialog&>(D);
            d.c_PrinterList->setCurrentIndex(1);
            d.accept();
            return d.result();
        });
        EXPECT_TRUE(SelectPrinterDialog());
    }
    EXPECT_EQ(PlatformPrinters::CurrentName(), QStringLiteral("B"));
    {
        const ScriptedDialogs script([](QDialog& D) {
            auto& d = dynamic_cast<TPrinterSelectDialog&>(D);
            // -1 means nothing is chosen in the list, which accept() has to turn down with a
            // message.
            d.c_PrinterList->setCurrentIndex(-1);
            d.accept();  // refused: it stays open
            // The result is still 0 because the dialog was not closed; the reject() after it ends
            // the dialog as Cancel does.
            EXPECT_EQ(d.result(), 0);
            d.reject();
            return d.result();
        });
        EXPECT_FALSE(SelectPrinterDialog());
    }
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Proszę wybrać drukarkę."));
    // "B" was current before the second dialog; after the choice was cleared and the dialog
    // cancelled it is the first printer again.
    EXPECT_EQ(PlatformPrinters::CurrentName(), QStringLiteral("A"));  // the default
    // This test has no fixture to clean up after it, so it takes its fake printers away itself.
    PlatformPrinters::SetFakePrinters({});
}

}  // namespace
