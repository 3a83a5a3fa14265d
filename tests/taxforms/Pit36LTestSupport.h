#pragma once

#include "TaxUnitTestSupport.h"

#include "taxforms/main/PIT36L_8.h"

#include <map>

// A set that starts with the taxpayer's PIT-36L (or, with another alias, the spouse's own).
class Pit36LSet : public TaxFormSet {
public:
    explicit Pit36LSet(const QString& Alias = Pit36LSymbol) : TaxFormSet(Pit36LSymbol, Alias) {}
    TPolaFormulPIT36L_8* Engine(TFormulData* Doc = nullptr) { return dynamic_cast<TPolaFormulPIT36L_8*>(Calc(Doc)); }
    // A PIT/B copy (1 to 5) attached to the return with its totals.
    TFormulData* AddPitB(int Copy, const char* Revenue, const char* Costs, const char* Count = "")
    {
        TFormulData* doc = Add(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z") + QString::number(Copy), Return());
        // one own business: its revenue and costs, which the first copy totals in 52 and 53
        Put(doc, {{10, Revenue}, {11, Costs}, {3, Count}});
        return doc;
    }
};
