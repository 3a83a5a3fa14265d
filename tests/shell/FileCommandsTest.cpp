// The set and program commands of the document frame: opening by name and from the
// recent-files entries, closing, a new window, and mail through the desktop's launcher.

#include "ShellTestForms.h"
#include "TestFormsFrame.h"
#include "TestSupport.h"

#include "base/ApliParams.h"
#include "base/DesktopMail.h"
#include "base/QelUtils.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/ProductDocType.h"
#include "shell/app/FormWindow.h"
#include "sets/FormulUtils.h"
#include "shell/frame/FormulWindowFrame.h"
#include "base/gui/MenuHistory.h"
#include "base/gui/UniversalListBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The tests save small sets of two test forms into a temporary folder, run the frame's commands on
// them and read back tabs, field values, messages and mails. The variable DataFileName read here
// tells which file a set belongs to, and is empty for an empty frame. Answers to questions and
// dialogs must be queued before the command that asks. The recent-files history and the documents
// folder are reached through global functions, so the tests compare with what they found or use a
// TApliParams of their own. The last tests work without the fixture, on the recent-files menu and
// the mail launcher alone.
QString dataFileName(TFrame_FormulWindow& Frame)
{
    return Frame.FormulData1()->GetVariable(QStringLiteral("DataFileName")).toString();
}

class FileCommands : public TestFormsFrame {
protected:
    // Names the temporary folder's pattern and the test forms that project() can then be asked
    // for.
    FileCommands() : TestFormsFrame("files-XXXXXX", {"TSTA_1", "TSTB_1"}) {}

    // Two documents with a value, saved as Name.
    QString savedSet(const char* Name, const QString& Value)
    {
        // A frame of its own, so that saving leaves the tabs and the file name of the frame under
        // test alone.
        TFrame_FormulWindow maker;
        TFormulData* a = maker.LoadDefinition(project(QStringLiteral("TSTA_1")), nullptr, {.Show = true});
        // Add keeps the first document and puts this one beside it; the tests count on two tabs
        // after opening the file.
        maker.LoadDefinition(project(QStringLiteral("TSTB_1")), nullptr, {.Add = true, .Show = true});
        // Only the first document gets the value, which is why the tests read it back from tab 0.
        a->SetFieldValue(QStringLiteral("1"), QString(), Value);
        const QString path = file(Name);
        // EXPECT rather than ASSERT: an ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(maker.SaveAs(path));
        return path;
    }

};

} // namespace

TEST_F(FileCommands, OpeningByNameAndFromTheRecentFilesEntries)
{
    const QString first = savedSet("pierwszy.TAVO2012NG", QStringLiteral("jeden"));
    const QString second = savedSet("drugi.TAVO2012NG", QStringLiteral("dwa"));
    QStringList failed;
    // Collects every failure reported during the test; the check at the end expects the missing
    // file alone, so the openings before it must report nothing.
    frame->OnLoadFileError = [&](TFrame_FormulWindow*, const QString& Name) { failed << Name; };

    ASSERT_TRUE(frame->OpenDataFile(first, true));
    EXPECT_EQ(frame->TabCount(), 2);
    EXPECT_EQ(frame->FormulData1()->GetCaption(false), first);
    EXPECT_EQ(ApliParams()->GetHistoryItem(0), first);
    EXPECT_FALSE(frame->IsModified());
    EXPECT_TRUE(ui->shown.empty());

    // The menu lists the history, newest first, shortened by the documents folder.
    SetDocumentsDir(dir.path());
    // The second file enters the history without being opened, so it becomes the newest entry
    // while the first set is still loaded.
    ApliParams()->AddHistory(second);
    QMenu* files = frame->Menu(QStringLiteral("menu_Files"));
    // The entries are brought up to date when the menu is about to show; the signal is sent by
    // hand, without opening the menu.
    emit files->aboutToShow();
    // Menu entries count from 1, while GetHistoryItem counts from 0.
    QAction* newest = frame->MenuHistory1()->EntryItem(1);
    ASSERT_TRUE(newest && newest->isVisible());
    EXPECT_EQ(newest->text(), QStringLiteral("1. drugi.TAVO2012NG"));
    EXPECT_EQ(frame->MenuHistory1()->EntryItem(2)->text(), QStringLiteral("2. pierwszy.TAVO2012NG"));

    // A changed set: picking an entry asks the save question once ("Nie": not saved).
    frame->TabDocument(0)->SetFieldValue(QStringLiteral("1"), QString(), QStringLiteral("zmiana"));
    frame->SetModified(true);
    ui->answers = {ID::NO};
    newest->trigger();
    EXPECT_EQ(ui->shown.size(), 1u);
    // "dwa" is the value saved in the second file, so the set was really replaced and the unsaved
    // "zmiana" is gone.
    EXPECT_EQ(frame->TabDocument(0)->GetFieldValue(QStringLiteral("1")).toString(), QStringLiteral("dwa"));
    EXPECT_EQ(dataFileName(*frame), second);

    // A definition project (an information block first) makes a new set; a missing file is
    // reported to the owner.
    const QString definition = defs() + QStringLiteral("/TSTI_1.KVDDef");
    WriteTestProject(definition, {{QStringLiteral(".INF_V_1.0.0##"), {QStringLiteral("Opis=projekt")}},
                                  TestDefinitionBlock(QStringLiteral("TSTB_1"))});
    ASSERT_TRUE(frame->OpenDataFile(definition, true));
    // The project holds only TSTB_1, so the two tabs of the set before it must have gone.
    EXPECT_EQ(frame->TabCount(), 1);
    EXPECT_EQ(frame->FormulData1()->GetCaption(false), QStringLiteral("Nowy dokument"));
    EXPECT_FALSE(frame->OpenDataFile(file("brak.TAVO2012NG"), true));
    EXPECT_EQ(failed, QStringList{file("brak.TAVO2012NG")});
    // A file that could not be opened must not come to the top of the recent files.
    EXPECT_NE(ApliParams()->GetHistoryItem(0), file("brak.TAVO2012NG"));

    // "Zamknij dokumenty" leaves an empty frame.
    frame->menu_CloseDocClick();
    EXPECT_EQ(frame->TabCount(), 0);
    EXPECT_TRUE(dataFileName(*frame).isEmpty());
}

// A changed set: a cancelled dialog asks nothing and leaves the set changed; a file chosen
// asks the save question once, and "Nie" lets the file replace the set.
TEST_F(FileCommands, TheOpenDialogStartsInTheDocumentsFolderAndACancelLeavesTheSet)
{
    const QString path = savedSet("zestaw.TAVO2012NG", QStringLiteral("x"));
    ASSERT_TRUE(frame->OpenDataFile(path, true));
    frame->TabDocument(0)->SetFieldValue(QStringLiteral("1"), QString(), QStringLiteral("zmiana"));
    // Set on the document this time, not on the frame; the frame must report the set as changed
    // all the same.
    frame->TabDocument(0)->SetModified(true);
    // This folder does not exist yet; the command has to create it so that the dialog can start
    // there.
    SetDocumentsDir(dir.path() + QStringLiteral("/nowy"));
    // No answer is queued for the dialog, which counts as a cancel.
    EXPECT_FALSE(frame->OpenDataWithDialog());
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/nowy")).isDir()) << "made for the dialog";
    EXPECT_TRUE(ui->shown.empty());
    EXPECT_TRUE(frame->IsModified());
    ui->answers = {ID::NO};
    // The file for the dialog and the "Nie" for the save question are queued apart, as the one is
    // asked by a dialog and the other by a message.
    dialogs->answers = {path};
    EXPECT_TRUE(frame->OpenDataWithDialog());
    EXPECT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(frame->TabCount(), 2);
    // The saved "x" is back, though the same file was open: it was read again and not taken as
    // already loaded.
    EXPECT_EQ(frame->TabDocument(0)->GetFieldValue(QStringLiteral("1")).toString(), QStringLiteral("x"));
    EXPECT_FALSE(frame->IsModified());
}

TEST_F(FileCommands, MailWithTheDataFileLeavesTheSetAsItWas)
{
    const QString path = savedSet("zeznanie.TAVO2012NG", QStringLiteral("przed"));
    ASSERT_TRUE(frame->OpenDataFile(path, true));
    frame->TabDocument(0)->SetFieldValue(QStringLiteral("1"), QString(), QStringLiteral("po zmianie"));
    frame->SetModified(true);
    // Kept for later, as saving the attachment must not put the temporary copy among the recent
    // files.
    const int history = ApliParams()->HistoryCount();

    frame->m_mailWithDataClick();
    ASSERT_EQ(ui->mails.size(), 1u);
    const MailRequest& mail = ui->mails[0];
    EXPECT_EQ(mail.subject, QStringLiteral("Formularz(e)"));
    EXPECT_TRUE(mail.body.startsWith(QStringLiteral("To jest list zawierający plik z danymi formularza")));
    EXPECT_TRUE(mail.recipients.isEmpty());
    ASSERT_EQ(mail.attachments.size(), 1);
    const QString attached = mail.attachments[0];
    // The attachment keeps the name of the set's file but lies in the mail folder, so it is a copy
    // and not the file itself.
    EXPECT_EQ(QFileInfo(attached).fileName(), QStringLiteral("zeznanie.TAVO2012NG"));
    EXPECT_TRUE(attached.startsWith(MailAttachmentDir() + QLatin1Char('/')));

    // the set still names its own file, stays changed, and the history is untouched
    EXPECT_EQ(dataFileName(*frame), path);
    EXPECT_TRUE(frame->FormulData1()->GetVariable(QStringLiteral("dowysylki")).toString().isEmpty());
    EXPECT_TRUE(frame->IsModified());
    EXPECT_EQ(ApliParams()->HistoryCount(), history);
    EXPECT_TRUE(ui->shown.empty());

    // the attachment holds the changed set; the file on disk does not
    TFrame_FormulWindow reader;
    // Opened in frames of their own, so the set under test is not replaced while the two files are
    // compared.
    ASSERT_TRUE(reader.OpenData(attached, nullptr, {.Show = true}));
    EXPECT_EQ(reader.TabDocument(0)->GetFieldValue(QStringLiteral("1")).toString(), QStringLiteral("po zmianie"));
    TFrame_FormulWindow original;
    ASSERT_TRUE(original.OpenData(path, nullptr, {.Show = true}));
    EXPECT_EQ(original.TabDocument(0)->GetFieldValue(QStringLiteral("1")).toString(), QStringLiteral("przed"));

    // A set with no file takes its documents' captions; a failing mail program is told by the
    // mail seam alone.
    ui->answers = {ID::NO};
    frame->menu_CloseDocClick();
    frame->LoadDefinition(project(QStringLiteral("TSTA_1")), nullptr, {.Show = true});
    // Clears the save question, so that the check at the end sees only what the mail command
    // shows.
    ui->shown.clear();
    ui->mailResult = MailProgramFailed;
    frame->m_mailWithDataClick();
    ASSERT_EQ(ui->mails.size(), 2u);
    EXPECT_TRUE(ui->mails[1].attachments[0].endsWith(DocumentExt));
    // The second mail must not reuse the file attached to the first one.
    EXPECT_NE(ui->mails[1].attachments[0], attached);
    EXPECT_TRUE(ui->shown.empty());
}

TEST_F(FileCommands, ANewWindowIsOfTheFramesWindowClass)
{
    // The frame of the fixture stands alone, so there is no window class to make another window
    // of.
    EXPECT_EQ(frame->OpenNewWindow(), nullptr) << "a frame without a document window";
    const int before = FormWindowList().size();
    TForm_FormWindow* window = CreateFormWindow();
    QWidget* opened = nullptr;
    // The callback is the only way the test gets hold of the new window, which it needs in order
    // to delete it.
    window->FormulWindowFrame()->OnOpenNewWindow = [&](TFrame_FormulWindow*, QWidget* Form) { opened = Form; };
    window->FormulWindowFrame()->Item(QStringLiteral("menu_NewWindow"))->trigger();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    // Two more than before: the window made by the test and the one its menu command opened.
    EXPECT_EQ(FormWindowList().size(), before + 2);
    delete opened;
    delete window;
}

TEST(RecentFiles, EntriesFollowTheHistory)
{
    // A separate history, so the entries start from none and the program's own list is not
    // touched.
    TApliParams params;
    params.HistoryName = QStringLiteral("TestHistory");
    QMenu menu;
    menu.addAction(QStringLiteral("Koniec"));
    TMenuHistory history(nullptr, QStringLiteral("MenuHistory1"));
    history.ApliParams = &params;
    history.SetMenu(&menu);
    history.AddPrefix(QStringLiteral("/home/u/Dokumenty/"));
    history.AddPrefix(QStringLiteral("/home/u/"));
    // The same prefix again is ignored, hence two prefixes and not three.
    history.AddPrefix(QStringLiteral("/home/u/"));
    EXPECT_EQ(history.Prefixes().size(), 2);
    QStringList clicked;
    history.OnHistClick = [&](QAction*, const QString& Entry) { clicked << Entry; };

    history.UpdateMenu();
    EXPECT_FALSE(history.SeparatorItem()->isVisible()) << "no history, nothing shown";
    // Added oldest first, so they appear in the opposite order. They cover a name with &, an entry
    // with a title before =, and a prefix in other case.
    for (const char* entry : {"/home/u/Dokumenty/a&b.tavo", "Moje=/inne/c.tavo", "/HOME/U/x/d.tavo"})
        params.AddHistory(QString::fromUtf8(entry));
    history.UpdateMenu();
    // /HOME/U/ is cut although the prefix is /home/u/. The title Moje= is left out. From the last
    // one the longer prefix is cut, not just /home/u/, and its & is doubled so that the menu shows
    // it instead of underlining the next letter.
    const QStringList expected = {"1. x/d.tavo", "2. /inne/c.tavo", "3. a&&b.tavo"};
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(history.EntryItem(n)->isVisible()) << n;
        EXPECT_EQ(history.EntryItem(n)->text(), expected[n - 1]);
    }
    EXPECT_FALSE(history.EntryItem(4)->isVisible());
    EXPECT_FALSE(history.EntryItem(5)->isVisible());
    EXPECT_TRUE(history.SeparatorItem()->isVisible());
    EXPECT_FALSE(history.MoreItem()->isVisible());
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("Koniec")) << "entries go after the menu's own";

    history.EntryItem(2)->trigger();
    // The callback gets the entry as the history holds it, with its title, not the shortened
    // caption.
    EXPECT_EQ(clicked, QStringList{QStringLiteral("Moje=/inne/c.tavo")});

    // That makes six entries for five places in the menu, so "Więcej ..." appears. Newest first
    // they are /g, /f, /e, d, c and a&b.
    for (const char* entry : {"/e", "/f", "/g"})
        params.AddHistory(QString::fromUtf8(entry));
    // With a first character set, the entries are lettered from it; a null character brings the
    // numbers back.
    history.FirstLpChar = QLatin1Char('A');
    history.UpdateMenu();
    EXPECT_TRUE(history.MoreItem()->isVisible());
    EXPECT_EQ(history.EntryItem(1)->text(), QStringLiteral("A. /g"));
    history.FirstLpChar = QChar();
    history.UpdateMenu();
    EXPECT_EQ(history.EntryItem(5)->text(), QStringLiteral("5. /inne/c.tavo"));

    // "Więcej ..." lists every entry; the chosen one is returned whole.
    QStringList listed;
    // Stands in for running the dialog: it reads the list, picks a line and accepts, so nothing
    // waits for a user.
    SetDialogRunner([&](QDialog& D) {
        auto& box = dynamic_cast<TForm_UniversalListBox&>(D);
        for (int i = 0; i < box.ListBox->count(); ++i)
            listed << box.ListBox->item(i)->text();
        // Lines count from 0, so 4 is the fifth entry, /inne/c.tavo.
        box.SelectItem(4);
        return int(QDialog::Accepted);
    });
    QString entry;
    EXPECT_TRUE(history.SelectFromHistory(entry));
    // The runner refers to local variables and must be taken off before the test ends.
    SetDialogRunner({});
    EXPECT_EQ(listed.size(), 6);
    // The list shortens paths as the menu does, but without numbers.
    EXPECT_EQ(listed[3], QStringLiteral("x/d.tavo"));
    EXPECT_EQ(entry, QStringLiteral("Moje=/inne/c.tavo"));
}

TEST(Mail, TheDesktopLauncherGetsAnArgumentListAndItsStatusCounts)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/mail-XXXXXX"));
    const QString record = dir.path() + QStringLiteral("/argv.txt");
    const auto launcher = [&](int Status) {
        const QString path = dir.path() + QStringLiteral("/launcher%1.sh").arg(Status);
        // The script writes each argument on a line of its own and ends with the given status, so
        // the test sees exactly how the arguments were divided.
        WriteFileBytes(path, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\nexit %2\n")
                                 .arg(record)
                                 .arg(Status)
                                 .toUtf8());
        // Without the execute permission the script could not be started and would look like a
        // launcher that is not there.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    // A space, a Polish letter and $(x), which a shell would expand: the name must arrive
    // unchanged and in one piece.
    const QString attachment = MailAttachmentPath(QStringLiteral("zał $(x).txt"));
    ASSERT_FALSE(attachment.isEmpty());
    ASSERT_TRUE(WriteFileBytes(attachment, "dane"));
    // Other users of the machine must not be able to read the attachments, which hold the data of
    // the forms.
    EXPECT_EQ(QFileInfo(MailAttachmentDir()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_NE(MailAttachmentPath(QStringLiteral("zał $(x).txt")), attachment) << "each mail its own folder";

    MailRequest mail;
    mail.subject = QStringLiteral("Formularz(e); `id`");
    mail.body = QStringLiteral("Treść \"listu\"");
    mail.attachments << attachment;
    // The second recipient is blank and must be left out of the arguments.
    mail.recipients << QStringLiteral("a@example.invalid") << QStringLiteral(" ");
    EXPECT_EQ(SendMailWithDesktop(mail, launcher(0)), 0);
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Options come first, recipients last. Splitting at line ends works as none of these arguments
    // contains one.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{"--utf8", "--subject", "Formularz(e); `id`", "--body", "Treść \"listu\"", "--attach", attachment,
                           "a@example.invalid"}));

    // The launcher ran but ended with 4, which is told apart from a launcher that cannot be
    // started, as in the next check.
    EXPECT_EQ(SendMailWithDesktop(mail, launcher(4)), MailProgramFailed);
    EXPECT_EQ(SendMailWithDesktop(mail, dir.path() + QStringLiteral("/brak")), MailNoLibrary);
    // One missing file is enough to refuse the mail, though the first attachment exists and the
    // launcher would return 0.
    mail.attachments << dir.path() + QStringLiteral("/nie-ma.txt");
    EXPECT_EQ(SendMailWithDesktop(mail, launcher(0)), MailMissingAttachment);
}

// Disabled tests run only when asked for; this one makes a picture to look at and checks only that
// it was saved.
TEST(FileCommandsScreenshots, DISABLED_FilesMenuWithRecentFiles)
{
    const QString dir = qEnvironmentVariable("TAVO_SHOTS", QDir::tempPath());
    SetDocumentsDir(TestRootDir() + QStringLiteral("/home/Dokumenty"));
    const QString docs = GetDocumentsDir(true);
    // Six files, one of them in a subfolder, give the menu more entries than it has places for.
    for (const char* name : {"zeznanie-2011.TAVO2012NG", "Kowalski/pit37.TAVO2012NG", "pit36-firma.TAVO2012NG",
                             "zeznanie-2012.TAVO2012NG", "PIT-38 akcje.TAVO2012NG", "korekta.TAVO2012NG"})
        ApliParams()->AddHistory(QDir::cleanPath(docs + QLatin1Char('/') + QString::fromUtf8(name)));
    TForm_FormWindow* window = CreateFormWindow();
    window->resize(700, 400);
    window->show();
    QMenu* files = window->FormulWindowFrame()->Menu(QStringLiteral("menu_Files"));
    // popup returns at once, while exec would wait here until the menu is closed.
    files->popup(window->mapToGlobal(QPoint(0, 20)));
    QElapsedTimer t;
    t.start();
    // Gives the menu 200 ms of event handling to appear and be painted before it is grabbed.
    while (t.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(files->grab().save(dir + QStringLiteral("/issue-27-menu_Files.png")));
    files->hide();
    delete window;
}
