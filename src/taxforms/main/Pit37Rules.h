#pragma once

#include "taxforms/TaxAmount.h"
#include "taxforms/TaxUnitCall.h"
#include "taxforms/main/PIT37_18.h"

#include <QString>

#include <initializer_list>
#include <span>

// What the PIT-37 routines share: one record per call of the calculation or suggestion
// routine, with short accessors for the positions of the return, and the rule groups the
// calculation routine runs for each position.

struct TPit37Call : TUnitCallOf<TPolaFormulPIT37_18> {
    // The tax year of the return (position 5).
    int Year() const { return GetPozDatePart(E, 5, 1); }
    // Box 2 or 3 of position 6: the spouses are taxed jointly.
    bool Joint() const { return Box(6, {2, 3}); }
};

// Rule groups of the calculation routine; each acts on its own positions only (the cases of
// its switch) and returns whether C.No is one of them. The routine enters a group only for
// the positions its table gives the group, and a test holds the table to what the groups
// answer (Pit37RuleGroups, Pit37GroupsOf): a case added to a group and not to the table
// would never run.
bool Pit37IdentityChecks(const TPit37Call& C);
bool Pit37HeaderRules(const TPit37Call& C);
bool Pit37CostLimits(const TPit37Call& C);
// Section K and the signatures (128-136, 234, 334).
bool Pit37AttachmentRules(const TPit37Call& C);
// The hint on spouse amounts in a return taxed alone.
bool Pit37SpouseAmountCheck(const TPit37Call& C);

// The groups in the order the routine runs them, and the groups its table gives position No
// (bit i for the group i).
using TPit37RuleGroup = bool (*)(const TPit37Call&);
std::span<const TPit37RuleGroup> Pit37RuleGroups();
unsigned Pit37GroupsOf(int No);
