#include "sets/HandleException.h"

#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"

#include <new>

void HandleException(const std::exception_ptr& Failure)
{
    const QString caption = QStringLiteral("Błąd");
    try {
        std::rethrow_exception(Failure);
    } catch (const EAbort&) {
        // an abort is silent: whoever raised it has told the user already, or had nothing to tell
    } catch (const EQelError& e) {
        ShowMessageBox(e.message(), caption, MB::OK | MB::ICONERROR);
    } catch (const std::bad_alloc&) {
        ShowMessageBox(QStringLiteral("Brak pamięci."), caption, MB::OK | MB::ICONERROR);
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromLocal8Bit(e.what()), caption, MB::OK | MB::ICONERROR);
    } catch (...) {
        ShowMessageBox(QStringLiteral("Nieznany błąd programu."), caption, MB::OK | MB::ICONERROR);
    }
}
