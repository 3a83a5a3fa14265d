#pragma once

#include "formmodel/engine/PITFormulCalc.h"

#include <QString>
#include <QVariant>

class QObject;
class TFormulField;

// The tax-form unit of PIT-36L edition 8, the return for tax year 2012 of a taxpayer who pays
// the flat 19 % tax on business income. The form has one column: the taxpayer's return
// carries the alias "PIT36L_8", any other alias is the spouse's own return in a joint set and
// takes the spouse's ("_M") attachments.
class TPolaFormulPIT36L_8 : public TPITFormulCalc {
public:
    void InitFieldLinks() override;

    // Filled by RefreshPit36LContext, read by the calculation.
    bool TaxpayerRole = true;
    bool SpouseRole = false;
    QString PitBPattern;
    bool HasPitB = false;
    bool PitBActive = false;
    int PitBCount = 0;
    QString PitZAlias;
    bool HasPitZ = false;
    bool PitZActive = false;
    QString PitZGPattern;
    bool HasPitZG = false;
    int PitZGCount = 0;
    bool PitZGActive = false;
    // Positions 64 and 65 were computed under footnote 3) of the form.
    bool Footnote3At64 = false;
    bool Footnote3At65 = false;
    // Calculation reasons of the engine, read at the start of each pass.
    int CalcReasons = 0;
};

inline const QString Pit36LSymbol = QStringLiteral("PIT36L_8");

void Pit36LCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
void Pit36LSuggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
bool Pit36LSuggests(quint16 NrPola);
QVariant Pit36LInfo(quint8 Nr, TPITFormulCalc* PolaFormul, quint16 NrPola);
QVariant Pit36LUI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject* Extra, TFormulField* Field);
// The set context; only when the engine asks for the full analysis (FullContext).
void RefreshPit36LContext(TPITFormulCalc* PolaFormul);
void AddPit36LDefaultFields();

// Field hooks the unit exports.
void PytaniePIT36L_SumaZaliczekWplaconych(THookQueryProc Query, void* QueryArg, quint16 FieldNo,
                                          const THookQueryMethod& Method, qintptr Spare);
void PytaniePIT36L_OdliczeniaDoKtorychUtraconoPrawo(THookQueryProc Query, void* QueryArg, quint16 FieldNo,
                                                    const THookQueryMethod& Method, qintptr Spare);

// Registers the unit with its hooks and default field parameters; called once at start-up.
void RegisterPIT36L_8();
