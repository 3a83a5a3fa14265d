// The calculation routine of PIT-28: revenue from the copies, deductions, the lump sums per
// rate, the settlement, the 1 % and where the set's PIT/D is filed.

#include "taxforms/other/PIT28_16A.h"

#include "base/Cp1250.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxAmount.h"
#include "taxforms/TaxUnitShared.h"

#include <cmath>

namespace {

using E_t = TPolaFormulPIT28_16A;

// The rates as fractions of 1000, and five times the rate for revenue set by the tax office.
const int RatePerMille[6] = {30, 55, 85, 100, 170, 200};
// Index K runs from 0 to 5 in both tables and is also the offset inside the groups of six
// positions (36 + K, 43 + K, 80 + K, 88 + K). Changing the order of one table means changing the
// other and the position arithmetic below. Index 1, for example, pairs 55 per mille with the
// factor 0.275.
const long double OfficeFactor[6] = {0.15L, 0.275L, 0.425L, 0.5L, 0.85L, 1.0L};

// The state of one calculation, handed by reference to each rule: the return E, the position N
// being calculated and the position Trigger that led to the call. E is not owned and must not be
// null, which Pit28Calc ensures. The methods are const but still write to the return through E;
// Amount and Blank store the result of the field being calculated, not of a position passed in.
struct Call {
    E_t* E;
    int N;
    int Trigger;

    TAmount A(int No) const { return GetPozAmount(E, No); }
    TAmount Sum(std::initializer_list<int> Nos) const
    {
        TAmount s;
        for (int n : Nos)
            s += A(n);
        return s;
    }
    QString T(int No) const { return GetPozText(E, No); }
    QString L(int No) const { return GetPozLabel(E, No); }
    int I(int No) const { return GetPozInteger(E, No); }
    bool Box(int No, std::initializer_list<int> Boxes) const { return IsPozInSet(E, No, Boxes); }
    // With no square ticked in position 135 the PIT/D is taken to belong to this return. A tick
    // there means that it goes with another return, so the hints and errors asking for a PIT/D are
    // held back.
    bool NoPitDBox() const { return !Box(135, {1, 2}); }
    void Msg(TMessageKind Kind, const QString& Text) const { E->AddMessage(Kind, Text); }
    void Amount(TAmount V) const { SetResultAmount(E, V); }
    void Blank(TAmount V) const { SetResultAmountBlank(E, V); }
    QString Amt(TAmount V) const { return FormatCalcAmount(E, V); }
    // Rounded to Step with the half-up or cut mode of the field being calculated.
    long double Round(long double V, long double Step) const
    {
        // The rounding mode comes from the number format of the field being calculated, so a rule
        // that needs other decimals has to set them before it calls this, as LumpSumExempt does.
        return RoundCalcValue(E, E->NumberFormat.Decimals, E->NumberFormat.Trunc, V, Step);
    }
};

TAmount FromExtended(long double V)
{
    return Currency::fromExtended(V);
}

// Amount x PerMille / 1000 to 0.0001 zł, a half going to the even unit.
TAmount TimesRate(TAmount V, int PerMille)
{
    // The product is formed in 128 bits so that a large amount times the rate cannot overflow, and
    // in integers so that no binary fraction disturbs the half. 12345 units at 55 per mille give
    // 678975, that is 678 remainder 975, and round to 679.
    const __int128 p = __int128(Currency(V).units()) * PerMille;
    __int128 q = p / 1000;
    const __int128 r = p % 1000;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    // An exact half moves only an odd quotient: 50 units at 30 per mille give 1500 and round to 2,
    // while 100 units at 85 give 8500 and stay at 8. Division truncates towards zero, so a
    // negative product is corrected downwards.
    if (twice > 1000 || (twice == 1000 && (q % 2) != 0))
        q += p < 0 ? -1 : 1;
    return Currency::fromUnits(qint64(q));
}

// The stored per cent of a share position times Whole, as an unrounded amount.
TAmount ShareOf(const Call& C, TAmount Whole, int SharePos)
{
    // The per cent is read as it is stored in the position, so its rounding there carries into the
    // amount: 25 per cent of 8000 gives 2000.
    return FromExtended(Whole.toExtended() * GetPozFloat(C.E, SharePos) / 100);
}

// The deduction attributed to the revenue set by the tax office at rate K, and that revenue
// after it.
TAmount OfficeDeduction(const Call& C, int K)
{
    // Position 43 + K holds the revenue, 56 + K its per cent of all revenue and 72 the sum of the
    // deductions. The part of 72 that falls on this rate is cut to the revenue, so one rate never
    // takes more than it earned.
    const TAmount revenue = C.A(43 + K);
    TAmount d = ShareOf(C, C.A(72), 56 + K);
    if (Exceeds(d, revenue))
        d = revenue;
    return d;
}

// The revenue set by the tax office at rate K less its deduction, not below zero. It is computed
// anew on each call and left unrounded; positions 86 and 94 both round it to whole złoty per rate
// and so work from the same bases.
TAmount OfficeBase(const Call& C, int K)
{
    return Max0(C.A(43 + K) - OfficeDeduction(C, K));
}

// ---- the year -----------------------------------------------------------------------------

void YearRule(const Call& C)
{
    E_t* E = C.E;
    const double own = GetPozDate(E, 4);
    // With no date entered, the first day of the tax year is used and the attachments are not
    // asked.
    if (own == 0) {
        SetResultDate(E, FirstDayOfTaxYear());
    } else {
        double candidate = own;
        // Scans the copies 1 to Last of one attachment for a date that differs from the return's
        // own. Copies without choice 1 in position 0 are skipped. A later differing copy replaces
        // an earlier one, and since PIT-28/B is scanned after PIT-28/A its date wins.
        const auto look = [&](const QString& Pattern, int Last, int Pos) {
            for (int n = 1; n <= Last; ++n) {
                const QString alias = ExpandAliasNumber(Pattern, n);
                if (!IsPozInSetOf(E, alias, 0, {1}))
                    continue;
                const double d = GetPozDateOf(E, alias, Pos);
                if (d != own)
                    candidate = d;
            }
        };
        if (E->Pit28AInSet)
            look(E->Pit28APattern, E->Pit28ALast, 2);
        if (E->Pit28BInSet)
            look(E->Pit28BPattern, E->Pit28BLast, 2);
        // The PIT/O is consulted only when no copy of PIT-28/A or PIT-28/B brought a different
        // date.
        if (candidate == own && E->PitOInSet) {
            const double d = GetPozDateOf(E, E->PitOAlias, 3);
            if (d != own)
                candidate = d;
        }
        // A zero candidate means no date and must not erase the one already in the return.
        if (candidate != own && candidate != 0)
            SetResultDate(E, candidate);
    }
    // The year is read after the date may have been replaced, so the hint judges the position and
    // not only what the user typed. An empty year gives no hint.
    const int year = GetPozDatePart(E, 4, 1);
    if (year != 0 && year != 2012)
        C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(4) + QStringLiteral(" wpisano nieprawidłowy rok. Formularz służy do rozliczenia 2012 roku."));
}

// ---- attachments --------------------------------------------------------------------------

TAmount SumCopies(const Call& C, const QString& Pattern, int Last, int Pos)
{
    // Copies are numbered from 1 and the alias of each is made by putting its number into Pattern.
    // With Last at 0 the loop does not run and the sum is zero.
    TAmount s;
    for (int n = 1; n <= Last; ++n)
        s += TAmount(GetPozAmountOf(C.E, ExpandAliasNumber(Pattern, n), Pos));
    return s;
}

// Where RevenueFromAttachments takes position N from on a PIT-28/A copy (A) and on a PIT-28/B
// copy (B), as the user finds them on those forms; empty where it takes nothing from them.
struct TRevenuePlaces {
    QString A;
    QString B;
};

// Translates a position of this return into the numbers printed on the attachments. These differ
// from the internal positions that RevenueFromAttachments reads: for N = 220 the user is told 9a,
// while the value comes from position 209. The ranges here must match the ranges there, because
// AttachmentHint needs at least one non-empty place.
TRevenuePlaces RevenuePlaces(int N)
{
    // the partnership's revenue and the taxpayer's share in it, of each of the two
    // partnerships of a copy
    const auto partnership = [](const QString& First, const QString& Second) {
        // Both numbers go in through a single arg call, which fills the two places in one pass.
        return QStringLiteral("przychód spółki w poz. %1 i udział podatnika w nim w poz. 22, drugiej spółki w poz. %2 i 64")
            .arg(First, Second);
    };
    if (N >= 220 && N <= 225)
        return {QStringLiteral("%1a").arg(N - 211), {}};
    if (N >= 320 && N <= 325)
        return {QStringLiteral("%1b").arg(N - 311), {}};
    if (N == 234)
        return {QStringLiteral("15"), {}};
    // For N = 227 this gives 24a for the first partnership and 66a for the second; for N = 232 it
    // gives 29a and 71a.
    if (N >= 227 && N <= 232)
        return {{}, partnership(QStringLiteral("%1a").arg(N - 203), QStringLiteral("%1a").arg(N - 161))};
    if (N >= 327 && N <= 332)
        return {{}, partnership(QStringLiteral("%1b").arg(N - 303), QStringLiteral("%1b").arg(N - 261))};
    // Revenue set by the tax office can come from either attachment, so both places are filled. N
    // = 243 gives 16 on PIT-28/A, and 30 and 72 on PIT-28/B.
    if (N >= 243 && N <= 248)
        return {QString::number(N - 227), partnership(QString::number(N - 213), QString::number(N - 171))};
    return {};
}

// The hint of an amount typed where an attachment the set lacks would give it: the position of
// the attachment that takes it, and that the attachment, once attached, replaces the entry.
QString AttachmentHint(int N)
{
    // N must be a position for which RevenuePlaces names a place. Otherwise the list stays empty
    // and taking its front element below would be invalid.
    const TRevenuePlaces places = RevenuePlaces(N);
    QStringList where;
    if (!places.A.isEmpty())
        where << QStringLiteral("PIT-28/A (poz. %1)").arg(places.A);
    if (!places.B.isEmpty())
        where << QStringLiteral("PIT-28/B (%1)").arg(places.B);
    // With two possible attachments the text asks for one of them. With a single one, its name is
    // cut out of the list entry at the first space, so "PIT-28/A (poz. 9a)" yields "PIT-28/A".
    const bool both = where.size() > 1;
    return QStringLiteral("Kwotę przychodu wpisuje się na załączniku %1. Proszę dołączyć i wypełnić %2: dołączony załącznik "
                          "zastąpi ten wpis.")
        .arg(where.join(QStringLiteral(" lub ")),
             both ? QStringLiteral("jeden z załączników") : where.front().section(QLatin1Char(' '), 0, 0));
}

// Once the attachment is in the set, the sum of its copies replaces whatever was typed, even when
// that sum is zero. Without the attachment a typed amount stays and only draws a hint.
void CopyRevenue(const Call& C, bool InSetFlag, const QString& Pattern, int Last, int Pos)
{
    if (InSetFlag)
        C.Blank(SumCopies(C, Pattern, Last, Pos));
    else if (IsPositive(C.A(C.N)))
        C.Msg(TMessageKind::Hint, AttachmentHint(C.N));
}

// The PIT/D column this return reads: the person's own PIT/D, the second person's column, or
// the first person's share (the whole first column when that share is nil).
TAmount PitDColumn(const Call& C, int First, int SecondPerson, int FirstShare)
{
    E_t* E = C.E;
    if (E->SeparatePitD)
        return GetPozAmountOf(E, E->PitDAlias, First);
    if (E->SecondSide)
        return GetPozAmountOf(E, E->PitDAlias, SecondPerson);
    // The caller passes the three positions of one figure. For the relief in position 67 these are
    // 31 for an own PIT/D, 34 for the second person and 33 for the first person's share.
    const TAmount share = GetPozAmountOf(E, E->PitDAlias, FirstShare);
    return IsPositive(share) ? share : TAmount(GetPozAmountOf(E, E->PitDAlias, First));
}

// Lead names the amount concerned; the text after it is common to the relief and the housing
// deductions, and points to position 135 for a PIT/D filed with another return.
QString PitDHint(const Call& C, const QString& Lead)
{
    return Lead + QStringLiteral("Proszę dołączyć i wypełnić PIT/D o ile nie zrobił tego podatnik lub małżonek w osobnym "
                                 "zeznaniu.W takim przypadku należy zaznaczyć kwadrat w poz.")
           + C.L(135) + QStringLiteral(".");
}

// Serves positions 69 and 102, which differ only in the PIT/D positions and the lead text. A typed
// amount survives while no PIT/D is in the set, and the hint is dropped when 135 says that the
// PIT/D is filed elsewhere.
void HousingFromPitD(const Call& C, int First, int SecondPerson, int FirstShare, const QString& Lead)
{
    if (C.E->PitDInSet)
        C.Amount(PitDColumn(C, First, SecondPerson, FirstShare));
    else if (IsPositive(C.A(C.N)) && C.NoPitDBox())
        C.Msg(TMessageKind::Hint, PitDHint(C, Lead));
}

// 1 when this return carries the set's PIT/D (or PIT-2K), else 0.
int AttachedHere(const Call& C)
{
    // Choices 2 and 3 of position 136 stand for a PIT-36 and a PIT-37, as PitDReturnKind sets
    // them, so either one rules out this return. Only the first side can carry the form, which
    // keeps a joint PIT/D from being counted twice.
    return C.E->FirstSide && C.NoPitDBox() && !C.Box(136, {2, 3}) ? 1 : 0;
}

// The revenues copied from the attachments PIT-28/A and PIT-28/B.
bool RevenueFromAttachments(const Call& C)
{
    E_t* E = C.E;
    // The result says whether the position belongs to this group, not whether a value was written.
    // A true result with only a hint still stops the later rules for the position.
    const int n = C.N;
    if ((n >= 220 && n <= 225) || (n >= 320 && n <= 325)) {
        // The same offset serves both ranges: 220 reads position 209 of each copy and 320 reads
        // 309.
        CopyRevenue(C, E->Pit28AInSet, E->Pit28APattern, E->Pit28ALast, n - 11);
        return true;
    }
    if ((n >= 227 && n <= 232) || (n >= 327 && n <= 332)) {
        // Position 227 reads 291 of each PIT-28/B copy and 327 reads 391.
        CopyRevenue(C, E->Pit28BInSet, E->Pit28BPattern, E->Pit28BLast, n + 64);
        return true;
    }
    if (n == 234) {
        CopyRevenue(C, E->Pit28AInSet, E->Pit28APattern, E->Pit28ALast, 15);
        return true;
    }
    // Here both attachments add to one position, so CopyRevenue, which knows a single source,
    // cannot be used. Position 243 takes 16 from the PIT-28/A copies and 97 from the PIT-28/B
    // copies, and one attachment in the set is enough to replace a typed amount.
    if (n >= 243 && n <= 248) {
        if (E->Pit28AInSet || E->Pit28BInSet) {
            TAmount s;
            if (E->Pit28AInSet)
                s += SumCopies(C, E->Pit28APattern, E->Pit28ALast, n - 227);
            if (E->Pit28BInSet)
                s += SumCopies(C, E->Pit28BPattern, E->Pit28BLast, n - 146);
            C.Blank(s);
        } else if (IsPositive(C.A(n))) {
            C.Msg(TMessageKind::Hint, AttachmentHint(n));
        }
        return true;
    }
    return false;
}

} // namespace

// Tells where an amount has to be entered when an attachment in the set supplies this position:
// first the source, then the place on it. The result is empty for a null field, a field of another
// document, a position that takes nothing from the attachments, or when the matching attachment is
// not in the set. It relies on the same RevenuePlaces table as the hints, so both name the same
// positions.
TCustomFormulCalc::TEntryPlace TPolaFormulPIT28_16A::TypedEntryPlace(const TFormulField* Field) const
{
    if (!Field || Field->Document() != FormulData())
        return {};
    const TRevenuePlaces places = RevenuePlaces(Field->PositionNo());
    // An attachment counts only if it is in the set and also feeds this position; both can be true
    // just for 243 to 248.
    const bool a = Pit28AInSet && !places.A.isEmpty();
    const bool b = Pit28BInSet && !places.B.isEmpty();
    QStringList where;
    if (a)
        where << QStringLiteral("w poz. %1 załącznika PIT-28/A").arg(places.A);
    if (b)
        where << QStringLiteral("na załączniku PIT-28/B: ") + places.B;
    if (where.isEmpty())
        return {};
    return {a && b ? QStringLiteral("z załączników PIT-28/A i PIT-28/B")
                   : QStringLiteral("z załącznika PIT-28/%1").arg(a ? QLatin1Char('A') : QLatin1Char('B')),
            where.join(QStringLiteral(" albo "))};
}

namespace {

// The deductions taken over from the PIT/O and the PIT/D of the set.
bool DeductionsFromAttachments(const Call& C)
{
    E_t* E = C.E;
    const int n = C.N;
    switch (n) {
    case 65: {
        if (!E->PitOInSet) {
            if (IsPositive(C.A(65)))
                C.Msg(TMessageKind::Hint, QStringLiteral("Kwotę odliczeń od przychodu wpisuje się na załączniku PIT/O. Proszę dołączyć i wypełnić PIT/O."));
            return true;
        }
        TAmount v = GetPozAmountOf(E, E->PitOAlias, 28);
        // The deduction may use only the revenue left after positions 62 and 63. With revenue of
        // 1000, contributions of 300 in 62 and 63 together and 800 on the PIT/O, the result is 700
        // and a notice is given.
        const TAmount limit = C.Sum({42, 49}) - C.Sum({62, 63});
        // One unit, 0.0001 zł, of excess is let through so that rounding dust does not cause a
        // correction and a notice.
        if (IsPositive(v) && v - limit > TAmount(Currency::fromUnits(1))) {
            // The contributions alone can be larger than the revenue, which makes the limit
            // negative, so it is raised to zero.
            v = Max0(limit);
            C.Msg(TMessageKind::Notice, QStringLiteral("Skorygowano kwotę w poz.") + C.L(65) + QStringLiteral(" do wysokości sumy kwot z poz. ")
                         + C.L(42) + QStringLiteral(" i ") + C.L(49) + QStringLiteral(" pomniejszonej o kwoty z poz.") + C.L(62)
                         + QStringLiteral(" i ") + C.L(63) + QStringLiteral("."));
        }
        C.Amount(v);
        return true;
    }
    case 67: {
        if (E->PitDInSet) {
            TAmount v = PitDColumn(C, 31, 34, 33);
            // The relief cannot exceed the revenue left in position 66. The cut amount is the one
            // written, and position 68 then subtracts it from 66.
            if (v > C.A(66)) {
                v = C.A(66);
                C.Msg(TMessageKind::Notice, QStringLiteral("Skorygowano kwotę w poz.") + C.L(67) + QStringLiteral(" do wysokości kwoty z poz.")
                             + C.L(66) + QStringLiteral("."));
            }
            C.Amount(v);
        } else if (IsPositive(C.A(67)) && C.NoPitDBox()) {
            C.Msg(TMessageKind::Hint, PitDHint(C, QStringLiteral("Kwotę ulgi wpisuje się na załączniku PIT/D.")));
        }
        // This comparison stands outside the branches because an amount typed without a PIT/D is
        // not cut above and can still be too large.
        if (Exceeds(C.A(67), C.A(66)))
            C.Msg(TMessageKind::Error, QStringLiteral("Kwota w poz.") + C.L(67) + QStringLiteral(" jest większa od kwoty z poz.") + C.L(66)
                         + QStringLiteral("."));
        return true;
    }
    case 69:
        HousingFromPitD(C, 41, 44, 43, QStringLiteral("Kwotę odliczeń mieszkaniowych od przychodu wpisuje się na załączniku PIT/D."));
        return true;
    case 101: {
        // Deductions from the lump sum can use only what remains of the tax in 98 after the health
        // contribution in 99, so a change in either moves this limit.
        const TAmount limit = C.A(98) - C.A(99);
        if (E->PitOInSet) {
            TAmount v = GetPozAmountOf(E, E->PitOAlias, 42);
            if (IsPositive(v) && v - limit > TAmount(Currency::fromUnits(1))) {
                v = limit;
                C.Msg(TMessageKind::Notice, QStringLiteral("Skorygowano kwotę w poz.") + C.L(101) + QStringLiteral(" do wysokości kwoty ryczałtu z poz.")
                             + C.L(98) + QStringLiteral(" pomniejszonej o kwotę z poz.") + C.L(99) + QStringLiteral("."));
            }
            C.Amount(v);
        } else if (IsPositive(C.A(101))) {
            C.Msg(TMessageKind::Hint, QStringLiteral("Kwotę odliczeń od ryczałtu wpisuje się na załączniku PIT/O. Proszę dołączyć i wypełnić PIT/O."));
        }
        // As with position 67, a typed amount is kept and reported, while one taken from the PIT/O
        // has already been cut to the limit.
        if (Exceeds(C.A(101), limit))
            C.Msg(TMessageKind::Error, QStringLiteral("Kwota w poz.") + C.L(101) + QStringLiteral(" jest większa od kwoty z poz.") + C.L(98)
                         + QStringLiteral(" pomniejszonej o kwotę z poz.") + C.L(99) + QStringLiteral("."));
        return true;
    }
    case 102:
        HousingFromPitD(C, 50, 53, 52, QStringLiteral("Kwotę odliczeń mieszkaniowych od ryczałtu wpisuje się na załączniku PIT/D."));
        return true;
    default: return false;
    }
}

// How many attachments of each kind the return has.
bool AttachmentCounts(const Call& C)
{
    E_t* E = C.E;
    const int n = C.N;
    switch (n) {
    case 130:
        // Three cases are kept apart: a PIT/O in the set gives its count, one that exists outside
        // the set gives 0, and with none at all the typed number stays. The other counts below
        // follow the same pattern.
        if (E->PitOInSet)
            SetResultInteger(E, E->PitOCount);
        else if (E->PitOExists)
            SetResultInteger(E, 0);
        return true;
    case 131: case 132: {
        const bool exists = n == 131 ? E->PitDExists : E->Pit2KExists;
        const bool inSet = n == 131 ? E->PitDInSet : E->Pit2KInSet;
        if (!exists)
            return true;
        if (inSet) {
            // The form being in the set does not settle the count, since it may be filed with
            // another return; AttachedHere decides between 1 and 0.
            SetResultInteger(E, AttachedHere(C));
        } else {
            SetResultInteger(E, 0);
            // With the PIT/D out of the set, the answers about where it is filed no longer apply,
            // so 135 and 136 are emptied along with the count. The PIT-2K has no such positions of
            // its own.
            if (n == 131) {
                SetPozText(E, 135, QString());
                SetPozText(E, 136, QString());
            }
        }
        return true;
    }
    case 133: case 134: {
        const bool inSet = n == 133 ? E->Pit28AInSet : E->Pit28BInSet;
        const bool exists = n == 133 ? E->Pit28AExists : E->Pit28BExists;
        if (inSet)
            SetResultInteger(E, n == 133 ? E->Pit28ACount : E->Pit28BCount);
        else if (exists)
            SetResultInteger(E, 0);
        return true;
    }
    default: return false;
    }
}

// The groups are tried in turn and the first that owns the position ends the search. A true result
// makes Pit28Calc skip the identity and field rules, so a position handled here must not also rely
// on a rule there.
bool AttachmentRule(const Call& C)
{
    return RevenueFromAttachments(C) || DeductionsFromAttachments(C) || AttachmentCounts(C);
}

// ---- where the PIT/D is filed -----------------------------------------------------------

// The position of a return that says where the PIT/D goes.
int PitDChoicePosition(const QString& Alias)
{
    if (Alias.startsWith(QLatin1String("PIT36")))
        return 318;
    if (Alias.startsWith(QLatin1String("PIT37")))
        return 132;
    return 135;
}

// An empty alias means that there is no such return. Without the test PitDChoicePosition would
// fall through to 135 and the write would go to a return without a name.
void WriteChoice(E_t* E, const QString& Alias, const QString& Choice)
{
    if (!Alias.isEmpty())
        SetPozTextOf(E, Alias, PitDChoicePosition(Alias), Choice);
}

// Keeps the answers about where the PIT/D is filed consistent across the returns of both persons.
// It writes into the person's own main return and into the other person's returns, then
// recalculates the positions that depend on those answers. A change of 135 here can therefore
// alter other documents of the set.
void PitDPlacement(const Call& C)
{
    E_t* E = C.E;
    const QString state = E->PitDInSet ? QStringLiteral("2") : QStringLiteral("1");
    // Position 702 remembers whether the PIT/D was in the set at the last run. If that is
    // unchanged and neither 135 nor 131 caused the call, nothing is rewritten, so an ordinary
    // recalculation does not overwrite choices in the other returns.
    if (C.Trigger != 135 && C.Trigger != 131 && C.T(702) == state)
        return;
    SetPozText(E, 702, state);
    const int own = E->Own(), other = E->Other();
    if (C.I(131) > 0 || E->PitDInSet) {
        // An empty choice marks the return that is to carry the PIT/D. Each branch leaves it empty
        // for that return and gives the others a value.
        QString ownChoice, otherChoice, otherP28;
        // Square 1 puts the PIT/D in this person's own main return, so ownChoice stays empty while
        // both kinds of the other person's return are marked.
        if (C.Box(135, {1})) {
            otherChoice = QStringLiteral("001");
            otherP28 = QStringLiteral("001");
        } else if (C.Box(135, {2})) {
            ownChoice = QStringLiteral("001");
            // The other person's PIT-28 is marked only if that person also has a PIT-36 or PIT-37
            // to take the PIT/D. Otherwise it stays empty, because the PIT-28 itself is then the
            // carrier.
            if (E->Has36[other] || E->Has37[other])
                otherP28 = QStringLiteral("01");
        } else {
            ownChoice = QStringLiteral("01");
            otherChoice = QStringLiteral("001");
            otherP28 = QStringLiteral("001");
        }
        // a side with a PIT-36 and a PIT-37 keeps the choice in its main return, the PIT-37;
        // the returns of the person the PIT/D is tied to say where it goes: the other person's
        // returns do not tell them, whichever of them is calculated first
        const bool says = !PitDTiedToOtherPerson(E, E->TaxpayerReturn);
        // True when the alias belongs to the person of this return: an alias ending in "_M"
        // matches when TaxpayerReturn is false, and one without that ending when it is true.
        const auto person = [E](const QString& Alias) { return Alias.endsWith(QLatin1String("_M")) != E->TaxpayerReturn; };
        if (says || person(E->MainAlias[own]))
            WriteChoice(E, E->MainAlias[own], ownChoice);
        if (says || person(E->MainAlias[other]))
            WriteChoice(E, E->MainAlias[other], otherChoice);
        if (E->Has28[other] && (says || person(E->P28Alias[other])))
            SetPozTextOf(E, E->P28Alias[other], 135, otherP28);
    }
    // The recalculation follows all the writes, so each return works out its dependent positions
    // from the finished choices. It also runs when no choice was written, since the PIT/D may just
    // have left the set.
    for (int side : {0, 1}) {
        if (E->Has36[side])
            CalcFieldsOf(E, E->Pit36Alias[side], {319, 308, 309}, true, true);
        if (E->Has37[side])
            CalcFieldsOf(E, E->Pit37Alias[side], {133, 129, 130}, true, true);
    }
    if (E->Has28[other])
        CalcFieldsOf(E, E->P28Alias[other], {136, 131, 132}, true, true);
}

void PitDReturnKind(const Call& C)
{
    E_t* E = C.E;
    const int own = E->Own(), other = E->Other();
    // Writes the choice of position 136, where 1 stands for a PIT-28, 2 for a PIT-36 and 3 for a
    // PIT-37. An empty list clears it.
    const auto choice = [&C](std::initializer_list<int> Boxes) {
        TChoiceSet set;
        for (int b : Boxes)
            set.set(size_t(b));
        SetResultSet(C.E, set);
    };
    // An existing PIT/D outside the set clears the choice. With no PIT/D at all, what the user
    // marked is left alone.
    if (!E->PitDInSet) {
        if (E->PitDExists)
            choice({});
        return;
    }
    if (C.Box(135, {1})) {
        // A person with both returns files the PIT/D with the PIT-37, so the PIT-36 is chosen only
        // when there is no PIT-37. If neither is in the set but one exists, the choice is cleared;
        // if neither exists, the user's mark stays.
        if (E->Has36[own] && !E->Has37[own])
            choice({2});
        else if (E->Has37[own])
            choice({3});
        else if (E->Exists36[own] || E->Exists37[own])
            choice({});
    } else if (C.Box(135, {2})) {
        // Among the other person's returns the one with no square ticked in its own PIT/D position
        // is the carrier, because a tick there points elsewhere. The PIT-37 is asked first, then
        // the PIT-36, and the PIT-28 is what remains.
        if (E->Has37[other] && !IsPozInSetOf(E, E->Pit37Alias[other], 132, {1, 2}))
            choice({3});
        else if (E->Has36[other] && !IsPozInSetOf(E, E->Pit36Alias[other], 318, {1, 2}))
            choice({2});
        else if (E->Has28[other])
            choice({1});
        else if (E->Exists28[other] || E->Exists36[other] || E->Exists37[other] || C.Trigger == 135)
            choice({});
    } else if (C.I(131) == 0 || C.Trigger == 135) {
        choice({});
    }
}

void OtherPersonText(const Call& C)
{
    E_t* E = C.E;
    const bool anyReturn = E->Has36[0] || E->Has37[0] || E->Has28[0] || E->Has36[1] || E->Has37[1] || E->Has28[1];
    // Without square 2 in position 135 these texts are not wanted. They are cleared if the set has
    // a PIT-36, PIT-37 or PIT-28 for either side; otherwise a typed text is kept.
    if (!C.Box(135, {2})) {
        if (anyReturn)
            SetResultText(E, QString());
        return;
    }
    QString text;
    const QString& main = E->MainAlias[0];
    if (!main.isEmpty()) {
        // PIT-36 and PIT-37 hold the identifier in 1, the name in 11 and 12, the office in 9
        if (C.N == 137)
            text = GetPozTextOf(E, main, 1);
        else if (C.N == 440)
            text = GetPozTextOf(E, main, 11) + QLatin1Char(' ') + GetPozTextOf(E, main, 12);
        else
            text = GetPozTextOf(E, main, 9);
    }
    // The PIT-28 is read second and replaces the text from the main return when both are present.
    // It holds the same data in other positions: the names in 7 and 8 and the office in 5.
    const QString& p28 = E->P28Alias[0];
    if (!p28.isEmpty()) {
        if (C.N == 137)
            text = GetPozTextOf(E, p28, 1);
        else if (C.N == 440)
            text = GetPozTextOf(E, p28, 7) + QLatin1Char(' ') + GetPozTextOf(E, p28, 8);
        else
            text = GetPozTextOf(E, p28, 5);
    }
    // If neither alias is filled there is no source, and the position is left as it was instead of
    // being overwritten with an empty text.
    if (!main.isEmpty() || !p28.isEmpty())
        SetResultText(E, text);
}

// ---- the field rules ----------------------------------------------------------------------

bool IsRevenueParent(int N)
{
    // Position 26 lies between the two ranges but is the total of the first, so it must stay out.
    return (N >= 20 && N <= 25) || (N >= 27 && N <= 32);
}

// Works out the part of the lump sum that falls on exempt revenue, for position 205. Each rate's
// taxable base is split in the ratio of exempt to total revenue and taxed at its own rate.
// Positions 110 and 111 subtract the result from the tax due when square 2 is ticked in 108.
void LumpSumExempt(const Call& C)
{
    E_t* E = C.E;
    const TAmount exempt = C.Sum({336, 337, 338, 339, 340, 341});
    if (!IsPositive(exempt)) {
        C.Blank(ZeroAmount);
        return;
    }
    // The format is set before the first Round call, because the rounding takes its decimals from
    // it.
    E->NumberFormat.Decimals = 2;
    long double x = 0;
    for (int k = 0; k < 6; ++k) {
        long double q = C.A(336 + k).toExtended();
        if (IsPositive(C.A(336 + k)) && IsPositive(C.A(36 + k)))
            q = C.A(336 + k).toExtended() / C.A(36 + k).toExtended();
        // The base after deductions is rounded to whole złoty before the rate is applied. Revenue
        // of 10000 with 4000 exempt gives 0.4; a base of 9000 then gives 3600, and 3 per cent of
        // that is 108.
        const long double base = C.Round(std::max(0.0L, C.A(80 + k).toExtended() * q), 1);
        x += C.Round(base * RatePerMille[k] / 1000, 0.01L);
    }
    if (!IsPositive(FromExtended(x))) {
        C.Amount(ZeroAmount);
        return;
    }
    const TAmount lump = C.A(95);
    // The exempt share of the whole lump sum, rounded to two decimals; a zero lump sum would
    // divide by zero and gives 0. An x of 108 out of 270 makes 0.40.
    const long double r = Currency(lump).units() == 0 ? 0 : C.Round(x / lump.toExtended(), 0.01L);
    // If 96, 99, 101 or 103 has changed the lump sum, the share is applied to what is finally due
    // in 105: 0.40 of 200 gives 80. Otherwise x itself is exact and is used without the rounded
    // ratio.
    if (IsPositive(C.Sum({96, 99, 101, 103})))
        C.Amount(FromExtended(C.A(105).toExtended() * r));
    else
        C.Amount(FromExtended(x));
}

// The positions computed alike in ranges; true when N is one of them.
bool RangeFields(const Call& C)
{
    E_t* E = C.E;
    const int n = C.N;
    if (IsRevenueParent(n)) {
        // Three parts make up a revenue position: position 20 is 220 + 320 + 520. The first two
        // come from the attachments when those are in the set, and AttachmentChecks treats the
        // third as revenue that needs no attachment.
        C.Blank(C.Sum({n + 200, n + 300, n + 500}));
        return true;
    }
    if (n >= 36 && n <= 41) {
        C.Blank(C.Sum({n + 200, n + 300}));
        return true;
    }
    if (n == 34 || (n >= 43 && n <= 48)) {
        C.Blank(C.Sum({n + 200, n + 500}));
        return true;
    }
    if (n == 236 || n == 237 || n == 239 || n == 240 || n == 241) {
        // The non-exempt revenue of one rate from both kinds of activity: 236 is 220 + 520 + 227 +
        // 527. The exempt part is kept apart in 336, and position 36 joins the two.
        C.Amount(C.Sum({n - 16, n + 284, n - 9, n + 291}));
        return true;
    }
    // Index 2, the rate of 85 per mille, also takes the revenue of position 34, which is why it is
    // left out of the range above. Without it the six rates would not add up to the total in 42.
    if (n == 238) {
        C.Amount(C.Sum({222, 522, 229, 529, 34}));
        return true;
    }
    if (n >= 336 && n <= 341) {
        C.Amount(C.Sum({n - 16, n - 9}));
        return true;
    }
    if ((n >= 50 && n <= 55) || (n >= 56 && n <= 61)) {
        const TAmount total = C.Sum({42, 49});
        // Total revenue that is neither positive nor negative would be a zero divisor, so the
        // share is set to zero.
        if (!IsPositive(total) && !IsPositive(-total)) {
            C.Amount(ZeroAmount);
            return true;
        }
        E->BlankZeroAmount = true;
        // Two runs of shares are computed against the same total: 50 to 55 for positions 36 to 41,
        // and 56 to 61 for 43 to 48. Revenue of 30000 in a total of 120000 gives 25.
        const int part = n <= 55 ? n - 14 : n - 13;
        SetResultFloat(E, 100 * C.A(part).toExtended() / total.toExtended());
        return true;
    }
    if (n >= 73 && n <= 78) {
        // The deductions in 72 are spread by the per cent in n - 23, and the part is cut to the
        // revenue of the rate in n - 37. Position 73 thus uses share 50 and revenue 36.
        TAmount v = ShareOf(C, C.A(72), n - 23);
        if (Exceeds(v, C.A(n - 37))) {
            v = C.A(n - 37);
            C.Msg(TMessageKind::Notice, QStringLiteral("Skorygowano wysokość kwoty w poz.") + C.L(n) + QStringLiteral(" do wysokości kwoty z poz.")
                         + C.L(n - 37) + QStringLiteral("."));
        }
        C.Amount(v);
        return true;
    }
    if (n >= 80 && n <= 85) {
        // Position 80 is revenue 36 less deduction 73. The result does not go below zero for
        // non-negative revenue, as the deduction was cut to it above.
        C.Amount(C.A(n - 44) - C.A(n - 7));
        return true;
    }
    if (n >= 88 && n <= 93) {
        // A base of 9000 in position 80 at 30 per mille gives 270 in position 88.
        C.Amount(TimesRate(C.A(n - 8), RatePerMille[n - 88]));
        return true;
    }
    return false;
}

// The taxpayer's data and the revenues. True when N is one of them.
bool PersonAndRevenueFields(const Call& C)
{
    E_t* E = C.E;
    switch (C.N) {
    case 9:
        // The birth date is derived from the identifier in position 1 only while the field is
        // empty, so a date typed by the user is not replaced. An identifier that yields no date
        // changes nothing.
        if (C.T(9).isEmpty()) {
            const QString date = BirthDateFromPesel(C.T(1), QStringLiteral("dd-mm-yyyy"));
            if (!date.isEmpty())
                SetPozText(E, 9, date);
        }
        break;
    case 18:
        if (!C.T(18).isEmpty() && UpperCasePL(C.T(10)) == QLatin1String("POLSKA") && !IsValidPostCode(C.T(18)))
            C.Msg(TMessageKind::Error, QStringLiteral("Niepoprawny kod pocztowy w poz.") + C.L(18) + QStringLiteral("."));
        break;
    case 26: C.Blank(C.Sum({20, 21, 22, 23, 24, 25})); break;
    case 33: {
        const TAmount total = C.Sum({27, 28, 29, 30, 31, 32});
        C.Blank(total);
        if (E->Pit28BInSet && IsPositive(total) && GetIdentifierKind(C.T(1)) == 3) {
            C.Msg(TMessageKind::Hint, (E->SecondSide ? QStringLiteral("Ponieważ małżonek uzyskał przychody z działalności gospodarczej (jest "
                                                     "załączony formularz PIT-28/B) to w poz.")
                                    : QStringLiteral("Ponieważ podatnik uzyskał przychody z działalności gospodarczej (jest "
                                                     "załączony formularz PIT-28/B) to w poz."))
                         + C.L(1) + QStringLiteral(" należy wpisać identyfikator podatkowy NIP."));
            // The hint arises while the partnership revenue is calculated but concerns the
            // identifier, so it is moved to position 1, where the user can act on it.
            E->MoveMessageTo(1);
        }
        break;
    }
    case 35: C.Blank(C.A(34)); break;
    case 42: C.Blank(C.Sum({26, 33, 35})); break;
    case 49: C.Blank(C.Sum({43, 44, 45, 46, 47, 48})); break;
    default: return false;
    }
    return true;
}

// The deductions, the tax bases and the tax. True when N is one of them.
bool DeductionsAndTaxFields(const Call& C)
{
    E_t* E = C.E;
    const int n = C.N;
    switch (n) {
    case 64:
        if (C.A(64) > ZeroAmount && Exceeds(C.A(64), C.A(63)))
            C.Msg(TMessageKind::Hint, QStringLiteral("Zagraniczne składki społeczne podatnika z poz.") + C.L(64) + QStringLiteral(" przekraczają składki z poz.")
                         + C.L(63) + QStringLiteral(" o ") + C.Amt(C.A(64) - C.A(63))
                         + QStringLiteral(" zł! Należy skorygować kwotę zagranicznych składek społecznych podatnika."));
        break;
    case 66: {
        const TAmount deductions = C.Sum({62, 63, 65});
        const TAmount revenue = C.Sum({42, 49});
        // The excess is reported before the subtraction, because the result is raised to zero and
        // would no longer show it.
        if (Exceeds(deductions, revenue))
            C.Msg(TMessageKind::Error, QStringLiteral("Suma odliczeń od przychodów jest większa od sumy kwot z poz.") + C.L(42) + QStringLiteral(" i ")
                         + C.L(49) + QStringLiteral("."));
        C.Amount(Max0(revenue - deductions));
        break;
    }
    case 68: C.Amount(Max0(C.A(66) - C.A(67))); break;
    case 70: case 71: {
        E->BlankZeroAmount = Currency(C.A(69)).units() == 0;
        // Position 70 is the part of the housing deduction in 69 that the revenue in 68 can
        // absorb, and 71 is the rest. With 5000 in 69 and 3000 in 68 they become 3000 and 2000. An
        // amount within the tolerance of 68 counts as reaching it.
        const TAmount deducted = C.A(69) >= C.A(68) - AmountTolerance ? C.A(68) : C.A(69);
        C.Amount(n == 70 ? deducted : C.A(69) - C.A(70));
        break;
    }
    case 72: C.Amount(C.Sum({62, 63, 65, 67, 70})); break;
    case 79: {
        TAmount s;
        // The deductions per rate are not stored anywhere for tax office revenue, so they are
        // computed again here. The loop uses OfficeDeduction, as the bases do, which keeps 79 in
        // step with 86 and 94.
        for (int k = 0; k < 6; ++k)
            s += OfficeDeduction(C, k);
        C.Amount(s);
        break;
    }
    case 86: {
        long double s = 0;
        for (int k = 0; k < 6; ++k)
            s += C.Round(OfficeBase(C, k).toExtended(), 1);
        C.Amount(FromExtended(s));
        break;
    }
    case 87: C.Amount(C.Sum({80, 81, 82, 83, 84, 85, 86})); break;
    case 94: {
        long double s = 0;
        for (int k = 0; k < 6; ++k) {
            long double v = C.Round(C.Round(OfficeBase(C, k).toExtended(), 1) * OfficeFactor[k], 0.01L);
            // The tax on revenue set by the office is held to 75 per cent of that revenue before
            // deductions. Revenue of 1000 without deductions at the factor 0.85 would give 850 and
            // is cut to 750; at 0.15 it stays at 150.
            const long double cap = 0.75L * C.A(43 + k).toExtended();
            if (v > cap)
                v = cap;
            // The cap can have more than two decimals, so the amount is rounded again before it is
            // added.
            s += C.Round(v, 0.01L);
        }
        C.Amount(FromExtended(s));
        break;
    }
    case 95: C.Amount(C.Sum({88, 89, 90, 91, 92, 93, 94})); break;
    case 97:
        if (Exceeds(C.A(97), C.Sum({95, 96})))
            C.Msg(TMessageKind::Error, QStringLiteral("Kwota w poz.") + C.L(97) + QStringLiteral(" przekracza sumę kwot z poz.") + C.L(95)
                         + QStringLiteral(" i ") + C.L(96) + QStringLiteral("."));
        break;
    case 98: C.Amount(Max0(C.Sum({95, 96}) - C.A(97))); break;
    default: return false;
    }
    return true;
}

// The health contributions, the tax due and the advances. True when N is one of them.
bool ContributionsAndDueFields(const Call& C)
{
    E_t* E = C.E;
    const int n = C.N;
    switch (n) {
    case 99: {
        // Position 199 holds the contribution as entered and 99 the part that the tax in 98 can
        // absorb. Keeping them apart lets 99 rise again when the tax grows.
        TAmount v = C.A(199);
        if (v > C.A(98)) {
            v = C.A(98);
            C.Msg(TMessageKind::Notice, QStringLiteral("W poz.") + C.L(99) + QStringLiteral(" skorygowano kwotę składki na ubezpieczenie zdrowotne podatnika do ")
                         + QStringLiteral("wysokości podatku z poz.") + C.L(98) + QStringLiteral("."));
        }
        // An empty entry leaves 99 empty instead of showing a zero contribution.
        if (!C.T(199).isEmpty())
            C.Amount(v);
        else
            SetResultText(E, QString());
        if (IsPositive(C.A(99)) && Exceeds(C.A(99), C.A(98)))
            C.Msg(TMessageKind::Hint, QStringLiteral("Kwota składki z poz.") + C.L(99) + QStringLiteral(" jest większa od kwoty podatku z poz.") + C.L(98)
                         + QStringLiteral(". Należy zmniejszyć składkę do kwoty ") + C.Amt(C.A(98)) + QStringLiteral(" zł!"));
        break;
    }
    case 100:
        if (C.A(100) > ZeroAmount && Exceeds(C.A(100), C.A(99)))
            C.Msg(TMessageKind::Hint, QStringLiteral("Zagraniczna składka zdrowotna podatnika z poz.") + C.L(100) + QStringLiteral(" przekracza składkę z poz.")
                         + C.L(99) + QStringLiteral(" o ") + C.Amt(C.A(100) - C.A(99))
                         + QStringLiteral(" zł! Należy skorygować kwotę zagranicznej składki na ubezpieczenie zdrowotne podatnika."));
        break;
    case 103: case 104: {
        E->BlankZeroAmount = Currency(C.A(102)).units() == 0;
        // The tax left after the health contribution and the PIT/O deductions limits what 103 can
        // use of the housing deduction in 102; 104 keeps the remainder. With 98 at 1000, 99 at
        // 300, 101 at 100 and 102 at 900, position 103 is 600 and 104 is 300.
        const TAmount rest = C.A(98) - C.A(99) - C.A(101);
        if (n == 103)
            C.Amount(Max0(C.A(102) >= rest - AmountTolerance ? rest : C.A(102)));
        else
            C.Amount(C.A(102) - C.A(103));
        break;
    }
    case 105: C.Amount(Max0(C.A(98) - C.Sum({99, 101, 103}))); break;
    case 205: SkipVerify(E, true); LumpSumExempt(C); break;
    case 110: case 111: {
        SkipVerify(E, true);
        const bool exempt = IsPositive(C.Sum({336, 337, 338, 339, 340, 341}));
        TAmount due;
        // The choice in 108 decides the amount due: square 2 with exempt revenue takes off the
        // exempt part from 205, and square 3 adds position 107. In other cases neither 110 nor 111
        // can be worked out.
        if (C.Box(108, {2}) && exempt)
            due = C.A(105) - C.A(205);
        else if (C.Box(108, {3}))
            due = C.A(105) + C.A(107);
        else {
            C.Blank(ZeroAmount);
            break;
        }
        // The same difference is taken in both directions and floored at zero, so at most one of
        // the two is positive. With 500 due and 300 in 109, position 110 is 200 and 111 is 0.
        C.Amount(Max0(n == 110 ? due - C.A(109) : C.A(109) - due));
        break;
    }
    case 123:
        if (C.Box(108, {2, 3})) {
            C.Amount(C.Sum({112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122}));
        } else {
            // The old value of 123 is tested before it is blanked, since the hint is needed only
            // when there was an amount to lose. It is moved to 108, the position that has to be
            // filled in.
            if (!C.Box(108, {1, 2, 3}) && IsPositive(C.A(123))) {
                C.Msg(TMessageKind::Hint, QStringLiteral("Kwota w poz.") + C.L(123) + QStringLiteral(" nie może być obliczona ponieważ nie zaznaczono ")
                             + QStringLiteral("kwadratu w poz.") + C.L(108) + QStringLiteral("."));
                E->MoveMessageTo(108);
            }
            C.Blank(ZeroAmount);
        }
        break;
    default: return false;
    }
    return true;
}

// The contact details, the other person and the signature. True when N is one of them.
bool OtherPersonAndSignatureFields(const Call& C)
{
    E_t* E = C.E;
    switch (C.N) {
    case 129: {
        QString text;
        static const char16_t* const Lead[3] = {u"tel.: ", u"fax: ", u"e-mail: "};
        for (int k = 0; k < 3; ++k) {
            // as typed: reading through the engine would calculate (and empty) it first
            const TFormulField* f = FindFieldNo(E, 401 + k);
            const QString part = f ? f->GetValueText() : QString();
            if (part.isEmpty())
                continue;
            text += QString::fromUtf16(Lead[k]) + part + (k < 2 ? QStringLiteral(", ") : QString());
            // Each part is emptied once it has been taken into the joined text, so the next
            // calculation does not add it again.
            SetPozText(E, 401 + k, QString());
        }
        // When all three parts are empty the joined text stays as it is. This matters because the
        // parts are emptied after use, and a later run would otherwise wipe the result.
        if (!text.isEmpty())
            SetResultText(E, text);
        break;
    }
    // The parts serve only as input to 129 and do not keep a value of their own once calculated.
    case 401: case 402: case 403: SetResultText(E, QString()); break;
    case 135: PitDPlacement(C); break;
    case 136: PitDReturnKind(C); break;
    case 137: case 440: case 441: OtherPersonText(C); break;
    case 139:
        if (!C.T(139).isEmpty())
            C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(139) + QStringLiteral(" podatnik powinien złożyć własnoręczny podpis."));
        break;
    default: return false;
    }
    return true;
}

void FieldRule(const Call& C)
{
    // Each group reports whether it owns the position, and the first that does ends the chain. A
    // new position added to an earlier group hides the same number in a later one.
    if (!RangeFields(C) && !PersonAndRevenueFields(C) && !DeductionsAndTaxFields(C) && !ContributionsAndDueFields(C))
        OtherPersonAndSignatureFields(C);
}

// Adds only the identifier checks for positions 1 and 137 and does not end the processing:
// FieldRule still runs afterwards.
void IdentityRule(const Call& C)
{
    if (C.N == 1)
        CheckTaxIdMarks(C.E, 1, 9, C.E->SecondSide ? QStringLiteral("małżonka") : QStringLiteral("podatnika"), true, 201, 202);
    else if (C.N == 137)
        CheckTaxIdKind(C.E, 137, 0, QStringLiteral("małżonka"), false, 1);
}

// ---- checks -------------------------------------------------------------------------------

void Missing(const Call& C, int N)
{
    C.Msg(TMessageKind::Error, MissingPositionText(C.L(N)));
}

// The taxpayer's identification and address.
void TaxpayerChecks(const Call& C)
{
    const int n = C.N;
    // Province, district and similar address positions 11 to 13, as well as the format of the
    // postal code, are checked only for a Polish address. The country is compared in upper case,
    // so its spelling in small letters also counts.
    const bool poland = UpperCasePL(C.T(10)) == QLatin1String("POLSKA");
    switch (n) {
    case 4: case 5: case 7: case 8: case 9: case 10: case 15: case 17:
        if (C.T(n).isEmpty())
            Missing(C, n);
        break;
    case 6:
        if (!C.Box(6, {1, 2}))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono żadnego z kwadratów w poz.") + C.L(6) + QStringLiteral("."));
        break;
    case 11: case 12: case 13:
        if (C.T(n).isEmpty() && poland)
            Missing(C, n);
        break;
    case 18:
        if (C.T(18).isEmpty())
            Missing(C, 18);
        else if (poland && !IsValidPostCode(C.T(18)))
            C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(18) + QStringLiteral(" wpisano niepoprawny kod pocztowy."));
        break;
    default: break;
    }
}

// The exemption of a newly started business and how the lump sum was paid.
void ExemptionChecks(const Call& C)
{
    const int n = C.N;
    // The exempt revenue over all six rates. It is compared with the choice in 108, since square 2
    // needs such revenue while square 3 excludes it.
    const TAmount exempt = C.Sum({336, 337, 338, 339, 340, 341});
    const QString tail = QStringLiteral(". Zwolnienie z art.21 ust.6-13 ustawy przysługuje podatnikowi rozpoczynającemu pozarol. dział. gospodarczą.");
    switch (n) {
    case 106:
        // Positions 106 and 107 belong together, so each reports the other being filled alone.
        // With square 1 or 2 ticked, both are expected to be empty and the checks on 108 take
        // over.
        if (C.T(106).isEmpty() && IsPositive(C.A(107)) && !C.Box(108, {1, 2}))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie podano roku objętego zwolnieniem w poz.") + C.L(106) + QStringLiteral(" pomimo podania kwoty ")
                         + QStringLiteral("należnego ryczałtu w poz.") + C.L(107) + QStringLiteral("."));
        break;
    case 107:
        if (!C.T(106).isEmpty() && !IsPositive(C.A(107)) && !C.Box(108, {1, 2}))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie podano kwoty należnego ryczałtu w poz.") + C.L(107) + QStringLiteral(" pomimo podania roku objętego ")
                         + QStringLiteral("zwolnieniem w poz.") + C.L(106) + QStringLiteral("."));
        break;
    case 108:
        if (C.Box(108, {1, 2}) && IsPositive(C.A(107)))
            C.Msg(TMessageKind::Error, QStringLiteral("Podano kwotę 20% należnego ryczałtu w poz.") + C.L(107) + QStringLiteral(" i jednocześnie zaznaczono kwadrat ")
                         + QStringLiteral("nr 1 lub 2 w poz.") + C.L(108) + tail);
        if (C.Box(108, {1, 2}) && Currency(C.A(107)).units() == 0 && !C.T(106).isEmpty())
            C.Msg(TMessageKind::Error, QStringLiteral("Podano rok zwolnienia w poz.") + C.L(106) + QStringLiteral(" i jednocześnie zaznaczono kwadrat ")
                         + QStringLiteral("nr 1 lub 2 w poz.") + C.L(108) + tail);
        if (!C.Box(108, {1, 2, 3}))
            C.Msg(TMessageKind::Hint, QStringLiteral("Nie zaznaczono żadnego z kwadratów w poz.") + C.L(108) + QStringLiteral("."));
        if (C.Box(108, {3}) && IsPositive(exempt))
            C.Msg(TMessageKind::Error, QStringLiteral("Wpisano kwotę przychodu zwolnionego w części C i zaznaczono kwadrat nr 3 w poz.") + C.L(108)
                         + QStringLiteral("."));
        if (C.Box(108, {2}) && exempt < AmountTolerance)
            C.Msg(TMessageKind::Hint, QStringLiteral("Zaznaczono kwadrat 2 w poz.") + C.L(108) + QStringLiteral(". Aby program mógł wyliczyć kwotę ryczałtu do ")
                         + QStringLiteral("zapłaty/nadpłaty należy wpisać kwotę przychodu zwolnionego we właściwe podpole w części C."));
        break;
    case 109:
        if (C.Box(108, {2, 3}) && C.T(109).isEmpty() && IsPositive(C.A(123)))
            C.Msg(TMessageKind::Hint, QStringLiteral("Nie wpisano kwoty w poz.") + C.L(109) + QStringLiteral("."));
        break;
    default: break;
    }
}

// The numbers of attachments and where the PIT/D is filed.
void AttachmentChecks(const Call& C)
{
    const int n = C.N;
    switch (n) {
    case 130:
        // The count and the amounts are checked in both directions. The second test looks for
        // empty text and not for zero, so an entered 0 counts as an answer.
        if (C.I(130) == 0 && IsPositive(C.Sum({65, 101})))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie podano liczby załączników PIT/O w poz.") + C.L(130) + QStringLiteral(", pomimo podania kwoty odliczenia w poz.")
                         + C.L(65) + QStringLiteral(" i/lub ") + C.L(101) + QStringLiteral("."));
        if (C.I(130) >= 1 && !C.E->PitOInSet && C.T(65).isEmpty() && C.T(101).isEmpty())
            C.Msg(TMessageKind::Error, QStringLiteral("Nie wpisano kwot odliczeń, chociaż w poz.") + C.L(130) + QStringLiteral(" wpisano ilość załączników PIT/O."));
        break;
    case 131:
        // A PIT/D filed with another return explains a zero count, hence the test of position 135
        // before the error is raised.
        if (C.I(131) == 0 && IsPositive(C.Sum({67, 69, 102})) && C.NoPitDBox())
            C.Msg(TMessageKind::Error, QStringLiteral("Nie podano liczby załączników PIT/D w poz.") + C.L(131) + QStringLiteral(" lub nie zaznaczono kwadratu w poz.")
                         + C.L(135) + QStringLiteral(", pomimo podania kwoty odliczenia w poz.") + C.L(67) + QStringLiteral(", ") + C.L(69)
                         + QStringLiteral(" lub ") + C.L(102) + QStringLiteral("."));
        if (C.I(131) >= 2)
            C.Msg(TMessageKind::Error, QStringLiteral("Liczba załączników PIT/D w poz.") + C.L(131) + QStringLiteral(" jest większa niż 1."));
        if (C.I(131) == 1 && !C.E->PitDInSet && C.T(67).isEmpty() && C.T(69).isEmpty() && C.T(102).isEmpty())
            C.Msg(TMessageKind::Error, QStringLiteral("Nie wpisano kwot odliczeń, chociaż w poz.") + C.L(131) + QStringLiteral(" wpisano ilość załączników PIT/D."));
        break;
    case 132:
        if (C.I(132) > 1)
            C.Msg(TMessageKind::Error, QStringLiteral("Liczba załączników PIT-2K w poz.") + C.L(132) + QStringLiteral(" jest większa niż 1."));
        if (C.I(132) > 0 && C.I(131) == 0)
            C.Msg(TMessageKind::Error, QStringLiteral("Podano liczbę załączników PIT-2K (poz.") + C.L(132) + QStringLiteral("),")
                         + QStringLiteral(" pomimo nie podania liczby załączników PIT/D (poz.") + C.L(131) + QStringLiteral(")."));
        if (C.I(132) == 0 && IsPositive(C.A(67)) && C.NoPitDBox())
            C.Msg(TMessageKind::Notice, QStringLiteral("Jeśli odliczenie wydatków na spłatę odsetek od kredytu wystąpiło pierwszy raz, to do zeznania należy dołączyć "
                                    "informację PIT-2K i w poz.")
                         + C.L(132) + QStringLiteral(" wpisać 1. Informację PIT-2K składa się do tego samego") + QStringLiteral(" zeznania co PIT/D."));
        break;
    case 133: {
        const TAmount own = C.Sum({520, 521, 522, 523, 524, 525, 534});
        const TAmount whole = C.Sum({26, 35});
        // The 500 positions hold revenue that came from no attachment, and std::max(whole, -whole)
        // is its absolute total. If they cover less than the total, the difference must come from
        // PIT-28/A and the count cannot be 0: 2000 in 520 against 5000 in 26 raises the error.
        if (C.I(133) == 0 && own < std::max(whole, -whole))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie podano liczby załączników PIT-28/A w poz.") + C.L(133) + QStringLiteral("."));
        const TAmount office = C.Sum({543, 544, 545, 546, 547, 548});
        // Revenue set by the tax office may come from either attachment, so the error needs both
        // counts to be zero.
        if (C.I(133) == 0 && C.I(134) == 0 && office < std::max(C.A(49), -C.A(49)))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie podano liczby załączników PIT-28/A ani PIT-28/B pomimo podania przychodów określonych przez organ "
                                    "podatkowy."));
        break;
    }
    case 134:
        if (C.I(134) == 0 && C.Sum({527, 528, 529, 530, 531, 532}) < std::max(C.A(33), -C.A(33)))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie podano liczby załączników PIT-28/B w poz.") + C.L(134) + QStringLiteral("."));
        break;
    case 135:
        if (C.I(131) > 0 && C.Box(135, {1, 2}))
            C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie zaznaczono kwadrat w poz.") + C.L(135) + QStringLiteral(" skoro w poz.") + C.L(131)
                         + QStringLiteral(" jest \"1\"."));
        if (C.I(131) == 0 && C.Box(136, {1, 2, 3}) && C.NoPitDBox())
            C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono żadnego przełącznika w poz.") + C.L(135)
                         + QStringLiteral(", pomimo zaznaczenia przełącznika w poz.") + C.L(136) + QStringLiteral("."));
        break;
    case 136:
        if (C.Box(135, {1, 2}) && !C.Box(136, {1, 2, 3}))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono żadnego przełącznika w poz.") + C.L(136)
                         + QStringLiteral(", pomimo zaznaczenia przełącznika w poz.") + C.L(135) + QStringLiteral("."));
        break;
    case 137: case 440: case 441:
        // The other person's data are required exactly when square 2 is ticked in 135, and
        // reported as superfluous otherwise.
        if (C.T(n).isEmpty() && C.Box(135, {2}))
            Missing(C, n);
        else if (!C.T(n).isEmpty() && !C.Box(135, {2}))
            C.Msg(TMessageKind::Error, QStringLiteral("Niepotrzebnie wypełniono poz.") + C.L(n) + QStringLiteral("."));
        break;
    default: break;
    }
}

void Checks(const Call& C)
{
    const int n = C.N;
    // This conflict is reported even when ReportChecks is off, because it stands before the test
    // that ends the function.
    if (n >= 109 && n <= 124 && IsPositive(C.A(n)) && C.Box(108, {1}))
        C.Msg(TMessageKind::Error, QStringLiteral("Zaznaczono kwadrat nr 1 w poz.") + C.L(108) + QStringLiteral(" - w tym przypadku nie wypełnia")
                     + QStringLiteral(" się części K i L (poz.") + C.L(n) + QStringLiteral(")."));
    if (!C.E->ReportChecks())
        return;
    TaxpayerChecks(C);
    ExemptionChecks(C);
    AttachmentChecks(C);
}

void RentOnlyCheck(const Call& C)
{
    const int n = C.N;
    // The three ranges are the parts of the activity revenue in 20 to 33. The rent positions 234
    // and 534 lie outside them and stay allowed.
    const bool revenue = (n >= 220 && n <= 232) || (n >= 320 && n <= 332) || (n >= 520 && n <= 532);
    if (C.E->RentOnly && revenue && IsPositive(C.A(n)))
        C.Msg(TMessageKind::Hint, QStringLiteral("Nie należy wypełniać poz.") + C.L(n)
                     + QStringLiteral(", gdy PIT-28 wybrano jako zeznanie o wysokości uzyskanego przychodu z najmu lub dzierżawy."));
}

} // namespace

void Pit28Calc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    // A form of another type makes the cast return null and the call ends without effect.
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    if (!E)
        return;
    const Call C{E, NrPola, TriggerNo};
    const int n = NrPola;
    // The flag is set before the rules run, since they are what writes the result of these
    // positions.
    if (n == 24 || n == 31 || n == 34 || n == 40 || n == 47)
        E->BlankZeroAmount = true;
    if (n == 4)
        YearRule(C);
    // Position 0 stands for no single field, so no field rule is run for it. A change in 108 or
    // 135 only refreshes the tab order here.
    if (n == 0) {
        if (TriggerNo == 108 || TriggerNo == 135)
            E->RefreshTabOrder();
    } else if (!AttachmentRule(C)) {
        IdentityRule(C);
        FieldRule(C);
    }
    if (n == 0 || n == 125 || n == 126 || n == 127 || n == 128 || n == 426 || n == 729)
        CalcOppField(E, n, TriggerNo, 127, 128, 426, 105, 126, 125, 729);
    // The checks come after the calculation and so judge the position as the rules left it, not as
    // it was before the call.
    if (n != 0)
        Checks(C);
    RentOnlyCheck(C);
}
