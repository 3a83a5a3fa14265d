/*
 * Supplies what the PIT/O form needs around its calculation: captions of sub-fields, calculation
 * and tab order, links to personal data, and the amounts of the return that limit the deductions.
 * RefreshPitOContext comes first: it tells from the alias whose copy this is, then finds the
 * return and whether it is joint. InitFieldLinks, AnswerPitOTabOrder and the three amount methods
 * all read the flags it leaves. Those amounts are read from the return once and kept until
 * ResetCache. PitOInfo hands the tables to the engine on request, and RegisterPITO_18A ties the
 * routines together.
 */
#include "taxforms/other/PITO_18A.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"
#include "taxforms/other/RehabRules.h"
#include "taxforms/other/UnitCall.h"

#include <QDate>

#include <array>
#include <memory>

namespace {

// ---- tables -----------------------------------------------------------------------------

QString Bars(const char* Text)
{
    return CaptionFromBars(QString::fromUtf8(Text));
}

// Each row gives a position, a sub-field shown under it, a label and a caption. For most positions
// n the entry is sub-field n + 200, labelled "na", followed by a row with the number n itself for
// the deductible amount: 219 is the expense entered, 19 what may be deducted. The table is built
// at the first call and shared by all engines.
const std::vector<TRTabPodpol>& SubFieldTable()
{
    static const std::vector<TRTabPodpol> table = [] {
        std::vector<TRTabPodpol> rows;
        const auto add = [&rows](int Field, int Sub, const char* Label, const char* Caption) {
            rows.push_back({quint16(Field), quint16(Sub), QString::fromUtf8(Label), Bars(Caption)});
        };
        const char* const partD = "(kwoty darowizn należy wpisać w części D na drugiej stronie PIT/O)";
        const QString donations11 = QStringLiteral("11a. Suma darowizn podatnika, o których mowa w art.26 ust.1 pkt 9 ustawy");
        // 211 and 212 are sums of the donations listed in part D, which is why their captions send
        // the user there instead of asking for an amount.
        rows.push_back({11, 211, QStringLiteral("11a"), CaptionLines({donations11, QString::fromUtf8(partD)})});
        add(11, 11, "11", "11. Darowizny podatnika - nie może przekroczyć kwoty stanowiącej 6% dochodu");
        const QString donations12 = QStringLiteral("12a. Suma darowizn małżonka, o których mowa w art.26 ust.1 pkt 9 ustawy");
        rows.push_back({12, 212, QStringLiteral("12a"), CaptionLines({donations12, QString::fromUtf8(partD)})});
        add(12, 12, "12", "12. Darowizny małżonka - nie może przekroczyć kwoty stanowiącej 6% dochodu");
        // the rehabilitation expenses of the position's editor, item by item, and their total
        for (int n : {15, 16}) {
            const QString no = QString::number(n);
            // The items of each person form one unbroken run of Rehab::Count numbers starting
            // here. The caption of the total quotes the first and last of them, for 15 the numbers
            // 800 and 815, so it follows when the run is moved or lengthened.
            const int first = Rehab::FirstSubField(n);
            rows.push_back({quint16(n), quint16(Rehab::TotalField(n)), no + QStringLiteral("a"),
                            no + QStringLiteral("a. Wydatki ") + (n == 15 ? QStringLiteral("podatnika") : QStringLiteral("małżonka"))
                                + QStringLiteral(" na cele rehabilitacyjne do odliczenia: suma kwot z poz. %1 do %2, a bez nich kwota wpisana")
                                      .arg(first)
                                      .arg(first + Rehab::Count - 1)});
            for (int i = 0; i < Rehab::Count; ++i)
                rows.push_back({quint16(n), quint16(first + i), Rehab::EntryName(n, i), Rehab::EntryCaption(i)});
        }
        for (int n : {17, 18}) {
            const bool taxpayer = n == 17;
            const QString who = taxpayer ? QStringLiteral("podatnika") : QStringLiteral("małżonka");
            const QString no = QString::number(n);
            // The entry row comes before the row of the position itself, so the user meets the
            // full amount first and the limited one after it.
            rows.push_back({quint16(n), quint16(n + 200), no + QStringLiteral("a"),
                            CaptionLines({no + QStringLiteral("a. Zwrot nienależnie pobranych świadczeń, które"),
                                          QStringLiteral("uprzednio zwiększyły dochód ") + who + QStringLiteral(" podlegający"),
                                          QStringLiteral("opodatkowaniu (w kwotach uwzględniających podatek),"),
                                          QStringLiteral("jeżeli nie zostały one potrącone przez płatnika")})});
            rows.push_back({quint16(n), quint16(n), no,
                            CaptionLines({no + QStringLiteral(". Kwota możliwa do odliczenia"),
                                          QStringLiteral("- ograniczona do wysokości dochodu ") + who + QStringLiteral(" "),
                                          QStringLiteral("po odliczeniach z wierszy od 1 do 3")})});
        }
        const auto limited = [&rows](int n, const QString& Entry, const QString& Rows) {
            // Rows only ends the sentence about earlier deductions in the caption. It takes no
            // part in any calculation.
            const QString no = QString::number(n);
            const QString who = n % 2 ? QStringLiteral("podatnika") : QStringLiteral("małżonka");
            rows.push_back({quint16(n), quint16(n + 200), no + QStringLiteral("a"), no + QStringLiteral("a. ") + Entry});
            rows.push_back({quint16(n), quint16(n), no,
                            CaptionLines({no + QStringLiteral(". Kwota możliwa do odliczenia"),
                                          QStringLiteral("- ograniczona do wysokości dochodu ") + who + QStringLiteral(" "),
                                          QStringLiteral("po odliczeniach z wierszy od 1 do ") + Rows})});
        };
        limited(21, QStringLiteral("Wydatki podatnika na nabycie nowych technologii"), QStringLiteral("5"));
        limited(22, QStringLiteral("Wydatki małżonka na nabycie nowych technologii"), QStringLiteral("5"));
        limited(23, QStringLiteral("Kwota wpłat podatnika na indywidualne konto zabezpieczenia emerytalnego (IKZE)"), QStringLiteral("6"));
        limited(24, QStringLiteral("Kwota wpłat małżonka na indywidualne konto zabezpieczenia emerytalnego (IKZE)"), QStringLiteral("6"));
        limited(26, QStringLiteral("Inne ulgi podatnika, niewymienione w wierszach od 1 do 7"), QStringLiteral("7"));
        limited(27, QStringLiteral("Inne ulgi małżonka, niewymienione w wierszach od 1 do 7"), QStringLiteral("7"));
        add(19, 219, "19a", "19a. Wydatki podatnika z tytułu użytkowania sieci Internet");
        // The limits quoted in these captions, such as 760 zł, are text only. Changing one here
        // does not change the amount that is deducted.
        add(19, 19, "19", "19. Wydatki podatnika możliwe do odliczenia|(do wysokości 760 zł rocznie nie więcej |niż kwota dochodu po odliczeniach z wierszy od 1 do 4)");
        add(20, 220, "20a", "20a. Wydatki małżonka z tytułu użytkowania sieci Internet");
        add(20, 20, "20", "20. Wydatki małżonka możliwe do odliczenia|(do wysokości 760 zł rocznie nie więcej |niż kwota dochodu po odliczeniach z wierszy od 1 do 4)");
        add(30, 230, "30a", "30a. Kwota ulgi podatnika za wyszkolenie uczniów |lub z tytułu zatrudnienia pracowników|w celu przygotowania zawodowego, przyznana na podstawie decyzji");
        add(30, 30, "30", "30. Kwota ulgi możliwa do odliczenia|- nie więcej niż kwota podatku po odliczeniu składki zdrowotnej");
        add(31, 231, "31a", "31a. Kwota ulgi małżonka za wyszkolenie uczniów |lub z tytułu zatrudnienia pracowników|w celu przygotowania zawodowego, przyznana na podstawie decyzji");
        add(31, 31, "31", "31. Kwota ulgi możliwa do odliczenia|- nie więcej niż kwota podatku po odliczeniu składki zdrowotnej");
        add(32, 232, "32a", "32a. Składki podatnika na ubezpieczenia społeczne opłacone |przez osobę prowadzącą gospodarstwo domowe |z tytułu zawarcia umowy aktywizacyjnej z osobą bezrobotną");
        add(32, 32, "32", "32. Kwota składek możliwa do odliczenia|- nie więcej niż kwota podatku po odliczeniu |składki zdrowotnej i odliczeń z wiersza 1");
        add(33, 233, "33a", "33a. Składki małżonka na ubezpieczenia społeczne opłacone |przez osobę prowadzącą gospodarstwo domowe |z tytułu zawarcia umowy aktywizacyjnej z osobą bezrobotną");
        add(33, 33, "33", "33. Kwota składek możliwa do odliczenia|- nie więcej niż kwota podatku po odliczeniu |składki zdrowotnej i odliczeń z wiersza 1");
        add(35, 235, "35a", "35a. Maksymalna kwota ulgi podatnika na dzieci|Kwota zostanie obliczona na podstawie częsci E. Proszę wypełnić część E.");
        add(35, 35, "35", "35. Kwota ulgi możliwa do odliczenia|- nie więcej niż kwota podatku po odliczeniu |składki zdrowotnej i odliczeń z wierszy od 1 do 2");
        add(36, 236, "36a", "36a. Maksymalna kwota ulgi małżonka na dzieci|Kwota zostanie obliczona na podstawie częsci E. Proszę wypełnić część E.");
        add(36, 36, "36", "36. Kwota ulgi możliwa do odliczenia|- nie więcej niż kwota podatku po odliczeniu |składki zdrowotnej i odliczeń z wierszy od 1 do 2");
        add(37, 237, "37a", "37a. Ulga podatnika, o której mowa w art.27g ustawy|- obliczona przez podatnika zgodnie z art.27g ustawy");
        add(37, 37, "37", "37. Kwota ulgi możliwa do odliczenia|- nie więcej niż kwota podatku po odliczeniu |składki zdrowotnej i odliczeń z wierszy 1 i 2");
        add(38, 238, "38a", "38a. Ulga małżonka, o której mowa w art.27g ustawy|- obliczona przez małżonka zgodnie z art.27g ustawy");
        add(38, 38, "38", "38. Kwota ulgi możliwa do odliczenia|- nie więcej niż kwota podatku po odliczeniu |składki zdrowotnej i odliczeń z wierszy 1 i 2");
        add(40, 240, "40a", "40a. Inne ulgi od podatku podatnika, niewymienione w wierszach od 1 do 4");
        add(40, 40, "40", "40. Kwota ulgi możliwa do odliczenia|- nie więcej niż kwota podatku po odliczeniu |składki zdrowotnej i odliczeń z wierszy od 1 do 4");
        add(41, 241, "41a", "41a. Inne ulgi od podatku małżonka, niewymienione w wierszach od 1 do 4");
        add(41, 41, "41", "41. Kwota ulgi możliwa do odliczenia|- nie więcej niż kwota podatku po odliczeniu |składki zdrowotnej i odliczeń z wierszy od 1 do 4");
        // Donee b has the amount positions 60 and 61, or 80 and 81, the second being the spouse's.
        // Each gets two sub-fields: + 200 for a donation within the limit and + 300 for one
        // without. For b = 2 and the spouse, first is 80 and parent 81, which gives 281 as
        // "D.2.11a" and 381 as "D.2.11b".
        for (int b = 1; b <= 2; ++b) {
            const QString d = QStringLiteral("D.") + QString::number(b);
            const int first = b == 1 ? 60 : 80;
            for (int spouse = 0; spouse <= 1; ++spouse) {
                const QString who = spouse ? QStringLiteral("małżonka") : QStringLiteral("podatnika");
                const QString no = d + (spouse ? QStringLiteral(".11") : QStringLiteral(".10"));
                const quint16 parent = quint16(first + spouse);
                rows.push_back({parent, quint16(parent + 200), no + QStringLiteral("a"),
                                CaptionLines({no + QStringLiteral("a. Kwota przekazanej darowizny ") + who + QStringLiteral(", "),
                                              QStringLiteral("o której mowa w art.26 ust.1 pkt 9 ustawy")})});
                rows.push_back({parent, quint16(parent + 300), no + QStringLiteral("b"),
                                CaptionLines({no + QStringLiteral("b. Kwota przekazanej darowizny ") + who + QStringLiteral(" "),
                                              QStringLiteral("wynikająca z odrębnych ustaw (bez limitu)")})});
            }
        }
        return rows;
    }();
    return table;
}

const std::vector<TFieldRange>& CalcOrderTable()
{
    // The ranges include both ends and run in the order written, which is not numerical. Entries
    // stand before the position they feed: 260 and 360 before 60, all donee amounts before the
    // sums 211 and 212, and the children's fields 91 to 138 before the child relief in 235 and
    // 236. Sorting the list, or adding a sub-field after its position, would let a position be
    // worked out from the amounts of the pass before.
    static const std::vector<TFieldRange> ranges = {
        {1, 2},     {201, 202}, {203, 204}, {4, 4},     {3, 3},     {5, 10},    {51, 59},   {71, 79},   {260, 260},
        {360, 360}, {60, 60},   {261, 261}, {361, 361}, {61, 61},   {280, 280}, {380, 380}, {80, 80},   {281, 281},
        {381, 381}, {81, 81},   {211, 211}, {11, 11},   {212, 212}, {12, 14},   {215, 216}, {15, 16},   {217, 218},
        {17, 18},   {219, 219}, {19, 19},   {220, 220}, {20, 20},   {221, 222}, {21, 22},   {223, 224}, {23, 24},
        {25, 25},   {226, 227}, {26, 27},   {28, 29},   {230, 231}, {30, 31},   {232, 233}, {32, 33},   {91, 138},
        {34, 34},   {235, 236}, {35, 36},   {237, 238}, {37, 38},   {39, 39},   {240, 241}, {40, 41},   {42, 43}};
    return ranges;
}

const std::vector<quint16>& TabOrderList()
{
    static const std::vector<quint16> list = [] {
        std::vector<quint16> numbers;
        const auto range = [&numbers](int First, int Last) {
            for (int n = First; n <= Last; ++n)
                numbers.push_back(quint16(n));
        };
        range(1, 10);
        // 11 to 14 are left out here and follow the donees, since the donation sums come from the
        // amounts entered there.
        range(15, 43);
        // each donee as the page shows it: name, the address from the country on, then the
        // amounts of the taxpayer and of the spouse: the position, whose frame Tab opens, and
        // its two sub-fields, the donation within the limit and the one without, which Tab
        // walks in the frame
        for (int first : {51, 71}) {
            range(first, first + 8);
            for (int amount : {first + 9, first + 10})
                for (int n : {amount, amount + 200, amount + 300})
                    numbers.push_back(quint16(n));
        }
        // Tab reaches the donation positions only now, after both donees.
        range(11, 14);
        // each child as the page shows it: the whole year of both parents on one row, then the
        // months of each
        for (int j = 0; j < 50; j += 10)
            range(91 + j, 98 + j);
        return numbers;
    }();
    return list;
}

// ---- set context ------------------------------------------------------------------------

const QString& SeriesPattern(int Series)
{
    // The index is the series number, 0 to 3. The order must match the flags array in
    // RefreshPitOContext, which sets the flag of the same index. OwnSeries is -1 while no alias
    // has matched, and that value must not be passed here.
    static const QString* const patterns[] = {&PitOTaxpayerPattern, &PitOSpousePattern, &PitOTaxpayer28Pattern,
                                              &PitOSpouse28Pattern};
    return *patterns[Series];
}

// The document of Alias is in the set and calculated with it: what HasSetDocumentP and
// IsPozInSetOf of position 0 tell together, from one look-up of the alias (they look up the
// same one, which gives the same engine again).
bool Present(TPolaFormulPITO_18A* E, const QString& Alias)
{
    bool inSet = false;
    return IsSetDocumentPresent(E, Alias, inSet);
}

// How many of the copies 1 to PitOMaxCopies of Series the set holds (a gap counts none). The
// count is kept while the set is as it was: which document an alias finds follows from the
// documents' aliases and relations (RelationsGeneration moves with every change of either)
// and from the engines of the manager (EnginesGeneration), asked by the same document (a
// look-up runs no unit code, so no count is made while one is under way).
int CountCopies(TPolaFormulPITO_18A* E, int Series)
{
    const TFormulCalcManager* manager = E->CalcManager();
    // Everything the count depends on is in the key, so a change in any one of the five values
    // forces a new count. Without a manager the last value is 0.
    const std::array<quint64, 5> key = {quint64(quintptr(manager)), quint64(quintptr(E->FormulData())), quint64(Series),
                                        TFormulData::RelationsGeneration(), manager ? manager->EnginesGeneration() : 0};
    // Only one count is kept. Asking for another series replaces it, and going back to the first
    // one counts again.
    if (E->CopiesCounted && E->CopiesKey == key)
        return E->CopiesCount;
    int count = 0;
    // The loop does not stop at a gap: copies 1 and 3 without 2 give 2. The result is a number of
    // documents, not the highest copy number.
    for (int n = 1; n <= PitOMaxCopies; ++n)
        if (HasDocument(E, PitOCopyAlias(Series, n)))
            ++count;
    E->CopiesCounted = true;
    E->CopiesKey = key;
    E->CopiesCount = count;
    return count;
}

// The joint-filing boxes of a PIT-36 or PIT-37: 2 or 3, or none of 1 to 4.
bool JointParent(TPITFormulCalc* E, const QString& Parent)
{
    // Only boxes 1 and 4 rule joint filing out. A return whose box is not marked yet counts as
    // joint, so the spouse's positions stay reachable until the user decides.
    return IsPozInSetOf(E, Parent, 6, {2, 3}) || !IsPozInSetOf(E, Parent, 6, {1, 2, 3, 4});
}

// The first copy of Series is in the set, when the engine of its return (Main, else Other)
// exists.
void FirstCopyOf(TPolaFormulPITO_18A* E, const QString& Main, const QString& Other, int Series, bool& Flag)
{
    // An empty name is skipped, which lets the PIT-28 calls pass a single return. Flag is assigned
    // only when one of the returns has an engine.
    if ((!Main.isEmpty() && E->LookupCalc(Main)) || (!Other.isEmpty() && E->LookupCalc(Other)))
        Flag = Present(E, PitOCopyAlias(Series, 1));
}

// ---- links ------------------------------------------------------------------------------

void AddChildLinks(TPolaFormulPITO_18A* E, const QString& Person)
{
    for (int k = 1; k <= 5; ++k) {
        const int j = 10 * (k - 1);
        // Children are numbered on across the copies, five to a copy. Child 3 of copy 2 gets nn =
        // 3 + 5 * 1 = 8, so for person 1 the prefix is "1_UPR08", linked to fields 111 to 114.
        // CopyNo must be at least 1, which holds whenever ForTaxpayer or ForSpouse is set.
        const int nn = k + 5 * (E->CopyNo - 1);
        const QString prefix = Person + QStringLiteral("_UPR") + QString::number(nn).rightJustified(2, QLatin1Char('0'));
        E->AddFieldLinks({91 + j, 92 + j, 93 + j, 94 + j}, prefix);
    }
}

// ---- information answers ----------------------------------------------------------------

QString Description(TPITFormulCalc* E)
{
    const auto t = [E](int N) { return GetPozText(E, N); };
    QString text = QStringLiteral("PIT/O nr ") + t(4) + QStringLiteral(", ") + t(5) + QLatin1Char(' ') + t(6);
    // When 5 and 8 hold the same text, whatever the case of its letters, it is shown once and
    // followed by 6 and 9. Otherwise 8 is put in front of 9.
    if (t(5).toUpper() != t(8).toUpper())
        text += QLatin1Char(' ') + t(8);
    text += QLatin1Char(' ') + t(9);
    return text;
}

std::unique_ptr<TPITFormulCalc> MakePitOEngine()
{
    return std::make_unique<TPolaFormulPITO_18A>();
}

} // namespace

const QString& PitOCopyAlias(int Series, int N)
{
    // All aliases are expanded once, because the context routine looks through them on every
    // refresh. The second index runs from 1, and entry 0 stays an empty string. Neither index is
    // checked, so Series must be 0 to 3 and N at most PitOMaxCopies. The reference returned stays
    // valid for the whole run.
    static const auto aliases = [] {
        std::array<std::array<QString, PitOMaxCopies + 1>, 4> out;
        for (int p = 0; p < 4; ++p)
            for (int n = 1; n <= PitOMaxCopies; ++n)
                out[size_t(p)][size_t(n)] = ExpandAliasNumber(SeriesPattern(p), n);
        return out;
    }();
    return aliases[size_t(Series)][size_t(N)];
}

// ---- the engine ---------------------------------------------------------------------------

void TPolaFormulPITO_18A::ResetCache()
{
    TPITFormulCalc::ResetCache();
    // Only the marks are set here. Each amount is read from the return again when it is next asked
    // for.
    m_taxpayerBaseStale = m_spouseBaseStale = m_taxStale = true;
}

Currency TPolaFormulPITO_18A::TaxpayerBase()
{
    if (m_taxpayerBaseStale) {
        // The mark is cleared and the amount set to zero before the return is read. Should that
        // reading lead back here, the inner call gets zero instead of starting the same reading
        // again.
        m_taxpayerBaseStale = false;
        m_taxpayerBase = Currency();
        // Which positions hold the base depends on the kind of return. For a PIT-28 it is 42 + 49
        // less 62 + 63: with 30000, 20000, 5000 and 1000 that makes 44000. Without a return it
        // stays zero.
        if (ParentIs37)
            m_taxpayerBase = GetPozAmountOf(this, ParentSymbol, 95);
        else if (ParentIs36)
            m_taxpayerBase = GetPozAmountOf(this, ParentSymbol, 141);
        else if (ParentIs28)
            m_taxpayerBase = TAmount(SumPozAmountsOf(this, ParentSymbol, {42, 49}))
                             - TAmount(SumPozAmountsOf(this, ParentSymbol, {62, 63}));
    }
    return m_taxpayerBase;
}

Currency TPolaFormulPITO_18A::SpouseBase()
{
    // Kept like the taxpayer's base, under a mark of its own. There is no branch for a PIT-28,
    // which is never joint here, so the base is then zero.
    if (m_spouseBaseStale) {
        m_spouseBaseStale = false;
        m_spouseBase = Currency();
        if (ParentIs37)
            m_spouseBase = GetPozAmountOf(this, ParentSymbol, 96);
        else if (ParentIs36)
            m_spouseBase = GetPozAmountOf(this, ParentSymbol, 142);
    }
    // Joint is tested at every call and not stored with the amount, so a change of the filing box
    // counts even while the amount is still kept.
    return Joint ? m_spouseBase : Currency();
}

Currency TPolaFormulPITO_18A::TaxAfterHealth()
{
    if (m_taxStale) {
        m_taxStale = false;
        m_tax = Currency();
        // Converts each amount to TAmount before the subtraction. On a PIT-37, 107 = 5000 with 108
        // = 2000 and 109 = 1500 gives 1500. The difference is returned as it comes, without a
        // floor at zero.
        const auto of = [this](int N) { return TAmount(GetPozAmountOf(this, ParentSymbol, N)); };
        if (ParentIs37)
            m_tax = of(107) - (of(108) + of(109));
        else if (ParentIs36)
            m_tax = of(173) - (of(174) + of(175));
        else if (ParentIs28)
            m_tax = of(98) - of(99);
    }
    return m_tax;
}

void TPolaFormulPITO_18A::InitFieldLinks()
{
    // The links depend on Joint, so they are rebuilt when it differs from the value they were made
    // with. Otherwise the existing ones are kept.
    if (!FieldLinks().IsEmpty() && JointAtLinks == Joint)
        return;
    // The rehabilitation totals must hold amounts even in a document that did not have these
    // fields, so each is found or added and then given the amount type.
    if (TFormulData* data = FormulData()) {
        for (const char* hidden : {"215", "216"})
            if (TFormulField* f = data->FindOrAddField(QLatin1String(hidden), QString(), true, nullptr))
                f->SetDataType(fdt_Amount);
    }
    // Old links go first. Otherwise the link to the spouse would survive a change from joint to
    // separate filing.
    ClearFieldLinks();
    const QString nipPesel = QStringLiteral("NIP_PESEL");
    // A spouse's copy is linked to person 2 as its own person. The value is also "2" when no alias
    // matched, but the links below are then not made.
    const QString person = (ForTaxpayer || ForTaxpayer28) ? QStringLiteral("1") : QStringLiteral("2");
    if (ForTaxpayer || ForSpouse || ForTaxpayer28 || ForSpouse28) {
        AddFieldLinksNamed({1}, person, {nipPesel}, true);
        // Only the first copy carries the personal data. The tab order leaves out 5 to 43 on later
        // copies for the same reason.
        if (CopyNo == 1)
            AddFieldLinks({5, 6, 7}, person);
    }
    if (ForTaxpayer) {
        // The spouse is entered on the taxpayer's form only when filing jointly without a PIT-36
        // or PIT-37 of their own. If the spouse has a PIT-28, box 2 or 3 must really be marked:
        // Joint is also true for an unmarked box, and that is not enough here.
        const bool spouseLink = Joint && !Spouse36InSet && !Spouse37InSet
                                && (!Spouse28InSet || IsPozInSetOf(this, ParentSymbol, 6, {2, 3}));
        if (spouseLink) {
            AddFieldLinksNamed({2}, QStringLiteral("2"), {nipPesel}, true);
            if (CopyNo == 1)
                AddFieldLinks({8, 9, 10}, QStringLiteral("2"));
        }
    }
    // The forms attached to a PIT-28 get no links for children, and their tab order leaves out 91
    // to 138 as well.
    if (ForTaxpayer || ForSpouse)
        AddChildLinks(this, person);
    JointAtLinks = Joint;
}

// ---- unit routines --------------------------------------------------------------------------

void RefreshPitOContext(TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<TPolaFormulPITO_18A*>(PolaFormul);
    // Without FullContext the flags stay as they are, so whoever relies on them must have had a
    // full refresh before.
    if (!E || !E->FullContext)
        return;
    E->ParentSymbol.clear();
    E->ParentIs36 = E->ParentIs37 = E->ParentIs28 = false;
    E->CopyCount = 0;
    E->OwnAlias.clear();
    E->ForTaxpayer = E->ForSpouse = E->ForTaxpayer28 = E->ForSpouse28 = false;
    E->CopyNo = 0;
    // Same order as the patterns in SeriesPattern: the index p that finds the alias also picks the
    // flag.
    bool* flags[] = {&E->ForTaxpayer, &E->ForSpouse, &E->ForTaxpayer28, &E->ForSpouse28};
    E->OwnPattern.clear();
    E->OwnSeries = -1;
    int own = -1;
    // The search ends at the first match, as a CopyNo above 0 stops the outer loop. At most one of
    // the four flags is therefore set, and CopyNo is 0 exactly when none is.
    for (int n = 1; n <= PitOMaxCopies && E->CopyNo == 0; ++n) {
        for (int p = 0; p < 4; ++p) {
            const QString& alias = PitOCopyAlias(p, n);
            if (IsCalcAlias(E, alias)) {
                *flags[p] = true;
                E->OwnAlias = alias;
                E->OwnPattern = SeriesPattern(p);
                E->OwnSeries = p;
                E->CopyNo = n;
                own = p;
                break;
            }
        }
    }
    if (own >= 0)
        E->CopyCount = CountCopies(E, own);
    // Flag takes the result either way, but ParentSymbol changes only when the return is present.
    // With two returns in the set the later call wins, which is put right below for a PIT-36
    // beside a PIT-37.
    const auto parent = [E](bool& Flag, const QString& Alias) {
        Flag = Present(E, Alias);
        if (Flag)
            E->ParentSymbol = Alias;
    };
    if (E->ForTaxpayer) {
        parent(E->ParentIs36, QStringLiteral("PIT36_18"));
        parent(E->ParentIs37, QStringLiteral("PIT37_18"));
    }
    // Looked up for every copy and not only the spouse's, because InitFieldLinks of the taxpayer's
    // form asks whether the spouse has a return of their own.
    E->Spouse36InSet = Present(E, QStringLiteral("PIT36_18_M"));
    E->Spouse37InSet = Present(E, QStringLiteral("PIT37_18_M"));
    if (E->ForSpouse) {
        parent(E->ParentIs36, QStringLiteral("PIT36_18_M"));
        parent(E->ParentIs37, QStringLiteral("PIT37_18_M"));
    }
    if (E->ForTaxpayer28)
        parent(E->ParentIs28, QStringLiteral("P28_16A"));
    E->Spouse28InSet = Present(E, QStringLiteral("P28_16A_M"));
    if (E->ForSpouse28)
        parent(E->ParentIs28, QStringLiteral("P28_16A_M"));
    // a PIT-36 wins over a PIT-37 of the same person
    if (E->ParentIs36 && E->ParentIs37) {
        E->ParentIs37 = false;
        E->ParentSymbol = E->ForSpouse ? QStringLiteral("PIT36_18_M") : QStringLiteral("PIT36_18");
    }
    E->HasSser = E->HasSpouseSser = false;
    // On the taxpayer's form both documents are looked for, and only beside a PIT-36.
    if (E->ForTaxpayer && E->ParentIs36) {
        E->HasSser = Present(E, QStringLiteral("SSER"));
        E->HasSpouseSser = Present(E, QStringLiteral("SSER_MAL"));
    }
    // On the spouse's form HasSser means the spouse's document, the one that the taxpayer's form
    // reports in HasSpouseSser. HasSpouseSser stays false here.
    if (E->ForSpouse && E->Spouse36InSet)
        E->HasSser = Present(E, QStringLiteral("SSER_MAL"));
    FirstCopyOf(E, QStringLiteral("P28_16A"), QString(), PitOTaxpayer28Series, E->FirstCopy28);
    FirstCopyOf(E, QStringLiteral("P28_16A_M"), QString(), PitOSpouse28Series, E->FirstSpouseCopy28);
    // a PIT-36, else a PIT-37
    FirstCopyOf(E, QStringLiteral("PIT36_18"), QStringLiteral("PIT37_18"), PitOTaxpayerSeries, E->FirstMainCopy);
    FirstCopyOf(E, QStringLiteral("PIT36_18_M"), QStringLiteral("PIT37_18_M"), PitOSpouseSeries, E->FirstSpouseMainCopy);
    E->ParentKnown = E->ParentIs36 || E->ParentIs37 || E->ParentIs28;
    // Has to come after the choice between PIT-36 and PIT-37, as it reads the position of
    // ParentSymbol. A PIT-37 makes the form joint only on the taxpayer's copy, and a PIT-28 never
    // does.
    E->Joint = (E->ParentIs36 || (E->ParentIs37 && E->ForTaxpayer)) && JointParent(E, E->ParentSymbol);
}

void AnswerPitOTabOrder(TPolaFormulPITO_18A* E)
{
    // The three conditions below add to one set, so their order does not matter and a number may
    // be dropped twice. A form without a return loses positions only through the copy number.
    TFieldNumberSet dropped;
    const auto drop = [&dropped](std::initializer_list<int> Ns) {
        for (int n : Ns)
            dropped.set(size_t(n));
    };
    // Leaves out the spouse's column: the data in 2 and 8 to 10, the spouse's deductions and
    // donations, and the spouse's two fields for each child, such as 96 and 98 for the first.
    if ((E->ParentIs36 || E->ParentIs37) && !E->Joint)
        drop({2, 8, 9, 10, 12, 14, 16, 18, 20, 22, 24, 27, 29, 31, 33, 36, 38, 41, 43, 61, 261, 361, 81, 281, 381, 96,
              98, 106, 108, 116, 118, 126, 128, 136, 138});
    // A PIT-28 is never joint, so the spouse's column goes here too, and with it the taxpayer's
    // 21, 34 and 35 and all the children's fields.
    if (E->ParentIs28) {
        drop({2, 8, 9, 10, 12, 14, 16, 18, 20, 21, 22, 24, 27, 29, 31, 33, 34, 35, 36, 38, 41, 43, 61, 261, 361, 81, 281, 381,
              235, 236, 238});
        for (int n = 91; n <= 138; ++n)
            dropped.set(size_t(n));
    }
    // Position 4 holds the number of the copy. Later copies only continue the lists, so beside 1,
    // 2 and 4 just the donees and the children remain, less what was dropped above.
    if (GetPozInteger(E, 4) > 1) {
        dropped.set(3);
        for (int n = 5; n <= 43; ++n)
            dropped.set(size_t(n));
    }
    SetFilteredTabOrder(E, TabOrderList(), dropped);
}

void PitOSuggest(quint16 NrPola, quint16, TPITFormulCalc* PolaFormul)
{
    SuggestIdentifiers(PolaFormul, NrPola, 201);
}

bool PitOSuggests(quint16 NrPola)
{
    // Must name the same positions that PitOSuggest answers, which is why both pass 201.
    return SuggestsIdentifiers(NrPola, 201);
}

QVariant PitOInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola)
{
    static const TTaxUnitInfo Info = {.Symbol = PitOSymbol,
                                      .ShortSymbol = QStringLiteral("PITO"),
                                      .ShortCaption = QStringLiteral("PIT/O(18)(za 2012r.)"),
                                      .FormVersion = 181,
                                      .YearPosition = 3,
                                      .RefreshContext = &RefreshPitOContext};
    // Null for an engine of another class. The requests that need an engine then give an empty
    // answer, while the captions are still returned.
    auto* E = dynamic_cast<TPolaFormulPITO_18A*>(PolaFormul);
    switch (Nr) {
    case PITInfoData::FullCaption:
        return QStringLiteral("PIT/O(18)(za 2012r.) Informacja o odliczeniach od dochodu (przychodu) i od podatku w roku podatkowym");
    case PITInfoData::CatalogPath: return QStringLiteral("Podatek dochodowy - PIT\\Załączniki");
    case PITInfo::Description: return E ? QVariant(E->DescriptionToPChar(Description(E))) : QVariant();
    // The order goes straight into the engine, and the empty answer only ends the request. The
    // same holds for 18 and 24.
    case 15: if (E) E->SetCalcOrder(CalcOrderTable()); return QVariant();
    // Worked out at every request, because it depends on the flags of the last refresh and on the
    // copy number in position 4.
    case 18: if (E) AnswerPitOTabOrder(E); return QVariant();
    case 23: IgnoreInfoTable23(TTabWyboru()); return QVariant();
    case 24: if (E) E->AddSubFields(SubFieldTable()); return QVariant();
    default: break;
    }
    QVariant answer;
    // Reached only by requests the switch does not answer, so the unit's own answers take
    // precedence over the common ones.
    if (AnswerUnitInfo(Info, Nr, E, NrPola, answer))
        return answer;
    return QVariant();
}

QVariant PitOUI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject*, TFormulField* Field)
{
    // The first editor fills the item sub-fields that SubFieldTable lists under 15 and 16. The
    // second belongs to the child relief, whose amounts are worked out from part E.
    static const std::vector<TSpecialEditorUse> Editors = {{SpecialEditor::Rehabilitacyjne, {15, 16}},
                                                           {SpecialEditor::UlgaProrodzinna, {35, 36}}};
    return AnswerUnitUI(Code, FormWindow, PolaFormul, Field, Editors, 0, 0);
}

void RegisterPITO_18A()
{
    RegisterPITUnit(&PitOCalc, &PitOSuggest, &PitOInfo, &PitOUI, &MakePitOEngine);
    DeclareSuggestedPositions(PitOSymbol, &PitOSuggests);
    DeclareTextOnlySuggestions(PitOSymbol);
    DeclareChecksWhileWriting(PitOSymbol);
    // Amounts in grosze wherever the field comes from (a definition without them, a data text
    // read into such a document): the rehabilitation totals 215 and 216 and the items of their
    // editor, 800 to 815 and 820 to 835, and the hidden amounts 840 to 855 and 860 to 875.
    std::vector<int> amounts = {215, 216};
    // The item numbers are taken from Rehab, as in SubFieldTable, so a longer run of items gets
    // its parameters without a change here.
    for (const int position : {15, 16})
        for (int i = 0; i < Rehab::Count; ++i)
            amounts.push_back(Rehab::FirstSubField(position) + i);
    // Unlike the items, these two hidden runs are written as plain numbers, 16 in each. They do
    // not follow a change of Rehab::Count.
    for (int n = 840; n <= 855; ++n)
        amounts.push_back(n);
    for (int n = 860; n <= 875; ++n)
        amounts.push_back(n);
    const std::vector<TParamRec> currency = {
        {QStringLiteral("DATATYPE"), 1}, {QStringLiteral("DECIMAL"), 2}, {QStringLiteral("ROUND"), 0.01}};
    // Every number gets the same parameters: two decimals and rounding to 0.01. 215 and 216 are
    // also given the amount type in InitFieldLinks, which sets it on the fields of the open
    // document.
    for (int n : amounts)
        AddDefaultFieldParams(PitOSymbol, {n}, currency);
}
