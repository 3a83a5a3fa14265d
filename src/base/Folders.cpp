#include "base/Folders.h"

#include "base/Cp1250.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

struct FolderCache {
    QString program, personal, appData, commonAppData;
};

FolderCache& cache()
{
    static FolderCache c;
    return c;
}

QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString firstOfPathList(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    for (const QString& item : value.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            return item;
    return fallback;
}

} // namespace

QString NormalizeDirName(const QString& S)
{
    if (S.isEmpty() || S.endsWith(QLatin1Char('/')))
        return S;
    return S + QLatin1Char('/');
}

QString GetProgramDir()
{
    QString& c = cache().program;
    if (c.isEmpty())
        c = NormalizeDirName(executableDir());
    return c;
}

QString GetEnvFolder(const QString& Name, const QString& Default)
{
    const QString value = qEnvironmentVariable(UpperCasePL(Name).toLocal8Bit().constData());
    return NormalizeDirName(value.isEmpty() ? Default : value);
}

QString GetPersonalFolder()
{
    QString& c = cache().personal;
    if (c.isEmpty()) {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (dir.isEmpty())
            dir = GetEnvFolder(QStringLiteral("HOME"), GetProgramDir());
        c = NormalizeDirName(dir);
    }
    return c;
}

QString GetAppDataFolder()
{
    QString& c = cache().appData;
    if (c.isEmpty()) {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (dir.isEmpty())
            dir = GetProgramDir();
        c = NormalizeDirName(dir);
    }
    return c;
}

QString GetCommonAppDataFolder()
{
    QString& c = cache().commonAppData;
    if (c.isEmpty())
        c = NormalizeDirName(firstOfPathList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share")));
    return c;
}

QString GetCommonProgramFilesFolder()
{
    return GetEnvFolder(QStringLiteral("COMMONPROGRAMFILES"), QString());
}

QString GetProgramFilesFolder()
{
    return GetEnvFolder(QStringLiteral("PROGRAMFILES"), QString());
}

void ClearFolderCache()
{
    cache() = FolderCache();
}

QString GetLongFileName(const QString& Path)
{
    QString path = Path;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty())
        return QString();
    if (info.exists())
        return name;
    const QDir parent = info.dir();
    const QString wanted = UpperCasePL(name);
    const QStringList entries = parent.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (UpperCasePL(entry) == wanted)
            return entry;
    return QString();
}

QString ExpandLongPath(const QString& Path)
{
    QString result;
    QString rest = Path;
    qsizetype slash;
    while ((slash = rest.lastIndexOf(QLatin1Char('/'))) >= 0) {
        const QString element = rest.mid(slash + 1);
        QString prefix = rest.left(slash);
        // The element is looked up under its already expanded parent.
        const QString lookup = ExpandLongPath(prefix) + QLatin1Char('/') + element;
        const QString longName = element.isEmpty() ? QString() : GetLongFileName(lookup);
        result = QLatin1Char('/') + longName + result;
        rest = prefix;
    }
    return rest + result;
}

namespace {

bool findRecursive(const QString& mask, const QString& dirName, QStringList* files,
                   const TFindFileCallback& onFile)
{
    const QString dir = NormalizeDirName(dirName);
    const QDir qdir(dir);
    const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

    for (const QFileInfo& entry : qdir.entryInfoList({mask}, filters, QDir::Unsorted)) {
        const QString name = entry.fileName();
        if (!entry.isDir() && !name.startsWith(QLatin1Char('.')))
            files->append(dir + name);
        if (onFile && onFile(dir + name))
            return true;
    }
    QStringList subfolders;
    for (const QFileInfo& entry : qdir.entryInfoList(filters, QDir::Unsorted)) {
        const QString name = entry.fileName();
        if (entry.isDir() && !name.startsWith(QLatin1Char('.')))
            subfolders.append(name);
        if (onFile && onFile(dir + name))
            return true;
    }
    for (const QString& sub : subfolders)
        if (findRecursive(mask, dir + sub, files, onFile))
            return true;
    return false;
}

} // namespace

void FindFilesRecursive(const QString& Mask, const QString& Dir, QStringList* Files,
                        const TFindFileCallback& OnFile)
{
    if (!Files || Mask.isEmpty())
        return;
    findRecursive(Mask, Dir, Files, OnFile);
}

bool isValidFileName(const QString& Path)
{
    const QString name = QFileInfo(Path).fileName();
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QChar(0))
           && QFile::encodeName(name).size() <= 255;
}
