#include "layoutlib/model/LibSafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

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

// Writes Data into the new file Path (made here, never through a link) and flushes it; on any
// failure the file is removed again. 0 or an errno.
int writeFresh(const QByteArray& Path, const QByteArray& Data, int Mode)
{
    TLibFileLayer& layer = LibFileLayer();
    const int fd = layer.Open(Path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode < 0 ? 0666 : Mode);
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
        ::unlink(Path.constData());
    return error;
}

// A temporary file beside Target holding Data: ".<name>.tmp<pid>-<n>". 0 or an errno.
int writeTemporary(const QString& Target, const QByteArray& Data, int Mode, QByteArray& Temporary)
{
    const QFileInfo info(Target);
    for (int n = 1; n <= 100; ++n) {
        Temporary = native(info.absolutePath() + QLatin1String("/.") + info.fileName() +
                           QStringLiteral(".tmp%1-%2").arg(::getpid()).arg(n));
        const int error = writeFresh(Temporary, Data, Mode);
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

// The folder's entries flushed too, so that the new name survives a crash; a failure here
// changes nothing of what was written.
void syncFolderOf(const QByteArray& Path)
{
    const QByteArray folder = native(QFileInfo(QFile::decodeName(Path)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

int TLibFileLayer::Open(const QByteArray& Path, int Flags, int Mode)
{
    int fd;
    do {
        fd = ::open(Path.constData(), Flags, mode_t(Mode));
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
    const QByteArray target = native(QFileInfo(FileName).absoluteFilePath());
    struct stat st;
    if (::lstat(target.constData(), &st) == 0)
        return EEXIST;
    QByteArray temporary;
    if (const int error = writeTemporary(FileName, Data, Mode, temporary))
        return error;
    // put in place only where nothing is, whatever came there meanwhile
    int error = ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        // a file system without that kind of rename: a second name, then the first one goes
        error = ::link(temporary.constData(), target.constData()) == 0 ? 0 : errno;
        if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {
            // nor links (FAT on a memory stick): written once more, straight under its name
            ::unlink(temporary.constData());
            return writeFresh(target, Data, Mode);
        }
        ::unlink(temporary.constData());
    } else if (error) {
        ::unlink(temporary.constData());
    }
    if (!error)
        syncFolderOf(target);
    return error;
}

// Follows the chain of links at Target, hop by hop, to the name it ends at. In a folder that
// everybody may write to and that keeps the sticky bit (/tmp), a link is followed only when
// the user or the folder's owner made it: another user may have planted it there to turn the
// save into a write over one of the user's own files (the kernel's rule for such folders,
// which a rename of our own would never meet). 0 or an errno.
static int followOwnLinks(QString& Target)
{
    constexpr int kMaxHops = 16;
    for (int hops = 0;; ++hops) {
        struct stat link;
        if (::lstat(native(Target).constData(), &link) != 0 || !S_ISLNK(link.st_mode))
            return 0;
        if (hops == kMaxHops)
            return ELOOP;
        const QFileInfo info(Target);
        struct stat folder;
        if (::stat(native(info.absolutePath()).constData(), &folder) == 0
            && (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && link.st_uid != ::geteuid()
            && link.st_uid != folder.st_uid)
            return ELIBFOREIGNLINK;
        Target = info.symLinkTarget();
    }
}

int LibReplaceFile(const QString& FileName, const QByteArray& Data, int Mode)
{
    QString target = QFileInfo(FileName).absoluteFilePath();
    struct stat st;
    if (::lstat(native(target).constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            if (const int error = followOwnLinks(target))
                return error;
            if (::stat(native(target).constData(), &st) != 0)
                return errno == ENOENT ? ELIBDANGLING : errno;
        }
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (!S_ISREG(st.st_mode))
            return ELIBNOTREGULAR;
        if (Mode == LibUsualMode)
            Mode = int(st.st_mode & 07777);
    } else if (errno != ENOENT) {
        return errno;
    }
    QByteArray temporary;
    if (const int error = writeTemporary(target, Data, Mode, temporary))
        return error;
    if (::rename(temporary.constData(), native(target).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return error;
    }
    syncFolderOf(native(target));
    return 0;
}

int LibMakePrivateFolder(const QString& Path)
{
    const QString folder = QFileInfo(Path).absoluteFilePath();
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent))
        return QFileInfo(parent).exists() ? ENOTDIR : EACCES;
    const QByteArray name = native(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return errno;
    // a link or another user's folder is never taken for ours
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return ELIBNOTPRIVATE;
    if ((st.st_mode & 07777) != 0700 && ::chmod(name.constData(), 0700) != 0)
        return errno;
    return 0;
}

// The same words as the program's saves use: the library links nothing of the program.
QString LibFileErrorText(int Error)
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
