#include "base/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <functional>
#include <csignal>
#include <cstring>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<TFileLayer>& installedLayer()
{
    static std::unique_ptr<TFileLayer> layer = std::make_unique<TFileLayer>();
    return layer;
}

constexpr int kMaxLinkHops = 16;
// Walks of one name: a link at the name that comes after a walk (not followed by the open) is
// walked again, by the rule of every link; a name that keeps changing into a link is given up.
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

    // The last part of the path, in the last folder held; empty when the path ends at a folder
    // ("/", "a/.."). NameFromLink: it was reached through a link at the name.
    QString Name;
    bool NameFromLink = false;

    int HoldRoot()
    {
        closeFrom(0);
        Name.clear();
        NameFromLink = false;
        const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        m_folders.push_back({fd, QString()});
        return 0;
    }
    // The folders Other holds, held once more: a walk on from them leaves Other as it is.
    int HoldSame(const THeldPath& Other)
    {
        closeFrom(0);
        Name.clear();
        NameFromLink = false;
        for (const THeld& folder : Other.m_folders) {
            const int fd = ::fcntl(folder.Fd, F_DUPFD_CLOEXEC, 0);
            if (fd < 0)
                return errno;
            m_folders.push_back({fd, folder.Path});
        }
        return m_folders.empty() ? EBADF : 0;
    }
    void ToRoot() { closeFrom(1); }
    void Up()
    {
        if (m_folders.size() > 1)
            closeFrom(m_folders.size() - 1);
    }
    // Enters the folder Part (a name Beside) of the last folder, never through a link: ENOTDIR or
    // ELOOP when no folder is there now.
    int Enter(const TFileAt& Part)
    {
        const int fd = ::openat(FolderFd(), Part.Native.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return errno;
        m_folders.push_back({fd, Part.Path});
        return 0;
    }

    int FolderFd() const { return m_folders.back().Fd; }
    QString FolderPath() const { return m_folders.back().Path.isEmpty() ? QStringLiteral("/") : m_folders.back().Path; }
    // Another name in the last folder.
    TFileAt Beside(const QString& Other) const
    {
        return {FolderFd(), m_folders.back().Path + QLatin1Char('/') + Other, QFile::encodeName(Other)};
    }
    TFileAt Folder() const { return {FolderFd(), FolderPath(), QByteArrayLiteral(".")}; }
    TFileAt File() const { return Name.isEmpty() ? Folder() : Beside(Name); }
    QString Path() const { return File().Path; }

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
        QString Path; // "" for the root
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

// Holds the path FileName (see SafeFile.h): part by part as the kernel walks it, every symbolic
// link met followed by the walk itself, a folder's as well as the name's own, so that a save
// replaces the file and keeps the links. The rename would never pass the kernel's guard for
// links in shared folders, so it is applied here to every link met: in a sticky folder that
// everybody may write, only a link of the user or of the folder's owner is followed. The name
// itself is not opened: it may be missing, or anything but a file. With MakeFolders every part
// is a folder, and one that is missing is made. 0, EFOREIGNLINK, ELOOP for too many links,
// ENOENT or ENOTDIR for a folder of the path that is missing or no folder, or an errno.
// walkOn walks the parts Parts (the next one last) so, on from the last folder Held holds.
int walkOn(TFileLayer& Layer, QStringList Parts, THeldPath& Held, bool MakeFolders);

int holdPath(TFileLayer& Layer, const QString& FileName, THeldPath& Held, bool MakeFolders = false)
{
    if (const int error = Held.HoldRoot())
        return error;
    // the parts still to walk, the next one last
    const QString absolute = FileName.startsWith(QLatin1Char('/')) ? FileName : QDir::currentPath() + QLatin1Char('/') + FileName;
    QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    std::reverse(parts.begin(), parts.end());
    return walkOn(Layer, std::move(parts), Held, MakeFolders);
}

int walkOn(TFileLayer& Layer, QStringList Parts, THeldPath& Held, bool MakeFolders)
{
    QStringList& parts = Parts;
    int hops = 0;
    while (!parts.isEmpty()) {
        const QString part = parts.takeLast();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            Held.Up();
            continue;
        }
        const bool name = parts.isEmpty() && !MakeFolders;
        const TFileAt at = Held.Beside(part);
        struct stat st {};
        int error = Layer.Status(at, false, st);
        if (error == ENOENT && MakeFolders) {
            // one that another process makes meanwhile is taken as it is
            error = Layer.MakeFolder(at, 0777);
            if (error == 0 || error == EEXIST)
                error = Layer.Status(at, false, st);
        }
        if (error == ENOENT && name) {
            Held.Name = part;
            return 0;
        }
        if (error != 0)
            return error;
        if (S_ISLNK(st.st_mode)) {
            if (++hops > kMaxLinkHops)
                return ELOOP;
            if (IsRefusedLink(Held.Folder(), st))
                return EFOREIGNLINK;
            const QByteArray text = linkText(Held.FolderFd(), at.Native);
            if (text.isEmpty())
                return errno;
            if (text.startsWith('/'))
                Held.ToRoot();
            QStringList more = QFile::decodeName(text).split(QLatin1Char('/'), Qt::SkipEmptyParts);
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
        error = Held.Enter(at);
        if (error == ENOTDIR || error == ELOOP) {
            // no folder since the status was asked: what is there now is judged again
            if (++hops > kMaxLinkHops)
                return ELOOP;
            parts.append(part);
            continue;
        }
        if (error != 0)
            return error;
    }
    return 0;
}

// One walk of a name, made anew each time a link came at the name after the last one: the whole
// path from the root, or a name walked on from a folder held (by the rule of every link).
using TWalk = std::function<int(THeldPath& Held)>;

TWalk pathWalk(TFileLayer& Layer, const QString& FileName)
{
    return [&Layer, FileName](THeldPath& Held) { return holdPath(Layer, FileName, Held); };
}

TWalk nameWalk(TFileLayer& Layer, const THeldPath& Folder, const QString& Name)
{
    return [&Layer, &Folder, Name](THeldPath& Held) {
        if (const int error = Held.HoldSame(Folder))
            return error;
        return walkOn(Layer, {Name}, Held, false);
    };
}

// Holds the name Walk walks as holdPath does, with the status of the name (not through a link) in
// Status and whether it Exists. A link at the name that came after the walk is walked again.
int holdFile(TFileLayer& Layer, const TWalk& Walk, THeldPath& Held, struct stat& Status, bool& Exists)
{
    for (int walk = 0; walk < kWalks; ++walk) {
        if (const int error = Walk(Held))
            return error;
        const int error = Layer.Status(Held.File(), false, Status);
        Exists = error == 0;
        if (error != 0 && error != ENOENT)
            return error;
        if (!Exists || !S_ISLNK(Status.st_mode))
            return 0;
    }
    return ELOOP;
}

int holdFile(TFileLayer& Layer, const QString& FileName, THeldPath& Held, struct stat& Status, bool& Exists)
{
    return holdFile(Layer, pathWalk(Layer, FileName), Held, Status, Exists);
}

// EISDIR or ENOTREGULAR for a thing at the name that a save never replaces, else 0.
int notAFile(bool Exists, const struct stat& Status)
{
    return !Exists || S_ISREG(Status.st_mode) ? 0 : S_ISDIR(Status.st_mode) ? EISDIR : ENOTREGULAR;
}

// Temporary files of saves of the held name that a killed process left behind:
// ".<name>.tmp<pid>-<n>" beside it, whose pid is no running process. A save still running
// elsewhere keeps its file.
void removeStaleTemporaries(TFileLayer& Layer, const THeldPath& Held)
{
    const int fd = ::openat(Held.FolderFd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* stream = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!stream) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    const QByteArray prefix = '.' + QFile::encodeName(Held.Name) + ".tmp";
    while (const dirent* entry = ::readdir(stream)) {
        const QByteArrayView name(entry->d_name);
        if (!name.startsWith(prefix) || entry->d_type == DT_DIR)
            continue;
        const QByteArrayView rest = name.sliced(prefix.size());
        const qsizetype dash = rest.indexOf('-');
        if (dash <= 0 || dash == rest.size() - 1)
            continue;
        const auto digitsOnly = [](QByteArrayView Text) {
            return std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (!digitsOnly(rest.first(dash)) || !digitsOnly(rest.sliced(dash + 1)))
            continue;
        bool ok = false;
        const qint64 pid = rest.first(dash).toLongLong(&ok);
        if (!ok || pid <= 0 || pid > INT_MAX || pid == ::getpid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        Layer.Remove(Held.Beside(QFile::decodeName(name.toByteArray())));
    }
    ::closedir(stream);
}

} // namespace

TFileAt::TFileAt(const QString& Path) : Folder(AT_FDCWD), Path(Path), Native(QFile::encodeName(Path)) {}

TFileAt::TFileAt(int Folder, const QString& Path, const QByteArray& Native) : Folder(Folder), Path(Path), Native(Native) {}

int TFileLayer::Open(const TFileAt& File, int Flags, int Mode)
{
    int fd;
    do {
        fd = ::openat(File.Folder, File.Native.constData(), Flags | O_CLOEXEC, Mode);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -errno : fd;
}

qint64 TFileLayer::Write(int Fd, const char* Data, qint64 Size)
{
    const ssize_t n = ::write(Fd, Data, static_cast<size_t>(Size));
    return n < 0 ? -errno : n;
}

int TFileLayer::Sync(int Fd)
{
    return ::fsync(Fd) == 0 ? 0 : errno;
}

int TFileLayer::Close(int Fd)
{
    return ::close(Fd) == 0 ? 0 : errno;
}

int TFileLayer::Rename(const TFileAt& From, const TFileAt& To)
{
    return ::renameat(From.Folder, From.Native.constData(), To.Folder, To.Native.constData()) == 0 ? 0 : errno;
}

int TFileLayer::Remove(const TFileAt& File)
{
    return ::unlinkat(File.Folder, File.Native.constData(), 0) == 0 ? 0 : errno;
}

int TFileLayer::MakeFolder(const TFileAt& File, int Mode)
{
    return ::mkdirat(File.Folder, File.Native.constData(), mode_t(Mode)) == 0 ? 0 : errno;
}

int TFileLayer::ReadAll(const TFileAt& File, QByteArray& Data, qint64 Limit, bool FollowLink, struct stat* Opened)
{
    Data.clear();
    struct stat st {};
    const int fd = OpenFileToRead(File, FollowLink, st);
    if (fd < 0)
        return -fd;
    int error = st.st_size > Limit ? EFBIG : 0;
    if (error == 0) {
        // The size is a hint only: the file may grow or shrink while it is read.
        QByteArray data;
        data.reserve(static_cast<qsizetype>(st.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = errno;
                break;
            }
            if (n == 0)
                break;
            if (data.size() + n > Limit) {
                error = EFBIG;
                break;
            }
            data.append(buffer, n);
        }
        if (error == 0)
            Data = data;
    }
    if (error == 0 && Opened)
        *Opened = st;
    Close(fd);
    return error;
}

int TFileLayer::Status(const TFileAt& File, bool FollowLinks, struct stat& Result)
{
    return ::fstatat(File.Folder, File.Native.constData(), &Result, FollowLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

void TFileLayer::Sleep(int Ms)
{
    QThread::msleep(static_cast<unsigned long>(Ms));
}

qint64 TFileLayer::MonotonicMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

TFileLayer& FileLayer()
{
    return *installedLayer();
}

std::unique_ptr<TFileLayer> InstallFileLayer(std::unique_ptr<TFileLayer> Layer)
{
    std::unique_ptr<TFileLayer> previous = std::move(installedLayer());
    installedLayer() = Layer ? std::move(Layer) : std::make_unique<TFileLayer>();
    return previous;
}

namespace {

// Whether a name of the owner Owner lies in a sticky folder everybody may write (Folder) that is
// not the owner's either: another user's, there.
bool foreignInSharedFolder(const TFileAt& Folder, uid_t Owner)
{
    struct stat shared {};
    return Owner != ::geteuid() && FileLayer().Status(Folder, true, shared) == 0
           && (shared.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && Owner != shared.st_uid;
}

} // namespace

bool IsRefusedLink(const TFileAt& Folder, const struct stat& Link)
{
    return S_ISLNK(Link.st_mode) && foreignInSharedFolder(Folder, Link.st_uid);
}

bool IsForeignFolder(const TFileAt& Folder, const struct stat& Entry)
{
    return S_ISDIR(Entry.st_mode) && Entry.st_uid != 0 && foreignInSharedFolder(Folder, Entry.st_uid);
}

namespace {

// OpenFileToRead of File as it is given: a name in a folder held, or a path the kernel walks.
int openToRead(TFileLayer& Layer, const TFileAt& File, bool FollowLink, struct stat& Opened)
{
    // a device or a pipe at the name is never opened at all
    if (const int error = Layer.Status(File, FollowLink, Opened))
        return -error;
    if (S_ISLNK(Opened.st_mode))
        return -ELOOP;
    if (const int error = notAFile(true, Opened))
        return -error;
    // nor waited on when one came there since
    const int fd = Layer.Open(File, O_RDONLY | O_NONBLOCK | (FollowLink ? 0 : O_NOFOLLOW), 0);
    if (fd < 0)
        return fd;
    int error = ::fstat(fd, &Opened) == 0 ? notAFile(true, Opened) : errno;
    if (error == 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1)
            error = errno;
    }
    if (error != 0) {
        Layer.Close(fd);
        return -error;
    }
    return fd;
}

// OpenFileToRead of the name Walk walks: opened in the last folder held, never through a link at
// the name that came after the walk (that one is walked again, by the rule of every link).
int openWalkedToRead(TFileLayer& Layer, const TWalk& Walk, bool FollowLink, struct stat& Opened)
{
    int fd = -ELOOP;
    for (int walk = 0; walk < kWalks && fd == -ELOOP; ++walk) {
        THeldPath held;
        if (const int error = Walk(held))
            return -error;
        if (held.NameFromLink && !FollowLink)
            return -ELOOP;
        fd = openToRead(Layer, held.File(), false, Opened);
    }
    return fd;
}

} // namespace

int OpenFileToRead(const TFileAt& File, bool FollowLink, struct stat& Opened)
{
    TFileLayer& layer = FileLayer();
    if (File.Folder != AT_FDCWD)
        return openToRead(layer, File, FollowLink, Opened);
    // a path is walked and held as a save holds it
    return openWalkedToRead(layer, pathWalk(layer, File.Path), FollowLink, Opened);
}

int TestWriteAccess(const QString& Path)
{
    TFileLayer& layer = FileLayer();
    // the name found as a save finds it, and tested in the folder held
    for (int walk = 0; walk < kWalks; ++walk) {
        THeldPath held;
        struct stat st {};
        bool exists = false;
        if (const int error = holdFile(layer, Path, held, st, exists))
            return error;
        if (!exists)
            return ENOENT;
        // a pipe would block the open, and no save replaces a device or a socket
        if (const int error = notAFile(true, st))
            return error;
        // A file without write bits was protected on purpose: the superuser keeps it too.
        if ((st.st_mode & 0222) == 0)
            return EACCES;
        // Nor is a pipe that came there since waited on (with no reader it fails at once), nor a
        // link followed (it is walked again).
        const int fd = layer.Open(held.File(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW, 0);
        if (fd == -ELOOP)
            continue;
        if (fd < 0)
            return fd == -ENXIO ? ENOTREGULAR : -fd;
        struct stat opened {};
        const int error = ::fstat(fd, &opened) == 0 ? notAFile(true, opened) : errno;
        layer.Close(fd);
        return error;
    }
    return ELOOP;
}

namespace {

// SafeWriteFile of the held name, whose status (not through a link) is Old when it Exists.
int writeHeld(TFileLayer& Layer, const THeldPath& Held, bool Exists, const struct stat& Old, const QByteArray& Data, int Mode)
{
    // Only a regular file is ever replaced: the rename would put a file in place of a
    // folder, a device, a pipe or a socket.
    if (const int error = notAFile(Exists, Old))
        return error;
    // The temporary gets its final permission bits when it is made, never wider ones first.
    const mode_t mode = Mode >= 0 ? mode_t(Mode) & 07777 : Exists ? Old.st_mode & 07777 : 0666;

    static std::atomic<quint32> counter{0};
    const TFileAt target = Held.File();
    const QString prefix = QLatin1Char('.') + Held.Name + QStringLiteral(".tmp%1-").arg(::getpid());
    std::optional<TFileAt> temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp.emplace(Held.Beside(prefix + QString::number(++counter)));
        fd = Layer.Open(*temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, int(mode));
        if (fd < 0 && fd != -EEXIST)
            return -fd;
    }
    if (fd < 0)
        return EEXIST;

    int error = 0;
    // The umask narrowed the bits of a file that is replaced or given its bits: put them back
    // (best effort: a fake descriptor of a test layer fails here).
    if (Mode >= 0 || Exists)
        ::fchmod(fd, mode);

    const char* p = Data.constData();
    qint64 left = Data.size();
    while (left > 0) {
        const qint64 n = Layer.Write(fd, p, left);
        if (n == -EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? static_cast<int>(-n) : EIO;
            break;
        }
        p += n;
        left -= n;
    }
    if (error == 0)
        error = Layer.Sync(fd);
    const int closeError = Layer.Close(fd);
    if (error == 0)
        error = closeError;
    if (error == 0)
        error = Layer.Rename(*temp, target);
    if (error != 0) {
        Layer.Remove(*temp);
        return error;
    }
    // The rename itself reaches the disk only with the folder.
    const int dirFd = Layer.Open(Held.Folder(), O_RDONLY | O_DIRECTORY, 0);
    if (dirFd >= 0) {
        Layer.Sync(dirFd);
        Layer.Close(dirFd);
    }
    removeStaleTemporaries(Layer, Held);
    return 0;
}

} // namespace

int SafeWriteFile(const QString& FileName, const QByteArray& Data, int Mode)
{
    TFileLayer& layer = FileLayer();
    THeldPath held;
    struct stat old {};
    bool exists = false;
    if (const int error = holdFile(layer, FileName, held, old, exists))
        return error;
    return writeHeld(layer, held, exists, old, Data, Mode);
}

int SafeWritePrivateFile(const QString& FileName, const QByteArray& Data)
{
    TFileLayer& layer = FileLayer();
    THeldPath held;
    struct stat old {};
    bool exists = false;
    const int error = holdFile(layer, FileName, held, old, exists);
    // a link to nothing, or to a file in a folder that is missing
    if ((error == 0 && !exists && held.NameFromLink) || (error == ENOENT && held.NameFromLink))
        return EDANGLINGLINK;
    if (error != 0)
        return error;
    return writeHeld(layer, held, exists, old, Data, 0600);
}

bool SaveReplacesFile(const QString& Target, const QString& File)
{
    // the file the save replaces is the one SafeWriteFile holds, not the kernel's reading of
    // Target (a missing folder before ".." is no obstacle there)
    TFileLayer& layer = FileLayer();
    THeldPath held;
    struct stat a {}, b {};
    bool exists = false;
    return holdFile(layer, Target, held, a, exists) == 0 && exists && layer.Status(File, true, b) == 0
           && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

TFileStamp stampOf(const QString& Target, const struct stat& St)
{
    return {Target,
            quint64(St.st_dev),
            quint64(St.st_ino),
            qint64(St.st_size),
            qint64(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec,
            qint64(St.st_ctim.tv_sec) * 1000000000 + St.st_ctim.tv_nsec};
}

// ReadSaveTarget of the name Walk walks, with the path that was read in Target.
int readWalked(TFileLayer& Layer, const TWalk& Walk, QByteArray& Data, qint64 Limit, struct stat& Status, QString& Target)
{
    Data.clear();
    // A link at the name that came after the walk is not followed by the open (ELOOP) but walked
    // again, by the rule of every link.
    int error = ELOOP;
    for (int walk = 0; walk < kWalks && error == ELOOP; ++walk) {
        THeldPath held;
        if (const int walkError = Walk(held))
            return walkError;
        Target = held.Path();
        error = Layer.ReadAll(held.File(), Data, Limit, false, &Status);
    }
    return error;
}

int readSaveTarget(const QString& FileName, QByteArray& Data, qint64 Limit, struct stat& Status, QString& Target)
{
    TFileLayer& layer = FileLayer();
    return readWalked(layer, pathWalk(layer, FileName), Data, Limit, Status, Target);
}

} // namespace

TFileStamp FileStampOf(const QString& FileName)
{
    THeldPath held;
    struct stat st {};
    bool exists = false;
    if (holdFile(FileLayer(), FileName, held, st, exists) != 0 || !exists)
        return {};
    return stampOf(held.Path(), st);
}

TFileStamp ReadStampedFile(const QString& FileName, QByteArray& Data, qint64 Limit)
{
    QString target;
    struct stat st {};
    if (readSaveTarget(FileName, Data, Limit, st, target) != 0)
        return {};
    return stampOf(target, st);
}

int ReadSaveTarget(const QString& FileName, QByteArray& Data, qint64 Limit, struct stat& Status)
{
    QString target;
    return readSaveTarget(FileName, Data, Limit, Status, target);
}

int SafeBackupFile(const QString& FileName, const QString& BackupName, qint64 Limit)
{
    TFileLayer& layer = FileLayer();
    const QFileInfo info(FileName);
    const QString name = info.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return EISDIR;
    // the folder walked once: the file and its copy are both found from it
    THeldPath folder;
    if (const int error = holdPath(layer, info.path() + QStringLiteral("/."), folder))
        return error;
    QByteArray data;
    struct stat st {};
    QString read;
    if (const int error = readWalked(layer, nameWalk(layer, folder, name), data, Limit, st, read))
        return error;
    THeldPath held;
    struct stat old {};
    bool exists = false;
    if (const int error = holdFile(layer, nameWalk(layer, folder, BackupName), held, old, exists))
        return error;
    // the copy is as private as the file it keeps
    return writeHeld(layer, held, exists, old, data, int(st.st_mode & 0777));
}

int SafeMakePath(const QString& Dir)
{
    // each folder missing is made in the one held before it, and one that another process makes
    // meanwhile is taken as it is
    THeldPath held;
    return holdPath(FileLayer(), Dir, held, true);
}

int SafeAppendFile(const QString& FileName, const QByteArray& Data, int Mode)
{
    TFileLayer& layer = FileLayer();
    THeldPath held;
    struct stat old {};
    bool exists = false;
    if (const int error = holdFile(layer, FileName, held, old, exists))
        return error;
    if (const int error = notAFile(exists, old))
        return error;
    // a file made here is made by this open alone; an existing one is never reached through a
    // link that came after the walk
    const TFileAt file = held.File();
    const int fd = layer.Open(file, O_WRONLY | O_APPEND | (exists ? O_NOFOLLOW : O_CREAT | O_EXCL), Mode);
    if (fd < 0)
        return -fd;
    struct stat st {};
    const off_t size = ::fstat(fd, &st) == 0 ? st.st_size : old.st_size;
    int error = 0;
    for (qint64 done = 0; error == 0 && done < Data.size();) {
        const qint64 n = layer.Write(fd, Data.constData() + done, Data.size() - done);
        if (n == -EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? int(-n) : EIO;
        else
            done += n;
    }
    if (error == 0)
        error = layer.Sync(fd);
    // all or nothing: what a failed write left is cut off again
    if (error != 0 && exists)
        (void)::ftruncate(fd, size);
    const int closeError = layer.Close(fd);
    if (error == 0)
        error = closeError;
    if (error != 0 && !exists)
        layer.Remove(file);
    return error;
}

namespace {

// The reasons that read the same for a read and a save; empty for the others.
QString commonErrorText(int Error)
{
    switch (Error) {
    case EISDIR:
        return QStringLiteral("to jest folder, a nie plik");
    case ENOTREGULAR:
        return QStringLiteral("to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo");
    case EDANGLINGLINK:
        return QStringLiteral("to dowiązanie symboliczne do pliku, którego nie ma");
    case EFOREIGNLINK:
        return QStringLiteral("to dowiązanie symboliczne innego użytkownika we wspólnym folderze, "
                              "które mogło zostać podstawione");
    case EFOREIGNFILE:
        return QStringLiteral("plik należy do innego użytkownika");
    case ELOOP:
        return QStringLiteral("za wiele dowiązań symbolicznych w ścieżce");
    case ENAMETOOLONG:
        return QStringLiteral("nazwa pliku jest za długa");
    case ENOTDIR:
        return QStringLiteral("folder nie istnieje");
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
        return QStringLiteral("plik jest używany przez inny program");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("otwarto za wiele plików");
    case ENOMEM:
        return QStringLiteral("brak pamięci");
    default:
        return QString();
    }
}

} // namespace

QString SaveErrorText(int Error)
{
    switch (Error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("na dysku brak miejsca");
    case EROFS:
        return QStringLiteral("dysk jest tylko do odczytu");
    case EACCES:
    case EPERM:
        return QStringLiteral("brak uprawnień do zapisu");
    case EFBIG:
        return QStringLiteral("plik jest za duży dla tego dysku");
    case ENOENT:
        return QStringLiteral("folder nie istnieje");
    case EIO:
        return QStringLiteral("błąd zapisu na dysku");
    default:
        break;
    }
    const QString common = commonErrorText(Error);
    return common.isEmpty() ? QStringLiteral("błąd zapisu (kod błędu systemu %1)").arg(Error) : common;
}

QString ReadErrorText(int Error)
{
    switch (Error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("brak uprawnień do odczytu");
    case ENOENT:
        return QStringLiteral("plik nie istnieje");
    case EFBIG:
        return QStringLiteral("plik jest za duży");
    case EIO:
        return QStringLiteral("błąd odczytu dysku");
    default:
        break;
    }
    const QString common = commonErrorText(Error);
    return common.isEmpty() ? QStringLiteral("błąd odczytu (kod błędu systemu %1)").arg(Error) : common;
}

QString SaveFailureMessage(const QString& FileName, int Error)
{
    QString text = QStringLiteral("Nie można zapisać pliku \"%1\": %2.").arg(FileName, SaveErrorText(Error));
    // a failed save never makes nor changes its target: a regular file there now, which the
    // save would have replaced, was there before (a file reached through a link the save
    // refuses was never the user's to keep)
    THeldPath held;
    struct stat st {};
    bool exists = false;
    if (holdFile(FileLayer(), FileName, held, st, exists) == 0 && exists && S_ISREG(st.st_mode))
        text += QStringLiteral(" Poprzedni plik pozostał bez zmian.");
    return text;
}

bool IsTransientFileError(int Error)
{
    return Error == EAGAIN || Error == EWOULDBLOCK || Error == EBUSY || Error == ETXTBSY
           || Error == EINTR;
}
