#pragma once

#include "formmodel/engine/PITFormulCalc.h"

#include <QString>
#include <QVariant>

class QObject;
class TFormulField;

// PIT/B edition 11: the business income of one person, two own businesses and three
// partnerships a copy, attached to a PIT-36 or PIT-36L. A person may need up to five copies;
// the first one counts them and totals them all.
class TPolaFormulPITb_11 : public TPITFormulCalc {
public:
    void InitFieldLinks() override;

    int CopyNo = 0;            // 1-5; 0 when the alias matches no copy
    bool Spouse = false;       // the side whose copies this one counts with
    bool Taxpayer = false;
    bool LinkTaxpayer = false; // the person the identification links name
    bool FirstCopy = false;
    // 0 not attached, 1 PIT-36L, 2 PIT-36, 3 the spouse's copy on the joint PIT-36
    int Kind = 0;
    bool HasPit36 = false, HasPit36L = false;
    bool SpouseTable = false;  // the return aliases of the spouse's own returns
    // The share field the user typed in this copy's current pass (0 when none): its percent
    // is worked out from it instead of the other way round. A pass of another copy started
    // inside this one keeps its own.
    int TypedShare = 0;

    bool Attached() const { return Kind != 0; }
    // The return this copy belongs to ("PIT36_18", ...), empty when not attached.
    QString ReturnAlias() const;
    // The alias of copy K of this side and kind.
    QString CopyAlias(int K) const;
    // The position of the return that holds the year.
    int ReturnYearPosition() const { return Kind == 1 ? 4 : 5; }
};

void RefreshPitBContext(TPITFormulCalc* PolaFormul);

void PitBCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
void PitBSuggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
bool PitBSuggests(quint16 NrPola);
QVariant PitBInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);
QVariant PitBUI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject* Extra, TFormulField* Field);

// Registers the unit; called once at start-up.
void RegisterPITB_11();
