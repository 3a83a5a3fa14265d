// The taxpayer index meets three kinds of outside input: declaration files of the documents
// folder (read into the index after a save and by the rebuild), the index file itself (read by
// the saved-files chooser) and the names the rebuild's search meets in the folder (any bytes
// but "/" and NUL). None may crash, and nothing may be written outside the folder being indexed.

#include "base/Folders.h"
#include "base/QelIni.h"
#include "declarations/TaxpayerIndex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size())
        abort();
}

// Removes the folder Path and all it holds by the bytes of their names, which a name that is no
// text of the locale keeps (the file classes would spell it otherwise and miss it).
void removeTree(const QByteArray& Path)
{
    if (DIR* dir = ::opendir(Path.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray path = Path + '/' + name;
            struct stat st {};
            if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                removeTree(path);
            else
                ::unlink(path.constData());
        }
        ::closedir(dir);
    }
    ::rmdir(Path.constData());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/fuzz-index-XXXXXX"));
    const QString folder = root.path() + QStringLiteral("/docs/");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("sub"));
    FreeIniCache(); // every round reads its own bytes

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString key = IndexKeyOfYear(2012);

    // As a declaration file saved into a subfolder.
    const QString file = folder + QStringLiteral("sub/a=b.TAVO2012NG");
    writeFile(file, bytes);
    UpdateIndexForFile(folder, file, key);
    for (const QString& line : ReadIndexTaxpayers(folder, key).Lines)
        for (const QString& entry : ReadIndexFiles(folder, key, line.section(QLatin1Char('='), 0, 0)))
            if (IndexShownText(entry.section(QLatin1Char('='), 0, 0)) != QStringLiteral("sub/a=b.TAVO2012NG"))
                abort();
    RemoveFileFromIndex(folder, file, 2012);
    FreeIniCache();

    // As the index the chooser loads, then changed by a save.
    writeFile(IndexFileName(folder, key), bytes);
    const TIndexTaxpayers taxpayers = ReadIndexTaxpayers(folder, key);
    for (const QString& line : taxpayers.Lines) {
        IndexLineMatches(line, QStringLiteral("A"));
        IndexLineDisplay(line);
        for (const QString& entry : ReadIndexFiles(folder, key, line.section(QLatin1Char('='), 0, 0)))
            IndexLineDisplay(entry);
    }
    writeFile(file, QByteArray());
    UpdateIndexForFile(folder, file, key);
    FreeIniCache();

    // As the names of files and folders the rebuild's search meets, beside a link back to the
    // folder: every file listed lies in the folder and bears the extension.
    const QByteArray names = QFile::encodeName(folder) + "nazwy";
    ::mkdir(names.constData(), 0700);
    ::symlink("..", (names + "/petla").constData());
    int made = 0;
    for (QByteArray name : bytes.split('/')) {
        name.replace('\0', '_');
        if (name.isEmpty() || name == "." || name == ".." || name.size() > 255 || ++made > 16)
            continue;
        const QByteArray path = names + '/' + name;
        if (made % 2 == 0)
            ::mkdir(path.constData(), 0700);
        else if (const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL, 0600); fd >= 0)
            ::close(fd);
    }
    QStringList found;
    FindFilesRecursive(QStringLiteral("*.TAVO2012NG"), folder, &found);
    for (const QString& f : found)
        if (!f.startsWith(folder) || !f.endsWith(QStringLiteral(".TAVO2012NG"), Qt::CaseInsensitive))
            abort();
    RebuildIndex(folder, 2012, true);
    removeTree(names);
    FreeIniCache();

    // Nothing but the index and the saved file may exist.
    const QStringList left = QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (left != QStringList{QStringLiteral("docs")})
        abort();
    return 0;
}
