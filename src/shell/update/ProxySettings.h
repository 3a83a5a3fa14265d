#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QAuthenticator;
class QNetworkProxy;

// The proxy servers the program's transfers go through: an HTTP proxy and a SOCKS server.
// The values stand in the user settings (section "ProxySettings"); the passwords only in
// the desktop's keyring, or for this run alone when there is none.
struct TProxyData {
    quint8 HTTPType = 0;  // 0 no proxy, 1 standard proxy
    QString HTTPHost;
    quint16 HTTPPort = 8080;
    quint8 HTTPAuthMethod = 0;  // 0 none, 1 Basic, 2 NTLM
    QString HTTPUsername;
    QString HTTPPassword;
    quint8 SocksType = 0;  // 0 none, 1 SOCKS4, 2 SOCKS4A, 3 SOCKS5
    QString SocksHost;
    quint16 SocksPort = 1080;
    bool SocksAuthorization = false;
    QString SocksUsername;
    QString SocksPassword;
};

// The program-wide record.
TProxyData& ProxyData();

// Where the passwords are kept. The default keeps them in memory for the run; the program
// installs the desktop's keyring at start-up, tests a fake.
class TSecretStore {
public:
    virtual ~TSecretStore() = default;
    // False when secrets last only until the program ends.
    virtual bool Persistent() const { return false; }
    virtual QString Read(const QString& Key);
    virtual bool Write(const QString& Key, const QString& Value);

private:
    QHash<QString, QString> m_values;
};
TSecretStore& SecretStore();
std::unique_ptr<TSecretStore> InstallSecretStore(std::unique_ptr<TSecretStore> Store);
// What a call of the desktop's keyring ended with.
enum class TKeyringAnswer { Done, NotFound, Failed };
// Reads the program's entry Key into Value, or with Write writes Value under it (an empty Value
// deletes the entry); waits for the keyring's answer. The program loads the keyring's code
// (QtKeychain) at the first call.
TKeyringAnswer CallKeyring(const QString& Key, bool Write, QString& Value);
using TKeyringCall = std::function<TKeyringAnswer(const QString& Key, bool Write, QString& Value)>;
// The desktop's keyring, asked through Call (fuzzing gives its own answers); it falls back to
// memory when no keyring answers.
std::unique_ptr<TSecretStore> MakeKeychainStore(TKeyringCall Call = CallKeyring);

// Fills ProxyData() from the settings, or, while the program has none of its own, from the
// environment's https_proxy or http_proxy.
void LoadProxySettings();
// The system proxy of Value (an https_proxy or http_proxy text): scheme and final "/" cut,
// then host ":" port; without a number after the first ":" host empty and port 8080.
void ReadSystemProxy(const QString& Value, TProxyData& Data);
// The message of the first failing check of Data; empty when it may be saved.
QString CheckProxyData(const TProxyData& Data);
// Checks and writes Data (passwords to the secret store) and makes it the program's record;
// false with Error set when a check fails or the settings could not be written.
bool SaveProxySettings(const TProxyData& Data, QString& Error);

// The proxy a transfer uses; SOCKS before HTTP. With Error set (SOCKS4 and SOCKS4A, which
// Qt cannot speak) the transfer must not start.
QNetworkProxy NetworkProxy(const TProxyData& Data, QString& Error);
// The answer to a proxy's authentication request (Basic and NTLM alike).
void AnswerProxyAuthentication(const TProxyData& Data, const QNetworkProxy& Proxy, QAuthenticator* Authenticator);
