/*
 * Finds named resource files under a root folder and hands out their bytes, or their text as
 * lines. Both loaders go through readResource, which gets its path from findResource; RCDataExists
 * stops at the path and opens nothing. An empty Module selects ProgramResourceRoot. Nothing is
 * cached here, so each call searches again.
 */
#include "base/Resources.h"

#include "base/Cp1250.h"
#include "base/QelUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

QString RCDataResourceName(const QString& Name)
{
    // Only the first dot is replaced: "a.b.c" becomes "a_b.c".
    QString name = Name;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name[dot] = QLatin1Char('_');
    return name;
}

namespace {
// Path of the resource file, or empty. A resource name is never a path: names with
// folder separators find nothing.
QString findResource(const QString& Name, const QString& Module)
{
    const QString name = RCDataResourceName(Name);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QString();
    const QString root = Module.isEmpty() ? QString::fromLatin1(ProgramResourceRoot) : Module;
    const QString exact = root + QLatin1Char('/') + name;
    if (QFileInfo(exact).isFile())
        return exact;
    // The embedded resources are named in upper case: try that before listing them all.
    const QString upperName = name.toUpper();
    // Upper-casing can change more than case ("ß" becomes "SS"); such a name no longer equals the
    // one asked for, so it is not tried.
    if (upperName != name && upperName.compare(name, Qt::CaseInsensitive) == 0) {
        const QString upper = root + QLatin1Char('/') + upperName;
        if (QFileInfo(upper).isFile())
            return upper;
    }
    const QDir dir(root);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

std::optional<QByteArray> readResource(const QString& Name, const QString& Module)
{
    const QString path = findResource(Name, Module);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // An empty file counts as unread, so the loaders return false for it although RCDataExists
    // returns true.
    if (bytes.isEmpty() || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}
} // namespace

bool RCDataExists(const QString& Name, const QString& Module)
{
    return !findResource(Name, Module).isEmpty();
}

bool LoadRCDataStream(const QString& Name, QIODevice& Stream, const QString& Module)
{
    const auto bytes = readResource(Name, Module);
    // A short write also gives false, and Stream may then already hold part of the bytes.
    return bytes && Stream.write(*bytes) == bytes->size();
}

bool LoadRCDataStrings(const QString& Name, QStringList& Strings, const QString& Module)
{
    const auto bytes = readResource(Name, Module);
    // On failure Strings keeps its old content; on success it is replaced, not appended to.
    if (!bytes)
        return false;
    Strings = TextToLines(Cp1250ToWide(*bytes));
    return true;
}
