#include "base/SafeFile.h"

#include "TestFileLayer.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
