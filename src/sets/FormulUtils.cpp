/*
 * Keeps the program's names and working folders in globals for the whole run. A folder getter
 * reads the settings on its first call, a setter replaces the value, and both mark it as read, so
 * later calls answer from memory until ClearFormulFolderCache. RegisterFolderAndDocumentDefaults
 * supplies the default that ReadDocumentsDir compares with, so it has to run before the documents
 * folder is first read.
 */
#include "sets/FormulUtils.h"

#include "base/ApliParams.h"
#include "base/Folders.h"
#include "base/FormUtils.h"
#include "base/SafeFile.h"
#include "base/VersionInfo.h"

#include <QFileInfo>

bool MainFormCreated = false;
QString DefaultDataFileName;

namespace {

QString g_productName;
QString g_definitionsDir;
// A flag of its own, because an empty folder name is a valid cached result and must not cause
// another read.
bool g_definitionsRead = false;
QString g_documentsDir;
bool g_documentsRead = false;

// Made as a save finds its folder: never where another user's link in a shared folder points.
bool makeFolder(const QString& Dir)
{
    // An empty name counts as success: there is nothing to make.
    return Dir.isEmpty() || QFileInfo(Dir).isDir() || SafeMakePath(Dir) == 0;
}

QString sectionText(const QString& Section, const QString& Key)
{
    return ApliParams()->GetSectionValue(Section, Key).toString();
}

} // namespace

QString ProgramProductName()
{
    return g_productName.isEmpty() ? ProgramShortName() : g_productName;
}

void InitProgramNames(const QString& ProgramFile)
{
    SetProgramShortName(QFileInfo(ProgramFile).completeBaseName());
    g_productName = ModuleVersionInfo().GetProductName();
}

QString GetDefinitionsDir(bool Create)
{
    if (!g_definitionsRead) {
        g_definitionsRead = true;
        g_definitionsDir = NormalizeDirName(sectionText(QStringLiteral("Folders"), QStringLiteral("DefinitionsDir_def")));
    }
    // After a failure the read flag stays set, so later calls return the empty name, even with
    // Create, until SetDefinitionsDir or ClearFormulFolderCache.
    if (Create && !makeFolder(g_definitionsDir))
        g_definitionsDir.clear();
    return g_definitionsDir;
}

void SetDefinitionsDir(const QString& Dir)
{
    g_definitionsRead = true;
    g_definitionsDir = NormalizeDirName(Dir);
}

QString ReadDocumentsDir(bool Create)
{
    const QString key = QStringLiteral("DocumentsDir_def");
    QString dir = sectionText(QStringLiteral("UserFolders"), key);
    // A user's value equal to the default counts as not set, so the machine's value replaces it.
    // The text is compared as stored, before NormalizeDirName.
    if (dir.isEmpty() || dir == ApliParams()->GetSectionDefault(key).toString())
        dir = sectionText(QStringLiteral("Folders"), key);
    dir = NormalizeDirName(dir);
    if (Create && !makeFolder(dir))
        return QString();
    return dir;
}

QString GetDocumentsDir(bool Create)
{
    if (!g_documentsRead) {
        g_documentsRead = true;
        g_documentsDir = ReadDocumentsDir(Create);
    } else if (Create && !makeFolder(g_documentsDir)) {
        g_documentsDir.clear();
    }
    return g_documentsDir;
}

void SetDocumentsDir(const QString& Dir)
{
    g_documentsRead = true;
    g_documentsDir = NormalizeDirName(Dir);
}

void ClearFormulFolderCache()
{
    g_definitionsRead = g_documentsRead = false;
    g_definitionsDir.clear();
    g_documentsDir.clear();
}

void RegisterFolderAndDocumentDefaults()
{
    TApliParams* P = ApliParams();
    // the program's folder is read-only here: the form definitions and corrections of the
    // user live in the user's data folder
    const QString Templates = GetAppDataFolder() + QStringLiteral("Wzory dokumentów KVd/");
    // Section defaults are registered by key alone, which is how ReadDocumentsDir looks them up.
    P->SetSectionDefault(QStringLiteral("DefinitionsDir_def"), Templates);
    P->SetSectionDefault(QStringLiteral("CorrectsDir_def"), Templates);
    P->SetSectionDefault(QStringLiteral("DocumentsDir_def"), GetPersonalFolder() + QStringLiteral("Dokumenty KVd/"));
    P->SetDefaultParam(QStringLiteral("UpperCaseDef"), true);
    P->SetDefaultParam(QStringLiteral("FontNameDoc"), QStringLiteral("Arial"));
    P->SetDefaultParam(QStringLiteral("FontStyleDoc"), 0);
    P->SetDefaultParam(QStringLiteral("FontDoc"), false);
}
