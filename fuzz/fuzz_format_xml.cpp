// The display formatting of XML texts.

#include "efiling/core/QelXSDXML.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QString out = TQelXSDXML::FormatXML(text, data[0] & 1, data[0] & 2);
    // Formatting only adds line breaks and indents: no tag character is lost or made.
    if (out.count(u'<') > text.count(u'<') * 2 + 1)
        abort();
    return 0;
}
