#pragma once

#include <QString>

// Which program a declaration file is meant for. Every saved file names this program
// ("DedicationId", "DedicationName"); a file is opened only when its identifier is one this
// program accepts.

// The identifier every saved file gets.
inline constexpr char SavedDedicationId[] = "TAVO2012NG_2_0";

// The product name of the program's version facts followed by " wersja późniejsza od 1.0.0.0".
QString GetDedicationName();
// "TAVO2012NG" or "TAVO2012NG_2_0", letter case ignored.
bool IsAcceptedDedicationId(const QString& Id);
