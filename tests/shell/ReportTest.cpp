// The report window "Raport": bursts shown at once, appended without reloading, closing
// forgets the report, save, copy and mail.

#include "HelpTestSupport.h"
#include "TestSupport.h"

#include "base/Cp1250.h"
#include "base/gui/WindowRoutines.h"
#include "shell/help/Raport.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class MailUi : public ScriptedUserInterface {
public:
    std::vector<MailRequest> mails;
    int SendMail(const MailRequest& Mail) override
    {
        mails.push_back(Mail);
        return 0;
    }
};

class ReportTest : public ::testing::Test {
protected:
    void TearDown() override { FreeRaport(); }
};

} // namespace

TEST_F(ReportTest, ShowsABurstOfLinesAtOnceAndAppendsOnlyNewOnes)
{
    ShowRaport(); // nothing yet: no window
    EXPECT_EQ(RaportWindow(), nullptr);
    AddToRaport(QStringLiteral("Import: <b>pierwszy</b>"));
    AddToRaport(QStringLiteral("drugi"));
    AddToRaport(QStringLiteral("trzeci"));
    Tform_Raport* w = RaportWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_TRUE(w->HTMLViewer1->toPlainText().isEmpty());
    ASSERT_TRUE(PumpUntil([&] { return !w->Timer1->isActive(); }));
    EXPECT_EQ(w->HTMLViewer1->toPlainText(), QStringLiteral("Import: pierwszy\ndrugi\ntrzeci"));
    EXPECT_EQ(w->DisplayLines.first(), QStringLiteral("Import: <b>pierwszy</b><br>"));
    // the first line's bold does not run on into later lines
    const QTextBlock last = w->HTMLViewer1->document()->lastBlock();
    EXPECT_EQ(last.text(), QStringLiteral("trzeci"));
    EXPECT_NE(last.begin().fragment().charFormat().fontWeight(), QFont::Bold);

    // UpdateRaport shows a new line at once; the earlier blocks stay where they are
    const QTextBlock firstBlock = w->HTMLViewer1->document()->firstBlock();
    AddToRaport(QStringLiteral("czwarty"));
    UpdateRaport();
    EXPECT_TRUE(w->HTMLViewer1->toPlainText().endsWith(QStringLiteral("czwarty")));
    EXPECT_EQ(w->HTMLViewer1->document()->firstBlock(), firstBlock);
    EXPECT_EQ(w->ShownLines, 4);
}

TEST_F(ReportTest, ClosingTheWindowForgetsTheReport)
{
    AddToRaport(QStringLiteral("stary"));
    UpdateRaport();
    Tform_Raport* w = RaportWindow();
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(Raport()->isEmpty());
    AddToRaport(QStringLiteral("nowy"));
    UpdateRaport();
    EXPECT_EQ(RaportWindow(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->HTMLViewer1->toPlainText(), QStringLiteral("nowy"));
    HideRaport();
    EXPECT_FALSE(w->isVisible());
    ShowRaport();
    EXPECT_TRUE(PumpUntil([&] { return w->isVisible(); }));
}

namespace {

// A dialog that shows the report as it comes up, as the sending dialog does.
class ShowsReportAsItOpens : public QDialog {
protected:
    void showEvent(QShowEvent* Event) override
    {
        QDialog::showEvent(Event);
        ShowRaport();
    }
};

// Counts the times its window is shown.
class ShowCounter : public QObject {
public:
    int Shows = 0;
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show)
            ++Shows;
        return false;
    }
};

} // namespace

TEST_F(ReportTest, AHiddenReportComesUpOnceOwnedByTheDialogThatAsksAsItOpens)
{
    // the report an earlier run left, hidden by the dialog being made
    AddToRaport(QStringLiteral("import"));
    UpdateRaport();
    Tform_Raport* w = RaportWindow();
    HideRaport();
    ShowCounter counter;
    w->installEventFilter(&counter);

    ShowsReportAsItOpens dialog;
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(PumpUntil([&] { return w->isVisible(); }));
    // once, and owned by the dialog from the start: shown first for the window behind and
    // owned again a moment later, it is mapped twice, which a window manager may lose
    EXPECT_EQ(counter.Shows, 1);
    ASSERT_TRUE(w->windowHandle());
    EXPECT_EQ(w->windowHandle()->transientParent(), dialog.windowHandle());
    dialog.hide();
}

namespace {

// A dialog that gives a window to itself as it opens, before it is mapped.
class OwnsAWindowAsItOpens : public QDialog {
public:
    QWidget* Window = nullptr;
    void showEvent(QShowEvent* Event) override
    {
        QDialog::showEvent(Event);
        ShowInFront(Window, this, false);
    }
};

} // namespace

TEST_F(ReportTest, AReportLeftOpenIsGivenToADialogOnlyOnceTheDialogIsMapped)
{
    // the report an import left open, given to the sending dialog as it opens
    AddToRaport(QStringLiteral("import"));
    UpdateRaport();
    Tform_Raport* w = RaportWindow();
    ASSERT_TRUE(PumpUntil([&] { return w->isVisible(); }));
    OwnsAWindowAsItOpens dialog;
    dialog.Window = w;
    dialog.setModal(true);
    dialog.show();
    // an owner the window manager does not manage yet counts for none with it: the report
    // would be stacked as a window of its own and the dialog go over it; it waits, untouched
    ASSERT_FALSE(dialog.windowHandle()->isExposed());
    EXPECT_NE(w->windowHandle()->transientParent(), dialog.windowHandle());
    EXPECT_TRUE(w->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return w->windowHandle()->transientParent() == dialog.windowHandle() && w->isVisible(); }));
    EXPECT_TRUE(dialog.windowHandle()->isExposed());
    dialog.hide();
}

TEST_F(ReportTest, CopiesTheSelectionElseTheWholeReport)
{
    AddToRaport(QStringLiteral("alfa"));
    AddToRaport(QStringLiteral("beta"));
    UpdateRaport();
    Tform_Raport* w = RaportWindow();
    w->b_KopiujClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alfa\nbeta"));
    EXPECT_FALSE(w->HTMLViewer1->textCursor().hasSelection());
    QTextCursor c = w->HTMLViewer1->textCursor();
    c.setPosition(0);
    c.setPosition(4, QTextCursor::KeepAnchor);
    w->HTMLViewer1->setTextCursor(c);
    w->b_KopiujClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alfa"));
}

TEST_F(ReportTest, SavesCodePage1250HtmlAndKeepsWhatItCannotHoldAsReferences)
{
    QTemporaryDir dir;
    AddToRaport(QStringLiteral("Zażółć gęślą jaźń"));
    AddToRaport(QStringLiteral("znak ☃ spoza strony"));
    UpdateRaport();
    const QString file = dir.filePath(QStringLiteral("raport.html"));
    ASSERT_TRUE(WriteFileBytes(file, "stary"));
    ASSERT_EQ(RaportWindow()->SaveToFile(file), 0);
    const QByteArray bytes = ReadFileBytes(file);
    EXPECT_TRUE(bytes.startsWith("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\"><title>"));
    EXPECT_TRUE(bytes.contains(WideToCp1250(QStringLiteral("Zażółć gęślą jaźń<br>\r\n"))));
    EXPECT_TRUE(bytes.contains("znak &#9731; spoza strony<br>\r\n"));
    EXPECT_TRUE(bytes.endsWith("</body></html>\r\n"));
    // a folder that does not exist: an error, nothing written
    EXPECT_NE(RaportWindow()->SaveToFile(dir.filePath(QStringLiteral("brak/raport.html"))), 0);
}

TEST_F(ReportTest, MailsToSupportToAChosenRecipientOrNotAtAll)
{
    SeamGuard<MailUi, std::unique_ptr<TUserInterface> (*)(std::unique_ptr<TUserInterface>)> ui(std::make_unique<MailUi>(),
                                                                                                 &InstallUserInterface);
    AddToRaport(QStringLiteral("wysyłka"));
    UpdateRaport();
    Tform_Raport* w = RaportWindow();
    ui->answers = {ID::YES, ID::NO, ID::CANCEL};
    w->b_WyslijRaportClick();
    w->b_WyslijRaportClick();
    w->b_WyslijRaportClick();
    ASSERT_EQ(ui->mails.size(), 2u);
    EXPECT_EQ(ui->mails[0].recipients, QStringList{SupportMailAddress()});
    EXPECT_EQ(ui->mails[0].recipientName, QStringLiteral("Pomoc techniczna QEL"));
    EXPECT_TRUE(ui->mails[0].subject.startsWith(QStringLiteral("Raport z programu: ")));
    EXPECT_EQ(ui->mails[0].body, QStringLiteral("wysyłka"));
    EXPECT_TRUE(ui->mails[1].recipients.isEmpty());
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("Wysyłanie raportu."));
    EXPECT_EQ(ui->shown[0].flags & MB::DefMask, int(MB::DEFBUTTON2));
}
