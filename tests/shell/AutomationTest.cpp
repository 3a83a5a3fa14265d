// The automation server on a private session bus: the service in this process with the
// scripted user interface, its clients on connections of their own in a second thread.

#include "ShellTestForms.h"
#include "TestSupport.h"

#include "base/ApliParams.h"
#include "formmodel/document/FormulData.h"
#include "shell/app/AutomationServer.h"
#include "shell/app/FormWindow.h"
#include "sets/FormulUtils.h"
#include "shell/frame/FormulWindowFrame.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

const QString kService = QStringLiteral("pl.qeltv.Tavo2012NG");
const QString kRoot = QStringLiteral("/pl/qeltv/Tavo2012NG");
const QString kServer = QStringLiteral("pl.qeltv.Tavo2012NG.ITAVO2012QEL");
const QString kWindow = QStringLiteral("pl.qeltv.Tavo2012NG.ITavoWindow");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

class DBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup installs it)";
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.path() + QStringLiteral("/services"));
        QDir().mkpath(dir.path() + QStringLiteral("/defs"));
        const QString config = dir.path() + QStringLiteral("/bus.conf");
        WriteFileBytes(config, QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <servicedir>%1/services</servicedir>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                                   .arg(dir.path())
                                   .toUtf8());
        bus.setProgram(daemon);
        bus.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        bus.start();
        ASSERT_TRUE(bus.waitForStarted(5000));
        QDeadlineTimer deadline(5000);
        while (!bus.canReadLine() && !deadline.hasExpired())
            bus.waitForReadyRead(100);
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty()) << "the private bus gave no address";

        WriteTestProject(dir.path() + QStringLiteral("/defs/TSTA_1.KVDDef"), {TestDefinitionBlock(QStringLiteral("TSTA_1"))});
        SetDefinitionsDir(dir.path() + QStringLiteral("/defs"));
        serverBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("tavo-server")));
        server = std::make_unique<TAutomationServer>(*serverBus);
        ASSERT_TRUE(server->Start()) << server->Error.toStdString();
    }
    void TearDown() override
    {
        server.reset();
        serverBus.reset();
        for (const char* name : {"tavo-server", "tavo-client", "tavo-other"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
        const QList<TForm_FormWindow*> windows = FormWindowList();
        for (TForm_FormWindow* window : windows)
            delete window;
        if (bus.state() != QProcess::NotRunning) {
            bus.kill();
            bus.waitForFinished(2000);
        }
        ClearFormulFolderCache();
    }

    // Runs Calls in a second thread on the client connection Name while this thread serves
    // the bus; fails (without hanging) when the calls take longer than ten seconds.
    void client(const char* Name, const std::function<void(QDBusConnection&)>& Calls)
    {
        QDBusConnection connection = QDBusConnection::connectToBus(address, QString::fromLatin1(Name));
        ASSERT_TRUE(connection.isConnected());
        QThread* thread = QThread::create([&] { Calls(connection); });
        thread->start();
        QDeadlineTimer deadline(10000);
        while (!thread->isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const bool finished = thread->wait(deadline.hasExpired() ? 30000 : 1000);
        delete thread;
        ASSERT_TRUE(finished && !deadline.hasExpired()) << "the client calls did not end";
    }

    static QDBusMessage call(QDBusConnection& C, const QString& Path, const QString& Iface, const QString& Member,
                             const QVariantList& Args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, Path, Iface, Member);
        m.setArguments(Args);
        return C.call(m, QDBus::Block, 8000);
    }
    static QDBusMessage get(QDBusConnection& C, const QString& Path, const char* Name)
    {
        return call(C, Path, kProperties, QStringLiteral("Get"), {kWindow, QString::fromLatin1(Name)});
    }
    static QVariant value(const QDBusMessage& Reply)
    {
        return Reply.type() == QDBusMessage::ReplyMessage ? Reply.arguments().value(0).value<QDBusVariant>().variant()
                                                           : QVariant();
    }

    // The data text of a one-document set whose field 1 holds Value.
    QString dataText(const QString& Value)
    {
        TFrame_FormulWindow maker;
        TFormulData* doc =
            maker.LoadDefinition(dir.path() + QStringLiteral("/defs/TSTA_1.KVDDef"), nullptr, {.Show = true});
        doc->SetFieldValue(QStringLiteral("1"), QString(), Value);
        QStringList lines;
        maker.SaveData(&lines, {.SysValues = true, .ExtSymbols = true, .KeepModified = true});
        return lines.join(QStringLiteral("\r\n"));
    }

    QTemporaryDir dir{TestRootDir() + QStringLiteral("/dbus-XXXXXX")};
    QProcess bus;
    QString address;
    ScriptedUi ui;
    ScriptedDialogs dialogs;
    std::unique_ptr<QDBusConnection> serverBus;
    std::unique_ptr<TAutomationServer> server;
};

} // namespace

TEST_F(DBus, AClientOpensReadsWritesAndClosesItsWindow)
{
    const QString text = dataText(QStringLiteral("Zażółć gęślą jaźń"));
    const int before = FormWindowList().size();
    QString path;
    QDBusMessage emptyText, badOpen, written, readBack;
    client("tavo-client", [&](QDBusConnection& c) {
        const QDBusMessage made = call(c, kRoot, kServer, QStringLiteral("NewWindow"), {qint64(0), false, QString()});
        path = made.arguments().value(0).value<QDBusObjectPath>().path();
        emptyText = get(c, path, "DataAsString");
        written = call(c, path, kProperties, QStringLiteral("Set"),
                       {kWindow, QStringLiteral("DataAsString"), QVariant::fromValue(QDBusVariant(text))});
        readBack = get(c, path, "DataAsString");
        badOpen = call(c, kRoot, kServer, QStringLiteral("NewWindow"), {qint64(12345), false, QStringLiteral("to nie są dane")});
    });
    ASSERT_TRUE(path.startsWith(kRoot + QStringLiteral("/window/"))) << path.toStdString();
    EXPECT_EQ(path.size(), kRoot.size() + 8 + 32) << "128 random bits in hex";
    EXPECT_EQ(value(emptyText).toString(), QString());
    EXPECT_EQ(written.type(), QDBusMessage::ReplyMessage) << written.errorMessage().toStdString();
    EXPECT_TRUE(value(readBack).toString().contains(QStringLiteral("Zażółć gęślą jaźń")));
    EXPECT_EQ(badOpen.errorName(), QStringLiteral("pl.qeltv.Tavo2012NG.Error.OpenFailed"));
    EXPECT_TRUE(badOpen.errorMessage().startsWith(QStringLiteral("Nie udało się otworzyć danych")));
    EXPECT_EQ(FormWindowList().size(), before + 1) << "the failed open left no window";

    // the user changes the set
    TForm_FormWindow* window = server->WindowOf(path);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->FormulWindowFrame()->TabDocument(0)->SetFieldValue(QStringLiteral("1"), QString(), QStringLiteral("po zmianie"));
    window->FormulWindowFrame()->SetModified(true);

    QDBusMessage modified, changed, idSet, idGet, foreign, foreignClose, foreignIntrospect, cancelled;
    client("tavo-client", [&](QDBusConnection& c) {
        modified = get(c, path, "DataModified");
        changed = get(c, path, "DataAsString");
        idSet = call(c, path, kProperties, QStringLiteral("Set"),
                     {kWindow, QStringLiteral("ID"), QVariant::fromValue(QDBusVariant(QStringLiteral("klient-7")))});
        idGet = get(c, path, "ID");
    });
    client("tavo-other", [&](QDBusConnection& c) {
        foreign = get(c, path, "Handle");
        foreignClose = call(c, path, kWindow, QStringLiteral("Close"), {false});
    });
    EXPECT_TRUE(value(modified).toBool());
    EXPECT_TRUE(value(changed).toString().contains(QStringLiteral("po zmianie")));
    EXPECT_EQ(idSet.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(value(idGet).toString(), QStringLiteral("klient-7"));
    EXPECT_EQ(foreign.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    EXPECT_EQ(foreignClose.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    EXPECT_EQ(server->WindowOf(path), window);

    // Close with the close question: "Anuluj" keeps the window; without it the window goes.
    ui->answers = {ID::CANCEL};
    QDBusMessage closed, handle, stillModified, textAfter, closedAgain;
    client("tavo-client", [&](QDBusConnection& c) {
        cancelled = call(c, path, kWindow, QStringLiteral("Close"), {true});
        closed = call(c, path, kWindow, QStringLiteral("Close"), {false});
        handle = get(c, path, "Handle");
        stillModified = get(c, path, "DataModified");
        textAfter = get(c, path, "DataAsString");
        closedAgain = call(c, path, kWindow, QStringLiteral("Close"), {true});
    });
    ASSERT_EQ(cancelled.type(), QDBusMessage::ReplyMessage) << cancelled.errorMessage().toStdString();
    EXPECT_FALSE(cancelled.arguments().value(0).toBool());
    EXPECT_EQ(ui->shown.size(), 1u) << "the save question";
    EXPECT_TRUE(closed.arguments().value(0).toBool());
    EXPECT_EQ(server->WindowOf(path), nullptr);
    EXPECT_EQ(FormWindowList().size(), before);
    EXPECT_EQ(value(handle).toLongLong(), 0);
    EXPECT_EQ(value(stillModified).toBool(), false);
    EXPECT_EQ(stillModified.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(textAfter.errorName(), QStringLiteral("pl.qeltv.Tavo2012NG.Error.WindowClosed"));
    EXPECT_TRUE(closedAgain.arguments().value(0).toBool());
}

TEST_F(DBus, OneInstanceHoldsTheNameAndTheBusCanStartTheProgram)
{
    QDBusConnection second = QDBusConnection::connectToBus(address, QStringLiteral("tavo-other"));
    TAutomationServer other(second);
    EXPECT_FALSE(other.Start());
    EXPECT_TRUE(other.Error.contains(QStringLiteral("zajęta")));

    // the activation file made by the build names the program
    const QString made = QStringLiteral(TAVO_DBUS_SERVICE_FILE);
    QFile file(made);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << made.toStdString();
    const QString content = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(content.contains(QStringLiteral("Name=pl.qeltv.Tavo2012NG\n")));
    EXPECT_TRUE(content.contains(QStringLiteral("Exec=") + QStringLiteral(TAVO_PROGRAM) + QLatin1Char('\n')));
    ASSERT_TRUE(QFile::copy(made, dir.path() + QStringLiteral("/services/pl.qeltv.Tavo2012NG.service")));
    QDBusMessage reload = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                         QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig"));
    second.call(reload, QDBus::Block, 5000);
    const QDBusReply<QStringList> names = second.interface()->call(QStringLiteral("ListActivatableNames"));
    ASSERT_TRUE(names.isValid());
    EXPECT_TRUE(names.value().contains(kService));
}

namespace {

// A file dialog the user keeps open: its event loop turns, as a modal dialog's does, until
// the user is told to answer; then it is cancelled.
class UserHeldFileDialogs : public TFileDialogs {
public:
    std::atomic<bool> open{false};
    std::atomic<bool> answer{false};
    QStringList OpenFiles(QWidget*, const TFileDialogRequest&) override
    {
        open = true;
        QDeadlineTimer deadline(10000);
        while (!answer && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        open = false;
        return {};
    }
};

bool waitFor(const std::atomic<bool>& Flag, bool Value)
{
    QDeadlineTimer deadline(8000);
    while (Flag != Value && !deadline.hasExpired())
        QThread::msleep(10);
    return Flag == Value;
}

} // namespace

// A data text naming no form makes the window ask the user for a definition. The call is not
// kept waiting on the user, and while the dialog is up the window refuses every call (a
// Close then freed the window under its own load); once the user answered it serves again.
TEST_F(DBus, ACallThatWaitsForTheUserIsAnsweredAtOnceAndTheWindowRefusesCallsMeanwhile)
{
    auto held = std::make_unique<UserHeldFileDialogs>();
    UserHeldFileDialogs* dialog = held.get();
    std::unique_ptr<TFileDialogs> previous = InstallFileDialogs(std::move(held));
    const QString noForm = QStringLiteral("[BEGINDATA]\r\n[Files]\r\nProjectSymbol=NIEMA_1\r\n[FormulData]\r\n1=x\r\n[ENDDATA]");
    const int before = FormWindowList().size();
    QString path;
    QDBusMessage set, closeDuring, readDuring, setDuring, modifiedAfter, readAfter, closedAfter;
    bool dialogWasOpen = false, dialogClosed = false;
    client("tavo-client", [&](QDBusConnection& c) {
        const QDBusMessage made = call(c, kRoot, kServer, QStringLiteral("NewWindow"), {qint64(0), false, QString()});
        path = made.arguments().value(0).value<QDBusObjectPath>().path();
        set = call(c, path, kProperties, QStringLiteral("Set"),
                   {kWindow, QStringLiteral("DataAsString"), QVariant::fromValue(QDBusVariant(noForm))});
        dialogWasOpen = dialog->open;
        closeDuring = call(c, path, kWindow, QStringLiteral("Close"), {false});
        readDuring = get(c, path, "DataAsString");
        setDuring = call(c, path, kProperties, QStringLiteral("Set"),
                         {kWindow, QStringLiteral("DataAsString"), QVariant::fromValue(QDBusVariant(noForm))});
        dialog->answer = true;
        dialogClosed = waitFor(dialog->open, false);
        modifiedAfter = get(c, path, "DataModified");
        readAfter = get(c, path, "DataAsString");
        closedAfter = call(c, path, kWindow, QStringLiteral("Close"), {false});
    });
    InstallFileDialogs(std::move(previous));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(dialogWasOpen) << "the definition dialog was up when the call was answered";
    EXPECT_EQ(set.errorName(), QStringLiteral("pl.qeltv.Tavo2012NG.Error.Busy"));
    EXPECT_EQ(set.errorMessage(), QStringLiteral("Okno czeka na odpowiedź użytkownika."));
    for (const QDBusMessage* m : {&closeDuring, &readDuring, &setDuring})
        EXPECT_EQ(m->errorName(), QStringLiteral("pl.qeltv.Tavo2012NG.Error.Busy")) << m->errorMessage().toStdString();
    EXPECT_TRUE(dialogClosed);
    EXPECT_EQ(modifiedAfter.type(), QDBusMessage::ReplyMessage) << modifiedAfter.errorMessage().toStdString();
    EXPECT_EQ(readAfter.type(), QDBusMessage::ReplyMessage) << readAfter.errorMessage().toStdString();
    ASSERT_EQ(closedAfter.type(), QDBusMessage::ReplyMessage) << closedAfter.errorMessage().toStdString();
    EXPECT_TRUE(closedAfter.arguments().value(0).toBool());
    EXPECT_EQ(server->WindowOf(path), nullptr);
    EXPECT_EQ(FormWindowList().size(), before);
}
