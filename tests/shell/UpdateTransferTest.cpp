// Transfers of the program update against a loopback HTTPS server started by the test; its
// certificate (tests/fixtures/update) is trusted only through the configuration given here.

#include "TestSupport.h"

#include "base/ApliParams.h"
#include "shell/update/DownloadTarget.h"
#include "shell/update/InetFileReader.h"
#include "shell/update/ProxySettings.h"

#include <QBuffer>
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

#include <gtest/gtest.h>

namespace {

QByteArray fixture(const char* Name)
{
    QFile f(QStringLiteral(TAVO_FIXTURES_DIR "/update/") + QLatin1String(Name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers by path: /info (200), /missing (404), /short (cut before the announced length),
// /stall (never answers), /to-http and /to-https (redirects), /big (1 MB).
class LoopbackServer {
public:
    LoopbackServer()
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(fixture("loopback.crt")));
        conf.setPrivateKey(QSslKey(fixture("loopback.key"), QSsl::Rsa));
        server.setSslConfiguration(conf);
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
        server.listen(QHostAddress::LocalHost);
    }
    QString url(const char* Path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(server.serverPort()).arg(QLatin1String(Path)); }

    QSslServer server;
    QByteArray body = "[param]\r\nBuild=1.2.0.0\r\n";
    QStringList requests;

private:
    void answer(QTcpSocket* Socket)
    {
        QByteArray& pending = buffers[Socket];
        pending += Socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        const QByteArray path = pending.split(' ').value(1);
        requests << QString::fromLatin1(path);
        const auto send = [&](const QByteArray& Status, const QByteArray& Headers, const QByteArray& Body) {
            Socket->write("HTTP/1.1 " + Status + "\r\n" + Headers + "Connection: close\r\n\r\n" + Body);
            Socket->disconnectFromHost();
        };
        if (path == "/info")
            send("200 OK", "Content-Length: " + QByteArray::number(body.size()) + "\r\n", body);
        else if (path == "/missing")
            send("404 Not Found", "Content-Length: 0\r\n", {});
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

class Download : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QSslSocket::supportsSsl()) << "no TLS backend";
        ASSERT_TRUE(server.server.isListening());
        ApliParams()->SetParam(QStringLiteral("UpdateTimeout"), 300);
        trusted.setCaCertificates({QSslCertificate(fixture("loopback.crt"))});
    }
    void TearDown() override { ApliParams()->SetParam(QStringLiteral("UpdateTimeout"), QVariant()); }

    // Runs one transfer to its end (five seconds at most); the number of ends reported.
    int run(TInetFileReader& Reader, const QString& Url, std::function<void()> WhileRunning = {})
    {
        int ends = 0;
        Reader.URL = Url;
        Reader.OnAfterRead = [&](TInetFileReader*) { ++ends; };
        Reader.OnError = [&](TInetFileReader*) { ++ends; };
        Reader.Start();
        QDeadlineTimer deadline(5000);
        bool poked = false;
        while (ends == 0 && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
    struct Case {
        const char* path;
        int status;
        const char* text;
    } cases[] = {
        {"/info", 200, ""},
        {"/to-https", 200, ""},
        {"/missing", 404, "HTTP 404"},
        {"/short", TInetFileReader::StatusIncomplete, "Plik nie został pobrany w całości."},
        {"/stall", TInetFileReader::StatusTimedOut, "Serwer nie odpowiada"},
        {"/to-http", TInetFileReader::StatusFailed, "Serwer przekierował pobieranie na niezabezpieczony adres"},
    };
    for (const Case& c : cases) {
        TInetFileReader reader;
        EXPECT_EQ(reader.TimeoutMs, 300) << "the setting";
        // only the stalled server waits for the short timeout: a loaded machine is slow
        if (QByteArray(c.path) != "/stall")
            reader.TimeoutMs = 4000;
        reader.Ssl = trusted;
        EXPECT_EQ(run(reader, server.url(c.path)), 1) << c.path;
        EXPECT_EQ(reader.Status(), c.status) << c.path << " " << reader.ErrorText().toStdString();
        if (*c.text)
            EXPECT_TRUE(reader.ErrorText().startsWith(QString::fromUtf8(c.text))) << c.path << " " << reader.ErrorText().toStdString();
        else
            EXPECT_TRUE(reader.ErrorText().isEmpty()) << c.path;
        if (c.status == 200)
            EXPECT_EQ(reader.Data(), server.body);
        EXPECT_FALSE(reader.Busy());
    }
}

TEST_F(Download, OnlyVerifiedHttpsIsFetched)
{
    // a plain HTTP address never connects
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    TInetFileReader reader;
    reader.Ssl = trusted;
    EXPECT_EQ(run(reader, QStringLiteral("http://127.0.0.1:%1/info").arg(plain.serverPort())), 1);
    EXPECT_EQ(reader.Status(), TInetFileReader::StatusFailed);
    EXPECT_TRUE(reader.ErrorText().contains(QStringLiteral("https")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(plain.hasPendingConnections());

    // a certificate the configuration does not trust is refused
    TInetFileReader untrusted;
    EXPECT_EQ(run(untrusted, server.url("/info")), 1);
    EXPECT_EQ(untrusted.Status(), TInetFileReader::StatusFailed);
    EXPECT_TRUE(untrusted.Data().isEmpty());

    // a SOCKS4 proxy cannot be spoken: the transfer does not start
    ApliParams()->SetSectionValue(QStringLiteral("ProxySettings"), QStringLiteral("HTTPType"), QStringLiteral("NoProxy"));
    ApliParams()->SetSectionValue(QStringLiteral("ProxySettings"), QStringLiteral("SocksType"), QStringLiteral("SOCKS4"));
    TInetFileReader socks4;
    socks4.Ssl = trusted;
    EXPECT_EQ(run(socks4, server.url("/info")), 1);
    EXPECT_TRUE(socks4.ErrorText().startsWith(QStringLiteral("Połączenie przez serwer SOCKS4")));
    ApliParams()->DeleteSection(QStringLiteral("ProxySettings"));
    ProxyData() = TProxyData();
}

TEST_F(Download, StopEndsTheTransferAndASinkTakesTheBodyAsItComes)
{
    TInetFileReader reader;
    reader.Ssl = trusted;
    reader.TimeoutMs = 5000;
    EXPECT_EQ(run(reader, server.url("/stall"), [&] { reader.Stop(); }), 1);
    EXPECT_EQ(reader.Status(), TInetFileReader::StatusStopped);
    EXPECT_EQ(reader.ErrorText(), QStringLiteral("Połączenie zostało przerwane przez użytkownika."));

    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    TInetFileReader big;
    big.TimeoutMs = 4000;
    big.Ssl = trusted;
    big.Sink = &sink;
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
    ASSERT_TRUE(WriteFileBytes(folder.filePath(QStringLiteral("big")), "poprzedni"));

    TDownloadTarget target;
    ASSERT_TRUE(target.Open(server.url("/big"), folder.path())) << target.Error.toStdString();
    TInetFileReader reader;
    reader.TimeoutMs = 4000;
    reader.Ssl = trusted;
    reader.Sink = target.Device();
    EXPECT_EQ(run(reader, server.url("/big")), 1);
    ASSERT_EQ(reader.Status(), 200);
    ASSERT_TRUE(target.Commit());
    EXPECT_EQ(target.FinalPath, folder.filePath(QStringLiteral("big (2)")));
    EXPECT_EQ(ReadFileBytes(folder.filePath(QStringLiteral("big"))), QByteArray("poprzedni"));
    EXPECT_EQ(QFileInfo(target.FinalPath).size(), 1048576);
    EXPECT_EQ(QFile::permissions(target.FinalPath) & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ExeUser),
              QFile::Permissions());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";

    // a stopped transfer leaves nothing; an address that names no file is refused
    TDownloadTarget stopped;
    ASSERT_TRUE(stopped.Open(server.url("/stall"), folder.path()));
    stopped.Discard();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    for (const char* url : {"https://a.example/pliki/", "https://a.example", "https://a.example/pliki/.."}) {
        TDownloadTarget none;
        EXPECT_FALSE(none.Open(QString::fromLatin1(url), folder.path())) << url;
        EXPECT_TRUE(none.Error.startsWith(QStringLiteral("Nie mogę utworzyć pliku"))) << url;
    }
}
