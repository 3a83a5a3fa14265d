/*
 * Holds one process-wide hook, swapped by SetStopEditHook and run by StopEditOn.
 */
#include "EditSeam.h"

#include <utility>

namespace {
TStopEditHook& Hook()
{
    // Built on first call, so other files' static initialisers can install a hook.
    static TStopEditHook TheHook;
    return TheHook;
}
}

TStopEditHook SetStopEditHook(TStopEditHook NewHook) { return std::exchange(Hook(), std::move(NewHook)); }

void StopEditOn(TFormulData* Data)
{
    if (Data && Hook())
        Hook()(Data);
}
