/*
 * Exports the network functions under C names. Arguments arrive as pointers, and each answer is
 * assigned to an object the caller has already constructed.
 */
#include "app/NetworkModule.h"

extern "C" [[gnu::visibility("default")]] void TavoStartInetTransfer(TInetFileReader* Reader, const TProxyData* Proxy,
                                                                     QString* Result)
{
    *Result = StartInetTransfer(*Reader, *Proxy);
}

// Manager points to the caller's own pointer, so a change GatewayPost makes to it reaches the
// caller.
extern "C" [[gnu::visibility("default")]] void TavoGatewayPost(QObject** Manager, const QString* Url,
                                                               const TGatewaySettings* Settings, const QByteArray* Action,
                                                               const QByteArray* Envelope, TGatewayPost* Result)
{
    *Result = GatewayPost(*Manager, *Url, *Settings, *Action, *Envelope);
}

extern "C" [[gnu::visibility("default")]] void TavoGatewayCannotConnect(QString* Result)
{
    *Result = GatewayCannotConnect();
}
