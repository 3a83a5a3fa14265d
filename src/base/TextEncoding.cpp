#include "base/TextEncoding.h"

#include "base/Cp1250.h"

#include <QStringDecoder>

#include <algorithm>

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

} // namespace

TDecodedText DecodeText(const QByteArray& Bytes)
{
    TDecodedText result;
    if (Bytes.startsWith(kUtf8Mark)) {
        result.Text = QString::fromUtf8(Bytes.mid(kUtf8Mark.size()));
        result.Encoding = TTextEncoding::Utf8Marked;
    } else if (QString utf8; isMultiByteUtf8(Bytes, utf8) && !cp1250AfterAll(Bytes, utf8)) {
        result.Text = utf8;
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
