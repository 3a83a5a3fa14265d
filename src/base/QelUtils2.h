#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Routines of printing and drawing: the page order of several pages on one sheet, the
// transform that turns a rectangle, and the colour-map pass over metafile records.

// Flags of BuildNUpPageOrder.
namespace NUp {
constexpr quint8 Sequential = 1;
constexpr quint8 BookletOneSided = 2;
constexpr quint8 BookletTwoSided = 4;
constexpr quint8 OddSheetsFirst = 8;
constexpr quint8 OddSheetsFirstEvenReversed = 16;
constexpr quint8 Descending = 32;
} // namespace NUp

// The page definition of a print job: "[1,2],[3,4],[5,]" for pages 1-5 two to a sheet;
// "-1" for an impossible count, "-2" for a booklet of one page per sheet.
void BuildNUpPageOrder(quint16 PagesPerSheet, quint8 Flags, int FirstPage, int LastPage, QString& Result);

// Each comma-separated item trimmed and prefixed by "A=<angle> ".
QString RotatePageItems(int Angle, const QString& Items);

// A world transform: x' = x*eM11 + y*eM21 + eDx, y' = x*eM12 + y*eM22 + eDy.
struct TXForm {
    float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

// The transform that turns a Width x Height rectangle by Angle degrees and shifts it back
// into the positive quadrant; Width and Height become the turned rectangle's bounding size.
void GetRotationXForm(int& Width, int& Height, TXForm& XForm, double Angle);

// The colour-map pass of playing an enhanced metafile: every record that carries a colour
// (pixels, brushes, pens, text colour, the background of bit transfers) gets the map's
// answer for it. Without a map the records stay as they are. False when the bytes are no
// record stream (a record size that is not a multiple of 4 or runs past the end); the
// records before the fault keep their new colours. Drawing the records stays out: no
// player of the format draws on this platform.
using TColourMap = std::function<quint32(quint32 Colour)>;
bool PlayMetafileMapped(QByteArray& Records, const TColourMap& ColourMap);
