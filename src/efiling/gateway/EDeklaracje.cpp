#include "efiling/gateway/EDeklaracje.h"

#include "base/ApliParams.h"
#include "efiling/core/GatewayMessages.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

namespace {

bool isHttps(const QUrl& Url)
{
    return Url.isValid() && Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !Url.host().isEmpty();
}

QString param(const char* Name)
{
    TApliParams* params = ApliParams();
    return params ? params->GetParam(QString::fromLatin1(Name)).toString().trimmed() : QString();
}

void pause(int Ms)
{
    if (Ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TGatewaySettings LoadGatewaySettings()
{
    TGatewaySettings s;
    s.ProductionUrl = param(kGatewayUrlParam);
    s.TestUrl = param(kGatewayTestUrlParam);
    s.ReceiptPageUrl = param(kReceiptPageParam);
    bool ok = false;
    const int seconds = param(kGatewayTimeoutParam).toInt(&ok);
    if (ok && seconds > 0 && seconds <= 3600)
        s.TimeoutMs = seconds * 1000;
    return s;
}

QString CheckGatewayUrl(const QString& Url, bool Test)
{
    const QString which = Test ? QStringLiteral("testowej bramki") : QStringLiteral("bramki");
    if (Url.trimmed().isEmpty())
        return QStringLiteral("Nie ustawiono adresu %1 systemu e-Deklaracje.\nAdres należy wpisać w ustawieniach programu, "
                              "na stronie \"e-Deklaracje\".")
            .arg(which);
    if (!isHttps(QUrl(Url.trimmed(), QUrl::StrictMode)))
        return QStringLiteral("Adres %1 systemu e-Deklaracje \"%2\" nie jest adresem bezpiecznego połączenia (https).\n"
                              "Dane zeznania są wysyłane tylko przez połączenie szyfrowane; proszę poprawić adres w "
                              "ustawieniach programu, na stronie \"e-Deklaracje\".")
            .arg(which, Url);
    return QString();
}

TEDeklaracje::TEDeklaracje(bool Test, TGatewaySettings Settings)
    : m_test(Test), m_settings(std::move(Settings)), m_manager(new QNetworkAccessManager)
{
}

TEDeklaracje::~TEDeklaracje()
{
    delete m_manager;
}

QString TEDeklaracje::CannotSend() const
{
    const QString url = CheckGatewayUrl(Url(), m_test);
    if (!url.isEmpty())
        return url;
    if (!QSslSocket::supportsSsl())
        return QStringLiteral("Brak obsługi połączeń szyfrowanych (biblioteki TLS) w systemie.\nBez niej nie można połączyć "
                              "się z systemem e-Deklaracje; proszę doinstalować bibliotekę OpenSSL z pakietów systemu.");
    return QString();
}

TGatewayPost TEDeklaracje::Post(const QByteArray& Action, const QByteArray& Envelope)
{
    TGatewayPost out;
    out.Reason = CannotSend();
    if (!out.Reason.isEmpty())
        return out;

    QNetworkRequest request(QUrl(Url().trimmed(), QUrl::StrictMode));
    request.setSslConfiguration(m_settings.Ssl);
    request.setTransferTimeout(m_settings.TimeoutMs);
    // a redirect is never followed: the document goes only to the address the user set
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=UTF-8"));
    request.setRawHeader("SOAPAction", Action);

    QEventLoop loop;
    QPointer<QNetworkReply> reply = m_manager->post(request, Envelope + "\r\n");
    bool tooBig = false;
    QByteArray body;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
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
    deadline.start(m_settings.TimeoutMs * 2);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!tooBig && reply->bytesAvailable() > 0)
        body += reply->readAll();

    out.Http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QNetworkReply::NetworkError error = reply->error();
    if (tooBig) {
        out.Reason = QStringLiteral("Odpowiedź serwera e-Deklaracje jest zbyt duża (ponad 16 MB) i została odrzucona.");
    } else if (timedOut || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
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
            out.Reason = QStringLiteral("HTTP %1 %2").arg(out.Http).arg(phrase).trimmed();
        }
    } else {
        out.Reason = QStringLiteral("Nie udało się połączyć z serwerem e-Deklaracje: %1\nSprawdź czy połączenie internetowe "
                                    "jest aktywne.")
                         .arg(reply->errorString());
    }
    reply->deleteLater();
    return out;
}

bool TEDeklaracje::SendUnsigned(const QByteArray& XmlUtf8, QString& IdRef, int& StatusNo, QString& StatusText,
                                QByteArray& Response, QString& ErrorText)
{
    IdRef.clear();
    StatusText.clear();
    Response.clear();
    ErrorText.clear();
    StatusNo = 0;
    const TGatewayPost post = Post(kSendAction, SendUnsignDocumentEnvelope(XmlUtf8.toBase64()));
    StatusText = post.Reason;
    if (!post.Ok) {
        ErrorText = post.Reason;
        return false;
    }
    Response = post.Body;
    const TGatewayReply reply = ParseGatewayReply(post.Body);
    StatusNo = reply.StatusNo;
    if (reply.HasStatusText)
        StatusText = reply.StatusText;
    IdRef = reply.RefId;
    return true;
}

bool TEDeklaracje::RequestUPO(const QString& IdRef, int& StatusNo, QString& StatusText, QString& ErrorText, QByteArray& UPO)
{
    StatusNo = 0;
    StatusText.clear();
    ErrorText.clear();
    UPO.clear();
    const TGatewayPost post = Post(kRequestUPOAction, RequestUPOEnvelope(IdRef));
    if (!post.Ok) {
        ErrorText = post.Reason;
        return false;
    }
    UPO = post.Body;
    const TGatewayReply reply = ParseGatewayReply(post.Body);
    // a reply without a status number is no status, whatever an earlier request said
    StatusNo = reply.StatusNo;
    StatusText = reply.StatusText;
    if (StatusNo == 0) {
        ErrorText = QStringLiteral("nieznany");
        return false;
    }
    return true;
}

bool TEDeklaracje::PollStatus(const QString& IdRef, int& StatusNo, QString& StatusText, QString& ErrorText, QByteArray& UPO,
                              int PauseMs, int* Requests)
{
    bool ok = false;
    for (int n = 1; n <= 5; ++n) {
        if (Requests)
            *Requests = n;
        ok = RequestUPO(IdRef, StatusNo, StatusText, ErrorText, UPO);
        if (!ok || !(StatusNo == 102 || StatusNo == 301 || StatusNo == 302))
            break;
        pause(PauseMs);
    }
    return ok;
}
