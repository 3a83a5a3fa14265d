#pragma once

#include "TaxUnitTestSupport.h"

#include "taxforms/main/PIT36_18.h"

// A declaration set around a PIT-36 (the taxpayer's, or the spouse's own under its alias).
class Pit36Set : public TaxFormSet {
public:
    explicit Pit36Set(const QString& Alias = Pit36Symbol) : TaxFormSet(Pit36Symbol, Alias) {}

    TPolaFormulPIT36_18* E(TFormulData* Doc = nullptr) const;
    // An attachment of the return; an inactive one is left out of the calculation.
    TFormulData* Attach(const QString& Symbol, const QString& Alias, bool Active = true);
    void SetActive(TFormulData* Doc, bool Active) const;
    // A position the form leaves to the attachment's own unit (its cost sub-fields).
    void PutAmount(TFormulData* Doc, int N, const char* Text) const;
    using TTyped = std::vector<std::pair<int, const char*>>;
    // Costs typed into the return (Own) and into taxpayer PIT/ZG copies 1, 2, ... (ZG), then a
    // recalculation.
    void CostsReturn(const TTyped& Own, const std::vector<TTyped>& ZG);
    // The answer to an info code for position N.
    QString Info(quint8 Code, int N = 0) const;
    // Runs the field hook of position N as the window does on a click.
    bool Hook(int N) const;
};
