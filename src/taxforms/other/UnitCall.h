#pragma once

#include "formmodel/CalcHelpers.h"
#include "formmodel/PITFormulCalc.h"
#include "taxforms/TaxAmount.h"
#include "taxforms/TaxUnitShared.h"

#include <QString>

#include <initializer_list>

// One call of an attachment unit's calculation routine: the field, its trigger and short
// accessors for the positions of the own document and of the other documents of the set.
struct TUnitCall {
    TPITFormulCalc* E;
    quint16 No;
    quint16 Trigger;

    // A full check: missing entries are reported.
    bool Checking() const { return E->ReportChecks; }
    TAmount A(int N) const { return GetPozAmount(E, N); }
    TAmount Sum(std::initializer_list<int> Ns) const { return SumPozAmounts(E, std::vector<int>(Ns)); }
    QString T(int N) const { return GetPozText(E, N); }
    bool Empty(int N) const { return GetPozText(E, N).isEmpty(); }
    bool Box(int N, std::initializer_list<int> Boxes) const { return IsPozInSet(E, N, Boxes); }
    bool AnyBox(int N) const;
    int I(int N) const { return GetPozInteger(E, N); }
    QString L(int N) const { return GetPozLabel(E, N); }
    QString Amt(Currency Value) const { return FormatCalcAmount(E, Value); }
    TAmount AOf(const QString& Alias, int N) const { return GetPozAmountOf(E, Alias, N); }
    QString TOf(const QString& Alias, int N) const { return GetPozTextOf(E, Alias, N); }
    bool BoxOf(const QString& Alias, int N, std::initializer_list<int> Boxes) const
    {
        return IsPozInSetOf(E, Alias, N, Boxes);
    }

    void Amount(Currency Value) const { SetResultAmount(E, Value); }
    void AmountBlank(Currency Value) const { SetResultAmountBlank(E, Value); }
    void SkipVerify() const { ::SkipVerify(E, true); }

    // Kind 0 error, 1 hint, 3 notice. At the start of a pass, where there is no field, the
    // message goes to the document's own list.
    void Msg(int Kind, const QString& Text) const;
    void MoveTo(int N) const { E->MoveMessageTo(N); }
};

// "W poz.<label of N>" style pieces are built by the callers; this is the amount text of a
// whole number of złoty as the messages write limits ("760").
QString WholeZloty(Currency Value);

// The tab order List without the numbers of Dropped (the whole list when nothing is dropped).
void SetFilteredTabOrder(TPITFormulCalc* E, const std::vector<quint16>& List, const TChoiceSet& Dropped);

// The suggestions of the identifiers 1 and 2 and their marks FirstMark .. FirstMark + 3 (NIP
// and PESEL crossed out for 1, then for 2): a NIP without dashes, and the mark that crosses
// out the other kind when neither is set. True when N was one of them.
bool SuggestIdentifiers(TPITFormulCalc* E, int N, int FirstMark);
// The positions SuggestIdentifiers acts on.
bool SuggestsIdentifiers(int N, int FirstMark);
