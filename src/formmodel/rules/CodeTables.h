#pragma once

#include "base/TabWyboru.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The code dictionaries that form definitions use for their combo boxes, and the small text
// helpers they call by name. The numbered choice tables (1 to 51, 98 to 124 and 200) are
// constant data of the program; table 125 is the text of the resource "TABWYB125_A"
// (followed by "TABWYB125_B" when that one exists). The same routines are exported from
// the executable as C functions (ExportedHelpers.h); inside the program they are called
// directly.

// The in-memory table N (caption row first where it has one); nullptr for an unknown number
// and for table 125. The tables are built on first use and live until the program ends.
const TTabWyboru* GetTabWyboru(int N);

// The text of a choice table: for an in-memory table one line per record, the description,
// "=", a marker (character 1 for kind 1, 2 for kind 2) and the code; for table 125 the
// resource lines as they are. Every line ends with CR LF. Empty for an unknown number and
// for table 125 when its resource is missing or empty.
std::optional<QString> DajTabWyboruText(int N);
// True when table N holds Code (stored codes lose their leading blanks first; a stored code
// that begins with "-" counts as empty). False for an unknown table.
bool CzyJestKod(int N, const QString& Code);
// The description of the first record whose code is exactly Code; empty when none.
QString DajOpisKodu(int N, const QString& Code);

// Reads a named resource of the program as its 8-bit bytes; empty when there is none.
using TResourceReader = std::function<std::optional<QByteArray>(const QString& Name)>;
// Replaces the reader of table 125's resources (by default the Qt resource ":/<Name>");
// returns the previous one.
TResourceReader SetCodeTableResourceReader(TResourceReader Reader);

// Text normalised by Mode: 1 digits only; 2 dates (no blanks, "-" and "." become "/");
// 3 the ninth character dropped when it is not a digit, then no blanks; 4 a telephone
// number as area code, "-" and the number; 5 no blanks, "-", "." or "/"; 6 trimmed, a
// leading number of up to three digits right-aligned to three places. Other modes return
// Text unchanged. Modes 1, 4, 5 and 6 look only at the first 255 characters.
QString FormatujTekst(int Mode, const QString& Text);
// The characters of S (at most its first 255) from position From to To, 1-based, inclusive.
QString FormatTekst(const QString& S, int From, int To);
// N in Roman numerals; empty below 1.
QString IntToRoman(int N);
