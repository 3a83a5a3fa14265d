/*
 * Loads, checks and saves the proxy settings around two program-wide objects: the record behind
 * ProxyData() and the installed secret store. Loading builds a fresh record from the settings
 * section or the environment and then replaces the shared one; saving runs the other way, from the
 * record through the checks to the settings file and the store. Passwords pass only through
 * SecretStore(), so a store has to be installed before LoadProxySettings for its passwords to be
 * found.
 */
#include "shell/update/ProxySettings.h"

#include "base/ApliParams.h"
#include "sets/UpdateInfo.h"

#include <QProcessEnvironment>

namespace {

const QString kSection = QStringLiteral("ProxySettings");
const QString kHttpSecret = QStringLiteral("ProxySettings/HTTPPassword");
const QString kSocksSecret = QStringLiteral("ProxySettings/SocksPassword");
// The index is the SocksType value, and the same names are written on saving and compared on
// loading: a new order would change the meaning of saved settings.
const char* const kSocksNames[] = {"NoSocks", "SOCKS4", "SOCKS4A", "SOCKS5"};

// Built at the first use, so SecretStore() has a store to return even before one is installed.
std::unique_ptr<TSecretStore>& installedStore()
{
    static std::unique_ptr<TSecretStore> store = std::make_unique<TSecretStore>();
    return store;
}

// Uses ApliParams() without a null check; LoadProxySettings calls it and the two readers below
// only once it has a non-null pointer.
QVariant value(const QString& Key)
{
    return ApliParams()->GetSectionValue(kSection, Key);
}

// A port value: a number 0..65535, else Default.
quint16 portValue(const QString& Key, quint16 Default)
{
    bool ok = false;
    const int port = value(Key).toString().trimmed().toInt(&ok);
    // The range is checked before the cast, which would otherwise wrap 65537 to 1. "abc", "-1" and
    // "70000" give Default; 0 passes here and is left to CheckProxyData.
    return ok && port >= 0 && port <= 65535 ? quint16(port) : Default;
}

int methodValue()
{
    bool ok = false;
    const int method = value(QStringLiteral("HTTPAuthMethod")).toString().trimmed().toInt(&ok);
    if (ok && method >= 0 && method <= 2)
        return method;
    // Reached when HTTPAuthMethod is no number from 0 to 2. The yes/no value HTTPAuth then
    // decides: "true" in any letter case or "1" gives method 1, anything else 0.
    const QString old = value(QStringLiteral("HTTPAuth")).toString().trimmed();
    return old.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || old == QLatin1String("1") ? 1 : 0;
}

} // namespace

TProxyData& ProxyData()
{
    static TProxyData data;
    return data;
}

QString TSecretStore::Read(const QString& Key)
{
    // An unknown key gives an empty string, the same as no password.
    return m_values.value(Key);
}

bool TSecretStore::Write(const QString& Key, const QString& Value)
{
    if (Value.isEmpty())
        m_values.remove(Key);
    else
        m_values.insert(Key, Value);
    return true;
}

TSecretStore& SecretStore()
{
    return *installedStore();
}

// Hands the replaced store to the caller, who can install it again later. A reference taken from
// SecretStore() before the call points into that old store and dies with it, at once if the result
// is dropped. A null Store puts the in-memory default back.
std::unique_ptr<TSecretStore> InstallSecretStore(std::unique_ptr<TSecretStore> Store)
{
    std::unique_ptr<TSecretStore> previous = std::move(installedStore());
    installedStore() = Store ? std::move(Store) : std::make_unique<TSecretStore>();
    return previous;
}

void ReadSystemProxy(const QString& Value, TProxyData& Data)
{
    // A blank text leaves Data untouched, so HTTPType keeps the 0 that LoadProxySettings gave it.
    if (Value.trimmed().isEmpty())
        return;
    Data.HTTPType = 1;
    SplitProxyServer(Value, Data.HTTPHost, Data.HTTPPort);
}

void LoadProxySettings()
{
    TProxyData data;
    data.HTTPType = 0;
    data.SocksType = 0;
    TApliParams* params = ApliParams();
    // The presence of HTTPType alone chooses the source for all fields: once it is saved, even as
    // "NoProxy", the environment is not asked.
    if (params && params->SectionValueExists(kSection, QStringLiteral("HTTPType"))) {
        data.HTTPType =
            value(QStringLiteral("HTTPType")).toString().trimmed().compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0;
        data.HTTPHost = value(QStringLiteral("HTTPHost")).toString();
        data.HTTPPort = portValue(QStringLiteral("HTTPPort"), 8080);
        data.HTTPAuthMethod = quint8(methodValue());
        data.HTTPUsername = value(QStringLiteral("HTTPUsername")).toString();
        data.HTTPPassword = SecretStore().Read(kHttpSecret);
        const QString socks = value(QStringLiteral("SocksType")).toString().trimmed();
        // Starts at 1 because "NoSocks" and unknown names both leave SocksType at 0.
        for (quint8 i = 1; i < 4; ++i)
            if (socks.compare(QLatin1String(kSocksNames[i]), Qt::CaseInsensitive) == 0)
                data.SocksType = i;
        data.SocksHost = value(QStringLiteral("SocksHost")).toString();
        data.SocksPort = portValue(QStringLiteral("SocksPort"), 1080);
        const QString auth = value(QStringLiteral("SocksAuthorization")).toString().trimmed();
        data.SocksAuthorization = auth.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || auth == QLatin1String("1");
        data.SocksUsername = value(QStringLiteral("SocksUsername")).toString();
        data.SocksPassword = SecretStore().Read(kSocksSecret);
    } else {
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A variable that is set wins even when empty: an empty https_proxy hides http_proxy and
        // means no proxy.
        ReadSystemProxy(env.contains(QStringLiteral("https_proxy")) ? env.value(QStringLiteral("https_proxy"))
                                                                     : env.value(QStringLiteral("http_proxy")),
                        data);
    }
    ProxyData() = data;
}

QString CheckProxyData(const TProxyData& Data)
{
    // Fields of a proxy that is switched off are not checked, so half-filled values can be saved
    // with it.
    if (Data.HTTPType == 1) {
        if (Data.HTTPHost.trimmed().isEmpty())
            return QStringLiteral("Nie został podany adres serwera proxy HTTP !");
        if (Data.HTTPPort == 0 || Data.HTTPPort > 65530)
            return QStringLiteral("Nieprawidłowy numer portu serwera proxy HTTP !");
        if (Data.HTTPAuthMethod != 0 && Data.HTTPUsername.isEmpty())
            return QStringLiteral("Nie została podana nazwa użytkownika dla serwera proxy HTTP !");
    }
    if (Data.SocksType != 0) {
        if (Data.SocksHost.trimmed().isEmpty())
            return QStringLiteral("Nie został podany adres serwera SOCKS !");
        if (Data.SocksPort == 0 || Data.SocksPort > 65530)
            return QStringLiteral("Nieprawidłowy numer portu serwera SOCKS !");
        if (Data.SocksAuthorization && Data.SocksUsername.isEmpty())
            return QStringLiteral("Nie została podana nazwa użytkownika dla serwera SOCKS !");
    }
    return QString();
}

bool SaveProxySettings(const TProxyData& Data, QString& Error)
{
    // The record takes Data before the check, so the program works with the new values even when
    // this returns false.
    ProxyData() = Data;
    Error = CheckProxyData(Data);
    if (!Error.isEmpty())
        return false;
    TApliParams* params = ApliParams();
    bool ok = params != nullptr;
    const auto put = [&](const char* Key, const QVariant& Value) {
        // The first failure turns the later calls into no-ops, and a null params is never
        // dereferenced, since ok starts false then.
        ok = ok && params->SetSectionValue(kSection, QString::fromLatin1(Key), Value);
    };
    put("HTTPType", Data.HTTPType == 1 ? QStringLiteral("Standard") : QStringLiteral("NoProxy"));
    put("HTTPHost", Data.HTTPHost);
    put("HTTPPort", int(Data.HTTPPort));
    put("HTTPAuthMethod", int(Data.HTTPAuthMethod));
    put("HTTPUsername", Data.HTTPUsername);
    // A SocksType of 4 or more would read past the table, so it is written as "NoSocks".
    put("SocksType", QString::fromLatin1(kSocksNames[Data.SocksType < 4 ? Data.SocksType : 0]));
    put("SocksHost", Data.SocksHost);
    put("SocksPort", int(Data.SocksPort));
    put("SocksAuthorization", Data.SocksAuthorization);
    put("SocksUsername", Data.SocksUsername);
    if (ok) {
        try {
            params->SaveParams(params->ToIniFile);
        } catch (...) {
            // reported with the other failures below, in Error
            ok = false;
        }
    }
    // the passwords never go to the settings file
    ok = SecretStore().Write(kHttpSecret, Data.HTTPPassword) && ok;
    // Write stands left of && so that both passwords reach the store even after an earlier
    // failure. An empty password removes its entry.
    ok = SecretStore().Write(kSocksSecret, Data.SocksPassword) && ok;
    if (!ok)
        Error = QStringLiteral("Błąd zapisu ustawień serwera proxy.");
    return ok;
}
