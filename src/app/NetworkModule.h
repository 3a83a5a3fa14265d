#pragma once

// The program's network code (QtNetwork and the libraries it brings along: the update's
// transfers, the gateway's requests; in a test tree's program the test probe's socket, see
// TestProbeModule.h) is a module of its own beside the
// window part, loaded at the first network use, not at every start. The window part calls its
// entries by these names.

#include "efiling/gateway/EDeklaracje.h"
#include "shell/update/InetFileReader.h"
#include "shell/update/ProxySettings.h"

inline constexpr char NetworkModuleFileName[] = "libtavo_network.so";
inline constexpr char StartInetTransferEntryName[] = "TavoStartInetTransfer";
inline constexpr char GatewayPostEntryName[] = "TavoGatewayPost";
inline constexpr char GatewayCannotConnectEntryName[] = "TavoGatewayCannotConnect";

// StartInetTransfer, GatewayPost and GatewayCannotConnect with their results in Result.
extern "C" void TavoStartInetTransfer(TInetFileReader* Reader, const TProxyData* Proxy, QString* Result);
extern "C" void TavoGatewayPost(QObject** Manager, const QString* Url, const TGatewaySettings* Settings,
                                const QByteArray* Action, const QByteArray* Envelope, TGatewayPost* Result);
extern "C" void TavoGatewayCannotConnect(QString* Result);
