#pragma once

#include <QChar>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

class TFormulField;

// Pieces of the data text: the line-oriented text of a document's parameters and field
// values ("[PARAM]", "[FormulData]", "[ENDDATA]") that files, the clipboard, undo, batch
// mode, automation and the imports exchange. The reader and writer themselves are
// TFormulData::LoadDataFromStrings and TFormulData::SaveDataToStrings.

// A line break inside a value is stored as this one character: byte 255 of the 8-bit text.
inline constexpr QChar DataTextLineBreak = QChar(0x02D9);

// The longest data text (characters, line ends counted) the program takes in one piece from
// outside: a set's data text of some thousand returns is far shorter. A longer one is refused
// before anything reads it.
inline constexpr qsizetype kMaxDataTextLength = 4 * 1024 * 1024;

// CR LF (and a lone CR or LF, which would otherwise end the line) as the line-break mark.
QString LineBreaksToDataText(const QString& Text);
// Every line-break mark as CR LF.
QString DataTextToLineBreaks(const QString& Text);

// Items joined with ","; an item holding a blank or control character, a double quote or a
// comma is put in double quotes with inner quotes doubled.
QString DataTextCommaText(const QStringList& Items);
// The items of such a list, as the writer's counterpart reads them.
QStringList DataTextSplitCommaText(const QString& Text);
// Text in double quotes, inner double quotes doubled.
QString DataTextQuoted(const QString& Text);

// An item after a field's value that the reader takes as an option ("nc=1", "VV=text"): a
// known name before its "=". The reader passes over any other item.
bool IsDataTextOption(const QString& Item);

// The option of a value in a data text of system values ("SysValues=1") that is read as a
// user types it, not as a system form: a text the field could not read is written with it
// ("42=64.800,sv=0"), so that it reads back unread as it was, never as 64,80.
inline constexpr QLatin1StringView DataTextAsTyped("sv=0");
// Whether the options of a value (the items after it) hold DataTextAsTyped.
bool DataTextReadsAsTyped(const QStringList& Items);
// The value of Field as a text of system values gives it: its system form, or as typed when
// the field could not read it (AsTyped: the text has no system form); empty when empty.
QString SystemValueText(const TFormulField& Field, bool* AsTyped = nullptr);

// Whether the reader takes a "[PARAM]" line of this key (upper case, as UpperCaseAscii makes
// it): the document's ID, its ties ("MDID1", "LDID1", ...), alias, display settings, note,
// print dates, the text's flags and kept messages ("Err0" to "Err3"). A line of any other key
// is passed over.
bool IsDataTextParam(const QString& Key);

// Keys of data texts are compared in upper case of the letters A to Z only.
QString UpperCaseAscii(const QString& Text);
// The keys (upper case) of a block's field lines from line From up to its "[ENDDATA]".
QSet<QString> DataTextBlockKeys(const QStringList& Lines, qsizetype From);

// "dd-MM-yyyy", and " hh:mm:ss" when the time is not midnight.
QString FormatPrintDate(const QDateTime& Moment);
// The counterpart; false for anything else.
bool ParsePrintDate(const QString& Text, QDateTime& Moment);
