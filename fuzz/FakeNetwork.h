#pragma once

// A network of made-up replies for the transports' fuzz targets: an access manager whose
// every request is answered by a reply played from the fuzz bytes (HTTP status, error,
// headers, body in chunks, a redirect, a server that stalls), through the same signals and
// accessors a reply from the wire gives. Nothing leaves the process.

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <functional>

// What one reply does, read from the fuzz bytes.
struct TFakeReplyScript {
    int Http = 0;  // 0: no status at all (the connection failed before an answer); else 3 digits
    QNetworkReply::NetworkError Error = QNetworkReply::NoError;
    QByteArray Reason;                            // the HTTP reason phrase
    QList<QPair<QByteArray, QByteArray>> Headers;  // raw, as the server sent them
    QByteArray Body;
    int Chunk = 0;          // bytes per readyRead; 0 the whole body at once
    bool Stall = false;     // after the body the server goes quiet: only an abort ends it
    bool Redirect = false;  // announces a redirect to its Location header before the end
    bool Flood = false;     // the body repeated past what a reader takes

    // Layout: a status byte, an error byte, a flags byte (bit 0 stall, 1 redirect, 2 to 4 all
    // set a flood of FloodTo bytes, for a reader with a limit), a chunk byte, then text: the
    // first line the reason phrase, header lines up to an empty line, the rest the body.
    static TFakeReplyScript Read(const QByteArray& Bytes, qint64 FloodTo = 0)
    {
        static constexpr int kStatuses[] = {200, 200, 200, 0, 201, 204, 301, 302, 400, 404, 500, 503, 102, 999, 1, 3};
        static constexpr QNetworkReply::NetworkError kErrors[] = {
            QNetworkReply::NoError, QNetworkReply::NoError, QNetworkReply::NoError, QNetworkReply::NoError,
            QNetworkReply::RemoteHostClosedError, QNetworkReply::OperationCanceledError, QNetworkReply::TimeoutError,
            QNetworkReply::SslHandshakeFailedError, QNetworkReply::HostNotFoundError, QNetworkReply::ConnectionRefusedError,
            QNetworkReply::ProxyAuthenticationRequiredError, QNetworkReply::ProxyConnectionRefusedError,
            QNetworkReply::ContentNotFoundError, QNetworkReply::InternalServerError, QNetworkReply::UnknownContentError,
            QNetworkReply::ProtocolFailure};
        TFakeReplyScript s;
        const auto at = [&](int I) { return I < Bytes.size() ? uint8_t(Bytes[I]) : uint8_t(0); };
        s.Http = kStatuses[at(0) % 16];
        s.Error = kErrors[at(1) % 16];
        s.Stall = at(2) & 1;
        s.Redirect = at(2) & 2;
        s.Flood = FloodTo > 0 && (at(2) & 0x1C) == 0x1C;
        s.Chunk = at(3);
        const QByteArray text = Bytes.mid(4);
        const qsizetype end = text.indexOf("\n\n");
        const QList<QByteArray> head = (end < 0 ? text : text.left(end)).split('\n');
        s.Reason = head.value(0);
        for (qsizetype i = 1; i < head.size(); ++i) {
            const qsizetype colon = head[i].indexOf(':');
            if (colon > 0)
                s.Headers.append({head[i].left(colon), head[i].mid(colon + 1).trimmed()});
        }
        s.Body = end < 0 ? QByteArray() : text.mid(end + 2);
        if (s.Flood) {
            const QByteArray unit = s.Body.isEmpty() ? QByteArray("x") : s.Body;
            s.Body = unit.repeated(FloodTo / unit.size() + 1);
            s.Chunk = 0;
        }
        return s;
    }
};

class TFakeReply : public QNetworkReply {
public:
    TFakeReply(const TFakeReplyScript& Script, QNetworkAccessManager::Operation Op, const QNetworkRequest& Request,
               QObject* Parent)
        : QNetworkReply(Parent), m_script(Script)
    {
        setOperation(Op);
        setRequest(Request);
        setUrl(Request.url());
        open(QIODevice::ReadOnly);
        // what the server said arrives with its first bytes, as on the wire
        if (m_script.Http != 0) {
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, m_script.Http);
            setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromUtf8(m_script.Reason));
            for (const auto& [name, value] : m_script.Headers)
                setRawHeader(name, value);
        }
        QTimer::singleShot(0, this, [this] { step(); });
    }

    // Called once a stalled reply has given all its bytes (the user stops, a time-out fires).
    std::function<void()> OnQuiet;
    qint64 Delivered() const { return m_sent; }

    void abort() override
    {
        if (isFinished())
            return;
        end(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_buffer.size() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* Data, qint64 Max) override
    {
        const qint64 n = std::min<qint64>(Max, m_buffer.size());
        std::copy_n(m_buffer.constData(), n, Data);
        m_buffer.remove(0, n);
        return n;
    }

private:
    void step()
    {
        if (isFinished())
            return;
        if (m_sent < m_script.Body.size()) {
            const qint64 n = m_script.Flood ? 1024 * 1024 : m_script.Chunk == 0 ? m_script.Body.size() - m_sent : m_script.Chunk;
            const QByteArray chunk = m_script.Body.mid(m_sent, n);
            m_sent += chunk.size();
            m_buffer += chunk;
            emit readyRead();
            if (isFinished())
                return;
            emit downloadProgress(m_sent, header(QNetworkRequest::ContentLengthHeader).isValid()
                                              ? header(QNetworkRequest::ContentLengthHeader).toLongLong()
                                              : -1);
            if (!isFinished())
                QTimer::singleShot(0, this, [this] { step(); });
            return;
        }
        if (m_script.Redirect && !m_redirected) {
            m_redirected = true;
            emit redirected(QUrl(QString::fromUtf8(rawHeader("Location"))));
            if (!isFinished())
                QTimer::singleShot(0, this, [this] { step(); });
            return;
        }
        if (m_script.Stall) {
            if (OnQuiet)
                OnQuiet();
            return;
        }
        end(m_script.Error, m_script.Error == QNetworkReply::NoError ? QString() : QStringLiteral("Fake network error"));
    }

    void end(QNetworkReply::NetworkError Error, const QString& Text)
    {
        if (Error != QNetworkReply::NoError) {
            setError(Error, Text);
            emit errorOccurred(Error);
        }
        setFinished(true);
        emit finished();
    }

    TFakeReplyScript m_script;
    QByteArray m_buffer;
    qint64 m_sent = 0;
    bool m_redirected = false;
};

// Answers every request with a reply of Script (the replies are its children).
class TFakeAccessManager : public QNetworkAccessManager {
public:
    explicit TFakeAccessManager(QObject* Parent = nullptr) : QNetworkAccessManager(Parent) {}
    TFakeReplyScript Script;
    TFakeReply* Last = nullptr;
    std::function<void()> OnQuiet;

protected:
    QNetworkReply* createRequest(Operation Op, const QNetworkRequest& Request, QIODevice*) override
    {
        Last = new TFakeReply(Script, Op, Request, this);
        Last->OnQuiet = OnQuiet;
        return Last;
    }
};

// The event loop the transports wait in (no window needed).
inline QCoreApplication& FakeNetworkApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}
