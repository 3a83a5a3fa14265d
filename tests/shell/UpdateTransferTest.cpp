// Transfers of the program update against a loopback HTTPS server started by the test; its
// certificate (tests/fixtures/update) is trusted only through the configuration given here.

#include "../base/TestFileLayer.h"
#include "HelpTestSupport.h"
#include "TestSupport.h"

#include "base/ApliParams.h"
#include "shell/help/HtmlForm.h"
#include "shell/help/InfoWindows.h"
#include "shell/update/ActualManager.h"
#include "shell/frame/FormulWindowFrame.h"
#include "shell/update/DownloadTarget.h"
#include "shell/update/FormProxySetup.h"
#include "base/gui/WindowRoutines.h"
#include "shell/update/InetFileReader.h"
#include "shell/update/ProxySettings.h"

#include <QAction>
#include <QBuffer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A fixture that cannot be read gives an empty array and no failure here; a missing certificate or
// key shows up only later, in the transfers that need it.
QByteArray fixture(const char* Name)
{
    QFile f(QStringLiteral(TAVO_FIXTURES_DIR "/update/") + QLatin1String(Name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers by path: /info (200), /missing (404), /short (cut before the announced length),
// /stall (never answers), /to-http and /to-https (redirects), /big (1 MB).
class LoopbackServer {
public:
    // The server lives in the test's own thread, so it accepts and answers only while the test
    // processes events. A wait that blocks without doing so would stall both sides.
    LoopbackServer()
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(fixture("loopback.crt")));
        conf.setPrivateKey(QSslKey(fixture("loopback.key"), QSsl::Rsa));
        server.setSslConfiguration(conf);
        // For a TLS server a connection counts as pending once its handshake is done, so a client
        // that refuses the certificate does not get as far as leaving an entry in requests.
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied. The
            // socket is the context object of the inner connection, which therefore goes away with
            // the socket.
            while (QTcpSocket* socket = server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
        // No port is given, so the system picks a free one and test runs side by side do not
        // collide. url() reads it back, which makes sense only after this call.
        server.listen(QHostAddress::LocalHost);
    }
    QString url(const char* Path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(server.serverPort()).arg(QLatin1String(Path)); }

    QSslServer server;
    QByteArray body = "[param]\r\nBuild=1.2.0.0\r\n";
    QHash<QByteArray, QByteArray> files;  // further paths answered 200
    // The paths in the order they arrived, redirect targets included. Tests read from it what was
    // fetched and how often, and clear it between cases.
    QStringList requests;

private:
    void answer(QTcpSocket* Socket)
    {
        // A request may arrive in pieces, so the bytes are gathered per socket until the blank
        // line that ends the headers. Until then the method returns and waits for the next
        // readyRead.
        QByteArray& pending = buffers[Socket];
        pending += Socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        // The second word of the request line is the path: "GET /info HTTP/1.1" gives "/info".
        // value() returns an empty array where there is no second word, which matches no branch
        // below.
        const QByteArray path = pending.split(' ').value(1);
        requests << QString::fromLatin1(path);
        // disconnectFromHost() closes only after the written bytes have gone out, so even the 1 MB
        // body arrives whole. "Connection: close" tells the client that each connection serves one
        // request.
        const auto send = [&](const QByteArray& Status, const QByteArray& Headers, const QByteArray& Body) {
            Socket->write("HTTP/1.1 " + Status + "\r\n" + Headers + "Connection: close\r\n\r\n" + Body);
            Socket->disconnectFromHost();
        };
        // The table is looked up first, so a test can also replace one of the built-in paths.
        // Among those, "/short" announces 100 bytes and sends 10, which the client can notice only
        // when the connection closes.
        if (files.contains(path))
            send("200 OK", "Content-Length: " + QByteArray::number(files[path].size()) + "\r\n", files[path]);
        else if (path == "/info")
            send("200 OK", "Content-Length: " + QByteArray::number(body.size()) + "\r\n", body);
        else if (path == "/missing")
            send("404 Not Found", "Content-Length: 0\r\n", {});
        else if (path == "/status-3")
            send("003 Stopped", "Content-Length: 0\r\n", {});
        else if (path == "/short")
            send("200 OK", "Content-Length: 100\r\n", "0123456789");
        else if (path == "/to-http")
            send("302 Found", "Location: http://127.0.0.1:" + QByteArray::number(server.serverPort()) + "/info\r\nContent-Length: 0\r\n", {});
        else if (path == "/to-https")
            send("302 Found", "Location: /info\r\nContent-Length: 0\r\n", {});
        else if (path == "/big")
            send("200 OK", "Content-Length: 1048576\r\n", QByteArray(1048576, 'x'));
        // "/stall": no answer
    }
    QHash<QTcpSocket*, QByteArray> buffers;
};

// Joins the loopback server with a TLS configuration that accepts its certificate. A test hands
// that configuration to each reader that is meant to succeed; one left without it has to refuse
// the server.
class Download : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp makes the test framework skip the test body, so a machine
        // without TLS gives this one message and not a row of timeouts.
        ASSERT_TRUE(QSslSocket::supportsSsl()) << "no TLS backend";
        ASSERT_TRUE(server.server.isListening());
        // generous: a loaded machine is slow; the stalled-server case sets its own short wait
        ApliParams()->SetParam(QStringLiteral("UpdateTimeout"), 4000);
        // This replaces the list of authorities and does not add to it: with this configuration
        // nothing but the loopback certificate is accepted.
        trusted.setCaCertificates({QSslCertificate(fixture("loopback.crt"))});
    }
    void TearDown() override { ApliParams()->SetParam(QStringLiteral("UpdateTimeout"), QVariant()); }

    // Runs one transfer to its end (five seconds at most); the number of ends reported.
    int run(TInetFileReader& Reader, const QString& Url, std::function<void()> WhileRunning = {})
    {
        // Both callbacks raise the same counter, so 1 means that exactly one of them was called,
        // and 0 that the deadline passed first. They refer to this local variable, so a reader
        // must not report an end after run() has returned.
        int ends = 0;
        Reader.URL = Url;
        Reader.OnAfterRead = [&](TInetFileReader*) { ++ends; };
        Reader.OnError = [&](TInetFileReader*) { ++ends; };
        // The callbacks are set before the start because a transfer that is refused at once, such
        // as a plain http address, may report its end early.
        Reader.Start();
        QDeadlineTimer deadline(5000);
        bool poked = false;
        while (ends == 0 && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Waits until the server has seen a request, so that WhileRunning acts on a transfer
            // that is really under way. It is called once, however many turns the loop takes.
            if (WhileRunning && !poked && server.requests.size() > 0) {
                poked = true;
                WhileRunning();
            }
        }
        return ends;
    }

    LoopbackServer server;
    QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
};

} // namespace

TEST_F(Download, AnswersOfTheServerEndWithTheirStatus)
{
    // One row per kind of end. An empty text stands for success without an error message; the
    // other texts are compared by their beginning only, since the reader may add details or advice
    // after them.
    struct Case {
        const char* path;
        int status;
        const char* text;
    } cases[] = {
        {"/info", 200, ""},
        {"/to-https", 200, ""},
        {"/missing", 404, "HTTP 404"},
        // a status below 100 is no answer of HTTP, nor the user's stop it would read as
        {"/status-3", TInetFileReader::StatusFailed, "HTTP 3 Stopped"},
        {"/short", TInetFileReader::StatusIncomplete, "Plik nie został pobrany w całości."},
        {"/stall", TInetFileReader::StatusTimedOut, "Serwer nie odpowiada"},
        {"/to-http", TInetFileReader::StatusFailed, "Serwer przekierował pobieranie na niezabezpieczony adres"},
    };
    for (const Case& c : cases) {
        TInetFileReader reader;
        // The reader takes its time limit from the UpdateTimeout parameter when it is constructed,
        // so SetUp has to set that first. A later change goes through TimeoutMs, as for the
        // stalled server below.
        EXPECT_EQ(reader.TimeoutMs, 4000) << "the setting";
        // the stalled server is given up after a fraction of a second
        if (QByteArray(c.path) == "/stall")
            reader.TimeoutMs = 300;
        reader.Ssl = trusted;
        EXPECT_EQ(run(reader, server.url(c.path)), 1) << c.path;
        EXPECT_EQ(reader.Status(), c.status) << c.path << " " << reader.ErrorText().toStdString();
        if (*c.text)
            EXPECT_TRUE(reader.ErrorText().startsWith(QString::fromUtf8(c.text))) << c.path << " " << reader.ErrorText().toStdString();
        else
            EXPECT_TRUE(reader.ErrorText().isEmpty()) << c.path;
        // Holds for "/to-https" too: its redirect leads to "/info" on the same server, so the body
        // delivered is that of the target and not of the redirect.
        if (c.status == 200)
            EXPECT_EQ(reader.Data(), server.body);
        EXPECT_FALSE(reader.Busy());
    }
}

TEST_F(Download, OnlyVerifiedHttpsIsFetched)
{
    // a plain HTTP address never connects
    QTcpServer plain;
    // This server only listens and does not accept, so a connection attempt would stay in its
    // queue, where the check below finds it.
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    TInetFileReader reader;
    reader.Ssl = trusted;
    EXPECT_EQ(run(reader, QStringLiteral("http://127.0.0.1:%1/info").arg(plain.serverPort())), 1);
    EXPECT_EQ(reader.Status(), TInetFileReader::StatusFailed);
    EXPECT_TRUE(reader.ErrorText().contains(QStringLiteral("https")));
    // One more round of events lets a connection made at the last moment reach the queue before it
    // is looked at.
    QCoreApplication::processEvents();
    EXPECT_FALSE(plain.hasPendingConnections());

    // a certificate the configuration does not trust is refused
    TInetFileReader untrusted;
    // No Ssl is assigned here, so the reader works with its own configuration, which does not know
    // the loopback certificate. The empty data shows that no part of the body was handed over.
    EXPECT_EQ(run(untrusted, server.url("/info")), 1);
    EXPECT_EQ(untrusted.Status(), TInetFileReader::StatusFailed);
    EXPECT_TRUE(untrusted.Data().isEmpty());

    // a SOCKS4 proxy cannot be spoken: the transfer does not start
    ApliParams()->SetSectionValue(QStringLiteral("ProxySettings"), QStringLiteral("HTTPType"), QStringLiteral("NoProxy"));
    // The HTTP proxy is switched off in the same section so that the SOCKS entry alone decides how
    // the transfer would connect.
    ApliParams()->SetSectionValue(QStringLiteral("ProxySettings"), QStringLiteral("SocksType"), QStringLiteral("SOCKS4"));
    TInetFileReader socks4;
    socks4.Ssl = trusted;
    EXPECT_EQ(run(socks4, server.url("/info")), 1);
    EXPECT_TRUE(socks4.ErrorText().startsWith(QStringLiteral("Połączenie przez serwer SOCKS4")));
    // The settings are held in two places, the stored section and the data in ProxyData(). Both
    // are reset, or the SOCKS4 entry would also stop the transfers of later tests.
    ApliParams()->DeleteSection(QStringLiteral("ProxySettings"));
    ProxyData() = TProxyData();
}

TEST_F(Download, StopEndsTheTransferAndASinkTakesTheBodyAsItComes)
{
    TInetFileReader reader;
    reader.Ssl = trusted;
    reader.TimeoutMs = 5000;
    // The server receives the request but does not answer, so the stop is the only thing that can
    // end this transfer early. The status must be the user's stop and not the time limit.
    EXPECT_EQ(run(reader, server.url("/stall"), [&] { reader.Stop(); }), 1);
    EXPECT_EQ(reader.Status(), TInetFileReader::StatusStopped);
    EXPECT_EQ(reader.ErrorText(), QStringLiteral("Połączenie zostało przerwane przez użytkownika."));

    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    TInetFileReader big;
    big.TimeoutMs = 4000;
    big.Ssl = trusted;
    big.Sink = &sink;
    // Keeps the total of the last progress report, which has to equal the announced Content-Length
    // of 1048576 bytes.
    qint64 lastMax = 0;
    big.OnProgress = [&](TInetFileReader*, qint64, qint64 Max) { lastMax = Max; };
    EXPECT_EQ(run(big, server.url("/big")), 1);
    EXPECT_EQ(big.Status(), 200);
    EXPECT_EQ(sink.size(), 1048576);
    EXPECT_TRUE(big.Data().isEmpty()) << "nothing kept in memory";
    EXPECT_EQ(lastMax, 1048576);
}

TEST_F(Download, TheInstallerLandsBesideWhatIsThereAndCannotBeRun)
{
    QTemporaryDir folder(TestRootDir() + QStringLiteral("/downloads-XXXXXX"));
    // The name the download would take is occupied beforehand, so the test can see that the older
    // file keeps its content.
    ASSERT_TRUE(WriteFileBytes(folder.filePath(QStringLiteral("big")), "poprzedni"));

    TDownloadTarget target;
    // The order matters: Open() has to succeed before Device() is given to the reader, and
    // Commit() comes only after the status is known to be 200. A transfer that fails or is stopped
    // ends with Discard() instead.
    ASSERT_TRUE(target.Open(server.url("/big"), folder.path())) << target.Error.toStdString();
    TInetFileReader reader;
    reader.TimeoutMs = 4000;
    reader.Ssl = trusted;
    reader.Sink = target.Device();
    EXPECT_EQ(run(reader, server.url("/big")), 1);
    ASSERT_EQ(reader.Status(), 200);
    ASSERT_TRUE(target.Commit());
    // "big" is taken, so the next free name is "big (2)". FinalPath is read after Commit().
    EXPECT_EQ(target.FinalPath, folder.filePath(QStringLiteral("big (2)")));
    EXPECT_EQ(ReadFileBytes(folder.filePath(QStringLiteral("big"))), QByteArray("poprzedni"));
    EXPECT_EQ(QFileInfo(target.FinalPath).size(), 1048576);
    EXPECT_EQ(QFile::permissions(target.FinalPath) & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ExeUser),
              QFile::Permissions());
    // The two files are the old "big" and the new "big (2)". Hidden files are listed too, so a
    // leftover with a leading dot would be counted.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";

    // a stopped transfer leaves nothing; an address that names no file is refused, nor one
    // whose name the file classes would read as a resource of the program
    TDownloadTarget stopped;
    // The target is opened and given up without any transfer, so the folder still holds the same
    // two files.
    ASSERT_TRUE(stopped.Open(server.url("/stall"), folder.path()));
    stopped.Discard();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    for (const char* url : {"https://a.example/pliki/", "https://a.example", "https://a.example/pliki/..",
                            "https://a.example/pliki/:instalator"}) {
        // The addresses end in a slash, have no path, end in ".." or name a file with a leading
        // colon, which Qt reads as a resource path. The refusal comes from the address alone,
        // since the folder is the one that worked above.
        TDownloadTarget none;
        EXPECT_FALSE(none.Open(QString::fromLatin1(url), folder.path())) << url;
        EXPECT_TRUE(none.Error.startsWith(QStringLiteral("Nie mogę utworzyć pliku"))) << url;
    }
}

// The download folder is made as a save finds its folder: another user's link in a shared
// sticky folder, on the way to it, is not followed, whether the folder behind the link is there
// or would be made. Nothing lands where the link points. The owner is real when the test may
// give a link to another user (as root), else the file layer's answer.
TEST_F(Download, TheFolderIsNeverMadeOrWrittenThroughAnotherUsersLink)
{
    QTemporaryDir dir(TestRootDir() + QStringLiteral("/downloads-XXXXXX"));
    const QString shared = dir.filePath(QStringLiteral("shared")), home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkdir(shared) && QDir().mkdir(home));
    // World-writable with the sticky bit, the mode usual for a shared temporary folder: anyone may
    // add entries, but only the owner may remove them.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString link = shared + QStringLiteral("/d");
    ASSERT_TRUE(QFile::link(home, link));
    FileLayerGuard layer;
    // Anything but the current user's id will do as the foreign owner. The file layer is told of
    // it and lchown tries to make it real; its result is ignored because an ordinary user may not
    // give files away, and then the layer's answer stands.
    layer->owners[link] = ::geteuid() + 4242;
    (void)::lchown(QFile::encodeName(link).constData(), ::geteuid() + 4242, ::getegid());

    // First the link itself is the download folder, then a folder two levels below it that would
    // still have to be made. Both must fail in the same way.
    for (const QString& folder : {link, link + QStringLiteral("/Pobrane/nowe")}) {
        SCOPED_TRACE(folder.toStdString());
        TDownloadTarget target;
        EXPECT_FALSE(target.Open(server.url("/big"), folder));
        EXPECT_EQ(target.Error, QStringLiteral("Nie mogę utworzyć pliku %1!").arg(folder + QStringLiteral("/big")));
        // Everything but "." and ".." is listed, so a folder made on the way would be found as
        // well as a file.
        EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
    // the user's own folder below the shared one is made as before
    TDownloadTarget own;
    // Two missing levels are made here directly below the shared folder. It shows that the
    // refusals above come from the link and not from the shared folder's mode.
    EXPECT_TRUE(own.Open(server.url("/big"), shared + QStringLiteral("/moje/Pobrane"))) << own.Error.toStdString();
}

namespace {

// The whole update against the loopback server: the program is 1.2.0.0, downloads go to a
// temporary folder, every dialog is answered by the script.
class UpdateFlow : public Download {
protected:
    void SetUp() override
    {
        Download::SetUp();
        // The hook fills in each update manager before it works. It reads the members when it is
        // called, not now, so a test may change folder between two updates and the next one uses
        // the new value.
        previousHook = SetUpdateManagerHook([this](TQELActualManager& M) {
            M.Ssl = trusted;
            M.DownloadFolder = folder;
            M.ProgramBuild = QStringLiteral("1.2.0.0");
            M.ProgramDate = QDateTime(QDate(2012, 12, 1), QTime(12, 0));
        });
        // Takes the place of running a dialog modally: the dialog is noted, handed to onDialog and
        // answered from the queue, so no test waits for a user. An empty queue answers Rejected.
        previousRunner = SetDialogRunner([this](QDialog& D) {
            QString text;
            if (auto* v = dynamic_cast<TForm_NewVersion*>(&D))
                text = v->l_Info->text();
            else if (auto* e = dynamic_cast<Tform_AppActualError*>(&D))
                text = e->l_info->text();
            // Noted before onDialog runs. When onDialog opens a second dialog from inside the
            // first, the list therefore has the outer one first, while the inner one takes the
            // first answer from the queue.
            dialogs << D.objectName() + QLatin1Char('|') + text;
            if (onDialog)
                onDialog(D);
            if (dialogAnswers.empty())
                return int(QDialog::Rejected);
            const int a = dialogAnswers.front();
            dialogAnswers.pop_front();
            return a;
        });
        folder = downloads.path();
    }
    void TearDown() override
    {
        // The hook and the runner refer to this fixture, so the earlier ones have to be back in
        // place before it is destroyed.
        SetUpdateManagerHook(previousHook);
        SetDialogRunner(previousRunner);
        CloseAllHTMLWindows();
        Download::TearDown();
    }

    // The text of an information file. An empty Build leaves the line out altogether. Rest follows
    // directly, so lines in it that come before a section header still belong to [param]; the test
    // of the news address relies on this for NewsURL.
    QByteArray info(const char* Build, const QByteArray& Rest = {}) const
    {
        QByteArray b = "[param]\r\nOpis=Tavo\r\nFileName=Setup.bin\r\nSize=4096\r\n";
        if (*Build)
            b += "Build=" + QByteArray(Build) + "\r\n";
        return b + Rest;
    }
    // The plain http entry weighs 5 and the https one 1, so a choice that took http into account
    // would show up in most draws. With Https false only the unusable entry is left.
    QByteArray urls(bool Https = true) const
    {
        const QByteArray port = QByteArray::number(server.server.serverPort());
        QByteArray b = "[URLs]\r\nhttp://127.0.0.1:" + port + "/Setup.bin=5\r\n";
        if (Https)
            b += "https://127.0.0.1:" + port + "/Setup.bin=1\r\n";
        return b;
    }

    // One update to its end (five seconds at most); how often it reported its end.
    int runUpdate(const char* Path, bool Silent, std::function<void(TForm_AppActualProgress*)> WhileRunning = {})
    {
        QWidget window;
        // Counts the calls of the end callback. The tests below expect 1 once the information was
        // read, even if the download then could not be made, and 0 when reading it failed or was
        // stopped.
        int ended = 0;
        EXPECT_TRUE(StartUpdate(&window, server.url(Path), Silent, [&] { ++ended; }));
        EXPECT_FALSE(window.isEnabled()) << "the window waits for the update";
        QDeadlineTimer deadline(5000);
        bool poked = false;
        while (RunningUpdate() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // The events just handled may have ended the update, so it is asked for again before
            // it is handed to WhileRunning.
            if (WhileRunning && !poked && !server.requests.isEmpty() && RunningUpdate()) {
                poked = true;
                WhileRunning(RunningUpdate());
            }
        }
        QCoreApplication::processEvents();
        // Objects released with deleteLater() are not deleted by a plain processEvents() call from
        // this level, so their deletion is sent by hand. It has to happen while the parent window
        // still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(RunningUpdate(), nullptr) << Path;
        EXPECT_TRUE(window.isEnabled()) << Path;
        return ended;
    }

    QTemporaryDir downloads{TestRootDir() + QStringLiteral("/downloads-XXXXXX")};
    QString folder;
    ScriptedUi ui;
    QStringList dialogs;
    std::deque<int> dialogAnswers;
    std::function<void(QDialog&)> onDialog;
    TUpdateManagerHook previousHook;
    TDialogRunner previousRunner;
};

} // namespace

TEST_F(UpdateFlow, ANewerVersionIsDownloadedIntoTheDownloadFolderAndNeverRun)
{
    server.body = info("1.3.0.0", urls() + "[NEWS]\r\n<p>Nowe <a href=\"cmd:Zamknij\">formularze</a></p>\r\n");
    server.files["/Setup.bin"] = QByteArray(300000, 'i');
    // Stays -1 if the dialog does not appear, which tells that case apart from a dialog whose news
    // button opened no window.
    int htmlWindows = -1;
    onDialog = [&](QDialog& D) {
        auto* v = dynamic_cast<TForm_NewVersion*>(&D);
        ASSERT_TRUE(v);
        v->b_News->click();
        htmlWindows = HTMLWindows().size();
    };
    dialogAnswers = {QDialog::Accepted};
    EXPECT_EQ(runUpdate("/info", false), 1);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].startsWith(QStringLiteral("Form_NewVersion|Jest dostępna nowsza wersja (1.3.0.0) programu.")));
    EXPECT_EQ(htmlWindows, 1) << "the news in the help window";
    // Fails only when the installer was requested more than once. That it was fetched at all is
    // shown by the file content compared below.
    EXPECT_FALSE(server.requests.contains(QStringLiteral("/Setup.bin")) && server.requests.count(QStringLiteral("/Setup.bin")) != 1);
    const QString file = folder + QStringLiteral("/Setup.bin");
    EXPECT_EQ(ReadFileBytes(file), server.files["/Setup.bin"]);
    EXPECT_EQ(QFile::permissions(file) & (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther), QFile::Permissions());
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_TRUE(ui->shown[0].text.contains(file)) << ui->shown[0].text.toStdString();

    // a news address goes to the browser, once, even unread; a second download keeps the first
    CloseAllHTMLWindows();
    // The handler of the first part is dropped, since it would press the news button. The address
    // must now be opened without that, when the dialog is only accepted.
    onDialog = {};
    dialogs.clear();
    ui->shown.clear();
    // NewsURL stands before the [URLs] header and so belongs to [param]. The scheme in capitals
    // must be accepted and passed on unchanged.
    server.body = info("1.3.0.0", "NewsURL=HTTPS://a.example/nowosci\r\n" + urls());
    dialogAnswers = {QDialog::Accepted};
    EXPECT_EQ(runUpdate("/info", true), 1) << "a newer version is offered to a silent check too";
    EXPECT_EQ(ui->opened, QStringList{QStringLiteral("HTTPS://a.example/nowosci")});
    EXPECT_EQ(ReadFileBytes(file), server.files["/Setup.bin"]);
    // The number goes in front of the extension, so the second copy keeps its type.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Setup (2).bin")));
}

TEST_F(UpdateFlow, WhatTheCheckSaysWhenNothingNewerIsOffered)
{
    struct Case {
        const char* build;
        bool silent;
        std::deque<int> answers;
        const char* message;  // "" for none
    } cases[] = {
        {"1.1.9.9", false, {}, "Nie ma nowszej wersji programu."},
        {"1.1.9.9", true, {}, ""},
        {"", false, {}, "Nie ma nowszej wersji programu."},
        {"1.2.x", false, {}, ""},
        {"1.2", false, {ID::NO}, "Nie ma nowszej wersji programu. Czy pobrać i jeszcze raz zainstalować aktualną (1.2) wersję?"},
        {"1.2.0.0", true, {}, ""},
    };
    for (const Case& c : cases) {
        server.body = info(c.build, urls());
        server.requests.clear();
        ui->shown.clear();
        ui->answers = c.answers;
        EXPECT_EQ(runUpdate("/info", c.silent), 1) << c.build;
        // The information is the only thing fetched, so neither an older nor an equal version
        // starts a download by itself.
        EXPECT_EQ(server.requests, QStringList{QStringLiteral("/info")}) << c.build;
        EXPECT_TRUE(dialogs.isEmpty()) << c.build;
        if (*c.message) {
            ASSERT_EQ(ui->shown.size(), 1u) << c.build;
            EXPECT_EQ(ui->shown[0].text, QString::fromUtf8(c.message));
        } else {
            // The streamed text is evaluated only when the check fails, and then there is a first
            // message to show.
            EXPECT_TRUE(ui->shown.empty()) << c.build << " " << ui->shown[0].text.toStdString();
        }
    }

    // a test version is offered when the production one is not newer
    server.body = info("1.2.0.0", "[param_test]\r\nFileName=Setup.bin\r\nBuild=1.4.0.0\r\n" + urls());
    server.files["/Setup.bin"] = "test";
    ui->shown.clear();
    // The first answer declines to install the equal production version again, the second accepts
    // the test version. The third message comes after the download and takes no prepared answer.
    ui->answers = {ID::NO, ID::YES};
    EXPECT_EQ(runUpdate("/info", false), 1);
    ASSERT_EQ(ui->shown.size(), 3u);
    EXPECT_TRUE(ui->shown[1].text.contains(QStringLiteral("(1.4.0.0) TESTOWA")));
    EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("/Setup.bin")), QByteArray("test"));
}

TEST_F(UpdateFlow, FailuresEndTheUpdateWithTheirMessage)
{
    // 404: the error dialog; "Powtórz" reads the information again, "Zamknij" ends
    dialogAnswers = {QDialog::Accepted, QDialog::Rejected};
    EXPECT_EQ(runUpdate("/missing", false), 0);
    // One request for the first attempt and one for the retry that the Accepted answer asked for;
    // the Rejected answer to the second dialog ends the update.
    EXPECT_EQ(server.requests.count(QStringLiteral("/missing")), 2);
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[0], QStringLiteral("form_AppActualError|Nie znalazłem w internecie informacji o aktualizacji. Spróbuj "
                                         "ponowić aktualizację za jakiś czas."));
    // a silent check shows no error
    dialogs.clear();
    EXPECT_EQ(runUpdate("/missing", true), 0);
    EXPECT_TRUE(dialogs.isEmpty());
    // any other failure quotes the reader's text
    EXPECT_EQ(runUpdate("/short", false), 0);
    // No answer is queued, so the runner rejects the dialog and the update ends without a retry.
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0], QStringLiteral("form_AppActualError|W pobieraniu  aktualizacji wystąpił błąd: \"Plik nie został "
                                         "pobrany w całości.\"!"));
    // the advice that follows a transfer's reason stands after the quote, not inside it
    EXPECT_EQ(UpdateErrorText(QStringLiteral("Host serwer.invalid not found\nSprawdź czy połączenie internetowe jest aktywne.")),
              QStringLiteral("W pobieraniu  aktualizacji wystąpił błąd: \"Host serwer.invalid not found\"!\nSprawdź czy "
                             "połączenie internetowe jest aktywne."));
    // "Przerwij": said also to a silent check
    ui->shown.clear();
    dialogs.clear();
    // The server holds back its answer, so the update is certain to be running when the button is
    // pressed.
    EXPECT_EQ(runUpdate("/stall", true, [](TForm_AppActualProgress* W) { W->Button1->click(); }), 0);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Pobieranie aktualizacji zostało przerwane na życzenie użytkownika."));
    EXPECT_TRUE(dialogs.isEmpty());

    // no https address for the file, or a folder that takes no file: told, and the update ends
    ASSERT_TRUE(WriteFileBytes(folder + QStringLiteral("/plik"), "zwykły plik"));
    // The second row uses a folder below "plik", which is an ordinary file, so the folder cannot
    // be made even by a user with full rights.
    struct Case {
        QByteArray urls;
        QString folder;
        const char* message;
    } cases[] = {
        {urls(false), folder, "Informacja o aktualizacji nie podaje bezpiecznego (https) adresu pliku \"Setup.bin\""},
        {urls(), folder + QStringLiteral("/plik/folder"), "Nie mogę utworzyć pliku"},
    };
    for (const Case& c : cases) {
        server.body = info("1.3.0.0", c.urls);
        // Changes the fixture's member, which the manager hook reads again when the next update
        // starts.
        folder = c.folder;
        ui->shown.clear();
        server.requests.clear();
        dialogAnswers = {QDialog::Accepted};
        EXPECT_EQ(runUpdate("/info", false), 1) << c.message;
        ASSERT_EQ(ui->shown.size(), 1u) << c.message;
        EXPECT_TRUE(ui->shown[0].text.startsWith(QString::fromUtf8(c.message))) << ui->shown[0].text.toStdString();
        // The installer was not requested: the update ended before its transfer, either for want
        // of an address or because the target could not be opened.
        EXPECT_EQ(server.requests, QStringList{QStringLiteral("/info")});
    }
}

TEST_F(UpdateFlow, SettingsOfTheErrorDialogOpenTheProxySetupOverIt)
{
    bool overTheErrorDialog = false;
    // The handler runs for both dialogs. Pressing Button1 in the error dialog opens the proxy
    // setup through the same runner, so the second call happens inside the first.
    onDialog = [&](QDialog& D) {
        if (auto* e = dynamic_cast<Tform_AppActualError*>(&D))
            e->Button1->click();
        else if (dynamic_cast<TFrmProxySetup*>(&D))
            overTheErrorDialog = dynamic_cast<Tform_AppActualError*>(D.parentWidget()) != nullptr;
    };
    // the proxy dialog is answered first (inside the error dialog), then "Zamknij"
    dialogAnswers = {QDialog::Rejected, QDialog::Rejected};
    EXPECT_EQ(runUpdate("/missing", false), 0);
    ASSERT_EQ(dialogs.size(), 2) << dialogs.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogs[0].startsWith(QStringLiteral("form_AppActualError|")));
    // The part after the bar is empty because the runner takes a text only from the two update
    // dialogs it knows.
    EXPECT_EQ(dialogs[1], QStringLiteral("FrmProxySetup|"));
    EXPECT_TRUE(overTheErrorDialog) << "the proxy setup belongs to the error dialog";
    EXPECT_EQ(server.requests, QStringList{QStringLiteral("/missing")}) << "closing the settings does not retry";
}

// The frame's "Aktualizuj program" and its start-up timer, which checks once its window is
// active and only where the program turned the automatic check on.
TEST_F(UpdateFlow, DocumentWindowsCheckByMenuAndOnceActiveByTheirStartUpTimer)
{
    TApliParams* params = ApliParams();
    params->SetParam(QStringLiteral("InfoactCount"), QVariant());
    // 2 lets the automatic check run, 0 puts the question first and 1 leaves the check off, as the
    // cases of the six-hour test show.
    params->SetParam(QStringLiteral("AutoUpdate"), 2);
    params->SetParam(QStringLiteral("AutoUpdateDate"), QVariant());
    server.body = info("1.1.9.9", urls());
    // Waits for a request first and then for the update to end, since RunningUpdate() is still
    // empty before the check begins. The list of requests has to be empty beforehand, or the wait
    // ends at once.
    const auto waitForTheCheck = [&] {
        QDeadlineTimer deadline(5000);
        while ((server.requests.isEmpty() || RunningUpdate()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    QString asked;
    // The frame offers its default address in Url. It is kept for the comparison below and then
    // replaced, so the check goes to the loopback server.
    const auto address = [&](TFrame_FormulWindow*, QString& Url) {
        asked = Url;
        Url = server.url("/info");
    };
    {
        TFrame_FormulWindow frame;
        frame.OnGetInfoactURL = address;
        auto* timer = frame.findChild<QTimer*>(QStringLiteral("Timer2"));
        ASSERT_TRUE(timer);
        EXPECT_FALSE(timer->isActive()) << "tests and hidden runs make no automatic check";
        frame.UpdateMenus();
        QAction* update = frame.Item(QStringLiteral("m_ActualApp"));
        ASSERT_TRUE(update && update->isEnabled());
        update->trigger();
        waitForTheCheck();
        EXPECT_EQ(asked, DefaultInfoactURL());
        EXPECT_EQ(server.requests, QStringList{QStringLiteral("/info")});
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown[0].text, QStringLiteral("Nie ma nowszej wersji programu."));
        EXPECT_EQ(params->GetParam(QStringLiteral("InfoactCount")).toInt(), 1);
        EXPECT_FALSE(params->GetParam(QStringLiteral("AutoUpdateDate")).toString().isEmpty());
    }

    SetAutomaticUpdateCheck(true);
    // Switches the automatic check off again even when a failed assertion leaves the test early.
    // It is declared before the frame and so outlives it.
    struct Off {
        ~Off() { SetAutomaticUpdateCheck(false); }
    } off;
    // The check from the menu has stored its time. Left in place, it would hold back the automatic
    // check for six hours.
    params->SetParam(QStringLiteral("AutoUpdateDate"), QVariant());
    server.requests.clear();
    ui->shown.clear();
    TFrame_FormulWindow frame;
    frame.OnGetInfoactURL = address;
    auto* timer = frame.findChild<QTimer*>(QStringLiteral("Timer2"));
    ASSERT_TRUE(timer && timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    // Shortened from a second so that each wait of 100 ms below covers several ticks. A tick that
    // finds the conditions unmet must leave the timer running.
    timer->setInterval(10);
    // a window the user does not work in waits
    PumpFor(100);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(timer->isActive());
    // nor while the welcome window of the start is still open: it came first
    QPointer<Tform_OdAutora> welcome = ShowOdAutora();
    // Marks the welcome window as still to come although it is hidden. The frame is active from
    // here on, so only this state can hold the check back.
    welcome->ShowPending = true;
    welcome->hide();
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return frame.isActiveWindow(); }));
    PumpFor(100);
    EXPECT_TRUE(server.requests.isEmpty()) << "the welcome window was still to come";
    welcome->show();
    frame.activateWindow();
    PumpFor(100);
    EXPECT_TRUE(server.requests.isEmpty()) << "the welcome window was open";
    welcome->close();
    // The pointer becomes null when the window is deleted, not when it is merely closed, so the
    // wait covers the deletion too.
    ASSERT_TRUE(PumpUntil([&] { return welcome.isNull(); }));
    // Showing and closing the welcome window may have moved the activation, so the frame is made
    // active again before the check is expected.
    frame.activateWindow();
    waitForTheCheck();
    EXPECT_TRUE(frame.isActiveWindow());
    EXPECT_EQ(server.requests, QStringList{QStringLiteral("/info")});
    EXPECT_TRUE(ui->shown.empty()) << "an automatic check of an older version says nothing";
    // The counter goes on from the 1 that the check by menu left, so both kinds of check are
    // counted.
    EXPECT_EQ(params->GetParam(QStringLiteral("InfoactCount")).toInt(), 2);
    // one check per window
    PumpFor(100);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(frame.AutoUpdatePending);
    frame.hide();
    // The parameters outlive the fixture, so they are cleared for the tests that follow.
    for (const char* name : {"InfoactCount", "AutoUpdate", "AutoUpdateDate"})
        params->SetParam(QString::fromLatin1(name), QVariant());
}

TEST_F(UpdateFlow, TheAutomaticCheckAsksOnceAndRunsAtMostEverySixHours)
{
    const QDateTime now(QDate(2012, 12, 14), QTime(10, 0));
    // With the clock held still, the distances in the table are exact and the stored date can be
    // compared with now as text.
    PinnedClock clock(now);
    // autoUpdate is the setting before the call and autoUpdateAfter the one expected after it.
    // With 2 the stored date decides: 21540 seconds ago is a minute short of six hours and starts
    // nothing, 21600 seconds ago does. A date six hours ahead or one that cannot be read does not
    // block the check.
    struct Case {
        int autoUpdate;
        std::deque<int> answers;
        QString lastDate;
        bool started;
        int autoUpdateAfter;
    } cases[] = {
        {0, {ID::CANCEL}, QString(), false, 0},
        {0, {ID::NO}, QString(), false, 1},
        {1, {}, QString(), false, 1},
        {2, {}, UpdateDateText(now.addSecs(-(6 * 3600 - 60))), false, 2},
        {2, {}, UpdateDateText(now.addSecs(-6 * 3600)), true, 2},
        {2, {}, UpdateDateText(now.addSecs(6 * 3600)), true, 2},
        // "Tak", then "Nie" to installing the same version again
        {0, {ID::YES, ID::NO}, QStringLiteral("zepsute"), true, 2},
    };
    for (const Case& c : cases) {
        // each case is a run of its own
        SetAutomaticUpdateCheck(false);
        ApliParams()->SetParam(QStringLiteral("AutoUpdate"), c.autoUpdate);
        ApliParams()->SetParam(QStringLiteral("AutoUpdateDate"), c.lastDate);
        ui->shown.clear();
        ui->answers = c.answers;
        QWidget window;
        int ended = 0;
        EXPECT_EQ(AutoCheckUpdate(&window, server.url("/info"), [&] { ++ended; }), c.started) << c.lastDate.toStdString();
        // "Tak" just given: the check shows its window while it asks
        const bool answeredYes = !c.answers.empty() && c.answers.front() == ID::YES;
        if (answeredYes)
            EXPECT_TRUE(RunningUpdate() && RunningUpdate()->isVisible());
        QDeadlineTimer deadline(5000);
        while (RunningUpdate() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ended, c.started ? 1 : 0);
        EXPECT_EQ(ApliParams()->GetParam(QStringLiteral("AutoUpdate")).toInt(), c.autoUpdateAfter);
        if (c.autoUpdate == 0 && c.autoUpdateAfter != 0) {
            // the answer is in the user's settings at once, not only when the run ends
            const auto store = ApliParams()->OpenUserStore(false, !ApliParams()->ToIniFile);
            ASSERT_TRUE(store);
            EXPECT_EQ(store->ReadString(QStringLiteral("Params"), QStringLiteral("AutoUpdate"), QString()),
                      QString::number(c.autoUpdateAfter));
        }
        // A started check stores the pinned time. One that was not started leaves the old text as
        // it was, so asking alone does not put off the next check.
        EXPECT_EQ(ApliParams()->GetParam(QStringLiteral("AutoUpdateDate")).toString(),
                  c.started ? UpdateDateText(now) : c.lastDate);
        if (answeredYes) {
            // and what came of it
            QStringList said;
            for (const auto& m : ui->shown)
                said << m.text;
            // The first message asks whether to check automatically, the second whether to install
            // the equal version again. The second appears because the user has just said yes,
            // which makes this check a visible one.
            ASSERT_EQ(ui->shown.size(), 2u) << said.join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(ui->shown.back().text.startsWith(QStringLiteral("Nie ma nowszej wersji programu"))) << ui->shown.back().text.toStdString();
        } else {
            EXPECT_EQ(ui->shown.size(), c.autoUpdate == 0 ? 1u : 0u) << "a silent check of an equal version says nothing";
        }
    }

    // The question left with Cancel is not put again by the next window of the same run; the
    // next run puts it again.
    SetAutomaticUpdateCheck(false);
    ApliParams()->SetParam(QStringLiteral("AutoUpdate"), 0);
    ApliParams()->SetParam(QStringLiteral("AutoUpdateDate"), QVariant());
    ui->shown.clear();
    // More answers are queued than should be used: of the three windows only the first may ask and
    // take one.
    ui->answers = {ID::CANCEL, ID::CANCEL, ID::CANCEL};
    for (int window = 0; window < 3; ++window) {
        QWidget w;
        EXPECT_FALSE(AutoCheckUpdate(&w, server.url("/info"), {}));
    }
    EXPECT_EQ(ui->shown.size(), 1u) << "one question per run, not one per window";
    // Switching the check off also forgets that the question was put, which is how the test begins
    // a new run within one process.
    SetAutomaticUpdateCheck(false);
    QWidget next;
    EXPECT_FALSE(AutoCheckUpdate(&next, server.url("/info"), {}));
    EXPECT_EQ(ui->shown.size(), 2u);
    // Cancel stores no decision, so the setting stays 0 and the question remains open.
    EXPECT_EQ(ApliParams()->GetParam(QStringLiteral("AutoUpdate")).toInt(), 0);
    ApliParams()->SetParam(QStringLiteral("AutoUpdate"), QVariant());
    ApliParams()->SetParam(QStringLiteral("AutoUpdateDate"), QVariant());
}

// The prefix DISABLED_ keeps the test out of normal runs; it has to be asked for with the test
// framework's option for disabled tests. It saves pictures of the three update dialogs to the
// folder in TAVO_SHOTS, or to the temporary folder when that is not set.
TEST(UpdateScreenshots, DISABLED_Dialogs)
{
    const QString dir = qEnvironmentVariable("TAVO_SHOTS", QDir::tempPath());
    TForm_NewVersion news;
    news.l_Info->setText(QStringLiteral("Jest dostępna nowsza wersja (1.3.0.0) programu. \n\nCzy pobrać i zainstalować nowszą wersję?"));
    news.show();
    Tform_AppActualError error;
    error.l_info->setText(QStringLiteral("W pobieraniu  aktualizacji wystąpił błąd: \"Serwer nie odpowiada\"!"));
    error.show();
    // Created without a parent, so nothing else owns it and it is deleted at the end of the test.
    TForm_AppActualProgress* progress = new TForm_AppActualProgress(nullptr);
    progress->Label2->setText(QStringLiteral("Program \"Tavo\" kompilacja 1.3.0.0. Wielkość pliku: 4096 kB."));
    progress->ProgressBar->setRange(0, 100);
    progress->ProgressBar->setValue(40);
    progress->show();
    // Gives the windows time to be laid out and painted before they are grabbed.
    PumpFor(150);
    EXPECT_TRUE(news.grab().save(dir + QStringLiteral("/issue-27-update-newversion.png")));
    EXPECT_TRUE(error.grab().save(dir + QStringLiteral("/issue-27-update-error.png")));
    EXPECT_TRUE(progress->grab().save(dir + QStringLiteral("/issue-27-update-progress.png")));
    delete progress;
}
