// Starting a program of the desktop: stub launchers on PATH that answer, fail, crash, keep
// running or are missing; what the caller is told, and that no process of theirs is left.

#include "base/DesktopLauncher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class DesktopLauncher : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldPath = qgetenv("PATH");
        // the stubs, and the shell tools they use
        qputenv("PATH", (dir.path() + QStringLiteral(":/usr/bin:/bin")).toLocal8Bit());
    }
    void TearDown() override { qputenv("PATH", oldPath); }

    void stub(const QString& Name, const QString& Body)
    {
        QFile f(dir.path() + QLatin1Char('/') + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho $$ > \"%1/%2.pid\"\n%3\n").arg(dir.path(), Name, Body).toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qint64 pidOf(const QString& Name) const
    {
        QFile f(dir.path() + QLatin1Char('/') + Name + QStringLiteral(".pid"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    }

    QTemporaryDir dir;
    QByteArray oldPath;
};

// Running: the process exists and is neither a zombie nor dead.
bool running(qint64 Pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (Pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// Waits for Pid to be gone (reaped or at least ended), letting events run meanwhile.
bool endsSoon(qint64 Pid)
{
    const QDeadlineTimer deadline(30000);
    while (running(Pid) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return !running(Pid);
}

bool exists(qint64 Pid)
{
    return Pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(Pid));
}

} // namespace

TEST_F(DesktopLauncher, TellsWhyNothingAnsweredAndLeavesNoProcess)
{
    struct Row {
        const char* name;
        const char* body;  // empty: no such program on PATH
        TDesktopLaunch::EOutcome outcome;
        int code;
        const char* reason;
    };
    const Row rows[] = {
        {"otwiera", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"; exit 0", TDesktopLaunch::Answered, 0, ""},
        {"brak", "", TDesktopLaunch::NotFound, 0,
         "Nie znaleziono programu „brak” (szukano w folderach zmiennej PATH)."},
        // a failing opener that has started a helper: the helper goes with it
        {"zawodzi", "sleep 600 & echo $! > \"$(dirname \"$0\")/helper.pid\"; exit 3", TDesktopLaunch::Failed, 3,
         "Program „zawodzi” zakończył się błędem (kod 3)."},
        {"pada", "kill -9 $$", TDesktopLaunch::Failed, -1, "Program „pada” zakończył się nieoczekiwanie."},
    };
    for (const Row& row : rows) {
        const QString name = QString::fromUtf8(row.name);
        if (*row.body)
            stub(name, QString::fromUtf8(row.body));
        const TDesktopLaunch got = LaunchDesktopProgram(name, {QStringLiteral("https://example.invalid/a b"), QStringLiteral("$(id)")});
        EXPECT_EQ(got.Outcome, row.outcome) << row.name;
        EXPECT_EQ(got.Ok(), row.outcome == TDesktopLaunch::Answered) << row.name;
        EXPECT_EQ(got.ExitCode, row.code) << row.name;
        EXPECT_EQ(got.Reason, QString::fromUtf8(row.reason)) << row.name;
        // the launcher itself is reaped before the call returns
        EXPECT_FALSE(exists(pidOf(name))) << row.name;
    }
    QFile args(dir.path() + QStringLiteral("/args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), QByteArray("https://example.invalid/a b\n$(id)\n")) << "arguments as given, no shell line";
    QFile helper(dir.path() + QStringLiteral("/helper.pid"));
    ASSERT_TRUE(helper.open(QIODevice::ReadOnly));
    EXPECT_TRUE(endsSoon(helper.readAll().trimmed().toLongLong())) << "the failed opener's helper was left running";
}

TEST_F(DesktopLauncher, OneStillRunningHasAnsweredAndIsReapedWhenItEnds)
{
    // an opener that waits for the program it started, as xdg-open does with a browser
    stub(QStringLiteral("czeka"), QStringLiteral("while [ ! -e \"$(dirname \"$0\")/koniec\" ]; do sleep 0.05; done"));
    const TDesktopLaunch got = LaunchDesktopProgram(QStringLiteral("czeka"), {}, 200);
    EXPECT_TRUE(got.Ok());
    EXPECT_TRUE(got.Reason.isEmpty());
    const qint64 pid = pidOf(QStringLiteral("czeka"));
    EXPECT_TRUE(running(pid)) << "an answered opener is left to its program";
    QFile(dir.path() + QStringLiteral("/koniec")).open(QIODevice::WriteOnly);
    const QDeadlineTimer deadline(30000);
    while (exists(pid) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(exists(pid)) << "ended but not reaped: a zombie";
}

TEST(DesktopOpener, OpensAFileByItsAbsolutePathAndAnAddressAsGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString opener = dir.path() + QStringLiteral("/opener");
    QFile f(opener);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"%1/seen\"\n").arg(dir.path()).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_TRUE(OpenWithDesktop(QStringLiteral("opener"), opener).Ok());
    QDir::setCurrent(cwd);
    EXPECT_TRUE(OpenWithDesktop(QStringLiteral("https://example.invalid/"), opener).Ok());
    QFile seen(dir.path() + QStringLiteral("/seen"));
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(seen.readAll()), opener + QStringLiteral("\nhttps://example.invalid/\n"));
}
