/*
 * Gives the PIT-37 rules a short notation for one calculation: reading positions, writing the
 * result and adding messages all pass to the engine behind E. Amount, Text, Set and the other
 * result writers take no position number, while A, T, Empty and PozText need one, and the reads
 * ending in Of also take the alias of another return. The methods are const because they change
 * only what E points to, so a const TPit37Call can still alter the form.
 */
#include "taxforms/main/Pit37Rules.h"

#include "base/QelError.h"
#include "formmodel/CalcHelpers.h"

bool TPit37Call::Checking() const
{
    return E->ReportChecks;
}

TAmount TPit37Call::A(int N) const
{
    return GetPozAmount(E, N);
}

TAmount TPit37Call::Sum(std::initializer_list<int> Ns) const
{
    return SumPozAmounts(E, std::vector<int>(Ns));
}

QString TPit37Call::T(int N) const
{
    return GetPozText(E, N);
}

bool TPit37Call::Empty(int N) const
{
    return IsPozEmpty(E, N);
}

bool TPit37Call::Box(int N, std::initializer_list<int> Boxes) const
{
    return IsPozInSet(E, N, Boxes);
}

// Tests against a set with every choice switched on, so it does not matter which box is marked.
bool TPit37Call::AnyBox(int N) const
{
    TChoiceSet all;
    all.set();
    return E->FieldInSetNo(N, all);
}

int TPit37Call::I(int N) const
{
    return GetPozInteger(E, N);
}

QString TPit37Call::L(int N) const
{
    return GetPozLabel(E, N);
}

QString TPit37Call::Amt(Currency Value) const
{
    return FormatCalcAmount(E, Value);
}

int TPit37Call::Year() const
{
    return GetPozDatePart(E, 5, 1);
}

TAmount TPit37Call::AOf(const QString& Alias, int N) const
{
    return GetPozAmountOf(E, Alias, N);
}

QString TPit37Call::TOf(const QString& Alias, int N) const
{
    return GetPozTextOf(E, Alias, N);
}

bool TPit37Call::BoxOf(const QString& Alias, int N, std::initializer_list<int> Boxes) const
{
    return IsPozInSetOf(E, Alias, N, Boxes);
}

void TPit37Call::Amount(Currency Value) const
{
    SetResultAmount(E, Value);
}

void TPit37Call::AmountBlank(Currency Value) const
{
    SetResultAmountBlank(E, Value);
}

void TPit37Call::Text(const QString& Value) const
{
    SetResultText(E, Value);
}

void TPit37Call::Integer(int Value) const
{
    SetResultInteger(E, Value);
}

// Box numbers are used directly as set indexes. An empty list is valid and writes a set with no
// box.
void TPit37Call::Set(std::initializer_list<int> Boxes) const
{
    TChoiceSet set;
    for (int box : Boxes)
        set.set(size_t(box));
    SetResultSet(E, set);
}

void TPit37Call::Date(double Value) const
{
    SetResultDate(E, Value);
}

// The leading :: is needed: without it the name would resolve to this method, which takes no
// arguments.
void TPit37Call::SkipVerify() const
{
    ::SkipVerify(E, true);
}

void TPit37Call::PozText(int N, const QString& Value) const
{
    SetPozText(E, N, Value);
}

void TPit37Call::Msg(int Kind, const QString& Text) const
{
    E->AddMessage(Kind, Text);
}

void TPit37Call::MoveTo(int N) const
{
    E->MoveMessageTo(N);
}
