#include "Pit37TestSupport.h"

#include "taxforms/main/PIT37_18.h"

Pit37Set::Pit37Set() : TaxFormSet(Pit37Symbol, Pit37Symbol) {}

TPolaFormulPIT37_18* Pit37Set::Engine(TFormulData* Doc)
{
    return dynamic_cast<TPolaFormulPIT37_18*>(Calc(Doc));
}
