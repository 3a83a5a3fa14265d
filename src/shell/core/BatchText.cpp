/*
 * Turns batch text files into lists of lines and back. Reading checks the path, loads the bytes
 * under a size cap and decodes them from code page 1250; writing builds and encodes the whole text
 * in memory before the file is touched.
 */
#include "shell/core/BatchText.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/SafeFile.h"

#include <QDir>
#include <QFileInfo>


QString ResolveBatchFileName(const QString& Name)
{
    return Name.isEmpty() ? Name : QDir::current().absoluteFilePath(Name);
}

bool ReadBatchText(const QString& FileName, QStringList& Lines)
{
    Lines.clear();
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
        return false;
    QByteArray data;
    if (FileLayer().ReadAll(FileName, data, MaxBatchTextSize) != 0)
        return false;
    Lines = TextToLines(Cp1250ToWide(data));
    return true;
}

void WriteBatchText(const QString& FileName, const QStringList& Lines)
{
    QString text;
    for (const QString& line : Lines)
        text += line + QStringLiteral("\r\n");
    bool ok = false;
    const QByteArray bytes = WideToCp1250(text, &ok);
    // Checked before the write, so a text with an unencodable character throws while the target
    // file is untouched.
    if (!ok)
        throw EQelError(QStringLiteral("Tekst zawiera znaki, których nie można zapisać w pliku \"%1\" .").arg(FileName));
    if (SafeWriteFile(FileName, bytes) != 0)
        throw EQelError(QStringLiteral("Nie można zapisać pliku \"%1\" !").arg(FileName));
}
