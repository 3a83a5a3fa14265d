#pragma once

#include <QString>
#include <QStringList>

class TFormulPanel;

// The rules a finished form page keeps (resources/definitions/README.md): every element on
// the sheet; nothing overlapping but a mark over its own word; static texts neither folded,
// condensed below 90 % nor spread letter by letter over a box much wider than they are;
// fields at least a line of their font high; every visible position in a white cell (office
// positions in any cell) whose caption begins with the position's number (or, for a
// position no printed form numbers, names it as its hint). A payment slip's page has no
// cells: there each position needs a caption numbered within its slip, and an alternative
// line may lie over the comb it stands in for. The panel must have painted its page, so that
// the texts hold their fit.
// Returns one line per fault, naming the page, the element and the rule.
QStringList CheckFacsimilePage(TFormulPanel& Panel);
