/*
 * Calculates and checks the positions of a PIT-38 return, one position per call. A calculation
 * call runs the header checks first and the amount rules second, and each of the two offers the
 * position to the shared rules with Pit38Layout() before trying its own switch. A position the
 * shared rules claim therefore never reaches the switch of that step. Suggestions are passed
 * straight on to the shared code. An engine of another type than the PIT-38 one is ignored without
 * a message.
 */
#include "taxforms/main/PIT38_8.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/fields/FormulField.h"

namespace {

Currency A(TPITFormulCalc* E, int N)
{
    return GetPozAmount(E, N);
}

// Keeps the pairs of opposite positions (26/27, 34/35, 43/44) one-sided: each takes the same
// difference in its own direction, and the negative one becomes zero.
Currency Max0(Currency X)
{
    return X < Currency() ? Currency() : X;
}

void HeaderRules(TPolaFormulPIT38_8* E, int No)
{
    if (ZGReturnHeaderRules(E, Pit38Layout(), No))
        return;
    switch (No) {
    case 10:
        if (E->ReportChecks() && GetPozText(E, 10).isEmpty())
            E->AddMessage(TMessageKind::Error, QStringLiteral("W poz.") + GetPozLabel(E, 10) + QStringLiteral(" nie wpisano nazwy kraju."));
        break;
    case 30:
        // Not only under the full check: without a rate, or with another than the one the law
        // sets, the tax comes out wrong, which the taxpayer must be told of at once.
        // a rate typed as it is spoken ("19 %") or as a fraction ("0,19") is read as none, and
        // is told the figure to type like any other rate
        if (const QString typed = GetPozText(E, 30).trimmed(); A(E, 30) < ZGTolerance && typed.isEmpty()) {
            // With a zero base in 29 the tax is zero at any rate, so only then may the rate be
            // missing.
            if (A(E, 29) != Currency())
                E->AddMessage(TMessageKind::Error, QStringLiteral("Nie podano stawki podatku w poz.30."));
        } else if (const TFormulField* rate = FindFieldNo(E, 30); rate && IsReadError(rate->ErrorCode())) {
            E->AddMessage(TMessageKind::Error, QStringLiteral("W poz.") + GetPozLabel(E, 30) + QStringLiteral(" wpisano \"") + typed
                                                   + QStringLiteral("\", a stawkę podaje się samą liczbą: podatek od dochodów z "
                                                                    "art.30b ust.1 ustawy wynosi 19 % dochodu, wpisz 19."));
        } else if (A(E, 30) != Currency::fromZloty(19)) {
            E->AddMessage(TMessageKind::Error, QStringLiteral("W poz.") + GetPozLabel(E, 30) + QStringLiteral(" wpisano stawkę ")
                                                   + typed
                                                   + QStringLiteral(" %, a podatek od dochodów z art.30b ust.1 ustawy wynosi 19 % "
                                                                    "dochodu: wpisz 19."));
        }
        break;
    case 42:
        if (E->ReportChecks() && A(E, 42) > ZGTolerance && A(E, 41) > ZGTolerance)
            E->AddMessage(TMessageKind::Error, QStringLiteral("Wpisano jednocześnie w poz.41 oraz poz.42 kwoty większe od 0."));
        break;
    default:
        break;
    }
}

void FieldRule(TPolaFormulPIT38_8* E, int No, int TriggerNo)
{
    if (ZGReturnForeignRules(E, Pit38Layout(), No))
        return;
    switch (No) {
    case 22: SetResultAmountBlank(E, SumPozAmounts(E, {322, 323})); return;
    case 23: SetResultAmountBlank(E, SumPozAmounts(E, {423, 424})); return;
    case 24: SetResultAmount(E, SumPozAmounts(E, {20, 22})); return;
    case 25: SetResultAmount(E, SumPozAmounts(E, {21, 23})); return;
    // With 100 in 24 and 130 in 25, position 26 gives 0 and position 27 gives 30.
    case 26: SetResultAmountBlank(E, Max0(A(E, 24) - A(E, 25))); return;
    case 27: SetResultAmountBlank(E, Max0(A(E, 25) - A(E, 24))); return;
    case 28:
        // The amount in 28 is only commented on, not cut: with 1000 in 26 and 1200 in 28 the hint
        // appears, and 29 stops at 0.
        if (A(E, 28) - A(E, 26) > ZGTolerance)
            E->AddMessage(TMessageKind::Hint, QStringLiteral("Kwota straty z lat ubiegłych z poz.28 przekracza dochód z poz.") + GetPozLabel(E, 26)
                                 + QStringLiteral("."));
        return;
    case 29: SetResultAmount(E, Max0(A(E, 26) - A(E, 28))); return;
    // The rate is a plain percentage figure, hence the division by 100: 1000 in 29 at 19 gives
    // 190.
    case 31: SetResultAmount(E, MulDivAmount(A(E, 29), A(E, 30), Currency::fromZloty(100))); return;
    // With 190 in 31 and 250 in 32 and 33 together, 34 is 0 and 35 is 60.
    case 34: SetResultAmount(E, Max0(A(E, 31) - SumPozAmounts(E, {32, 33}))); return;
    case 35: SetResultAmount(E, Max0(SumPozAmounts(E, {32, 33}) - A(E, 31))); return;
    case 43: SetResultAmount(E, Max0(SumPozAmounts(E, {34, 36, 37, 41}) - SumPozAmounts(E, {35, 42}))); return;
    case 44: SetResultAmount(E, Max0(SumPozAmounts(E, {35, 42}) - SumPozAmounts(E, {34, 36, 37, 41}))); return;
    case 64:
        if (!GetPozText(E, 64).isEmpty())
            E->AddMessage(TMessageKind::Hint, QStringLiteral("W poz.") + GetPozLabel(E, 64) + QStringLiteral(" podatnik powinien złożyć własnoręczny podpis."));
        return;
    default:
        // TriggerNo matters only here. Position 0 also ends up in this call, where the shared
        // rules treat it as an OPP position.
        ZGReturnLumpSumAndOppRules(E, Pit38Layout(), No, TriggerNo);
        return;
    }
}

} // namespace

void Pit38Calc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<TPolaFormulPIT38_8*>(PolaFormul);
    if (!E)
        return;
    HeaderRules(E, NrPola);
    // Runs even when the header step has claimed the position, so a number with rules in both
    // steps gets both.
    FieldRule(E, NrPola, TriggerNo);
}

void Pit38Suggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    if (auto* E = dynamic_cast<TPolaFormulPIT38_8*>(PolaFormul))
        ZGReturnSuggest(E, Pit38Layout(), NrPola, TriggerNo);
}

bool Pit38Suggests(quint16 NrPola)
{
    return ZGReturnSuggests(Pit38Layout(), NrPola);
}
