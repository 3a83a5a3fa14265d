// The desktop session's opener and mail launcher: a command whose outside program does not
// answer says so once, in Polish; one that answers says nothing.

#include "base/DesktopMail.h"
#include "base/QelUtils.h"
#include "shell/app/WidgetUserInterface.h"

#include "TestSupport.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The session's own interface with its message boxes taken down instead of shown.
class RecordingWidgetUi : public TWidgetUserInterface {
public:
    int MessageBox(const QString& text, const QString& caption, int) override
    {
        // Caption and text are joined as "caption|text", so one prefix check such as "UWAGA!|Nie
        // udało się" covers both.
        shown << caption + QLatin1Char('|') + text;
        // Answers as if OK had been pressed, so the calling command carries on without waiting for
        // a user.
        return ID::OK;
    }
    QStringList shown;
};

} // namespace

TEST(DesktopCommands, SayWhenNoOutsideProgramAnswers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The old PATH is read as the guard is made, so this must stand before PATH is replaced; the
    // guard also restores it when an ASSERT returns early.
    const auto restorePath = qScopeGuard([oldPath = qgetenv("PATH")] { qputenv("PATH", oldPath); });
    // the stubs alone: the machine's own launchers must not answer for them
    qputenv("PATH", dir.path().toLocal8Bit());
    // Writes both launchers as shell scripts that run Body: "exit 3" gives a program that is
    // found, starts and ends with code 3. A null Body leaves neither in the folder.
    const auto launchers = [&](const char* Body) {
        for (const char* name : {"xdg-open", "xdg-email"}) {
            const QString path = dir.path() + QLatin1Char('/') + QLatin1String(name);
            // The rows share one folder, so the last row's stub has to go first; otherwise the
            // null row would still find the "exit 3" scripts.
            QFile::remove(path);
            if (!Body)
                continue;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("#!/bin/sh\n") + Body + '\n');
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    };
    const QString attachment = MailAttachmentPath(QStringLiteral("Zeznanie.TAVO2012NG"));
    ASSERT_TRUE(WriteFileBytes(attachment, "dane"));
    MailRequest mail;
    mail.attachments << attachment;

    struct Row {
        const char* body;  // none: neither launcher on PATH
        // Null when the launcher succeeds; this also decides whether messages are expected at all.
        const char* reason;
        int mailed;
    } rows[] = {
        {"exit 0", nullptr, 0},
        {"exit 3", "zakończył się błędem (kod 3).", int(MailProgramFailed)},
        {nullptr, "(szukano w folderach zmiennej PATH).", int(MailNoLibrary)},
    };
    for (const Row& row : rows) {
        launchers(row.body);
        auto owned = std::make_unique<RecordingWidgetUi>();
        // Ownership moves into InstallUserInterface, so this plain pointer is kept to read the
        // recorded messages.
        RecordingWidgetUi* ui = owned.get();
        auto previous = InstallUserInterface(std::move(owned));
        const bool opened = ShellOpen(QStringLiteral("https://example.invalid/forum12/"));
        const int mailed = UserInterface().SendMail(mail);
        // Copied while the recorder is still installed, as ui must not be used after the swap
        // back.
        const QStringList shown = ui->shown;
        // Put back before any check, so a failing ASSERT cannot leave the recorder installed for
        // later tests.
        InstallUserInterface(std::move(previous));

        const std::string name = row.body ? row.body : "missing";
        EXPECT_EQ(opened, !row.reason) << name;
        EXPECT_EQ(mailed, row.mailed) << name;
        if (!row.reason) {
            EXPECT_TRUE(shown.isEmpty()) << name;
            continue;
        }
        // One message from each command, in call order: ShellOpen's at 0, SendMail's at 1. It is
        // an ASSERT because the checks below index the list.
        ASSERT_EQ(shown.size(), 2) << name;
        // Either opening is accepted here, for a program that failed or one not found; the row's
        // reason, checked next, tells them apart.
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("UWAGA!|Nie udało się otworzyć: https://example.invalid/forum12/\n\n"
                                                       "Program „xdg-open”")) ||
                    shown[0].startsWith(QStringLiteral("UWAGA!|Nie udało się otworzyć: https://example.invalid/forum12/\n\n"
                                                       "Nie znaleziono programu „xdg-open”")))
            << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QString::fromUtf8(row.reason))) << shown[0].toStdString();
        EXPECT_TRUE(shown[1].startsWith(QStringLiteral("UWAGA!|Nie udało się przekazać wiadomości do programu pocztowego.")))
            << shown[1].toStdString();
        EXPECT_TRUE(shown[1].contains(QStringLiteral("„xdg-email”"))) << shown[1].toStdString();
        EXPECT_TRUE(shown[1].contains(QString::fromUtf8(row.reason))) << shown[1].toStdString();
    }
}
