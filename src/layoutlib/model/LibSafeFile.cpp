#include "layoutlib/model/LibSafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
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

// The text of the symbolic link Path, as it stands; empty with errno set when it cannot be read.
QByteArray linkText(const QByteArray& Path)
{
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(Path.constData(), text.data(), size_t(text.size()));
    if (n <= 0 || n >= text.size()) {
        if (n >= 0)
            errno = n == 0 ? ENOENT : ENAMETOOLONG;
        return {};
    }
    text.truncate(n);
    return text;
}

// Walks the path Target part by part, as the kernel walks it, following every symbolic link met
// (a folder's as well as the name's own) to the name it ends at: no part of the result is a
// link. In a folder that everybody may write to and that keeps the sticky bit (/tmp), a link is
// followed only when the user or the folder's owner made it: another user may have planted it
// there to turn the save into a write over one of the user's own files or into one of the
// user's own folders (the kernel's rule for such folders, which a rename of our own would never
// meet). The rest of a path whose part is missing stays as written. 0 or an errno.
int followOwnLinks(QString& Target)
{
    constexpr int kMaxHops = 16;
    // the parts still to walk, the next one last; "walked" holds no link ("" is the root)
    // (as written: a lexical ".." would pass over a link that the kernel follows first)
    const QString absolute = Target.startsWith(QLatin1Char('/')) ? Target : QDir::currentPath() + QLatin1Char('/') + Target;
    QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    std::reverse(parts.begin(), parts.end());
    QString walked;
    int hops = 0;
    while (!parts.isEmpty()) {
        const QString part = parts.takeLast();
        if (part == QLatin1String("."))
            continue;
        struct stat st;
        const QString folder = walked.isEmpty() ? QStringLiteral("/") : walked;
        if (part == QLatin1String("..") && ::lstat(native(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            walked.truncate(std::max<qsizetype>(walked.lastIndexOf(QLatin1Char('/')), 0));
            continue;
        }
        const QString path = walked + QLatin1Char('/') + part;
        if (part == QLatin1String("..") || ::lstat(native(path).constData(), &st) != 0) {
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
        if (++hops > kMaxHops)
            return ELOOP;
        struct stat shared;
        if (::stat(native(folder).constData(), &shared) == 0
            && (shared.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && st.st_uid != ::geteuid()
            && st.st_uid != shared.st_uid)
            return ELIBFOREIGNLINK;
        const QByteArray text = linkText(native(path));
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
    // the folder's links are followed by the rule of every save; the name's own never is
    const QFileInfo info(FileName);
    QString folder = info.path();
    if (const int error = followOwnLinks(folder))
        return error;
    const QString name = QDir(folder).filePath(info.fileName());
    const QByteArray target = native(name);
    struct stat st;
    if (::lstat(target.constData(), &st) == 0)
        return EEXIST;
    QByteArray temporary;
    if (const int error = writeTemporary(name, Data, Mode, temporary))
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

int LibReplaceFile(const QString& FileName, const QByteArray& Data, int Mode)
{
    QString target = FileName;
    if (const int error = followOwnLinks(target))
        return error;
    struct stat st;
    if (::lstat(native(target).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        // (a link there now came after the walk: it is not followed either)
        if (!S_ISREG(st.st_mode))
            return ELIBNOTREGULAR;
        if (Mode == LibUsualMode)
            Mode = int(st.st_mode & 07777);
    } else if (errno != ENOENT) {
        return errno;
    } else if (::lstat(native(FileName).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        return ELIBDANGLING;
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

int LibMakePath(const QString& Path)
{
    QString target = Path;
    if (const int error = followOwnLinks(target))
        return error;
    // the walked part holds no link; each missing folder after it is made here, and one that
    // another process makes meanwhile is taken as it is
    QString path;
    for (const QString& part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QByteArray name = native(path);
        struct stat st;
        if (::lstat(name.constData(), &st) != 0 && ::mkdir(name.constData(), 0777) != 0 && errno != EEXIST)
            return errno;
        if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return ENOTDIR;
    }
    return 0;
}

int LibMakePrivateFolder(const QString& Path)
{
    const QString folder = QFileInfo(Path).absoluteFilePath();
    if (const int error = LibMakePath(QFileInfo(folder).absolutePath()))
        return error;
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
