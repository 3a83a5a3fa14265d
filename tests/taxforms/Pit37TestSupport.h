#pragma once

#include "TaxUnitTestSupport.h"

class TPolaFormulPIT37_18;

// A set that starts with the taxpayer's PIT-37.
class Pit37Set : public TaxFormSet {
public:
    Pit37Set();
    TPolaFormulPIT37_18* Engine(TFormulData* Doc = nullptr);
};

// The taxpayer of the whole returns (KOWALSKI JAN of Warsaw) with the method of taxation
// ticked in position 6.
void Identification(Pit37Set& Set, std::initializer_list<int> Method);
