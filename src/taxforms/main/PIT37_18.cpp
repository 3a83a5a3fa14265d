/*
 * Supplies the PIT-37 (18) unit to the form engine: sub-field rows with their captions, the
 * calculation and tab orders, the hooks tied to positions, and the picture of the declaration set
 * around the return. RegisterPIT37_18 hands the routines over, and Pit37Info then answers requests
 * by code number. RefreshPit37Context renews the set members of TPolaFormulPIT37_18 when a full
 * context is asked for. FullContext first records which returns and attachments are present, and
 * only then lets SidesSwap decide whether the Own and Other documents change places.
 * InitFieldLinks and SideAlias read those members, so their results are as fresh as the last full
 * refresh.
 */
#include "taxforms/main/PIT37_18.h"

#include "base/Seams.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/document/DataText.h"
#include "formmodel/fields/DefFields.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"
#include "taxforms/main/Pit37Rules.h"

#include <QObject>

#include <array>
#include <memory>
#include <vector>

namespace {

// ---- tables -----------------------------------------------------------------------------

void AddEmploymentRows(std::vector<TRTabPodpol>& Rows, quint16 Parent)
{
    const QString p = QString::number(Parent);
    // Sub-fields are numbered from the parent plus 400: 38 gives 438 to 443 and 65 gives 465 to
    // 470. The order tables, MakeTabOrder and FieldHookName spell these numbers out, so another
    // offset or an extra row has to be carried into them too.
    const quint16 first = quint16(Parent + 400);
    Rows.push_back({Parent, first, p, CaptionLines({p + QStringLiteral("a. Koszty uzyskania przychodu z jednego stosunku pracy (jeden PIT-11) max 1335 zł"), ChooseSubFieldLine})});
    Rows.push_back({Parent, quint16(first + 1), p, CaptionLines({p + QStringLiteral("b. Koszty uzyskania przychodu z wielu stosunków pracy (wiele PIT-11) max 2002,05 zł"), ChooseSubFieldLine})});
    Rows.push_back({Parent, quint16(first + 2), p, CaptionLines({p + QStringLiteral("c. Koszty uzyskania przychodu z jednego stosunku pracy + dojazd z innej"), QStringLiteral("miejscowości (jeden PIT-11) max 1668,72 zł"), ChooseSubFieldLine})});
    Rows.push_back({Parent, quint16(first + 3), p, CaptionLines({p + QStringLiteral("d. Koszty uzyskania przychodu z wielu stosunków pracy + dojazd z innej"), QStringLiteral("miejscowości (wiele PIT-11) max 2502,56 zł"), ChooseSubFieldLine})});
    Rows.push_back({Parent, quint16(first + 4), p, CaptionLines({p + QStringLiteral("e. Koszty uzyskania przychodu z jednego lub wielu stosunków pracy + dojazd"), QStringLiteral("z innej miejscowości udokumentowany imiennymi biletami okresowymi"), ChooseSubFieldLine})});
    Rows.push_back({Parent, quint16(first + 5), p, CaptionLines({p + QStringLiteral("f. Inne koszty nielimitowane"), ChooseSubFieldLine})});
}

// Each of the three articles yields a pair of rows, one legal relationship and then several, and
// row g closes the group. For parent 46, article 5 gives 446 (a) and 447 (b), article 7 gives 448
// (c) and 449 (d), article 9 gives 450 (e) and 451 (f), and g is 452.
void AddActivityRows(std::vector<TRTabPodpol>& Rows, quint16 Parent)
{
    const QString p = QString::number(Parent);
    const quint16 first = quint16(Parent + 400);
    static const char* const Articles[] = {"5", "7", "9"};
    for (int i = 0; i < 3; ++i) {
        const QString article = QStringLiteral("art.13 pkt ") + QLatin1String(Articles[i]) + QStringLiteral(" ustawy");
        const QChar one = QLatin1Char(char('a' + 2 * i));
        const QChar several = QLatin1Char(char('b' + 2 * i));
        Rows.push_back({Parent, quint16(first + 2 * i), p,
                        CaptionLines({p + one + QStringLiteral(". Koszty uzyskania przychodu z tytułu JEDNEGO stosunku prawnego - ") + article,
                                      QStringLiteral("(np. z PIT-11, PIT-40); max 1335 zł"), ChooseSubFieldLine})});
        // the captions are the form's own, irregularities included
        QString lead = p + several + QStringLiteral(". ");
        // The several-relationships row of article 7 under 73 starts with the bare number, so its
        // caption reads "73Koszty" where the one under 46 reads "46d. Koszty".
        if (Parent == 73 && i == 1)
            lead = p;
        QString firstLine = lead + QStringLiteral("Koszty uzyskania przychodu od więcej niż jednego podmiotu albo od tego samego podmiotu,");
        if (i == 2)
            firstLine += QLatin1Char(' ');
        Rows.push_back({Parent, quint16(first + 2 * i + 1), p,
                        CaptionLines({firstLine, QStringLiteral("ale z tytułu KILKU stosunków prawnych - ") + article,
                                      QStringLiteral("(np. z PIT-11, PIT-40); max 2002,05 zł"), ChooseSubFieldLine})});
    }
    Rows.push_back({Parent, quint16(first + 6), p,
                    CaptionLines({p + QStringLiteral("g. Koszty uzyskania przychodu - art.13 pkt 2, 4, 6 i 8 ustawy"),
                                  QStringLiteral("(np. z PIT-11, PIT-40 z tego tytułu)"), ChooseSubFieldLine})});
}

const std::vector<TRTabPodpol>& SubFieldTable()
{
    // Built on the first call and kept for the life of the program, so callers can hold the
    // reference and the captions are put together once.
    static const std::vector<TRTabPodpol> table = [] {
        std::vector<TRTabPodpol> rows;
        AddEmploymentRows(rows, 38);
        AddActivityRows(rows, 46);
        AddEmploymentRows(rows, 65);
        AddActivityRows(rows, 73);
        const QString health = QStringLiteral("nie może przekroczyć 7,75% podstawy wymiaru tej składki.");
        rows.push_back({91, 291, QStringLiteral("91a"), QStringLiteral("91a. Składki na ubezpieczenia społeczne podatnika")});
        // A row whose two numbers are equal describes the position itself beside its sub-field.
        // Here 291 (91a) takes the contributions and 91 the amount limited to income, both under
        // parent 91.
        rows.push_back({91, 91, QStringLiteral("91"), QStringLiteral("91. Składki na ubezpieczenia społeczne podatnika - w wysokości nieprzekraczającej dochodu")});
        rows.push_back({92, 392, QStringLiteral("92a"), QStringLiteral("92a. Składki na ubezpieczenia społeczne małżonka")});
        rows.push_back({92, 92, QStringLiteral("92"), QStringLiteral("92. Składki na ubezpieczenia społeczne małżonka - w wysokości nieprzekraczającej dochodu")});
        rows.push_back({108, 308, QStringLiteral("108a"),
                        CaptionLines({QStringLiteral("108a. Składki na ubezpieczenie zdrowotne podatnika "),
                                      QStringLiteral("Kwota składki na ubezpieczenie zdrowotne podatnika, o którą zmniejsza się podatek, "), health})});
        rows.push_back({108, 108, QStringLiteral("108"), QStringLiteral("108. Składki na ubezpieczenie zdrowotne podatnika - w wysokości nieprzekraczającej podatku")});
        rows.push_back({109, 309, QStringLiteral("109a"),
                        CaptionLines({QStringLiteral("109a. Składki na ubezpieczenie zdrowotne małżonka"),
                                      QStringLiteral("Kwota składki na ubezpieczenie zdrowotne małżonka, o którą zmniejsza się podatek, "), health})});
        rows.push_back({109, 109, QStringLiteral("109"), QStringLiteral("109. Składki na ubezpieczenie zdrowotne małżonka - w wysokości nieprzekraczającej podatku")});
        rows.push_back({123, 123, QStringLiteral("123"),
                        CaptionLines({QStringLiteral("123. Numer KRS Organizacji Pożytku Publicznego"),
                                      QStringLiteral("Numer KRS jest widoczny w formularzu, gdy wystąpi kwota 1% podatku.")})});
        rows.push_back({123, 723, QStringLiteral("123a"),
                        CaptionLines({QStringLiteral("123a. Nazwa Organizacji Pożytku Publicznego"),
                                      QStringLiteral("To jest pole informacyjne i może pozostać niewypełnione.")})});
        rows.push_back({124, 324, QStringLiteral("124a"),
                        CaptionLines({QStringLiteral("124a. Maksymalna kwota jaką podatnik (i małżonek) chce przekazać dla OPP"),
                                      QStringLiteral("(wypełnić w przypadku wnioskowania niższej kwoty niż limit 1% podatku)")})});
        rows.push_back({124, 124, QStringLiteral("124"), QStringLiteral("124. Wnioskowana kwota dla OPP (do 1% podatku)")});
        return rows;
    }();
    return table;
}

const std::vector<TFieldRange>& CalcOrderTable()
{
    // Sub-fields stand ahead of the position they belong to: 438 to 443 before 38, 446 to 452
    // before 46, 308 and 309 before 108. The ranges overlap in places, so a position can be listed
    // twice: 122 lies within 108 to 134 and comes again after 334. Moving a range changes which
    // values are already worked out when a later position is reached.
    static const std::vector<TFieldRange> ranges = {
        {1, 37},    {438, 443}, {38, 45},   {446, 452}, {46, 64},   {465, 470}, {65, 72},
        {473, 479}, {73, 90},   {291, 392}, {91, 99},   {100, 107}, {308, 309}, {108, 134},
        {234, 234}, {334, 334}, {122, 122}, {723, 123}, {404, 407}, {324, 324}, {124, 137}};
    return ranges;
}

// The tab order of the whole form; the variant "g" sub-fields come first in their group. A
// cost position comes before its sub-fields: Tab stops at the position, where its cost editor
// opens, and passes the sub-fields, which have no box of their own on the page.
const std::vector<quint16>& TabOrderList()
{
    static const std::vector<quint16> list = [] {
        std::vector<quint16> numbers;
        const auto range = [&numbers](int First, int Last) {
            for (int n = First; n <= Last; ++n)
                numbers.push_back(quint16(n));
        };
        // Positions 3 and 4 are left out of the order: the list goes from 2 straight to 5.
        range(1, 2);
        range(5, 38);
        range(438, 443);
        range(39, 46);
        range(452, 452);
        range(446, 451);
        range(47, 65);
        range(465, 470);
        range(66, 73);
        range(479, 479);
        range(473, 478);
        range(74, 123);
        numbers.push_back(723);  // the organisation's name after its KRS number, in the frame of 123
        range(124, 133);
        // These numbers follow neither numeric order nor the plain ranges: 233 and 333 come after
        // 133, and 234 and 334 come after 134, before the list goes on with 135.
        for (int n : {233, 333, 134, 234, 334})
            numbers.push_back(quint16(n));
        range(135, 137);
        return numbers;
    }();
    return list;
}

bool IsSpousePosition(int N)
{
    // Covers positions up to 136 only. The spouse's cost sub-fields, 465 to 470 and 473 to 479,
    // are not recognised here, and MakeTabOrder drops them by a test of their own.
    return N == 2 || (N >= 24 && N <= 36) || (N >= 64 && N <= 90) || N == 92 || N == 94 || N == 96 || N == 98
           || N == 109 || N == 111 || N == 113 || N == 136;
}

// The tab order when the return is filed alone (position 6 box 1 or 4; 4, a single parent,
// also leaves out 134, 234 and 334) or otherwise (box 3 leaves out 136).
std::vector<quint16> MakeTabOrder(TPolaFormulPIT37_18* E, bool Alone, bool SingleParent, bool NoSpouse136)
{
    const std::vector<quint16>& list = TabOrderList();
    // One element longer than the list and filled with zeros. The numbers kept are packed to the
    // front, so whatever is left out turns into zeros at the end, and at least one zero always
    // closes the order in the filed-alone branch.
    std::vector<quint16> out(list.size() + 1, 0);
    if (Alone) {
        size_t k = 0;
        for (quint16 n : list) {
            if (n < 144 && IsSpousePosition(n))
                continue;
            // The parents 65 and 73 are already gone as spouse positions, so their sub-fields have
            // to go as well, or Tab would stop at fields whose parent is not in the order.
            if ((n >= 465 && n <= 470) || (n >= 473 && n <= 480))
                continue;
            if (SingleParent && (n == 134 || n == 234 || n == 334))
                continue;
            out[k++] = n;
        }
    } else {
        TChoiceSet dropped;
        if (NoSpouse136)
            dropped.set(136);
        // Here the spouse's positions are not skipped by number; the choice is left to
        // FilterFieldNumbers, which gets the full list, the output buffer and the set of numbers
        // to drop, holding 136 when box 3 is marked.
        FilterFieldNumbers(E, list, out, int(list.size()), dropped, 0);
    }
    return out;
}

void AnswerTabOrder(TPolaFormulPIT37_18* E)
{
    // Position 6 is read at every answer, as always; each of the four orders it gives is made
    // once (the answer comes at every pass).
    const bool alone = IsPozInSet(E, 6, {1, 4});
    // The two finer flags exclude each other: the single-parent one can be true only when the
    // return is filed alone, the one for 136 only when it is not. That leaves exactly four
    // combinations for the four slots below.
    const bool singleParent = alone && IsPozInSet(E, 6, {4});
    const bool noSpouse136 = !alone && IsPozInSet(E, 6, {3});
    thread_local std::array<std::vector<quint16>, 4> made;
    // Slot 0 is box 1, slot 1 is box 4, slot 3 is box 3, and slot 2 takes everything else, box 2
    // or no box at all. Each thread has its own four slots, so filling them needs no lock.
    std::vector<quint16>& out = made[size_t(alone ? (singleParent ? 1 : 0) : (noSpouse136 ? 3 : 2))];
    // An empty vector can serve as the "not made yet" mark because MakeTabOrder returns at least
    // the closing zero, never an empty order.
    if (out.empty())
        out = MakeTabOrder(E, alone, singleParent, noSpouse136);
    E->SetTabOrder(out);
}

QVariant FieldHookName(TPolaFormulPIT37_18* E, quint16 N)
{
    // The spouse's positions 27 to 36 offer to copy the address, but only when position 6 has box
    // 2 or 3. An invalid QVariant means that the position has no hook.
    if (N >= 27 && N <= 36) {
        RefreshPit37Context(E);
        return IsPozInSet(E, 6, {2, 3}) ? QVariant(QStringLiteral("CzyAdresMalzonka")) : QVariant();
    }
    switch (N) {
    case 123: case 124: case 324: case 723:
        return OppPackage().OppExclusive ? QVariant() : QVariant(QStringLiteral("PytanieOPP"));
    case 125:
        // Both conditions are needed: the package must carry a text for the specific purpose, and
        // the amount in 124 must exceed the tolerance, so that a zero or rounding remnant does not
        // bring up the message.
        if (!OppPackage().SpecificPurposeText.isEmpty() && TAmount(GetPozAmount(E, 124)) > AmountTolerance)
            return QStringLiteral("InfoCelSzczegolowyProc");
        return QVariant();
    case 438: return QStringLiteral("InfoKosztySP_pod");
    // Two numbers share the note because the group has two first fields: 446 is the lowest number,
    // while 452 (variant g) leads the group in TabOrderList. The same goes for 473 and 479 on the
    // spouse's side.
    case 446: case 452: return QStringLiteral("InfoKosztyDzialOsob_pod");
    case 465: return QStringLiteral("InfoKosztySP_mal");
    case 473: case 479: return QStringLiteral("InfoKosztyDzialOsob_mal");
    default: return QVariant();
    }
}

// ---- hooks ------------------------------------------------------------------------------

void CzyAdresMalzonka(THookQueryProc Query, void* QueryArg, quint16, const THookQueryMethod& Method, qintptr)
{
    // The hook receives a general engine, so the cast also serves as the check that it belongs to
    // this form; for another class it gives null and the hook does nothing.
    auto* E = dynamic_cast<TPolaFormulPIT37_18*>(QueryHookContext(Query, QueryArg, Method).Engine);
    if (!E)
        return;
    RefreshPit37Context(E);
    AskCopyAddressToSpouse(E);
}

void CostNote(const QString& Kind, const QString& Position)
{
    // Only the kind of cost and the parent position differ between the four notes. With
    // EmploymentKind and "38" the text speaks of limits "ze stosunku pracy" and ends in "poz.38.".
    UserInterface().MessageBox(QStringLiteral("Ze względu na różne limity kosztów ") + Kind
                                   + QStringLiteral(", należy zwrócić uwagę, aby kwotę kosztów wpisać poniżej w "
                                                    "odpowiednie podpole poz.")
                                   + Position + QStringLiteral("."),
                               QStringLiteral("UWAGA!"), MB::OK);
}

const QString EmploymentKind = QStringLiteral("ze stosunku pracy");
const QString ActivityKind = QStringLiteral("z działalności wykon. osobiście");

void InfoKosztySP_pod(THookQueryProc, void*, quint16, const THookQueryMethod&, qintptr)
{
    CostNote(EmploymentKind, QStringLiteral("38"));
}
void InfoKosztySP_mal(THookQueryProc, void*, quint16, const THookQueryMethod&, qintptr)
{
    CostNote(EmploymentKind, QStringLiteral("65"));
}
void InfoKosztyDzialOsob_pod(THookQueryProc, void*, quint16, const THookQueryMethod&, qintptr)
{
    CostNote(ActivityKind, QStringLiteral("46"));
}
void InfoKosztyDzialOsob_mal(THookQueryProc, void*, quint16, const THookQueryMethod&, qintptr)
{
    CostNote(ActivityKind, QStringLiteral("73"));
}

// ---- set context --------------------------------------------------------------------------

bool IsPresent(TPolaFormulPIT37_18* E, const QString& Alias, bool& InSet)
{
    // Gives two answers: the return value and the InSet flag, which callers store separately.
    // FullContext goes by InSet, not by the return value, when it decides whether to look for a
    // side-specific PIT/D or PIT-2K.
    return IsSetDocumentPresent(E, Alias, InSet);
}

bool IsPresent(TPolaFormulPIT37_18* E, const QString& Alias)
{
    bool inSet = false;
    return IsPresent(E, Alias, inSet);
}

// The aliases of the other returns of the set, spelled once: every pass start reads the context
// again.
const QString Pit36Taxpayer = QStringLiteral("PIT36_18"), Pit36Spouse = QStringLiteral("PIT36_18_M");
const QString P28Taxpayer = QStringLiteral("P28_16A"), P28Spouse = QStringLiteral("P28_16A_M");

// Which side of the set files the PIT/D: this return swaps sides when the taxpayer's return
// says that the PIT/D goes with the spouse's, or when only the spouse's returns say where it
// goes and they say it goes with their own.
bool SidesSwap(TPolaFormulPIT37_18* E)
{
    // A PIT/D found under a side-specific alias already belongs to the side FullContext worked
    // out, so the marks on the returns are not consulted.
    if (E->PITDTaxpayerPresent || E->PITDSpousePresent)
        return false;
    struct Where {
        const QString& Alias;
        int Pos;
        bool Present;
    };
    // which of them take part FullContext has just found, before any sides are swapped: a
    // read of a position does not change what the set holds
    const Where Taxpayer[] = {{Pit37Symbol, 132, E->HasOwnPIT37}, {Pit36Taxpayer, 318, E->HasOwnPIT36},
                              {P28Taxpayer, 135, E->HasOwnP28}};
    const Where Spouse[] = {{Pit37SpouseAlias, 132, E->HasOtherPIT37}, {Pit36Spouse, 318, E->HasOtherPIT36},
                            {P28Spouse, 135, E->HasOtherP28}};
    const auto firstPresent = [](const Where(&List)[3]) -> const Where* {
        for (const Where& w : List)
            if (w.Present)
                return &w;
        return nullptr;
    };
    bool swap = false;
    if (const Where* w = firstPresent(Taxpayer)) {
        // Box 2 on the taxpayer's document swaps at once; otherwise box 1 on the spouse's does. If
        // the taxpayer's PIT-37 has box 1 in 132 and the spouse's PIT-37 has box 1 there too, the
        // second test gives a swap.
        swap = IsPozInSetOf(E, w->Alias, w->Pos, {2});
        if (!swap) {
            const Where* s = firstPresent(Spouse);
            swap = s && IsPozInSetOf(E, s->Alias, s->Pos, {1});
        }
    } else {
        // With none of the taxpayer's three documents present, the swap is assumed without reading
        // a mark on the spouse's side; the next test can still cancel it.
        swap = true;
    }
    // Cancels whatever was decided above when the spouse has neither a PIT-37 nor a PIT-36 and
    // position 6 has box 2, 3 or 4. A PIT-28 of the spouse does not prevent this.
    if (!E->SpousePIT37Present && !E->SpousePIT36Present && IsPozInSet(E, 6, {2, 3, 4}))
        swap = false;
    return swap;
}

// The aliases of the copies 1 to 20 of the PIT/O of the taxpayer's return and of the
// spouse's, made once: every pass start looks for them.
constexpr int MaxPitOCopies = 20;
const QString& PitOAlias(bool TaxpayerReturn, int N)
{
    // Slot 0 of each row stays unused so that the copy number is the index; N therefore has to lie
    // between 1 and MaxPitOCopies.
    static const auto made = [] {
        std::array<std::array<QString, MaxPitOCopies + 1>, 2> aliases;
        for (int n = 1; n <= MaxPitOCopies; ++n) {
            aliases[0][size_t(n)] = ExpandAliasNumber(QStringLiteral("PITO_Z%n"), n);
            aliases[1][size_t(n)] = ExpandAliasNumber(QStringLiteral("PITO_M_Z%n"), n);
        }
        return aliases;
    }();
    return made[TaxpayerReturn ? 0 : 1][size_t(N)];
}

void FullContext(TPolaFormulPIT37_18* E)
{
    // Everything the last round may have left, swapped aliases included, is reset first. Without
    // this a second pass would start from exchanged sides and a document taken out of the set
    // would keep its alias.
    E->OwnReturnAlias = Pit37Symbol;
    E->OtherReturnAlias.clear();
    E->OwnP28Alias.clear();
    E->OtherP28Alias.clear();
    E->IsTaxpayerReturn = !IsCalcAliasP(E, Pit37SpouseAlias);
    E->SpouseSide = !E->IsTaxpayerReturn;
    E->TaxpayerSide = !E->SpouseSide;
    E->SidesSwapped = false;

    // the PIT-37 ones last, so that they win
    if ((E->HasOwnP28 = IsPresent(E, P28Taxpayer, E->InSetP28)))
        E->OwnP28Alias = P28Taxpayer;
    if ((E->HasOtherP28 = IsPresent(E, P28Spouse, E->InSetP28Spouse)))
        E->OtherP28Alias = P28Spouse;
    if ((E->HasOwnPIT36 = IsPresent(E, Pit36Taxpayer, E->InSetPIT36)))
        E->OwnReturnAlias = Pit36Taxpayer;
    if ((E->HasOtherPIT36 = IsPresent(E, Pit36Spouse, E->InSetPIT36Spouse)))
        E->OtherReturnAlias = Pit36Spouse;
    // Each hit overwrites the alias set before it: with both PIT36_18 and PIT37_18 present,
    // OwnReturnAlias ends as PIT37_18, while HasOwnPIT36 stays true.
    if ((E->HasOwnPIT37 = IsPresent(E, Pit37Symbol, E->InSetPIT37)))
        E->OwnReturnAlias = Pit37Symbol;
    if ((E->HasOtherPIT37 = IsPresent(E, Pit37SpouseAlias, E->InSetPIT37Spouse)))
        E->OtherReturnAlias = Pit37SpouseAlias;
    // Copied before any swap, so these two go on speaking of the spouse's own returns even when
    // the HasOther flags have changed places. SidesSwap and InitFieldLinks rely on that.
    E->SpousePIT37Present = E->HasOtherPIT37;
    E->SpousePIT36Present = E->HasOtherPIT36;

    // The suffix follows the side before the swap, so a spouse's return looks for PITD_M and
    // PIT2K_M. This has to stay above the exchange at the end.
    const QString variant = E->TaxpayerSide ? QStringLiteral("_P") : QStringLiteral("_M");
    E->PITDAlias = QStringLiteral("PITD");
    E->PITDTaxpayerPresent = E->PITDSpousePresent = false;
    E->PITDPresent = IsPresent(E, E->PITDAlias, E->HasPITD);
    // The shared PITD comes first; the side-specific alias is tried only if that one is not in the
    // set. Only this second find sets PITDTaxpayerPresent or PITDSpousePresent, which in turn rule
    // out a swap.
    if (!E->HasPITD) {
        const QString alias = E->PITDAlias + variant;
        if (IsPresent(E, alias, E->HasPITD)) {
            E->PITDAlias = alias;
            E->PITDPresent = true;
            (E->TaxpayerSide ? E->PITDTaxpayerPresent : E->PITDSpousePresent) = true;
        }
    }
    E->PIT2KAlias = QStringLiteral("PIT2K");
    E->PIT2KPresent = IsPresent(E, E->PIT2KAlias, E->HasPIT2K);
    if (!E->HasPIT2K) {
        const QString alias = E->PIT2KAlias + variant;
        if (IsPresent(E, alias, E->HasPIT2K)) {
            E->PIT2KAlias = alias;
            E->PIT2KPresent = true;
        }
    }

    E->PITOAlias = PitOAlias(E->IsTaxpayerReturn, 1);
    E->PITOPresent = IsPresent(E, E->PITOAlias, E->HasPITO);
    E->PITOCount = 0;
    if (E->PITOPresent) {
        E->PITOCount = 1;
        // Counting stops at the first gap: with copies 1, 2 and 4 present the count is 2. It also
        // stops at MaxPitOCopies, the last alias in the table.
        for (int n = 2; n <= MaxPitOCopies && IsPresent(E, PitOAlias(E->IsTaxpayerReturn, n)); ++n)
            ++E->PITOCount;
    }

    // Has to come after all the searches above, since SidesSwap reads the presence flags they
    // fill. The Has flags and aliases are exchanged, but the InSet flags and IsTaxpayerReturn are
    // not and keep their meaning by person.
    if (WithCalcDisabled(E, [E] { return SidesSwap(E); })) {
        std::swap(E->OwnReturnAlias, E->OtherReturnAlias);
        std::swap(E->OwnP28Alias, E->OtherP28Alias);
        std::swap(E->HasOwnPIT36, E->HasOtherPIT36);
        std::swap(E->HasOwnPIT37, E->HasOtherPIT37);
        std::swap(E->HasOwnP28, E->HasOtherP28);
        E->SpouseSide = !E->SpouseSide;
        E->SidesSwapped = true;
    }
    E->TaxpayerSide = !E->SpouseSide;
}

// ---- registration -----------------------------------------------------------------------

std::unique_ptr<TPITFormulCalc> MakePit37Engine()
{
    return std::make_unique<TPolaFormulPIT37_18>();
}

TFieldHookTable Pit37Hooks()
{
    // The names must match the strings FieldHookName returns, letter for letter, because a
    // position is tied to its routine by name alone.
    return WithOppHooks({{QStringLiteral("CzyAdresMalzonka"), &CzyAdresMalzonka},
            {QStringLiteral("InfoKosztySP_pod"), &InfoKosztySP_pod},
            {QStringLiteral("InfoKosztySP_mal"), &InfoKosztySP_mal},
            {QStringLiteral("InfoKosztyDzialOsob_pod"), &InfoKosztyDzialOsob_pod},
            {QStringLiteral("InfoKosztyDzialOsob_mal"), &InfoKosztyDzialOsob_mal}});
}

} // namespace

// The plain symbol is returned when exactly one of Own and SidesSwapped is true.
// SideAlias("P28_16A", true) gives "P28_16A" normally and "P28_16A_M" after a swap; with Own false
// it is the other way round.
QString TPolaFormulPIT37_18::SideAlias(const QString& Symbol, bool Own) const
{
    // "Own" holds the taxpayer's aliases until the sides are swapped
    return Own != SidesSwapped ? Symbol : Symbol + QStringLiteral("_M");
}

void TPolaFormulPIT37_18::InitFieldLinks()
{
    // Links are set up only while there are none, so a later change in the spouse's returns does
    // not rebuild them here. The two Spouse flags come from the last FullContext and are false
    // until it has run.
    if (FieldLinks().IsEmpty())
        InitJointReturnLinks(this, !IsCalcAliasP(this, Pit37SpouseAlias), SpousePIT37Present || SpousePIT36Present, 134);
}

void RefreshPit37Context(TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<TPolaFormulPIT37_18*>(PolaFormul);
    if (!E)
        return;
    SetLinksForPitDOwner(E);
    // The member FullContext is the engine's request flag, while the call below it is the function
    // in this file. Without the request only the links are renewed and the set members keep their
    // earlier values.
    if (E->FullContext) {
        AlignPitDMarksToTie(E, 702);
        FullContext(E);
    }
}

QVariant Pit37Info(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola)
{
    static const TTaxUnitInfo Info = {.Symbol = Pit37Symbol,
                                      .ShortSymbol = QStringLiteral("PIT37"),
                                      .ShortCaption = QStringLiteral("PIT-37(18)(za 2012)"),
                                      .FormVersion = 180,
                                      .FlagCodes = {6, 50, 53, 63, 64},
                                      .NumberCount = 25,
                                      .DisplaySymbol = QStringLiteral("PIT-37"),
                                      .YearPosition = 5,
                                      .TaxOfficePositions = {9, 334},
                                      .RefreshContext = &RefreshPit37Context};
    auto* E = dynamic_cast<TPolaFormulPIT37_18*>(PolaFormul);
    QVariant answer;
    // The shared protocol answers first, so the switch sees only the codes it leaves open. Codes
    // 15, 18 and 24 act on the engine and return an invalid QVariant; they must therefore come
    // with an engine of this class.
    if (AnswerUnitInfo(Info, Nr, E, NrPola, answer))
        return answer;
    switch (Nr) {
    case 11: return NameDescription(E, QStringLiteral("PIT-37"), 5, {11, 12, 24, 25});
    case 15: E->SetCalcOrder(CalcOrderTable()); return QVariant();
    case 18: AnswerTabOrder(E); return QVariant();
    case 24: E->AddSubFields(SubFieldTable()); return QVariant();
    case 27: return FieldHookName(E, NrPola);
    default: return QVariant();
    }
}

QVariant Pit37UI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject*, TFormulField* Field)
{
    // Editors are attached to the parent cost positions, the same four for which SubFieldTable
    // adds sub-fields: 38 and 65 for employment, 46 and 73 for personally performed activity.
    static const std::vector<TSpecialEditorUse> Editors = {{SpecialEditor::KosztySP, {38, 65}},
                                                           {SpecialEditor::KosztyDzialOsob, {46, 73}}};
    return AnswerUnitUI(Code, FormWindow, PolaFormul, Field, Editors, 123, 723);
}

void AddPit37DefaultFields()
{
    // The two parameters belong together: two decimal places shown and rounding to 0.01. Changing
    // one alone would leave display and rounding at different precision.
    AddDefaultFieldParams(Pit37Symbol, {41, 44, 49, 54, 59, 63, 68, 71, 76, 81, 86, 90, 119},
                          {{QStringLiteral("DECIMAL"), 2}, {QStringLiteral("ROUND"), 0.01}});
}

void RegisterPIT37_18()
{
    RegisterPITUnit(&Pit37Calc, &Pit37Suggest, &Pit37Info, &Pit37UI, &MakePit37Engine, Pit37Hooks());
    DeclareSuggestedPositions(Pit37Symbol, &Pit37Suggests);
    DeclareTextOnlySuggestions(Pit37Symbol);
    DeclareChecksWhileWriting(Pit37Symbol);
    AddPit37DefaultFields();
}
