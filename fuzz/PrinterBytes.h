#pragma once

// What a printer of the system tells about itself, made from fuzz bytes for the printing
// targets: its page layout (a paper of any size, margins, orientation) and resolution, and the
// printer names the print system would list (its rule: at most 127 bytes, none of them a
// control character, blank, "/", "\", "?", "'", "\"" or "#").

#include <QByteArray>
#include <QPageLayout>
#include <QPageSize>
#include <QStringList>

#include <cstdint>

// Eleven bytes: width and height in 0.1 mm (two bytes each), the four margins in mm (signed:
// a printable area may reach past the paper), the orientation, the resolution in dots per inch
// (two bytes, signed: the print system may give none or nonsense).
inline QPageLayout PrinterLayoutOf(const QByteArray& Bytes, int& Resolution)
{
    const auto at = [&](int I) { return I < Bytes.size() ? uint8_t(Bytes[I]) : uint8_t(0); };
    const QSizeF paper((at(0) << 8 | at(1)) / 10.0, (at(2) << 8 | at(3)) / 10.0);
    const QMarginsF margins(int8_t(at(4)), int8_t(at(5)), int8_t(at(6)), int8_t(at(7)));
    Resolution = int16_t(at(9) << 8 | at(10));
    return QPageLayout(QPageSize(paper, QPageSize::Millimeter), at(8) & 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                       margins, QPageLayout::Millimeter);
}

inline bool PrinterNameAllowed(const QByteArray& Name)
{
    if (Name.isEmpty() || Name.size() > 127)
        return false;
    for (const char c : Name)
        if ((c > 0 && c <= ' ') || c == 127 || c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' || c == '#')
            return false;
    return !Name.contains('\0');
}

// The lines of Text that are printer names the print system allows, at most Max of them, as
// decoded (a name of a byte order mark alone decodes to none and is left out).
inline QStringList PrinterNamesOf(const QByteArray& Text, int Max = 8)
{
    QStringList names;
    for (const QByteArray& line : Text.split('\n'))
        if (PrinterNameAllowed(line) && names.size() < Max && !QString::fromUtf8(line).isEmpty())
            names << QString::fromUtf8(line);
    return names;
}
