#pragma once

#include "base/Currency.h"
#include "taxforms/main/PIT36_18.h"
#include "taxforms/ForeignTaxCredit.h"
#include "taxforms/TaxAmount.h"
#include "taxforms/TaxUnitCall.h"

#include <QString>

#include <array>
#include <initializer_list>
#include <vector>

// What the PIT-36 routines share: the per-call record handed to the rule parts, with short
// accessors for the positions of the return, and the rule parts the calculation routine runs
// for every position. Amounts use the checked TAmount.

// Working storage of one call of the calculation routine; nothing in it outlives the call.
struct TRek {
    std::array<TAmount, 16> Amounts{};
    std::array<QString, 3> Texts;
};

struct TPit36Call : TUnitCallOf<TPolaFormulPIT36_18> {
    TRek* Rek;

    // The tax year of the return (position 5).
    int Year() const { return GetPozDatePart(E, 5, 1); }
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
// The foreign income under the credit method and the tax paid abroad of each PIT/ZG copy of the
// taxpayer's (or the Spouse's) column, as 871 and 881 (872, 882) work them out for all copies
// together. Each copy is one state's. Empty while the column's copies do not count.
std::vector<TStateCredit> PitZGCreditByState(const TPit36Call& C, bool Spouse);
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
