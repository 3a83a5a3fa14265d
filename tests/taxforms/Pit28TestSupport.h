#pragma once

#include "TaxUnitTestSupport.h"

// A declaration set whose return is the taxpayer's PIT-28 (or the spouse's, with Alias
// "P28_16A_M").
class Pit28Set : public TaxFormSet {
public:
    explicit Pit28Set(const QString& Alias = QStringLiteral("P28_16A")) : TaxFormSet(QStringLiteral("P28_16A"), Alias) {}

    // A PIT-28/A or PIT-28/B copy ("PIT28A_Z1", ...) attached to Main (the set's return when
    // none is given).
    TFormulData* CopyA(const QString& Alias, TFormulData* Main = nullptr)
    {
        return Add(QStringLiteral("P28A_13"), Alias, Main ? Main : Return());
    }
    TFormulData* CopyB(const QString& Alias, TFormulData* Main = nullptr)
    {
        return Add(QStringLiteral("P28B_11"), Alias, Main ? Main : Return());
    }
};

// The identification part of a PIT-28 filled in full, with Id as the identifier.
void Pit28Identification(TaxFormSet& Set, TFormulData* Doc, const char* Id, const char* Surname, const char* Name);
