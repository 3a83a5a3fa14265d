#include "shell/app/Startup.h"

#include "shell/app/AutomationServer.h"
#include "shell/update/ActualManager.h"
#include "shell/update/FormProxySetup.h"
#include "pages/settings/SettingsPages.h"

#include "base/ApliParams.h"
#include "base/QelError.h"
#include "base/QelFields.h"
#include "base/QelIni.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "declarations/core/SpisOPP.h"
#include "declarations/core/UrzedySkarbowe.h"
#include "formmodel/DefFields.h"
#include "formmodel/ErrorList.h"
#include "formmodel/PITUnitManager.h"
#include "formmodel/ProductDocType.h"
#include "formmodel/TaxYearRules.h"
#include "shell/app/FormWindow.h"
#include "shell/app/MainForm.h"
#include "shell/app/WidgetUserInterface.h"
#include "shell/core/BatchRun.h"
#include "shell/core/DocumentSet.h"
#include "shell/core/FormulUtils.h"
#include "shell/frame/FileDialogs.h"
#include "shell/help/FieldHelp.h"
#include "shell/help/HelpManager.h"
#include "shell/help/InfoWindows.h"
#include "taxforms/RegisterUnits.h"
#include "pages/editing/FieldEditing.h"
#include "pages/fieldframes/FieldFrames.h"
#include "pages/settings/FormFontManager.h"
#include "pages/settings/SettingsPages.h"
#include "pages/view/FormulScrollBox.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QPointer>
#include <QProxyStyle>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The tax-year rules read the OPP list and the edition's featured organisation through
// these two sources: the document model cannot link the declaration sets that own them.
void ConnectOppList()
{
    SetOppListSource([] {
        // Read once, on the first lookup; a damaged list (EQelError) leaves the lookups empty.
        std::vector<TOppListEntry> entries;
        const TSpisOPP list;
        for (int i = 0; i < list.GetLines().size(); ++i)
            entries.push_back({list.GetKRS(i), list.GetNazwa(i), list.GetCelSzczegolowy(i), list.GetWaga(i)});
        return entries;
    });
    SetOppEditionSource([] { return TOppEdition{OppPackage().FeaturedOppKrs, OppPackage().OppExclusive}; });
}

// The style of a hidden run: its windows are never shown, so the standard icons their
// widgets ask for (a dock's title buttons decode several image sizes each) are never seen.
class THiddenRunStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap, const QStyleOption*, const QWidget*) const override { return {}; }
};

// A hidden run that opens nothing in a window: the batch steps on a set of its own. Loading,
// calculating and writing take the road a document window's set takes; no widget is made.
int runWindowlessBatch()
{
    // Nobody waits for a window here: the tax-office tables are built when first read, if
    // at all, not on a thread of their own beside the batch.
    InitializeProgramUnits(false);
    if (BatchRunPreparation)
        BatchRunPreparation();
    int rc = 0;
    {
        TDocumentSet set;
        TBatchRun batch(true);
        batch.Load(set);
        batch.Write(set);
        rc = batch.ExitCode();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FinalizeProgramUnits();
    return rc;
}

} // namespace

bool LoadQtTranslations(QTranslator& Translator)
{
    return Translator.load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

void InitializeProgramUnits(bool BackgroundTables)
{
    // The order the units have always started in: field classes, the settings' product key,
    // the product configuration, the tax-office tables on their thread, the replaced field
    // classes, the document model before any tax-form unit registers with it.
    RegisterQELFieldClasses();
    SetApliProductName(CurrentProductId());
    const QString program = QCoreApplication::applicationFilePath();
    InitProductDocType(program);
    InitProgramNames(program);
    if (BackgroundTables)
        StartUrzedySkarbowe();
    RegisterIFieldClasses();
    InitSpisOPP();
    ConnectOppList();
    InitFormulDataUnit();
    RegisterAllTaxUnits();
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
                TFormulScrollBox* View = Frame->DocumentView(Data);
                Visit({Data, View ? std::function<void()>([View] { View->UpdateFields(); }) : std::function<void()>()});
            }
        }
    });
}

void FinalizeProgramUnits()
{
    SetOpenDocumentsHook({});
    SetErrorJumpHook({});
    FreeFormFontManager();
    DoneFieldEditing();
    StopUrzedySkarbowe();
    try {
        FreeApliParams();
    } catch (const EQelError& e) {
        QTextStream(stderr) << e.message() << Qt::endl;
    }
    FreeIniCache();
    FreeFormulInfoProcs();
    FreePITUnitManager();
    DoneFormulDataUnit();
    DoneProductDocType();
    ClearFormulFolderCache();
}

int RunProgram(int& argc, char** argv, const QStringList& Arguments)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTranslator qtTexts;
    if (LoadQtTranslations(qtTexts))
        QCoreApplication::installTranslator(&qtTexts);
    SetCmdLineParams(Arguments);
    const bool hidden = HasCmdLineParam(QStringLiteral("HIDE"));
    if (hidden && CommandLineOpens(Arguments).empty()) {
        // Every file is written and closed and the settings are saved: what is left to tear
        // down (Qt's and the libraries' globals) leaves nothing behind but costs a tenth of
        // the run.
        const int rc = runWindowlessBatch();
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    if (hidden)
        QApplication::setStyle(new THiddenRunStyle);
    InitializeProgramUnits();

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
        FieldHelpHook() = [](QWidget* Owner, TFormulField* Field) { return ShowFieldHelp(Owner, Field); };
        StartOdAutora();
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
