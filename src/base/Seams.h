#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

// The seams that keep the core headless. Core code never shows a window, reads the clock
// or draws a random number by itself: it calls these, the GUI installs its own answers at
// start-up, and tests install scripted ones. Without a GUI the defaults answer as a dialog
// answered with its default button does, and tell the message on standard error.

// Message-box flags and results, numbered as the program's message boxes always were.
namespace MB {
enum : int {
    OK = 0x0, OKCANCEL = 0x1, ABORTRETRYIGNORE = 0x2, YESNOCANCEL = 0x3, YESNO = 0x4, RETRYCANCEL = 0x5,
    ICONERROR = 0x10, ICONQUESTION = 0x20, ICONWARNING = 0x30, ICONINFORMATION = 0x40,
    DEFBUTTON1 = 0x000, DEFBUTTON2 = 0x100, DEFBUTTON3 = 0x200, DEFBUTTON4 = 0x300,
    TypeMask = 0xF, IconMask = 0xF0, DefMask = 0xF00,
};
}
namespace ID {
enum : int { OK = 1, CANCEL = 2, ABORT = 3, RETRY = 4, IGNORE = 5, YES = 6, NO = 7 };
}

// The button a message box with these flags returns when its default button is taken.
int DefaultMessageBoxResult(int flags);

struct MailRequest {
    QStringList recipients;
    QString recipientName;
    QString subject;
    QString body;
    QStringList attachments;
    bool showDialog = true;
};

class TUserInterface {
public:
    virtual ~TUserInterface() = default;
    // Returns the button pressed (ID::...).
    virtual int MessageBox(const QString& text, const QString& caption, int flags);
    // Opens a file, folder or URL with the desktop; false when the desktop refused.
    virtual bool OpenWithShell(const QString& target, const QStringList& params);
    // Hands a message to the desktop's mail program; 0 sent, else a failure code.
    virtual int SendMail(const MailRequest& mail);
    // The hourglass: true when the outermost wait starts, false when it ends.
    virtual void SetWaitCursor(bool busy);
};

class TClock {
public:
    virtual ~TClock() = default;
    virtual QDateTime Now() const;
};

class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    virtual void Seed(quint32 seed);
    // A number in [0, bound); 0 when bound is 0.
    virtual quint32 Bounded(quint32 bound);
private:
    quint64 m_state = 0x853c49e6748fea9bULL;
};

// The installed objects; the defaults stand until something else is installed.
TUserInterface& UserInterface();
TClock& Clock();
TRandomSource& RandomSource();

// Install returns the previous object so that a test can put it back.
std::unique_ptr<TUserInterface> InstallUserInterface(std::unique_ptr<TUserInterface> ui);
std::unique_ptr<TClock> InstallClock(std::unique_ptr<TClock> clock);
std::unique_ptr<TRandomSource> InstallRandomSource(std::unique_ptr<TRandomSource> random);

// The current moment through the installed clock.
inline QDateTime Now() { return Clock().Now(); }
