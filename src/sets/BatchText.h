#pragma once

#include <QString>
#include <QStringList>

class TFormulData;

// The text files of the batch road: the data text a batch run loads (DTX) and the one it
// writes (DTXOUT), code page 1250 with CR LF line ends as the other programs exchange them.
// A text written by a UTF-8 editor is recognised and read as such (see ReadBatchText).

// Name made absolute against the working directory (a plain name is looked for there).
QString ResolveBatchFileName(const QString& Name);

inline constexpr qint64 MaxBatchTextSize = qint64(64) << 20;

// A data text as read: its lines, or the Polish reason it could not be read.
struct TBatchText {
    QStringList Lines;
    // Read as UTF-8: it began with the UTF-8 byte-order mark, or it is valid UTF-8 whose
    // letters code page 1250 holds.
    bool Utf8 = false;
    // Empty when read; else why not (a missing file, a folder, over MaxBatchTextSize, an
    // empty file, not a data text, unreadable).
    QString Error;
};
TBatchText ReadBatchText(const QString& FileName);
// The same decision over bytes already read (FileName names them in messages).
TBatchText DecodeBatchText(const QByteArray& Bytes, const QString& FileName);

// Every line followed by CR LF, replacing the file safely (the previous file stays whole on
// failure). Throws EQelError when the file exists without write permission, a character
// has no code page 1250 byte (unless Replace: it is written as "?") or the file cannot be
// written.
void WriteBatchText(const QString& FileName, const QStringList& Lines, bool Replace = false);
// The same in two steps, for a text made piece by piece: each piece's lines are encoded onto
// Bytes as they come (false when a character had no code page 1250 byte and was written as
// "?"), and the whole is written as WriteBatchText with Replace writes it.
bool AppendBatchText(QByteArray& Bytes, const QStringList& Lines);
void WriteBatchBytes(const QString& FileName, const QByteArray& Bytes);

// The data-text blocks a set's lines hold, as the frame opens them one document each: the
// lines up to and with each "[ENDDATA]" (blank lines between blocks skipped), and the rest.
// Each gives its form symbol ("ProjectSymbol") for messages.
QStringList BatchBlockSymbols(const QStringList& Lines);

// The blocks of a set's data text as the reader takes them, for what the reader itself does
// not tell: each block's form symbol, whether it ends with its "[ENDDATA]" line, and its field
// lines as typed (key upper-cased as the reader looks it up, the value text the reader takes,
// the value part as written).
struct TBatchEntry {
    QString Key;
    QString Text;
    QString Written;
    // The key is an extended key ("EXTSYMBOLS=1" came before the line).
    bool ExtSymbols = false;
    // The value is not quoted and text follows a blank after its first word: the reader takes
    // the first word only ("37=50 000" is read as 50).
    bool CutAtBlank = false;
};
struct TBatchBlock {
    QString Symbol;
    bool Ended = false;
    QList<TBatchEntry> Entries;
};
QList<TBatchBlock> BatchBlocks(const QStringList& Lines);
// Why the set's text is cut (a block without its "[ENDDATA]" line: the text ends inside it,
// or another block begins inside it); empty when every block is whole.
QString BatchTextCut(const QStringList& Lines, const QString& FileName);

// One field a loaded document could not take as typed: its value could not be read (error
// codes 1 to 4), or it holds a character that code page 1250 lacks.
struct TUnreadableField {
    QString FormSymbol;
    QString Label;
    QString Text;
    QString Message;
};
QList<TUnreadableField> UnreadableFields(TFormulData* Document);
// "PIT37_18 poz. 37: "64.800,00" - <message>"
QString UnreadableFieldLine(const TUnreadableField& Field);
