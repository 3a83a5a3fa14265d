#pragma once

#include "formmodel/engine/PITFormulCalc.h"

#include <QString>

// Whose the housing documents of a set are (PIT/D and PIT-2K): each is the taxpayer's copy
// ("_P"), the spouse's copy ("_M") or the shared one, which belongs to the spouse when the
// returns say so (position 318 of PIT-36, 132 of PIT-37, 135 of PIT-28).

// The returns of one person.
struct THousingPerson {
    bool Has36 = false, Has37 = false, Has28 = false;
    QString MainAlias;  // the PIT-36 or PIT-37
    QString P28Alias;
    bool AnyReturn() const { return Has36 || Has37 || Has28; }
};

struct THousingContext {
    bool TaxpayerCopy = false, SpouseCopy = false;
    THousingPerson Own, Other;
    // The shared document belongs to the spouse: the own person is the spouse.
    bool Swapped = false;
    // The own document's prefix of the identification links: "1" taxpayer, "2" spouse.
    QString OwnPrefix() const;
    QString OtherPrefix() const;
};

// The document of E (alias Base + "_P", Base + "_M" or Base) and the returns around it.
THousingContext ReadHousingContext(TPITFormulCalc* E, const QString& Base);
// The alias of Base for the copy kind of Context ("PIT2K", "PIT2K_P", "PIT2K_M").
QString HousingAlias(const THousingContext& Context, const QString& Base);
// The set has the document and it takes part in the calculation.
bool HousingPresent(TPITFormulCalc* E, const QString& Alias);
// The identification links of a housing document: the own person's identifier and the
// positions OwnFirst..OwnFirst + 12; the shared document also the other person's identifier
// (2) and OtherFirst..OtherFirst + 12.
void AddHousingLinks(TPITFormulCalc* E, const THousingContext& Context, int OwnFirst, int OtherFirst);
// The engine of the partner document (PIT/D for PIT-2K and back) takes over the person
// assignment: its context is read again and its links rebuilt.
void RefreshPartner(TPITFormulCalc* E, const QString& Alias);
