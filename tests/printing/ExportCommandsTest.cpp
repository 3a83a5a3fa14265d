// The export dialogs and the document window's "Do PDF" and "e-mail z PDF": the dialogs'
// checks of the file name, and the commands from the menu to the file or the mail.

#include "PrintingTestSupport.h"
#include "TestSupport.h"

#include "base/DesktopMail.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/document/FormulData.h"
#include "layoutlib/include/FormQelModuleCOM.h"
#include "printing/gui/bridge/LibraryBridge.h"
#include "printing/gui/window/FormulPrintForm.h"
#include "printing/gui/export/ExportEMFForm.h"
#include "printing/gui/export/ExportPDFForm.h"
#include "printing/gui/export/PdfOutlines.h"
#include "sets/BatchText.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Puts a dialog script in place for the guard's life.
class DialogScript {
public:
    // SetDialogRunner hands back the runner it replaces. Keeping that one lets scripts nest, as
    // long as the inner guard ends first, which block scope ensures.
    explicit DialogScript(TDialogRunner Runner) : m_previous(SetDialogRunner(std::move(Runner))) {}
    ~DialogScript() { SetDialogRunner(m_previous); }

private:
    TDialogRunner m_previous;
};

// The export dialog answered with Name and the item Item of "Co eksportować?"; the file
// dialogs are cancelled (and counted).
TDialogRunner exportAnswer(const QString& Name, int Item, int* FileDialogs = nullptr)
{
    // Name and Item are copied into the runner, but FileDialogs is a pointer, so the counter must
    // outlive the script.
    return [Name, Item, FileDialogs](QDialog& D) -> int {
        if (auto* f = dynamic_cast<TForm_ExportPDF0*>(&D)) {
            f->SetFileName(Name);
            f->Items.at(size_t(Item))->setChecked(true);
            // The answer follows the dialog's own check: a name it refuses ends as a cancelled
            // dialog, and the command sees no acceptance.
            return f->TryAccept() ? QDialog::Accepted : QDialog::Rejected;
        }
        if (FileDialogs && dynamic_cast<QFileDialog*>(&D))
            ++*FileDialogs;
        return QDialog::Rejected;
    };
}

// Opens a real document window on a joint return with three documents, so that commands run from
// the menu item down to the written file or the recorded mail. A failed ASSERT in SetUp keeps the
// test body from running, which is why the tests use frame without checking it.
class ExportCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TBatchText text = ReadBatchText(FixturePath(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt")));
        ASSERT_TRUE(text.Error.isEmpty());
        frame = std::make_unique<TFrame_FormulWindow>();
        ASSERT_TRUE(frame->OpenData(QString(), &text.Lines, {.Show = true, .Calculate = true}));
        // The tests look at isEnabled before they trigger an item, so the menus have to reflect
        // the opened set first.
        frame->UpdateMenus();
        // The expected numbers of files, bookmarks and tabs below rest on these three documents.
        ASSERT_EQ(frame->TabCount(), 3);
    }
    // The window goes while the scripted user interface and the folder still exist. TearDown also
    // runs after a failed SetUp, when resetting an empty pointer does nothing.
    void TearDown() override { frame.reset(); }

    QTemporaryDir dir{TestRootDir() + QStringLiteral("/pdf-cmd-XXXXXX")};
    ScriptedUi ui;
    std::unique_ptr<TFrame_FormulWindow> frame;
};

} // namespace

TEST(ExportPdfDialog, RefusesEmptyAndInvalidNamesWithTheirMessages)
{
    const QString empty = QStringLiteral("Wprowadź nazwę pliku!");
    const QString invalid = QStringLiteral("Nazwa pliku jest nieprawidłowa. Proszę poprawić!");
    // A path ending in a slash has no file name, ".." is a folder, and 256 letters are one more
    // than the 255 bytes a name may have on the usual Linux file systems. Blanks alone count as
    // empty. Question marks, asterisks and bars are accepted.
    struct Row {
        QString name;
        QString message;  // empty: accepted
    } rows[] = {
        {QString(), empty},
        {QStringLiteral("   "), empty},
        {QStringLiteral("/tmp/folder/"), invalid},
        {QStringLiteral("/tmp/.."), invalid},
        {QStringLiteral("/tmp/") + QString(256, QLatin1Char('a')), invalid},
        {QStringLiteral("/tmp/zeznanie 2012.pdf"), QString()},
        {QStringLiteral("/tmp/nazwa?z*znakami|.pdf"), QString()},  // the file system takes them
    };
    int fileDialogs = 0;
    // Cancels whatever dialog comes up and counts the file dialogs, so the test never waits for a
    // user. It is in place before the export dialog is made.
    const DialogScript script([&](QDialog& D) {
        if (dynamic_cast<QFileDialog*>(&D))
            ++fileDialogs;
        return int(QDialog::Rejected);
    });
    TForm_ExportPDF dialog;
    EXPECT_EQ(dialog.Items.size(), 2u);
    for (const Row& row : rows) {
        // A new recorder for each row, so shown holds the messages of this name alone.
        ScriptedUi ui;
        // Counted per row: an empty name must bring up the file dialog once, an invalid one not at
        // all.
        fileDialogs = 0;
        dialog.SetFileName(row.name);
        // One dialog serves all the rows. Without this, the Accepted left by the first good name
        // would still be there for the next and hide a TryAccept that does not set the result.
        dialog.setResult(QDialog::Rejected);
        const bool accepted = dialog.TryAccept();
        EXPECT_EQ(accepted, row.message.isEmpty()) << row.name.toStdString();
        EXPECT_EQ(dialog.result(), accepted ? QDialog::Accepted : QDialog::Rejected);
        if (row.message.isEmpty()) {
            EXPECT_TRUE(ui->shown.empty());
            continue;
        }
        ASSERT_EQ(ui->shown.size(), 1u) << row.name.toStdString();
        EXPECT_EQ(ui->shown[0].text, row.message);
        EXPECT_EQ(ui->shown[0].caption, QStringLiteral("UWAGA!"));
        // an empty name opens the file dialog at once
        EXPECT_EQ(fileDialogs, row.message == empty ? 1 : 0);
    }
}

TEST_F(ExportCommands, DoPdfWritesTheOpenDocumentsInTabOrder)
{
    QAction* item = frame->Item(QStringLiteral("menu_exportPDF"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    const QString out = dir.filePath(QStringLiteral("zestaw.pdf"));
    {
        // Item 1 exports all open documents, while item 0, used by the mail test, takes the
        // visible one.
        const DialogScript script(exportAnswer(out, 1));
        item->trigger();
    }
    EXPECT_TRUE(ui->shown.empty());
    // An outline line is the level, the title and a third field, parted by bars. Lines at level 0
    // are the documents, and field 1 of the line is the title.
    const QStringList outline = ReadPdfOutline(ReadFileBytes(out));
    QStringList documents;
    for (const QString& line : outline)
        if (line.startsWith(QLatin1String("0|")))
            documents << line.section(QLatin1Char('|'), 1, 1);
    QStringList tabs;
    for (int i = 0; i < frame->TabCount(); ++i)
        tabs << frame->TabDocument(i)->GetShortCaption(true);
    // Compares lists rather than sets, so the documents must also follow the order of the tabs.
    EXPECT_EQ(documents, tabs);
    // One bookmark for each of the 3 documents and 8 below them for their pages, 11 in all.
    EXPECT_EQ(outline.size(), 3 + 8);

    // cancelled: nothing is written
    const QString other = dir.filePath(QStringLiteral("inny.pdf"));
    {
        const DialogScript script([](QDialog&) { return int(QDialog::Rejected); });
        item->trigger();
    }
    EXPECT_FALSE(QFileInfo::exists(other));
}

TEST_F(ExportCommands, DoMetaplikuWritesAFilePerDocument)
{
    QAction* item = frame->Item(QStringLiteral("menu_ExportEMF"));
    ASSERT_TRUE(item && item->isEnabled());
    const QString out = dir.filePath(QStringLiteral("x.emf"));
    {
        const DialogScript script([&out](QDialog& D) -> int {
            auto* f = dynamic_cast<TForm_ExportEMF*>(&D);
            // Another dialog coming up here is cancelled, so it cannot be mistaken for the export
            // dialog.
            if (!f)
                return QDialog::Rejected;
            f->SetFileName(out);
            // This choice takes all three documents and the next one asks for a file per document;
            // the result is x_d001 to x_d003 and no plain x.emf.
            f->WhatItems.at(1)->setChecked(true);
            f->ToItems.at(2)->setChecked(true);
            f->SetScale(50);
            return f->TryAccept() ? QDialog::Accepted : QDialog::Rejected;
        });
        item->trigger();
    }
    EXPECT_TRUE(ui->shown.empty());
    // entryList sorts by name by default, so the listing can be compared with a list in a fixed
    // order.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.emf")}, QDir::Files),
              (QStringList{QStringLiteral("x_d001.emf"), QStringLiteral("x_d002.emf"), QStringLiteral("x_d003.emf")}));
}

TEST_F(ExportCommands, MailWithPdfAttachesTheFileFromThePrivateFolder)
{
    // The same command sits in two menus under two names, and both must lead to the same mail.
    for (const char* name : {"m_mailPDF", "pm_mailPDF"}) {
        QAction* item = frame->Item(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        EXPECT_TRUE(item->isEnabled()) << name;
        // The recorder lives for the whole test, so the mail of the first round would otherwise be
        // counted in the second.
        ui->mails.clear();
        // Starts as true so that the check after the trigger also fails when the dialog never came
        // up.
        bool fileShown = true;
        QString caption;
        {
            const DialogScript script([&](QDialog& D) -> int {
                auto* f = dynamic_cast<TForm_ExportPDF0*>(&D);
                if (!f)
                    return QDialog::Rejected;
                // isHidden asks about the panel itself; isVisible would also depend on the dialog
                // being on the screen.
                fileShown = !f->p_ToFile->isHidden();
                // Window title, button and group title are joined by bars, so one comparison shows
                // that the dialog has taken on its wording for mail.
                caption = f->windowTitle() + QLatin1Char('|') + f->Button1->text() + QLatin1Char('|') +
                          f->rg_CoEksportowac->title();
                f->Items.at(0)->setChecked(true);
                // No file name is given by the script: the command must have supplied one that
                // passes the check, and the attachment below shows where it lies.
                return f->TryAccept() ? QDialog::Accepted : QDialog::Rejected;
            });
            item->trigger();
        }
        EXPECT_FALSE(fileShown);
        EXPECT_EQ(caption, QStringLiteral("Wyślij jako *.PDF|Wyślij|Co wysłać ?"));
        ASSERT_EQ(ui->mails.size(), 1u) << name;
        ASSERT_EQ(ui->mails[0].attachments.size(), 1);
        const QString attachment = ui->mails[0].attachments[0];
        EXPECT_TRUE(attachment.startsWith(MailAttachmentDir())) << attachment.toStdString();
        EXPECT_TRUE(attachment.endsWith(QLatin1String(".pdf")));
        // the visible document alone: its bookmark and its pages
        const QStringList outline = ReadPdfOutline(ReadFileBytes(attachment));
        ASSERT_FALSE(outline.isEmpty());
        // The only document starts the outline at level 0, and its bookmark carries the same
        // caption as its tab.
        EXPECT_EQ(outline[0], QStringLiteral("0|%1|0").arg(frame->CurrentData->GetShortCaption(true)));
        // One bookmark for the document plus one for each of its pages; more would mean that other
        // documents had slipped in.
        EXPECT_EQ(outline.size(), 1 + frame->CurrentData->GetPageCount());
    }

    // a mail program that fails is told once, by the mail seam, not by the command again
    ui->mailResult = -6;
    // Emptied so that the check at the end sees messages of the failing mail alone.
    ui->shown.clear();
    {
        const DialogScript script([](QDialog& D) -> int {
            auto* f = dynamic_cast<TForm_ExportPDF0*>(&D);
            return f && f->TryAccept() ? QDialog::Accepted : QDialog::Rejected;
        });
        frame->Item(QStringLiteral("m_mailPDF"))->trigger();
    }
    // The loop cleared the list at the start of each round, so one mail is left from its last
    // round, and the failing attempt is recorded as the second.
    EXPECT_EQ(ui->mails.size(), 2u);
    EXPECT_TRUE(ui->shown.empty());
}

TEST_F(ExportCommands, WithTheLayoutLibraryTheCommandsOpenItsPrintWindow)
{
    // without the library "Drukuj" opens the program's own print window on the document
    SetLayoutLibraryFolder(dir.path());
    QAction* print = frame->Item(QStringLiteral("menu_Print"));
    ASSERT_TRUE(print && print->isEnabled());
    frame->Item(QStringLiteral("btn_Print"))->trigger();
    // The text is read only when the check fails, and then shown has at least one entry.
    EXPECT_TRUE(ui->shown.empty()) << ui->shown[0].text.toStdString();
    ASSERT_TRUE(PrintFormWindow());
    EXPECT_EQ(PrintFormWindow()->GetFormulData(), frame->CurrentData);
    EXPECT_TRUE(PrintFormWindow()->isVisible());
    // Deleting the window must also clear the pointer behind PrintFormWindow, or the commands that
    // follow would find a dead window.
    delete PrintFormWindow();
    EXPECT_EQ(PrintFormWindow(), nullptr);

    const QString lib = dir.filePath(QLatin1String(FormQel::LibraryFileName));
    // The library appears in the folder only now, after a print command has already run without
    // it. The commands below must look for it again.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVO_FAKE_LIBRARY_DIR "/fakelib/") + QLatin1String(FormQel::LibraryFileName), lib));
    // A second handle to the same file: the system loads one copy per path, so the log read
    // through it is the one the program's calls write to.
    QLibrary fake(lib);
    ASSERT_TRUE(fake.load());
    const auto takeLog = reinterpret_cast<const char* (*)()>(fake.resolve("FakeTakeLog"));
    int dialogs = 0;
    const DialogScript script([&dialogs](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    // Each command with the action number the library must receive for it.
    const std::pair<const char*, int> commands[] = {{"menu_Print", 0}, {"menu_exportPDF", 1}, {"m_mailPDF", 2}};
    for (const auto& [name, action] : commands) {
        // a set with errors warns first; "Nie" goes on
        ui->shown.clear();
        // Refilled in each round because an answer may be used up by the warning about errors.
        ui->answers = {ID::NO};
        frame->Item(QString::fromLatin1(name))->trigger();
        // The warning may or may not come, depending on the set; a second message would be
        // something else.
        EXPECT_LE(ui->shown.size(), 1u);
        const QStringList log = QString::fromUtf8(takeLog()).split(QLatin1Char('\n'));
        EXPECT_TRUE(log.contains(QStringLiteral("show modal"))) << name;
        EXPECT_TRUE(log.contains(QStringLiteral("action %1").arg(action))) << name;
    }
    // The library's window replaces the export and mail dialogs altogether, so the script is never
    // asked.
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(ui->mails.empty());

    // the window's OnPrint refuses: nothing happens
    bool asked = false;
    frame->OnPrint = [&asked](TFrame_FormulWindow*, bool& Allow) {
        asked = true;
        Allow = false;
    };
    frame->Item(QStringLiteral("m_mailPDF"))->trigger();
    EXPECT_TRUE(asked);
    // Relies on the log giving just what came since it was last taken; the "show modal" lines of
    // the loop were taken there.
    EXPECT_FALSE(QString::fromUtf8(takeLog()).contains(QLatin1String("show")));
    EXPECT_EQ(dialogs, 0);
    // The library and its folder are process-wide, so both are put back for the tests that follow.
    UnloadLayoutLibrary();
    SetLayoutLibraryFolder(QString());
}

// Pictures of the dialogs for a look by eye:
//   TAVO_SHOTS=/some/dir tavo_printing_tests --gtest_also_run_disabled_tests --gtest_filter='ExportScreenshots.*'
TEST(ExportScreenshots, DISABLED_Dialogs)
{
    const QString shots = qEnvironmentVariable("TAVO_SHOTS");
    // The folder comes from the environment; without it there is nowhere to put the pictures, and
    // the run stops here.
    ASSERT_FALSE(shots.isEmpty());
    QDir().mkpath(shots);
    TForm_ExportPDF exportDialog;
    exportDialog.SetFileName(QStringLiteral("/home/jan/Dokumenty/zeznanie 2012.pdf"));
    // The dialog is never shown, so it is brought to its layout's size by hand before grab draws
    // it into a picture.
    exportDialog.adjustSize();
    exportDialog.grab().save(shots + QStringLiteral("/eksport_pdf.png"));
    TForm_ExportPDF mailDialog;
    // One dialog class serves both export and mail; this call turns it into the mail form, so the
    // two pictures show the same class in its two states.
    mailDialog.PrepareForMail(QStringLiteral("/tmp/x.pdf"), nullptr, nullptr, {});
    mailDialog.adjustSize();
    mailDialog.grab().save(shots + QStringLiteral("/wyslij_pdf.png"));
    TForm_ExportEMF emfDialog;
    emfDialog.SetFileName(QStringLiteral("/home/jan/Dokumenty/zeznanie.emf"));
    emfDialog.adjustSize();
    emfDialog.grab().save(shots + QStringLiteral("/eksport_emf.png"));
}
