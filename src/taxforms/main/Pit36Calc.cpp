#include "taxforms/main/PIT36_18.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/rules/TaxYearRules.h"
#include "taxforms/TaxUnitShared.h"
#include "taxforms/main/Pit36Rules.h"

// The frame of the PIT-36 calculation: the rule parts that run for every position, the
// section rule groups and the rule of the position itself.

namespace {

// The section rules that run for every position before the position's own rule.
void Pit36IncomeRules(const TPit36Call& C)
{
    Pit36IncomeRows(C);
}

void Pit36DeductionRules(const TPit36Call& C)
{
    Pit36LateIncomeRows(C);
    Pit36DeductionRows(C);
}

// The 1 % for an organisation and its contact text; true when No was one of their positions.
bool OppRule(const TPit36Call& C)
{
    switch (C.No) {
    case 0: case 302: case 303: case 304: case 305: case 702: case 803:
        CalcOppField(C.E, C.No, C.Trigger, 304, 305, 803, 184, 303, 302, 702);
        return true;
    case 306: case 404: case 405: case 406: case 407:
        OppContactText(C.E, C.No, C.Trigger, 404, 306);
        SetPozText(C.E, 688, QString());
        return true;
    default:
        return false;
    }
}

void PositionRule(const TPit36Call& C)
{
    if (OppRule(C))
        return;
    if (C.No >= 153 && C.No <= 168 && C.No != 166 && C.No != 167)
        Pit36TaxBaseValues(C);
    else if (C.No == 169 || (C.No >= 171 && C.No <= 204))
        Pit36TaxValues(C);
    else
        Pit36IncomeValues(C);
}

} // namespace

void Pit36Calc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    auto* engine = UnitEngine<TPolaFormulPIT36_18>(PolaFormul);
    if (!engine)
        return;
    // the rules compute with stored values, never with what a proposal shows
    engine->UseValueText = true;
    if ((NrPola >= 121 && NrPola <= 124) || NrPola == 136)
        if (!IsPozInSet(engine, 6, {2, 3}))
            engine->BlankZeroAmount = true;
    TRek rek;
    const TPit36Call C{{engine, NrPola, TriggerNo}, &rek};
    Pit36IncomeCostRules(C);
    Pit36HeaderAttachmentRules(C);
    Pit36PersonLimitRules(C);
    Pit36IncomeRules(C);
    Pit36DeductionRules(C);
    PositionRule(C);
    Pit36SpouseColumnChecks(C);
}

