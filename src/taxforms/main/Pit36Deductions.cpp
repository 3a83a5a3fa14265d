#include "taxforms/main/Pit36Rules.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/TaxYearRules.h"

#include <algorithm>

// Deductions from income, the amounts to be added back and the tax base. Taxpayer and spouse
// positions come in pairs; Y is 0 for the taxpayer's position and 1 for the spouse's.

namespace {

bool IsZeroAmount(TAmount Value)
{
    return !IsPositive(Value) && !IsPositive(-Value);
}

bool IsNegative(TAmount Value)
{
    return IsPositive(-Value);
}

bool Joint(const TPit36Call& C)
{
    return C.Box(6, {2, 3});
}

QString Whose(int Y)
{
    return Y ? QStringLiteral("małżonka") : QStringLiteral("podatnika");
}

// The income total of a column's section, D.1 (D.2); its PIT/M income is 129 (130).
int IncomeNo(int Y)
{
    return Y ? 127 : 84;
}

// ---- losses and social contributions --------------------------------------------------------

void LossesOverIncome(const TPit36Call& C, int Y)
{
    const TAmount losses = C.A(133 + Y) + C.A(135 + Y);
    const TAmount income = C.A(IncomeNo(Y)) + C.A(129 + Y);
    if (!Exceeds(losses, income))
        return;
    if (!IsPositive(income))
        C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(133 + Y) + QStringLiteral(" i ") + C.L(135 + Y)
                     + QStringLiteral(" wpisano odliczenia, chociaż w poz.") + C.L(IncomeNo(Y))
                     + (Y ? QStringLiteral(" i ") : QStringLiteral(" i/lub ")) + C.L(129 + Y)
                     + QStringLiteral(" nie wystąpił dochód."));
    else
        C.Msg(TMessageKind::Hint, QStringLiteral("Suma odliczeń z poz.") + C.L(133 + Y) + QStringLiteral(" i ") + C.L(135 + Y)
                     + QStringLiteral(" przekracza dochód ") + Whose(Y) + QStringLiteral(" wykazany w poz.")
                     + C.L(IncomeNo(Y)) + QStringLiteral(" i ") + C.L(129 + Y) + QStringLiteral(" o ")
                     + C.Amt(losses - income) + QStringLiteral(" zł. Należy zmniejszyć kwotę odliczenia."));
}

// The text of 335 names the sources of the losses of 135 and 136.
void LossSourcesWithoutLosses(const TPit36Call& C)
{
    if (!C.Checking() || !C.HasText(335))
        return;
    if (Joint(C)) {
        if (C.A(135) + C.A(136) >= AmountTolerance)
            return;
        C.Msg(TMessageKind::Error, QStringLiteral("Nie wpisano kwot w poz.") + C.L(135) + QStringLiteral(" i/lub ") + C.L(136)
                     + QStringLiteral(" lub niepotrzebnie wpisano tekst w poz.") + C.L(335) + QStringLiteral("."));
    } else {
        if (C.A(135) >= AmountTolerance)
            return;
        C.Msg(TMessageKind::Error, QStringLiteral("Nie wpisano kwoty w poz.") + C.L(135) + QStringLiteral(" lub niepotrzebnie wpisano tekst w poz.")
                     + C.L(335) + QStringLiteral("."));
    }
    C.MoveTo(135);
}

void LossSources(const TPit36Call& C)
{
    if (!C.HasText(335) && IsPositive(C.A(135) + C.A(136)))
        C.Msg(TMessageKind::Error, QStringLiteral("Brak wymienionych źródeł strat dla poz.") + C.L(135) + QStringLiteral(" i ") + C.L(136)
                     + QStringLiteral("."));
}

// 137 (138): the contributions typed in 337 (338), at most the income left after the losses.
void SocialContributions(const TPit36Call& C, int Y)
{
    TAmount value = C.A(337 + Y);
    const TAmount left = C.A(IncomeNo(Y)) + C.A(129 + Y) - C.A(133 + Y) - C.A(135 + Y);
    bool corrected = false;
    if (IsPositive(left) && Exceeds(value, left)) {
        value = left;
        corrected = true;
    } else if (left < AmountTolerance && !IsZeroAmount(value)) {
        value = ZeroAmount;
        corrected = true;
    }
    if (corrected)
        C.Msg(TMessageKind::Notice, QStringLiteral("W poz.") + C.L(137 + Y) + QStringLiteral(" skorygowano kwotę ubezpieczenia społecznego ")
                     + Whose(Y) + QStringLiteral(" do wysokości dochodu pomniejszonego o odliczenia."));
    if (C.HasText(337 + Y))
        C.Amount(value);
    else
        C.Text(QString());
}

void ForeignContributions(const TPit36Call& C, int Y)
{
    const TAmount foreign = C.A(139 + Y);
    if (foreign <= ZeroAmount || !Exceeds(foreign, C.A(137 + Y)))
        return;
    // the spouse's text differs from the taxpayer's only at its end
    C.Msg(TMessageKind::Hint, QStringLiteral("Zagraniczne składki społeczne podatnika z poz.") + C.L(139 + Y)
                 + QStringLiteral(" przekraczają składki z poz.") + C.L(137 + Y) + QStringLiteral(" o ")
                 + C.Amt(foreign - C.A(137 + Y)) + QStringLiteral(" zł! Należy skorygować kwotę zagranicznych składek społecznych ")
                 + Whose(Y) + QStringLiteral("."));
}

// 141 (142): the income after losses and contributions, never below 0.
void IncomeAfterContributions(const TPit36Call& C, int Y)
{
    TAmount value = C.A(IncomeNo(Y)) + C.A(129 + Y) - (C.A(133 + Y) + C.A(135 + Y) + C.A(137 + Y));
    if (value < -AmountTolerance) {
        C.Msg(TMessageKind::Notice, QStringLiteral("W poz.") + C.L(141 + Y) + QStringLiteral(" skorygowano sumę odliczeń z poz.") + C.L(133 + Y)
                     + QStringLiteral(", ") + C.L(135 + Y) + QStringLiteral(" i ") + C.L(137 + Y)
                     + QStringLiteral(" do wysokości sumy dochodów z poz.") + C.L(IncomeNo(Y)) + QStringLiteral(" i ")
                     + C.L(129 + Y) + QStringLiteral("."));
        value = ZeroAmount;
    }
    if (Y && C.Box(6, {1, 4}))
        C.AmountBlank(value);
    else
        C.Amount(value);
}

// ---- PIT/O and PIT/D ------------------------------------------------------------------------

// 143 (144): deductions from income taken from PIT/O, at most the income of 141 (142).
void PitOIncomeDeduction(const TPit36Call& C, int Y)
{
    const TPolaFormulPIT36_18* E = C.E;
    const int limitNo = 141 + Y;
    if (E->PitOActive && (!Y || Joint(C))) {
        const TAmount taken = C.AOf(ExpandAliasNumber(E->PitOPattern, 1), 28 + Y);
        if (!IsPositive(taken)) {
            AnnouncePitOTransfer(C, QStringLiteral("dochodu"), taken);
            // an attachment's negative deduction would add to the income
            C.AmountBlank(Max0(taken));
            return;
        }
        TAmount value = taken;
        if (Exceeds(taken, C.A(limitNo))) {
            C.Msg(TMessageKind::Notice, QStringLiteral("Przeniesiono odliczenia ") + Whose(Y) + QStringLiteral(" z poz.")
                         + QString::number(28 + Y) + QStringLiteral(" zał. PIT/O w wysokości dochodu z poz.") + C.L(limitNo)
                         + QStringLiteral("."));
            value = C.A(limitNo);
            if (C.Checking()) {
                if (!Y && C.A(82) < AmountTolerance)
                    C.Msg(TMessageKind::Hint, QStringLiteral("Nie wpisano dochodów podatnika, a w PIT/O wpisano odliczenia od dochodów."));
                if (Y && IsZeroAmount(C.A(125)))
                    C.Msg(TMessageKind::Error, QStringLiteral("Nie wpisano dochodów małżonka, a w PIT/O wpisano odliczenia od dochodów."));
            }
        }
        C.Amount(value);
        return;
    }
    if (E->HasPitO) {
        C.AmountBlank(ZeroAmount);
        return;
    }
    if (Y && !Joint(C))
        return;
    // without PIT/O the typed amount stays
    const TAmount typed = C.A(C.No);
    if (!IsPositive(typed))
        return;
    C.Msg(TMessageKind::Hint, QStringLiteral("Kwotę odliczeń od dochodu wpisuje się na załączniku PIT/O. Proszę dołączyć i wypełnić PIT/O."));
    const TAmount limit = C.A(limitNo);
    if (Exceeds(typed, limit))
        C.Msg(TMessageKind::Hint, QStringLiteral("Kwota odliczeń ") + Whose(Y) + QStringLiteral(" z poz.") + C.L(C.No)
                     + QStringLiteral(" jest większa od kwoty dochodu z poz.") + C.L(limitNo) + QStringLiteral(" o ")
                     + C.Amt(typed - limit) + QStringLiteral(" zł! Należy skorygować kwotę odliczeń ") + Whose(Y)
                     + QStringLiteral(" do kwoty ") + C.Amt(Max0(limit)) + QStringLiteral(" zł."));
}

// The PIT/D position for this return: Joint is the joint column (32 interest, 42 housing),
// then the taxpayer's own and the spouse's own. A taxpayer taxed alone whose own columns say
// nothing takes the joint one.
TAmount PitDAmount(const TPit36Call& C, int JointNo, bool HousingRule)
{
    const TPolaFormulPIT36_18* E = C.E;
    const QString& alias = E->PitDAlias;
    const int ownNo = JointNo + 3, spouseNo = JointNo + 4;
    if (E->SpouseRole)
        return C.AOf(alias, Joint(C) ? JointNo : spouseNo);
    if (!C.Box(6, {1}))
        return C.AOf(alias, JointNo);
    const TAmount own = C.AOf(alias, ownNo);
    const TAmount spouse = C.AOf(alias, spouseNo);
    const bool spouseEmpty = HousingRule ? spouse.isZero() : spouse < AmountTolerance;
    return IsZeroAmount(own) && spouseEmpty ? C.AOf(alias, JointNo) : own;
}

// What is left of the income for the interest: 141 and 142 less the PIT/O deductions.
TAmount InterestLimit(const TPit36Call& C)
{
    return C.A(141) + C.A(142) - C.A(143) - C.A(144);
}

void TypedPitDAmount(const TPit36Call& C)
{
    if (!IsPositive(C.A(C.No)))
        return;
    if (!C.Box(318, {1, 2}))
        C.Msg(TMessageKind::Hint, QStringLiteral("Kwotę ulgi wpisuje się na załączniku PIT/D. Proszę dołączyć i wypełnić PIT/D o ile nie zrobił "
                                "tego podatnik lub małżonek w osobnym zeznaniu. W takim przypadku należy zaznaczyć kwadrat "
                                "w poz.")
                     + C.L(318) + QStringLiteral("."));
    if (C.No != 145)
        return;
    const TAmount limit = InterestLimit(C);
    if (Exceeds(C.A(145), limit))
        C.Msg(TMessageKind::Hint, QStringLiteral("Odliczenie w poz.") + C.L(145) + QStringLiteral(" przekracza sumę kwot z poz.") + C.L(141)
                     + QStringLiteral(" i ") + C.L(142) + QStringLiteral(" pomniejszoną o sumę kwot z poz.") + C.L(143)
                     + QStringLiteral(" i ") + C.L(144) + QStringLiteral(". Należy skorygować wielkość odliczenia do kwoty ")
                     + C.Amt(Max0(limit)) + QStringLiteral(" zł."));
}

// 145: the interest on a housing loan from PIT/D, at most the income left after PIT/O.
void PitDInterest(const TPit36Call& C)
{
    const TPolaFormulPIT36_18* E = C.E;
    if (E->PitDActive) {
        const TAmount taken = PitDAmount(C, 32, false);
        // read before the announcement, which keeps the write from being checked
        const TAmount limit = InterestLimit(C);
        AnnouncePitDTransfer(C, QStringLiteral("odsetek"), QStringLiteral("dochodu"), taken);
        TAmount value = taken;
        if (Exceeds(taken, limit)) {
            value = limit;
            C.Msg(TMessageKind::Notice, QStringLiteral("Do poz.") + C.L(145)
                         + QStringLiteral(" przeniesiono z zał. PIT/D kwotę odliczeń w wysokości sumy kwot z poz.") + C.L(141)
                         + QStringLiteral(" i ") + C.L(142) + QStringLiteral(" pomniejszonej o sumę kwot z poz.") + C.L(143)
                         + QStringLiteral(" i ") + C.L(144) + QStringLiteral("."));
        }
        value = Max0(value);
        if (!IsPositive(taken) && ConcatPozTextsOf(C.E, E->PitDAlias, {32, 35, 36}).isEmpty())
            C.AmountBlank(value);
        else
            C.Amount(value);
        return;
    }
    if (E->HasPitD) {
        C.AmountBlank(ZeroAmount);
        return;
    }
    TypedPitDAmount(C);
}

// 148: the other housing deductions from PIT/D.
void PitDHousing(const TPit36Call& C)
{
    const TPolaFormulPIT36_18* E = C.E;
    if (E->PitDActive) {
        const TAmount taken = PitDAmount(C, 42, true);
        AnnouncePitDTransfer(C, QStringLiteral("odliczeń"), QString(), taken);
        // an attachment's negative deduction would add to the income
        if (!ConcatPozTextsOf(C.E, E->PitDAlias, {42, 45, 46}).isEmpty())
            C.Amount(Max0(taken));
        return;
    }
    if (E->HasPitD) {
        C.AmountBlank(ZeroAmount);
        return;
    }
    TypedPitDAmount(C);
}

// ---- further deductions and exempt income ---------------------------------------------------

// The end of the hints on the income left for a reduction: in a joint return they speak of
// one person's part.
QString PartEnd(const TPit36Call& C, int Y)
{
    if (!Joint(C))
        return QStringLiteral(".");
    return Y ? QStringLiteral(" (w części przypadającej na małżonka).")
             : QStringLiteral(" (w części przypadającej na podatnika).");
}

void SplitNotice(const TPit36Call& C, const QString& What, int TotalNo, int FirstNo)
{
    C.Msg(TMessageKind::Notice, QStringLiteral("Podział ") + What + QStringLiteral(" z poz.") + C.L(TotalNo)
                 + QStringLiteral(" na podatnika i małżonka można skorygować w poz.") + C.L(FirstNo) + QStringLiteral(" lub ")
                 + C.L(FirstNo + 1) + QStringLiteral("."));
    C.MoveTo(FirstNo);
}

// 146 (147): the additional reduction, at most the income left after PIT/O and the interest.
void Reduction(const TPit36Call& C, int Y)
{
    const TAmount value = C.A(C.No);
    // the interest of a return taxed alone is the taxpayer's, as the hint says
    const TAmount interest = Joint(C) ? C.A(345 + Y) : C.A(145);
    const TAmount limit = Max0(C.A(141 + Y) - (C.A(143 + Y) + interest));
    if (!Exceeds(value, limit))
        return;
    C.Msg(TMessageKind::Hint, QStringLiteral("Kwota obniżki z poz.") + C.L(C.No) + QStringLiteral(" jest większa od kwoty dochodu z poz.")
                 + C.L(141 + Y) + QStringLiteral(" po odliczeniu sumy kwot z poz.") + C.L(143 + Y) + QStringLiteral(" i ")
                 + C.L(145) + PartEnd(C, Y) + QStringLiteral(" Należy pomniejszyć obniżkę do kwoty ") + C.Amt(limit)
                 + QStringLiteral(" zł!"));
    if (IsPositive(C.A(145)) && Joint(C))
        SplitNotice(C, QStringLiteral("wydatków"), 145, 345);
}

// 149: the housing expenses of 148 that the income left can take; 150 the rest.
void HousingExpenses(const TPit36Call& C)
{
    const TAmount value = C.A(148);
    const TAmount limit = Max0(C.A(141) + C.A(142) - C.Sum({143, 144, 145, 146, 147}));
    if (value < AmountTolerance)
        C.E->BlankZeroAmount = true;
    C.Amount(Exceeds(value, limit) ? limit : value);
}

void HousingExpensesLeft(const TPit36Call& C)
{
    const TAmount expenses = C.A(148);
    const TAmount left = expenses - C.A(149);
    // set after the reads, which may calculate a position and clear it
    if (expenses < AmountTolerance)
        C.E->BlankZeroAmount = true;
    C.Amount(left);
}

// 151 (152): exempt income.
void ExemptIncome(const TPit36Call& C, int Y)
{
    const TAmount value = C.A(C.No);
    if (!IsPositive(value))
        return;
    if (IsPositive(C.A(133 + Y)))
        C.Msg(TMessageKind::Hint, QStringLiteral("Jednocześnie wpisano kwoty w poz.") + C.L(C.No) + QStringLiteral(" oraz ") + C.L(133 + Y)
                     + QStringLiteral(". Nie można jednocześnie korzystać z odliczenia dwóch różnych dochodów zwolnionych od "
                                      "podatku."));
    if (IsPositive(C.A(146 + Y)))
        C.Msg(TMessageKind::Hint, QStringLiteral("Jednocześnie wpisano kwoty w poz.") + C.L(C.No) + QStringLiteral(" oraz ") + C.L(146 + Y)
                     + QStringLiteral(". Nie można jednocześnie korzystać z odliczenia dochodu zwolnionego i dodatkowej "
                                      "obniżki."));
    const TAmount limit = C.A(141 + Y) - (C.A(143 + Y) + C.A(345 + Y) + C.A(349 + Y));
    if (!Exceeds(value, limit))
        return;
    C.Msg(TMessageKind::Hint, QStringLiteral("Kwota dochodu zwolnionego od podatku z poz.") + C.L(C.No)
                 + QStringLiteral(" jest większa od kwoty dochodu z poz.") + C.L(141 + Y)
                 + QStringLiteral(" po odliczeniu sumy kwot z poz.") + C.L(143 + Y) + QStringLiteral(", ") + C.L(145)
                 + QStringLiteral(" i ") + C.L(149) + PartEnd(C, Y)
                 + QStringLiteral(" Należy pomniejszyć kwotę dochodu zwolnionego do kwoty ") + C.Amt(limit)
                 + QStringLiteral(" zł!"));
    if (IsPositive(C.A(149)) && Joint(C)) {
        SplitNotice(C, QStringLiteral("odsetek"), 145, 345);
        SplitNotice(C, QStringLiteral("wydatków"), 149, 349);
    }
}

// ---- the split of 145 and 149 between taxpayer and spouse ---------------------------------

// The taxpayer's part of Total in proportion to the two incomes A and B left for it; the
// spouse's income takes what it can, the taxpayer's the rest.
TAmount TaxpayerShare(TAmount Total, TAmount A, TAmount B)
{
    const TAmount both = A + B;
    const long double share = IsZeroAmount(both) ? 1.0L : A.toExtended() / both.toExtended();
    // limited before the conversion: a tiny sum of incomes gives a huge share. A part far below
    // what the spouse's income leaves is raised to that anyway, so it is cut off short of it.
    const long double part = std::min(Total.toExtended() * share, A.toExtended());
    TAmount value = Currency::fromExtended(std::max(part, (Total - B).toExtended() - 1));
    if (Exceeds(Total - value - B, ZeroAmount))
        value = Total - B;
    return Max0(value);
}

void WriteShare(const TPit36Call& C, int N, TAmount Value)
{
    if (IsPositive(Value))
        SetPozAmount(C.E, N, Value);
    else
        SetPozText(C.E, N, QString());
}

// A joint return's shares are a proposal the user may change, not a result to check. Set
// after the reads: a position calculated on being read clears the engine's flag.
void ShareNotChecked(const TPit36Call& C)
{
    if (Joint(C))
        SkipVerify(C.E, true);
}

void InterestSplit(const TPit36Call& C)
{
    // the user's own share stays
    if (C.No == C.Trigger)
        return;
    const TAmount total = C.A(145);
    TAmount value = total;
    if (C.Trigger == 346)
        value = total - C.A(346);
    else if (Joint(C) && IsPositive(total))
        value = TaxpayerShare(total, C.A(141) - C.A(143), C.A(142) - C.A(144));
    ShareNotChecked(C);
    WriteShare(C, 345, value);
}

void InterestSpouseShare(const TPit36Call& C)
{
    // typed, it leaves the taxpayer the rest
    const int target = C.Trigger == 346 ? 345 : 346;
    const TAmount value = C.A(145) - C.A(target == 345 ? 346 : 345);
    ShareNotChecked(C);
    WriteShare(C, target, value);
}

void HousingSplit(const TPit36Call& C)
{
    if (C.No == C.Trigger)
        return;
    const TAmount total = C.A(149);
    TAmount value = total;
    if (C.Trigger == 350)
        value = total - C.A(350);
    else if (Joint(C) && IsPositive(total))
        value = TaxpayerShare(total, C.A(141) - (C.A(143) + C.A(146)), C.A(142) - (C.A(144) + C.A(147)));
    ShareNotChecked(C);
    C.AmountBlank(value);
}

void HousingSpouseShare(const TPit36Call& C)
{
    if (C.Trigger == 350) {
        const TAmount rest = C.A(149) - C.A(350);
        ShareNotChecked(C);
        SetPozAmount(C.E, 349, rest);
        return;
    }
    const TAmount value = C.A(149) - C.A(349);
    ShareNotChecked(C);
    C.AmountBlank(value);
}

// ---- deductions to be added back (part G) ---------------------------------------------------

// The positions one person's part G reads.
struct TPartG {
    int Business;       // 453: business deductions lost
    int Agricultural;   // 753
    int Zone;           // 853: special economic zone exemption lost
    int Income, Loss;   // 53, 54: they write the domestic parts below
    int DomesticIncome, DomesticLoss;  // 1053, 1054
    int Exempt;         // 56
    int AgriIncome, AgriLoss;  // 59, 60
    int Marker;         // 1153: the user computes part G himself
};

const TPartG TaxpayerPartG{453, 753, 853, 53, 54, 1053, 1054, 56, 59, 60, 1153};
const TPartG SpousePartG{454, 754, 854, 96, 97, 1096, 1097, 99, 102, 103, 1154};

// 153 (154): the sum of the parts a-c.
void LostDeductions(const TPit36Call& C, int Y)
{
    const TPartG& g = Y ? SpousePartG : TaxpayerPartG;
    const TAmount value = C.Sum({g.Business, g.Agricultural, g.Zone});
    if (value > ZeroAmount || C.Trigger == g.Business || C.Trigger == g.Agricultural || C.Trigger == g.Zone)
        C.AmountBlank(value);
    if (!IsPositive(value))
        return;
    for (int other : {151 + Y, Y ? 395 : 452}) {
        if (!IsPositive(C.A(other)))
            continue;
        C.Msg(TMessageKind::Hint, QStringLiteral("Nie można jednocześnie wpisać kwot w poz.") + C.L(C.No) + QStringLiteral(" oraz ")
                     + C.L(other) + QStringLiteral("."));
        C.MoveTo(g.Business);
    }
}

// The lost business deductions (a and c) and the lost agricultural ones (b).
TAmount BusinessLost(const TPit36Call& C, const TPartG& G)
{
    return C.A(G.Business) + C.A(G.Zone);
}

// The part P of a lost deduction that the loss L cannot take: it adds to the income.
TAmount OverLoss(TAmount L, TAmount P)
{
    return L - P < -AmountTolerance ? P - L : ZeroAmount;
}

// 155 (156): what is added to the income.
void AddedToIncome(const TPit36Call& C, const TPartG& G)
{
    // their rules write the domestic income and loss
    C.A(G.Income);
    C.A(G.Loss);
    TAmount added;
    if (!IsNegative(C.A(G.DomesticIncome) + C.A(G.Exempt)) && IsZeroAmount(C.A(G.DomesticLoss)))
        added += BusinessLost(C, G);
    if (!IsNegative(C.A(G.AgriIncome)) && C.A(G.AgriLoss) < AmountTolerance)
        added += C.A(G.Agricultural);
    const TAmount loss = C.A(G.DomesticLoss);
    added += OverLoss(loss, IsPositive(loss) ? BusinessLost(C, G) : ZeroAmount);
    const TAmount agriLoss = C.A(G.AgriLoss);
    added += OverLoss(agriLoss, agriLoss > ZeroAmount ? C.A(G.Agricultural) : ZeroAmount);
    C.AmountBlank(added);
}

// 157, 159 (158, 160): what the loss is reduced by, at most the loss.
void LossReduction(const TPit36Call& C, TAmount Loss, TAmount Lost)
{
    TAmount value = IsPositive(Loss) ? Lost : ZeroAmount;
    if (Exceeds(value, Loss))
        value = Loss;
    C.AmountBlank(value);
}

// 161, 163 (162, 164): the loss left after the reduction.
void LossLeft(const TPit36Call& C, TAmount Lost, TAmount Loss, TAmount Reduced)
{
    if (IsZeroAmount(Lost) || Reduced > Loss)
        C.AmountBlank(ZeroAmount);
    else
        C.AmountBlank(Loss - Reduced);
}

void PartG(const TPit36Call& C)
{
    const int Y = (C.No - 155) % 2;
    const TPartG& g = Y ? SpousePartG : TaxpayerPartG;
    if (C.HasText(g.Marker))
        return;
    switch (C.No - Y) {
    case 155:
        AddedToIncome(C, g);
        break;
    case 157:
        C.A(g.Loss);
        LossReduction(C, C.A(g.DomesticLoss), BusinessLost(C, g));
        break;
    case 159:
        LossReduction(C, C.A(g.AgriLoss), C.A(g.Agricultural));
        break;
    case 161:
        C.A(g.Loss);
        LossLeft(C, BusinessLost(C, g), C.A(g.DomesticLoss), C.A(157 + Y));
        break;
    case 163:
        LossLeft(C, C.A(g.Agricultural), C.A(g.AgriLoss), C.A(159 + Y));
        break;
    default:
        break;
    }
}

// ---- income after deductions and the tax base ---------------------------------------------

void IncomeAfterDeductions(const TPit36Call& C)
{
    TAmount value = C.A(141) + C.A(142) - C.Sum({143, 144, 145, 146, 147, 149, 151, 152});
    if (IsNegative(value)) {
        C.Msg(TMessageKind::Notice, QStringLiteral("W sumowaniu poz.") + C.L(165)
                     + QStringLiteral(" skorygowano kwotę odliczeń do wysokości dochodu z poz.") + C.L(141)
                     + QStringLiteral(" i ") + C.L(142) + QStringLiteral("."));
        value = ZeroAmount;
    }
    C.Amount(value + C.A(155) + C.A(156));
}

void TaxBase(const TPit36Call& C)
{
    TAmount value = C.A(165);
    if (C.Box(6, {2, 3, 4})) {
        value = Currency::fromExtended(value.toExtended() / 2);
    } else if (IsPositive(value) && !C.Box(6, {1, 2, 3, 4})) {
        C.Msg(TMessageKind::Hint, QStringLiteral("Ponieważ w poz.") + C.L(6) + QStringLiteral(" nie zaznaczono żadnego kwadratu ")
                     + QStringLiteral("nie ma pewności, że podstawa opodatkowania w poz.") + C.L(168)
                     + QStringLiteral(" jest poprawnie obliczona!"));
    }
    C.Amount(value);
}

} // namespace

void Pit36DeductionRows(const TPit36Call& C)
{
    switch (C.No) {
    case 135: LossesOverIncome(C, 0); break;
    case 136:
        LossesOverIncome(C, 1);
        LossSourcesWithoutLosses(C);
        break;
    case 335: LossSources(C); break;
    case 137: case 138: SocialContributions(C, C.No - 137); break;
    case 139: case 140: ForeignContributions(C, C.No - 139); break;
    case 141: case 142: IncomeAfterContributions(C, C.No - 141); break;
    case 143: case 144: PitOIncomeDeduction(C, C.No - 143); break;
    case 145: PitDInterest(C); break;
    case 146: case 147: Reduction(C, C.No - 146); break;
    case 148: PitDHousing(C); break;
    case 149: HousingExpenses(C); break;
    case 150: HousingExpensesLeft(C); break;
    case 151: case 152: ExemptIncome(C, C.No - 151); break;
    case 345: InterestSplit(C); break;
    case 346: InterestSpouseShare(C); break;
    case 349: HousingSplit(C); break;
    case 350: HousingSpouseShare(C); break;
    default: break;
    }
}

void Pit36TaxBaseValues(const TPit36Call& C)
{
    switch (C.No) {
    case 153: case 154: LostDeductions(C, C.No - 153); break;
    case 155: case 156: case 157: case 158: case 159: case 160: case 161: case 162: case 163: case 164:
        PartG(C);
        break;
    case 165: IncomeAfterDeductions(C); break;
    case 168: TaxBase(C); break;
    default: break;
    }
}
