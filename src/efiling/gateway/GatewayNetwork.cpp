// The gateway's requests over QtNetwork: the network part of the program, apart from the
// window part (see GatewayPost in EDeklaracje.h).

#include "efiling/gateway/EDeklaracje.h"

#include "base/EndSentence.h"
#include "efiling/core/GatewayMessages.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

QString GatewayCannotConnect()
{
    if (!QSslSocket::supportsSsl())
        return QStringLiteral("Brak obsługi połączeń szyfrowanych (biblioteki TLS) w systemie.\nBez niej nie można połączyć "
                              "się z systemem e-Deklaracje; proszę doinstalować bibliotekę OpenSSL z pakietów systemu.");
    return QString();
}

// Turns Qt's asynchronous exchange into a blocking call: it posts the envelope, waits in a local
// event loop until the reply finishes or is aborted, then sorts the outcome into Ok, Http, Reason
// and Body. Manager has to be null or point to a QNetworkAccessManager; the one made on the first
// call stays in the caller's pointer and serves later calls.
TGatewayPost GatewayPost(QObject*& Manager, const QString& Url, const TGatewaySettings& Settings, const QByteArray& Action,
                         const QByteArray& Envelope)
{
    if (!Manager)
        Manager = new QNetworkAccessManager;
    auto* manager = static_cast<QNetworkAccessManager*>(Manager);
    TGatewayPost out;

    QNetworkRequest request(QUrl(Url.trimmed(), QUrl::StrictMode));
    request.setSslConfiguration(Settings.Ssl.Get() ? *Settings.Ssl.Get() : QSslConfiguration::defaultConfiguration());
    request.setTransferTimeout(Settings.TimeoutMs);
    // a redirect is never followed: the document goes only to the address the user set
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=UTF-8"));
    request.setRawHeader("SOAPAction", Action);

    QEventLoop loop;
    QPointer<QNetworkReply> reply = manager->post(request, Envelope + "\r\n");
    bool tooBig = false;
    QByteArray body;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        // Aborting finishes the reply, which ends the loop below. tooBig then keeps the rest of
        // the data out and picks its own message, since the abort alone would read as a time-out.
        if (body.size() > kMaxGatewayReply && !tooBig) {
            tooBig = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // the transfer time-out covers a stalled server; this covers one that trickles
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        if (reply)
            reply->abort();
    });
    // With a TimeoutMs of 30000 the whole exchange may last 60 seconds, however steadily the bytes
    // arrive.
    deadline.start(Settings.TimeoutMs * 2);
    // A reply already finished has sent its signal, so a loop started now would not be ended by
    // it. User input is held back during the wait, so no click can start another action inside
    // this call.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!tooBig && reply->bytesAvailable() > 0)
        body += reply->readAll();

    // Without an HTTP answer the attribute is missing and toInt gives 0, which leads to the last
    // branch below.
    out.Http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QNetworkReply::NetworkError error = reply->error();
    if (tooBig) {
        out.Reason = QStringLiteral("Odpowiedź serwera e-Deklaracje jest zbyt duża (ponad 16 MB) i została odrzucona.");
    } else if (timedOut || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
        // Qt's own transfer time-out aborts the reply, so it arrives as OperationCanceledError.
        out.Reason = QStringLiteral("Serwer e-Deklaracje nie odpowiada - przekroczono czas oczekiwania.");
    } else if (error == QNetworkReply::SslHandshakeFailedError) {
        out.Reason = QStringLiteral("Nie udało się zweryfikować bezpiecznego połączenia z serwerem e-Deklaracje: %1")
                         .arg(reply->errorString());
    } else if (out.Http != 0) {
        out.Body = body;
        if (out.Http == 200 && error == QNetworkReply::NoError) {
            out.Ok = true;
            out.Reason = phrase;
        } else if (out.Http == 200) {
            out.Reason = QStringLiteral("Odpowiedź serwera e-Deklaracje nie została odebrana w całości.");
        } else {
            // A redirect ends here too: status 302 with the phrase Found gives "HTTP 302 Found"
            // and Ok stays false. trimmed drops the blank left by an empty phrase.
            out.Reason = QStringLiteral("HTTP %1 %2").arg(out.Http).arg(phrase).trimmed();
        }
    } else {
        out.Reason = QStringLiteral("Nie udało się połączyć z serwerem e-Deklaracje: %1\nSprawdź czy połączenie internetowe "
                                    "jest aktywne.")
                         .arg(EndSentence(reply->errorString()));
    }
    reply->deleteLater();
    return out;
}
