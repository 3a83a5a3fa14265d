#pragma once

#include "base/Cp1250.h"

#include <QString>

// The upper-case form of a key the engine looks up by (an alias, link names): UpperCasePL,
// with the usual case -- plain ASCII already in upper case -- answered without asking the
// Unicode tables for every character. Same result as UpperCasePL for every text.
inline QString UpperKey(const QString& Key)
{
    for (const QChar c : Key) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u >= u'a' && u <= u'z'))
            return UpperCasePL(Key);
    }
    return Key;
}
