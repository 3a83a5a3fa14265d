/*
 * Holds the rules that returns such as PIT-38 and PIT-39 have in common, with the position numbers
 * that differ between them read from a TZGReturnLayout. RefreshZGReturnContext settles whose
 * return it is and which PIT/ZG copies take part; the year, attachment, transfer and credit rules
 * and the field links rely on that, so it has to run before them. The rule functions with a bool
 * result say whether the position was theirs, which lets a return try them first and keep a switch
 * for the rest. FootnoteRule leaves flags in FootnoteAt that ZGReturnSuggest later turns into the
 * remark text.
 */
#include "taxforms/main/PIT38_8.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelFields.h"
#include "base/Rounding.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/definitions/SourceElement.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/ForeignTaxCredit.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"

#include <QObject>

#include <algorithm>

namespace {

Currency A(TZGReturnCalc* E, int N)
{
    return GetPozAmount(E, N);
}

QString T(TZGReturnCalc* E, int N)
{
    return GetPozText(E, N);
}

QString Label(TZGReturnCalc* E, int N)
{
    return GetPozLabel(E, N);
}

Currency Max0(Currency X)
{
    return X < Currency() ? Currency() : X;
}

Currency Abs(Currency X)
{
    return X < Currency() ? -X : X;
}

// A negative amount counts as not present, which is why the credit rule gives no share of the tax
// to a loss.
bool Present(Currency X)
{
    return X > ZGTolerance;
}

Currency Round0(Currency X)
{
    return RoundToDigitsCurr(0, X.toExtended());
}

QString Num(qint64 N)
{
    return QString::number(N);
}

void EmptyCheck(TZGReturnCalc* E, int N, bool UseLabel)
{
    if (E->ReportChecks() && IsPozEmpty(E, N))
        E->AddMessage(TMessageKind::Error, MissingPositionText(UseLabel ? Label(E, N) : Num(N)));
}

// Position 4 follows the PIT/ZG copies when one of them bears another date, and falls back to the
// first day of the tax year when no date is found.
void YearRule(TZGReturnCalc* E, const TZGReturnLayout& L)
{
    const double d0 = GetPozDate(E, 4);
    if (d0 == 0)
        SetResultDate(E, FirstDayOfTaxYear());
    double d = d0;
    // The loop stops at the first copy whose date differs from the return's: if copy 1 agrees and
    // copy 2 does not, the date of copy 2 is taken and copy 3 is not read.
    if (E->PitZGActive)
        for (int n = 1; n <= E->PitZGCount && d == d0; ++n) {
            const QString alias = ExpandAliasNumber(E->PitZGPattern, n);
            if (!IsPozInSetOf(E, alias, 0, TChoiceSet()))
                continue;
            const double copy = GetPozDateOf(E, alias, 2);
            if (copy != d0)
                d = copy;
        }
    if (d == 0)
        SetResultDate(E, FirstDayOfTaxYear());
    else if (d != d0)
        SetResultDate(E, d);
    const int year = GetPozDatePart(E, 4, 1);
    // The year the form serves is fixed here as 2012. Another year brings only a hint, while a
    // missing one is an error.
    if (year != 0 && year != 2012)
        E->AddMessage(TMessageKind::Hint, QStringLiteral("W poz.") + Label(E, 4)
                             + QStringLiteral(" wpisano nieprawidłowy rok. Formularz służy do rozliczenia ") + Num(2012)
                             + QStringLiteral(" roku."));
    else if (year == 0)
        E->AddMessage(TMessageKind::Error, QStringLiteral("Brak roku w poz.") + Num(4) + QStringLiteral("."));
    Q_UNUSED(L);
}

void AttachCountRule(TZGReturnCalc* E, const TZGReturnLayout& L)
{
    // With active copies the number of attachments is simply their count. The checks further down
    // concern a figure the user typed, so both PIT/ZG cases return before them.
    if (E->PitZGActive) {
        SetResultInteger(E, E->PitZGCount);
        return;
    }
    if (E->HasPitZG) {
        SetResultInteger(E, 0);
        return;
    }
    const bool used = SumPozAmounts(E, L.ForeignUsed) != Currency();
    const int count = GetPozInteger(E, L.AttachCount);
    if (used && count == 0)
        E->AddMessage(TMessageKind::Error, QStringLiteral("W poz.") + Label(E, L.AttachCount)
                             + QStringLiteral(" nie wpisano ilości załączników PIT/ZG."));
    // The opposite mismatch: attachments are declared but no foreign tax is given. The texts are
    // joined instead of the amounts being added, so a written zero is enough to satisfy the check.
    if (E->ReportChecks() && count > 0 && ConcatPozTexts(E, L.ForeignTaxTexts).isEmpty())
        E->AddMessage(TMessageKind::Error, QStringLiteral("W poz.") + Label(E, L.AttachCount) + QStringLiteral(" wpisano ") + Num(count)
                             + QStringLiteral(" chociaż w poz.") + Label(E, L.ForeignTax)
                             + QStringLiteral(" nie podano kwoty podatku zapłaconego za granicą."));
}

// The balance of one group (lump-sum tax, tax paid abroad under ust.9 and under ust.10):
// what is due (Excess false) or what exceeds the tax (Excess true).
Currency GroupBalance(TZGReturnCalc* E, int X1, int X2, int X3, bool Excess)
{
    if (ConcatPozTexts(E, {X1, X2, X3}).isEmpty())
        return Currency();
    const Currency a1 = A(E, X1), a2 = A(E, X2), a3 = A(E, X3);
    // The second amount can use up the first but not go beyond it, so only the third is left over.
    // With 100, 150 and 20 the due balance is -20 and the excess 20; with 100, 60 and 20 they are
    // 20 and -20. The sign is kept because FootnoteRule lets one group offset the other.
    if (a1 < a2)
        return Excess ? a3 : -a3;
    return Excess ? a2 + a3 - a1 : a1 - a2 - a3;
}

// Opens or closes the field that carries the footnote text. When the footnote does not apply, the
// field is neither editable nor stored; NoCalc and the error code are reset either way, so nothing
// lingers from the previous state.
void SetFootnoteMark(TZGReturnCalc* E, int Mark, bool Applies)
{
    TFormulField* f = FindFieldNo(E, Mark);
    if (!f)
        return;
    f->SetNoEdit(!Applies);
    f->SetDefinedNoEdit(!Applies);
    f->SetNoCalc(false);
    f->SetNotStored(!Applies);
    f->SetErrorCode(TFieldError::None);
}

// Calculates lump + 4 (due) or lump + 5 (excess) group by group, and marks the position when that
// result departs from the one the printed totals would give.
void FootnoteRule(TZGReturnCalc* E, const TZGReturnLayout& L, int No)
{
    const int lump = L.LumpFirst;
    const bool excess = No == lump + 5;
    // Only the second group is rounded before the two are added, and the floor at zero applies to
    // their sum. With 100, 40 and 0 in the first group and 50.40, 0 and 80 in the second, the due
    // balances are 60 and -29.60, the latter rounded to -30, so x is 30.
    const Currency x = Max0(GroupBalance(E, lump + 201, lump + 202, lump + 203, excess)
                            + Round0(GroupBalance(E, lump + 301, lump + 302, lump + 303, excess)));
    SetResultAmount(E, x);
    const Currency abroad = A(E, lump + 2) + A(E, lump + 3);
    // The same balance taken from the totals and rounded once. It can differ from x: with only
    // 100.40 and 50.40 due in the two groups, x is 150.40 but plain is 151.
    const Currency plain = excess ? Max0(Round0(abroad - A(E, lump + 1))) : Max0(Round0(A(E, lump + 1) - abroad));
    const Currency current = A(E, No);
    const int mark = No + 100;
    // Slot 0 belongs to the amount due and slot 1 to the excess; ZGReturnSuggest reads them in
    // that order.
    bool& flag = E->FootnoteAt[excess ? 1 : 0];
    const QString footnote = Num(L.Footnote) + QStringLiteral(")");
    // No footnote is claimed when the position holds more than the group calculation gives, or
    // just what the totals give. The text, the flag and the field state are cleared together, or a
    // mark set by an earlier calculation would remain.
    if (current - x >= ZGTolerance || Abs(current - plain) <= ZGTolerance) {
        SetPozText(E, mark, QString());
        flag = false;
        SetFootnoteMark(E, mark, false);
        return;
    }
    E->AddMessage(TMessageKind::Notice, QStringLiteral("Kwota w poz.") + Label(E, No) + QStringLiteral(" została obliczona z uwzględnieniem przypisu ")
                         + footnote + QStringLiteral(" - szczegóły w tekście pomocy dołączonym do pola."));
    SetPozText(E, mark, QStringLiteral("Obliczone wg przypisu ") + footnote);
    flag = true;
    SetFootnoteMark(E, mark, true);
}

// Tax paid abroad under ust.9 counts only up to the tax it is paid against.
void CappedAbroadRule(TZGReturnCalc* E, const TZGReturnLayout& L)
{
    const int lump = L.LumpFirst;
    const int pos = lump + 2;
    if (ConcatPozTexts(E, {pos + 200, pos + 300}).isEmpty()) {
        SetResultAmountBlank(E, Currency());
        return;
    }
    Currency a = A(E, pos + 200), b = A(E, pos + 300);
    // Lowers only the local copy: with 100 in the limit and 150 in the sub-field, 100 goes into
    // the sum while the sub-field keeps 150. GroupBalance reads that uncut 150 and so has to limit
    // it on its own.
    const auto cap = [&](Currency& v, int Sub, int Limit) {
        if (v - A(E, Limit) <= ZGTolerance)
            return;
        v = A(E, Limit);
        E->AddMessage(TMessageKind::Notice, QStringLiteral("Przy obliczaniu wartości w poz.") + Label(E, pos) + QStringLiteral(" skorygowano kwotę z poz.")
                             + Label(E, Sub) + QStringLiteral(" do wysokości kwoty z poz.") + Label(E, Limit) + QStringLiteral("."));
        // The message is moved to the sub-field, since that is where the amount was cut.
        E->MoveMessageTo(Sub);
    };
    cap(a, pos + 200, lump + 201);
    cap(b, pos + 300, lump + 301);
    SetResultAmount(E, a + b);
}

// Sub-field No takes copy field CopyField summed over the PIT/ZG taking part.
void ZGTransferRule(TZGReturnCalc* E, const TZGReturnLayout& L, int No, int CopyField, const QString& Word)
{
    const bool tax = No == L.ForeignTax;
    if (tax)
        LockResultState(E, true);
    if (E->PitZGActive) {
        LockResultState(E, true);
        Currency x;
        // Every copy from 1 to the count adds its own CopyField; the alias of each is built from
        // the pattern chosen for the taxpayer or the spouse.
        for (int n = 1; n <= E->PitZGCount; ++n)
            x += GetPozAmountOf(E, ExpandAliasNumber(E->PitZGPattern, n), CopyField);
        if (GetPozInteger(E, L.AttachCount) > 10 && A(E, No) - x > ZGTolerance) {
            // more PIT/ZG than the set can hold: the user's larger amount is not a mismatch
            SkipVerify(E, true);
        } else if (Abs(x) < ZGTolerance && Abs(A(E, No)) > ZGTolerance) {
            // The copies add up to nothing while the return holds an amount. The user is asked to
            // enter it in the PIT/ZG, and the verification is skipped as the hint already tells of
            // the difference.
            E->AddMessage(TMessageKind::Hint, QStringLiteral("Do poz.") + Label(E, No) + QStringLiteral(" zostanie przeniesiona kwota ") + Word
                                 + QStringLiteral(" z załącznika(-ów) PIT/ZG. ") + QStringLiteral("Proszę wpisać kwotę ") + Word
                                 + QStringLiteral(" w załączniku(-ach) PIT/ZG."));
            SkipVerify(E, true);
        }
        SetResultAmountBlank(E, x);
    } else if (E->HasPitZG) {
        // Without an active copy nothing can be transferred, so the result is zero. If HasPitZG is
        // not set either, no result is set here and the amount in the return stands.
        SetResultAmountBlank(E, Currency());
    }
    // Foreign tax entered by hand needs foreign revenue beside it, so the hint is moved to the
    // revenue position, where the entry is missing.
    if (tax && !E->PitZGActive && Present(A(E, No)) && T(E, L.ForeignRevenue).isEmpty()) {
        E->AddMessage(TMessageKind::Hint, QStringLiteral("W poz.") + Label(E, L.ForeignRevenue)
                             + QStringLiteral(" nie wpisano kwoty przychodu uzyskanego za granicą."));
        E->MoveMessageTo(L.ForeignRevenue);
    }
}

// The credit for tax paid abroad, state by state: the foreign income of a state is what its
// PIT/ZG copy gives (without PIT/ZG, what the return's sub-fields hold, as one state); the
// tax falls on it in proportion to the whole income.
void ForeignTaxCreditRule(TZGReturnCalc* E, const TZGReturnLayout& L)
{
    // Adds entries with a positive sign and subtracts those with a negative one; entries with sign
    // 0 play no part in the income. AmountOf decides whether the figures come from a copy or from
    // the return itself.
    const auto foreignIncome = [&L](const auto& AmountOf) {
        TAmount x;
        for (const TZGReturnLayout::TForeignAmount& a : L.ForeignAmounts)
            if (a.Sign > 0)
                x += AmountOf(a);
            else if (a.Sign < 0)
                x = x - AmountOf(a);
        return x;
    };
    const TAmount whole = A(E, L.WholeIncome);
    const TAmount tax = A(E, L.CreditTax);
    // The part of the tax that falls on one foreign income: with a tax of 1900, a whole income of
    // 10000 and 2500 from abroad, the share is 475. A zero or negative income on either side gives
    // no share.
    const auto share = [&](TAmount Income) {
        if (!Present(whole) || !Present(Income))
            return ZeroAmount;
        return TAmount(MulDivAmount(tax, Income, whole));
    };
    const TAmount paid = A(E, L.ForeignTax);
    std::vector<TStateCredit> states;
    if (E->PitZGActive) {
        // The result is used without a test for the end, so the layout's ForeignAmounts must
        // contain an entry whose Own is ForeignTax.
        const auto copyTax = std::find_if(L.ForeignAmounts.begin(), L.ForeignAmounts.end(),
                                          [&L](const auto& a) { return a.Own == L.ForeignTax; });
        states = PitZGStates(E, E->PitZGPattern, E->PitZGCount, copyTax->Copy, [&](const QString& Alias) {
            // A loss counts as zero income, so it does not reduce the income of another state.
            return Max0(foreignIncome([&](const auto& a) { return TAmount(GetPozAmountOf(E, Alias, a.Copy)); }));
        });
    } else {
        states.push_back({foreignIncome([&](const auto& a) { return TAmount(A(E, a.Own)); }), paid});
    }
    const TAmount credit = CreditByState(states, share, paid, tax);
    // The credit is the lesser of the two: the tax paid abroad stands unless it exceeds what the
    // states' shares allow.
    if (Exceeds(paid, credit))
        SetResultAmount(E, credit);
    else
        SetResultAmountBlank(E, paid);
}

} // namespace

// Gives A * B / C, rounded once at the end. The units of B and C cancel out, so the result is in
// the units of A. A zero C yields zero instead of a division fault, and a result outside 64 bits
// throws EQelOverflow.
Currency MulDivAmount(Currency A, Currency B, Currency C)
{
    if (C == Currency())
        return Currency();
    // The product is formed in 128 bits, because two large amounts would overflow 64 bits even
    // where the quotient fits.
    const __int128 num = static_cast<__int128>(A.units()) * B.units();
    const __int128 den = C.units();
    __int128 q = num / den;
    __int128 r = num % den;
    // halves to even, whatever the signs
    const __int128 twice = 2 * (r < 0 ? -r : r);
    const __int128 absDen = den < 0 ? -den : den;
    // The sign comes from the operands, since a quotient cut to 0 has lost it: -3 / 4 leaves q = 0
    // and r = -3, and has to round to -1.
    const bool negative = (num < 0) != (den < 0);
    // Above half rounds away from zero, and exactly half goes to the even neighbour: 5 / 2 stays
    // 2, 7 / 2 becomes 4 and -7 / 2 becomes -4.
    if (twice > absDen || (twice == absDen && (q % 2 != 0)))
        q += negative ? -1 : 1;
    if (q > std::numeric_limits<qint64>::max() || q < std::numeric_limits<qint64>::min())
        throw EQelOverflow();
    return Currency::fromUnits(static_cast<qint64>(q));
}

void RefreshZGReturnContext(TZGReturnCalc* E, const TZGReturnLayout& L)
{
    // Outside the full context the roles and the PIT/ZG figures keep their earlier values.
    if (!E || !E->FullContext)
        return;
    E->TaxpayerRole = IsCalcAliasP(E, L.Symbol);
    E->SpouseRole = !E->TaxpayerRole;
    // The order matters from here on: the role picks the pattern, the pattern decides which copies
    // are counted, and the count decides whether PIT/ZG is active.
    E->PitZGPattern = E->TaxpayerRole ? L.ZGPattern : L.SpouseZGPattern;
    E->PitZGCount = CountPitZGCopies(E, E->PitZGPattern, E->HasPitZG);
    E->PitZGActive = E->PitZGCount > 0;
}

bool InitZGReturnLinks(TZGReturnCalc* E, const TZGReturnLayout& L)
{
    // Links are set up once. A later change of role does not rebuild them, so SpouseRole must be
    // right before the first call.
    if (!E->FieldLinks().IsEmpty())
        return false;
    E->ClearFieldLinks();
    const QString prefix = E->SpouseRole ? QStringLiteral("2") : QStringLiteral("1");
    // Position 1 is linked by the name NIP_PESEL, while the others below are linked by their
    // numbers.
    E->AddFieldLinksNamed({1}, prefix, {QStringLiteral("NIP_PESEL")}, true);
    E->AddFieldLinks({4, 5}, prefix);
    std::vector<int> identity;
    for (int n = 7; n <= 19; ++n)
        identity.push_back(n);
    E->AddFieldLinks(identity, prefix);
    FormatLumpSumSubFields(E, L.LumpFirst);
    return true;
}

// Handles the credit and the positions listed in ForeignAmounts. The first entry with a matching
// Own decides the copy field and the word used in messages.
bool ZGReturnForeignRules(TZGReturnCalc* E, const TZGReturnLayout& L, int No)
{
    if (No == L.Credit) {
        ForeignTaxCreditRule(E, L);
        return true;
    }
    for (const TZGReturnLayout::TForeignAmount& a : L.ForeignAmounts)
        if (a.Own == No) {
            ZGTransferRule(E, L, No, a.Copy, a.Word);
            return true;
        }
    return false;
}

// True means the position belongs to these rules, whether or not a message was given. Most of the
// numbers are the same in each layout and stand in the switch.
bool ZGReturnHeaderRules(TZGReturnCalc* E, const TZGReturnLayout& L, int No)
{
    switch (No) {
    case 1:
        CheckTaxIdMarks(E, 1, 9, E->TaxpayerRole ? QStringLiteral("podatnika") : QStringLiteral("małżonka"), true, 101, 102);
        return true;
    case 4:
        YearRule(E, L);
        return true;
    case 5: case 7: case 8: case 15: case 17:
        EmptyCheck(E, No, false);
        return true;
    case 9:
        // The birth date is derived from the identifier only when none is entered, so a typed date
        // is not overwritten. The check for an empty field comes afterwards and so complains only
        // if nothing could be filled in.
        if (T(E, 9).isEmpty())
            SetPozText(E, 9, BirthDateFromPesel(T(E, 1), QStringLiteral("dd-mm-yyyy")));
        EmptyCheck(E, 9, false);
        return true;
    case 18:
        // The format is checked for Polish addresses only, but the code must be filled in for any
        // country.
        if (!T(E, 18).isEmpty() && UpperCasePL(T(E, 10)) == QStringLiteral("POLSKA") && !IsValidPostCode(T(E, 18)))
            E->AddMessage(TMessageKind::Error, QStringLiteral("Niepoprawny kod pocztowy w poz.") + Label(E, 18) + QStringLiteral("."));
        EmptyCheck(E, 18, false);
        return true;
    case 6:
        if (E->ReportChecks() && !IsPozInSet(E, 6, {1, 2}))
            E->AddMessage(TMessageKind::Error, QStringLiteral("Nie zaznaczono kwadratu w poz.") + Num(6) + QStringLiteral("."));
        return true;
    case 11: case 12: case 13:
        if (E->ReportChecks() && IsPozEmpty(E, No) && UpperCasePL(T(E, 10)) == QStringLiteral("POLSKA"))
            EmptyCheck(E, No, true);
        return true;
    default:
        break;
    }
    // This number comes from the layout and is no constant, so it cannot be a case of the switch.
    if (No == L.AttachCount) {
        AttachCountRule(E, L);
        return true;
    }
    return false;
}

bool ZGReturnLumpSumAndOppRules(TZGReturnCalc* E, const TZGReturnLayout& L, int No, int TriggerNo)
{
    const int lump = L.LumpFirst;
    // Each of these totals adds its two sub-fields: lump + 1 is the sum of lump + 201 and lump +
    // 301. Position lump + 2 is kept apart because its parts are capped first.
    if (No == lump || No == lump + 1 || No == lump + 3) {
        SetResultAmountBlank(E, SumPozAmounts(E, {No + 200, No + 300}));
        return true;
    }
    if (No == lump + 2) {
        CappedAbroadRule(E, L);
        return true;
    }
    if (No == lump + 4 || No == lump + 5) {
        FootnoteRule(E, L, No);
        return true;
    }
    // Position 0 is passed on with the OPP positions, together with TriggerNo, so that
    // CalcOppField can act on a call that names no field.
    if (No == 0 || No == L.OppKrs || No == L.OppOnePercent || No == L.OppPurpose || No == L.OppCheckBox
        || No == L.OppRequested || No == L.OppName) {
        CalcOppField(E, No, TriggerNo, L.OppPurpose, L.OppCheckBox, L.OppRequested, L.OppTax, L.OppOnePercent, L.OppKrs,
                     L.OppName);
        return true;
    }
    if (No == L.OppContactTarget || (No >= 404 && No <= 407)) {
        OppContactText(E, No, TriggerNo, 404, L.OppContactTarget);
        return true;
    }
    return false;
}

// Must name the same positions as the branches of ZGReturnSuggest: one missing here would be
// denied a suggestion that exists, and one too many would promise an empty one.
bool ZGReturnSuggests(const TZGReturnLayout& L, int No)
{
    return No == 1 || No == L.OppKrs || No == L.OppOnePercent || No == L.OppPurpose || No == L.OppName
           || No == L.Remark || No == L.Signature || No == 101 || No == 102;
}

void ZGReturnSuggest(TZGReturnCalc* E, const TZGReturnLayout& L, int No, int TriggerNo)
{
    if (No == 1) {
        // Any other kind of identifier gets no suggestion, and the result is left unset.
        if (GetIdentifierKind(T(E, 1)) == 2)
            SetResultText(E, FormatTaxId(T(E, 1), 0));
    } else if (No == L.OppKrs || No == L.OppOnePercent || No == L.OppPurpose || No == L.OppName) {
        SetOppTextResult(E, No, TriggerNo, L.OppPurpose, L.OppRequested, L.OppTax, L.OppOnePercent, L.OppKrs, L.OppName);
    } else if (No == L.Remark) {
        E->UseValueText = true;
        const int lumpDue = L.LumpFirst + 4;
        QString remark;
        const QString tail = QStringLiteral(" obliczono z zastosowaniem przypisu ") + Num(L.Footnote) + QStringLiteral(").");
        // Only one footnote is mentioned, and the amount due comes before the excess. The flags
        // are set by FootnoteRule, so both positions have to be calculated before the remark is
        // suggested.
        if (E->FootnoteAt[0])
            remark = QStringLiteral("Kwotę w poz.") + Label(E, lumpDue) + tail;
        else if (E->FootnoteAt[1])
            remark = QStringLiteral("Kwotę w poz.") + Label(E, lumpDue + 1) + tail;
        // The user's own remark is kept and the footnote sentence is added after a separator;
        // without a footnote the text is returned as it was.
        QString text = T(E, L.Remark);
        if (!remark.isEmpty()) {
            if (!text.isEmpty())
                text += QStringLiteral("  ** ");
            text += remark;
        }
        SetResultText(E, text);
    } else if (No == L.Signature) {
        SetResultText(E, QStringLiteral(" "));
    } else if (No == 101 || No == 102) {
        SuggestIdentifierMark(E, No, 101, 1);
    }
}

TTaxUnitInfo ZGReturnInfoOf(const TZGReturnLayout& L)
{
    return {.Symbol = L.Symbol,
            .GroupSymbol = QStringLiteral("RUZIV"),
            .FlagCodes = {50, 53},
            .YearPosition = 4,
            .TaxOfficePositions = {5}};
}

bool AnswerZGReturnInfo(const TZGReturnLayout& L, const TTaxUnitInfo& Info, quint8 Nr, TZGReturnCalc* E,
                        quint16 NrPola, QVariant& Answer)
{
    // Answered before the general handler gets a chance. The answer is an empty value, yet true is
    // returned to show that the request was dealt with; the effect lies in the call for a position
    // listed in Table19Positions.
    if (Nr == 19) {
        if (std::find(L.Table19Positions.begin(), L.Table19Positions.end(), NrPola) != L.Table19Positions.end())
            IgnoreInfoTable19({{NrPola, NrPola}});
        Answer = QVariant();
        return true;
    }
    if (AnswerUnitInfo(Info, Nr, E, NrPola, Answer))
        return true;
    // Request 11 is reached only when AnswerUnitInfo has declined it. It builds a title from the
    // form's short name, positions 7 and 8, and the year in position 4.
    if (Nr != 11)
        return false;
    Answer = E->DescriptionToPChar(L.ShortName + QStringLiteral(" - ") + T(E, 7) + QLatin1Char(' ') + T(E, 8)
                                   + QStringLiteral(" za rok ") + T(E, 4));
    return true;
}

QVariant ZGReturnUI(const TZGReturnLayout& L, int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul,
                    TFormulField* Field)
{
    return AnswerUnitUI(Code, FormWindow, PolaFormul, Field, {}, L.OppKrs, L.OppName);
}

QVariant OppQuestionHook()
{
    return OppPackage().OppExclusive ? QVariant() : QVariant(QStringLiteral("PytanieOPP"));
}

TFieldHookTable ZGReturnHooks()
{
    return WithOppHooks();
}
