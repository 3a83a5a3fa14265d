// The import dialogs, the accounting-office pickers and the wizard's frame, driven offscreen
// with scripted answers.

#include "ImportFixtures.h"
#include "TestSupport.h"
#include "base/ApliParams.h"
#include "base/QelError.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "declarations/ImportFolders.h"
#include "declarations/NewDeclarationModel.h"
#include "declarations/ImportDriver.h"
#include "shell/declarations/ImportDialogs.h"
#include "shell/declarations/PITWindow.h"
#include "shell/declarations/SavedFilesChooser.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/document/FormulDocList.h"
#include "shell/frame/FormulWindowFrame.h"
#include "shell/help/FieldHelp.h"
#include "shell/help/HtmlForm.h"
#include "shell/help/HtmlFrame.h"
#include "shell/help/Raport.h"
#include "base/gui/UniversalListBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Saves a picture of W only when TAVO_SCREENSHOT_DIR is set; without it the widget is not even
// shown, so an ordinary run does no painting here. For an import dialog AutoChoose is switched off
// before the directory is looked at, so the flag ends up the same in both kinds of run.
void shot(QWidget& W, const char* Name)
{
    if (auto* d = dynamic_cast<TForm_Import2011*>(&W))
        d->AutoChoose = false;
    const QString dir = qEnvironmentVariable("TAVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    W.show();
    // The show and layout events are still queued at this point; they are handled first so that
    // grab sees the finished window.
    QApplication::processEvents();
    W.grab().save(dir + QStringLiteral("/issue-30-") + QLatin1String(Name) + QStringLiteral(".png"));
    W.hide();
}

// First row whose text begins with Start, or -1. Handing -1 to setCurrentRow leaves the list
// without a current row, so a wrong prefix shows up later as a picker that refuses its button, not
// as a failure here.
int rowOf(QListWidget* List, const QString& Start)
{
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->text().startsWith(Start))
            return i;
    return -1;
}

// Each test works on its own copy of the accounting-office tree, because an import may archive and
// delete files there (Jorbel/1Kowal.DTA). The located program, the last folder and the chosen
// persons are reached through free functions and outlive a dialog, so SetUp clears them and no
// test starts with the choice of another.
class ImportDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes gtest skip the test body, while TearDown still runs.
        ASSERT_TRUE(CopyTree(FixturePath(QStringLiteral("imports/kz")), m_dir.path()));
        // The slash belongs to Data: the tests append file names to it directly.
        Data = m_dir.path() + QLatin1Char('/');
        // The folder is set before the reset and the lookup, so that the search for the 2012
        // program works with the copy.
        ApliParams()->SetSectionValue(QStringLiteral("Folders"), QStringLiteral("KZDataDir"), Data);
        ResetKZProgram();
        LocateKZProgram(2012);
        LastKZTaxpayerFolder().clear();
        KZIdentityLines().clear();
        KZTaxpayerChoice().Clear();
        KZSpouseChoice().Clear();
    }
    void TearDown() override
    {
        // The last runner may refer to locals of a test body that has already ended, so it is
        // taken out before anything else could open a dialog.
        SetDialogRunner({});
        // The temporary folder disappears with the fixture; the setting is emptied first and the
        // program reset after it, so that nothing located there is kept.
        ApliParams()->SetSectionValue(QStringLiteral("Folders"), QStringLiteral("KZDataDir"), QString());
        ResetKZProgram();
    }
    // Answers the pickers: the taxpayer whose text begins with Taxpayer, then the form or
    // employee row Row (-1: the taxpayer itself), and the pick lists' entry Pick.
    TDialogRunner picker(const QString& Taxpayer, int Row, int Pick = 0)
    {
        // Captures by value: the runner is stored and called long after picker has returned, when
        // a reference to Taxpayer would be gone.
        return [=](QDialog& D) {
            if (auto* list = dynamic_cast<TForm_UniversalListBox*>(&D)) {
                list->SelectItem(Pick);
                return int(QDialog::Accepted);
            }
            if (auto* p = dynamic_cast<TForm_PodatList*>(&D)) {
                p->ListBox->setCurrentRow(rowOf(p->ListBox, Taxpayer));
                // The employees depend on the taxpayer row just set, so they are loaded before
                // ListBox2 gets a row of its own.
                p->LoadEmployees();
                if (Row < 0) {
                    p->b_OK1->click();
                } else {
                    p->ListBox2->setCurrentRow(Row);
                    p->b_OK2->click();
                }
                // The result is whatever the clicked button gave the dialog. A refused click
                // leaves it at 0 and so counts as a cancel, instead of being reported as accepted.
                return D.result();
            }
            if (auto* f = dynamic_cast<TForm_PodatFormulList*>(&D)) {
                f->ListBox->setCurrentRow(rowOf(f->ListBox, Taxpayer));
                f->LoadForms();
                f->ListBox2->setCurrentRow(Row);
                f->b_OK2->click();
                return D.result();
            }
            // A dialog this runner does not know is cancelled, so an unexpected one ends at once
            // instead of waiting for a user.
            return int(QDialog::Rejected);
        };
    }
    // One runner for the whole test: the import dialog goes to Scenario, every other dialog
    // to Pick, which the scenario changes as it goes (a runner never replaces itself).
    void run(std::function<int(QDialog&)> Scenario)
    {
        // Pick is read through this at the moment a nested dialog opens, so an assignment inside
        // the scenario takes effect from the next OnButton. The cast also matches dialogs derived
        // from TForm_Import2011, which is how the accounting-office, export and ledger dialogs
        // reach their scenarios. With no Pick set, a nested dialog is cancelled.
        SetDialogRunner([this, Scenario](QDialog& D) {
            if (dynamic_cast<TForm_Import2011*>(&D))
                return Scenario(D);
            return Pick ? Pick(D) : int(QDialog::Rejected);
        });
    }
    TDialogRunner Pick;
    // QTemporaryDir deletes the folder in its destructor, after TearDown has stopped pointing the
    // program at it.
    QTemporaryDir m_dir;
    QString Data;
};

const auto kCancel = [](QDialog&) { return int(QDialog::Rejected); };
const QString kUndoCaption = QStringLiteral("Import Z Tavo 2011=");

} // namespace

// Three refusals and successes are played inside single Execute calls: a refused b_Imp click
// leaves the dialog usable, so the same dialog can be clicked with no file, with a missing file
// and at last with a good one. Exactly two messages must have come up by then, which shows that
// the third click was silent.
TEST_F(ImportDialogs, LastYearDialogChecksTheFileAndReadsIt)
{
    ScriptedUi ui;
    TForm_Import2011 dialog;
    dialog.SetCurrentSituation(1);
    // With situation 1 the box c_DaneZony is off while the data goes into the current set; asking
    // for a new set turns it on although the situation has not changed.
    EXPECT_FALSE(dialog.c_DaneZony->isEnabled());
    EXPECT_TRUE(dialog.c_ZDanychMal->isEnabled());
    dialog.SetNewFormul(true);
    EXPECT_TRUE(dialog.c_DaneZony->isEnabled());
    shot(dialog, "lastyear");

    const QString file = FixturePath(QStringLiteral("imports/lastyear/Wspolny2011.Tavo2011NG"));
    SetDialogRunner([&](QDialog& D) {
        auto& d = static_cast<TForm_Import2011&>(D);
        d.b_Imp->click();
        d.e_FileName->setText(Data + QStringLiteral("brak.tavo2011ng"));
        d.b_Imp->click();
        d.e_FileName->setText(file);
        d.c_ZamienDane->setChecked(true);
        d.b_Imp->click();
        return D.result();
    });
    ASSERT_TRUE(dialog.Execute());
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Aby importować dane z poprzedniego roku\nwybierz plik z danymi programu Tavo 2011!"));
    EXPECT_EQ(ui->shown[1].text, QStringLiteral("Nie znalazłem pliku ") + Data + QStringLiteral("brak.tavo2011ng!"));
    // The code comes from the file read, a joint return, and not from the situation 1 given to the
    // dialog above.
    EXPECT_EQ(dialog.Import().SituationCode, 3);
    EXPECT_TRUE(dialog.Import().Options.ZamienDane);
    EXPECT_EQ(dialog.Import().Documents->Count(), 2);
    // The folder remembered is that of the file that was read, with a slash at its end; the
    // missing file tried before lay in Data and must leave no trace here.
    EXPECT_EQ(LastImportFolder(), QFileInfo(file).absolutePath() + QLatin1Char('/'));

    // A file that is no declaration file: the message, nothing read.
    const QString bad = Data + QStringLiteral("sPODAT.ini");
    TForm_Import2011 second;
    SetDialogRunner([&](QDialog& D) {
        auto& d = static_cast<TForm_Import2011&>(D);
        d.e_FileName->setText(bad);
        // The file exists in the copied tree, so the check for a missing file lets it through and
        // the refusal comes from reading its content. The result stays 0 and Execute returns
        // false.
        d.b_Imp->click();
        return D.result();
    });
    EXPECT_FALSE(second.Execute());
    EXPECT_EQ(ui->shown.back().caption, QStringLiteral("Błąd"));

    // The file button: last year's saved files first, the standard open dialog only when the
    // user asks there for any file; a cancelled chooser leaves the edit as it was.
    TForm_Import2011 third;
    QStringList titles;
    bool anyFile = true;
    // titles and anyFile are held by reference, so this one runner serves both clicks of the file
    // button: flipping anyFile below turns the chooser's answer into a cancel without installing
    // another runner.
    SetDialogRunner([&](QDialog& D) {
        titles << D.windowTitle();
        if (auto* c = dynamic_cast<TForm_WyborFormularza*>(&D)) {
            if (!anyFile)
                return int(QDialog::Rejected);
            // This button ends the chooser with the answer that sends the edit on to the standard
            // open dialog.
            c->Button2Click();
            return D.result();
        }
        if (auto* f = dynamic_cast<QFileDialog*>(&D)) {
            f->selectFile(file);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
    third.e_FileName->OnButton();
    // The order of the titles is the point: the chooser of saved files has to come before the open
    // dialog.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Wybór zapisanych zeznań za rok: 2011"), QStringLiteral("Plik danych programu Tavo 2011")}));
    EXPECT_EQ(third.e_FileName->text(), file);
    anyFile = false;
    titles.clear();
    third.e_FileName->OnButton();
    // One title only: after a cancelled chooser the open dialog must not follow.
    EXPECT_EQ(titles.size(), 1);
    EXPECT_EQ(third.e_FileName->text(), file);
}

TEST_F(ImportDialogs, PersonPickerAndHomeTabFrame)
{
    TFrame_KZDataSelect frame;
    // isVisibleTo asks whether the button would be seen if the frame were shown. The frame itself
    // is not on screen, so isVisible would be false whatever the button's state.
    EXPECT_FALSE(frame.b_Clear1->isVisibleTo(&frame));
    // The taxpayer with the second data variant, then an employee as the spouse.
    SetDialogRunner(picker(QStringLiteral("0001."), -1, 1));
    // Row -1 makes the runner press b_OK1 for the taxpayer, and Pick 1 takes the second entry of
    // the list of data variants, whose name then follows the slash in the label.
    frame.b_dane1Click();
    EXPECT_EQ(frame.l_p->text(), QStringLiteral("0001. Żółkiewski Jan / Nowy adres"));
    // The identity lines of both persons share one list; the prefix 1_ marks the taxpayer's and 2_
    // the spouse's.
    EXPECT_TRUE(KZIdentityLines().contains(QStringLiteral("1_miejsc=Gdańsk")));
    EXPECT_TRUE(KZIdentityLines().contains(QStringLiteral("1_NIP_PESEL=123-456-78-90")));
    SetDialogRunner(picker(QStringLiteral("0001."), 0));
    // Row 0 goes through b_OK2: the spouse is the first employee of the same taxpayer, and the
    // label names both the taxpayer and the employee.
    frame.b_dane2Click();
    EXPECT_EQ(frame.l_m->text(), QStringLiteral("0001. Żółkiewski Jan / Zięba Ewa"));
    EXPECT_TRUE(KZIdentityLines().contains(QStringLiteral("2_nazwisko=Zięba")));
    EXPECT_TRUE(frame.b_Clear1->isVisibleTo(&frame));
    frame.resize(420, frame.sizeHint().height());
    shot(frame, "kzframe");

    // The picker itself, and its message without a taxpayer.
    {
        // Installed in a block of its own, so the messages are counted from zero and exactly one
        // is expected.
        ScriptedUi ui;
        TForm_PodatList list;
        list.SelectTaxpayerFolder(QStringLiteral("DANE0001.OBS"));
        shot(list, "podatlist");
        // In Qt this deselects the rows but keeps the current item, so a picker that looked only
        // at the current row could miss the empty choice.
        list.ListBox->clearSelection();
        list.b_OK1->click();
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown[0].text, QStringLiteral("Nie wybrano podatnika."));
    }
    // Clearing the first person must take away the 1_ lines alone; whatever is left has to belong
    // to the spouse chosen above.
    frame.b_Clear1Click();
    EXPECT_EQ(frame.l_p->text(), QString());
    for (const QString& line : KZIdentityLines())
        EXPECT_TRUE(line.startsWith(QLatin1String("2_"))) << line.toStdString();
}

// The edit's text and the held choice are two separate things in this dialog. The scenario chooses
// a return, cancels a second choice, is refused although the edit still shows the first, then
// chooses again and imports.
TEST_F(ImportDialogs, ReturnOfTheAccountingOfficeProgram)
{
    ScriptedUi ui;
    TForm_Import2011KZ dialog;
    dialog.SetNewFormul(true);
    run([&](QDialog& D) {
        auto* d = static_cast<TForm_Import2011KZ*>(&D);
        Pick = picker(QStringLiteral("0001."), 2);  // the joint PIT-37 set
        d->e_FileName->OnButton();
        shot(*d, "kz2011");
        // A repeated choice that is cancelled: the edit keeps its text, but no choice is held.
        Pick = kCancel;
        d->e_FileName->OnButton();
        d->b_Imp->click();
        EXPECT_EQ(ui->shown.back().text, QStringLiteral("Wybierz zeznanie za 2011 rok."));
        // Still 0: the refused click gave the dialog no result, so the scenario can go on with it.
        EXPECT_EQ(D.result(), 0);
        Pick = picker(QStringLiteral("0001."), 2);
        d->e_FileName->OnButton();
        d->b_Imp->click();
        return D.result();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.e_FileName->text(), QStringLiteral("PIT-37 wspólny za 2011"));
    EXPECT_EQ(dialog.Import().SituationCode, 3);
    EXPECT_EQ(dialog.Import().HousingTotal, Currency::fromZloty(1510));

    // The form picker's own messages.
    TForm_PodatFormulList forms(2011, KZReturnKinds2011());
    shot(forms, "podatformullist");
    // Nothing is selected yet, and the taxpayer is asked for before the form. Once row 0 is set
    // and its forms are loaded, the same button complains about the form instead, so loading does
    // not preselect one.
    forms.b_OK2->click();
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("Nie wybrano podatnika."));
    forms.ListBox->setCurrentRow(0);
    forms.LoadForms();
    forms.b_OK2->click();
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("Nie wybrano formularza."));
}

TEST_F(ImportDialogs, ExportDialogReadsArchivesAndAsks)
{
    ScriptedUi ui;
    // The one scripted answer is for the question with the caption "Pytanie ..." that closes the
    // import. After this YES the export is gone from the folder and archiwum.txt is there.
    ui->answers = {ID::YES};
    TForm_ImportJORBEL dialog;
    // The tree holds a single export. The test needs this: choosing entry 0 for both persons then
    // has to give the same file twice, which is what the message about identical data checks.
    ASSERT_EQ(dialog.ImportJorbel().ExportFiles.size(), 1);
    Pick = [](QDialog& D) {
        if (auto* list = dynamic_cast<TForm_UniversalListBox*>(&D))
            list->SelectItem(0);
        return int(QDialog::Accepted);
    };
    run([&](QDialog& D) {
        auto& d = static_cast<TForm_ImportJORBEL&>(D);
        d.c_CzyOsobne->click();
        EXPECT_EQ(d.Label1->text(), QStringLiteral("Mąż z Haldo/Jorbel"));
        EXPECT_TRUE(d.e_FileName_mal->isEnabled());
        // The two boxes exclude each other: ticking this one must clear c_CzyOsobne.
        d.c_CzyWspolne->click();
        EXPECT_FALSE(d.c_CzyOsobne->isChecked());
        d.b_Imp->click();
        EXPECT_EQ(ui->shown.back().text, QStringLiteral("Wybierz dane do importowania."));
        d.e_FileName->OnButton();
        d.e_FileName_mal->OnButton();
        d.b_Imp->click();
        EXPECT_EQ(ui->shown.back().text, QStringLiteral("Dla podatnika i małżonka wybrano te same dane !."));
        // A second click unticks the box, so that one person's data is enough for the import.
        d.c_CzyWspolne->click();
        // The spouse's file is held apart from the text of its edit, so both have to be emptied
        // for the export to go in as the taxpayer's alone.
        d.ImportJorbel().SpouseFile.clear();
        d.e_FileName_mal->clear();
        shot(d, "jorbel");
        d.b_Imp->click();
        return D.result();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(dialog.ImportJorbel().Pit36[0]);
    EXPECT_EQ(ui->shown.back().caption, QStringLiteral("Pytanie ..."));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("Jorbel/1Kowal.DTA")));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("Jorbel/archiwum.txt")));
}

// An export that gives no return (empty, not an export at all, forms without a date) fails
// with a message naming it, and is neither archived nor deleted.
TEST_F(ImportDialogs, AJunkExportImportsNothingAndStays)
{
    const QString file = Data + QStringLiteral("Jorbel/1Kowal.DTA");
    // Scrambled but repeatable bytes: i = 0 gives 13, i = 1 gives 7932 % 251 = 151, i = 2 gives
    // 38. A failure can thus be repeated with the same data.
    QByteArray random(600, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    const QByteArray junk[] = {QByteArray(), random,
                               "[Formularze]\r\nCount=1\r\n[Form_1]\r\nsymbol=PIT5_15\r\ndate=\r\nP31=100\r\n"};
    for (const QByteArray& bytes : junk) {
        SCOPED_TRACE(bytes.left(20).toStdString());
        ASSERT_TRUE(WriteFileBytes(file, bytes));
        // A new scripted interface and a new dialog for each piece of junk, so a message from one
        // round cannot satisfy the checks of the next.
        ScriptedUi ui;
        TForm_ImportJORBEL dialog;
        run([&](QDialog& D) {
            auto& d = static_cast<TForm_ImportJORBEL&>(D);
            // The file is set directly, without the picker, so that the click gets past the check
            // for a missing choice and really reads the junk.
            d.ImportJorbel().TaxpayerFile = file;
            d.e_FileName->setText(QStringLiteral("1Kowal.DTA"));
            d.b_Imp->click();
            return D.result();
        });
        EXPECT_FALSE(dialog.Execute());
        // Ends the test before back() could be called on an empty list.
        ASSERT_FALSE(ui->shown.empty());
        EXPECT_TRUE(ui->shown.back().text.contains(QStringLiteral("1Kowal.DTA"))) << ui->shown.back().text.toStdString();
        EXPECT_TRUE(ui->shown.back().text.contains(QStringLiteral("nic nie zaimportowano")));
        // Compared byte for byte: a failed import must not have touched the export.
        EXPECT_EQ(ReadFileBytes(file), bytes);
        EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("Jorbel/archiwum.txt")));
    }
}

// The choices are checked in a fixed order, December before November, and a refused click leaves
// the dialog open for the next step. Row 0 of the picker serves as December and row 1 as November.
TEST_F(ImportDialogs, LedgerDialogChecksItsFourChoices)
{
    ScriptedUi ui;
    TForm_ImportPIT5zKZ dialog;
    shot(dialog, "pit5");
    run([&](QDialog& D) {
        auto& d = static_cast<TForm_ImportPIT5zKZ&>(D);
        d.b_Imp->click();
        EXPECT_EQ(ui->shown.back().text, QStringLiteral("Wybierz PIT-5 podatnika za grudzień."));
        Pick = picker(QStringLiteral("0001."), 0);
        d.e_FileName->OnButton();
        d.b_Imp->click();
        EXPECT_EQ(ui->shown.back().text, QStringLiteral("Wybierz PIT-5 podatnika za listopad."));
        Pick = picker(QStringLiteral("0001."), 1);
        d.e_FileNameListopad->OnButton();
        Pick = kCancel;
        d.e_FileNameListopad->OnButton();  // cancelled again: no November held, the edit empty
        // Here a cancelled choice empties the edit as well, unlike the dialog for the
        // accounting-office return, where the text stays.
        EXPECT_EQ(d.e_FileNameListopad->text(), QString());
        d.b_Imp->click();
        EXPECT_EQ(ui->shown.back().text, QStringLiteral("Wybierz PIT-5 podatnika za listopad."));
        Pick = picker(QStringLiteral("0001."), 1);
        d.e_FileNameListopad->OnButton();
        d.b_Imp->click();
        return D.result();
    });
    ASSERT_TRUE(dialog.Execute());
    // Read from the document's stored lines, so the amount has a decimal point and no grouping,
    // unlike the field values shown as "1 234,50".
    EXPECT_EQ(DataTextValue(dialog.ImportPIT5().Pit36[0]->Lines(), 355), QStringLiteral("21000.00"));
    // Nothing archived or deleted from the ledger.
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("Jorbel/1Kowal.DTA")));
}

TEST_F(ImportDialogs, HelpButtonsOpenTheirContextAndTheTrialNoticeHides)
{
    // Closes the help windows on every way out of the test, also when an ASSERT in the loop
    // returns early.
    struct CloseHelp {
        ~CloseHelp() { CloseAllHTMLWindows(); }
    } close;
    // The ledger's dialog has the context of the export dialog it comes from.
    const std::pair<TImportKind, int> contexts[] = {
        {TImportKind::LastYear, 1013}, {TImportKind::KZ2011, 1046}, {TImportKind::Jorbel, 1047}, {TImportKind::Ledger, 1047}};
    for (const auto& [kind, context] : contexts) {
        std::unique_ptr<TForm_Import2011> dialog(MakeImportDialog(kind, nullptr));
        dialog->b_Help->click();
        EXPECT_EQ(HelpContextOf(dialog->b_Help), context) << int(kind);
        TForm_HTML* w = FindHTMLWindow(ProgramHelpArchive());
        ASSERT_TRUE(w) << int(kind);
        // All four kinds end at the same place of the help, whichever context number their button
        // carries.
        EXPECT_EQ(w->HTML->CurrentPage(), QStringLiteral("menu_plik.htm#import"));
        EXPECT_TRUE(w->HTML->Viewer()->toPlainText().contains(QStringLiteral("Haldo/Jorbel")));
        if (kind == TImportKind::LastYear)
            shot(*w, "help");
        // Closed in each round: otherwise FindHTMLWindow could find the window of the previous
        // kind and a button that opens nothing would pass.
        CloseAllHTMLWindows();
    }

    TForm_ImportJORBEL dialog;
    EXPECT_FALSE(dialog.p_Notice->isVisibleTo(&dialog));
    // The notice starts hidden, so it is shown by hand to give the button something to hide.
    dialog.p_Notice->show();
    shot(dialog, "jorbel-notice");
    dialog.b_NoticeOK->click();
    EXPECT_FALSE(dialog.p_Notice->isVisibleTo(&dialog));
}

namespace {

// Runs the whole import through ImportIntoSet on a real window, with only the dialog and the
// message boxes scripted. The result may land in the window itself or in a second one that
// AuxiliaryPITWindow refers to, so TearDown has to deal with both.
class ImportDriver : public ::testing::Test {
protected:
    void SetUp() override { window = new TForm_PITWindow(); }
    void TearDown() override
    {
        SetDialogRunner({});
        // NoSave is set on both windows before either is deleted. The auxiliary one is there only
        // after some imports, hence the check for null.
        for (TForm_PITWindow* w : {window, AuxiliaryPITWindow().data()})
            if (w)
                w->FormulWindowFrame()->NoSave = true;
        delete AuxiliaryPITWindow().data();
        delete window;
    }
    TFrame_FormulWindow* frame() const { return window->FormulWindowFrame(); }
    // Runs the last-year import of File with the new set ticked or not.
    bool importFile(TForm_PITWindow* W, const QString& File, bool NewSet)
    {
        SetDialogRunner([&](QDialog& D) {
            auto& d = static_cast<TForm_Import2011&>(D);
            d.e_FileName->setText(File);
            // A click toggles the box. The dialog comes up with it ticked, so a single click means
            // no new set.
            if (!NewSet)
                d.c_NewFormul->click();
            d.b_Imp->click();
            return D.result();
        });
        return ImportIntoSet(W, TImportKind::LastYear);
    }
    QString value(TForm_PITWindow* W, const QString& Alias, const char* Field) const
    {
        TFormulData* d = W->FormulWindowFrame()->Documents().FindByAlias(Alias);
        return d ? d->GetFieldValue(QLatin1String(Field)).toString() : QStringLiteral("<none>");
    }
    ScriptedUi ui;
    TForm_PITWindow* window = nullptr;
    const QString file = FixturePath(QStringLiteral("imports/lastyear/Wspolny2011.Tavo2011NG"));
};

} // namespace

TEST_F(ImportDriver, EmptyWindowTakesTheNewSetAndReportsTheCarryOver)
{
    ASSERT_TRUE(importFile(window, file, true));
    // The window has no documents yet, so the new set goes into it and no second window is opened.
    EXPECT_FALSE(AuxiliaryPITWindow());
    ASSERT_TRUE(frame()->Documents().FindByAlias(QStringLiteral("PIT37_18")));
    EXPECT_TRUE(frame()->Documents().FindByAlias(QStringLiteral("PITO_Z1")));
    EXPECT_EQ(value(window, QStringLiteral("PIT37_18"), "1005"), QStringLiteral("3"));
    ASSERT_TRUE(Raport());
    const QStringList lines = *Raport();
    EXPECT_TRUE(lines.contains(QStringLiteral("Przeniesiono dane identyfikacyjne:"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Żółkiewska"))) << lines.join('\n').toStdString();
    // Only the beginning is compared, since the names of the created documents follow it.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& L) { return L.startsWith(QLatin1String("Utworzono: ")); }));
    // Amounts to carry but no PIT/D in the set: said in the report and in a message.
    EXPECT_TRUE(lines.contains(ImportNoPitdMessage()));
    // Nothing written into a PIT/D: no undo step of the import.
    EXPECT_FALSE(frame()->UndoList.join(QLatin1Char('\n')).contains(kUndoCaption));
    ASSERT_FALSE(ui->shown.empty());
    EXPECT_EQ(ui->shown.back().text, ImportNoPitdMessage());
}

TEST_F(ImportDriver, SetWithPitDGetsTheAmountsAndANewWindowEachTime)
{
    // A one-person set with a PIT/D (situation 1).
    TImport2011 maker;
    maker.SituationCode = 1;
    maker.AddDocument(QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18"), {});
    // Stored under the alias PITD, which is the name the amounts are looked up by further down.
    maker.AddDocument(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), {QStringLiteral("PIT37_18")});
    QStringList lines;
    // The set is turned into data text and opened from these lines, so the test needs no saved
    // file for it.
    maker.Documents->AppendDataText(lines);
    ASSERT_TRUE(frame()->OpenData(QString(), &lines, {.Calculate = true}));
    ASSERT_EQ(frame()->Documents().Count(), 2);
    frame()->NoSave = true;

    // Into the set itself: the joint return's amounts of both (code 3), the spouse's lines
    // dropped for a one-person set; the amounts written make one undo step.
    ASSERT_TRUE(importFile(window, file, false));
    // UndoIndex is used as an index on the next line, so an undo list without a current step must
    // end the test here.
    ASSERT_GE(frame()->UndoIndex, 0);
    EXPECT_TRUE(frame()->UndoList.at(frame()->UndoIndex).contains(kUndoCaption));
    EXPECT_EQ(frame()->Documents().Count(), 2);
    EXPECT_EQ(value(window, QStringLiteral("PITD"), "39"), QStringLiteral("1 234,50"));
    EXPECT_EQ(value(window, QStringLiteral("PITD"), "48"), QStringLiteral("100,00"));
    EXPECT_TRUE(Raport()->contains(QStringLiteral("Przeniesiono kwoty ze wspólnego rozliczenia małżonków do PIT/D do poz. 39 i 48.")));
    EXPECT_FALSE(Raport()->contains(QStringLiteral("Anna")));  // the spouse's first name
    EXPECT_TRUE(Raport()->contains(QStringLiteral("Żółkiewski")));

    // With the new set: a new window each time, never the one before.
    ASSERT_TRUE(importFile(window, file, true));
    // A QPointer, so that it becomes null by itself should the window be deleted meanwhile.
    QPointer<TForm_PITWindow> first = AuxiliaryPITWindow();
    ASSERT_TRUE(first);
    EXPECT_NE(first.data(), window);
    EXPECT_TRUE(first->FormulWindowFrame()->Documents().FindByAlias(QStringLiteral("PIT37_18")));
    first->FormulWindowFrame()->NoSave = true;
    ASSERT_TRUE(importFile(window, file, true));
    // The first window is still alive here, so its address cannot have been reused and different
    // pointers really mean different windows.
    EXPECT_NE(AuxiliaryPITWindow().data(), first.data());
    // AuxiliaryPITWindow now refers to the newer window, so TearDown would not reach this one.
    delete first.data();
    EXPECT_EQ(frame()->Documents().Count(), 2);
}

TEST_F(ImportDriver, CancelledDialogChangesNothing)
{
    SetDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(ImportIntoSet(window, TImportKind::LastYear));
    EXPECT_EQ(frame()->Documents().Count(), 0);
    // Without the accounting-office program the user is asked, and No ends it.
    ApliParams()->SetSectionValue(QStringLiteral("Folders"), QStringLiteral("KZDir"), QString());
    // The reset makes the program be looked up again with the emptied folder, instead of relying
    // on what was found before.
    ResetKZProgram();
    ui->answers = {ID::NO};
    EXPECT_FALSE(EnsureKZProgram(window));
    EXPECT_EQ(ui->shown.back().caption, QStringLiteral("Brak programu..."));
}

// A failure while applying (here: the message box about the missing PIT/D raises) ends the
// import with its message and puts the set back as it was before the identity lines went in.
TEST_F(ImportDriver, FailureWhileApplyingLeavesTheSetAsItWas)
{
    // Throws for one message only and passes the others on to the scripted interface, so the error
    // box that follows is still recorded.
    struct FailingUi : ScriptedUserInterface {
        int MessageBox(const QString& Text, const QString& Caption, int Flags) override
        {
            if (Text == ImportNoPitdMessage())
                throw EQelError(QStringLiteral("Nie udało się zapisać kwot do PIT/D."));
            return ScriptedUserInterface::MessageBox(Text, Caption, Flags);
        }
    };
    TImport2011 maker;
    maker.SituationCode = 1;
    // No PIT/D in the set: this is what brings up the message that FailingUi turns into a failure.
    maker.AddDocument(QStringLiteral("PIT37_18"), QStringLiteral("PIT37_18"), {});
    QStringList lines;
    maker.Documents->AppendDataText(lines);
    ASSERT_TRUE(frame()->OpenData(QString(), &lines, {.Calculate = true}));
    frame()->NoSave = true;
    QStringList before;
    // The three snapshots are taken with the same options because they are compared as whole
    // texts; another option would make them differ by itself.
    frame()->SaveData(&before, {.AllFields = true, .SysValues = true, .KeepModified = true});
    const auto undoSteps = frame()->UndoList.size();

    // Takes the place of the fixture's scripted interface while it lives, so the messages are
    // found in failing->shown and not in ui->shown.
    SeamGuard<FailingUi, std::unique_ptr<TUserInterface> (*)(std::unique_ptr<TUserInterface>)> failing(
        std::make_unique<FailingUi>(), &InstallUserInterface);
    EXPECT_FALSE(importFile(window, file, false));
    ASSERT_FALSE(failing->shown.empty());
    // The thrown text comes back in an error box. It differs from the message that raises, so
    // FailingUi records it instead of throwing again.
    EXPECT_EQ(failing->shown.back().caption, QStringLiteral("Błąd"));
    EXPECT_EQ(failing->shown.back().text, QStringLiteral("Nie udało się zapisać kwot do PIT/D."));
    QStringList after;
    frame()->SaveData(&after, {.AllFields = true, .SysValues = true, .KeepModified = true});
    EXPECT_EQ(after, before);
    EXPECT_FALSE(after.join(QLatin1Char('\n')).contains(QStringLiteral("Żółkiewski")));  // the identity lines are gone again
    // The import that was taken back must not leave an undo step either.
    EXPECT_EQ(frame()->UndoList.size(), undoSteps);

    // Into a new window: the half-made window goes, the set of this one stays as it was.
    EXPECT_FALSE(importFile(window, file, true));
    // A window given to deleteLater dies only when its event is delivered, and the test runs no
    // event loop, so the event is delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(AuxiliaryPITWindow());
    QStringList again;
    frame()->SaveData(&again, {.AllFields = true, .SysValues = true, .KeepModified = true});
    EXPECT_EQ(again, before);
}
