#pragma once

#include "formmodel/engine/CalcHelpers.h"
#include "taxforms/TaxAmount.h"
#include "taxforms/TaxUnitShared.h"

#include <QString>

#include <initializer_list>

// One call of a unit's calculation or suggestion routine: its engine, the position being
// calculated and the one whose edit started the pass, with short accessors for the positions
// of the own document and of the other documents of the set. Every unit reads and writes
// through these, so that a rule means the same in each form; a form's record adds only what
// is its own (the return's year, its working storage, its named boxes).
template <class TEngine>
struct TUnitCallOf {
    TEngine* E;
    quint16 No;
    quint16 Trigger;

    // A full check: missing entries are reported.
    bool Checking() const { return E->ReportChecks(); }

    // ---- reading the own document --------------------------------------------------------
    TAmount A(int N) const { return GetPozAmount(E, N); }
    // A sum beyond the range of an amount raises EQelOverflow.
    TAmount Sum(std::initializer_list<int> Ns) const { return SumPozAmounts(E, std::span<const int>(Ns)); }
    QString T(int N) const { return GetPozText(E, N); }
    // The texts of Ns joined without a separator.
    QString Texts(std::initializer_list<int> Ns) const { return ConcatPozTexts(E, TFieldNos(Ns)); }
    // Nothing but blanks and control characters: the position counts as not filled in.
    bool Empty(int N) const { return IsPozEmpty(E, N); }
    // Any text at all, blanks included.
    bool HasText(int N) const { return !T(N).isEmpty(); }
    bool Box(int N, std::initializer_list<int> Boxes) const { return IsPozInSet(E, N, Boxes); }
    bool AnyBox(int N) const
    {
        TChoiceSet all;
        all.set();
        return IsPozInSet(E, N, all);
    }
    int I(int N) const { return GetPozInteger(E, N); }
    double Date(int N) const { return GetPozDate(E, N); }
    // The label that messages name a position by.
    QString L(int N) const { return GetPozLabel(E, N); }
    // An amount as messages write it.
    QString Amt(Currency Value) const { return FormatCalcAmount(E, Value); }

    // ---- reading another document of the set ---------------------------------------------
    TAmount AOf(const QString& Alias, int N) const { return GetPozAmountOf(E, Alias, N); }
    QString TOf(const QString& Alias, int N) const { return GetPozTextOf(E, Alias, N); }
    bool BoxOf(const QString& Alias, int N, std::initializer_list<int> Boxes) const
    {
        return IsPozInSetOf(E, Alias, N, Boxes);
    }

    // ---- results of the position being calculated ----------------------------------------
    void Amount(Currency Value) const { SetResultAmount(E, Value); }
    // A zero is written as an empty position.
    void AmountBlank(Currency Value) const { SetResultAmountBlank(E, Value); }
    void Integer(int Value) const { SetResultInteger(E, Value); }
    void Text(const QString& Value) const { SetResultText(E, Value); }
    void SetDate(double Value) const { SetResultDate(E, Value); }
    void Set(std::initializer_list<int> Boxes) const
    {
        TChoiceSet set;
        for (int box : Boxes)
            set.set(size_t(box));
        SetResultSet(E, set);
    }
    // The value just written is not compared in a verification run.
    void SkipVerify() const { ::SkipVerify(E, true); }
    // Writes another position of the own document.
    void PozText(int N, const QString& Value) const { SetPozText(E, N, Value); }

    // ---- messages ------------------------------------------------------------------------
    // A finding on the position being calculated; at the start of a pass, where there is no
    // such position, on the document's own list. Recorded only while the engine verifies.
    void Msg(TMessageKind Kind, const QString& Text) const { AddUnitMessage(E, Kind, Text); }
    // Moves the last message to position N.
    void MoveTo(int N) const { E->MoveMessageTo(N); }
};
