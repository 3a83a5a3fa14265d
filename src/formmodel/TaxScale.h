#pragma once

#include "base/Currency.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The progressive income-tax scale of the returns taxed by the scale. The bands of every
// tax year live as one table of Name=Value lines (TaxScaleTable): "doKwoty_n_year" the upper
// limit of band n in zloty (0 with a rate above 0: the open top band), "kwota_n_year" the
// amount added in band n, "proc_n_year" its rate in percent; n from 1, at most 20 bands.
//
// Error codes of a computation: 0 none; 1 the year has no usable first band; 2 the table
// is empty. Nothing throws.

// The program's table, as the comma text TTaxManager is made from.
QString TaxScaleTable();

class TTaxManager {
public:
    explicit TTaxManager(const QString& CommaText = TaxScaleTable());

    // The tax in zloty on Base, not rounded (the units round it).
    long double Compute(quint16 Year, int& ErrorCode, Currency Base) const;

private:
    // A missing name or a text that is not a number reads as 0.
    long double NumberOf(const QString& Name) const;

    QStringList m_Lines;
    // The value of each name (case-folded) as its first line gives it: the tax of an edit
    // asks for a dozen names, which a walk over the lines made costly.
    QHash<QString, long double> m_Numbers;
};

// The tax by the program's scale (one process-wide TTaxManager, made on first use); the
// error code of the computation is kept for TaxScaleErrorCode().
long double TaxOfScale(quint16 Year, Currency Base);
// The error code of the last TaxOfScale.
int TaxScaleErrorCode();

// 0 when A equals B, -1 when A < B, 1 when A > B.
int CompareCurrency(Currency A, Currency B);
