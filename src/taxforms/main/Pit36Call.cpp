#include "taxforms/main/Pit36Rules.h"

#include "formmodel/CalcHelpers.h"
#include "formmodel/ErrorList.h"
#include "formmodel/FormulCalcManager.h"
#include "formmodel/FormulData.h"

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
    if (E->MessageField()) {
        E->AddMessage(Kind, Text);
        return;
    }
    static constexpr quint8 Stored[] = {TErrorList::ekError, TErrorList::ekHint, TErrorList::ekSevere,
                                        TErrorList::ekNotice};
    if (Kind < 0 || Kind > 3 || !E->FormulData() || (E->CalcManager() && !E->IsVerifying()))
        return;
    // tagged as the engine's own findings, so that the next round clears them
    E->FormulData()->Messages().Add(Text, Stored[Kind], QStringLiteral("calc"));
}

void TPit36Call::MoveTo(int N) const
{
    E->MoveMessageTo(N);
}
