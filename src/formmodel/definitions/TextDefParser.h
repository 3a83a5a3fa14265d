#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TSourceElementList;

// Every coordinate of a definition lies within +- this many logical units.
constexpr int kMaxDefinitionCoordinate = 1000000;

// Parses a text definition (the INI-like form description inside a definition project)
// into definition elements and appends them to Output, grouped by kind: the data element,
// palettes, sheets, background areas and pictures, drawing, texts, fields, check boxes,
// help and script sections, check marks and corrections. Besides the elements written in
// the text it adds comb separators and check-box frames and marks, and computes field
// margins, comb masks and shown date formats. Elements on page 0 go to DefaultPage.
// Nothing happens when Lines or Output is nullptr.
// A number that is not a whole number, or a definition that would make more elements or
// keys than any form needs, throws EQelError; Output then stays as it was.
void ParseTextDefinition(const QStringList* Lines, TSourceElementList* Output, int DefaultPage);
// The same for a whole text, cut into lines as SplitTextLines cuts it.
void ParseDefinitionText(QStringView Text, TSourceElementList* Output, int DefaultPage);

// One entry of the key table: a section header or a key name with its id.
struct TRKeys {
    QString Key;
    int Id = 0;
};

// The table of the section headers and key names of the definition format, sorted.
class TKeysMan {
public:
    static const TKeysMan& Instance();
    // The id of Text (letter case ignored); 0 when it is no key.
    int GetKeyId(QStringView Text) const;
    int Count() const { return int(m_keys.size()); }
    const TRKeys& GetKey(int Index) const { return m_keys.at(size_t(Index)); }

private:
    TKeysMan();
    std::vector<TRKeys> m_keys;  // sorted by Key
};
