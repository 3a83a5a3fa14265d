/*
 * Computes the art. 13 costs of both spouses and gives the messages about exempt income and about
 * spouse amounts that clash with the chosen method of taxation. The first entry point starts the
 * calculation of a position and acts on a few numbers only; position 0 prepares the engine for the
 * pass. The second runs after the position's own rule and only adds messages. The cost rule also
 * leaves its foreign, total and limited sums in the engine, in one column per spouse, apart from
 * the result of the position.
 */
#include "taxforms/main/Pit36Rules.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/rules/TaxYearRules.h"

#include <array>

// The first and the last rule part of PIT-36: the start of a pass, the exempt income of
// PIT/Z, the art. 13 costs with the PIT/ZG costs and their limits, and the spouse amounts
// that do not fit the method of taxation.

namespace {

void StartOfPass(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    if (TFormulData* data = E->FormulData()) {
        // the organisation's name, 302a, is typed after the KRS number when it is not on the
        // list: Tab reaches it, also in a set stored when it was left out of the tab order
        if (TFormulField* name = data->FindOrAddField(QStringLiteral("702"), QString(), false, nullptr))
            name->SetNoTab(false);
        if (TFormulField* hidden = data->FindOrAddField(QStringLiteral("1173"), QString(), true, nullptr))
            hidden->SetDataType(fdt_Amount);
    }
    // The reasons have to be stored before the next line takes a bit from them. That bit is tested
    // by mask: reasons 5 (4 + 1) give true, reasons 3 (2 + 1) give false.
    E->CalcReasons = GetCalcReasons(E);
    E->ConnectingToMain = (E->CalcReasons & 4) != 0;
    E->RefreshTabOrder();
    if (E->SpousePitZActive && !E->SpousePitBActive)
        C.Msg(TMessageKind::Error, QStringLiteral("Załączono PIT/Z małżonka - należy także dołączyć PIT/B małżonka lub odłączyć PIT/Z."));
    if (E->PitZActive && !E->PitBActive)
        C.Msg(TMessageKind::Error, QStringLiteral("Załączono PIT/Z podatnika - należy także dołączyć PIT/B podatnika lub odłączyć PIT/Z."));
}

void ExemptIncomeHint(const TPit36Call& C)
{
    const bool taxpayer = C.No == 56;
    if (taxpayer ? C.E->PitZActive : C.E->SpousePitZActive)
        return;
    // The spouse's positions lie 43 above the taxpayer's: 51, 52, 54 and 56 become 94, 95, 97 and
    // 99. One set of conditions therefore serves both columns.
    const int base = taxpayer ? 0 : 43;
    if (!C.Box(39, {taxpayer ? 1 : 2}) || !IsPositive(C.A(51 + base) + C.A(52 + base)))
        return;
    // Looks at the text and not at the amount, so a typed 0 counts as an answer and stops the
    // hint.
    if (!C.Texts({56 + base, 54 + base}).trimmed().isEmpty())
        return;
    if (taxpayer)
        C.Msg(TMessageKind::Hint, QStringLiteral("Do poz.") + C.L(56)
                     + QStringLiteral(" należy przenieść kwotę dochodu objętego zwolnieniem z PIT/Z ")
                     + QStringLiteral("podatnika lub wpisać kwotę straty w poz.") + C.L(54) + QStringLiteral("."));
    else
        C.Msg(TMessageKind::Hint, QStringLiteral("Do poz.") + C.L(99)
                     + QStringLiteral(" należy przenieść kwotę dochodu objętego zwolnieniem z PIT/Z małżonka ")
                     + QStringLiteral("lub wpisać kwotę straty w poz.") + C.L(97) + QStringLiteral("."));
}

// Costs of art. 13 of position N (63 taxpayer, 106 spouse) from its sub-fields a-g and from
// the PIT/ZG copies of the column. Own and foreign costs of one relation together make
// several relations; the lump sums of each kind are limited by the 2012 limits.
void Art13Costs(const TPit36Call& C, int N)
{
    TPolaFormulPIT36_18* E = C.E;
    const int column = N == 63 ? TaxpayerColumn : SpouseColumn;
    SkipVerify(E, true);

    // x holds the user's own costs, z those from PIT/ZG, and c the number of copies that have such
    // a cost. Indexes 1 to 7 are sub-fields a to g and index 0 stays unused. For position 63 they
    // are 463 to 469, for 106 they are 506 to 512. Indexes 1-2, 3-4 and 5-6 are pairs, one
    // relation and several relations, for points 5, 7 and 9; index 7 stands alone.
    std::array<TAmount, 8> x{}, z{};
    std::array<int, 8> c{};
    for (int g = 1; g <= 7; ++g)
        x[g] = C.A(N + 399 + g);
    const bool zgActive = column == TaxpayerColumn ? E->PitZGActive : E->SpousePitZGActive;
    const QString pattern = column == TaxpayerColumn ? E->PitZGPattern : E->SpousePitZGPattern;
    const int copies = column == TaxpayerColumn ? E->PitZGCount : E->SpousePitZGCount;
    if (zgActive)
        for (int g = 1; g <= 7; ++g)
            for (int i = 1; i <= copies; ++i) {
                // The copies count from 1 and hold the seven costs at 459 to 465. Only amounts
                // above zero are added and counted, so an empty copy does not make a second
                // relation.
                const TAmount y = C.AOf(ExpandAliasNumber(pattern, i), 458 + g);
                if (y > ZeroAmount) {
                    z[g] += y;
                    ++c[g];
                }
            }

    static const char* const Points[] = {"5", "7", "9"};
    // Must run before the amounts are merged below: it is about what the user typed, and the
    // merging moves values between the two fields of a pair.
    for (int k = 0; k < 3; ++k) {
        const int i = 2 * k + 1;
        if (IsPositive(x[i]) && IsPositive(x[i + 1])) {
            C.Msg(TMessageKind::Hint, QStringLiteral("Wypełniono poz.") + C.L(N + 399 + i) + QStringLiteral(" i ") + C.L(N + 400 + i)
                         + QStringLiteral(". Można wypełnić tylko jedną z tych pozycji dotyczących kosztów uzyskania ")
                         + QStringLiteral("przychodów - art.13 pkt ") + QLatin1String(Points[k])
                         + QStringLiteral(" ustawy."));
            C.MoveTo(N + 399 + i);
        }
    }

    const TAmount single = Currency::fromExtended(Pit36EmployeeCostLimit(1, 2012));
    const TAmount several = Currency::fromExtended(Pit36EmployeeCostLimit(2, 2012));
    // Goes through the pairs with i for one relation and j for several. Own 1000 and foreign 800
    // from a single copy, both under one relation, together make several relations: both move to
    // j, and x[j] ends as 1000 + 800 = 1800, to be held to the higher-numbered limit further down.
    for (int i = 1; i <= 5; i += 2) {
        const int j = i + 1;
        // Foreign costs alone can already mean several relations: when a copy says so, or when
        // more than one copy has a cost and their sum is over the limit for one relation. Two
        // copies within that limit stay under one relation.
        if (IsPositive(z[j]) || (c[i] > 1 && Exceeds(z[i], single))) {
            z[j] += z[i];
            z[i] = ZeroAmount;
        }
        // If only one side is under several relations, the other side joins it there, so that a
        // single limit applies to the sum.
        if (z[i] < AmountTolerance && IsPositive(z[j])) {
            x[j] += x[i];
            x[i] = ZeroAmount;
        } else if (x[i] < AmountTolerance && IsPositive(x[j])) {
            z[j] += z[i];
            z[i] = ZeroAmount;
        } else if (IsPositive(z[i]) && IsPositive(x[i])) {
            x[j] = x[i];
            x[i] = ZeroAmount;
            z[j] = z[i];
            z[i] = ZeroAmount;
        }
        // From here on x is own and foreign costs together, while z still holds the foreign part
        // alone. The sums stored below depend on this.
        x[i] += z[i];
        x[j] += z[j];
    }
    x[7] += z[7];

    // The totals have to be stored before the limits cut x; Art13CostsLimited takes the same sums
    // afterwards, so the two differ by what was cut off.
    for (int k = 0; k < 3; ++k) {
        E->Art13CostsForeign[column][k] = z[2 * k + 1] + z[2 * k + 2];
        E->Art13CostsTotal[column][k] = x[2 * k + 1] + x[2 * k + 2];
    }
    E->Art13OtherCostsForeign[column] = z[7];

    // Odd indexes take the limit for one relation, even ones that for several. Index 7 is outside
    // the loop and has no limit. The point in the message is (s - 1) / 2: both 3 and 4 give 1,
    // which is "7".
    for (int s = 1; s <= 6; ++s) {
        const TAmount limit = s % 2 ? single : several;
        if (!IsPositive(x[s]) || !Exceeds(x[s], limit))
            continue;
        x[s] = limit;
        C.Msg(TMessageKind::Notice, QStringLiteral("W poz.") + C.L(N + 399 + s)
                     + QStringLiteral(" kwotę kosztów uzyskania przychodu ograniczono do przysługującego ")
                     + QStringLiteral("limitu kosztów uzyskania przychodów (wymienionych w art.13 pkt ")
                     + QLatin1String(Points[(s - 1) / 2]) + QStringLiteral(" ustawy) w wysokości ") + C.Amt(limit)
                     + QStringLiteral(" zł."));
        C.MoveTo(N + 399 + s);
    }
    for (int k = 0; k < 3; ++k)
        E->Art13CostsLimited[column][k] = x[2 * k + 1] + x[2 * k + 2];

    TAmount total;
    for (int s = 1; s <= 7; ++s)
        total += x[s];
    // The choice depends on whether a sub-field has text, not on the total. A typed 0 leads to
    // Amount; with all seven blank the total, which may still come from PIT/ZG, goes to
    // AmountBlank.
    if (C.Texts({N + 400, N + 401, N + 402, N + 403, N + 404, N + 405, N + 406}).isEmpty())
        C.AmountBlank(total);
    else
        C.Amount(total);
}

// ---- spouse column ----------------------------------------------------------------------

struct TSpouseAmount {
    int Label;       // the position the hint names
    const char* What;
    int Target;      // where the hint goes
};

// These are middles of a sentence: the label of the position goes before them and "w poz." after
// them, so the spaces at both ends are needed.
const char* const Income = " niepotrzebnie wpisano przychód małżonka lub ";
const char* const Costs = " niepotrzebnie wpisano kwotę kosztów małżonka lub ";
const char* const IncomeNet = " niepotrzebnie wpisano kwotę dochodu małżonka lub ";
const char* const Advance = " niepotrzebnie wpisano kwotę należnej zaliczki małżonka lub ";
const char* const Other = " niepotrzebnie wpisano kwotę małżonka lub ";

// Maps a spouse position to the field the hint names, its wording and the field that receives it.
// They can differ: 86 is named and marked as 586, but 94 is named as 94 and marked at 394. On
// false Out is left unchanged.
bool SpouseAmount(int T, TSpouseAmount& Out)
{
    switch (T) {
    case 86: case 105: case 110: case 115: Out = {T + 500, Income, T + 500}; return true;
    case 91: Out = {T, Income, T}; return true;
    case 94: Out = {T, Income, 394}; return true;
    case 100: Out = {T, Income, 500}; return true;
    case 120: Out = {T, Income, 420}; return true;
    case 95: case 111: case 116: case 121: Out = {T + 500, Costs, T + 500}; return true;
    case 87: Out = {T, Costs, 487}; return true;
    case 106: Out = {T, Costs, 506}; return true;
    case 101: Out = {T, Costs, T}; return true;
    case 99: Out = {T, IncomeNet, T}; return true;
    case 90: case 93: case 104: case 109: case 114: case 119: case 124: Out = {T, Advance, T}; return true;
    case 98: Out = {T, Advance, 398}; return true;
    default: break;
    }
    static const int Singles[] = {130, 132, 134, 136, 140, 142, 144, 147, 152, 156, 158, 160, 162, 164, 167,
                                  172, 175, 177, 179, 190, 192, 194, 196, 198, 200, 202, 338, 375, 454, 754, 854};
    const bool single = std::find(std::begin(Singles), std::end(Singles), T) != std::end(Singles);
    // Four blocks of twelve positions, each starting 24 after the one before: 217, 241, 265 and
    // 289.
    const bool inRows = (T >= 217 && T <= 228) || (T >= 241 && T <= 252) || (T >= 265 && T <= 276)
                        || (T >= 289 && T <= 300);
    if (!single && !inRows)
        return false;
    Out = {T, Other, T};
    return true;
}

} // namespace

void Pit36IncomeCostRules(const TPit36Call& C)
{
    switch (C.No) {
    case 0: StartOfPass(C); break;
    case 56: case 99: ExemptIncomeHint(C); break;
    case 63: case 106: Art13Costs(C, C.No); break;
    default: break;
    }
}

void Pit36SpouseColumnChecks(const TPit36Call& C)
{
    // Outside a check only the position that started the calculation is examined, so a change in
    // one field does not bring hints for the others that are recalculated with it.
    if (!C.Checking() && C.No != C.Trigger)
        return;
    const int T = C.No;
    if (T == 0)
        return;
    // Boxes 1 and 4 of position 6 are the methods without the spouse, and 2 and 3 those where
    // spouse amounts belong.
    const bool alone = C.Box(6, {1, 4});
    if (T >= 37 && T <= 40) {
        if (alone && C.Box(T, {2}))
            C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie zaznaczono kwadrat ") + C.L(T) + QStringLiteral("a lub ")
                         + QStringLiteral("w poz.") + C.L(6) + QStringLiteral(" zaznaczono nieodpowiedni kwadrat!"));
        return;
    }
    TSpouseAmount what{};
    // Past this line the spouse amount is positive and neither box 2 nor 3 is ticked. Either a
    // method without the spouse was chosen, and the hint goes to the amount, or nothing was
    // ticked, and it goes to position 6.
    if (!SpouseAmount(T, what) || C.Box(6, {2, 3}) || !IsPositive(C.A(T)))
        return;
    if (alone) {
        C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(what.Label) + QString::fromUtf8(what.What) + QStringLiteral("w poz.")
                     + C.L(6) + QStringLiteral(" zaznaczono nieodpowiedni kwadrat!"));
        if (what.Target != T)
            C.MoveTo(what.Target);
    } else if (!C.AnyBox(6)) {
        C.Msg(TMessageKind::Hint, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(6) + QStringLiteral("!"));
        C.MoveTo(6);
    }
}
