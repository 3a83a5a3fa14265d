/*
 * Builds the page-order text for several pages on a sheet, computes the transform of a turned
 * rectangle and recolours metafile records; the three jobs share no state. For the page order, the
 * flags choose which sheet texts are gathered, the sheets may then be split into two runs, each
 * run may be reversed, and the joined text replaces Result. The transform and the recolouring
 * change the caller's own variables in place.
 */
#include "base/QelUtils2.h"

#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// "[a,b,...]" or the half-sheet form " a, b" (each item preceded by ", ", first comma dropped).
QString sheetItems(qint64 From, int Count, int LastPage, bool HalfSheet)
{
    // Places past LastPage stay empty but keep their commas, so the text has Count places: pages 5
    // and 6 with LastPage 5 give "5,", or " 5, " as a half sheet.
    QString out;
    for (int k = 0; k < Count; ++k) {
        const qint64 page = From + k;
        const QString number = page <= LastPage ? QString::number(page) : QString();
        if (HalfSheet)
            out += QStringLiteral(", ") + number;
        else
            out += (k > 0 ? QStringLiteral(",") : QString()) + number;
    }
    return HalfSheet ? out.mid(1) : out;
}

QString bracket(const QString& A, const QString& B)
{
    return QLatin1Char('[') + A + QLatin1Char(',') + B + QLatin1Char(']');
}

} // namespace

QString RotatePageItems(int Angle, const QString& Items)
{
    // Empty items are kept and prefixed too, so the number of places does not change: 180 with "
    // 5, " gives "A=180 5,A=180 ".
    QStringList parts = Items.split(QLatin1Char(','));
    for (QString& p : parts)
        p = QStringLiteral("A=") + QString::number(Angle) + QLatin1Char(' ') + p.trimmed();
    return parts.join(QLatin1Char(','));
}

void BuildNUpPageOrder(quint16 PagesPerSheet, quint8 Flags, int FirstPage, int LastPage, QString& Result)
{
    // With a count of 0 the sequential loop below would never advance.
    if (PagesPerSheet == 0) {
        Result = QStringLiteral("-1");
        return;
    }
    const bool booklet = Flags & (NUp::BookletOneSided | NUp::BookletTwoSided);
    if (booklet) {
        static constexpr quint16 allowed[] = {1, 2, 4, 8, 16, 32, 64, 128};
        if (std::find(std::begin(allowed), std::end(allowed), PagesPerSheet) == std::end(allowed)) {
            Result = QStringLiteral("-1");
            return;
        }
        // Half of 1 is 0, which would keep the loop over the half sheets from advancing.
        if (PagesPerSheet == 1) {
            Result = QStringLiteral("-2");
            return;
        }
    }
    // The order flags combine: sequential, one-sided and two-sided sheets are appended in that
    // order. A FirstPage above LastPage leaves the list empty.
    QStringList sheets;
    // 64-bit counters: a LastPage near the top of int must not overflow the step.
    if (Flags & NUp::Sequential)
        for (qint64 c = FirstPage; c <= LastPage; c += PagesPerSheet)
            sheets << QLatin1Char('[') + sheetItems(c, PagesPerSheet, LastPage, false) + QLatin1Char(']');
    for (const quint8 kind : {NUp::BookletOneSided, NUp::BookletTwoSided}) {
        if (!(Flags & kind))
            continue;
        const int half = PagesPerSheet / 2;
        QStringList halves;
        for (qint64 c = FirstPage; c <= LastPage; c += half)
            halves << sheetItems(c, half, LastPage, true);
        // half - 1 separators give a blank half as many places as a printed one; for half 1 that
        // is an empty text.
        const QString blank = QString(QStringLiteral(", ")).repeated(half - 1);
        // Padding to a multiple of 2 or 4 keeps the pairing below from leaving a half without a
        // partner.
        const int multiple = kind == NUp::BookletOneSided ? 2 : 4;
        while (halves.size() % multiple != 0)
            halves << blank;
        if (kind == NUp::BookletOneSided) {
            // The padded count is even, so a list that is not empty holds at least two halves and
            // takeLast finds one. Only the outermost halves are paired across; the rest follow in
            // reading order: pages 1-6 two to a sheet give "[ 6, 1],[ 2, 3],[ 4, 5]".
            if (!halves.isEmpty()) {
                QString first = halves.takeFirst();
                const QString last = halves.takeLast();
                if (PagesPerSheet == 4 || PagesPerSheet == 16 || PagesPerSheet == 64)
                    first = RotatePageItems(180, first);
                sheets << bracket(last, first);
            }
            while (halves.size() >= 2) {
                const QString a = halves.takeFirst();
                const QString b = halves.takeFirst();
                sheets << bracket(a, b);
            }
        } else {
            // Pairs are taken from both ends inwards, and every second pair swaps its sides: pages
            // 1-8 two to a sheet give "[ 8, 1],[ 2, 7],[ 6, 3],[ 4, 5]".
            for (int i = 1; halves.size() >= 2; ++i) {
                const QString first = halves.takeFirst();
                const QString last = halves.takeLast();
                sheets << (i % 2 == 1 ? bracket(last, first) : bracket(first, last));
            }
        }
    }
    const bool split = Flags & (NUp::OddSheetsFirst | NUp::OddSheetsFirstEvenReversed);
    QStringList front = sheets, back;
    if (split) {
        front.clear();
        for (int i = 0; i < sheets.size(); ++i)
            (i % 2 == 0 ? front : back) << sheets[i];
        // OddSheetsFirst wins when both split flags are set. Descending reverses this run once
        // more, so together with OddSheetsFirstEvenReversed alone it leaves the even sheets
        // ascending.
        if (!(Flags & NUp::OddSheetsFirst))
            std::reverse(back.begin(), back.end());
    }
    if (Flags & NUp::Descending) {
        std::reverse(front.begin(), front.end());
        std::reverse(back.begin(), back.end());
    }
    // "S" separates the two runs and is written even when the second is empty: pages 1-6 two to a
    // sheet with OddSheetsFirst give "[1,2],[5,6],S [3,4]".
    Result = front.join(QLatin1Char(','));
    if (split)
        Result += (front.isEmpty() ? QString() : QStringLiteral(",")) + QStringLiteral("S") +
                  (back.isEmpty() ? QString() : QLatin1Char(' ') + back.join(QLatin1Char(',')));
}

void GetRotationXForm(int& Width, int& Height, TXForm& XForm, double Angle)
{
    const double a = Angle * std::numbers::pi / 180.0;
    XForm.eM11 = float(std::cos(a));
    XForm.eM12 = float(-std::sin(a));
    XForm.eM21 = float(std::sin(a));
    XForm.eM22 = float(std::cos(a));
    const double w = Width, h = Height;
    // The corners go through the stored float coefficients, so the shift fits the transform as the
    // caller will apply it.
    const double xs[] = {0, w, w, 0}, ys[] = {0, 0, h, h};
    // The corner (0,0) maps to itself, so 0 is a true starting value for all four bounds.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const double x = xs[i] * XForm.eM11 + ys[i] * XForm.eM21;
        const double y = xs[i] * XForm.eM12 + ys[i] * XForm.eM22;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    XForm.eDx = float(-minX);
    XForm.eDy = float(-minY);
    // Fractions are dropped. A 100 x 50 rectangle at 90 degrees spans x 0 to 50 and y -100 to 0,
    // so eDy is 100 and the size becomes 50 x 100.
    Width = int(std::floor(maxX - minX));
    Height = int(std::floor(maxY - minY));
}

bool PlayMetafileMapped(QByteArray& Records, const TColourMap& ColourMap)
{
    // record type -> offset of its colour
    const auto colourOffset = [](quint32 Type) -> int {
        switch (Type) {
        case 15: case 39: case 53: return 16;
        case 24: return 8;
        case 38: return 24;
        case 76: case 77: case 78: case 114: case 116: return 76;
        case 79: return 88;
        case 95: return 40;
        default: return -1;
        }
    };
    qsizetype at = 0;
    const qsizetype size = Records.size();
    while (at + 8 <= size) {
        // The non-const data() detaches a shared array, so other copies of the bytes keep their
        // colours.
        uchar* record = reinterpret_cast<uchar*>(Records.data()) + at;
        const quint32 type = qFromLittleEndian<quint32>(record);
        const quint32 length = qFromLittleEndian<quint32>(record + 4);
        // A length of 0 would loop forever, and the test against the remaining bytes keeps later
        // reads and writes inside the array.
        if (length < 8 || length % 4 != 0 || length > quint64(size - at))
            return false;
        const int offset = colourOffset(type);
        // A record too short to hold a colour at its offset is passed over unchanged.
        if (ColourMap && offset >= 0 && quint32(offset) + 4 <= length)
            qToLittleEndian<quint32>(ColourMap(qFromLittleEndian<quint32>(record + offset)), record + offset);
        at += length;
        // Bytes after this record are neither checked nor mapped.
        if (type == 14)  // end of file
            return true;
    }
    // Without an end record the records must fill the array exactly: empty input gives true, 1 to
    // 7 bytes left over give false.
    return at == size;
}
