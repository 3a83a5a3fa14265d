#pragma once

#include "formmodel/engine/PITFormulCalc.h"

#include <QString>
#include <QVariant>

class QObject;
class TFormulField;
class TUSTables;

// The payment slip "Polecenie przelewu/wpłaty na rachunek organu podatkowego" in its three
// page layouts: USP1_2 (one slip a page), USP5_2 (two) and USP4_2 (four). One engine class,
// one calculation, one suggestion and one user-interface routine serve all three; the slip
// fills itself from the main return it is attached to (office, account, amount, payer,
// period, form symbol) and is typed by hand when it has none.
class TPolaformulUSPW_2 : public TPITFormulCalc {
public:
    ~TPolaformulUSPW_2() override;
    void InitFieldLinks() override;

    // The main return: its alias (empty when none) and index (1 PIT-28, 2 PIT-36, 3 PIT-37,
    // 4 PIT-36L, 5 PIT-38, 6 PIT-39; 0 none).
    QString MainAlias;
    int MainIndex = 0;
    // 0 not known yet, 1 the payer's account in 6, 2 the amount in words in 6; kept in the
    // setting "uspw_pw".
    int Variant = 0;
    // The amount in full words rather than digit codes; kept in the setting "uspw_tks".
    bool FullWords = false;

    bool HasMainReturn() const { return !MainAlias.isEmpty(); }
    // The field of the main return that holds Datum (1 office .. 13 country); 999 when none.
    int MainField(int Datum) const;
    // Fields 900 and 901, or the settings while they are empty.
    void LoadOptions();
    void SaveOptions() const;
};

void RefreshUspwContext(TPITFormulCalc* PolaFormul);

void UspwCalc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
void UspwSuggest(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul);
QVariant UspwUI(int Code, QObject* FormWindow, TPITFormulCalc* PolaFormul, QObject* Extra, TFormulField* Field);

// The exported hooks. The first only asks for the window and the engine; the second asks
// whether the amount in words is to be written in full words and recalculates the slip.
void Pytanie1USPW_2(THookQueryProc Query, void* QueryArg, quint16 FieldNo, const THookQueryMethod& Method,
                    qintptr Spare);
void Pytanie2USPW_2(THookQueryProc Query, void* QueryArg, quint16 FieldNo, const THookQueryMethod& Method,
                    qintptr Spare);

// The tax-office directory the slips look offices and accounts up in: the program's own
// unless another is handed over (a directory with accounts, say); nullptr restores it.
// Returns the directory handed over before (nullptr for the program's own).
const TUSTables* SetSlipOfficeDirectory(const TUSTables* Tables);

// Registers USP1_2, USP4_2 and USP5_2; called once at start-up.
void RegisterUSPW_2();
