/*
 * Hands a message to the desktop's mail launcher as an argument list and turns the launch outcome
 * into a mail result code. Attachment paths come from one private temporary folder, shared by all
 * calls. Sending checks the attachments before anything starts, so a missing file opens no
 * composer.
 */
#include "base/DesktopMail.h"

#include "base/DesktopLauncher.h"
#include "base/QelUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

QTemporaryDir* attachmentDir()
{
    // QTemporaryDir makes its folder with mode 0700 and removes it when destroyed
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        auto d = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavo-mail-XXXXXX"));
        // A failed creation is kept as null, so later calls return empty paths without trying
        // again.
        return d->isValid() ? std::move(d) : nullptr;
    }();
    return dir.get();
}

} // namespace

QString MailAttachmentDir()
{
    QTemporaryDir* dir = attachmentDir();
    return dir ? dir->path() : QString();
}

QString MailAttachmentPath(const QString& FileName)
{
    const QString root = MailAttachmentDir();
    // Folders are dropped: "a/b.pdf" gives "b.pdf", while "a/" leaves no name and so no path.
    const QString name = QFileInfo(FileName).fileName();
    if (root.isEmpty() || name.isEmpty())
        return QString();
    static int counter = 0;
    for (int tries = 0; tries < 1000; ++tries) {
        // The counter also moves on after a failed mkdir, so each try has a new number.
        const QString sub = root + QLatin1Char('/') + QString::number(++counter);
        if (QDir().mkdir(sub))
            return sub + QLatin1Char('/') + name;
    }
    return QString();
}

QStringList DesktopMailArguments(const MailRequest& Mail)
{
    QStringList args{QStringLiteral("--utf8")};
    if (!Mail.subject.isEmpty())
        args << QStringLiteral("--subject") << Mail.subject;
    if (!Mail.body.isEmpty())
        args << QStringLiteral("--body") << Mail.body;
    for (const QString& file : Mail.attachments)
        args << QStringLiteral("--attach") << QFileInfo(file).absoluteFilePath();
    for (const QString& to : Mail.recipients)
        if (!to.trimmed().isEmpty())
            args << to.trimmed();
    return args;
}

int SendMailWithDesktop(const MailRequest& Mail, const QString& Program, QString* Reason)
{
    for (const QString& file : Mail.attachments)
        if (!QFileInfo(file).isFile()) {
            if (Reason)
                *Reason = QStringLiteral("Nie znaleziono załącznika: %1").arg(QDir::toNativeSeparators(file));
            return MailMissingAttachment;
        }
    const TDesktopLaunch launch = LaunchDesktopProgram(Program, DesktopMailArguments(Mail));
    if (Reason)
        *Reason = launch.Reason;
    switch (launch.Outcome) {
    case TDesktopLaunch::Answered: return 0;
    case TDesktopLaunch::Failed: return MailProgramFailed;
    // NotFound and NotStarted share one code; only Reason tells them apart.
    default: return MailNoLibrary;
    }
}
