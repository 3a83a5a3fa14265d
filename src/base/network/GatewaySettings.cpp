/*
 * Reads the gateway's addresses and time limit from the program's parameters and checks an address
 * before it is used. Loading does not judge the addresses; CheckGatewayUrl does, one address at a
 * time, and returns the message for the user.
 */
#include "base/network/GatewaySettings.h"

#include "base/ApliParams.h"

#include <QUrl>

namespace {

bool isHttps(const QUrl& Url)
{
    return Url.isValid() && Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !Url.host().isEmpty();
}

QString param(const char* Name)
{
    TApliParams* params = ApliParams();
    // Without a parameter store each setting reads as empty, which leaves the default time limit
    // in place.
    return params ? params->GetParam(QString::fromLatin1(Name)).toString().trimmed() : QString();
}

} // namespace

TGatewaySettings LoadGatewaySettings()
{
    TGatewaySettings s;
    s.ProductionUrl = param(kGatewayUrlParam);
    s.TestUrl = param(kGatewayTestUrlParam);
    s.ReceiptPageUrl = param(kReceiptPageParam);
    bool ok = false;
    const int seconds = param(kGatewayTimeoutParam).toInt(&ok);
    // Seconds from 1 to 3600 are taken, so "45" gives 45000 ms; "0", "3601" or "abc" keep the
    // default of 60000.
    if (ok && seconds > 0 && seconds <= 3600)
        s.TimeoutMs = seconds * 1000;
    return s;
}

QString CheckGatewayUrl(const QString& Url, bool Test)
{
    const QString which = Test ? QStringLiteral("testowej bramki") : QStringLiteral("bramki");
    if (Url.trimmed().isEmpty())
        return QStringLiteral("Nie ustawiono adresu %1 systemu e-Deklaracje.\nAdres należy wpisać w ustawieniach programu, "
                              "na stronie \"e-Deklaracje\".")
            .arg(which);
    // StrictMode refuses a malformed address where the tolerant mode would repair it. Both
    // arguments go into one arg() call, so a percent escape in Url is not taken for a place
    // marker.
    if (!isHttps(QUrl(Url.trimmed(), QUrl::StrictMode)))
        return QStringLiteral("Adres %1 systemu e-Deklaracje \"%2\" nie jest adresem bezpiecznego połączenia (https).\n"
                              "Dane zeznania są wysyłane tylko przez połączenie szyfrowane; proszę poprawić adres w "
                              "ustawieniach programu, na stronie \"e-Deklaracje\".")
            .arg(which, Url);
    return QString();
}
