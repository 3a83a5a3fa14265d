#include "taxforms/main/Pit36Rules.h"

// Deductions from income, the amounts to be added back and the tax base.

void Pit36DeductionRows(const TPit36Call&)
{
}

void Pit36TaxBaseValues(const TPit36Call&)
{
}
