#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QDBusMessage;
class TForm_FormWindow;

// The automation server on the session bus: other programs open document windows with a
// set's data text, read the text back with the user's changes, ask whether it changed and
// close the windows. Each window is an object of its own under a random path and answers
// only the peer that made it. Calls that may show a dialog are served later from the event
// loop, never from inside the bus handler; a load a call started asks the user nothing (the
// call fails with the message instead), and a text longer than 4 Mi characters is refused
// unread. A Close that asks the close question is answered with the user's answer, once he
// has given it. While the user is asked something (that question, or any dialog of the
// program) no other call is served: each is answered at once with the error ...Error.Busy
// ("Okno czeka na odpowiedź użytkownika."). A call holds its bus message only until answered.
class TAutomationServer : public QObject {
public:
    static const QString ServiceName;    // pl.qeltv.Tavo2012NG
    static const QString ObjectPath;     // /pl/qeltv/Tavo2012NG
    static const QString ServerInterface;  // ...ITAVO2012QEL
    static const QString WindowInterface;  // ...ITavoWindow

    explicit TAutomationServer(const QDBusConnection& Bus, QObject* Parent = nullptr);
    ~TAutomationServer() override;

    // Registers the objects and takes the bus name. False (nothing registered) when the bus
    // is not there or another instance holds the name; Error says why.
    bool Start();
    QString Error;

    // Handlers of the bus messages (public for the virtual object).
    bool HandleMessage(const QDBusMessage& Message, const QDBusConnection& Connection);
    QString Introspect(const QString& Path) const;

    // The document window of a window path; nullptr when none or closed.
    TForm_FormWindow* WindowOf(const QString& Path) const;
    // The object paths of the windows open now (tests and fuzzing): a closed window leaves none.
    QStringList WindowPaths() const;
    // A dialog waits for the user, above the program's own event loop or in a call served.
    bool WaitsForUser() const;

private:
    struct TTavoWindow {
        QPointer<TForm_FormWindow> Window;
        QString Owner;  // the unique bus name of the peer that made it
        QString ID;
        // Loading a data text or asking the close question: every other call is refused.
        bool Busy = false;
    };
    class TCall;
    // Step serves the call from the event loop (unless the user is asked something by then).
    void serveLater(const QDBusMessage& Message, const QDBusConnection& Connection,
                    std::function<void(const std::shared_ptr<TCall>&)> Step);
    void newWindow(const QDBusMessage& Message, const QDBusConnection& Connection);
    void windowCall(TTavoWindow& Entry, const QDBusMessage& Message, const QDBusConnection& Connection);
    void windowProperty(TTavoWindow& Entry, const QDBusMessage& Message, const QDBusConnection& Connection);

    QDBusConnection m_bus;
    class TVirtualObject;
    std::unique_ptr<TVirtualObject> m_object;
    std::map<QString, TTavoWindow> m_windows;  // by object path
    bool m_registered = false;
    int m_serving = 0;  // calls being served (one, or one within the dialog of another)
};

// The set data text of a window's frame as one text (CR LF between lines).
QString WindowDataAsString(TForm_FormWindow* Window);
// Opens Text (a set data text) in Window's frame, replacing its documents, without asking
// the user anything; false when nothing could be opened, with the reason in Failure. A text
// naming a form whose definition is not at hand leaves the window as it was.
bool SetWindowDataAsString(TForm_FormWindow* Window, const QString& Text, QString* Failure = nullptr);
