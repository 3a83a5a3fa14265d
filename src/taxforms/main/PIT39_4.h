#pragma once

#include "taxforms/main/PIT38_8.h"

// The return PIT-39 edition 4 for 2012: income from selling real estate and property rights,
// taxed at 19 %, with the income spent on own housing exempt. It shares its rules with PIT-38
// (PIT38_8.h). The taxpayer's return has the alias "PIT39_4", the spouse's own one any other
// ("PIT39_4_M").
class TPolaFormulPIT39_4 : public TZGReturnCalc {
public:
    void InitFieldLinks() override;
    bool Footnote2At34() const { return FootnoteAt[0]; }
    bool Footnote2At35() const { return FootnoteAt[1]; }
};

const TZGReturnLayout& Pit39Layout();

void Pit39Calc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
void Pit39Suggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
bool Pit39Suggests(quint16 NrPola);
QVariant Pit39Info(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);
QVariant Pit39UI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject* Extra, TFormulField* Field);
void RefreshPit39Context(TPITFormulCalc* PolaFormul);

// Registers the unit; called once at start-up.
void RegisterPIT39_4();
