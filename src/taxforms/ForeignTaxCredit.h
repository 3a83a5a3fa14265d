#pragma once

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxAmount.h"

#include <QString>

#include <vector>

// The credit for tax paid abroad, as every return works it out. The tax paid in a state is
// credited up to the part of the Polish tax that falls on the income from that state (art. 27
// ust. 9, art. 30b ust. 5a, art. 30c ust. 4 and art. 30e ust. 8 of the act): the room one
// state leaves does not take the excess tax of another, and a loss in one state does not
// lower another's limit. Each PIT/ZG copy is one state's; a return without PIT/ZG holds one.

// The income from one state and the tax paid there.
struct TStateCredit {
    TAmount Income, Tax;
};

// The sum over States of each state's tax (a negative one as 0) up to Share(its income), the
// part of the Polish tax that falls on it; at most Paid, the tax paid abroad that the return
// carries (a copy's negative tax lowers it, and the credit stays within it), and never more
// than Tax itself: with a loss at home a state's income can exceed the whole income, and its
// share the tax, yet no credit makes the state pay back tax paid abroad.
template <class TShare>
TAmount CreditByState(const std::vector<TStateCredit>& States, TShare&& Share, TAmount Paid, TAmount Tax)
{
    TAmount credit;
    for (const TStateCredit& state : States) {
        const TAmount tax = Max0(state.Tax);
        const TAmount limit = Share(state.Income);
        credit += Max0(Exceeds(tax, limit) ? limit : tax);
    }
    const TAmount carried = Max0(Paid), tax = Max0(Tax);
    const TAmount cap = Exceeds(carried, tax) ? tax : carried;
    return Exceeds(credit, cap) ? cap : credit;
}

// The states of the PIT/ZG copies 1 to Count of Pattern: IncomeOf(alias) the income of a copy,
// TaxNo the position of its tax paid abroad.
template <class TIncomeOf>
std::vector<TStateCredit> PitZGStates(TPITFormulCalc* E, const QString& Pattern, int Count, int TaxNo, TIncomeOf&& IncomeOf)
{
    std::vector<TStateCredit> states;
    states.reserve(size_t(Count > 0 ? Count : 0));
    for (int n = 1; n <= Count; ++n) {
        const QString alias = ExpandAliasNumber(Pattern, n);
        const TAmount income = IncomeOf(alias);
        states.push_back({income, GetPozAmountOf(E, alias, TaxNo)});
    }
    return states;
}
