#include "base/SafeFile.h"

#include "TestFileLayer.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>

#include <unistd.h>

namespace {

QByteArray contents(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(SafeFile, ReplacesKeepingModeAndLinks)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/safe-XXXXXX"));
    const QString file = dir.path() + QStringLiteral("/a.txt");
    ASSERT_EQ(SafeWriteFile(file, "one"), 0);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const QString link = dir.path() + QStringLiteral("/link.txt");
    ASSERT_TRUE(QFile::link(file, link));

    ASSERT_EQ(SafeWriteFile(link, "two"), 0);
    EXPECT_EQ(contents(file), QByteArray("two"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFile::permissions(file) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(SafeWriteFile(dir.path(), "x"), EISDIR);
    EXPECT_EQ(SafeWriteFile(dir.path() + QStringLiteral("/no/such/dir/f"), "x"), ENOENT);
}

TEST(SafeFile, EveryFailingStepLeavesTheOldFile)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/safe-XXXXXX"));
    const QString file = dir.path() + QStringLiteral("/a.txt");
    ASSERT_EQ(SafeWriteFile(file, "old"), 0);

    struct FailingSteps : TestFileLayer {
        int syncError = 0, renameError = 0;
        int Sync(int Fd) override { return syncError ? syncError : TestFileLayer::Sync(Fd); }
        int Rename(const QString& From, const QString& To) override
        {
            return renameError ? renameError : TestFileLayer::Rename(From, To);
        }
    };
    auto owned = std::make_unique<FailingSteps>();
    FailingSteps* layer = owned.get();
    auto previous = InstallFileLayer(std::move(owned));
    layer->writeBudget = 2;
    EXPECT_EQ(SafeWriteFile(file, "new text"), ENOSPC);
    layer->writeBudget = -1;
    layer->syncError = EIO;
    EXPECT_EQ(SafeWriteFile(file, "new text"), EIO);
    layer->syncError = 0;
    layer->renameError = EXDEV;
    EXPECT_EQ(SafeWriteFile(file, "new text"), EXDEV);
    InstallFileLayer(std::move(previous));

    EXPECT_EQ(contents(file), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("a.txt")}));
    EXPECT_TRUE(IsTransientFileError(EBUSY));
    EXPECT_FALSE(IsTransientFileError(EACCES));
    EXPECT_FALSE(IsTransientFileError(ENOENT));
}

TEST(SafeFile, ASaveRemovesOnlyTheTemporariesOfDeadSavesOfItsTarget)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/safe-XXXXXX"));
    const QString dead = QString::number(INT_MAX - 1); // no process has this number
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QStringList left{".a.txt.tmp" + dead + "-1", ".a.txt.tmp" + dead + "-22"};
    const QStringList kept{".a.txt.tmp" + self + "-7", ".a.txt.tmp1-3", ".a.txt.tmpx-1", ".a.txt.tmp" + dead,
                           ".b.txt.tmp" + dead + "-1", "a.txt.tmp" + dead + "-1"};
    for (const QString& name : left + kept) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(SafeWriteFile(dir.filePath("a.txt"), "new"), 0);
    QStringList expected = kept;
    expected << "a.txt";
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

TEST(SafeFile, AFileWithoutWriteBitsIsReadOnlyForEveryone)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/safe-XXXXXX"));
    const QString file = dir.filePath("a.txt");
    ASSERT_EQ(SafeWriteFile(file, "one"), 0);
    EXPECT_EQ(TestWriteAccess(file), 0);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_EQ(TestWriteAccess(file), EACCES); // also when the test runs as root
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup);
    EXPECT_EQ(TestWriteAccess(file) == 0, ::geteuid() == 0);
}
