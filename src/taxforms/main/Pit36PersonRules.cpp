/*
 * Applies the rule for the position in C.No, with Pit36PersonLimitRules as the single entry that
 * picks the helper. Most helpers serve both the taxpayer and the spouse and tell them apart by
 * position number or by box number. EmploymentCosts calculates: it gathers amounts from the return
 * and the PIT/ZG copies, settles them against the yearly limit and writes the result plus some
 * additional fields in the form data. PitDSpouseData copies texts from other returns and then
 * checks them. The remaining helpers only send messages, many of which depend on the choice in
 * position 6.
 */
#include "taxforms/main/Pit36Rules.h"

#include "base/Seams.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxUnitShared.h"

#include <QDate>

// Employment costs under the yearly limits with the PIT/ZG costs, and the checks of the
// personal situation: foreign pensions, the exemption of art. 44 ust. 7a, the monthly
// advances, the spouse data of a PIT/D filed with the spouse's return and the signatures.

namespace {

// The limit arithmetic runs in long double and returns to Currency only where a value is written
// or shown.
long double Zl(TAmount Value)
{
    return Value.toExtended();
}

// ---- employment costs ---------------------------------------------------------------------

// The limit's text in PIT-36's notices, by its kind (1 to 4).
QString EmploymentLimitText(int Kind)
{
    static const char* const Texts[] = {"z jednego stosunku pracy", "z wielu stosunków pracy",
                                        "z jednego stosunku pracy z dojazdem z innej miejscowości",
                                        "z wielu stosunków pracy z dojazdem z innej miejscowości"};
    // The range test guards the array index: kind 3 reads Texts[2], while 0 or 5 gives an empty
    // text.
    return Kind >= 1 && Kind <= 4 ? QString::fromUtf8(Texts[Kind - 1]) : QString();
}

// Puts an intermediate amount into the form data under its own symbol, creating the field if
// needed. The field is marked as not stored, and without form data or a field the value is
// silently dropped.
void WriteHidden(TPolaFormulPIT36_18* E, const QString& Symbol, long double Value)
{
    if (!E->FormulData())
        return;
    TFormulField* field = E->FormulData()->FindOrAddTypedField(Symbol, QString(), 0, fdt_Amount, true);
    if (!field)
        return;
    field->SetNotStored(true);
    field->SetAmount(Currency::fromExtended(Value));
}

// Calculates 44 for the taxpayer or 87 for the spouse. The return's own amounts start at B: B to
// B+3 are the four kinds under the limit, B+4 is the alternative amount compared with them, and
// B+5 is added at the end outside the limit. The PIT/ZG copies supply matching columns. The larger
// side wins: the limited costs in T, or N together with X.
void EmploymentCosts(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    const bool taxpayer = C.No == 44;
    const int B = taxpayer ? 444 : 487;
    const QString who = taxpayer ? QStringLiteral("podatnika") : QStringLiteral("małżonka");
    const bool hasCopies = taxpayer ? E->PitZGActive : E->SpousePitZGActive;
    const QString pattern = taxpayer ? E->PitZGPattern : E->SpousePitZGPattern;
    const int copies = hasCopies ? (taxpayer ? E->PitZGCount : E->SpousePitZGCount) : 0;
    const auto columnSum = [&](int Pos) -> long double {
        // Without an active PIT/ZG the column counts as 0; copies is then 0 too, so the loops over
        // the copies do not run.
        if (!hasCopies)
            return 0;
        return taxpayer ? SumPitZGColumn(Pos, E, 1) : SumSpousePitZGColumn(Pos, E, 1);
    };
    const auto copyAmount = [&](int I, int Pos) { return Zl(C.AOf(ExpandAliasNumber(pattern, I), Pos)); };

    TEmployeeCostLimitPick limit;
    limit.Year = C.Year();
    int count = 0;
    long double O = 0, S = 0, M = 0, N = 0;
    for (int k = 0; k <= 3; ++k)
        for (int i = 1; i <= copies; ++i) {
            const long double y = copyAmount(i, 430 + k);
            // Amounts up to 0.001 count as zero, so an empty or zero kind does not influence which
            // limit is picked.
            if (y > 0.001L) {
                limit.Pick(k);
                O += y;
            }
        }
    const long double X = columnSum(434);
    for (int k = 0; k <= 3; ++k) {
        const long double s = Zl(C.A(B + k));
        S += s;
        if (s > 0.001L) {
            ++count;
            limit.Pick(k);
        }
        for (int i = 1; i <= copies; ++i) {
            const long double z = copyAmount(i, 440 + k);
            M += z;
            if (z > 0.001L)
                limit.Pick(k);
        }
    }
    // From here S holds the return's own amounts and those of the copies; M is kept so that the
    // copies' share can be taken out again below.
    S += M;
    const long double e = Zl(C.A(B + 4));
    if (e > 0.001L) {
        N = e;
        ++count;
    }
    if (hasCopies) {
        const long double t = columnSum(444);
        N += t;
        if (t > 0.001L)
            ++count;
    }
    // The limit is read only after both loops, when every kind with an amount has been passed to
    // Pick.
    const long double L = limit.L;
    long double T = S + O;
    if (T > L)
        T = L;
    // O shrinks to the room that S leaves under the limit. With L 1000, S 800 and O 500, T is cut
    // from 1300 to 1000 and O to 200; with S at 1000 or more nothing is left of O.
    if (O > 0.001L)
        O = std::min(O, std::max(L - S, 0.0L));
    const QString no = QString::number(C.No);
    WriteHidden(E, QStringLiteral("kosztyZagr") + no + QStringLiteral("_1"), O);
    // S - M leaves only the return's own amounts: with L 1000, S 800 and M 200 the field gets 400.
    // This has to come before S is capped or replaced below.
    WriteHidden(E, QStringLiteral("limit") + no + QStringLiteral("_1"), std::max(L - (S - M), 0.0L));
    // A tie goes to the limited costs. With T 1000, an N + X of 900 keeps S, while 1100 makes N
    // the result; X takes part in the comparison only and is not added to S.
    if (T >= N + X) {
        E->SetFieldText(QStringLiteral("bilety") + no, QString());
        // The cap needs a limit above 0 and an excess of more than 0.001, so a missing limit does
        // not cut S to 0 and a rounding remainder draws no notice.
        if (L > 0.001L && S - L > 0.001L) {
            S = L;
            QString notice = QStringLiteral("W PIT-36 kwotę kosztów uzyskania przychodu ") + who
                             + QStringLiteral(" ze stosunku pracy ograniczono do przysługującego ")
                             + QStringLiteral("limitu kosztów ") + EmploymentLimitText(limit.Kind) + QStringLiteral(" w wysokości ")
                             + C.Amt(Currency::fromExtended(L)) + QStringLiteral(" zł.");
            if (O > 0.001L)
                notice += QStringLiteral(" UWAGA! Zostały uwzględnione ")
                          + QStringLiteral("koszty zagraniczne związane z dochodami rozliczanymi metodą \"wyłączenia z "
                                           "progresją\".");
            C.Msg(TMessageKind::Notice, notice);
            C.MoveTo(B);
        }
    } else {
        S = N;
        // The text "1" records that N was taken; the other branch empties the same field, so a
        // mark from an earlier calculation does not survive.
        E->SetFieldText(QStringLiteral("bilety") + no, QStringLiteral("1"));
    }
    if (L == 0) {
        C.Msg(TMessageKind::Hint, QStringLiteral("Brak definicji limitów kosztów ze stosunku pracy na rok ") + QString::number(C.Year())
                     + QStringLiteral("!"));
        C.MoveTo(0);
    }
    // These amounts join after the comparison and the cap, so the result may be higher than the
    // limit.
    S += Zl(C.A(B + 5)) + columnSum(445);
    const Currency result = Currency::fromExtended(S);
    // The count rises for amounts above 0.001 in B to B+4 and in PIT/ZG column 444; it alone
    // decides which of the two ways of writing is used.
    if (count > 0)
        C.Amount(result);
    else
        C.AmountBlank(result);
}

// ---- personal situation -------------------------------------------------------------------

void ForeignPension(const TPit36Call& C)
{
    // Each row ties a box of 37 to the total and the two pension positions of one person, so the
    // same two tests serve taxpayer and spouse.
    struct Column {
        int Box, Total;
        std::initializer_list<int> Pensions;
        const char* Suffix;
        const char* Whose;
    };
    const Column columns[] = {{1, 82, {378, 379}, "", ""}, {2, 125, {421, 422}, "a", " małżonka"}};
    for (const Column& col : columns) {
        const TAmount p = C.Sum(col.Pensions);
        const TAmount total = C.A(col.Total);
        const QString label = C.L(37) + QLatin1String(col.Suffix);
        // Equal sums mean the pensions are the only income. Pensions of 300 and 200 with a total
        // of 500 require the box; with a total of 700 a ticked box is reported as needless. The
        // missing tick is reported only while C.Checking() holds, the needless one at any time.
        if (!C.Box(37, {col.Box}) && IsPositive(p) && CompareFloatEps(Zl(total), Zl(p)) == 0) {
            if (C.Checking())
                C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono kwadratu w poz.") + label + QStringLiteral(" chociaż wpisana kwota ")
                             + QStringLiteral("emerytury - renty zagr. jest jedynym przychodem."));
        } else if (C.Box(37, {col.Box}) && Exceeds(total, p)) {
            C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie zaznaczono kwadrat w poz.") + label + QStringLiteral(". ")
                         + QStringLiteral("Przychody z emerytury - renty zagr. nie są jedynymi uzyskanymi przychodami")
                         + QString::fromUtf8(col.Whose) + QStringLiteral("."));
        }
    }
}

// The exemption of art. 44 ust. 7a is asked about only after 30 April 2011.
bool AfterCutOff()
{
    return Now().date() > QDate(2011, 4, 30);
}

// Looks for a year without its box and for boxes that exclude each other. The spouse's missing box
// matters only with choice 2 or 3 in position 6, while the clash of 39 and 40 is reported
// regardless of the date.
void ExemptionBoxes(const TPit36Call& C)
{
    const bool after = AfterCutOff();
    if (!C.Box(40, {1}) && C.HasText(41) && after)
        C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(40) + QStringLiteral(" ")
                     + QStringLiteral("albo niepotrzebnie podano rok w poz.") + C.L(41) + QStringLiteral("."));
    if (!C.Box(40, {2}) && C.HasText(42) && C.Box(6, {2, 3}) && after)
        C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(40) + QStringLiteral("a ")
                     + QStringLiteral("albo niepotrzebnie podano rok w poz.") + C.L(42) + QStringLiteral("."));
    if (C.Box(39, {1}) && C.Box(40, {1}))
        C.Msg(TMessageKind::Hint, QStringLiteral("Zaznaczono kwadraty w poz.") + C.L(39) + QStringLiteral(" i ") + C.L(40)
                     + QStringLiteral(". Można zaznaczyć tylko jeden z nich."));
    if (C.Box(39, {2}) && C.Box(40, {2}))
        C.Msg(TMessageKind::Hint, QStringLiteral("Zaznaczono kwadraty w poz.") + C.L(39) + QStringLiteral("a i ") + C.L(40)
                     + QStringLiteral("a. Można zaznaczyć tylko jeden z nich."));
}

// The exemption counts for the five years after the one it was used in.
bool OutsideFiveYears(const TPit36Call& C, int N)
{
    // A missing year on either side is not treated as outside, so an empty position does not draw
    // the five-year message.
    if (!C.HasText(N) || !C.HasText(5))
        return false;
    const int diff = C.Year() - GetPozDatePart(C.E, N, 1);
    // For a 2012 return, 2007 gives 5 and is still inside; 2006 gives 6 and 2012 gives 0, and both
    // are outside.
    return diff < 1 || diff > 5;
}

void ExemptionYear(const TPit36Call& C)
{
    const bool after = AfterCutOff();
    // Position 41 is finished here and returns; everything after this block concerns the spouse's
    // year in 42 and depends mostly on position 6.
    if (C.No == 41) {
        if (C.Box(40, {1}) && C.Empty(41) && after)
            C.Msg(TMessageKind::Error, QStringLiteral("Nie wypełniono poz.") + C.L(41) + QStringLiteral(" albo w poz.") + C.L(40)
                         + QStringLiteral(" niepotrzebnie zaznaczono kwadrat dotyczący podatnika."));
        if (C.Checking() && OutsideFiveYears(C, 41))
            C.Msg(TMessageKind::Error, QStringLiteral("Zwolnienie podatnika, o którym mowa w art.44 ust.7a ustawy, można doliczać przez 5 lat "
                                    "następujących bezpośrednio po roku, w którym podatnik korzystał ze zwolnienia."));
        return;
    }
    if (C.Box(6, {2, 3}) && C.Box(40, {2}) && C.Empty(42) && after)
        C.Msg(TMessageKind::Error, QStringLiteral("Nie wypełniono poz.") + C.L(42) + QStringLiteral(" albo w poz.") + C.L(40)
                     + QStringLiteral("a") + QStringLiteral(" niepotrzebnie zaznaczono kwadrat dotyczący małżonka."));
    // Choices 1 and 4 in position 6 leave no place for a spouse's year, so a filled 42 is reported
    // as either needless or a sign of the wrong choice.
    if (C.Box(6, {1, 4}) && C.HasText(42) && after)
        C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie podano rok korzystania ze zwolnienia małżonka w poz.") + C.L(42)
                     + QStringLiteral(" albo ") + QStringLiteral("zaznaczono nieodpowiedni kwadrat w poz.") + C.L(6)
                     + QStringLiteral("."));
    if (C.Checking() && OutsideFiveYears(C, 42))
        C.Msg(TMessageKind::Error, QStringLiteral("Zwolnienie małżonka, o którym mowa w art.44 ust.7a ustawy, można doliczać przez 5 lat "
                                "następujących bezpośrednio po roku, w którym podatnik korzystał ze zwolnienia."));
}

// Covers twelve positions in a row, so 253 stands for 253 to 264 and 265 for 265 to 276. One
// filled position is enough to give false.
bool NoneTyped(const TPit36Call& C, int First)
{
    for (int n = First; n < First + 12; ++n)
        if (C.HasText(n))
            return false;
    return true;
}

void MonthlyAdvances(const TPit36Call& C)
{
    if (!C.Checking())
        return;
    // Only the first position of a block carries the check, so an empty block is reported once. It
    // matters only if the two amounts add up to a positive sum.
    if (C.No == 253 && IsPositive(C.Sum({355, 71})) && NoneTyped(C, 253))
        C.Msg(TMessageKind::Error, QStringLiteral("Nie wypełniono części N.1. - należnych zaliczek miesięcznych/kwartalnych z "
                                "pozarolniczej działalności gospodarczej i/lub najmu."));
    if (C.No == 265 && C.Box(6, {2, 3}) && IsPositive(C.Sum({398, 114})) && NoneTyped(C, 265))
        C.Msg(TMessageKind::Error, QStringLiteral("Nie wypełniono części N.2. - należnych zaliczek małżonka miesięcznych/kwartalnych z "
                                "pozarolniczej działalności gospodarczej i/lub najmu."));
}

// Trimming removes the joining blank when a part is missing. Two empty parts therefore give an
// empty text, which the caller recognises as nothing to copy.
QString JoinedName(TPolaFormulPIT36_18* E, const QString& Alias, int First, int Second)
{
    return (GetPozTextOf(E, Alias, First) + QLatin1Char(' ') + GetPozTextOf(E, Alias, Second)).trimmed();
}

// Fills 320, 351 or 352 from another return while box 2 of 318 is ticked, then checks what the
// position holds. Any number other than 320 and 351 is handled as 352.
void PitDSpouseData(const TPit36Call& C)
{
    TPolaFormulPIT36_18* E = C.E;
    const int No = C.No;
    if (C.Box(318, {2})) {
        QString v;
        if (E->Pit28Active) {
            if (No == 320)
                v = GetPozTextOf(E, E->Pit28Alias, 1);
            else if (No == 351)
                v = JoinedName(E, E->Pit28Alias, 7, 8);
            else
                v = GetPozTextOf(E, E->Pit28Alias, 5);
        }
        // This comes after the PIT-28 step on purpose of precedence: with both returns active the
        // main one replaces v, even if it yields an empty text.
        if (E->Pit36Active || E->Pit37Active) {
            // With choice 2, 3 or 4 in position 6 of the main return, the identifier and the name
            // are read from a different set of positions than with any other choice.
            const bool joint = C.BoxOf(E->MainAlias, 6, {2, 3, 4});
            if (No == 320)
                v = GetPozTextOf(E, E->MainAlias, joint ? 2 : 1);
            else if (No == 351)
                v = joint ? JoinedName(E, E->MainAlias, 24, 25) : JoinedName(E, E->MainAlias, 11, 12);
            else
                v = GetPozTextOf(E, E->MainAlias, 9);
        }
        // An empty source does not overwrite the position, so a text typed by hand stays.
        if ((E->Pit28Active || E->Pit36Active || E->Pit37Active) && !v.isEmpty())
            C.Text(v);
    } else if (!E->MainAlias.isEmpty() || !E->SpouseMainAlias.isEmpty() || !E->Pit28Alias.isEmpty()
               || !E->SpousePit28Alias.isEmpty()) {
        // Without box 2 the text is cleared, provided at least one of the four aliases is set;
        // with none of them the typed text remains and can be reported below.
        C.Text(QString());
    }

    // The data are required only when four conditions meet: checking is on, box 2 is ticked in
    // 318, 308 holds 0 and position 6 has choice 1.
    if (C.Checking() && C.Empty(No) && C.Box(318, {2}) && C.I(308) == 0 && C.Box(6, {1})) {
        if (No == 320)
            C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(320) + QStringLiteral(" nie wpisano identyfikatora podatkowego małżonka."));
        else if (No == 351)
            C.Msg(TMessageKind::Error, QStringLiteral("Nie wpisano imienia i nazwiska małżonka w poz.") + C.L(351) + QStringLiteral("."));
        else
            C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(352)
                         + QStringLiteral(" nie wpisano nazwy urzędu, do którego został złożony załącznik PIT/D."));
    }
    if (C.HasText(No)) {
        // At most one of the two messages appears: box 1 in 318 is tested first, and the number in
        // 308 is looked at only without it.
        if (C.Box(318, {1}))
            C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie wypełniono poz.") + C.L(No) + QStringLiteral(" skoro w poz.") + C.L(318)
                         + QStringLiteral(" zaznaczono kwadrat nr 1."));
        else if (const int n = C.I(308); n > 0)
            C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie wypełniono poz.") + C.L(No) + QStringLiteral(" skoro w poz.") + C.L(308)
                         + QStringLiteral(" wpisano ") + QString::number(n) + QStringLiteral("."));
    }
    if (No == 320)
        CheckTaxIdKind(E, 320, 0, QStringLiteral("małżonka"), false, 1);
}

// Speaks up only when something was typed into a signature position. For 322 the choice in
// position 6 decides: 2 asks for a handwritten signature, while 1, 3 and 4 say the position should
// stay empty.
void Signatures(const TPit36Call& C)
{
    if (!C.HasText(C.No))
        return;
    if (C.No == 321)
        C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(321) + QStringLiteral(" podatnik powinien złożyć własnoręczny podpis."));
    else if (C.Box(6, {2}))
        C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(322) + QStringLiteral(" małżonek powinien złożyć własnoręczny podpis."));
    else if (C.Box(6, {1, 3, 4}))
        C.Msg(TMessageKind::Hint, QStringLiteral("Nie należy wypełniać poz.") + C.L(322) + QStringLiteral("."));
}

} // namespace

// Grouped cases share a helper that reads C.No again to tell the positions apart, so a new number
// needs handling in the helper as well as here. Other numbers pass through without effect.
void Pit36PersonLimitRules(const TPit36Call& C)
{
    switch (C.No) {
    case 37: ForeignPension(C); break;
    case 40: ExemptionBoxes(C); break;
    case 41: case 42: ExemptionYear(C); break;
    case 44: case 87: EmploymentCosts(C); break;
    case 253: case 265: MonthlyAdvances(C); break;
    case 320: case 351: case 352: PitDSpouseData(C); break;
    case 321: case 322: Signatures(C); break;
    default: break;
    }
}
