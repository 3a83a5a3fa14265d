#pragma once

#include <QByteArray>
#include <QString>

// How the bytes of a text file are read: UTF-8 behind its byte-order mark; UTF-8 without the
// mark (what an editor of this system writes) when the bytes are valid UTF-8 with at least
// one multi-byte sequence and not code page 1250 after all; code page 1250 otherwise.
enum class TTextEncoding { Cp1250, Utf8, Utf8Marked };

struct TDecodedText {
    QString Text;
    TTextEncoding Encoding = TTextEncoding::Cp1250;
};

TDecodedText DecodeText(const QByteArray& Bytes);
// Text in Encoding, the mark first for Utf8Marked; in code page 1250 as WideToCp1250 (Ok).
QByteArray EncodeText(const QString& Text, TTextEncoding Encoding, bool* Ok = nullptr);
