/*
 * Describes one tax return to the shared PIT-38/PIT-39 rules: which position numbers it uses,
 * which sub-fields its positions have and in what order they are visited. The layout is the
 * centre. The context refresh, the links, the info answers and the user-interface calls all pass
 * it, with the engine, to the shared functions, and little is decided here. Registration hands
 * over function pointers, so an engine is made only when the factory is called. The functions that
 * take a general engine cast it down to this unit's own class, which is why the factory must make
 * that class.
 */
#include "taxforms/main/PIT39_4.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/fields/FormulField.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"

#include <memory>

namespace {

// Each row gives the position, the number of the sub-field, its label and its caption. A row with
// the same number twice, such as {25, 25}, describes the position itself next to its sub-fields.
// The hundreds digit doesn't tell the letter: 222 is 22a and 322 is 22b, but 330 is 30a and 230 is
// 30b. Look a number up here before using it elsewhere.
const std::vector<TRTabPodpol>& SubFieldTable()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<TRTabPodpol> Table = {
        {20, 320, QStringLiteral("20a"), CaptionFromBars(QStringLiteral("20a. Przychód (uzyskany w Polsce)"))},
        {20, 321, QStringLiteral("20b"), CaptionFromBars(QStringLiteral("20b. Przychód uzyskany z zagranicy, o którym mowa w art.30e ust.8 i 9 ustawy| wykazany w informacji PIT/ZG"))},
        {21, 421, QStringLiteral("21a"), CaptionFromBars(QStringLiteral("21a. Koszty uzyskania przychodów (w Polsce)"))},
        {21, 422, QStringLiteral("21b"), CaptionFromBars(QStringLiteral("21b. Koszty uzyskania przychodów z zagranicy, o których mowa w art.30e ust.8 i 9 ustawy| wykazanych w informacji PIT/ZG"))},
        {22, 222, QStringLiteral("22a"), CaptionFromBars(QStringLiteral("22a. Suma odpisów amortyzacyjnych (ze źródeł w Polsce)"))},
        {22, 322, QStringLiteral("22b"), CaptionFromBars(QStringLiteral("22b. Suma odpisów amortyzacyjnych od źródła przychodu|z zagranicy wykazana w informacji PIT/ZG"))},
        {25, 325, QStringLiteral("25a"), CaptionFromBars(QStringLiteral("25a. Wydatki poniesione na własne cele mieszkaniowe od dnia odpłatnego zbycia,|nie później niż w okresie dwóch lat od końca roku podatkowego, w którym nastąpiło odpłatne zbycie|(wydatki za kwotę przychodu uzyskanego ze zbycia tej nieruchomości lub tego prawa majątkowego)"))},
        {25, 25, QStringLiteral("25"), CaptionFromBars(QStringLiteral("25. Kwota dochodu zwolnionego na podstawie art.21 ust.1 pkt 131 ustawy|Przy kilku zbyciach w roku dochód zwolniony oblicza się osobno dla każdego zbycia:|zablokuj obliczanie pola i wpisz sumę tych kwot."))},
        {28, 328, QStringLiteral("28a"), CaptionFromBars(QStringLiteral("28a. Podatek zapłacony za granicą przeliczony na złote (art.30e ust.8 i 9 ustawy)"))},
        {28, 28, QStringLiteral("28"), CaptionFromBars(QStringLiteral("28. Podatek możliwy do odliczenia przeliczony na złote (art.30e ust.8 i 9 ustawy)"))},
        {30, 330, QStringLiteral("30a"), CaptionFromBars(QStringLiteral("30a. Zryczałtowany podatek dochodowy, o którym mowa w art.29, 30 i 30a (Z WYJĄTKIEM art.30a ust.1 pkt 1-3) ustawy,|jeżeli podatek ten nie został pobrany przez płatnika,|z wyjątkiem podatku wykazanego w poz.31, 32, 33 oraz w części F|(po zaokrągleniu do pełnych złotych)"))},
        {30, 230, QStringLiteral("30b"), CaptionFromBars(QStringLiteral("30b. Zryczałtowany podatek dochodowy, o którym mowa w art.30a ust.1 pkt 1-3 ustawy,|jeżeli podatek ten nie został pobrany przez płatnika,|z wyjątkiem podatku wykazanego w poz.31, 32, 33 oraz w części F|(w zł i gr - zgodnie z przypisem \"2)\")"))},
        {31, 331, QStringLiteral("31a"), CaptionFromBars(QStringLiteral("31a. Zryczałtowany podatek obliczony od przychodów (dochodów), o których mowa w art.30a ust.1 pkt 1-5 (Z WYJĄTKIEM art.30a ust.1 pkt 1-3) ustawy,|uzyskanych poza granicami Rzeczypospolitej Polskiej"))},
        {31, 231, QStringLiteral("31b"), CaptionFromBars(QStringLiteral("31b. Zryczałtowany podatek obliczony od przychodów (dochodów), o których mowa w art.30a ust.1 pkt 1-3 ustawy,|uzyskanych poza granicami Rzeczypospolitej Polskiej"))},
        {32, 332, QStringLiteral("32a"), CaptionFromBars(QStringLiteral("32a. Podatek zapłacony za granicą, o którym mowa w art.30a ust.9 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) INNYCH NIŻ wymienione w art.30a ust.1 pkt 1-3 ustawy"))},
        {32, 232, QStringLiteral("32b"), CaptionFromBars(QStringLiteral("32b. Podatek zapłacony za granicą, o którym mowa w art.30a ust.9 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) wymienionych w art.30a ust.1 pkt 1-3 ustawy"))},
        {33, 333, QStringLiteral("33a"), CaptionFromBars(QStringLiteral("33a. Podatek zapłacony za granicą, o którym mowa w art.30a ust.10 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) INNYCH NIŻ wymienione w art.30a ust.1 pkt 1-3 ustawy"))},
        {33, 233, QStringLiteral("33b"), CaptionFromBars(QStringLiteral("33b. Podatek zapłacony za granicą, o którym mowa w art.30a ust.10 ustawy (przeliczony na złote)|dotyczący przychodów (dochodów) wymienionych w art.30a ust.1 pkt 1-3 ustawy"))},
        {51, 51, QStringLiteral("51"), CaptionFromBars(QStringLiteral("51. Numer KRS Organizacji Pożytku Publicznego|Numer KRS jest widoczny w formularzu, gdy wystąpi kwota 1% podatku."))},
        {51, 751, QStringLiteral("51a"), CaptionFromBars(QStringLiteral("51a. Nazwa Organizacji Pożytku Publicznego|To jest pole informacyjne i może pozostać niewypełnione."))},
        {52, 359, QStringLiteral("52a"), CaptionFromBars(QStringLiteral("52a. Maksymalna kwota jaką podatnik chce przekazać dla OPP|(wypełnić w przypadku wnioskowania niższej kwoty niż limit 1% podatku)"))},
        {52, 52, QStringLiteral("52"), CaptionFromBars(QStringLiteral("52. Wnioskowana kwota dla OPP (do 1% podatku)"))},
    };
    return Table;
}

// The ranges include both ends. Amount sub-fields stand before the position they belong to, so
// that it finds them ready: 320 and 321 come before 20, 325 before 25 and 359 before 52. A new
// amount sub-field needs its place ahead of its position too. The name 751 is no amount and
// follows its number, 51.
const std::vector<TFieldRange> CalcOrder = {
    {1, 19}, {101, 102}, {320, 320}, {321, 321}, {20, 20}, {421, 421}, {422, 422}, {21, 21}, {222, 222},
    {322, 322}, {22, 24}, {325, 325}, {25, 27}, {328, 328}, {28, 29}, {230, 230}, {330, 330}, {30, 30},
    {231, 231}, {331, 331}, {31, 31}, {232, 232}, {332, 332}, {32, 32}, {233, 233}, {333, 333}, {33, 33},
    {34, 51}, {751, 751}, {359, 359}, {52, 58}, {404, 407}};

// Has the same form as the calculation order but leaves out the amount sub-fields. The one number
// out of sequence is 751, the organisation's name, placed between its KRS number (51) and the
// requested amount (52).
const std::vector<TFieldRange> TabOrder = {{1, 51}, {751, 751}, {52, 58}};

// The type matters: the functions below reach the engine by dynamic_cast to TPolaFormulPIT39_4,
// and any other engine class would come out of it as a null pointer.
std::unique_ptr<TPITFormulCalc> MakePit39Engine()
{
    return std::make_unique<TPolaFormulPIT39_4>();
}

} // namespace

// The lambda fills the layout once, on the first call, and every later call returns the same
// object. The shared rules find the positions of this form only through these numbers, so a change
// to the form's numbering has to be made here as well as in the tables above.
const TZGReturnLayout& Pit39Layout()
{
    static const TZGReturnLayout Layout = [] {
        TZGReturnLayout l;
        l.Symbol = QStringLiteral("PIT39_4");
        l.ShortName = QStringLiteral("PIT-39");
        l.ZGPattern = QStringLiteral("PITZG39_Z%n");
        l.SpouseZGPattern = QStringLiteral("PITZG39_M_Z%n");
        l.Footnote = 2;
        l.AttachCount = 56;
        l.ForeignRevenue = 321;
        l.ForeignTax = 328;
        // The signs make the foreign income 321 - 422 + 322. With revenue 100000, costs 60000 and
        // depreciation 5000 it is 100000 - 60000 + 5000 = 45000. The tax paid abroad (328) has
        // sign 0 and leaves that sum alone.
        l.ForeignAmounts = {{321, 133, QStringLiteral("przychodu"), 1},
                            {422, 233, QStringLiteral("kosztów"), -1},
                            {322, 333, QStringLiteral("odpisów amortyzacyjnych"), 1},
                            {328, 34, QStringLiteral("podatku"), 0}};
        l.Credit = 28;
        l.CreditTax = 27;
        l.WholeIncome = 23;
        // Only the foreign revenue and the foreign tax call for a PIT/ZG; the costs (422) and the
        // depreciation (322) are not in this list.
        l.ForeignUsed = {321, 328};
        l.ForeignTaxTexts = {28, 328};
        // The whole lump-sum block follows from this number: positions 30 to 33 with sub-fields
        // 230 to 233 and 330 to 333, the balance at 34, the excess at 35 and their footnote marks
        // at 134 and 135.
        l.LumpFirst = 30;
        l.Remark = 55;
        l.Signature = 57;
        l.OppKrs = 51;
        l.OppName = 751;
        l.OppPurpose = 53;
        l.OppCheckBox = 54;
        l.OppRequested = 359;
        l.OppTax = 29;
        l.OppOnePercent = 52;
        l.Table19Positions = {321, 328, 422};
        l.OppContactTarget = 55;
        return l;
    }();
    return Layout;
}

void TPolaFormulPIT39_4::InitFieldLinks()
{
    InitZGReturnLinks(this, Pit39Layout());
}

void RefreshPit39Context(TPITFormulCalc* PolaFormul)
{
    RefreshZGReturnContext(dynamic_cast<TPolaFormulPIT39_4*>(PolaFormul), Pit39Layout());
}

// Answers in two steps: the shared function goes first, and only the codes it declines reach the
// switch. Codes 15, 18 and 24 work on the engine and need one of this unit's class; they return an
// empty QVariant because their result is the change made to it.
QVariant Pit39Info(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola)
{
    static const TTaxUnitInfo Info = [] {
        // The shared answers have to be copied first, since this sets the whole structure; the
        // lines after it then put in what belongs to PIT-39.
        TTaxUnitInfo info = ZGReturnInfoOf(Pit39Layout());
        info.ShortSymbol = QStringLiteral("PIT39");
        info.ShortCaption = QStringLiteral("PIT-39(4)(za 2012)");
        info.FormVersion = 30;
        info.Numbers = NumberTable(532540, 532551, 476358);
        info.NumberCount = 13;
        info.DisplaySymbol = QStringLiteral("PIT-39");
        info.RefreshContext = &RefreshPit39Context;
        return info;
    }();
    auto* E = dynamic_cast<TPolaFormulPIT39_4*>(PolaFormul);
    QVariant answer;
    if (AnswerZGReturnInfo(Pit39Layout(), Info, Nr, E, NrPola, answer))
        return answer;
    switch (Nr) {
    // Codes 15 and 18 both go through SetCalcOrder and differ only in the list: the calculation
    // order here, the tab order there.
    case 15: E->SetCalcOrder(CalcOrder); return QVariant();
    case 18: E->SetCalcOrder(TabOrder); return QVariant();
    case 24: E->AddSubFields(SubFieldTable()); return QVariant();
    // The question about the organisation belongs to its number (51), its name (751), the
    // requested limit (359) and the 1 % amount (52); other positions get an empty answer.
    case 27:
        return NrPola == 51 || NrPola == 52 || NrPola == 359 || NrPola == 751 ? OppQuestionHook() : QVariant();
    default: return QVariant();
    }
}

QVariant Pit39UI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject*, TFormulField* Field)
{
    return ZGReturnUI(Pit39Layout(), Code, FormWindow, PolaFormul, Field);
}

void RegisterPIT39_4()
{
    LinkedFieldTabs = true;
    RegisterPITUnit(&Pit39Calc, &Pit39Suggest, &Pit39Info, &Pit39UI, &MakePit39Engine, ZGReturnHooks());
    DeclareSuggestedPositions(Pit39Layout().Symbol, &Pit39Suggests);
}
