/*
 * Translates between the texts of numbered sub-fields and the few edits and boxes a cost frame
 * shows, with no widgets involved. A slot number computed from the boxes decides which sub-field
 * holds an amount: loading runs that mapping backwards, storing runs it forwards, and the move
 * functions carry the summing-window data along when a box changes the slot. The functions keep no
 * state between calls; the click rule alone edits the values it is handed.
 */
#include "pages/fieldframes/CostRules.h"

#include <algorithm>

// The boxes act as two bits: neither gives 0, Wiele alone 1, Dojazd alone 2, both 3. LoadKosztySP
// reads the slots by the same numbering, so the two must change together.
int KosztySPSlot(bool Wiele, bool Dojazd)
{
    return (Wiele ? 1 : 0) + (Dojazd ? 2 : 0);
}

bool KosztySPShowsAll(const std::array<QString, 6>& T)
{
    return std::count_if(T.begin(), T.begin() + 4, [](const QString& A) { return !A.isEmpty(); }) <= 1;
}

TKosztySPValues LoadKosztySP(const std::array<QString, 6>& T, const QString& Flag)
{
    TKosztySPValues v;
    if (!T[0].isEmpty()) {
        v.Amount = T[0];
        v.Wiele = false;
    }
    if (!T[1].isEmpty()) {
        v.Amount = T[1];
        v.Wiele = true;
    }
    if (!T[2].isEmpty()) {
        v.Amount = T[2];
        v.Wiele = false;
        v.Dojazd = true;
    }
    if (!T[3].isEmpty()) {
        v.Amount = T[3];
        v.Dojazd = true;
        v.Wiele = true;
    }
    v.Bilety = T[4];
    // Tickets imply commuting, so a document with tickets and an amount in slot 0 loads with
    // Dojazd on, and StoreKosztySP then writes that amount to slot 2.
    if (!v.Bilety.isEmpty())
        v.Dojazd = true;
    v.BezLim = T[5];
    v.Dodatek = Flag == QLatin1String("1");
    return v;
}

std::array<QString, 6> StoreKosztySP(const TKosztySPValues& V)
{
    std::array<QString, 6> out;
    out[size_t(KosztySPSlot(V.Wiele, V.Dojazd))] = V.Amount;
    if (V.Dojazd)
        out[4] = V.Bilety;
    out[5] = V.BezLim;
    return out;
}

std::array<QString, 6> MoveKosztySPAdderData(const std::array<QString, 6>& Adders, const TKosztySPValues& V)
{
    std::array<QString, 6> out = Adders;
    QString data;
    for (int k = 0; k < 4; ++k)
        if (!Adders[size_t(k)].isEmpty()) {
            data = Adders[size_t(k)];
            break;
        }
    for (int k = 0; k < 4; ++k)
        out[size_t(k)].clear();
    out[size_t(KosztySPSlot(V.Wiele, V.Dojazd))] = data;
    return out;
}

bool ApplyKosztySPClick(TKosztySPValues& V, TKosztySPBox Clicked)
{
    bool told = false;
    // commuting
    if (Clicked == TKosztySPBox::Dojazd && V.Dojazd)
        V.Dodatek = false;
    if (!V.Dojazd)
        V.Bilety.clear();
    // the allowance
    if (V.Dojazd && V.Dodatek && Clicked == TKosztySPBox::Dodatek)
        told = true;
    // Dojazd goes off after told is set, because that test needs the state from before the
    // allowance won.
    if (Clicked == TKosztySPBox::Dodatek && V.Dodatek) {
        V.Dojazd = false;
        V.Bilety.clear();
    }
    return told;
}

bool DzialOsobShowsAll(const std::array<QString, 7>& T)
{
    for (int row = 0; row < 3; ++row)
        if (!T[size_t(DzialOsobSlot(row, false))].isEmpty() && !T[size_t(DzialOsobSlot(row, true))].isEmpty())
            return false;
    return true;
}

TDzialOsobValues LoadDzialOsob(const std::array<QString, 7>& T)
{
    TDzialOsobValues v;
    for (int row = 0; row < 3; ++row) {
        if (const QString& a = T[size_t(DzialOsobSlot(row, false))]; !a.isEmpty()) {
            v.Koszty[size_t(row)] = a;
            v.Wiele[size_t(row)] = false;
        }
        if (const QString& b = T[size_t(DzialOsobSlot(row, true))]; !b.isEmpty()) {
            v.Koszty[size_t(row)] = b;
            v.Wiele[size_t(row)] = true;
        }
    }
    v.KosztyBo = T[6];
    return v;
}

std::array<QString, 7> StoreDzialOsob(const TDzialOsobValues& V)
{
    std::array<QString, 7> out;
    for (int row = 0; row < 3; ++row)
        out[size_t(DzialOsobSlot(row, V.Wiele[size_t(row)]))] = V.Koszty[size_t(row)];
    out[6] = V.KosztyBo;
    return out;
}

std::array<QString, 7> MoveDzialOsobAdderData(const std::array<QString, 7>& Adders, const TDzialOsobValues& V)
{
    std::array<QString, 7> out;
    for (int row = 0; row < 3; ++row) {
        const QString& a = Adders[size_t(DzialOsobSlot(row, false))];
        const QString& b = Adders[size_t(DzialOsobSlot(row, true))];
        // The array starts empty, so the row's other slot stays empty. For row 1 with its box on,
        // the data goes to slot 3.
        out[size_t(DzialOsobSlot(row, V.Wiele[size_t(row)]))] = a.isEmpty() ? b : a;
    }
    out[6] = Adders[6];
    return out;
}

int KosztySPWho(int Position)
{
    return Position >= 30 && Position <= 60 ? 1 : 2;
}

int DzialOsobWho(int Position)
{
    return Position == 106 || Position == 73 ? 2 : 1;
}

QString WhoText(int Who)
{
    return Who == 2 ? QStringLiteral("małżonka") : QStringLiteral("podatnika");
}
