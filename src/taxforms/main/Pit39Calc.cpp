#include "taxforms/main/PIT39_4.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/fields/FormulField.h"

#include <algorithm>

namespace {

Currency A(TPITFormulCalc* E, int N)
{
    return GetPozAmount(E, N);
}

Currency Max0(Currency X)
{
    return X < Currency() ? Currency() : X;
}

void HeaderRules(TPolaFormulPIT39_4* E, int No)
{
    if (ZGReturnHeaderRules(E, Pit39Layout(), No))
        return;
    switch (No) {
    case 10:
        if (E->ReportChecks() && GetPozText(E, 10).isEmpty())
            E->AddMessage(TMessageKind::Error, QStringLiteral("Nie wypełniono poz.") + GetPozLabel(E, 10) + QStringLiteral(" - kraj."));
        break;
    case 35:
        if (E->ReportChecks() && A(E, 35) > ZGTolerance && A(E, 34) > ZGTolerance)
            E->AddMessage(TMessageKind::Error, QStringLiteral("Wpisano jednocześnie w poz.34 oraz poz.35 kwoty większe od 0."));
        break;
    default:
        break;
    }
}

// Income spent on own housing is exempt in the share the expenses bear to the revenue. The
// law takes each sale of the year on its own (its income in the share its own proceeds went
// on housing), which one pooled share misses when there were several: the taxpayer then types
// the sum of the sales' exempt incomes into 25 with its calculation locked. Each sale's exempt
// income is at most what of its proceeds went on housing, so such a sum is taken within the
// year's income and the year's housing expenses as far as the revenue covers them.
void ExemptIncomeRule(TPolaFormulPIT39_4* E)
{
    Currency x;
    Currency expenses = A(E, 325);
    const Currency revenue = A(E, 20);
    if (revenue > ZGTolerance) {
        if (revenue < expenses) {
            expenses = revenue;
            E->AddMessage(TMessageKind::Notice, QStringLiteral("Wydatki poniesione na własne cele mieszkaniowe (poz.") + GetPozLabel(E, 25)
                                 + QStringLiteral("a) uwzględniono do wysokości przychodu z odpłatnego zbycia nieruchomości i praw majątkowych (poz.")
                                 + GetPozLabel(E, 20) + QStringLiteral(") - przy obliczaniu wartości dla poz.") + GetPozLabel(E, 25)
                                 + QStringLiteral("."));
        }
        x = MulDivAmount(A(E, 23), expenses, revenue);
    }
    const TFormulField* field = E->CurrentField();
    const Currency typed = A(E, 25);
    const Currency bound = std::min({A(E, 23), A(E, 325), Max0(revenue)});
    if (field && field->NoCalc() && (typed < Currency() || typed - bound > ZGTolerance)) {
        // a sum of the sales' exempt incomes is taken within the year's figures: one beyond
        // them is a mismatch, told with the bound it passes
        E->AddMessage(TMessageKind::Error,
                      QStringLiteral("W poz.") + GetPozLabel(E, 25) + QStringLiteral(" przy zablokowanym obliczaniu pola wpisano ")
                          + FormatCalcAmountText(typed, QLatin1Char(','), QLatin1Char(' '))
                          + QStringLiteral(" zł, a dochód zwolniony wynosi od 0,00 zł do ")
                          + FormatCalcAmountText(bound, QLatin1Char(','), QLatin1Char(' '))
                          + QStringLiteral(" zł (najmniejsza z kwot: dochodu z poz.") + GetPozLabel(E, 23)
                          + QStringLiteral(", wydatków na własne cele mieszkaniowe z poz.") + GetPozLabel(E, 25)
                          + QStringLiteral("a i przychodu z poz.") + GetPozLabel(E, 20) + QStringLiteral(")."));
    } else if (field && field->NoCalc() && (typed - x > ZGTolerance || x - typed > ZGTolerance)) {
        SkipVerify(E, true);
        E->AddMessage(TMessageKind::Notice,
                      QStringLiteral("W poz.") + GetPozLabel(E, 25)
                          + QStringLiteral(" przyjęto kwotę wpisaną przy zablokowanym obliczaniu pola. Przy kilku zbyciach w roku "
                                           "dochód zwolniony oblicza się osobno dla każdego zbycia (dochód z tego zbycia w części, "
                                           "w jakiej przychód z niego wydano na własne cele mieszkaniowe), a w poz.")
                          + GetPozLabel(E, 25) + QStringLiteral(" wpisuje się sumę tych kwot."));
    }
    if (expenses > ZGTolerance)
        SetResultAmount(E, x);
    else
        SetResultAmountBlank(E, x);
}

void FieldRule(TPolaFormulPIT39_4* E, int No, int TriggerNo)
{
    if (ZGReturnForeignRules(E, Pit39Layout(), No))
        return;
    switch (No) {
    case 20: SetResultAmountBlank(E, SumPozAmounts(E, {320, 321})); return;
    case 21: SetResultAmountBlank(E, SumPozAmounts(E, {421, 422})); return;
    case 22: SetResultAmountBlank(E, SumPozAmounts(E, {222, 322})); return;
    case 23: SetResultAmountBlank(E, Max0(A(E, 20) - A(E, 21) + A(E, 22))); return;
    case 24: SetResultAmountBlank(E, Max0(A(E, 21) - A(E, 20))); return;
    case 25: ExemptIncomeRule(E); return;
    case 26: SetResultAmount(E, Max0(A(E, 23) - A(E, 25))); return;
    case 27: SetResultAmount(E, MulDivAmount(A(E, 26), Currency::fromUnits(1900), Currency::fromZloty(1))); return;
    case 29: SetResultAmount(E, Max0(A(E, 27) - A(E, 28))); return;
    case 36: SetResultAmount(E, Max0(SumPozAmounts(E, {29, 30, 34}) - A(E, 35))); return;
    case 37: SetResultAmount(E, Max0(A(E, 35) - SumPozAmounts(E, {29, 30, 34}))); return;
    case 57:
        E->UseValueText = true;
        if (!GetPozText(E, 57).isEmpty())
            E->AddMessage(TMessageKind::Hint, QStringLiteral("W poz.") + GetPozLabel(E, 57) + QStringLiteral(" podatnik powinien złożyć własnoręczny podpis."));
        return;
    default:
        ZGReturnLumpSumAndOppRules(E, Pit39Layout(), No, TriggerNo);
        return;
    }
}

} // namespace

void Pit39Calc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    auto* E = dynamic_cast<TPolaFormulPIT39_4*>(PolaFormul);
    if (!E)
        return;
    HeaderRules(E, NrPola);
    FieldRule(E, NrPola, TriggerNo);
}

void Pit39Suggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    if (auto* E = dynamic_cast<TPolaFormulPIT39_4*>(PolaFormul))
        ZGReturnSuggest(E, Pit39Layout(), NrPola, TriggerNo);
}

bool Pit39Suggests(quint16 NrPola)
{
    return ZGReturnSuggests(Pit39Layout(), NrPola);
}
