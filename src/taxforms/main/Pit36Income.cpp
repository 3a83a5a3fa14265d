#include "taxforms/main/Pit36Rules.h"

// Income sections D.1 and D.2, the amounts taken over from PIT/B, PIT/Z, PIT/M and PIT/ZG, and
// the foreign income and foreign tax.

void Pit36IncomeRows(const TPit36Call&)
{
}

void Pit36LateIncomeRows(const TPit36Call&)
{
}

void Pit36IncomeValues(const TPit36Call&)
{
}
