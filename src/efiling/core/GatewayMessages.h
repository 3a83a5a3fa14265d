#pragma once

#include <QByteArray>
#include <QString>

// The SOAP messages of the e-declaration gateway: the two request envelopes and what the
// program reads from a reply. Windowless and without a network, so the readers can be tested
// and fuzzed alone.

// The path both gateway addresses end in.
inline constexpr char kGatewayPath[] = "/uslugi/dokumenty";

// sendUnsignDocument with the Base64 text of the declaration (one line, no line break).
QByteArray SendUnsignDocumentEnvelope(const QByteArray& Base64);
// requestUPO with the identifier of a sending; its "&", "<" and ">" are written as entities.
QByteArray RequestUPOEnvelope(const QString& IdRef);

// The SOAPAction header values.
inline constexpr char kSendAction[] = "\"urn:sendDocument\"";
inline constexpr char kRequestUPOAction[] = "\"urn:requestUPO#requestUPO\"";

// The largest reply the program reads.
inline constexpr qint64 kMaxGatewayReply = 16 * 1024 * 1024;

// What a reply says. Each part is taken only when both of its tags are found: the text from
// the first start tag to the first end tag after it.
struct TGatewayReply {
    bool HasStatus = false;
    int StatusNo = 0;      // 0 also when the status is no number
    bool HasStatusText = false;
    QString StatusText;    // decoded from UTF-8
    QString RefId;         // blanks and control characters off both ends
};
TGatewayReply ParseGatewayReply(const QByteArray& Reply);

// The text between the first Start tag and the first End tag after it; false when either
// is missing.
bool ReplyTagText(const QByteArray& Reply, const char* Start, const char* End, QByteArray& Text);
