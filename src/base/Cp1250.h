#pragma once

#include <QByteArray>
#include <QString>

// Code page 1250, the 8-bit text of every file, resource and clipboard block the program
// exchanges. All 256 bytes round-trip: the five bytes the code page leaves undefined (0x81,
// 0x83, 0x88, 0x90, 0x98) map to the control characters of the same number. Byte 255 is
// U+02D9, which the data text uses as its line-break marker.

QString Cp1250ToWide(const QByteArray& bytes);

// Characters the code page cannot hold become '?' and make *ok false; where the bytes are
// stored the caller must check ok and refuse, never store the replacement silently.
QByteArray WideToCp1250(const QString& text, bool* ok = nullptr);

// True when every character of text has a byte in code page 1250.
bool IsCp1250Text(const QString& text);

// Upper case right for Polish letters, character by character (never one letter to two).
QString UpperCasePL(const QString& text);
// Unicode upper case, character by character.
QString UpperCaseWide(const QString& text);
// One UTF-16 code unit in upper case as UpperCaseWide makes it; ASCII without a call.
inline char16_t UpperCaseUnit(char16_t c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    return QChar(c).toUpper().unicode();
}
// Fixed byte map of the Polish letters of code page 1250; everything else ASCII a-z only.
QByteArray UpperCaseCp1250(const QByteArray& bytes);

// Keys compare without regard to letter case through UpperCasePL.
bool SameTextPL(const QString& a, const QString& b);
int CompareTextPL(const QString& a, const QString& b);
