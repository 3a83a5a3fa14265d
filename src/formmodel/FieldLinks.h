#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The field links of one engine: lines FieldKey "=" LinkNames in the order added. LinkNames is
// a comma text of link names (Prefix "@" Name); two fields of related documents are linked
// when their LinkNames texts are equal as a whole, letter case ignored. Look-ups by either part
// find the line added last among equal keys.
class TFieldLinkList {
public:
    int AddLink(const QString& FieldKey, const QString& LinkNames);
    void Clear();
    int Count() const { return int(m_lines.size()); }
    bool IsEmpty() const { return m_lines.isEmpty(); }

    QString LinkNamesAt(int Index) const;
    QString FieldKeyAt(int Index) const;
    // Empty when the field has no link.
    QString LinkNamesOf(const QString& FieldKey) const;
    // The field of this list linked under exactly LinkNames; empty when none.
    QString FieldKeyOfLink(const QString& LinkNames) const;
    // The upper-cased link names of the list, each once.
    QList<QString> UpperLinkNames() const { return m_byLinkNames.keys(); }
    // Moves whenever a line is added to or cleared from any list.
    static quint64 Generation();

private:
    struct Line {
        QString FieldKey;
        QString LinkNames;
    };
    QList<Line> m_lines;
    QHash<QString, int> m_byLinkNames;  // upper-cased; the line added last
    QHash<QString, int> m_byFieldKey;
};

// The names of a link line, split as a comma text; empty names are dropped.
QStringList SplitLinkNames(const QString& LinkNames);
// The names joined as a comma text (quoted where they need it).
QString JoinLinkNames(const QStringList& Names);
