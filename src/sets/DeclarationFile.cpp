/*
 * Writes the header of a document's block, reads such headers and document IDs back, and finds the
 * definition file a header names. The readers go line by line and stop at "[ENDDATA]" at the
 * latest, so a list that still holds several blocks answers for its first one. The project name
 * read from a header goes to FindDeclarationProjectFile, which keeps just its last part and looks
 * in the folders given.
 */
#include "sets/DeclarationFile.h"

#include "base/Cp1250.h"
#include "base/Folders.h"
#include "base/QelUtils.h"
#include "base/WideStrings.h"
#include "formmodel/document/FormulDocs.h"

#include <QDir>
#include <QFileInfo>

QStringList DeclarationBlockHeader(bool First, const QStringList& UseSymbols, const QString& ProjectSymbol,
                                   const QString& ProjectFileName)
{
    QStringList lines;
    if (First) {
        // The symbols must stay in document order: readEntries uses an entry's position in this
        // list to name a document it could not load.
        TWideStringList symbols;
        symbols.AddStrings(UseSymbols);
        lines << QStringLiteral("[FileInfo]") << QStringLiteral("UseSymbols=") + symbols.CommaText();
    }
    lines << QStringLiteral("[Files]") << QStringLiteral("ProjectSymbol=") + ProjectSymbol
          << QStringLiteral("ProjectFileName=") + ProjectFileName
          << QStringLiteral("DedicationId=") + QLatin1String(SavedDedicationId)
          << QStringLiteral("DedicationName=") + GetDedicationName();
    return lines;
}

bool IsBlockHeaderKey(const QString& Key)
{
    for (const char* name : {"UseSymbols", "ProjectSymbol", "ProjectFileName", "DedicationId", "DedicationName"})
        if (Key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TDeclarationBlockInfo ReadDeclarationBlockInfo(const QStringList& Lines)
{
    TDeclarationBlockInfo info;
    bool symbol = false, project = false, id = false, name = false;
    for (const QString& line : Lines) {
        if (line.startsWith(QLatin1Char('['))) {
            const QString section = UpperCasePL(line);
            // The data text starts here, and its keys may share names with header keys, so reading
            // stops. Other sections, such as "[BEGINDATA]" and "[Files]", are passed over.
            if (section == QLatin1String("[PARAM]") || section == QLatin1String("[FORMULDATA]")
                || section == QLatin1String(EndDataLine))
                break;
            continue;
        }
        const QString key = ExtractNamePart(line);
        const auto take = [&](const char* Name, bool& Seen, QString& Value) {
            // The first line of a key wins even when its value is empty, which is why a flag is
            // kept instead of testing Value.
            if (!Seen && key.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0) {
                Seen = true;
                Value = ExtractValuePart(line);
            }
        };
        take("ProjectSymbol", symbol, info.ProjectSymbol);
        take("ProjectFileName", project, info.ProjectFileName);
        take("DedicationId", id, info.DedicationId);
        take("DedicationName", name, info.DedicationName);
    }
    // True for an empty "ProjectSymbol=" too; OpenData treats a file without that line as a
    // definition.
    info.HasProjectSymbol = symbol;
    return info;
}

QString ProjectNamePart(const QString& ProjectFileName)
{
    // Either separator may come last: "a\b/c" has them at 1 and 3, leaving "c". With neither, both
    // searches give -1 and the whole name stays.
    const qsizetype cut =
        std::max(ProjectFileName.lastIndexOf(QLatin1Char('/')), ProjectFileName.lastIndexOf(QLatin1Char('\\')));
    return ProjectFileName.mid(cut + 1);
}

QString FindDeclarationProjectFile(const QString& ProjectFileName, const QStringList& Folders)
{
    const QString name = ProjectNamePart(ProjectFileName);
    // These would name a folder, not a file in it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    for (const QString& folder : Folders) {
        if (folder.isEmpty())
            continue;
        // Names were written on a system that ignores letter case.
        const QString spelled = GetLongFileName(NormalizeDirName(folder) + name);
        if (spelled.isEmpty())
            continue;
        const QString path = NormalizeDirName(folder) + spelled;
        // A folder of that name does not count, and the search moves on to the next of Folders.
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QString DeclarationBlockDocumentId(const QStringList& Lines)
{
    bool inParams = false;
    for (const QString& line : Lines) {
        if (line.startsWith(QLatin1Char('['))) {
            const QString section = UpperCasePL(line);
            // Without this stop, a block with no ID would take the ID of the next block, and
            // openBlock would check the wrong one for a clash.
            if (section == QLatin1String(EndDataLine))
                break;
            // Any other section switches this off, so a form field called "ID" is not taken for
            // the document's.
            inParams = section == QLatin1String("[PARAM]");
            continue;
        }
        if (inParams && ExtractNamePart(line).compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            return ExtractValuePart(line);
    }
    return QString();
}
