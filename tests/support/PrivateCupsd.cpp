/*
 * Runs a cupsd of the test's own in a temporary folder and points this process at it through
 * CUPS_SERVER. Start builds in a fixed order: folder, helpers and backend, configuration, process,
 * socket, environment and last the queue, as each step needs the ones before it. A step that fails
 * ends in Stop, which the destructor calls too. m_dir marks whether there is anything to tidy up,
 * and the paths are derived from it. Hang and Answer freeze and wake the server process by
 * signals, waiting until the kernel shows the change.
 */
#include "PrivateCupsd.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

#include <sys/stat.h>

namespace {

// Looks in PATH first, then in /usr/sbin, which an ordinary user's PATH often leaves out. Empty
// when lpadmin is in neither.
QString QStandardPathsLpadmin()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("lpadmin"));
    return found.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin")}) : found;
}

bool writeText(const QString& Path, const QString& Text)
{
    QFile f(Path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Text.toUtf8()) >= 0;
}

} // namespace

// Stop may already have run: a second call finds no process and no folder and does nothing.
TPrivateCupsd::~TPrivateCupsd()
{
    Stop();
}

// The socket's path, empty before Start has made the folder and after Stop. CUPS takes a server
// name that begins with a slash for a local socket.
QString TPrivateCupsd::Server() const
{
    return m_dir ? m_dir->filePath(QStringLiteral("cups.sock")) : QString();
}

QString TPrivateCupsd::JobFolder() const
{
    return m_dir ? m_dir->filePath(QStringLiteral("jobs")) : QString();
}

bool TPrivateCupsd::Start(QString* Error)
{
    // Error may be null. The reason is stored first, then whatever was already started is ended
    // and the folder goes.
    const auto fail = [&](const QString& Why) {
        if (Error)
            *Error = Why;
        Stop();
        return false;
    };
    const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
    if (!QFileInfo(cupsd).isExecutable() || QStandardPathsLpadmin().isEmpty())
        return fail(QStringLiteral("cupsd or lpadmin is not installed (cups-daemon, cups-client)"));
    // A path this short also keeps the socket's name within the limit of about a hundred bytes
    // that a Unix socket address has.
    m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tavo-cupsd-XXXXXX"));
    if (!m_dir->isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString d = m_dir->path();
    // the backend runs as the server's user: it must reach the folder and write the jobs
    QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                 QFile::ReadOther | QFile::ExeOther);
    for (const char* sub : {"spool", "tmp", "cache", "state", "log", "jobs", "bin/backend", "bin/filter"})
        QDir().mkpath(QDir(d).filePath(QLatin1String(sub)));
    ::chmod(JobFolder().toLocal8Bit().constData(), 01777);
    // ServerBin below points at this bin folder, so cupsd looks here for its helper programs;
    // these two are borrowed from the installed CUPS.
    for (const char* link : {"daemon", "notifier"})
        QFile::link(QStringLiteral("/usr/lib/cups/") + QLatin1String(link), QDir(d).filePath(QStringLiteral("bin/") + QLatin1String(link)));
    const QString backend = QDir(d).filePath(QStringLiteral("bin/backend/tofile"));
    if (!QFile::copy(QStringLiteral(TAVO_SUPPORT_DIR "/cups-tofile-backend"), backend))
        return fail(QStringLiteral("the backend cannot be copied"));
    QFile::setPermissions(backend, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::ExeOther);
    // Listen names only the socket file, so no network port is taken. No authentication is asked
    // even for /admin, so lpadmin and cupsreject work without a password prompt.
    const bool written =
        writeText(QDir(d).filePath(QStringLiteral("cupsd.conf")),
                  QStringLiteral("Listen %1\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n")
                      .arg(Server())) &&
        writeText(QDir(d).filePath(QStringLiteral("cups-files.conf")),
                  QStringLiteral("ServerRoot %1\nServerBin %1/bin\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                                 "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                 "PageLog %1/log/page_log\nFileDevice Yes\nSandboxing relaxed\n")
                      .arg(d));
    if (!written)
        return fail(QStringLiteral("the configuration cannot be written"));
    m_cupsd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -f cupsd stays in the foreground as the direct child, so the process id that Hang,
    // Answer and Stop signal is the server's own.
    m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), QDir(d).filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                          QDir(d).filePath(QStringLiteral("cups-files.conf"))});
    if (!m_cupsd.waitForStarted(10000))
        return fail(QStringLiteral("cupsd does not start"));
    // A started process does not listen yet: lpadmin would fail before the socket exists, so its
    // file is polled every 50 ms for up to ten seconds.
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(Server()) && t.elapsed() < 10000 && m_cupsd.state() == QProcess::Running)
        QThread::msleep(50);
    if (!QFileInfo::exists(Server()))
        return fail(QStringLiteral("cupsd does not listen"));
    // Recorded before the variable is overwritten, for Stop to put back. The flag tells a variable
    // that was unset from one set to an empty text.
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_oldServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", Server().toLocal8Bit());
    QProcess admin;
    // -E after -p enables the queue and lets it accept jobs. The scheme of the -v address picks
    // the backend: tofile:/tmp/.../jobs runs bin/backend/tofile with the job folder in its
    // address.
    admin.start(QStandardPathsLpadmin(), {QStringLiteral("-h"), Server(), QStringLiteral("-p"), Queue(), QStringLiteral("-E"),
                                          QStringLiteral("-v"), QStringLiteral("tofile:") + JobFolder()});
    if (!admin.waitForFinished(20000) || admin.exitStatus() != QProcess::NormalExit || admin.exitCode() != 0)
        return fail(QStringLiteral("lpadmin: ") + QString::fromLocal8Bit(admin.readAllStandardError()));
    return true;
}

// Needs a server that answers: a hung one keeps cupsreject waiting until the 20 seconds are over,
// which counts as failure.
bool TPrivateCupsd::RefuseJobs(const QString& Reason, QString* Error)
{
    QString reject = QStandardPaths::findExecutable(QStringLiteral("cupsreject"));
    if (reject.isEmpty())
        reject = QStandardPaths::findExecutable(QStringLiteral("cupsreject"), {QStringLiteral("/usr/sbin")});
    QProcess admin;
    admin.start(reject, {QStringLiteral("-h"), Server(), QStringLiteral("-r"), Reason, Queue()});
    if (!admin.waitForFinished(20000) || admin.exitStatus() != QProcess::NormalExit || admin.exitCode() != 0) {
        if (Error)
            *Error = QStringLiteral("cupsreject: ") + QString::fromLocal8Bit(admin.readAllStandardError());
        return false;
    }
    return true;
}

namespace {

// Whether the process is stopped ("T" in its status line), as a signal leaves it only once the
// kernel has run it: a loaded machine may answer one more question in between.
bool isStopped(qint64 Pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The line reads like "812 (cupsd) T 1 ...". The name in brackets may itself hold spaces or
    // brackets, so the last ")" is searched for; the state letter stands two characters after it.
    const qsizetype name = line.lastIndexOf(')');
    return name >= 0 && line.mid(name + 2, 1) == "T";
}

// Sends Signal and waits (a minute at most) until the process is stopped or running as Stopped says.
void signalAndWait(const QProcess& Process, int Signal, bool Stopped)
{
    // Without a running process the id is 0, and kill with 0 would signal the test's own process
    // group, freezing the test itself.
    if (Process.state() != QProcess::Running)
        return;
    const qint64 pid = Process.processId();
    ::kill(pid_t(pid), Signal);
    QElapsedTimer t;
    t.start();
    // When the minute runs out the method returns all the same, without telling the caller.
    while (isStopped(pid) != Stopped && t.elapsed() < 60000)
        QThread::yieldCurrentThread();
}

} // namespace

// SIGSTOP cannot be caught or ignored. The kernel still queues connections to the listening
// socket, so clients connect and then wait.
void TPrivateCupsd::Hang()
{
    signalAndWait(m_cupsd, SIGSTOP, true);
}

// Harmless on a server that is not stopped: isStopped is false at the first look, so there is no
// wait.
void TPrivateCupsd::Answer()
{
    signalAndWait(m_cupsd, SIGCONT, false);
}

void TPrivateCupsd::Stop()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        // A stopped process does not act on SIGTERM until it is continued; without this a hung
        // server would use up the ten seconds and be killed.
        Answer();
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }
    // Without a folder the environment is left alone, so a repeated Stop cannot overwrite a
    // CUPS_SERVER set since the first.
    if (m_dir) {
        if (m_hadServer)
            qputenv("CUPS_SERVER", m_oldServer);
        else
            qunsetenv("CUPS_SERVER");
    }
    // Last, because the server keeps its spool, logs and socket in this folder while it runs.
    m_dir.reset();
}

QStringList TPrivateCupsd::JobFiles() const
{
    QStringList files;
    // JobFolder() would be empty here, and a QDir of an empty path is the current folder, whose
    // files are not jobs.
    if (!m_dir)
        return files;
    for (const QFileInfo& f : QDir(JobFolder()).entryInfoList({QStringLiteral("job-*.prn")}, QDir::Files, QDir::Time | QDir::Reversed))
        files << f.absoluteFilePath();
    return files;
}

// Once the time is up it returns what is there, perhaps fewer than Count, so the caller must check
// the number. A file counts as soon as its name appears.
QStringList TPrivateCupsd::WaitForJobs(int Count, int Seconds) const
{
    QElapsedTimer t;
    t.start();
    while (JobFiles().size() < Count && t.elapsed() < qint64(Seconds) * 1000)
        QThread::msleep(100);
    return JobFiles();
}
