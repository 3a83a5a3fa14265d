#pragma once

#include "formmodel/engine/PITFormulCalc.h"

#include <QString>
#include <QVariant>

class QObject;
class TFormulField;

// PIT/Z edition 3: the business income of a taxpayer who used the exemption of art. 44
// ust. 7a, attached to a PIT-36 or PIT-36L of the taxpayer ("PITZ") or of the spouse
// ("PITZ_M"). Its revenue and costs come from the person's first PIT/B; the return's marks
// tell whether they belong to part B or part C.
class TPolaFormulPITZ_3 : public TPITFormulCalc {
public:
    void InitFieldLinks() override;

    bool Taxpayer = false, Spouse = false;
    bool HasPit36 = false, HasPit36L = false;
    bool SpousePit36 = false, SpousePit36L = false;
    QString ReturnAlias;
    // a spouse's PIT/Z on the joint PIT-36 (the spouse has no return of their own)
    bool JointSpouse = false;
    QString PitBAlias;
    bool PitBPresent = false, PitBInSet = false;
    int PitBCount = 0;

    // The return's mark N is this person's: box 2 for the joint spouse, else box 1.
    bool Mine(int N);
};

void RefreshPitZContext(TPITFormulCalc* PolaFormul);

void PitZCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
void PitZSuggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
bool PitZSuggests(quint16 NrPola);
QVariant PitZInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);
QVariant PitZUI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject* Extra, TFormulField* Field);

// Registers the unit; called once at start-up.
void RegisterPITZ_3();
