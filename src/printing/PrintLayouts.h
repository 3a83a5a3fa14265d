// The print layout of a form: the file <SYMBOL>.KVD2 beside the program when there is one,
// else the layout the program carries (the data resource <SYMBOL>_KVD2).
#pragma once

#include <QString>

// The layout text ready for the layout library: leading blank lines dropped and, for a UTF-8
// file whose first line holds the XML declaration, that line cut to begin at "<root>" (or
// dropped when "<root>" does not follow on it). Empty when there is no layout.
QString PrintLayoutText(const QString& Symbol, const QString& ProgramFolder);

// The same preparation of a layout's bytes.
QString PrepareLayoutText(const QByteArray& Bytes);
