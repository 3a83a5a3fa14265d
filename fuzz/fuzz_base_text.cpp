// The text readers of the base library: numbers, version texts, code page 1250 and the
// encoding of text files (code page 1250 bytes come back whole; any text read comes back the
// same from UTF-8 behind the mark).

#include "base/Cp1250.h"
#include "base/Rounding.h"
#include "base/TextEncoding.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = Cp1250ToWide(bytes);
    bool ok = false;
    if (WideToCp1250(text, &ok) != bytes || !ok)
        abort();

    const TDecodedText decoded = DecodeText(bytes);
    if (decoded.Encoding == TTextEncoding::Cp1250 && EncodeText(decoded.Text, TTextEncoding::Cp1250) != bytes)
        abort();
    if (DecodeText(EncodeText(decoded.Text, TTextEncoding::Utf8Marked)).Text != decoded.Text)
        abort();

    qint64 value = 0;
    ValInteger(text, value);
    CompareVersionStrings(text, QStringLiteral("V_1.0"));
    UpperCasePL(text);
    return 0;
}
