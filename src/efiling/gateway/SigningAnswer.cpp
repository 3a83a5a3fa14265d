/*
 * Turns the plug-in's raw result and texts into a TSigningAnswer whose texts are empty on failure.
 */
#include "efiling/gateway/SigningAnswer.h"

TSigningAnswer ReadSigningAnswer(int32_t Result, const char* IdRef, const char* Status)
{
    TSigningAnswer answer;
    // fromUtf8 copies, so the answer does not depend on the plug-in's buffers.
    answer.IdRef = IdRef ? QString::fromUtf8(IdRef) : QString();
    answer.StatusText = Status ? QString::fromUtf8(Status) : QString();
    answer.Ok = Result != 0;
    if (answer.Ok && answer.IdRef.isEmpty() && answer.StatusText == QLatin1String("Nieznany status"))
        answer.Ok = false;
    if (!answer.Ok) {
        answer.IdRef.clear();
        answer.StatusText.clear();
    }
    return answer;
}
