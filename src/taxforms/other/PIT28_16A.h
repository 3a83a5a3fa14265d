#pragma once

#include "formmodel/engine/PITFormulCalc.h"

#include <QString>
#include <QVariant>

class QObject;
class TFormulField;

// The tax-form unit of PIT-28 edition 16, the 2012 return of the lump sum on recorded revenue
// ("P28_16A" for the taxpayer, "P28_16A_M" for the spouse). The revenue comes from the
// PIT-28/A and PIT-28/B copies of the person, the deductions from PIT/O and PIT/D.
//
// The set context tells the calculation which documents stand on which side of the set. The
// first side is the one whose return carries the set's shared PIT/D: the taxpayer's unless the
// returns say otherwise.
class TPolaFormulPIT28_16A : public TPITFormulCalc {
public:
    void InitFieldLinks() override;
    // The revenue positions the PIT-28/A and PIT-28/B copies of the set fill: the
    // attachment's position that takes a typed amount.
    TEntryPlace TypedEntryPlace(const TFormulField* Field) const override;

    enum { First = 0, Second = 1 };
    bool TaxpayerReturn = true;
    bool FirstSide = true, SecondSide = false;
    // Per side (First, Second): the PIT-28 and the PIT-36 or PIT-37 in the set (the PIT-37 when
    // both are), and the aliases of the side's PIT-36 and PIT-37 whether present or not.
    QString P28Alias[2], MainAlias[2], Pit36Alias[2], Pit37Alias[2];
    bool Exists36[2] = {}, Exists37[2] = {}, Exists28[2] = {};
    bool Has36[2] = {}, Has37[2] = {}, Has28[2] = {};

    QString PitDAlias;
    bool PitDExists = false, PitDInSet = false, SeparatePitD = false;
    QString Pit2KAlias;
    bool Pit2KExists = false, Pit2KInSet = false;
    QString PitOAlias;
    bool PitOExists = false, PitOInSet = false;
    int PitOCount = 0;
    QString Pit28APattern, Pit28BPattern;
    bool Pit28AExists = false, Pit28AInSet = false, Pit28BExists = false, Pit28BInSet = false;
    int Pit28ALast = 0, Pit28ACount = 0, Pit28BLast = 0, Pit28BCount = 0;
    bool RentOnly = false;

    int Own() const { return FirstSide ? First : Second; }
    int Other() const { return FirstSide ? Second : First; }
};

inline const QString Pit28Symbol = QStringLiteral("P28_16A");
inline const QString Pit28SpouseAlias = QStringLiteral("P28_16A_M");

void RefreshPit28Context(TPITFormulCalc* PolaFormul);
void Pit28Calc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
void Pit28Suggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
bool Pit28Suggests(quint16 NrPola);
QVariant Pit28Info(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);
QVariant Pit28UI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject* Extra, TFormulField* Field);

// Registers the unit, its hook and the hidden 1006; called once at start-up.
void RegisterP28_16A();
