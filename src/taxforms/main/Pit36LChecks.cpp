/*
 * Works on one position of the return per call: C.No selects the rule, which reads other positions
 * through the call record and then writes a result or sends a message. For the attachment counts,
 * an Active flag supplies the number, a Has flag alone gives 0, and with neither set the typed
 * count is left, checked or derived from box 21. Pit36LHeaderRules writes results and reports,
 * while Pit36LOwnHeaderRules and Pit36LClosingChecks only report. Pit36LSuggest is a separate
 * entry that builds its own call record from the engine, the position and the trigger.
 */
#include "taxforms/main/PIT36L_8.h"

#include "base/Cp1250.h"
#include "base/QelFields.h"
#include "base/Seams.h"
#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxUnitShared.h"
#include "taxforms/main/Pit36LRules.h"

#include <QDate>
#include <QDateTime>

// The checks of PIT-36L (identification, address, tax office, purpose, tax year), the counts
// of the attachments, the PIT/Z block (21, 22) and part M, and the suggestion routine.

namespace {

const int TaxYear = 2012;

// Since the 2011 returns the PIT/Z block counts; before 30 April 2011 it was not filled.
bool AfterCutOff()
{
    // The comparison is strict, so 30 April 2011 itself still lies before the cut-off. It depends
    // on the current date from Now(), not on the tax year of the return.
    return Now().date() > QDate(2011, 4, 30);
}

// An empty or differently spelled country in position 10 gives false, which switches off the tests
// in PersonalData that hold for Polish addresses only.
bool InPoland(const TPit36LCall& C)
{
    return UpperCasePL(C.T(10)) == QLatin1String("POLSKA");
}

void PersonalData(const TPit36LCall& C)
{
    const int n = C.No;
    // The format is tested even when C.Checking() is false, but only on text that is there; an
    // empty 18 is left to the last test below.
    if (n == 18 && !C.T(18).isEmpty() && InPoland(C) && !IsValidPostCode(C.T(18)))
        C.Msg(TMessageKind::Error, QStringLiteral("Niepoprawny kod pocztowy w poz.") + C.L(18) + QStringLiteral("."));
    if (n >= 11 && n <= 13 && C.Empty(n) && InPoland(C) && C.Checking())
        C.Msg(TMessageKind::Error, MissingPositionText(C.L(n)));
    // These positions are required whatever the country, unlike 11 to 13 above.
    if ((n >= 7 && n <= 10) || n == 15 || n == 17 || n == 18)
        if (C.Checking() && C.Empty(n))
            C.Msg(TMessageKind::Error, MissingPositionText(C.L(n)));
}

// Settles the date of 4 from three sources in order: a non-zero date in position 2 of an active
// PIT/Z, the date already in 4, and the first day of the tax year.
void TaxYearDate(const TPit36LCall& C)
{
    const TPolaFormulPIT36L_8& E = *C.E;
    const double d0 = GetPozDate(C.E, 4);
    double d = d0;
    if (E.PitZActive) {
        const double fromPitZ = GetPozDateOf(C.E, E.PitZAlias, 2);
        if (fromPitZ != 0 && fromPitZ != d0)
            d = fromPitZ;
    }
    // A result is written only if 4 had no date or the PIT/Z brought a different one; a date that
    // stands is not written again.
    if (d == 0)
        SetResultDate(C.E, FirstDayOfTaxYear());
    else if (d != d0)
        SetResultDate(C.E, d);
    const int year = GetPozDatePart(C.E, 4, 1);
    // A year of 0 passes without a hint, so only a year that was really read, such as 2011, is
    // compared with TaxYear.
    if (year != 0 && year != TaxYear)
        C.Msg(TMessageKind::Hint, QStringLiteral("W poz.") + C.L(4) + QStringLiteral(" wpisano nieprawidłowy rok. Formularz służy do rozliczenia ")
                     + QString::number(TaxYear) + QStringLiteral(" roku."));
}

void PitBCountRule(const TPit36LCall& C)
{
    const TPolaFormulPIT36L_8& E = *C.E;
    int n = 0;
    if (E.PitBActive) {
        n = GetPozIntegerOf(C.E, C.PitB1(), 3);
        // A number above 5 in position 3 of the first PIT/B wins over the count of attached
        // copies. With 7 there the result is 7; with 3 there and PitBCount at 2 it is 2.
        C.Integer(n > 5 ? n : E.PitBCount);
    } else if (E.HasPitB) {
        C.Integer(0);
    }
    // Without an active PIT/B n is still 0, so the tests of a missing or too small count are
    // passed over.
    if (n <= 0)
        return;
    if (C.I(110) == 0)
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(110) + QStringLiteral(" nie wpisano ilości załączników PIT/B."));
    else if (C.I(110) < n)
        C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(110) + QStringLiteral(" wpisano zbyt małą ilość załączników PIT/B."));
}

void PitZCountRule(const TPit36LCall& C)
{
    const TPolaFormulPIT36L_8& E = *C.E;
    if (E.PitZActive) {
        C.Integer(1);
    } else if (E.HasPitZ) {
        C.Integer(0);
    } else {
        // With no PIT/Z flag set the count follows box 21: ticked after the cut-off gives 1,
        // anything else 0. It is written only when it differs from the present value.
        const int r = C.C21() && AfterCutOff() ? 1 : 0;
        if (C.I(111) != r)
            C.Integer(r);
        if (C.I(111) >= 2 && AfterCutOff())
            C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(111) + QStringLiteral(" wpisano ") + QString::number(C.I(111))
                         + QStringLiteral(". Można załączyć tylko jeden PIT/Z."));
    }
}

// An attached PIT/ZG decides the count by itself and returns early. The messages below concern
// only a count that was typed in, and only while C.Checking() holds.
void PitZGCountRule(const TPit36LCall& C)
{
    const TPolaFormulPIT36L_8& E = *C.E;
    if (E.PitZGActive) {
        C.Integer(E.PitZGCount);
        return;
    }
    if (E.HasPitZG) {
        C.Integer(0);
        return;
    }
    if (!C.Checking())
        return;
    // Any non-zero total of these three positions means that foreign amounts were entered and a
    // PIT/ZG count is expected.
    const bool used = !C.Sum({325, 524, 48}).isZero();
    const int count = C.I(112);
    const QString lead = QStringLiteral("W poz.") + C.L(112);
    if (used && count == 0)
        C.Msg(TMessageKind::Error, lead + QStringLiteral(" nie wpisano ilości załączników PIT/ZG."));
    if (count <= 0)
        return;
    if (C.T(348).isEmpty() && C.A(325) > TAmount())
        C.Msg(TMessageKind::Error, lead + QStringLiteral(" wpisano ") + QString::number(count) + QStringLiteral(", chociaż w poz.") + C.L(48)
                     + QStringLiteral(" nie podano kwoty podatku zapłaconego za granicą."));
    if (C.T(325).isEmpty() && C.T(524).isEmpty())
        C.Msg(TMessageKind::Error, lead + QStringLiteral(" wpisano ") + QString::number(count) + QStringLiteral(", chociaż w poz.") + C.L(325)
                     + QStringLiteral(" nie podano kwoty przychodów uzyskanych za granicą."));
}

// The year of 22 is one of the five years before the tax year of 4.
bool WithinFiveYears(const QString& Year, const QString& TaxYearText)
{
    // Only the first four characters of each text count, and text that is no number becomes 0. For
    // 2012, the year 2007 passes with a difference of 5, 2006 fails with 6 and 2012 itself fails
    // with 0.
    const int used = Year.trimmed().left(4).toInt();
    const int tax = TaxYearText.trimmed().left(4).toInt();
    const int diff = tax - used;
    return diff >= 1 && diff <= 5;
}

} // namespace

void Pit36LHeaderRules(const TPit36LCall& C)
{
    TPolaFormulPIT36L_8& E = *C.E;
    // The personal data are tested only when CalcReasons is 0. Their positions have no case in the
    // switch below, so the two steps do not meet on the same number.
    if (E.CalcReasons == 0)
        PersonalData(C);
    switch (C.No) {
    case 1:
        CheckTaxIdKind(C.E, 1, 0, E.TaxpayerRole ? QStringLiteral("podatnika") : QStringLiteral("małżonka"), true, 2);
        break;
    case 4: TaxYearDate(C); break;
    case 5:
        if (C.Checking() && C.Empty(5))
            C.Msg(TMessageKind::Error, QStringLiteral("W poz.") + C.L(5) + QStringLiteral(" nie wpisano nazwy urzędu."));
        break;
    case 6:
        if (C.Checking() && !C.Box(6, {1, 2}))
            C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(6) + QStringLiteral("."));
        break;
    case 21:
        if (AfterCutOff()) {
            // The set starts empty. An active PIT/Z ticks box 1, the Has flag alone writes the
            // empty set and so clears the box, and with neither flag the taxpayer's own choice
            // stays.
            TChoiceSet set;
            if (E.PitZActive) {
                set.set(1);
                SetResultSet(C.E, set);
            } else if (E.HasPitZ) {
                SetResultSet(C.E, set);
            }
        }
        break;
    case 22:
        if (E.PitZActive) {
            // Position 27 of the PIT/Z is the source of the year; comparing first avoids writing
            // an equal text again.
            const QString year = GetPozTextOf(C.E, E.PitZAlias, 27);
            if (year != C.T(22))
                C.Text(year);
        }
        break;
    case 110: PitBCountRule(C); break;
    case 111: PitZCountRule(C); break;
    case 112: PitZGCountRule(C); break;
    default: break;
    }
}

// Compares box 21 with the year in 22 from both sides, so a mismatch is reported at the position
// being calculated. Before the cut-off filled positions draw only a hint; after it the mismatch is
// an error.
void Pit36LOwnHeaderRules(const TPit36LCall& C)
{
    const QString year = C.T(4);
    const bool after = AfterCutOff();
    switch (C.No) {
    case 21:
        if (C.C21() && !after)
            C.Msg(TMessageKind::Hint, QStringLiteral("W roku ") + year + QStringLiteral(" podatnicy nie wypełniają poz.") + C.L(21) + QStringLiteral("."));
        if (!C.C21() && !C.T(22).isEmpty() && after)
            C.Msg(TMessageKind::Error, QStringLiteral("Nie zaznaczono kwadratu w poz.") + C.L(21) + QStringLiteral(" ")
                         + QStringLiteral("albo niepotrzebnie podano rok w poz.") + C.L(22) + QStringLiteral("."));
        break;
    case 22:
        if (!C.T(22).isEmpty() && !after)
            C.Msg(TMessageKind::Hint, QStringLiteral("W roku ") + year + QStringLiteral(" podatnicy nie wypełniają poz.") + C.L(22) + QStringLiteral("."));
        if (C.Checking() && C.C21() && C.T(22).isEmpty() && after)
            C.Msg(TMessageKind::Error, QStringLiteral("Nie podano roku w poz.") + C.L(22) + QStringLiteral(" albo niepotrzebnie zaznaczono kwadrat ")
                         + QStringLiteral("w poz.") + C.L(21) + QStringLiteral("."));
        // The five-year test does not ask about the cut-off or box 21; it needs only both years to
        // be present.
        if (C.Checking() && !C.T(22).isEmpty() && !year.isEmpty() && !WithinFiveYears(C.T(22), year))
            C.Msg(TMessageKind::Error, QStringLiteral("Zwolnienie, o którym mowa w art.44 ust.7a ustawy, można doliczać przez 5 lat następujących "
                                    "bezpośrednio po roku, w którym podatnik korzystał ze zwolnienia."));
        break;
    case 111:
        if (C.I(111) != 0 && !after)
            C.Msg(TMessageKind::Hint, QStringLiteral("W roku ") + year + QStringLiteral(" podatnicy nie dołączają PIT/Z."));
        break;
    default: break;
    }
}

void Pit36LClosingChecks(const TPit36LCall& C)
{
    if (!C.Checking())
        return;
    if (C.No == 4 && C.T(4).isEmpty())
        C.Msg(TMessageKind::Error, MissingPositionText(C.L(4)));
    // Position 92 answers for the whole block 92 to 103, so the message comes once and not twelve
    // times. One filled position makes the joined text non-empty and silences it.
    if (C.No == 92 && Present(C.A(27)) && ConcatPozTexts(C.E, {92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103}).isEmpty())
        C.Msg(TMessageKind::Error, QStringLiteral("Należy wypełnić część M, o ile nie uiszczano zaliczek w formie uproszczonej na podstawie "
                                "art.44 ust.6b ustawy."));
}

// The positions Pit36LSuggest acts on: the cases of its switch.
bool Pit36LSuggests(quint16 NrPola)
{
    // This list has to change together with the switch in Pit36LSuggest, or a number handled there
    // would be denied here.
    switch (NrPola) {
    case 1: case 27: case 32: case 58: case 105: case 106: case 107: case 705: case 109: case 115:
        return true;
    default:
        return false;
    }
}

void Pit36LSuggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    // The cast gives null for an engine of another form, and then nothing is suggested.
    auto* engine = dynamic_cast<TPolaFormulPIT36L_8*>(PolaFormul);
    if (!engine)
        return;
    const TPit36LCall C{{engine, NrPola, TriggerNo}};
    const int n = NrPola;
    switch (n) {
    case 1:
        if (!C.T(1).isEmpty())
            C.Text(FormatTaxId(C.T(1), 0));
        break;
    case 27: case 32: case 58: {
        const QString t = C.T(n);
        // Zero groszy are cut off: "1500,00" becomes "1500". An amount such as "1500,50" keeps its
        // groszy and draws the hint, because the third character from its end is a comma.
        if (t.endsWith(QStringLiteral(",00")))
            SetPozText(engine, n, t.left(t.size() - 3));
        else if (t.size() >= 4 && t.at(t.size() - 3) == QLatin1Char(','))
            C.Msg(TMessageKind::Hint, QStringLiteral("Uwaga! Zgodnie z ustawą kwoty zaliczek należy wpisywać zaokrąglone do pełnych złotych. "
                                    "Program umożliwia wpisanie kwot zaliczek także z groszami (dla przypadku gdy zostały "
                                    "naliczone niezgodnie z ustawą!). UWAGA! System \"e-Deklaracje\" przyjmuje tylko kwoty "
                                    "zaliczek zaokrąglone do pełnych zł!"));
        break;
    }
    // The four positions share one call, which receives the whole group along with the trigger, so
    // each of them is worked out from the same set of numbers.
    case 105: case 106: case 107: case 705:
        SetOppTextResult(engine, n, TriggerNo, 107, 410, 54, 106, 105, 705);
        break;
    case 109: {
        engine->UseValueText = true;
        QString remark;
        // One remark at most is built: when both footnote flags are set, the one for 64 wins.
        if (engine->Footnote3At64)
            remark = QStringLiteral("Kwotę w poz.") + C.L(64) + QStringLiteral(" obliczono z zastosowaniem przypisu 3).");
        else if (engine->Footnote3At65)
            remark = QStringLiteral("Kwotę w poz.") + C.L(65) + QStringLiteral(" obliczono z zastosowaniem przypisu 3).");
        QString t = C.T(109);
        // The separator is put in only between two non-empty parts; without a remark the present
        // text is written back as it was.
        if (!remark.isEmpty() && !t.isEmpty())
            t += QStringLiteral("  ** ");
        C.Text(t + remark);
        break;
    }
    case 115: C.Text(QStringLiteral(" ")); break;
    default: break;
    }
}

// ---- accessors --------------------------------------------------------------------------

QString TPit36LCall::PitB1() const { return ExpandAliasNumber(E->PitBPattern, 1); }
