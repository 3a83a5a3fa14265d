#include "taxforms/main/Pit36Rules.h"

// The header, the identification and the attachment counts of PIT-36; not built yet.
void Pit36HeaderAttachmentRules(const TPit36Call&)
{
}

// The employee-cost limits and the personal situation of PIT-36; not built yet.
void Pit36PersonLimitRules(const TPit36Call&)
{
}
