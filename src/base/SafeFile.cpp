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
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<TFileLayer>& installedLayer()
{
    static std::unique_ptr<TFileLayer> layer = std::make_unique<TFileLayer>();
    return layer;
}

QByteArray nativePath(const QString& Path)
{
    return QFile::encodeName(Path);
}

constexpr int kMaxLinkHops = 16;

// The text of the symbolic link Path, as it stands; empty with errno set when it cannot be read.
QByteArray linkText(const QString& Path)
{
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(nativePath(Path).constData(), text.data(), size_t(text.size()));
    if (n <= 0 || n >= text.size()) {
        if (n >= 0)
            errno = n == 0 ? ENOENT : ENAMETOOLONG;
        return {};
    }
    text.truncate(n);
    return text;
}

// The file a save of FileName replaces: the path is walked part by part as the kernel walks it
// and every symbolic link met is followed, a folder's as well as the name's own, so that the
// rename replaces the file and keeps the links. The rename would never pass the kernel's guard
// for links in shared folders, so it is applied here to every link met: in a sticky folder that
// everybody may write, only a link of the user or of the folder's owner is followed. The rest
// of a path whose part is missing stays as written (the open that follows says why).
// 0, EFOREIGNLINK, or ELOOP for too many links.
int resolveTarget(TFileLayer& Layer, const QString& FileName, QString& Target)
{
    // the parts still to walk, the next one last; "walked" holds no link ("" is the root)
    // (as written: a lexical ".." would pass over a link that the kernel follows first)
    const QString absolute = FileName.startsWith(QLatin1Char('/')) ? FileName : QDir::currentPath() + QLatin1Char('/') + FileName;
    QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    std::reverse(parts.begin(), parts.end());
    QString walked;
    int hops = 0;
    while (!parts.isEmpty()) {
        const QString part = parts.takeLast();
        if (part == QLatin1String("."))
            continue;
        struct stat st {};
        const QString folder = walked.isEmpty() ? QStringLiteral("/") : walked;
        if (part == QLatin1String("..") && Layer.Status(folder, false, st) == 0 && S_ISDIR(st.st_mode)) {
            walked.truncate(std::max<qsizetype>(walked.lastIndexOf(QLatin1Char('/')), 0));
            continue;
        }
        const QString path = walked + QLatin1Char('/') + part;
        if (part == QLatin1String("..") || Layer.Status(path, false, st) != 0) {
            // nothing to follow below a name that is missing or no folder
            parts.append(part);
            std::reverse(parts.begin(), parts.end());
            walked += QLatin1Char('/') + parts.join(QLatin1Char('/'));
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            walked = path;
            continue;
        }
        if (++hops > kMaxLinkHops)
            return ELOOP;
        if (IsRefusedLink(folder, st))
            return EFOREIGNLINK;
        const QByteArray text = linkText(path);
        if (text.isEmpty())
            return errno;
        if (text.startsWith('/'))
            walked.clear();
        QStringList more = QFile::decodeName(text).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        std::reverse(more.begin(), more.end());
        parts += more;
    }
    Target = walked.isEmpty() ? QStringLiteral("/") : walked;
    return 0;
}

// EISDIR or ENOTREGULAR for a thing at the name that a save never replaces, else 0.
int notAFile(bool Exists, const struct stat& Status)
{
    return !Exists || S_ISREG(Status.st_mode) ? 0 : S_ISDIR(Status.st_mode) ? EISDIR : ENOTREGULAR;
}

// Temporary files of saves of Target that a killed process left behind: ".<name>.tmp<pid>-<n>"
// beside it, whose pid is no running process. A save still running elsewhere keeps its file.
void removeStaleTemporaries(TFileLayer& Layer, const QString& Dir, const QString& Name)
{
    const QString prefix = QLatin1Char('.') + Name + QStringLiteral(".tmp");
    const QStringList entries = QDir(Dir).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        const QString rest = entry.mid(prefix.size());
        const qsizetype dash = rest.indexOf(QLatin1Char('-'));
        if (dash <= 0 || dash == rest.size() - 1)
            continue;
        const auto digitsOnly = [](QStringView Text) {
            return std::all_of(Text.begin(), Text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        };
        if (!digitsOnly(QStringView(rest).left(dash)) || !digitsOnly(QStringView(rest).mid(dash + 1)))
            continue;
        bool ok = false;
        const qint64 pid = QStringView(rest).left(dash).toLongLong(&ok);
        if (!ok || pid <= 0 || pid > INT_MAX || pid == ::getpid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        Layer.Remove(Dir + QLatin1Char('/') + entry);
    }
}

} // namespace

int TFileLayer::Open(const QString& Path, int Flags, int Mode)
{
    int fd;
    do {
        fd = ::open(nativePath(Path).constData(), Flags | O_CLOEXEC, Mode);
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

int TFileLayer::Rename(const QString& From, const QString& To)
{
    return ::rename(nativePath(From).constData(), nativePath(To).constData()) == 0 ? 0 : errno;
}

int TFileLayer::Remove(const QString& Path)
{
    return ::unlink(nativePath(Path).constData()) == 0 ? 0 : errno;
}

int TFileLayer::MakeFolder(const QString& Path, int Mode)
{
    return ::mkdir(nativePath(Path).constData(), mode_t(Mode)) == 0 ? 0 : errno;
}

int TFileLayer::ReadAll(const QString& Path, QByteArray& Data, qint64 Limit, bool FollowLink, struct stat* Opened)
{
    Data.clear();
    struct stat st {};
    const int fd = OpenFileToRead(Path, FollowLink, st);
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

int TFileLayer::Status(const QString& Path, bool FollowLinks, struct stat& Result)
{
    const QByteArray path = nativePath(Path);
    return (FollowLinks ? ::stat(path.constData(), &Result) : ::lstat(path.constData(), &Result)) == 0 ? 0 : errno;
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

bool IsRefusedLink(const QString& Folder, const struct stat& Link)
{
    struct stat shared {};
    return S_ISLNK(Link.st_mode) && FileLayer().Status(Folder, true, shared) == 0
           && (shared.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && Link.st_uid != ::geteuid()
           && Link.st_uid != shared.st_uid;
}

int OpenFileToRead(const QString& Path, bool FollowLink, struct stat& Opened)
{
    TFileLayer& layer = FileLayer();
    // a device or a pipe at the name is never opened at all
    if (const int error = layer.Status(Path, FollowLink, Opened))
        return -error;
    if (S_ISLNK(Opened.st_mode))
        return -ELOOP;
    if (const int error = notAFile(true, Opened))
        return -error;
    // nor waited on when one came there since
    const int fd = layer.Open(Path, O_RDONLY | O_NONBLOCK | (FollowLink ? 0 : O_NOFOLLOW), 0);
    if (fd < 0)
        return fd;
    int error = ::fstat(fd, &Opened) == 0 ? notAFile(true, Opened) : errno;
    if (error == 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1)
            error = errno;
    }
    if (error != 0) {
        layer.Close(fd);
        return -error;
    }
    return fd;
}

int TestWriteAccess(const QString& Path)
{
    // A file without write bits was protected on purpose: the superuser keeps it too.
    struct stat st {};
    if (::stat(nativePath(Path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        // a pipe would block the open, and no save replaces a device or a socket
        if (!S_ISREG(st.st_mode))
            return ENOTREGULAR;
        if ((st.st_mode & 0222) == 0)
            return EACCES;
    }
    TFileLayer& layer = FileLayer();
    const int fd = layer.Open(Path, O_WRONLY, 0);
    if (fd < 0)
        return -fd;
    layer.Close(fd);
    return 0;
}

int SafeWriteFile(const QString& FileName, const QByteArray& Data, int Mode)
{
    TFileLayer& layer = FileLayer();
    QString target;
    if (const int error = resolveTarget(layer, FileName, target))
        return error;
    const QFileInfo info(target);
    // Only a regular file is ever replaced: the rename would put a file in place of a
    // folder, a device, a pipe or a socket.
    struct stat old {};
    const bool exists = layer.Status(target, true, old) == 0;
    if (const int error = notAFile(exists, old))
        return error;
    const QString dir = info.absolutePath();
    // The temporary gets its final permission bits when it is made, never wider ones first.
    const mode_t mode = Mode >= 0 ? mode_t(Mode) & 07777 : exists ? old.st_mode & 07777 : 0666;

    static std::atomic<quint32> counter{0};
    QString temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir + QStringLiteral("/.") + info.fileName()
               + QStringLiteral(".tmp%1-%2").arg(::getpid()).arg(++counter);
        fd = layer.Open(temp, O_WRONLY | O_CREAT | O_EXCL, int(mode));
        if (fd < 0 && fd != -EEXIST)
            return -fd;
    }
    if (fd < 0)
        return EEXIST;

    int error = 0;
    // The umask narrowed the bits of a file that is replaced or given its bits: put them back
    // (best effort: a fake descriptor of a test layer fails here).
    if (Mode >= 0 || exists)
        ::fchmod(fd, mode);

    const char* p = Data.constData();
    qint64 left = Data.size();
    while (left > 0) {
        const qint64 n = layer.Write(fd, p, left);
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
        error = layer.Sync(fd);
    const int closeError = layer.Close(fd);
    if (error == 0)
        error = closeError;
    if (error == 0)
        error = layer.Rename(temp, target);
    if (error != 0) {
        layer.Remove(temp);
        return error;
    }
    // The rename itself reaches the disk only with the folder.
    const int dirFd = layer.Open(dir, O_RDONLY | O_DIRECTORY, 0);
    if (dirFd >= 0) {
        layer.Sync(dirFd);
        layer.Close(dirFd);
    }
    removeStaleTemporaries(layer, dir, info.fileName());
    return 0;
}

int SafeWritePrivateFile(const QString& FileName, const QByteArray& Data)
{
    TFileLayer& layer = FileLayer();
    QString target;
    if (const int error = resolveTarget(layer, FileName, target))
        return error;
    struct stat st {};
    if (layer.Status(target, false, st) == ENOENT && layer.Status(FileName, false, st) == 0 && S_ISLNK(st.st_mode))
        return EDANGLINGLINK;
    return SafeWriteFile(FileName, Data, 0600);
}

bool SaveReplacesFile(const QString& Target, const QString& File)
{
    // the path the save replaces is the one SafeWriteFile resolves, not the kernel's reading
    // of Target (a missing folder before ".." is no obstacle there)
    TFileLayer& layer = FileLayer();
    QString target;
    struct stat a {}, b {};
    return resolveTarget(layer, Target, target) == 0 && layer.Status(target, true, a) == 0
           && layer.Status(File, true, b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

// ReadSaveTarget, with the path that was read in Target.
int readSaveTarget(const QString& FileName, QByteArray& Data, qint64 Limit, struct stat& Status, QString& Target)
{
    Data.clear();
    TFileLayer& layer = FileLayer();
    // The walk and the open are two steps: a link at the name that came between them is not
    // followed by the open (ELOOP) but walked again, by the rule of every link. A name that keeps
    // changing into a link is given up.
    constexpr int kWalks = 3;
    int error = ELOOP;
    for (int walk = 0; walk < kWalks && error == ELOOP; ++walk) {
        if (const int walkError = resolveTarget(layer, FileName, Target))
            return walkError;
        error = layer.ReadAll(Target, Data, Limit, false, &Status);
    }
    return error;
}

} // namespace

TFileStamp FileStampOf(const QString& FileName)
{
    TFileLayer& layer = FileLayer();
    QString target;
    struct stat st {};
    if (resolveTarget(layer, FileName, target) != 0 || layer.Status(target, true, st) != 0)
        return {};
    return stampOf(target, st);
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

int SafeMakePath(const QString& Dir)
{
    TFileLayer& layer = FileLayer();
    QString target;
    if (const int error = resolveTarget(layer, Dir, target))
        return error;
    // the walked part holds no link; each missing folder after it is made here, and one that
    // another process makes meanwhile is taken as it is
    const QStringList parts = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        struct stat st {};
        if (layer.Status(path, false, st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return ENOTDIR;
            continue;
        }
        if (const int error = layer.MakeFolder(path, 0777); error != 0 && error != EEXIST)
            return error;
        if (layer.Status(path, false, st) != 0 || !S_ISDIR(st.st_mode))
            return ENOTDIR;
    }
    return 0;
}

int SafeAppendFile(const QString& FileName, const QByteArray& Data, int Mode)
{
    TFileLayer& layer = FileLayer();
    QString target;
    if (const int error = resolveTarget(layer, FileName, target))
        return error;
    struct stat old {};
    const bool exists = layer.Status(target, false, old) == 0;
    if (const int error = notAFile(exists, old))
        return error;
    // a file made here is made by this open alone; an existing one is never reached through a
    // link that came after the walk
    const int fd = layer.Open(target, O_WRONLY | O_APPEND | (exists ? O_NOFOLLOW : O_CREAT | O_EXCL), Mode);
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
        layer.Remove(target);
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
    TFileLayer& layer = FileLayer();
    QString target;
    struct stat st {};
    if (resolveTarget(layer, FileName, target) == 0 && layer.Status(target, true, st) == 0 && S_ISREG(st.st_mode))
        text += QStringLiteral(" Poprzedni plik pozostał bez zmian.");
    return text;
}

bool IsTransientFileError(int Error)
{
    return Error == EAGAIN || Error == EWOULDBLOCK || Error == EBUSY || Error == ETXTBSY
           || Error == EINTR;
}
