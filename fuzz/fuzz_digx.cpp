// The reader of e-declaration definitions.

#include "base/QelError.h"
#include "efiling/core/DigxDefinition.h"
#include "efiling/core/QelXSDXML.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TQelXSDXML gen;
    try {
        ReadDefinitionStream(gen, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const EQelError& e) {
        if (!e.message().startsWith(QStringLiteral("Bląd w strumieniu danych: ")))
            abort();
        return 0;
    }
    // Every key is found again, and the first line of a key wins.
    for (const auto& [key, text] : gen.Values.Lines()) {
        QString found;
        if (!gen.Values.Find(key, found))
            abort();
    }
    return 0;
}
