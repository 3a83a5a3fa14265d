#pragma once

#include "taxforms/main/PIT36L_8.h"
#include "taxforms/TaxAmount.h"
#include "taxforms/TaxUnitCall.h"

#include <QString>

#include <initializer_list>

// What the PIT-36L routines share: one record per call of the calculation or suggestion
// routine with short accessors for the positions of the return. Amounts are the checked
// TAmount: a sum beyond the range of Currency raises EQelOverflow.

inline constexpr TAmount Pit36LTolerance = AmountTolerance;

struct TPit36LCall : TUnitCallOf<TPolaFormulPIT36L_8> {
    // Check box 21: the exemption of art. 44 ust. 7a is added back.
    bool C21() const { return Box(21, {1}); }
    QString PitB1() const;
};

inline bool Present(TAmount Value)
{
    return Value > Pit36LTolerance;
}

// Rule groups of the calculation routine; each acts on its own positions only and returns
// true when the position was one of them.
bool Pit36LIncomeRules(const TPit36LCall& C);
bool Pit36LTaxRules(const TPit36LCall& C);
void Pit36LHeaderRules(const TPit36LCall& C);
void Pit36LOwnHeaderRules(const TPit36LCall& C);
void Pit36LClosingChecks(const TPit36LCall& C);
