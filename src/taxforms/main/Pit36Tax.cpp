#include "taxforms/main/Pit36Rules.h"

// Tax by the scale, credits, deductions from tax, the advances and the settlement.

void Pit36TaxValues(const TPit36Call&)
{
}
