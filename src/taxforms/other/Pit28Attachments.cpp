/*
 * Calculates and checks two revenue attachments of a PIT-28 return: PIT-28/A for business in the
 * person's own name and rent, and PIT-28/B for partnerships. Each has a context function that
 * finds the copy number, the person and the main return, and a calculation function that uses them
 * field by field. Many revenue rows are split into a part without the exemption, numbered 200 plus
 * the row, and an exempt part, numbered 300 plus the row. The information functions supply those
 * sub-fields and the calculation and tab orders, which matter because sums read fields calculated
 * before them.
 */
#include "taxforms/other/Pit28Attachments.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxAmount.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"
#include "taxforms/other/IncomeAttachments.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The index is the offset of a row within its block, so this order must match the order of the
// rows on the forms.
const char* const Rates[6] = {"3,0%", "5,5%", "8,5%", "10%", "17%", "20%"};
const QString NotExempt = QStringLiteral("NIEOBJĘTE ZWOLNIENIEM");
const QString Exempt = QStringLiteral("OBJĘTE ZWOLNIENIEM na podst. art.21 ust.6-13 ustawy");

// Pads the numbers in the link names to two places: 3 gives 03 and 12 stays 12.
QString TwoDigits(int N)
{
    return QString::number(N).rightJustified(2, QLatin1Char('0'));
}

// The copy number of the engine's alias among Pattern (taxpayer) and SpousePattern.
int CopyOfAlias(TPITFormulCalc* E, const QString& Pattern, const QString& SpousePattern, bool& Taxpayer)
{
    // Stays false for a spouse's alias and also when nothing matches. In the latter case the
    // result is 0, and callers go on with the spouse's names.
    Taxpayer = false;
    for (int n = 1; n <= 10; ++n) {
        if (IsCalcAlias(E, ExpandAliasNumber(Pattern, n))) {
            Taxpayer = true;
            return n;
        }
        if (IsCalcAlias(E, ExpandAliasNumber(SpousePattern, n)))
            return n;
    }
    return 0;
}

void YearFromMain(TPITFormulCalc* E, bool MainInSet, const QString& MainAlias)
{
    if (!MainInSet)
        return;
    const QString year = GetPozTextOf(E, MainAlias, 4);
    // An empty year in the main return does not wipe a typed one, and an equal one is not written
    // again. The texts are compared, but the value is written as a date.
    if (!year.isEmpty() && year != GetPozText(E, 2))
        SetResultDate(E, GetPozDateOf(E, MainAlias, 4));
}

void WrongYear(TPITFormulCalc* E)
{
    // An empty year passes here; the callers report it with a message of their own.
    if (!GetPozText(E, 2).isEmpty() && GetPozDatePart(E, 2, 1) != 2012)
        E->AddMessage(TMessageKind::Error, QStringLiteral("Formularz przeznaczony jest do rozliczeń podatkowych za rok 2012."));
}

QString Label(TPITFormulCalc* E, int N)
{
    return GetPozLabel(E, N);
}

// ---- PIT-28/A -----------------------------------------------------------------------------

using A_t = TPolaformulP28A_13;

const std::vector<TRTabPodpol>& SubFieldsA()
{
    static const std::vector<TRTabPodpol> rows = [] {
        std::vector<TRTabPodpol> r;
        // Offset 2 gives row 11 at 8,5%, with sub-field 211 labelled 11a for revenue without the
        // exemption and 311 labelled 11b for exempt revenue.
        for (int k = 0; k < 6; ++k) {
            const int row = 9 + k;
            const QString p = QString::number(row);
            const QString lead = QStringLiteral(". Przychody z działalności prowadzonej na własne nazwisko opodatkowane stawką ")
                                 + QLatin1String(Rates[k]);
            r.push_back({quint16(row), quint16(200 + row), p + QStringLiteral("a"), CaptionLines({p + QStringLiteral("a") + lead, NotExempt})});
            r.push_back({quint16(row), quint16(300 + row), p + QStringLiteral("b"), CaptionLines({p + QStringLiteral("b") + lead, Exempt})});
        }
        return r;
    }();
    return rows;
}

std::unique_ptr<TPITFormulCalc> MakeA()
{
    return std::make_unique<A_t>();
}

// ---- PIT-28/B -----------------------------------------------------------------------------

using B_t = TPolaformulP28B_11;

const std::vector<TRTabPodpol>& SubFieldsB()
{
    static const std::vector<TRTabPodpol> rows = [] {
        std::vector<TRTabPodpol> r;
        // Adds the twelve sub-fields of six rate rows starting at First. The partnership's rows
        // lie 13 below the person's (24 and 37, 66 and 79), and P28BCalc relies on that distance
        // for the share.
        const auto block = [&r](int First, const QString& Lead, const QString& Second1, const QString& Second2) {
            for (int k = 0; k < 6; ++k) {
                const int row = First + k;
                const QString p = QString::number(row);
                const QString rate = QLatin1String(Rates[k]);
                r.push_back({quint16(row), quint16(200 + row), p + QStringLiteral("a"),
                             CaptionLines({p + QStringLiteral("a. ") + Lead + rate, Second1})});
                r.push_back({quint16(row), quint16(300 + row), p + QStringLiteral("b"),
                             CaptionLines({p + QStringLiteral("b. ") + Lead + rate, Second2})});
            }
        };
        const QString company = QStringLiteral("Przychód spółki opodatkowany stawką ");
        const QString person = QStringLiteral("Przychód przypadający na podatnika opodatkowany stawką ");
        const QString notExempt = QStringLiteral("NIEOBJĘTY ZWOLNIENIEM");
        const QString exempt = QStringLiteral("OBJĘTY ZWOLNIENIEM na podst. art.21 ust.6-13 ustawy");
        block(24, company, notExempt, exempt);
        block(37, person, notExempt, exempt);
        block(66, company, notExempt, exempt);
        block(79, person, notExempt, exempt);
        block(91, QStringLiteral("Razem przychody przypadające na podatnika opodatkowane stawką "), NotExempt, Exempt);
        return r;
    }();
    return rows;
}

std::vector<TFieldRange> OrderB(bool Tab)
{
    std::vector<TFieldRange> r;
    const auto add = [&r](int A, int B) { r.push_back({quint16(A), quint16(B)}); };
    // a row is calculated after its sub-fields; a row the user types (the partnership's
    // revenue) comes before them in the tab order, as Tab passes a sub-field's own entry and
    // opens the row's frame at the row
    const auto rows = [&](int First, int Last, bool Typed) {
        for (int n = First; n <= Last; ++n) {
            if (Tab && Typed)
                add(n, n);
            add(200 + n, 200 + n);
            add(300 + n, 300 + n);
            if (!Tab)
                add(n, n);
        }
    };
    // The tab order also includes field 0; the calculation order starts at 1.
    Tab ? add(0, 22) : add(1, 22);
    rows(24, 29, true);
    add(30, 35);
    // 23 adds up 24 to 35, so it has to follow them, and 36, the person's share of 23, has to
    // follow it. 65 and 78 are placed in the same way after 66 to 77.
    add(23, 23);
    add(36, 36);
    rows(37, 42, false);
    add(43, 64);
    rows(66, 71, true);
    add(72, 77);
    add(65, 65);
    add(78, 78);
    rows(79, 84, false);
    add(85, 90);
    // The totals come last since they add the person's shares from both partnerships on the copy.
    rows(91, 96, false);
    add(97, 102);
    return r;
}

// The person's share of a partnership amount: the per cent of SharePos, cut to two decimals
// for years before 2006 as the forms of those years had it.
TAmount PartnerShare(B_t* E, int SharePos, int WholePos)
{
    // For a year before 2006 the per cent is rounded to the nearest hundredth, so 33.337 becomes
    // 33.34; with a later or empty year it is used as it stands. A share of 25 in a revenue of
    // 1000 gives 250, and a product that is not finite gives zero.
    long double s = GetPozFloat(E, SharePos);
    if (!GetPozText(E, 2).isEmpty() && GetPozDatePart(E, 2, 1) < 2006)
        s = std::round(s * 100) / 100;
    const long double v = GetPozAmount(E, WholePos).toExtended() * s / 100;
    return std::isfinite(v) ? Currency::fromExtended(v) : Currency();
}

std::unique_ptr<TPITFormulCalc> MakeB()
{
    return std::make_unique<B_t>();
}

} // namespace

// ---- PIT-28/A -----------------------------------------------------------------------------

void TPolaformulP28A_13::InitFieldLinks()
{
    // The names depend on the person, RentOnly and CopyNo, and are not rebuilt once made, so the
    // context has to be known before the first call.
    if (!FieldLinks().IsEmpty())
        return;
    const QString prefix = TaxpayerCopy ? QStringLiteral("1") : QStringLiteral("2");
    AddFieldLinksNamed({1}, prefix, {QStringLiteral("NIP_PESEL")}, true);
    AddFieldLinks({2, 3, 4, 5}, prefix);
    // Copy 3 of the taxpayer links to 1_NAJEM03 when the return covers rent alone, otherwise to
    // 1_DG03.
    AddFieldLinks({6, 7, 8}, prefix + (RentOnly ? QStringLiteral("_NAJEM") : QStringLiteral("_DG")) + TwoDigits(CopyNo));
}

void RefreshP28AContext(TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<A_t*>(PolaFormul);
    if (!E)
        return;
    E->CopyNo = CopyOfAlias(E, QStringLiteral("PIT28A_Z%n"), QStringLiteral("PIT28A_MAL_Z%n"), E->TaxpayerCopy);
    // Reset here because it is set again only when the main return is found. MainAlias is not
    // cleared, so it must be read only while MainInSet is true.
    E->RentOnly = false;
    const QString main = E->TaxpayerCopy ? QStringLiteral("P28_16A") : QStringLiteral("P28_16A_M");
    E->MainInSet = HasMainDocumentP(E, main) && IsPozInSetOf(E, main, 0, {1});
    if (E->MainInSet) {
        E->MainAlias = main;
        E->RentOnly = GetPozTextOf(E, main, 1006) == QLatin1String("N");
    }
}

void P28ACalc(quint16 NrPola, quint16, TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<A_t*>(PolaFormul);
    if (!E)
        return;
    const int n = NrPola;
    // Runs before the switch so that a year from the main return is brought in ahead of the checks
    // on field 2.
    if (n == 2)
        YearFromMain(E, E->MainInSet, E->MainAlias);
    switch (n) {
    case 1:
        CheckTaxIdMarks(E, 1, 0, E->TaxpayerCopy ? QStringLiteral("podatnika") : QStringLiteral("małżonka"), false, 101, 102);
        break;
    case 2:
        if (E->ReportChecks() && GetPozText(E, 2).isEmpty())
            E->AddMessage(TMessageKind::Error, QStringLiteral("Brak roku w poz.") + Label(E, 2) + QStringLiteral("."));
        WrongYear(E);
        break;
    case 3: case 4: case 5:
        if (E->ReportChecks() && GetPozText(E, n).isEmpty())
            E->AddMessage(TMessageKind::Error, MissingPositionText(Label(E, n)));
        break;
    case 6:
        // 6 is needed as soon as the revenues of 9 to 21 add up to something other than zero,
        // while 7 and 8 below look at the own-name rows 9 to 14 alone. Revenue from 15 to 21
        // therefore does not call for a REGON.
        if (E->ReportChecks() && GetPozText(E, 6).isEmpty() && Currency(SumPozAmounts(E, {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21})).units() != 0)
            E->AddMessage(TMessageKind::Error, MissingPositionText(Label(E, 6)));
        break;
    case 7: case 8:
        if (E->ReportChecks() && GetPozText(E, n).isEmpty() && Currency(SumPozAmounts(E, {9, 10, 11, 12, 13, 14})).units() != 0)
            E->AddMessage(TMessageKind::Error, MissingPositionText(Label(E, n)));
        // A wrong REGON is reported on each calculation of the field, not just in a full check.
        if (n == 7 && !GetPozText(E, 7).isEmpty() && !IsValidREGON(GetPozText(E, 7)))
            E->AddMessage(TMessageKind::Error, QStringLiteral("REGON w poz.") + Label(E, 7) + QStringLiteral(" jest błędny."));
        break;
    case 9: case 10: case 11: case 12: case 13: case 14:
        // Row 9 is 209 plus 309, so both must be calculated before it.
        SetResultAmountBlank(E, TAmount(GetPozAmount(E, 200 + n)) + TAmount(GetPozAmount(E, 300 + n)));
        break;
    default: break;
    }
}

void P28ASuggest(quint16 NrPola, quint16, TPITFormulCalc* PolaFormul)
{
    if (!PolaFormul)
        return;
    // The kind is always taken from position 1, also when a mark in 101 or 102 is asked for. Only
    // kind 2 is reformatted.
    const int kind = GetIdentifierKind(GetPozText(PolaFormul, 1));
    switch (NrPola) {
    case 1:
        if (kind == 2)
            SetResultText(PolaFormul, FormatTaxId(GetPozText(PolaFormul, 1), 0));
        break;
    case 101: case 102: SuggestIdentifierMark(PolaFormul, NrPola, 101, 1); break;
    default: break;
    }
}

QVariant P28AInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16)
{
    static const TAttachmentInfo Info = [] {
        TAttachmentInfo info;
        info.Symbol = QStringLiteral("P28A_13");
        info.ShortSymbol = QStringLiteral("PIT28A");
        info.ShortCaption = QStringLiteral("PIT-28/A(13)(za 2011-2012)");
        info.Title = QStringLiteral("Informacja o przychodach podatnika z działalności prowadzonej na własne nazwisko oraz z najmu, "
                                    "podnajmu, dzierżawy, poddzierżawy lub innych umów o podobnym charakterze");
        info.DisplaySymbol = QStringLiteral("PIT-28/A");
        info.FormVersion = -130;
        info.RefreshContext = &RefreshP28AContext;
        return info;
    }();
    auto* E = dynamic_cast<A_t*>(PolaFormul);
    // Answered before the shared handler, since the description is built from the fields of this
    // engine and needs one to exist.
    if (Nr == 11)
        return E ? QVariant(NameDescription(E, QStringLiteral("PIT-28/A"), 2, {3, 4})) : QVariant();
    QVariant answer;
    if (AnswerAttachmentInfo(Info, Nr, E, answer))
        return answer;
    // Sub-fields precede their row because the row is their sum. 2 to 8 come at the end, as the
    // checks of 6, 7 and 8 need the finished revenues.
    static const std::vector<TFieldRange> Calc = {{1, 1},     {101, 102}, {209, 209}, {309, 309}, {9, 9},   {210, 210},
                                                  {310, 310}, {10, 10},   {211, 211}, {311, 311}, {11, 11}, {212, 212},
                                                  {312, 312}, {12, 12},   {213, 213}, {313, 313}, {13, 13}, {214, 214},
                                                  {314, 314}, {14, 14},   {15, 21},   {2, 8}};
    // each revenue row comes before its two sub-fields: Tab passes a sub-field's own entry and
    // opens the row's frame at the row
    static const std::vector<TFieldRange> Tab = {{1, 9},     {209, 209}, {309, 309}, {10, 10},   {210, 210},
                                                 {310, 310}, {11, 11},   {211, 211}, {311, 311}, {12, 12},
                                                 {212, 212}, {312, 312}, {13, 13},   {213, 213}, {313, 313},
                                                 {14, 14},   {214, 214}, {314, 314}, {15, 21}};
    if (!E)
        return QVariant();
    // Reached only for requests the shared handler did not answer. These change the engine and
    // return an empty value.
    switch (Nr) {
    case 15: E->SetCalcOrder(Calc); break;
    case 18: E->SetCalcOrder(Tab); break;
    case 24: E->AddSubFields(SubFieldsA()); break;
    default: break;
    }
    return QVariant();
}

// ---- PIT-28/B -----------------------------------------------------------------------------

void TPolaformulP28B_11::InitFieldLinks()
{
    if (!FieldLinks().IsEmpty())
        return;
    const QString prefix = TaxpayerCopy ? QStringLiteral("1") : QStringLiteral("2");
    // An alias that matched no copy has number 0, which would give partnership numbers -1 and 0;
    // it is numbered like copy 1 instead.
    const int c = std::max(CopyNo, 1);
    AddFieldLinksNamed({1}, prefix, {QStringLiteral("NIP_PESEL")}, true);
    AddFieldLinks({2, 3, 4, 5}, prefix);
    // partnerships and partners are numbered across the person's copies
    AddFieldLinks({7, 18, 19, 20, 21}, prefix + QStringLiteral("_SPDG") + TwoDigits(2 * c - 1));
    // A copy holds two partnerships, so copy 3 has numbers 05 and 06.
    AddFieldLinks({49, 60, 61, 62, 63}, prefix + QStringLiteral("_SPDG") + TwoDigits(2 * c));
    // First fields of the partner pairs; the second field is the next number. The first five pairs
    // belong to the partnership of 7 to 22, the rest to that of 49 to 64.
    static const int Pairs[10] = {8, 10, 12, 14, 16, 50, 52, 54, 56, 58};
    // Ten partners per copy: copy 1 uses 01 to 10 and copy 3 uses 21 to 30.
    for (int k = 0; k < 10; ++k)
        AddFieldLinks({Pairs[k], Pairs[k] + 1}, prefix + QStringLiteral("_WSP") + TwoDigits(10 * (c - 1) + k + 1));
}

void RefreshP28BContext(TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<B_t*>(PolaFormul);
    if (!E)
        return;
    E->CopyNo = CopyOfAlias(E, QStringLiteral("PIT28B_Z%n"), QStringLiteral("PIT28B_MAL_Z%n"), E->TaxpayerCopy);
    const QString main = E->TaxpayerCopy ? QStringLiteral("P28_16A") : QStringLiteral("P28_16A_M");
    E->MainInSet = HasSetDocumentP(E, main) && IsPozInSetOf(E, main, 0, {1});
    if (E->MainInSet) {
        E->MainAlias = main;
        // The position of the main return from which P28BCalc fills field 6.
        E->CountField = 134;
    }
}

void P28BCalc(quint16 NrPola, quint16, TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<B_t*>(PolaFormul);
    if (!E)
        return;
    const int n = NrPola;
    // Read before the year and the count are taken over, and not read again. The rules of 2 and 6
    // further down therefore fetch the field anew instead of using this text.
    const QString text = n ? GetPozText(E, n) : QString();
    if (n == 2)
        YearFromMain(E, E->MainInSet, E->MainAlias);
    // With a main return in the set its count replaces whatever was typed here.
    if (n == 6 && E->MainInSet) {
        SkipVerify(E, true);
        SetResultInteger(E, GetPozIntegerOf(E, E->MainAlias, E->CountField));
    }
    const auto missingByNumber = [E](int N) {
        E->AddMessage(TMessageKind::Error, QStringLiteral("Nie wypełniono poz.") + QString::number(N) + QStringLiteral("."));
    };
    // field rules
    if ((n == 1 || n == 18 || n == 60) && !text.isEmpty() && !IsValidNIP(text))
        E->AddMessage(TMessageKind::Error, QStringLiteral("Identyfikator podatkowy NIP w poz.") + Label(E, n) + QStringLiteral(" jest błędny."));
    if ((n == 19 || n == 61) && !text.isEmpty() && !IsValidREGON(text))
        E->AddMessage(TMessageKind::Error, QStringLiteral("REGON w poz.") + Label(E, n) + QStringLiteral(" jest błędny."));
    if (n == 22 || n == 64) {
        if (GetPozFloat(E, n) > 100)
            E->AddMessage(TMessageKind::Error, QStringLiteral("Procent w poz.") + Label(E, n) + QStringLiteral(" jest większy od 100."));
        // n + 1 is the partnership's total revenue, 23 for 22 and 65 for 64. Revenue without a per
        // cent would leave the person's share at zero.
        if (text.isEmpty() && IsPositive(GetPozAmount(E, n + 1)))
            E->AddMessage(TMessageKind::Error, QStringLiteral("W poz.") + Label(E, n) + QStringLiteral(" nie podano udziału podatnika w przychodach spółki."));
    }
    const auto blank = [E](TAmount V) { SetResultAmountBlank(E, V); };
    const auto pair = [E](int A, int B) { return TAmount(GetPozAmount(E, A)) + TAmount(GetPozAmount(E, B)); };
    if (n == 23 || n == 65) {
        TAmount s;
        // 23 takes 24 to 35 and 65 takes 66 to 77. The sub-fields are not added, as their rows
        // already contain them.
        for (int k = 1; k <= 12; ++k)
            s += TAmount(GetPozAmount(E, n + k));
        blank(s);
    } else if ((n >= 24 && n <= 29) || (n >= 66 && n <= 71) || (n >= 91 && n <= 96)) {
        blank(pair(200 + n, 300 + n));
    } else if ((n >= 36 && n <= 48) || (n >= 237 && n <= 242) || (n >= 337 && n <= 342)) {
        // The source is always 13 lower: 36 from 23, 48 from 35, 237 from 224 and 337 from 324.
        // Rows 37 to 42 take their share from the partnership's row, not from the sum of their own
        // sub-fields. The next branch does the same for the second partnership with the per cent
        // in 64.
        blank(PartnerShare(E, 22, n - 13));
    } else if ((n >= 78 && n <= 90) || (n >= 279 && n <= 284) || (n >= 379 && n <= 384)) {
        blank(PartnerShare(E, 64, n - 13));
    } else if ((n >= 97 && n <= 102) || (n >= 291 && n <= 296) || (n >= 391 && n <= 396)) {
        // Adds the two partnerships' shares: 97 is 43 plus 85, 291 is 237 plus 279, and 391 is 337
        // plus 379. Rows 91 to 96 are then made from these sub-fields in the branch above.
        blank(pair(n - 54, n - 12));
    }
    // What follows reports gaps and is left out while the user is still typing; field 0 has no
    // rule of its own here.
    if (!E->ReportChecks() || n == 0)
        return;
    // checks of a full check
    const auto any = [E](std::initializer_list<int> Ns) {
        for (int k : Ns)
            if (!GetPozText(E, k).isEmpty())
                return true;
        return false;
    };
    switch (n) {
    case 1: case 3: case 4: case 5:
        if (text.isEmpty())
            missingByNumber(n);
        break;
    case 2:
        // With a main return in the set a missing year is not reported on the attachment.
        if (!E->MainInSet && GetPozDatePart(E, 2, 1) == 0)
            E->AddMessage(TMessageKind::Error, QStringLiteral("Brak roku w poz.") + Label(E, 2) + QStringLiteral("."));
        WrongYear(E);
        break;
    case 6:
        if (GetPozInteger(E, 6) == 0)
            E->AddMessage(TMessageKind::Error, QStringLiteral("W poz.") + Label(E, 6) + QStringLiteral(" nie wpisano ilości składanych załączników PIT-28/B."));
        break;
    case 7: case 8: case 9: case 18: case 19: case 20: case 21:
        // One filled field, a share or some revenue makes the whole description of the first
        // partnership required. Adding the per cent in 22 to the amount in 23 only asks whether
        // there is something above zero; the sum has no other use.
        if (text.isEmpty() && (IsPositive(pair(22, 23)) || any({7, 8, 9, 10, 14, 16, 18, 19, 20, 21, 22})))
            missingByNumber(n);
        break;
    case 10: case 12: case 14: case 16: case 52: case 54: case 56: case 58:
        // A partner needs both names or neither. 8 and 50 are missing from this list because they
        // are required outright with their partnership.
        if (text.isEmpty() && !GetPozText(E, n + 1).isEmpty())
            E->AddMessage(TMessageKind::Error, QStringLiteral("Nie wpisano nazwiska w poz.") + Label(E, n) + QStringLiteral("."));
        break;
    case 11: case 13: case 15: case 17: case 53: case 55: case 57: case 59:
        if (text.isEmpty() && !GetPozText(E, n - 1).isEmpty())
            E->AddMessage(TMessageKind::Error, QStringLiteral("Nie wpisano imienia w poz.") + Label(E, n) + QStringLiteral("."));
        break;
    case 49: case 50: case 51: case 60: case 61: case 62: case 63:
        // The same requirement for the second partnership, with its per cent in 64 and revenue in
        // 65. When the block is empty nothing is reported, so a copy may describe a single
        // partnership.
        if (text.isEmpty() && (IsPositive(pair(64, 65)) || any({49, 50, 51, 60, 61, 62, 63})))
            missingByNumber(n);
        break;
    default: break;
    }
}

void P28BSuggest(quint16 NrPola, quint16, TPITFormulCalc* PolaFormul)
{
    // The three positions are the ones P28BCalc checks as a NIP; an empty one gets no suggestion.
    if (PolaFormul && (NrPola == 1 || NrPola == 18 || NrPola == 60) && !GetPozText(PolaFormul, NrPola).isEmpty())
        SetResultText(PolaFormul, FormatTaxId(GetPozText(PolaFormul, NrPola), 0));
}

QVariant P28BInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16)
{
    static const TAttachmentInfo Info = [] {
        TAttachmentInfo info;
        info.Symbol = QStringLiteral("P28B_11");
        info.ShortSymbol = QStringLiteral("PIT28B");
        info.ShortCaption = QStringLiteral("PIT-28/B(11)(za 2011-2012)");
        info.Title = QStringLiteral("Informacja o przychodach podatnika z działalności prowadzonej w formie spółki (spółek) osób fizycznych");
        info.DisplaySymbol = QStringLiteral("PIT-28/B");
        info.FormVersion = -110;
        info.RefreshContext = &RefreshP28BContext;
        return info;
    }();
    auto* E = dynamic_cast<B_t*>(PolaFormul);
    if (Nr == 11)
        return E ? QVariant(NameDescription(E, QStringLiteral("PIT-28/B"), 2, {3, 4})) : QVariant();
    QVariant answer;
    if (AnswerAttachmentInfo(Info, Nr, E, answer))
        return answer;
    if (!E)
        return QVariant();
    // Built once, on the first request that gets this far, and shared by later engines, as the
    // orders do not depend on the copy.
    static const std::vector<TFieldRange> Calc = OrderB(false), Tab = OrderB(true);
    switch (Nr) {
    case 15: E->SetCalcOrder(Calc); break;
    case 18: E->SetCalcOrder(Tab); break;
    case 24: E->AddSubFields(SubFieldsB()); break;
    default: break;
    }
    return QVariant();
}

namespace {
// Shared by both units, which add no window behaviour of their own.
QVariant NoUI(int, QObject*, TPITFormulCalc*, QObject*, TFormulField*)
{
    return QVariant();
}
} // namespace

void RegisterP28A_13()
{
    // MakeA has to create the type that the other callbacks cast to, as they return without effect
    // for a different engine.
    RegisterPITUnit(&P28ACalc, &P28ASuggest, &P28AInfo, &NoUI, &MakeA);
}

void RegisterP28B_11()
{
    RegisterPITUnit(&P28BCalc, &P28BSuggest, &P28BInfo, &NoUI, &MakeB);
}
