/*
 * Calculates one form position per call: Pit36LCalc wraps the form and the position number in a
 * TPit36LCall, and the rule switches pick the formula by that number. The form itself is the
 * shared state, since each formula reads other positions through the call object and writes its
 * result back. Revenue, costs and losses lead to the income in 37, which leads to the tax in 46,
 * the credits and reliefs, and the settlement in 66 and 67. A formula sees what its source
 * positions hold at that moment, so those have to be calculated first. Typed amounts that must be
 * limited sit in separate sub-positions, and the capped value goes to the main one.
 */
#include "taxforms/main/PIT36L_8.h"

#include "base/Rounding.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/definitions/SourceElement.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/ForeignTaxCredit.h"
#include "taxforms/main/Pit36LRules.h"

#include <algorithm>

// The amounts of PIT-36L: business income with the amounts it pulls from PIT/B, PIT/Z and
// PIT/ZG, the deductions from income, the flat 19 % tax, the deductions from tax, the
// lump-sum taxes and the settlement. Every correction of an amount carries its notice.

namespace {

// Both bounds are strict, so an amount of exactly the tolerance, plus or minus, no longer counts
// as zero.
bool IsZeroAmount(TAmount Value)
{
    return Value < Pit36LTolerance && Value > -Pit36LTolerance;
}

TAmount Abs(TAmount Value)
{
    return Value < ZeroAmount ? -Value : Value;
}

// Multiplies before dividing, in extended precision, so only the final conversion back to Currency
// can lose digits. A base of 80,000 gives 15,200. Rounding of the base is left to the caller.
TAmount FlatTax19(TAmount Base)
{
    return Currency::fromExtended(Base.toExtended() * 19 / 100);
}

// ---- transfers from the attachments -----------------------------------------------------

QString TransferLead(const TPit36LCall& C, const QString& Word, const QString& Attachment)
{
    return QStringLiteral("Do poz.") + C.L(C.No) + QStringLiteral(" zostanie przeniesiona kwota ") + Word
           + QStringLiteral(" z załącznika ") + Attachment + QStringLiteral(". ");
}

void NotePitBTransfer(const TPit36LCall& C, const QString& Word, TAmount X)
{
    // Callers run this before they write X, because once the position is overwritten there is no
    // held amount left to compare.
    const TAmount now = C.A(C.No);
    // A held amount above X gives the hint only when position 110 states no more copies than
    // PitBCount. With 3 in position 110 and a count of 2 the surplus passes without a hint. A held
    // amount below X gives the hint in either case.
    if ((Exceeds(now, X) && C.I(110) <= C.E->PitBCount) || Exceeds(X, now))
        C.Msg(TMessageKind::Hint, TransferLead(C, Word, QStringLiteral("PIT/B")) + QStringLiteral("Proszę wypełnić załącznik PIT/B."));
    C.SkipVerify();
}

void NotePitZGTransfer(const TPit36LCall& C, const QString& Word, TAmount X)
{
    // Same comparison as for PIT/B, with position 112 and PitZGCount as the stated and the counted
    // copies. It too has to run before the position is overwritten.
    const TAmount now = C.A(C.No);
    if ((Exceeds(now, X) && C.I(112) <= C.E->PitZGCount) || Exceeds(X, now))
        C.Msg(TMessageKind::Hint, TransferLead(C, Word, QStringLiteral("PIT/ZG")) + QStringLiteral("Proszę wpisać kwotę ") + Word
                     + QStringLiteral(" w załączniku PIT/ZG."));
    C.SkipVerify();
}

void NotePitZTransfer(const TPit36LCall& C, const QString& Word, TAmount X)
{
    // Narrower than the other two notes: it speaks up only when the attachment yields nothing
    // while the position still holds an amount. Two different non-zero amounts pass here, and
    // SkipVerify is then not reached either.
    if (!IsZeroAmount(X) || !(Abs(C.A(C.No)) > Pit36LTolerance))
        return;
    C.Msg(TMessageKind::Hint, TransferLead(C, Word, QStringLiteral("PIT/Z")) + QStringLiteral("Proszę wpisać kwotę ") + Word
                 + QStringLiteral(" w załączniku PIT/Z."));
    C.SkipVerify();
}

// The sum of position N over the PIT/ZG copies that take part, numbered from 1.
TAmount SumPit36LZGField(const TPit36LCall& C, int N)
{
    TAmount sum;
    for (int n = 1; n <= C.E->PitZGCount; ++n)
        sum += C.AOf(ExpandAliasNumber(C.E->PitZGPattern, n), N);
    return sum;
}

// 323 and 424: business revenue and costs from PIT/Z (when the exemption is added back)
// or PIT/B copy 1.
void BusinessFromAttachments(const TPit36LCall& C, int PitZPos, int PitBPos, const QString& Word,
                             const QString& Mismatch, const QString& TypedHint)
{
    const TPolaFormulPIT36L_8& E = *C.E;
    // The order of the branches sets the priority: PIT/Z wins over PIT/B, but only while C21
    // holds. If an attachment is present but neither branch applies, the position is set to zero.
    // With no attachment at all the typed amount stays and only draws a hint.
    if (E.PitZActive && C.C21()) {
        const TAmount x = C.AOf(E.PitZAlias, PitZPos);
        NotePitZTransfer(C, Word, x);
        C.AmountBlank(x);
        // Has to follow the write above, since the mismatch is asked of the form after the
        // calculated amount has been handed over.
        if (IsResultMismatch(C.E))
            MarkResultMismatch(C.E, QStringLiteral("Kwota w poz.") + C.L(C.No) + QStringLiteral(" jest niezgodna z obliczoną. ")
                                        + Mismatch);
    } else if (E.PitBActive) {
        const TAmount x = C.AOf(C.PitB1(), PitBPos);
        NotePitBTransfer(C, Word, x);
        C.AmountBlank(x);
    } else if (E.HasPitZ || E.HasPitB) {
        C.AmountBlank(ZeroAmount);
    } else if (Present(C.A(C.No))) {
        C.Msg(TMessageKind::Hint, TypedHint);
    }
}

// Serves revenue, costs and tax paid abroad alike. A negative sum over the copies becomes zero.
// With neither PitZGActive nor HasPitZG set, nothing is written and the typed amount stands.
void ForeignFromPitZG(const TPit36LCall& C, int ZGPos, const QString& Word)
{
    C.SkipVerify();
    if (C.E->PitZGActive) {
        const TAmount x = Max0(SumPit36LZGField(C, ZGPos));
        NotePitZGTransfer(C, Word, x);
        C.AmountBlank(x);
    } else if (C.E->HasPitZG) {
        C.AmountBlank(ZeroAmount);
    }
}

// 25 (income) and 26 (loss) from business, with the hidden 1025 and 1026 that leave out the
// foreign revenue and costs.
void BusinessResult(const TPit36LCall& C, bool Income)
{
    const TPolaFormulPIT36L_8& E = *C.E;
    const bool z = C.C21() || E.HasPitZ;
    const TAmount f = C.Sum({324, 325, 326, 524});
    const TAmount revenue = C.A(23), costs = C.A(24);
    const TAmount domesticRevenue = revenue - C.A(325), domesticCosts = costs - C.A(524);
    const TAmount additions = C.A(326) + C.A(324);
    const int hidden = Income ? 1025 : 1026;
    TAmount x;
    // Income needs PitZActive, while a loss needs only HasPitZ. When HasPitZ is set but PitZActive
    // is not, income therefore takes the next branch and starts from the amount already held.
    if (z && (Income ? E.PitZActive : E.HasPitZ)) {
        const TAmount ownZ = C.AOf(E.PitZAlias, Income ? 34 : 35);
        const TAmount otherZ = C.AOf(E.PitZAlias, Income ? 35 : 34);
        x = Income ? ownZ : Max0(ownZ);
        // Stored before the foreign amounts are worked in below, which is what keeps them out of
        // the hidden position.
        SetPozAmount(C.E, hidden, x);
        // Foreign amounts and additions can turn a PIT/Z loss into income, so the opposite result
        // is subtracted as well. With a PIT/Z loss of 500, foreign revenue of 800, foreign costs
        // of 100 and no additions, income is 0 + 800 - 100 - 500 = 200. The loss call gets 500 +
        // 100 - 800 = -200, which ends as zero.
        if (Present(f))
            x = Income ? x + C.A(325) - C.A(524) - otherZ + additions : x + C.A(524) - C.A(325) - otherZ - additions;
        else
            NotePitZTransfer(C, Income ? QStringLiteral("dochodu") : QStringLiteral("straty"), x);
    } else if (z) {
        x = C.A(C.No);
        SetPozAmount(C.E, hidden, Max0(Income ? domesticRevenue - domesticCosts : domesticCosts - domesticRevenue));
    } else {
        x = Max0(Income ? revenue - costs : costs - revenue);
        SetPozAmount(C.E, hidden,
                     Max0(Income ? domesticRevenue - domesticCosts + additions : domesticCosts - domesticRevenue - additions));
    }
    if (x < Pit36LTolerance)
        x = ZeroAmount;
    // With C21 set and no PIT/Z the position keeps its typed amount, and this call changes only
    // the hidden position.
    if (!(C.C21() && !E.HasPitZ))
        C.AmountBlank(x);
}

// 133 and 333: losses of past years, at most the income of their source.
void PastLossCheck(const TPit36LCall& C, int IncomePos, const QString& NoIncome, const QString& Source,
                   const QString& Income)
{
    // Reports only and leaves the typed loss as it is. The case without income is tested first, so
    // a loss of 500 against no income gets that message, while against an income of 300 it gets
    // the one asking to reduce it to 300.
    const TAmount loss = C.A(C.No), income = C.A(IncomePos);
    if (Present(loss) && income < Pit36LTolerance)
        C.Msg(TMessageKind::Error, NoIncome);
    else if (Exceeds(loss, income))
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(C.No) + QStringLiteral(" należy zmniejszyć odliczaną kwotę straty z lat ")
                     + QStringLiteral("ubiegłych (") + Source + QStringLiteral(") do wysokości ") + Income
                     + QStringLiteral(", czyli do kwoty ") + C.Amt(income) + QStringLiteral(" zł."));
}

// A deduction typed into Sub, cut to Limit with Notice; the position empties with Sub.
void CappedFromSub(const TPit36LCall& C, int Sub, TAmount Limit, const QString& Notice)
{
    // The typed amount in Sub is never altered; only the current position receives the capped
    // value. Typing 700 against a limit of 500 leaves 700 in Sub and puts 500 here. The final test
    // looks at the text of Sub, not its amount, so a typed zero still gives a zero and only an
    // empty Sub clears the position.
    TAmount x = C.A(Sub);
    if (Exceeds(x, Limit)) {
        x = Limit;
        C.Msg(TMessageKind::Notice, Notice);
    }
    if (!C.T(Sub).isEmpty())
        C.Amount(x);
    else
        C.Text(QString());
}

// A foreign part above its whole: the hint with the excess.
void ForeignPartHint(const TPit36LCall& C, int Whole, const QString& Lead, const QString& Tail)
{
    const TAmount part = C.A(C.No), whole = C.A(Whole);
    if (part > ZeroAmount && Exceeds(part, whole))
        C.Msg(TMessageKind::Hint, Lead + C.L(C.No) + QStringLiteral(" przekraczają składki z poz.") + C.L(Whole) + QStringLiteral(" o ")
                     + C.Amt(part - whole) + Tail);
}

const TAmount IkzeLimit2012 = Currency::fromUnits(40308000);

// Applies two caps in turn to the amount typed in 336: first the fixed limit, then the income left
// after 33 and 34. Both share one message variable, so if both caps bite, only the notice about
// income is shown.
void Ikze(const TPit36LCall& C)
{
    TAmount x = C.A(336);
    QString message;
    const QString lead = QStringLiteral("W poz.") + C.L(36);
    if (Present(x)) {
        if (x > IkzeLimit2012) {
            x = IkzeLimit2012;
            message = lead + QStringLiteral(" kwotę wpłat na indywidualne konto zabezpieczenia emerytalnego (IKZE) ")
                      + QStringLiteral("skorygowano do górnego limitu ") + C.Amt(IkzeLimit2012) + QStringLiteral(" zł.");
        }
        const TAmount income = C.Sum({25, 30}), deducted = C.Sum({33, 34});
        if (deducted + x > income) {
            // With income of 3,000, deductions of 1,000 and an x of 2,500, x becomes 2,000. If the
            // deductions already use up the income, Max0 makes it zero instead of negative.
            x = Max0(income - deducted);
            message = deducted.isZero()
                          ? lead + QStringLiteral(" kwotę wpłat na indywidualne konto zabezpieczenia emerytalnego ")
                                + QStringLiteral("skorygowano do wysokości dochodu.")
                          : lead + QStringLiteral(" kwotę wpłat na indywidualne konto zabezpieczenia emerytalnego (IKZE) ")
                                + QStringLiteral("skorygowano do wysokości dochodu pomniejszonego o straty z lat ubiegłych "
                                                 "i o składki na ubezpieczenia społeczne.");
        }
    }
    if (!message.isEmpty())
        C.Msg(TMessageKind::Notice, message);
    if (!C.T(336).isEmpty())
        C.Amount(x);
    else
        C.AmountBlank(x);
}

// ---- the art. 27g relief ----------------------------------------------------------------

struct TCountrySums {
    TAmount Income, Tax;
};

// Adds up income and tax over the PIT/ZG copies whose country is known and not a tax haven. The
// walk ends at the first number without a document, so a gap in the numbering hides the copies
// after it. An empty country name is reported only if position 29 of that copy holds an amount.
TCountrySums CollectPitZGCountries(const TPit36LCall& C)
{
    TCountrySums sums;
    for (int n = 1; n <= 10; ++n) {
        const QString alias = ExpandAliasNumber(C.E->PitZGPattern, n);
        if (!HasDocument(C.E, alias))
            break;
        const QString country = GetPozTextOf(C.E, alias, 6);
        if (IsKnownCountry(country)) {
            if (!IsTaxHaven(country)) {
                sums.Income += C.AOf(alias, 129) - C.AOf(alias, 229);
                sums.Tax += C.AOf(alias, 30);
            }
        } else if (!country.trimmed().isEmpty()) {
            C.Msg(TMessageKind::Hint, QStringLiteral("W załączniku(-ach) PIT/ZG wpisano nierozpoznaną nazwę państwa uzyskania dochodu. "
                                    "Proszę o wybranie nazwy państwa ze spisu państw."));
        } else if (Present(C.AOf(alias, 29))) {
            C.Msg(TMessageKind::Hint, QStringLiteral("W załączniku(-ach) PIT/ZG nie wpisano nazwy państwa uzyskania dochodu."));
        }
    }
    return sums;
}

// The relief is the amount by which the tax in 49 exceeds the tax that would be due had the
// collected foreign income been left out. With 100,000 in 25 and 37, 20,000 of it foreign, and 49
// at 18,000 after a credit of 1,000, the tax on 80,000 is 15,200 and the relief 2,800. Position 49
// must be up to date before this runs.
TAmount CalcArt27gRelief(const TPit36LCall& C)
{
    const TCountrySums s = CollectPitZGCountries(C);
    if (!Present(s.Income))
        return ZeroAmount;
    const TAmount d = C.Sum({25, 30}) - s.Income;
    // Position 37 was reduced by the capped contributions in 34. Adding 34 back and subtracting
    // 334 replaces them with the contributions as typed.
    const TAmount b = Max0(C.A(37) - s.Income + C.A(34) - C.A(334));
    // Since 44 is the sum of 37 and 39, the difference of 44 and 37 brings in position 39. The
    // base is rounded before the tax is taken on it.
    const TAmount c = Currency::fromExtended(RoundCalcValue(C.E, 0, false, Max0(b + C.A(44) - C.A(37)).toExtended(), 1));
    TAmount tax = FlatTax19(c);
    if (Present(s.Tax)) {
        TAmount f;
        // Foreign income outside the collected sum, such as that from tax havens, still earns a
        // credit in proportion to its share of the remaining income d. The test avoids a division
        // by zero; f then stays at its initial value.
        if (!d.isZero())
            f = Currency::fromExtended(tax.toExtended() * (C.A(325) - C.A(524) - s.Income).toExtended() / d.toExtended());
        // The credit for that other income may not exceed the foreign tax left in 348 once the
        // collected tax is taken out.
        if (C.A(348) - s.Tax - f < Pit36LTolerance)
            f = C.A(348) - s.Tax;
        f = Currency::fromExtended(RoundCalcValue(C.E, 2, false, f.toExtended(), 0.01L));
        tax = Max0(tax - f);
    }
    tax += C.A(47);
    return Max0(C.A(49) - tax);
}

// ---- lump-sum taxes and footnote 3) -----------------------------------------------------

TAmount Round0(TAmount Value)
{
    return RoundToDigitsCurr(0, Value.toExtended());
}

// The due (or, for Excess, the excess) of a group: lump-sum tax X1, tax paid abroad X2 and X3.
TAmount GroupResult(const TPit36LCall& C, int X1, int X2, int X3, bool Excess)
{
    if (ConcatPozTexts(C.E, {X1, X2, X3}).isEmpty())
        return ZeroAmount;
    const TAmount a1 = C.A(X1), a2 = C.A(X2), a3 = C.A(X3);
    // Tax X2 counts only up to X1, so its surplus is dropped and X3 alone remains. With 100, 150
    // and 20 the due is -20 and the excess 20; with 100, 30 and 20 the due is 50 and the excess
    // -50. Results keep their sign so that Footnote3 can set one group off against the other.
    if (a1 < a2)
        return Excess ? a3 : -a3;
    return Excess ? a2 + a3 - a1 : a1 - a2 - a3;
}

void Footnote3(const TPit36LCall& C, bool Excess)
{
    TPolaFormulPIT36L_8& E = *C.E;
    // Only the second group is rounded before the sum. Dues of 10.40 in both groups give 10.40 +
    // 10 = 20.40, while the plain formula below rounds 20.80 to 21. Such differences are what the
    // footnote marks.
    const TAmount x = Max0(GroupResult(C, 261, 262, 263, Excess) + Round0(GroupResult(C, 361, 362, 363, Excess)));
    C.Amount(x);
    const TAmount plain = Excess ? Max0(Round0(C.A(62) + C.A(63) - C.A(61))) : Max0(Round0(C.A(61) - (C.A(62) + C.A(63))));
    const int marker = Excess ? 165 : 164;
    bool& flag = Excess ? E.Footnote3At65 : E.Footnote3At64;
    // as the field holds it, after its own rounding
    const TAmount held = C.A(C.No);
    // The note applies only if the held amount differs from the plain formula and the field's own
    // rounding has not lifted it above x by the tolerance or more.
    const bool applies = !(held - x >= Pit36LTolerance || Abs(held - plain) <= Pit36LTolerance);
    if (applies) {
        C.Msg(TMessageKind::Notice, QStringLiteral("Kwota w poz.") + C.L(C.No)
                     + QStringLiteral(" została obliczona z uwzględnieniem przypisu 3) - szczegóły w tekście pomocy "
                                      "dołączonym do pola."));
    }
    // Written in both cases, so the remark from an earlier calculation disappears once the
    // footnote no longer applies.
    SetPozText(C.E, marker, applies ? QStringLiteral("Obliczone wg przypisu 3)") : QString());
    flag = applies;
    if (TFormulField* f = FindFieldNo(C.E, marker)) {
        // The marker field is open and stored only while the footnote applies; otherwise it is
        // locked and left out of storage. Any error code it still carries is reset along the way.
        f->SetNoEdit(!applies);
        f->SetDefinedNoEdit(!applies);
        f->SetNoCalc(false);
        f->SetNotStored(!applies);
        f->SetErrorCode(TFieldError::None);
    }
}

void ForeignLumpSum(const TPit36LCall& C)
{
    if (ConcatPozTexts(C.E, {262, 362}).isEmpty()) {
        C.AmountBlank(ZeroAmount);
        return;
    }
    TAmount a = C.A(262), b = C.A(362);
    // Each tax paid abroad is cut to the lump-sum tax of its own pair, so a surplus in one pair
    // cannot use the room in the other. With 130 against 100 and 40 against 50 the result is 100 +
    // 40 = 140, not 150. The sub-positions keep their typed amounts; only the local copies are
    // cut.
    const auto cut = [&C](TAmount& Value, int Sub, int Limit) {
        if (!Exceeds(Value, C.A(Limit)))
            return;
        Value = C.A(Limit);
        C.Msg(TMessageKind::Notice, QStringLiteral("Przy obliczaniu wartości w poz.") + C.L(62) + QStringLiteral(" skorygowano kwotę z poz.")
                     + C.L(Sub) + QStringLiteral(" do wysokości kwoty z poz.") + C.L(Limit) + QStringLiteral("."));
        C.MoveTo(Sub);
    };
    cut(a, 262, 261);
    cut(b, 362, 361);
    C.Amount(a + b);
}

void Health(const TPit36LCall& C)
{
    CappedFromSub(C, 350, C.A(49),
                  QStringLiteral("W poz.") + C.L(50) + QStringLiteral(" skorygowano kwotę składek na ubezpieczenie zdrowotne do ")
                      + QStringLiteral("wysokości podatku z poz.") + C.L(49) + QStringLiteral("."));
    // Position 50 is read back after the write, so the hint goes by what the field really holds
    // and not by the amount sent to it.
    const TAmount held = C.A(50), tax = C.A(49);
    if (held > ZeroAmount && Exceeds(held, tax))
        C.Msg(TMessageKind::Hint, QStringLiteral("Kwota składek z poz.") + C.L(50) + QStringLiteral(" jest większa od kwoty podatku z poz.")
                     + C.L(49) + QStringLiteral(". Należy zmniejszyć składki do kwoty ") + C.Amt(tax) + QStringLiteral(" zł!"));
}

void Art27gRelief(const TPit36LCall& C)
{
    // What the tax in 49 leaves after the health contributions in 50, so 50 has to be settled
    // before this position.
    const TAmount room = C.A(49) - C.A(50);
    CappedFromSub(C, 252, room,
                  QStringLiteral("W poz.") + C.L(52) + QStringLiteral(" skorygowano kwotę ulgi, o której mowa w art.27g ustawy do wysokości ")
                      + QStringLiteral("podatku z poz.") + C.L(49)
                      + QStringLiteral(" pomniejszonego o kwotę składek na ubezpieczenie zdrowotne."));
    const TAmount held = C.A(52);
    if (held > ZeroAmount && Exceeds(held, room))
        C.Msg(TMessageKind::Hint, QStringLiteral("Kwota ulgi z poz.") + C.L(52) + QStringLiteral(" jest większa od kwoty podatku z poz.")
                     + C.L(49)
                     + QStringLiteral(" pomniejszonego o kwotę składek na ubezpieczenie zdrowotne. Należy zmniejszyć ulgę do "
                                      "kwoty ")
                     + C.Amt(room) + QStringLiteral(" zł!"));
}

// 48: the tax paid abroad, at most the part of the tax that the foreign income bears. The
// limit holds for each state on its own: with PIT/ZG copies (one state each), each copy's tax
// is credited up to the share of its own income.
void ForeignTaxCredit(const TPit36LCall& C)
{
    const TAmount income = C.Sum({25, 30});
    // With tax of 19,000 on an income of 100,000, foreign income of 20,000 bears 3,800. A foreign
    // loss bears nothing, and without income the share is zero, which also avoids the division.
    const auto share = [&](TAmount Foreign) {
        if (!Present(income))
            return ZeroAmount;
        return TAmount(Currency::fromExtended(C.A(46).toExtended() * Max0(Foreign).toExtended() / income.toExtended()));
    };
    const TAmount paid = C.A(348);
    if (!(paid > ZeroAmount)) {
        C.AmountBlank(paid);
        return;
    }
    // Without active PIT/ZG copies the whole foreign income, 325 less 524, and the whole tax paid
    // are treated as a single state.
    const std::vector<TStateCredit> states =
        C.E->PitZGActive ? PitZGStates(C.E, C.E->PitZGPattern, C.E->PitZGCount, 30,
                                       [&](const QString& Alias) { return C.AOf(Alias, 129) - C.AOf(Alias, 229); })
                         : std::vector<TStateCredit>{{C.A(325) - C.A(524), paid}};
    C.Amount(CreditByState(states, share, paid, C.A(46)));
}

} // namespace

// Returns true for each position it knows, even if the rule only reports or leaves the amount
// alone. False tells Pit36LCalc to try the tax rules.
bool Pit36LIncomeRules(const TPit36LCall& C)
{
    switch (C.No) {
    case 323:
        BusinessFromAttachments(C, 32, 52, QStringLiteral("przychodu"), QStringLiteral("Kwotę należy podać w załączniku PIT-Z."),
                                QStringLiteral("Kwotę przychodu z działalności gospodarczej należy wpisać w załączniku PIT/B. "
                                               "Proszę dołączyć i wypełnić załacznik PIT/B."));
        return true;
    case 424:
        BusinessFromAttachments(C, 33, 53, QStringLiteral("kosztów"), QStringLiteral("Kwotę należy w wpisać załączniku PIT-Z."),
                                QStringLiteral("Kwotę kosztów z działalności gospodarczej należy wpisać w załączniku PIT/B. "
                                               "Proszę dołączyć i wypełnić załacznik PIT/B."));
        return true;
    case 325: ForeignFromPitZG(C, 129, QStringLiteral("przychodu")); return true;
    case 524: ForeignFromPitZG(C, 229, QStringLiteral("kosztów")); return true;
    case 23: C.AmountBlank(C.Sum({323, 324, 325, 326})); return true;
    case 24: C.AmountBlank(C.Sum({424, 524})); return true;
    case 25: BusinessResult(C, true); return true;
    case 26: BusinessResult(C, false); return true;
    case 30: C.AmountBlank(Max0(C.A(28) - C.A(29))); return true;
    case 31: C.AmountBlank(Max0(C.A(29) - C.A(28))); return true;
    case 133:
        PastLossCheck(C, 25,
                      QStringLiteral("Ponieważ nie wystąpił dochód z pozarolniczej działalności gospodarczej, nie można "
                                     "odliczać strat z lat ubiegłych."),
                      QStringLiteral("pozarol. dział. gosp."), QStringLiteral("dochodu z pozarolniczej działalności gospodarczej"));
        return true;
    case 333:
        PastLossCheck(C, 30,
                      QStringLiteral("Ponieważ nie wystąpił dochód z działów specjalnych produkcji rolnej, nie można "
                                     "odliczać strat z lat ubiegłych."),
                      QStringLiteral("działy spec. prod. rolnej"), QStringLiteral("dochodu z działów spec. prod. rolnej"));
        return true;
    case 233:
        if (C.T(233).isEmpty() && Present(C.A(33)))
            C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(233) + QStringLiteral(" nie wymieniono źródeł strat z lat ubiegłych."));
        return true;
    case 33:
        C.AmountBlank(C.Sum({133, 333}));
        // During checking only: sources of losses are named in 233 but no amounts were given, so
        // the user is taken to 133, the first place to enter one.
        if (C.Checking() && C.A(33) < Pit36LTolerance && !C.T(233).isEmpty()) {
            C.Msg(TMessageKind::Hint, QStringLiteral("Nie wpisano kwot strat z lat ubiegłych (poz.") + C.L(33)
                         + QStringLiteral("), a wymieniono źródła powstania strat."));
            C.MoveTo(133);
        }
        return true;
    case 34:
        // The room for contributions is the income of both sources less their losses: 1,000 - 200
        // + 500 - 100 allows 1,200.
        CappedFromSub(C, 334, Max0((C.A(25) - C.A(133)) + C.A(30) - C.A(333)),
                      QStringLiteral("W poz.") + C.L(34)
                          + QStringLiteral(" skorygowano kwotę składek na ubezpieczenia społeczne do wysokości ")
                          + QStringLiteral("dochodu pomniejszonego o straty z lat ubiegłych."));
        return true;
    case 35:
        ForeignPartHint(C, 34, QStringLiteral("Zagraniczne składki społeczne z poz."),
                        QStringLiteral(" zł! Należy skorygować kwotę zagranicznych składek społecznych."));
        return true;
    case 36: Ikze(C); return true;
    case 37: {
        TAmount x = C.Sum({25, 30}) - C.Sum({33, 34, 36});
        // The excess is put into the notice before x is reset, since the message needs the
        // negative value. Further deductions than income therefore end in zero income, not in a
        // loss.
        if (x < -Pit36LTolerance) {
            C.Msg(TMessageKind::Notice, QStringLiteral("Skorygowane: Suma odliczeń w części E przekracza dochód o ") + C.Amt(-x) + QStringLiteral(" zł."));
            x = ZeroAmount;
        }
        C.Amount(x);
        return true;
    }
    case 38: C.AmountBlank(C.Sum({438, 538})); return true;
    default: return false;
    }
}

bool Pit36LTaxRules(const TPit36LCall& C)
{
    const int n = C.No;
    switch (n) {
    case 44: C.AmountBlank(C.Sum({37, 39})); return true;
    case 45: C.AmountBlank(C.A(44)); return true;
    case 46: C.AmountBlank(FlatTax19(C.A(45))); return true;
    case 348:
        ForeignFromPitZG(C, 30, QStringLiteral("podatku"));
        if (Present(C.A(348)) && C.A(325).isZero())
            C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(325) + QStringLiteral(" nie wpisano kwoty przychodu uzyskanego za granicą ")
                         + QStringLiteral("pomimo podania kwoty podatku."));
        return true;
    case 48: ForeignTaxCredit(C); return true;
    case 49: C.Amount(Max0(C.A(46) + C.A(47) - C.A(48))); return true;
    case 50: Health(C); return true;
    case 51:
        ForeignPartHint(C, 50, QStringLiteral("Zagraniczne składki na ubezpieczenie zdrowotne z poz."),
                        QStringLiteral(" zł! Należy skorygować kwotę zagranicznych składek na ubezpieczenie zdrowotne."));
        return true;
    case 252:
        // Calculates the relief only when 352 reads 2; with other texts 252 keeps what was typed.
        // Either way 52 then takes 252 and caps it.
        if (C.T(352) == QLatin1String("2")) {
            if (C.E->PitZGActive)
                SetPozAmount(C.E, 252, CalcArt27gRelief(C));
            else
                C.Msg(TMessageKind::Error, QStringLiteral("Wybrano automatyczne obliczanie ulgi, o której mowa w art.27g ustawy, podatnika lecz "
                                        "nie dołączono załącznika(-ów) PIT/ZG - program nie obliczy ulgi z automatu."));
        }
        return true;
    case 52: Art27gRelief(C); return true;
    case 53: C.Amount(Max0(C.A(49) - C.Sum({50, 52}))); return true;
    case 54: C.Amount(C.Sum({53})); return true;
    case 55: C.AmountBlank(C.Sum({27, 32})); return true;
    // 56 and 57 are mirror images, so at most one is above zero. With 1,000 in 54 and 1,200 in 55,
    // 56 gets 0 and 57 gets 200. Positions 66 and 67 work the same way and must keep the same two
    // lists of terms.
    case 56: C.Amount(Max0(C.A(54) - C.A(55))); return true;
    case 57: C.Amount(Max0(C.A(55) - C.A(54))); return true;
    case 60: C.AmountBlank(C.Sum({260, 360})); return true;
    case 61: C.AmountBlank(C.Sum({261, 361})); return true;
    case 62: ForeignLumpSum(C); return true;
    case 63: C.AmountBlank(C.Sum({263, 363})); return true;
    case 64: Footnote3(C, false); return true;
    case 65: Footnote3(C, true); return true;
    case 66: C.Amount(Max0(C.Sum({54, 59, 60, 64}) - C.Sum({58, 65}))); return true;
    case 67: C.Amount(Max0(C.Sum({58, 65}) - C.Sum({54, 59, 60, 64}))); return true;
    case 0: case 105: case 106: case 107: case 108: case 410: case 705:
        CalcOppField(C.E, n, C.Trigger, 107, 108, 410, 54, 106, 105, 705);
        return true;
    case 109: case 404: case 405: case 406: case 407:
        OppContactText(C.E, n, C.Trigger, 404, 109);
        return true;
    case 115:
        if (!C.T(115).isEmpty())
            C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(115) + QStringLiteral(" podatnik powinien złożyć własnoręczny podpis."));
        return true;
    case 116: StopCalculation(C.E); return true;
    default: return false;
    }
}

void Pit36LCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    // A null pointer or a form of another type fails the cast, and the call ends without touching
    // anything.
    auto* engine = dynamic_cast<TPolaFormulPIT36L_8*>(PolaFormul);
    if (!engine)
        return;
    const TPit36LCall C{{engine, NrPola, TriggerNo}};
    // Fetched once, at position 0, and kept on the form for the positions that follow. The mask
    // keeps the lowest three bits.
    if (NrPola == 0)
        engine->CalcReasons = GetCalcReasons(engine) & 7;
    Pit36LHeaderRules(C);
    engine->UseValueText = true;
    Pit36LOwnHeaderRules(C);
    // Tax rules are tried only for positions the income rules did not claim, so a number added to
    // both switches would never reach the second. The closing checks run for every position,
    // claimed or not.
    if (!Pit36LIncomeRules(C))
        Pit36LTaxRules(C);
    Pit36LClosingChecks(C);
}
