#pragma once

#include "base/Seams.h"

#include <QPointer>
#include <QWidget>

// The user interface of a desktop session, installed at start-up unless the program runs
// hidden: message boxes owned by the active window (else by the window that was active when
// the program lost the focus), the desktop's opener and mail launcher, which say in a message
// box when nothing answers, and the wait cursor.
class TWidgetUserInterface : public TUserInterface {
public:
    int MessageBox(const QString& text, const QString& caption, int flags) override;
    bool OpenWithShell(const QString& target, const QStringList& params) override;
    // The desktop's mail launcher (base/DesktopMail); a failure is told here, callers need not.
    int SendMail(const MailRequest& mail) override;
    void SetWaitCursor(bool busy) override;
};

// The window that was active when the application lost the focus (none while it has it).
extern QPointer<QWidget> LastActiveForm;

// A message's text as its box shows it: the blank before a closing "?" or "!" (at the end of a
// line) does not break, so a wrapped question never leaves its mark alone on the last line.
QString MessageBoxText(const QString& Text);
