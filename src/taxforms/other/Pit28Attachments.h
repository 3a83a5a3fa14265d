#pragma once

// The attachments of PIT-28 that carry its revenue.

#include "formmodel/engine/PITFormulCalc.h"

#include <QString>
#include <QVariant>

class QObject;
class TFormulField;

// PIT-28/A edition 13: revenue from activity in the person's own name and from renting, one
// activity a copy, up to ten copies a person ("PIT28A_Z%n", the spouse's "PIT28A_MAL_Z%n").
// The PIT-28 sums the copies.
class TPolaformulP28A_13 : public TPITFormulCalc {
public:
    void InitFieldLinks() override;

    bool TaxpayerCopy = false;
    int CopyNo = 0;
    bool MainInSet = false;
    QString MainAlias;
    bool RentOnly = false;
};

void RefreshP28AContext(TPITFormulCalc* PolaFormul);
void P28ACalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
void P28ASuggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
QVariant P28AInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);

// PIT-28/B edition 11: the person's share of the revenue of two partnerships a copy, up to ten
// copies a person ("PIT28B_Z%n", the spouse's "PIT28B_MAL_Z%n").
class TPolaformulP28B_11 : public TPITFormulCalc {
public:
    void InitFieldLinks() override;

    bool TaxpayerCopy = false;
    int CopyNo = 0;
    bool MainInSet = false;
    QString MainAlias;
    int CountField = 0;
};

void RefreshP28BContext(TPITFormulCalc* PolaFormul);
void P28BCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
void P28BSuggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
QVariant P28BInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);

// Register the attachment units; called once at start-up.
void RegisterP28A_13();
void RegisterP28B_11();
