// Packs a folder into a help archive (HTA01), optionally wrapped in a Zqf container as the
// program embeds its archives:
//
//   htapack [--zqf] FOLDER ARCHIVE
//
// Members are the folder's files, named by their path below it with "\" between folders, in
// sorted order. Pages, style sheets and text files are written in UTF-8 and stored in code
// page 1250; every other file is stored as it is.

#include "base/Cp1250.h"
#include "base/HTAFile.h"
#include "base/QelError.h"
#include "base/ZQF.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    const bool zqf = args.removeAll(QStringLiteral("--zqf")) > 0;
    if (args.size() != 2) {
        err << "Użycie: htapack [--zqf] FOLDER ARCHIWUM" << Qt::endl;
        return 2;
    }
    const QDir folder(args[0]);
    if (!folder.exists()) {
        err << QStringLiteral("Nie ma folderu %1.").arg(args[0]) << Qt::endl;
        return 2;
    }
    QStringList files;
    QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << folder.relativeFilePath(it.next());
    std::sort(files.begin(), files.end());
    std::vector<std::pair<QString, QByteArray>> members;
    for (const QString& rel : files) {
        QFile f(folder.filePath(rel));
        if (!f.open(QIODevice::ReadOnly)) {
            err << QStringLiteral("Nie można odczytać pliku %1.").arg(f.fileName()) << Qt::endl;
            return 1;
        }
        QByteArray bytes = f.readAll();
        const QString suffix = QFileInfo(rel).suffix().toLower();
        if (suffix == QLatin1String("htm") || suffix == QLatin1String("html") || suffix == QLatin1String("css")
            || suffix == QLatin1String("txt")) {
            bool ok = true;
            bytes = WideToCp1250(QString::fromUtf8(bytes), &ok);
            if (!ok) {
                err << QStringLiteral("Plik %1 ma znaki spoza strony kodowej 1250.").arg(rel) << Qt::endl;
                return 1;
            }
        }
        members.emplace_back(QString(rel).replace(QLatin1Char('/'), QLatin1Char('\\')), bytes);
    }
    try {
        QByteArray archive = BuildHTAArchive(members);
        if (zqf) {
            TZQFFile container(args[1], true);
            container.Rewrite();
            QBuffer buffer(&archive);
            buffer.open(QIODevice::ReadOnly);
            QString entry;
            container.AddStream(&buffer, true, QString(), true, QFileInfo(args[1]).fileName(), entry);
            container.Flush();
        } else {
            QSaveFile out(args[1]);
            if (!out.open(QIODevice::WriteOnly) || out.write(archive) != archive.size() || !out.commit())
                throw EQelError(QStringLiteral("Nie można zapisać pliku %1.").arg(args[1]));
        }
    } catch (const EQelError& e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
