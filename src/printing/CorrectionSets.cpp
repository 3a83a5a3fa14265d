/*
 * Works on corrections kept as lines of text under bracketed section headers. It joins two such
 * texts section by section, picks the corrections whose layers cover the active ones, and reads
 * the values of a named section. Section names are matched through one shared header test that
 * trims and upper-cases them, and nothing is kept between calls.
 */
#include "printing/CorrectionSets.h"

#include "base/QelClasses.h"
#include "formmodel/definitions/FormulLayers.h"

#include <QSet>

namespace {

// Name is written only when the line is a header, so callers may reuse one string; " [ab] " gives
// "AB".
bool IsSectionLine(const QString& Line, QString& Name)
{
    const QString t = Line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    Name = t.mid(1, t.size() - 2).trimmed().toUpper();
    return true;
}

}  // namespace

QStringList MergeCorrections(const QStringList& FileLines, const QStringList& DocumentLines)
{
    QSet<QString> have;
    QString name;
    for (const QString& line : FileLines)
        if (IsSectionLine(line, name))
            have.insert(name);
    QStringList out = FileLines;
    // Starts false, so document lines ahead of the first header are dropped.
    bool keep = false;
    for (const QString& line : DocumentLines) {
        if (IsSectionLine(line, name))
            keep = !have.contains(name);
        if (keep)
            out.append(line);
    }
    return out;
}

QVector<int> OfferedCorrections(TLayersCorrects& Corrects, const TIntegerList& ActiveLayers)
{
    QVector<int> out;
    for (int i = 0; i < Corrects.Count(); ++i) {
        const TIntegerList& ids = Corrects.GetLayerIds(i);
        if (ids.Count() == 0)
            continue;
        // With no active layers this stays true, and each correction with a non-empty layer list
        // is offered.
        bool all = true;
        for (int k = 0; k < ActiveLayers.Count() && all; ++k) {
            int at = 0;
            all = ids.Find(ActiveLayers.GetItem(k), at);
        }
        if (all)
            out.append(i);
    }
    return out;
}

QStringList CorrectionValues(const QStringList& Lines, const QString& Name)
{
    const QString wanted = Name.trimmed().toUpper();
    QStringList out;
    QString name;
    bool inside = false;
    for (const QString& line : Lines) {
        if (IsSectionLine(line, name)) {
            inside = name == wanted;
            continue;
        }
        const QString t = line.trimmed();
        if (!inside || t.isEmpty() || t.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        // Drops lines with no '=' (-1) and with nothing before it (0).
        if (eq <= 0)
            continue;
        const QString key = t.left(eq).trimmed();
        if (key.compare(QLatin1String("nazwa"), Qt::CaseInsensitive) == 0 ||
            key.compare(QLatin1String("caption"), Qt::CaseInsensitive) == 0 ||
            key.compare(QLatin1String("IdLayers"), Qt::CaseInsensitive) == 0)
            continue;
        out << t;
    }
    return out;
}
