/*
 * Checks the positions of a PIT-2K statement, offers identifier suggestions and answers the
 * engine's questions about the form. RefreshPit2KContext records which return and which PIT/D go
 * with the form, and the links, the tab order and some of the checks read that record. Pit2KCalc
 * takes one position number at a time, 0 standing for a step that belongs to no position, and
 * passes it to Checks. RegisterPIT2K_6 hands these functions to the engine and ties the further
 * declarations to the form's symbol.
 */
#include "taxforms/other/PIT2K_6.h"

#include "base/Cp1250.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "taxforms/TaxUnitProtocol.h"
#include "taxforms/TaxUnitShared.h"
#include "taxforms/other/UnitCall.h"

#include <memory>
#include <numeric>

namespace {

// Builds the caption from the names. An empty 17 means no spouse and ends it after the taxpayer.
// When 3 and 16 match, whatever their case, the shared surname is written once at the end: 4 = Jan
// and 17 = Anna give "PIT-2K - Jan i Anna" and then the surname.
QString Description(TPITFormulCalc* E)
{
    const auto t = [E](int N) { return GetPozText(E, N); };
    if (t(17).isEmpty())
        return QStringLiteral("PIT-2K - ") + t(4) + QLatin1Char(' ') + t(3);
    if (t(3).toUpper() != t(16).toUpper())
        return QStringLiteral("PIT-2K - ") + t(4) + QLatin1Char(' ') + t(3) + QStringLiteral(" i ") + t(17) + QLatin1Char(' ') + t(16);
    return QStringLiteral("PIT-2K - ") + t(4) + QStringLiteral(" i ") + t(17) + QLatin1Char(' ') + t(3);
}

std::unique_ptr<TPITFormulCalc> MakePit2KEngine()
{
    return std::make_unique<TPolaformulPIT2K_6>();
}

// The shared call data plus the engine under its own type, which the checks need to reach Context.
struct TPit2KCall : TUnitCall {
    TPolaformulPIT2K_6* K;
    bool Poland(int CountryPos) const { return UpperCasePL(T(CountryPos)) == QStringLiteral("POLSKA"); }
    // The checks read 0 as no year given, so that a blank date is not taken for one before 2002.
    int YearOf(int N) const { return GetPozDatePart(E, N, 1); }
    // Looks at position 6 of the side's main return, not at this form. Without a main return the
    // answer is false, so a rule resting on it alone stays silent.
    bool OwnMethod(std::initializer_list<int> Boxes) const
    {
        return !K->Context.Own.MainAlias.isEmpty() && BoxOf(K->Context.Own.MainAlias, 6, Boxes);
    }
};

// Two switches over the same position: the first runs on every call, the second, about
// completeness and consistency, only while Checking() holds. A position may therefore give a hint
// from the first and an error from the second.
void Checks(const TPit2KCall& C)
{
    const int F = C.No;
    // Judges only a filled code of a Polish address; the country is position 6 for the taxpayer
    // and 19 for the spouse.
    const auto postCode = [&C, F](int Country) {
        if (C.HasText(F) && C.Poland(Country) && !IsValidPostCode(C.T(F)))
            C.Msg(TMessageKind::Error, QStringLiteral("Niepoprawny kod pocztowy w poz.") + C.L(F) + QStringLiteral("."));
    };
    // texts naming the position, built only for a message that is given
    const auto notFill = [&C, F] { return QStringLiteral("Nie należy wypełniać poz.") + C.L(F) + QStringLiteral("."); };
    switch (F) {
    // The tab order depends on position 6 of the return, which can change without any edit on this
    // form, so it is renewed here.
    case 0: C.E->RefreshTabOrder(); break;
    case 1: CheckTaxIdMarks(C.E, 1, 5, QStringLiteral("podatnika"), false, 101, 102); break;
    case 2: {
        CheckTaxIdMarks(C.E, 2, 18, QStringLiteral("małżonka"), false, 103, 104);
        // Dashes and spaces are dropped so that the same number written in two ways still counts
        // as equal. The test of 2 for text keeps two empty identifiers from being reported as the
        // same.
        const auto plain = [&C](int N) { return C.T(N).remove(QLatin1Char('-')).remove(QLatin1Char(' ')); };
        if (C.HasText(2) && plain(1) == plain(2))
            C.Msg(TMessageKind::Error, QStringLiteral("Identyfikator podatkowy małżonka jest taki sam jak podatnika. Należy poprawić identyfikator "
                                    "podatkowy podatnika lub małżonka."));
        break;
    }
    case 14: postCode(6); break;
    case 27: postCode(19); break;
    case 17:
        // Surname and first name are compared together, so spouses who share only one of them
        // pass.
        if (C.HasText(17) && UpperCasePL(C.T(16) + C.T(17)) == UpperCasePL(C.T(3) + C.T(4)))
            C.Msg(TMessageKind::Error, QStringLiteral("Imiona i nazwiska podatnika i małżonka są takie same. Proszę poprawić."));
        break;
    case 33:
        if (C.YearOf(33) != 0 && C.YearOf(33) < 2002 && C.Box(29, {1, 4}))
            C.Msg(TMessageKind::Hint, QStringLiteral("Odliczenie stosuje się, jeżeli inwestycja dotyczy budynku mieszkalnego lub lokalu mieszkalnego, "
                                    "którego budowa została zakończona nie wcześniej niż w 2002 r."));
        break;
    case 34:
        // Both ends of the range are allowed: 2002 and 2006 pass, 2001 and 2007 give the hint. A
        // blank date is left to the second switch.
        if (C.YearOf(34) != 0 && (C.YearOf(34) < 2002 || C.YearOf(34) > 2006))
            C.Msg(TMessageKind::Hint, QStringLiteral("Odliczenie stosuje się, jeżeli kredyt (pożyczka) został udzielony w latach 2002-2006."));
        break;
    case 36:
        if (C.HasText(36))
            C.Msg(TMessageKind::Hint, notFill());
        break;
    case 37:
        if (!C.HasText(37))
            break;
        // The order matters: with box 3 marked on the return and a spouse's country in 19, only
        // the hint is given, because the error is tried second. With no box marked and 19, 26 and
        // 27 empty nothing is said.
        if (C.OwnMethod({2}) || C.HasText(26) || C.HasText(27) || C.HasText(19))
            C.Msg(TMessageKind::Hint, notFill());
        else if (C.OwnMethod({1, 3, 4}))
            C.Msg(TMessageKind::Error, notFill());
        break;
    default: break;
    }
    if (!C.Checking())
        return;
    const auto missing = [&C, F] { return QStringLiteral("Nie wypełniono poz.") + C.L(F) + QStringLiteral("."); };
    switch (F) {
    case 3: case 4: case 5: case 6: case 11: case 13: case 14: case 30: case 35:
        if (!C.HasText(F))
            C.Msg(TMessageKind::Error, missing());
        break;
    case 7: case 8: case 9:
        // These address positions are demanded only when the country in 6 is Poland; the spouse's
        // 20 to 22 depend on 19 in the same way.
        if (!C.HasText(F) && C.Poland(6))
            C.Msg(TMessageKind::Error, missing());
        break;
    case 20: case 21: case 22:
        if (!C.HasText(F) && C.Poland(19))
            C.Msg(TMessageKind::Error, missing());
        break;
    case 29:
        if (!C.Box(29, {1, 2, 3, 4}))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono żadnego przełącznika w poz.") + C.L(29) + QStringLiteral("."));
        // The gap is in 33 but is found while 29 is checked, hence the move to 33 along with the
        // message.
        if (!C.HasText(33) && C.Box(29, {1, 4})) {
            C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(33) + QStringLiteral(" należy wpisać rok zakończenia budowy."));
            C.MoveTo(33);
        }
        break;
    case 31:
        // Equal amounts pass; only a 31 above 30 is an error.
        if (C.A(31) > C.A(30))
            C.Msg(TMessageKind::Error, QStringLiteral("Kwota w poz.") + C.L(31) + QStringLiteral(" jest większa od kwoty z poz.") + C.L(30) + QStringLiteral("."));
        break;
    case 32:
        if (!C.HasText(32) && C.Box(29, {1, 4}))
            C.Msg(TMessageKind::Error, missing());
        break;
    case 33:
        // Both dates must be present to be compared, and the same day in both is accepted.
        if (C.HasText(33) && C.HasText(32) && GetPozDate(C.E, 32) > GetPozDate(C.E, 33))
            C.Msg(TMessageKind::Error, QStringLiteral("Data w poz.") + C.L(33) + QStringLiteral(" jest wcześniejsza od daty z poz.") + C.L(32) + QStringLiteral("."));
        break;
    case 34:
        if (!C.HasText(34))
            C.Msg(TMessageKind::Error, missing());
        else if (C.YearOf(34) < 2002 || C.YearOf(34) > 2006)
            C.Msg(TMessageKind::Error, QStringLiteral("Rok udzielenia kredytu w poz.") + C.L(34) + QStringLiteral(" nie zawiera się w przedziale 2002-2006."));
        break;
    default: break;
    }
}

} // namespace

void TPolaformulPIT2K_6::InitFieldLinks()
{
    // Refreshing the PIT/D can lead back here, since its own link building refreshes the PIT-2K in
    // turn. The flag ends that circle.
    if (m_linking)
        return;
    // The links are built once and again only when the sides have changed places. The old ones are
    // cleared first, or positions would stay tied to the other person.
    if (FieldLinks().IsEmpty() || Context.Swapped != m_swappedAtLinks) {
        m_linking = true;
        ClearFieldLinks();
        AddHousingLinks(this, Context, 3, 16);
        if (HasPitD)
            RefreshPartner(this, QStringLiteral("PITD"));
        m_swappedAtLinks = Context.Swapped;
        m_linking = false;
    }
}

void RefreshPit2KContext(TPITFormulCalc* PolaFormul)
{
    // Without a full context the values read earlier are kept.
    auto* E = dynamic_cast<TPolaformulPIT2K_6*>(PolaFormul);
    if (!E || !E->FullContext)
        return;
    // The order is fixed: the alias of the PIT/D is worked out from the new context, and its
    // presence from that alias.
    E->Context = ReadHousingContext(E, QStringLiteral("PIT2K"));
    E->PitDAlias = HousingAlias(E->Context, QStringLiteral("PITD"));
    E->HasPitD = HousingPresent(E, E->PitDAlias);
}

// Starts from all 40 positions and leaves out those that the box in position 6 of the main return
// makes needless. Box 4 removes the spouse's 2 and 16 to 28 as well as 37, box 3 removes 37 only.
// Without a main return nothing is left out.
void AnswerPit2KTabOrder(TPolaformulPIT2K_6* E)
{
    // positions 1 to 40 in order, made once
    static const std::vector<quint16> list = [] {
        std::vector<quint16> numbers(40);
        std::iota(numbers.begin(), numbers.end(), quint16(1));
        return numbers;
    }();
    TFieldNumberSet dropped;
    const QString& main = E->Context.Own.MainAlias;
    if (!main.isEmpty() && IsPozInSetOf(E, main, 6, {4})) {
        dropped.set(2);
        for (int n = 16; n <= 28; ++n)
            dropped.set(size_t(n));
        dropped.set(37);
    }
    if (!main.isEmpty() && IsPozInSetOf(E, main, 6, {3}))
        dropped.set(37);
    SetFilteredTabOrder(E, list, dropped);
}

void Pit2KCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    auto* K = UnitEngine<TPolaformulPIT2K_6>(PolaFormul);
    if (!K)
        return;
    Checks(TPit2KCall{{K, NrPola, TriggerNo}, K});
}

void Pit2KSuggest(quint16 NrPola, quint16, TPITFormulCalc* PolaFormul)
{
    // These two get a single space as their suggestion and must return before the identifier rule.
    // Pit2KSuggests has to name the same positions as this function handles.
    if (NrPola == 36 || NrPola == 37) {
        SetResultText(PolaFormul, QStringLiteral(" "));
        return;
    }
    SuggestIdentifiers(PolaFormul, NrPola, 101);
}

bool Pit2KSuggests(quint16 NrPola)
{
    return NrPola == 36 || NrPola == 37 || SuggestsIdentifiers(NrPola, 101);
}

// Answers by request number. The captions are given even when the engine is null or of another
// type, while requests that need it then return an empty value. What the switch does not take goes
// to the shared AnswerUnitInfo.
QVariant Pit2KInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola)
{
    static const TTaxUnitInfo Info = {.Symbol = Pit2KSymbol,
                                      .ShortSymbol = QStringLiteral("PIT2K"),
                                      .ShortCaption = QStringLiteral("PIT-2K(6)"),
                                      .FormVersion = -60,
                                      .RefreshContext = &RefreshPit2KContext};
    // 101 to 104 come straight after 1 and 2, whose identifier checks use them, and before the
    // remaining positions.
    static const std::vector<TFieldRange> CalcOrder = {{1, 2}, {101, 102}, {103, 104}, {3, 38}};
    auto* E = dynamic_cast<TPolaformulPIT2K_6*>(PolaFormul);
    switch (Nr) {
    case PITInfoData::FullCaption:
        return QStringLiteral("PIT-2K(6) Oświadczenie o wysokości wydatków związanych z inwestycją służącą zaspokojeniu potrzeb "
                              "mieszkaniowych");
    case PITInfoData::CatalogPath: return QStringLiteral("Podatek dochodowy - PIT\\Oświadczenia");
    case PITInfoData::TaxYear: return QVariant();
    case PITInfo::Description: return E ? QVariant(E->DescriptionToPChar(Description(E))) : QVariant();
    case 15: if (E) E->SetCalcOrder(CalcOrder); return QVariant();
    case 18: if (E) AnswerPit2KTabOrder(E); return QVariant();
    default: break;
    }
    QVariant answer;
    AnswerUnitInfo(Info, Nr, E, NrPola, answer);
    return answer;
}

QVariant Pit2KUI(int, QObject*, TPITFormulCalc*, QObject*, TFormulField*)
{
    return QVariant();
}

void RegisterPIT2K_6()
{
    // The unit is registered first; the declarations that follow refer to it by symbol.
    RegisterPITUnit(&Pit2KCalc, &Pit2KSuggest, &Pit2KInfo, &Pit2KUI, &MakePit2KEngine);
    DeclareSuggestedPositions(Pit2KSymbol, &Pit2KSuggests);
    DeclareTextOnlySuggestions(Pit2KSymbol);
    DeclareChecksWhileWriting(Pit2KSymbol);
}
