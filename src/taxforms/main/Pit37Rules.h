#pragma once

#include "taxforms/TaxAmount.h"
#include "taxforms/main/PIT37_18.h"

#include <QString>

#include <initializer_list>

// What the PIT-37 routines share: one record per call of the calculation or suggestion
// routine, with short accessors for the positions of the return, and the rule groups the
// calculation routine runs for each position.

struct TPit37Call {
    TPolaFormulPIT37_18* E;
    quint16 No;
    quint16 Trigger;

    // The checks of a verification run are wanted.
    bool Checking() const;
    TAmount A(int N) const;
    TAmount Sum(std::initializer_list<int> Ns) const;
    QString T(int N) const;
    // The text with its leading blanks removed is empty.
    bool Empty(int N) const;
    bool Box(int N, std::initializer_list<int> Boxes) const;
    bool AnyBox(int N) const;
    int I(int N) const;
    // The label that messages name a position by.
    QString L(int N) const;
    QString Amt(Currency Value) const;
    int Year() const;
    TAmount AOf(const QString& Alias, int N) const;
    QString TOf(const QString& Alias, int N) const;
    bool BoxOf(const QString& Alias, int N, std::initializer_list<int> Boxes) const;

    // Results of the position being calculated.
    void Amount(Currency Value) const;
    void AmountBlank(Currency Value) const;
    void Text(const QString& Value) const;
    void Integer(int Value) const;
    void Set(std::initializer_list<int> Boxes) const;
    void Date(double Value) const;
    void SkipVerify() const;
    // Writes another position of the return.
    void PozText(int N, const QString& Value) const;

    // Kind 0 error, 1 hint, 2 severe error, 3 notice.
    void Msg(int Kind, const QString& Text) const;
    void MoveTo(int N) const;

    // Box 2 or 3 of position 6: the spouses are taxed jointly.
    bool Joint() const { return Box(6, {2, 3}); }
};

// Rule groups of the calculation routine; each acts on its own positions only.
void Pit37IdentityChecks(const TPit37Call& C);
void Pit37HeaderRules(const TPit37Call& C);
void Pit37CostLimits(const TPit37Call& C);
// Section K and the signatures (128-136, 234, 334); true when the position was one of them.
bool Pit37AttachmentRules(const TPit37Call& C);
// The hint on spouse amounts in a return taxed alone.
void Pit37SpouseAmountCheck(const TPit37Call& C);
