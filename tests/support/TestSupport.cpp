#include "TestSupport.h"

#include <QFile>

#include <ctime>

QString FixturePath(const QString& relative)
{
    return QStringLiteral(TAVO_FIXTURES_DIR_STR "/") + relative;
}

QByteArray ReadFileBytes(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool WriteFileBytes(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size() && f.flush();
}

std::vector<QByteArray> DataTextBlocks(const QByteArray& Text)
{
    std::vector<QByteArray> blocks;
    for (qsizetype at = Text.indexOf("[BEGINDATA]"); at >= 0;) {
        const qsizetype next = Text.indexOf("[BEGINDATA]", at + 1);
        blocks.push_back(Text.mid(at, next < 0 ? -1 : next - at));
        at = next;
    }
    return blocks;
}

int ScriptedUserInterface::MessageBox(const QString& text, const QString& caption, int flags)
{
    shown.push_back({text, caption, flags});
    if (answers.empty())
        return DefaultMessageBoxResult(flags);
    const int a = answers.front();
    answers.pop_front();
    return a;
}

int ScriptedUserInterface::SendMail(const MailRequest& mail)
{
    mails.push_back(mail);
    return mailResult;
}

bool ScriptedUserInterface::OpenWithShell(const QString& target, const QStringList&)
{
    opened.append(target);
    return true;
}

ScriptedUi::ScriptedUi()
    : SeamGuard(std::make_unique<ScriptedUserInterface>(),
                [](std::unique_ptr<TUserInterface> p) { return InstallUserInterface(std::move(p)); })
{
}

PinnedClock::PinnedClock(const QDateTime& now)
    : SeamGuard(std::make_unique<FixedClock>(now),
                [](std::unique_ptr<TClock> p) { return InstallClock(std::move(p)); })
{
}

ZoneGuard::ZoneGuard(const char* Zone) : m_wasSet(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ"))
{
    qputenv("TZ", Zone);
    tzset();
}

ZoneGuard::~ZoneGuard()
{
    if (m_wasSet)
        qputenv("TZ", m_previous);
    else
        qunsetenv("TZ");
    tzset();
}
