#pragma once

#include "formmodel/engine/PITFormulCalc.h"

#include <QString>
#include <QVariant>

class QObject;
class TFormulField;

// PIT/M edition 5: the income of a minor child counted with a parent's income, attached to
// the PIT-36 of the taxpayer ("PITM_Z1", "PITM_Z2") or of the spouse ("PITM_M_Z1", ...). The
// choice of 28 counts half of the child's income for the parent.
class TPolaFormulPITM_5 : public TPITFormulCalc {
public:
    void InitFieldLinks() override;

    bool TaxpayerCopy = false, SpouseCopy = false;
    bool HasPit36 = false, SpousePit36 = false;
    QString ReturnAlias;
    // a spouse's copy on the joint PIT-36 (the spouse has no PIT-36 of their own)
    bool JointSpouse = false;
};

void RefreshPitMContext(TPITFormulCalc* PolaFormul);

void PitMCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
void PitMSuggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
QVariant PitMInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);
QVariant PitMUI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject* Extra, TFormulField* Field);

// Registers the unit; called once at start-up.
void RegisterPITM_5();
