#pragma once

#include "declarations/ImportLastYear.h"

#include <QString>
#include <QStringList>

#include <functional>

// The rules by which the main window applies what an import gathered (the window does the
// opening, the engines and the report window; these decide what goes where).

// The identity lines edited by the data options for the set's situation Current:
// the imported taxpayer as spouse, taxpayer and spouse swapped, or the spouse as taxpayer;
// a set of one taxpayer never takes "2_" lines.
void EditImportIdentityLines(QStringList& Lines, int SituationCode, int Current, const TImportOptions& Options);
// The report lines for the identity lines moved: a title and each value.
QStringList ImportIdentityReport(const QStringList& Lines);

// The housing carry-over for PIT/D positions 39 and 48.
struct TPitdTransfer {
    bool Write = false;
    Currency Pos39, Pos48;
    QString ReportText;  // ends with "39 i 48."
};
TPitdTransfer ImportPitdTransfer(const TImport2011& Import, int Current);
// The message when there are amounts but no PIT/D to take them.
QString ImportNoPitdMessage();

// Applies an import to a set so that a failure never leaves it half-changed: Save gives
// the set's data text first; when Apply raises, Restore puts that text back and the error's
// Polish message is returned. Empty on success.
QString ApplyImportGuarded(const std::function<QStringList()>& Save, const std::function<void(const QStringList&)>& Restore,
                           const std::function<void()>& Apply);
