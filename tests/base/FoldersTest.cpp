#include "TestSupport.h"

#include "base/Folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
