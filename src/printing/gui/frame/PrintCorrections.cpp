/*
 * Turns the name of a definition project into its lines of corrections. A file found in the
 * folders is read first; when none is found or it can't be opened, a resource of the same name is
 * tried. Either result, even an empty one, is then merged with the document's own corrections.
 */
#include "printing/gui/frame/PrintCorrections.h"

#include "base/TextEncoding.h"
#include "base/QelUtils.h"
#include "base/Resources.h"
#include "formmodel/document/ProductDocType.h"
#include "sets/DeclarationFile.h"

#include <QFile>

namespace {

// A larger file is no corrections file; reading stops there.
constexpr qint64 kMaxCorrectionsFile = 4 * 1024 * 1024;

QString CorrectionsName(const QString& ProjectFileName)
{
    const QString name = ProjectNamePart(ProjectFileName);
    // Only the last extension goes: "a.b.c" keeps "a.b", while ".abc" has its dot at 0 and stays
    // whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? name.left(dot) : name) + CorrectionExt;
}

}  // namespace

QString FindCorrectionsFile(const QString& ProjectFileName, const QStringList& Folders)
{
    // With no name part, the search would be for the bare extension.
    if (ProjectNamePart(ProjectFileName).isEmpty())
        return QString();
    return FindDeclarationProjectFile(CorrectionsName(ProjectFileName), Folders);
}

QStringList LoadCorrectionsText(const QString& ProjectFileName, const QStringList& Folders,
                                const QStringList& DocumentCorrections)
{
    QStringList lines;
    const QString file = FindCorrectionsFile(ProjectFileName, Folders);
    QFile f(file);
    if (!file.isEmpty() && f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.read(kMaxCorrectionsFile);
        lines = TextToLines(DecodeText(bytes).Text);
    } else if (!ProjectNamePart(ProjectFileName).isEmpty()) {
        const QString name = CorrectionsName(ProjectFileName);
        if (RCDataExists(name))
            LoadRCDataStrings(name, lines);
    }
    return MergeCorrections(lines, DocumentCorrections);
}
