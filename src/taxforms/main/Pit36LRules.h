#pragma once

#include "taxforms/main/PIT36L_8.h"
#include "taxforms/TaxAmount.h"

#include <QString>

#include <initializer_list>

// What the PIT-36L routines share: one record per call of the calculation or suggestion
// routine with short accessors for the positions of the return. Amounts are the checked
// TAmount: a sum beyond the range of Currency raises EQelOverflow.

inline constexpr TAmount Pit36LTolerance = AmountTolerance;

struct TPit36LCall {
    TPolaFormulPIT36L_8* E;
    quint16 No;
    quint16 Trigger;

    bool Checking() const { return E->ReportChecks; }
    TAmount A(int N) const;
    TAmount Sum(std::initializer_list<int> Ns) const;
    QString T(int N) const;
    bool Empty(int N) const;
    bool Box(int N, std::initializer_list<int> Boxes) const;
    int I(int N) const;
    QString L(int N) const;
    QString Amt(Currency Value) const;
    TAmount AOf(const QString& Alias, int N) const;

    void Amount(Currency Value) const;
    void AmountBlank(Currency Value) const;
    void Text(const QString& Value) const;
    void Integer(int Value) const;
    void SkipVerify() const;
    // Kind 0 error, 1 hint, 3 notice.
    void Msg(int Kind, const QString& Text) const;
    void MoveTo(int N) const;

    // Check box 21: the exemption of art. 44 ust. 7a is added back.
    bool C21() const { return Box(21, {1}); }
    QString PitB1() const;
};

inline bool Present(TAmount Value)
{
    return Value > Pit36LTolerance;
}

// Rule groups of the calculation routine; each acts on its own positions only and returns
// true when the position was one of them.
bool Pit36LIncomeRules(const TPit36LCall& C);
bool Pit36LTaxRules(const TPit36LCall& C);
void Pit36LHeaderRules(const TPit36LCall& C);
void Pit36LOwnHeaderRules(const TPit36LCall& C);
void Pit36LClosingChecks(const TPit36LCall& C);
