/*
 * Fills a return's identification boxes with fixed sample data, taking only the identifier,
 * surname and name from the caller, then ticks box 1 of 6.
 */
#include "Pit28TestSupport.h"

void Pit28Identification(TaxFormSet& Set, TFormulData* Doc, const char* Id, const char* Surname, const char* Name)
{
    Set.Put(Doc, {{1, Id}, {5, "PIERWSZY URZĄD SKARBOWY WARSZAWA-ŚRÓDMIEŚCIE"}, {7, Surname}, {8, Name},
                  {9, "15-03-1975"}, {10, "POLSKA"}, {11, "MAZOWIECKIE"}, {12, "WARSZAWA"}, {13, "WARSZAWA"},
                  {14, "MARSZAŁKOWSKA"}, {15, "10"}, {17, "WARSZAWA"}, {18, "00-950"}, {19, "WARSZAWA"}});
    Set.Tick(Doc, 6, {1});
}
