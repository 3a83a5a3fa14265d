// The readers of electronic filing. The first byte chooses: "H" a stored filing history (the
// rest as the field's value), "R" a reply of the e-declaration gateway, "T" the gateway's
// transport (a reply played by a made-up network: status, error, headers and body in chunks,
// or a server that goes quiet), "S" the texts the signing plug-in hands back (its result byte,
// then the identifier and the status, split at the first zero byte; "\1" alone for a null
// text); anything else is an e-declaration definition, read whole (the first byte included).

#include "base/QelError.h"
#include "efiling/core/DigxDefinition.h"
#include "efiling/core/GatewayMessages.h"
#include "efiling/core/QelXSDXML.h"
#include "efiling/core/StatusHistory.h"
#include "efiling/gateway/EDeklaracje.h"
#include "efiling/gateway/SigningAnswer.h"

#include "FakeNetwork.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

namespace {

void definition(const QByteArray& Bytes)
{
    TQelXSDXML gen;
    try {
        ReadDefinitionStream(gen, Bytes);
    } catch (const EQelError& e) {
        if (!e.message().startsWith(QStringLiteral("Bląd w strumieniu danych: ")))
            abort();
        return;
    }
    // Every key is found again, and the first line of a key wins.
    for (const auto& [key, text] : gen.Values.Lines()) {
        QString found;
        if (!gen.Values.Find(key, found))
            abort();
    }
}

// Whatever the value, what was read is written whole, and once written (the time takes the
// stored 15 digits) it reads back to the same records.
void history(const QByteArray& Bytes)
{
    QString problem;
    const TStatusHistory h = DecodeStatusHistory(QString::fromLatin1(Bytes), &problem);
    bool lossless = false;
    const TStatusHistory written = DecodeStatusHistory(EncodeStatusHistory(h, &lossless));
    if (!lossless || written.size() != h.size() || DecodeStatusHistory(EncodeStatusHistory(written)) != written)
        abort();
    (void)HasAcceptedSending(h);
    (void)HasPendingSending(h);
}

void reply(const QByteArray& Bytes)
{
    const TGatewayReply r = ParseGatewayReply(Bytes);
    if (!r.HasStatus && r.StatusNo != 0)
        abort();
    if (RequestUPOEnvelope(r.RefId).count("<param0") != 1)
        abort();
}

// Whatever the server answers, a request ends: a success only for a whole 200 answer, with
// the body as sent; anything else with a reason for the user and no success.
void transport(const QByteArray& Bytes)
{
    FakeNetworkApplication();
    static auto* manager = new TFakeAccessManager;
    manager->Script = TFakeReplyScript::Read(Bytes, kMaxGatewayReply + 1024 * 1024);
    const TFakeReplyScript& script = manager->Script;
    TGatewaySettings settings;
    // a quiet server meets the sender's own deadline
    settings.TimeoutMs = script.Stall ? 1 : 600000;
    QObject* m = manager;
    const TGatewayPost post =
        GatewayPost(m, QStringLiteral("https://bramka.invalid/uslugi/dokumenty"), settings, kSendAction, "<a/>");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (post.Ok != (script.Http == 200 && script.Error == QNetworkReply::NoError && !script.Stall && !script.Flood))
        abort();
    if (!post.Ok && post.Reason.isEmpty())
        abort();
    if (post.Ok && post.Body != script.Body)
        abort();
    if (post.Http == 0 && !post.Body.isEmpty())
        abort();
    if (script.Flood && (post.Ok || post.Body.size() > kMaxGatewayReply))
        abort();
    if (post.Ok)
        reply(post.Body);
}

// The plug-in's texts become the sending's identifier and status: a success always has one of
// them, a failure neither; the identifier is asked for as it came and kept whole in the history.
void signing(const QByteArray& Bytes)
{
    const int32_t result = Bytes.isEmpty() ? 0 : int8_t(Bytes[0]);
    const QByteArray rest = Bytes.mid(1);
    const qsizetype cut = rest.indexOf('\0');
    const QByteArray id = cut < 0 ? rest : rest.left(cut);
    const QByteArray status = cut < 0 ? QByteArray() : rest.mid(cut + 1);
    const auto text = [](const QByteArray& B) { return B == "\1" ? nullptr : B.constData(); };
    const TSigningAnswer answer = ReadSigningAnswer(result, text(id), text(status));
    if (!answer.Ok && (!answer.IdRef.isEmpty() || !answer.StatusText.isEmpty()))
        abort();
    if (answer.Ok && (result == 0 || (answer.IdRef.isEmpty() && answer.StatusText == QLatin1String("Nieznany status"))))
        abort();
    if (!answer.Ok)
        return;
    if (RequestUPOEnvelope(answer.IdRef).count("<param0") != 1)
        abort();
    TStatusRecord record;
    record.Identyfikator = answer.IdRef;
    record.StatusTx = answer.StatusText;
    bool lossless = false;
    const TStatusHistory back = DecodeStatusHistory(EncodeStatusHistory({record}, &lossless));
    if (lossless && (back.size() != 1 || back[0].Identyfikator != answer.IdRef || back[0].StatusTx != answer.StatusText))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (size > 0 && data[0] == 'H')
        history(bytes.mid(1));
    else if (size > 0 && data[0] == 'R')
        reply(bytes.mid(1));
    else if (size > 0 && data[0] == 'T')
        transport(bytes.mid(1));
    else if (size > 0 && data[0] == 'S')
        signing(bytes.mid(1));
    else
        definition(bytes);
    return 0;
}
