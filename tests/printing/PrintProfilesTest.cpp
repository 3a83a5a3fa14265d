// Print profiles in the own print window on fake printers: a print stores the settings and the
// next window brings them back; the close question; the profile commands with their messages,
// a name the INI files cannot keep, and the reset.

#include "PrintingTestSupport.h"
#include "TestSupport.h"

#include "base/ApliParams.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/document/FormulData.h"
#include "printing/gui/frame/FormulPrintFrame.h"
#include "printing/gui/frame/PrintRun.h"
#include "printing/gui/frame/PrintSettingMan.h"
#include "printing/gui/printer/PlatformPrinter.h"
#include "printing/gui/sheet/FormulPrinterSheet.h"
#include "printing/gui/window/FormulPrintForm.h"
#include "base/gui/UniversalListBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

// Input boxes answered from a queue (an empty answer, or Cancel for a null text).
class ScriptedInputs {
public:
    explicit ScriptedInputs(std::deque<QString> Answers)
        : m_answers(std::move(Answers)), m_previous(SetDialogRunner([this](QDialog& D) {
              auto* input = qobject_cast<QInputDialog*>(&D);
              titles << D.windowTitle();
              if (!input || m_answers.empty() || m_answers.front().isNull()) {
                  if (!m_answers.empty())
                      m_answers.pop_front();
                  return int(QDialog::Rejected);
              }
              input->setTextValue(m_answers.front());
              m_answers.pop_front();
              return int(QDialog::Accepted);
          }))
    {
    }
    ~ScriptedInputs() { SetDialogRunner(m_previous); }
    QStringList titles;

private:
    std::deque<QString> m_answers;
    TDialogRunner m_previous;
};

class PrintProfiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartWithoutPrintProfiles(dir.filePath(QStringLiteral("job.pdf")));
        doc = SheetsDocument({QStringLiteral("500x700"), QStringLiteral("500x700"), QStringLiteral("500x700"), QStringLiteral("500x700")},
                             QStringLiteral("Kowalski"));
        doc->FormSymbol = QStringLiteral("PIT37_18");
        open();
    }
    void TearDown() override
    {
        window.reset();
        PlatformPrinters::SetFakePrinters({});
        ApliParams()->ToIniFile = false;
    }
    void open()
    {
        window = std::make_unique<TForm_FormulPrint>();
        frame = window->FormulPrint;
        frame->Run().PauseMs = 0;
        window->SetFormulData(doc.get());
    }
    void pages(const QString& Text)
    {
        frame->c_Pages->setEditText(Text);
        frame->b_PagesApplyClick();
    }
    QStringList profileNames() const
    {
        QStringList names;
        for (int i = 0; i < frame->c_ProfileList->count(); ++i)
            names << frame->c_ProfileList->itemText(i);
        return names;
    }

    QTemporaryDir dir{TestRootDir() + QStringLiteral("/profiles-XXXXXX")};
    std::unique_ptr<TFormulData> doc;
    std::unique_ptr<TForm_FormulPrint> window;
    TFrame_FormulPrint* frame = nullptr;
};

TEST_F(PrintProfiles, APrintStoresTheSettingsAndTheNextWindowBringsThemBack)
{
    ScriptedUi ui;
    ASSERT_TRUE(frame->SettingMan());
    EXPECT_EQ(frame->c_ProfileList->count(), 0);
    pages(QStringLiteral("[1,2],[3,4]"));
    frame->SetOrientation(1);
    frame->e_Copies->setValue(2);
    frame->Sheet()->LogPages().GetItem(1)->Scale = 80;
    frame->b_PrintClick();
    EXPECT_EQ(profileNames(), QStringList{QStringLiteral("Bez nazwy")});
    const QString stored = frame->SettingMan()->SavedSettingsText();
    EXPECT_TRUE(stored.contains(QStringLiteral("P=[1,2],[3,4]")));

    // the store has it machine-wide
    QStringList list;
    ApliParams()->GetSectionValues(QStringLiteral("PrintProfiles\\List"), list);
    EXPECT_EQ(list.size(), 1);

    window.reset();
    open();
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("[1,2],[3,4]"));
    EXPECT_EQ(frame->Orientation(), 1);
    EXPECT_EQ(frame->Copies(), 2);
    EXPECT_DOUBLE_EQ(frame->Sheet()->LogPages().GetItem(1)->Scale, 80);
    EXPECT_EQ(frame->c_ProfileList->currentText(), QStringLiteral("Bez nazwy"));
    EXPECT_EQ(frame->QuerySaveProfile(), 0);  // nothing changed: no question
    EXPECT_TRUE(ui->shown.empty());
}

TEST_F(PrintProfiles, ClosingWithChangedSettingsAsksAndCancelKeepsTheWindow)
{
    ScriptedUi ui;
    frame->SaveProfile();
    window->show();
    EXPECT_EQ(frame->QuerySaveProfile(), 0);
    pages(QStringLiteral("[1,2]"));
    ui->answers = {ID::CANCEL};
    EXPECT_FALSE(window->close());
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Czy zapisać w profilu \"Bez nazwy\" zmienione ustawienia wydruku?"));
    EXPECT_EQ(ui->shown[0].flags, MB::YESNOCANCEL | MB::ICONQUESTION);
    ui->answers = {ID::YES};
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(frame->SettingMan()->SavedSettingsText().contains(QStringLiteral("P=[1,2]")));
}

TEST_F(PrintProfiles, CommandsAndTheirMessages)
{
    ScriptedUi ui;
    // delete with no profiles at all, and a new one named twice (the second unique)
    frame->m_ProfileDeleteClick();
    {
        ScriptedInputs inputs({QString(""), QStringLiteral("Domowy")});
        frame->m_ProfileNewClick();
        EXPECT_EQ(inputs.titles, (QStringList{"Nowy profil ustawień wydruku", "Nowy profil ustawień wydruku"}));
    }
    {
        ScriptedInputs inputs({QStringLiteral("Domowy")});
        frame->m_ProfileNewClick();
    }
    EXPECT_EQ(profileNames().size(), 2);
    EXPECT_TRUE(profileNames().contains(QStringLiteral("Domowy(1)")));
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Nie ma profili do usunięcia."));
    EXPECT_EQ(ui->shown[1].text, QStringLiteral("Musisz wprowadzić nazwę nowego profilu ustawień wydruku!"));
    EXPECT_EQ(ui->shown[1].flags, MB::OK | MB::ICONERROR);

    // with settings in INI files a name outside code page 1250 is asked again, nothing stored
    ApliParams()->ToIniFile = true;
    {
        ScriptedInputs inputs({QStringLiteral("Profil ✓"), QString()});
        frame->m_ProfileNameChangeClick();
    }
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("Nazwa profilu zawiera znaki, których nie można zapisać."));
    EXPECT_FALSE(profileNames().contains(QStringLiteral("Profil ✓")));
    {
        ScriptedInputs inputs({QStringLiteral("Łódź")});
        frame->m_ProfileNameChangeClick();
    }
    ApliParams()->ToIniFile = false;
    EXPECT_TRUE(profileNames().contains(QStringLiteral("Łódź")));
    EXPECT_EQ(frame->c_ProfileList->currentText(), QStringLiteral("Łódź"));

    // the reset: No keeps everything; Yes returns to every page on its own sheet
    pages(QStringLiteral("[1,2],[3,4]"));
    frame->SaveProfile();
    ui->answers = {ID::NO};
    frame->menu_ProfileResetClick();
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("[1,2],[3,4]"));
    ui->answers = {ID::YES};
    frame->menu_ProfileResetClick();
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("Czy zastąpić Twoje ustawienia wydruku ustawieniami standardowymi?"));
    EXPECT_EQ(frame->Sheet()->LogPages().Count(), 4);
    EXPECT_TRUE(profileNames().contains(QStringLiteral("Łódź")));

    // copying another profile's settings of this form and printer
    {
        ScriptedInputs inputs({});
        ui->answers = {};
        frame->m_ProfileCopyClick();  // the pick list closed without a choice
        EXPECT_EQ(inputs.titles, QStringList{QStringLiteral("Wybór danych do skopiowania")});
    }
    EXPECT_EQ(frame->c_ProfileList->currentText(), QStringLiteral("Łódź"));

    // deletion asks, No by default
    const int before = int(ui->shown.size());
    ui->answers = {ID::YES};
    frame->m_ProfileDeleteClick();
    EXPECT_EQ(ui->shown[before].text, QStringLiteral("Czy usunąć profil \"Łódź\"?"));
    EXPECT_EQ(ui->shown[before].flags, MB::YESNO | MB::ICONQUESTION | MB::DEFBUTTON2);
    EXPECT_EQ(profileNames(), QStringList{QStringLiteral("Domowy")});
    frame->m_ProfileCopyClick();
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("Nie ma innych profili ustawień wydruku"));
}

TEST_F(PrintProfiles, CopyFromTakesTheOtherProfilesPagesButNotItsName)
{
    ScriptedUi ui;
    pages(QStringLiteral("[1,2],[3,4]"));
    ASSERT_TRUE(frame->NewProfile(QStringLiteral("Dwie")));
    pages(QString());
    ASSERT_TRUE(frame->NewProfile(QStringLiteral("Jedna")));
    EXPECT_EQ(frame->Sheet()->LogPages().Count(), 4);
    const TDialogRunner previous = SetDialogRunner([](QDialog& D) {
        auto* box = dynamic_cast<TForm_UniversalListBox*>(&D);
        if (!box)
            return int(QDialog::Rejected);
        box->SelectItem(0);
        return int(QDialog::Accepted);
    });
    frame->m_ProfileCopyClick();
    SetDialogRunner(previous);
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("[1,2],[3,4]"));
    EXPECT_EQ(frame->c_ProfileList->currentText(), QStringLiteral("Jedna"));
    EXPECT_EQ(frame->SettingMan()->ProfileName(), QStringLiteral("Jedna"));
    EXPECT_EQ(profileNames().size(), 2);
}

}  // namespace

TEST_F(PrintProfiles, PrinterSettingsPerFormSwitchBetweenTheFormsAndTheProfiles)
{
    ScriptedUi ui;
    frame->SaveProfile();  // the profile's printer settings: portrait
    const QString section = frame->SettingMan()->PrinterSection();
    ASSERT_FALSE(ApliParams()->GetSectionValue(section, QStringLiteral("DevMode")).toString().isEmpty());

    // on with nothing kept for the form: the profile's settings
    frame->SetOrientation(1);
    frame->Item(QStringLiteral("b_IndividualPrinterParam"))->trigger();
    EXPECT_TRUE(frame->SettingMan()->PerFormDevMode);
    EXPECT_TRUE(frame->Item(QStringLiteral("m_IndividualPrinterParam"))->isChecked());
    EXPECT_EQ(frame->Orientation(), 0);

    // kept for the form alone
    frame->SetOrientation(1);
    frame->SaveProfile();
    EXPECT_TRUE(frame->SettingMan()->SavedSettingsText().contains(QStringLiteral("FPP=1")));
    EXPECT_FALSE(ApliParams()->GetSectionValue(section, QStringLiteral("PIT37_18_DevMode")).toString().isEmpty());

    frame->Item(QStringLiteral("m_IndividualPrinterParam"))->trigger();  // off: the profile's
    EXPECT_FALSE(frame->Item(QStringLiteral("b_IndividualPrinterParam"))->isChecked());
    EXPECT_EQ(frame->Orientation(), 0);
    frame->b_IndividualPrinterParamClick(true);  // on: the form's
    EXPECT_EQ(frame->Orientation(), 1);

    // the next window brings the switch and the form's settings back
    window.reset();
    open();
    EXPECT_TRUE(frame->Item(QStringLiteral("b_IndividualPrinterParam"))->isChecked());
    EXPECT_EQ(frame->Orientation(), 1);
}

TEST_F(PrintProfiles, NoOnClosingIsNotAskedAgainForTheSameSettings)
{
    ScriptedUi ui;
    frame->SaveProfile();
    window->show();
    pages(QStringLiteral("[1,2]"));
    ui->answers = {ID::NO};
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ui->shown.size(), 1u);
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ui->shown.size(), 1u);
    // nothing was stored
    window.reset();
    open();
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("1,2,3,4"));
}

TEST_F(PrintProfiles, AnotherPrinterBringsItsOwnSettingsOfTheProfile)
{
    ScriptedUi ui;
    TFakePrinter home;
    home.Name = QStringLiteral("Dom");
    home.OutputFile = dir.filePath(QStringLiteral("dom.pdf"));
    TFakePrinter office;
    office.Name = QStringLiteral("Biuro");
    office.OutputFile = dir.filePath(QStringLiteral("job.pdf"));
    PlatformPrinters::SetFakePrinters({office, home});
    frame->RefreshPrinterList();
    const auto pick = [this](const QString& Name) {
        frame->c_PrinterList->setCurrentIndex(frame->c_PrinterList->findText(Name));
        frame->c_PrinterListClick();
    };
    pages(QStringLiteral("[1,2]"));
    frame->SaveProfile();
    const QString officeSection = frame->SettingMan()->PrinterSection();

    // nothing kept for "Dom": every page, one a sheet
    pick(QStringLiteral("Dom"));
    EXPECT_TRUE(ui->shown.empty());
    EXPECT_EQ(frame->SettingMan()->PrinterName, QStringLiteral("Dom"));
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("1,2,3,4"));

    // changed there and the printer changed again: asked, Cancel keeps "Dom"
    pages(QStringLiteral("[3,4]"));
    ui->answers = {ID::CANCEL};
    pick(QStringLiteral("Biuro"));
    EXPECT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(frame->c_PrinterList->currentText(), QStringLiteral("Dom"));
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("[3,4]"));

    // Yes: stored for "Dom", and "Biuro" brings its own back
    ui->answers = {ID::YES};
    pick(QStringLiteral("Biuro"));
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("[1,2]"));
    EXPECT_EQ(frame->SettingMan()->PrinterSection(), officeSection);
    EXPECT_TRUE(ApliParams()
                    ->GetSectionValue(officeSection.left(officeSection.lastIndexOf(QLatin1Char('\\')) + 1) + QStringLiteral("Dom"),
                                      QStringLiteral("PIT37_18"))
                    .toString()
                    .contains(QStringLiteral("[3,4]")));
}

// Two fake printers, "Biuro" (the default) and "Dom", each with pages of its own kept in the
// profile: "[1,2]" on "Biuro", "[3,4]" on "Dom"; "Biuro" current.
class PrinterSwitches : public PrintProfiles {
protected:
    void SetUp() override
    {
        PrintProfiles::SetUp();
        office.Name = QStringLiteral("Biuro");
        office.OutputFile = dir.filePath(QStringLiteral("job.pdf"));
        home.Name = QStringLiteral("Dom");
        home.OutputFile = dir.filePath(QStringLiteral("dom.pdf"));
        PlatformPrinters::SetFakePrinters({office, home});
        frame->PrinterSettingChanged();
        pages(QStringLiteral("[1,2]"));
        frame->SaveProfile();
        pick(QStringLiteral("Dom"));
        pages(QStringLiteral("[3,4]"));
        frame->SaveProfile();
        pick(QStringLiteral("Biuro"));
    }
    void pick(const QString& Name)
    {
        frame->c_PrinterList->setCurrentIndex(frame->c_PrinterList->findText(Name));
        frame->c_PrinterListClick();
    }
    QString storedPagesOf(const QString& Printer) const
    {
        const QString section = frame->SettingMan()->PrinterSection();
        return ApliParams()
            ->GetSectionValue(section.left(section.lastIndexOf(QLatin1Char('\\')) + 1) + Printer, QStringLiteral("PIT37_18"))
            .toString();
    }

    TFakePrinter office, home;
};

TEST_F(PrinterSwitches, AnotherPrinterChosenInTheSetUpDialogIsAskedAboutAndBringsItsSettings)
{
    ScriptedUi ui;
    ASSERT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("[1,2]"));
    // the dialog switches to "Dom" and turns the paper
    TDialogRunner previous = SetDialogRunner([](QDialog& D) {
        auto* dialog = qobject_cast<QPrintDialog*>(&D);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->printer()->setPageOrientation(QPageLayout::Landscape);
        PlatformPrinters::SetCurrent(QStringLiteral("Dom"));
        return int(QDialog::Accepted);
    });
    pages(QStringLiteral("[4,3]"));

    // Cancel: "Biuro" stays, with what was shown and upright
    ui->answers = {ID::CANCEL};
    frame->b_PrinterParamClick();
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(PlatformPrinters::CurrentName(), QStringLiteral("Biuro"));
    EXPECT_EQ(frame->c_PrinterList->currentText(), QStringLiteral("Biuro"));
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("[4,3]"));
    EXPECT_EQ(frame->Orientation(), 0);

    // No: "Dom" with its own pages, the dialog's orientation on top; nothing stored for "Biuro"
    ui->answers = {ID::NO};
    frame->b_PrinterParamClick();
    EXPECT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(frame->c_PrinterList->currentText(), QStringLiteral("Dom"));
    EXPECT_EQ(frame->SettingMan()->PrinterName, QStringLiteral("Dom"));
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("[3,4]"));
    EXPECT_EQ(frame->Orientation(), 1);
    EXPECT_EQ(frame->DeviceMode()->Device().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(storedPagesOf(QStringLiteral("Biuro")).contains(QStringLiteral("[1,2]")));

    // the same printer kept in the dialog asks nothing
    frame->MarkSettingsSaved(false);
    frame->b_PrinterParamClick();
    EXPECT_EQ(ui->shown.size(), 2u);
    SetDialogRunner(previous);
}

TEST_F(PrinterSwitches, ARemovedPrinterIsAskedAboutWithoutCancelAndThePrinterLeftBringsItsSettings)
{
    ScriptedUi ui;
    pick(QStringLiteral("Dom"));
    pages(QStringLiteral("[4,3]"));
    PlatformPrinters::SetFakePrinters({office});
    ui->answers = {ID::YES};
    frame->PrinterSettingChanged();
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].flags & 0xF, int(MB::YESNO));
    EXPECT_TRUE(storedPagesOf(QStringLiteral("Dom")).contains(QStringLiteral("[4,3]")));
    EXPECT_EQ(frame->c_PrinterList->currentText(), QStringLiteral("Biuro"));
    EXPECT_EQ(frame->SettingMan()->PrinterName, QStringLiteral("Biuro"));
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("[1,2]"));

    // a printer added: nothing asked, nothing reloaded
    pages(QStringLiteral("[2,1]"));
    PlatformPrinters::SetFakePrinters({office, home});
    PlatformPrinters::SetCurrent(QStringLiteral("Biuro"));
    frame->PrinterSettingChanged();
    EXPECT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(frame->c_PrinterList->count(), 2);
    EXPECT_EQ(frame->c_PrinterList->currentText(), QStringLiteral("Biuro"));
    EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("[2,1]"));
}

// Picking a printer in the list: only settings the user changed are asked about; Cancel keeps
// the printer left with what it showed, No takes the printer picked with what was shown (no
// profile has any of its own) and asks no more, Yes stores them first. Two fake printers,
// "Biuro" (the default, current) and "Dom"; the window shown as the user sees it.
TEST_F(PrintProfiles, PickingAPrinterAsksOnlyAboutChangesTheUserMade)
{
    const struct {
        const char* Case;
        bool Stored;      // a profile saved before
        QString Pages;    // typed before the pick (empty: nothing changed)
        int Answer;       // to the question, when it comes
        bool Asked;
        QString Printer;  // current afterwards
        QString Shown;    // the pages shown afterwards
        bool Profile;     // a profile exists afterwards
    } cases[] = {
        {"first run, nothing changed", false, QString(), 0, false, "Dom", "1,2,3,4", false},
        {"first run, changed, Cancel", false, "[1,2]", ID::CANCEL, true, "Biuro", "[1,2]", false},
        {"first run, changed, No", false, "[1,2]", ID::NO, true, "Dom", "[1,2]", false},
        {"first run, changed, Yes", false, "[1,2]", ID::YES, true, "Dom", "1,2,3,4", true},
        {"profile, nothing changed", true, QString(), 0, false, "Dom", "1,2,3,4", true},
        {"profile, changed, Cancel", true, "[3,4]", ID::CANCEL, true, "Biuro", "[3,4]", true},
    };
    const auto printer = [this](const char* Name, const char* File) {
        TFakePrinter p;
        p.Name = QString::fromLatin1(Name);
        p.OutputFile = dir.filePath(QString::fromLatin1(File));
        return p;
    };
    for (const auto& c : cases) {
        window.reset();
        StartWithoutPrintProfiles(dir.filePath(QStringLiteral("job.pdf")));
        PlatformPrinters::SetFakePrinters({printer("Biuro", "job.pdf"), printer("Dom", "dom.pdf")});
        open();
        window->show();
        QApplication::processEvents();
        if (c.Stored)
            frame->SaveProfile();
        if (!c.Pages.isEmpty())
            pages(c.Pages);
        ScriptedUi ui;
        ui->answers = {c.Answer};
        frame->c_PrinterList->setCurrentIndex(frame->c_PrinterList->findText(QStringLiteral("Dom")));
        frame->c_PrinterListClick();
        EXPECT_EQ(ui->shown.size(), c.Asked ? 1u : 0u) << c.Case;
        EXPECT_EQ(PlatformPrinters::CurrentName(), c.Printer) << c.Case;
        EXPECT_EQ(frame->c_PrinterList->currentText(), c.Printer) << c.Case;
        EXPECT_EQ(frame->c_PrinterList2->currentText(), c.Printer) << c.Case;
        EXPECT_EQ(frame->Sheet()->GetPagesText(), c.Shown) << c.Case;
        EXPECT_EQ(frame->c_ProfileList->count() > 0, c.Profile) << c.Case;
        // what was answered is not asked again when the window closes
        if (c.Answer != ID::CANCEL) {
            EXPECT_TRUE(window->close()) << c.Case;
            EXPECT_EQ(ui->shown.size(), c.Asked ? 1u : 0u) << c.Case;
        }
    }
}

// Closing asks only about what the user changed, not about the sheets the preview laid out
// on its own as their pending fit asked (shown or printed), the view switched, or a profile
// picked whose stored text is not what the window writes (printexport's, on a printer of its
// own); with the window shown, as the user sees it.
TEST_F(PrintProfiles, ClosingAsksNothingForTheSheetsTheLayoutFitted)
{
    const auto showSheet = [this](int Number) {
        frame->c_PagesList->setCurrentIndex(frame->c_PagesList->findData(Number));
        frame->c_PagesListClick();
    };
    // a profile as printexport stores it, on a printer of its own, with a shorter text than the
    // window writes (a version before, another layout)
    const auto storedElsewhere = [] {
        TApliParams& p = *ApliParams();
        p.SetSectionScope(QStringLiteral("PrintProfiles\\List"), 1);
        p.SetSectionValue(QStringLiteral("PrintProfiles\\List"), QStringLiteral("9-1-1"), QStringLiteral("Dwie kopie"));
        p.SetSectionScope(QStringLiteral("PrintProfiles\\9-1-1"), 1);
        p.SetSectionValue(QStringLiteral("PrintProfiles\\9-1-1"), QStringLiteral("SelectPrinter"), QStringLiteral("printexport"));
        p.SetSectionScope(QStringLiteral("PrintProfiles\\9-1-1\\printexport"), 1);
        p.SetSectionValue(QStringLiteral("PrintProfiles\\9-1-1\\printexport"), QStringLiteral("PIT37_18"),
                          QStringLiteral("FPP=0,CC=2,O=0,\"P=1,2\""));
    };
    const auto pick = [this](const char* Name) {
        frame->SetEasyView(false);
        frame->c_ProfileListClick(frame->c_ProfileList->findText(QString::fromUtf8(Name)));
    };
    const struct {
        const char* Case;
        bool FitToMargins;  // a profile saved with "Dopasuj do marginesów" before
        std::function<void()> Do;
        bool Asked;
    } cases[] = {
        {"the advanced view shown", false, [this] { frame->SetEasyView(false); }, false},
        {"the advanced view shown and the simplified again", false,
         [this] {
             frame->SetEasyView(false);
             frame->SetEasyView(true);
         },
         false},
        {"printexport's profile picked: what it stored, on the printer here", false,
         [&] {
             storedElsewhere();
             frame->SettingMan()->LoadProfileList();
             frame->FillProfileList();
             pick("Dwie kopie");
             EXPECT_EQ(frame->Sheet()->GetPagesText(), QStringLiteral("1,2"));
             EXPECT_EQ(frame->Copies(), 2);
         },
         false},
        {"the advanced view shown, then the pages changed", false,
         [this] {
             frame->SetEasyView(false);
             pages(QStringLiteral("[1,2]"));
         },
         true},
        {"sheet 2 shown", false, [&] { showSheet(2); }, false},
        {"od strony 2 and back", false, [this] { frame->e_Page2->setValue(2); frame->e_Page2->setValue(1); }, false},
        {"printed", false, [this] { frame->b_PrintClick(); }, false},
        {"fitted to margins, every sheet shown", true, [&] { for (int n : {2, 3, 4, 1}) showSheet(n); }, false},
        {"sheet 2 shown, then its scale changed", false,
         [&] {
             showSheet(2);
             frame->Sheet()->LogPages().GetItem(1)->Scale = 80;
         },
         true},
    };
    for (const auto& c : cases) {
        window.reset();
        StartWithoutPrintProfiles(dir.filePath(QStringLiteral("job.pdf")));
        if (c.FitToMargins) {
            open();
            window->show();
            frame->r_AdjustToPage->click();
            frame->SaveProfile();
            window.reset();
        }
        open();
        window->show();
        QApplication::processEvents();
        ScriptedUi ui;
        ui->answers = {ID::NO};
        c.Do();
        QApplication::processEvents();
        EXPECT_TRUE(window->close()) << c.Case;
        EXPECT_EQ(ui->shown.size(), c.Asked ? 1u : 0u) << c.Case;
    }
}
