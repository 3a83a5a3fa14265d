#include "shell/update/DownloadTarget.h"

#include "base/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

TDownloadTarget::TDownloadTarget() = default;

TDownloadTarget::~TDownloadTarget()
{
    Discard();
}

QString TDownloadTarget::DownloadFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

QString TDownloadTarget::FileNameOf(const QString& Url)
{
    const QString name = QUrl(Url).fileName(QUrl::FullyDecoded);
    // (a name that begins with a colon is one of Qt's own resources to its file classes, not a
    // file in the folder)
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QChar(0)) || name.startsWith(QLatin1Char(':')))
        return QString();
    return name;
}

bool TDownloadTarget::Open(const QString& Url, const QString& Folder)
{
    Discard();
    Error.clear();
    FinalPath.clear();
    m_folder = Folder;
    m_name = FileNameOf(Url);
    const QString shown = QDir(Folder).filePath(m_name);
    if (m_name.isEmpty()) {
        Error = QStringLiteral("Nie mogę utworzyć pliku %1!").arg(shown);
        return false;
    }
    // made as a save finds its folder: never where another user's link in a shared folder points
    if (SafeMakePath(Folder) != 0) {
        Error = QStringLiteral("Nie mogę utworzyć pliku %1!").arg(shown);
        return false;
    }
    m_file = std::make_unique<QTemporaryFile>(QDir(Folder).filePath(QStringLiteral(".%1.XXXXXX.part").arg(m_name)));
    if (!m_file->open()) {
        m_file.reset();
        Error = QStringLiteral("Nie mogę utworzyć pliku %1!").arg(shown);
        return false;
    }
    return true;
}

QIODevice* TDownloadTarget::Device() const
{
    return m_file.get();
}

bool TDownloadTarget::Commit()
{
    if (!m_file)
        return false;
    if (!m_file->flush()) {
        Error = QStringLiteral("Nie mogę zapisać pliku %1!").arg(QDir(m_folder).filePath(m_name));
        return false;
    }
    m_file->close();
    // readable by all, executable by none
    m_file->setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QFileInfo info(m_name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1; n < 1000; ++n) {
        const QString candidate =
            QDir(m_folder).filePath(n == 1 ? m_name : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
        // rename never replaces an existing file
        if (!QFileInfo::exists(candidate) && m_file->rename(candidate)) {
            m_file->setAutoRemove(false);
            m_file.reset();
            FinalPath = candidate;
            return true;
        }
    }
    Error = QStringLiteral("Nie mogę utworzyć pliku %1!").arg(QDir(m_folder).filePath(m_name));
    return false;
}

void TDownloadTarget::Discard()
{
    m_file.reset();  // removes the temporary file
}
