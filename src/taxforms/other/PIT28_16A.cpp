/*
 * Provides the PIT-28 unit: its sub-fields, the calculation and Tab orders, information answers,
 * proposals and a hook that sums the monthly amounts. RegisterP28_16A hands the entry points to
 * the engine; after that Pit28Info answers by code and Pit28Suggest by position.
 * RefreshPit28Context reads the returns and attachments around this one into the engine's fields,
 * kept in pairs indexed by side. The pairs are exchanged when the returns put the spouse first, so
 * code that reads them depends on a refresh having run.
 */
#include "taxforms/other/PIT28_16A.h"

#include "base/Seams.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxAmount.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"

#include <QObject>

#include <memory>

namespace {

using E_t = TPolaFormulPIT28_16A;

// Indexed by a row's distance from the start of its block, so the order must follow the form: row
// 22 is 20 + 2 and gets "8,5%", and so does row 45, which is 43 + 2.
const char* const Rates[6] = {"3,0%", "5,5%", "8,5%", "10%", "17%", "20%"};

// ---- tables -----------------------------------------------------------------------------

QString Rate(int K)
{
    return QLatin1String(Rates[K]);
}

const QString NotExemptLine = QStringLiteral("NIEOBJĘTE ZWOLNIENIEM");
const QString ExemptLine = QStringLiteral("OBJĘTE ZWOLNIENIEM na podst. art.21 ust.6-13 ustawy");
const QString AdditionTail = QStringLiteral("(tj. otrzymania zwrotu uprzednio odliczonych kwot), wg źródła przychodów");

TRTabPodpol Row(int Field, int Sub, const QString& Label, const QString& Caption)
{
    return {quint16(Field), quint16(Sub), Label, Caption};
}

void AddAddition(std::vector<TRTabPodpol>& Rows, int R, int K, const QString& Letter)
{
    const QString r = QString::number(R);
    // the form's own caption of 28c starts its second line with a blank
    const QString second = (R == 28 ? QStringLiteral(" ") : QString()) + QStringLiteral("z tytułów wymienionych w art.21 ust.2a ustawy");
    // R = 28, K = 1 and letter "c" give sub-field 528 under position 28, labelled "28c" and
    // captioned with the rate 5,5%.
    Rows.push_back(Row(R, 500 + R, r + Letter,
                       CaptionLines({r + Letter + QStringLiteral(". Doliczenia do przychodu wg stawki ") + Rate(K), second, AdditionTail})));
}

const std::vector<TRTabPodpol>& SubFieldTable()
{
    static const std::vector<TRTabPodpol> table = [] {
        std::vector<TRTabPodpol> rows;
        // Rows 20 to 25 and 27 to 32 get three sub-fields each, numbered by adding 200, 300 and
        // 500 to the position: row 22 has 222, 322 and 522. OrderRanges passes the same offsets to
        // AddRevenueRanges; a sub-field added here with another offset would be absent from both
        // orders.
        for (int first : {20, 27})
            for (int k = 0; k < 6; ++k) {
                const int r = first + k;
                const QString p = QString::number(r);
                rows.push_back(Row(r, 200 + r, p + QStringLiteral("a"),
                                   CaptionLines({p + QStringLiteral("a. Przychody podatnika objęte ryczałtem ") + Rate(k), NotExemptLine})));
                rows.push_back(Row(r, 300 + r, p + QStringLiteral("b"),
                                   CaptionLines({p + QStringLiteral("b. Przychody podatnika objęte ryczałtem ") + Rate(k), ExemptLine})));
                AddAddition(rows, r, k, QStringLiteral("c"));
            }
        // Position 34 has a single rate, hence the fixed index 2, and no exempt part. Its "b" is
        // therefore the addition, 534, and not a number from the 300 series as in the rows above.
        rows.push_back(Row(34, 234, QStringLiteral("34a"),
                           CaptionLines({QStringLiteral("34a. Przychody podatnika objęte ryczałtem 8,5%"), NotExemptLine})));
        AddAddition(rows, 34, 2, QStringLiteral("b"));
        // The totals of rows 36 to 41 are split only into the non-exempt and the exempt part, 236
        // and 336 for row 36; they have no 500 number.
        for (int k = 0; k < 6; ++k) {
            const int r = 36 + k;
            const QString p = QString::number(r);
            rows.push_back(Row(r, 200 + r, p + QStringLiteral("a"),
                               CaptionLines({p + QStringLiteral("a. Razem przychody podatnika objęte ryczałtem ") + Rate(k), NotExemptLine})));
            rows.push_back(Row(r, 300 + r, p + QStringLiteral("b"),
                               CaptionLines({p + QStringLiteral("b. Razem przychody podatnika objęte ryczałtem ") + Rate(k), ExemptLine})));
        }
        // In rows 43 to 48 the letter "b" again stands for the addition: row 43 has 243 and 543.
        for (int k = 0; k < 6; ++k) {
            const int r = 43 + k;
            const QString p = QString::number(r);
            rows.push_back(Row(r, 200 + r, p + QStringLiteral("a"),
                               CaptionLines({p + QStringLiteral("a. Przychody określone przez organ podatkowy"),
                                             QStringLiteral("na podstawie art.17 ustawy objęte ryczałtem ") + Rate(k)})));
            AddAddition(rows, r, k, QStringLiteral("b"));
        }
        rows.push_back(Row(99, 199, QStringLiteral("99a"),
                           CaptionLines({QStringLiteral("99a. Kwota składki na ubezpieczenie zdrowotne"),
                                         QStringLiteral("Kwota składki na ubezpieczenie zdrowotne, o którą zmniejsza się podatek,"),
                                         QStringLiteral("nie może przekroczyć 7,75% podstawy wymiaru tej składki.")})));
        // The position is listed as a sub-field of itself, with its own number, so that the frame
        // of 99 shows it below 199. Rows 105, 125 and 126 do the same.
        rows.push_back(Row(99, 99, QStringLiteral("99"),
                           CaptionLines({QStringLiteral("99. Kwota składki na ubezpieczenie zdrowotne - "),
                                         QStringLiteral("w wysokości nieprzekraczającej kwoty ryczałtu")})));
        rows.push_back(Row(105, 105, QStringLiteral("105"), QStringLiteral("105. Kwota należnego ryczałtu po zmniejszeniu")));
        rows.push_back(Row(105, 205, QStringLiteral("105a"),
                           CaptionLines({QStringLiteral("105a. W tym kwota należnego ryczałtu OBJĘTEGO ZWOLNIENIEM"),
                                         QStringLiteral("na podst. art.21 ust.6-13 ustawy")})));
        rows.push_back(Row(125, 125, QStringLiteral("125"),
                           CaptionLines({QStringLiteral("125. Numer KRS Organizacji Pożytku Publicznego"),
                                         QStringLiteral("Numer KRS jest widoczny w formularzu, gdy wystąpi kwota 1% podatku")})));
        // 729 follows none of the offsets used for the revenue rows, so OrderRanges has to name it
        // by hand, as it does with 199, 205 and 426.
        rows.push_back(Row(125, 729, QStringLiteral("125a"),
                           CaptionLines({QStringLiteral("125a. Nazwa Organizacji Pożytku Publicznego"),
                                         QStringLiteral("To jest pole informacyjne i może pozostać niewypełnione")})));
        rows.push_back(Row(126, 426, QStringLiteral("126a"),
                           CaptionLines({QStringLiteral("126a. Maksymalna kwota jaką podatnik chce przekazać dla OPP "),
                                         QStringLiteral("(wypełnić w przypadku wnioskowania niższej kwoty niż limit 1% podatku)")})));
        rows.push_back(Row(126, 126, QStringLiteral("126"), QStringLiteral("126. Wnioskowana kwota dla OPP (do 1% podatku)")));
        return rows;
    }();
    return table;
}

// The sub-fields of the revenue rows, row by row; for Tab each row's position comes first:
// Tab stops at the position, where the frame of its sub-fields opens, and passes the
// sub-fields, which have no box of their own on the page (the calculation takes the
// positions after all their sub-fields).
void AddRevenueRanges(std::vector<TFieldRange>& Ranges, int First, int Count, std::initializer_list<int> Offsets,
                      bool Tab)
{
    // First 20 with offsets 200, 300 and 500 gives 220, 320, 520, 221 and so on. With Tab it gives
    // 20, 220, 320, 520, 21 and so on. Each entry is a range of one number, because the sub-fields
    // of a row are not consecutive.
    for (int r = First; r < First + Count; ++r) {
        if (Tab)
            Ranges.push_back({quint16(r), quint16(r)});
        for (int offset : Offsets)
            Ranges.push_back({quint16(r + offset), quint16(r + offset)});
    }
}

std::vector<TFieldRange> OrderRanges(bool Tab)
{
    std::vector<TFieldRange> r;
    const auto add = [&r](int A, int B) { r.push_back({quint16(A), quint16(B)}); };
    if (Tab) {
        add(1, 19);
    } else {
        // The calculation takes the marks 201 and 202 directly after the identifier in 1 that they
        // are proposed from. Positions 2 and 3 are in the Tab order only.
        add(1, 1);
        add(201, 202);
        add(4, 19);
    }
    AddRevenueRanges(r, 20, 6, {200, 300, 500}, Tab);
    // For Tab the rows 20 to 25 are already in the list, each before its sub-fields, so only the
    // closing 26 is missing. The calculation has only the sub-fields so far and now takes the
    // whole block 20 to 26. The later blocks repeat this pattern.
    Tab ? add(26, 26) : add(20, 26);
    AddRevenueRanges(r, 27, 6, {200, 300, 500}, Tab);
    Tab ? add(33, 33) : add(27, 33);
    AddRevenueRanges(r, 34, 1, {200, 500}, Tab);
    Tab ? add(35, 35) : add(34, 35);
    AddRevenueRanges(r, 36, 6, {200, 300}, Tab);
    Tab ? add(42, 42) : add(36, 42);
    AddRevenueRanges(r, 43, 6, {200, 500}, Tab);
    Tab ? add(49, 98) : add(43, 98);
    // In both orders 199 comes before 99 and 205 after 105, so the contribution paid is visited
    // before the part of it that reduces the tax.
    add(199, 199);
    add(99, 105);
    add(205, 205);
    add(106, 108);
    if (Tab) {
        // as the page shows them: the year's amounts above the months
        add(109, 111);
        add(112, 123);
    } else {
        add(112, 123);
        add(109, 111);
    }
    add(124, 125);
    // (Tab: the organisation's name after its KRS number, in the frame of 125)
    add(729, 729);
    // The maximum the taxpayer wants to give comes before the requested amount in 126, in both
    // orders.
    add(426, 426);
    if (Tab) {
        // the telephone, fax and e-mail typed where the page shows them, above 129
        add(126, 128);
        add(401, 403);
        add(129, 137);
    } else {
        add(126, 137);
    }
    add(440, 440);
    add(441, 441);
    add(138, 140);
    return r;
}

const std::vector<TFieldRange>& CalcOrderTable()
{
    static const std::vector<TFieldRange> table = OrderRanges(false);
    return table;
}

void AnswerTabOrder(E_t* E)
{
    // The ranges are fixed and built once, while left is gathered anew on each call, since it
    // depends on the current marks. 137, 440 and 441 go into it unless 135 is marked 2, and 109 to
    // 124 when 108 is marked 1.
    static const std::vector<TFieldRange> ranges = OrderRanges(true);
    TWordDynArray left;
    if (!IsPozInSet(E, 135, {2}))
        left = {137, 440, 441};
    if (IsPozInSet(E, 108, {1}))
        for (int n = 109; n <= 124; ++n)
            left.push_back(quint16(n));
    TWordDynArray numbers;
    ExpandFieldRanges(ranges, left, numbers);
    E->SetTabOrder(numbers);
}

QVariant FieldHookName(E_t* E, quint16 N)
{
    // Read again before a name is chosen, so the answer does not rest on an older state of the
    // set.
    RefreshPit28Context(E);
    switch (N) {
    case 109: return QStringLiteral("CzySumaMiesPIT28");
    case 125: case 126: case 426: case 729:
        return OppPackage().OppExclusive ? QVariant() : QVariant(QStringLiteral("PytanieOPP"));
    case 127:
        // The question about the specific purpose needs both a purpose text in the package and an
        // amount in 126 above the tolerance; a text alone brings up no hook.
        if (!OppPackage().SpecificPurposeText.isEmpty() && TAmount(GetPozAmount(E, 126)) > AmountTolerance)
            return QStringLiteral("InfoCelSzczegolowyProc");
        return QVariant();
    default: return QVariant();
    }
}

// ---- the hook of 109 ----------------------------------------------------------------------

void CzySumaMiesPIT28(THookQueryProc Query, void* QueryArg, quint16 Field, const THookQueryMethod& Method, qintptr)
{
    // The hook is called by name with a general context, so an engine of another form ends here
    // without a message.
    auto* E = dynamic_cast<E_t*>(QueryHookContext(Query, QueryArg, Method).Engine);
    if (!E)
        return;
    RefreshPit28Context(E);
    const QString field = GetPozLabel(E, Field);
    // The second button, No, is the default: a bare Enter leaves the position as it is, while Yes
    // overwrites whatever it holds.
    const int answer = UserInterface().MessageBox(
        QStringLiteral("Czy przenieść do poz.") + field
            + QStringLiteral(" sumę kwot ryczałtu wykazanych za miesiące od stycznia do listopada w pozycjach od ")
            + GetPozLabel(E, 112) + QStringLiteral(" do ") + GetPozLabel(E, 122)
            + QStringLiteral(" lub kwot kwartalnych wykazanych w pozycjach ") + GetPozLabel(E, 114) + QStringLiteral(", ")
            + GetPozLabel(E, 117) + QStringLiteral(" i ") + GetPozLabel(E, 120) + QStringLiteral("?"),
        QStringLiteral("Czy sumować?"), MB::YESNO | MB::ICONQUESTION | MB::DEFBUTTON2);
    if (answer != ID::YES)
        return;
    TAmount sum;
    // Months and quarters share these positions, so one loop serves both: amounts of 300 in 114,
    // 117 and 120 with the others empty give 900. Position 123 lies outside the sum.
    for (int n = 112; n <= 122; ++n)
        sum += TAmount(GetPozAmount(E, n));
    // The sum has to be in place before the recalculation, which then carries it on to the
    // positions that depend on it.
    SetPozAmount(E, Field, sum);
    RecalcWithinCalc(E);
    UserInterface().MessageBox(QStringLiteral("Przeniesiono do poz.") + field
                                   + QStringLiteral(" sumę kwot ryczałtu od stycznia do listopada lub kwot ryczałtu kwartalnego."),
                               QStringLiteral("Potwierdzenie sumowania"), MB::OK | MB::ICONINFORMATION);
}

// ---- set context --------------------------------------------------------------------------

bool InSet(E_t* E, const QString& Alias)
{
    // Existing is not enough: position 0 of the document must be marked 1 for it to count as
    // taking part.
    return IsPozInSetOf(E, Alias, 0, {1});
}

void SideDocuments(E_t* E, int Side, const QString& Suffix)
{
    E->P28Alias[Side].clear();
    E->MainAlias[Side].clear();
    E->Pit36Alias[Side] = QStringLiteral("PIT36_18") + Suffix;
    E->Pit37Alias[Side] = QStringLiteral("PIT37_18") + Suffix;
    const QString p28 = Pit28Symbol + Suffix;
    // Exists means that the document is in the set, Has that it also takes part. Pit36Alias and
    // Pit37Alias are filled in either case, whereas MainAlias and P28Alias stay empty unless the
    // document takes part.
    E->Exists36[Side] = HasSetDocumentP(E, E->Pit36Alias[Side]);
    E->Has36[Side] = E->Exists36[Side] && InSet(E, E->Pit36Alias[Side]);
    E->Exists37[Side] = HasSetDocumentP(E, E->Pit37Alias[Side]);
    E->Has37[Side] = E->Exists37[Side] && InSet(E, E->Pit37Alias[Side]);
    E->Exists28[Side] = HasSetDocumentP(E, p28);
    E->Has28[Side] = E->Exists28[Side] && InSet(E, p28);
    if (E->Has36[Side])
        E->MainAlias[Side] = E->Pit36Alias[Side];
    // Written after the PIT-36, so the PIT-37 wins when both take part; SidesSwap asks the returns
    // in the same order of preference.
    if (E->Has37[Side])
        E->MainAlias[Side] = E->Pit37Alias[Side];
    if (E->Has28[Side])
        E->P28Alias[Side] = p28;
}

// The PIT-2K or PIT/D: the shared one, else the person's own one.
void SingleAttachment(E_t* E, const QString& Shared, const QString& Own, QString& Alias, bool& Exists, bool& InSetFlag,
                      bool* Separate)
{
    Alias = Shared;
    Exists = HasSetDocumentP(E, Shared);
    InSetFlag = Exists && InSet(E, Shared);
    // A shared document ends the search even if it does not take part; the person's own one is
    // then not looked at. Separate is left untouched on this path, so the caller has to set it
    // beforehand.
    if (Exists)
        return;
    Exists = HasSetDocumentP(E, Own);
    InSetFlag = Exists && InSet(E, Own);
    if (Separate)
        *Separate = InSetFlag;
    // If the own document does not take part, Alias keeps the shared name, so it is never empty.
    if (InSetFlag)
        Alias = Own;
}

void CopySeries(E_t* E, const QString& Pattern, bool& Exists, bool& InSetFlag, int& Last, int& Count)
{
    Exists = InSetFlag = false;
    Last = Count = 0;
    // Gaps are allowed, so all ten numbers are tried. With copies 1 and 3 taking part and 2 merely
    // present, Count is 2 and Last is 3; Last is a copy number and must not be used as a count.
    for (int n = 1; n <= 10; ++n) {
        const QString alias = ExpandAliasNumber(Pattern, n);
        if (!HasSetDocumentP(E, alias))
            continue;
        Exists = true;
        if (InSet(E, alias)) {
            InSetFlag = true;
            ++Count;
            Last = n;
        }
    }
}

bool SidesSwap(E_t* E)
{
    bool swap = false;
    // One return speaks for the taxpayer, the PIT-37 before the PIT-36 before the PIT-28, and a
    // choice of 2 on it settles the exchange. The flags must still be in their original order,
    // index 0 for the taxpayer, so this runs before FullContext exchanges them.
    if (E->Has37[0])
        swap = IsPozInSetOf(E, QStringLiteral("PIT37_18"), 132, {2});
    else if (E->Has36[0])
        swap = IsPozInSetOf(E, QStringLiteral("PIT36_18"), 318, {2});
    else if (E->Has28[0])
        swap = IsPozInSetOf(E, Pit28Symbol, 135, {2});
    if (swap)
        return true;
    // With no taxpayer's return taking part the spouse moves to the first side, whether or not the
    // spouse has one.
    if (!E->Has36[0] && !E->Has37[0] && !E->Has28[0])
        return true;
    // The spouse's mark is asked last and needs the opposite choice: with 132 not marked 2 on
    // PIT37_18 but marked 1 on PIT37_18_M the sides are exchanged.
    if (E->Has37[1])
        return IsPozInSetOf(E, QStringLiteral("PIT37_18_M"), 132, {1});
    if (E->Has36[1])
        return IsPozInSetOf(E, QStringLiteral("PIT36_18_M"), 318, {1});
    if (E->Has28[1])
        return IsPozInSetOf(E, Pit28SpouseAlias, 135, {1});
    return false;
}

void FullContext(E_t* E)
{
    E->TaxpayerReturn = !IsCalcAliasP(E, Pit28SpouseAlias);
    E->SecondSide = !E->TaxpayerReturn;
    SideDocuments(E, 0, QString());
    SideDocuments(E, 1, QStringLiteral("_M"));
    E->RentOnly = GetPozText(E, 1006) == QLatin1String("N");

    const bool taxpayer = E->TaxpayerReturn;
    // Reset here because SingleAttachment writes it only when no shared PIT/D exists; otherwise
    // the value of an earlier reading would remain.
    E->SeparatePitD = false;
    SingleAttachment(E, QStringLiteral("PITD"), taxpayer ? QStringLiteral("PITD_P") : QStringLiteral("PITD_M"), E->PitDAlias,
                     E->PitDExists, E->PitDInSet, &E->SeparatePitD);
    SingleAttachment(E, QStringLiteral("PIT2K"), taxpayer ? QStringLiteral("PIT2K_P") : QStringLiteral("PIT2K_M"),
                     E->Pit2KAlias, E->Pit2KExists, E->Pit2KInSet, nullptr);

    const QString pitO = taxpayer ? QStringLiteral("PITO_28_Z%n") : QStringLiteral("PITO_28_MAL_Z%n");
    E->PitOAlias = ExpandAliasNumber(pitO, 1);
    E->PitOExists = HasDocument(E, E->PitOAlias);
    E->PitOInSet = E->PitOExists && InSet(E, E->PitOAlias);
    E->PitOCount = 0;
    if (E->PitOInSet) {
        // Further copies count only behind a first one that takes part: copies 1, 2 and 4 give 3,
        // while 2 and 4 without 1 give 0.
        E->PitOCount = 1;
        for (int n = 2; n <= 20; ++n) {
            const QString alias = ExpandAliasNumber(pitO, n);
            if (HasDocument(E, alias) && InSet(E, alias))
                ++E->PitOCount;
        }
    }
    E->Pit28APattern = taxpayer ? QStringLiteral("PIT28A_Z%n") : QStringLiteral("PIT28A_MAL_Z%n");
    E->Pit28BPattern = taxpayer ? QStringLiteral("PIT28B_Z%n") : QStringLiteral("PIT28B_MAL_Z%n");
    CopySeries(E, E->Pit28APattern, E->Pit28AExists, E->Pit28AInSet, E->Pit28ALast, E->Pit28ACount);
    CopySeries(E, E->Pit28BPattern, E->Pit28BExists, E->Pit28BInSet, E->Pit28BLast, E->Pit28BCount);

    // a person's own PIT/D puts this return on the first side whatever the others say
    if (E->SeparatePitD) {
        E->SecondSide = false;
    } else {
        if (WithCalcDisabled(E, [E] { return SidesSwap(E); })) {
            // All ten pairs move together, so that an index means the same person in each of them.
            // A pair added to SideDocuments needs its exchange here too, or its flags and aliases
            // would belong to different persons.
            std::swap(E->P28Alias[0], E->P28Alias[1]);
            std::swap(E->MainAlias[0], E->MainAlias[1]);
            std::swap(E->Pit36Alias[0], E->Pit36Alias[1]);
            std::swap(E->Pit37Alias[0], E->Pit37Alias[1]);
            std::swap(E->Exists36[0], E->Exists36[1]);
            std::swap(E->Exists37[0], E->Exists37[1]);
            std::swap(E->Exists28[0], E->Exists28[1]);
            std::swap(E->Has36[0], E->Has36[1]);
            std::swap(E->Has37[0], E->Has37[1]);
            std::swap(E->Has28[0], E->Has28[1]);
            // The side of this return flips with the pairs: a spouse's return starts on the second
            // side and is on the first after the exchange.
            E->SecondSide = !E->SecondSide;
        }
    }
    // Set last, because both branches above may still change SecondSide.
    E->FirstSide = !E->SecondSide;
}

// ---- registration -----------------------------------------------------------------------

std::unique_ptr<TPITFormulCalc> MakePit28Engine()
{
    return std::make_unique<E_t>();
}

} // namespace

void TPolaFormulPIT28_16A::InitFieldLinks()
{
    // Links are made once and kept, so TaxpayerReturn must be known before the first call.
    if (!FieldLinks().IsEmpty())
        return;
    // The prefix follows the person and not the side: a spouse's return keeps "2" even when the
    // sides have been exchanged.
    const QString prefix = TaxpayerReturn ? QStringLiteral("1") : QStringLiteral("2");
    AddFieldLinksNamed({1}, prefix, {QStringLiteral("NIP_PESEL")}, true);
    AddFieldLinks({4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, prefix);
    if (TFormulField* f = FindFieldNo(this, 137))
        f->SetComplementKeys(QStringLiteral("NIP_PESEL"));
}

void RefreshPit28Context(TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    if (!E)
        return;
    SetLinksForPitDOwner(E);
    // The links are set on each refresh, but the set is read only while FullContext is raised.
    // Without it the aliases, flags and counts keep the values of the last full reading.
    if (E->FullContext) {
        AlignPitDMarksToTie(E, 702);
        FullContext(E);
    }
}

QVariant Pit28Info(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola)
{
    static const TTaxUnitInfo Info = {.Symbol = Pit28Symbol,
                                      .ShortSymbol = QStringLiteral("PIT28"),
                                      .ShortCaption = QStringLiteral("PIT-28(16)(za 2012)"),
                                      .GroupSymbol = QStringLiteral("PITP"),
                                      .FormVersion = 161,
                                      .DisplaySymbol = QStringLiteral("PIT-28"),
                                      .YearPosition = 4,
                                      .TaxOfficePositions = {5, 441},
                                      .RefreshContext = &RefreshPit28Context};
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    // Taken before the shared answers, so that this caption with the full title is the one
    // returned.
    if (Nr == 4)
        return Info.ShortCaption
               + QStringLiteral(" Zeznanie o wysokości uzyskanego przychodu, wysokości dokonanych odliczeń i należnego "
                                "ryczałtu od przychodów ewidencjonowanych");
    QVariant answer;
    // The shared answers come first; the switch below sees only the codes they leave open.
    if (AnswerUnitInfo(Info, Nr, E, NrPola, answer))
        return answer;
    switch (Nr) {
    case 11: return NameDescription(E, QStringLiteral("PIT-28"), 4, {7, 8});
    // Codes 15, 18 and 24 are orders rather than questions: they act on the engine, which must be
    // a PIT-28 one, and return an empty answer.
    case 15: E->SetCalcOrder(CalcOrderTable()); return QVariant();
    case 18: AnswerTabOrder(E); return QVariant();
    case 24: E->AddSubFields(SubFieldTable()); return QVariant();
    case 27: return FieldHookName(E, NrPola);
    default: return QVariant();
    }
}

// The positions Pit28Suggest acts on: the cases of its switch.
bool Pit28Suggests(quint16 NrPola)
{
    switch (NrPola) {
    case 1: case 125: case 126: case 127: case 729: case 139: case 201: case 202:
        return true;
    default:
        return false;
    }
}

void Pit28Suggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<E_t*>(PolaFormul);
    if (!E)
        return;
    switch (NrPola) {
    case 1:
        // Only an identifier of kind 2 is reformatted; for others no result is set and the entry
        // stays as typed.
        if (GetIdentifierKind(GetPozText(E, 1)) == 2)
            SetResultText(E, FormatTaxId(GetPozText(E, 1), 0));
        break;
    case 125: case 126: case 127: case 729:
        // The four positions of the donation share one helper, which receives their numbers along
        // with 426 and the tax in 105.
        SetOppTextResult(E, NrPola, TriggerNo, 127, 426, 105, 126, 125, 729);
        break;
    // An empty proposal, not a missing one: the result is set explicitly.
    case 139: SetResultText(E, QString()); break;
    case 201: case 202: SuggestIdentifierMark(E, NrPola, 201, 1); break;
    default: break;
    }
}

QVariant Pit28UI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject*, TFormulField* Field)
{
    return AnswerUnitUI(Code, FormWindow, PolaFormul, Field, {}, 125, 729);
}

void RegisterP28_16A()
{
    // The hook's name must match, letter for letter, the one FieldHookName returns for 109, since
    // the two are tied together by this text only.
    RegisterPITUnit(&Pit28Calc, &Pit28Suggest, &Pit28Info, &Pit28UI, &MakePit28Engine,
                    WithOppHooks({{QStringLiteral("CzySumaMiesPIT28"), &CzySumaMiesPIT28}}));
    DeclareSuggestedPositions(Pit28Symbol, &Pit28Suggests);
    // Position 1006 is hidden by default but still in use: FullContext reads it, and "N" there
    // sets RentOnly.
    AddDefaultFieldParams(Pit28Symbol, {1006}, {{QStringLiteral("HIDE"), true}});
}
