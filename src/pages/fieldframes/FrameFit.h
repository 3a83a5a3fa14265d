#pragma once

#include <QRect>
#include <QStringList>

#include <functional>

class QWidget;

// The controls of the frames are placed at their design boxes, scaled with the page; their
// texts are measured with the fonts they really have. These two routines keep the two apart.

// Gives every control placed by hand inside Container (at any depth, a layout's items and the
// controls Skip names excepted) the size its text needs with its own font: a label, button or
// box grows to its size hint, a folding label to the height its lines need at its width, an
// edit to the height of its text. A control that grows pushes the controls of its row that
// stand to its right further right and the rows under it further down, so nothing overlaps;
// a panel or a tab control grows to hold what it holds. Container itself is not resized.
void FitControlsToText(QWidget* Container, const std::function<bool(const QWidget*)>& Skip = {});

// Where a control draws, in its parent's coordinates: a label's text takes the part of its
// box its lines need (placed by its alignment), a panel what it holds, any other control its
// whole box; empty for a label without text.
QRect TextRect(const QWidget* W);

// What a user would see cut in Root: a visible control smaller than its text needs, a control
// reaching out of its parent (a scrolled panel excepted), two controls of one parent covering
// each other's text, Root itself reaching out of its parent. One line per fault, naming the
// control; empty when all is whole.
QStringList CutControls(const QWidget* Root);
