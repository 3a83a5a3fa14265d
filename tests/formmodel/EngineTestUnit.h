#pragma once

#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/engine/PITFormulCalc.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Two small tax-form units registered the way real ones are, over small definitions:
// "TEST_1", a return, and "TESTZ_1", its attachment.
//
// TEST_1 positions: 1 identifier, 2 surname and 3 birth date (linked as the taxpayer's,
// prefix "1"), 5 a country code (suggested "PL", choice table), 10 and 11 amounts typed in,
// 12 = 10 + 11, 13 = 19 % of 12 in whole złoty (a hint on 12 above 1000 zł), 14 a choice (box 1
// when 12 is above 0, box 2 when it is 0, none below), 15 = position 5 of the attachment (with a hook), 16 a field that changes in
// every pass while asked to, 20 the parent of the unit's sub-field 420 ("20a").
// TESTZ_1 positions: 1 identifier, 2 surname (linked as the taxpayer's), 5 an amount typed in,
// 6 = 2 x 5.
namespace EngineTest {

struct TLog {
    QStringList Calls;      // "form:number" of every calculation routine call, in order
    QStringList Suggests;   // the same for the suggestion routine
    int Contexts = 0;       // code-40 questions
    bool Oscillate = false; // position 16 flips in every pass
    bool WriteAhead = false; // position 13 also writes 7 zł into 11, which 12 has read by then
    bool Overflow = false;  // position 12 writes an amount no field can hold
    bool NinthBorn = false; // position 3 (linked) of the return TEST_1_I is the day 40 000 + the złoty
                            // of position 10 of TEST_1, when they are above 0
    QVariant HookEngine, HookWindow;
    int HookCalls = 0;
    int LastTrigger = -1;   // TriggerNo of the last call for position 12
};
TLog& Log();
void ResetLog();

// Registers both units once per process.
void RegisterTestUnits();

// A definition field: symbol, check-box number (empty for a field), kind, decimals,
// tab order, link names (SYMBOL1) and link section (NSEKCJI).
struct TDefField {
    QString Symbol;
    QString Sub;
    quint8 Kind = fdt_Text;
    quint8 Decimals = 0;
    int Tab = 0;
    QString Keys;
    QString Section;
};
// A document of FormSymbol built from these definition elements.
std::unique_ptr<TFormulData> MakeDocument(const QString& FormSymbol, const std::vector<TDefField>& Fields);
std::unique_ptr<TFormulData> MakeReturn();
std::unique_ptr<TFormulData> MakeAttachment();

// Typing into a field as the editor does, then the window's recalculation.
void Edit(TFormulCalcManager& Manager, TFormulField* Field, const QString& Text);

class TPolaFormulTEST_1 : public TPITFormulCalc {
public:
    void InitFieldLinks() override;
};

class TPolaFormulTESTZ_1 : public TPITFormulCalc {
public:
    void InitFieldLinks() override;
};

} // namespace EngineTest
