#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <utility>
#include <vector>

class TQelXSDXML;
class TXSDClass;

// An e-declaration definition (.DIGX): per schema path the value definition or condition
// the generator hands its owner. Keys are looked up without regard to letter case and the
// first line of a key wins.
class TDefinitionTable {
public:
    void Clear();
    void Add(const QString& Key, const QString& Text);
    // The text of Key; false when the key is not in the table (an empty text counts).
    bool Find(const QString& Key, QString& Text) const;
    // The text of Key when it is not blank; a blank condition is no condition.
    bool FindNotBlank(const QString& Key, QString& Text) const;
    int Count() const { return static_cast<int>(m_lines.size()); }
    // The lines in file order as key and text.
    const std::vector<std::pair<QString, QString>>& Lines() const { return m_lines; }

private:
    std::vector<std::pair<QString, QString>> m_lines;
    QHash<QString, int> m_index; // folded key -> first line
    QHash<QString, int> m_written; // key as a line writes it -> the first line of its folded key
    QSet<qsizetype> m_lengths;   // of the keys
    bool m_wideKeys = false;     // a key beyond ASCII
};

// Reads a definition into the generator's Values, Conditions, HTTPXSDFileName and
// InitialScript; a definition of the same bytes read before in the run gives what it gave
// then, unread. Throws EQelError "Bląd w strumieniu danych: ..." on a file that is not
// well-formed XML, is too large or lacks "Wartosci" or "Warunki".
void ReadDefinitionStream(TQelXSDXML& Generator, const QByteArray& Stream);

// What a definition key names.
enum class TDefinitionKeyKind {
    Element,           // Class is the element; Path its enclosing named element's path
    Attribute,         // Path is the element's own key, AttributeName the attribute
    ChoiceAlternative, // Class is the alternative
    OptionalSequence,  // Class is the optional unnamed sequence
    OptionalChoice,    // Class is the optional unnamed choice
};

// The key of a value or condition. Path is the generator's current path (names of the named
// elements from the root, joined by "." and stripped of prefixes but for the last), Prefix
// the namespace prefix (with its colon) given to the names of the current level.
QString DefinitionKey(TDefinitionKeyKind Kind, const QString& Path, const QString& Prefix, const TXSDClass* Class,
                      const QString& AttributeName = QString());
