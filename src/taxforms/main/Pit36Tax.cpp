#include "taxforms/main/Pit36Rules.h"

#include "base/Rounding.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/definitions/SourceElement.h"
#include "formmodel/rules/TaxScale.h"
#include "formmodel/rules/TaxYearRules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

// Tax by the scale, credits, deductions from tax, the advances and the settlement.

namespace {

bool Below(TAmount Value)
{
    return Value < AmountTolerance;
}

TAmount Round0(TAmount Value)
{
    return RoundToDigitsCurr(GetRoundingDigits(0, 1), Value.toExtended());
}

// Jointly with the spouse or as a single parent: half the income, twice the tax.
bool IsPit36SplittingMode(const TPit36Call& C)
{
    return C.Box(6, {2, 3, 4});
}

bool IsJointMode(const TPit36Call& C)
{
    return C.Box(6, {2, 3});
}

// The upper bound of the scale's first band in the year.
long double FirstBandBound(const TPit36Call& C, int Year)
{
    const QString name = QStringLiteral("doKwoty_1_") + QString::number(Year) + QLatin1Char('=');
    const QStringList lines = TaxScaleTable().split(QLatin1Char(','));
    for (const QString& line : lines)
        if (line.trimmed().startsWith(name))
            return ParseCalcAmount(C.E, line.trimmed().mid(name.size())).toExtended();
    return 0;
}

QString NoMethodHint(const TPit36Call& C, const QString& Lead)
{
    return Lead + C.L(6) + QStringLiteral(" nie zaznaczono żadnego kwadratu ") + QStringLiteral("nie ma pewności, że podatek w poz.")
           + C.L(169) + QStringLiteral(" jest poprawnie obliczony!");
}

// The tax of 169 on the base of 168. With foreign income under the exemption with progression
// the rate of the tax on the whole income applies to the base.
Currency Pit36TaxByScale(const TPit36Call& C, TAmount Income165, TAmount Base168, TAmount Foreign166, TAmount Foreign167)
{
    const int year = C.Year();
    const bool splitting = IsPit36SplittingMode(C);
    const bool anyMethod = C.Box(6, {1, 2, 3, 4});
    // only a scale read for this tax may report an error
    TTaxScaleError scaleError = TTaxScaleError::None;
    long double tax = 0;
    if (Below(Foreign166 + Foreign167)) {
        const TAmount pension = C.A(378) + C.A(421);
        const TScaleTax scale = TaxByScale(quint16(year), Base168);
        tax = scale.Tax;
        scaleError = scale.Error;
        if (!NearZero(pension) && NearZero(C.A(82) + C.A(125) - pension)) {
            // a foreign pension as the whole revenue: at least a fifth of the first band's bound is left
            const long double floor = 0.2L * FirstBandBound(C, year);
            const long double base = Base168.toExtended();
            if ((base - tax) - floor < -AmountTolerance.toExtended())
                tax = std::max(0.0L, base - floor);
        }
        if (splitting)
            tax *= 2;
        else if (tax > AmountTolerance.toExtended() && !anyMethod)
            C.Msg(TMessageKind::Hint, NoMethodHint(C, QStringLiteral("Ponieważ w poz.")));
    } else {
        TAmount whole = Income165 + Foreign166;
        if (splitting)
            whole = Currency::fromExtended((whole + Foreign167).toExtended() / 2);
        else if (IsPositive(whole) && !anyMethod)
            C.Msg(TMessageKind::Hint, NoMethodHint(C, QStringLiteral("Ponieważ z poz.")));
        if (IsPositive(whole)) {
            const TScaleTax scale = TaxByScale(quint16(year), whole);
            scaleError = scale.Error;
            const long double onWhole = scale.Tax;
            const long double rate = RoundCalcValue(C.E, 2, false, onWhole / whole.toExtended() * 100, 0.01L);
            tax = rate / 100 * Base168.toExtended();
            if (splitting)
                tax *= 2;
        }
    }
    if (year == 0) {
        C.Msg(TMessageKind::Severe, QStringLiteral("Brak roku w poz.") + C.L(5) + QStringLiteral(" - nie mogę obliczyć podatku!"));
        C.MoveTo(5);
    } else if (scaleError != TTaxScaleError::None) {
        C.Msg(TMessageKind::Severe, QStringLiteral("Pusta lub niewłaściwa skala podatkowa!"));
    }
    return Currency::fromExtended(tax);
}

// 171 (172): the foreign tax paid, at most the share of the tax that the foreign income bears.
// The limit holds for each state on its own: with PIT/ZG copies, each copy's tax is credited up
// to the share of its own income, and a loss in one state does not lower another's limit.
void ForeignTaxCredit(const TPit36Call& C, bool Spouse)
{
    const int incomeNo = Spouse ? 872 : 871, taxNo = Spouse ? 882 : 881;
    const TAmount all = C.Sum({84, 127, 129, 130});
    const auto share = [&](TAmount Income) {
        if (NearZero(all))
            return ZeroAmount;
        return TAmount(Currency::fromExtended(Income.toExtended() / all.toExtended() * C.A(169).toExtended()));
    };
    const TAmount income = C.A(incomeNo);
    const TAmount paid = C.A(taxNo);
    std::vector<TStateCredit> states = PitZGCreditByState(C, Spouse);
    if (states.empty())
        states.push_back({income, paid});
    // a negative income or tax typed in is flagged by its field; it must not raise the tax
    const TAmount value = CreditByState(states, share, paid, C.A(169));
    if (C.Texts({incomeNo, taxNo}).isEmpty())
        C.AmountBlank(value);
    else
        C.Amount(value);
}

// 174 (175): the health contribution up to the tax (less the taxpayer's contribution).
void HealthContribution(const TPit36Call& C, bool Spouse)
{
    const TAmount tax = C.A(173);
    // a taxpayer's contribution above the tax leaves nothing, never a negative room
    const TAmount room = Spouse ? Max0(tax - C.A(174)) : tax;
    const int entry = Spouse ? 375 : 374;
    TAmount value = C.A(entry);
    if (Exceeds(value, room)) {
        value = room;
        C.Msg(TMessageKind::Notice, QStringLiteral("W poz.") + C.L(C.No) + QStringLiteral(" skorygowano kwotę składki na ubezpieczenie zdrowotne ")
                     + (Spouse ? QStringLiteral("małżonka") : QStringLiteral("podatnika")) + QStringLiteral(" do ")
                     + QStringLiteral("wysokości podatku z poz.") + C.L(173)
                     + (Spouse ? QStringLiteral(" pomniejszonego o składkę podatnika.") : QStringLiteral(".")));
    }
    if (C.Texts({entry}).isEmpty())
        C.Text(QString());
    else
        C.Amount(value);
    const TAmount own = C.A(174);
    if (!Spouse) {
        if (IsPositive(own) && Exceeds(own, tax))
            C.Msg(TMessageKind::Hint, QStringLiteral("Kwota składek z poz.") + C.L(174) + QStringLiteral(" jest większa od kwoty podatku z poz.")
                         + C.L(173) + QStringLiteral(". Należy zmniejszyć składki do kwoty ") + C.Amt(tax)
                         + QStringLiteral(" zł!"));
        return;
    }
    const TAmount both = own + C.A(175);
    if (IsPositive(C.A(175)) && IsPositive(both) && Exceeds(both, tax))
        C.Msg(TMessageKind::Hint, QStringLiteral("Suma składek z poz.") + C.L(174) + QStringLiteral(" i ") + C.L(175)
                     + QStringLiteral(" jest większa od kwoty podatku z poz.") + C.L(173) + QStringLiteral(" o ")
                     + C.Amt(both - tax) + QStringLiteral(" zł!"));
}

// 176 (177): foreign health contributions are a part of 174 (175).
void ForeignHealthHint(const TPit36Call& C, int WholeNo, const QString& Whose)
{
    const TAmount part = C.A(C.No);
    const TAmount whole = C.A(WholeNo);
    if (part > ZeroAmount && Exceeds(part, whole))
        C.Msg(TMessageKind::Hint, QStringLiteral("Zagraniczne składki zdrowotne ") + Whose + QStringLiteral(" z poz.") + C.L(C.No)
                     + QStringLiteral(" przekraczają składki z poz.") + C.L(WholeNo) + QStringLiteral(" o ")
                     + C.Amt(part - whole) + QStringLiteral(" zł! Należy skorygować kwotę zagranicznych składek zdrowotnych ")
                     + Whose + QStringLiteral("."));
}

const QString PitOTypedHint =
    QStringLiteral("Kwotę odliczeń od podatku wpisuje się na załączniku PIT/O. Proszę dołączyć i wypełnić PIT/O.");
const QString TaxLeftTail =
    QStringLiteral(" nie przekraczała kwoty podatku po odjęciu kwoty składek na ubezp. zdrowotne.");

// 178 (179): deductions from tax of PIT/O, together at most the tax left after the health
// contributions, shared in proportion when they do not fit.
void PitOTaxDeduction(const TPit36Call& C, bool Spouse)
{
    const TPolaFormulPIT36_18& E = *C.E;
    const bool joint = IsJointMode(C);
    const TAmount room = Max0(C.A(173) - (C.A(174) + C.A(175)));
    if (E.PitOActive && (!Spouse || joint)) {
        const QString alias = ExpandAliasNumber(E.PitOPattern, 1);
        // a negative deduction would raise the tax (and stretch the other's share past the tax
        // left): it counts as none
        const TAmount own = Max0(C.AOf(alias, Spouse ? 43 : 42));
        // outside joint mode the spouse's deductions have no position to go to and take no share
        const TAmount other = joint ? Max0(C.AOf(alias, Spouse ? 42 : 43)) : ZeroAmount;
        TAmount value = own;
        if (!IsPositive(own)) {
            AnnouncePitOTransfer(C, QStringLiteral("podatku po odliczeniu składek"), own);
        } else if (Exceeds(own + other, room)) {
            const long double both = (own + other).toExtended();
            const long double share = std::fabs(both) < 1e-7L ? 0 : own.toExtended() / both;
            if (Spouse)
                C.Msg(TMessageKind::Notice, QStringLiteral("Przeniesiono odliczenia małżonka z poz.43 zał. PIT/O tak aby suma odliczeń z poz.")
                             + C.L(178) + QStringLiteral(" i ") + C.L(179) + TaxLeftTail);
            else if (!NearZero(other))
                C.Msg(TMessageKind::Notice, QStringLiteral("Przeniesiono odliczenia podatnika z poz.42 zał. PIT/O tak aby suma odliczeń z poz.")
                             + C.L(178) + QStringLiteral(" i ") + C.L(179) + TaxLeftTail);
            else
                C.Msg(TMessageKind::Notice, QStringLiteral("Przeniesiono odliczenia podatnika z poz.42 zał. PIT/O tak aby nie przekraczała ")
                             + QStringLiteral("kwoty podatku po odjęciu kwoty składek na ubezp. zdrowotne."));
            value = Currency::fromExtended(share * room.toExtended());
            if (C.Checking() && IsPositive(value) && NearZero(C.A(Spouse ? 125 : 82)))
                C.Msg(TMessageKind::Error, Spouse ? QStringLiteral("Nie wpisano przychodów małżonka w cz. D.2., a w PIT/O wpisano odliczenia od "
                                                 "podatku małżonka.")
                                : QStringLiteral("Nie wpisano przychodów podatnika w cz.D.1., a w PIT/O wpisano odliczenia od "
                                                 "podatku."));
        }
        if (IsPositive(own))
            C.Amount(value);
        else
            C.AmountBlank(value);
        return;
    }
    if (E.HasPitO) {
        C.AmountBlank(ZeroAmount);
        return;
    }
    // no PIT/O: what the user typed stays
    const TAmount typed = C.A(C.No);
    if (IsPositive(typed))
        C.Msg(TMessageKind::Hint, PitOTypedHint);
    const TAmount left = C.A(173) - (C.A(174) + C.A(175));
    const QString tail = QStringLiteral(" jest większa od kwoty podatku z poz.") + C.L(173);
    if (!Spouse) {
        if (C.A(179) >= AmountTolerance || !IsPositive(typed) || !Exceeds(typed, left))
            return;
        C.Msg(TMessageKind::Hint, QStringLiteral("Kwota odliczeń podatnika z poz.") + C.L(178) + tail
                     + QStringLiteral(" pomniejszonego o kwotę składki z poz.") + C.L(174) + QStringLiteral(" i ") + C.L(175)
                     + QStringLiteral(" o ") + C.Amt(typed - left) + QStringLiteral(" zł! Należy skorygować kwotę odliczeń."));
        return;
    }
    const TAmount both = C.A(178) + typed;
    if (IsPositive(both) && Exceeds(both, left))
        C.Msg(TMessageKind::Hint, QStringLiteral("Suma odliczeń z poz.") + C.L(178) + QStringLiteral(" i ") + C.L(179) + tail
                     + QStringLiteral(" pomniejszonego o sumę kwot składek z poz.") + C.L(174) + QStringLiteral(" i ")
                     + C.L(175) + QStringLiteral(" o ") + C.Amt(both - left)
                     + QStringLiteral(" zł! Należy skorygować kwoty odliczeń."));
}

// 180: the deduction of PIT/D; which of its amounts depends on whose return this is.
void PitDTaxDeduction(const TPit36Call& C)
{
    const TPolaFormulPIT36_18& E = *C.E;
    if (!E.PitDActive) {
        if (E.HasPitD)
            C.AmountBlank(ZeroAmount);
        return;
    }
    const QString& alias = E.PitDAlias;
    TAmount value;
    if (E.SpouseRole) {
        value = C.AOf(alias, IsJointMode(C) ? 51 : 55);
    } else if (C.Box(6, {1})) {
        value = C.AOf(alias, 54);
        if (Below(value) && Below(C.AOf(alias, 55)))
            value = C.AOf(alias, 51);
    } else {
        value = C.AOf(alias, 51);
    }
    AnnouncePitDTransfer(C, QStringLiteral("odliczeń"), QString(), value);
    if (!ConcatPozTextsOf(C.E, alias, {51, 54, 55}).isEmpty())
        C.Amount(value);
}

// The positions whose edit makes the user enter the advances paid (188) again.
bool ChangesAdvances(int Trigger)
{
    static constexpr int Positions[] = {47, 50, 61, 66, 71, 76, 81, 90, 93, 104, 109, 114, 119, 124, 131, 132, 355, 356, 398, 399};
    return std::find(std::begin(Positions), std::end(Positions), Trigger) != std::end(Positions);
}

void AdvancesPaid(const TPit36Call& C)
{
    const TAmount advances = C.Sum({51, 57, 67, 55, 61, 71, 94, 100, 110, 98, 104, 114, 129, 130});
    if (Below(advances)) {
        SkipVerify(C.E, true);
        C.Amount(Currency::fromExtended(RoundCalcValue(C.E, 0, false, C.A(185).toExtended(), 1)));
        return;
    }
    if (ChangesAdvances(C.Trigger))
        if (TFormulField* field = FindFieldNo(C.E, 188))
            field->ClearValue();
    if (C.Checking() && Below(C.A(188)) && IsPositive(C.A(185)))
        C.Msg(TMessageKind::Hint, QStringLiteral("Nie wpisano kwoty w poz.") + C.L(188) + QStringLiteral("."));
}

// 195 (196): foreign tax paid, in each column at most the lump-sum tax of that column.
void ForeignLumpSumTaxPaid(const TPit36Call& C, int Paid1, int Tax1, int Paid2, int Tax2)
{
    if (C.Texts({Paid1, Paid2}).isEmpty()) {
        C.AmountBlank(ZeroAmount);
        return;
    }
    const auto limited = [&C](int Paid, int Tax) {
        TAmount value = C.A(Paid);
        if (Exceeds(value, C.A(Tax))) {
            value = C.A(Tax);
            C.Msg(TMessageKind::Notice, QStringLiteral("Przy obliczaniu wartości w poz.") + C.L(C.No) + QStringLiteral(" skorygowano kwotę z poz.")
                         + C.L(Paid) + QStringLiteral(" do wysokości kwoty z poz.") + C.L(Tax) + QStringLiteral("."));
            C.MoveTo(Paid);
        }
        return value;
    };
    const TAmount first = limited(Paid1, Tax1);
    C.Amount(first + limited(Paid2, Tax2));
}

// One column of a lump-sum group: tax X1, tax paid abroad X2 (art. 30a ust. 9) and X3
// (ust. 10). Due, or with Excess the overpayment; 0 when the column is empty.
TAmount ColumnResult(const TPit36Call& C, int X1, int X2, int X3, bool Excess)
{
    if (C.Texts({X1, X2, X3}).isEmpty())
        return ZeroAmount;
    const TAmount tax = C.A(X1), paid = C.A(X2), other = C.A(X3);
    if (tax < paid)
        return Excess ? other : -other;
    return Excess ? paid + other - tax : tax - (paid + other);
}

// 199-202: the lump-sum tax due (or overpaid) of the two columns, the whole-złoty column
// rounded on its own; where that differs from the plain difference of the totals the
// position was computed by footnote 4) and its annotation position says so.
void Footnote4Position(const TPit36Call& C)
{
    const int i = C.No - 199;
    const bool spouse = C.No == 200 || C.No == 202;
    const bool excess = C.No >= 201;
    const int offset = spouse ? 1 : 0;
    const TAmount result = Max0(ColumnResult(C, 653 + offset, 655 + offset, 657 + offset, excess)
                                + Round0(ColumnResult(C, 793 + offset, 795 + offset, 797 + offset, excess)));
    if (spouse && C.Box(6, {1, 4}))
        C.AmountBlank(result);
    else
        C.Amount(result);
    const TAmount tax = C.A(193 + offset), paid = C.A(195 + offset) + C.A(197 + offset);
    const TAmount plain = Max0(Round0(excess ? paid - tax : tax - paid));
    const TAmount held = C.A(C.No);
    const bool applies = !(held - result >= AmountTolerance) && Exceeds(std::max(held, plain), std::min(held, plain));
    if (applies)
        C.Msg(TMessageKind::Notice, QStringLiteral("Kwota w poz.") + C.L(C.No)
                     + QStringLiteral(" została obliczona z uwzględnieniem przypisu 4) - szczegóły w tekście pomocy "
                                      "dołączonym do pola."));
    C.E->Footnote4Flags[size_t(i)] = applies;
    const int helper = 709 + i;
    TFormulField* field = FindFieldNo(C.E, helper);
    if (field && !applies)
        field->SetNoCalc(false);
    SetPozText(C.E, helper, applies ? QStringLiteral("Obliczone wg przypisu 4)") : QString());
    if (!field)
        return;
    field->SetNoEdit(!applies);
    field->SetDefinedNoEdit(!applies);
    field->SetNotStored(!applies);
    field->SetErrorCode(TFieldError::None);
}

} // namespace

void Pit36TaxValues(const TPit36Call& C)
{
    switch (C.No) {
    case 169: C.Amount(Pit36TaxByScale(C, C.A(165), C.A(168), C.A(166), C.A(167))); break;
    case 171: ForeignTaxCredit(C, false); break;
    case 172: ForeignTaxCredit(C, true); break;
    case 173: C.Amount(Max0(C.A(169) + C.A(170) - (C.A(171) + C.A(172)))); break;
    case 174: HealthContribution(C, false); break;
    case 175: HealthContribution(C, true); break;
    case 176: ForeignHealthHint(C, 174, QStringLiteral("podatnika")); break;
    case 177: ForeignHealthHint(C, 175, QStringLiteral("małżonka")); break;
    case 178: PitOTaxDeduction(C, false); break;
    case 179: PitOTaxDeduction(C, true); break;
    case 180: PitDTaxDeduction(C); break;
    case 181: {
        const TAmount pitD = C.A(180);
        const TAmount left = C.A(173) - C.Sum({174, 175, 178, 179});
        if (Below(pitD))
            C.E->BlankZeroAmount = true;
        C.Amount(Max0(Exceeds(pitD, left) ? left : pitD));
        break;
    }
    case 182:
        if (Below(C.A(180)))
            C.E->BlankZeroAmount = true;
        C.Amount(C.A(180) - C.A(181));
        break;
    case 183: C.Amount(Max0(C.A(173) - C.Sum({174, 175, 178, 179, 181}))); break;
    case 184: C.Amount(C.A(183)); break;
    case 185: C.Amount(C.Sum({85, 128, 131, 132})); break;
    case 186: C.Amount(Max0(C.A(184) - C.A(185))); break;
    case 187: C.Amount(Max0(C.A(185) - C.A(184))); break;
    case 188: AdvancesPaid(C); break;
    case 191: case 192: case 193: case 194: case 197: case 198:
        C.AmountBlank(C.A(C.No + 460) + C.A(C.No + 600));
        break;
    case 195: ForeignLumpSumTaxPaid(C, 655, 653, 795, 793); break;
    case 196: ForeignLumpSumTaxPaid(C, 656, 654, 796, 794); break;
    case 199: case 200: case 201: case 202: Footnote4Position(C); break;
    case 203:
        C.Amount(Max0(C.Sum({184, 189, 190, 191, 192, 199, 200}) - C.Sum({188, 201, 202})));
        break;
    case 204:
        C.Amount(Max0(C.Sum({188, 201, 202}) - C.Sum({184, 189, 190, 191, 192, 199, 200})));
        break;
    default: break;
    }
}
