#pragma once

// Another user's folder in a shared sticky folder (/tmp), which he swaps for his link to one of
// the user's own folders (renameat2 with RENAME_EXCHANGE) while the program works on a file in
// it: at the moment the program opens a name there, writes or closes a file. Made under Root:
//
//   shared/            sticky, everybody's (the user's own, as /tmp is root's)
//     [his/]           his own folder, with Deeper: no sticky folder guards a link in it
//       d/             his folder, the one the user names; it holds his zeznanie.TAVO2012NG
//       L -> home      his link
//   home/              the user's folder, closed to others; it holds the user's own
//                      zeznanie.TAVO2012NG, readable by anybody who reaches it
//
// The two files hold "his" and "secret", or the texts given (hers must hold "secret": that is how
// her data is known wherever it lands).
// The other user is real when the test may give files away (as root; he swaps from a process of
// his own), else the test swaps them itself, and a file layer that judges owners is told that d
// and L are his (ReportedOwners). Nothing of the program: the layout library's tests use it too.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

class TSwappedFolder {
public:
    static constexpr const char* kName = "zeznanie.TAVO2012NG";

    TSwappedFolder(const QString& Root, bool Deeper, bool RealOtherUser, const QByteArray& His = "his",
                   const QByteArray& Hers = "secret")
        : m_real(RealOtherUser), m_root(QFileInfo(Root).canonicalFilePath()), m_hers(Hers)
    {
        const QString shared = m_root + QStringLiteral("/shared");
        m_parent = Deeper ? shared + QStringLiteral("/his") : shared;
        Folder = m_parent + QStringLiteral("/d");
        Home = m_root + QStringLiteral("/home");
        const QString his = Folder + QLatin1Char('/') + QLatin1String(kName), own = Home + QLatin1Char('/') + QLatin1String(kName);
        Ready = QDir().mkpath(Folder) && QDir().mkpath(Home) && ::chmod(native(shared).constData(), 01777) == 0
                && ::chmod(native(m_parent).constData(), Deeper ? 0755 : 01777) == 0 && ::chmod(native(Home).constData(), 0700) == 0
                && write(his, His) && write(own, Hers) && ::chmod(native(own).constData(), 0644) == 0
                && QFile::link(Home, m_parent + QStringLiteral("/L"));
        if (!Ready || !m_real)
            return;
        QStringList given{Folder, his};
        if (Deeper)
            given << m_parent;
        for (const QString& path : given)
            Ready = Ready && ::chown(native(path).constData(), Other, Other) == 0;
        Ready = Ready && ::lchown(native(m_parent + QStringLiteral("/L")).constData(), Other, Other) == 0;
    }

    // The owners a file layer reports, when the other user is not real.
    std::vector<std::pair<QString, uid_t>> ReportedOwners() const
    {
        if (m_real)
            return {};
        std::vector<std::pair<QString, uid_t>> owners{{Folder, Other}, {m_parent + QStringLiteral("/L"), Other}};
        if (m_parent != m_root + QStringLiteral("/shared"))
            owners.emplace_back(m_parent, Other);
        return owners;
    }

    // He exchanges d and L.
    bool Swap()
    {
        const int folder = ::open(native(m_parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return false;
        const auto exchange = [folder] { return ::renameat2(folder, "d", folder, "L", RENAME_EXCHANGE) == 0; };
        bool done = false;
        if (!m_real) {
            done = exchange();
        } else if (const pid_t child = ::fork(); child == 0) {
            // (through the folder's descriptor: the test's own folders above it are closed to him)
            ::_exit(::setresgid(Other, Other, Other) == 0 && ::setresuid(Other, Other, Other) == 0 && exchange() ? 0 : 1);
        } else {
            int status = 0;
            done = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        ::close(folder);
        Swaps += done ? 1 : 0;
        return done;
    }

    // Where his folder is now, after the swaps made.
    QString HisFolder() const { return Swaps % 2 ? m_parent + QStringLiteral("/L") : Folder; }
    QString File() const { return Folder + QLatin1Char('/') + QLatin1String(kName); }

    // What of the user's was written through his link or copied where he reads it: her folder
    // holds anything but her own file as it was, or a file below the shared folder holds her data.
    QStringList Leaks() const
    {
        QStringList leaks;
        const QStringList home = QDir(Home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (home != QStringList{QLatin1String(kName)})
            leaks << QStringLiteral("written into her folder: ") + home.join(QLatin1Char(' '));
        if (Read(Home + QLatin1Char('/') + QLatin1String(kName)) != m_hers)
            leaks << QStringLiteral("her file replaced");
        std::function<void(const QString&)> walk = [&](const QString& Dir) {
            for (const QFileInfo& entry : QDir(Dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                if (entry.isSymLink())
                    continue;
                if (entry.isDir())
                    walk(entry.filePath());
                else if (Read(entry.filePath()).contains("secret"))
                    leaks << QStringLiteral("her data left to him in ") + QDir(m_root).relativeFilePath(entry.filePath());
            }
        };
        walk(m_root + QStringLiteral("/shared"));
        return leaks;
    }

    static QByteArray Read(const QString& Path)
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QString Folder, Home;
    bool Ready = false;
    int Swaps = 0;
    const uid_t Other = ::geteuid() + 4242;

private:
    static QByteArray native(const QString& Path) { return QFile::encodeName(Path); }
    static bool write(const QString& Path, const QByteArray& Bytes)
    {
        QFile f(Path);
        return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
    }
    bool m_real;
    QString m_root, m_parent;
    QByteArray m_hers;
};
