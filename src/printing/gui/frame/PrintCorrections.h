// Drawing corrections for printing on pre-printed paper: the definition's corrections file
// (beside the definitions, beside the program or built in), with the document's own corrections
// for the sections the file lacks, and which of them fit the layers printed.
#pragma once

#include "printing/CorrectionSets.h"

#include <QString>
#include <QStringList>

// The corrections file of a definition project: only the file-name part of ProjectFileName
// (a received declaration names it, so a folder in it never chooses what is read) with the
// corrections extension, found in Folders in that order; empty when none has it.
QString FindCorrectionsFile(const QString& ProjectFileName, const QStringList& Folders);
// The corrections text: the file found in Folders, else the built-in text of that name, else
// nothing; then the document's sections the text lacks (names without regard to letter case).
QStringList LoadCorrectionsText(const QString& ProjectFileName, const QStringList& Folders,
                                const QStringList& DocumentCorrections);
