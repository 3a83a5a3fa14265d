#include "base/DesktopMail.h"

#include "base/QelUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

// How long the launcher may take to hand the message to the composer.
constexpr int kLauncherTimeoutMs = 60000;

QTemporaryDir* attachmentDir()
{
    // QTemporaryDir makes its folder with mode 0700 and removes it when destroyed
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        auto d = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavo-mail-XXXXXX"));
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
    const QString name = QFileInfo(FileName).fileName();
    if (root.isEmpty() || name.isEmpty())
        return QString();
    static int counter = 0;
    for (int tries = 0; tries < 1000; ++tries) {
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

int SendMailWithDesktop(const MailRequest& Mail, const QString& Program)
{
    for (const QString& file : Mail.attachments)
        if (!QFileInfo(file).isFile())
            return MailMissingAttachment;
    QProcess launcher;
    launcher.setProgram(Program);
    launcher.setArguments(DesktopMailArguments(Mail));
    launcher.setStandardInputFile(QProcess::nullDevice());
    launcher.setStandardOutputFile(QProcess::nullDevice());
    launcher.setStandardErrorFile(QProcess::nullDevice());
    launcher.start();
    if (!launcher.waitForStarted())
        return MailNoLibrary;
    if (!launcher.waitForFinished(kLauncherTimeoutMs)) {
        launcher.kill();
        launcher.waitForFinished();
        return MailProgramFailed;
    }
    return launcher.exitStatus() == QProcess::NormalExit && launcher.exitCode() == 0 ? 0 : MailProgramFailed;
}
