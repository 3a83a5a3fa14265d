#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small helpers of the form utilities that the document model and the definition parser
// use, and the program-wide picture store of pictures embedded in form definitions.

// Appends to List, as decimal texts, the numbers written in Text: blanks are ignored, any
// other non-digit separates numbers, "a..b" stands for every number from a to b (counting
// down when b < a); 0 is never added; a number keeps at most its first five digits.
void ParseNumberRanges(const QString& Text, QStringList& List);

// Text with "0" in front until it is Width characters long.
QString PadLeftZeros(const QString& Text, int Width);

// Every occurrence of Old replaced by New, left to right without overlaps, case counting.
QString ReplaceAllText(const QString& Text, const QString& Old, const QString& New);

// The settings key of the last zoom of a form: "LDS_" + form symbol.
QString LastDocScaleKey(const QString& FormSymbol);

// The program's file name without folder and extension; set once at start-up.
QString ProgramShortName();
void SetProgramShortName(const QString& Name);

// The picture store: pictures are kept as their bytes, reference counted by name, until
// the page view draws them. Kind 1 is a bitmap; the page view decodes no other kind.
struct TStoredPicture {
    QByteArray bytes;
    int kind = 0;
    int references = 0;
};
// Decodes HexText (two hexadecimal digits per byte) and registers it under Name; an
// existing Name only gains a reference. False when HexText is not hexadecimal (nothing
// is registered then).
bool AddHexPicture(const QString& HexText, quint8 Kind, const QString& Name);
// One reference less; freed at none. Nothing when the store was never created.
void ReleasePicture(const QString& Name);
// The stored picture, or nullptr.
const TStoredPicture* FindPicture(const QString& Name);
