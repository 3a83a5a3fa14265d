/*
 * Settings-store encoding of keys and texts: EncodeStoredText swaps a text the store could alter
 * for marked hexadecimal, and DecodeStoredText reverses exactly that form.
 */
#include "printing/StoredTexts.h"

#include "base/Cp1250.h"

#include <QByteArray>
#include <QStringDecoder>

QString EncodeStoredText(const QString& Text, bool Key)
{
    // A key "a=b" becomes "~x613d62", while as a value it stays "a=b". A leading "~" is always
    // encoded, so a real text cannot pass for the marker.
    bool plain = !Text.startsWith(QLatin1Char('~')) && Text.trimmed().size() == Text.size();
    for (qsizetype i = 0; plain && i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c < QChar(0x20) || c == QChar(0x7F) || (Key && (c == QLatin1Char('=') || c == QLatin1Char('['))))
            plain = false;
    }
    if (plain) {
        bool fits = false;
        WideToCp1250(Text, &fits);
        plain = fits;
    }
    return plain ? Text : QStringLiteral("~x") + QString::fromLatin1(Text.toUtf8().toHex());
}

QString DecodeStoredText(const QString& Stored)
{
    if (!Stored.startsWith(QLatin1String("~x")))
        return Stored;
    const QString hex = Stored.mid(2);
    if (hex.size() % 2 != 0)
        return Stored;
    // Upper-case digits are refused because toHex writes lower case.
    for (const QChar c : hex)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return Stored;
    // a text may begin with a byte-order mark of its own: it stays
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8(QByteArray::fromHex(hex.toLatin1()));
}
