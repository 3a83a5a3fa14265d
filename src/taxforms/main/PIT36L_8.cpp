/*
 * Supplies the PIT-36L return for 2012 to the form engine: its sub-fields, calculation and tab
 * orders, links to personal data, dialogs and registration. RegisterPIT36L_8 hands over the
 * callbacks, after which Pit36LInfo and Pit36LUI answer requests by code, from static tables built
 * at first use. RefreshPit36LContext stores on the engine whose return this is and which PIT/B,
 * PIT/Z and PIT/ZG attachments belong to it. The two dialog hooks write position texts first and
 * then recalculate, so that the pass sees the new values. Position 1038 keeps the answer about
 * part F between calls.
 */
#include "taxforms/main/PIT36L_8.h"

#include "base/Seams.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/document/DataText.h"
#include "formmodel/fields/DefFields.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/definitions/SourceElement.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"

#include <QObject>

#include <memory>

namespace {

// ---- tables -----------------------------------------------------------------------------

// A caption with the form's line-break marks.
QString Caption(const char* Text)
{
    // The text is decoded from UTF-8 before the replacement, since the mark U+02D9 takes two bytes
    // in the source but is a single QChar once decoded.
    return QString::fromUtf8(Text).replace(QChar(0x02D9), DataTextLineBreak);
}

// Maps a position to the rows of its sub-field frame, in display order. A row whose Sub equals its
// Parent puts the position itself into the frame, as with 34: the frame shows 334 (the
// contributions) and then 34 (the part not above the income). Positions such as 23 or 60 have no
// row of their own, just their sub-fields.
const std::vector<TRTabPodpol>& SubFieldTable()
{
    struct Row {
        quint16 Parent, Sub;
        const char* Label;
        const char* Text;
    };
    static const Row Rows[] = {
        {23, 323, "23a", "23a. Przychód z pozarolniczej działalności gospodarczej"},
        {23, 324, "23b", "23b. Kwoty zwiększające przychód z tytułu utraty przez podatnika˙prawa do ulg inwestycyjnych, w związku z art.7 ust.19 i 20 ustawy z˙dnia 9 listopada 2000 r. (Dz.U. Nr 104, poz.1104, z późn. zm.)˙- jeśli tej kwoty nie wykazano w przychodzie w załączniku PIT/B"},
        {23, 325, "23c", "23c. Przychód uzyskany z zagranicy, o którym mowa w art.30c ust.4 i 5 ustawy˙ wykazany w informacji PIT/ZG"},
        {23, 326, "23d", "23d. Doliczenia do dochodu z tytułów wymienionych w art.45 ust.3a ustawy˙(tj. otrzymania zwrotu uprzednio odliczonych od dochodu kwot),˙w wysokości uprzednio odliczonej od źródła przychodów"},
        {24, 424, "24a", "24a. Koszty uzyskania przychodów z pozarolniczej działalności gospodarczej"},
        {24, 524, "24b", "24b. Koszty uzyskania przychodów z zagranicy, o których mowa w art.30c ust.4 i 5 ustawy˙ wykazanych w informacji PIT/ZG"},
        {33, 133, "33a", "33a. Straty z lat ubiegłych˙z pozarolniczej działalności gospodarczej"},
        {33, 333, "33b", "33b. Straty z lat ubiegłych˙z działów specjalnych produkcji rolnej"},
        {34, 334, "34a", "34a. Składki na ubezpieczenia społeczne"},
        {34, 34, "34", "34. Składki na ubezpieczenia społeczne - w wysokości nieprzekraczającej˙dochodu pomniejszonego o straty z lat ubiegłych"},
        {36, 336, "36a", "36a. Wpłaty na indywidualne konto zabezpieczenia emerytalnego (IKZE)"},
        {36, 36, "36", "36. Wpłaty na indywidualne konto zabezpieczenia emerytalnego (IKZE) - w wysokości nieprzekraczającej˙dochodu pomniejszonego o straty z lat ubiegłych i o składki na ubezpieczenia społeczne"},
        {52, 252, "52a", "52a. Ulga podatnika, o której mowa w art.27g ustawy˙- obliczona przez podatnika zgodnie z art.27g ustawy"},
        {52, 52, "52", "52. Ulga, o której mowa w art.27g ustawy - ˙w wysokości nieprzekraczającej podatku pomniejszonego ˙o kwotę składek na ubezpieczenie zdrowotne"},
        {50, 350, "50a", "50a. Składki na ubezpieczenie zdrowotne ˙Kwota składki na ubezpieczenie zdrowotne, o którą zmniejsza się podatek, ˙nie może przekroczyć 7,75% podstawy wymiaru tej składki."},
        {50, 50, "50", "50. Składki na ubezpieczenie zdrowotne - w wysokości nieprzekraczającej podatku"},
        {48, 348, "48a", "48a. Podatek zapłacony za granicą przeliczony na złote"},
        {48, 48, "48", "48. Podatek możliwy do odliczenia przeliczony na złote"},
        {38, 438, "38a", "38a. Utrata prawa do odliczeń z pozarolniczej działalności gospodarczej ˙albo utrata prawa do zwolnienia na podst. przepisów wykonawcz.˙do ustawy o SSE lub art.21 ust.5b-5c ustawy"},
        {38, 538, "38b", "38b. Utrata prawa do odliczeń z działów specjalnych produkcji rolnej"},
        {60, 360, "60a", "60a. Zryczałtowany podatek dochodowy, o którym mowa w art.29, 30 i 30a (Z WYJĄTKIEM art.30a ust.1 pkt 1-3) ustawy,˙jeżeli podatek ten nie został pobrany przez płatnika,˙z wyjątkiem podatku wykazanego w poz.61, 62, 63 i w części K˙(po zaokrągleniu do pełnych złotych)"},
        {60, 260, "60b", "60b. Zryczałtowany podatek dochodowy, o którym mowa w art.30a ust.1 pkt 1-3 ustawy,˙jeżeli podatek ten nie został pobrany przez płatnika,˙z wyjątkiem podatku wykazanego w poz.61, 62, 63 i w części K˙(w zł i gr - zgodnie z przypisem \"3)\")"},
        {61, 361, "61a", "61a. Zryczałtowany podatek obliczony od przychodów (dochodów), o których mowa w art.30a ust.1 pkt 1-5 (Z WYJĄTKIEM art.30a ust.1 pkt 1-3) ustawy,˙uzyskanych poza granicami Rzeczypospolitej Polskiej"},
        {61, 261, "61b", "61b. Zryczałtowany podatek obliczony od przychodów (dochodów), o których mowa w art.30a ust.1 pkt 1-3 ustawy,˙uzyskanych poza granicami Rzeczypospolitej Polskiej"},
        {62, 362, "62a", "62a. Podatek zapłacony za granicą, o którym mowa w art.30a ust.9 ustawy (przeliczony na złote)˙dotyczący przychodów (dochodów) INNYCH NIŻ wymienione w art.30a ust.1 pkt 1-3 ustawy"},
        {62, 262, "62b", "62b. Podatek zapłacony za granicą, o którym mowa w art.30a ust.9 ustawy (przeliczony na złote)˙dotyczący przychodów (dochodów) wymienionych w art.30a ust.1 pkt 1-3 ustawy"},
        {63, 363, "63a", "63a. Podatek zapłacony za granicą, o którym mowa w art.30a ust.10 ustawy (przeliczony na złote)˙dotyczący przychodów (dochodów) INNYCH NIŻ wymienione w art.30a ust.1 pkt 1-3 ustawy"},
        {63, 263, "63b", "63b. Podatek zapłacony za granicą, o którym mowa w art.30a ust.10 ustawy (przeliczony na złote)˙dotyczący przychodów (dochodów) wymienionych w art.30a ust.1 pkt 1-3 ustawy"},
        {105, 105, "105", "105. Numer KRS Organizacji Pożytku Publicznego˙Numer KRS jest widoczny w formularzu, gdy wystąpi kwota 1% podatku."},
        {105, 705, "105a", "105a. Nazwa Organizacji Pożytku Publicznego˙To jest pole informacyjne i może pozostać niewypełnione."},
        {106, 410, "106a", "106a. Maksymalna kwota jaką podatnik chce przekazać dla OPP˙(wypełnić w przypadku wnioskowania niższej kwoty niż limit 1% podatku)"},
        {106, 106, "106", "106. Wnioskowana kwota dla OPP (do 1% podatku)"},
    };
    static const std::vector<TRTabPodpol> table = [] {
        std::vector<TRTabPodpol> rows;
        // Labels like "23a" are plain ASCII, so Latin-1 is enough for them. The texts hold Polish
        // letters and the break mark and have to go through Caption.
        for (const Row& r : Rows)
            rows.push_back({r.Parent, r.Sub, QLatin1String(r.Label), Caption(r.Text)});
        return rows;
    }();
    return table;
}

// Flattens ranges into single numbers, keeping the order of the ranges. Both ends are included:
// {1, 23}, {323, 326} gives 1 to 23 and then 323 to 326, 27 numbers in all. A range whose Last is
// below its First adds nothing, and a number found in two ranges would appear twice.
std::vector<quint16> Expand(const std::vector<TFieldRange>& Ranges)
{
    std::vector<quint16> numbers;
    for (const TFieldRange& r : Ranges)
        for (int n = r.First; n <= r.Last; ++n)
            numbers.push_back(quint16(n));
    return numbers;
}

const TTaxUnitTables& Tables()
{
    static const TTaxUnitTables tables = [] {
        TTaxUnitTables t;
        t.SubFields = SubFieldTable();
        // Amount sub-fields stand before the position whose frame holds them: 323 to 326, 424 and
        // 524 come ahead of 23 and 24, and 348 ahead of 48. Moving a position in front of its
        // sub-fields would let it be calculated from values of the previous pass. The name 705
        // follows 105, as it is information and no amount. Positions 404 to 407 come last and are
        // absent from TabOrder.
        t.CalcOrder = {{1, 22},    {323, 326}, {424, 424}, {524, 524}, {23, 32},   {233, 233}, {133, 133},
                       {333, 333}, {33, 33},   {334, 334}, {34, 35},   {336, 336}, {36, 37},   {438, 438},
                       {538, 538}, {38, 47},   {348, 348}, {48, 49},   {350, 350}, {50, 51},   {252, 252},
                       {52, 59},   {260, 260}, {360, 360}, {60, 60},   {261, 261}, {361, 361}, {61, 61},
                       {262, 262}, {362, 362}, {62, 62},   {263, 263}, {363, 363}, {63, 63},   {64, 105},
                       {705, 705}, {410, 410}, {106, 116}, {404, 407}};
        // a position typed in the frame of its sub-fields comes first, then the sub-fields
        // the frame walks: the walk of the page passes the sub-fields, which have no box of
        // their own, and opens the frame at the position
        t.TabOrder = Expand({{1, 23},    {323, 326}, {24, 24},   {424, 424}, {524, 524}, {25, 33},   {133, 133},
                             {333, 333}, {233, 233}, {334, 334}, {34, 35},   {336, 336}, {36, 38},   {438, 438},
                             {538, 538}, {39, 47},   {348, 348}, {48, 48},   {49, 49},   {350, 350}, {50, 60},
                             {360, 360}, {260, 260}, {61, 61},   {361, 361}, {261, 261}, {62, 62},   {362, 362},
                             {262, 262}, {63, 63},   {363, 363}, {263, 263}, {64, 105},  {705, 705}, {410, 410},
                             {106, 116}});
        return t;
    }();
    return tables;
}

// Names the hook of a position; an invalid QVariant means that it has none. A name returned here
// must be spelled exactly as it is registered, or the hook cannot be found.
QVariant FieldHookName(TPITFormulCalc* E, quint16 N)
{
    switch (N) {
    case 58: return QStringLiteral("PytaniePIT36L_SumaZaliczekWplaconych");
    case 105: case 106: case 410: case 705:
        // The four positions about the public benefit organisation share one question, which is
        // dropped when the package has OppExclusive set.
        return OppPackage().OppExclusive ? QVariant() : QVariant(QStringLiteral("PytanieOPP"));
    case 107:
        // The hint about the specific purpose needs both a text to show and an amount in 106
        // strictly above 10 units; exactly 10 gives no hook.
        if (!OppPackage().SpecificPurposeText.isEmpty() && GetPozAmount(E, 106) > Currency::fromUnits(10))
            return QStringLiteral("InfoCelSzczegolowyProc");
        return QVariant();
    default: return QVariant();
    }
}

// ---- hooks ------------------------------------------------------------------------------

QString N(int Value)
{
    return QString::number(Value);
}

// ---- set context ------------------------------------------------------------------------

bool TakesPart(TPITFormulCalc* E, const QString& Alias)
{
    // Being present in the set and taking part in it are separate facts. The context refresh asks
    // this after it has found the document, and keeps both answers.
    return IsPozInSetOf(E, Alias, 0, TChoiceSet());
}

// Gives the caller ownership of a new engine. It has to be of this class, because
// RefreshPit36LContext ignores an engine that does not cast to it.
std::unique_ptr<TPITFormulCalc> MakeEngine()
{
    return std::make_unique<TPolaFormulPIT36L_8>();
}

// The keys are the names by which hooks are looked up; the key of the advance-payment question is
// the string FieldHookName returns for position 58. Renaming one side alone would break the
// connection.
TFieldHookTable Hooks()
{
    return WithOppHooks({{QStringLiteral("PytaniePIT36L_SumaZaliczekWplaconych"), &PytaniePIT36L_SumaZaliczekWplaconych},
                         {QStringLiteral("PytaniePIT36L_OdliczeniaDoKtorychUtraconoPrawo"),
                          &PytaniePIT36L_OdliczeniaDoKtorychUtraconoPrawo}});
}

} // namespace

// Offers to take the advances due (55) as the advances paid (58). Yes copies and recalculates, No
// just tells the user to enter the payments actually made, and Cancel changes nothing. Cancel is
// the default button, so pressing Enter by habit does not overwrite 58.
void PytaniePIT36L_SumaZaliczekWplaconych(THookQueryProc Query, void* QueryArg, quint16, const THookQueryMethod& Method,
                                          qintptr)
{
    const THookContext context = QueryHookContext(Query, QueryArg, Method);
    TPITFormulCalc* E = context.Engine;
    if (!E)
        return;
    const int answer = UserInterface().MessageBox(
        QStringLiteral("Czy kwota zaliczek FAKTYCZNIE ZAPŁACONYCH przez podatnika jest równa kwocie zaliczek "
                       "NALEŻNYCH?\nJeśli tak, to do poz.")
            + N(58) + QStringLiteral(" można przenieść kwotę z poz.") + N(55) + QStringLiteral(".\n\n")
            + QStringLiteral("Czy przenieść tę kwotę?"),
        QStringLiteral("Kwota w poz.") + N(58), MB::YESNOCANCEL | MB::ICONQUESTION | MB::DEFBUTTON3);
    if (answer == ID::YES) {
        // The text of 55 replaces whatever 58 held, so an empty 55 empties 58 as well. The
        // recalculation comes after the copy and before the confirmation, so that the message
        // appears when the dependent positions are already up to date.
        SetPozText(E, 58, GetPozText(E, 55));
        RecalcWithinCalc(E);
        UserInterface().MessageBox(QStringLiteral("Przeniesiono kwotę z poz.") + N(55) + QStringLiteral(" do poz.") + N(58)
                                       + QStringLiteral("."),
                                   QStringLiteral("Informacja"), MB::OK | MB::ICONINFORMATION);
    } else if (answer == ID::NO) {
        UserInterface().MessageBox(QStringLiteral("Kwotę w poz.") + N(58)
                                       + QStringLiteral(" należy wpisać na podstawie faktycznie dokonanych wpłat przez "
                                                        "podatnika."),
                                   QStringLiteral("Informacja"), MB::OK | MB::ICONINFORMATION);
    }
}

// Asks whether the amount in 38 belongs wholly to one source of income, as the calculation of part
// F assumes. The answer is kept in 1038: empty means that the assumption holds, "1" that the user
// works out part F personally.
void PytaniePIT36L_OdliczeniaDoKtorychUtraconoPrawo(THookQueryProc Query, void* QueryArg, quint16,
                                                    const THookQueryMethod& Method, qintptr)
{
    TPITFormulCalc* E = QueryHookContext(Query, QueryArg, Method).Engine;
    if (!E)
        return;
    const QString caption = QStringLiteral("Obliczenia w części F");
    const int answer = UserInterface().MessageBox(
        QStringLiteral("Przy obliczeniu kwot w części F program przyjął, że kwota wpisana w poz.") + N(38)
            + QStringLiteral(" dotyczy ") + QStringLiteral("w całości przychodu z pozarol. dział. gosp. (poz.")
            + QStringLiteral("23") + QStringLiteral(") ") + QStringLiteral("lub działów spec. prod. rolnej (poz.") + N(28)
            + QStringLiteral(").") + QStringLiteral("\n\n")
            + QStringLiteral("Czy sytuacja podatnika jest faktycznie zgodna z tym założeniem?"),
        caption, MB::YESNO | MB::ICONQUESTION | MB::DEFBUTTON3);
    if (answer == ID::YES) {
        // The old mark has to be read before it is erased. A recalculation is needed just when the
        // mark was set, since otherwise the assumption was already in force and nothing changes.
        const bool hadText = !GetPozText(E, 1038).isEmpty();
        SetPozText(E, 1038, QString());
        if (hadText)
            RecalcWithinCalc(E);
        return;
    }
    UserInterface().MessageBox(QStringLiteral("W takim przypadku podatnik sam musi obliczyć kwoty w polach części F."),
                               caption, MB::OK | MB::ICONINFORMATION);
    // Tells a first No from a repeated one, and so must be read before 1038 is written. On the
    // first, 1038 is empty: 39 to 43 are emptied, the mark is set and the return is recalculated.
    // On the next, 1038 holds "1", so the amounts the user has typed there since are kept.
    const bool clear = GetPozText(E, 1038).isEmpty();
    if (clear)
        for (int n = 39; n <= 43; ++n)
            SetPozText(E, n, QString());
    // Set before the recalculation, so that the pass already finds part F marked as the user's
    // own.
    SetPozText(E, 1038, QStringLiteral("1"));
    if (clear)
        RecalcWithinCalc(E);
}

void TPolaFormulPIT36L_8::InitFieldLinks()
{
    // Existing links end the method, so repeated calls do not add them twice; the formatting of
    // the lump-sum sub-fields below is skipped with them.
    if (!FieldLinks().IsEmpty())
        return;
    // The prefix selects the person whose data the links reach: "1" for the taxpayer's return, "2"
    // for the other one. Both returns use the same positions, so a wrong prefix would mix the data
    // of the two persons.
    const QString prefix = IsCalcAliasP(this, Pit36LSymbol) ? QStringLiteral("1") : QStringLiteral("2");
    AddFieldLinksNamed({1}, prefix, {QStringLiteral("NIP_PESEL")}, true);
    AddFieldLinks({4, 5}, prefix);
    std::vector<int> identity;
    // Positions 7 to 19 are linked by number, 13 in all; 6 is left out on purpose of the ranges,
    // between 4 and 5 above and 7 here.
    for (int n = 7; n <= 19; ++n)
        identity.push_back(n);
    AddFieldLinks(identity, prefix);
    // With 60 as the first position this covers 260 to 263, rounded up in grosze, and 360 to 363,
    // of which 360 is in whole złoty and the rest in grosze.
    FormatLumpSumSubFields(this, 60);
}

// Recomputes the engine's picture of its set. A null engine, one of another class or one without
// FullContext is left untouched, so its context fields keep their earlier values. The role is
// settled first because the aliases of the attachments depend on it: the spouse's carry "_M".
void RefreshPit36LContext(TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<TPolaFormulPIT36L_8*>(PolaFormul);
    if (!E || !E->FullContext)
        return;
    E->TaxpayerRole = IsCalcAliasP(E, Pit36LSymbol);
    E->SpouseRole = !E->TaxpayerRole;
    const bool t = E->TaxpayerRole;

    E->PitBPattern = t ? QStringLiteral("PITB_Z%n") : QStringLiteral("PITB_M_Z%n");
    // The engine keeps these values between refreshes and the loop can only raise them, so without
    // the reset a removed attachment would still count.
    E->HasPitB = E->PitBActive = false;
    E->PitBCount = 0;
    for (int n = 0; n <= 5; ++n) {
        const QString alias = ExpandAliasNumber(E->PitBPattern, n);
        // A gap does not end the search, unlike the PIT/ZG count, which stops at the first missing
        // copy. With copies 0 and 2 present and just 2 taking part, HasPitB and PitBActive are
        // true and PitBCount is 1.
        if (!HasSubDocument(E, alias))
            continue;
        E->HasPitB = true;
        if (TakesPart(E, alias)) {
            E->PitBActive = true;
            ++E->PitBCount;
        }
    }

    E->PitZAlias = t ? QStringLiteral("PITZ") : QStringLiteral("PITZ_M");
    E->HasPitZ = HasSubDocumentP(E, E->PitZAlias);
    E->PitZActive = E->HasPitZ && TakesPart(E, E->PitZAlias);

    E->PitZGPattern = t ? QStringLiteral("PITZG36L_Z%n") : QStringLiteral("PITZG36L_M_Z%n");
    // HasPitZG is filled by the call through its reference parameter. It can be true while the
    // count is 0, when copies are attached but none takes part; PitZGActive is then false.
    E->PitZGCount = CountPitZGCopies(E, E->PitZGPattern, E->HasPitZG);
    E->PitZGActive = E->PitZGCount > 0;
}

// Answers a request by its code Nr in three steps: the unit's fixed data, then its tables, then
// the codes particular to this form. A code handled by an earlier step does not reach the switch.
QVariant Pit36LInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola)
{
    static const TTaxUnitInfo Info = [] {
        TTaxUnitInfo info{.Symbol = Pit36LSymbol,
                          .ShortSymbol = QStringLiteral("PIT36L"),
                          .ShortCaption = QStringLiteral("PIT-36L(8)(za 2012)"),
                          .GroupSymbol = QStringLiteral("RUZIV"),
                          .FormVersion = 80,
                          .FlagCodes = {6, 50, 53},
                          .NumberCount = 25,
                          .DisplaySymbol = QStringLiteral("PIT-36L"),
                          .YearPosition = 4,
                          .TaxOfficePositions = {5},
                          .RefreshContext = &RefreshPit36LContext};
        info.Numbers = NumberTable(426540, 426563, 238682);
        return info;
    }();
    QVariant answer;
    if (AnswerUnitInfo(Info, Nr, PolaFormul, NrPola, answer))
        return answer;
    // True means that the tables have dealt with the code; the return value then carries nothing,
    // and the caller gets an invalid QVariant.
    if (AnswerUnitTables(Tables(), Nr, PolaFormul))
        return QVariant();
    switch (Nr) {
    // Builds a description such as "PIT-36L - 2012, " followed by the texts of 7 and 8, with the
    // year taken from position 4.
    case 11: return NameDescription(PolaFormul, QStringLiteral("PIT-36L"), 4, {7, 8});
    case 27: return FieldHookName(PolaFormul, NrPola);
    default: return QVariant();
    }
}

// Position 52 gets the special editor for its relief. The last two arguments are the positions of
// the organisation's KRS number (105) and name (705), matching the sub-field table.
QVariant Pit36LUI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject*, TFormulField* Field)
{
    static const std::vector<TSpecialEditorUse> Editors = {{SpecialEditor::UlgaAbolicyjnaPIT36L, {52}}};
    return AnswerUnitUI(Code, FormWindow, PolaFormul, Field, Editors, 105, 705);
}

void AddPit36LDefaultFields()
{
    // These positions are kept to the grosz, with two decimals and a rounding step of 0.01. 1025
    // and 1026 occur in neither the calculation nor the tab order.
    AddDefaultFieldParams(Pit36LSymbol, {27, 32, 58, 1025, 1026},
                          {{QStringLiteral("DECIMAL"), 2}, {QStringLiteral("ROUND"), 0.01}});
    AddDefaultFieldParams(Pit36LSymbol, {705}, {{QStringLiteral("NOTAB"), true}});
}

void RegisterPIT36L_8()
{
    static bool done = false;
    if (done)
        return;
    // Set before the registering calls, so a second call, even one made while they run, returns at
    // once and the unit is not registered twice.
    done = true;
    RegisterPITUnit(&Pit36LCalc, &Pit36LSuggest, &Pit36LInfo, &Pit36LUI, &MakeEngine, Hooks());
    DeclareSuggestedPositions(Pit36LSymbol, &Pit36LSuggests);
    AddPit36LDefaultFields();
}
