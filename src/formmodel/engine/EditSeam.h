#pragma once

#include <functional>

class TFormulData;

// Core code that changes a document's fields by itself (the payment slip's questions, say)
// first ends an editor that is open on that document, so the editor stores its text before
// the new values come and cannot write a stale one over them afterwards. The page editors
// install the hook at start-up (look the document's edit manager up, then stop its edit);
// without windows nothing is ever open and the default does nothing.
using TStopEditHook = std::function<void(TFormulData* Data)>;

// Installs Hook (an empty one restores the do-nothing default); returns the previous one.
TStopEditHook SetStopEditHook(TStopEditHook Hook);

// Ends the edit open on Data, if any.
void StopEditOn(TFormulData* Data);
