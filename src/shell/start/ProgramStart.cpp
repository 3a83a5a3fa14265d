#include "shell/start/ProgramStart.h"

#include "base/ApliParams.h"
#include "base/QelError.h"
#include "base/QelFields.h"
#include "base/QelIni.h"
#include "declarations/NewDeclarationModel.h"
#include "tables/DeclarationPackages.h"
#include "tables/SpisOPP.h"
#include "tables/UrzedySkarbowe.h"
#include "formmodel/fields/DefFields.h"
#include "formmodel/engine/PITUnitManager.h"
#include "formmodel/document/ProductDocType.h"
#include "formmodel/rules/TaxYearRules.h"
#include "sets/BatchRun.h"
#include "sets/DocumentSet.h"
#include "sets/FormulUtils.h"
#include "taxforms/RegisterUnits.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTextStream>
#include <QTranslator>

#include <dlfcn.h>

#include <thread>

namespace {

bool fileExists(const QString& Name)
{
    return !Name.isEmpty() && QFileInfo(Name).isFile();
}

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

} // namespace

QStringList CommandLineFileProblems(const QStringList& Arguments)
{
    QStringList problems;
    for (const QString& p : Arguments) {
        if (p.startsWith(QLatin1Char('-')) || p.contains(QLatin1Char('=')) || fileExists(p))
            continue;
        const QFileInfo info(p);
        const QString why = info.isDir()  ? QStringLiteral("to jest folder, a nie plik")
                            : info.exists() ? QStringLiteral("to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo")
                                            : QStringLiteral("nie ma takiego pliku");
        problems.append(QStringLiteral("Nie można otworzyć pliku %1: %2.").arg(p, why));
    }
    return problems;
}

std::vector<TCommandLineOpen> CommandLineOpens(const QStringList& Arguments)
{
    std::vector<TCommandLineOpen> opens;
    bool dataFileQueued = false;
    bool definitionLoaded = false;
    for (const QString& p : Arguments) {
        const QString upper = p.left(4).toUpper();
        if (!p.startsWith(QLatin1Char('-'))) {
            if (!fileExists(p))
                continue;
            if (!dataFileQueued) {
                opens.push_back({TCommandLineOpen::Data, p, false});
                dataFileQueued = true;
            } else {
                opens.push_back({TCommandLineOpen::Project, p, false});
                break;
            }
        } else if (upper.startsWith(QLatin1String("-D="))) {
            const QString f = p.mid(3);
            if (!fileExists(f))
                continue;
            opens.push_back({TCommandLineOpen::Data, f, dataFileQueued || definitionLoaded});
            dataFileQueued = true;
        } else if (upper == QLatin1String("-FN=")) {
            const QString f = p.mid(4);
            if (!fileExists(f))
                continue;
            opens.push_back({TCommandLineOpen::Project, f, true});
            definitionLoaded = true;
        } else if (upper.startsWith(QLatin1String("-F="))) {
            const QString f = p.mid(3);
            if (!fileExists(f))
                continue;
            opens.push_back({TCommandLineOpen::Project, f, false});
            definitionLoaded = true;
        }
    }
    return opens;
}

bool LoadQtTranslations(QTranslator& Translator)
{
    return Translator.load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool UsePolishLocale(QTranslator& Translator)
{
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    if (!LoadQtTranslations(Translator))
        return false;
    QCoreApplication::installTranslator(&Translator);
    return true;
}

QString CommandLineErrorText(const QCommandLineParser& Parser)
{
    QStringList unknown;
    for (const QString& name : Parser.unknownOptionNames())
        unknown << (name.size() > 1 ? QStringLiteral("--") : QStringLiteral("-")) + name;
    if (!unknown.isEmpty())
        return QStringLiteral("Nieznana opcja: %1.").arg(unknown.join(QStringLiteral(", ")));
    // the parser names the option whose value is missing in quotes
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    const QRegularExpressionMatch m = quoted.match(Parser.errorText());
    return m.hasMatch() ? QStringLiteral("Opcja %1 wymaga wartości.").arg(m.captured(1))
                        : QStringLiteral("Błędne argumenty wywołania.");
}

void InitializeCoreUnits(bool BackgroundTables)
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
    RegisterFolderAndDocumentDefaults();
    InstallAttachmentTable();
}

void FinalizeCoreUnits()
{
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

int RunWindowlessBatch()
{
    // Nobody waits for a window here: the tax-office tables are built when first read, if
    // at all, not on a thread of their own beside the batch.
    InitializeCoreUnits(false);
    // what a document window reads when it is made: the edition's OPP settings feed the
    // calculation
    try {
        ReadEditionPackages(EditionInfoPackageFile());
    } catch (...) {
        // an optional part that cannot be read leaves the program without it; nothing else depends on it
    }
    int rc = 0;
    {
        TDocumentSet set;
        TBatchRun batch(true);
        batch.Load(set);
        batch.Write(set);
        rc = batch.ExitCode();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FinalizeCoreUnits();
    return rc;
}

namespace {

std::thread& fontConfigurationReader()
{
    static std::thread reader;
    return reader;
}

} // namespace

void StartReadingFontConfiguration()
{
    std::thread& reader = fontConfigurationReader();
    if (reader.joinable())
        return;
    // Loaded here, before the thread starts: a load on the thread would wait for the window
    // part's load to end. Never closed: the platform's font database uses the same library.
    void* fontconfig = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL);
    using TInit = int (*)();
    if (const auto init = fontconfig ? reinterpret_cast<TInit>(dlsym(fontconfig, "FcInit")) : nullptr)
        reader = std::thread(init);
}

void WaitForFontConfiguration()
{
    if (std::thread& reader = fontConfigurationReader(); reader.joinable())
        reader.join();
}
