// The proxy passwords in the desktop's keyring (Secret Service, KWallet) through QtKeychain.

#include "shell/update/ProxySettings.h"

namespace {

// Secrets go to the keyring while it answers; once it does not (no keyring on this
// desktop), they are kept in memory for the rest of the run.
class TKeychainStore : public TSecretStore {
public:
    bool Persistent() const override { return m_available; }

    QString Read(const QString& Key) override
    {
        if (!m_available)
            return TSecretStore::Read(Key);
        QString value;
        const TKeyringAnswer answer = CallKeyring(Key, false, value);
        if (answer == TKeyringAnswer::Done)
            return value;
        if (answer != TKeyringAnswer::NotFound)
            m_available = false;
        return TSecretStore::Read(Key);
    }

    bool Write(const QString& Key, const QString& Value) override
    {
        if (m_available) {
            QString value = Value;
            const TKeyringAnswer answer = CallKeyring(Key, true, value);
            // deleting an entry the keyring does not hold is done too
            if (answer == TKeyringAnswer::Done || (Value.isEmpty() && answer == TKeyringAnswer::NotFound))
                return TSecretStore::Write(Key, Value);
            m_available = false;
        }
        return TSecretStore::Write(Key, Value);
    }

private:
    bool m_available = true;
};

} // namespace

std::unique_ptr<TSecretStore> MakeKeychainStore()
{
    return std::make_unique<TKeychainStore>();
}
