#include "base/Folders.h"

#include "base/Cp1250.h"
#include "base/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <set>
#include <utility>
#include <vector>

#include <sys/stat.h>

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

// Folders deeper than this below the one searched are not walked: no folder of documents holds
// its files so deep, and a tree that a link opens (a whole disk) ends there.
constexpr int kMaxFolderDepth = 16;

struct TFolderSearch {
    QString Mask;
    QStringList* Files;
    const TFindFileCallback& OnFile;
    // every folder walked, by device and inode: a link back to one (x -> .) is walked no more
    std::set<std::pair<dev_t, ino_t>> Walked;
};

// A link in Dir that no save follows (another user's in a shared sticky folder): the search
// neither lists nor walks it, so that nobody's link takes it into the user's private folders.
bool refusedLink(const QString& Dir, const QString& Name)
{
    struct stat st {};
    return FileLayer().Status(Dir + Name, false, st) == 0 && IsRefusedLink(Dir, st);
}

bool findRecursive(TFolderSearch& Search, const QString& DirName, int Depth)
{
    const QString dir = NormalizeDirName(DirName);
    const QDir qdir(dir);
    const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

    for (const QFileInfo& entry : qdir.entryInfoList({Search.Mask}, filters, QDir::Unsorted)) {
        const QString name = entry.fileName();
        if (!entry.isDir() && !name.startsWith(QLatin1Char('.')) && !refusedLink(dir, name))
            Search.Files->append(dir + name);
        if (Search.OnFile && Search.OnFile(dir + name))
            return true;
    }
    // the folders found here, a folder itself before a link to it
    struct TFound {
        QString Name;
        bool Link;
        std::pair<dev_t, ino_t> Id;
        bool Taken = false;
    };
    std::vector<TFound> found;
    TFileLayer& layer = FileLayer();
    for (const QFileInfo& entry : qdir.entryInfoList(filters, QDir::Unsorted)) {
        const QString name = entry.fileName();
        struct stat named {}, st {};
        if (Depth < kMaxFolderDepth && !name.startsWith(QLatin1Char('.')) && layer.Status(dir + name, false, named) == 0
            && layer.Status(dir + name, true, st) == 0 && S_ISDIR(st.st_mode) && !IsRefusedLink(dir, named))
            found.push_back({name, S_ISLNK(named.st_mode), {st.st_dev, st.st_ino}});
        if (Search.OnFile && Search.OnFile(dir + name))
            return true;
    }
    for (const bool links : {false, true})
        for (TFound& f : found)
            if (f.Link == links)
                f.Taken = Search.Walked.insert(f.Id).second;
    for (const TFound& f : found)
        if (f.Taken && findRecursive(Search, dir + f.Name, Depth + 1))
            return true;
    return false;
}

} // namespace

void FindFilesRecursive(const QString& Mask, const QString& Dir, QStringList* Files,
                        const TFindFileCallback& OnFile)
{
    if (!Files || Mask.isEmpty())
        return;
    TFolderSearch search{Mask, Files, OnFile, {}};
    struct stat st {};
    if (FileLayer().Status(Dir, true, st) == 0)
        search.Walked.insert({st.st_dev, st.st_ino});
    findRecursive(search, Dir, 0);
}

bool isValidFileName(const QString& Path)
{
    const QString name = QFileInfo(Path).fileName();
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QChar(0))
           && QFile::encodeName(name).size() <= 255;
}
