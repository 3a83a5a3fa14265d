/*
 * Finds a form's layout and turns its bytes into text. A file in the program folder that can be
 * opened wins over the resource of the same name, and both take the same preparation, so the
 * caller gets one shape of text from either source.
 */
#include "printing/PrintLayouts.h"

#include "base/Cp1250.h"
#include "base/Resources.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringList>

QString PrepareLayoutText(const QByteArray& Bytes)
{
    QList<QByteArray> lines = Bytes.split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    if (lines.isEmpty())
        return QString();
    QByteArray first = lines.first();
    if (first.startsWith("\xEF\xBB\xBF"))
        first.remove(0, 3);
    // The quoted encoding name on the first line that isn't blank decides; without it the bytes
    // are read as code page 1250.
    if (!first.toUpper().contains("\"UTF-8\""))
        return Cp1250ToWide(lines.join("\r\n"));
    const qsizetype root = first.toUpper().indexOf("<ROOT>");
    if (root > 0)
        lines.first() = first.mid(root);
    else
        lines.removeFirst();
    return QString::fromUtf8(lines.join("\r\n"));
}

QString PrintLayoutText(const QString& Symbol, const QString& ProgramFolder)
{
    if (!ProgramFolder.isEmpty()) {
        QFile f(QDir(ProgramFolder).filePath(Symbol + QStringLiteral(".KVD2")));
        if (f.open(QIODevice::ReadOnly))
            return PrepareLayoutText(f.readAll());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!LoadRCDataStream(Symbol + QStringLiteral(".KVD2"), buffer))
        return QString();
    return PrepareLayoutText(bytes);
}
