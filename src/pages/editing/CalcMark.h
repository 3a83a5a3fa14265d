#pragma once

#include "formmodel/fields/FormulField.h"

// Whether the calculation wrote Field's value. The engine's calculated flag marks every field
// whose rule ran in the pass (inputs too: it keeps a field from being calculated twice); only
// a written result also lets the field hold a negative amount, which no input does. The Tab
// walk passes over such fields and the editors show them grey.
inline bool SetByCalculation(const TFormulField* Field)
{
    return Field && Field->Calculated() && Field->AllowNegative();
}
