/*
 * Keeps the throw out of line, away from the inline operators.
 */
#include "taxforms/TaxAmount.h"

#include "base/QelError.h"

void TAmount::Overflow()
{
    throw EQelOverflow();
}
