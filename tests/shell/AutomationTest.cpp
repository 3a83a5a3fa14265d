// The automation server on a private session bus: the service in this process with the
// scripted user interface, its clients on connections of their own in a second thread.

#include "DocumentState.h"
#include "ShellTestForms.h"
#include "TestSupport.h"

#include "base/ApliParams.h"
#include "base/QelUtils.h"
#include "formmodel/document/FormulData.h"
#include "pages/view/FormulScrollBox.h"
#include "shell/app/AutomationServer.h"
#include "shell/app/FormWindow.h"
#include "sets/FormulUtils.h"
#include "shell/frame/DeferredIcon.h"
#include "shell/frame/FormulWindowFrame.h"
#include "sets/BatchText.h"
#include "taxforms/RegisterUnits.h"
#include "formmodel/fields/FormulField.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QDBusPendingCall>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <sanitizer/allocator_interface.h>
#include <functional>
#include <map>
#include <iostream>
#include <optional>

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
    // the bus from an event loop of its own, as the program's; fails (without hanging) when
    // the calls take longer than Ms milliseconds.
    void client(const char* Name, const std::function<void(QDBusConnection&)>& Calls, int Ms = 10000)
    {
        QDBusConnection connection = QDBusConnection::connectToBus(address, QString::fromLatin1(Name));
        ASSERT_TRUE(connection.isConnected());
        QThread* thread = QThread::create([&] { Calls(connection); });
        QEventLoop loop;
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
        thread->start();
        loop.exec();
        const bool inTime = thread->isFinished();
        const bool finished = thread->wait(inTime ? 1000 : 30000);
        delete thread;
        ASSERT_TRUE(finished && inTime) << "the client calls did not end";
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

    // The path of a window the client "tavo-client" opened with a set whose field 1 holds Value.
    QString openWindow(const QString& Value)
    {
        const QString text = dataText(Value);
        QDBusMessage made;
        client("tavo-client", [&](QDBusConnection& c) {
            made = call(c, kRoot, kServer, QStringLiteral("NewWindow"), {qint64(0), false, text});
        });
        EXPECT_EQ(made.type(), QDBusMessage::ReplyMessage) << made.errorMessage().toStdString();
        return made.arguments().value(0).value<QDBusObjectPath>().path();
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

// Every field of every document of a window: "form key=value" (the value as the program
// stores it), in the order of the set.
static QStringList windowFields(TForm_FormWindow* Window)
{
    QStringList out;
    for (TFormulData* doc : Window->FormulWindowFrame()->DocumentsInSaveOrder())
        for (int i = 0; i < doc->Fields().Count(); ++i) {
            const TFormulField* f = doc->Fields().GetField(i);
            out << doc->FormSymbol + QLatin1Char(' ') + f->GetKey() + QLatin1Char('=') + f->GetSysValueText();
        }
    return out;
}

// The window's own text set back into it changes nothing: a joint return whose PIT-37 and
// PIT/D hold hidden fields under the extended key of a position (38, 30).
TEST_F(DBus, AWindowsOwnTextSetBackLeavesEveryFigure)
{
    // the forms' units, as the program registers them: they make PIT/D's fields under 30
    RegisterAllTaxUnits();
    const TBatchText joint = ReadBatchText(FixturePath(QStringLiteral("edeklaracje/pit37_joint_pito_pitd.txt")));
    ASSERT_TRUE(joint.Error.isEmpty()) << joint.Error.toStdString();
    QString path;
    QDBusMessage made, modifiedOpened, text, written, modifiedSet;
    client("tavo-client", [&](QDBusConnection& c) {
        made = call(c, kRoot, kServer, QStringLiteral("NewWindow"), {qint64(0), false, joint.Lines.join(QStringLiteral("\r\n"))});
        path = made.arguments().value(0).value<QDBusObjectPath>().path();
        modifiedOpened = get(c, path, "DataModified");
        text = get(c, path, "DataAsString");
    });
    ASSERT_EQ(made.type(), QDBusMessage::ReplyMessage) << made.errorMessage().toStdString();
    TForm_FormWindow* window = server->WindowOf(path);
    ASSERT_NE(window, nullptr);
    TFormulData* pit = window->FormulWindowFrame()->DocumentsInSaveOrder().front();
    ASSERT_EQ(pit->FormSymbol, QStringLiteral("PIT37_18"));
    const QString p99 = pit->FindField(QStringLiteral("99"))->GetValueText();
    const QString p118 = pit->FindField(QStringLiteral("118"))->GetValueText();
    EXPECT_EQ(p99.toStdString(), "8 149,75");
    const QStringList fields = windowFields(window);

    client("tavo-client", [&](QDBusConnection& c) {
        written = call(c, path, kProperties, QStringLiteral("Set"), {kWindow, QStringLiteral("DataAsString"), QVariant::fromValue(QDBusVariant(value(text)))});
        modifiedSet = get(c, path, "DataModified");
    });
    ASSERT_EQ(written.type(), QDBusMessage::ReplyMessage) << written.errorMessage().toStdString();
    pit = window->FormulWindowFrame()->DocumentsInSaveOrder().front();
    EXPECT_EQ(pit->FindField(QStringLiteral("99"))->GetValueText().toStdString(), p99.toStdString());
    EXPECT_EQ(pit->FindField(QStringLiteral("118"))->GetValueText().toStdString(), p118.toStdString());
    EXPECT_EQ(windowFields(window).join(QLatin1Char('\n')).toStdString(), fields.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(value(modifiedSet).toBool(), value(modifiedOpened).toBool()) << "as a window opened with the text";
}

// Four clients of an office in one text opened by NewWindow, in one order (the efiling tests'
// table takes every order on the windowless roads): each client's documents hold the figures
// and the findings (what the error panel lists) that the window of its text alone holds.
TEST_F(DBus, NewWindowGivesEachSeparateClientWhatItsTextAloneGives)
{
    RegisterAllTaxUnits();
    const std::vector<OfficeClient> all = OfficeClients();
    const std::vector<OfficeClient> clients{all[1], all[2], all[4], all[7]};
    // the state of each document of the window NewWindow opens with Text, by ID
    const auto opened = [&](const QByteArray& Text) {
        const TBatchText text = DecodeBatchText(Text, QStringLiteral("klienci.txt"));
        QDBusMessage made;
        client("tavo-client", [&](QDBusConnection& c) {
            made = call(c, kRoot, kServer, QStringLiteral("NewWindow"), {qint64(0), false, text.Lines.join(QStringLiteral("\r\n"))});
        }, 60000);
        std::map<QString, QStringList> documents;
        EXPECT_EQ(made.type(), QDBusMessage::ReplyMessage) << made.errorMessage().toStdString();
        if (TForm_FormWindow* window = server->WindowOf(made.arguments().value(0).value<QDBusObjectPath>().path()))
            for (TFormulData* doc : window->FormulWindowFrame()->DocumentsInSaveOrder())
                documents[doc->GetID()] = DocumentState(doc);
        return documents;
    };
    QByteArray text;
    std::map<QString, QStringList> alone;
    for (const OfficeClient& c : clients) {
        text += c.text;
        const std::map<QString, QStringList> own = opened(c.text);
        ASSERT_FALSE(own.empty()) << c.name;
        alone.insert(own.begin(), own.end());
    }
    const std::map<QString, QStringList> together = opened(text);
    EXPECT_EQ(together.size(), alone.size());
    for (const auto& [id, state] : alone) {
        const auto it = together.find(id);
        ASSERT_NE(it, together.end()) << id.toStdString();
        EXPECT_EQ(it->second.join(QLatin1Char('\n')).toStdString(), state.join(QLatin1Char('\n')).toStdString()) << id.toStdString();
    }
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

// Turns an event loop of its own, as a modal dialog does, until the user is told to answer
// (or ten seconds went by); Open says whether it is up.
void holdAsTheUser(std::atomic<bool>& Open, std::atomic<bool>& Answer)
{
    Open = true;
    QEventLoop loop;
    QTimer poll;
    poll.callOnTimeout([&] {
        if (Answer)
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    Answer = false;
    Open = false;
}

// File dialogs the user would keep open; counts how often one opened.
class UserHeldFileDialogs : public TFileDialogs {
public:
    std::atomic<int> opened{0};
    std::atomic<bool> open{false}, answer{false};
    QStringList OpenFiles(QWidget*, const TFileDialogRequest&) override
    {
        ++opened;
        holdAsTheUser(open, answer);
        return {};
    }
};

// Message boxes the user keeps open until told to answer; they are then cancelled.
class UserHeldQuestions : public TUserInterface {
public:
    std::atomic<int> asked{0};
    std::atomic<bool> open{false}, answer{false};
    int MessageBox(const QString&, const QString&, int) override
    {
        ++asked;
        holdAsTheUser(open, answer);
        return ID::CANCEL;
    }
};

bool waitFor(const std::atomic<bool>& Flag, bool Value)
{
    QDeadlineTimer deadline(8000);
    while (Flag != Value && !deadline.hasExpired())
        QThread::msleep(5);
    return Flag == Value;
}

QString blockOf(const QString& Files, const QString& Value)
{
    return QStringLiteral("[BEGINDATA]\r\n[Files]\r\n") + Files + QStringLiteral("\r\n[FormulData]\r\n1=") + Value
           + QStringLiteral("\r\n[ENDDATA]");
}

// The memory the program holds: under the address sanitizer what it allocated and did not
// free (its resident size counts the freed memory the sanitizer keeps back, too).
qint64 heldBytes()
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return qint64(__sanitizer_get_current_allocated_bytes());
#endif
#endif
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

} // namespace

// A load a call starts never asks the user: a text naming a form whose definition is not at
// hand (a definition file elsewhere on disk included), one whose entries the window would not
// show as typed, or one the check of its ties refuses, fails the call with the reason, and the
// window keeps its documents, its modified flag and its history; a text beyond the stated size
// is refused unread. A NewWindow so refused makes no window: none of its documents is read
// into tabs first.
TEST_F(DBus, ALoadACallStartsAsksTheUserNothingAndAFailedOneLeavesTheWindowAsItWas)
{
    const SeamGuard dialogs(std::make_unique<UserHeldFileDialogs>(), &InstallFileDialogs);
    // a definition outside the definitions' folders
    QDir().mkpath(dir.path() + QStringLiteral("/elsewhere"));
    WriteTestProject(dir.path() + QStringLiteral("/elsewhere/OBCY_1.KVDDef"), {TestDefinitionBlock(QStringLiteral("OBCY_1"))});
    const QString tooLong(4 * 1024 * 1024 + 1, QLatin1Char('x'));
    struct Case {
        const char* name;
        QString text;
        const char* error;
        QString message;
    };
    const std::vector<Case> cases = {
        {"a form found nowhere", blockOf(QStringLiteral("ProjectSymbol=NIEMA_1"), QStringLiteral("x")),
         "pl.qeltv.Tavo2012NG.Error.OpenFailed", QStringLiteral("Nie znalazłem definicji dokumentu o symbolu NIEMA_1 (plik NIEMA_1.KVDDef).")},
        {"a definition elsewhere on disk",
         blockOf(QStringLiteral("ProjectSymbol=OBCY_1\r\nProjectFileName=") + dir.path() + QStringLiteral("/elsewhere/OBCY_1.KVDDef"),
                 QStringLiteral("x")),
         "pl.qeltv.Tavo2012NG.Error.OpenFailed", QStringLiteral("Nie znalazłem definicji dokumentu o symbolu OBCY_1 (plik OBCY_1.KVDDEF).")},
        {"a second block whose form is found nowhere",
         blockOf(QStringLiteral("ProjectSymbol=TSTA_1"), QStringLiteral("x")) + QStringLiteral("\r\n")
             + blockOf(QStringLiteral("ProjectSymbol=NIEMA_2"), QStringLiteral("y")),
         "pl.qeltv.Tavo2012NG.Error.OpenFailed", QStringLiteral("Nie znalazłem definicji dokumentu o symbolu NIEMA_2")},
        {"a text that is no set", QStringLiteral("Drogi Urzędzie,\r\nproszę o zwrot.\r\n"), "pl.qeltv.Tavo2012NG.Error.OpenFailed",
         QStringLiteral("To nie jest tekst danych zestawu: blok 1 nie podaje formularza (brak wiersza \"ProjectSymbol=\").")},
        {"a text beyond the stated size", tooLong, "org.freedesktop.DBus.Error.InvalidArgs",
         QStringLiteral("jest za długi: 4194305 znaków, a program przyjmuje najwyżej 4194304.")},
        // read, then refused: the window's set was replaced on the way, and is put back
        {"an entry read only up to its comma", blockOf(QStringLiteral("ProjectSymbol=TSTA_1"), QStringLiteral("inny,50")),
         "pl.qeltv.Tavo2012NG.Error.OpenFailed", QStringLiteral("Blok 1 (TSTA_1, bez ID) poz. 1: \"inny,50\" - wczytano tylko \"inny\"")},
        {"a position given twice",
         blockOf(QStringLiteral("ProjectSymbol=TSTA_1"), QStringLiteral("pierwszy\r\n1=drugi")),
         "pl.qeltv.Tavo2012NG.Error.OpenFailed",
         QStringLiteral("Blok 1 (TSTA_1, bez ID) poz. 1: podana 2 razy (\"pierwszy\", \"drugi\") - wczytano ostatni wpis, \"drugi\".")},
        {"two blocks under one ID",
         blockOf(QStringLiteral("ProjectSymbol=TSTA_1\r\n[PARAM]\r\nID=A"), QStringLiteral("x")) + QStringLiteral("\r\n")
             + blockOf(QStringLiteral("ProjectSymbol=TSTA_1\r\n[PARAM]\r\nID=A"), QStringLiteral("y")),
         "pl.qeltv.Tavo2012NG.Error.OpenFailed",
         QStringLiteral("Bloki 1 (TSTA_1, ID=A) i 2 (TSTA_1, ID=A) mają ten sam identyfikator ID=A")},
    };
    // the windows made meanwhile
    static int made = 0;
    const auto makeAsBefore = qScopeGuard([making = FormWindowClass] { FormWindowClass = making; });
    FormWindowClass = []() -> TForm_FormWindow* {
        ++made;
        return new TForm_FormWindow();
    };
    const int before = FormWindowList().size();
    const QString path = openWindow(QStringLiteral("dane klienta"));
    ASSERT_FALSE(path.isEmpty());
    // the user changed the set and has not saved it
    TFrame_FormulWindow* frame = server->WindowOf(path)->FormulWindowFrame();
    frame->TabDocument(0)->SetFieldValue(QStringLiteral("1"), QString(), QStringLiteral("zmiana użytkownika"));
    frame->SetModified(true);
    frame->AddUndo(QString(), 0);
    const QStringList undo = frame->UndoList;
    const int undoIndex = frame->UndoIndex;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDBusMessage opened, set, readBack, modified;
        made = 0;
        client("tavo-client", [&](QDBusConnection& b) {
            opened = call(b, kRoot, kServer, QStringLiteral("NewWindow"), {qint64(0), false, c.text});
            set = call(b, path, kProperties, QStringLiteral("Set"),
                       {kWindow, QStringLiteral("DataAsString"), QVariant::fromValue(QDBusVariant(c.text))});
            readBack = get(b, path, "DataAsString");
            modified = get(b, path, "DataModified");
        });
        for (const QDBusMessage* m : {&opened, &set}) {
            EXPECT_EQ(m->errorName(), QString::fromLatin1(c.error));
            EXPECT_TRUE(m->errorMessage().contains(c.message)) << m->errorMessage().toStdString();
        }
        EXPECT_TRUE(value(readBack).toString().contains(QStringLiteral("zmiana użytkownika"))) << "the window kept its set";
        EXPECT_EQ(value(modified).toBool(), true);
        EXPECT_EQ(frame->UndoList, undo) << "the window kept its history";
        EXPECT_EQ(frame->UndoIndex, undoIndex);
        EXPECT_EQ(FormWindowList().size(), before + 1) << "no window is left of a failed NewWindow";
        EXPECT_EQ(made, 0) << "a refused NewWindow made a window to read the text into";
    }
    EXPECT_EQ(dialogs->opened, 0) << "no file dialog opened";
    EXPECT_TRUE(ui->shown.empty()) << ui->shown.front().text.toStdString();
}

// A client compares texts and flags: a set that fails leaves the text read back as it was, and
// a text set into a window marks it as a window opened with that text is marked.
TEST_F(DBus, AFailedSetReadsBackTheSameTextAndASetMarksAsNewWindowDoes)
{
    RegisterAllTaxUnits();
    const QString text = QStringList{QStringLiteral("[BEGINDATA]"), QStringLiteral("[Files]"), QStringLiteral("ProjectSymbol=PIT37_18"),
                                     QStringLiteral("[FormulData]"), QStringLiteral("1=90010100009"), QStringLiteral("6=01"),
                                     QStringLiteral("11=KOWALSKI"), QStringLiteral("12=JAN"), QStringLiteral("37=60000"),
                                     QStringLiteral("438=1335"), QStringLiteral("41=5000"), QStringLiteral("291=8226"),
                                     QStringLiteral("308=\"4012,49\""), QStringLiteral("[ENDDATA]")}
                             .join(QStringLiteral("\r\n"));
    const QString refused = blockOf(QStringLiteral("ProjectSymbol=PIT37_18"), QStringLiteral("inny,50"));
    QDBusMessage opened, empty, before, failed, after, modifiedOpened, modifiedFailed, set, modifiedSet;
    client("tavo-client", [&](QDBusConnection& c) {
        opened = call(c, kRoot, kServer, QStringLiteral("NewWindow"), {qint64(0), false, text});
        const QString path = opened.arguments().value(0).value<QDBusObjectPath>().path();
        modifiedOpened = get(c, path, "DataModified");
        before = get(c, path, "DataAsString");
        failed = call(c, path, kProperties, QStringLiteral("Set"),
                      {kWindow, QStringLiteral("DataAsString"), QVariant::fromValue(QDBusVariant(refused))});
        after = get(c, path, "DataAsString");
        modifiedFailed = get(c, path, "DataModified");
        empty = call(c, kRoot, kServer, QStringLiteral("NewWindow"), {qint64(0), false, QString()});
        const QString second = empty.arguments().value(0).value<QDBusObjectPath>().path();
        set = call(c, second, kProperties, QStringLiteral("Set"),
                   {kWindow, QStringLiteral("DataAsString"), QVariant::fromValue(QDBusVariant(text))});
        modifiedSet = get(c, second, "DataModified");
    });
    ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    EXPECT_EQ(failed.errorName(), QStringLiteral("pl.qeltv.Tavo2012NG.Error.OpenFailed"));
    EXPECT_TRUE(value(before).toString().contains(QStringLiteral("41=5000")));
    EXPECT_EQ(value(after).toString().toStdString(), value(before).toString().toStdString());
    EXPECT_EQ(value(modifiedFailed), value(modifiedOpened));
    ASSERT_EQ(set.type(), QDBusMessage::ReplyMessage) << set.errorMessage().toStdString();
    EXPECT_EQ(value(modifiedSet), value(modifiedOpened)) << "as a window opened with the text";
}

// While the user is asked something, every other call is answered Busy at once and none is
// served inside that question's event loop: neither calls on its window (a Close asking again
// included), nor new windows, whether a call asked or the user opened the dialog himself. The
// call that asked gets the user's answer once he has given it. After the answer the window
// serves again.
TEST_F(DBus, WhileTheUserIsAskedEveryCallIsAnsweredBusyAtOnce)
{
    const SeamGuard question(std::make_unique<UserHeldQuestions>(), &InstallUserInterface);
    const QString path = openWindow(QStringLiteral("przed pytaniem"));
    const QString text = dataText(QStringLiteral("inny zestaw"));
    TForm_FormWindow* window = server->WindowOf(path);
    ASSERT_NE(window, nullptr);
    window->FormulWindowFrame()->SetModified(true);
    const int windows = FormWindowList().size();

    std::optional<QDBusPendingCall> closing;
    QDBusMessage closed;
    const auto busyDuringQuestion = [&](const std::function<void(QDBusConnection&)>& Ask) {
        std::vector<QDBusMessage> during;
        QDBusMessage foreign, after;
        bool wasOpen = false, answered = false;
        client("tavo-client", [&](QDBusConnection& c) {
            Ask(c);
            wasOpen = waitFor(question->open, true);
            for (int i = 0; i < 20; ++i) {
                during.push_back(get(c, path, "DataAsString"));
                during.push_back(call(c, path, kProperties, QStringLiteral("Set"),
                                      {kWindow, QStringLiteral("DataAsString"), QVariant::fromValue(QDBusVariant(text))}));
                during.push_back(call(c, path, kWindow, QStringLiteral("Close"), {false}));
                during.push_back(call(c, path, kWindow, QStringLiteral("Close"), {true}));
                during.push_back(call(c, kRoot, kServer, QStringLiteral("NewWindow"), {qint64(0), false, text}));
            }
            if (closing)
                EXPECT_FALSE(closing->isFinished()) << "the call that asked waits for the answer";
            question->answer = true;
            answered = waitFor(question->open, false);
            after = get(c, path, "DataAsString");
            if (closing) {
                closing->waitForFinished();
                closed = closing->reply();
            }
        });
        client("tavo-other", [&](QDBusConnection& c) { foreign = get(c, path, "DataAsString"); });
        EXPECT_TRUE(wasOpen);
        EXPECT_TRUE(answered);
        for (const QDBusMessage& m : during)
            ASSERT_EQ(m.errorName(), QStringLiteral("pl.qeltv.Tavo2012NG.Error.Busy")) << m.errorMessage().toStdString();
        EXPECT_EQ(during.back().errorMessage(), QStringLiteral("Program czeka na odpowiedź użytkownika."));
        EXPECT_EQ(foreign.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
        EXPECT_TRUE(value(after).toString().contains(QStringLiteral("przed pytaniem"))) << after.errorMessage().toStdString();
        EXPECT_EQ(FormWindowList().size(), windows) << "no call was served during the question";
    };

    // the close question of a call: the call waits for the answer, "Anuluj", and gets false
    busyDuringQuestion([&](QDBusConnection& c) {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, path, kWindow, QStringLiteral("Close"));
        m.setArguments({true});
        closing.emplace(c.asyncCall(m, 60000));
    });
    ASSERT_EQ(closed.type(), QDBusMessage::ReplyMessage) << closed.errorMessage().toStdString();
    EXPECT_EQ(closed.arguments().value(0), QVariant(false));
    EXPECT_EQ(server->WindowOf(path), window) << "\"Anuluj\" keeps the window";
    closing.reset();
    // a question the user opened himself, from the program's own event loop
    busyDuringQuestion([&](QDBusConnection&) {
        QMetaObject::invokeMethod(window, [] { ShowMessageBox(QStringLiteral("Pytanie"), QString(), MB::YESNO); }, Qt::QueuedConnection);
    });
    EXPECT_EQ(question->asked, 2);
}

// A context menu waits for the user as a dialog does, though it runs no event loop of its
// own: while the document window's menu is open its calls are answered Busy, and a Close
// never closes the window under the menu; once the menu is gone the window serves again.
TEST_F(DBus, WhileAContextMenuIsOpenCallsAreAnsweredBusy)
{
    const QString path = openWindow(QStringLiteral("pod menu"));
    TForm_FormWindow* window = server->WindowOf(path);
    ASSERT_NE(window, nullptr);
    window->show();
    QWidget* view = window->FormulWindowFrame()->CurrentView;
    ASSERT_NE(view, nullptr);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view, &menuKey);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the document window's context menu is open";

    QDBusMessage read, closing, created;
    client("tavo-client", [&](QDBusConnection& c) {
        read = get(c, path, "DataAsString");
        closing = call(c, path, kWindow, QStringLiteral("Close"), {false});
        created = call(c, kRoot, kServer, QStringLiteral("NewWindow"), {qint64(0), false, QString()});
    });
    for (const QDBusMessage* m : {&read, &closing, &created})
        EXPECT_EQ(m->errorName(), QStringLiteral("pl.qeltv.Tavo2012NG.Error.Busy")) << m->errorMessage().toStdString();
    EXPECT_EQ(server->WindowOf(path), window) << "the window stays under its menu";

    QApplication::activePopupWidget()->close();
    client("tavo-client", [&](QDBusConnection& c) { closing = call(c, path, kWindow, QStringLiteral("Close"), {false}); });
    EXPECT_EQ(closing.type(), QDBusMessage::ReplyMessage) << closing.errorMessage().toStdString();
}

// The road that once nested a definition dialog for every call: five hundred calls naming
// no known form from two clients at once are each refused, no dialog opens, the bus stays
// responsive, memory stays put and the window of the first client still serves it.
TEST_F(DBus, FiveHundredCallsNamingNoFormLeaveTheServerResponsive)
{
    const SeamGuard dialogs(std::make_unique<UserHeldFileDialogs>(), &InstallFileDialogs);
    const QString path = openWindow(QStringLiteral("okno właściciela"));
    ASSERT_FALSE(path.isEmpty());
    const qint64 start = heldBytes();
    const QString serverName = serverBus->baseService();
    std::atomic<int> refused{0};
    QDBusConnection other = QDBusConnection::connectToBus(address, QStringLiteral("tavo-other"));
    // each client keeps fifty calls under way (the bus allows a client only so many)
    const auto flood = [&](QDBusConnection& C, const char* Tag) {
        for (int batch = 0; batch < 5; ++batch) {
            std::vector<QDBusPendingCall> pending;
            for (int i = 0; i < 50; ++i) {
                QDBusMessage m = QDBusMessage::createMethodCall(kService, kRoot, kServer, QStringLiteral("NewWindow"));
                m.setArguments({qint64(0), false,
                                blockOf(QStringLiteral("ProjectSymbol=NIEMA_%1").arg(batch * 50 + i), QString::fromLatin1(Tag))});
                pending.push_back(C.asyncCall(m, 60000));
            }
            for (QDBusPendingCall& p : pending) {
                p.waitForFinished();
                if (p.reply().errorName() == QLatin1String("pl.qeltv.Tavo2012NG.Error.OpenFailed"))
                    ++refused;
            }
        }
    };
    QThread* second = QThread::create([&] { flood(other, "b"); });
    QDBusMessage ping, owner;
    qint64 pingMs = -1;
    client(
        "tavo-client",
        [&](QDBusConnection& c) {
            second->start();
            flood(c, "a");
            second->wait(60000);
            QElapsedTimer timer;
            timer.start();
            ping = c.call(QDBusMessage::createMethodCall(serverName, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"),
                                                         QStringLiteral("Ping")),
                          QDBus::Block, 5000);
            pingMs = timer.elapsed();
            owner = get(c, path, "DataAsString");
        },
        120000);
    const bool secondDone = second->wait(5000);
    delete second;
    ASSERT_TRUE(secondDone);
    EXPECT_EQ(refused, 500);
    EXPECT_EQ(dialogs->opened, 0);
    EXPECT_EQ(ping.type(), QDBusMessage::ReplyMessage) << ping.errorMessage().toStdString();
    EXPECT_LT(pingMs, 1000);
    EXPECT_TRUE(value(owner).toString().contains(QStringLiteral("okno właściciela"))) << owner.errorMessage().toStdString();
    EXPECT_LT(heldBytes() - start, 50LL * 1024 * 1024);
}

// A window closed by its client or by the user leaves nothing of it in the server: after two
// hundred windows opened and closed by one client the server holds no entry of them, and a
// path of a closed window is still answered as a closed window (another path as no object).
TEST_F(DBus, AClosedWindowLeavesNothingBehind)
{
    // the style of a run that shows windows
    const QString plainStyle = QApplication::style()->name();
    QApplication::setStyle(new TDeferredIconStyle(QStyleFactory::create(plainStyle)));
    const auto restoreStyle = qScopeGuard([&] { QApplication::setStyle(plainStyle); });
    const QString text = dataText(QStringLiteral("okno na chwilę"));
    const int windows = FormWindowList().size();
    constexpr int kWindows = 200;
    QString last, byUser;
    int opened = 0, closed = 0;
    const auto openAndClose = [&](int Count) {
        client(
            "tavo-client",
            [&](QDBusConnection& c) {
                for (int i = 0; i < Count; ++i) {
                    const QDBusMessage made = call(c, kRoot, kServer, QStringLiteral("NewWindow"), {qint64(0), false, text});
                    last = made.arguments().value(0).value<QDBusObjectPath>().path();
                    opened += made.type() == QDBusMessage::ReplyMessage;
                    closed += call(c, last, kWindow, QStringLiteral("Close"), {false}).arguments().value(0).toBool();
                }
            },
            300000);
    };
    // the first window makes what every window shares once
    openAndClose(1);
    const qint64 afterFirst = heldBytes();
    openAndClose(kWindows - 1);
    const qint64 grown = heldBytes() - afterFirst;
    EXPECT_EQ(opened, kWindows);
    EXPECT_EQ(closed, kWindows);
    QDBusMessage closedText, closedHandle, closedAgain, noObject;
    // closed by the user: the window goes when its close is handled
    byUser = openWindow(QStringLiteral("zamknie użytkownik"));
    ASSERT_NE(server->WindowOf(byUser), nullptr);
    server->WindowOf(byUser)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(server->WindowPaths().isEmpty()) << server->WindowPaths().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(FormWindowList().size(), windows);

    client("tavo-client", [&](QDBusConnection& c) {
        closedText = get(c, last, "DataAsString");
        closedHandle = get(c, byUser, "Handle");
        closedAgain = call(c, last, kWindow, QStringLiteral("Close"), {true});
        noObject = get(c, kRoot + QStringLiteral("/window/nieokno"), "Handle");
    });
    EXPECT_EQ(closedText.errorName(), QStringLiteral("pl.qeltv.Tavo2012NG.Error.WindowClosed"));
    EXPECT_EQ(value(closedHandle).toLongLong(), 0) << closedHandle.errorMessage().toStdString();
    EXPECT_TRUE(closedAgain.arguments().value(0).toBool()) << closedAgain.errorMessage().toStdString();
    EXPECT_EQ(noObject.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
    std::cout << "held bytes grown over " << kWindows - 1 << " windows opened and closed: " << grown << " ("
              << grown / (kWindows - 1) << " a window)" << std::endl;
}
