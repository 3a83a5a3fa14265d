#pragma once

// How a recalculation runs (each switch off unless set): of one engine (TCustomFormulCalc::Recalc)
// or of the manager's engines (TFormulCalcManager::Recalculate).
struct TRecalcOptions {
    bool Verify = false;
    bool ReportChecks = false;
    bool Full = false;
    bool SuggestOnly = false;
};
