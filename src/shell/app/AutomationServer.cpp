#include "shell/app/AutomationServer.h"

#include "base/QelUtils.h"
#include "base/ScopeExit.h"
#include "base/Seams.h"
#include "base/gui/WindowRoutines.h"
#include "formmodel/document/DataText.h"
#include "shell/app/FormWindow.h"
#include "sets/BatchRun.h"
#include "sets/HandleException.h"
#include "shell/frame/FileDialogs.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

const QString TAutomationServer::ServiceName = QStringLiteral("pl.qeltv.Tavo2012NG");
const QString TAutomationServer::ObjectPath = QStringLiteral("/pl/qeltv/Tavo2012NG");
const QString TAutomationServer::ServerInterface = QStringLiteral("pl.qeltv.Tavo2012NG.ITAVO2012QEL");
const QString TAutomationServer::WindowInterface = QStringLiteral("pl.qeltv.Tavo2012NG.ITavoWindow");

// One call being served, answered once. Its message goes as soon as it is answered (the bus
// library stops reading a connection whose received messages are not freed): only a Close
// that asks the user holds its own small message until he answers.
class TAutomationServer::TCall {
public:
    TCall(const QDBusMessage& Message, const QDBusConnection& Connection) : m_message(Message), m_connection(Connection) {}
    // a step that ended without answering (it failed on the way) still answers
    ~TCall() { Error(QDBusError::errorString(QDBusError::Failed), QStringLiteral("Nie udało się wykonać wywołania.")); }
    TCall(const TCall&) = delete;
    TCall& operator=(const TCall&) = delete;
    void Reply(const QList<QVariant>& Values = {})
    {
        if (m_message)
            m_connection.send(m_message->createReply(Values));
        m_message.reset();
    }
    void Error(const QString& Name, const QString& Text)
    {
        if (m_message)
            m_connection.send(m_message->createErrorReply(Name, Text));
        m_message.reset();
    }

private:
    std::optional<QDBusMessage> m_message;
    QDBusConnection m_connection;
};

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kWindowFolder = QStringLiteral("/window/");
const QString kAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
const QString kWindowClosed = QStringLiteral("pl.qeltv.Tavo2012NG.Error.WindowClosed");
const QString kOpenFailed = QStringLiteral("pl.qeltv.Tavo2012NG.Error.OpenFailed");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kBusy = QStringLiteral("pl.qeltv.Tavo2012NG.Error.Busy");
const QString kBusyText = QStringLiteral("Okno czeka na odpowiedź użytkownika.");
const QString kProgramBusyText = QStringLiteral("Program czeka na odpowiedź użytkownika.");
const QString kNotSupported = QStringLiteral("org.freedesktop.DBus.Error.NotSupported");
constexpr qsizetype kMaxTextLength = kMaxDataTextLength;

// Dispatch ids and interface ids of the original type library stay as annotations, so a
// bridge for older clients can map them.
const char kServerXml[] = R"(  <interface name="pl.qeltv.Tavo2012NG.ITAVO2012QEL">
    <annotation name="pl.qeltv.GUID" value="{3A406FD1-CA73-4C77-95AC-A1282E6C7032}"/>
    <annotation name="pl.qeltv.CoClass" value="TAVO2012QEL {621C2199-8A5A-493F-9952-97DE984AAD29}"/>
    <annotation name="pl.qeltv.TypeLibrary" value="Tavo2012NG {30FEA325-3254-4B72-BE8C-1BBD40AB93E6} 1.0"/>
    <method name="NewWindow">
      <annotation name="pl.qeltv.DispId" value="101"/>
      <arg name="ParentWindowHandle" type="x" direction="in"/>
      <arg name="AsChildwindow" type="b" direction="in"/>
      <arg name="ADataAsString" type="s" direction="in"/>
      <arg name="ATavoWindow" type="o" direction="out"/>
    </method>
    <method name="FeedBack">
      <annotation name="pl.qeltv.DispId" value="102"/>
      <arg name="Value" type="o" direction="in"/>
    </method>
    <method name="ShowMainWindow">
      <annotation name="pl.qeltv.DispId" value="103"/>
      <arg name="ParentWindow" type="x" direction="in"/>
      <arg name="AsChildwindow" type="b" direction="in"/>
      <arg name="MainWIndowHandle" type="x" direction="out"/>
    </method>
  </interface>
  <interface name="pl.qeltv.Tavo2012NG.ITavoFeedBack">
    <annotation name="pl.qeltv.GUID" value="{F59D69BF-9C5D-419F-A81D-2DC0B838FB04}"/>
    <method name="CloseWindow">
      <annotation name="pl.qeltv.DispId" value="201"/>
      <arg name="TavoWindow" type="o" direction="in"/>
    </method>
  </interface>
  <node name="window"/>
)";

const char kWindowXml[] = R"(  <interface name="pl.qeltv.Tavo2012NG.ITavoWindow">
    <annotation name="pl.qeltv.GUID" value="{171B837F-8164-419C-AF33-53C876A2D130}"/>
    <property name="DataAsString" type="s" access="readwrite">
      <annotation name="pl.qeltv.DispId" value="201"/>
    </property>
    <method name="Close">
      <annotation name="pl.qeltv.DispId" value="202"/>
      <arg name="InternalCloseQuery" type="b" direction="in"/>
      <arg name="Result" type="b" direction="out"/>
    </method>
    <property name="Handle" type="x" access="read">
      <annotation name="pl.qeltv.DispId" value="203"/>
    </property>
    <property name="DataModified" type="b" access="read">
      <annotation name="pl.qeltv.DispId" value="204"/>
    </property>
    <property name="ID" type="s" access="readwrite">
      <annotation name="pl.qeltv.DispId" value="205"/>
    </property>
  </interface>
)";

QString randomId()
{
    quint64 bits[2];
    QRandomGenerator::system()->fillRange(bits);
    return QStringLiteral("%1%2").arg(bits[0], 16, 16, QLatin1Char('0')).arg(bits[1], 16, 16, QLatin1Char('0'));
}

qint64 nativeHandle(TForm_FormWindow* Window)
{
    // Wayland and the offscreen platform have no window ids a client could use
    if (!Window || !QGuiApplication::platformName().startsWith(QLatin1String("xcb")))
        return 0;
    return qint64(Window->winId());
}

// True when Handle names a live window of the X server this program is shown on, other
// than its root window. The server is asked with a checked request, so a handle that names
// nothing (or a window that went away) is an error reply here and no X error elsewhere.
bool isLiveX11Window(qint64 Handle)
{
    if (Handle <= 0 || Handle > qint64(UINT32_MAX))
        return false;  // X window ids are 32-bit
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const auto window = xcb_window_t(Handle);
    xcb_generic_error_t* error = nullptr;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), &error);
    const bool live = tree && !error && tree->root != window;
    free(tree);
    free(error);
    return live;
}

// A parent window of the client, on X11 only: a live window of this display owns the new
// window (the window manager keeps it above its owner); anything else (no window, a handle
// naming nothing, another platform) leaves it standalone. Qt marks only dialogs and tool
// windows as owned, as it maps them (a mark written before is gone then), so the mark is
// written here, once the window is shown.
void applyParent(TForm_FormWindow* Window, qint64 Handle)
{
    if (!isLiveX11Window(Handle))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const auto owner = xcb_window_t(Handle);
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, xcb_window_t(Window->winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &owner);
    xcb_flush(x11->connection());
}

// The signature of a call: the bus's, or for a message made in this process (never sent)
// the one its arguments would be sent with.
QString signatureOf(const QDBusMessage& Message)
{
    if (!Message.signature().isEmpty() || Message.arguments().isEmpty())
        return Message.signature();
    QString signature;
    for (const QVariant& argument : Message.arguments()) {
        const char* type = QDBusMetaType::typeToSignature(argument.metaType());
        if (!type)
            return QString();
        signature += QLatin1String(type);
    }
    return signature;
}

// The user interface of a load a bus call started: the client, not the user, is told what
// went wrong, so no dialog opens. Questions take their default answers and messages are kept.
class TUnattendedUserInterface : public TUserInterface {
public:
    QStringList Messages;
    int MessageBox(const QString& Text, const QString&, int Flags) override
    {
        Messages << Text;
        return DefaultMessageBoxResult(Flags);
    }
    bool OpenWithShell(const QString&, const QStringList&) override { return false; }
    int SendMail(const MailRequest&) override { return 1; }
    void SetWaitCursor(bool) override {}
};

// For its lifetime no message box and no file dialog opens (file dialogs are cancelled).
class TUnattended {
public:
    TUnattended()
        : m_ui(new TUnattendedUserInterface),
          m_previousUi(InstallUserInterface(std::unique_ptr<TUserInterface>(m_ui))),
          m_previousDialogs(InstallFileDialogs(std::make_unique<TFileDialogs>()))
    {
    }
    ~TUnattended()
    {
        InstallFileDialogs(std::move(m_previousDialogs));
        InstallUserInterface(std::move(m_previousUi));
    }
    TUnattended(const TUnattended&) = delete;
    TUnattended& operator=(const TUnattended&) = delete;
    // The messages the load would have shown.
    QStringList Messages() const { return m_ui->Messages; }

private:
    TUnattendedUserInterface* m_ui;
    std::unique_ptr<TUserInterface> m_previousUi;
    std::unique_ptr<TFileDialogs> m_previousDialogs;
};

// A set's data text as lines, without the empty lines at its end.
QStringList dataLines(const QString& Text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = Text.split(lineBreak);
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// The refusal of a text argument longer than the server takes; empty when it is not.
QString tooLong(const QString& Name, const QString& Text)
{
    if (Text.size() <= kMaxTextLength)
        return QString();
    return QStringLiteral("Tekst %1 jest za długi: %2 znaków, a program przyjmuje najwyżej %3.")
        .arg(Name)
        .arg(Text.size())
        .arg(kMaxTextLength);
}

} // namespace

QString WindowDataAsString(TForm_FormWindow* Window)
{
    QStringList lines;
    Window->FormulWindowFrame()->SaveData(&lines, {.SysValues = true, .ExtSymbols = true, .KeepModified = true});
    return lines.join(QStringLiteral("\r\n"));
}

namespace {

// Opens a client's data text (Lines) in Set, asking the user nothing, as the window shows it.
// A data text a program wrote is checked as the batch road checks one: the client has no exit
// status, so what the window would not show as typed (a set cut inside a block, a value read
// only up to a blank or a comma, a position the form lacks or one given twice, an attachment
// tied to a return that does not take it or counted by none, an entry in a position the
// calculation replaces) fails with the lines in Failure. The window reads choice texts as it
// always does. Without Calculate only what the check finds as the text is read fails it.
bool openClientText(TDocumentSet& Set, QStringList Lines, QString& Failure, bool Calculate = true)
{
    TBatchCheck check(Lines, QStringLiteral("ADataAsString"));
    check.Source = QStringLiteral("z argumentu ADataAsString");
    check.KeepChoices = true;
    TUnattended unattended;
    TOpenResult result;
    TBatchReadReport report;
    const bool run =
        RunGuarded([&] { result = OpenBatchText(Set, Lines, {.Show = true, .Calculate = Calculate}, &report, &check); });
    QStringList refused;
    for (const TBatchFindingGroup& g : report.Findings)
        if (g.HiddenInWindow())
            refused << g.Heading << g.Lines;
    // an entry the calculation replaced is lost as DTX= loses it (its status 2): the window
    // would show the calculated value, and the client would never learn that its own is gone
    if (!report.Replaced.isEmpty())
        refused << TEntriesAsRead::ReplacedHeading(report.Source) << report.Replaced;
    Failure = !result.Message.isEmpty() ? result.Message
              : !refused.isEmpty()      ? refused.join(QLatin1Char('\n'))
                                        : unattended.Messages().join(QLatin1Char(' '));
    return run && result.Ok() && refused.isEmpty();
}

// A client's text tried on a set of its own, read without a window: false, with the lines in
// Failure, when it is refused. With Calculate an entry the calculation replaces refuses it too;
// without, the check alone tries it, at the cost of reading its documents (a window would give
// each of them its tab first: a thousand attachments under one alias took half a minute).
bool tryClientText(const QStringList& Lines, bool Calculate, QString& Failure)
{
    TDocumentSet trial;
    return openClientText(trial, Lines, Failure, Calculate);
}

// SetWindowDataAsString over the text's lines; Tried: tryClientText tried them already.
bool setWindowData(TForm_FormWindow* Window, const QStringList& Lines, QString* Failure, bool Tried)
{
    if (Lines.isEmpty())
        return false;
    TFrame_FormulWindow* frame = Window->FormulWindowFrame();
    QString failure;
    const auto failed = [&] {
        if (Failure)
            *Failure = failure;
        return false;
    };
    // A form whose definition is not at hand would be asked of the user, once the window's
    // documents are closed: the text is refused first, and the window keeps what it had.
    if (const QString unknown = TDocumentSet::UnknownDefinition(Lines); !unknown.isEmpty()) {
        failure = unknown;
        return failed();
    }
    // The text is tried on a set of its own first: a text the check refuses is read into no
    // tab; and a window that holds a set tries it calculated, so that a text it refuses leaves
    // the window untouched, its set read back as it was, word for word, with its modified flag
    // and its history.
    if (frame->TabCount() > 0 ? !tryClientText(Lines, true, failure) : !Tried && !tryClientText(Lines, false, failure))
        return failed();
    // What the window holds, for a load that fails all the same: it is opened again.
    QStringList kept;
    frame->SaveData(&kept, {.AllFields = true, .SysValues = true, .KeepModified = true});
    const bool modified = frame->IsModified();
    const QStringList undo = frame->UndoList;
    const int undoIndex = frame->UndoIndex;
    if (openClientText(frame->DocumentSet(), Lines, failure)) {
        // the client's set is the window's set as opened: the first step of its history
        frame->ClearUndo();
        return true;
    }
    TUnattended unattended;
    RunGuarded([&] {
        const auto restoring = RaiseFlag(frame->UndoRestoring);
        if (kept.isEmpty())
            frame->CloseAllDocuments();
        else
            frame->ReopenData(kept, {.Show = true, .Calculate = true}, modified);
    });
    frame->UndoList = undo;
    frame->UndoIndex = undoIndex;
    return failed();
}

} // namespace

bool SetWindowDataAsString(TForm_FormWindow* Window, const QString& Text, QString* Failure)
{
    return setWindowData(Window, dataLines(Text), Failure, false);
}

class TAutomationServer::TVirtualObject : public QDBusVirtualObject {
public:
    explicit TVirtualObject(TAutomationServer* Server) : m_server(Server) {}
    bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override
    {
        return m_server->HandleMessage(Message, Connection);
    }
    QString introspect(const QString& Path) const override { return m_server->Introspect(Path); }

private:
    TAutomationServer* m_server;
};

TAutomationServer::TAutomationServer(const QDBusConnection& Bus, QObject* Parent)
    : QObject(Parent), m_bus(Bus), m_object(std::make_unique<TVirtualObject>(this))
{
}

TAutomationServer::~TAutomationServer()
{
    if (m_registered) {
        m_bus.unregisterService(ServiceName);
        m_bus.unregisterObject(ObjectPath, QDBusConnection::UnregisterTree);
    }
}

bool TAutomationServer::Start()
{
    if (!m_bus.isConnected()) {
        Error = QStringLiteral("Brak połączenia z magistralą sesji D-Bus.");
        return false;
    }
    if (!m_bus.registerVirtualObject(ObjectPath, m_object.get(), QDBusConnection::SubPath)) {
        Error = QStringLiteral("Nie można zarejestrować obiektu %1 na magistrali D-Bus.").arg(ObjectPath);
        return false;
    }
    if (!m_bus.registerService(ServiceName)) {
        m_bus.unregisterObject(ObjectPath, QDBusConnection::UnregisterTree);
        Error = QStringLiteral("Nazwa %1 jest już zajęta przez inny uruchomiony program.").arg(ServiceName);
        return false;
    }
    m_registered = true;
    return true;
}

QString TAutomationServer::Introspect(const QString& Path) const
{
    if (Path == ObjectPath)
        return QString::fromUtf8(kServerXml);
    if (m_windows.count(Path))
        return QString::fromUtf8(kWindowXml);
    return QString();
}

TForm_FormWindow* TAutomationServer::WindowOf(const QString& Path) const
{
    const auto it = m_windows.find(Path);
    return it == m_windows.end() ? nullptr : it->second.Window.data();
}

QStringList TAutomationServer::WindowPaths() const
{
    QStringList paths;
    for (const auto& [path, entry] : m_windows)
        paths << path;
    return paths;
}

bool TAutomationServer::WaitsForUser() const
{
    // Above the program's own event loop a dialog waits for the user (a question, a menu, a
    // modal window): a call served there would run inside that dialog, and the next inside
    // the next one. A pop-up (a context menu, a list dropped down) runs no loop of its own,
    // yet its commands act on the window beneath it: that waits for the user too.
    return m_serving > 0 || QThread::currentThread()->loopLevel() > 1 || QApplication::activePopupWidget();
}

bool TAutomationServer::HandleMessage(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    if (Message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString path = Message.path();
    const QString iface = Message.interface();
    if (iface == QLatin1String("org.freedesktop.DBus.Introspectable") || iface == QLatin1String("org.freedesktop.DBus.Peer"))
        return false;  // answered by QtDBus (from Introspect())
    if (path == ObjectPath) {
        if (!iface.isEmpty() && iface != ServerInterface)
            return false;
        const QString member = Message.member();
        if (member == QLatin1String("NewWindow") && signatureOf(Message) == QLatin1String("xbs")) {
            if (WaitsForUser()) {
                Connection.send(Message.createErrorReply(kBusy, kProgramBusyText));
                return true;
            }
            const QString data = Message.arguments().value(2).toString();
            if (const QString refused = tooLong(QStringLiteral("ADataAsString"), data); !refused.isEmpty()) {
                Connection.send(Message.createErrorReply(kInvalidArgs, refused));
                return true;
            }
            newWindow(Message, Connection);
            return true;
        }
        if (member == QLatin1String("FeedBack") && signatureOf(Message) == QLatin1String("o")) {
            // the client's call-back object is accepted and never called
            Connection.send(Message.createReply());
            return true;
        }
        if (member == QLatin1String("ShowMainWindow") && signatureOf(Message) == QLatin1String("xb")) {
            Connection.send(Message.createReply(QVariant::fromValue(qint64(0))));
            return true;
        }
        Connection.send(Message.createErrorReply(QDBusError::UnknownMethod,
                                                 QStringLiteral("Nieznana metoda %1 (%2).").arg(member, signatureOf(Message))));
        return true;
    }
    const auto it = m_windows.find(path);
    if (it == m_windows.end()) {
        // A window that was closed leaves nothing behind: a path of the windows' form that
        // names none is answered as a closed window.
        static const QRegularExpression windowPath(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(ObjectPath + kWindowFolder) + QStringLiteral("[0-9a-f]{32}")));
        if (!windowPath.match(path).hasMatch()) {
            Connection.send(Message.createErrorReply(QDBusError::UnknownObject, QStringLiteral("Nie ma obiektu %1.").arg(path)));
            return true;
        }
        TTavoWindow closed;
        if (iface == kPropertiesInterface)
            windowProperty(closed, Message, Connection);
        else if (iface.isEmpty() || iface == WindowInterface)
            windowCall(closed, Message, Connection);
        else
            return false;
        return true;
    }
    // a window answers only the program that opened it
    if (Message.service() != it->second.Owner) {
        Connection.send(Message.createErrorReply(kAccessDenied, QStringLiteral("Okno należy do innego programu.")));
        return true;
    }
    // While the window loads or the user is asked something nothing else touches it.
    if (it->second.Busy || WaitsForUser()) {
        Connection.send(Message.createErrorReply(kBusy, kBusyText));
        return true;
    }
    if (iface == kPropertiesInterface)
        windowProperty(it->second, Message, Connection);
    else if (iface.isEmpty() || iface == WindowInterface)
        windowCall(it->second, Message, Connection);
    else
        return false;
    return true;
}

void TAutomationServer::serveLater(const QDBusMessage& Message, const QDBusConnection& Connection,
                                   std::function<void(const std::shared_ptr<TCall>&)> Step)
{
    // Answered from the event loop, never from inside the bus handler: a step may ask the
    // user. A step whose turn comes while the user is asked something is refused.
    auto call = std::make_shared<TCall>(Message, Connection);
    QMetaObject::invokeMethod(
        this,
        [this, call, Step = std::move(Step)] {
            if (WaitsForUser()) {
                call->Error(kBusy, kBusyText);
                return;
            }
            ++m_serving;
            const auto served = qScopeGuard([this] { --m_serving; });
            Step(call);
        },
        Qt::QueuedConnection);
}

void TAutomationServer::newWindow(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    const QList<QVariant> args = Message.arguments();
    const qint64 handle = args.value(0).toLongLong();
    const bool asChild = args.value(1).toBool();
    const QString data = args.value(2).toString();
    const QString owner = Message.service();
    serveLater(Message, Connection, [this, handle, asChild, data, owner](const std::shared_ptr<TCall>& Call) {
        const auto failed = [&](const QString& Failure) {
            Call->Error(kOpenFailed, QStringLiteral("Nie udało się otworzyć danych w nowym oknie programu.")
                                         + (Failure.isEmpty() ? QString() : QLatin1Char(' ') + Failure));
        };
        // Embedding a widget window into another program's window is not done: the client
        // is told so, and may have the window owned by its own.
        if (asChild && isLiveX11Window(handle)) {
            Call->Error(kNotSupported,
                        QStringLiteral("Okna programu nie można osadzić w innym oknie: wywołaj NewWindow z "
                                       "AsChildwindow = false, a okno programu będzie należeć do wskazanego okna."));
            return;
        }
        const QStringList lines = dataLines(data);
        if (const QString unknown = TDocumentSet::UnknownDefinition(lines); !unknown.isEmpty())
            return failed(unknown);
        // a text the check refuses is refused before a window is made to read it into
        QString failure;
        if (!lines.isEmpty() && !tryClientText(lines, false, failure))
            return failed(failure);
        QPointer<TForm_FormWindow> window;
        bool ok = false;
        {
            const TUnattended unattended;
            ok = RunGuarded([&] {
                window = CreateFormWindow();
            });
        }
        if (ok && window && !data.isEmpty())
            ok = setWindowData(window, lines, &failure, true);
        // no half-made window stays behind
        if (!ok || !window) {
            delete window.data();
            return failed(failure);
        }
        window->show();
        applyParent(window, handle);
        // opened for another program, with no input of the user's here: the window manager may
        // map it under the window that has the keyboard; once mapped it is brought to the front
        WhenExposed(window, [window] {
            if (window && window->isVisible()) {
                window->raise();
                window->activateWindow();
            }
        });
        const QString path = ObjectPath + kWindowFolder + randomId();
        TTavoWindow& entry = m_windows[path];
        entry.Window = window.data();
        entry.Owner = owner;
        // closed by a call or by the user, the window takes its entry with it
        connect(window, &QObject::destroyed, this, [this, path] { m_windows.erase(path); });
        Call->Reply({QVariant::fromValue(QDBusObjectPath(path))});
    });
}

void TAutomationServer::windowCall(TTavoWindow&, const QDBusMessage& Message, const QDBusConnection& Connection)
{
    if (Message.member() != QLatin1String("Close") || signatureOf(Message) != QLatin1String("b")) {
        Connection.send(Message.createErrorReply(QDBusError::UnknownMethod,
                                                 QStringLiteral("Nieznana metoda %1 (%2).").arg(Message.member(), signatureOf(Message))));
        return;
    }
    const QString path = Message.path();
    const bool query = Message.arguments().value(0).toBool();
    // the close question is a dialog: answered from the event loop
    serveLater(Message, Connection, [this, path, query](const std::shared_ptr<TCall>& Call) {
        const auto it = m_windows.find(path);
        if (it != m_windows.end() && it->second.Busy)
            return Call->Error(kBusy, kBusyText);
        QPointer<TForm_FormWindow> window = it == m_windows.end() ? nullptr : it->second.Window.data();
        bool result = true;
        if (window && query) {
            window->activateWindow();
            it->second.Busy = true;
            // The call is answered once the user has answered: the window closed (true) or
            // kept (false). Meanwhile every other call is answered Busy.
            RunGuarded([&] { result = window->FormCloseQuery(); });
            // the window may have gone meanwhile, and its entry with it
            if (const auto still = m_windows.find(path); still != m_windows.end())
                still->second.Busy = false;
        }
        if (result && window)
            delete window.data();
        Call->Reply({QVariant::fromValue(result)});
    });
}

void TAutomationServer::windowProperty(TTavoWindow& Entry, const QDBusMessage& Message, const QDBusConnection& Connection)
{
    const QList<QVariant> args = Message.arguments();
    const QString member = Message.member();
    TForm_FormWindow* window = Entry.Window.data();
    const auto closed = [&] {
        Connection.send(Message.createErrorReply(kWindowClosed, QStringLiteral("Okno zostało już zamknięte.")));
    };
    const auto read = [&](const QString& Name, QVariant& Value) {
        if (Name == QLatin1String("Handle"))
            Value = QVariant::fromValue(nativeHandle(window));
        else if (Name == QLatin1String("DataModified"))
            Value = window && window->FormulWindowFrame()->IsModified();
        else if (Name == QLatin1String("ID"))
            Value = Entry.ID;
        else if (Name == QLatin1String("DataAsString") && window)
            Value = WindowDataAsString(window);
        else {
            return false;
        }
        return true;
    };

    if (member == QLatin1String("Get") && signatureOf(Message) == QLatin1String("ss")) {
        const QString name = args.value(1).toString();
        QVariant value;
        if (!window && (name == QLatin1String("ID") || name == QLatin1String("DataAsString")))
            return closed();
        bool known = false;
        if (!RunGuarded([&] { known = read(name, value); })) {
            Connection.send(Message.createErrorReply(QDBusError::Failed, QStringLiteral("Nie udało się odczytać danych okna.")));
            return;
        }
        if (!known) {
            Connection.send(Message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("Nieznana właściwość %1.").arg(name)));
            return;
        }
        Connection.send(Message.createReply(QVariant::fromValue(QDBusVariant(value))));
        return;
    }
    if (member == QLatin1String("GetAll") && signatureOf(Message) == QLatin1String("s")) {
        if (!window)
            return closed();
        QVariantMap all;
        for (const char* name : {"DataAsString", "Handle", "DataModified", "ID"}) {
            QVariant value;
            if (RunGuarded([&] { read(QString::fromLatin1(name), value); }) && value.isValid())
                all.insert(QString::fromLatin1(name), value);
        }
        Connection.send(Message.createReply(QVariant::fromValue(all)));
        return;
    }
    if (member == QLatin1String("Set") && signatureOf(Message) == QLatin1String("ssv")) {
        const QString name = args.value(1).toString();
        const QVariant value = args.value(2).value<QDBusVariant>().variant();
        if (name != QLatin1String("ID") && name != QLatin1String("DataAsString")) {
            Connection.send(Message.createErrorReply(QDBusError::PropertyReadOnly,
                                                     QStringLiteral("Właściwości %1 nie można zmienić.").arg(name)));
            return;
        }
        if (!window)
            return closed();
        if (value.metaType().id() != QMetaType::QString) {
            Connection.send(Message.createErrorReply(kInvalidArgs, QStringLiteral("Właściwość %1 jest tekstem.").arg(name)));
            return;
        }
        const QString text = value.toString();
        if (const QString refused = tooLong(name, text); !refused.isEmpty()) {
            Connection.send(Message.createErrorReply(kInvalidArgs, refused));
            return;
        }
        if (name == QLatin1String("ID")) {
            Entry.ID = text;
            Connection.send(Message.createReply());
            return;
        }
        // opening may show the frame's messages: answered from the event loop
        const QString path = Message.path();
        serveLater(Message, Connection, [this, path, text](const std::shared_ptr<TCall>& Call) {
            QPointer<TForm_FormWindow> target = WindowOf(path);
            if (!target)
                return Call->Error(kWindowClosed, QStringLiteral("Okno zostało już zamknięte."));
            TTavoWindow& entry = m_windows.at(path);
            if (entry.Busy)
                return Call->Error(kBusy, kBusyText);
            QString failure;
            entry.Busy = true;
            const bool ok = SetWindowDataAsString(target, text, &failure);
            if (const auto still = m_windows.find(path); still != m_windows.end())
                still->second.Busy = false;
            if (!ok)
                return Call->Error(kOpenFailed, QStringLiteral("Nie udało się otworzyć danych w oknie programu.")
                                                    + (failure.isEmpty() ? QString() : QLatin1Char(' ') + failure));
            Call->Reply();
        });
        return;
    }
    Connection.send(Message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("Nieznana metoda %1.").arg(member)));
}
