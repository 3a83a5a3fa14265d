#include "declarations/ImportFolders.h"

#include "base/ApliParams.h"
#include "base/Folders.h"
#include "base/QelIni.h"
#include "declarations/KZData.h"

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

// One candidate INI of the program: [Formularze] "katalog" and "kat_danych" (default the
// former), each an existing folder or nothing; Windows paths with a drive letter are nothing.
static void readKZFolders(const QString& IniFile)
{
    if (IniFile.isEmpty())
        return;
    const auto ini = OpenKZIni(IniFile);
    const QString program = ini->ReadString(QStringLiteral("Formularze"), QStringLiteral("katalog"), QString());
    const QString data = ini->ReadString(QStringLiteral("Formularze"), QStringLiteral("kat_danych"), program);
    const auto existing = [](const QString& Value) {
        const QString dir = KZFolderFromWindows(Value);
        return !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : QString();
    };
    g_kz.ProgramDir = existing(program);
    g_kz.DataDir = existing(data);
}

const TKZProgram& LocateKZProgram(int Year)
{
    (void)Year;  // one program serves every year here
    if (g_kzDone)
        return g_kz;
    g_kzDone = true;
    g_kz = TKZProgram();
    // The win.ini beside this program, then the one in the program's folder set in the
    // settings; the settings' folders win over both.
    readKZFolders(FindKZPath(GetProgramDir(), {QStringLiteral("win.ini")}));
    const QString kzDir = folderOf(GetKZDir());
    if (g_kz.ProgramDir.isEmpty() && !kzDir.isEmpty())
        readKZFolders(FindKZPath(kzDir, {QStringLiteral("win.ini")}));
    if (!kzDir.isEmpty())
        g_kz.ProgramDir = kzDir;
    if (const QString Dir = folderOf(GetKZDataDir()); !Dir.isEmpty())
        g_kz.DataDir = Dir;
    g_kz.Found = hasFormulIni(g_kz.ProgramDir);
    return g_kz;
}

const TKZProgram& KZProgram()
{
    // the first reading looks, as a window once did when it was made: an error of the
    // search leaves the program not found, nothing else depends on it
    if (!g_kzDone) {
        try {
            LocateKZProgram(2012);
        } catch (...) {
            // an optional part that cannot be read leaves the program without it
        }
    }
    return g_kz;
}

void ResetKZProgram()
{
    g_kzDone = false;
    g_kz = TKZProgram();
}
