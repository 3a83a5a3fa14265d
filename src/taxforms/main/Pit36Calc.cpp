#include "taxforms/main/PIT36_18.h"

#include "formmodel/CalcHelpers.h"
#include "formmodel/TaxYearRules.h"
#include "taxforms/main/Pit36Rules.h"

// The frame of the PIT-36 calculation: the rule parts that run for every position, the
// section rule groups and the rule of the position itself.

namespace {

// Income sections D.1 and D.2 and the foreign income; not built yet.
void Pit36IncomeRules(const TPit36Call&)
{
}

// Deductions from income and the tax base; not built yet.
void Pit36DeductionRules(const TPit36Call&)
{
}

// The values of 43-168 and 871-882 the routine computes itself; not built yet.
void IncomeSectionRule(const TPit36Call&)
{
}

// Tax, deductions from tax and the settlement (169-204); not built yet.
void TaxSectionRule(const TPit36Call&)
{
}

bool IsIncomeSectionPosition(int No)
{
    switch (No) {
    case 43: case 62: case 67: case 68: case 72: case 73: case 78: case 86: case 105: case 110: case 111:
    case 115: case 116: case 121: case 166: case 167: case 871: case 872: case 881: case 882:
        return true;
    default:
        return (No >= 153 && No <= 165) || No == 168;
    }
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
    if (IsIncomeSectionPosition(C.No))
        IncomeSectionRule(C);
    else if (C.No == 169 || (C.No >= 171 && C.No <= 204))
        TaxSectionRule(C);
}

} // namespace

void Pit36Calc(quint16 NrPola, quint16 TriggerNo, TPITFormulCalc* PolaFormul)
{
    auto* engine = dynamic_cast<TPolaFormulPIT36_18*>(PolaFormul);
    if (!engine)
        return;
    // the rules compute with stored values, never with what a proposal shows
    engine->UseValueText = true;
    if ((NrPola >= 121 && NrPola <= 124) || NrPola == 136)
        if (!IsPozInSet(engine, 6, {2, 3}))
            engine->BlankZeroAmount = true;
    TRek rek;
    const TPit36Call C{engine, NrPola, TriggerNo, &rek};
    Pit36IncomeCostRules(C);
    Pit36HeaderAttachmentRules(C);
    Pit36PersonLimitRules(C);
    Pit36IncomeRules(C);
    Pit36DeductionRules(C);
    PositionRule(C);
    Pit36SpouseColumnChecks(C);
}

void Pit36Suggest(quint16, quint16, TPITFormulCalc*)
{
    // the proposals of PIT-36 are not built yet: every position shows its value
}
