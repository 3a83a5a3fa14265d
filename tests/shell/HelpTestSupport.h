#pragma once

// Small archives and event pumping for the help tests.

#include "base/Cp1250.h"
#include "base/HTAFile.h"
#include "base/QelUtils.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <utility>
#include <vector>

using HelpMembers = std::vector<std::pair<QString, QString>>;

// An archive of pages written as text (stored in code page 1250).
inline QByteArray MakeHelpArchive(const HelpMembers& Members)
{
    std::vector<std::pair<QString, QByteArray>> bytes;
    for (const auto& [name, text] : Members)
        bytes.emplace_back(name, WideToCp1250(text));
    return BuildHTAArchive(bytes);
}

inline bool WriteHelpFile(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

// Stores Bytes as the named in-memory file Name for the guard's lifetime.
class MemFileGuard {
public:
    MemFileGuard(QString Name, QByteArray Bytes) : m_name(std::move(Name))
    {
        QBuffer buffer(&Bytes);
        buffer.open(QIODevice::ReadOnly);
        PutMemFile(m_name, buffer);
    }
    ~MemFileGuard() { ReleaseMemFile(m_name); }
    MemFileGuard(const MemFileGuard&) = delete;
    MemFileGuard& operator=(const MemFileGuard&) = delete;

private:
    QString m_name;
};

// Processes events until Done holds or Ms milliseconds passed; returns Done().
inline bool PumpUntil(const std::function<bool()>& Done, int Ms = 2000)
{
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return Done();
}

inline void PumpFor(int Ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
