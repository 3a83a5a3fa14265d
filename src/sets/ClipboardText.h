#pragma once

#include <QString>
#include <QStringList>

// The texts the document frame puts on the clipboard and reads back: a whole set (the saved
// identifier, then the set's data text) and the field lines of one document ("[FormulData]"
// and one key=value line per field). Reading checks the text, which may come from any
// program, and says in Polish why it is refused.

// The lines of a clipboard text; CR LF, LF and CR all end a line, a last empty line is dropped.
QStringList ClipboardLines(const QString& Text);
// The lines joined, each followed by CR LF.
QString ClipboardTextOf(const QStringList& Lines);

// The set's data text with the identifier line in front.
QString SetClipboardText(const QStringList& SetLines);
// True with the set's lines (the identifier taken off) when Text is a set; else Error.
bool ReadSetClipboardText(const QString& Text, QStringList& SetLines, QString& Error);

// True with all lines ("[FormulData]" included) when Text is field data; else Error, which
// tells a set apart from anything else.
bool ReadFieldClipboardText(const QString& Text, QStringList& Lines, QString& Error);

// Pasting by position: each line holding "=" goes to the next field of Keys from Start with
// its value part; lines beyond the last field become empty, lines without "=" (a section
// header) take no field. A Start outside the list starts at the first field.
QStringList PositionPastedLines(const QStringList& Selected, const QStringList& Keys, int Start);
// The pasted lines as a data text a document merges: their keys are extended keys with
// ExtSymbols, data keys without.
QStringList PastedDataText(const QStringList& Lines, bool ExtSymbols);
