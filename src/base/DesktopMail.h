#pragma once

#include "base/Seams.h"

#include <QString>
#include <QStringList>

// The desktop's answer of the mail seam. The desktop's mail launcher (xdg-email) returns as
// soon as the composer has the message (or keeps running while the composer it started is
// open), before the mail goes: attachments are therefore written to one private folder of
// the program, kept until the program ends.

// The private folder (mode 0700) made on first use and removed at program end; empty when
// it cannot be made.
QString MailAttachmentDir();
// A fresh path for an attachment named FileName: a new sub-folder of MailAttachmentDir(), so
// a composer still reading an earlier attachment of that name keeps it. Empty on failure.
QString MailAttachmentPath(const QString& FileName);

// The launcher's argument list: options first, recipients last (never a shell line).
QStringList DesktopMailArguments(const MailRequest& Mail);

// Mail failure codes besides those of SendMailMAPI: the launcher ran and failed.
enum : int { MailProgramFailed = -6 };

// Runs the launcher Program with DesktopMailArguments (LaunchDesktopProgram): 0 when it
// answered, MailNoLibrary (-2) when it is not on PATH or could not be started,
// MailProgramFailed when it failed; Reason, when given, gets the Polish why of a failure.
int SendMailWithDesktop(const MailRequest& Mail, const QString& Program = QStringLiteral("xdg-email"),
                        QString* Reason = nullptr);
