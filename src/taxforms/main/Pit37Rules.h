#pragma once

#include "taxforms/TaxAmount.h"
#include "taxforms/TaxUnitCall.h"
#include "taxforms/main/PIT37_18.h"

#include <QString>

#include <initializer_list>

// What the PIT-37 routines share: one record per call of the calculation or suggestion
// routine, with short accessors for the positions of the return, and the rule groups the
// calculation routine runs for each position.

struct TPit37Call : TUnitCallOf<TPolaFormulPIT37_18> {
    // The tax year of the return (position 5).
    int Year() const { return GetPozDatePart(E, 5, 1); }
    // Box 2 or 3 of position 6: the spouses are taxed jointly.
    bool Joint() const { return Box(6, {2, 3}); }
};

// Rule groups of the calculation routine; each acts on its own positions only, and the
// routine enters a group only for those (the cases of its switch).
void Pit37IdentityChecks(const TPit37Call& C);
void Pit37HeaderRules(const TPit37Call& C);
void Pit37CostLimits(const TPit37Call& C);
// Section K and the signatures (128-136, 234, 334).
void Pit37AttachmentRules(const TPit37Call& C);
// The hint on spouse amounts in a return taxed alone.
void Pit37SpouseAmountCheck(const TPit37Call& C);
