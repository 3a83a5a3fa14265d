#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Readers of the stored settings the properties pages show. Stored values are outside input
// (a settings file may hold anything): each reader answers its fallback for what it cannot
// use and never throws.

// The name that stands for the desktop's own user-interface font.
inline constexpr char DefaultUiFontName[] = "MS Sans Serif";
// The scales a document window offers when "ScaleDefs" holds none.
inline constexpr char StandardScaleDefs[] = "30,50,100,125,150,200,300,400";
inline constexpr int MinScale = 10;
inline constexpr int MaxScale = 1000;
// The data colours the "Dokumenty" page knows.
inline constexpr int FontColorBlack = 0;
inline constexpr int FontColorBlue = 16711680;

// A whole number written as an integer or as a floating-point value ("3", "3.0", "2,5" is 3,
// rounded); Default for anything else or beyond the 32-bit range.
int ReadIntParam(const QVariant& Value, int Default);
// A number (either decimal separator); Default for anything else and for NaN or infinity.
double ReadNumberParam(const QVariant& Value, double Default);
// "True"/"1"/"yes" and "False"/"0"/"no" in any letter case, a bool as it is; Default else.
bool ReadBoolParam(const QVariant& Value, bool Default);

// The zoom list as the page shows it: the comma text's entries with every character that is
// no digit made a decimal comma; entries that then are no number from 10 to 1000 are passed
// over, and without any left the standard list is shown.
QStringList ScaleDefsList(const QString& CommaText);
// A zoom written with the pattern "#.#" in the program's number format ("75", "62,5").
QString FormatScale(double Scale);
// Into 10 ... 1000.
double ClampScale(double Scale);
// A default scale of the page: 100 for 0 (unset), else clamped.
double StoredScale(const QVariant& Value);
// "AALevel" as the track bar shows it: the nearer end of 0 ... 4 (the default for no number).
int ClampAALevel(const QVariant& Value, int Default);
// "AutoUpdate" as the tri-state check box shows it: 1 unchecked (0), 2 checked (2), anything
// else undecided (1).
int AutoUpdateCheckState(const QVariant& Value);
// The dictionary kind keys (25) and their captions, in the order of the kind list.
const QStringList& DictKindKeys();
const QStringList& DictKindCaptions();
