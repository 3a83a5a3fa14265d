// The drawing corrections a printed form is offered: a definition's corrections text with the
// document's own corrections for the sections it lacks, and the corrections that fit the
// layers printed. Without windows; the file itself is found by the print frame.
#pragma once

#include <QStringList>
#include <QVector>

class TIntegerList;
class TLayersCorrects;

// FileLines with the sections of DocumentLines whose names FileLines does not have.
QStringList MergeCorrections(const QStringList& FileLines, const QStringList& DocumentLines);
// The indexes of the corrections offered for the active layers: those whose layer list is not
// empty and holds every active layer.
QVector<int> OfferedCorrections(TLayersCorrects& Corrects, const TIntegerList& ActiveLayers);
// The correction values of the section Name (letter case ignored; sections of one name read as
// one): its "key=value" lines without the section's own keys (name, caption, layers).
QStringList CorrectionValues(const QStringList& Lines, const QString& Name);
