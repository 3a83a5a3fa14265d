#pragma once

#include "formmodel/engine/PITFormulCalc.h"
#include "taxforms/TaxUnitShared.h"

#include <QString>
#include <QVariant>

class QObject;
class TFormulField;

// The tax-form unit of PIT-37 edition 18, the return for tax year 2012 of those taxed by the
// scale on income earned without a business (employment, pensions, personally performed
// activity). The taxpayer's return carries the alias "PIT37_18", the spouse's "PIT37_18_M".
//
// The engine makes one TPolaFormulPIT37_18 per open PIT-37 document. Its members describe the
// declaration set around the document (which returns and attachments are present and on which
// side of the set this return is counted); RefreshPit37Context fills them once per round and
// the calculation routine reads them instead of searching the set for every position.
class TPolaFormulPIT37_18 : public TPITFormulCalc {
public:
    void InitFieldLinks() override;

    // Returns and PIT-28 on either side of the set. "Own" is the side that files the PIT/D,
    // "Other" the opposite one; a return whose PIT/D goes with the other person's return
    // finds itself among the "Other" documents (the sides are swapped).
    QString OwnReturnAlias = QStringLiteral("PIT37_18");
    QString OtherReturnAlias;
    QString OwnP28Alias;
    QString OtherP28Alias;
    QString PITOAlias;
    int PITOCount = 0;
    QString PITDAlias = QStringLiteral("PITD");
    QString PIT2KAlias = QStringLiteral("PIT2K");
    bool TaxpayerSide = true;
    bool SpouseSide = false;
    bool IsTaxpayerReturn = true;
    bool HasOwnPIT37 = false, HasOtherPIT37 = false;
    bool HasOwnPIT36 = false, HasOtherPIT36 = false;
    bool HasOwnP28 = false, HasOtherP28 = false;
    bool SpousePIT37Present = false, SpousePIT36Present = false;
    bool InSetPIT37 = false, InSetPIT37Spouse = false;
    bool InSetPIT36 = false, InSetPIT36Spouse = false;
    bool InSetP28 = false, InSetP28Spouse = false;
    bool HasPITD = false, PITDPresent = false, PITDTaxpayerPresent = false, PITDSpousePresent = false;
    bool HasPIT2K = false, PIT2KPresent = false;
    bool HasPITO = false, PITOPresent = false;
    int CalcReasons = 0;
    // The sides were exchanged: the "Own" documents are the ones with the "_M" aliases.
    bool SidesSwapped = false;

    // The alias of a PIT-36, PIT-37 or PIT-28 ("PIT36_18", "PIT37_18", "P28_16A") on the Own
    // or the Other side of the set.
    QString SideAlias(const QString& Symbol, bool Own) const;
};

// The form symbol and the spouse's alias.
inline const QString Pit37Symbol = QStringLiteral("PIT37_18");
inline const QString Pit37SpouseAlias = QStringLiteral("PIT37_18_M");

// The unit's routines as the engine calls them.
void Pit37Calc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
void Pit37Suggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
bool Pit37Suggests(quint16 NrPola);
QVariant Pit37Info(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);
QVariant Pit37UI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject* Extra, TFormulField* Field);
// The set context; the full analysis only when the engine asks for it (FullContext).
void RefreshPit37Context(TPITFormulCalc* PolaFormul);
// The advances the definition keeps in whole złoty take grosze.
void AddPit37DefaultFields();

// Registers the unit with its hooks and default field parameters; called once at start-up.
void RegisterPIT37_18();
