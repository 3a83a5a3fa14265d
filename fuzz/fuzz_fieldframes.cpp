// The rules of the sub-field editor frames with arbitrary field texts: the texts of a file's
// sub-fields load, store and move their summing-window data without a crash, an amount always
// lands in exactly one sub-field, and what a frame stores loads back the same.

#include "pages/fieldframes/CostRules.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QStringList parts = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size)).split(QLatin1Char('\n'));
    const auto part = [&](int I) { return I < parts.size() ? parts.at(I) : QString(); };

    std::array<QString, 6> six;
    for (int k = 0; k < 6; ++k)
        six[size_t(k)] = part(k);
    TKosztySPValues v = LoadKosztySP(six, part(6));
    const int clicked = part(7).size() % 3;
    ApplyKosztySPClick(v, clicked == 0 ? TKosztySPBox::None : clicked == 1 ? TKosztySPBox::Dojazd : TKosztySPBox::Dodatek);
    if (v.Dojazd && v.Dodatek && clicked != 0)
        std::abort();  // a click always leaves one of the two
    const std::array<QString, 6> stored = StoreKosztySP(v);
    int filled = 0;
    for (int k = 0; k < 4; ++k)
        filled += !stored[size_t(k)].isEmpty();
    if (filled > 1 || (!v.Amount.isEmpty() && filled != 1))
        std::abort();
    if (!v.Amount.isEmpty()) {
        const TKosztySPValues back = LoadKosztySP(stored, QString());
        if (back.Amount != v.Amount || back.Wiele != v.Wiele || back.Dojazd != v.Dojazd)
            std::abort();
    }
    MoveKosztySPAdderData(six, v);

    std::array<QString, 7> seven;
    for (int k = 0; k < 7; ++k)
        seven[size_t(k)] = part(k);
    const TDzialOsobValues d = LoadDzialOsob(seven);
    const std::array<QString, 7> out = StoreDzialOsob(d);
    if (LoadDzialOsob(out).Koszty != d.Koszty)
        std::abort();
    const std::array<QString, 7> moved = MoveDzialOsobAdderData(seven, d);
    // no row's data lands on another row
    for (int row = 0; row < 3; ++row) {
        const QString& a = seven[size_t(2 * row)];
        const QString& b = seven[size_t(2 * row + 1)];
        const QString& m = moved[size_t(DzialOsobSlot(row, d.Wiele[size_t(row)]))];
        if (m != (a.isEmpty() ? b : a))
            std::abort();
    }
    return 0;
}
