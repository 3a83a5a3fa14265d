/*
 * Describes PIT/D to the engine: its sub-fields, calculation order, links, tab order and answers
 * to requests. RefreshPitDContext finds the returns and the PIT-2K that go with the form, and
 * InitFieldLinks and AnswerPitDTabOrder build on what it stored. RegisterPITD_22A hands over the
 * functions together with the calculation and the field settings. Positions 30, 38 and 47 are
 * split into sub-fields, whose numbers must agree between the sub-field table, the calculation
 * order and the field settings.
 */
#include "taxforms/other/PITD_22A.h"

#include "formmodel/engine/CalcHelpers.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"
#include "taxforms/other/UnitCall.h"

#include <memory>
#include <numeric>

namespace {

// Each row gives a position, the number of one of its fields, a label and a caption. The last two
// digits of the field number repeat the position, so 230 and 830 belong to 30 and 247 to 47. The
// position itself is also listed among its fields.
const std::vector<TRTabPodpol>& SubFieldTable()
{
    static const std::vector<TRTabPodpol> table = {
        {30, 730, QStringLiteral("30rok"), QStringLiteral("30Rok zakończenia inwestycji")},
        {30, 230, QStringLiteral("30"),
         CaptionLines({QStringLiteral("30a. Kwota zaciągniętego kredytu (pożyczki) udzielonego podatnikowi"),
                       QStringLiteral("po dniu 1 stycznia 2002 r. a przed dniem 1 stycznia 2007 r. przeznaczona na własne potrzeby mieszkaniowe")})},
        {30, 330, QStringLiteral("30"),
         CaptionLines({QStringLiteral("30b. Kwota zapłaconych odsetek od kredytu (pożyczki) przeznaczonego na własne potrzeby mieszkaniowe"),
                       QStringLiteral("(jeszcze nieodliczonych w poprzednich latach)")})},
        {30, 430, QStringLiteral("30"),
         QStringLiteral("30c. Kwota kredytu (pożyczki) przeznaczona na wydatki niepodlegające odliczeniu, np. zakup gruntu")},
        {30, 530, QStringLiteral("30"), QStringLiteral("30d. Łączna kwota wydatków poniesionych w związku z inwestycją")},
        {30, 30, QStringLiteral("30"),
         QStringLiteral("30. Wydatki poniesione na spłatę odsetek od kredytu (pożyczki) przypadające do odliczenia w 2012 r.")},
        {30, 830, QStringLiteral("30"), QStringLiteral("30. Kwota obliczona samodzielnie")},
        {38, 238, QStringLiteral("38a"), QStringLiteral("38a. Przysługujący podatnikowi (i/lub małżonkowi) limit odliczeń w latach 1992-2012")},
        {38, 338, QStringLiteral("38b"), QStringLiteral("38b. Limit odliczeń wykorzystany w latach 1992-2011")},
        {38, 438, QStringLiteral("38c"),
         CaptionLines({QStringLiteral("38c. Kwota wydatków mieszkaniowych poniesionych w 2012 r."),
                       QStringLiteral("(na zasadzie praw nabytych) - wpisz pełną kwotę")})},
        {38, 38, QStringLiteral("38"),
         CaptionLines({QStringLiteral("38. Kwota wydatków mieszkaniowych poniesionych w 2012 r."),
                       QStringLiteral("OGRANICZONA DO PRZYSŁUGUJĄCEGO LIMITU")})},
        {47, 247, QStringLiteral("47a"), QStringLiteral("47a. Limit odliczeń wykorzystany w latach ubiegłych 1992-2011")},
        {47, 347, QStringLiteral("47b"),
         CaptionLines({QStringLiteral("47b. Kwota dalszych wydatków poniesionych w 2012 r. na kontynuację "),
                       QStringLiteral("systemat. gromadzenia oszczędności w kasie mieszkaniowej")})},
        {47, 447, QStringLiteral("47c"),
         CaptionLines({QStringLiteral("47c. Kwota spłaconych w 2012 r. odsetek od kredytu bankowego lub pożyczki z zakładu pracy "),
                       QStringLiteral("otrzymanych w latach 1992-1993 na cele mieszkaniowe (zawierająca się w kwocie z poz.38c)"),
                       QStringLiteral("- w celu ustalenia przysługującego limitu odliczeń")})},
        {47, 47, QStringLiteral("47"),
         CaptionLines({QStringLiteral("47. Kwota przysługującego odliczenia z tytułu systematycznego "),
                       QStringLiteral("gromadzenia w 2012 r. oszczędności")})},
    };
    return table;
}

// Sub-fields are calculated before the position they belong to: 730, 830 and 230 to 530 before 30,
// 238 to 438 before 38, 247 to 447 before 47. A new sub-field needs its place here as well as in
// SubFieldTable.
const std::vector<TFieldRange>& CalcOrderTable()
{
    static const std::vector<TFieldRange> ranges = {{1, 29},   {101, 102}, {103, 104}, {730, 730}, {830, 830},
                                                    {230, 230}, {330, 330}, {430, 430}, {530, 530}, {30, 37},
                                                    {238, 238}, {338, 338}, {438, 438}, {38, 46},   {247, 247},
                                                    {347, 347}, {447, 447}, {47, 55}};
    return ranges;
}

// Writes position 3, the taxpayer's surname and first name, then the spouse's. The spouse's
// surname is added only if it differs from the taxpayer's, whatever the case of the letters.
QString Description(TPITFormulCalc* E)
{
    const auto t = [E](int N) { return GetPozText(E, N); };
    QString text = QStringLiteral("PIT/D - ") + t(3) + QLatin1Char(' ') + t(4) + QLatin1Char(' ') + t(5);
    if (t(4).toUpper() != t(17).toUpper())
        text += QLatin1Char(' ') + t(17);
    return text + QLatin1Char(' ') + t(18);
}

std::unique_ptr<TPITFormulCalc> MakePitDEngine()
{
    return std::make_unique<TPolaFormulPITD_22A>();
}

} // namespace

void TPolaFormulPITD_22A::InitFieldLinks()
{
    // The refresh of the PIT-2K below can call back into this method, because that form refreshes
    // the PIT/D while building its links. The flag makes the inner call return at once.
    if (m_linking)
        return;
    // Built the first time and again when the sides have changed places, since the links of 4
    // onwards and 17 onwards then name other persons.
    if (FieldLinks().IsEmpty() || Context.Swapped != m_swappedAtLinks) {
        m_linking = true;
        ClearFieldLinks();
        AddHousingLinks(this, Context, 4, 17);
        // read so that the engine calculates the filing situation first
        (void)GetFieldInteger(QStringLiteral("1005"), QString());
        // The partner is refreshed only after the new links are in place.
        if (HasPit2K)
            RefreshPartner(this, QStringLiteral("PIT2K"));
        m_linking = false;
    }
    // Remembered for the comparison above; without it every call after a swap would rebuild the
    // links.
    m_swappedAtLinks = Context.Swapped;
}

// Fills the context in a fixed order: the sides first, then the PIT-2K alias that follows from
// them, then whether that document is present. Without a full context the earlier values stay.
void RefreshPitDContext(TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<TPolaFormulPITD_22A*>(PolaFormul);
    if (!E || !E->FullContext)
        return;
    E->Context = ReadHousingContext(E, QStringLiteral("PITD"));
    E->Pit2KAlias = HousingAlias(E->Context, QStringLiteral("PIT2K"));
    E->HasPit2K = HousingPresent(E, E->Pit2KAlias);
}

// Leaves out of the 55 positions those that the way of filing makes needless. This affects only
// the order of moving through the form, not the values.
void AnswerPitDTabOrder(TPolaFormulPITD_22A* E)
{
    // positions 1 to 55 in order, made once
    static const std::vector<quint16> list = [] {
        std::vector<quint16> numbers(55);
        std::iota(numbers.begin(), numbers.end(), quint16(1));
        return numbers;
    }();
    TFieldNumberSet dropped;
    // Without an own PIT-36 or PIT-37 neither rule below applies and the whole list stays.
    const bool ownReturn = E->Context.Own.Has36 || E->Context.Own.Has37;
    // Both ends are included.
    const auto drop = [&dropped](int First, int Last) {
        for (int n = First; n <= Last; ++n)
            dropped.set(size_t(n));
    };
    // A joint return drops a pair of positions near the end of three groups: 35 and 36, 45 and 46,
    // 54 and 55.
    if (ownReturn && E->Joint)
        for (int n : {35, 36, 45, 46, 54, 55})
            dropped.set(size_t(n));
    // A single filer has no spouse, so the spouse's identifier in 2 and details in 17 to 29 go.
    // The ranges from 33, 43 and 52 are wider than the joint ones and contain them.
    if (ownReturn && E->Single) {
        drop(2, 2);
        drop(17, 29);
        drop(33, 36);
        drop(43, 46);
        drop(52, 55);
    }
    SetFilteredTabOrder(E, list, dropped);
}

// 101 is the same base number that PitDSuggests passes; the two must agree, or positions would be
// declared with no suggestion behind them.
void PitDSuggest(quint16 NrPola, quint16, TPITFormulCalc* PolaFormul)
{
    SuggestIdentifiers(PolaFormul, NrPola, 101);
}

bool PitDSuggests(quint16 NrPola)
{
    return SuggestsIdentifiers(NrPola, 101);
}

// Handles the requests peculiar to this form and leaves the others to AnswerUnitInfo. The engine
// may be null: the captions do not need it, and the cases that do test it first.
QVariant PitDInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola)
{
    static const TTaxUnitInfo Info = {.Symbol = PitDSymbol,
                                      .ShortSymbol = QStringLiteral("PITD"),
                                      .ShortCaption = QStringLiteral("PIT/D(22)(za 2012)"),
                                      .FormVersion = 221,
                                      .FlagCodes = {60},
                                      .DisplaySymbol = QStringLiteral("PIT/D"),
                                      .YearPosition = 3,
                                      .RefreshContext = &RefreshPitDContext};
    auto* E = dynamic_cast<TPolaFormulPITD_22A*>(PolaFormul);
    switch (Nr) {
    case PITInfoData::FullCaption:
        return QStringLiteral("PIT/D(22)(za 2012) Informacja o odliczeniu wydatków mieszkaniowych w roku podatkowym");
    case PITInfoData::CatalogPath: return QStringLiteral("Podatek dochodowy - PIT\\Załączniki");
    case PITInfo::Description: return E ? QVariant(E->DescriptionToPChar(Description(E))) : QVariant();
    case 15: if (E) E->SetCalcOrder(CalcOrderTable()); return QVariant();
    case 18: if (E) AnswerPitDTabOrder(E); return QVariant();
    // Answered with an empty value here, so that these two do not reach the shared answers.
    case 22: case 27: return QVariant();
    case 24: if (E) E->AddSubFields(SubFieldTable()); return QVariant();
    default: break;
    }
    QVariant answer;
    AnswerUnitInfo(Info, Nr, E, NrPola, answer);
    return answer;
}

// Leaves the work to the shared handler and only names the special editor, which position 30 alone
// uses.
QVariant PitDUI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject*, TFormulField* Field)
{
    static const std::vector<TSpecialEditorUse> Editors = {{SpecialEditor::UlgaOdsetkowa, {30}}};
    return AnswerUnitUI(Code, FormWindow, PolaFormul, Field, Editors, 0, 0);
}

void RegisterPITD_22A()
{
    // the sub-fields of 30, 38 and 47 come before their position in the tab order
    LinkedFieldTabs = true;
    // Registered before the declarations below, which refer to the unit by its symbol.
    RegisterPITUnit(&PitDCalc, &PitDSuggest, &PitDInfo, &PitDUI, &MakePitDEngine);
    DeclareSuggestedPositions(PitDSymbol, &PitDSuggests);
    DeclareTextOnlySuggestions(PitDSymbol);
    DeclareChecksWhileWriting(PitDSymbol);
    DeclareReadCheck(PitDSymbol, &CheckPitDTieAgainstMarks);
    // 730 is the year in which the investment was finished, so both the stored and the visible
    // format keep the year alone.
    AddDefaultFieldParams(PitDSymbol, {730},
                          {{QStringLiteral("DATATYPE"), 4},
                           {QStringLiteral("DATEFORMAT"), QStringLiteral("yyyy")},
                           {QStringLiteral("DATEFORMATVISIBLE"), QStringLiteral("yyyy")}});
    // 830 takes an amount the user worked out, kept to two decimals and rounded to 0.01.
    AddDefaultFieldParams(PitDSymbol, {830},
                          {{QStringLiteral("DATATYPE"), 1}, {QStringLiteral("DECIMAL"), 2}, {QStringLiteral("ROUND"), 0.01}});
}
