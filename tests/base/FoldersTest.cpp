#include "TestSupport.h"

#include "TestFileLayer.h"
#include "base/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
}

TEST(Folders, NormalizeDirName)
{
    EXPECT_EQ(NormalizeDirName(QString()), QString());
    EXPECT_EQ(NormalizeDirName(QStringLiteral("/x/")), QStringLiteral("/x/"));
    EXPECT_EQ(NormalizeDirName(QStringLiteral("/x")), QStringLiteral("/x/"));
    EXPECT_EQ(NormalizeDirName(QStringLiteral("1")), QStringLiteral("1/"));
}

TEST(Folders, EnvironmentAndXdgFolders)
{
    qputenv("TAVO_TEST_DATA_DIR", "/srv/Data");
    EXPECT_EQ(GetEnvFolder(QStringLiteral("tavo_test_data_dir"), QStringLiteral("/d")), QStringLiteral("/srv/Data/"));
    EXPECT_EQ(GetEnvFolder(QStringLiteral("TAVO_UNDEFINED_VARIABLE"), QStringLiteral("/d")), QStringLiteral("/d/"));
    ClearFolderCache();
    EXPECT_EQ(GetAppDataFolder(), TestRootDir() + QStringLiteral("/data/"));
    EXPECT_EQ(GetCommonAppDataFolder(), TestRootDir() + QStringLiteral("/share/"));
    EXPECT_TRUE(GetProgramDir().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(GetPersonalFolder().endsWith(QLatin1Char('/')));
}

TEST(Folders, LongNamesIgnoreLetterCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Deklaracje/Rok 2012"));
    touch(dir.path() + QStringLiteral("/Deklaracje/Rok 2012/Żółw.dat"));
    EXPECT_EQ(GetLongFileName(dir.path() + QStringLiteral("/DEKLARACJE")), QStringLiteral("Deklaracje"));
    EXPECT_EQ(GetLongFileName(dir.path() + QStringLiteral("/nothing")), QString());
    EXPECT_EQ(ExpandLongPath(dir.path() + QStringLiteral("/deklaracje/ROK 2012/żółw.DAT")),
              dir.path() + QStringLiteral("/Deklaracje/Rok 2012/Żółw.dat"));
    EXPECT_EQ(ExpandLongPath(dir.path() + QStringLiteral("/deklaracje/")), dir.path() + QStringLiteral("/Deklaracje/"));
}

TEST(Folders, FindFilesRecursive)
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    touch(d + QStringLiteral("a.dat"));
    touch(d + QStringLiteral(".hidden.dat"));
    touch(d + QStringLiteral("c.txt"));
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    touch(d + QStringLiteral("sub/b.dat"));

    QStringList files;
    FindFilesRecursive(QStringLiteral("*.dat"), dir.path(), &files);
    EXPECT_EQ(files, QStringList({d + QStringLiteral("a.dat"), d + QStringLiteral("sub/b.dat")}));

    QStringList none;
    FindFilesRecursive(QString(), dir.path(), &none);
    FindFilesRecursive(QStringLiteral("*"), dir.path(), nullptr);
    EXPECT_TRUE(none.isEmpty());

    QStringList stopped;
    FindFilesRecursive(QStringLiteral("*.dat"), dir.path(), &stopped, [](const QString&) { return true; });
    EXPECT_LE(stopped.size(), 1);
}

namespace {

// Names relative to Dir, in the order found.
QStringList relative(const QString& Dir, const QStringList& Files)
{
    QStringList out;
    for (const QString& f : Files)
        out << QDir(Dir).relativeFilePath(f);
    return out;
}

} // namespace

// Links to folders are followed, but a folder is walked once: links back to a folder above
// (x -> ., up -> ..) end the search instead of making it endless, and a tree a link opens (a
// whole disk) ends 16 folders below the one searched. The search is stopped after 100 000 names
// (a walk of the loops without end reaches them in a moment).
TEST(Folders, FindFilesRecursiveWalksEachFolderOnceAndNotTooDeep)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/find-XXXXXX"));
    const QString docs = dir.filePath(QStringLiteral("docs")), tree = dir.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(docs + QStringLiteral("/sub")));
    touch(docs + QStringLiteral("/a.dat"));
    touch(docs + QStringLiteral("/sub/b.dat"));
    for (const auto& [link, target] : {std::pair{"x", "."}, {"y", "."}, {"sub/up", ".."}, {"sub/again", "../sub"}})
        ASSERT_TRUE(QFile::link(QString::fromLatin1(target), docs + QLatin1Char('/') + QLatin1String(link)));
    // tree/f.dat, tree/d/f.dat, ... 30 folders deep, reached through the link "dysk"
    QString deep = tree;
    for (int level = 0; level <= 30; ++level, deep += QStringLiteral("/d")) {
        ASSERT_TRUE(QDir().mkpath(deep));
        touch(deep + QStringLiteral("/f.dat"));
    }
    ASSERT_TRUE(QFile::link(tree, docs + QStringLiteral("/dysk")));

    int names = 0;
    QStringList files;
    FindFilesRecursive(QStringLiteral("*.dat"), docs, &files, [&](const QString&) { return ++names > 100000; });
    ASSERT_LE(names, 100000) << "the search did not end; " << files.size() << " files listed";
    files = relative(docs, files);
    // "dysk" is the first folder below; its f.dat files lie in folders 1 to 16 deep
    QStringList expected{QStringLiteral("a.dat"), QStringLiteral("sub/b.dat")};
    QString inTree = QStringLiteral("dysk");
    for (int level = 1; level <= 16; ++level, inTree += QStringLiteral("/d"))
        expected << inTree + QStringLiteral("/f.dat");
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
}

// Another user's link in a shared sticky folder is neither listed nor walked (a folder of
// documents in /tmp would otherwise list the user's private folder, which such a link names),
// as no save follows it; the user's own link is. The owners are the test layer's answers, or
// real when the test may give a link to another user (as root).
TEST(Folders, FindFilesRecursiveFollowsNoLinkASaveRefuses)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/find-XXXXXX"));
    const QString shared = dir.filePath(QStringLiteral("shared")), home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(home + QStringLiteral("/prywatne")));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
    touch(shared + QStringLiteral("/wspolny.dat"));
    touch(home + QStringLiteral("/prywatne/zeznanie.dat"));
    touch(home + QStringLiteral("/sekret.dat"));
    FileLayerGuard layer;
    const uid_t other = ::geteuid() + 4242;
    for (const auto& [link, target] : {std::pair{"obcy", "prywatne"}, {"obcy.dat", "sekret.dat"}}) {
        const QString name = shared + QLatin1Char('/') + QLatin1String(link);
        ASSERT_TRUE(QFile::link(home + QLatin1Char('/') + QLatin1String(target), name));
        layer->owners[name] = other;
        (void)::lchown(QFile::encodeName(name).constData(), other, other);
    }
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/prywatne"), shared + QStringLiteral("/moje")));

    QStringList files;
    FindFilesRecursive(QStringLiteral("*.dat"), shared, &files);
    files = relative(shared, files);
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("moje/zeznanie.dat"), QStringLiteral("wspolny.dat")}));
}

// Another user's own folder in a shared sticky folder is not walked, nor any folder in it: he keeps
// there what he likes (declarations in the user's name, a link to any folder of hers, a folder he
// swaps for such a link at any moment). Nor are they when a link of the user's leads there: a
// folder is judged where it lies. The user's own folders, root's and the shared folder owner's
// are walked; so is another user's folder that no sticky folder everybody may write holds, his
// files lying in the shared folder itself, and his folder when it is the one searched (the user
// chose it). The owners are the test layer's answers, or real when the test may give folders away
// (as root; the links, which the layer would report as his own, only then).
TEST(Folders, FindFilesRecursiveWalksNoOtherUsersFolderInASharedFolder)
{
    for (const bool real : {false, true}) {
        SCOPED_TRACE(real ? "real owners" : "reported owners");
        if (real && ::geteuid() != 0) {
            std::cout << "real owners need the superuser: left out\n";
            continue;
        }
        QTemporaryDir dir(TestRootDir() + QStringLiteral("/find-XXXXXX"));
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        const auto path = [&](const QString& Name) { return root + QLatin1Char('/') + Name; };
        const uid_t me = ::geteuid(), other = me + 4242, folderOwner = me + 4343;
        const struct {
            const char* name;
            mode_t mode;
            uid_t owner;
        } folders[] = {
            {"shared", 01777, folderOwner},
            {"shared/moje", 0755, me},
            {"shared/obcy", 0755, other}, // not walked, nor what it holds
            {"shared/obcy/glebiej", 0755, other},
            {"shared/wlasciciela", 0755, folderOwner},
            {"shared/roota", 0755, 0},
            {"open", 0777, me}, // everybody's, but not sticky
            {"open/jego", 0755, other},
            {"sticky", 01775, me}, // sticky, but not everybody's
            {"sticky/jego", 0755, other},
        };
        std::optional<FileLayerGuard> layer;
        if (!real)
            layer.emplace();
        const auto own = [&](const QString& Path, uid_t Owner) {
            if (real)
                ASSERT_EQ(::lchown(QFile::encodeName(Path).constData(), Owner, Owner), 0);
            else
                (*layer)->owners[Path] = Owner;
        };
        for (const auto& f : folders) {
            const QString name = path(QString::fromLatin1(f.name));
            ASSERT_TRUE(QDir().mkpath(name));
            touch(name + QLatin1Char('/') + QFileInfo(name).fileName() + QStringLiteral(".dat"));
            ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), f.mode), 0);
        }
        touch(path(QStringLiteral("shared/jego.dat")));
        own(path(QStringLiteral("shared/jego.dat")), other);
        for (const auto& f : folders)
            own(path(QString::fromLatin1(f.name)), f.owner);
        if (!real)
            (*layer)->owners[path(QStringLiteral("shared/"))] = folderOwner; // (as the search names it)
        QStringList expected{QStringLiteral("jego.dat"), QStringLiteral("moje/moje.dat"), QStringLiteral("roota/roota.dat"),
                             QStringLiteral("shared.dat"), QStringLiteral("wlasciciela/wlasciciela.dat")};
        if (real) {
            for (const auto& [link, target] : {std::pair{"do-obcego", "shared/obcy"}, {"do-otwartego", "open/jego"},
                                               {"do-lepkiego", "sticky/jego"}, {"do-glebiej", "shared/obcy/glebiej"}})
                ASSERT_TRUE(QFile::link(path(QString::fromLatin1(target)), path(QStringLiteral("shared/") + QLatin1String(link))));
            expected << QStringLiteral("do-otwartego/jego.dat") << QStringLiteral("do-lepkiego/jego.dat");
        }

        QStringList files;
        FindFilesRecursive(QStringLiteral("*.dat"), path(QStringLiteral("shared")), &files);
        files = relative(path(QStringLiteral("shared")), files);
        files.sort();
        expected.sort();
        EXPECT_EQ(files.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());

        files.clear();
        FindFilesRecursive(QStringLiteral("*.dat"), path(QStringLiteral("shared/obcy")), &files);
        files = relative(path(QStringLiteral("shared/obcy")), files);
        files.sort();
        EXPECT_EQ(files.join(QLatin1Char(' ')).toStdString(), "glebiej/glebiej.dat obcy.dat");
    }
}

// Only regular files, and links to them, are listed: a pipe, a link to nothing or a folder of a
// matching name is no declaration (nothing reads it). The search asks the file layer about
// folders and links, never about a file: the folder's listing tells it apart.
TEST(Folders, FindFilesRecursiveListsFilesAndAsksAboutNoFile)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/find-XXXXXX"));
    const QString docs = dir.filePath(QStringLiteral("docs")) + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(docs + QStringLiteral("folder.dat")));
    for (int i = 0; i < 20; ++i)
        touch(docs + QStringLiteral("plik%1.DAT").arg(i));
    touch(docs + QStringLiteral("folder.dat/w.dat"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(docs + QStringLiteral("potok.dat")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(docs + QStringLiteral("plik0.DAT"), docs + QStringLiteral("link.dat")));
    ASSERT_TRUE(QFile::link(docs + QStringLiteral("brak"), docs + QStringLiteral("nic.dat")));
    FileLayerGuard layer;

    QStringList files;
    FindFilesRecursive(QStringLiteral("*.dat"), docs, &files);
    files = relative(docs, files);
    files.sort();
    QStringList expected{QStringLiteral("folder.dat/w.dat"), QStringLiteral("link.dat")};
    for (int i = 0; i < 20; ++i)
        expected << QStringLiteral("plik%1.DAT").arg(i);
    expected.sort();
    EXPECT_EQ(files, expected);
    for (const QString& asked : layer->statusAsked)
        EXPECT_TRUE(!QFileInfo(asked).isFile() || QFileInfo(asked).isSymLink()) << asked.toStdString();
    EXPECT_EQ(std::count(layer->statusAsked.cbegin(), layer->statusAsked.cend(), docs + QStringLiteral("folder.dat")), 1);
}

// The kernel's own file systems are never entered, whatever link leads there: a documents
// folder holding links to /proc and /sys lists and visits nothing below them (the walk of /proc
// alone is long, and never ends while processes come and go). Told by the file system's type:
// a link to a folder of a disk is walked as before.
TEST(Folders, FindFilesRecursiveEntersNoFileSystemOfTheKernel)
{
    if (!QFileInfo(QStringLiteral("/proc/self/status")).isFile() || !QFileInfo(QStringLiteral("/sys/kernel")).isDir())
        GTEST_SKIP() << "no /proc or /sys here";
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/find-XXXXXX"));
    const QString docs = dir.filePath(QStringLiteral("docs")), disk = dir.filePath(QStringLiteral("dysk"));
    ASSERT_TRUE(QDir().mkpath(docs) && QDir().mkpath(disk + QStringLiteral("/rok")));
    touch(disk + QStringLiteral("/rok/z.dat"));
    for (const auto& [link, target] : {std::pair{"proc", "/proc"}, {"sys", "/sys"}, {"procesy", "/proc/self"}})
        ASSERT_TRUE(QFile::link(QString::fromLatin1(target), docs + QLatin1Char('/') + QLatin1String(link)));
    ASSERT_TRUE(QFile::link(disk, docs + QStringLiteral("/dysk")));

    QStringList visited, files;
    // (stopped at the first name below them, for a search that would enter them)
    FindFilesRecursive(QStringLiteral("*"), docs, &files, [&](const QString& Name) {
        visited << QDir(docs).relativeFilePath(Name);
        return visited.last().count(QLatin1Char('/')) > 0 && !visited.last().startsWith(QStringLiteral("dysk/"));
    });
    visited.sort();
    EXPECT_EQ(visited, (QStringList{QStringLiteral("dysk"), QStringLiteral("dysk/rok"), QStringLiteral("dysk/rok/z.dat"),
                                    QStringLiteral("proc"), QStringLiteral("procesy"), QStringLiteral("sys")}));
    EXPECT_EQ(relative(docs, files), QStringList{QStringLiteral("dysk/rok/z.dat")});
}
