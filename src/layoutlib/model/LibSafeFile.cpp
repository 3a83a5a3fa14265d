#include "layoutlib/model/LibSafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace formqel {

namespace {

std::unique_ptr<TLibFileLayer>& installedLayer()
{
    static std::unique_ptr<TLibFileLayer> layer = std::make_unique<TLibFileLayer>();
    return layer;
}

QByteArray native(const QString& Path)
{
    return QFile::encodeName(Path);
}

constexpr int kMaxHops = 16;
// Walks of one name read: a link at the name that comes after a walk is walked again; a name that
// keeps changing into a link is given up (ELOOP).
constexpr int kWalks = 3;

// A path held open from its first folder: the folders walked, each opened from the one before
// (O_PATH: a folder the user may pass but not list is held too), the last one the folder of the
// name. ".." goes back to the folder held before, as the kernel goes to the parent.
class THeldPath {
public:
    THeldPath() = default;
    THeldPath(const THeldPath&) = delete;
    THeldPath& operator=(const THeldPath&) = delete;
    ~THeldPath() { closeFrom(0); }

    // The last part of the path, in the last folder held; empty when the path ends at a folder.
    // NameFromLink: it was reached through a link at the name.
    QByteArray Name;
    bool NameFromLink = false;

    int HoldRoot()
    {
        closeFrom(0);
        Name.clear();
        NameFromLink = false;
        const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        m_folders.push_back({fd, QByteArray()});
        return 0;
    }
    void ToRoot() { closeFrom(1); }
    void Up()
    {
        if (m_folders.size() > 1)
            closeFrom(m_folders.size() - 1);
    }
    // Enters the folder Part of the last folder, never through a link: ENOTDIR or ELOOP when no
    // folder is there now.
    int Enter(const QByteArray& Part)
    {
        const int fd = ::openat(FolderFd(), Part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return errno;
        m_folders.push_back({fd, m_folders.back().Path + '/' + Part});
        return 0;
    }
    int FolderFd() const { return m_folders.back().Fd; }
    // Another name in the last folder.
    TLibFileAt Beside(const QByteArray& Other) const { return {FolderFd(), Other, m_folders.back().Path + '/' + Other}; }
    TLibFileAt File() const { return Name.isEmpty() ? TLibFileAt{FolderFd(), ".", m_folders.back().Path + '/'} : Beside(Name); }

private:
    void closeFrom(size_t First)
    {
        while (m_folders.size() > First) {
            ::close(m_folders.back().Fd);
            m_folders.pop_back();
        }
    }
    struct THeld {
        int Fd;
        QByteArray Path; // "" for the root
    };
    std::vector<THeld> m_folders;
};

// The text of the symbolic link Name in the folder Folder, as it stands; empty with errno set
// when it cannot be read.
QByteArray linkText(int Folder, const QByteArray& Name)
{
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(Folder, Name.constData(), text.data(), size_t(text.size()));
    if (n <= 0 || n >= text.size()) {
        if (n >= 0)
            errno = n == 0 ? ENOENT : ENAMETOOLONG;
        return {};
    }
    text.truncate(n);
    return text;
}

// Walks the path Target part by part, as the kernel walks it, and holds it (see THeldPath),
// following every symbolic link met (a folder's as well as the name's own) by the walk itself:
// no folder held is reached through a link. In a folder that everybody may write to and that
// keeps the sticky bit (/tmp), a link is followed only when the user or the folder's owner made
// it: another user may have planted it there to turn the save into a write over one of the
// user's own files or into one of the user's own folders (the kernel's rule for such folders,
// which a rename of our own would never meet). The name itself is not opened: it may be
// missing, or anything but a file. With MakeFolders every part is a folder, and one that is
// missing is made. 0, ELIBFOREIGNLINK, ELOOP for too many links, ENOENT or ENOTDIR for a folder
// of the path that is missing or no folder, or an errno.
int holdPath(const QString& Target, THeldPath& Held, bool MakeFolders = false)
{
    if (const int error = Held.HoldRoot())
        return error;
    // the parts still to walk, the next one last
    const QString absolute = Target.startsWith(QLatin1Char('/')) ? Target : QDir::currentPath() + QLatin1Char('/') + Target;
    QList<QByteArray> parts = native(absolute).split('/');
    parts.removeAll(QByteArray());
    std::reverse(parts.begin(), parts.end());
    int hops = 0;
    while (!parts.isEmpty()) {
        const QByteArray part = parts.takeLast();
        if (part == ".")
            continue;
        if (part == "..") {
            Held.Up();
            continue;
        }
        const bool name = parts.isEmpty() && !MakeFolders;
        struct stat st;
        int error = ::fstatat(Held.FolderFd(), part.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
        if (error == ENOENT && MakeFolders) {
            // one that another process makes meanwhile is taken as it is
            error = ::mkdirat(Held.FolderFd(), part.constData(), 0777) == 0 || errno == EEXIST ? 0 : errno;
            if (error == 0)
                error = ::fstatat(Held.FolderFd(), part.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
        }
        if (error == ENOENT && name) {
            Held.Name = part;
            return 0;
        }
        if (error != 0)
            return error;
        if (S_ISLNK(st.st_mode)) {
            if (++hops > kMaxHops)
                return ELOOP;
            struct stat shared;
            if (::fstat(Held.FolderFd(), &shared) == 0 && (shared.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH)
                && st.st_uid != ::geteuid() && st.st_uid != shared.st_uid)
                return ELIBFOREIGNLINK;
            const QByteArray text = linkText(Held.FolderFd(), part);
            if (text.isEmpty())
                return errno;
            if (text.startsWith('/'))
                Held.ToRoot();
            QList<QByteArray> more = text.split('/');
            more.removeAll(QByteArray());
            std::reverse(more.begin(), more.end());
            parts += more;
            Held.NameFromLink = Held.NameFromLink || name;
            continue;
        }
        if (name) {
            Held.Name = part;
            return 0;
        }
        if (!S_ISDIR(st.st_mode))
            return ENOTDIR;
        error = Held.Enter(part);
        if (error == ENOTDIR || error == ELOOP) {
            // no folder since the status was asked: what is there now is judged again
            if (++hops > kMaxHops)
                return ELOOP;
            parts.append(part);
            continue;
        }
        if (error != 0)
            return error;
    }
    return 0;
}

// Writes Data into the new file File (made here, never through a link) and flushes it; on any
// failure the file is removed again. 0 or an errno.
int writeFresh(const TLibFileAt& File, const QByteArray& Data, int Mode)
{
    TLibFileLayer& layer = LibFileLayer();
    const int fd = layer.Open(File, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode < 0 ? 0666 : Mode);
    if (fd < 0)
        return -fd;
    // the umask takes bits away at creation: the file gets exactly the ones asked for
    int error = Mode < 0 || ::fchmod(fd, mode_t(Mode)) == 0 ? 0 : errno;
    for (qint64 done = 0; !error && done < Data.size();) {
        const qint64 n = layer.Write(fd, Data.constData() + done, Data.size() - done);
        if (n < 0)
            error = int(-n);
        else if (n == 0)
            error = EIO;
        else
            done += n;
    }
    if (!error)
        error = layer.Sync(fd);
    if (::close(fd) != 0 && !error)
        error = errno;
    if (error)
        ::unlinkat(File.Folder, File.Name.constData(), 0);
    return error;
}

// A temporary file beside the held name holding Data: ".<name>.tmp<pid>-<n>". 0 or an errno.
int writeTemporary(const THeldPath& Held, const QByteArray& Data, int Mode, QByteArray& Temporary)
{
    for (int n = 1; n <= 100; ++n) {
        Temporary = '.' + Held.Name + ".tmp" + QByteArray::number(::getpid()) + '-' + QByteArray::number(n);
        const int error = writeFresh(Held.Beside(Temporary), Data, Mode);
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

// The held folder's entries flushed too, so that the new name survives a crash; a failure here
// changes nothing of what was written.
void syncFolder(const THeldPath& Held)
{
    const int fd = ::openat(Held.FolderFd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

int TLibFileLayer::Open(const TLibFileAt& File, int Flags, int Mode)
{
    int fd;
    do {
        fd = ::openat(File.Folder, File.Name.constData(), Flags, mode_t(Mode));
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -errno : fd;
}

qint64 TLibFileLayer::Write(int Fd, const char* Data, qint64 Size)
{
    ssize_t n;
    do {
        n = ::write(Fd, Data, size_t(Size));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : qint64(n);
}

int TLibFileLayer::Sync(int Fd)
{
    return ::fsync(Fd) == 0 ? 0 : errno;
}

TLibFileLayer& LibFileLayer()
{
    return *installedLayer();
}

std::unique_ptr<TLibFileLayer> InstallLibFileLayer(std::unique_ptr<TLibFileLayer> Layer)
{
    std::unique_ptr<TLibFileLayer> previous = std::move(installedLayer());
    installedLayer() = Layer ? std::move(Layer) : std::make_unique<TLibFileLayer>();
    return previous;
}

int LibWriteNewFile(const QString& FileName, const QByteArray& Data, int Mode)
{
    // the folder's links are followed by the rule of every save; the name's own never is
    const QFileInfo info(FileName);
    THeldPath held;
    if (const int error = holdPath(info.path() + QStringLiteral("/."), held))
        return error;
    held.Name = native(info.fileName());
    if (held.Name.isEmpty() || held.Name == "." || held.Name == "..")
        return EEXIST;
    const TLibFileAt target = held.File();
    struct stat st;
    if (::fstatat(target.Folder, target.Name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    QByteArray temporary;
    if (const int error = writeTemporary(held, Data, Mode, temporary))
        return error;
    // put in place only where nothing is, whatever came there meanwhile
    const int folder = held.FolderFd();
    int error = ::renameat2(folder, temporary.constData(), folder, target.Name.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        // a file system without that kind of rename: a second name, then the first one goes
        error = ::linkat(folder, temporary.constData(), folder, target.Name.constData(), 0) == 0 ? 0 : errno;
        if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {
            // nor links (FAT on a memory stick): written once more, straight under its name
            ::unlinkat(folder, temporary.constData(), 0);
            error = writeFresh(target, Data, Mode);
            if (!error)
                syncFolder(held);
            return error;
        }
        ::unlinkat(folder, temporary.constData(), 0);
    } else if (error) {
        ::unlinkat(folder, temporary.constData(), 0);
    }
    if (!error)
        syncFolder(held);
    return error;
}

int LibReplaceFile(const QString& FileName, const QByteArray& Data, int Mode)
{
    THeldPath held;
    const int walked = holdPath(FileName, held);
    if (walked == ENOENT && held.NameFromLink)
        return ELIBDANGLING;
    if (walked)
        return walked;
    const TLibFileAt target = held.File();
    struct stat st;
    if (::fstatat(target.Folder, target.Name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        // (a link there now came after the walk: it is not followed either)
        if (!S_ISREG(st.st_mode))
            return ELIBNOTREGULAR;
        if (Mode == LibUsualMode)
            Mode = int(st.st_mode & 07777);
    } else if (errno != ENOENT) {
        return errno;
    } else if (held.NameFromLink) {
        return ELIBDANGLING;
    }
    QByteArray temporary;
    if (const int error = writeTemporary(held, Data, Mode, temporary))
        return error;
    if (::renameat(target.Folder, temporary.constData(), target.Folder, target.Name.constData()) != 0) {
        const int error = errno;
        ::unlinkat(target.Folder, temporary.constData(), 0);
        return error;
    }
    syncFolder(held);
    return 0;
}

int LibMakePath(const QString& Path)
{
    // each folder missing is made in the one held before it
    THeldPath held;
    return holdPath(Path, held, true);
}

int LibMakePrivateFolder(const QString& Path)
{
    const QFileInfo info(QFileInfo(Path).absoluteFilePath());
    THeldPath held;
    if (const int error = holdPath(info.absolutePath(), held, true))
        return error;
    const QByteArray name = native(info.fileName());
    if (::mkdirat(held.FolderFd(), name.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    // a link or another user's folder is never taken for ours
    const int fd = ::openat(held.FolderFd(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP || errno == ENOTDIR ? ELIBNOTPRIVATE : errno;
    struct stat st;
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (!error && st.st_uid != ::geteuid())
        error = ELIBNOTPRIVATE;
    if (!error && (st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        error = errno;
    ::close(fd);
    return error;
}

int LibReadFile(const QString& FileName, qint64 Limit, QByteArray& Data)
{
    Data.clear();
    // The path is held as a save holds it, and the name opened in the last folder held, never
    // through a link that came there after the walk: that one is walked again, by the rule.
    struct stat st;
    int fd = -ELOOP;
    for (int walk = 0; walk < kWalks && fd == -ELOOP; ++walk) {
        THeldPath held;
        if (const int error = holdPath(FileName, held))
            return error;
        const TLibFileAt file = held.File();
        // a device or a pipe at the name is never opened at all
        if (::fstatat(file.Folder, file.Name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        if (S_ISLNK(st.st_mode))
            continue;
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (!S_ISREG(st.st_mode))
            return ELIBNOTREGULAR;
        // nor waited on when one came there since
        fd = LibFileLayer().Open(file, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
    }
    if (fd < 0)
        return -fd;
    int error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : !S_ISREG(st.st_mode) ? ELIBNOTREGULAR : 0;
    if (!error && st.st_size > Limit)
        error = EFBIG;
    // the size is a hint only: the file may grow or shrink while it is read
    QByteArray data;
    if (!error)
        data.reserve(qsizetype(st.st_size));
    char buffer[65536];
    while (!error) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        else if (n == 0)
            break;
        else if (data.size() + n > Limit)
            error = EFBIG;
        else
            data.append(buffer, n);
    }
    ::close(fd);
    if (!error)
        Data = data;
    return error;
}

QString LibReadErrorText(int Error)
{
    switch (Error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("brak uprawnień do odczytu");
    case ENOENT:
        return QStringLiteral("plik nie istnieje");
    case ENOTDIR:
        return QStringLiteral("folder nie istnieje");
    case EIO:
        return QStringLiteral("błąd odczytu dysku");
    case ELOOP:
        return QStringLiteral("za wiele dowiązań symbolicznych w ścieżce");
    case EISDIR:
    case ELIBNOTREGULAR:
    case ELIBFOREIGNLINK:
        return LibFileErrorText(Error);
    default:
        return QStringLiteral("błąd odczytu (kod błędu systemu %1)").arg(Error);
    }
}

// The same words as the program's saves use: the library links nothing of the program.
QString LibFileErrorText(int Error)
{
    switch (Error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("na dysku brak miejsca");
    case EFBIG:
        return QStringLiteral("plik jest za duży dla tego dysku");
    case EROFS:
        return QStringLiteral("dysk jest tylko do odczytu");
    case EACCES:
    case EPERM:
        return QStringLiteral("brak uprawnień do zapisu");
    case EISDIR:
        return QStringLiteral("to jest folder, a nie plik");
    case EEXIST:
        return QStringLiteral("plik o tej nazwie już istnieje");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("folder nie istnieje");
    case EIO:
        return QStringLiteral("błąd odczytu lub zapisu dysku");
    case ELIBNOTREGULAR:
        return QStringLiteral("to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo");
    case ELIBDANGLING:
        return QStringLiteral("to dowiązanie symboliczne do pliku, którego nie ma");
    case ELIBNOTPRIVATE:
        return QStringLiteral("to nie jest prywatny folder użytkownika");
    case ELIBFOREIGNLINK:
        return QStringLiteral("to dowiązanie symboliczne innego użytkownika we wspólnym folderze, które mogło zostać podstawione");
    default:
        return QStringLiteral("błąd systemu nr %1").arg(Error);
    }
}

}  // namespace formqel
