// A hidden start that changes no setting leaves the settings files as they are: the user's and
// the machine-wide one (under /etc/xdg when run as root) are neither rewritten nor synced.

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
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

// A hidden run never shows its window, so it never reads the toolbars the user arranged: it
// must not store its design layout over them either.
TEST(BareStart, KeepsTheToolbarsTheUserArranged)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/bare-start-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("user/QELTV"))));
    QFile settings(dir.filePath(QStringLiteral("user/QELTV/HKEY_CURRENT_USER.ini")));
    const QByteArray arranged = "[HKEY_CURRENT_USER\\Software\\QELTV\\TAVO2012NG\\WindowParam]\r\n"
                                "State=QXJyYW5nZWQ=\r\nuf_tb_Scale_A=True\r\nuf_tb_Scale_FL=123\r\n\r\n"
                                "[HKEY_CURRENT_USER\\Software\\QELTV\\TAVO2012NG\\MainForm]\r\nLeft=321\r\nTop=45\r\n";
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(arranged);
    settings.close();
    ASSERT_EQ(bareHiddenStart(dir), 0);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray after = settings.readAll();
    for (const char* kept : {"State=QXJyYW5nZWQ=", "uf_tb_Scale_A=True", "uf_tb_Scale_FL=123", "Left=321", "Top=45"})
        EXPECT_TRUE(after.contains(kept)) << kept << "\n" << after.constData();
}
