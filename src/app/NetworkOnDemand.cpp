// The window part's network code: the network module, loaded beside this file at the first
// network use (see app/NetworkModule.h). Without it the update and the sending fail with a
// Polish message.

#include "app/ModuleBeside.h"
#include "app/NetworkModule.h"

#include <QtGlobal>

namespace {

using TStartInetTransferEntry = decltype(&TavoStartInetTransfer);
using TGatewayPostEntry = decltype(&TavoGatewayPost);
using TGatewayCannotConnectEntry = decltype(&TavoGatewayCannotConnect);

// The three entries count as a set: if one is absent, Loaded() is false and none of them is
// called.
struct TNetworkModule {
    TStartInetTransferEntry StartInetTransfer = nullptr;
    TGatewayPostEntry GatewayPost = nullptr;
    TGatewayCannotConnectEntry GatewayCannotConnect = nullptr;
    TModuleBeside Module;  // where it was looked for and why it is missing

    bool Loaded() const { return StartInetTransfer && GatewayPost && GatewayCannotConnect; }
};

// The static is initialised at the first call, once even with several threads. A failed load is
// kept as well, so later calls repeat the same message without trying again.
const TNetworkModule& networkModule()
{
    static const TNetworkModule module = [] {
        TNetworkModule m;
        m.Module = LoadModuleBeside(NetworkModuleFileName);
        // After a failed load these lookups return nullptr and leave the load's reason in Error.
        // If the library opened but lacks entries, Error names the last one not found.
        m.StartInetTransfer = reinterpret_cast<TStartInetTransferEntry>(m.Module.Entry(StartInetTransferEntryName));
        m.GatewayPost = reinterpret_cast<TGatewayPostEntry>(m.Module.Entry(GatewayPostEntryName));
        m.GatewayCannotConnect = reinterpret_cast<TGatewayCannotConnectEntry>(m.Module.Entry(GatewayCannotConnectEntryName));
        return m;
    }();
    return module;
}

} // namespace

// A missing module is reported through the returned text, the same channel the transfer itself
// uses; nothing is raised.
QString StartInetTransfer(TInetFileReader& Reader, const TProxyData& Proxy)
{
    const TNetworkModule& module = networkModule();
    if (!module.Loaded())
        return ModuleMissingMessage(QStringLiteral("Nie można pobrać pliku z internetu"), module.Module);
    QString result;
    module.StartInetTransfer(&Reader, &Proxy, &result);
    return result;
}

QString GatewayCannotConnect()
{
    const TNetworkModule& module = networkModule();
    if (!module.Loaded())
        return ModuleMissingMessage(QStringLiteral("Nie można połączyć się z systemem e-Deklaracje"), module.Module);
    QString result;
    module.GatewayCannotConnect(&result);
    return result;
}

// Manager is handed on by address, so the module works on the caller's pointer itself. Without the
// module it stays untouched, and the result keeps its defaults except for Reason.
TGatewayPost GatewayPost(QObject*& Manager, const QString& Url, const TGatewaySettings& Settings, const QByteArray& Action,
                         const QByteArray& Envelope)
{
    TGatewayPost result;
    const TNetworkModule& module = networkModule();
    if (!module.Loaded())
        result.Reason = ModuleMissingMessage(QStringLiteral("Nie można połączyć się z systemem e-Deklaracje"), module.Module);
    else
        module.GatewayPost(&Manager, &Url, &Settings, &Action, &Envelope, &result);
    return result;
}
