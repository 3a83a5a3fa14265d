/*
 * Drives the saved files chooser and the save name dialog without a user. A dialog runner
 * installed beforehand receives the dialog, works its controls and returns its result, while
 * ScriptedUi answers the messages and records them. The steps given to script() therefore run
 * inside the later call that opens the dialog, not where they are written. Where the chooser would
 * wait for a timer, the steps call its fill methods themselves. The results are then checked in
 * the returned path, the messages, the index and the files on disk.
 */
#include "shell/declarations/SavedFilesChooser.h"

#include "../../base/TestFileLayer.h"
#include "ImportFixtures.h"
#include "TestSupport.h"
#include "base/ApliParams.h"
#include "base/Cp1250.h"
#include "base/QelIni.h"
#include "base/gui/WindowRoutines.h"
#include "declarations/TaxpayerIndex.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList texts(const QListWidget* List)
{
    QStringList out;
    for (int i = 0; i < List->count(); ++i)
        out << List->item(i)->text();
    return out;
}

// Needs exactly one entry with this text. The assertion leaves only this helper, so on a failure
// the calling test goes on without the selection. Selecting a taxpayer starts Timer3 and does not
// list the files at once, so callers follow it with ShowFiles().
void selectText(QListWidget* List, const QString& Text)
{
    const auto found = List->findItems(Text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << Text.toStdString();
    List->setCurrentItem(found.first());
}

// Screenshots for the reviewer when TAVO_SHOT_DIR names a folder.
void shoot(QWidget* Window, const char* Name)
{
    if (const QString dir = qEnvironmentVariable("TAVO_SHOT_DIR"); !dir.isEmpty())
        Window->grab().save(dir + QStringLiteral("/issue-29-") + QLatin1String(Name) + QStringLiteral(".png"));
}

struct SavedFilesChooserTest : ::testing::Test {
    QTemporaryDir root{TestRootDir() + QStringLiteral("/chooser-XXXXXX")};
    // Built from root, so it must stay declared after it. The slash at the end matters, since file
    // names are appended directly.
    QString docs = root.path() + QStringLiteral("/Dokumenty/");
    ScriptedUi ui;
    TDialogRunner previous;

    void SetUp() override
    {
        QDir().mkpath(docs + QStringLiteral("sub"));
        // The chooser takes its starting folder from this setting, and a folder changed in the
        // dialog is written back to it.
        ApliParams()->SetSectionValue(QStringLiteral("UserFolders"), QStringLiteral("DocumentsDir_def"), docs);
        // The chooser remembers the last taxpayer from one opening to the next, so a choice made
        // in an earlier test must not reach this one.
        ResetSavedFileChooser();
        for (const char* name : {"a.TAVO2012NG", "sub/b=c.TAVO2012NG"})
            WriteFileBytes(docs + QLatin1String(name), "dane");
        // A complete index: Nowak's file is gone from the disk.
        const QByteArray index = WideToCp1250(QStringLiteral(
            "[podatnicy]\r\n1_KOWALSKI_JAN=Kowalski Jan 1\r\n2_NOWAK_PIOTR=Nowak Piotr 2\r\n3_ŻAK_EWA=Żak Ewa 3\r\n\r\n"
            "[formul_1_KOWALSKI_JAN]\r\na.TAVO2012NG=a\r\nsub/b\u0163c.TAVO2012NG=b\u0163c\r\n\r\n"
            "[formul_2_NOWAK_PIOTR]\r\ngone.TAVO2012NG=gone\r\n\r\n"
            "[formul_3_ŻAK_EWA]\r\na.TAVO2012NG=a\r\n\r\n[param]\r\nver=1\r\n\r\n"));
        WriteFileBytes(IndexFileName(docs, QStringLiteral("TAVO2012NG")), index);
    }
    void TearDown() override
    {
        // The runner holds steps that refer to local variables of a test that has ended, so it
        // must not stay installed.
        SetDialogRunner(previous);
        FreeIniCache();
    }
    void script(std::function<void(TForm_WyborFormularza&)> Steps)
    {
        // Steps is captured by value because it runs after script() has returned. The dialog is
        // shown so that isVisible() can tell whether a click closed it; if no step closes it, the
        // result stays Rejected. A test that calls script() twice must restore previous in
        // between, or previous would hold the first script's runner and TearDown would put that
        // one back.
        previous = SetDialogRunner([Steps](QDialog& Dialog) {
            auto& chooser = dynamic_cast<TForm_WyborFormularza&>(Dialog);
            chooser.show();
            Steps(chooser);
            chooser.hide();
            return chooser.result();
        });
    }
    QStringList lastMessages(size_t Count) const
    {
        QStringList out;
        // The subtraction is guarded because size_t would wrap below zero. With 5 messages and
        // Count 3 it starts at 2; with 2 messages it starts at 0.
        for (size_t i = ui->shown.size() > Count ? ui->shown.size() - Count : 0; i < ui->shown.size(); ++i)
            out << ui->shown[i].text;
        return out;
    }
};

TEST_F(SavedFilesChooserTest, SearchChecksAndChoice)
{
    script([&](TForm_WyborFormularza& c) {
        EXPECT_EQ(c.windowTitle(), QStringLiteral("Wybór zapisanych zeznań podatkowych"));
        EXPECT_EQ(c.l_Dir->text(), docs);
        EXPECT_EQ(texts(c.ListBox), (QStringList{QStringLiteral("Kowalski Jan 1"), QStringLiteral("Nowak Piotr 2"),
                                                 QStringLiteral("Żak Ewa 3")}));
        // With no taxpayer chosen, OK reports that and leaves the dialog open. This gives the
        // first of the three messages checked at the end.
        c.b_OK2->click();
        EXPECT_TRUE(c.isVisible());

        // The search follows the timer; blanks and case of the line do not count.
        c.e_Szukaj->setText(QStringLiteral("żak"));
        EXPECT_TRUE(c.Timer1->isActive());
        // The runner does not run the dialog's event loop, so the fill that Timer1 would start is
        // called by hand.
        c.FillTaxpayerList();
        EXPECT_EQ(texts(c.ListBox), QStringList{QStringLiteral("Żak Ewa 3")});
        c.e_Szukaj->setText(QStringLiteral("nowakpiotr"));
        c.FillTaxpayerList();
        selectText(c.ListBox, QStringLiteral("Nowak Piotr 2"));
        EXPECT_TRUE(c.Timer3->isActive());
        c.ShowFiles();
        // One file is chosen at once; it is gone, so it leaves the index.
        EXPECT_EQ(c.ChosenFile(), docs + QStringLiteral("gone.TAVO2012NG"));
        c.b_OK2->click();
        EXPECT_TRUE(c.isVisible());
        // The missing file was the only one listed for Nowak, so his taxpayer line leaves the
        // index together with it.
        EXPECT_FALSE(ReadIndexTaxpayers(docs, QStringLiteral("TAVO2012NG")).Lines.join(QLatin1Char('|')).contains(
            QStringLiteral("NOWAK")));

        c.e_Szukaj->clear();
        c.FillTaxpayerList();
        selectText(c.ListBox, QStringLiteral("Kowalski Jan 1"));
        c.ShowFiles();
        EXPECT_EQ(texts(c.ListBox2), (QStringList{QStringLiteral("a"), QStringLiteral("b=c")}));
        // Two files are listed, so none is chosen by itself and OK asks for a form.
        c.b_OK2->click();
        // The search also looks at the path: "sub" is not in the title "b=c" but is in
        // "sub/b=c.TAVO2012NG". The one file left is chosen at once, so the next OK closes the
        // dialog without a selection.
        c.e_Szukaj2->setText(QStringLiteral("sub"));
        c.FillFileList();
        EXPECT_EQ(texts(c.ListBox2), QStringList{QStringLiteral("b=c")});
        shoot(&c, "chooser");
        c.b_OK2->click();
        EXPECT_FALSE(c.isVisible());
    });
    EXPECT_EQ(ChooseSavedFile(nullptr, 0, false), docs + QStringLiteral("sub/b=c.TAVO2012NG"));
    EXPECT_FALSE(ChooseSavedFileAnyFile());
    EXPECT_EQ(lastMessages(3), (QStringList{QStringLiteral("Nie wybrano podatnika."),
                                           QStringLiteral("Wybranego pliku nie ma już na dysku w zapamiętanej lokalizacji!"),
                                           QStringLiteral("Nie wybrano formularza.")}));

    // The next opening starts at the taxpayer chosen last; "&Dowolny plik" closes with OK.
    SetDialogRunner(previous);
    script([&](TForm_WyborFormularza& c) {
        // The remembered taxpayer's files are already listed on opening, with no call to
        // ShowFiles().
        EXPECT_EQ(c.ChosenTaxpayerKey(), QStringLiteral("1_KOWALSKI_JAN"));
        EXPECT_EQ(c.ListBox2->count(), 2);
        c.Button2->click();
    });
    // The path is empty here just as after a cancelled dialog; ChooseSavedFileAnyFile() is what
    // tells the two apart.
    EXPECT_TRUE(ChooseSavedFile(nullptr, 0, false).isEmpty());
    EXPECT_TRUE(ChooseSavedFileAnyFile());
}

TEST_F(SavedFilesChooserTest, DeleteRebuildFolderAndYear)
{
    const QString other = root.path() + QStringLiteral("/Inne/");
    QDir().mkpath(other);
    // Answers the question that the delete button asks; it has to be in place before the chooser
    // opens.
    ui->answers = {ID::YES};
    script([&](TForm_WyborFormularza& c) {
        selectText(c.ListBox, QStringLiteral("Kowalski Jan 1"));
        c.ShowFiles();
        selectText(c.ListBox2, QStringLiteral("a"));
        c.BitBtn1->click();
        EXPECT_EQ(ui->shown.back().text, QStringLiteral("Czy usunąć plik: \"%1a.TAVO2012NG\"?").arg(docs));
        EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral("a.TAVO2012NG")));
        // Under every taxpayer: Żak had only this file and goes; Kowalski stays chosen.
        EXPECT_EQ(texts(c.ListBox), (QStringList{QStringLiteral("Kowalski Jan 1"), QStringLiteral("Nowak Piotr 2")}));
        EXPECT_EQ(c.ChosenTaxpayerKey(), QStringLiteral("1_KOWALSKI_JAN"));
        EXPECT_EQ(texts(c.ListBox2), QStringList{QStringLiteral("b=c")});

        // The files left are no declarations: the rebuilt index names nobody.
        c.Button1->click();
        EXPECT_TRUE(c.isEnabled());
        EXPECT_EQ(c.ListBox->count(), 0);
        // A rebuild that finds nobody still counts as finished and gets its version.
        EXPECT_EQ(c.IndexVersion, 1);

        // The folder dialog goes through the same runner, and the chooser's runner would fail on
        // it in its cast. It is replaced for this one click and put back right after.
        const TDialogRunner chooserRunner = SetDialogRunner([&](QDialog& d) {
            auto& dialog = dynamic_cast<QFileDialog&>(d);
            EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(SavedFilesFolderTitle));
            // cleanPath drops the slash at the end, so ".../Inne/" is selected as ".../Inne". The
            // chooser must show it with the slash again.
            dialog.selectFile(QDir::cleanPath(other));
            return int(QDialog::Accepted);
        });
        c.b_Zmien->click();
        SetDialogRunner(chooserRunner);
        EXPECT_EQ(c.l_Dir->text().toStdString(), other.toStdString());
        // Changing the folder writes an index there at once, even though the folder is empty.
        EXPECT_TRUE(QFileInfo::exists(IndexFileName(other, QStringLiteral("TAVO2012NG"))));
    });
    EXPECT_TRUE(ChooseSavedFile(nullptr, 0, false).isEmpty());
    // The new folder is kept although the chooser was closed without a choice.
    EXPECT_EQ(ApliParams()->GetSectionValue(QStringLiteral("UserFolders"), QStringLiteral("DocumentsDir_def")).toString(),
              other);

    SetDialogRunner(previous);
    script([&](TForm_WyborFormularza& c) {
        EXPECT_EQ(c.windowTitle(), QStringLiteral("Wybór zapisanych zeznań za rok: 2011"));
        EXPECT_EQ(c.IndexKey, QStringLiteral("TAVO2011NG"));
        EXPECT_TRUE(c.c_Rok->isHidden());
    });
    // A year other than 0 fixes the year: 2011 gives the index key TAVO2011NG and hides the year
    // selector, where 0 gave TAVO2012NG above.
    EXPECT_TRUE(ChooseSavedFile(nullptr, 2011, false).isEmpty());
}

// The documents folder is a shared folder (everybody's, sticky) where another user left his index,
// listing a taxpayer of his and the user's own with a path of his choosing: the chooser shows
// nothing of it. It says once, on opening, that the list cannot be written and why, and lists
// the taxpayers and files it found in the folder itself, from memory: a file deleted leaves that
// list, "&Aktualizuj listę" searches again and says so again, and his index stays as it was. The
// other user is real when the test may give him the file (as root), else the file layer's answer.
TEST_F(SavedFilesChooserTest, AnotherUsersIndexIsNotShownAndTheUnwrittenListIsSaid)
{
    const QString index = IndexFileName(docs, QStringLiteral("TAVO2012NG"));
    const QByteArray his = WideToCp1250(QStringLiteral(
        "[podatnicy]\r\n1111111111_KOWALSKI_JAN=Kowalski Jan 1111111111\r\n9_OBCY_OBCY=Obcy Obcy 9\r\n\r\n"
        "[formul_1111111111_KOWALSKI_JAN]\r\n../tajne/zeznanie.TAVO2012NG=zeznanie\r\n\r\n"
        "[formul_9_OBCY_OBCY]\r\n../tajne/zeznanie.TAVO2012NG=obcy\r\n\r\n[param]\r\nver=1\r\n\r\n"));
    // Real declarations, because the list must come from their fields: 1, 11 and 12 here give
    // "Kowalski Jan 1111111111", while the PIT-38 below keeps the name in 7 and 8. The two files
    // from SetUp hold no declaration and stay out of the list.
    WriteLastYearFile(docs + QStringLiteral("Kowalski.TAVO2012NG"),
                      {{QStringLiteral("PIT37_18"), QStringLiteral("PIT37"),
                        {QStringLiteral("1=1111111111"), QStringLiteral("11=KOWALSKI"), QStringLiteral("12=JAN")}}});
    WriteLastYearFile(docs + QStringLiteral("sub/Nowak.TAVO2012NG"),
                      {{QStringLiteral("PIT38_8"), QStringLiteral("PIT38"),
                        {QStringLiteral("1=2222222222"), QStringLiteral("7=NOWAK"), QStringLiteral("8=PIOTR")}}});
    ASSERT_EQ(::chmod(QFile::encodeName(docs).constData(), 01777), 0);
    ASSERT_TRUE(WriteFileBytes(index, his));
    // Everybody may write the file itself, so its owner is the one reason left for not saving the
    // list.
    ASSERT_EQ(::chmod(QFile::encodeName(index).constData(), 0666), 0);
    const uid_t other = ::geteuid() + 4242;
    // Filled only when the test is not root. It is declared out here because the pretended owner
    // must last until the chooser has run, beyond the else block.
    std::optional<FileLayerGuard> layer;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(index).constData(), other, other), 0);
    } else {
        // (the path the walk of the index's name reaches it by)
        layer.emplace();
        (*layer)->owners[QFileInfo(index).canonicalFilePath()] = other;
    }
    const QString said = QStringLiteral("Nie można zapisać listy podatników w pliku \"%1\": plik należy do innego "
                                        "użytkownika.\nPokazane są zeznania znalezione teraz w folderze; przy następnym "
                                        "otwarciu folder zostanie przeszukany ponownie.")
                             .arg(index);
    // In the order the messages come: the warning on opening, the question before deleting, the
    // warning after the new search.
    ui->answers = {ID::OK, ID::YES, ID::OK};
    script([&](TForm_WyborFormularza& c) {
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown[0].text, said);
        EXPECT_EQ(ui->shown[0].flags, MB::OK | MB::ICONWARNING);
        EXPECT_EQ(texts(c.ListBox), (QStringList{QStringLiteral("Kowalski Jan 1111111111"), QStringLiteral("Nowak Piotr 2222222222")}));
        selectText(c.ListBox, QStringLiteral("Kowalski Jan 1111111111"));
        c.ShowFiles();
        EXPECT_EQ(texts(c.ListBox2), QStringList{QStringLiteral("Kowalski")});
        // The other user's index lists this same taxpayer with ../tajne/zeznanie.TAVO2012NG, so
        // the path shows that the entry came from the folder and not from that index.
        EXPECT_EQ(c.ChosenFile(), docs + QStringLiteral("Kowalski.TAVO2012NG"));
        shoot(&c, "shared-folder");

        c.BitBtn1->click();
        EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral("Kowalski.TAVO2012NG")));
        EXPECT_EQ(texts(c.ListBox), QStringList{QStringLiteral("Nowak Piotr 2222222222")});
        // The delete added its question and nothing more: the warning about the unwritten list is
        // not repeated.
        EXPECT_EQ(ui->shown.size(), 2u);

        c.Button1->click();
        ASSERT_EQ(ui->shown.size(), 3u);
        EXPECT_EQ(ui->shown[2].text, said);
        EXPECT_EQ(texts(c.ListBox), QStringList{QStringLiteral("Nowak Piotr 2222222222")});
        selectText(c.ListBox, QStringLiteral("Nowak Piotr 2222222222"));
        c.ShowFiles();
        EXPECT_EQ(c.ChosenFile(), docs + QStringLiteral("sub/Nowak.TAVO2012NG"));
        c.b_OK2->click();
    });
    EXPECT_EQ(ChooseSavedFile(nullptr, 0, false), docs + QStringLiteral("sub/Nowak.TAVO2012NG"));
    EXPECT_EQ(ui->shown.size(), 3u);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(index).constData(), &st), 0);
    // With the file layer the other owner is only pretended, so on disk the file still belongs to
    // the test's user. As root the owner was really changed, and an index replaced by a new file
    // would show here.
    EXPECT_EQ(st.st_uid, layer ? ::geteuid() : other);
    QFile file(index);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), his);
}

TEST_F(SavedFilesChooserTest, ProgressBoxStopsTheRebuild)
{
    // The button closes nothing by itself here; it sets Abort, which the running rebuild has to
    // ask for.
    TForm_TrwaSynchronizacja box(nullptr);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Trwa aktualizacja list wyboru formularzy"));
    EXPECT_FALSE(box.Abort);
    box.BitBtn1->click();
    EXPECT_TRUE(box.Abort);
}

// "Przerwij" pressed in the first rebuild of a folder without an index stops the update: the
// chooser neither starts the rebuild again on its own nor the clearing one after it (it did
// both, so the box came back twice). "&Aktualizuj listę" rebuilds it whole.
TEST_F(SavedFilesChooserTest, AStoppedRebuildIsNotStartedAgainOnItsOwn)
{
    // Without an index the chooser starts a rebuild while it opens, so the box appears before the
    // scripted steps begin.
    QFile::remove(IndexFileName(docs, QStringLiteral("TAVO2012NG")));
    // enough folders for the box to be shown and asked, whatever the run's count of steps
    for (int i = 0; i < 12; ++i)
        QDir().mkpath(docs + QStringLiteral("rok%1/klient").arg(i));
    int stopped = 0;
    QTimer presser;
    presser.setInterval(0);
    // At interval 0 the timer fires whenever events are processed, which during the opening
    // happens inside the rebuild. A box whose Abort is already set is passed over, so stopped
    // counts boxes and not clicks; a rebuild started again would make it 2.
    QObject::connect(&presser, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = dynamic_cast<TForm_TrwaSynchronizacja*>(w); box && box->isVisible() && !box->Abort) {
                box->BitBtn1->click();
                ++stopped;
            }
    });
    presser.start();
    script([&](TForm_WyborFormularza& c) {
        EXPECT_EQ(stopped, 1);
        EXPECT_TRUE(c.isEnabled());
        EXPECT_EQ(c.ListBox->count(), 0);
        // A stopped rebuild leaves no index behind, so a partial list cannot be taken for a whole
        // one later.
        EXPECT_FALSE(QFileInfo::exists(IndexFileName(docs, QStringLiteral("TAVO2012NG"))));
        // Must come before the click, or the rebuild asked for by the user would be stopped as
        // well.
        presser.stop();
        c.Button1->click();
        EXPECT_EQ(c.IndexVersion, 1);
        c.BitBtn4->click();
    });
    EXPECT_TRUE(ChooseSavedFile(nullptr, 0, false).isEmpty());
    EXPECT_EQ(stopped, 1);
}

TEST(SaveNameDialog, EmptyNameRenameAndCancel)
{
    ScriptedUi ui;
    bool rename = true;
    TDialogRunner previous = SetDialogRunner([&](QDialog& Dialog) {
        auto& d = dynamic_cast<TForm_ZapisFormularza&>(Dialog);
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Zapisz formularze"));
        EXPECT_EQ(d.e_Nazwa->text(), QStringLiteral("PIT-37; Jan Kowalski"));
        // rename comes in as true, yet the dialog starts with the new file choice: the argument
        // carries the answer out and does not preset the dialog.
        EXPECT_TRUE(d.c_NewFile->isChecked());
        // A name of blanks counts as empty and keeps the dialog open, but the blanks around a real
        // name are returned as typed: " Nowa " stays " Nowa ".
        d.e_Nazwa->setText(QStringLiteral("   "));
        d.b_OK2->click();
        EXPECT_TRUE(d.isVisible());
        d.e_Nazwa->setText(QStringLiteral(" Nowa "));
        d.c_RenameFile->setChecked(true);
        shoot(&d, "save-name");
        d.b_OK2->click();
        return d.result();
    });
    EXPECT_EQ(AskSaveName(QStringLiteral("PIT-37; Jan Kowalski"), rename), QStringLiteral(" Nowa "));
    EXPECT_TRUE(rename);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Nie wpisano nazwy dla formularzy"));
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("UWAGA !"));

    // The returned runner is dropped because previous already holds the one to restore.
    SetDialogRunner([](QDialog& Dialog) {
        dynamic_cast<TForm_ZapisFormularza&>(Dialog).c_RenameFile->setChecked(true);
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(AskSaveName(QStringLiteral("x"), rename).isEmpty());
    // Cancelling clears rename even though the rename choice was checked, so the caller cannot act
    // on a choice that was not confirmed.
    EXPECT_FALSE(rename);
    SetDialogRunner(previous);
}

} // namespace
