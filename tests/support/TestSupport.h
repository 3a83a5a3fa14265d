#pragma once

#include "base/Seams.h"

#include <QDateTime>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

// Shared helpers of the test executables.

// The temporary folder every test run uses for XDG_CONFIG_HOME, XDG_DATA_HOME and
// friends (set before main() runs anything else); removed at the end of the run.
QString TestRootDir();

// Path of a file below tests/fixtures/.
QString FixturePath(const QString& relative);

// The whole file, or "<missing>" when it cannot be read.
QByteArray ReadFileBytes(const QString& Path);
// Bytes as the whole file; false when it cannot be written.
bool WriteFileBytes(const QString& Path, const QByteArray& Bytes);
// The blocks of a set data text, each from its "[BEGINDATA]" to the next one.
std::vector<QByteArray> DataTextBlocks(const QByteArray& Text);

// The set data texts the README shows (code page 1250, lines ending in CR LF), each with the
// figures the paragraph after it names ("`39=57497.44`").
struct ReadmeExample {
    QByteArray set;
    QStringList figures;
};
std::vector<ReadmeExample> ReadmeExamples();

// Separate taxpayers an office keeps in one set's data text, each client's blocks as a text
// that runs alone, the IDs of no two clients alike, nor the PESEL or NIP of two clients'
// returns of one form (one person's two returns of a form are refused): the README's PIT-37
// without and with its PIT/O, a second PIT-37 client with a PIT/O of one child, the README's
// trader (PIT-36, PIT/B), a second trader with a PIT/B and a PIT/O, a PIT-38 with a PIT/ZG, a
// PIT-28 with its attachments and a couple filing apart (his PIT-37, her PIT-37 linked to it,
// her PIT-28 linked to hers, their PIT/D tied to his).
struct OfficeClient {
    const char* name;
    QByteArray text;
};
std::vector<OfficeClient> OfficeClients();
// The finding lines of a client's text alone as a text with Before blocks ahead of the
// client's names them: each line names its block by its number in the text ("Blok 2 (...)").
QStringList LinesAfterBlocks(const QStringList& Lines, int Before);

// A user interface that records every message box and answers from a queue (the default
// button when the queue is empty).
class ScriptedUserInterface : public TUserInterface {
public:
    struct Shown {
        QString text, caption;
        int flags;
    };
    std::deque<int> answers;
    std::vector<Shown> shown;
    QStringList opened;

    int MessageBox(const QString& text, const QString& caption, int flags) override;
    bool OpenWithShell(const QString& target, const QStringList& params) override;
    // Mails are recorded and answered with mailResult.
    std::vector<MailRequest> mails;
    int mailResult = 0;
    int SendMail(const MailRequest& mail) override;
};

// Draws the scripted numbers in turn (each taken modulo the bound), then 0.
class QueuedRandom : public TRandomSource {
public:
    std::deque<quint32> numbers;
    quint32 Bounded(quint32 bound) override
    {
        if (numbers.empty() || bound == 0)
            return 0;
        const quint32 n = numbers.front();
        numbers.pop_front();
        return n % bound;
    }
};

class FixedClock : public TClock {
public:
    explicit FixedClock(QDateTime now) : now(std::move(now)) {}
    QDateTime Now() const override { return now; }
    QDateTime now;
};

// Installs a seam object for the lifetime of the guard and puts the previous one back.
template <class T, class Installer>
class SeamGuard {
public:
    SeamGuard(std::unique_ptr<T> obj, Installer install)
        : m_install(install), m_obj(obj.get()), m_previous(install(std::move(obj))) {}
    ~SeamGuard() { m_install(std::move(m_previous)); }
    SeamGuard(const SeamGuard&) = delete;
    SeamGuard& operator=(const SeamGuard&) = delete;
    T* operator->() const { return m_obj; }
    T& operator*() const { return *m_obj; }

private:
    Installer m_install;
    T* m_obj;
    decltype(std::declval<Installer>()(std::unique_ptr<T>())) m_previous;
};

struct ScriptedUi : SeamGuard<ScriptedUserInterface, std::unique_ptr<TUserInterface> (*)(std::unique_ptr<TUserInterface>)> {
    ScriptedUi();
};
struct PinnedClock : SeamGuard<FixedClock, std::unique_ptr<TClock> (*)(std::unique_ptr<TClock>)> {
    explicit PinnedClock(const QDateTime& now);
};

// The process's time zone (TZ) for the lifetime of the guard; the previous one comes back.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* Zone);
    ~ZoneGuard();
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

private:
    bool m_wasSet;
    QByteArray m_previous;
};
