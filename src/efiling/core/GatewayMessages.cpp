/*
 * Builds the SOAP requests as plain bytes and picks values out of replies by searching for literal
 * tags. Both requests share one envelope that differs only in operation and parameter, and the
 * reply reader makes one tag search per value.
 */
#include "efiling/core/GatewayMessages.h"

namespace {

QByteArray envelope(const char* Operation, const QByteArray& Param)
{
    QByteArray out;
    // The fixed text and three copies of the operation name stay below 600 bytes, so the appends
    // need no second allocation.
    out.reserve(Param.size() + 600);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns1=\"urn:";
    out += Operation;
    out += "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
           " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body><ns1:";
    out += Operation;
    out += "><param0 xsi:type=\"xsd:string\">";
    out += Param;
    out += "</param0></ns1:";
    out += Operation;
    out += "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return out;
}

} // namespace

QByteArray SendUnsignDocumentEnvelope(const QByteArray& Base64)
{
    return envelope("sendUnsignDocument", Base64);
}

QByteArray RequestUPOEnvelope(const QString& IdRef)
{
    QByteArray id = IdRef.toUtf8();
    // "&" must go first: replaced last, it would turn a finished "&lt;" into "&amp;lt;".
    id.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
    return envelope("requestUPO", id);
}

bool ReplyTagText(const QByteArray& Reply, const char* Start, const char* End, QByteArray& Text)
{
    // Cleared first because ParseGatewayReply reuses one buffer for its searches.
    Text.clear();
    const qsizetype s = Reply.indexOf(Start);
    if (s < 0)
        return false;
    const qsizetype from = s + qsizetype(qstrlen(Start));
    const qsizetype e = Reply.indexOf(End, from);
    if (e < 0)
        return false;
    Text = Reply.mid(from, e - from);
    return true;
}

TGatewayReply ParseGatewayReply(const QByteArray& Reply)
{
    TGatewayReply r;
    QByteArray text;
    if (ReplyTagText(Reply, "<ns:status>", "</ns:status>", text)) {
        r.HasStatus = true;
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        // " 200 " gives 200. HasStatus tells an unreadable status from an absent one, as both
        // leave 0.
        r.StatusNo = ok ? v : 0;
    }
    if (ReplyTagText(Reply, "<ns:statusOpis>", "</ns:statusOpis>", text)) {
        r.HasStatusText = true;
        r.StatusText = QString::fromUtf8(text);
    }
    if (ReplyTagText(Reply, "<ns:refId>", "</ns:refId>", text))
        r.RefId = QString::fromUtf8(text.trimmed());
    return r;
}
