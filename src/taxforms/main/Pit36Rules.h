#pragma once

#include "base/Currency.h"
#include "taxforms/main/PIT36_18.h"
#include "taxforms/TaxAmount.h"

#include <QString>

#include <array>
#include <initializer_list>

// What the PIT-36 routines share: the per-call record handed to the rule parts, with short
// accessors for the positions of the return, and the rule parts the calculation routine runs
// for every position. Amounts use the checked TAmount.

// Working storage of one call of the calculation routine; nothing in it outlives the call.
struct TRek {
    std::array<TAmount, 16> Amounts{};
    std::array<QString, 3> Texts;
};

struct TPit36Call {
    TPolaFormulPIT36_18* E;
    quint16 No;
    quint16 Trigger;
    TRek* Rek;

    // The checks of a verification run are wanted.
    bool Checking() const { return E->ReportChecks; }
    TAmount A(int N) const;
    QString T(int N) const;
    bool Box(int N, std::initializer_list<int> Boxes) const;
    bool AnyBox(int N) const;
    QString L(int N) const;
    QString Amt(Currency Value) const;
    int Year() const;
    TAmount AOf(const QString& Alias, int N) const;
    QString Texts(std::initializer_list<int> Ns) const;
    TAmount Sum(std::initializer_list<int> Ns) const;
    bool Empty(int N) const;
    int I(int N) const;
    double Date(int N) const;
    bool BoxOf(const QString& Alias, int N, std::initializer_list<int> Boxes) const;
    // A text of the position's own, as it stands (blanks kept).
    bool HasText(int N) const { return !T(N).isEmpty(); }

    void Amount(Currency Value) const;
    void AmountBlank(Currency Value) const;
    void Integer(int Value) const;
    void Set(std::initializer_list<int> Boxes) const;
    void SetDate(double Value) const;
    void Text(const QString& Value) const;

    // Kind 0 error, 1 hint, 2 severe error, 3 notice. Without a position being calculated
    // (the start of a pass) the message goes to the document's own list.
    void Msg(int Kind, const QString& Text) const;
    void MoveTo(int N) const;
};

// The two columns of the return, as the art. 13 cost figures index them.
inline constexpr int TaxpayerColumn = 0;
inline constexpr int SpouseColumn = 1;

// The four rule parts; each acts on its own positions only.
void Pit36IncomeCostRules(const TPit36Call& C);
void Pit36HeaderAttachmentRules(const TPit36Call& C);
void Pit36PersonLimitRules(const TPit36Call& C);
void Pit36SpouseColumnChecks(const TPit36Call& C);

// The section rules. Each acts on its own positions only and does nothing for the others.
// Income sections D.1 and D.2: the rows the group run before every position rule computes
// (IncomeRows: group of the income rules; LateIncomeRows: the spouse's business row and PIT/M,
// run with the deductions), and the values the routine itself writes (43 ... 882).
void Pit36IncomeRows(const TPit36Call& C);
void Pit36LateIncomeRows(const TPit36Call& C);
void Pit36IncomeValues(const TPit36Call& C);
// Deductions from income (135-152, 335, 345-350) and the tax base (153-168).
void Pit36DeductionRows(const TPit36Call& C);
void Pit36TaxBaseValues(const TPit36Call& C);
// Tax, deductions from tax and the settlement (169, 171-204).
void Pit36TaxValues(const TPit36Call& C);

// Hints that an amount typed into a position will be replaced by the one an attachment gives.
// They act on the position being calculated; its rule writes it afterwards.
void AnnouncePitBTransfer(const TPit36Call& C, const QString& What, const QString& Suffix, Currency Value);
void AnnouncePitZGTransfer(const TPit36Call& C, const QString& What, const QString& Suffix, Currency Value);
void AnnouncePitMTransfer(const TPit36Call& C, const QString& Suffix, Currency Value);
void AnnouncePitZTransfer(const TPit36Call& C, const QString& What, const QString& Suffix, Currency Value);
void AnnouncePitOTransfer(const TPit36Call& C, const QString& Limit, Currency Value);
void AnnouncePitDTransfer(const TPit36Call& C, const QString& What, const QString& Limit, Currency Value);
