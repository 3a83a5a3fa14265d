#pragma once

#include "formmodel/engine/PITFormulCalc.h"
#include "taxforms/other/HousingContext.h"

#include <QString>
#include <QVariant>

class QObject;
class TFormulField;

// The tax-form unit of PIT/D edition 22, the housing deductions kept from earlier years
// (interest on a housing loan, housing expenses within the limit, saving in a housing
// savings bank), attached to a PIT-36, PIT-37 or PIT-28 of either spouse. The shared PIT/D
// carries the alias "PITD", the persons' own ones "PITD_P" and "PITD_M".
class TPolaFormulPITD_22A : public TPITFormulCalc {
public:
    void InitFieldLinks() override;

    THousingContext Context;
    bool HasPit2K = false;
    QString Pit2KAlias = QStringLiteral("PIT2K");
    // Written by the calculation routine at the start of every pass, read by the tab order.
    bool Joint = false, Single = false;

private:
    bool m_swappedAtLinks = false;
    bool m_linking = false;
};

inline const QString PitDSymbol = QStringLiteral("PITD_22A");

void PitDCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
void PitDSuggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
bool PitDSuggests(quint16 NrPola);
QVariant PitDInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);
QVariant PitDUI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject* Extra, TFormulField* Field);
void RefreshPitDContext(TPITFormulCalc* PolaFormul);
// The tab order for joint filing and single parent as the last pass left them.
void AnswerPitDTabOrder(TPolaFormulPITD_22A* E);

void RegisterPITD_22A();
