#pragma once

// Every question to the print server, from whichever window, goes through here: asked on a
// thread of its own and waited for a few seconds at most (BoundedAsk.h), one at a time. A
// question left past its bound may still be inside Qt's print plug-in, which is not made for two
// threads at once: until it is over, every later question is answered "no answer" at once, and
// the window's thread, before it enters the plug-in itself (a print dialog, a job handed to a
// queue), asks PrintServerAnswersNow() and keeps out when it is false.
// Header only: included by the print module and the layout library, which link Qt's print
// support themselves (QtCore and zlib remain the base library's only links).

#include "base/BoundedAsk.h"

#include <QPrinterInfo>

#include <optional>
#include <utility>

// Ask's answer from the print server, or nothing when it did not come in time (or an earlier
// question is still running).
template <class R, class F>
std::optional<R> AskPrintServer(F Ask)
{
    return AskWithin<R>(kPrintServerWaitMs, std::move(Ask));
}

// Whether the print server answers now: false at once while an earlier question is still
// running, else after a short question of its own (the list of its printers) within the bound.
inline bool PrintServerAnswersNow()
{
    return AskPrintServer<bool>([] {
               (void)QPrinterInfo::availablePrinterNames();
               return true;
           })
        .has_value();
}
