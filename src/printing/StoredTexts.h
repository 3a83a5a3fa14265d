#pragma once

#include <QString>

// The settings-store form of the layout library's keys and texts: a text the store would not
// give back as it is (line breaks and other control characters, characters outside code page
// 1250, spaces at either end, and in keys "=" and "[") is kept as "~x" and the hexadecimal
// digits of its UTF-8 bytes; so is a text that starts with "~".
QString EncodeStoredText(const QString& Text, bool Key);
// The text again; anything not made by EncodeStoredText comes back as it is.
QString DecodeStoredText(const QString& Stored);
