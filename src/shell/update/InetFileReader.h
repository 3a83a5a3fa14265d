#pragma once

#include "base/network/SslChoice.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QIODevice;
struct TProxyData;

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
    TSslChoice Ssl;
    // Where the body goes as it arrives; nullptr keeps it in Data().
    QIODevice* Sink = nullptr;
    std::function<void(TInetFileReader*)> OnAfterRead;
    std::function<void(TInetFileReader*)> OnError;
    std::function<void(TInetFileReader*, qint64 Bytes, qint64 Max)> OnProgress;

    void Start();
    void Stop();
    // The access manager (a QNetworkAccessManager) the transfers go through instead of the one
    // the first transfer makes; whoever gives it keeps it (fuzzing gives one that makes up the
    // replies).
    void SetAccessManager(QObject* Manager) { m_manager = Manager; }
    bool Busy() const { return m_reply != nullptr; }
    int Status() const { return m_status; }
    QString ErrorText() const { return m_error; }
    const QByteArray& Data() const { return m_data; }
    qint64 Received() const { return m_received; }

private:
    friend struct TInetTransfer;  // the network side of a transfer
    void fail(int Status, const QString& Text);
    QObject* m_manager = nullptr;  // the access manager, a child made by the first transfer
    QPointer<QObject> m_reply;     // the running transfer's reply
    QByteArray m_data;
    qint64 m_received = 0;
    qint64 m_announced = -1;
    int m_status = 0;
    QString m_error;
    bool m_stopped = false;
    bool m_writeFailed = false;
};

// The network part of a transfer (QtNetwork, loaded with the program's network part at the
// first transfer): starts Reader's GET through the proxy of Proxy (the program-wide record,
// also asked when the proxy wants a password). Empty when started, else the Polish reason.
QString StartInetTransfer(TInetFileReader& Reader, const TProxyData& Proxy);
