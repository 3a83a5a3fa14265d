// The proxy passwords in the desktop's keyring (Secret Service, KWallet) through QtKeychain.

#include "shell/update/ProxySettings.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Tavo2012NG");

// Secrets go to the keyring while it answers; once it does not (no keyring on this
// desktop), they are kept in memory for the rest of the run.
class TKeychainStore : public TSecretStore {
public:
    bool Persistent() const override { return m_available; }

    QString Read(const QString& Key) override
    {
        if (!m_available)
            return TSecretStore::Read(Key);
        QKeychain::ReadPasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(Key);
        run(job);
        if (job.error() == QKeychain::NoError)
            return job.textData();
        if (job.error() != QKeychain::EntryNotFound)
            m_available = false;
        return TSecretStore::Read(Key);
    }

    bool Write(const QString& Key, const QString& Value) override
    {
        if (m_available) {
            if (Value.isEmpty()) {
                QKeychain::DeletePasswordJob job(kService);
                job.setAutoDelete(false);
                job.setKey(Key);
                run(job);
                if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound)
                    return TSecretStore::Write(Key, Value);
            } else {
                QKeychain::WritePasswordJob job(kService);
                job.setAutoDelete(false);
                job.setKey(Key);
                job.setTextData(Value);
                run(job);
                if (job.error() == QKeychain::NoError)
                    return TSecretStore::Write(Key, Value);
            }
            m_available = false;
        }
        return TSecretStore::Write(Key, Value);
    }

private:
    static void run(QKeychain::Job& Job)
    {
        // the keyring answers over the session bus within moments; the dialog waits for it
        QEventLoop loop;
        bool done = false;
        QObject::connect(&Job, &QKeychain::Job::finished, &loop, [&] {
            done = true;
            loop.quit();
        });
        Job.start();
        if (!done)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    bool m_available = true;
};

} // namespace

std::unique_ptr<TSecretStore> MakeKeychainStore()
{
    return std::make_unique<TKeychainStore>();
}
