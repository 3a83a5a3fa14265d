#include "taxforms/main/Pit36Rules.h"

#include "base/Rounding.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/rules/TaxYearRules.h"

#include <QStringList>

#include <algorithm>
#include <vector>

// Income sections D.1 and D.2, the amounts taken over from PIT/B, PIT/Z, PIT/M and PIT/ZG, and
// the foreign income and foreign tax.

namespace {

bool NonZero(TAmount Value)
{
    return Value > AmountTolerance || Value < -AmountTolerance;
}

bool Differ(TAmount A, TAmount B)
{
    return Exceeds(A, B) || Exceeds(B, A);
}

bool PeselShaped(const TPit36Call& C, int N)
{
    return GetIdentifierKind(C.T(N)) == 3;
}

// Written as an amount when one of the source positions holds text, else with 0 left empty:
// "0,00" shows only where the user typed something.
void WriteUnlessUntyped(const TPit36Call& C, TAmount Value, std::initializer_list<int> Sources)
{
    if (C.Texts(Sources).isEmpty())
        C.AmountBlank(Value);
    else
        C.Amount(Value);
}

// One column of the income table: the taxpayer's (D.1) or the spouse's (D.2, the taxpayer's
// position + 43), with the attachments that feed it.
struct TColumn {
    const TPit36Call& C;
    bool Spouse;

    static TColumn Of(const TPit36Call& C, int TaxpayerNo) { return {C, C.No != TaxpayerNo}; }

    TPolaFormulPIT36_18& E() const { return *C.E; }
    int P(int TaxpayerNo) const { return Spouse ? TaxpayerNo + 43 : TaxpayerNo; }
    int Box() const { return Spouse ? 2 : 1; }
    QString Suffix() const { return Spouse ? QStringLiteral(" małżonka") : QString(); }

    bool ZGCounts() const { return Spouse ? E().SpousePitZGActive : E().PitZGActive; }
    bool HasZG() const { return Spouse ? E().HasSpousePitZG : E().HasPitZG; }
    // Position N summed over the column's PIT/ZG copies, all countries; 0 while they do not count.
    TAmount ZG(int N) const
    {
        if (!ZGCounts())
            return ZeroAmount;
        return Currency::fromExtended(Spouse ? SumSpousePitZGColumn(N, C.E, 1) : SumPitZGColumn(N, C.E, 1));
    }
    QString ZGTexts(int N) const
    {
        return Spouse ? ConcatSpousePitZGColumn(N, C.E) : ConcatPitZGColumn(N, C.E);
    }
    // The aliases of the column's PIT/ZG copies that count, in their order; none while they
    // do not count.
    QStringList ZGCopies() const
    {
        QStringList aliases;
        if (!ZGCounts())
            return aliases;
        const QString pattern = Spouse ? E().SpousePitZGPattern : E().PitZGPattern;
        const int count = Spouse ? E().SpousePitZGCount : E().PitZGCount;
        for (int i = 1; i <= count && !pattern.isEmpty(); ++i)
            aliases << ExpandAliasNumber(pattern, i);
        return aliases;
    }

    bool PitZActive() const { return Spouse ? E().SpousePitZActive : E().PitZActive; }
    bool HasPitZ() const { return Spouse ? E().HasSpousePitZ : E().HasPitZ; }
    TAmount Zf(int N) const { return C.AOf(Spouse ? E().SpousePitZAlias : E().PitZAlias, N); }
    bool PitZByBooks() const { return PitZActive() && C.Box(39, {Box()}); }
    bool PitZByNorms() const { return PitZActive() && C.Box(40, {Box()}); }

    bool PitBActive() const { return Spouse ? E().SpousePitBActive : E().PitBActive; }
    bool HasPitB() const { return Spouse ? E().HasSpousePitB : E().HasPitB; }
    QString PitBAlias() const { return Spouse ? E().SpousePitBAlias : E().PitBAlias; }
};

// ---- rows -------------------------------------------------------------------------------

// A row whose printed amount is the user's entry (N + 500) plus a PIT/ZG column.
void EntryWithPitZG(const TPit36Call& C, int TaxpayerNo, int ZGColumn)
{
    const TColumn col = TColumn::Of(C, TaxpayerNo);
    WriteUnlessUntyped(C, C.A(C.No + 500) + col.ZG(ZGColumn), {C.No + 500});
}

void BusinessRevenue(const TPit36Call& C)
{
    const TColumn col = TColumn::Of(C, 51);
    const int a = col.Spouse ? 394 : 451;
    WriteUnlessUntyped(C, C.A(a) + C.A(a + 1) + col.ZG(112), {a, a + 1});
}

void BusinessNipHint(const TPit36Call& C)
{
    const TColumn col = TColumn::Of(C, 52);
    const TAmount sum = C.A(col.P(52)) + C.A(col.P(51));
    const int id = col.Spouse ? 2 : 1;
    if (!(col.PitBActive() || IsPositive(sum)) || !PeselShaped(C, id))
        return;
    QString text = QStringLiteral("Ponieważ ") + (col.Spouse ? QStringLiteral("małżonek") : QStringLiteral("podatnik"))
                   + QStringLiteral(" prowadzi działalność gospodarczą");
    if (col.PitBActive() && sum < AmountTolerance)
        text += QStringLiteral(" (jest załączony formularz PIT/B)");
    C.Msg(TMessageKind::Hint, text + QStringLiteral(" to w poz.") + C.L(id) + QStringLiteral(" należy wpisać identyfikator podatkowy NIP."));
    C.MoveTo(id);
}

// Income (53) or loss (54) of the business row, and its domestic part in 1053/1054 for the
// deductions: from PIT/Z when the exemption is added back, else revenue against costs.
void BusinessResult(const TPit36Call& C, bool Income)
{
    const TColumn col = TColumn::Of(C, Income ? 53 : 54);
    const int hidden = col.P(Income ? 1053 : 1054);
    const TAmount zgRevenue = col.ZG(112), zgCosts = col.ZG(212);
    const int zIncome = col.PitZByBooks() ? 20 : col.PitZByNorms() ? 34 : 0;
    TAmount value;
    if (zIncome) {
        const TAmount own = col.Zf(Income ? zIncome : zIncome + 1);
        const TAmount other = col.Zf(Income ? zIncome + 1 : zIncome);
        SetPozAmount(C.E, hidden, own);
        if (col.ZGCounts())
            value = Income ? zgRevenue + own - zgCosts - other : zgCosts + own - zgRevenue - other;
        else {
            value = own;
            AnnouncePitZTransfer(C, Income ? QStringLiteral("dochodu") : QStringLiteral("straty"), QString(), own);
        }
    } else if (col.Spouse && col.HasPitZ()) {
        value = ZeroAmount;
        // the domestic part goes with the row: a figure an earlier PIT/Z left here would still
        // steer the deductions added back
        SetPozAmount(C.E, hidden, ZeroAmount);
    } else {
        const TAmount revenue = C.A(col.P(51)), costs = C.A(col.P(52));
        if (!C.Box(39, {col.Box()}) && !C.Box(40, {col.Box()}))
            value = Income ? revenue - costs : costs - revenue;
        else
            value = C.A(C.No);
        TAmount domestic = Max0(value);
        if (col.ZGCounts()) {
            const TAmount r = revenue - zgRevenue, k = costs - zgCosts;
            domestic = Max0(Income ? r - k : k - r);
        }
        SetPozAmount(C.E, hidden, domestic);
    }
    const TAmount floor = col.Spouse && !Income ? AmountTolerance : ZeroAmount;
    C.AmountBlank(value < floor ? ZeroAmount : value);
}

// 56 (99): the income exempt under PIT/Z.
void ExemptIncome(const TPit36Call& C)
{
    const TColumn col = TColumn::Of(C, 56);
    if (col.PitZByBooks()) {
        const TAmount value = col.Zf(22);
        AnnouncePitZTransfer(C, QStringLiteral("dochodu"), QString(), value);
        C.AmountBlank(value);
    } else if (col.HasPitZ()) {
        C.AmountBlank(ZeroAmount);
    }
}

// Business revenue (451, 394) or costs (552, 595) from PIT/Z or from the first PIT/B copy.
void BusinessFromAttachment(const TPit36Call& C, bool Spouse, int PitZNo, int PitBNo, const QString& What)
{
    const TColumn col{C, Spouse};
    if (col.PitZByBooks()) {
        const TAmount value = col.Zf(PitZNo);
        AnnouncePitZTransfer(C, What, QString(), value);
        C.AmountBlank(value);
    } else if (col.PitBActive()) {
        const TAmount value = C.AOf(col.PitBAlias(), PitBNo);
        AnnouncePitBTransfer(C, What, QString(), value);
        if (!IsPositive(value) && GetPozTextOf(C.E, col.PitBAlias(), PitBNo).isEmpty())
            C.AmountBlank(value);
        else
            C.Amount(value);
    } else if (col.HasPitZ() || col.HasPitB()) {
        C.AmountBlank(ZeroAmount);
    }
}

void FarmHints(const TPit36Call& C)
{
    const TColumn col = TColumn::Of(C, 58);
    const int withoutBooks = col.Spouse ? 500 : 357;
    if (NonZero(C.A(C.No)) && IsPositive(C.A(withoutBooks)) && C.A(withoutBooks + 1) < AmountTolerance)
        C.Msg(TMessageKind::Hint, QStringLiteral("Podatnicy nieprowadzący ksiąg nie wypełniają poz.") + C.L(C.No) + QStringLiteral("!"));
    const int id = col.Spouse ? 2 : 1;
    if (IsPositive(C.A(C.No) + C.A(C.No - 1)) && PeselShaped(C, id)) {
        C.Msg(TMessageKind::Hint, QStringLiteral("Ponieważ ") + (col.Spouse ? QStringLiteral("małżonek") : QStringLiteral("podatnik"))
                     + QStringLiteral(" uzyskuje przychody z działów specjalnych produkcji rolnej to w poz.") + C.L(id)
                     + QStringLiteral(" należy wpisać identyfikator podatkowy NIP."));
        C.MoveTo(id);
    }
}

// Advances of business and rental belong in one position only.
void AdvanceTwiceHint(const TPit36Call& C)
{
    const TColumn col = TColumn::Of(C, 71);
    const int business = col.P(355);
    if (IsPositive(C.A(business)) && IsPositive(C.A(C.No)))
        C.Msg(TMessageKind::Hint, QStringLiteral("Kwotę zaliczek z dział. gosp. ")
                     + (col.Spouse ? QStringLiteral("małżonka") : QStringLiteral("podatnika"))
                     + QStringLiteral(" oraz najmu i dzierżawy należy wpisać w jednej z poz.") + C.L(business)
                     + QStringLiteral(" lub poz.") + C.L(C.No) + QStringLiteral("!"));
}

void TwoAdvanceMethodsHint(const TPit36Call& C)
{
    if (NonZero(C.A(C.No - 1)) && NonZero(C.A(C.No)))
        C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(C.No - 1) + QStringLiteral(" i ") + C.L(C.No)
                     + QStringLiteral(" wpisano kwoty zaliczek obliczonych metodą \"zwykłą\" i metodą uproszczoną. "
                                      "Należy usunąć jedną z kwot!"));
}

// Row "other sources": the foreign pensions (without costs) and the rest.
struct TOtherSources {
    int Revenue, Costs;  // 77 and 78
    TAmount S;           // the pensions

    static TOtherSources Of(const TPit36Call& C, bool Spouse)
    {
        const int pensions = Spouse ? 421 : 378;
        return {Spouse ? 120 : 77, Spouse ? 121 : 78, C.A(pensions) + C.A(pensions + 1)};
    }
};

void OtherRevenue(const TPit36Call& C)
{
    const TColumn col = TColumn::Of(C, 77);
    const int other = col.Spouse ? 420 : 377;
    WriteUnlessUntyped(C, C.A(other) + C.A(other + 1) + C.A(other + 2) + col.ZG(273), {other, other + 1, other + 2});
}

void OtherIncome(const TPit36Call& C)
{
    const TOtherSources row = TOtherSources::Of(C, C.No == 122);
    C.AmountBlank(row.S + Max0(C.A(row.Revenue) - row.S - C.A(row.Costs)));
}

void OtherLoss(const TPit36Call& C)
{
    const TOtherSources row = TOtherSources::Of(C, C.No == 123);
    C.AmountBlank(Max0(C.A(row.Costs) - (C.A(row.Revenue) - row.S)));
}

void PensionCostsHint(const TPit36Call& C)
{
    const TColumn col = TColumn::Of(C, 78);
    const TOtherSources row = TOtherSources::Of(C, col.Spouse);
    if (!IsPositive(C.A(C.No)) || C.A(col.Spouse ? 420 : 377) >= AmountTolerance || col.ZG(224) >= AmountTolerance
        || !IsPositive(row.S))
        return;
    C.Msg(TMessageKind::Hint, QStringLiteral("Koszty uzyskania przychodu nie przysługują od emerytury - renty ")
                 + (col.Spouse ? QStringLiteral("małżonka") : QStringLiteral("podatnika"))
                 + QStringLiteral(" z zagranicy."));
    C.MoveTo(C.No + 500);
}

// Foreign pensions (378, 379; spouse 421, 422) from PIT/ZG, and the box of position 37 that
// says they are the only revenue.
void ForeignPension(const TPit36Call& C)
{
    const bool spouse = C.No >= 421;
    const TColumn col{C, spouse};
    const int first = spouse ? 421 : 378;
    const bool isFirst = C.No == first;
    if (col.ZGCounts()) {
        const TAmount value = col.ZG(isFirst ? 245 : 246);
        AnnouncePitZGTransfer(C, QStringLiteral("przychodu"), QString(), value);
        C.AmountBlank(Max0(value));
    } else if (col.HasZG()) {
        C.AmountBlank(ZeroAmount);
    }
    // the taxpayer's check sits on the second sub-field, the spouse's on the first
    if (isFirst != spouse || !C.Checking() || !C.Box(37, {col.Box()}))
        return;
    if (spouse && !C.Box(6, {2, 3}))
        return;
    if (C.A(first) + C.A(first + 1) >= AmountTolerance
        || (col.ZGCounts() && col.ZG(245) + col.ZG(246) >= AmountTolerance))
        return;
    C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(first) + QStringLiteral(" lub ") + C.L(first + 1)
                 + QStringLiteral(" nie wpisano kwoty emerytury - renty zagranicznej")
                 + QStringLiteral(" lub niepotrzebnie zaznaczono kwadrat w poz.") + C.L(37)
                 + (spouse ? QStringLiteral("a.") : QStringLiteral(".")));
}

// 129-132: income (129, 130) and advances (131, 132) of the children from the PIT/M copies.
void PitMRow(const TPit36Call& C)
{
    const TPolaFormulPIT36_18& E = *C.E;
    const bool spouse = C.No == 130 || C.No == 132;
    const bool advance = C.No >= 131;
    const bool active = spouse ? E.SpousePitMActive : E.PitMActive;
    const bool has = spouse ? E.HasSpousePitM : E.HasPitM;
    // advances paid (188) are to be looked at again when the children's advances change
    const auto clearPaidAdvances = [&C] {
        if (C.T(688).isEmpty())
            SetPozText(C.E, 188, QString());
    };
    if (active) {
        TAmount value;
        if (has) {
            const QString pattern = spouse ? E.SpousePitMPattern : E.PitMPattern;
            const int copies = spouse ? E.SpousePitMCount : E.PitMCount;
            for (int i = 1; i <= copies; ++i)
                value += C.AOf(ExpandAliasNumber(pattern, i), advance ? 30 : 29);
        }
        AnnouncePitMTransfer(C, spouse ? QStringLiteral(" małżonka") : QString(), value);
        if (advance && IsPositive(value) && Differ(value, C.A(C.No)))
            clearPaidAdvances();
        C.AmountBlank(value);
    } else if (has) {
        if (advance && IsPositive(C.A(C.No)))
            clearPaidAdvances();
        C.AmountBlank(ZeroAmount);
    }
}

// ---- foreign income ---------------------------------------------------------------------

// The fields the employment-cost rule of 44 (87) leaves for the foreign income.
QString HiddenSymbol(const char* Name, const TColumn& Col, const char* Variant)
{
    return QLatin1String(Name) + QString::number(Col.P(44)) + QLatin1String(Variant);
}

TAmount HiddenAmount(const TPit36Call& C, const QString& Symbol)
{
    return C.E->GetFieldAmount(Symbol, QString());
}

bool TicketCosts(const TPit36Call& C, const TColumn& Col)
{
    return C.E->GetFieldText(HiddenSymbol("bilety", Col, ""), QString()) == QLatin1String("1");
}

TAmount ZGSum(const TColumn& Col, std::initializer_list<int> Ns)
{
    TAmount sum;
    for (int n : Ns)
        sum += Col.ZG(n);
    return sum;
}

// Foreign wages of the exemption with progression less their costs: the costs the employment
// limit left for them (kosztyZagr), or the ticket costs when those were taken.
TAmount PitZGWageIncomeForProgression(const TColumn& Col)
{
    const TPit36Call& C = Col.C;
    const TAmount costs = TicketCosts(C, Col) ? ZGSum(Col, {434}) : HiddenAmount(C, HiddenSymbol("kosztyZagr", Col, "_1"));
    return ZGSum(Col, {108}) - (costs + ZGSum(Col, {435}));
}

// The limited costs of the foreign wages under the credit method: the lump sums up to what is
// left of the limit, or the ticket costs when those were taken.
TAmount PitZGWageCostsForCredit(const TColumn& Col)
{
    const TPit36Call& C = Col.C;
    if (TicketCosts(C, Col))
        return ZGSum(Col, {444});
    const TAmount lumpSums = ZGSum(Col, {440, 441, 442, 443});
    const TAmount limit = HiddenAmount(C, HiddenSymbol("limit", Col, "_1"));
    return limit >= lumpSums ? lumpSums : limit;
}

// 166 (167): foreign income under the exemption with progression.
void ProgressionIncome(const TPit36Call& C)
{
    const TColumn col{C, C.No == 167};
    SkipVerify(C.E, true);
    if (col.ZGCounts()) {
        const QString mode = C.T(C.No + 200);
        if (!mode.isEmpty() && mode != QLatin1String("2"))
            return;
        C.A(col.P(44));  // the employment costs leave what the limit has for the foreign wages
        const TAmount wages = PitZGWageIncomeForProgression(col);
        TAmount a = (col.ZG(26) + Max0(wages)) - col.ZG(8);
        TAmount j = wages;
        if (a < ZeroAmount) {
            j = a;
            a = ZeroAmount;
        }
        if (IsPositive(a))
            SetPozAmount(C.E, C.No, a);
        else if (j >= ZeroAmount)
            SetPozText(C.E, C.No, QString());
        else
            SetPozText(C.E, C.No, C.Amt(ZeroAmount));
    } else if (col.HasZG()) {
        C.AmountBlank(ZeroAmount);
    }
}

// The PIT/ZG costs of art. 13 that fit under the limits, as the cost rule of 63 (106) left them.
TAmount Art13ForeignCostsAllowed(const TColumn& Col)
{
    const TPolaFormulPIT36_18& E = *Col.C.E;
    const int column = Col.Spouse ? SpouseColumn : TaxpayerColumn;
    TAmount sum;
    for (int k = 0; k < 3; ++k)
        sum += Max0(TAmount(E.Art13CostsLimited[column][k])
                    - (TAmount(E.Art13CostsTotal[column][k]) - E.Art13CostsForeign[column][k]));
    return Max0(sum + E.Art13OtherCostsForeign[column]);
}

// The income under the credit method of the PIT/ZG positions that Zg reads (the column's sums
// or one copy's), with the wage and art. 13 costs allowed for them: the sum of the sources,
// each of them 0 where it makes a loss (AllNonNegative is then cleared).
template <class TZg>
TAmount CreditIncomeOf(const TZg& Zg, TAmount WageCosts, TAmount Art13Costs, bool& AllNonNegative)
{
    TAmount a;
    AllNonNegative = true;
    const auto part = [&](TAmount Value) {
        if (Value < ZeroAmount)
            AllNonNegative = false;
        else
            a += Value;
    };
    part(Zg(109) - (WageCosts + Zg(445)));
    part(Zg(112) - Zg(212));
    part(Zg(115) - Art13Costs);
    part(Zg(118) - Zg(218));
    part(Zg(121) - Zg(221));
    part(Zg(245) + Zg(246));
    part(Zg(273) - Zg(224));
    return a;
}

// Whole split over the copies in proportion to their Weights, to the grosz; the last copy
// with a weight takes what the rounding leaves, so that the parts add up to Whole.
std::vector<TAmount> Apportion(TAmount Whole, const std::vector<TAmount>& Weights)
{
    std::vector<TAmount> parts(Weights.size());
    TAmount total;
    int last = -1;
    for (size_t i = 0; i < Weights.size(); ++i)
        if (!NearZero(Weights[i])) {
            total += Weights[i];
            last = int(i);
        }
    if (last < 0 || NearZero(total))
        return parts;
    TAmount given;
    for (int i = 0; i < last; ++i) {
        if (NearZero(Weights[size_t(i)]))
            continue;
        parts[size_t(i)] = RoundToDigitsCurr(-2, Whole.toExtended() * Weights[size_t(i)].toExtended() / total.toExtended());
        given += parts[size_t(i)];
    }
    parts[size_t(last)] = Whole - given;
    return parts;
}

// 871 (872): foreign income under the credit method.
void CreditIncome(const TPit36Call& C)
{
    const TColumn col{C, C.No == 872};
    SkipVerify(C.E, true);
    if (col.ZGCounts()) {
        bool allNonNegative = true;
        C.A(col.P(44));  // the employment costs leave the limit and the ticket choice
        C.A(col.P(63));  // the art. 13 costs are worked out there
        const TAmount a = CreditIncomeOf([&col](int N) { return col.ZG(N); }, PitZGWageCostsForCredit(col),
                                         Art13ForeignCostsAllowed(col), allNonNegative);
        // a foreign loss is not an amount still to come from PIT/ZG
        const TAmount announced = a.isZero() && !allNonNegative ? -TAmount(Currency::fromUnits(10)) : a;
        AnnouncePitZGTransfer(C, QStringLiteral("dochodu"), col.Suffix(), announced);
        if (col.ZGTexts(27).isEmpty())
            C.AmountBlank(a);
        else
            C.Amount(a);
        if (IsPositive(a))
            C.Msg(TMessageKind::Notice, col.Spouse ? QStringLiteral("Również do części D.2. został przeniesiony dochód małżonka z "
                                                 "załącznika(-ów) PIT/ZG.")
                                : QStringLiteral("Również do części D.1. został przeniesiony dochód podatnika z "
                                                 "załącznika(-ów) PIT/ZG."));
    } else if (col.HasZG()) {
        C.AmountBlank(ZeroAmount);
    } else if (IsPositive(C.A(C.No))) {
        const TAmount children = C.A(col.Spouse ? 130 : 129);
        const QString part = col.Spouse ? QStringLiteral("D.2.") : QStringLiteral("D.1.");
        if (C.A(col.P(82)) + children >= AmountTolerance) {
            if (Exceeds(C.A(C.No), C.A(col.P(84)) + children))
                C.Msg(TMessageKind::Hint, QStringLiteral("Dochód uzyskany za granicą wpisany w poz.") + C.L(C.No)
                             + QStringLiteral(" jest większy od sumy dochodów wykazanych w części ") + part
                             + (col.Spouse ? QStringLiteral(" Także") : QStringLiteral(". Także")) + QStringLiteral(" w części ")
                             + part
                             + QStringLiteral(" powinien być wpisany dochód (kwota przychodów i kosztów) uzyskany za "
                                              "granicą. Proszę sprawdzić."));
        } else {
            C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(C.No) + QStringLiteral(" wykazano kwotę dochodów uzyskanych za granicą. ")
                         + QStringLiteral("Kwotę dochodów (przychodów i kosztów) należy także wpisać w części ") + part);
        }
    } else if (C.Checking() && C.T(C.No).isEmpty() && C.I(312) > 0) {
        const QString lead = QStringLiteral("Podano ilość załączników PIT/ZG w poz.") + C.L(312)
                             + QStringLiteral(" a nie podano kwoty w poz.") + C.L(166) + QStringLiteral(" i/lub ");
        const QString tail = QStringLiteral(". Należy wpisać kwotę dochodu z zagranicy lub 0,00.");
        if (!col.Spouse && C.Box(6, {1, 4}) && C.T(166).isEmpty()) {
            C.Msg(TMessageKind::Error, lead + C.L(871) + tail);
            C.MoveTo(166);
        } else if (col.Spouse && C.Box(6, {2, 3}) && C.Texts({166, 167, 871}).isEmpty()) {
            C.Msg(TMessageKind::Error, lead + C.L(167) + QStringLiteral(", i/lub ") + C.L(871) + QStringLiteral(", i/lub ") + C.L(872)
                         + tail);
            C.MoveTo(166);
        }
    }
}

// The credit-method income and the tax paid of each PIT/ZG copy of the column. The wage costs
// and the art. 13 costs are limited for the column as a whole; each copy takes its share of
// what the limits allow in proportion to its own costs of the kind (the ticket costs as typed).
std::vector<TStateCredit> CreditByCopy(const TColumn& Col)
{
    const TPit36Call& C = Col.C;
    const QStringList copies = Col.ZGCopies();
    std::vector<TStateCredit> states;
    if (copies.isEmpty())
        return states;
    C.A(Col.P(44));
    C.A(Col.P(63));
    const size_t n = size_t(copies.size());
    const auto weights = [&](std::initializer_list<int> Ns, bool PositiveOnly) {
        std::vector<TAmount> w(n);
        for (size_t i = 0; i < n; ++i)
            for (int pos : Ns) {
                const TAmount y = C.AOf(copies[qsizetype(i)], pos);
                w[i] += PositiveOnly ? Max0(y) : y;
            }
        return w;
    };
    const bool tickets = TicketCosts(C, Col);
    const std::vector<TAmount> wageCosts =
        tickets ? weights({444}, false) : Apportion(PitZGWageCostsForCredit(Col), weights({440, 441, 442, 443}, false));
    // art. 13 points 5, 7 and 9 (positions 459-464 in pairs); the other costs (465) are not limited
    const TPolaFormulPIT36_18& E = *C.E;
    const int column = Col.Spouse ? SpouseColumn : TaxpayerColumn;
    std::vector<TAmount> art13 = weights({465}, true);
    for (int k = 0; k < 3; ++k) {
        const TAmount allowed = Max0(TAmount(E.Art13CostsLimited[column][k])
                                     - (TAmount(E.Art13CostsTotal[column][k]) - E.Art13CostsForeign[column][k]));
        const std::vector<TAmount> shares = Apportion(allowed, weights({459 + 2 * k, 460 + 2 * k}, true));
        for (size_t i = 0; i < n; ++i)
            art13[i] += shares[i];
    }
    for (size_t i = 0; i < n; ++i) {
        const QString& alias = copies[qsizetype(i)];
        bool allNonNegative = true;
        const TAmount income = CreditIncomeOf([&](int N) { return C.AOf(alias, N); }, wageCosts[i], art13[i], allNonNegative);
        states.push_back({income, C.AOf(alias, 28)});
    }
    return states;
}

// Rows of a PIT/ZG copy in which the tax paid abroad stands against income of the exemption
// with progression alone: that tax is not the one the credit is for.
void ProgressionTaxHint(const TPit36Call& C, const TColumn& Col)
{
    for (const QString& alias : Col.ZGCopies()) {
        QStringList rows;
        for (int row = 0; row < 6; ++row) {
            const int progression = 8 + 3 * row;
            if (IsPositive(C.AOf(alias, progression + 2)) && IsPositive(C.AOf(alias, progression))
                && !IsPositive(C.AOf(alias, progression + 1)))
                rows << QString::number(progression + 2);
        }
        if (rows.isEmpty())
            continue;
        const QString country = C.TOf(alias, 6).trimmed();
        C.Msg(TMessageKind::Hint, QStringLiteral("W załączniku PIT/ZG") + Col.Suffix()
                     + (country.isEmpty() ? QString() : QStringLiteral(" (") + country + QStringLiteral(")"))
                     + QStringLiteral(" w poz.") + rows.join(QStringLiteral(", "))
                     + QStringLiteral(" wpisano podatek zapłacony za granicą od dochodu wykazanego tylko w kolumnie "
                                      "\"ust. 8\" (wyłączenie z progresją). Podatek ten został przeniesiony do poz.")
                     + C.L(C.No)
                     + QStringLiteral(" razem z podatkiem od dochodu z kolumny \"ust. 9 i 9a\". "
                                      "Proszę sprawdzić, czy dochód wpisano we właściwej kolumnie."));
    }
}

// 881 (882): the tax paid abroad.
void ForeignTax(const TPit36Call& C)
{
    const TColumn col{C, C.No == 882};
    SkipVerify(C.E, true);
    const int income = col.Spouse ? 872 : 871;
    TAmount v = C.A(C.No);
    const TAmount j = C.A(income);
    if (col.ZGCounts()) {
        v = col.ZG(28);
        AnnouncePitZGTransfer(C, QStringLiteral("podatku"), col.Suffix(), v);
        v = Max0(v);
        if (col.ZGTexts(27).isEmpty())
            C.AmountBlank(v);
        else
            C.Amount(v);
        ProgressionTaxHint(C, col);
    } else if (col.HasZG()) {
        C.AmountBlank(ZeroAmount);
    } else {
        const TAmount advances = C.A(col.P(85)) + C.A(col.Spouse ? 132 : 131);
        const TAmount incomes = C.A(col.P(84)) + C.A(col.Spouse ? 130 : 129);
        const bool sameIncome = !Differ(incomes, j) && (!col.Spouse || IsPositive(incomes));
        if (IsPositive(j) && (col.Spouse || IsPositive(C.A(85))) && IsPositive(advances) && sameIncome) {
            const QString part = col.Spouse ? QStringLiteral("D.2.") : QStringLiteral("D.1.");
            C.Msg(TMessageKind::Hint, QStringLiteral("Podatku zapłaconego za granicą od dochodu wykazanego w części ") + part
                         + QStringLiteral(" i w poz.") + C.L(income) + QStringLiteral(" nie należy wpisywać w części ")
                         + part + QStringLiteral(". Należy usunąć tę kwotę z części ") + part
                         + QStringLiteral(" z kolumny \"f\" a wpisać tylko w poz.") + C.L(C.No) + QStringLiteral("."));
        }
    }
    if (IsPositive(v) && C.T(income).isEmpty() && (!col.Spouse || !C.Box(6, {1, 4}))) {
        C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(income) + QStringLiteral(" nie wpisano kwoty dochodu uzyskanego za granicą."));
        C.MoveTo(income);
    }
}

} // namespace

std::vector<TStateCredit> PitZGCreditByState(const TPit36Call& C, bool Spouse)
{
    return CreditByCopy(TColumn{C, Spouse});
}

void Pit36IncomeRows(const TPit36Call& C)
{
    const int n = C.No;
    switch (n) {
    case 45: case 59: case 64: case 69: case 74: case 88: case 102: case 107: case 112: case 117:
        C.AmountBlank(Max0(C.A(n - 2) - C.A(n - 1)));
        break;
    case 46: case 60: case 65: case 70: case 75: case 89: case 103: case 108: case 113: case 118:
        C.AmountBlank(Max0(C.A(n - 2) - C.A(n - 3)));
        break;
    case 49: case 92: C.AmountBlank(C.A(n - 1)); break;
    case 55: C.AmountBlank(C.A(355) + C.A(356)); break;
    case 57: C.AmountBlank(C.A(357) + C.A(358)); break;
    case 98: C.AmountBlank(C.A(398) + C.A(399)); break;
    case 100: C.AmountBlank(C.A(500) + C.A(501)); break;
    case 51: case 94: BusinessRevenue(C); break;
    case 52: case 95:
        EntryWithPitZG(C, 52, 212);
        BusinessNipHint(C);
        break;
    case 53: case 54: BusinessResult(C, n == 53); break;
    case 56: ExemptIncome(C); break;
    case 58: case 101: FarmHints(C); break;
    case 71: case 114: AdvanceTwiceHint(C); break;
    case 356: case 399: TwoAdvanceMethodsHint(C); break;
    case 77: case 120: OtherRevenue(C); break;
    case 79: case 122: OtherIncome(C); break;
    case 80: case 123: OtherLoss(C); break;
    case 78: case 121: PensionCostsHint(C); break;
    case 378: case 379: ForeignPension(C); break;
    case 451: BusinessFromAttachment(C, false, 18, 52, QStringLiteral("przychodu")); break;
    case 552: BusinessFromAttachment(C, false, 19, 53, QStringLiteral("kosztów")); break;
    default: break;
    }
}

void Pit36LateIncomeRows(const TPit36Call& C)
{
    switch (C.No) {
    case 96: case 97: BusinessResult(C, C.No == 96); break;
    case 99: ExemptIncome(C); break;
    case 129: case 130: case 131: case 132: PitMRow(C); break;
    case 394: BusinessFromAttachment(C, true, 18, 52, QStringLiteral("przychodu")); break;
    case 595: BusinessFromAttachment(C, true, 19, 53, QStringLiteral("kosztów")); break;
    case 421: case 422: ForeignPension(C); break;
    default: break;
    }
}

void Pit36IncomeValues(const TPit36Call& C)
{
    static const std::pair<int, int> Entries[] = {{43, 109}, {62, 115}, {67, 118}, {68, 218},
                                                  {72, 121}, {73, 221}, {78, 224}};
    for (const auto& [n, column] : Entries)
        if (C.No == n || C.No == n + 43) {
            EntryWithPitZG(C, n, column);
            return;
        }
    switch (C.No) {
    case 166: case 167: ProgressionIncome(C); break;
    case 871: case 872: CreditIncome(C); break;
    case 881: case 882: ForeignTax(C); break;
    default: break;
    }
}
