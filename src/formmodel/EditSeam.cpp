/*
 * Keeps one process-wide hook that StopEditOn calls for non-null data once a hook is set.
 */
#include "EditSeam.h"

#include <utility>

namespace {
TStopEditHook& Hook()
{
    static TStopEditHook TheHook;
    return TheHook;
}
}

void SetStopEditHook(TStopEditHook NewHook) { Hook() = std::move(NewHook); }

void StopEditOn(TFormulData* Data)
{
    if (Data && Hook())
        Hook()(Data);
}
