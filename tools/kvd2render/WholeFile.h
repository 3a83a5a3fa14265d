// Writes a tool's output whole or not at all: the bytes go to a temporary file beside the
// target and replace it only once all of them are on disk, so a failed or killed run leaves
// the previous file as it was. A symbolic link is followed (the link stays, the file it
// names gets the bytes); a new file gets the mode any new file gets (0666 less the umask),
// a replaced one keeps its own.
#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <sys/stat.h>

// Empty on success, else the Polish reason.
inline QString WriteWholeFile(const QString& path, const QByteArray& data)
{
    // The file in place of a link, as the save below resolves it: a folder, a device or a
    // pipe is never replaced by a regular file.
    QFileInfo target(path);
    for (int hops = 0; hops < 40 && target.isSymLink(); ++hops)
        target.setFile(target.symLinkTarget());
    struct stat st {};
    if (::stat(QFile::encodeName(target.filePath()).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return QStringLiteral("nie udało się zapisać %1: to nie jest zwykły plik").arg(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("nie udało się zapisać %1: nie można utworzyć pliku w jego folderze").arg(path);
    // flushed first: a commit does not tell a failed flush of its own buffer
    if (file.write(data) != data.size() || !file.flush() || !file.commit()) {
        file.cancelWriting();
        return QStringLiteral("nie udało się zapisać %1: błąd zapisu; plik nie został zmieniony").arg(path);
    }
    return {};
}
