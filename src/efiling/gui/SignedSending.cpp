// Signed sending: the signing plug-in, a library outside this program found in the module
// folders and loaded by its absolute path for one call.

#include "efiling/gui/SelectFormulToSendForm.h"

#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"
#include "efiling/gateway/SigningAnswer.h"

#include <QLibrary>

#include <cstdint>

namespace {

using TShowWizard = int32_t (*)(void* Instance, WId Owner, const char* Xml, const char* LogicalXml, char** IdRef,
                                char** Status, int32_t Test);
using TFreeString = void (*)(char*);

} // namespace

// Three outcomes reach the caller: false with a reason in StatusText when the plug-in is absent or
// won't load, EQelError when it loads but lacks an entry point, and otherwise whatever
// ReadSigningAnswer makes of the plug-in's reply.
bool TSelectFormulToSend_Form::SendSigned(const QString& Xml, const QString& Logical, QString& IdRef, QString& StatusText)
{
    // Cleared first, so no early exit leaves the caller with an IdRef from a previous sending.
    IdRef.clear();
    StatusText.clear();
    const QString path = FindModuleFile(QString::fromLatin1(kSigningPlugin));
    if (path.isEmpty()) {
        ShowMessageBox(QStringLiteral("Moduł podpisu kwalifikowanego nie jest zainstalowany, więc tego zeznania nie można wysłać z "
                                      "podpisem.\nJeśli definicja zeznania na to pozwala, można je wysłać bez podpisu, z kwotą "
                                      "przychodu z zeszłorocznego zeznania."),
                       ModeCaption(false), MB::OK | MB::ICONERROR);
        // reported: the run ends without the interruption message
        StatusText = QStringLiteral("Brak modułu podpisu.");
        return false;
    }
    QLibrary library(path);
    if (!library.load()) {
        StatusText = QStringLiteral("Nie udało się wczytać modułu podpisu %1: %2").arg(path, library.errorString());
        return false;
    }
    const auto showWizard = reinterpret_cast<TShowWizard>(library.resolve("ShowWizard"));
    const auto freeString = reinterpret_cast<TFreeString>(library.resolve("FreeString"));
    if (!showWizard || !freeString) {
        // Unloaded by hand before the throw, because the QLibrary destructor leaves a library
        // loaded.
        library.unload();
        throw EQelError(QStringLiteral("W bibliotece %1 nie odnaleziono funkcji ShowWizard.").arg(path));
    }
    // Named locals keep the UTF-8 buffers alive for the whole call, as the plug-in gets bare
    // pointers into them.
    const QByteArray xml = Xml.toUtf8();
    const QByteArray logical = Logical.toUtf8();
    // Starting at null lets the checks below skip a text the plug-in did not set.
    char* id = nullptr;
    char* status = nullptr;
    const int32_t result = showWizard(nullptr, winId(), xml.constData(), logical.constData(), &id, &status, 0);
    // the texts are copied before the plug-in frees them
    const TSigningAnswer answer = ReadSigningAnswer(result, id, status);
    // The plug-in's own FreeString releases its texts, so this must come before unload(), after
    // which the resolved pointers are no longer usable.
    if (id)
        freeString(id);
    if (status)
        freeString(status);
    library.unload();
    // Both texts are handed over even when Ok is false.
    IdRef = answer.IdRef;
    StatusText = answer.StatusText;
    return answer.Ok;
}
