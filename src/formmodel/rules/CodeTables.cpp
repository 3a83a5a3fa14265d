/*
 * Looks up codes and their descriptions in numbered tables and writes a whole table out as text.
 * The lookups ask GetTabWyboru first and turn to resource lines only for number 125. The in-memory
 * tables are built once and then stay unchanged. The resource is read and split again on each call
 * through a reader kept in one shared slot, so a reader set by SetCodeTableResourceReader works
 * from the next call on.
 */
#include "formmodel/rules/CodeTables.h"

#include "base/Cp1250.h"
#include "formmodel/rules/CodeTablesData.h"

#include <QFile>
#include <QHash>
#include <QStringList>

namespace {

constexpr int ResourceTable = 125;

QHash<int, TTabWyboru> BuildTables()
{
    QHash<int, TTabWyboru> tables;
    for (const TCodeTableData& data : CodeTableData()) {
        // The entry is created when its number first appears; a further data block with the same
        // number would add its rows to the same table.
        TTabWyboru& table = tables[data.Number];
        // The caption is stored as a record with an empty code, and the searches below treat it
        // like any other row.
        if (data.Caption)
            table.append({QString(), QString::fromUtf8(data.Caption), 2});
        for (const TCodeTableRow& row : data.Rows)
            table.append({QString::fromUtf8(row.Code), QString::fromUtf8(row.Description), 0});
    }
    return tables;
}

std::optional<QByteArray> ReadQtResource(const QString& Name)
{
    QFile file(QStringLiteral(":/") + Name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

TResourceReader& ResourceReader()
{
    // Being local to the function, the slot is initialised on first use, whichever caller comes
    // first.
    static TResourceReader reader = ReadQtResource;
    return reader;
}

// Lines as a string list reads them: CR LF, LF or CR end a line; a final line break
// makes no empty last line.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(line);
            line.clear();
            // The LF of a CR LF pair is skipped so that it does not end a second, empty line.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

// The lines of table 125: the first resource, then the second when it exists; none when
// the first is missing.
QStringList ResourceTableLines()
{
    const TResourceReader& read = ResourceReader();
    // An empty reader may have been set; calling it would throw std::bad_function_call.
    if (!read)
        return {};
    const std::optional<QByteArray> first = read(QStringLiteral("TABWYB125_A"));
    if (!first)
        return {};
    QStringList lines = SplitLines(Cp1250ToWide(*first));
    if (lines.isEmpty())
        return {};
    // Split on its own, so the last line of the first resource does not run into the first line of
    // this one when no line break ends it.
    if (const std::optional<QByteArray> second = read(QStringLiteral("TABWYB125_B")))
        lines += SplitLines(Cp1250ToWide(*second));
    return lines;
}

// A resource line is description "=" code; a line without "=" is both.
QString LineCode(const QString& line)
{
    // Only the first "=" divides: "A=B=C" has the description "A" and the code "B=C".
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.mid(eq + 1);
}
QString LineDescription(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

QString StoredCodeForLookup(const QString& code)
{
    qsizetype start = 0;
    while (start < code.size() && code.at(start) == u' ')
        ++start;
    // Such a code turns empty, so CzyJestKod finds it when asked for an empty Code.
    if (start < code.size() && code.at(start) == u'-')
        return QString();
    return code.mid(start);
}

} // namespace

const TTabWyboru* GetTabWyboru(int N)
{
    // The hash is const, so no later insertion can move the tables that returned pointers refer
    // to.
    static const QHash<int, TTabWyboru> tables = BuildTables();
    const auto it = tables.constFind(N);
    return it == tables.constEnd() ? nullptr : &it.value();
}

std::optional<QString> DajTabWyboruText(int N)
{
    QString text;
    if (const TTabWyboru* table = GetTabWyboru(N)) {
        for (const TTabWyboruRec& rec : *table) {
            text += rec.Description + u'=';
            // The marker stands between "=" and the code; a caption, whose code is empty,
            // therefore ends in "=", character 2 and the line break.
            if (rec.Kind == 1 || rec.Kind == 2)
                text += QChar(rec.Kind);
            text += rec.Code + QStringLiteral("\r\n");
        }
        return text;
    }
    if (N != ResourceTable)
        return std::nullopt;
    const QStringList lines = ResourceTableLines();
    if (lines.isEmpty())
        return std::nullopt;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

bool CzyJestKod(int N, const QString& Code)
{
    if (const TTabWyboru* table = GetTabWyboru(N)) {
        for (const TTabWyboruRec& rec : *table) {
            // Only the stored side is stripped: a stored "  7" is found as "7", while a Code that
            // itself begins with a blank matches nothing.
            if (StoredCodeForLookup(rec.Code) == Code)
                return true;
        }
        return false;
    }
    if (N != ResourceTable)
        return false;
    for (const QString& line : ResourceTableLines()) {
        if (StoredCodeForLookup(LineCode(line)) == Code)
            return true;
    }
    return false;
}

QString DajOpisKodu(int N, const QString& Code)
{
    if (const TTabWyboru* table = GetTabWyboru(N)) {
        for (const TTabWyboruRec& rec : *table) {
            // Compared as stored, unlike in CzyJestKod: for a stored "  7" the blanks must be in
            // Code too. An empty Code gives the caption in a table that has one.
            if (rec.Code == Code)
                return rec.Description;
        }
        return QString();
    }
    if (N != ResourceTable)
        return QString();
    for (const QString& line : ResourceTableLines()) {
        if (LineCode(line) == Code)
            return LineDescription(line);
    }
    return QString();
}

TResourceReader SetCodeTableResourceReader(TResourceReader Reader)
{
    // The moved-from slot is left unspecified, so the new reader has to be assigned before the
    // slot is used again. Passing the returned reader back restores the earlier state.
    TResourceReader previous = std::move(ResourceReader());
    ResourceReader() = std::move(Reader);
    return previous;
}
