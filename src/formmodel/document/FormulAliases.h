#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The alias table a form definition carries for the documents that can be attached to
// its document: lines "A_<alias>=<form symbol>" name a role in the declaration set and the
// form that fills it, lines "opis_<alias>=<caption>" caption that role. The document owns
// one, filled from the [ZESTAW] lines of its definition.
class TAliases {
public:
    QStringList Lines;

    // Appends a line; returns its index. The list of aliases, once made, stays as it was.
    int AddLine(const QString& Text);
    void AssignLines(const TAliases& Other);
    void AssignLines(const QStringList& Other);

    // The aliases of the "A_" lines in line order, made from Lines on first use.
    int Count() const;
    QString GetAlias(int Index) const;

    // The form symbol of the first "A_" line of Alias (letter case ignored); empty when none.
    QString GetSymbol(const QString& Alias) const;
    // The value of the line "opis_" + Alias (letter case ignored); empty when none.
    QString GetDescription(const QString& Alias) const;
    bool HasSymbol(const QString& Symbol) const;
    // Appends to List the alias of every "A_" line of Symbol, in line order.
    void GetAliasesOfSymbol(const QString& Symbol, QStringList* List) const;

private:
    const QStringList& aliases() const;
    mutable std::optional<QStringList> m_aliases;
};
