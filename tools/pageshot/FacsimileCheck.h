#pragma once

#include <QString>
#include <QStringList>

class TFormulPanel;

// The rules a finished form page keeps (resources/definitions/README.md): every element on
// the sheet; nothing overlapping but a mark over its own word; static texts neither folded
// nor condensed below 90 %; fields at least a line of their font high; every visible
// position in a white cell (office positions in any cell) whose caption begins with the
// position's number. The panel must have painted its page, so that the texts hold their fit.
// Returns one line per fault, naming the page, the element and the rule.
QStringList CheckFacsimilePage(TFormulPanel& Panel);
