// Pictures of the help, report and information windows for a look by eye:
//   TAVO_SHOTS=/some/dir tavo_shell_tests --gtest_also_run_disabled_tests --gtest_filter='HelpScreenshots.*'

#include "HelpTestSupport.h"
#include "TestSupport.h"

#include "base/gui/WindowRoutines.h"
#include "shell/help/FieldHelp.h"
#include "shell/help/HtmlForm.h"
#include "shell/help/HtmlFrame.h"
#include "shell/help/InfoWindows.h"
#include "shell/help/Raport.h"

#include <QDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

// Opens the help, report and information windows in turn, lets each paint and saves a picture of
// it as a PNG. The checks cover only that the field help opened and that each picture was written,
// so judging the look is left to a person. The DISABLED_ prefix keeps the test out of ordinary
// runs.
TEST(HelpScreenshots, DISABLED_Windows)
{
    const QString dir = qEnvironmentVariable("TAVO_SHOTS", QDir::tempPath());
    ScriptedUi ui;
    // The 100 ms of event processing lets pending layout and paint events run before the grab. The
    // target folder must exist, as saving a pixmap creates none.
    auto save = [&](QWidget* W, const char* Name) {
        PumpFor(100);
        EXPECT_TRUE(W->grab().save(dir + QStringLiteral("/issue-26-%1.png").arg(QLatin1String(Name))));
    };
    ASSERT_TRUE(ShowFieldHelpFor(nullptr, QStringLiteral("PIT37_18"), QString(), QStringLiteral("37"), QString(), QString(), QString()));
    save(FindHTMLWindow(ProgramHelpArchive()), "help-pit37");
    ShowProgramHelp(true, nullptr, true);
    save(FindHTMLWindow(ProgramHelpArchive()), "help-index");
    CloseAllHTMLWindows();

    AddToRaport(QStringLiteral("<b>Import danych z pliku PIT-11</b>"));
    AddToRaport(QStringLiteral("Odczytano 3 informacje od płatników."));
    AddToRaport(QStringLiteral("<font color=red>Błąd: brak numeru NIP płatnika w informacji nr 2.</font>"));
    AddToRaport(QStringLiteral("Zakończono."));
    UpdateRaport();
    save(RaportWindow(), "report");
    FreeRaport();

    Tform_OdAutora* welcome = ShowOdAutora();
    save(welcome, "welcome");
    delete welcome;
    TForm_Tips* tips = ShowTips();
    save(tips, "tips");
    delete tips;

    // Shows the box without a modal loop, so the test does not wait for a click.
    TDialogRunner previous = SetDialogRunner([&](QDialog& Dialog) {
        Dialog.show();
        save(&Dialog, "about");
        return int(QDialog::Accepted);
    });
    ShowAboutBox();
    SetDialogRunner(previous);
}
