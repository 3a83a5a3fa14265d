#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>

#include <functional>

class QIODevice;
class QNetworkAccessManager;
#include <QNetworkReply>

// One transfer of the program update: GET of URL over verified HTTPS, asynchronous on the
// GUI thread, into memory or, with Sink, into a device as the bytes arrive. The status says
// how it ended (the codes below or the server's HTTP code); OnAfterRead fires for a complete
// transfer (200), OnError for any other end.
class TInetFileReader : public QObject {
public:
    enum : int {
        StatusOK = 200,
        StatusFailed = 1,      // any other failure
        StatusIncomplete = 2,  // fewer bytes than announced
        StatusStopped = 3,     // "Przerwij"
        StatusHostNotFound = 11001,
        StatusRefused = 10061,
        StatusTimedOut = 10060,
        StatusSocksRefused = 90001,
    };

    explicit TInetFileReader(QObject* Parent = nullptr);
    ~TInetFileReader() override;

    QString URL;
    // Milliseconds without data after which a stalled server ends the transfer.
    int TimeoutMs = 30000;
    // The TLS configuration (certificates are verified; tests trust their own CA here).
    QSslConfiguration Ssl = QSslConfiguration::defaultConfiguration();
    // Where the body goes as it arrives; nullptr keeps it in Data().
    QIODevice* Sink = nullptr;
    std::function<void(TInetFileReader*)> OnAfterRead;
    std::function<void(TInetFileReader*)> OnError;
    std::function<void(TInetFileReader*, qint64 Bytes, qint64 Max)> OnProgress;

    void Start();
    void Stop();
    bool Busy() const { return m_reply != nullptr; }
    int Status() const { return m_status; }
    QString ErrorText() const { return m_error; }
    const QByteArray& Data() const { return m_data; }
    qint64 Received() const { return m_received; }

private:
    void fail(int Status, const QString& Text);
    void finished();
    QNetworkAccessManager* m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_data;
    qint64 m_received = 0;
    qint64 m_announced = -1;
    int m_status = 0;
    QString m_error;
    bool m_stopped = false;
    bool m_writeFailed = false;
};
