#pragma once

#include "base/Currency.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// The progressive income-tax scale of the returns taxed by the scale. The bands of every
// tax year live as one table of Name=Value lines (TaxScaleTable): "doKwoty_n_year" the upper
// limit of band n in zloty (0 with a rate above 0: the open top band), "kwota_n_year" the
// amount added in band n, "proc_n_year" its rate in percent; n from 1, at most 20 bands.
//
// A computation gives its tax with its error; nothing throws.

// Why a computation gave no tax; the numbers are the codes the engine keeps.
enum class TTaxScaleError : int {
    None = 0,
    NoFirstBand = 1,  // the year has no usable first band
    EmptyTable = 2,
};

struct TScaleTax {
    long double Tax = 0;  // in zloty, not rounded (the units round it)
    TTaxScaleError Error = TTaxScaleError::None;
};

// The program's table, as the comma text TTaxManager is made from.
QString TaxScaleTable();

class TTaxManager {
public:
    explicit TTaxManager(const QString& CommaText = TaxScaleTable());

    // The tax on Base by the bands of Year.
    TScaleTax Compute(quint16 Year, Currency Base) const;

private:
    // A missing name or a text that is not a number reads as 0.
    long double NumberOf(const QString& Name) const;
    // The bands of Year as the names give them, from the first up to the one that ends the
    // walk (an open top band or a band without a limit) or the last there may be.
    struct TBand {
        long double Rate = 0, Limit = 0, Amount = 0;
    };
    std::vector<TBand> ReadBands(quint16 Year) const;

    QStringList m_Lines;
    // The bands of every year some name of the table ends with, read once when the table is
    // made (the table never changes after); another year's are read at each computation.
    QHash<quint16, std::vector<TBand>> m_Bands;
    // The value of each name (case-folded) as its first line gives it: the tax of an edit
    // asks for a dozen names, which a walk over the lines made costly.
    QHash<QString, long double> m_Numbers;
};

// The tax by the program's scale (one process-wide TTaxManager, made on first use).
TScaleTax TaxOfScale(quint16 Year, Currency Base);

// 0 when A equals B, -1 when A < B, 1 when A > B.
int CompareCurrency(Currency A, Currency B);
