#include "base/SafeFile.h"

#include "PipeWatch.h"
#include "SwappingFileLayer.h"
#include "TestFileLayer.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <iostream>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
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
        int Rename(const TFileAt& From, const TFileAt& To) override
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

// What a save does to each kind of target: a regular file and a link to one are replaced (the
// link stays a link), anything else is refused and stays as it was, with nothing left beside it.
TEST(SafeFile, OnlyRegularFilesAreReplaced)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/safe-XXXXXX"));
    const auto path = [&](const char* Name) { return dir.filePath(QString::fromLatin1(Name)); };
    const auto native = [&](const char* Name) { return QFile::encodeName(path(Name)); };
    ASSERT_EQ(SafeWriteFile(path("file.txt"), "old"), 0);
    ASSERT_TRUE(QFile::link(path("file.txt"), path("link.txt")));
    ASSERT_TRUE(QDir().mkdir(path("folder")));
    ASSERT_EQ(::mkfifo(native("pipe").constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(path("pipe"), path("pipelink")));
    // a device node of our own where the test may make one (the null device's numbers)
    const bool device = ::mknod(native("device").constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    struct Case {
        const char* name;
        int error;
        mode_t kind;  // what the name is afterwards (through a link)
    };
    std::vector<Case> cases{{"file.txt", 0, S_IFREG},         {"link.txt", 0, S_IFREG},
                            {"folder", EISDIR, S_IFDIR},      {"pipe", ENOTREGULAR, S_IFIFO},
                            {"pipelink", ENOTREGULAR, S_IFIFO}};
    if (device)
        cases.push_back({"device", ENOTREGULAR, S_IFCHR});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SafeWriteFile(path(c.name), "new"), c.error);
        struct stat st {};
        ASSERT_EQ(::stat(native(c.name).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
        if (c.error != 0) {
            EXPECT_EQ(TestWriteAccess(path(c.name)), c.error) << "without opening it: a pipe would block";
            EXPECT_FALSE(SaveErrorText(c.error).isEmpty());
        }
    }
    EXPECT_EQ(contents(path("file.txt")), QByteArray("new"));
    EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());
    EXPECT_TRUE(QDir(path("folder")).isEmpty());
    QStringList expected{"file.txt", "folder", "link.txt", "pipe", "pipelink"};
    if (device)
        expected << "device";
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              expected)
        << "no temporary is left";
}

// The temporary is made with the bits of the file it becomes, not wider ones narrowed later.
TEST(SafeFile, TheTemporaryIsMadeWithItsFinalMode)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/safe-XXXXXX"));
    const QString file = dir.filePath("a.txt");
    struct Recording : TestFileLayer {
        std::vector<int> modes;
        int Open(const TFileAt& File, int Flags, int Mode) override
        {
            if (Flags & O_CREAT)
                modes.push_back(Mode);
            return TestFileLayer::Open(File, Flags, Mode);
        }
    };
    auto owned = std::make_unique<Recording>();
    Recording* layer = owned.get();
    auto previous = InstallFileLayer(std::move(owned));
    EXPECT_EQ(SafeWriteFile(file, "private", 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    EXPECT_EQ(SafeWriteFile(file, "kept bits"), 0);
    const auto recorded = InstallFileLayer(std::move(previous));
    EXPECT_EQ(layer->modes, (std::vector<int>{0600, 0640}));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Another user's link in a sticky folder that everybody may write (/tmp) could point a save at
// any file of ours: it is refused at every link of a chain, as the kernel refuses to follow it
// on an open. The owners are the test layer's answers; the folders' bits are real.
TEST(SafeFile, AnotherUsersLinkInASharedFolderIsNeverFollowed)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/safe-XXXXXX"));
    const auto path = [&](const char* Name) { return dir.filePath(QString::fromLatin1(Name)); };
    const struct {
        const char* name;
        mode_t mode;
    } folders[] = {{"shared", 01777}, {"open", 0777}, {"sticky", 01775}, {"private", 0755}};
    for (const auto& f : folders) {
        ASSERT_TRUE(QDir().mkdir(path(f.name)));
        ASSERT_EQ(::chmod(QFile::encodeName(path(f.name)).constData(), f.mode), 0);
    }
    const QString notes = path("private/notes.txt");
    const uid_t me = ::geteuid(), other = me + 4242, folderOwner = me + 4343;
    FileLayerGuard layer;
    layer->owners[path("shared")] = folderOwner;

    struct Case {
        const char* link;      // the name saved to: a link to notes.txt (through "via" when given)
        uid_t owner;           // its owner
        const char* via;       // a second link it names, in the shared folder, of another user
        int error;
    };
    const Case cases[] = {
        {"shared/a.pdf", other, nullptr, EFOREIGNLINK}, // neither the user's nor the folder owner's
        {"shared/b.pdf", me, nullptr, 0},
        {"shared/c.pdf", folderOwner, nullptr, 0},
        {"open/d.pdf", other, nullptr, 0},   // not sticky
        {"sticky/e.pdf", other, nullptr, 0}, // not writable by everybody
        {"private/f.pdf", me, "shared/g.pdf", EFOREIGNLINK},
        {"private/h.pdf", other, "shared/i.pdf", EFOREIGNLINK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_TRUE(WriteFileBytes(notes, "notes"));
        if (c.via) {
            ASSERT_TRUE(QFile::link(notes, path(c.via)));
            layer->owners[path(c.via)] = other;
        }
        ASSERT_TRUE(QFile::link(c.via ? path(c.via) : notes, path(c.link)));
        layer->owners[path(c.link)] = c.owner;

        EXPECT_EQ(SaveReplacesFile(path(c.link), notes), c.error == 0);
        EXPECT_EQ(SafeWritePrivateFile(path(c.link), "PDF"), c.error);
        EXPECT_EQ(contents(notes), c.error ? QByteArray("notes") : QByteArray("PDF"));
        EXPECT_EQ(SafeWriteFile(path(c.link), "again"), c.error);
        EXPECT_TRUE(QFileInfo(path(c.link)).isSymLink());
    }
    for (const auto& f : folders)
        EXPECT_EQ(QDir(path(f.name)).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")), QStringList())
            << f.name;
    // the user had no file at a name whose link is refused: nothing to say was kept
    EXPECT_EQ(SaveFailureMessage(path("shared/a.pdf"), EFOREIGNLINK),
              QStringLiteral("Nie można zapisać pliku \"%1\": to dowiązanie symboliczne innego użytkownika we wspólnym "
                             "folderze, które mogło zostać podstawione.")
                  .arg(path("shared/a.pdf")));
    EXPECT_TRUE(SaveFailureMessage(path("shared/b.pdf"), ENOSPC).endsWith(QStringLiteral(" Poprzedni plik pozostał bez zmian.")));
}

// The same on the real file system, where the test may give a link to another user (as root):
// the link at the name and the link as a folder of the path (a PDF saved into the folder that
// another user's link in /tmp names stays out of the user's home).
TEST(SafeFile, AnotherUsersRealLinkInAStickyFolderIsNeverFollowed)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/safe-XXXXXX"));
    const QString shared = dir.filePath(QStringLiteral("shared")), home = dir.filePath(QStringLiteral("home"));
    const QString notes = home + QStringLiteral("/notes.txt");
    const QString link = shared + QStringLiteral("/zeznanie.pdf"), folder = shared + QStringLiteral("/d");
    ASSERT_TRUE(QDir().mkdir(shared) && QDir().mkdir(home));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
    ASSERT_TRUE(WriteFileBytes(notes, "notes"));
    ASSERT_TRUE(QFile::link(notes, link));
    ASSERT_TRUE(QFile::link(home, folder));
    const uid_t other = ::geteuid() + 4242;
    for (const QString& planted : {link, folder})
        if (::lchown(QFile::encodeName(planted).constData(), other, other) != 0)
            GTEST_SKIP() << "this user cannot give a link to another user";
    const QString through = folder + QStringLiteral("/notes.txt");
    for (const QString& name : {link, through}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(SafeWritePrivateFile(name, "PDF"), EFOREIGNLINK);
        EXPECT_EQ(SafeWriteFile(name, "PDF"), EFOREIGNLINK);
    }
    EXPECT_EQ(SafeWriteFile(folder + QStringLiteral("/new.pdf"), "PDF"), EFOREIGNLINK);
    EXPECT_EQ(contents(notes), QByteArray("notes"));
    const auto files = QDir::Files | QDir::Hidden | QDir::System;
    EXPECT_EQ(QDir(shared).entryList(files), QStringList{QStringLiteral("zeznanie.pdf")});
    EXPECT_EQ(QDir(home).entryList(files), QStringList{QStringLiteral("notes.txt")});
    // the folder's owner may plant them: they are followed
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), other, other), 0);
    EXPECT_EQ(SafeWriteFile(link, "PDF"), 0);
    EXPECT_EQ(contents(notes), QByteArray("PDF"));
    EXPECT_EQ(SafeWritePrivateFile(through, "PDF 2"), 0);
    EXPECT_EQ(contents(notes), QByteArray("PDF 2"));
}

// Every reason a user is shown is Polish and says whether reading or writing failed.
TEST(SafeFile, ReasonsArePolishAndSayReadOrWrite)
{
    for (int error = 1; error < 134; ++error) {
        SCOPED_TRACE(error);
        const QString save = SaveErrorText(error), read = ReadErrorText(error);
        EXPECT_NE(save, QString::fromLocal8Bit(strerror(error)));
        EXPECT_NE(read, QString::fromLocal8Bit(strerror(error)));
    }
    EXPECT_EQ(SaveErrorText(EACCES), QStringLiteral("brak uprawnień do zapisu"));
    EXPECT_EQ(ReadErrorText(EACCES), QStringLiteral("brak uprawnień do odczytu"));
    EXPECT_EQ(SaveErrorText(EPROTO), QStringLiteral("błąd zapisu (kod błędu systemu %1)").arg(EPROTO));
    EXPECT_EQ(ReadErrorText(EPROTO), QStringLiteral("błąd odczytu (kod błędu systemu %1)").arg(EPROTO));

    // a failed save leaves the previous file as it was; a new file had none to speak of
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/safe-XXXXXX"));
    const QString fresh = dir.filePath(QStringLiteral("nowy.pdf")), old = dir.filePath(QStringLiteral("stary.pdf"));
    ASSERT_TRUE(WriteFileBytes(old, "old"));
    EXPECT_EQ(SaveFailureMessage(fresh, ENOSPC), QStringLiteral("Nie można zapisać pliku \"%1\": na dysku brak miejsca.").arg(fresh));
    EXPECT_EQ(SaveFailureMessage(old, ENOSPC),
              QStringLiteral("Nie można zapisać pliku \"%1\": na dysku brak miejsca. Poprzedni plik pozostał bez zmian.").arg(old));
}

// A link as a folder of the path is walked by the same rule as the name's own: another user's in
// a shared sticky folder is refused wherever the path meets it, by every road that reads,
// replaces or appends to the file, or makes a folder. The owners are the test layer's answers;
// the bits are real.
TEST(SafeFile, AnotherUsersLinkAsAFolderOfThePathIsNeverFollowed)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/safe-XXXXXX"));
    const auto path = [&](const char* Name) { return dir.filePath(QString::fromLatin1(Name)); };
    for (const auto& [name, mode] : {std::pair{"sticky", 01777}, {"open", 0777}, {"private", 0755}, {"home", 0700}}) {
        ASSERT_TRUE(QDir().mkdir(path(name)));
        ASSERT_EQ(::chmod(QFile::encodeName(path(name)).constData(), mode_t(mode)), 0);
    }
    const QString notes = path("home/notes.txt");
    const uid_t me = ::geteuid(), other = me + 4242, folderOwner = me + 4343;
    FileLayerGuard layer;
    layer->owners[path("sticky")] = folderOwner;
    const struct {
        const char* name;
        uid_t owner;
        QString target;
    } links[] = {
        {"sticky/d", other, path("home")},
        {"sticky/e", me, path("home")},
        {"sticky/f", folderOwner, path("home")},
        {"open/g", other, path("home")},
        {"private/h", me, QStringLiteral("../sticky/d")},
    };
    for (const auto& l : links) {
        ASSERT_TRUE(QFile::link(l.target, path(l.name)));
        layer->owners[path(l.name)] = l.owner;
    }
    const struct {
        const char* saved;
        int error;
    } cases[] = {
        {"sticky/d/notes.txt", EFOREIGNLINK},
        {"sticky/e/notes.txt", 0},
        {"sticky/f/notes.txt", 0},
        {"open/g/notes.txt", 0},
        {"private/h/notes.txt", EFOREIGNLINK},         // a chain that passes through it
        {"sticky/d/../home/notes.txt", EFOREIGNLINK},  // the link is followed before ".."
        {"private/../home/notes.txt", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        const QString saved = path(c.saved);
        ASSERT_TRUE(WriteFileBytes(notes, "notes"));
        EXPECT_EQ(SaveReplacesFile(saved, notes), c.error == 0);
        EXPECT_EQ(SafeWriteFile(saved, "new"), c.error);
        EXPECT_EQ(SafeWritePrivateFile(saved, "new"), c.error);
        EXPECT_EQ(SafeAppendFile(saved, "+"), c.error);
        QByteArray read;
        struct stat st {};
        EXPECT_EQ(ReadSaveTarget(saved, read, 100, st), c.error);
        EXPECT_EQ(read, c.error ? QByteArray() : QByteArray("new+"));
        EXPECT_EQ(contents(notes), c.error ? QByteArray("notes") : QByteArray("new+"));
        // an output folder made with the folders missing before it
        EXPECT_EQ(SafeMakePath(QFileInfo(saved).path() + QStringLiteral("/nowy/strony")), c.error);
        EXPECT_EQ(QFileInfo(path("home/nowy/strony")).isDir(), c.error == 0);
        QDir(path("home/nowy")).removeRecursively();
    }
    EXPECT_EQ(QDir(path("home")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("notes.txt")});
}

namespace {

// Runs Read, which must end at once (PipeWatch.h).
int readWithoutWaiting(const QString& Fifo, const std::function<int()>& Read)
{
    int result = -1;
    AnswerWithoutWaiting(Fifo, [&] { result = Read(); });
    return result;
}

} // namespace

// A read of a user's file takes a regular file only and never waits: a pipe (no writer would
// ever come), a device and a folder are refused at once, by name or through a link.
TEST(SafeFile, AReadTakesOnlyARegularFileAndNeverWaits)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/safe-XXXXXX"));
    const QString fifo = dir.filePath(QStringLiteral("fifo.txt")), link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, link));
    const struct {
        QString name;
        int error;
    } cases[] = {
        {fifo, ENOTREGULAR}, {link, ENOTREGULAR}, {QStringLiteral("/dev/zero"), ENOTREGULAR}, {dir.path(), EISDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QByteArray data("old");
        EXPECT_EQ(readWithoutWaiting(fifo, [&] { return FileLayer().ReadAll(c.name, data, 100); }), c.error);
        EXPECT_TRUE(data.isEmpty());
        struct stat st {};
        EXPECT_EQ(readWithoutWaiting(fifo, [&] { return ReadSaveTarget(c.name, data, 100, st); }), c.error);
        EXPECT_EQ(readWithoutWaiting(fifo, [&] { return -OpenFileToRead(c.name, true, st); }), c.error);
    }
}

// A pipe that another user puts in place of his file after its kind was asked (at the open) is
// not waited on either: the test for writing and the read fail at once, the test saying it is no
// file, the read taking nothing of it (the pipe would hold the open for ever, no one at its
// other end).
TEST(SafeFile, APipePutInPlaceOfAFileAtTheOpenIsNotWaitedOn)
{
    const struct {
        const char* road;
        int access; // the open the pipe comes at
        std::function<int(const QString& File)> run;
    } rows[] = {
        {"test for writing", O_WRONLY, [](const QString& File) { return TestWriteAccess(File); }},
        {"open to read", O_RDONLY,
         [](const QString& File) {
             struct stat st {};
             const int fd = OpenFileToRead(File, true, st);
             if (fd >= 0)
                 ::close(fd);
             return fd < 0 ? -fd : 0;
         }},
        {"read whole", O_RDONLY,
         [](const QString& File) {
             QByteArray data;
             return FileLayer().ReadAll(File, data, 100);
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.road);
        QTemporaryDir dir(TestRootDir() + QStringLiteral("/safe-XXXXXX"));
        const QString file = dir.filePath(QStringLiteral("zeznanie.TAVO2012NG"));
        ASSERT_TRUE(WriteFileBytes(file, "his"));
        FileLayerGuard layer;
        bool planted = false;
        layer->openError = [&](const QString& Path, int Flags) {
            if (Path == file && (Flags & O_ACCMODE) == r.access && !std::exchange(planted, true)) {
                EXPECT_EQ(::unlink(QFile::encodeName(file).constData()), 0);
                EXPECT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0666), 0);
            }
            return 0;
        };
        int error = -1;
        EXPECT_GE(AnswerWithoutWaiting(file, [&] { error = r.run(file); }), 0);
        EXPECT_TRUE(planted);
        EXPECT_EQ(error, ENOTREGULAR);
    }
}

// A save's read (the backup's copy, the settings) walks the name, then opens it: a link that
// another user swaps in for his own file between the two is not followed by the open, and the
// walk, taken again, refuses it as it refuses every such link, so that nothing of the file it
// names is read (and copied into a backup others may read). The user's own link is followed as
// always. The swap is made at the moment of the open by the test layer; the other user's link
// is the layer's answer, or is made by a real second user when the test runs as root.
TEST(SafeFile, ALinkSwappedInBeforeTheOpenIsJudgedAsEveryLink)
{
    enum class Swap { OwnLink, ReportedOtherUser, RealOtherUser };
    for (const Swap swap : {Swap::OwnLink, Swap::ReportedOtherUser, Swap::RealOtherUser}) {
        SCOPED_TRACE(int(swap));
        if (swap == Swap::RealOtherUser && ::geteuid() != 0) {
            std::cout << "a real second user needs the superuser: left out\n";
            continue;
        }
        QTemporaryDir dir(TestRootDir() + QStringLiteral("/safe-XXXXXX"));
        const QString shared = dir.filePath(QStringLiteral("shared")), home = dir.filePath(QStringLiteral("home"));
        const QString secret = home + QStringLiteral("/secret.txt"), name = shared + QStringLiteral("/dane.txt");
        ASSERT_TRUE(QDir().mkdir(shared) && QDir().mkdir(home));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
        ASSERT_TRUE(WriteFileBytes(secret, "secret"));
        ASSERT_TRUE(WriteFileBytes(name, "dane"));
        const uid_t other = ::geteuid() + 4242;
        // the file the other user offers is his own
        if (swap == Swap::RealOtherUser)
            ASSERT_EQ(::chown(QFile::encodeName(name).constData(), other, other), 0);
        const QByteArray nameBytes = QFile::encodeName(name), secretBytes = QFile::encodeName(secret);

        FileLayerGuard layer;
        bool swapped = false;
        layer->openError = [&](const QString& Path, int) {
            if (Path != name || std::exchange(swapped, true))
                return 0;
            if (swap != Swap::RealOtherUser) {
                EXPECT_EQ(::unlink(nameBytes.constData()), 0);
                EXPECT_EQ(::symlink(secretBytes.constData(), nameBytes.constData()), 0);
                if (swap == Swap::ReportedOtherUser)
                    layer->owners[name] = other;
                return 0;
            }
            // (through the shared folder's descriptor: the test's own folders above it are closed to him)
            const int folder = ::open(QFile::encodeName(shared).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const pid_t child = ::fork();
            if (child == 0) {
                const bool done = ::setresgid(other, other, other) == 0 && ::setresuid(other, other, other) == 0
                                  && ::unlinkat(folder, "dane.txt", 0) == 0
                                  && ::symlinkat(secretBytes.constData(), folder, "dane.txt") == 0;
                ::_exit(done ? 0 : 1);
            }
            ::close(folder);
            int status = 0;
            EXPECT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second user could not swap his file";
            return 0;
        };
        QByteArray data;
        struct stat st {};
        const int error = ReadSaveTarget(name, data, 100, st);
        EXPECT_TRUE(swapped);
        if (swap == Swap::OwnLink) {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(data, QByteArray("secret"));
        } else {
            EXPECT_EQ(error, EFOREIGNLINK);
            EXPECT_TRUE(data.isEmpty()) << data.constData();
        }
    }
}

// The walk holds what it found: a folder of the path that another user swaps for his link to one
// of the user's own folders once the walk has passed it (at the open of the file or of its
// temporary, before the rename, and back again) changes nothing of where the file is read or
// written. Nothing of the user's folder is read, replaced or left beside her file, and nothing
// of hers is left in his; what is read or written goes to the folder the walk found. His folder
// lies in the shared folder itself, or one folder down in a folder of his own, where no sticky
// folder guards the link (nor the kernel's guard for such folders, when it is on).
TEST(SafeFile, AFolderSwappedForALinkAfterTheWalkLeadsNowhereElse)
{
    using M = TSwappingLayer::TMoment;
    const std::function<int(const QString&, QByteArray&)> read = [](const QString& File, QByteArray& Read) {
        struct stat st {};
        return ReadSaveTarget(File, Read, 100, st);
    };
    const auto backup = [](const QString& File, QByteArray&) { return SafeBackupFile(File, QStringLiteral("kopia"), 100); };
    const struct {
        const char* road;
        std::vector<M> moments;
        std::function<int(const QString& File, QByteArray& Read)> run;
        QByteArray result; // what his folder, the one the walk found, holds afterwards (or what was read)
        const char* file = TSwappedFolder::kName; // the file of his folder that holds it
    } rows[] = {
        {"read", {M::AtOpen}, read, "his"},
        {"read whole", {M::AtOpen}, [](const QString& File, QByteArray& Read) { return FileLayer().ReadAll(File, Read, 100); }, "his"},
        {"open to read", {M::AtOpen},
         [](const QString& File, QByteArray& Read) {
             struct stat st {};
             const int fd = OpenFileToRead(File, true, st);
             if (fd < 0)
                 return -fd;
             QFile opened;
             opened.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
             Read = opened.readAll();
             return 0;
         },
         "his"},
        {"test for writing", {M::AtOpen}, [](const QString& File, QByteArray&) { return TestWriteAccess(File); }, "his"},
        {"backup", {M::AtOpen}, backup, "his", "kopia"},
        {"backup, back at the write", {M::AtOpen, M::AtWrite}, backup, "his", "kopia"},
        {"backup, after the read", {M::AtClose}, backup, "his", "kopia"},
        {"save", {M::AtOpen}, [](const QString& File, QByteArray&) { return SafeWriteFile(File, "new"); }, "new"},
        {"save, back at the write", {M::AtOpen, M::AtWrite}, [](const QString& File, QByteArray&) { return SafeWriteFile(File, "new"); }, "new"},
        {"save, at the write", {M::AtWrite}, [](const QString& File, QByteArray&) { return SafeWriteFile(File, "new"); }, "new"},
        {"private save", {M::AtOpen}, [](const QString& File, QByteArray&) { return SafeWritePrivateFile(File, "new"); }, "new"},
        {"private save, back at the write", {M::AtOpen, M::AtWrite},
         [](const QString& File, QByteArray&) { return SafeWritePrivateFile(File, "new"); }, "new"},
        {"append", {M::AtOpen}, [](const QString& File, QByteArray&) { return SafeAppendFile(File, "+"); }, "his+"},
        {"append, back at the write", {M::AtOpen, M::AtWrite}, [](const QString& File, QByteArray&) { return SafeAppendFile(File, "+"); }, "his+"},
        {"folders made", {M::AtOpen},
         [](const QString& File, QByteArray&) { return SafeMakePath(QFileInfo(File).path() + QStringLiteral("/nowy/strony")); }, {}},
    };
    QStringList leaking;
    int tried = 0;
    for (const bool real : {true, false})
        for (const bool deeper : {false, true})
            for (const auto& r : rows) {
                const std::string name = std::string(r.road) + (deeper ? ", his own folder" : ", the shared folder")
                                         + (real ? ", a real other user" : ", the owners reported");
                SCOPED_TRACE(name);
                QTemporaryDir dir(TestRootDir() + QStringLiteral("/swap-XXXXXX"));
                TSwappedFolder swapped(dir.path(), deeper, real);
                if (real && !swapped.Ready && ::geteuid() != 0)
                    continue; // a real second user needs the superuser
                ASSERT_TRUE(swapped.Ready);
                auto owned = std::make_unique<TSwappingLayer>(swapped, r.moments);
                TSwappingLayer* layer = owned.get();
                auto previous = InstallFileLayer(std::move(owned));
                QByteArray data;
                const int error = r.run(swapped.File(), data);
                const auto used = InstallFileLayer(std::move(previous));
                ++tried;
                EXPECT_TRUE(layer->moments.empty() && layer->failedSwaps == 0) << "he could not swap as told";

                QStringList leaks = swapped.Leaks();
                if (data.contains("secret"))
                    leaks << QStringLiteral("her file read");
                EXPECT_EQ(leaks.join(QLatin1Char('\n')).toStdString(), "");
                if (!leaks.isEmpty())
                    leaking << QString::fromStdString(name) + QStringLiteral(": ") + leaks.join(QStringLiteral("; "));
                EXPECT_EQ(error, 0);
                const QString found = swapped.HisFolder();
                if (r.result.isEmpty())
                    EXPECT_TRUE(QFileInfo(found + QStringLiteral("/nowy/strony")).isDir());
                else
                    EXPECT_EQ(std::string(r.road).starts_with("read") || r.road == std::string("open to read")
                                  ? data
                                  : ReadFileBytes(found + QLatin1Char('/') + QLatin1String(r.file)),
                              r.result);
            }
    EXPECT_EQ(leaking.size(), 0) << leaking.size() << " of " << tried << " ways read or wrote through his link:\n"
                                 << leaking.join(QLatin1Char('\n')).toStdString();
}
