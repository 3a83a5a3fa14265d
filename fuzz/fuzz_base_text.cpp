// The text readers of the base library: numbers, version texts and code page 1250.

#include "base/Cp1250.h"
#include "base/Rounding.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = Cp1250ToWide(bytes);
    bool ok = false;
    if (WideToCp1250(text, &ok) != bytes || !ok)
        abort();

    qint64 value = 0;
    ValInteger(text, value);
    CompareVersionStrings(text, QStringLiteral("V_1.0"));
    UpperCasePL(text);
    return 0;
}
