/*
 * Calculates and checks one field of a tax form attachment per call: it fills in derived amounts
 * and posts Polish error or hint messages. Each call first takes over data from a linked form,
 * then may check the personal data, then applies the field's own rule and a closing check. The
 * rules read the form's fields through a small call object that carries the field being calculated
 * and the field whose change started the calculation. Several rules depend on that trigger, so
 * that a value just typed is kept and its counterpart is recalculated. The joint and single flags
 * are stored on the engine between calls and are derived while field 0 is calculated, so later
 * fields rely on field 0 having run.
 */
#include "base/Cp1250.h"
#include "base/QelFields.h"
#include "base/Seams.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "taxforms/other/PITD_22A.h"
#include "taxforms/other/UnitCall.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Bundles the field number, the trigger and the typed engine for one call, so the rules below can
// be free functions. It also answers the questions about linked returns and the spouse that
// several rules share.
struct TPitDCall : TUnitCall {
    TPolaFormulPITD_22A* D;

    const THousingPerson& Own() const { return D->Context.Own; }
    const THousingPerson& Other() const { return D->Context.Other; }
    bool OwnMain() const { return Own().Has36 || Own().Has37; }
    bool OwnAny() const { return Own().AnyReturn(); }
    bool Poland(int CountryPos) const { return UpperCasePL(T(CountryPos)) == QStringLiteral("POLSKA"); }
    // The spouse counts as present if the identifier, any of fields 17 to 29, or a positive spouse
    // share is filled. The six amounts are the spouse's halves of the splits made in Share, so a
    // new split has to be added here too.
    bool SpouseData() const
    {
        if (HasText(2))
            return true;
        for (int n = 17; n <= 29; ++n)
            if (HasText(n))
                return true;
        for (int n : {34, 36, 44, 46, 53, 55})
            if (IsPositive(A(n)))
                return true;
        return false;
    }
    // A joint return needs the spouse's data even if nothing is filled yet. Otherwise a single
    // return never asks for it, and with neither flag set only data already entered makes the rest
    // required.
    bool SpouseWanted() const { return D->Joint || (!D->Single && SpouseData()); }
};

// The limit of the interest relief by the year the investment was completed.
Currency InterestLimit(int Year)
{
    // Year 0 means that no year was entered, and it gets the same limit as 2011 and later. The
    // tests run from newest to oldest, so whatever falls through, such as 2005, gets the lowest
    // limit.
    if (Year == 0 || Year >= 2011)
        return Currency::fromZloty(325990);
    if (Year == 2010)
        return Currency::fromZloty(264810);
    if (Year == 2009)
        return Currency::fromZloty(243460);
    if (Year == 2008)
        return Currency::fromZloty(212870);
    return Currency::fromZloty(189000);
}

// Brings in values from the linked return before any rule reads them. Only fields 0, 3, 6 and 19
// are affected when a main return is linked.
void Preamble(const TPitDCall& C)
{
    TPolaFormulPITD_22A* D = C.D;
    if (C.Own().Has28) {
        D->Joint = D->Single = false;
        if (C.No == 3) {
            const QString t = C.TOf(C.Own().P28Alias, 4);
            // Written only when the text differs, so an unchanged value causes no new write.
            if (C.T(3) != t)
                SetResultText(D, t);
        }
    }
    if (!C.OwnMain())
        return;
    const QString& main = C.Own().MainAlias;
    switch (C.No) {
    case 3: {
        const QString t = C.TOf(main, 5);
        if (C.T(3) != t)
            SetResultText(D, t);
        break;
    }
    case 6:
        // The birth date is derived from the identifier in field 1 only while field 6 is empty, so
        // a date already entered is kept.
        if (!C.HasText(6))
            SetPozText(D, 6, BirthDateFromPesel(C.T(1), QStringLiteral("dd-mm-yyyy")));
        break;
    case 19:
        if (!C.HasText(19))
            SetPozText(D, 19, BirthDateFromPesel(C.T(2), QStringLiteral("dd-mm-yyyy")));
        break;
    case 0:
        // Boxes 2 and 3 of field 6 on the main return mean a joint return and box 4 a single one.
        // Joint stays off in a taxpayer or spouse copy even with box 2 or 3 ticked.
        D->Joint = !D->Context.TaxpayerCopy && !D->Context.SpouseCopy && C.BoxOf(main, 6, {2, 3});
        D->Single = C.BoxOf(main, 6, {4});
        break;
    default: break;
    }
}

// Checks the identification and address fields. The caller skips it when a main return is linked
// and either the joint or the single flag is set.
void PersonalData(const TPitDCall& C)
{
    const int F = C.No;
    const auto error = [&C, F](const char* Who) {
        C.Msg(TMessageKind::Error, QStringLiteral("Nie wpisano danych ") + QString::fromUtf8(Who) + QStringLiteral(" w poz.") + C.L(F) + QStringLiteral("."));
    };
    // Only a filled code with Poland as the country is tested, since foreign codes follow other
    // patterns.
    const auto postCode = [&C, F](int Country) {
        if (C.HasText(F) && C.Poland(Country) && !IsValidPostCode(C.T(F)))
            C.Msg(TMessageKind::Error, QStringLiteral("Niepoprawny kod pocztowy w poz. ") + C.L(F) + QStringLiteral("."));
    };
    // A missing part of the spouse's address is reported only when both countries are filled and
    // differ. The texts are compared exactly, so a difference in letter case counts as a
    // difference here, unlike in Poland().
    const auto spouseAddress = [&]() {
        if (C.Checking() && C.HasText(20) && C.HasText(7) && !C.HasText(F) && C.T(20) != C.T(7))
            error("małżonka");
    };
    switch (F) {
    case 1: CheckTaxIdMarks(C.E, 1, 6, QStringLiteral("podatnika"), false, 101, 102); break;
    case 2: {
        CheckTaxIdMarks(C.E, 2, 19, QStringLiteral("małżonka"), false, 103, 104);
        // Dashes and spaces are dropped before comparing, so 123-456-78-90 and 1234567890 count as
        // the same identifier. The test for text in field 2 keeps two empty fields from being
        // reported as equal.
        const auto plain = [&C](int N) { return C.T(N).remove(QLatin1Char('-')).remove(QLatin1Char(' ')); };
        if (C.HasText(2) && plain(1) == plain(2))
            C.Msg(TMessageKind::Error, QStringLiteral("Identyfikator podatkowy małżonka jest taki sam jak podatnika. Należy poprawić identyfikator "
                                    "podatkowy podatnika lub małżonka."));
        break;
    }
    case 3:
        // An empty date defaults to 1 January 2012, but only while the current year is 2013 or
        // earlier.
        if (!C.HasText(3) && Now().date().year() <= 2013) {
            double serial = 0;
            if (EncodeDateSerial(2012, 1, 1, serial))
                SetResultDate(C.E, serial);
        }
        if (C.Checking() && GetPozDatePart(C.E, 3, 1) == 0)
            C.Msg(TMessageKind::Hint, QStringLiteral("Brak roku w poz.") + C.L(3) + QStringLiteral("."));
        break;
    case 8: case 9: case 10:
        if (C.Checking() && !C.HasText(F) && C.Poland(7))
            error("podatnika");
        break;
    case 15: postCode(7); break;
    case 18:
        // Both name fields are joined and upper-cased, so the message appears only when the whole
        // name matches, whatever the letter case.
        if (C.HasText(18) && UpperCasePL(C.T(17) + C.T(18)) == UpperCasePL(C.T(4) + C.T(5)))
            C.Msg(TMessageKind::Error, QStringLiteral("Imiona i nazwiska podatnika i małżonka są takie same. Proszę poprawić."));
        break;
    case 21: case 22: case 23:
        if (C.Checking() && !C.HasText(F) && C.Poland(20))
            error("małżonka");
        break;
    case 25: case 27: spouseAddress(); break;
    case 28:
        postCode(20);
        spouseAddress();
        break;
    default: break;
    }
}

// 30: the interest on the housing loan deductible in 2012.
void Interest(const TPitDCall& C)
{
    TAmount total;
    if (C.HasText(830))
        C.Amount(C.A(830));
    else
        total = C.Sum({430, 230, 330, 530});
    // Without any amounts, field 30 is emptied only if 630 still holds a positive total from
    // before. Otherwise its content is left alone.
    if (total <= AmountTolerance) {
        if (IsPositive(C.A(630))) {
            SetPozText(C.E, 30, QString());
            SetPozAmount(C.E, 630, Currency());
        }
        return;
    }
    const int year = GetPozDatePart(C.E, 730, 1);
    const TAmount limit = InterestLimit(year);
    // These checks only warn and move the cursor; the calculation below goes on with the limit
    // found for the year. The PIT-2K comparison is reached only for a year from 2002 to 2012.
    if (year == 0) {
        C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(30) + QStringLiteral(" nie wpisano roku zakończenia inwestycji."));
        C.MoveTo(730);
    } else if (year < 2002 || year > 2012) {
        C.Msg(TMessageKind::Hint, QStringLiteral("Odliczenie stosuje się, jeżeli inwestycja dotyczy budynku mieszkalnego lub lokalu mieszkalnego, "
                                "którego budowa została zakończona w latach 2002 - 2012."));
        C.MoveTo(730);
    } else if (C.D->HasPit2K && !C.TOf(C.D->Pit2KAlias, 33).trimmed().isEmpty()) {
        int y = 0, m = 0, d = 0;
        if (DecodeDateSerial(GetPozDateOf(C.E, C.D->Pit2KAlias, 33), y, m, d) && y != year) {
            C.Msg(TMessageKind::Hint, QStringLiteral("Rok zakończenia inwestycji wpisany w poz.") + C.L(30)
                         + QStringLiteral(" jest niezgodny z podanym w załączniku PIT-2K."));
            C.MoveTo(730);
        }
    }
    SetPozAmount(C.E, 630, total);
    const TAmount loan = C.A(230), costs = C.A(430), expenses = C.A(530);
    long double interest = C.A(330).toExtended();
    // Removes the part of the interest that falls on costs not eligible for relief. With costs of
    // 100 000 and expenses of 400 000, interest of 10 000 becomes 7 500. Testing expenses for zero
    // also protects the division.
    if (!NearZero(costs) && !NearZero(expenses) && costs - expenses < AmountTolerance)
        interest *= 1.0L - costs.toExtended() / expenses.toExtended();
    // A loan above the limit scales the interest by limit / loan. Continuing with 7 500, a loan of
    // 500 000 and the limit of 325 990 give 4 889.85. The limit is positive, so the loan cannot be
    // zero in this division.
    if (Exceeds(loan, limit))
        interest = interest * limit.toExtended() / loan.toExtended();
    if (loan.isZero())
        C.E->BlankZeroAmount = true;
    C.Amount(Currency::fromExtended(interest));
}

// 31, 41, 50: the amount deducted in 2012, at most the block's total.
void Deducted(const TPitDCall& C)
{
    const int S = C.No, B = S - 1;
    TAmount v = C.A(S);
    // True when a linked 28 exists for either person and neither has a linked 36 or 37.
    const bool only28 = (C.Own().Has28 || C.Other().Has28) && !C.OwnMain() && !(C.Other().Has36 || C.Other().Has37);
    // In that case the whole block total is deducted by default, unless field S + 800 is filled.
    // That marker is set when the user changes the deducted amount or the remainder, so a chosen
    // amount is not overwritten.
    if (only28 && C.A(S) != C.A(B) && !C.HasText(S + 800)) {
        v = C.A(B);
        C.SkipVerify();
        SetPozAmount(C.E, S, v);
    }
    if (Exceeds(v, C.A(B)))
        C.Msg(TMessageKind::Hint, QStringLiteral("Kwota z poz.") + C.L(S) + QStringLiteral(" jest większa od kwoty odliczeń z poz.") + C.L(B)
                     + QStringLiteral("! Należy zmniejszyć kwotę z poz.") + C.L(S) + QStringLiteral("."));
}

// 32, 42, 51: what is left to deduct in later years.
void Remainder(const TPitDCall& C)
{
    const int S = C.No, T = S - 2, D = S - 1;
    // When the remainder itself was changed, the deducted amount is worked out from it: a total of
    // 1 000 and a remainder of 400 give 600. S + 799 is the marker that Deducted reads, for
    // example 831 for both 31 and 32. Any other trigger calculates the remainder from the
    // deduction.
    if (C.Trigger == S) {
        SetPozText(C.E, S + 799, QStringLiteral("1"));
        SetPozAmount(C.E, D, Max0(C.A(T) - C.A(S)));
    } else {
        SetPozAmount(C.E, S, Max0(C.A(T) - C.A(D)));
    }
}

// Splits an amount between taxpayer and spouse. D is the deducted field and R the remainder; the
// four fields after R are the taxpayer's and spouse's shares of D, then of R. For D = 31, field 33
// pairs with 34 against 31, and 35 with 36 against 32.
void Share(const TPitDCall& C, int D, int R)
{
    const int S = C.No;
    const bool deductedPair = S == D + 2 || S == D + 3;
    const bool taxpayerShare = S == D + 2 || S == D + 4;
    const int P = taxpayerShare ? S + 1 : S - 1;
    const int X = deductedPair ? D : R;
    TAmount v;
    // A share is recalculated only when its partner or one of the totals changed and some split
    // already exists. With 1 000 in 31 and 34 changed to 400, field 33 becomes 600. A share typed
    // by the user stays as typed, and an empty pair is not split automatically.
    if (!(C.A(S) + C.A(P)).isZero() && (C.Trigger == P || C.Trigger == D || C.Trigger == R)) {
        v = Max0(C.A(X) - C.A(P));
        SetPozAmount(C.E, S, v);
    } else {
        v = C.A(S);
    }
    // The checks below run for the spouse's share only, so each pair is reported once. P is
    // therefore the taxpayer's share from here on.
    if (taxpayerShare)
        return;
    const TAmount sum = C.A(P) + v;
    if (!NearZero(sum)) {
        if (Exceeds(sum, C.A(X)))
            C.Msg(TMessageKind::Hint, QStringLiteral("Suma kwot w poz.") + C.L(P) + QStringLiteral(" i ") + C.L(S) + QStringLiteral(" jest większa od kwoty w poz.")
                         + C.L(X) + QStringLiteral(" o ") + C.Amt(sum - C.A(X)) + QStringLiteral(" zł. Kwoty należy skorygować."));
        else if (Exceeds(C.A(X), sum))
            C.Msg(TMessageKind::Hint, QStringLiteral("Suma kwot w poz.") + C.L(P) + QStringLiteral(" i ") + C.L(S) + QStringLiteral(" jest mniejsza od kwoty w poz.")
                         + C.L(X) + QStringLiteral(" o ") + C.Amt(C.A(X) - sum) + QStringLiteral(" zł. Kwoty należy skorygować."));
    }
    if (!deductedPair)
        return;
    if (C.D->Single && !NearZero(C.A(S)))
        C.Msg(TMessageKind::Hint, QStringLiteral("Wypełniono poz.") + C.L(S)
                     + QStringLiteral(", mimo że rozliczenie jest osoby samotnie wychowującej dzieci (zaznaczony kwadrat 4 w poz.6 na zeznaniu)."));
    // Asks for a split when a spouse is involved and there is something to deduct but both shares
    // are empty.
    if ((C.D->Joint || (!C.OwnMain() && C.HasText(17))) && NearZero(C.A(P) + C.A(S)) && IsPositive(C.A(D))) {
        C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(P) + QStringLiteral(" i ") + C.L(S) + QStringLiteral(" nie wpisano kwot odliczenia z poz.")
                     + C.L(D) + QStringLiteral(" przypadających na podatnika i małżonka!"));
        C.MoveTo(P);
    }
}

// 38: the housing expenses of 2012 within what is left of the limit.
void LimitedExpenses(const TPitDCall& C)
{
    if (!C.HasText(238) && !C.HasText(338) && !C.HasText(438))
        return;
    // The trigger test lets a cleared 438 bring field 38 down to zero; without it the old result
    // would remain and the error below would appear instead.
    if (IsPositive(C.A(438)) || C.Trigger == 438) {
        const TAmount limit = C.A(238);
        // Earlier deductions are capped at the limit so that the remainder cannot go negative.
        // With a limit of 10 000, 7 000 used and 5 000 spent, the result is 3 000.
        const TAmount used = std::min(C.A(338), limit);
        C.Amount(std::min(C.A(438), limit - used));
    } else if (IsPositive(C.A(38))) {
        C.Msg(TMessageKind::Error, QStringLiteral("Kwota w poz.") + C.L(38) + QStringLiteral(" zostanie obliczona przez program po wypełnieniu poz.")
                     + C.L(438) + QStringLiteral("."));
    }
}

// 47: saving in a housing savings bank: 30 % of the payments, at most 11 340 zł and what is
// left of the 35 910 zł limit.
void Savings(const TPitDCall& C)
{
    const TAmount yearly = Currency::fromZloty(11340), overall = Currency::fromZloty(35910);
    if (IsPositive(C.A(347))) {
        // Payments of 40 000 give 12 000, cut to 11 340.
        TAmount x = std::min(TAmount(Currency::fromExtended(C.A(347).toExtended() * 0.3L)), yearly);
        const TAmount y = Currency::fromExtended(C.A(447).toExtended() * 0.19L);
        // Earlier deductions plus 19 % of field 447 use up the overall limit, and the cap keeps
        // what is left from going below zero. With 25 000 in 247 and 10 000 in 447, 26 900 is
        // used, so the 11 340 is cut to 9 010.
        const TAmount z = std::min(C.A(247) + y, overall);
        x = std::min(x, overall - z);
        C.Amount(x);
    } else if (IsPositive(C.A(47)) && IsPositive(C.Sum({247, 447, 347}))) {
        C.Msg(TMessageKind::Error, QStringLiteral("Kwota w poz.") + C.L(47) + QStringLiteral(" zostanie obliczona przez program po wypełnieniu poz.")
                     + C.L(347) + QStringLiteral("."));
    }
}

// Dispatches the field to its own rule. Required-field messages appear only while the form is
// being checked, whereas amounts and most amount messages are handled on each calculation of the
// field.
void FieldRules(const TPitDCall& C)
{
    const int F = C.No;
    const auto missing = [&C, F](const char* Who) {
        if (C.Checking() && !C.HasText(F))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie wpisano danych ") + QString::fromUtf8(Who) + QStringLiteral(" w poz.") + C.L(F) + QStringLiteral("."));
    };
    switch (F) {
    case 0:
        C.E->RefreshTabOrder();
        // Records that the user changed a deducted amount, so Deducted no longer replaces it with
        // the block total.
        if (C.Trigger == 31 || C.Trigger == 41 || C.Trigger == 50)
            SetPozText(C.E, C.Trigger + 800, QStringLiteral("1"));
        break;
    case 1:
        // The identifier is not demanded when the person has a linked return or when box 1 is
        // ticked in both 101 and 102.
        if (C.Checking() && !C.HasText(1) && !C.OwnAny() && !(C.Box(101, {1}) && C.Box(102, {1})))
            C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(1) + QStringLiteral(" nie wpisano identyfikatora podatkowego podatnika."));
        break;
    case 2:
        if (C.Checking() && !C.HasText(2) && !C.OwnAny() && C.SpouseWanted() && !(C.Box(103, {1}) && C.Box(104, {1})))
            C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(2) + QStringLiteral(" nie wpisano identyfikatora podatkowego małżonka."));
        break;
    case 4: case 5: case 6: case 7: case 12: case 14: case 15: missing("podatnika"); break;
    case 17: case 18: case 19:
        if (C.SpouseWanted())
            missing("małżonka");
        break;
    case 20: case 25: case 27: case 28:
        // With a main return linked, the spouse's address is required only for box 2 in its field
        // 6.
        if (C.OwnMain() && C.BoxOf(C.Own().MainAlias, 6, {2}) && C.SpouseWanted())
            missing("małżonka");
        break;
    case 30: Interest(C); break;
    case 31: case 41: case 50: Deducted(C); break;
    case 32: case 42: case 51: Remainder(C); break;
    case 33: case 34: case 35: case 36: Share(C, 31, 32); break;
    case 43: case 44: case 45: case 46: Share(C, 41, 42); break;
    case 52: case 53: case 54: case 55: Share(C, 50, 51); break;
    case 37:
        // Counterpart of the check in 438: here an amount lacks its kind of expense, there the
        // kind lacks an amount.
        if (!C.A(38).isZero() && !C.HasText(37))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie wpisano rodzaju wydatków poniesionych w 2012 r. w poz.") + C.L(37)
                         + QStringLiteral(" pomimo wpisania kwoty wydatków."));
        break;
    case 38: LimitedExpenses(C); break;
    case 40: C.AmountBlank(C.Sum({38, 39})); break;
    case 47: Savings(C); break;
    case 49: C.AmountBlank(C.Sum({47, 48})); break;
    case 338:
        // Only a hint, because LimitedExpenses caps the used amount itself.
        if (C.A(338) - C.A(238) >= AmountTolerance)
            C.Msg(TMessageKind::Hint, QStringLiteral("Kwota odliczeń z poz.") + C.L(338) + QStringLiteral(" przekracza limit ") + C.Amt(C.A(238))
                         + QStringLiteral(" zł wykazany w poz.") + C.L(238) + QStringLiteral("."));
        break;
    case 430:
        // Both amounts must be present for this comparison; a missing 530 is reported by the rule
        // for 530.
        if (!C.A(430).isZero() && !C.A(530).isZero() && Exceeds(C.A(430), C.A(530)))
            C.Msg(TMessageKind::Error, QStringLiteral("Kwota przeznaczona na wydatki niepodlegające odliczeniu sfinansowana częścią kredytu (pożyczki) w poz.")
                         + C.L(430) + QStringLiteral(" jest większa od łącznej kwoty wydatków poniesionych w związku z inwestycją w poz.")
                         + C.L(530) + QStringLiteral("."));
        break;
    case 438:
        if (C.A(38).isZero() && C.A(438).isZero() && C.HasText(37))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie wpisano wydatków mieszkaniowych poniesionych w 2012 r. w poz.") + C.L(438)
                         + QStringLiteral(" pomimo wpisania rodzaju wydatków."));
        if (!C.A(438).isZero() && C.A(238).isZero())
            C.Msg(TMessageKind::Error, QStringLiteral("Wpisano kwotę wydatków poniesionych w 2012 r. pomimo niepodania limitu przysługującego w latach "
                                    "1992-2012 w poz.")
                         + C.L(238) + QStringLiteral("."));
        break;
    case 447:
        if (C.A(447) - C.A(438) >= AmountTolerance)
            C.Msg(TMessageKind::Hint, QStringLiteral("Kwota odsetek spłaconych w 2012 r. z poz.") + C.L(447)
                         + QStringLiteral(" jest większa od wydatków poniesionych w 2012 r. wykazanych w poz.") + C.L(438)
                         + QStringLiteral(" o ") + C.Amt(C.A(447) - C.A(438)) + QStringLiteral(" zł."));
        break;
    case 530:
        if (C.A(530).isZero() && !C.A(430).isZero())
            C.Msg(TMessageKind::Error, QStringLiteral("Podano kwotę wydatków niepodlegających odliczeniu sfinansowaną częścią kredytu (pożyczki) w poz.")
                         + C.L(430)
                         + QStringLiteral(". Aby program mógł poprawnie obliczyć kwotę odsetek od kredytu (pożyczki) przypadającą do "
                                          "odliczenia w 2012 r., należy podać łączną kwotę wydatków w poz.")
                         + C.L(530) + QStringLiteral("."));
        break;
    default: break;
    }
}

// Warns about shares of the remainder filled in on a joint or single return. It runs after
// FieldRules so that it sees a share Share has just recalculated. Single returns with shares of
// the deducted amount are handled in Share.
void ClosingRule(const TPitDCall& C)
{
    const int F = C.No;
    if (F != 35 && F != 36 && F != 45 && F != 46 && F != 54 && F != 55)
        return;
    if (NearZero(C.A(F)))
        return;
    if (C.D->Joint)
        C.Msg(TMessageKind::Hint, QStringLiteral("Wypełniono poz.") + C.L(F) + QStringLiteral(", mimo że rozliczenie jest wspólne z małżonkiem (zaznaczony kwadrat 2 lub 3 w poz.")
                     + C.L(6) + QStringLiteral(" na zeznaniu)."));
    else if (C.D->Single)
        C.Msg(TMessageKind::Hint, QStringLiteral("Wypełniono poz.") + C.L(F)
                     + QStringLiteral(", mimo że rozliczenie jest osoby samotnie wychowującej dzieci (zaznaczony kwadrat 4 w poz.")
                     + C.L(6) + QStringLiteral(" na zeznaniu)."));
}

} // namespace

// Entry point for one field. The order matters: Preamble may set the joint and single flags that
// decide whether PersonalData runs and that the later rules read. An engine that UnitEngine does
// not return as this form's type ends the call with nothing changed.
void PitDCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    auto* D = UnitEngine<TPolaFormulPITD_22A>(PolaFormul);
    if (!D)
        return;
    const TPitDCall C{{D, NrPola, TriggerNo}, D};
    Preamble(C);
    if (!C.OwnMain() || !(D->Joint || D->Single))
        PersonalData(C);
    FieldRules(C);
    ClosingRule(C);
}
