// The readers of electronic filing. The first byte chooses: "H" a stored filing history (the
// rest as the field's value), "R" a reply of the e-declaration gateway; anything else is an
// e-declaration definition, read whole (the first byte included).

#include "base/QelError.h"
#include "efiling/core/DigxDefinition.h"
#include "efiling/core/GatewayMessages.h"
#include "efiling/core/QelXSDXML.h"
#include "efiling/core/StatusHistory.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (size > 0 && data[0] == 'H')
        history(bytes.mid(1));
    else if (size > 0 && data[0] == 'R')
        reply(bytes.mid(1));
    else
        definition(bytes);
    return 0;
}
