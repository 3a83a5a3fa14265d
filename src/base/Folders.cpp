#include "base/Folders.h"

#include "base/Cp1250.h"
#include "base/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>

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

// The kernel's own file systems (statfs's f_type): processes, the device tree, control groups,
// tracing, security modules, namespaces and the like. Nobody's documents lie there, and a walk
// of them is long (/proc holds a folder for every process and thread, /sys the whole device
// tree), so a search never enters them, whatever link or mount point leads there. (/dev tells
// itself as tmpfs, as /tmp does, and is walked: it holds device nodes, which are never listed.)
bool kernelFileSystem(unsigned long Type)
{
    switch (Type) {
    case 0x9fa0:     // proc
    case 0x62656572: // sysfs
    case 0x1cd1:     // devpts
    case 0x27e0eb:   // cgroup
    case 0x63677270: // cgroup2
    case 0x7655821:  // resctrl
    case 0x64626720: // debugfs
    case 0x74726163: // tracefs
    case 0x73636673: // securityfs
    case 0x6165676c: // pstore
    case 0xcafe4a11: // bpf
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
    case 0x19800202: // mqueue
    case 0x42494e4d: // binfmt_misc
    case 0xf97cff8c: // selinuxfs
    case 0x43415d53: // smackfs
    case 0x5a3c69f0: // apparmorfs
    case 0xde5e81e4: // efivarfs
    case 0x6e736673: // nsfs
    case 0x958458f6: // hugetlbfs
    case 0x6c6f6f70: // binderfs
    case 0x9fa1:     // openpromfs
    case 0x9fa2:     // usbdevfs
    case 0x67596969: // rpc_pipefs
    case 0x6e667364: // nfsd
    case 0xabba1974: // xenfs
        return true;
    default:
        return false;
    }
}

struct TFolderSearch {
    QRegularExpression Mask;
    QStringList* Files;
    const TFindFileCallback& OnFile;
    // every folder walked, by device and inode: a link back to one (x -> .) is walked no more
    std::set<std::pair<dev_t, ino_t>> Walked;
    // by device: whether it holds one of the kernel's file systems (asked once a device)
    std::map<dev_t, bool> KernelDevices;
};

// Whether the folder Path, on the device Device, is one the search enters.
bool searchable(TFolderSearch& Search, const QString& Path, dev_t Device)
{
    const auto known = Search.KernelDevices.find(Device);
    if (known != Search.KernelDevices.end())
        return !known->second;
    struct statfs fs {};
    const bool kernel = ::statfs(QFile::encodeName(Path).constData(), &fs) == 0 && kernelFileSystem(fs.f_type);
    Search.KernelDevices.emplace(Device, kernel);
    return !kernel;
}

// Whether the folder Path, reached through a link (Status: its status), is another user's folder
// in a shared sticky folder (IsForeignFolder) or lies in one: each folder from it up to the root
// is judged in the one above it, found as the kernel goes up from the folder itself ("..", not
// back to the link). A folder the search comes to itself was judged so on its way down; one a
// link leads to may lie anywhere. One that cannot be judged is taken as such a folder.
bool inForeignFolder(const QString& Path, struct stat Status)
{
    TFileLayer& layer = FileLayer();
    QString at = Path;
    for (int up = 0; up < 256; ++up) {
        const QString above = at + QStringLiteral("/..");
        struct stat aboveStatus {};
        if (IsForeignFolder(above, Status) || layer.Status(above, true, aboveStatus) != 0)
            return true;
        if (aboveStatus.st_dev == Status.st_dev && aboveStatus.st_ino == Status.st_ino)
            return false; // the root
        at = above;
        Status = aboveStatus;
    }
    return true;
}

bool findRecursive(TFolderSearch& Search, const QString& DirName, int Depth)
{
    const QString dir = NormalizeDirName(DirName);
    DIR* stream = ::opendir(QFile::encodeName(dir).constData());
    if (!stream)
        return false;
    // the folders found here, a folder itself before a link to it
    struct TFound {
        QString Name;
        bool Link;
        std::pair<dev_t, ino_t> Id;
        bool Taken = false;
    };
    std::vector<TFound> found;
    TFileLayer& layer = FileLayer();
    bool stopped = false;
    while (const dirent* entry = ::readdir(stream)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        const QString name = QFile::decodeName(raw);
        const QString path = dir + name;
        if (Search.OnFile && Search.OnFile(path)) {
            stopped = true;
            break;
        }
        if (raw[0] == '.')
            continue;
        // The kind the folder's listing tells is enough for a file and a folder: only a link
        // (or an entry of a file system that does not tell) is asked of the file layer. A
        // device, a pipe or a socket is no declaration and is neither listed nor opened.
        const auto list = [&] {
            if (Search.Mask.match(name).hasMatch())
                Search.Files->append(path);
        };
        const unsigned char type = entry->d_type;
        struct stat named {}, st {};
        if (type == DT_REG) {
            list();
            continue;
        }
        if ((type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN) || layer.Status(path, false, named) != 0)
            continue;
        if (S_ISREG(named.st_mode))
            list();
        else if (S_ISDIR(named.st_mode)) {
            if (Depth < kMaxFolderDepth && !IsForeignFolder(dir, named))
                found.push_back({name, false, {named.st_dev, named.st_ino}});
        } else if (S_ISLNK(named.st_mode) && !IsRefusedLink(dir, named) && layer.Status(path, true, st) == 0) {
            if (S_ISREG(st.st_mode))
                list();
            else if (S_ISDIR(st.st_mode) && Depth < kMaxFolderDepth && !inForeignFolder(path, st))
                found.push_back({name, true, {st.st_dev, st.st_ino}});
        }
    }
    ::closedir(stream);
    if (stopped)
        return true;
    for (const bool links : {false, true})
        for (TFound& f : found)
            if (f.Link == links)
                f.Taken = searchable(Search, dir + f.Name, f.Id.first) && Search.Walked.insert(f.Id).second;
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
    TFolderSearch search{QRegularExpression::fromWildcard(Mask, Qt::CaseInsensitive), Files, OnFile, {}, {}};
    struct stat st {};
    if (FileLayer().Status(Dir, true, st) != 0 || !S_ISDIR(st.st_mode) || !searchable(search, Dir, st.st_dev))
        return;
    search.Walked.insert({st.st_dev, st.st_ino});
    findRecursive(search, Dir, 0);
}

bool isValidFileName(const QString& Path)
{
    const QString name = QFileInfo(Path).fileName();
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QChar(0))
           && QFile::encodeName(name).size() <= 255;
}
