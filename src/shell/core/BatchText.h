#pragma once

#include <QString>
#include <QStringList>

// The text files of the batch road: the data text a batch run loads (DTX) and the one it
// writes (DTXOUT), code page 1250 with CR LF line ends as the other programs exchange them.

// Name made absolute against the working directory (a plain name is looked for there).
QString ResolveBatchFileName(const QString& Name);

// The lines of the file (broken at CR, LF and CR LF); false when it is missing, not a file,
// cannot be read or is larger than MaxBatchTextSize (Lines is emptied then).
bool ReadBatchText(const QString& FileName, QStringList& Lines);
inline constexpr qint64 MaxBatchTextSize = qint64(64) << 20;

// Every line followed by CR LF, replacing the file safely (the previous file stays whole on
// failure). Throws EQelError when a character has no code page 1250 byte or the file cannot
// be written.
void WriteBatchText(const QString& FileName, const QStringList& Lines);
