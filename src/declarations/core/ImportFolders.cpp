/*
 * Finds the folders an import starts from and the place of the KZ program with its data. The
 * import folder is worked out from the settings at each call, whereas the program's location is
 * looked up once and kept in g_kz until ResetKZProgram clears it. LocateKZProgram has to run
 * before KZProgram, which hands out only what is stored. Results pass through folderOf, except the
 * raw setting texts of GetKZDir and GetKZDataDir.
 */
#include "declarations/core/ImportFolders.h"

#include "base/ApliParams.h"
#include "base/Folders.h"
#include "base/QelIni.h"

#include <QDir>
#include <QFileInfo>

namespace {

TKZProgram g_kz;
bool g_kzDone = false;

QString sectionText(const QString& Section, const QString& Key)
{
    return ApliParams()->GetSectionValue(Section, Key).toString().trimmed();
}

QString lastYearDocumentsDir()
{
    TApliParams LastYear;
    LastYear.SetKeyName(ApliParams()->KeyName());
    LastYear.ProductName = QString::fromLatin1(LastYearProductName);
    LastYear.LoadParams(false);
    // The section order sets the precedence: a value that is blank after trimming in "UserFolders"
    // lets "Folders" answer.
    for (const char* Section : {"UserFolders", "Folders"}) {
        const QString Dir = LastYear.GetSectionValue(QString::fromLatin1(Section), QStringLiteral("DocumentsDir_def"))
                                .toString()
                                .trimmed();
        if (!Dir.isEmpty())
            return Dir;
    }
    return {};
}

// A folder as the program uses it: "/" at the end; Windows separators of old settings read.
QString folderOf(const QString& Dir)
{
    if (Dir.trimmed().isEmpty())
        return {};
    return NormalizeDirName(QDir::fromNativeSeparators(QString(Dir.trimmed()).replace(QLatin1Char('\\'), QLatin1Char('/'))));
}

bool hasFormulIni(const QString& Dir)
{
    // The file name is appended directly, so Dir must already end with "/", as folderOf leaves it.
    return !Dir.isEmpty() && QFileInfo(Dir).isDir() && !GetLongFileName(Dir + QStringLiteral("FORMUL.INI")).isEmpty();
}

} // namespace

QString GetImportPopDir()
{
    QString Dir = sectionText(QStringLiteral("UserFolders"), QStringLiteral("ImportPopDir"));
    if (Dir.isEmpty())
        Dir = lastYearDocumentsDir();
    if (Dir.isEmpty())
        Dir = sectionText(QStringLiteral("UserFolders"), QStringLiteral("DocumentsDir_def"));
    return folderOf(Dir);
}

QString GetKZDir()
{
    ApliParams()->SetSectionScope(QStringLiteral("Folders"), 1);
    return ApliParams()->GetSectionValue(QStringLiteral("Folders"), QStringLiteral("KZDir")).toString();
}

QString GetKZDataDir()
{
    ApliParams()->SetSectionScope(QStringLiteral("Folders"), 1);
    return ApliParams()->GetSectionValue(QStringLiteral("Folders"), QStringLiteral("KZDataDir")).toString();
}

const TKZProgram& LocateKZProgram(int Year)
{
    (void)Year;  // one program serves every year here
    if (g_kzDone)
        return g_kz;
    // Set before the search, so a miss is remembered too and later calls don't search again.
    g_kzDone = true;
    g_kz = TKZProgram();
    {
        TIniFile Win(QStringLiteral("win.ini"));
        g_kz.ProgramDir = folderOf(Win.ReadString(QStringLiteral("Formularze"), QStringLiteral("katalog"), QString()));
        g_kz.DataDir = folderOf(Win.ReadString(QStringLiteral("Formularze"), QStringLiteral("kat_danych"), QString()));
    }
    // A folder from the settings replaces the win.ini one, each on its own, so the two may come
    // from different sources.
    if (const QString Dir = folderOf(GetKZDir()); !Dir.isEmpty())
        g_kz.ProgramDir = Dir;
    if (const QString Dir = folderOf(GetKZDataDir()); !Dir.isEmpty())
        g_kz.DataDir = Dir;
    // Only the program folder decides this; DataDir is not checked.
    g_kz.Found = hasFormulIni(g_kz.ProgramDir);
    return g_kz;
}

const TKZProgram& KZProgram() { return g_kz; }

void ResetKZProgram()
{
    g_kzDone = false;
    g_kz = TKZProgram();
}
