#include "shell/app/AutomationServer.h"

#include "base/QelUtils.h"
#include "shell/app/FormWindow.h"
#include "shell/core/HandleException.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>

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

// A parent window of the client: embedded or owning, on X11 only; anything else (no window,
// another platform) leaves the window standalone.
void applyParent(TForm_FormWindow* Window, qint64 Handle, bool AsChild)
{
    if (Handle <= 0 || !QGuiApplication::platformName().startsWith(QLatin1String("xcb")))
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

} // namespace

QString WindowDataAsString(TForm_FormWindow* Window)
{
    QStringList lines;
    Window->FormulWindowFrame()->SaveData(&lines, false, true, true, true);
    return lines.join(QStringLiteral("\r\n"));
}

bool SetWindowDataAsString(TForm_FormWindow* Window, const QString& Text)
{
    QStringList lines = Text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return false;
    bool ok = false;
    RunGuarded([&] { ok = Window->FormulWindowFrame()->OpenData(QString(), false, &lines, false, true, true, false); });
    return ok;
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
        if (member == QLatin1String("NewWindow") && Message.signature() == QLatin1String("xbs")) {
            newWindow(Message, Connection);
            return true;
        }
        if (member == QLatin1String("FeedBack") && Message.signature() == QLatin1String("o")) {
            // the client's call-back object is accepted and never called
            Connection.send(Message.createReply());
            return true;
        }
        if (member == QLatin1String("ShowMainWindow") && Message.signature() == QLatin1String("xb")) {
            Connection.send(Message.createReply(QVariant::fromValue(qint64(0))));
            return true;
        }
        Connection.send(Message.createErrorReply(QDBusError::UnknownMethod,
                                                 QStringLiteral("Nieznana metoda %1 (%2).").arg(member, Message.signature())));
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
        TForm_FormWindow* window = nullptr;
        QString failure;
        bool failed = false;
        try {
            window = CreateFormWindow();
            applyParent(window, handle, asChild);
            if (!data.isEmpty() && !SetWindowDataAsString(window, data)) {
                failed = true;
                failure = window->FormulWindowFrame()->DocumentSet().LoadFailure;
            }
        } catch (...) {
            failed = true;
        }
        // no half-made window stays behind
        if (!window || failed) {
            delete window;
            Connection.send(Message.createErrorReply(
                kOpenFailed, QStringLiteral("Nie udało się otworzyć danych w nowym oknie programu.")
                                 + (failure.isEmpty() ? QString() : QLatin1Char(' ') + failure)));
            return;
        }
        window->show();
        const QString path = ObjectPath + kWindowFolder + randomId();
        TTavoWindow& entry = m_windows[path];
        entry.Window = window;
        entry.Owner = Message.service();
        Connection.send(Message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
    });
}

void TAutomationServer::windowCall(TTavoWindow&, const QDBusMessage& Message, const QDBusConnection& Connection)
{
    if (Message.member() != QLatin1String("Close") || Message.signature() != QLatin1String("b")) {
        Connection.send(Message.createErrorReply(QDBusError::UnknownMethod,
                                                 QStringLiteral("Nieznana metoda %1 (%2).").arg(Message.member(), Message.signature())));
        return;
    }
    const QString path = Message.path();
    // the close question is a dialog: answered from the event loop
    QTimer::singleShot(0, this, [this, path, Message, Connection] {
        const auto it = m_windows.find(path);
        TForm_FormWindow* window = it == m_windows.end() || it->second.Closed ? nullptr : it->second.Window.data();
        bool result = true;
        if (window) {
            if (Message.arguments().value(0).toBool()) {
                window->activateWindow();
                RunGuarded([&] { result = window->FormCloseQuery(); });
            }
            if (result) {
                it->second.Closed = true;
                it->second.Window.clear();
                delete window;
            }
        }
        Connection.send(Message.createReply(QVariant::fromValue(result)));
    });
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

    if (member == QLatin1String("Get") && Message.signature() == QLatin1String("ss")) {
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
    if (member == QLatin1String("GetAll") && Message.signature() == QLatin1String("s")) {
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
    if (member == QLatin1String("Set") && Message.signature() == QLatin1String("ssv")) {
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
            TForm_FormWindow* target = WindowOf(path);
            if (!target) {
                Connection.send(Message.createErrorReply(kWindowClosed, QStringLiteral("Okno zostało już zamknięte.")));
                return;
            }
            if (!SetWindowDataAsString(target, text)) {
                const QString failure = target->FormulWindowFrame()->DocumentSet().LoadFailure;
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
