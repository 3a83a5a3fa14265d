#pragma once

// The desktop's keyring (QtKeychain) is a module of its own beside the window part: its
// library is loaded at the first password read or written, not at every start. The window
// part calls its entry by this name.

#include "shell/update/ProxySettings.h"

inline constexpr char KeychainModuleFileName[] = "libtavo_keychain.so";
inline constexpr char CallKeyringEntryName[] = "TavoCallKeyring";

// CallKeyring with its answer in Result.
extern "C" void TavoCallKeyring(const QString* Key, bool Write, QString* Value, TKeyringAnswer* Result);
using TCallKeyringEntry = decltype(&TavoCallKeyring);
