// The proxy settings: the system's values, the checks, the settings and the keyring, the
// proxy of a transfer and the dialog.

#include "HelpTestSupport.h"
#include "TestSupport.h"

#include "base/ApliParams.h"
#include "base/gui/WindowRoutines.h"
#include "shell/update/FormProxySetup.h"
#include "shell/update/ProxySettings.h"

#include <QAuthenticator>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QValidator>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// A keyring that answers; it records what it was given.
class FakeKeyring : public TSecretStore {
public:
    bool Persistent() const override { return true; }
    QString Read(const QString& Key) override { return values.value(Key); }
    bool Write(const QString& Key, const QString& Value) override
    {
        values.insert(Key, Value);
        return true;
    }
    QHash<QString, QString> values;
};

struct KeyringGuard {
    explicit KeyringGuard(std::unique_ptr<TSecretStore> Store) : previous(InstallSecretStore(std::move(Store))) {}
    ~KeyringGuard()
    {
        InstallSecretStore(std::move(previous));
        ProxyData() = TProxyData();
        ApliParams()->DeleteSection(QStringLiteral("ProxySettings"));
    }
    std::unique_ptr<TSecretStore> previous;
};

bool anyFileContains(const QString& Dir, const QByteArray& Text)
{
    QDirIterator it(Dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(Text))
            return true;
    }
    return false;
}

} // namespace

TEST(Proxy, TheSystemProxyIsReadByTheServerRules)
{
    struct Case {
        const char* value;
        int type;
        const char* host;
        int port;
    } cases[] = {
        {"http://proxy.firma.pl:3128/", 1, "proxy.firma.pl", 3128},
        {"proxy.firma.pl:3128", 1, "proxy.firma.pl", 3128},
        {"https://10.0.0.1:8443//", 1, "10.0.0.1", 8443},
        {"http=a.pl:80;https=b.pl:443", 1, "", 8080},  // one entry per protocol
        {"proxy.firma.pl", 1, "", 8080},
        {"http://jan:tajne@proxy:3128/", 1, "", 8080},  // credentials never become a host
        {"proxy:99999", 1, "", 8080},
        {"proxy:-1", 1, "", 8080},
        {"", 0, "", 8080},
        {"   ", 0, "", 8080},
    };
    for (const Case& c : cases) {
        TProxyData data;
        ReadSystemProxy(QString::fromUtf8(c.value), data);
        EXPECT_EQ(data.HTTPType, c.type) << c.value;
        EXPECT_EQ(data.HTTPHost, QString::fromUtf8(c.host)) << c.value;
        EXPECT_EQ(data.HTTPPort, c.port) << c.value;
        EXPECT_EQ(data.SocksType, 0) << c.value;
    }

    // without settings of its own the program takes the environment's
    KeyringGuard keyring(std::make_unique<FakeKeyring>());
    qputenv("https_proxy", "http://cache.example:3128/");
    LoadProxySettings();
    qunsetenv("https_proxy");
    EXPECT_EQ(ProxyData().HTTPType, 1);
    EXPECT_EQ(ProxyData().HTTPHost, QStringLiteral("cache.example"));
    EXPECT_EQ(ProxyData().HTTPPort, 3128);
}

TEST(Proxy, ChecksStopTheSaveInOrder)
{
    const auto http = [](const char* Host, int Port, int Method, const char* User) {
        TProxyData d;
        d.HTTPType = 1;
        d.HTTPHost = QString::fromUtf8(Host);
        d.HTTPPort = quint16(Port);
        d.HTTPAuthMethod = quint8(Method);
        d.HTTPUsername = QString::fromUtf8(User);
        return d;
    };
    const auto socks = [](int Type, const char* Host, int Port, bool Auth, const char* User) {
        TProxyData d;
        d.SocksType = quint8(Type);
        d.SocksHost = QString::fromUtf8(Host);
        d.SocksPort = quint16(Port);
        d.SocksAuthorization = Auth;
        d.SocksUsername = QString::fromUtf8(User);
        return d;
    };
    TProxyData none;
    none.HTTPHost.clear();
    const std::pair<TProxyData, const char*> cases[] = {
        {none, ""},
        {http("", 8080, 0, ""), "Nie został podany adres serwera proxy HTTP !"},
        {http("p", 0, 0, ""), "Nieprawidłowy numer portu serwera proxy HTTP !"},
        {http("p", 65531, 0, ""), "Nieprawidłowy numer portu serwera proxy HTTP !"},
        {http("p", 65530, 0, ""), ""},
        {http("p", 3128, 2, ""), "Nie została podana nazwa użytkownika dla serwera proxy HTTP !"},
        {http("p", 3128, 1, "jan"), ""},
        {socks(3, "", 1080, false, ""), "Nie został podany adres serwera SOCKS !"},
        {socks(1, "s", 0, false, ""), "Nieprawidłowy numer portu serwera SOCKS !"},
        {socks(2, "s", 65531, false, ""), "Nieprawidłowy numer portu serwera SOCKS !"},
        {socks(3, "s", 1080, true, ""), "Nie została podana nazwa użytkownika dla serwera SOCKS !"},
        {socks(3, "s", 65530, true, "jan"), ""},
    };
    for (const auto& [data, message] : cases)
        EXPECT_EQ(CheckProxyData(data), QString::fromUtf8(message)) << message;
}

TEST(Proxy, PasswordsGoToTheKeyringNeverToTheSettingsFile)
{
    auto fake = std::make_unique<FakeKeyring>();
    FakeKeyring* keyring = fake.get();
    KeyringGuard guard(std::move(fake));
    TProxyData data;
    data.HTTPType = 1;
    data.HTTPHost = QStringLiteral("proxy.firma.pl");
    data.HTTPPort = 3128;
    data.HTTPAuthMethod = 2;
    data.HTTPUsername = QStringLiteral("jan");
    data.HTTPPassword = QStringLiteral("Tajne-Hasło-1");
    data.SocksType = 3;
    data.SocksHost = QStringLiteral("socks.firma.pl");
    data.SocksPort = 1081;
    data.SocksAuthorization = true;
    data.SocksUsername = QStringLiteral("ewa");
    data.SocksPassword = QStringLiteral("Drugie-Tajne-2");
    QString error;
    ASSERT_TRUE(SaveProxySettings(data, error)) << error.toStdString();
    EXPECT_EQ(keyring->values.value(QStringLiteral("ProxySettings/HTTPPassword")), data.HTTPPassword);
    EXPECT_FALSE(anyFileContains(TestRootDir(), "Tajne-Has"));
    EXPECT_FALSE(anyFileContains(TestRootDir(), "Drugie-Tajne"));
    EXPECT_TRUE(anyFileContains(TestRootDir(), "socks.firma.pl")) << "the rest is in the settings";

    ProxyData() = TProxyData();
    LoadProxySettings();
    const TProxyData& back = ProxyData();
    EXPECT_EQ(back.HTTPType, 1);
    EXPECT_EQ(back.HTTPHost, data.HTTPHost);
    EXPECT_EQ(back.HTTPPort, 3128);
    EXPECT_EQ(back.HTTPAuthMethod, 2);
    EXPECT_EQ(back.HTTPPassword, data.HTTPPassword);
    EXPECT_EQ(back.SocksType, 3);
    EXPECT_EQ(back.SocksPort, 1081);
    EXPECT_TRUE(back.SocksAuthorization);
    EXPECT_EQ(back.SocksPassword, data.SocksPassword);

    // damaged values fall back to the defaults
    ApliParams()->SetSectionValue(QStringLiteral("ProxySettings"), QStringLiteral("HTTPPort"), QStringLiteral("dużo"));
    ApliParams()->SetSectionValue(QStringLiteral("ProxySettings"), QStringLiteral("SocksType"), QStringLiteral("SOCKS9"));
    ApliParams()->SetSectionValue(QStringLiteral("ProxySettings"), QStringLiteral("HTTPAuthMethod"), QStringLiteral("7"));
    LoadProxySettings();
    EXPECT_EQ(ProxyData().HTTPPort, 8080);
    EXPECT_EQ(ProxyData().SocksType, 0);
    EXPECT_EQ(ProxyData().HTTPAuthMethod, 0);
}

TEST(Proxy, ATransferTakesSocks5OrTheHttpProxyAndRefusesSocks4)
{
    TProxyData data;
    data.HTTPType = 1;
    data.HTTPHost = QStringLiteral("proxy");
    data.HTTPPort = 3128;
    data.HTTPAuthMethod = 1;
    data.HTTPUsername = QStringLiteral("jan");
    data.HTTPPassword = QStringLiteral("h1");
    QString error;
    QNetworkProxy proxy = NetworkProxy(data, error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(proxy.hostName(), QStringLiteral("proxy"));
    EXPECT_EQ(proxy.port(), 3128);
    EXPECT_EQ(proxy.user(), QStringLiteral("jan"));
    QAuthenticator answer;
    AnswerProxyAuthentication(data, proxy, &answer);
    EXPECT_EQ(answer.user(), QStringLiteral("jan"));
    EXPECT_EQ(answer.password(), QStringLiteral("h1"));

    data.SocksType = 3;
    data.SocksHost = QStringLiteral("socks");
    data.SocksPort = 1080;
    proxy = NetworkProxy(data, error);
    EXPECT_EQ(proxy.type(), QNetworkProxy::Socks5Proxy);
    EXPECT_TRUE(proxy.user().isEmpty()) << "no authentication asked";

    for (quint8 old : {quint8(1), quint8(2)}) {
        data.SocksType = old;
        proxy = NetworkProxy(data, error);
        EXPECT_EQ(proxy.type(), QNetworkProxy::NoProxy);
        EXPECT_TRUE(error.startsWith(QStringLiteral("Połączenie przez serwer SOCKS4"))) << error.toStdString();
    }
    data = TProxyData();
    EXPECT_EQ(NetworkProxy(data, error).type(), QNetworkProxy::NoProxy);
    EXPECT_TRUE(error.isEmpty());
}

TEST(Proxy, TheDialogShowsWhatTheChoicesNeedAndKeepsABadEntryOpen)
{
    ScriptedUi ui;
    KeyringGuard guard(std::make_unique<TSecretStore>());  // no keyring: memory only
    TFrmProxySetup dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ustawienia serwera proxy"));
    EXPECT_TRUE(dialog.LblKeyring->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.BtnUse->isEnabled());
    EXPECT_TRUE(dialog.EdtHTTPProxyServer->isHidden());

    dialog.CbxHTTPProxyType->setCurrentIndex(1);
    EXPECT_TRUE(dialog.BtnUse->isEnabled());
    EXPECT_FALSE(dialog.EdtHTTPProxyServer->isHidden());
    EXPECT_TRUE(dialog.EdtHTTPProxyUser->isHidden());
    dialog.CbxHTTPAuthenticationMethod->setCurrentIndex(1);
    EXPECT_FALSE(dialog.EdtHTTPProxyUser->isHidden());
    EXPECT_EQ(dialog.EdtHTTPProxyPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.EdtSocksUser->isHidden());
    dialog.CbxSocksType->setCurrentIndex(3);
    EXPECT_TRUE(dialog.EdtSocksUser->isHidden());
    dialog.CbxSocksRequiresAuthorization->setChecked(true);
    EXPECT_FALSE(dialog.EdtSocksUser->isHidden());
    dialog.CbxSocksType->setCurrentIndex(0);

    // (a page that is not shown hides its controls from the dialog; the rules hide them themselves)
    // an empty server: the message, and the dialog stays open
    dialog.BtnOK->click();
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("Nie został podany adres serwera proxy HTTP !"));
    EXPECT_EQ(dialog.result(), 0);

    dialog.EdtHTTPProxyServer->setText(QStringLiteral("proxy.firma.pl"));
    dialog.EdtHTTPProxyPort->setText(QStringLiteral("3128"));
    dialog.EdtHTTPProxyUser->setText(QStringLiteral("jan"));
    dialog.EdtHTTPProxyPassword->setText(QStringLiteral("sekret"));
    dialog.BtnUse->click();
    EXPECT_FALSE(dialog.BtnUse->isEnabled());
    EXPECT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ProxyData().HTTPHost, QStringLiteral("proxy.firma.pl"));
    EXPECT_EQ(SecretStore().Read(QStringLiteral("ProxySettings/HTTPPassword")), QStringLiteral("sekret"));
    EXPECT_FALSE(anyFileContains(TestRootDir(), "sekret"));

    // a port edit takes digits only
    for (const char* typed : {"8a", "-1", "80 80"}) {
        QString text = QString::fromLatin1(typed);
        int at = 0;
        EXPECT_EQ(dialog.EdtHTTPProxyPort->validator()->validate(text, at), QValidator::Invalid) << typed;
    }
}

TEST(ProxyScreenshots, DISABLED_Dialog)
{
    const QString dir = qEnvironmentVariable("TAVO_SHOTS", QDir::tempPath());
    KeyringGuard guard(std::make_unique<TSecretStore>());
    TFrmProxySetup dialog;
    dialog.CbxHTTPProxyType->setCurrentIndex(1);
    dialog.CbxHTTPAuthenticationMethod->setCurrentIndex(1);
    dialog.EdtHTTPProxyServer->setText(QStringLiteral("proxy.firma.pl"));
    dialog.EdtHTTPProxyUser->setText(QStringLiteral("jan"));
    dialog.EdtHTTPProxyPassword->setText(QStringLiteral("sekret"));
    dialog.show();
    PumpFor(100);
    EXPECT_TRUE(dialog.grab().save(dir + QStringLiteral("/issue-27-proxy-http.png")));
    dialog.CbxSocksType->setCurrentIndex(3);
    dialog.CbxSocksRequiresAuthorization->setChecked(true);
    dialog.PgcMain->setCurrentIndex(1);
    PumpFor(100);
    EXPECT_TRUE(dialog.grab().save(dir + QStringLiteral("/issue-27-proxy-socks.png")));
}
