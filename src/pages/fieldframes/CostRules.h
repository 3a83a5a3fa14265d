#pragma once

#include <QString>

#include <array>

// The rules of the cost frames, without widgets: which sub-field an amount goes to, what a
// document's sub-fields load as, and which boxes exclude each other.

// Employment costs: the amount and its boxes, the named tickets and the unlimited costs.
struct TKosztySPValues {
    QString Amount;
    bool Wiele = false;    // several employment relationships
    bool Dojazd = false;   // commuting from another town
    bool Dodatek = false;  // a separation allowance was paid
    QString Bilety;        // named tickets (only with commuting)
    QString BezLim;        // unlimited costs
};
// The sub-field (0 to 3 after the first) that takes the amount.
int KosztySPSlot(bool Wiele, bool Dojazd);
// Whether the frame's one amount edit shows every amount of the six sub-field texts: at most
// one of the four amount sub-fields holds one.
bool KosztySPShowsAll(const std::array<QString, 6>& Texts);
// From the texts of the six sub-fields and the allowance flag ("1" is on); a later filled
// sub-field wins over an earlier one.
TKosztySPValues LoadKosztySP(const std::array<QString, 6>& Texts, const QString& Flag);
// The six sub-field texts to write: the amount into its sub-field, the other three empty.
std::array<QString, 6> StoreKosztySP(const TKosztySPValues& V);
// The summing-window data of the six sub-fields after the amount moved: the first of the
// four amount sub-fields with data hands it to the chosen one.
std::array<QString, 6> MoveKosztySPAdderData(const std::array<QString, 6>& Adders, const TKosztySPValues& V);

// Which box the rules run for.
enum class TKosztySPBox { None, Dojazd, Dodatek };
// Commuting and the allowance exclude each other: the box clicked last wins. True when the
// allowance was checked while commuting was on (the user is told why commuting went off).
bool ApplyKosztySPClick(TKosztySPValues& V, TKosztySPBox Clicked);
// The tickets edit takes entries only with commuting.
inline bool KosztySPBiletyEnabled(const TKosztySPValues& V) { return V.Dojazd; }

// Costs of personally performed activities: three rows with a raised-limit box and the row
// of points 2, 4, 6 and 8.
struct TDzialOsobValues {
    std::array<QString, 3> Koszty;  // points 5, 7, 9
    std::array<bool, 3> Wiele{};    // the raised limit of each
    QString KosztyBo;               // points 2, 4, 6, 8
};
// The offset (0 to 5) of a row's sub-field.
inline int DzialOsobSlot(int Row, bool Wiele) { return 2 * Row + (Wiele ? 1 : 0); }
// Whether the rows show every amount of the seven sub-field texts: no row holds both of its
// amounts.
bool DzialOsobShowsAll(const std::array<QString, 7>& Texts);
// From the seven sub-field texts (the second of a row wins when both are filled).
TDzialOsobValues LoadDzialOsob(const std::array<QString, 7>& Texts);
std::array<QString, 7> StoreDzialOsob(const TDzialOsobValues& V);
// Each row's summing-window data stays with that row's amount.
std::array<QString, 7> MoveDzialOsobAdderData(const std::array<QString, 7>& Adders, const TDzialOsobValues& V);

// "podatnika" (1) or "małżonka" (2) of an employment-cost position, by its number.
int KosztySPWho(int Position);
int DzialOsobWho(int Position);
QString WhoText(int Who);
