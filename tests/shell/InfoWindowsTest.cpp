// The About box, the welcome window's start-up decisions and the tips window.

#include "HelpTestSupport.h"
#include "TestSupport.h"

#include "base/ApliParams.h"
#include "base/gui/WindowRoutines.h"
#include "shell/help/HtmlForm.h"
#include "shell/help/HtmlFrame.h"
#include "shell/help/InfoWindows.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class FixedRandom : public TRandomSource {
public:
    explicit FixedRandom(quint32 pick) : pick(pick) {}
    void Seed(quint32) override {}
    quint32 Bounded(quint32 bound) override
    {
        lastBound = bound;
        return bound ? std::min(pick, bound - 1) : 0;
    }
    quint32 pick;
    quint32 lastBound = 0;
};

class InfoWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetOdAutoraStarted();
        ApliParams()->DeleteSectionKey(QStringLiteral("Params"), QStringLiteral("OdAutora_Check"));
    }
    void TearDown() override
    {
        delete OdAutoraWindow();
        delete TipsWindow();
        CloseAllHTMLWindows();
        ResetOdAutoraStarted();
        ApliParams()->DeleteSectionKey(QStringLiteral("Params"), QStringLiteral("OdAutora_Check"));
    }
    ScriptedUi ui;
};

QByteArray welcomeArchive(const HelpMembers& Extra = {})
{
    HelpMembers members{{QStringLiteral("odAutora.htm"),
                         QStringLiteral("<html><body style=\"margin:0\"><table width=\"300\" height=\"200\"><tr><td>Witaj z pakietu</td></tr></table>"
                                        "<a href=\"cmd:close\">x</a></body></html>")}};
    members.insert(members.end(), Extra.begin(), Extra.end());
    return MakeHelpArchive(members);
}

} // namespace

TEST_F(InfoWindowsTest, WelcomeShowsAtStartUnlessTheUserSwitchedItOff)
{
    Tform_OdAutora* w = StartOdAutora();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->StartMessage, 2);
    ASSERT_TRUE(PumpUntil([&] { return w->isVisible(); }));
    EXPECT_TRUE(w->Frame_HTML1->Viewer()->toPlainText().contains(QStringLiteral("Witamy w programie")));
    // the check box writes the setting at once
    w->c_NoStart->setChecked(true);
    EXPECT_TRUE(ApliParams()->GetSectionValue(QStringLiteral("Params"), QStringLiteral("OdAutora_Check")).toBool());
    // cmd:close closes the window
    emit w->Frame_HTML1->Viewer()->anchorClicked(QUrl(QStringLiteral("cmd:close")));
    ASSERT_TRUE(PumpUntil([] { return OdAutoraWindow() == nullptr; }));

    // next start, with the setting: closed through the start message, but the menu still shows it
    ResetOdAutoraStarted();
    w = StartOdAutora();
    EXPECT_EQ(w->StartMessage, 1);
    EXPECT_TRUE(w->c_NoStart->isChecked());
    ASSERT_TRUE(PumpUntil([] { return OdAutoraWindow() == nullptr; }));
    w = ShowOdAutora();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->StartMessage, 0);
}

// The start makes the welcome window once the document window is exposed: it comes up as a
// window of its own even when that window is active by then, and the other steps waiting for
// that window run too.
TEST_F(InfoWindowsTest, WelcomeAtStartFollowsTheExposedWindowOnItsOwn)
{
    QWidget document;
    document.resize(300, 200);
    document.show();
    document.activateWindow();
    int runs = 0, otherRuns = 0;
    bool exposedAtStep = false;
    WhenExposed(&document, [&] {
        ++runs;
        exposedAtStep = document.windowHandle()->isExposed();
        StartOdAutora();
    });
    // another step waiting for the same window (the window's own first tab) runs as well
    WhenExposed(&document, [&] { ++otherRuns; });
    ASSERT_TRUE(PumpUntil([] { return OdAutoraWindow() && OdAutoraWindow()->isVisible(); }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(PumpUntil([&] { return otherRuns == 1; }));
    EXPECT_TRUE(exposedAtStep);
    EXPECT_FALSE(OdAutoraWindow()->windowHandle()->transientParent());

    // a window not to be shown: at once
    QWidget hidden;
    WhenExposed(&hidden, [&] { ++runs; });
    EXPECT_EQ(runs, 2);
}

TEST_F(InfoWindowsTest, WelcomeArchiveOfAPackageDecidesSizeAndVisibility)
{
    {
        // 10 bytes or fewer: nothing loaded, not shown even with the box clear
        MemFileGuard mem(QStringLiteral("odAutora.hta"), QByteArray("HTA01xxxxx"));
        Tform_OdAutora* w = StartOdAutora();
        EXPECT_TRUE(w->TooSmall);
        EXPECT_EQ(w->StartMessage, 0);
        PumpFor(30);
        EXPECT_FALSE(w->isVisible());
        delete w;
    }
    ResetOdAutoraStarted();
    ApliParams()->SetSectionValue(QStringLiteral("Params"), QStringLiteral("OdAutora_Check"), true);
    {
        // AllVisible: shown 250 ms later even with the box ticked
        MemFileGuard mem(QStringLiteral("odAutora.hta"),
                         welcomeArchive({{QStringLiteral("AllVisible.txt"), QString()}, {QStringLiteral("NoFrame.txt"), QString()}}));
        Tform_OdAutora* w = StartOdAutora();
        EXPECT_TRUE(w->AllVisible);
        EXPECT_TRUE(w->Timer1->isActive());
        EXPECT_FALSE(w->isVisible());
        ASSERT_TRUE(PumpUntil([&] { return w->isVisible(); }, 3000));
        // NoFrame: no border, no check box, sized to its page
        EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_FALSE(w->c_NoStart->isVisible());
        EXPECT_GE(w->width(), 300);
        EXPECT_LT(w->width(), 400);
        EXPECT_GE(w->height(), 200);
        EXPECT_LT(w->height(), 300);
        EXPECT_TRUE(w->Frame_HTML1->Viewer()->toPlainText().contains(QStringLiteral("Witaj z pakietu")));
    }
}

TEST_F(InfoWindowsTest, WelcomeLinksOpenTheHelpWindow)
{
    Tform_OdAutora* w = ShowOdAutora();
    emit w->Frame_HTML1->Viewer()->anchorClicked(QUrl(QStringLiteral("hta:/czyWiesz.hta/porada01.htm")));
    TForm_HTML* help = FindHTMLWindow(QStringLiteral("czyWiesz.hta"));
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->HTML->Viewer()->toPlainText().contains(QStringLiteral("małżonkiem")));
    // a link to a page the texts lack: a Polish message, the window stays
    emit w->Frame_HTML1->Viewer()->anchorClicked(QUrl(QStringLiteral("hta:/brak.htm")));
    ASSERT_FALSE(ui->shown.empty());
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("Nie odnaleziono danych brak.htm."));
    EXPECT_EQ(OdAutoraWindow(), w);
}

TEST_F(InfoWindowsTest, TipsPageInACircleOverPagesOnly)
{
    const QString page = QStringLiteral("<html><body><p>Porada %1</p></body></html>");
    MemFileGuard mem(QStringLiteral("czyWiesz.hta"),
                     MakeHelpArchive({{QStringLiteral("a.htm"), page.arg(QLatin1Char('a'))},
                                      {QStringLiteral("obraz.gif"), QStringLiteral("GIF89a")},
                                      {QStringLiteral("b.htm"), page.arg(QLatin1Char('b'))},
                                      {QStringLiteral("QEL.CSS"), QStringLiteral("p{}")},
                                      {QStringLiteral("c.htm"), page.arg(QLatin1Char('c'))}}));
    SeamGuard<FixedRandom, std::unique_ptr<TRandomSource> (*)(std::unique_ptr<TRandomSource>)> random(
        std::make_unique<FixedRandom>(99), &InstallRandomSource);
    TForm_Tips* w = ShowTips();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Czy wiesz, że ... ?"));
    EXPECT_EQ(w->TipPages(), (QStringList{QStringLiteral("a.htm"), QStringLiteral("b.htm"), QStringLiteral("c.htm")}));
    // the last tip is never the first one shown
    EXPECT_EQ(random->lastBound, 2u);
    EXPECT_EQ(w->HTMLFrame->CurrentPage(), QStringLiteral("b.htm"));
    w->NextTip();
    EXPECT_EQ(w->HTMLFrame->CurrentPage(), QStringLiteral("c.htm"));
    w->NextTip();
    EXPECT_EQ(w->HTMLFrame->CurrentPage(), QStringLiteral("a.htm"));
    EXPECT_TRUE(w->HTMLFrame->Viewer()->toPlainText().contains(QStringLiteral("Porada a")));
    w->PrevTip();
    EXPECT_EQ(w->HTMLFrame->CurrentPage(), QStringLiteral("c.htm"));
    PumpFor(10);
    EXPECT_TRUE(w->HTMLFrame->buttonPrev->isEnabled());
    EXPECT_TRUE(w->HTMLFrame->buttonNext->isEnabled());
}

TEST_F(InfoWindowsTest, EmbeddedTipsAndAboutBox)
{
    TForm_Tips* w = ShowTips();
    EXPECT_GE(w->TipPages().size(), 5);
    EXPECT_FALSE(w->HTMLFrame->Viewer()->toPlainText().isEmpty());
    EXPECT_TRUE(ui->shown.empty());

    QString apl, version;
    int tabs = 0;
    TDialogRunner previous = SetDialogRunner([&](QDialog& Dialog) {
        auto* box = qobject_cast<Tform_info*>(&Dialog);
        if (box) {
            apl = box->l_Apl->text();
            version = box->l_Version->text();
            tabs = box->PageControl1->count();
        }
        return int(QDialog::Accepted);
    });
    ShowAboutBox();
    SetDialogRunner(previous);
    EXPECT_EQ(tabs, 2);
    EXPECT_TRUE(version.startsWith(QStringLiteral("kompilacja: ")));
    EXPECT_FALSE(apl.isEmpty());
}
