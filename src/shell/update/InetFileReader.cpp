#include "shell/update/InetFileReader.h"

#include "shell/update/ProxySettings.h"

#include "base/ApliParams.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

const QString kCheckConnection = QStringLiteral("\nSprawdź czy połączenie internetowe jest aktywne.");

bool isHttps(const QUrl& Url)
{
    return Url.isValid() && Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !Url.host().isEmpty();
}

} // namespace

TInetFileReader::TInetFileReader(QObject* Parent) : QObject(Parent), m_manager(new QNetworkAccessManager(this))
{
    // the setting "UpdateTimeout" (milliseconds) replaces the default wait for a stalled server
    if (TApliParams* params = ApliParams()) {
        bool ok = false;
        const int timeout = params->GetParam(QStringLiteral("UpdateTimeout")).toString().toInt(&ok);
        if (ok && timeout > 0)
            TimeoutMs = timeout;
    }
    connect(m_manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            [](const QNetworkProxy& Proxy, QAuthenticator* Auth) { AnswerProxyAuthentication(ProxyData(), Proxy, Auth); });
}

TInetFileReader::~TInetFileReader()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void TInetFileReader::fail(int Status, const QString& Text)
{
    m_status = Status;
    m_error = Text;
    // reported from the event loop, as every other end of a transfer
    QTimer::singleShot(0, this, [this] {
        if (OnError)
            OnError(this);
    });
}

void TInetFileReader::Start()
{
    if (m_reply)
        return;
    m_data.clear();
    m_received = 0;
    m_announced = -1;
    m_status = 0;
    m_error.clear();
    m_stopped = false;
    m_writeFailed = false;

    const QUrl url(URL.trimmed(), QUrl::StrictMode);
    if (!isHttps(url))
        return fail(StatusFailed, QStringLiteral("Adres %1 nie jest adresem bezpiecznego połączenia (https). Aktualizacja jest "
                                                 "pobierana tylko przez połączenie szyfrowane.")
                                      .arg(URL));
    // the settings may have been changed by another instance of the program
    LoadProxySettings();
    QString proxyError;
    const QNetworkProxy proxy = NetworkProxy(ProxyData(), proxyError);
    if (!proxyError.isEmpty())
        return fail(StatusFailed, proxyError);
    m_manager->setProxy(proxy);

    QNetworkRequest request(url);
    request.setSslConfiguration(Ssl);
    request.setTransferTimeout(TimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    m_reply = m_manager->get(request);
    QNetworkReply* reply = m_reply;
    // streamed into a file, the body waits in the socket rather than in memory while the
    // GUI thread is busy
    if (Sink)
        reply->setReadBufferSize(1024 * 1024);
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& Target) {
        // a redirect may only lead to another verified HTTPS address
        if (isHttps(Target)) {
            emit reply->redirectAllowed();
            return;
        }
        m_status = StatusFailed;
        m_error = QStringLiteral("Serwer przekierował pobieranie na niezabezpieczony adres %1.").arg(Target.toString());
        reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        const QByteArray chunk = reply->readAll();
        m_received += chunk.size();
        if (Sink) {
            if (!m_writeFailed && Sink->write(chunk) != chunk.size())
                m_writeFailed = true;
        } else {
            m_data += chunk;
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 Bytes, qint64 Total) {
        m_announced = Total;
        if (OnProgress)
            OnProgress(this, Bytes, Total);
    });
    connect(reply, &QNetworkReply::finished, this, [this] { finished(); });
}

void TInetFileReader::Stop()
{
    if (!m_reply)
        return;
    m_stopped = true;
    m_reply->abort();
}

void TInetFileReader::finished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    m_reply.clear();
    reply->deleteLater();
    if (reply->bytesAvailable() > 0) {
        const QByteArray rest = reply->readAll();
        m_received += rest.size();
        if (Sink)
            m_writeFailed = m_writeFailed || Sink->write(rest) != rest.size();
        else
            m_data += rest;
    }
    const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).isValid()
                                 ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                                 : -1;

    if (m_stopped) {
        m_status = StatusStopped;
        m_error = QStringLiteral("Połączenie zostało przerwane przez użytkownika.");
    } else if (m_status == StatusFailed && !m_error.isEmpty()) {
        // refused redirect: its text stands
    } else if (error == QNetworkReply::NoError && http == 200) {
        m_status = StatusOK;
        if (announced >= 0 && m_received < announced) {
            m_status = StatusIncomplete;
            m_error = QStringLiteral("Plik nie został pobrany w całości.");
        } else if (m_writeFailed) {
            m_status = StatusFailed;
            m_error = QStringLiteral("Nie udało się zapisać pobieranego pliku.");
        }
    } else if (http != 0 && http != 200) {
        m_status = http;
        m_error = QStringLiteral("HTTP %1 %2").arg(http).arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else {
        switch (error) {
        case QNetworkReply::HostNotFoundError:
            m_status = StatusHostNotFound;
            m_error = reply->errorString() + kCheckConnection;
            break;
        case QNetworkReply::ConnectionRefusedError:
            m_status = StatusRefused;
            m_error = reply->errorString();
            break;
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
            m_status = StatusTimedOut;
            m_error = QStringLiteral("Serwer nie odpowiada - przekroczono czas oczekiwania.");
            break;
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
            m_status = ProxyData().SocksType == 3 ? StatusSocksRefused : StatusFailed;
            m_error = reply->errorString();
            break;
        case QNetworkReply::SslHandshakeFailedError:
            m_status = StatusFailed;
            m_error = QStringLiteral("Nie udało się zweryfikować bezpiecznego połączenia z serwerem: %1").arg(reply->errorString());
            break;
        default:
            m_status = StatusFailed;
            m_error = reply->errorString();
            break;
        }
        // a body cut short by the server
        if (error == QNetworkReply::RemoteHostClosedError && http == 200) {
            m_status = StatusIncomplete;
            m_error = QStringLiteral("Plik nie został pobrany w całości.");
        }
    }
    if (m_status == StatusOK) {
        if (OnAfterRead)
            OnAfterRead(this);
    } else if (OnError) {
        OnError(this);
    }
}
