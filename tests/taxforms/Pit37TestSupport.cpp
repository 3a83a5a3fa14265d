/*
 * Starts a set from a PIT-37, gives typed access to its calculating object and fills in the
 * taxpayer's identification for whole returns.
 */
#include "Pit37TestSupport.h"

#include "taxforms/main/PIT37_18.h"

Pit37Set::Pit37Set() : TaxFormSet(Pit37Symbol, Pit37Symbol) {}

TPolaFormulPIT37_18* Pit37Set::Engine(TFormulData* Doc)
{
    // Null if the object Calc returns is not the PIT37_18 one.
    return dynamic_cast<TPolaFormulPIT37_18*>(Calc(Doc));
}

void Identification(Pit37Set& Set, std::initializer_list<int> Method)
{
    Set.Put({{1, "90010100009"}, {9, "Urząd Skarbowy Warszawa-Mokotów"}, {11, "KOWALSKI"}, {12, "JAN"},
             {14, "POLSKA"}, {15, "MAZOWIECKIE"}, {16, "WARSZAWA"}, {17, "WARSZAWA"}, {18, "PUŁAWSKA"},
             {19, "10"}, {21, "WARSZAWA"}, {22, "02-500"}, {23, "WARSZAWA"}});
    Set.Tick(6, Method);
    Set.Tick(10, {1});
}
