// The help frame and window: archive pages in the viewer, the link rules, the "cmd:" registry,
// find, zoom, copy and print, and one window per archive.

#include "HelpTestSupport.h"
#include "TestSupport.h"

#include "base/Folders.h"
#include "base/QelError.h"
#include "base/gui/WindowRoutines.h"
#include "shell/help/HelpLinks.h"
#include "shell/help/HtmlForm.h"
#include "shell/help/HtmlFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Tests the help viewer from its link classifier up to whole windows. Two plain tests call the
// classifier and the command registry directly; the fixture tests write these pages into a fresh
// archive, open it in a frame or window and imitate clicks by emitting the viewer's anchorClicked
// signal. Results are read back from the viewer's text, from the links and messages the scripted
// UI recorded, or from a caught EQelError. Open windows and registered commands are shared by the
// whole process, so the fixture clears both after each of its tests.
const HelpMembers kPages = {
    {QStringLiteral("index.htm"),
     QStringLiteral("<html><head><title>Spis treści</title></head><body><h1>Pomoc zażółć</h1>"
                    "<p>Pierwszy akapit z tekstem do szukania.</p><a name=\"dol\"></a><p>Dół strony</p></body></html>")},
    {QStringLiteral("sub\\druga.htm"), QStringLiteral("<html><head><title>Druga</title></head><body><p>Druga strona</p></body></html>")},
    {QStringLiteral("zepsuta.htm"), QStringLiteral("<html><body><table><tr><td><b>niedomknięte <i>znaczniki <p")},
    {QStringLiteral("komenda.htm"), QStringLiteral("<html><body><a href=\"cmd:foo?a=1&b=2\">uruchom</a></body></html>")},
};

// Members are destroyed after TearDown and in reverse order, so the windows are already closed
// when the scripted UI and then the temporary folder with the archive go away.
class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against an
        // archive that was never written.
        ASSERT_TRUE(dir.isValid());
        archive = dir.filePath(QStringLiteral("pomoc.hta"));
        ASSERT_TRUE(WriteHelpFile(archive, MakeHelpArchive(kPages)));
    }
    void TearDown() override
    {
        CloseAllHTMLWindows();
        // The registry hands out the first registration of a name, so a leftover "foo" would win
        // over the next test's own and call a lambda whose captured locals are gone.
        ClearHTMLCommands();
    }
    QTemporaryDir dir;
    QString archive;
    ScriptedUi ui;
};

} // namespace

TEST(HelpLinks, ClassifiesLinksAsUrlsNotBySubstring)
{
    // The meaning of a and b depends on kind. For Shell and Refused rows the loop compares
    // neither, so they stay empty there.
    struct Case {
        const char* link;
        THelpLinkKind kind;
        const char* a; // command name, archive or page
        const char* b; // args or anchor
    };
    // The start of the link decides, in any letter case, and a query is cut from the page name.
    // Climbing is judged on the whole path: in "a/../../poza.htm" the first ".." cancels "a" and
    // the second leaves the root, so the link is refused. A leading "hta:/" is dropped, so
    // "hta:/sub/druga.htm#k" gives page "sub/druga.htm" and anchor "k", while a first segment
    // ending in ".hta" names another archive.
    const Case cases[] = {
        {"http://example.org/a", THelpLinkKind::Shell, "", ""},
        {"HTTPS://example.org", THelpLinkKind::Shell, "", ""},
        {"mailto:pomoc@example.org", THelpLinkKind::Shell, "", ""},
        {"ftp://example.org/plik", THelpLinkKind::Shell, "", ""},
        // "http:" inside a query is no desktop link
        {"strona.htm?u=http://example.org", THelpLinkKind::Internal, "strona.htm", ""},
        {"file:///etc/passwd", THelpLinkKind::Refused, "", ""},
        {"javascript:alert(1)", THelpLinkKind::Refused, "", ""},
        {"C:\\Windows\\x.htm", THelpLinkKind::Refused, "", ""},
        {"/etc/passwd", THelpLinkKind::Refused, "", ""},
        {"../poza.htm", THelpLinkKind::Refused, "", ""},
        {"a/../../poza.htm", THelpLinkKind::Refused, "", ""},
        {"cmd:foo?a=1&b=2", THelpLinkKind::Command, "foo", "a=1&b=2"},
        {"cmd:foo", THelpLinkKind::Command, "foo", ""},
        {"xcmd:foo", THelpLinkKind::Refused, "", ""},
        {"strona.htm?cmd:foo", THelpLinkKind::Internal, "strona.htm", ""},
        {"zpd2012.hta/index.html#wstep", THelpLinkKind::Archive, "zpd2012.hta", "wstep"},
        {"hta:/zpd2012.hta/index.html", THelpLinkKind::Archive, "zpd2012.hta", ""},
        {"zpd2012.hta/../../x.htm", THelpLinkKind::Refused, "", ""},
        {"hta:/sub/druga.htm#k", THelpLinkKind::Internal, "sub/druga.htm", "k"},
        {"#kotwica", THelpLinkKind::Internal, "", "kotwica"},
    };
    for (const Case& c : cases) {
        // Adds the link to any failure message below, since all rows share the same assertions.
        SCOPED_TRACE(c.link);
        const THelpLink link = ClassifyHelpLink(QString::fromUtf8(c.link));
        EXPECT_EQ(link.Kind, c.kind);
        if (c.kind == THelpLinkKind::Command) {
            EXPECT_EQ(link.CommandName, QString::fromUtf8(c.a));
            EXPECT_EQ(link.Args, QString::fromUtf8(c.b));
        } else if (c.kind == THelpLinkKind::Archive) {
            EXPECT_EQ(link.ArchiveName, QString::fromUtf8(c.a));
            EXPECT_EQ(link.Anchor, QString::fromUtf8(c.b));
        } else if (c.kind == THelpLinkKind::Internal) {
            EXPECT_EQ(link.Page, QString::fromUtf8(c.a));
            EXPECT_EQ(link.Anchor, QString::fromUtf8(c.b));
        }
    }
}

TEST(HelpLinks, CommandRegistryFindsTheFirstRegistrationWithoutRegardToCase)
{
    QStringList calls;
    RegisterHTMLCommand(QStringLiteral("PITHTMLProc"), [&](TFrame_HTML*, const QString& A) { calls << QStringLiteral("1:") + A; });
    RegisterHTMLCommand(QStringLiteral("pithtmlproc"), [&](TFrame_HTML*, const QString& A) { calls << QStringLiteral("2:") + A; });
    ASSERT_TRUE(FindHTMLCommand(QStringLiteral("PitHtmlProc")));
    // A null frame will do because both lambdas ignore that argument. The "1:" prefix in the
    // result tells which of the two registrations ran.
    FindHTMLCommand(QStringLiteral("PitHtmlProc"))(nullptr, QStringLiteral("x"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("1:x")});
    EXPECT_FALSE(FindHTMLCommand(QStringLiteral("inna")));
    // This is a plain TEST without the fixture's TearDown, so the call also keeps the lambdas,
    // which refer to the local list, from outliving it.
    ClearHTMLCommands();
    EXPECT_FALSE(FindHTMLCommand(QStringLiteral("PITHTMLProc")));
}

TEST_F(HelpWindowTest, ShowsArchivePagesAndTellsMissingOrDamagedOnesInPolish)
{
    TFrame_HTML frame;
    ASSERT_TRUE(frame.OpenDocument(archive, QStringLiteral("index.htm"), QString()));
    EXPECT_TRUE(frame.Viewer()->toPlainText().contains(QStringLiteral("Pomoc zażółć")));
    EXPECT_EQ(frame.GetDocumentTitle(), QStringLiteral("Spis treści"));
    EXPECT_EQ(frame.CurrentPage(), QStringLiteral("index.htm"));
    // a member asked for with "/" is found under its "\" name, any letter case
    frame.ShowPage(QStringLiteral("SUB/Druga.htm"));
    EXPECT_TRUE(frame.Viewer()->toPlainText().contains(QStringLiteral("Druga strona")));
    // broken HTML shows what it can
    EXPECT_NO_THROW(frame.ShowPage(QStringLiteral("zepsuta.htm")));
    EXPECT_TRUE(frame.Viewer()->toPlainText().contains(QStringLiteral("niedomknięte")));
    // A try block instead of EXPECT_THROW, because the message text shown to the user is checked
    // as well as the type.
    try {
        frame.ShowPage(QStringLiteral("brak.htm"));
        ADD_FAILURE() << "a missing page must raise";
    } catch (const EQelError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nie odnaleziono danych brak.htm."));
    }
    // a file that is no archive
    const QString bad = dir.filePath(QStringLiteral("zly.hta"));
    // Swaps the first five bytes for "XXXXX" and keeps the rest, so the length and all later
    // offsets are unchanged and only the start of the archive is damaged.
    ASSERT_TRUE(WriteHelpFile(bad, QByteArray("XXXXX") + MakeHelpArchive(kPages).mid(5)));
    try {
        frame.OpenDocument(bad, QStringLiteral("index.htm"), QString());
        ADD_FAILURE() << "a damaged archive must raise";
    } catch (const EQelError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Wystapił błąd odczytu tekstu pomocy."));
    }
    // The frame held a good archive before the failed call, so an empty name proves that the old
    // one was let go and not kept beside the error.
    EXPECT_TRUE(frame.ArchiveName().isEmpty());
    // an archive no source holds leaves every page request empty
    try {
        frame.OpenDocument(QStringLiteral("nieistniejace.hta"), QStringLiteral("index.htm"), QString());
        ADD_FAILURE() << "an archive no source holds has no pages";
    } catch (const EQelError& e) {
        // The message names the archive here, whereas a page missing from an open archive is
        // reported by its page name.
        EXPECT_EQ(e.message(), QStringLiteral("Nie odnaleziono danych nieistniejace.hta."));
    }
}

TEST_F(HelpWindowTest, CommandLinksRunOnlyFromTheProgramsOwnArchives)
{
    QStringList calls;
    RegisterHTMLCommand(QStringLiteral("foo"), [&](TFrame_HTML*, const QString& A) { calls << A; });
    const QUrl link(QStringLiteral("cmd:foo?a=1&b=2"));
    {
        // an archive from elsewhere (absolute path outside the program folder)
        TFrame_HTML frame;
        frame.OpenDocument(archive, QStringLiteral("komenda.htm"), QString());
        EXPECT_FALSE(frame.CommandsAllowed());
        emit frame.Viewer()->anchorClicked(link);
        // Text handed straight to the frame gains no right to run commands either.
        frame.ShowText(QStringLiteral("<a href=\"cmd:foo\">x</a>"), QString());
        emit frame.Viewer()->anchorClicked(QUrl(QStringLiteral("cmd:foo")));
    }
    EXPECT_TRUE(calls.isEmpty());
    // the same archive beside the program
    const QString own = QStringLiteral("tavo-test-%1.hta").arg(QCoreApplication::applicationPid());
    // The name is appended to GetProgramDir() directly, so that path has to end with a separator,
    // and the folder must be writable. The process id keeps parallel runs from sharing one file.
    ASSERT_TRUE(WriteHelpFile(GetProgramDir() + own, MakeHelpArchive(kPages)));
    {
        TFrame_HTML frame;
        frame.OpenDocument(own, QStringLiteral("komenda.htm"), QString());
        EXPECT_TRUE(frame.CommandsAllowed());
        emit frame.Viewer()->anchorClicked(link);
        // A command nobody registered must neither throw nor reach "foo"; the single entry
        // expected in calls checks the latter.
        emit frame.Viewer()->anchorClicked(QUrl(QStringLiteral("cmd:nieznana?x")));
    }
    // The frame went out of scope above, so it cannot keep the file open; some platforms refuse to
    // remove an open file.
    QFile::remove(GetProgramDir() + own);
    // The handler receives only what follows the "?", without the command name.
    EXPECT_EQ(calls, QStringList{QStringLiteral("a=1&b=2")});
}

TEST_F(HelpWindowTest, DesktopLinksGoToTheShellAndOtherSchemesNowhere)
{
    TFrame_HTML frame;
    frame.OpenDocument(archive, QStringLiteral("index.htm"), QString());
    emit frame.Viewer()->anchorClicked(QUrl(QStringLiteral("https://example.org/pit")));
    emit frame.Viewer()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    emit frame.Viewer()->anchorClicked(QUrl(QStringLiteral("hta:/../../etc/passwd")));
    // One entry for three clicks: the file link and the climbing hta link are dropped without
    // reaching the shell.
    EXPECT_EQ(ui->opened, QStringList{QStringLiteral("https://example.org/pit")});
    EXPECT_TRUE(frame.Viewer()->toPlainText().contains(QStringLiteral("Pomoc zażółć")));
    // a link to a missing page tells it and stays
    emit frame.Viewer()->anchorClicked(QUrl(QStringLiteral("hta:/brak.htm")));
    // A click has no caller that could catch an error, so the case that makes ShowPage throw turns
    // into a shown message here.
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Nie odnaleziono danych brak.htm."));
    // a page link follows, with history
    emit frame.Viewer()->anchorClicked(QUrl(QStringLiteral("hta:/sub/druga.htm")));
    EXPECT_TRUE(frame.Viewer()->toPlainText().contains(QStringLiteral("Druga strona")));
    EXPECT_TRUE(frame.buttonPrev->isEnabled());
    // One step back lands on index.htm, so the failed request for brak.htm left no entry in the
    // history.
    frame.buttonPrev->click();
    EXPECT_TRUE(frame.Viewer()->toPlainText().contains(QStringLiteral("Pomoc zażółć")));
}

TEST_F(HelpWindowTest, PlainFilesAreServedOnlyFromInsideTheirFolder)
{
    QDir(dir.path()).mkdir(QStringLiteral("html"));
    // The image in this page points above the folder, so merely showing the page already asks for
    // a file outside it, and the text must still appear.
    ASSERT_TRUE(WriteHelpFile(dir.filePath(QStringLiteral("html/strona.htm")), "<p>Strona w folderze</p><img src=\"../tajne.txt\">"));
    ASSERT_TRUE(WriteHelpFile(dir.filePath(QStringLiteral("tajne.txt")), "tajne"));
    TFrame_HTML frame;
    frame.OpenDocument(dir.filePath(QStringLiteral("html/strona.htm")), QString(), QString());
    EXPECT_TRUE(frame.Viewer()->toPlainText().contains(QStringLiteral("Strona w folderze")));
    // The file does exist, so an empty answer comes from the folder rule and not from a failed
    // read. The relative and the absolute spelling are both tried.
    EXPECT_TRUE(frame.ServeDocument(QStringLiteral("../tajne.txt")).isEmpty());
    EXPECT_TRUE(frame.ServeDocument(dir.filePath(QStringLiteral("tajne.txt"))).isEmpty());
    // Shows that the empty answers above do not come from ServeDocument refusing everything.
    EXPECT_EQ(frame.ServeDocument(QStringLiteral("strona.htm")).left(3), QByteArray("<p>"));
}

TEST_F(HelpWindowTest, FindZoomAndCopyTellTheUserWhenThereIsNothingToDo)
{
    TFrame_HTML frame;
    frame.OpenDocument(archive, QStringLiteral("index.htm"), QString());
    EXPECT_TRUE(frame.FindText(QStringLiteral("szukania"), false));
    // The second argument asks for matching letter case. The page has the word only in lower case,
    // so this search fails and tells the user.
    EXPECT_FALSE(frame.FindText(QStringLiteral("SZUKANIA"), true));
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Nie znaleziono tekstu SZUKANIA!"));

    // Moving the cursor without keeping the anchor drops the selection a search left behind;
    // otherwise there would be something to copy.
    frame.Viewer()->moveCursor(QTextCursor::Start);
    frame.CopySelection();
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[1].text, QStringLiteral("Zaznacz tekst do zapamiętania w schowku."));
    // A successful search selects its match, and that selection is what gets copied.
    frame.FindText(QStringLiteral("akapit"), false);
    frame.CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("akapit"));

    const int size = frame.Viewer()->document()->defaultFont().pointSize();
    frame.Zoom(3);
    EXPECT_EQ(frame.Viewer()->document()->defaultFont().pointSize(), size + 3);
    // Ten steps take 30 points off, more than there are: from a size of 9, raised to 12, the plain
    // sum would be -18. The size has to stop at MinFontSize instead.
    for (int i = 0; i < 10; ++i)
        frame.Zoom(-3);
    EXPECT_EQ(frame.Viewer()->document()->defaultFont().pointSize(), TFrame_HTML::MinFontSize);
    EXPECT_TRUE(frame.Viewer()->toPlainText().contains(QStringLiteral("Pomoc zażółć")));
}

TEST_F(HelpWindowTest, PrintsTheChosenRangeThroughThePrintDialog)
{
    TFrame_HTML frame;
    frame.OpenDocument(archive, QStringLiteral("index.htm"), QString());
    const QString pdf = dir.filePath(QStringLiteral("wydruk.pdf"));
    // Stays 0 unless a print dialog really reaches the runner, so the check for at least 1 also
    // proves that the dialog was offered.
    int offeredMax = 0;
    TDialogRunner previous = SetDialogRunner([&](QDialog& Dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&Dialog);
        if (!print)
            return int(QDialog::Rejected);
        offeredMax = print->maxPage();
        // Printing into a file in the temporary folder means the test needs no real printer
        // output.
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
    frame.Print();
    // The runner refers to the locals pdf and offeredMax, so it must be replaced before they go
    // out of scope.
    SetDialogRunner(previous);
    EXPECT_GE(offeredMax, 1);
    // QFileInfo reports size 0 for a missing file, so this covers both a file never written and an
    // empty one.
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

TEST_F(HelpWindowTest, OneWindowPerArchiveAndOneForTexts)
{
    TForm_HTML* a = ShowHTMLHelp(nullptr, archive, QStringLiteral("index.htm"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isVisible());
    // The title may arrive with later events, so this waits up to 2000 ms. The result is ignored
    // because the next check reports the actual title on a mismatch.
    PumpUntil([&] { return a->windowTitle() == QStringLiteral("Spis treści"); });
    EXPECT_EQ(a->windowTitle(), QStringLiteral("Spis treści"));
    // the same archive spelled otherwise: the same window
    const QString upper = QFileInfo(archive).absolutePath() + QStringLiteral("/POMOC.HTA");
    // Where file names are case-sensitive this makes the second spelling a real file. Elsewhere it
    // already exists and the copy just returns false, as QFile::copy does not overwrite.
    QFile::copy(archive, upper);
    EXPECT_EQ(ShowHTMLHelp(nullptr, upper, QStringLiteral("sub/druga.htm")), a);
    EXPECT_TRUE(a->HTML->Viewer()->toPlainText().contains(QStringLiteral("Druga strona")));

    TForm_HTML* text = ShowHTMLText(nullptr, QStringLiteral("<p>Nowości w programie: ęą €</p>"));
    ASSERT_TRUE(text);
    EXPECT_NE(text, a);
    EXPECT_TRUE(text->HTML->Viewer()->toPlainText().contains(QStringLiteral("Nowości w programie: ęą €")));
    EXPECT_EQ(ShowHTMLText(nullptr, QStringLiteral("<p>inny</p>")), text);
    // Four successful calls, two for the archive and two for texts, have made only two windows.
    EXPECT_EQ(HTMLWindows().size(), 2);
    EXPECT_EQ(FindHTMLWindow(QString()), text);

    // a missing page reaches the caller; the created window stays hidden for the next call
    EXPECT_THROW(ShowHTMLHelp(nullptr, dir.filePath(QStringLiteral("inne.hta")), QStringLiteral("x.htm")), EQelError);
    EXPECT_EQ(ShowHTMLHelpOrTell(nullptr, dir.filePath(QStringLiteral("inne.hta")), QStringLiteral("x.htm")), nullptr);
    // Both failed calls share one hidden window, so the count goes from 2 to 3 and not to 4.
    EXPECT_EQ(HTMLWindows().size(), 3);

    CloseAllHTMLWindows();
    EXPECT_TRUE(HTMLWindows().isEmpty());
}

TEST_F(HelpWindowTest, ArchiveLinksOpenTheOtherArchivesWindow)
{
    const QString other = dir.filePath(QStringLiteral("zpd2012.hta"));
    ASSERT_TRUE(WriteHelpFile(other, MakeHelpArchive({{QStringLiteral("index.html"), QStringLiteral("<p>Inne archiwum</p>")}})));
    // the other archive is found as an in-memory archive of that name
    MemFileGuard mem(QStringLiteral("zpd2012.hta"), ReadFileBytes(other));
    TForm_HTML* a = ShowHTMLHelp(nullptr, archive, QStringLiteral("index.htm"), QString(), false, true, true);
    ASSERT_TRUE(a);
    emit a->HTML->Viewer()->anchorClicked(QUrl(QStringLiteral("hta:/zpd2012.hta/index.html")));
    TForm_HTML* b = FindHTMLWindow(QStringLiteral("zpd2012.hta"));
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(b->HTML->Viewer()->toPlainText().contains(QStringLiteral("Inne archiwum")));
    // The link carries no such options, so they must come from the window it was clicked in, which
    // was opened with the trailing true arguments.
    EXPECT_TRUE(b->HTML->GetNoSelect());
    EXPECT_TRUE(b->HTML->GetNoPrint());
}
