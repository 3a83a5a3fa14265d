#include "shell/app/Startup.h"

#include "shell/app/AutomationServer.h"
#include "shell/update/ActualManager.h"
#include "shell/update/FormProxySetup.h"
#include "pages/settings/SettingsPages.h"

#include "base/QelUtils.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/fields/ErrorList.h"
#include "shell/app/FormWindow.h"
#include "shell/app/MainForm.h"
#include "shell/app/WidgetUserInterface.h"
#include "shell/frame/FileDialogs.h"
#include "shell/help/FieldHelp.h"
#include "shell/help/HelpManager.h"
#include "shell/help/InfoWindows.h"
#include "pages/editing/FieldEditing.h"
#include "pages/editing/FormulEditor.h"
#include "pages/fieldframes/FieldFrames.h"
#include "pages/settings/FormFontManager.h"
#include "pages/settings/SettingsPages.h"
#include "pages/view/FormulScrollBox.h"
#include "shell/frame/DeferredIcon.h"
#include "shell/frame/FormulWindowFrame.h"
#include "shell/start/ProgramStart.h"
#include "tables/UrzedySkarbowe.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTranslator>
#include <QPointer>
#include <QProxyStyle>

#include <memory>
#include <thread>

namespace {

// The style of a hidden run: its windows are never shown, so the standard icons their
// widgets ask for (a dock's title buttons decode several image sizes each) are never seen.
class THiddenRunStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap, const QStyleOption*, const QWidget*) const override { return {}; }
};

TTestProbeStart& testProbeStart()
{
    static TTestProbeStart start = nullptr;
    return start;
}

} // namespace

void InitializeProgramUnits(bool BackgroundTables)
{
    InitializeCoreUnits(BackgroundTables);
    InitFieldEditing();
    InitSettingsPages();
    // the "Dokumenty" page restyles open documents without knowing the windows
    // a line of an error panel takes the user to its field or document
    SetErrorJumpHook([](void*, const QString&, bool Flag, const QVariantList& Objects) {
        TFrame_FormulWindow::GoToErrorObject(Flag, Objects);
    });
    SetOpenDocumentsHook([](const std::function<void(const TOpenDocument&)>& Visit) {
        for (TForm_FormWindow* Window : FormWindowList()) {
            TFrame_FormulWindow* Frame = Window ? Window->FormulWindowFrame() : nullptr;
            if (!Frame)
                continue;
            for (int i = 0; i < Frame->Documents().Count(); ++i) {
                TFormulData* Data = Frame->Documents().GetData(i);
                TFormulScrollBox* View = Frame->DocumentViewIfMade(Data);
                Visit({Data, View ? std::function<void()>([View] { View->UpdateFields(); }) : std::function<void()>()});
            }
        }
    });
}

void FinalizeProgramUnits()
{
    SetOpenDocumentsHook({});
    InstallFieldContextHelpHook({});
    SetErrorJumpHook({});
    FreeFormFontManager();
    DoneFieldEditing();
    FinalizeCoreUnits();
}

void InstallTestProbeStart(TTestProbeStart Start)
{
    testProbeStart() = Start;
}

int RunProgram(int& argc, char** argv, const QStringList& Arguments)
{
    // A window made native for an owner (a tool window given its X window before it shows)
    // leaves the widgets beside it as they are: by default Qt would make every child of its
    // parent, the document window's page and bars, a native window of its own.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTranslator qtTexts;
    UsePolishLocale(qtTexts);
    SetCmdLineParams(Arguments);
    // the desktop walk's questions (a test tree's program only)
    const std::shared_ptr<void> probe = testProbeStart() ? testProbeStart()() : nullptr;
    const bool hidden = HasCmdLineParam(QStringLiteral("HIDE"));
    // a shown run keeps the style the user chose (-style, QT_STYLE_OVERRIDE), its icons made late
    if (hidden)
        QApplication::setStyle(new THiddenRunStyle);
    else
        QApplication::setStyle(new TDeferredIconStyle(QApplication::style()));
    // a shown run builds the tax-office tables once its first window is on the screen
    InitializeProgramUnits(hidden);
    // the first window measures its texts: the font configuration read on a thread since the start
    WaitForFontConfiguration();
    // The font database (every font of the system, from that configuration) fills on a thread
    // while the window is made; the first text measured waits for it, the work before does not.
    std::jthread fontDatabase;
    if (!hidden)
        fontDatabase = std::jthread([] { QFontDatabase::families(); });

    std::unique_ptr<TForm_MainFormFormul> mainForm = std::make_unique<TForm_MainFormFormul>(Arguments);
    // A hidden run keeps the default seams: messages go to standard error, dialogs cancel.
    std::unique_ptr<TUserInterface> previousUi;
    std::unique_ptr<TFileDialogs> previousDialogs;
    if (!hidden) {
        previousUi = InstallUserInterface(std::make_unique<TWidgetUserInterface>());
        previousDialogs = InstallFileDialogs(std::make_unique<TWidgetFileDialogs>());
    }
    // document windows of a run that shows them check for a new version once they are active
    SetAutomaticUpdateCheck(!hidden);
    mainForm->FormCreate();
    // The welcome window follows the main form; a hidden run shows no windows.
    if (!hidden) {
        InstallHelpManager();
        // the help button of a sub-field frame shows the field's help page
        InstallFieldHelpHook([](QWidget* Owner, TFormulField* Field) { return ShowFieldHelp(Owner, Field); });
        // F1 in a field (its editor or sub-field frame) shows that field's help page
        InstallFieldContextHelpHook([](QWidget* Focus) {
            TFormulEditManager* manager = TFormulEditManagerList::FindByWidget(Focus);
            if (!manager || !manager->IsEditorWidget(Focus))
                return false;
            TFormulField* field = manager->GetCurrentField() ? manager->GetCurrentField() : manager->GetEditedField();
            if (!field)
                return false;
            ShowFieldHelpOrTell(Focus->window(), field);
            return true;
        });
        // The welcome window is made, and the tax-office tables start to be built on their
        // thread, once the first document window is on the screen: that window's first show
        // waits for neither.
        const auto afterFirstShow = [] {
            StartUrzedySkarbowe();
            StartOdAutora();
        };
        if (TForm_FormWindow* first = mainForm->FirstWindow())
            WhenExposed(first, afterFirstShow);
        else
            afterFirstShow();
        // the proxy passwords go to the desktop's keyring
        InstallSecretStore(MakeKeychainStore());
        SetProxyDialogHook([](QWidget* Parent) { ShowProxySetup(Parent); });
    }
    // Other programs drive a start that shows windows over the session bus; a second
    // instance, or a desktop without a bus, runs without it.
    std::unique_ptr<TAutomationServer> automation;
    if (!hidden) {
        automation = std::make_unique<TAutomationServer>(QDBusConnection::sessionBus());
        if (!automation->Start())
            automation.reset();
    }
    int rc = QApplication::exec();
    automation.reset();
    SetProxyDialogHook({});
    SetAutomaticUpdateCheck(false);
    InstallSecretStore(nullptr);
    if (rc == 0)
        rc = mainForm->ExitCode();

    // The windows still open (a hidden run shows none) go before the main form and the units.
    for (TForm_FormWindow* window : FormWindowList())
        window->deleteLater();
    DoneHelpWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mainForm.reset();
    if (!hidden) {
        InstallUserInterface(std::move(previousUi));
        InstallFileDialogs(std::move(previousDialogs));
    }
    FinalizeProgramUnits();
    return rc;
}
