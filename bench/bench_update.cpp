// The update download: 50 MB from a loopback HTTPS server streamed into a sink as the
// installer goes into its file (MB/s), and the memory the transfer takes at its peak, which
// must stay near the buffers, not the file size. Linked into bench_pages, whose main() makes
// the application.

#include "shell/update/InetFileReader.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

namespace {

constexpr qint64 kFileSize = 50 * 1024 * 1024;
constexpr qint64 kChunk = 256 * 1024;

QByteArray fixture(const char* Name)
{
    QFile f(QStringLiteral(TAVO_FIXTURES_DIR "/update/") + QLatin1String(Name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers every request with kFileSize bytes, written as the socket drains: the server holds
// a chunk or two, never the body.
class PacedServer {
public:
    PacedServer() : m_chunk(kChunk, 'x')
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(fixture("loopback.crt")));
        conf.setPrivateKey(QSslKey(fixture("loopback.key"), QSsl::Rsa));
        server.setSslConfiguration(conf);
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [this] {
            while (auto* socket = static_cast<QSslSocket*>(server.nextPendingConnection())) {
                QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket] { request(socket); });
                QObject::connect(socket, &QIODevice::bytesWritten, socket, [this, socket] { pump(socket); });
                QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, [this, socket] { pump(socket); });
                QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QObject::destroyed, &server, [this, socket] { m_left.remove(socket); });
            }
        });
        server.listen(QHostAddress::LocalHost);
    }
    QString url() const { return QStringLiteral("https://127.0.0.1:%1/Setup.bin").arg(server.serverPort()); }
    QSslServer server;

private:
    void request(QSslSocket* Socket)
    {
        if (m_left.contains(Socket) || !Socket->readAll().contains("\r\n\r\n"))
            return;
        Socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kFileSize) + "\r\nConnection: close\r\n\r\n");
        m_left[Socket] = kFileSize;
        pump(Socket);
    }
    void pump(QSslSocket* Socket)
    {
        auto it = m_left.find(Socket);
        if (it == m_left.end() || *it == 0)
            return;
        while (*it > 0 && Socket->bytesToWrite() + Socket->encryptedBytesToWrite() < 2 * kChunk) {
            const qint64 n = std::min(kChunk, *it);
            Socket->write(m_chunk.constData(), n);
            *it -= n;
        }
        if (*it == 0)
            Socket->disconnectFromHost();  // after what is still queued
    }
    QByteArray m_chunk;
    QHash<QSslSocket*, qint64> m_left;
};

// Counts what it is given and keeps nothing: the target file's place.
class CountingSink : public QIODevice {
public:
    CountingSink() { open(QIODevice::WriteOnly); }
    qint64 Count = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 Size) override
    {
        Count += Size;
        return Size;
    }
};

// Resident and peak resident memory of the process (kB); writing 5 to clear_refs starts a
// new peak.
long statusKb(const char* Key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(Key))
            return line.mid(qstrlen(Key)).trimmed().split(' ').value(0).toLong();
    return -1;
}

void restartPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void BM_UpdateDownload50MB(benchmark::State& State)
{
    PacedServer server;
    if (!server.server.isListening() || !QSslSocket::supportsSsl()) {
        State.SkipWithError("no loopback TLS server");
        return;
    }
    QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
    trusted.setCaCertificates({QSslCertificate(fixture("loopback.crt"))});
    long peakKb = 0;
    for (auto _ : State) {
        State.PauseTiming();
        restartPeak();
        const long before = statusKb("VmRSS:");
        CountingSink sink;
        TInetFileReader reader;
        reader.URL = server.url();
        reader.Ssl = trusted;
        reader.Sink = &sink;
        QEventLoop loop;
        reader.OnAfterRead = [&](TInetFileReader*) { loop.quit(); };
        reader.OnError = [&](TInetFileReader*) { loop.quit(); };
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        State.ResumeTiming();
        reader.Start();
        loop.exec();
        State.PauseTiming();
        peakKb = std::max(peakKb, statusKb("VmHWM:") - before);
        if (reader.Status() != TInetFileReader::StatusOK || sink.Count != kFileSize) {
            State.SkipWithError(qPrintable(QStringLiteral("status %1, %2 bytes: %3")
                                               .arg(reader.Status())
                                               .arg(sink.Count)
                                               .arg(reader.ErrorText())));
            return;
        }
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * kFileSize);
    State.counters["peak_MB"] = double(peakKb) / 1024.0;
}
BENCHMARK(BM_UpdateDownload50MB)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
