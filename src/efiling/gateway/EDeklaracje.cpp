/*
 * Sends a declaration to the e-declaration gateway and asks for its status. SendUnsigned and
 * RequestUPO each wrap their data in a SOAP envelope, pass it through Post and parse the reply's
 * body. Post asks CannotSend first, so an unusable address or missing TLS comes back as a failed
 * post with a reason. PollStatus repeats RequestUPO, and the requests of one object share
 * m_manager.
 */
#include "efiling/gateway/EDeklaracje.h"

#include "efiling/core/GatewayMessages.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace {

void pause(int Ms)
{
    if (Ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    // User input stays queued until the wait ends, while timers, repaints and network events still
    // run, so other code can execute during this call.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TEDeklaracje::TEDeklaracje(bool Test, TGatewaySettings Settings)
    : m_test(Test), m_settings(std::move(Settings))
{
}

TEDeklaracje::~TEDeklaracje()
{
    // Still null when no request got as far as GatewayPost; deleting null does nothing.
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
    // The HTTP reason stands as the status text unless the reply carries its own.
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
    // Stored before the status is judged, so a reply failing as "nieznany" still reaches the
    // caller.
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
        // Statuses 301, 302, 200 take three requests and two pauses. Five times 302 also returns
        // true, so callers must read StatusNo.
        if (!ok || !(StatusNo == 102 || StatusNo == 301 || StatusNo == 302))
            break;
        pause(PauseMs);
    }
    return ok;
}
