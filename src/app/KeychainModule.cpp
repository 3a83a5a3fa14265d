/*
 * Exports CallKeyring under a C name, its answer written through Result instead of returned.
 */
#include "app/KeychainModule.h"

extern "C" [[gnu::visibility("default")]] void TavoCallKeyring(const QString* Key, bool Write, QString* Value,
                                                               TKeyringAnswer* Result)
{
    *Result = CallKeyring(*Key, Write, *Value);
}
