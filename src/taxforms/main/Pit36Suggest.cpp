#include "taxforms/main/Pit36Rules.h"

// What the return proposes to show in place of what the user typed.

void Pit36Suggest(quint16, quint16, TPITFormulCalc*)
{
}
