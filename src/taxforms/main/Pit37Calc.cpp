/*
 * Calculates one position of the return per call. Pit37Calc looks the position up in a table of
 * group bits and, if it has any, runs the matching rule groups in bit order on a shared call
 * object. A rule reads its inputs by position number, writes the result to the current position
 * and reports what it corrected. Since a read calculates the position read, the amounts flow from
 * the income table through the deductions and the scale to the amount due or overpaid. Attachment
 * amounts come in through the PIT/O and PIT/D aliases.
 */
#include "taxforms/main/PIT37_18.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxUnitShared.h"
#include "taxforms/main/Pit37Rules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>

// The amounts of PIT-37: the income table, the deductions from income and from tax with the
// amounts they pull from PIT/O and PIT/D, the tax by the scale and the final settlement.
// Every correction the routine makes to an amount is reported as a notice on the position.

namespace {

QString PitDTypedHint(const TPit37Call& C, const QString& Lead)
{
    // PitDInterest and PitDHousing share this ending. Both leave the hint out when box 1 or 2 of
    // position 132 is ticked, because that is the answer the text asks for.
    return Lead + QStringLiteral("Proszę dołączyć i wypełnić PIT/D o ile nie zrobił tego podatnik lub małżonek w osobnym "
                                 "zeznaniu.W takim przypadku należy zaznaczyć kwadrat w poz.")
           + C.L(132) + QStringLiteral(".");
}

// An attachment that exists but is left out of the set gives nothing; true when the
// position is done with.
bool LeftOut(const TPit37Call& C, bool Present, bool Exists)
{
    // There are three outcomes. An attachment in the set gives false and its amounts are used. One
    // that does not exist gives false as well, so the caller goes on to keep the typed amount. One
    // that exists outside the set writes a blank zero over the typed amount and gives true, after
    // which the caller must return without touching the position.
    if (Present || !Exists)
        return false;
    C.AmountBlank(ZeroAmount);
    return true;
}

// ---- section C: income table ------------------------------------------------------------

// Employment costs of position N (38 taxpayer, 65 spouse) from its sub-fields a-f: the lump
// sums a-d are limited by the yearly limit they reach together (two lump sums of one
// employment make the limit of several, as in PIT-36), the tickets (e) count within that
// limit, the other costs (f) without limit.
void EmploymentCosts(const TPit37Call& C, int N)
{
    // The order follows the limit kinds, with kind 1 at index 0. A kind of 0 means that no lump
    // sum selected a limit, so it has to be excluded before the table is indexed with kind - 1.
    static const char* const KindTexts[] = {"z jednego stosunku pracy", "z wielu stosunków pracy",
                                            "z jednego stosunku pracy z dojazdem",
                                            "z wielu stosunków pracy z dojazdem"};
    const int year = C.Year();
    TEmployeeCostLimitPick pick;
    pick.Year = year;
    TAmount total;
    int count = 0;
    // For N = 38 this reads 438 to 442. The fifth field, the tickets, adds to the total and to the
    // count of filled fields but does not take part in choosing the limit. 443, the other costs,
    // stays out of the loop and is added after the capping.
    for (int i = 0; i < 5; ++i) {
        const TAmount value = C.A(N + 400 + i);
        total += value;
        if (IsPositive(value)) {
            ++count;
            if (i < 4)
                pick.Pick(i);
        }
    }
    const int kind = pick.Kind;
    TAmount limit;
    if (kind)
        limit = Currency::fromExtended(EmployeeCostLimit(kind, year));

    // Only a hint: the tickets and the lump sums are still added together below and capped as one
    // total. Two lump sums without tickets do not raise it, because the ticket field must be
    // nonzero as well.
    if (count > 1 && !C.Sum({N + 400, N + 401, N + 402, N + 403}).isZero() && !C.A(N + 404).isZero())
        C.Msg(TMessageKind::Hint, QStringLiteral("Nie można jednocześnie zastosować kosztów biletów imiennych i kosztów zryczałtowanych!"));
    // With all sub-fields empty the amount typed straight into position N is kept. When the call
    // was triggered by one of the sub-fields the calculation goes on, so that clearing the last of
    // them also brings N down to zero instead of leaving the old sum there.
    if (count == 0 && C.A(N + 405).isZero() && !(C.Trigger >= N + 400 && C.Trigger <= N + 405))
        return;
    // With a limit of 1000, lump sums of 700 and 600 make 1300 and are cut to 1000. Other costs of
    // 250 are added later, so position N gets 1250. Tickets alone leave the kind at 0 and are not
    // capped here.
    if (kind && limit > ZeroAmount && Exceeds(total, limit)) {
        total = limit;
        C.Msg(TMessageKind::Notice, QStringLiteral("W poz.") + C.L(N)
                     + QStringLiteral(" kwotę kosztów uzyskania przychodu ograniczono do przysługującego ")
                     + QStringLiteral("limitu kosztów ") + QString::fromUtf8(KindTexts[kind - 1])
                     + QStringLiteral(" w wysokości ") + C.Amt(limit) + QStringLiteral(" zł."));
        // The notice names position N but is shown on its first sub-field.
        C.MoveTo(N + 400);
    }
    // A kind was chosen but the year has no limit for it. The capping above needs a limit over
    // zero, so in this case the total goes into the position uncut and this hint is the only sign
    // of it.
    if (kind && limit.isZero()) {
        C.Msg(TMessageKind::Hint, QStringLiteral("Brak definicji limitów kosztów ze stosunku pracy na rok ") + QString::number(year)
                     + QStringLiteral("!"));
        // no position has the number 0: the message goes to the document
        C.MoveTo(0);
    }
    C.AmountBlank(total + C.A(N + 405));
}

// Costs of personally performed activity of position N (46 taxpayer, 73 spouse) from its
// sub-fields a-g: one lump sum per article (a/b art.13 pkt 5, c/d pkt 7, e/f pkt 9), each
// capped by the employee-cost limit of one (a, c, e) or several (b, d, f) legal relations;
// g has no limit.
void ActivityCosts(const TPit37Call& C, int N)
{
    // Called ahead of the early return below, so it takes effect even when the position is not
    // written.
    C.SkipVerify();
    static const char* const Articles[] = {"5", "7", "9"};
    for (int pair = 0; pair < 3; ++pair) {
        // For N = 46 the pairs are 446/447, 448/449 and 450/451. Filling both fields of a pair
        // gives a hint on the second one, but neither is dropped: both still enter the sum, each
        // capped by its own limit.
        const int one = N + 400 + 2 * pair;
        const int several = one + 1;
        if (IsPositive(C.A(one)) && IsPositive(C.A(several))) {
            C.Msg(TMessageKind::Hint, QStringLiteral("Wypełniono poz.") + C.L(one) + QStringLiteral(" i ") + C.L(several)
                         + QStringLiteral(". Można wypełnić tylko jedną z tych pozycji dotyczących kosztów uzyskania "
                                          "przychodów - art.13 pkt ")
                         + QLatin1String(Articles[pair]) + QStringLiteral(" ustawy."));
            C.MoveTo(several);
        }
    }
    bool allZero = true;
    for (int i = 0; i <= 6; ++i)
        allZero = allZero && C.A(N + 400 + i).isZero();
    // The same rule as in EmploymentCosts: an amount typed directly into N survives while its
    // sub-fields are empty, unless one of those sub-fields caused this call. Here the test
    // includes the field without a limit, N + 406.
    if (allZero && !(C.Trigger >= N + 400 && C.Trigger <= N + 406))
        return;

    // the year is fixed here: these limits do not follow position 5
    const TAmount limitOne = Currency::fromExtended(EmployeeCostLimit(1, 2012));
    const TAmount limitSeveral = Currency::fromExtended(EmployeeCostLimit(2, 2012));
    // The sum starts with the field that has no limit, so the loop handles only the six capped
    // ones. With limits of 1000 for one relation and 1500 for several, a = 1200, d = 1400 and g =
    // 300 give 1000 + 1400 + 300 = 2700, with one notice, on a.
    TAmount result = C.A(N + 406);
    for (int i = 0; i < 6; ++i) {
        const int sub = N + 400 + i;
        const TAmount limit = i % 2 == 0 ? limitOne : limitSeveral;
        TAmount value = C.A(sub);
        if (Exceeds(value, limit)) {
            value = limit;
            C.Msg(TMessageKind::Notice, QStringLiteral("W poz.") + C.L(sub)
                         + QStringLiteral(" kwotę kosztów uzyskania przychodów (wymienionych w art.13 pkt ")
                         + QLatin1String(Articles[i / 2])
                         + QStringLiteral(" ustawy) ograniczono do przysługującego ")
                         + QStringLiteral("limitu w wysokości ") + C.Amt(limit) + QStringLiteral(" zł."));
            C.MoveTo(sub);
        }
        result += value;
    }
    C.AmountBlank(result);
}

// A hint when a total of the spouse's rows is filled in a return taxed alone.
void SpouseTotalHint(const TPit37Call& C, TAmount Total, const QString& Lead, const QString& Tail)
{
    if (!Total.isZero() && C.Box(6, {1, 4}))
        C.Msg(TMessageKind::Hint, Lead + C.L(6) + Tail);
}

// ---- section D: deductions from income --------------------------------------------------

// 91 (92): the social contributions of 291 (392), at most the income of 62 (89).
void SocialContribution(const TPit37Call& C, int Sub, int IncomePos, const QString& Whose)
{
    const TAmount income = C.A(IncomePos);
    TAmount value = C.A(Sub);
    // A contribution of 1200 against an income of 1000 is written as 1000. The sub-field keeps its
    // 1200, so the full contribution returns by itself if the income rises later.
    if (Exceeds(value, income)) {
        value = income;
        C.Msg(TMessageKind::Notice, QStringLiteral("W poz.") + C.L(C.No) + QStringLiteral(" skorygowano kwotę składki na ubezpieczenia społeczne ")
                     + Whose + QStringLiteral(" do ") + QStringLiteral("wysokości dochodu z poz.") + C.L(IncomePos)
                     + QStringLiteral("."));
    }
    // An empty sub-field empties the position instead of writing 0, which keeps "nothing entered"
    // apart from an entered zero.
    if (!C.Empty(Sub))
        C.Amount(value);
    else
        C.Text(QString());
    // The position is read back after the write, so the check is about the amount it really holds
    // and not about the value computed above.
    const TAmount written = C.A(C.No);
    if (IsPositive(written) && Exceeds(written, income))
        C.Msg(TMessageKind::Hint, QStringLiteral("Składka ") + Whose + QStringLiteral(" z poz.") + C.L(C.No)
                     + QStringLiteral(" przekracza dochód z poz.") + C.L(IncomePos) + QStringLiteral(" o ")
                     + C.Amt(written - income) + QStringLiteral(" zł! Należy skorygować kwotę składki ") + Whose
                     + QStringLiteral("."));
}

// 95 (96): income after the social contributions.
void IncomeAfterContributions(const TPit37Call& C, int IncomePos, int ContributionPos, bool Blank)
{
    // An income of 1000 with a contribution of 1300 gives 0 and a notice, not -300. The later
    // positions can therefore count on an income that is not negative.
    TAmount value = C.A(IncomePos) - C.A(ContributionPos);
    if (value < ZeroAmount) {
        value = ZeroAmount;
        C.Msg(TMessageKind::Notice, QStringLiteral("W poz.") + C.L(C.No) + QStringLiteral("skorygowano wielkość kwoty składki z poz.")
                     + C.L(ContributionPos) + QStringLiteral(" do wielkości dochodu z poz.") + C.L(IncomePos)
                     + QStringLiteral("."));
    }
    // Both calls write the same value and differ in how a zero shows. Position 96 asks for the
    // blank form when the return is not joint.
    Blank ? C.AmountBlank(value) : C.Amount(value);
}

// 97 (98): deductions from income taken from PIT/O, at most the income of 95 (96).
void PitOIncomeDeduction(const TPit37Call& C, bool Spouse)
{
    const TPolaFormulPIT37_18& E = *C.E;
    // A return not taxed jointly clears the spouse's deduction before PIT/O is looked at, so
    // neither an amount there nor a typed one can get into the later sums.
    if (Spouse && !C.Joint()) {
        C.AmountBlank(ZeroAmount);
        return;
    }
    const int limitPos = Spouse ? 96 : 95;
    const TAmount limit = C.A(limitPos);
    const QString whose = Spouse ? QStringLiteral("małżonka") : QStringLiteral("podatnika");
    if (E.PITOPresent) {
        TAmount value = C.AOf(E.PITOAlias, Spouse ? 29 : 28);
        // Decided before the capping on purpose: a deduction of 800 against an income of 0 becomes
        // 0 but is still written as a visible zero, because PIT/O did contain something. Only an
        // amount that was not positive to begin with shows blank.
        const bool positive = IsPositive(value);
        if (positive) {
            if (Exceeds(value, limit)) {
                value = limit;
                C.Msg(TMessageKind::Notice, QStringLiteral("Przeniesiono odliczenia ") + whose + QStringLiteral(" z poz.")
                             + (Spouse ? QStringLiteral("29") : QStringLiteral("28"))
                             + QStringLiteral(" zał. PIT/O w wysokości dochodu z poz.") + C.L(limitPos)
                             + QStringLiteral("."));
                // Placed inside the capping branch, so it needs a deduction above the income as
                // well as a zero revenue in 60 or 87. It is raised only while the return is being
                // checked, not during ordinary typing.
                if (C.Checking() && C.A(Spouse ? 87 : 60).isZero())
                    C.Msg(TMessageKind::Error, QStringLiteral("W PIT-37 nie wpisano przychodów ") + whose
                                 + QStringLiteral(", a w PIT/O wpisano odliczenia od przychodów. W PIT-37 należy "
                                                  "uzupełnić przychody i koszty ")
                                 + whose + QStringLiteral("."));
            }
        } else if (IsPositive(C.A(C.No))) {
            C.Msg(TMessageKind::Hint, QStringLiteral("Kwota odliczeń do poz.") + C.L(C.No)
                         + QStringLiteral(" zostanie przeniesiona z załącznika PIT/O w wysokości ")
                         + (Spouse ? QStringLiteral("dochodu po odliczeniu składki. ")
                                   : QStringLiteral("nieprzekraczającej dochodu po odliczeniu składki. "))
                         + QStringLiteral("Proszę wypełnić załącznik PIT/O."));
            // The typed amount is about to be replaced by what PIT/O gives, and the user has just
            // been told so.
            C.SkipVerify();
        }
        positive ? C.Amount(value) : C.AmountBlank(value);
        return;
    }
    if (LeftOut(C, E.PITOPresent, E.HasPITO))
        return;
    // no PIT/O: what the user typed stays
    const TAmount typed = C.A(C.No);
    if (!IsPositive(typed))
        return;
    C.Msg(TMessageKind::Hint, QStringLiteral("Kwotę odliczeń od dochodu wpisuje się na załączniku PIT/O. Proszę dołączyć i wypełnić PIT/O."));
    // The typed amount is not corrected, only the excess is reported: 700 typed against an income
    // of 500 gives a hint about 200.
    if (Exceeds(typed, limit))
        C.Msg(TMessageKind::Hint, (Spouse ? QStringLiteral("Kwota odliczeń z poz.") : QStringLiteral("Kwota odliczeń podatnika z poz."))
                     + C.L(C.No) + QStringLiteral(" jest większa od kwoty dochodu z poz.") + C.L(limitPos)
                     + QStringLiteral(" o ") + C.Amt(typed - limit) + QStringLiteral(" zł! W poz.") + C.L(C.No)
                     + QStringLiteral(" należy skorygować kwotę odliczeń ") + whose + QStringLiteral("."));
}

// The PIT/D position that holds the amount for this return: the spouse side takes the
// joint column or the spouse's own, the taxpayer taxed alone his own and, when both own
// columns are empty, the joint one.
int PitDPosition(const TPit37Call& C, int Joint, int SpouseOwn, int TaxpayerOwn, bool FallBackToJoint)
{
    // On the spouse side the fallback flag has no effect. On the other side only box 1 leads to
    // the taxpayer's own column. The remaining boxes, and a position 6 with no box ticked, read
    // the joint column. For position 99 the three candidates are 32, 36 and 35.
    if (C.E->SpouseSide)
        return C.Joint() ? Joint : SpouseOwn;
    if (C.Box(6, {1}))
        return FallBackToJoint ? Joint : TaxpayerOwn;
    return Joint;
}

// 99: the interest relief from PIT/D, at most the income left after 97 and 98.
void PitDInterest(const TPit37Call& C)
{
    const TPolaFormulPIT37_18& E = *C.E;
    // Incomes of 5000 and 3000 with deductions of 1000 and 500 leave 6500 for the interest. The
    // limit can drop below zero, because amounts typed into 97 or 98 without PIT/O are not capped.
    const TAmount limit = (C.A(95) + C.A(96)) - (C.A(97) + C.A(98));
    if (E.PITDPresent) {
        // The joint column is used for a taxpayer taxed alone only if both own columns are empty.
        // An amount in the spouse's column alone blocks the fallback, and the taxpayer's empty
        // column is then read.
        const bool fallBack = C.E->TaxpayerSide && C.Box(6, {1}) && C.AOf(E.PITDAlias, 35).isZero()
                              && C.AOf(E.PITDAlias, 36) < AmountTolerance;
        TAmount value = C.AOf(E.PITDAlias, PitDPosition(C, 32, 36, 35, fallBack));
        if (Exceeds(value, limit)) {
            value = limit;
            C.Msg(TMessageKind::Notice, QStringLiteral("Przeniesiono z PIT/D kwotę wydatków poniesionych na spłatę odsetek od kredytu "
                                    "(pożyczki) mieszkaniowego w wysokości sumy dochodów z poz.")
                         + C.L(95) + QStringLiteral(" i ") + C.L(96) + QStringLiteral(" pomniejszonej o sumę odliczeń z poz.")
                         + C.L(97) + QStringLiteral(" i ") + C.L(98) + QStringLiteral("."));
        }
        // Has to follow the capping: a negative limit would otherwise be written as the relief and
        // raise the income in 103.
        if (value < -AmountTolerance)
            value = ZeroAmount;
        if (value < AmountTolerance && IsPositive(C.A(99))) {
            C.Msg(TMessageKind::Hint, QStringLiteral("Kwota odsetek do poz.") + C.L(99)
                         + QStringLiteral(" zostanie przeniesiona z załącznika PIT/D w wysokości ")
                         + QStringLiteral("nieprzekraczającej dochodu po odliczeniu składki na ubezpieczenia społeczne "
                                          "i odliczeń z poz.")
                         + C.L(97) + QStringLiteral(" i ") + C.L(98) + QStringLiteral(". Proszę wypełnić załącznik PIT/D."));
            C.SkipVerify();
        }
        // A zero is written visibly here, while PitDHousing leaves the position blank for it.
        C.Amount(value);
        return;
    }
    if (LeftOut(C, E.PITDPresent, E.HasPITD))
        return;
    const TAmount typed = C.A(99);
    if (!IsPositive(typed))
        return;
    if (!C.Box(132, {1, 2}))
        C.Msg(TMessageKind::Hint, PitDTypedHint(C, QStringLiteral("Kwotę ulgi wpisuje się na załączniku PIT/D.")));
    // Here the typed relief stays as it is and the hint names the amount to go down to, which is 0
    // when the deductions have already used up the income.
    if (Exceeds(typed, limit))
        C.Msg(TMessageKind::Hint, QStringLiteral("Odliczenie z poz.") + C.L(99) + QStringLiteral(" przekracza dochód z poz.") + C.L(95)
                     + QStringLiteral(" i ") + C.L(96) + QStringLiteral(" pomniejszony o odliczenia z poz.") + C.L(97)
                     + QStringLiteral(" i ") + C.L(98) + QStringLiteral(". Kwotę odliczenia należy zmniejszyć do ")
                     + C.Amt(limit > ZeroAmount ? limit : ZeroAmount) + QStringLiteral(" zł."));
}

// 100 (deduction from income) and 115 (deduction from tax): housing deductions from PIT/D.
void PitDHousing(const TPit37Call& C, int Joint, int SpouseOwn, int TaxpayerOwn, const QString& TypedLead)
{
    const TPolaFormulPIT37_18& E = *C.E;
    if (E.PITDPresent) {
        // The fallback works as in PitDInterest. The amount is taken over without a cap, because
        // positions 101 and 116 later limit what may be used of it and 102 and 117 keep the rest.
        const bool fallBack = C.E->TaxpayerSide && C.Box(6, {1}) && C.AOf(E.PITDAlias, TaxpayerOwn).isZero()
                              && C.AOf(E.PITDAlias, SpouseOwn).isZero();
        const TAmount value = C.AOf(E.PITDAlias, PitDPosition(C, Joint, SpouseOwn, TaxpayerOwn, fallBack));
        if (value < AmountTolerance && IsPositive(C.A(C.No))) {
            C.Msg(TMessageKind::Hint, QStringLiteral("Kwota odliczeń do poz.") + C.L(C.No)
                         + QStringLiteral(" zostanie przeniesiona z załącznika PIT/D. ")
                         + QStringLiteral("Proszę wypełnić załącznik PIT/D."));
            C.SkipVerify();
        }
        C.AmountBlank(value);
        return;
    }
    if (LeftOut(C, E.PITDPresent, E.HasPITD))
        return;
    // Without PIT/D the typed amount stays and is used by the positions that follow. The hint is
    // dropped once position 132 says that the attachment was filed with another return.
    if (IsPositive(C.A(C.No)) && !C.Box(132, {1, 2}))
        C.Msg(TMessageKind::Hint, PitDTypedHint(C, TypedLead));
}

// ---- sections E to G: tax --------------------------------------------------------------

// The hint that position 6 has no box although an amount depends on it, shown on 6.
void NoMethodHint(const TPit37Call& C, const QString& What)
{
    // The sentence opens and closes here, and What supplies the middle part with its own closing
    // "! ".
    C.Msg(TMessageKind::Hint, QStringLiteral("Ponieważ w poz.") + C.L(6) + QStringLiteral(" nie zaznaczono żadnego kwadratu ")
                 + QStringLiteral("nie ma pewności że ") + What + QStringLiteral("Należy zaznaczyć kwadrat w poz.")
                 + C.L(6) + QStringLiteral("!"));
    C.MoveTo(6);
}

// Jointly with the spouse (boxes 2, 3) or as a single parent (box 4) the tax is twice the
// tax on half the income.
bool HalvedBase(const TPit37Call& C)
{
    // TaxBase and Pit37TaxByScale must both ask this same question. If only one of them did, the
    // tax would come out at roughly half or double the right amount.
    return C.Box(6, {2, 3, 4});
}

// An income of 60000 in 103 gives a base of 30000 with box 2, 3 or 4 and 60000 otherwise. With no
// box ticked the full income is used and the user is warned that this may be wrong.
void TaxBase(const TPit37Call& C)
{
    const TAmount income = C.A(103);
    TAmount base = income;
    if (HalvedBase(C))
        base = Currency::fromExtended(income.toExtended() / 2);
    if (income > ZeroAmount && !C.AnyBox(6))
        NoMethodHint(C, QStringLiteral("podstawa opodatkowania w poz.") + C.L(104) + QStringLiteral(" jest poprawnie obliczona! "));
    C.Amount(base);
}

// 105: the tax by the scale on the base of 104, doubled where the base is halved.
void Pit37TaxByScale(const TPit37Call& C)
{
    const int year = C.Year();
    const TScaleTax scale = TaxByScale(quint16(year), C.A(104));
    // Kept in extended precision until the write, so the doubling is done before the conversion to
    // currency and not after it. A tax of 2700.50 on half the income becomes 5401.
    long double tax = scale.Tax;
    if (HalvedBase(C))
        tax *= 2;
    if (!C.AnyBox(6) && tax > AmountTolerance.toExtended())
        NoMethodHint(C, QStringLiteral("podatek w poz.") + C.L(105) + QStringLiteral(" jest poprawnie obliczony! "));
    // A scale error is reported only when there is a year. With year 0 the missing year is the
    // real cause, so that message is given instead and shown on position 5. The tax is written in
    // either case.
    if (year) {
        if (scale.Error != TTaxScaleError::None)
            C.Msg(TMessageKind::Severe, QStringLiteral("Pusta lub niewłaściwa skala podatkowa! Należy uzupełnić skalę podatkową lub "
                                    "zainstalować nowszą wersję programu."));
    } else {
        C.Msg(TMessageKind::Severe, QStringLiteral("Brak roku w poz.") + C.L(5) + QStringLiteral(" - nie mogę obliczyć podatku!"));
        C.MoveTo(5);
    }
    C.Amount(Currency::fromExtended(tax));
}

// 108 (109): the health contribution of 308 (309), at most the tax of 107 (less 108).
void HealthContribution(const TPit37Call& C, bool Spouse)
{
    const TAmount tax = C.A(107);
    // The taxpayer's contribution is served first and the spouse gets what remains. With a tax of
    // 1000 and 800 in position 108, a spouse's contribution of 300 is cut to 200.
    const TAmount room = Spouse ? Max0(tax - C.A(108)) : tax;
    const int sub = Spouse ? 309 : 308;
    TAmount value = C.A(sub);
    if (Exceeds(value, room)) {
        value = room;
        C.Msg(TMessageKind::Notice, QStringLiteral("W poz.") + C.L(C.No) + QStringLiteral(" skorygowano kwotę składki na ubezpieczenie zdrowotne ")
                     + (Spouse ? QStringLiteral("małżonka") : QStringLiteral("podatnika")) + QStringLiteral(" do ")
                     + QStringLiteral("wysokości podatku z poz.") + C.L(107)
                     + (Spouse ? QStringLiteral(" pomniejszonego o składkę podatnika.") : QStringLiteral(".")));
    }
    // An empty sub-field clears the position, as in SocialContribution.
    if (!C.Empty(sub))
        C.Amount(value);
    else
        C.Text(QString());
    const TAmount written = C.A(C.No);
    // These checks use the amount read back from the position. The taxpayer's is compared with the
    // tax alone, the spouse's only together with 108, so that an excess of the two is reported
    // once, on 109.
    if (!Spouse) {
        if (IsPositive(written) && Exceeds(written, tax))
            C.Msg(TMessageKind::Hint, QStringLiteral("Kwota składki podatnika z poz.") + C.L(108)
                         + QStringLiteral(" jest większa od kwoty podatku z poz.") + C.L(107) + QStringLiteral(" o ")
                         + C.Amt(written - tax) + QStringLiteral("zł! ")
                         + QStringLiteral("Należy skorygować kwotę składki podatnika."));
    } else if (!written.isZero() && Exceeds(C.A(108) + written, tax)) {
        C.Msg(TMessageKind::Hint, QStringLiteral("Suma składek z poz.") + C.L(108) + QStringLiteral(" i ") + C.L(109)
                     + QStringLiteral(" jest większa od kwoty podatku z poz.") + C.L(107) + QStringLiteral(" o ")
                     + C.Amt(C.A(108) + written - tax) + QStringLiteral("zł! ")
                     + QStringLiteral("Należy skorygować kwotę składek."));
    }
}

// 93, 94, 110, 111: the foreign part of a contribution cannot exceed the contribution.
void ForeignPartHint(const TPit37Call& C, int Whole, const QString& Lead, const QString& Middle, const QString& Tail)
{
    // This rule writes nothing. The foreign part is entered by the user and stays, even when it is
    // larger than the contribution it belongs to.
    const TAmount part = C.A(C.No);
    const TAmount whole = C.A(Whole);
    if (IsPositive(part) && Exceeds(part, whole))
        C.Msg(TMessageKind::Hint, Lead + C.L(C.No) + Middle + C.L(Whole) + QStringLiteral(" o ") + C.Amt(part - whole) + Tail);
}

// The tax left for the PIT/O deductions: the tax less the health contributions.
TAmount TaxRoom(const TPit37Call& C)
{
    // Kept at zero or above, since a negative room would turn the taxpayer's share in 112
    // negative.
    return Max0(C.A(107) - (C.A(108) + C.A(109)));
}

// 112 (113): deductions from tax taken from PIT/O. When the taxpayer's and the spouse's
// deductions together exceed the tax left, the taxpayer gets his share of it in proportion
// and the spouse the rest.
void PitOTaxDeduction(const TPit37Call& C, bool Spouse)
{
    const TPolaFormulPIT37_18& E = *C.E;
    if (Spouse && !C.Joint()) {
        C.AmountBlank(ZeroAmount);
        return;
    }
    if (E.PITOPresent) {
        TAmount value = C.AOf(E.PITOAlias, Spouse ? 43 : 42);
        // Remembered before the capping, as in PitOIncomeDeduction, so a deduction cut to 0 still
        // shows as a zero.
        const bool positive = IsPositive(value);
        if (!positive) {
            if (IsPositive(C.A(C.No))) {
                C.Msg(TMessageKind::Hint, QStringLiteral("Kwota odliczeń do poz.") + C.L(C.No)
                             + QStringLiteral(" zostanie przeniesiona z załącznika PIT/O w wysokości ")
                             + QStringLiteral("nieprzekraczającej podatku po odliczeniu składki. ")
                             + QStringLiteral("Proszę wypełnić załącznik PIT/O."));
                C.SkipVerify();
            }
        } else if (!Spouse) {
            // Outside a joint return the spouse's PIT/O amount must not take part in the split.
            // With zero here the share formula gives the taxpayer the whole room.
            const TAmount spousePart = C.Joint() ? C.AOf(E.PITOAlias, 43) : ZeroAmount;
            const TAmount room = TaxRoom(C);
            const TAmount both = value + spousePart;
            if (Exceeds(both, room)) {
                // With a room of 900, a taxpayer's deduction of 800 and a spouse's of 400, the
                // share is 900 * 800 / 1200 = 600. The multiplication comes first and in extended
                // precision, so only the final result is converted to currency. The zero test
                // protects the division.
                value = both.isZero() ? ZeroAmount
                                      : TAmount(Currency::fromExtended(room.toExtended() * value.toExtended() / both.toExtended()));
                if (!spousePart.isZero())
                    C.Msg(TMessageKind::Notice, QStringLiteral("Przeniesiono odliczenia podatnika z poz.") + QStringLiteral("42")
                                 + QStringLiteral(" zał. PIT/O tak, aby suma odliczeń z poz.") + C.L(112)
                                 + QStringLiteral(" i ") + C.L(113)
                                 + QStringLiteral(" nie przekraczała kwoty podatku po odjęciu kwoty składek na ubezp. "
                                                  "zdrowotne."));
                else
                    C.Msg(TMessageKind::Notice, QStringLiteral("Przeniesiono odliczenia podatnika z poz.") + QStringLiteral("42")
                                 + QStringLiteral(" zał. PIT/O tak, aby suma odliczeń nie przekraczała ")
                                 + QStringLiteral("kwoty podatku po odjęciu kwoty składek na ubezp. zdrowotne."));
            }
            // Outside the capping branch, unlike the matching check for the spouse: a taxpayer's
            // deduction without revenue is reported even if it fits into the tax.
            if (C.Checking() && IsPositive(value) && C.A(60).isZero())
                C.Msg(TMessageKind::Error, QStringLiteral("W PIT-37 nie wpisano przychodów podatnika, a w PIT/O wpisano odliczenia od "
                                        "podatku. W PIT-37 należy uzupełnić przychody i koszty podatnika."));
        } else {
            const TAmount room = TaxRoom(C);
            // The test uses the raw PIT/O amounts of both, as the taxpayer's branch does, so both
            // sides agree on whether there is a split. The spouse then gets the room less what 112
            // holds, 900 - 600 = 300, and any rounding of the share falls here, which makes the
            // two add up exactly to the room.
            if (Exceeds(value + C.AOf(E.PITOAlias, 42), room)) {
                value = room - C.A(112);
                C.Msg(TMessageKind::Notice, QStringLiteral("Przeniesiono odliczenia małżonka z poz.") + QStringLiteral("43")
                             + QStringLiteral(" zał. PIT/O tak, aby suma odliczeń z poz.") + C.L(112)
                             + QStringLiteral(" i ") + C.L(113)
                             + QStringLiteral(" nie przekraczała kwoty podatku po odjęciu kwoty składek na ubezp. "
                                              "zdrowotne."));
                if (C.Checking() && IsPositive(value) && C.A(87).isZero())
                    C.Msg(TMessageKind::Error, QStringLiteral("W PIT-37 nie wpisano przychodów małżonka, a w PIT/O wpisano odliczenia od "
                                            "podatku. W PIT-37 należy uzupełnić przychody i koszty małżonka."));
            }
        }
        positive ? C.Amount(value) : C.AmountBlank(value);
        return;
    }
    if (LeftOut(C, E.PITOPresent, E.HasPITO))
        return;
    // no PIT/O: what the user typed stays
    const TAmount typed = C.A(C.No);
    // Not raised to zero as in TaxRoom, so when the contributions already exceed the tax, that
    // surplus is part of the excess named in the hints.
    const TAmount room = C.A(107) - (C.A(108) + C.A(109));
    if (!Spouse) {
        if (!IsPositive(typed))
            return;
        C.Msg(TMessageKind::Hint, QStringLiteral("Kwotę odliczeń od podatku wpisuje się na załączniku PIT/O. Proszę dołączyć i wypełnić PIT/O."));
        // For a joint return the excess is left to position 113, which tests the sum of both
        // deductions.
        if (C.Box(6, {1, 4}) && Exceeds(typed, room))
            C.Msg(TMessageKind::Hint, QStringLiteral("Kwota odliczeń podatnika z poz.") + C.L(112)
                         + QStringLiteral(" jest większa od kwoty podatku z poz.") + C.L(107)
                         + QStringLiteral(" pomniejszonego o kwotę składek z poz.") + C.L(108) + QStringLiteral(" i ")
                         + C.L(109) + QStringLiteral(" o ") + C.Amt(typed - room)
                         + QStringLiteral(" zł! Należy skorygować kwotę odliczeń podatnika."));
        return;
    }
    if (IsPositive(typed))
        C.Msg(TMessageKind::Hint, QStringLiteral("Kwotę odliczeń wpisuje się na załączniku PIT/O. Proszę dołączyć i wypełnić PIT/O."));
    const TAmount both = typed + C.A(112);
    if (IsPositive(both) && Exceeds(both, room))
        C.Msg(TMessageKind::Hint, QStringLiteral("Suma odliczeń z poz.") + C.L(112) + QStringLiteral(" i ") + C.L(113)
                     + QStringLiteral(" jest większa od kwoty podatku z poz.") + C.L(107)
                     + QStringLiteral(" pomniejszonego o kwotę składki z poz.") + C.L(108) + QStringLiteral(" i ")
                     + C.L(109) + QStringLiteral(" o ") + C.Amt(both - room)
                     + QStringLiteral(" zł! Należy skorygować kwoty odliczeń."));
}

// A result that shows empty when the amount it is taken from is zero.
void AmountBlankWhenZero(const TPit37Call& C, TAmount Value, TAmount Source)
{
    // The flag goes by the source, not the result. If 100 holds 500 and 101 uses all of it, 102
    // shows 0. If 100 is zero, 102 shows empty. The flag has to be set before the amount is
    // written.
    if (Source.isZero())
        C.E->BlankZeroAmount = true;
    C.Amount(Value);
}

// The incomes of each source of revenue and their totals, the taxpayer's and the spouse's.
bool IncomeTotalsRule(const TPit37Call& C)
{
    const int n = C.No;
    switch (n) {
    // Income is revenue less costs, floored at zero: 39 is 37 - 38.
    case 39: case 47: case 52: case 57: case 66: case 74: case 79: case 84:
        C.AmountBlank(Max0(C.A(n - 2) - C.A(n - 1)));
        break;
    // The mirror case, costs less revenue: 40 is 38 - 37. With 1000 in 37 and 1200 in 38, 39 gets
    // 0 and 40 gets 200, so at most one of the two is above zero.
    case 40: case 48: case 53: case 58: case 67: case 75: case 80: case 85:
        C.AmountBlank(Max0(C.A(n - 2) - C.A(n - 3)));
        break;
    // This source has no costs, so its income equals its revenue. That is also why the cost totals
    // 61 and 88 add four positions and the revenue totals 60 and 87 add five.
    case 43: case 70:
        C.AmountBlank(C.A(n - 1));
        break;
    case 60: C.AmountBlank(C.Sum({37, 42, 45, 50, 55})); break;
    case 61: C.AmountBlank(C.Sum({38, 46, 51, 56})); break;
    // Adds up incomes that are already floored, so a loss of 200 in one source does not lower an
    // income of 1000 in another. The total stays 1000, even if 60 less 61 would be 800.
    case 62: C.AmountBlank(C.Sum({39, 43, 47, 52, 57})); break;
    case 63: C.AmountBlank(C.Sum({41, 44, 49, 54, 59})); break;
    case 87: {
        const TAmount total = C.Sum({64, 69, 72, 77, 82});
        // The hint does not hold anything back: the total is written in any case.
        SpouseTotalHint(C, total, QStringLiteral("Wypełniono przychody małżonka. Należy zaznaczyć kwadrat 2 lub 3 w poz."),
                        QStringLiteral(" (rozliczenie wspólne) lub usunąć przychody małżonka!"));
        C.AmountBlank(total);
        break;
    }
    case 88: {
        const TAmount total = C.Sum({65, 73, 78, 83});
        SpouseTotalHint(C, total, QStringLiteral("Wypełniono koszty małżonka. Należy zaznaczyć kwadrat 2 lub 3 w poz."),
                        QStringLiteral(" (rozliczenie wspólne) lub usunąć koszty małżonka!"));
        C.AmountBlank(total);
        break;
    }
    case 89: C.AmountBlank(C.Sum({66, 70, 74, 79, 84})); break;
    case 90: {
        const TAmount total = C.Sum({68, 71, 76, 81, 86});
        SpouseTotalHint(C, total, QStringLiteral("Wypełniono zaliczki małżonka. Należy zaznaczyć kwadrat 2 lub 3 w poz."),
                        QStringLiteral(" (rozliczenie wspólne) lub usunąć zaliczki małżonka!"));
        C.AmountBlank(total);
        break;
    }
    default:
        // False only says that this group has no rule for the position. It does not signal an
        // error.
        return false;
    }
    return true;
}

// The contributions and deductions taken from the income, down to the income after them.
bool IncomeDeductionsRule(const TPit37Call& C)
{
    const int n = C.No;
    switch (n) {
    case 91: SocialContribution(C, 291, 62, QStringLiteral("podatnika")); break;
    case 92: SocialContribution(C, 392, 89, QStringLiteral("małżonka")); break;
    case 93:
        ForeignPartHint(C, 91, QStringLiteral("Zagraniczne składki społeczne podatnika z poz."),
                        QStringLiteral(" przekraczają składki z poz."),
                        QStringLiteral(" zł! Należy skorygować kwotę ")
                            + QStringLiteral("zagranicznych składek społecznych podatnika."));
        break;
    case 94:
        ForeignPartHint(C, 92, QStringLiteral("Zagraniczne składki społeczne małżonka z poz."),
                        QStringLiteral(" przekraczają składki z poz."),
                        QStringLiteral(" zł!Należy skorygować kwotę zagranicznych składek społecznych małżonka."));
        break;
    // Position 95 shows a zero, while 96 leaves it blank in a return without joint taxation.
    case 95: IncomeAfterContributions(C, 62, 91, false); break;
    case 96: IncomeAfterContributions(C, 89, 92, !C.Joint()); break;
    case 97: PitOIncomeDeduction(C, false); break;
    case 98: PitOIncomeDeduction(C, true); break;
    case 99: PitDInterest(C); break;
    case 100:
        PitDHousing(C, 42, 46, 45, QStringLiteral("Kwotę ulgi wpisuje się na załączniku PIT/D."));
        break;
    case 101: {
        // The housing deduction takes what the other deductions leave of the income. With 3000 in
        // 100 and a room of 2000, 101 gets 2000 and 102 the unused 1000. A negative room gives 0.
        const TAmount room = (C.A(95) + C.A(96)) - (C.A(97) + C.A(98) + C.A(99));
        AmountBlankWhenZero(C, Max0(std::min(C.A(100), room)), C.A(100));
        break;
    }
    case 102: AmountBlankWhenZero(C, C.A(100) - C.A(101), C.A(100)); break;
    case 103: {
        TAmount value = (C.A(95) + C.A(96)) - (C.A(97) + C.A(98) + C.A(99) + C.A(101));
        // A difference within the tolerance is not treated as an overrun and raises no notice.
        if (value < -AmountTolerance) {
            value = ZeroAmount;
            C.Msg(TMessageKind::Notice, QStringLiteral("Obliczono dochód w poz.") + C.L(103)
                         + QStringLiteral(" korygując kwotę odliczeń do wysokości sumy dochodów z poz.") + C.L(95)
                         + QStringLiteral(" i ") + C.L(96) + QStringLiteral("."));
        }
        C.Amount(value);
        break;
    }
    default:
        return false;
    }
    return true;
}

// The tax: its base, the scale, the deductions from it, and what is left to pay or overpaid.
bool TaxDueRule(const TPit37Call& C)
{
    const int n = C.No;
    switch (n) {
    case 104: TaxBase(C); break;
    case 105: Pit37TaxByScale(C); break;
    case 107: C.Amount(C.A(105) + C.A(106)); break;
    case 108: HealthContribution(C, false); break;
    case 109: HealthContribution(C, true); break;
    case 110:
        ForeignPartHint(C, 108, QStringLiteral("Zagraniczne składki na ubezpieczenie zdrowotne podatnika z poz."),
                        QStringLiteral(" przekraczają ") + QStringLiteral("składki z poz."),
                        QStringLiteral(" zł! ") + QStringLiteral("Należy skorygować kwotę zagranicznych składek zdrowotnych podatnika."));
        break;
    case 111:
        ForeignPartHint(C, 109, QStringLiteral("Zagraniczne składki na ubezpieczenie zdrowotne małżonka z poz."),
                        QStringLiteral(" przekraczają składki z poz."),
                        QStringLiteral(" zł! Należy skorygować kwotę zagranicznych składek zdrowotnych małżonka."));
        break;
    case 112: PitOTaxDeduction(C, false); break;
    case 113: PitOTaxDeduction(C, true); break;
    case 114: {
        // With capped contributions and deductions this does not go below zero. Amounts typed into
        // 112 or 113 without PIT/O are not capped, so the floor and its notice are needed for
        // them.
        TAmount value = C.A(107) - (C.A(108) + C.A(109) + C.A(112) + C.A(113));
        if (value < ZeroAmount) {
            value = ZeroAmount;
            C.Msg(TMessageKind::Notice, QStringLiteral("Obliczono podatek w poz.") + C.L(114) + QStringLiteral(" korygując odliczenia z poz.")
                         + C.L(108) + QStringLiteral(" do ") + C.L(113) + QStringLiteral(" do wysokości podatku z poz.")
                         + C.L(107) + QStringLiteral("."));
        }
        C.Amount(value);
        break;
    }
    case 115:
        PitDHousing(C, 51, 55, 54, QStringLiteral("Kwotę odliczeń mieszkaniowych od podatku wpisuje się na załączniku PIT/D."));
        break;
    // Works like 101, with the tax of 114 as the room: 500 of deductions against a tax of 300 give
    // 300 here and 200 in 117.
    case 116: AmountBlankWhenZero(C, Max0(std::min(C.A(115), C.A(114))), C.A(115)); break;
    case 117: AmountBlankWhenZero(C, C.A(115) - C.A(116), C.A(115)); break;
    // Needs no floor, because 116 is at most the tax in 114.
    case 118: C.Amount(C.A(114) - C.A(116)); break;
    case 119: C.Amount(C.A(63) + C.A(90)); break;
    // Of 120 and 121 at most one is above zero. A tax of 1000 against advances of 1300 gives 0 in
    // 120 and 300 in 121.
    case 120: C.Amount(Max0(C.A(118) - C.A(119))); break;
    case 121: C.Amount(Max0(C.A(119) - C.A(118))); break;
    default:
        return false;
    }
    return true;
}

// The 1% for a public benefit organisation and its contact text.
bool OppRule(const TPit37Call& C)
{
    const int n = C.No;
    switch (n) {
    case 0: case 123: case 124: case 125: case 126: case 324: case 723:
        CalcOppField(C.E, n, C.Trigger, 125, 126, 324, 118, 124, 123, 723);
        break;
    case 127: case 404: case 405: case 406: case 407:
        OppContactText(C.E, n, C.Trigger, 404, 127);
        break;
    default:
        return false;
    }
    return true;
}

// 87-90 and 96, the spouse's totals, show empty for 0 in a return not taxed jointly.
bool SpouseTotalBlankRule(const TPit37Call& C)
{
    // Only sets the flag and leaves the amount to the group that calculates it. It therefore has
    // to run before that group, which its lower bit ensures.
    switch (C.No) {
    case 87: case 88: case 89: case 90: case 96:
        if (!C.Joint())
            C.E->BlankZeroAmount = true;
        return true;
    default:
        return false;
    }
}

// ---- the rule groups of each position -----------------------------------------------------

// The routine is called for every calculated field of the return, most of which no rule
// touches; a table made when the code is compiled gives each position its groups, in the
// order the routine runs them, from the cases of their switches (which the groups' answers
// hold it to).
constexpr TPit37RuleGroup kGroupRules[] = {&Pit37IdentityChecks, &Pit37HeaderRules,  &Pit37CostLimits,
                                      &Pit37AttachmentRules, &SpouseTotalBlankRule, &IncomeTotalsRule,
                                      &IncomeDeductionsRule, &TaxDueRule,          &OppRule,
                                      &Pit37SpouseAmountCheck};
// Each bit number is the index of the rule in kGroupRules, and RunPit37Groups relies on that. A
// new group needs its entry at the same place in both lists. The bits also set the running order,
// and 16 bits leave room for six more groups.
enum TGroupBit : quint16 {
    Identity = 1 << 0,
    Header = 1 << 1,
    Costs = 1 << 2,
    Attachments = 1 << 3,
    SpouseTotalBlank = 1 << 4,
    IncomeTotals = 1 << 5,
    IncomeDeductions = 1 << 6,
    TaxDue = 1 << 7,
    Opp = 1 << 8,
    SpouseAmounts = 1 << 9,
};
// Catches a changed number of rules but not two rules that swapped places.
static_assert(std::size(kGroupRules) == 10);

// Has to lie above the highest position listed below, 723. A larger number in the table would stop
// the compilation, and a call for a position beyond it is ignored.
constexpr int kGroupPositions = 1024;
constexpr std::array<quint16, kGroupPositions> kGroups = [] {
    std::array<quint16, kGroupPositions> groups{};
    const auto add = [&groups](quint16 Group, std::initializer_list<int> Ns) {
        for (const int n : Ns)
            groups[size_t(n)] |= Group;
    };
    const auto range = [&groups](quint16 Group, int First, int Last) {
        for (int n = First; n <= Last; ++n)
            groups[size_t(n)] |= Group;
    };
    // These lists repeat the case labels of the groups. A case without an entry here is not
    // reached through Pit37Calc, so a new case needs both. Position 106 is absent, because no rule
    // calculates it and 107 only reads it.
    add(Identity, {1, 2, 9});
    range(Identity, 11, 36);
    add(Header, {5, 6, 8, 10});
    add(Costs, {38, 46, 65, 73});
    range(Attachments, 128, 136);
    add(Attachments, {234, 334});
    range(SpouseTotalBlank, 87, 90);
    add(SpouseTotalBlank, {96});
    add(IncomeTotals, {39, 47, 52, 57, 66, 74, 79, 84, 40, 48, 53, 58, 67, 75, 80, 85, 43, 70});
    range(IncomeTotals, 60, 63);
    range(IncomeTotals, 87, 90);
    range(IncomeDeductions, 91, 103);
    add(TaxDue, {104, 105});
    range(TaxDue, 107, 121);
    add(Opp, {0, 123, 124, 125, 126, 324, 723, 127, 404, 405, 406, 407});
    // Positions here may have other groups too. 65 gets the cost bit 4 and this bit 512, together
    // 516, so its costs are calculated before the spouse check looks at it.
    add(SpouseAmounts, {64, 65, 68, 69, 71, 72, 73, 76, 77, 78, 81, 82, 83, 86, 92, 94, 98, 109, 111, 113, 392, 309});
    return groups;
}();
// the amount rules are for positions of no attachment rule
static_assert(std::none_of(kGroups.begin(), kGroups.end(), [](quint16 Groups) {
    return (Groups & Attachments) && (Groups & (SpouseTotalBlank | IncomeTotals | IncomeDeductions | TaxDue | Opp));
}));

// The rules of a position that belongs to some group; apart from Pit37Calc, so that the
// positions of no group pay for none of this.
Q_NEVER_INLINE void RunPit37Groups(quint16 Groups, quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    // Without an engine of this form nothing is calculated. Otherwise the loop at the end takes
    // the lowest set bit, runs its rule and clears it: 516 runs rule 2, then rule 9. The rules'
    // answers are not used here.
    auto* engine = UnitEngine<TPolaFormulPIT37_18>(PolaFormul);
    if (!engine)
        return;
    const TPit37Call C{{engine, NrPola, TriggerNo}};
    // The reasons and the tab order are refreshed before the rules of position 0 run.
    if (NrPola == 0) {
        engine->CalcReasons = GetCalcReasons(engine);
        engine->RefreshTabOrder();
    }
    // in this order, as a read calculates the position read
    for (unsigned groups = Groups; groups != 0; groups &= groups - 1)
        kGroupRules[std::countr_zero(groups)](C);
}

} // namespace

// The span refers to a constant array with static lifetime, so callers may keep it. The index of a
// rule in it matches its bit in the result of Pit37GroupsOf.
std::span<const TPit37RuleGroup> Pit37RuleGroups()
{
    return kGroupRules;
}

unsigned Pit37GroupsOf(int No)
{
    // Negative and too large numbers get 0, the same answer as a position without rules.
    return No >= 0 && No < kGroupPositions ? kGroups[size_t(No)] : 0;
}

void Pit37Calc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    // position 0, the start of a pass, has the 1% rule: it is never left out
    if (NrPola < kGroupPositions && kGroups[NrPola] != 0)
        RunPit37Groups(kGroups[NrPola], NrPola, TriggerNo, PolaFormul);
}

// Defined outside the unnamed namespace, as kGroupRules takes its address further up. True means
// that the position belongs to this group, even if the helper returned early and left the amount
// as it was.
bool Pit37CostLimits(const TPit37Call& C)
{
    switch (C.No) {
    case 38: case 65: EmploymentCosts(C, C.No); return true;
    case 46: case 73: ActivityCosts(C, C.No); return true;
    default: return false;
    }
}
