/*
 * Calculates and checks one copy of PIT/B, and on the first copy adds up all copies of the person.
 * RefreshPitBContext works out from the alias and the returns in the set which copy this is, whose
 * it is and which return it belongs to; the aliases, links and rules depend on that. A pass starts
 * with number 0, where PassStart notes whether the user typed a partnership share. PitBCalc then
 * takes each position through the identifier checks, the completeness checks when they are
 * reported, and FieldRule. Row results feed the totals in 52 and 53, and these feed 54 and 55.
 */
#include "taxforms/other/PITB_11.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxAmount.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"
#include "taxforms/other/IncomeAttachments.h"

#include <cmath>
#include <memory>

namespace {

using E_t = TPolaFormulPITb_11;

// The amounts that count as the person's own: two businesses, then the shares in three
// partnerships. The whole partnership's revenue and costs (24 and 26 in the first) are left out,
// as adding them would count other partners' money. Both lists must keep the same row order.
const int RevenueFields[5] = {10, 16, 25, 36, 47};
const int CostFields[5] = {11, 17, 27, 38, 49};

TAmount A(E_t* E, int N)
{
    return GetPozAmount(E, N);
}

QString T(E_t* E, int N)
{
    return GetPozText(E, N);
}

QString L(E_t* E, int N)
{
    return GetPozLabel(E, N);
}

// Pads to two places, so that 3 gives "03" in the link names.
QString TwoDigits(int N)
{
    return QString::number(N).rightJustified(2, QLatin1Char('0'));
}

TFieldNos Nos(const int (&Fields)[5])
{
    return TFieldNos(std::begin(Fields), std::end(Fields));
}

// ---- identifiers and completeness -------------------------------------------------------

void IdentifierChecks(E_t* E, int N)
{
    // The person's identifier is checked on the first copy only, so that a set of several copies
    // does not repeat the message.
    if (N == 1 && E->FirstCopy && !T(E, 1).isEmpty())
        // named after the person of the alias, also for the spouse's copy on the joint return
        CheckTaxIdKind(E, 1, 0, E->LinkTaxpayer ? QStringLiteral("podatnika") : QStringLiteral("małżonka"), false, 2);
    const QString text = T(E, N);
    if (text.isEmpty())
        return;
    // 21, 32 and 43 are the partnerships' NIP, the next position in each row their REGON; 8 and 14
    // are the REGON of the own businesses. Empty ones have already returned above.
    if ((N == 21 || N == 32 || N == 43) && !IsValidNIP(text))
        E->AddMessage(TMessageKind::Error, QStringLiteral("Identyfikator podatkowy NIP spółki w poz.") + L(E, N) + QStringLiteral(" jest błędny."));
    else if ((N == 22 || N == 33 || N == 44) && !IsValidREGON(text))
        E->AddMessage(TMessageKind::Error, QStringLiteral("REGON spółki w poz.") + L(E, N) + QStringLiteral(" jest błędny."));
    else if ((N == 8 || N == 14) && !IsValidREGON(text))
        E->AddMessage(TMessageKind::Error, QStringLiteral("REGON w poz.") + L(E, N) + QStringLiteral(" jest błędny."));
}

// Tail is UTF-8 text with its own leading space, placed right after the position's label.
void Missing(E_t* E, int N, const char* Tail)
{
    E->AddMessage(TMessageKind::Error, QStringLiteral("W poz.") + L(E, N) + QString::fromUtf8(Tail));
}

// Reports an empty position of a business row that is in use. A row is five positions from 7 or
// 13; its income in 12 or 18 falls outside the range and is skipped.
void BusinessRowCheck(E_t* E, int N)
{
    const int a = N >= 13 ? 13 : 7;
    if (N < a || N > a + 4)
        return;
    // A row counts as unused when its amounts add up to zero and its three texts together have
    // fewer than two characters, so one stray character does not set off the messages.
    if ((A(E, a + 3) + A(E, a + 4)).isZero() && (T(E, a) + T(E, a + 1) + T(E, a + 2)).size() < 2)
        return;
    if (!T(E, N).isEmpty())
        return;
    static const char* const tails[5] = {" nie wpisano rodzaju działalności.", " nie wpisano numeru REGON.",
                                         " nie wpisano miejsca prowadzenia działalności.", " nie wpisano kwoty przychodu.",
                                         " nie wpisano kwoty kosztów."};
    Missing(E, N, tails[N - a]);
}

// The same for a partnership row, which starts at 19, 30 or 41. The offset k runs from 0, the
// name, to 7, the whole costs; k = 6 is the person's share of revenue, which is calculated and so
// never demanded.
void PartnershipRowCheck(E_t* E, int N)
{
    const int a = N >= 41 ? 41 : N >= 30 ? 30 : 19;
    const int k = N - a;
    if (k < 0 || k > 7 || k == 6)
        return;
    const long double percent = GetPozFloat(E, a + 1);
    // A positive percent alone is enough to make the row count as used.
    if (!(percent > 0) && (A(E, a + 5) + A(E, a + 7)).isZero()
        && (T(E, a) + T(E, a + 2) + T(E, a + 3) + T(E, a + 4)).size() < 2)
        return;
    if (k == 1) {
        // The percent is tested as a number, so a typed 0 is missing too. A negative one is left
        // to the hint in PercentRule.
        if (percent == 0)
            Missing(E, N, " nie wpisano procentu udziału w przychodach spółki.");
        return;
    }
    if (!T(E, N).isEmpty())
        return;
    static const char* const tails[8] = {" nie wpisano nazwy spółki.", "", " nie wpisano numeru NIP.",
                                         " nie wpisano numeru REGON.", " nie wpisano miejsca prowadzenia działalności.",
                                         " nie wpisano kwoty przychodu spółki.", "", " nie wpisano kwoty kosztów spółki."};
    Missing(E, N, tails[k]);
}

// ---- rows -------------------------------------------------------------------------------

// Revenue less costs, a loss staying negative.
void RowIncome(E_t* E, int Revenue, int Costs)
{
    const TAmount income = A(E, Revenue) - A(E, Costs);
    // The choice goes by text, not by value: a typed 0 counts as filled, and only a row with both
    // positions empty takes the blank form of the result.
    if (!T(E, Revenue).isEmpty() || !T(E, Costs).isEmpty())
        SetResultAmount(E, income);
    else
        SetResultAmountBlank(E, income);
}

// Works out an empty percent from the share that the user typed, then checks the range for typed
// and calculated percents alike.
void PercentRule(E_t* E, int N)
{
    const int a = N - 1;
    long double percent = GetPozFloat(E, N);
    const int typed = E->TypedShare;
    // For percent 20 the row starts at a = 19, so the typed share is 25 or 27 and the whole amount
    // stands just before it. With 24 = 1000 and 25 = 250 the percent becomes 25. A zero whole
    // amount is skipped to avoid dividing by it.
    if (percent == 0 && (typed == a + 6 || typed == a + 8)) {
        const TAmount whole = A(E, typed - 1);
        if (!whole.isZero()) {
            percent = A(E, typed).toExtended() / whole.toExtended() * 100;
            SetResultFloat(E, percent);
        }
    }
    if (percent > 100)
        E->AddMessage(TMessageKind::Hint, QStringLiteral("W poz.") + L(E, N) + QStringLiteral(" wpisany procent udziału przekracza 100."));
    else if (percent < 0)
        E->AddMessage(TMessageKind::Hint, QStringLiteral("W poz.") + L(E, N) + QStringLiteral(" procent udziału nie może być ujemny!"));
}

// Takes the percent of the whole amount standing one position earlier: 24 = 100.55 with 33.33 per
// cent gives 33.513315, rounded to 33.51.
void ShareRule(E_t* E, int N, int PercentField)
{
    E->UseValueText = true;
    const long double share = A(E, N - 1).toExtended() * GetPozFloat(E, PercentField) / 100;
    SetResultAmountBlank(E, std::isfinite(share) ? RoundToGrosz(share) : Currency());
}

// Fills 52 (revenue) or 53 (costs), or only checks it, depending on which copy this is. The first
// copy totals the whole set, a sole copy totals itself, and any other copy gets a check and no
// result.
void TotalRule(E_t* E, int N)
{
    const TFieldNos fields = Nos(N == 52 ? RevenueFields : CostFields);
    const int count = GetPozInteger(E, 3);
    if (E->FirstCopy || count < 2) {
        TAmount total;
        QString text;
        // Only copies 1 to 5 are ever looked up, so with a larger count the sum cannot cover them
        // all.
        if (count > 5)
            SkipVerify(E, true);
        // The first copy adds the rows of copies 2 to 5 to its own. With 100 in its 10, 50 in its
        // 25 and 30 in 10 of the second copy, 52 becomes 180.
        if (E->Attached() && E->FirstCopy)
            for (int k = 2; k <= 5; ++k) {
                total += TAmount(SumPozAmountsOf(E, E->CopyAlias(k), fields));
                if (text.isEmpty())
                    text = ConcatPozTextsOf(E, E->CopyAlias(k), fields);
            }
        total += TAmount(SumPozAmounts(E, fields));
        if (E->FirstCopy) {
            // On the first copy the total is written even when every row is empty.
            SetResultAmount(E, total);
            return;
        }
        if (text.isEmpty())
            text = ConcatPozTexts(E, fields);
        if (!text.isEmpty())
            SetResultAmount(E, total);
        else
            SetResultAmountBlank(E, total);
    } else if (!E->Attached()) {
        // A copy on its own with a count of two or more cannot see the others, so its typed total
        // stands. It can only be tested against this copy's rows: rows of 500 under a total of 400
        // give the hint.
        if (Exceeds(SumPozAmounts(E, fields), A(E, N)))
            E->AddMessage(TMessageKind::Hint, QStringLiteral("Wpisana w poz.") + L(E, N)
                                 + (N == 52 ? QStringLiteral(" kwota przychodów jest mniejsza od sumy przychodów z poszczególnych działalności.")
                                            : QStringLiteral(" kwota kosztów jest mniejsza od sumy kosztów z poszczególnych działalności.")));
    } else if (IsPositive(A(E, N))) {
        // In a set the totals belong to the first copy; an empty or zero amount on a later one
        // passes.
        E->AddMessage(TMessageKind::Error, QStringLiteral("Poz.") + L(E, N) + QStringLiteral(" wypełnia się tylko na pierwszym PIT/B."));
    }
}

// The per cent as it stands, without calculating the field (its rule needs the typed share).
bool PercentEmptyOrZero(E_t* E, int N)
{
    const TFormulField* f = FindFieldNo(E, N);
    if (!f)
        return true;
    bool ok = false;
    const double value = f->GetValueText().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return !ok || value == 0;
}

// Prepares the state that the rules of this pass read, so it has to run before any position is
// calculated.
void PassStart(E_t* E, int Trigger)
{
    // A copy outside any return has no companions to total, so TotalRule then goes by the count in
    // 3.
    if (!E->Attached())
        E->FirstCopy = false;
    else if (!E->FirstCopy && !HasDocument(E, E->CopyAlias(1)))
        AddUnitMessage(E, TMessageKind::Hint, QStringLiteral("W zestawie brak pierwszego PIT/B. Należy dołączyć pierwszy PIT/B."));
    E->TypedShare = 0;
    // The percent stands 5 positions before the revenue share and 7 before the cost share: 25 and
    // 27 both lead to 20. If a percent is already there, TypedShare stays 0 and the share is
    // calculated from that percent.
    if (((Trigger == 25 || Trigger == 36 || Trigger == 47) && PercentEmptyOrZero(E, Trigger - 5))
        || ((Trigger == 27 || Trigger == 38 || Trigger == 49) && PercentEmptyOrZero(E, Trigger - 7)))
        E->TypedShare = Trigger;
}

// Gives each position its rule. The positions not named here hold typed data and get no result.
void FieldRule(E_t* E, int N)
{
    static const char* const missing[7] = {"", " nie wpisano numeru NIP.", " nie wpisano roku.",
                                           " nie wpisano liczby załączników PIT/B.", " nie wpisano nazwiska.",
                                           " nie wpisano imienia.", " nie wpisano daty urodzenia."};
    switch (N) {
    case 1: case 2: case 3: case 4: case 5: case 6:
        // On its own the copy must have its heading typed in. In a set the year and the count come
        // from the other documents, and 1, 4, 5 and 6 are not demanded here.
        if (!E->Attached()) {
            MissingDataCheck(E, N, QString::fromUtf8(missing[N]));
        } else if (N == 2) {
            // The year of the return replaces a different one here; an empty year on the return
            // leaves the typed one alone.
            const QString year = GetPozTextOf(E, E->ReturnAlias(), E->ReturnYearPosition());
            if (!year.isEmpty() && year != T(E, 2))
                SetResultText(E, year);
        } else if (N == 3) {
            int count = 0;
            // This count is what TotalRule reads from 3, which precedes 52 in the calculation
            // order.
            for (int k = 1; k <= 5; ++k)
                if (AttachmentInSet(E, E->CopyAlias(k)))
                    ++count;
            SetResultInteger(E, count);
        }
        return;
    case 12: case 18: RowIncome(E, N - 2, N - 1); return;
    case 20: case 31: case 42: PercentRule(E, N); return;
    case 25: case 27: ShareRule(E, N, 20); return;
    case 36: case 38: ShareRule(E, N, 31); return;
    case 47: case 49: ShareRule(E, N, 42); return;
    // The first three are the incomes of the whole partnership, the other three those of the
    // person's share. The same offsets fit both: 28 is 24 less 26, and 29 is 25 less 27.
    case 28: case 39: case 50: case 29: case 40: case 51: RowIncome(E, N - 4, N - 2); return;
    case 52: case 53: TotalRule(E, N); return;
    case 54: case 55: {
        // One difference is split into profit and loss, neither below zero: 52 = 100 and 53 = 130
        // give 54 = 0 and 55 = 30.
        const TAmount result = N == 54 ? Max0(A(E, 52) - A(E, 53)) : Max0(A(E, 53) - A(E, 52));
        if (!T(E, 52).isEmpty() || !T(E, 53).isEmpty())
            SetResultAmount(E, result);
        else
            SetResultAmountBlank(E, result);
        return;
    }
    default: return;
    }
}

std::unique_ptr<TPITFormulCalc> MakePitBEngine()
{
    return std::make_unique<TPolaFormulPITb_11>();
}

} // namespace

// Kind is the index into both tables, so their order must follow its values. Kind 3 names the same
// joint return in either table.
QString TPolaFormulPITb_11::ReturnAlias() const
{
    static const char* const taxpayer[4] = {"", "PIT36L_8", "PIT36_18", "PIT36_18"};
    static const char* const spouse[4] = {"", "PIT36L_8_M", "PIT36_18_M", "PIT36_18"};
    return QLatin1String(SpouseTable ? spouse[Kind] : taxpayer[Kind]);
}

// For Kind 3 the context has already turned Spouse off, yet the copies keep the spouse's names, so
// the second condition brings back the "PITB_M_Z" pattern.
QString TPolaFormulPITb_11::CopyAlias(int K) const
{
    const bool spousePattern = (Spouse && Kind != 3) || (!Spouse && Kind == 3);
    return (spousePattern ? QStringLiteral("PITB_M_Z") : QStringLiteral("PITB_Z")) + QString::number(K);
}

void TPolaFormulPITb_11::InitFieldLinks()
{
    // The links are built only once. They rest on LinkTaxpayer and CopyNo, which come from the
    // alias alone, so a change of returns does not make them stale.
    if (!FieldLinks().IsEmpty())
        return;
    const QString prefix = LinkTaxpayer ? QStringLiteral("1") : QStringLiteral("2");
    AddFieldLinksNamed({1}, prefix, {QStringLiteral("NIP_PESEL")}, true);
    AddFieldLinks({2, 4, 5, 6}, prefix);
    // the businesses and partnerships are numbered across the person's copies
    const int n = CopyNo;
    // Two businesses a copy: the first copy takes _DG01 and _DG02, the second _DG03 and _DG04.
    AddFieldLinks({7, 8, 9}, prefix + QStringLiteral("_DG") + TwoDigits(2 * n - 1));
    AddFieldLinks({13, 14, 15}, prefix + QStringLiteral("_DG") + TwoDigits(2 * n));
    // Three partnerships a copy: the second copy takes _SPDG04 to _SPDG06.
    AddFieldLinks({19, 21, 22, 23}, prefix + QStringLiteral("_SPDG") + TwoDigits(3 * n - 2));
    AddFieldLinks({30, 32, 33, 34}, prefix + QStringLiteral("_SPDG") + TwoDigits(3 * n - 1));
    AddFieldLinks({41, 43, 44, 45}, prefix + QStringLiteral("_SPDG") + TwoDigits(3 * n));
}

// Runs on every request: the copies of a person move between the sides with the returns.
void RefreshPitBContext(TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    if (!E)
        return;
    // Everything is reset first, because the branches below set only what applies and an earlier
    // answer would otherwise remain.
    E->HasPit36 = E->HasPit36L = false;
    E->CopyNo = 0;
    E->Spouse = false;
    E->Kind = 0;
    for (int n = 1; n <= 5 && E->CopyNo == 0; ++n) {
        if (IsCalcAlias(E, ExpandAliasNumber(QStringLiteral("PITB_Z%n"), n))) {
            E->CopyNo = n;
        } else if (IsCalcAlias(E, ExpandAliasNumber(QStringLiteral("PITB_M_Z%n"), n))) {
            E->CopyNo = n;
            E->Spouse = true;
        }
    }
    E->Taxpayer = !E->Spouse;
    // Taken from the alias before the returns are looked at. The joint return changes Taxpayer and
    // Spouse below, but the person named in the links must stay the same.
    E->LinkTaxpayer = !E->Spouse;
    E->FirstCopy = IsCalcAlias(E, QStringLiteral("PITB_Z1")) || IsCalcAlias(E, QStringLiteral("PITB_M_Z1"));
    E->SpouseTable = false;
    if (E->CopyNo == 0)
        return;
    if (E->Taxpayer) {
        if (AttachmentInSet(E, QStringLiteral("PIT36_18"))) {
            E->HasPit36 = true;
            E->Kind = 2;
        }
        // Tested second so that the PIT-36L wins when both returns are in the set.
        if (AttachmentInSet(E, QStringLiteral("PIT36L_8"))) {
            E->HasPit36L = true;
            E->HasPit36 = false;
            E->Kind = 1;
        }
        return;
    }
    if (AttachmentInSet(E, QStringLiteral("PIT36_18_M"))) {
        E->HasPit36 = true;
        E->SpouseTable = true;
        E->Kind = 2;
    } else if (AttachmentInSet(E, QStringLiteral("PIT36_18"))) {
        // the spouse's copy of the joint return counts on the taxpayer's side
        E->Kind = 3;
        E->Taxpayer = true;
        E->Spouse = false;
        E->HasPit36 = true;
    }
    // The spouse's own PIT-36L also overrides the joint return: the side moved to the taxpayer
    // just above is put back to the spouse.
    if (AttachmentInSet(E, QStringLiteral("PIT36L_8_M"))) {
        E->HasPit36L = true;
        E->SpouseTable = true;
        E->Kind = 1;
        E->Taxpayer = false;
        E->Spouse = true;
    }
}

void PitBCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    if (!E)
        return;
    if (NrPola == 0) {
        PassStart(E, TriggerNo);
        return;
    }
    IdentifierChecks(E, NrPola);
    // Gaps are reported only on request, so that a form still being filled in is not covered with
    // errors.
    if (E->ReportChecks()) {
        BusinessRowCheck(E, NrPola);
        PartnershipRowCheck(E, NrPola);
    }
    FieldRule(E, NrPola);
}

bool PitBSuggests(quint16 NrPola)
{
    return NrPola == 1 || NrPola == 21 || NrPola == 32 || NrPola == 43;
}

// Offers the identifier already in the position in its formatted form; an empty position gets no
// suggestion. It covers the person's identifier and the three partnership NIPs.
void PitBSuggest(quint16 NrPola, quint16, TPITFormulCalc* PolaFormul)
{
    if (!PolaFormul)
        return;
    if (PitBSuggests(NrPola)) {
        const QString text = GetPozText(PolaFormul, NrPola);
        if (!text.isEmpty())
            SetResultText(PolaFormul, FormatTaxId(text, 0));
    }
}

QVariant PitBInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16)
{
    static const TAttachmentInfo Info = [] {
        TAttachmentInfo info;
        info.Symbol = QStringLiteral("PITB_11");
        info.ShortSymbol = QStringLiteral("PITB");
        info.ShortCaption = QStringLiteral("PIT/B(11)(za 2011-2012)");
        info.Title = QStringLiteral("Informacja o wysokości dochodu (straty) z pozarolniczej działalności gospodarczej");
        info.DisplaySymbol = QStringLiteral("PIT/B");
        info.FormVersion = -110;
        info.DescriptionPrefix = QStringLiteral("PIT/B - liczba zał. ");
        info.DescriptionPositions = {3, 4, 5};
        info.RefreshContext = &RefreshPitBContext;
        return info;
    }();
    QVariant answer;
    // The shared attachment answers come first; only a request they do not take reaches the tables
    // below.
    if (AnswerAttachmentInfo(Info, Nr, PolaFormul, answer))
        return answer;
    // Ascending order suits the form, as each total stands after the rows it adds. The percent
    // comes before its shares, so it can be worked out from a typed share first.
    static const std::vector<TFieldRange> CalcOrder = {{1, 55}};
    AnswerUnitTables({{}, CalcOrder, {}}, Nr, PolaFormul);
    return QVariant();
}

QVariant PitBUI(int, QObject*, TPITFormulCalc*, QObject*, TFormulField*)
{
    return QVariant();
}

void RegisterPITB_11()
{
    LinkedFieldTabs = true;
    RegisterPITUnit(&PitBCalc, &PitBSuggest, &PitBInfo, &PitBUI, &MakePitBEngine);
    DeclareSuggestedPositions(QStringLiteral("PITB_11"), &PitBSuggests);
}
