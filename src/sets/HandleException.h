#pragma once

#include <exception>
#include <utility>

// What the application does with an exception that reaches an event handler, where it must
// stop (nothing may pass through the event loop): an EQelError or other failure is shown in
// a message box, a silent abort (EAbort) shows nothing.
void HandleException(const std::exception_ptr& Failure);

// Runs Step; true when it ended normally, false after a failure was handled as above.
template <class Step>
bool RunGuarded(Step&& Run)
{
    try {
        std::forward<Step>(Run)();
        return true;
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}
