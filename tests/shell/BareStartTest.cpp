// A hidden start that changes no setting leaves the settings files as they are: the user's and
// the machine-wide one (under /etc/xdg when run as root) are neither rewritten nor synced.

#include "TestSupport.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QMap<QString, QDateTime> filesAndTimes(const QString& Dir)
{
    QMap<QString, QDateTime> out;
    QDirIterator it(Dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(path, QFileInfo(path).fileTime(QFileDevice::FileModificationTime));
    }
    return out;
}

int bareHiddenStart(const QTemporaryDir& Dir)
{
    QProcess program;
    program.setWorkingDirectory(Dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), Dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Dir.filePath(QStringLiteral("user")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), Dir.filePath(QStringLiteral("machine")));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TAVO_PROGRAM), {QStringLiteral("HIDE=1")});
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
}

} // namespace

TEST(BareStart, LeavesTheSettingsFilesUntouched)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/bare-start-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    // the first start may make the files it lacks
    ASSERT_EQ(bareHiddenStart(dir), 0);
    const QMap<QString, QDateTime> made = filesAndTimes(dir.path());
    ASSERT_FALSE(made.isEmpty());
    ASSERT_EQ(bareHiddenStart(dir), 0);
    EXPECT_EQ(filesAndTimes(dir.path()), made);
}
