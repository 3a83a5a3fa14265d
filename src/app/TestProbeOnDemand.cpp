// The window part's side of the test probe's socket (a test tree's program only): the
// network module's entry, loaded beside this file when the probe is asked for.

#include "app/ModuleBeside.h"
#include "app/NetworkModule.h"
#include "app/TestProbeModule.h"
#include "shell/app/TestProbe.h"

#include <QtGlobal>

QObject* ListenTestProbe(const QString& Path, QString (*Answer)(const QString& Request))
{
    static TModuleBeside module = LoadModuleBeside(NetworkModuleFileName);
    const auto listen = reinterpret_cast<decltype(&TavoListenTestProbe)>(module.Entry(ListenTestProbeEntryName));
    if (!listen) {
        qWarning("%s", qPrintable(ModuleMissingMessage(QStringLiteral("Sonda testowa nie działa"), module)));
        return nullptr;
    }
    QObject* result = nullptr;
    listen(&Path, Answer, &result);
    return result;
}
