/*
 * Gives the PIT-36 rules a short notation for reading positions and writing results through the
 * engine held in the call. Readers take a position number, and some also the alias of another form
 * in the set. The writers of results take no number, because the result belongs to the position
 * being calculated. The methods are const since they change the engine and not the call itself.
 */
#include "taxforms/main/Pit36Rules.h"

#include "formmodel/CalcHelpers.h"
#include "formmodel/ErrorList.h"
#include "formmodel/FormulCalcManager.h"
#include "formmodel/FormulData.h"
#include "taxforms/TaxUnitShared.h"

TAmount TPit36Call::A(int N) const
{
    return GetPozAmount(E, N);
}

QString TPit36Call::T(int N) const
{
    return GetPozText(E, N);
}

bool TPit36Call::Box(int N, std::initializer_list<int> Boxes) const
{
    return IsPozInSet(E, N, Boxes);
}

// Compares with a set in which every box is present, so one ticked box of whatever number is
// enough.
bool TPit36Call::AnyBox(int N) const
{
    TChoiceSet all;
    all.set();
    return IsPozInSet(E, N, all);
}

QString TPit36Call::L(int N) const
{
    return GetPozLabel(E, N);
}

QString TPit36Call::Amt(Currency Value) const
{
    return FormatCalcAmount(E, Value);
}

int TPit36Call::Year() const
{
    return GetPozDatePart(E, 5, 1);
}

TAmount TPit36Call::AOf(const QString& Alias, int N) const
{
    return GetPozAmountOf(E, Alias, N);
}

QString TPit36Call::Texts(std::initializer_list<int> Ns) const
{
    return ConcatPozTexts(E, TFieldNos(Ns));
}

TAmount TPit36Call::Sum(std::initializer_list<int> Ns) const
{
    return SumPozAmounts(E, TFieldNos(Ns));
}

bool TPit36Call::Empty(int N) const
{
    return IsPozEmpty(E, N);
}

int TPit36Call::I(int N) const
{
    return GetPozInteger(E, N);
}

double TPit36Call::Date(int N) const
{
    return GetPozDate(E, N);
}

bool TPit36Call::BoxOf(const QString& Alias, int N, std::initializer_list<int> Boxes) const
{
    return IsPozInSetOf(E, Alias, N, Boxes);
}

void TPit36Call::Integer(int Value) const
{
    SetResultInteger(E, Value);
}

// The box number is itself the index in the set: {2} sets element 2, with no shift to zero-based
// numbers. An empty list stores an empty set.
void TPit36Call::Set(std::initializer_list<int> Boxes) const
{
    TChoiceSet set;
    for (int box : Boxes)
        set.set(size_t(box));
    SetResultSet(E, set);
}

void TPit36Call::SetDate(double Value) const
{
    SetResultDate(E, Value);
}

void TPit36Call::Text(const QString& Value) const
{
    SetResultText(E, Value);
}

void TPit36Call::Amount(Currency Value) const
{
    SetResultAmount(E, Value);
}

void TPit36Call::AmountBlank(Currency Value) const
{
    SetResultAmountBlank(E, Value);
}

void TPit36Call::Msg(int Kind, const QString& Text) const
{
    AddUnitMessage(E, Kind, Text);
}

// Call it after Msg, as it moves a message that has already been added.
void TPit36Call::MoveTo(int N) const
{
    E->MoveMessageTo(N);
}
