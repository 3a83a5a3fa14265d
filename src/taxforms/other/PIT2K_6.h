#pragma once

#include "formmodel/engine/PITFormulCalc.h"
#include "taxforms/other/HousingContext.h"

#include <QString>
#include <QVariant>

class QObject;
class TFormulField;

// The tax-form unit of PIT-2K edition 6, the statement of the housing investment that goes
// with the interest relief of PIT/D. It computes nothing; it checks itself and tells the
// PIT/D of the set whose it is. Aliases "PIT2K" (shared), "PIT2K_P", "PIT2K_M".
class TPolaformulPIT2K_6 : public TPITFormulCalc {
public:
    void InitFieldLinks() override;

    THousingContext Context;
    bool HasPitD = false;
    QString PitDAlias = QStringLiteral("PITD");

private:
    bool m_swappedAtLinks = false;
    bool m_linking = false;
};

inline const QString Pit2KSymbol = QStringLiteral("PIT2K_6");

void Pit2KCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
void Pit2KSuggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
bool Pit2KSuggests(quint16 NrPola);
QVariant Pit2KInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);
QVariant Pit2KUI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject* Extra, TFormulField* Field);
void RefreshPit2KContext(TPITFormulCalc* PolaFormul);
void AnswerPit2KTabOrder(TPolaformulPIT2K_6* E);

void RegisterPIT2K_6();
