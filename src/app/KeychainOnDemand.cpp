// The window part's keyring: the keyring module, loaded beside this file at the first call (see
// app/KeychainModule.h). Without it no keyring answers: the passwords are kept for the run alone,
// as on a desktop without a keyring.

#include "app/KeychainModule.h"
#include "app/ModuleBeside.h"

#include <QtGlobal>

TKeyringAnswer CallKeyring(const QString& Key, bool Write, QString& Value)
{
    static const TCallKeyringEntry entry = [] {
        TModuleBeside module = LoadModuleBeside(KeychainModuleFileName);
        const auto call = reinterpret_cast<TCallKeyringEntry>(module.Entry(CallKeyringEntryName));
        if (!call)
            qWarning("%s", qPrintable(ModuleMissingMessage(QStringLiteral("Hasła nie zostaną zapisane w systemowym portfelu haseł"), module)));
        return call;
    }();
    if (!entry)
        return TKeyringAnswer::Failed;
    TKeyringAnswer result = TKeyringAnswer::Failed;
    entry(&Key, Write, &Value, &result);
    return result;
}
