// The proxy settings as QtNetwork takes them: the network part of the program, apart from the
// window part.

#include "shell/update/ProxySettings.h"

#include <QAuthenticator>
#include <QNetworkProxy>

QNetworkProxy NetworkProxy(const TProxyData& Data, QString& Error)
{
    // The caller tells a refused setting from a plain "no proxy" only by Error, so text left from
    // an earlier call must go first.
    Error.clear();
    if (Data.SocksType == 1 || Data.SocksType == 2) {
        Error = QStringLiteral("Połączenie przez serwer %1 nie jest obsługiwane. Wybierz w ustawieniach serwera proxy "
                               "SOCKS5 albo serwer proxy HTTP.")
                    .arg(Data.SocksType == 1 ? QStringLiteral("SOCKS4") : QStringLiteral("SOCKS4A"));
        // This is the same value as the one for "no proxy" at the end, so a caller that looked at
        // the proxy alone would connect directly.
        return QNetworkProxy(QNetworkProxy::NoProxy);
    }
    if (Data.SocksType == 3) {
        QNetworkProxy proxy(QNetworkProxy::Socks5Proxy, Data.SocksHost, Data.SocksPort);
        // The stored name and password are added only while authorization is on; values left from
        // an earlier choice stay out of the proxy.
        if (Data.SocksAuthorization) {
            proxy.setUser(Data.SocksUsername);
            proxy.setPassword(Data.SocksPassword);
        }
        return proxy;
    }
    if (Data.HTTPType == 1) {
        QNetworkProxy proxy(QNetworkProxy::HttpProxy, Data.HTTPHost, Data.HTTPPort);
        if (Data.HTTPAuthMethod != 0) {
            proxy.setUser(Data.HTTPUsername);
            proxy.setPassword(Data.HTTPPassword);
        }
        return proxy;
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

void AnswerProxyAuthentication(const TProxyData& Data, const QNetworkProxy& Proxy, QAuthenticator* Authenticator)
{
    if (!Authenticator)
        return;
    // Proxy's type picks the pair of credentials: those of the SOCKS server for Socks5Proxy, those
    // of the HTTP proxy for every other type.
    if (Proxy.type() == QNetworkProxy::Socks5Proxy) {
        Authenticator->setUser(Data.SocksUsername);
        Authenticator->setPassword(Data.SocksPassword);
    } else {
        Authenticator->setUser(Data.HTTPUsername);
        Authenticator->setPassword(Data.HTTPPassword);
    }
}
