// The calls of the desktop's keyring (Secret Service, KWallet) through QtKeychain: a library of
// its own, which the program's window part loads with its keyring module at the first call.

#include "shell/update/ProxySettings.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Tavo2012NG");

void run(QKeychain::Job& Job)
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

TKeyringAnswer answerOf(const QKeychain::Job& Job)
{
    switch (Job.error()) {
    case QKeychain::NoError: return TKeyringAnswer::Done;
    case QKeychain::EntryNotFound: return TKeyringAnswer::NotFound;
    default: return TKeyringAnswer::Failed;
    }
}

} // namespace

TKeyringAnswer CallKeyring(const QString& Key, bool Write, QString& Value)
{
    if (!Write) {
        QKeychain::ReadPasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(Key);
        run(job);
        const TKeyringAnswer answer = answerOf(job);
        if (answer == TKeyringAnswer::Done)
            Value = job.textData();
        return answer;
    }
    if (Value.isEmpty()) {
        QKeychain::DeletePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(Key);
        run(job);
        return answerOf(job);
    }
    QKeychain::WritePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(Key);
    job.setTextData(Value);
    run(job);
    return answerOf(job);
}
