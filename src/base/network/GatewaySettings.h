#pragma once

#include "base/network/SslChoice.h"

#include <QString>

// Where the gateway is and how long a request may take. The XML follows the program's own
// schemas, so no address is built in: a sending goes only where the user set one.
struct TGatewaySettings {
    QString ProductionUrl;  // https address of the production gateway
    QString TestUrl;        // https address of the test gateway
    QString ReceiptPageUrl; // https address of the page where the official receipt is printed
    int TimeoutMs = 60000;  // a request without an answer for this long fails
    // The TLS configuration: peers are always verified; tests trust their own CA here.
    TSslChoice Ssl;
};

// The settings' names in the program's parameters.
inline constexpr char kGatewayUrlParam[] = "eDeklaracjeBramka";
inline constexpr char kGatewayTestUrlParam[] = "eDeklaracjeBramkaTestowa";
inline constexpr char kReceiptPageParam[] = "eDeklaracjeStronaUPO";
inline constexpr char kGatewayTimeoutParam[] = "eDeklaracjeCzasOczekiwania";  // seconds

// The settings as the user set them (TimeoutMs from seconds, 60 s when unset or no number).
TGatewaySettings LoadGatewaySettings();

// Empty when Url is an https address with a host, else a Polish message that names the
// setting to fill in.
QString CheckGatewayUrl(const QString& Url, bool Test);
