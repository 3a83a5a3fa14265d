#pragma once

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/engine/PITFormulCalc.h"
#include "taxforms/TaxUnitCall.h"

#include <QString>

#include <bitset>
#include <vector>

// One call of an attachment unit's calculation routine.
using TUnitCall = TUnitCallOf<TPITFormulCalc>;

// "W poz.<label of N>" style pieces are built by the callers; this is the amount text of a
// whole number of złoty as the messages write limits ("760").
QString WholeZloty(Currency Value);

// Field numbers a unit leaves out of its tab order: a position's or a sub-field's (a sub-field's
// number may be well above 255).
using TFieldNumberSet = std::bitset<1024>;

// The tab order List without the numbers of Dropped (the whole list when nothing is dropped).
void SetFilteredTabOrder(TPITFormulCalc* E, const std::vector<quint16>& List, const TFieldNumberSet& Dropped);

// The suggestions of the identifiers 1 and 2 and their marks FirstMark .. FirstMark + 3 (NIP
// and PESEL crossed out for 1, then for 2): a NIP without dashes, and the mark that crosses
// out the other kind when neither is set. True when N was one of them.
bool SuggestIdentifiers(TPITFormulCalc* E, int N, int FirstMark);
// The positions SuggestIdentifiers acts on.
bool SuggestsIdentifiers(int N, int FirstMark);
