/*
 * Converts text between UTF-16 and code page 1250 bytes, and folds letter case for key comparison.
 * Both directions rest on one table of the upper 128 bytes: decoding indexes it, and encoding
 * searches a hash built from it on first use. Case folding works unit by unit and keeps the
 * length, which lets the equality test compare two texts in place.
 */
#include "base/Cp1250.h"

#include <QHash>

#include <array>
#include <cstring>

namespace {

// Unicode code points of the bytes 0x80 to 0xFF; 0x00 to 0x7F are ASCII.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,};

const QHash<char16_t, char>& reverseTable()
{
    // Filled once, on the first call, and only read afterwards. Building it from kHigh keeps both
    // directions in step: index 0x25 holds 0x0104, so that character encodes to byte 0xA5. A code
    // point listed twice in kHigh would keep only its later byte and break the round trip.
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 128; ++i)
            t.insert(kHigh[i], static_cast<char>(0x80 + i));
        return t;
    }();
    return table;
}

bool encodeChar(char16_t c, char& out)
{
    if (c < 0x80) {
        out = static_cast<char>(c);
        return true;
    }
    const auto& t = reverseTable();
    const auto it = t.constFind(c);
    // On failure out stays unset, so the caller has to supply its own byte.
    if (it == t.constEnd())
        return false;
    out = it.value();
    return true;
}

} // namespace

QString Cp1250ToWide(const QByteArray& bytes)
{
    QString out;
    const qsizetype n = bytes.size();
    out.resize(n);
    auto* d = reinterpret_cast<char16_t*>(out.data());
    // Unsigned, because with a signed char byte 0xA5 would widen to 0xFFA5 and index the table
    // below its start.
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Texts are nearly all ASCII: widen every byte in one plain pass, then mend the few
    // bytes of the upper half, passing over eight bytes at a time where there are none.
    for (qsizetype i = 0; i < n; ++i)
        d[i] = s[i];
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, s + i, 8);
        // The mask tests the top bit of each of the eight bytes, so the machine's byte order does
        // not matter.
        if (!(word & 0x8080808080808080ull))
            continue;
        for (qsizetype k = i; k < i + 8; ++k)
            if (s[k] >= 0x80)
                d[k] = kHigh[s[k] - 0x80];
    }
    // The tail shorter than eight bytes: with n = 13 the blocks cover 0 to 7 and this loop 8 to
    // 12.
    for (; i < n; ++i)
        if (s[i] >= 0x80)
            d[i] = kHigh[s[i] - 0x80];
    return out;
}

QByteArray WideToCp1250(const QString& text, bool* ok)
{
    bool good = true;
    QByteArray out;
    out.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char c;
        if (!encodeChar(text[i].unicode(), c)) {
            c = '?';
            good = false;
        }
        out[i] = c;
    }
    if (ok)
        *ok = good;
    return out;
}

bool IsCp1250Text(const QString& text)
{
    char c;
    for (const QChar ch : text)
        if (!encodeChar(ch.unicode(), c))
            return false;
    return true;
}

QString UpperCaseWide(const QString& text)
{
    // most keys are upper case or numbers already: those share the text instead of copying it
    const qsizetype n = text.size();
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype first = 0;
    while (first < n && UpperCaseUnit(p[first]) == p[first])
        ++first;
    if (first == n)
        return text;
    QString out = text;
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    // Units before first are already their own upper case: for "AB1c" only index 3 is rewritten.
    for (qsizetype i = first; i < n; ++i)
        d[i] = UpperCaseUnit(d[i]);
    return out;
}

QString UpperCasePL(const QString& text)
{
    return UpperCaseWide(text);
}

QByteArray UpperCaseCp1250(const QByteArray& bytes)
{
    QByteArray out = bytes;
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        unsigned char r = b;
        // The Polish pairs lie at differing distances (0xB9 to 0xA5, 0xE6 to 0xC6), so each is
        // listed. Other accented letters stay: 0x9A is unchanged here, though UpperCaseWide turns
        // its character U+0161 into U+0160.
        switch (b) {
        case 0x9C: r = 0x8C; break;
        case 0x9F: r = 0x8F; break;
        case 0xB3: r = 0xA3; break;
        case 0xB9: r = 0xA5; break;
        case 0xBF: r = 0xAF; break;
        case 0xE6: r = 0xC6; break;
        case 0xEA: r = 0xCA; break;
        case 0xF1: r = 0xD1; break;
        case 0xF3: r = 0xD3; break;
        default:
            if (b >= 'a' && b <= 'z')
                r = b - 32;
        }
        c = static_cast<char>(r);
    }
    return out;
}

bool SameTextPL(const QString& a, const QString& b)
{
    // letter by letter as the upper-case texts compare, without making them: the first
    // difference ends it
    if (a.size() != b.size())
        return false;
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i)
        if (x[i] != y[i] && x[i].toUpper() != y[i].toUpper())
            return false;
    return true;
}

int CompareTextPL(const QString& a, const QString& b)
{
    // Orders by code unit, not by the Polish alphabet: U+0104 sorts after Z. The result is 0
    // exactly when SameTextPL holds.
    return UpperCasePL(a).compare(UpperCasePL(b));
}
