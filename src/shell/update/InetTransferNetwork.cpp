// The update's transfers over QtNetwork: the network part of the program, apart from the
// window part (see StartInetTransfer in InetFileReader.h).

#include "shell/update/InetFileReader.h"

#include "shell/update/ProxySettings.h"

#include <QAuthenticator>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

namespace {

// Begins with a line break so that the advice stands on its own line after the transfer's reason.
const QString kCheckConnection = QStringLiteral("\nSprawdź czy połączenie internetowe jest aktywne.");

bool isHttps(const QUrl& Url)
{
    return Url.isValid() && Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !Url.host().isEmpty();
}

} // namespace

// The transfer's network side, a friend of the reader: it keeps the transfer's state in the
// reader's own members.
struct TInetTransfer {
    static QString Start(TInetFileReader& Reader, const TProxyData& Proxy);
    static void Finished(TInetFileReader& Reader, const TProxyData& Proxy);
};

// The end of every started transfer, whether complete, failed or aborted. It detaches the reply,
// takes the remaining bytes, settles one status and then calls at most one of the two callbacks.
// The order of the tests matters, since an abort looks the same to Qt whoever caused it.
void TInetTransfer::Finished(TInetFileReader& Reader, const TProxyData& Proxy)
{
    auto* reply = static_cast<QNetworkReply*>(Reader.m_reply.data());
    if (!reply)
        return;
    // Cleared before the callbacks, so Busy() is already false there and a callback may call
    // Start() again. The reply is deleted later because its own signal is still being delivered.
    Reader.m_reply.clear();
    reply->deleteLater();
    // Bytes still held by the reply belong to the body and must be counted before the length is
    // compared below. After an earlier write failure the || skips the write, so nothing is
    // appended behind a gap.
    if (reply->bytesAvailable() > 0) {
        const QByteArray rest = reply->readAll();
        Reader.m_received += rest.size();
        if (Reader.Sink)
            Reader.m_writeFailed = Reader.m_writeFailed || Reader.Sink->write(rest) != rest.size();
        else
            Reader.m_data += rest;
    }
    const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    // -1 stands for a reply without a length, whose completeness cannot be checked by counting.
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).isValid()
                                 ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                                 : -1;

    // Tested first: a stop by the user ends in OperationCanceledError, which the switch below
    // would report as a timeout.
    if (Reader.m_stopped) {
        Reader.m_status = TInetFileReader::StatusStopped;
        Reader.m_error = QStringLiteral("Połączenie zostało przerwane przez użytkownika.");
    } else if (Reader.m_status == TInetFileReader::StatusFailed && !Reader.m_error.isEmpty()) {
        // refused redirect: its text stands
    } else if (error == QNetworkReply::NoError && http == 200) {
        Reader.m_status = TInetFileReader::StatusOK;
        // With 1000 bytes announced and 900 received the file is incomplete even though Qt
        // reported no error. A short body takes precedence over a failed write.
        if (announced >= 0 && Reader.m_received < announced) {
            Reader.m_status = TInetFileReader::StatusIncomplete;
            Reader.m_error = QStringLiteral("Plik nie został pobrany w całości.");
        } else if (Reader.m_writeFailed) {
            Reader.m_status = TInetFileReader::StatusFailed;
            Reader.m_error = QStringLiteral("Nie udało się zapisać pobieranego pliku.");
        }
    } else if (http != 0 && http != 200) {
        // a status below 100 is none of HTTP's, and would read as one of the reader's own codes
        Reader.m_status = http >= 100 ? http : TInetFileReader::StatusFailed;
        Reader.m_error = QStringLiteral("HTTP %1 %2").arg(http).arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else {
        // Reached when no HTTP status came at all, or when a 200 reply broke off with an error.
        switch (error) {
        case QNetworkReply::HostNotFoundError:
            Reader.m_status = TInetFileReader::StatusHostNotFound;
            Reader.m_error = reply->errorString() + kCheckConnection;
            break;
        case QNetworkReply::ConnectionRefusedError:
            Reader.m_status = TInetFileReader::StatusRefused;
            Reader.m_error = reply->errorString();
            break;
        // A transfer that exceeds the timeout set in Start() is cancelled by Qt, so both codes
        // mean a silent server here. Cancels by the user or for a redirect were sorted out above.
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
            Reader.m_status = TInetFileReader::StatusTimedOut;
            Reader.m_error = QStringLiteral("Serwer nie odpowiada - przekroczono czas oczekiwania.");
            break;
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
            // Type 3 is SOCKS5 in the settings dialog; only its refusals get a status of their
            // own.
            Reader.m_status = Proxy.SocksType == 3 ? TInetFileReader::StatusSocksRefused : TInetFileReader::StatusFailed;
            Reader.m_error = reply->errorString();
            break;
        case QNetworkReply::SslHandshakeFailedError:
            Reader.m_status = TInetFileReader::StatusFailed;
            Reader.m_error = QStringLiteral("Nie udało się zweryfikować bezpiecznego połączenia z serwerem: %1").arg(reply->errorString());
            break;
        default:
            Reader.m_status = TInetFileReader::StatusFailed;
            Reader.m_error = reply->errorString();
            break;
        }
        // a body cut short by the server
        if (error == QNetworkReply::RemoteHostClosedError && http == 200) {
            // Replaces the general failure that the default case has just set.
            Reader.m_status = TInetFileReader::StatusIncomplete;
            Reader.m_error = QStringLiteral("Plik nie został pobrany w całości.");
        }
    }
    // The callback comes last, when status, text and data are final, because it may start the
    // reader again and reset them.
    if (Reader.m_status == TInetFileReader::StatusOK) {
        if (Reader.OnAfterRead)
            Reader.OnAfterRead(&Reader);
    } else if (Reader.OnError) {
        Reader.OnError(&Reader);
    }
}

// Returns a reason only when the proxy settings cannot be used, before any request exists; later
// failures arrive through Finished(). The handlers keep Proxy by reference, so it must outlive the
// transfer and the manager: pass the program-wide record, never a local copy.
QString TInetTransfer::Start(TInetFileReader& Reader, const TProxyData& Proxy)
{
    QString proxyError;
    const QNetworkProxy proxy = NetworkProxy(Proxy, proxyError);
    if (!proxyError.isEmpty())
        return proxyError;
    // Made once and reused by later transfers, so the password handler is connected only once. It
    // is a child of the reader and goes with it, whereas a manager given through SetAccessManager
    // gets no such handler here and stays with its owner.
    if (!Reader.m_manager) {
        auto* manager = new QNetworkAccessManager(&Reader);
        QObject::connect(manager, &QNetworkAccessManager::proxyAuthenticationRequired, &Reader,
                         [&Proxy](const QNetworkProxy& Asking, QAuthenticator* Auth) {
                             AnswerProxyAuthentication(Proxy, Asking, Auth);
                         });
        Reader.m_manager = manager;
    }
    auto* manager = static_cast<QNetworkAccessManager*>(Reader.m_manager);
    // Set for each transfer, as the settings may have changed since the manager was made.
    manager->setProxy(proxy);

    QNetworkRequest request(QUrl(Reader.URL.trimmed(), QUrl::StrictMode));
    request.setSslConfiguration(Reader.Ssl.Get() ? *Reader.Ssl.Get() : QSslConfiguration::defaultConfiguration());
    request.setTransferTimeout(Reader.TimeoutMs);
    // Under this policy Qt announces a redirect and follows it only after redirectAllowed, which
    // lets the handler below judge the target first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = manager->get(request);
    Reader.m_reply = reply;
    // streamed into a file, the body waits in the socket rather than in memory while the
    // GUI thread is busy
    if (Reader.Sink)
        reply->setReadBufferSize(1024 * 1024);
    QObject::connect(reply, &QNetworkReply::redirected, &Reader, [&Reader, reply](const QUrl& Target) {
        // a redirect may only lead to another verified HTTPS address
        if (isHttps(Target)) {
            emit reply->redirectAllowed();
            return;
        }
        // Status and text are set before the abort, because Finished() keeps a failure that
        // already has a text instead of reporting the cancelled request as a timeout.
        Reader.m_status = TInetFileReader::StatusFailed;
        Reader.m_error = QStringLiteral("Serwer przekierował pobieranie na niezabezpieczony adres %1.").arg(Target.toString());
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &Reader, [&Reader, reply] {
        // Read even after a failed write: with the limited buffer left full, the reply would stop
        // taking data and the transfer could not run to its end.
        const QByteArray chunk = reply->readAll();
        Reader.m_received += chunk.size();
        if (Reader.Sink) {
            if (!Reader.m_writeFailed && Reader.Sink->write(chunk) != chunk.size())
                Reader.m_writeFailed = true;
        } else {
            Reader.m_data += chunk;
        }
    });
    // Total is -1 when the length is unknown, and OnProgress receives it unchanged.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &Reader, [&Reader](qint64 Bytes, qint64 Total) {
        Reader.m_announced = Total;
        if (Reader.OnProgress)
            Reader.OnProgress(&Reader, Bytes, Total);
    });
    // With the reader as context, Qt drops this connection when the reader is destroyed.
    QObject::connect(reply, &QNetworkReply::finished, &Reader, [&Reader, &Proxy] { Finished(Reader, Proxy); });
    return QString();
}

// The way in for the window part, which knows TInetTransfer only as a name declared a friend.
QString StartInetTransfer(TInetFileReader& Reader, const TProxyData& Proxy)
{
    return TInetTransfer::Start(Reader, Proxy);
}
