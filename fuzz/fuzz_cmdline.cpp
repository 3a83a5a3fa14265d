// The program's inputs from other programs. An input that starts with "D" is a run of calls
// to the automation server, as D-Bus delivers them but without a bus (see automation());
// any other input is read by the command-line switch reader and the small text readers of
// the base library, split into command-line items at line feeds and zero bytes.

#include "base/Cp1250.h"
#include "base/QelUtils.h"
#include "base/WideStrings.h"

#include "OffscreenApplication.h"
#include "PrivateSettings.h"
#include "shell/app/AutomationServer.h"
#include "shell/app/FormWindow.h"
#include "shell/frame/FileDialogs.h"

#include <QBuffer>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <cstdint>
#include <cstdlib>

namespace {

// Calls of one or more clients at the automation server: each call is one line, its fields
// split at 0x01 bytes: the first field's first byte chooses the call ('0' to '9'), the second the window
// (by number among those made), the rest are the call's arguments. The replies go to a
// connection that is no bus. Every window is closed after the run.
void automation(const QByteArray& Bytes)
{
    UsePrivateSettings();
    OffscreenApplication();
    static const bool quiet = [] {
        InstallFileDialogs(std::make_unique<TFileDialogs>());  // every file dialog cancelled
        return true;
    }();
    (void)quiet;
    static QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/tavo-fuzz"),
                                                                 QStringLiteral("tavo-fuzz"));
    TAutomationServer server(none);
    const QString service = TAutomationServer::ServiceName;
    const QString window = TAutomationServer::WindowInterface;
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    int calls = 0;
    for (const QByteArray& line : Bytes.mid(1).split('\n')) {
        if (++calls > 12)
            break;
        const QList<QByteArray> f = line.split('\x01');
        const int op = f.value(0).isEmpty() ? 0 : (quint8(f[0][0]) - '0' + 256) % 10;
        const QStringList paths = server.WindowPaths();
        const int pick = f.value(1).isEmpty() ? 0 : quint8(f[1][0]);
        const QString path = paths.isEmpty() || pick == 255 ? f.value(1).isEmpty() ? TAutomationServer::ObjectPath
                                                                                   : QString::fromLatin1(f[1]).toHtmlEscaped()
                                                            : paths[pick % paths.size()];
        const QString text = Cp1250ToWide(f.value(2));
        const QString name = QString::fromLatin1(f.value(3));
        const auto message = [&](const QString& Path, const QString& Iface, const QString& Member, const QVariantList& Args) {
            QDBusMessage m = QDBusMessage::createMethodCall(service, Path, Iface, Member);
            m.setArguments(Args);
            return m;
        };
        QDBusMessage m;
        switch (op) {
        case 0:
            m = message(TAutomationServer::ObjectPath, TAutomationServer::ServerInterface, QStringLiteral("NewWindow"),
                        {qint64(quint64(pick) << (pick % 64)), pick % 2 == 1, text});
            break;
        case 1:
            m = message(path, properties, QStringLiteral("Get"), {window, name});
            break;
        case 2:
            m = message(path, properties, QStringLiteral("Set"),
                        {window, QStringLiteral("DataAsString"), QVariant::fromValue(QDBusVariant(text))});
            break;
        case 3:
            m = message(path, properties, QStringLiteral("Set"), {window, name, QVariant::fromValue(QDBusVariant(pick))});
            break;
        case 4:
            m = message(path, window, QStringLiteral("Close"), {pick % 2 == 1});
            break;
        case 5:
            m = message(path, properties, QStringLiteral("GetAll"), {window});
            break;
        case 6:
            m = message(path, QString::fromLatin1(f.value(3)), text, {name, pick});
            break;
        case 7:
            m = message(TAutomationServer::ObjectPath, TAutomationServer::ServerInterface, text, {qint64(pick), true});
            break;
        case 8:
            m = message(path, properties, QStringLiteral("Set"), {window, QStringLiteral("ID"), QVariant::fromValue(QDBusVariant(text))});
            break;
        default:
            server.Introspect(path);
            continue;
        }
        if (m.type() != QDBusMessage::MethodCallMessage)
            continue;  // a name D-Bus would not carry
        server.HandleMessage(m, none);
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const QList<TForm_FormWindow*> windows = FormWindowList();
    for (TForm_FormWindow* w : windows)
        delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0 && data[0] == 'D') {
        automation(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = Cp1250ToWide(bytes);

    const QStringList items = QString(text).replace(QChar(0), QLatin1Char('\n')).split(QLatin1Char('\n'));
    SetCmdLineParams(items);
    for (const QString& item : std::as_const(items)) {
        StrToIntVal(item);
        const QString name = ExtractNamePart(item);
        const bool has = HasCmdLineParam(name);
        const QString value = GetCmdLineParam(name);
        // an item with "=" is always found by its own name
        if (item.contains(QLatin1Char('=')) && !has)
            abort();
        if (!value.isEmpty() && !has)
            abort();
    }
    for (const char* name : {"DTX", "DTXOUT", "CALC", "HIDE"})
        GetCmdLineParam(QLatin1String(name));
    SetCmdLineParams({});

    // SplitIntoLines only ever turns blanks into CR LF
    const int lines = size > 0 ? data[0] % 12 : 0;
    const QString split = SplitIntoLines(text, lines);
    if (!text.contains(QLatin1Char('\r')) && QString(split).replace(QStringLiteral("\r\n"), QStringLiteral(" ")) != text)
        abort();
    if (split.size() - text.size() > qMax(lines - 1, 0))
        abort();

    TrimWide(text);
    SplitDelimitedText(text, QLatin1Char(';'), QLatin1Char('"'));
    GetUrlAnchor(text);

    TWideStringList list;
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    list.LoadFromStream(stream);
    list.CommaText();
    return 0;
}
