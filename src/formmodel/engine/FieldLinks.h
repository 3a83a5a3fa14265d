#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class TFormulField;

// The field links of one engine: lines FieldKey "=" LinkNames in the order added. LinkNames is
// a comma text of link names (Prefix "@" Name); two fields of related documents are linked
// when their LinkNames texts are equal as a whole, letter case ignored. Look-ups by either part
// find the line added last among equal keys.
//
// Every return of a set keeps its list as long as the set is open, and the lists of one form
// are alike: a line holds the thread's one copy of its link names texts (LinkIdOf), and the
// look-ups are small sorted tables, so that a list costs little more than its lines.
class TFieldLinkList {
public:
    int AddLink(const QString& FieldKey, const QString& LinkNames);
    void Clear();
    int Count() const { return int(m_lines.size()); }
    bool IsEmpty() const { return m_lines.empty(); }

    const QString& LinkNamesAt(int Index) const { return m_lines[size_t(Index)].LinkNames; }
    const QString& FieldKeyAt(int Index) const { return m_lines[size_t(Index)].FieldKey; }
    // Empty when the field has no link.
    QString LinkNamesOf(const QString& FieldKey) const;
    // The field of this list linked under exactly LinkNames; empty when none.
    QString FieldKeyOfLink(const QString& LinkNames) const;

    // The engine pulls and pushes links at every field it calculates: these look the lines up
    // without making key texts. The line of Field (as LinkNamesOf its key), or -1.
    int IndexOfField(const TFormulField* Field) const;
    // True where a field of position number No (0: none) surely has no line, as IndexOfField
    // tells by the position's bit alone; false where only IndexOfField can tell. Most fields
    // the engine calculates are answered so before a pull is begun.
    bool PositionUnlinked(quint16 No) const
    {
        return m_lines.empty()
            || (m_onlyPositionKeys && No != 0
                && (size_t(No / 64) >= m_positionBits.size() || !(m_positionBits[No / 64] >> (No % 64) & 1)));
    }
    const QString& UpperLinkNamesAt(int Index) const { return m_lines[size_t(Index)].UpperLinkNames; }
    // Every upper-cased link names text gets a number (LinkIdOf): lists find each other's lines
    // by it without hashing the text again. The numbers are the engines' thread's (see
    // LinkIdOf).
    static int LinkIdOf(const QString& UpperLinkNames);
    int LinkIdAt(int Index) const { return m_lines[size_t(Index)].LinkId; }
    // The line linked under the link names of this number, or -1.
    int IndexOfLinkId(int LinkId) const;
    // The plain position number of a line's field key (-1 when the key is none: a sub-field,
    // a symbol of letters or a leading zero).
    int PositionAt(int Index) const { return m_lines[size_t(Index)].Position; }
    // The upper-cased link names of the list, each once.
    QList<QString> UpperLinkNames() const;
    // Moves whenever a line is added to or cleared from any list of this thread's engines.
    static quint64 Generation() { return s_generation; }

private:
    // Link lists are the engines' and only engines move it: one per thread, as the other
    // counters of the engines (the rule of what the engine keeps, FormulCalc.h).
    static inline thread_local constinit quint64 s_generation = 0;
    struct Line {
        QString FieldKey;
        QString LinkNames;
        QString UpperLinkNames;
        int LinkId = -1;
        int Position = -1;
    };
    // The number of an upper-cased link names text, or -1 when no list of this thread has
    // had it.
    static int FindLinkId(const QString& UpperLinkNames);
    std::vector<Line> m_lines;
    // (upper-cased field key, line added last) for the field keys that are not a plain
    // position number, sorted by key.
    std::vector<std::pair<QString, int>> m_byOtherKey;
    // (position, line added last) for field keys that are a plain position number ("7", not
    // "07"), sorted by position.
    std::vector<std::pair<quint16, int>> m_byPosition;
    // The same by position for the positions below DirectPositions (those of the forms), -1
    // where none: IndexOfField reads it without a search.
    static constexpr int DirectPositions = 1024;
    std::vector<int> m_lineOfPosition;
    int LineOfPosition(int No) const;
    // The line of an upper-cased field key, or -1.
    int LineOfUpperKey(const QString& UpperFieldKey) const;
    // (link id, line added last), sorted by id.
    std::vector<std::pair<int, int>> m_byLinkId;
    // While every key is a plain position number, a field is linked only when it is a position
    // whose bit is set here: most fields the engine calculates are answered by the bit alone.
    bool m_onlyPositionKeys = true;
    std::vector<quint64> m_positionBits;
};

// The names of a link line, split as a comma text; empty names are dropped.
QStringList SplitLinkNames(const QString& LinkNames);
// The names joined as a comma text (quoted where they need it).
QString JoinLinkNames(const QStringList& Names);
