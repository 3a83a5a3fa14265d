#include "base/TextEncoding.h"

#include "base/Cp1250.h"

#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// Valid UTF-8 with at least one multi-byte sequence: bytes that code page 1250 text
// practically never forms.
bool isMultiByteUtf8(const QByteArray& Bytes, QString& Text)
{
    if (std::all_of(Bytes.cbegin(), Bytes.cend(), [](char c) { return static_cast<quint8>(c) < 0x80; }))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    Text = decoder(Bytes);
    return !decoder.hasError();
}

bool hasPolishLetter(const QString& Text)
{
    static const QString letters = QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
    return std::any_of(Text.cbegin(), Text.cend(), [](QChar c) { return letters.contains(c); });
}

// Code page 1250 text whose bytes happen to form UTF-8 too ("PÓŁNOCNA": Ó and Ł make the
// Cyrillic letter U+04E3): read as UTF-8 it holds letters the code page lacks and no Polish
// letter, read as code page 1250 it holds Polish letters and no byte the code page leaves
// undefined.
bool cp1250AfterAll(const QByteArray& Bytes, const QString& Utf8)
{
    if (IsCp1250Text(Utf8) || hasPolishLetter(Utf8))
        return false;
    for (const char c : Bytes)
        if (const auto b = static_cast<quint8>(c); b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98)
            return false;
    return hasPolishLetter(Cp1250ToWide(Bytes));
}

// Each byte of code page 1250 as its character, and which characters the code page holds.
struct TCp1250Map {
    QString chars;
    std::vector<bool> held = std::vector<bool>(0x10000, false);
    TCp1250Map()
    {
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        chars = Cp1250ToWide(all);
        for (const QChar c : std::as_const(chars))
            held[c.unicode()] = true;
    }
};

const TCp1250Map& cp1250Map()
{
    static const TCp1250Map map;
    return map;
}

// UTF-8 with stray bytes of code page 1250 (a line an editor of another system added, "é" as
// the byte E9): every two- or three-byte sequence that makes a letter of the code page is read
// as UTF-8, every other byte as code page 1250. Empty when no sequence makes such a letter:
// then the bytes are code page 1250 text, whose letters form UTF-8 sequences only by chance
// and then letters of other scripts ("ÓŁ" the Cyrillic U+04E3).
QString mixedUtf8(const QByteArray& Bytes)
{
    const TCp1250Map& map = cp1250Map();
    QString text;
    text.reserve(Bytes.size());
    bool anyLetter = false;
    const auto* p = reinterpret_cast<const quint8*>(Bytes.constData());
    const qsizetype n = Bytes.size();
    const auto follows = [&](qsizetype i) { return i < n && (p[i] & 0xC0) == 0x80; };
    for (qsizetype i = 0; i < n;) {
        const quint8 b = p[i];
        char16_t c = 0;
        int length = 0;
        if (b >= 0xC2 && b <= 0xDF && follows(i + 1)) {
            c = char16_t(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF && follows(i + 1) && follows(i + 2)) {
            c = char16_t(((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            length = c >= 0x800 && (c < 0xD800 || c > 0xDFFF) ? 3 : 0;
        }
        if (length > 0 && c >= 0x80 && map.held[c]) {
            text += QChar(c);
            anyLetter = true;
            i += length;
        } else {
            text += map.chars[b];
            ++i;
        }
    }
    return anyLetter ? text : QString();
}

} // namespace

TDecodedText DecodeText(const QByteArray& Bytes)
{
    TDecodedText result;
    if (Bytes.startsWith(kUtf8Mark)) {
        // a second mark is text (U+FEFF), not skipped as a mark again
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        result.Text = decoder(QByteArrayView(Bytes).sliced(kUtf8Mark.size()));
        result.Encoding = TTextEncoding::Utf8Marked;
    } else if (QString utf8; isMultiByteUtf8(Bytes, utf8)) {
        if (cp1250AfterAll(Bytes, utf8)) {
            result.Text = Cp1250ToWide(Bytes);
        } else {
            result.Text = utf8;
            result.Encoding = TTextEncoding::Utf8;
        }
    } else if (QString mixed = mixedUtf8(Bytes); !mixed.isEmpty()) {
        result.Text = std::move(mixed);
        result.Encoding = TTextEncoding::Utf8;
    } else {
        result.Text = Cp1250ToWide(Bytes);
    }
    return result;
}

QByteArray EncodeText(const QString& Text, TTextEncoding Encoding, bool* Ok)
{
    if (Encoding == TTextEncoding::Cp1250)
        return WideToCp1250(Text, Ok);
    if (Ok)
        *Ok = true;
    return Encoding == TTextEncoding::Utf8Marked ? kUtf8Mark + Text.toUtf8() : Text.toUtf8();
}
