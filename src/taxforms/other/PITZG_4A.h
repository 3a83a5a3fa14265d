#pragma once

#include "formmodel/engine/PITFormulCalc.h"

#include <QString>
#include <QVariant>

class QObject;
class TFormulField;

// PIT/ZG edition 4 for 2012: the foreign income of one country, attached to a PIT-36
// (part C.1), PIT-36L (C.2), PIT-38 (C.3) or PIT-39 (C.4) of the taxpayer or of the spouse,
// up to ten copies per return and person. Its alias tells which return and person it serves.
class TPolaFormulPITZG_4A : public TPITFormulCalc {
public:
    void InitFieldLinks() override;

    // The alias patterns, in the order of Role: PIT-36, PIT-36L, PIT-38, PIT-39, each the
    // taxpayer's and then the spouse's.
    static const QString Patterns[8];
    bool Role[8] = {};
    int CopyNo = 0;
    // The return found, by kind: 0 PIT-36, 1 PIT-36L, 2 PIT-38, 3 PIT-39.
    bool HasReturn[4] = {};
    bool SpouseReturn[4] = {};
    QString ReturnAlias;

    bool TaxpayerCopy() const { return Role[0] || Role[2] || Role[4] || Role[6]; }
    bool SpouseCopy() const { return Role[1] || Role[3] || Role[5] || Role[7]; }
    bool IsCopy() const { return TaxpayerCopy() || SpouseCopy(); }
    bool ReturnFound() const { return HasReturn[0] || HasReturn[1] || HasReturn[2] || HasReturn[3]; }
};

// The set context: which pattern the alias matched and which return is there.
void RefreshPitZGContext(TPITFormulCalc* PolaFormul);

void PitZGCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
void PitZGSuggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
QVariant PitZGInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);
QVariant PitZGUI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject* Extra, TFormulField* Field);

// Registers the unit; called once at start-up.
void RegisterPITZG_4A();
