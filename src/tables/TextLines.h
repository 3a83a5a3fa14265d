#pragma once

#include <QByteArray>
#include <QStringList>

// The lines of a code page 1250 text, split at CR LF, LF or CR (a line break at the very end
// adds no empty line).
QStringList SplitCp1250Lines(const QByteArray& Text);
