// The proxy passwords in the desktop's keyring (Secret Service, KWallet) through QtKeychain.

#include "shell/update/ProxySettings.h"

namespace {

// Secrets go to the keyring while it answers; once it does not (no keyring on this
// desktop), they are kept in memory for the rest of the run.
class TKeychainStore : public TSecretStore {
public:
    explicit TKeychainStore(TKeyringCall Call) : m_call(std::move(Call)) {}
    bool Persistent() const override { return m_available; }

    QString Read(const QString& Key) override
    {
        if (!m_available)
            return TSecretStore::Read(Key);
        QString value;
        const TKeyringAnswer answer = m_call(Key, false, value);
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
            const TKeyringAnswer answer = m_call(Key, true, value);
            // deleting an entry the keyring does not hold is done too
            if (answer == TKeyringAnswer::Done || (Value.isEmpty() && answer == TKeyringAnswer::NotFound))
                return TSecretStore::Write(Key, Value);
            m_available = false;
        }
        return TSecretStore::Write(Key, Value);
    }

private:
    TKeyringCall m_call;
    bool m_available = true;
};

} // namespace

std::unique_ptr<TSecretStore> MakeKeychainStore(TKeyringCall Call)
{
    return std::make_unique<TKeychainStore>(std::move(Call));
}
