#pragma once

#include "base/Currency.h"
#include "formmodel/FormulField.h"

#include <QString>

#include <vector>

class TCustomFormulCalc;
class TPITFormulCalc;

// The helpers through which the tax-form units compute their forms. Most take the engine
// and address a field by its position number N: the field whose Symbol is N in decimal,
// with no sub-symbol. A position that does not exist reads as 0 or empty and is not
// written; reads calculate the field first, writes and messages follow the engine's rules
// (compare in verify mode, messages only in verify mode). The rest are plain helpers:
// amount texts, rounding, number lists for orders and tax identifiers.

// Numbers of fields for calculation and tab orders.
using TWordDynArray = std::vector<quint16>;

// ---- amount texts -----------------------------------------------------------------------

// An amount typed in a text: ",-" (or DecimalChar "-") dropped, the first "," read as the
// decimal point, leading blanks, one trailing blank or "%" and every ThousandChar ignored,
// then the number its leading characters make (0 when none); halves of 1/10000 go to even.
// EQelOverflow when the amount does not fit.
Currency ParseCalcAmountText(QString Text, QChar DecimalChar, QChar ThousandChar);
// Value with two decimals (halves away from zero) and thousands grouped; a blank groups
// when both characters are the same, a null ThousandChar does not group. A minus sign
// goes in front.
QString FormatCalcAmountText(Currency Value, QChar DecimalChar, QChar ThousandChar);

// ---- numbers ----------------------------------------------------------------------------

// 0 when A and B differ by less than 1e-7, else -1 or 1.
int CompareFloatEps(long double A, long double B);
// Value rounded (or cut, with Trunc) to the step that Decimals and Step give
// (GetRoundingDigits); EQelOverflow when it does not fit.
long double RoundCalcValue(TPITFormulCalc* Engine, int Decimals, bool Trunc, long double Value, long double Step);

// ---- number lists -----------------------------------------------------------------------

// The numbers of Src that are not in Excluded, in order, from Dst[0] on; Count := how many.
// Dst grows when it is too short for them.
void ExcludeFieldNumbers(const TWordDynArray& Src, const TWordDynArray& Excluded, TWordDynArray& Dst, int& Count);
void AppendFieldNumbers(TWordDynArray& Numbers, const TWordDynArray& Values);
// With Base 0, Dst[0..Count] are zeroed first. Then every number n of Src goes to the next
// place of Dst from index 0, unless n - Base lies in 0..255 and is in Set. Dst grows when
// it is too short.
void FilterFieldNumbers(TCustomFormulCalc* Engine, const TWordDynArray& Src, TWordDynArray& Dst, int Count,
                        const TChoiceSet& Set, int Base);
// Does nothing (units call it where the program once touched a range of fields).
void TouchFieldRange(TCustomFormulCalc* Engine, int FirstN, int LastN);

// ---- identifiers ------------------------------------------------------------------------

// Mode 0: trimmed, every "-" removed. Mode 10: upper-cased, only 0-9 and A-Z kept; a text
// longer than 10 keeps its first two characters and the digits of the rest. Other modes:
// the digits, and Mode 1 writes them NNN-NNN-NN-NN, Mode 2 NNN-NN-NN-NNN.
QString FormatTaxId(const QString& Text, int Mode);
// The birth date of a valid PESEL written with DateFormat (its "/" written as "-"); empty
// for anything else.
QString BirthDateFromPesel(const QString& Pesel, const QString& DateFormat);
