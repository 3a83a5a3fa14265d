/*
 * Calculates and checks one field of a PIT/O attachment per call of PitOCalc. The field number is
 * looked up in a table of bit masks, and the marked rule groups run in a fixed order on one shared
 * TPitOCall. Amounts flow from the entries (200 above their row) or from the part D sums into the
 * rows of parts B and C, where they are cut to the income or tax that the rows above leave, and
 * from there into the totals. The call for field 0 sets Joint, which the rules of the spouse's
 * column read, so it has to come before theirs.
 */
#include "formmodel/fields/ErrorList.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/other/PITO_18A.h"
#include "taxforms/other/RehabRules.h"
#include "taxforms/other/UnitCall.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

namespace {

// The state of a single rule call. It is built anew for every field, so the remembered reads of
// field 4 end with the call and cannot go stale between two calculations. It is filled by
// position, so a new member has to go to the end or the braces in PitOCalc and PitORunRuleGroup
// have to follow.
struct TPitOCall : TUnitCall {
    TPolaFormulPITO_18A* O;

    // Field 4 names another copy than the first (the two tests differ on purpose).
    bool Later() const { return CopyField() != 1 && CopyFieldFilled(); }
    // Differs from Later for a filled number below 1: with 0 typed in field 4, Later holds and
    // this does not. Rules that leave out a calculation ask Later, while the errors about data on
    // a further copy ask this one.
    bool Copy2OrMore() const { return CopyField() > 1; }
    // Field 4 as I(4) and HasText(4) read it. Many rules of one call ask; after the first read
    // it is settled in the pass and only its own calculation writes it, so the later reads of
    // the call are answered from the first (not in the call that calculates field 4).
    int CopyField() const { return FirstRead(m_copy, [this] { return I(4); }); }
    bool CopyFieldFilled() const { return FirstRead(m_copyFilled, [this] { return HasText(4); }); }
    template <class T, class Read>
    T FirstRead(std::optional<T>& Slot, Read R) const
    {
        if (No == 4)
            return R();
        if (!Slot)
            Slot = R();
        return *Slot;
    }
    // A later copy of its series: field 4 as its own rule writes it (the copy number), without
    // reading it.
    bool LaterCopy() const { return O->CopyNo > 0 ? O->CopyNo > 1 : Copy2OrMore(); }
    // Spouse data are not wanted: a PIT-28, or a PIT-36/37 taxed alone.
    bool NoSpouse() const { return O->ParentIs28 || ((O->ParentIs36 || O->ParentIs37) && !O->Joint); }
    bool IsParent(int N, std::initializer_list<int> Boxes) const { return BoxOf(O->ParentSymbol, N, Boxes); }
    // The amounts of Ns added in their order, as SumPozAmounts adds them (a sum beyond the
    // range raises EQelOverflow), without a list of the numbers made for every sum.
    TAmount Sum(std::initializer_list<int> Ns) const
    {
        TAmount sum;
        for (int n : Ns)
            sum += A(n);
        return sum;
    }
    // The same fields of the other copies of the own series, for the first copy.
    TAmount OtherCopies(std::initializer_list<int> Ns) const
    {
        // Zero unless the parent is known and this is copy 1 of several. With three copies and Ns
        // {260, 280} it adds four amounts: 260 and 280 of copy 2, then 260 and 280 of copy 3. The
        // own amounts are not included, so the caller adds Sum of the same fields.
        TAmount sum;
        if (O->ParentKnown && O->CopyNo == 1 && O->CopyCount > 1)
            for (int n = 2; n <= O->CopyCount; ++n)
                for (int f : Ns)
                    sum += AOf(PitOCopyAlias(O->OwnSeries, n), f);
        return sum;
    }

    // Mutable because the rules take the call as const and still fill these two on the first read.
    // An empty optional means not read yet, which keeps a number of 0 or an answer of false apart
    // from no answer.
    mutable std::optional<int> m_copy;
    mutable std::optional<bool> m_copyFilled;
};

// Starts with a blank because it is appended directly to the label of the position.
const QString Pit28NotFilled = QStringLiteral(" nie wypełniają podatnicy składający załącznik PIT/O wraz z zeznaniem PIT-28.");
const QString SpouseWith28 = QStringLiteral(
    "Nie należy wpisywać odliczeń małżonka, jeśli jest wypełniany PIT-28! Osobny PIT/O należy dołączyć do oddzielnego "
    "zeznania małżonka PIT-28, 36 lub 37!");
const QString SpouseNotJoint = QStringLiteral(
    "Nie należy wpisywać odliczeń małżonka, jeśli w zeznaniu PIT-36 lub PIT-37 w poz.6 nie zaznaczono kwadratu 2 lub 3. "
    "Jeśli małżonek składa osobne zeznanie, należy wypełnić oddzielny PIT/O i dołączyć do zeznania małżonka.");
const QString ChildrenOverLimit =
    QStringLiteral("Suma kwot ulgi na dzieci przekracza limit obliczony na podstawie danych w części(-ach) E.");

// ---- the texts naming the bases --------------------------------------------------------

enum class Base { TaxpayerDonation, SpouseDonation, Taxpayer, Spouse, Tax };

// Names the base of a limit for the notices. Every text ends in a full stop, which Limit cuts off
// when it has to continue the sentence, so a new text must end in one too. An empty result means
// that there is no such base for this parent, and Limit then corrects the amount without a notice.
QString BaseText(const TPitOCall& C, Base B)
{
    const TPolaFormulPITO_18A* O = C.O;
    if (O->ParentIs37) {
        switch (B) {
        case Base::TaxpayerDonation: return QStringLiteral("dochodu podatnika wykazanego w poz.62 zeznania PIT-37.");
        case Base::SpouseDonation: return QStringLiteral("dochodu małżonka wykazanego w poz.89 zeznania PIT-37.");
        case Base::Taxpayer: return QStringLiteral("dochodu podatnika wykazanego w poz.95 zeznania PIT-37.");
        case Base::Spouse: return QStringLiteral("dochodu małżonka wykazanego w poz.96 zeznania PIT-37.");
        case Base::Tax: return QStringLiteral("podatku po odjęciu składek zdrowotnych wykazanego w zeznaniu PIT-37.");
        }
    }
    if (O->ParentIs36) {
        switch (B) {
        case Base::TaxpayerDonation: return QStringLiteral("sumy dochodów podatnika z poz.84 i 129 zeznania PIT-36.");
        case Base::SpouseDonation: return QStringLiteral("sumy dochodów małżonka z poz.127 i 130 zeznania PIT-36.");
        case Base::Taxpayer: return QStringLiteral("sumy dochodów podatnika z poz.141 zeznania PIT-36.");
        case Base::Spouse: return QStringLiteral("sumy dochodów małżonka z poz.142 zeznania PIT-36.");
        case Base::Tax: return QStringLiteral("podatku po odjęciu składek zdrowotnych wykazanego w zeznaniu PIT-36.");
        }
    }
    // A PIT-28 has no texts for the spouse's bases, so they fall to the default and come back
    // empty.
    if (O->ParentIs28) {
        switch (B) {
        case Base::TaxpayerDonation: return QStringLiteral("przychodu podatnika z poz.42 i 49 zeznania PIT-28.");
        case Base::Taxpayer:
            return QStringLiteral("przychodu podatnika po odliczeniu składek na ubezpieczenia społeczne i strat.");
        case Base::Tax: return QStringLiteral("ryczałtu po odjęciu składek zdrowotnych wykazanego w zeznaniu PIT-28.");
        default: return QString();
        }
    }
    return QString();
}

// The income on which the 6% donation cap is measured, from the same positions that BaseText names
// for the two donation bases. It is zero for an unknown parent and for the spouse on a PIT-28;
// DonationRules then leaves the 6% cap out instead of cutting the donation to nothing.
TAmount DonationIncome(const TPitOCall& C, bool Spouse)
{
    const TPolaFormulPITO_18A* O = C.O;
    const QString& p = O->ParentSymbol;
    if (O->ParentIs37)
        return C.AOf(p, Spouse ? 89 : 62);
    if (O->ParentIs36)
        return Spouse ? C.AOf(p, 127) + C.AOf(p, 130) : C.AOf(p, 84) + C.AOf(p, 129);
    if (O->ParentIs28 && !Spouse)
        return C.AOf(p, 42) + C.AOf(p, 49);
    return ZeroAmount;
}

// ---- the two limits ---------------------------------------------------------------------

// X limited by the base left after the rows above: the person's income (part B) or the tax
// after health contributions (part C).
TAmount Limit(const TPitOCall& C, bool Spouse, std::initializer_list<int> Rows, TAmount X, bool ByTax)
{
    // Nothing to deduct, so neither the base nor the rows above are read.
    if (X < AmountTolerance)
        return X;
    TPolaFormulPITO_18A* O = C.O;
    TAmount base = ByTax ? O->TaxAfterHealth() : (Spouse ? O->SpouseBase() : O->TaxpayerBase());
    TAmount above;
    // The rows above are read only when there is a base to take them from. With a zero or negative
    // base, above stays zero and the notice later names the plain base without the words about the
    // rows above.
    if (IsPositive(base)) {
        above = C.Sum(Rows);
        base = base - above;
    }
    // The rows above may use up more than the base: 1000 less 1200 gives -200, which counts as 0
    // here, so the row becomes 0 and not negative.
    base = Max0(base);
    if (!Exceeds(X, base))
        return X;
    // With a base of 5000, rows above of 4200 and X of 1000, the row gets the remaining 800. This
    // cut holds even where one of the returns below leaves the notice out.
    X = base;
    // Without a joint return the spouse's column is not wanted, and other rules report that, so
    // the cut is made silently.
    if (Spouse && !O->Joint)
        return X;
    QString text = BaseText(C, ByTax ? Base::Tax : (Spouse ? Base::Spouse : Base::Taxpayer));
    if (text.isEmpty())
        return X;
    // The final full stop goes, and the added words bring their own.
    if (IsPositive(above)) {
        text.chop(1);
        text += ByTax ? QStringLiteral(" pomniejszonego o odliczenia z wierszy powyższych części C.")
                      : QStringLiteral(" pomniejszonego o odliczenia z wierszy powyższych części B.");
    }
    C.Msg(TMessageKind::Notice, (Spouse ? QStringLiteral("Skorygowano kwotę odliczenia małżonka z poz.")
                     : QStringLiteral("Skorygowano kwotę odliczenia podatnika z poz."))
                 + C.L(C.No) + QStringLiteral(" do wysokości ") + text);
    return X;
}

TAmount LimitByIncome(const TPitOCall& C, bool Spouse, std::initializer_list<int> Rows, TAmount X)
{
    return Limit(C, Spouse, Rows, X, false);
}

TAmount LimitByTax(const TPitOCall& C, bool Spouse, std::initializer_list<int> Rows, TAmount X)
{
    return Limit(C, Spouse, Rows, X, true);
}

// A row of parts B and C (11 to 43) of a later copy: the calculation takes these rows from the
// first copy of the series only, so an amount typed into the row, or into the entry it takes
// (200 above it; the rehabilitation items' total for 15 and 16), is counted nowhere. Each is
// an error at the row that says where the amount belongs: a donation sum in part D, whose
// entries every copy gives, any other on the first copy. Called by the rule of each row (they
// are calculated seldom) when the copy is a later one, told by its number, which a set not
// calculated yet already has.
[[gnu::noinline]] void LaterCopyRow(const TPitOCall& C)
{
    const int F = C.No;
    // GroupRule calls this for the entry fields such as 216 or 231 as well. They are passed over
    // here, because the rule of the row itself looks at its entry through F + 200.
    if (F < 11 || F > 43)
        return;
    const bool donation = F <= 14;
    // For row 17 this looks at 17 and then at 217. If both hold an amount, two errors are given,
    // each with the label of its own position.
    for (const int n : {F, F + 200}) {
        // 13, 14 and the totals take no entry
        if (n > 200 && (F == 13 || F == 14 || F == 28 || F == 29 || F == 42 || F == 43))
            continue;
        if (NearZero(C.A(n)))
            continue;
        const QString label = C.L(n);
        const QString where = donation ? QStringLiteral("Kwoty odliczeń darowizn do poz.") + label
                                             + QStringLiteral(" należy wpisywać w części(-ach) D i następnie zsumować je w poz.")
                                             + label + QStringLiteral(" załącznika PIT/O nr 1.")
                                       : QStringLiteral("Kwotę odliczenia z poz.") + label
                                             + QStringLiteral(" należy wpisać w załączniku PIT/O nr 1.");
        C.Msg(TMessageKind::Error, where + QStringLiteral(" Kwota wpisana w kolejnym PIT/O nie jest odliczana."));
        C.SkipVerify();
    }
}

// A typed amount that part D will replace.
void FillPartDHint(const TPitOCall& C, TAmount Other, TAmount Computed)
{
    // The hint needs three things at once: an amount in the field, nothing computed for it from
    // part D, and nothing in the part D sums of the other kind of donation, passed as Other. As
    // soon as either kind is filled in part D, its user has evidently begun there and the hint is
    // left out.
    if (!NearZero(Computed) || NearZero(C.A(C.No)) || !NearZero(Other))
        return;
    C.Msg(TMessageKind::Hint, QStringLiteral("Kwota w poz.") + C.L(C.No)
                 + QStringLiteral(" zostanie obliczona na podstawie kwot wpisanych w części(-ach) D. Proszę w PIT/O najpierw "
                                  "wypełnić część D!"));
    C.SkipVerify();
}

// Blank zero results when Blank, then the result.
void Write(const TPitOCall& C, TAmount X, bool Blank)
{
    // The flag is set in both directions before the amount is written, so a value left by an
    // earlier rule of the same call cannot decide how this zero is shown.
    C.E->BlankZeroAmount = Blank;
    C.Amount(X);
}

// ---- part A -----------------------------------------------------------------------------

bool ParentContext(const TPitOCall& C)
{
    // Field 0 settles Joint for the whole attachment, and field 3 takes its date from the parent.
    // The two share nothing else, so each step below asks for its own number.
    if (C.No != 0 && C.No != 3)
        return false;
    TPolaFormulPITO_18A* O = C.O;
    if (O->ParentIs28) {
        if (C.No == 0)
            O->Joint = false;
    } else if (O->ParentIs36 || O->ParentIs37) {
        // Box 2 or 3 in position 6 of the parent means a joint return. With none of the boxes 1 to
        // 4 ticked the return counts as joint too, so the spouse's column stays open until a
        // choice is made; box 1 or 4 alone closes it. Under a PIT-37 it also has to be the
        // taxpayer's own attachment.
        if (C.No == 0)
            O->Joint = (O->ParentIs36 || O->ForTaxpayer)
                       && (C.IsParent(6, {2, 3}) || !C.IsParent(6, {1, 2, 3, 4}));
    }
    // A further copy, told by a number above 1 in field 4, does not get the date, in line with the
    // error that IdentificationRules raises for a filled field 3 there.
    if (C.No == 3 && O->ParentKnown && C.CopyField() <= 1) {
        const double date = GetPozDateOf(C.E, O->ParentSymbol, O->ParentIs28 ? 4 : 5);
        // The date is written only when it differs, so an unchanged one causes no new result.
        if (date != GetPozDate(C.E, 3))
            SetResultDate(C.E, date);
    }
    return true;
}

// Compares fields 1 and 2 without dashes and blanks, so 12-34 and 12 34 are the same identifier. A
// blank field 2 never matches, which keeps two empty fields from being reported.
bool SameIdentifier(const TPitOCall& C)
{
    const auto plain = [&C](int N) {
        return C.T(N).remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    };
    return C.HasText(2) && plain(1) == plain(2);
}

bool IdentificationRules(const TPitOCall& C)
{
    TPolaFormulPITO_18A* O = C.O;
    const QString laterField = QStringLiteral("W kolejnych załącznikach PIT/O nie należy wypełniać poz.");
    // Reports data repeated on a further copy. It needs both a filled field and a number above 1
    // in field 4, so a copy without a number is not accused.
    const auto later = [&](const char* Name) {
        if (C.HasText(C.No) && C.Copy2OrMore())
            C.Msg(TMessageKind::Error, laterField + C.L(C.No) + QStringLiteral(" \"") + QString::fromUtf8(Name) + QStringLiteral("\"."));
    };
    switch (C.No) {
    // The words of the identifier check depend on whose attachment this is. If it is neither the
    // taxpayer's nor the spouse's, field 1 is not checked at all.
    case 1:
        if (O->ForTaxpayer)
            CheckTaxIdMarks(C.E, 1, 7, QStringLiteral("podatnika"), false, 201, 202);
        else if (O->ForSpouse)
            CheckTaxIdMarks(C.E, 1, 7, QStringLiteral("małżonka"), false, 201, 202);
        break;
    case 2:
        CheckTaxIdMarks(C.E, 2, 10, QStringLiteral("małżonka"), false, 203, 204);
        if (SameIdentifier(C))
            C.Msg(TMessageKind::Error, QStringLiteral("Identyfikator podatkowy małżonka jest taki sam, jak numer podatnika. Należy poprawić "
                                    "identyfikator podatkowy podatnika lub małżonka."));
        break;
    case 3: later("Rok"); break;
    case 4:
        // The position in the series becomes the copy number. With no known position (0) the typed
        // number stays. This is the write that keeps FirstRead from remembering field 4 during its
        // own call.
        if (O->CopyNo > 0)
            SetResultInteger(C.E, O->CopyNo);
        break;
    case 5: case 8: later("Nazwisko"); break;
    case 6: later("Imię"); break;
    case 9:
        later("Imię");
        // Two blank names would be equal as well, so at least one must be filled; together with
        // the equality this means both are filled alike. Only the copy numbered 1 is asked, as
        // further copies should carry no names.
        if (C.CopyField() == 1 && (C.HasText(6) || C.HasText(9)) && C.T(6) == C.T(9))
            C.Msg(TMessageKind::Error, QStringLiteral("Imię małżonka jest takie samo jak imię podatnika?"));
        break;
    case 7: case 10: later("Data urodzenia"); break;
    default: return false;
    }
    return true;
}

bool PartAFieldRules(const TPitOCall& C)
{
    TPolaFormulPITO_18A* O = C.O;
    const int F = C.No;
    switch (F) {
    case 0:
        C.E->RefreshTabOrder();
        // Deductions are taken from the first copy of the series, so a further copy without it in
        // the set would have no effect on most rows. The hint is given once, at field 0.
        if (O->ParentKnown && O->CopyNo > 1 && !HasDocument(C.E, PitOCopyAlias(O->OwnSeries, 1)))
            C.Msg(TMessageKind::Hint, QStringLiteral("W zestawie brak pierwszego PIT/O. Należy dołączyć pierwszy PIT/O."));
        break;
    case 2:
        if (C.HasText(2) && C.NoSpouse())
            C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(2) + QStringLiteral(" niepotrzebnie wpisano Identyfikator podatkowy małżonka."));
        break;
    case 3:
        // The missing year is passed over only when both sources speak against a first copy, the
        // number in field 4 and the position in the series. With field 4 blank and CopyNo 1 the
        // hint is still given.
        if (C.Checking() && GetPozDatePart(C.E, 3, 1) == 0 && !(C.CopyField() != 1 && O->CopyNo != 1))
            C.Msg(TMessageKind::Hint, QStringLiteral("Brak roku w poz.") + C.L(3) + QStringLiteral("."));
        break;
    case 5: case 6: case 7:
        if (C.Checking() && !C.Later() && !C.HasText(F))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie wypełniono danych podatnika w poz.") + C.L(F) + QStringLiteral("."));
        break;
    case 8: case 9: case 10:
        // A filled field can only be unwanted, a blank one can only be missing, so the first case
        // leaves before the second is tested.
        if (C.HasText(F)) {
            if (C.NoSpouse() && !C.Later())
                C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(F) + QStringLiteral(" niepotrzebnie wpisano dane małżonka."));
            break;
        }
        {
            // A blank spouse field is an error just when something else speaks of a spouse: a
            // donation sum in 61 or 81, a deduction in part B or C, or other identification data
            // such as field 2 or 8. A wholly empty spouse side is accepted.
            const TAmount d = C.A(61) + C.A(81);
            const auto missing = [&C, F] {
                return QStringLiteral("Nie wypełniono danych małżonka w poz.") + C.L(F) + QStringLiteral(".");
            };
            if (C.Checking() && O->Joint && !C.Later()
                && !((d + C.A(29) + C.A(43)).isZero() && !C.HasText(2) && !C.HasText(8) && !C.HasText(10)))
                C.Msg(TMessageKind::Error, missing());
            // Without a known parent there is no choice of taxation to go by, so the amounts and
            // data entered for the spouse decide alone.
            if (!O->ParentKnown && !C.Later()
                && !((d + C.A(29) + C.A(41)).isZero() && !C.HasText(2) && !C.HasText(8) && !C.HasText(9) && !C.HasText(10)))
                C.Msg(TMessageKind::Error, missing());
        }
        break;
    default: return false;
    }
    return true;
}

// ---- part B donations -------------------------------------------------------------------

bool DonationRules(const TPitOCall& C)
{
    TPolaFormulPITO_18A* O = C.O;
    const int F = C.No;
    switch (F) {
    // Fields 211 and 212 collect donations of the first kind from part D, over every copy of the
    // series, and rows 11 and 12 then take them as their entry. A further copy writes nothing
    // here, since copy 1 already counts its part D through OtherCopies.
    case 211: case 212: {
        const bool spouse = F == 212;
        if (C.Later())
            return true;
        // For the taxpayer the pair is 260 and 280, for the spouse 261 and 281. Adding 100 below
        // gives the sums of the other kind, 360 and 380 or 361 and 381.
        const int a = spouse ? 261 : 260, b = a + 20;
        const TAmount x = C.Sum({a, b}) + C.OtherCopies({a, b});
        if (!O->ParentKnown)
            C.SkipVerify();
        C.AmountBlank(x);
        FillPartDHint(C, C.Sum({a + 100, b + 100}), x);
        return true;
    }
    case 11: case 12: {
        const bool spouse = F == 12;
        // The row rules ask about the copy twice. LaterCopy goes by the position in the series
        // where it is known and raises the error about a misplaced amount; Later goes by field 4
        // and decides whether the row is calculated. Both are needed, because the two can differ
        // while field 4 is not yet filled.
        if (C.LaterCopy())
            LaterCopyRow(C);
        if (spouse && !O->Joint) {
            if (O->ParentIs28 && C.HasText(12))
                C.Msg(TMessageKind::Hint, QStringLiteral("Poz.") + C.L(12) + Pit28NotFilled);
            return true;
        }
        if (!C.Later() && !(spouse && O->ParentIs28)) {
            C.SkipVerify();
            TAmount x = C.A(F + 200);
            const TAmount income = DonationIncome(C, spouse);
            // With an income of 50000 the cap is 3000, so a donation of 3500 becomes 3000 and a
            // notice names the base. An income of zero or less leaves the amount to the limit by
            // income that follows.
            if (IsPositive(x) && IsPositive(income)) {
                const long double sixPercent = income.toExtended() * 0.06L;
                const TAmount cap = spouse ? TAmount(Currency::fromExtended(sixPercent)) : TAmount(RoundToGrosz(sixPercent));
                if (Exceeds(x, cap)) {
                    x = Currency::fromExtended(sixPercent);
                    C.Msg(TMessageKind::Notice, (spouse ? QStringLiteral("Skorygowano kwotę darowizny małżonka z poz.")
                                     : QStringLiteral("Skorygowano kwotę darowizny podatnika z poz."))
                                 + C.L(F) + QStringLiteral(" do wysokości 6% ")
                                 + BaseText(C, spouse ? Base::SpouseDonation : Base::TaxpayerDonation));
                }
            }
            // Kept from before the limit by income, to tell two zeros apart: a row with nothing
            // entered is left blank, while a donation that the limit has cut to zero is shown as
            // 0.
            const TAmount unlimited = x;
            // The list of rows above is empty, since 11 and 12 come first in part B and may use
            // the whole base.
            x = LimitByIncome(C, spouse, {}, x);
            C.SkipVerify();
            Write(C, x, (spouse && !O->Joint) || unlimited < AmountTolerance);
            FillPartDHint(C, C.Sum({spouse ? 361 : 360, spouse ? 381 : 380}), x);
        }
        if (spouse && O->ParentIs28 && C.HasText(12))
            C.Msg(TMessageKind::Hint, QStringLiteral("Poz.") + C.L(12) + Pit28NotFilled);
        return true;
    }
    // Rows 13 and 14 have no entry 200 above them: the amount comes straight from part D, with the
    // other copies added. There is no 6% cap, but row 11 or 12 goes first, so with a base of 10000
    // and 600 in row 11, row 13 gets at most 9400.
    case 13: case 14: {
        const bool spouse = F == 14;
        if (C.LaterCopy())
            LaterCopyRow(C);
        if (!C.Later() && !(spouse && O->ParentIs28)) {
            C.SkipVerify();
            const int a = spouse ? 361 : 360;
            TAmount x = C.Sum({a, a + 20}) + C.OtherCopies({a, a + 20});
            const TAmount unlimited = x;
            x = spouse ? LimitByIncome(C, true, {12}, x) : LimitByIncome(C, false, {11}, x);
            Write(C, x, (spouse && !O->Joint) || unlimited < AmountTolerance);
            // Here the other kind is the one of rows 11 and 12: a - 100 and a - 80 give 260 and
            // 280 for the taxpayer, 261 and 281 for the spouse.
            FillPartDHint(C, C.Sum({a - 100, a - 80}), x);
        }
        if (spouse && O->ParentIs28 && C.HasText(14))
            C.Msg(TMessageKind::Hint, QStringLiteral("Poz.") + C.L(14) + Pit28NotFilled);
        return true;
    }
    default: return false;
    }
}

// ---- cross-attachment checks -------------------------------------------------------------

struct TCrossRow {
    // A row describes one comparison with the first copy of another series. It is built whether or
    // not it fits the return, and the checks pass over it when this is false.
    bool Applies;
    int Series;
    int OtherOffset;  // the other copy's field, relative to the own one
    // Only a pointer is held, so the text must outlive the row; CrossRows points to its static
    // strings.
    const QString* Person;
    const char* End;
};

const char* const EndPlain = " zł. Odliczenia należy skorygować!";
const char* const EndSpaced = " zł. Odliczenia należy skorygować !";

// The rows of one field, held in place (the checks run at every calculation of the field).
struct TCrossRows {
    // Room for the longest list. The slots beyond Count are not meaningful, so the rows have to be
    // walked with begin and end, not through the array itself.
    std::array<TCrossRow, 5> Rows;
    size_t Count;
    const TCrossRow* begin() const { return Rows.data(); }
    const TCrossRow* end() const { return Rows.data() + Count; }
};

// Lists the other attachments on which the same person may have made the same deduction. The
// taxpayer's rows 15 and 19 have five possible partners, rows 16 and 20 have one. More than one
// may apply in a call, and each is then compared separately.
TCrossRows CrossRows(const TPitOCall& C)
{
    const TPolaFormulPITO_18A* O = C.O;
    static const QString taxpayer = QStringLiteral("podatnika"), wife = QStringLiteral("żony"),
                         spouse = QStringLiteral("małżonka");
    // The fifth row covers a spouse's attachment to a PIT-28 whose partner is the spouse's column
    // of the taxpayer's attachment. Its offset leads there: 19 + 1 gives row 20, and 800 + 20
    // gives the items from 820. It applies only when the spouse has no main series, as the fourth
    // row covers that case.
    if (C.No == 19 || C.No == 15)
        return {{{{O->ForTaxpayer && O->FirstCopy28, PitOTaxpayer28Series, 0, &taxpayer, EndPlain},
                  {O->ForSpouse && O->FirstSpouseCopy28, PitOSpouse28Series, 0, &wife, EndPlain},
                  {O->ForTaxpayer28 && O->FirstMainCopy, PitOTaxpayerSeries, 0, &taxpayer, C.No == 19 ? EndSpaced : EndPlain},
                  {O->ForSpouse28 && O->FirstSpouseMainCopy, PitOSpouseSeries, 0, &wife, C.No == 19 ? EndSpaced : EndPlain},
                  {O->ForSpouse28 && !O->FirstSpouseMainCopy && O->FirstMainCopy, PitOTaxpayerSeries, C.No == 19 ? 1 : 20,
                   &spouse, C.No == 19 ? EndSpaced : EndPlain}}},
                5};
    return {{{{O->Joint && O->ForTaxpayer && O->FirstSpouseCopy28, PitOSpouse28Series, 0, &spouse,
               C.No == 20 ? EndSpaced : EndPlain}}},
            1};
}

// X is the row as just limited, handed over by InternetRow. With 500 here and 300 on the other
// attachment the sum of 800 passes the 760 that the hint names. Neither amount is changed; which
// one to lower is left to the user.
void InternetChecks(const TPitOCall& C, TAmount X)
{
    for (const TCrossRow& row : CrossRows(C)) {
        if (!row.Applies)
            continue;
        const int other = C.No == 20 ? 20 : 19 + row.OtherOffset;
        if (Exceeds(C.AOf(PitOCopyAlias(row.Series, 1), other) + X, InternetLimit))
            C.Msg(TMessageKind::Hint, QStringLiteral("Suma odliczeń \"internetowych\" na obu PIT/O ") + *row.Person
                         + QStringLiteral(" nie może przekraczać 760") + QString::fromUtf8(row.End));
    }
}

// 215, 216: the total of the rehabilitation expenses given item by item (800 to 815, 820 to
// 835), under the limits of the position's editor; with no item given, the total as typed.
bool RehabilitationTotal(const TPitOCall& C)
{
    if (C.No != 215 && C.No != 216)
        return false;
    // 215 and 216 belong to rows 15 and 16, hence the 200 taken off before asking for the first
    // item.
    const int first = Rehab::FirstSubField(C.No - 200);
    // The items are typed, never results of the calculation: a return with none of them, as
    // most have, is not made to read (and so calculate) each of the sixteen in every pass.
    const auto anyItem = [&] {
        for (int i = 0; i < Rehab::Count; ++i)
            if (const TFormulField* f = C.E->FindPositionField(first + i); f && !f->GetValueText().isEmpty())
                return true;
        return false;
    };
    // Answers that the field is handled, but writes nothing, which is how a total typed without
    // items survives.
    if (!anyItem())
        return true;
    // Items that are not given stay zero and so add nothing to the total.
    std::array<Currency, Rehab::Count> items{};
    bool given = false;
    for (int i = 0; i < Rehab::Count; ++i)
        if (C.HasText(first + i)) {
            given = true;
            items[size_t(i)] = C.A(first + i);
        }
    if (!given)
        return true;
    // the spouse's items of a return without a spouse's column are deducted nowhere
    if (C.No == 216 && C.NoSpouse())
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.%1 do %2 wpisano wydatki rehabilitacyjne małżonka, a zeznanie nie "
                                                  "odlicza wydatków małżonka: nie są odliczane.")
                                       .arg(first)
                                       .arg(first + Rehab::Count - 1));
    const std::optional<Currency> total = Rehab::Total(items);
    if (!total)
        C.Msg(TMessageKind::Error, QStringLiteral("Suma wydatków przekracza zakres kwoty."));
    // When no total could be formed, a zero is written and shown blank, so the field does not keep
    // an earlier total beside the error.
    Write(C, total.value_or(Currency()), true);
    return true;
}

void RehabilitationChecks(const TPitOCall& C)
{
    const int own = Rehab::FirstSubField(C.No);
    for (const TCrossRow& row : CrossRows(C)) {
        if (!row.Applies)
            continue;
        const int other = C.No == 16 ? 820 : 800 + row.OtherOffset;
        // Only the items at offsets 13 to 15 are compared, that is 813 to 815 or 833 to 835, each
        // with the same item on the other attachment. The three are not added together, so up to
        // three hints can come from one partner.
        for (int k = 13; k <= 15; ++k) {
            // Both sides are cut to the cap before they are added, so the hint speaks of sharing,
            // not of one large expense. With the 2280 of the message, 3000 here and nothing there
            // give no hint, while 1500 and 1000 make 2500 and do.
            const TAmount mine = std::min(C.A(own + k), TAmount(Rehab::LimitedCap));
            const TAmount theirs = std::min(C.AOf(PitOCopyAlias(row.Series, 1), other + k), TAmount(Rehab::LimitedCap));
            if (Exceeds(mine + theirs, Rehab::LimitedCap)) {
                // this row's message has no blank before "zł"
                const bool tight = C.No == 15 && row.Series == PitOTaxpayer28Series;
                C.Msg(TMessageKind::Hint, QStringLiteral("Suma odliczeń rehabilitacyjnych z tej samej grupy na obu PIT/O ") + *row.Person
                             + QStringLiteral(" nie może przekraczać 2280") + (tight ? QStringLiteral("zł") : QStringLiteral(" zł"))
                             + QStringLiteral(". Odliczenia należy skorygować!"));
            }
        }
    }
}

// ---- rows of parts B and C --------------------------------------------------------------

bool InternetRow(const TPitOCall& C)
{
    if (C.No != 19 && C.No != 20)
        return false;
    TPolaFormulPITO_18A* O = C.O;
    const bool spouse = C.No == 20;
    if (C.LaterCopy())
        LaterCopyRow(C);
    if (C.Later())
        return true;
    TAmount x = C.A(C.No + 200);
    // The fixed limit comes before the one by income: an entry of 900 becomes 760, and if the rows
    // above leave 500 of income, the row ends at 500 with a second notice.
    if (Exceeds(x, InternetLimit)) {
        x = InternetLimit;
        C.Msg(TMessageKind::Notice, QStringLiteral("Skorygowano kwotę wydatków poniesionych z tytułu użytkowania sieci Internet ")
                     + (spouse ? QStringLiteral("małżonka") : QStringLiteral("podatnika")) + QStringLiteral(" do 760 zł."));
    }
    const TAmount unlimited = x;
    x = spouse ? LimitByIncome(C, true, {12, 14, 16, 18}, x) : LimitByIncome(C, false, {11, 13, 15, 17}, x);
    Write(C, x, (spouse && !O->Joint) || unlimited < AmountTolerance);
    // Runs on the limited amount, so an entry that was cut is not held against the other
    // attachment at its full size.
    InternetChecks(C, x);
    return true;
}

// One row of parts B and C that is limited by what is left of a base. Above lists the fields that
// take from the base first. It does not own its numbers: they live with the static table in
// GroupRow, so a row built elsewhere must not outlive its list.
struct TGroupRow {
    int Field;
    bool ByTax;
    bool Spouse;
    std::initializer_list<int> Above;
};

const TGroupRow* GroupRow(int F)
{
    // In part B each person has an own income, so a row lists only its own column. In part C both
    // columns draw on one tax, so the lists mix them. Rows 37 and 38 leave out 35 and 36 on
    // purpose: RowRules limits those by what 37 and 38 leave, and naming them here as well would
    // make the rows wait for each other.
    static const TGroupRow rows[] = {
        {15, false, false, {11, 13}},
        {16, false, true, {12, 14}},
        {17, false, false, {11, 13, 15}},
        {18, false, true, {12, 14, 16}},
        {21, false, false, {11, 13, 15, 17, 19}},
        {22, false, true, {12, 14, 16, 18, 20}},
        {23, false, false, {11, 13, 15, 17, 19, 21}},
        {24, false, true, {12, 14, 16, 18, 20, 22}},
        {26, false, false, {11, 13, 15, 17, 19, 21, 23}},
        {27, false, true, {12, 14, 16, 18, 20, 22, 24}},
        {30, true, false, {}},
        {31, true, true, {30}},
        {32, true, false, {230, 231}},
        {33, true, true, {230, 231, 32}},
        {37, true, false, {230, 231, 32, 33}},
        {38, true, true, {230, 231, 32, 33, 37}},
        {40, true, false, {230, 231, 32, 33, 35, 36, 37, 38}},
        {41, true, true, {230, 231, 32, 33, 35, 36, 37, 38, 40}},
    };
    for (const TGroupRow& r : rows)
        if (r.Field == F)
            return &r;
    return nullptr;
}

// The rows of the group rule: those of a limit (GroupRow), the child relief rows, and the
// typed amounts (200 above their rows) that belong on the first copy only.
bool IsGroupRuleRow(int F)
{
    switch (F) {
    case 35: case 36:
    case 216: case 218: case 221: case 222: case 223: case 224: case 227: case 231: case 233: case 235: case 236:
    case 241:
        return true;
    default: return GroupRow(F) != nullptr;
    }
}

// Carries an entry into its row under the limit that GroupRow gives. Rows 35 and 36 have no limit
// there: RowRules has already written them, and this rule adds only messages. The entry fields in
// the list are not written either.
bool GroupRule(const TPitOCall& C)
{
    const int F = C.No;
    if (!IsGroupRuleRow(F))
        return false;
    TPolaFormulPITO_18A* O = C.O;
    if (O->ParentIs28 && (F == 21 || F == 22 || F == 24 || F == 35 || F == 36) && C.HasText(F))
        C.Msg(TMessageKind::Hint, QStringLiteral("Poz.") + C.L(F) + Pit28NotFilled);
    if (C.LaterCopy())
        LaterCopyRow(C);
    if (C.Later())
        return true;
    if (const TGroupRow* row = GroupRow(F)) {
        const bool isSpouse = row->Spouse;
        TAmount x = C.A(F + 200);
        const TAmount entry = x;
        x = row->ByTax ? LimitByTax(C, isSpouse, row->Above, x) : LimitByIncome(C, isSpouse, row->Above, x);
        // The second limit on rows 23 and 24, applied after the one by income. The field's
        // messages are cleared first, so that a notice of the income limit does not stand beside a
        // result that is lower still.
        if ((F == 23 || F == 24) && Exceeds(x, IkzeLimit)) {
            if (TFormulField* field = C.E->CurrentField())
                field->Messages().Clear(QString());
            x = IkzeLimit;
            C.Msg(TMessageKind::Notice, QStringLiteral("W poz.") + C.L(F)
                         + (F == 23 ? QStringLiteral(" kwotę wpłat podatnika na indywidualne konto zabezpieczenia emerytalnego (IKZE) ")
                                    : QStringLiteral(" kwotę wpłat małżonka na indywidualne konto zabezpieczenia emerytalnego (IKZE) "))
                         + QStringLiteral("skorygowano do górnego limitu ") + C.Amt(IkzeLimit) + QStringLiteral(" zł."));
        }
        Write(C, x, (isSpouse && !O->Joint) || entry < AmountTolerance);
        if (F == 15 || F == 16) {
            if (TFormulField* field = C.E->CurrentField())
                field->SetAllowNegative(false);
            RehabilitationChecks(C);
        }
    }
    // RowRules has written 36 before this, as its group runs earlier. The two parents together are
    // compared with the yearly amount times the number in field 34. With no children counted the
    // hint would name a limit of zero, so it is left out.
    if (F == 36) {
        const int n = C.I(34);
        const TAmount max = Currency::fromExtended(n * ChildReliefPerYear.toExtended());
        if (n >= 1 && O->Joint && Exceeds(C.Sum({35, 36}), max))
            C.Msg(TMessageKind::Hint, QStringLiteral("Suma odliczeń podatnika i małżonka z tytułu wychowywania dzieci (") + QString::number(n)
                         + QStringLiteral(") nie może przekraczać ") + C.Amt(max)
                         + QStringLiteral(" zł. Należy skorygować kwoty odliczeń!"));
    }
    return true;
}

// ---- totals -----------------------------------------------------------------------------

bool Totals(const TPitOCall& C)
{
    const int F = C.No;
    if (F != 28 && F != 29 && F != 42 && F != 43)
        return false;
    TPolaFormulPITO_18A* O = C.O;
    if (C.LaterCopy())
        LaterCopyRow(C);
    const bool spouse = F == 29 || F == 43;
    // Rows 25 and 39 hold the kind of a relief and 34 a count, so they are in none of the four
    // sums.
    TAmount x = F == 28   ? C.Sum({11, 13, 15, 17, 19, 21, 23, 26})
                : F == 29 ? C.Sum({12, 14, 16, 18, 20, 22, 24, 27})
                : F == 42 ? C.Sum({30, 32, 35, 37, 40})
                          : C.Sum({31, 33, 36, 38, 41});
    // The taxpayer's total is written only on the first copy of a known parent. Without a parent
    // the typed total stays and its verification is skipped.
    if (!spouse) {
        if (O->ParentKnown) {
            if (O->CopyNo == 1 && !C.Later())
                C.Amount(x);
        } else if (!C.Later()) {
            C.SkipVerify();
        }
        return true;
    }
    // On a further copy the spouse's total counts as zero, so the steps below neither write the
    // sum of this copy nor report it for field 43.
    if (O->ParentKnown) {
        if (O->CopyNo == 1 && (C.CopyField() == 1 || !C.CopyFieldFilled()))
            C.Amount(x);
        else
            x = ZeroAmount;
    } else if (C.CopyField() == 1 || !C.CopyFieldFilled()) {
        C.SkipVerify();
    }
    // Without a joint return the total is written with a zero left blank. This also reaches the
    // branches above that wrote nothing, such as an unknown parent.
    if (!O->Joint)
        C.AmountBlank(x);
    // Field 43 closes the spouse's column, so the question whether that column is wanted is asked
    // here once for both parts. With 300 in 29 and nothing in 43, the message is moved to 29,
    // where the amount is.
    if (F == 43) {
        const TAmount both = C.A(29) + x;
        const bool moved = x.isZero();
        if (O->ParentIs28 && IsPositive(both)) {
            C.Msg(TMessageKind::Hint, SpouseWith28);
            if (moved)
                C.MoveTo(29);
        } else if ((O->ParentIs36 || O->ParentIs37) && !O->Joint && IsPositive(both)) {
            C.Msg(TMessageKind::Hint, SpouseNotJoint);
            if (moved)
                C.MoveTo(29);
        }
    }
    return true;
}

bool AbolitionRelief(const TPitOCall& C)
{
    if (C.No != 237 && C.No != 238)
        return false;
    TPolaFormulPITO_18A* O = C.O;
    const bool taxpayer = C.No == 237;
    // Asks for the position 1 itself, so an attachment whose place in the series is unknown is not
    // checked. An amount for the spouse counts only on a joint return.
    if (O->CopyNo != 1 || !IsPositive(C.A(C.No)) || (!taxpayer && !O->Joint))
        return true;
    const int box = taxpayer ? 7 : 8;
    const QString who = taxpayer ? QStringLiteral("Podatnik") : QStringLiteral("Małżonek");
    // The taxpayer's return may also be recognised by the spouse's form being in the set, while
    // for the spouse the parent itself has to be the form. If both forms fit, the message names
    // PIT-36.
    const bool is36 = taxpayer ? (O->ParentIs36 || O->Spouse36InSet) : O->ParentIs36;
    const bool is37 = taxpayer ? (O->ParentIs37 || O->Spouse37InSet) : O->ParentIs37;
    // Neither form fitting also gives PIT-37 here, which does no harm because the message below
    // needs one of the two to fit.
    const QString form = is36 ? QStringLiteral("PIT-36") : QStringLiteral("PIT-37");
    if ((is36 || is37) && C.IsParent(box, {1}))
        C.Msg(TMessageKind::Hint, who + QStringLiteral(" nie może odliczyć ulgi abolicyjnej, gdy w zeznaniu ") + form
                     + QStringLiteral(" zaznaczono kwadrat w poz.") + C.L(box) + QStringLiteral("."));
    return true;
}

// ---- part C rows with their own rules ----------------------------------------------------

bool RowRules(const TPitOCall& C)
{
    TPolaFormulPITO_18A* O = C.O;
    const int F = C.No;
    const QString atFirst = QStringLiteral(" należy wpisać w załączniku PIT/O nr 1.");
    switch (F) {
    // The kind of relief and its amounts must go together. This field reports an amount in 26 or
    // 27 without a kind; field 226 reports the reverse. A further copy is told to move the kind to
    // the first one.
    case 25:
        if (C.Later()) {
            if (C.Copy2OrMore() && C.HasText(25))
                C.Msg(TMessageKind::Hint, QStringLiteral("Rodzaj ulgi z poz.") + C.L(25) + atFirst);
        } else if (!C.HasText(25) && IsPositive(C.Sum({26, 27}))) {
            C.Msg(TMessageKind::Hint, QStringLiteral("Nie podano rodzaju ulgi w poz.") + C.L(25) + QStringLiteral("."));
        }
        break;
    // The child relief has two limits: the yearly amount times the children in field 34, then the
    // tax the other rows leave. The parents share the first one and 35 goes first: with two
    // children and one and a half yearly amounts in 35, row 36 may hold at most half of one.
    case 35: case 36: {
        if (C.Later())
            break;
        const bool spouse = F == 36;
        TAmount x = C.A(F + 200);
        const TAmount unlimited = x;
        const int n = C.I(34);
        TAmount max = Currency::fromExtended(n * ChildReliefPerYear.toExtended());
        if (spouse)
            max = max - C.A(35);
        if (Exceeds(x, max))
            x = max;
        // Row 36 also gives way to 35 here, but 35 does not list 36. The dependence has to stay
        // one way, or the two rows would each need the other first.
        x = spouse ? LimitByTax(C, true, {30, 31, 32, 33, 37, 38, 35}, x) : LimitByTax(C, false, {30, 31, 32, 33, 37, 38}, x);
        // Nothing entered gives a blank field, whereas an entry cut to zero, as with no children
        // counted, is shown as 0 so that the user sees it was not granted.
        C.E->BlankZeroAmount = (spouse && !O->Joint) || !C.HasText(F + 200);
        if (unlimited <= AmountTolerance && n < 1)
            C.AmountBlank(x);
        else
            C.Amount(x);
        break;
    }
    case 39:
        if (!C.HasText(39) && IsPositive(C.Sum({40, 41})) && !C.Later())
            C.Msg(TMessageKind::Hint, QStringLiteral("Nie podano rodzaju ulgi w poz.") + C.L(39) + QStringLiteral("."));
        if (C.Copy2OrMore() && C.HasText(39))
            C.Msg(TMessageKind::Hint, QStringLiteral("Rodzaj ulgi z poz.") + C.L(39) + atFirst);
        break;
    // On a joint return one amount in either column is enough, so the sum of 226 and 227 is
    // tested; otherwise only the taxpayer's entry counts. This is asked only while checking, so a
    // user still filling the form is not disturbed.
    case 226:
        if (!C.Checking())
            break;
        if (!O->Joint && C.HasText(25) && C.A(226) < AmountTolerance && !C.Later())
            C.Msg(TMessageKind::Hint, QStringLiteral("Nie podano kwoty ulgi w poz.") + C.L(226) + QStringLiteral("."));
        if (!O->ParentIs28 && O->Joint && C.HasText(25) && C.Sum({226, 227}) < AmountTolerance && !C.Later())
            C.Msg(TMessageKind::Hint, QStringLiteral("Nie podano kwoty ulgi w poz.") + C.L(26) + QStringLiteral(" lub/i poz.") + C.L(27) + QStringLiteral("."));
        break;
    case 240:
        if (!C.Checking() || !C.HasText(39) || C.Later())
            break;
        if (O->Joint && !O->ParentIs28 && C.Sum({240, 241}).isZero())
            C.Msg(TMessageKind::Hint, QStringLiteral("Nie podano kwoty ulgi w poz.") + C.L(240) + QStringLiteral(" i/lub poz.") + C.L(241) + QStringLiteral("."));
        if (!O->Joint && C.A(240).isZero())
            C.Msg(TMessageKind::Hint, QStringLiteral("Nie podano kwoty ulgi w poz.") + C.L(240) + QStringLiteral("."));
        break;
    default: return false;
    }
    return true;
}

// ---- new technologies -------------------------------------------------------------------

bool NewTechnologies(const TPitOCall& C)
{
    if (C.No != 21 && C.No != 22)
        return false;
    if (C.Later())
        return true;
    TPolaFormulPITO_18A* O = C.O;
    const bool spouse = C.No == 22;
    C.SkipVerify();
    // Reads the row after GroupRule has limited it, which is why this group must run later. An
    // amount that the income limit has already cut to zero gives no hint.
    const TAmount x = C.A(C.No);
    // Income from business can be read on a PIT-36 only, and a loss counts as zero. For other
    // parents it is zero, so any positive amount exceeds it; a PIT-37 gets its own hint below, and
    // on a PIT-28 GroupRule has already spoken.
    const TAmount business = O->ParentIs36 ? Max0(C.AOf(O->ParentSymbol, spouse ? 96 : 53)) : ZeroAmount;
    const QString who = spouse ? QStringLiteral("małżonka") : QStringLiteral("podatnika");
    if (IsPositive(x) && Exceeds(x, business)) {
        if (O->ParentIs36)
            C.Msg(TMessageKind::Hint, QStringLiteral("Kwota w poz.") + C.L(C.No) + QStringLiteral(" przekracza kwotę dochodu uzyskanego przez ") + who
                         + QStringLiteral(" z pozarolniczej działalności gospodarczej (wykazaną w części ")
                         + (spouse ? QStringLiteral("D.2") : QStringLiteral("D.1")) + QStringLiteral(" na PIT-36)."));
        else if (O->ParentIs37)
            C.Msg(TMessageKind::Hint, QStringLiteral("Kwotę wydatków ") + who
                         + QStringLiteral(" na nabycie nowych technologii można odliczyć tylko od dochodów osiągniętych z "
                                          "pozarolniczej działalności gospodarczej."));
    }
    // Independent of the comparison above, so both hints can appear at one field.
    if (IsPositive(x) && O->ParentIs36 && (spouse ? O->HasSpouseSser : O->HasSser))
        C.Msg(TMessageKind::Hint, (spouse ? QStringLiteral("Małżonek") : QStringLiteral("Podatnik"))
                     + QStringLiteral(" nie powinien odliczać wydatków na nabycie nowych technologii, jeśli uzyskiwał dochody z "
                                      "pozarolniczej działalności gospodarczej prowadzonej na podstawie zezwolenia na terenie "
                                      "specjalnej strefy ekonomicznej."));
    return true;
}

// The spouse's typed amounts.
bool ClosingRule(const TPitOCall& C)
{
    switch (C.No) {
    case 216: case 218: case 220: case 222: case 224: case 227: case 231: case 233: case 236: case 238: case 241: break;
    default: return false;
    }
    // Reports the typed amount at its own position, while Totals reports the column as a whole. A
    // further copy is passed over, since its amounts belong elsewhere in any case.
    if (C.HasText(C.No) && !C.Later() && C.NoSpouse())
        C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(C.No) + QStringLiteral(" niepotrzebnie wpisano odliczenia małżonka."));
    return true;
}

} // namespace

// Part D and part E rule groups (PitOChildren.cpp), each answering whether C.No is its own.
bool PitODonee(const TUnitCall& C, TPolaFormulPITO_18A* O);
bool PitODoneeAddress(const TUnitCall& C, TPolaFormulPITO_18A* O);
bool PitODonationSums(const TUnitCall& C);
// Step picks a part of the checks of part E. PitOCalc calls it with 4 and then with 6 for such a
// field.
bool PitOChildRules(const TUnitCall& C, TPolaFormulPITO_18A* O, int Step);
bool PitOChildRelief(const TUnitCall& C, TPolaFormulPITO_18A* O);
bool PitOChildCount(const TUnitCall& C, TPolaFormulPITO_18A* O);

namespace {

// The rule groups of PitOCalc, in the order they run, and the fields each acts on: a group
// is called for its own fields only (every other call returned at once). Each group answers
// whether the field is its own, and a test holds the table to the answers (PitORunRuleGroup).
enum : quint32 {
    // The number of a bit is also the index of its group in kRuleGroups, so a new group goes to
    // the end of both lists and is never put in between.
    rParentContext = 1u << 0,
    rIdentification = 1u << 1,
    rDonee = 1u << 2,
    rRowRules = 1u << 3,
    rChildRelief = 1u << 4,
    rChildRules = 1u << 5,
    rPartA = 1u << 6,
    rDonations = 1u << 7,
    rInternet = 1u << 8,
    rGroup = 1u << 9,
    rTotals = 1u << 10,
    rChildCount = 1u << 11,
    rAbolition = 1u << 12,
    rDonationSums = 1u << 13,
    rNewTechnologies = 1u << 14,
    rDoneeAddress = 1u << 15,
    rClosing = 1u << 16,
    // Has the highest bit but runs near the start of PitOCalc, right after ParentContext, so that
    // ClosingRule finds 216 with its total when it asks whether the field is filled.
    rRehabilitationTotal = 1u << 17,
};

// Marking a field at or above this would write outside the table, so it has to grow with the
// highest marked field. Larger numbers, such as the items from 800, are answered in PitOGroupsOf
// without a lookup.
constexpr int RuleTableSize = 400;  // above every field a group acts on

const std::array<quint32, RuleTableSize>& RuleTable()
{
    // Built once, at the first use. Bits are added with an or, because a field can belong to
    // several groups: 216 gets rGroup, rClosing and rRehabilitationTotal.
    static const std::array<quint32, RuleTableSize> table = [] {
        std::array<quint32, RuleTableSize> t{};
        const auto mark = [&t](quint32 Group, std::initializer_list<int> Fields) {
            for (int f : Fields)
                t[size_t(f)] |= Group;
        };
        const auto range = [&t](quint32 Group, int First, int Last) {
            for (int f = First; f <= Last; ++f)
                t[size_t(f)] |= Group;
        };
        mark(rParentContext, {0, 3});
        range(rIdentification, 1, 10);
        mark(rDonee, {58, 78, 260, 261, 280, 281});
        mark(rRowRules, {25, 35, 36, 39, 226, 240});
        mark(rChildRelief, {235, 236});
        // Five blocks ten apart, one for each step of j: 91 to 98, 101 to 108, and so on up to 131
        // to 138. The two numbers between blocks stay unmarked.
        for (int j = 0; j < 50; j += 10)
            range(rChildRules, 91 + j, std::min(98 + j, 138));
        mark(rPartA, {0, 2, 3, 5, 6, 7, 8, 9, 10});
        mark(rDonations, {11, 12, 13, 14, 211, 212});
        mark(rInternet, {19, 20});
        mark(rGroup, {15, 16, 17, 18, 21, 22, 23, 24, 26, 27, 30, 31, 32, 33, 35, 36,
                      37, 38, 40, 41, 216, 218, 221, 222, 223, 224, 227, 231, 233, 235, 236, 241});
        mark(rTotals, {28, 29, 42, 43});
        mark(rChildCount, {34});
        mark(rAbolition, {237, 238});
        mark(rDonationSums, {60, 61, 80, 81});
        mark(rNewTechnologies, {21, 22});
        // This range overlaps other groups at 58, 60 and 61, and the next one at 78, 80 and 81.
        // Those fields therefore carry more than one bit and take the long way through PitOCalc.
        range(rDoneeAddress, 51, 61);
        range(rDoneeAddress, 71, 81);
        mark(rClosing, {216, 218, 220, 222, 224, 227, 231, 233, 236, 238, 241});
        mark(rRehabilitationTotal, {215, 216});
        return t;
    }();
    return table;
}

// The groups by their bits, as the test runs them.
using TPitORuleGroup = bool (*)(const TPitOCall& C);
// Indexed by bit number. The lambdas capture nothing, so they turn into plain function pointers
// and bring the groups with other parameters to one signature.
constexpr TPitORuleGroup kRuleGroups[] = {
    &ParentContext,
    &IdentificationRules,
    [](const TPitOCall& C) { return PitODonee(C, C.O); },
    &RowRules,
    [](const TPitOCall& C) { return PitOChildRelief(C, C.O); },
    [](const TPitOCall& C) { return PitOChildRules(C, C.O, 4) && PitOChildRules(C, C.O, 6); },
    &PartAFieldRules,
    &DonationRules,
    &InternetRow,
    &GroupRule,
    &Totals,
    [](const TPitOCall& C) { return PitOChildCount(C, C.O); },
    &AbolitionRelief,
    [](const TPitOCall& C) { return PitODonationSums(C); },
    &NewTechnologies,
    [](const TPitOCall& C) { return PitODoneeAddress(C, C.O); },
    &ClosingRule,
    &RehabilitationTotal,
};
// Holds the number of entries to the highest bit: bit 17 asks for 18 groups. It cannot notice two
// entries in the wrong order, and after adding a group it has to name the new highest bit.
static_assert(std::size(kRuleGroups) == std::countr_zero(quint32(rRehabilitationTotal)) + 1);

// Every call asks whether the checks are reported (the donee address's first question), for
// the record of the round: once asked in the round's record, asking again records nothing.
void NoteChecksAsked(TPolaFormulPITO_18A* O)
{
    const TCustomFormulCalc::TReadRecord& record = O->ReadRecord();
    const TFormulCalcManager* manager = O->CalcManager();
    // Without a manager the round counts as 0. A record from an earlier round does not answer for
    // this one, so the question is then asked again.
    if (record.ChecksAsked && record.Round == (manager ? manager->RecordRound : 0))
        return;
    // Called for the note it leaves in the record; the answer itself is not needed here.
    O->ReportChecks();
}

} // namespace

int PitORuleGroupCount()
{
    return int(std::size(kRuleGroups));
}

// Runs one group on a field even if the table does not mark it, and gives back the group's answer.
// Group must lie from 0 to PitORuleGroupCount() less 1. The group does its full work, so results
// and messages may be written on the way.
bool PitORunRuleGroup(int Group, quint16 NrPola, TPITFormulCalc* PolaFormul)
{
    auto* O = UnitEngine<TPolaFormulPITO_18A>(PolaFormul);
    return O && kRuleGroups[size_t(Group)](TPitOCall{{O, NrPola, 0}, O, {}, {}});
}

// A number outside the table, negative ones included, belongs to no group.
quint32 PitOGroupsOf(int No)
{
    return No >= 0 && No < RuleTableSize ? RuleTable()[size_t(No)] : 0;
}

// The entry point for one field. The order of the groups matters where several act on the same
// field, because a later one reads what an earlier one wrote: GroupRule's comparison for 36 needs
// the result of RowRules, and NewTechnologies needs the row limited by GroupRule.
void PitOCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    auto* O = UnitEngine<TPolaFormulPITO_18A>(PolaFormul);
    if (!O)
        return;
    const TPitOCall C{{O, NrPola, TriggerNo}, O, {}, {}};
    const int F = NrPola;
    const quint32 rules = PitOGroupsOf(F);
    // the fields of most calls: a field no group acts on, a field of part E, a donee's field
    switch (rules) {
    // The cases compare the whole mask, so they catch only fields with exactly this one bit. A
    // field with a second group goes on to the full list below.
    case 0:
        NoteChecksAsked(O);
        return;
    case rChildRules:
        PitOChildRules(C, O, 4);
        PitOChildRules(C, O, 6);
        NoteChecksAsked(O);
        return;
    // No note about the checks is needed on this way, as the donee address asks that question
    // itself.
    case rDoneeAddress:
        PitODoneeAddress(C, O);
        return;
    default: break;
    }
    // Goes first, because at field 0 it settles Joint.
    if (rules & rParentContext)
        ParentContext(C);
    if (F == 0)
        RebuildChildrenTable(O);
    if (rules & rRehabilitationTotal)
        RehabilitationTotal(C);
    if (rules & rIdentification)
        IdentificationRules(C);
    if (rules & rDonee)
        PitODonee(C, O);
    if (rules & rRowRules)
        RowRules(C);
    if (rules & rChildRelief)
        PitOChildRelief(C, O);
    if (rules & rChildRules)
        PitOChildRules(C, O, 4);
    if (rules & rPartA)
        PartAFieldRules(C);
    if (rules & rDonations)
        DonationRules(C);
    if (rules & rInternet)
        InternetRow(C);
    if (rules & rGroup)
        GroupRule(C);
    if (rules & rTotals)
        Totals(C);
    if (rules & rChildCount)
        PitOChildCount(C, O);
    if (rules & rAbolition)
        AbolitionRelief(C);
    if (rules & rDonationSums)
        PitODonationSums(C);
    if (rules & rNewTechnologies) {
        NewTechnologies(C);
    } else if (rules & rChildRules) {
        PitOChildRules(C, O, 6);
    }
    // Whichever branch is taken, the question about the checks gets asked, so the record does not
    // depend on which groups the field has.
    if (rules & rDoneeAddress)
        PitODoneeAddress(C, O);
    else
        NoteChecksAsked(O);
    // Comes after the groups that may fill the field, as with the rehabilitation total in 216, so
    // it judges the field as they leave it.
    if (rules & rClosing)
        ClosingRule(C);
}
