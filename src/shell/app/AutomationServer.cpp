#include "shell/app/AutomationServer.h"

#include "base/QelUtils.h"
#include "shell/app/FormWindow.h"
#include "sets/HandleException.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

const QString TAutomationServer::ServiceName = QStringLiteral("pl.qeltv.Tavo2012NG");
const QString TAutomationServer::ObjectPath = QStringLiteral("/pl/qeltv/Tavo2012NG");
const QString TAutomationServer::ServerInterface = QStringLiteral("pl.qeltv.Tavo2012NG.ITAVO2012QEL");
const QString TAutomationServer::WindowInterface = QStringLiteral("pl.qeltv.Tavo2012NG.ITavoWindow");

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kWindowFolder = QStringLiteral("/window/");
const QString kAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
const QString kWindowClosed = QStringLiteral("pl.qeltv.Tavo2012NG.Error.WindowClosed");
const QString kOpenFailed = QStringLiteral("pl.qeltv.Tavo2012NG.Error.OpenFailed");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kBusy = QStringLiteral("pl.qeltv.Tavo2012NG.Error.Busy");
const QString kBusyText = QStringLiteral("Okno czeka na odpowiedź użytkownika.");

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

// A parent window of the client: embedded or owning, on X11 only, and only a live window of
// this display; anything else (no window, a handle naming nothing, another platform) leaves
// the window standalone.
void applyParent(TForm_FormWindow* Window, qint64 Handle, bool AsChild)
{
    if (Handle <= 0 || !QGuiApplication::platformName().startsWith(QLatin1String("xcb")) || !isLiveX11Window(Handle))
        return;
    QWindow* parent = QWindow::fromWinId(WId(Handle));
    if (!parent)
        return;
    Window->winId();
    if (AsChild) {
        Window->setWindowFlag(Qt::FramelessWindowHint);
        Window->windowHandle()->setParent(parent);
        Window->setGeometry(0, 0, parent->width(), parent->height());
    } else {
        Window->windowHandle()->setTransientParent(parent);
    }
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

// Runs Step for a bus call. When the event loop turns while Step runs, a dialog is waiting
// for the user (opening and closing never turn it otherwise): Waiting is called once, from
// that dialog's loop, so that the call is answered at once and not when the user is done.
template <class TStep>
void runAnsweringWhileWaiting(QObject* Context, const std::function<void()>& Waiting, TStep&& Step)
{
    const auto running = std::make_shared<bool>(true);
    QTimer::singleShot(0, Context, [running, Waiting] {
        if (*running)
            Waiting();
    });
    std::forward<TStep>(Step)();
    *running = false;
}

} // namespace

QString WindowDataAsString(TForm_FormWindow* Window)
{
    QStringList lines;
    Window->FormulWindowFrame()->SaveData(&lines, {.SysValues = true, .ExtSymbols = true, .KeepModified = true});
    return lines.join(QStringLiteral("\r\n"));
}

bool SetWindowDataAsString(TForm_FormWindow* Window, const QString& Text, QString* Failure)
{
    QStringList lines = Text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return false;
    TOpenResult result;
    const bool run = RunGuarded(
        [&] { result = Window->FormulWindowFrame()->OpenData(QString(), &lines, {.Show = true, .Calculate = true}); });
    if (!run)
        return false;
    if (Failure)
        *Failure = result.Message;
    return result.Ok();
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
    return it == m_windows.end() || it->second.Closed ? nullptr : it->second.Window.data();
}

QStringList TAutomationServer::WindowPaths() const
{
    QStringList paths;
    for (const auto& [path, entry] : m_windows)
        paths << path;
    return paths;
}

bool TAutomationServer::HandleMessage(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    if (Message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString path = Message.path();
    const QString iface = Message.interface();
    if (iface == QLatin1String("org.freedesktop.DBus.Introspectable"))
        return false;  // answered by QtDBus from Introspect()
    if (path == ObjectPath) {
        if (!iface.isEmpty() && iface != ServerInterface)
            return false;
        const QString member = Message.member();
        if (member == QLatin1String("NewWindow") && signatureOf(Message) == QLatin1String("xbs")) {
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
        Connection.send(Message.createErrorReply(QDBusError::UnknownObject, QStringLiteral("Nie ma obiektu %1.").arg(path)));
        return true;
    }
    // a window answers only the program that opened it
    if (Message.service() != it->second.Owner) {
        Connection.send(Message.createErrorReply(kAccessDenied, QStringLiteral("Okno należy do innego programu.")));
        return true;
    }
    // While the window loads or asks its close question nothing else touches it.
    if (it->second.Busy && iface != QLatin1String("org.freedesktop.DBus.Peer")) {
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

void TAutomationServer::newWindow(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    // opening may show the frame's messages: answered from the event loop
    QTimer::singleShot(0, this, [this, Message, Connection] {
        const QList<QVariant> args = Message.arguments();
        const qint64 handle = args.value(0).toLongLong();
        const bool asChild = args.value(1).toBool();
        const QString data = args.value(2).toString();
        QPointer<TForm_FormWindow> window;
        QString failure;
        bool failed = false;
        bool answered = false;
        runAnsweringWhileWaiting(
            this,
            [&] {
                // The user answers a question of the new window: the client is told so now;
                // the window, once opened, is the user's.
                answered = true;
                Connection.send(Message.createErrorReply(kBusy, kBusyText));
            },
            [&] {
                try {
                    window = CreateFormWindow();
                    applyParent(window, handle, asChild);
                    if (!data.isEmpty() && !SetWindowDataAsString(window, data, &failure))
                        failed = true;
                } catch (...) {
                    failed = true;
                }
            });
        // no half-made window stays behind
        if (!window || failed) {
            delete window.data();
            if (!answered)
                Connection.send(Message.createErrorReply(
                    kOpenFailed, QStringLiteral("Nie udało się otworzyć danych w nowym oknie programu.")
                                     + (failure.isEmpty() ? QString() : QLatin1Char(' ') + failure)));
            return;
        }
        window->show();
        if (answered)
            return;
        const QString path = ObjectPath + kWindowFolder + randomId();
        TTavoWindow& entry = m_windows[path];
        entry.Window = window.data();
        entry.Owner = Message.service();
        Connection.send(Message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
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
    // the close question is a dialog: answered from the event loop
    QTimer::singleShot(0, this, [this, path, Message, Connection] {
        const auto it = m_windows.find(path);
        if (it != m_windows.end() && it->second.Busy) {
            Connection.send(Message.createErrorReply(kBusy, kBusyText));
            return;
        }
        QPointer<TForm_FormWindow> window = it == m_windows.end() || it->second.Closed ? nullptr : it->second.Window.data();
        bool result = true;
        if (window && Message.arguments().value(0).toBool()) {
            window->activateWindow();
            bool answered = false;
            it->second.Busy = true;
            runAnsweringWhileWaiting(
                this,
                [&] {
                    answered = true;
                    Connection.send(Message.createErrorReply(kBusy, kBusyText));
                },
                [&] { RunGuarded([&] { result = window->FormCloseQuery(); }); });
            it->second.Busy = false;
            if (answered) {
                // the user's answer closes the window or keeps it; the client asks again
                if (result && window)
                    closeWindow(it->second);
                return;
            }
        }
        if (result && window)
            closeWindow(it->second);
        Connection.send(Message.createReply(QVariant::fromValue(result)));
    });
}

void TAutomationServer::closeWindow(TTavoWindow& Entry)
{
    TForm_FormWindow* window = Entry.Window.data();
    Entry.Closed = true;
    Entry.Window.clear();
    delete window;
}

void TAutomationServer::windowProperty(TTavoWindow& Entry, const QDBusMessage& Message, const QDBusConnection& Connection)
{
    const QList<QVariant> args = Message.arguments();
    const QString member = Message.member();
    TForm_FormWindow* window = Entry.Closed ? nullptr : Entry.Window.data();
    if (!window)
        Entry.Closed = true;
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
        if (name == QLatin1String("ID")) {
            Entry.ID = value.toString();
            Connection.send(Message.createReply());
            return;
        }
        // opening may show the frame's messages: answered from the event loop
        const QString path = Message.path();
        const QString text = value.toString();
        QTimer::singleShot(0, this, [this, path, text, Message, Connection] {
            QPointer<TForm_FormWindow> target = WindowOf(path);
            if (!target) {
                Connection.send(Message.createErrorReply(kWindowClosed, QStringLiteral("Okno zostało już zamknięte.")));
                return;
            }
            TTavoWindow& entry = m_windows[path];
            if (entry.Busy) {
                Connection.send(Message.createErrorReply(kBusy, kBusyText));
                return;
            }
            bool ok = false;
            QString failure;
            bool answered = false;
            entry.Busy = true;
            runAnsweringWhileWaiting(
                this,
                [&] {
                    // the frame asks the user (a definition to choose, a message): the client
                    // is not kept waiting on the user, and nothing else reaches the window
                    answered = true;
                    Connection.send(Message.createErrorReply(kBusy, kBusyText));
                },
                [&] { ok = target && SetWindowDataAsString(target, text, &failure); });
            entry.Busy = false;
            if (answered)
                return;
            if (!ok) {
                Connection.send(Message.createErrorReply(
                    kOpenFailed, QStringLiteral("Nie udało się otworzyć danych w oknie programu.")
                                     + (failure.isEmpty() ? QString() : QLatin1Char(' ') + failure)));
                return;
            }
            Connection.send(Message.createReply());
        });
        return;
    }
    Connection.send(Message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("Nieznana metoda %1.").arg(member)));
}
