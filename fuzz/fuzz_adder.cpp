// The adder's text as declaration files carry it, on any text: reading and building settle
// after one round (what is built reads back into the same items), and every amount is either
// a finite number or refused.

#include "shell/help/AdderText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<TAdderItem> items = ReadAdderText(text);
    for (const TAdderItem& item : items) {
        long double value = 0;
        if (ParseAdderAmount(item.Amount, value) ? !std::isfinite(value) : value != 0)
            abort();
    }
    const QString first = BuildAdderText(items);
    const QString second = BuildAdderText(ReadAdderText(first));
    const QString third = BuildAdderText(ReadAdderText(second));
    if (second != third) {
        fprintf(stderr, "< %s\n> %s\n", qPrintable(second), qPrintable(third));
        abort();
    }
    return 0;
}
