#include "efiling/gateway/EDeklaracje.h"

#include "base/ApliParams.h"
#include "efiling/core/GatewayMessages.h"

#include <QEventLoop>
#include <QObject>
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
    : m_test(Test), m_settings(std::move(Settings))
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
    return GatewayCannotConnect();
}

TGatewayPost TEDeklaracje::Post(const QByteArray& Action, const QByteArray& Envelope)
{
    TGatewayPost out;
    out.Reason = CannotSend();
    if (!out.Reason.isEmpty())
        return out;
    return GatewayPost(m_manager, Url(), m_settings, Action, Envelope);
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
