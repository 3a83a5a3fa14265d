/*
 * Answers questions about alias, form symbol and caption from a plain list of name=value lines.
 * aliasOf decides which lines name an alias. Count and GetAlias work from a list made from the
 * lines on first use, while the other lookups scan the lines themselves and so see an appended
 * line at once. Replacing the lines through AssignLines drops the made list, so that the next
 * Count or GetAlias builds it again.
 */
#include "formmodel/document/FormulAliases.h"

#include "base/Cp1250.h"
#include "base/QelClasses.h"
#include "base/QelUtils.h"

namespace {

// The alias of an "A_" line, or nothing for any other line.
std::optional<QString> aliasOf(const QString& Line)
{
    const QString name = ExtractNamePart(Line);
    // The prefix is compared without regard to letter case, so "a_X=Y" gives the alias "X". A name
    // of just "A_" passes too and gives an empty alias.
    if (name.size() < 2 || !SameTextPL(name.left(2), QStringLiteral("A_")))
        return std::nullopt;
    return name.mid(2);
}

} // namespace

int TAliases::AddLine(const QString& Text)
{
    Lines.append(Text);
    return int(Lines.size()) - 1;
}

void TAliases::AssignLines(const TAliases& Other)
{
    AssignLines(Other.Lines);
}

void TAliases::AssignLines(const QStringList& Other)
{
    Lines = Other;
    // a table filled anew answers for its new lines
    m_aliases.reset();
}

const QStringList& TAliases::aliases() const
{
    if (!m_aliases) {
        m_aliases.emplace();
        for (const QString& line : Lines)
            if (const auto alias = aliasOf(line))
                m_aliases->append(*alias);
    }
    return *m_aliases;
}

int TAliases::Count() const
{
    return int(aliases().size());
}

QString TAliases::GetAlias(int Index) const
{
    return aliases().at(qsizetype(CheckListIndex(Index, Count())));
}

QString TAliases::GetSymbol(const QString& Alias) const
{
    for (const QString& line : Lines) {
        const auto alias = aliasOf(line);
        if (alias && SameTextPL(*alias, Alias))
            return ExtractValuePart(line);
    }
    return QString();
}

QString TAliases::GetDescription(const QString& Alias) const
{
    const QString name = QStringLiteral("opis_") + Alias;
    // a name of another length is passed over without being cut out of its line
    for (const QString& line : Lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const qsizetype size = eq < 0 ? line.size() : eq;
        // fromRawData wraps the first size characters of the line without copying them; that holds
        // because the line outlives the comparison. A line without "=" counts as a name over its
        // whole length.
        if (size == name.size() && SameTextPL(QString::fromRawData(line.constData(), size), name))
            return ExtractValuePart(line);
    }
    return QString();
}

bool TAliases::HasSymbol(const QString& Symbol) const
{
    for (const QString& line : Lines)
        if (aliasOf(line) && SameTextPL(ExtractValuePart(line), Symbol))
            return true;
    return false;
}

void TAliases::GetAliasesOfSymbol(const QString& Symbol, QStringList* List) const
{
    if (!List)
        return;
    for (const QString& line : Lines) {
        const auto alias = aliasOf(line);
        if (alias && SameTextPL(ExtractValuePart(line), Symbol))
            List->append(*alias);
    }
}
