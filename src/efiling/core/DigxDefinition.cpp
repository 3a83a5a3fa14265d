/*
 * Reads the XML of a definition into two lookup tables of the generator and builds the dotted keys
 * by which such tables are asked. ReadDefinitionStream fills the tables through Add and keeps
 * finished results in a small process-wide store guarded by a mutex. Find tries the exact spelling
 * of a key first and the folded one second. DefinitionKey holds the naming rules for elements,
 * attributes, choices and sequences, so apart from letter case its results must agree with the
 * element names a definition uses.
 */
#include "efiling/core/DigxDefinition.h"

#include "base/QelError.h"
#include "efiling/core/QelXSDXML.h"
#include "efiling/core/XSDModel.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// Key.toCaseFolded(): the generator asks thousands of keys a declaration, nearly all of them
// plain ASCII, whose folding is their lower case.
QString FoldedKey(const QString& Key)
{
    // The buffer starts uninitialized and is filled one character at a time; the first character
    // beyond ASCII abandons it and the whole key is folded by Qt.
    QString folded(Key.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (const QChar c : Key) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return Key.toCaseFolded();
        *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
    }
    return folded;
}

bool IsAscii(const QString& Text)
{
    return std::all_of(Text.cbegin(), Text.cend(), [](QChar C) { return C.unicode() < 0x80; });
}

} // namespace

void TDefinitionTable::Clear()
{
    m_lines.clear();
    m_index.clear();
    m_written.clear();
    m_lengths.clear();
    m_wideKeys = false;
}

void TDefinitionTable::Add(const QString& Key, const QString& Text)
{
    m_lengths.insert(Key.size());
    // Folding beyond ASCII can change a key's length, so a single such key switches off the length
    // shortcut in Find until Clear.
    m_wideKeys = m_wideKeys || !IsAscii(Key);
    const QString folded = FoldedKey(Key);
    if (!m_index.contains(folded)) // the first line of a key wins
        m_index.insert(folded, static_cast<int>(m_lines.size()));
    if (!m_written.contains(Key))
        m_written.insert(Key, m_index.value(folded));
    // Appended last, since the size before it served as this line's number. Repeated keys are kept
    // here too, so Count and Lines include them.
    m_lines.emplace_back(Key, Text);
}

bool TDefinitionTable::Find(const QString& Key, QString& Text) const
{
    // an ASCII key folds to its own length: one of a length no line has is not there (most
    // elements have no condition)
    if (!m_wideKeys && !m_lengths.contains(Key.size()) && IsAscii(Key))
        return false;
    int line = -1;
    // An exact spelling spares the folding; one in other letter case is found through m_index.
    if (const auto written = m_written.constFind(Key); written != m_written.cend()) {
        line = *written;
    } else {
        const auto it = m_index.constFind(FoldedKey(Key));
        if (it == m_index.cend())
            return false;
        line = *it;
    }
    Text = m_lines[static_cast<std::size_t>(line)].second;
    return true;
}

bool TDefinitionTable::FindNotBlank(const QString& Key, QString& Text) const
{
    // Text is overwritten by a blank entry even though the result is false.
    return Find(Key, Text) && std::any_of(Text.cbegin(), Text.cend(), [](QChar C) { return !C.isSpace(); });
}

namespace {

// A child found by its name, compared exactly, or by its local name.
pugi::xml_node childNamed(const pugi::xml_node& parent, const char* name)
{
    // Takes the first match in document order. A null parent has no children and gives a null
    // node, so calls can be nested without a check.
    for (const pugi::xml_node c : parent.children()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* n = c.name();
        const char* colon = std::strrchr(n, ':');
        if (std::strcmp(n, name) == 0 || (colon && std::strcmp(colon + 1, name) == 0))
            return c;
    }
    return {};
}

EQelError streamError(const QString& what)
{
    return EQelError(QStringLiteral("Bląd w strumieniu danych: %1").arg(what));
}

void readTable(const pugi::xml_node& root, const char* name, TDefinitionTable& table)
{
    const pugi::xml_node section = childNamed(root, name);
    if (!section)
        throw streamError(QStringLiteral("Brak elementu \"%1\"").arg(QLatin1String(name)));
    // The element's name, with its prefix if it has one, becomes the key; comments and text
    // between the elements are skipped.
    for (const pugi::xml_node c : section.children())
        if (c.type() == pugi::node_element)
            table.Add(QString::fromUtf8(c.name()), XmlNodeText(c));
}

// A definition read in this run, with what it gave.
struct TReadDefinition {
    QByteArray Stream;
    // Without a value when the element was missing, which differs from an empty one: a reuse then
    // leaves the generator's field alone, as the first reading did.
    std::optional<QString> HTTPXSDFileName;
    std::optional<QString> InitialScript;
    TDefinitionTable Values;
    TDefinitionTable Conditions;
};

} // namespace

void ReadDefinitionStream(TQelXSDXML& Generator, const QByteArray& Stream)
{
    // The definitions of this run (the returns of a set share a few): the same bytes give the
    // same tables, taken as they were read. One that fails is read again each time.
    static std::mutex readMutex;
    static std::vector<std::shared_ptr<const TReadDefinition>> read;
    constexpr size_t MaxRead = 16;
    {
        // Held while the tables are copied out, so no other thread changes the store meanwhile.
        const std::lock_guard lock(readMutex);
        for (const auto& definition : read)
            if (definition->Stream == Stream) {
                Generator.Values = definition->Values;
                Generator.Conditions = definition->Conditions;
                if (definition->HTTPXSDFileName)
                    Generator.HTTPXSDFileName = *definition->HTTPXSDFileName;
                if (definition->InitialScript)
                    Generator.InitialScript = *definition->InitialScript;
                return;
            }
    }
    auto definition = std::make_shared<TReadDefinition>();
    definition->Stream = Stream;
    // Cleared before parsing, so a failed read doesn't leave the tables of an earlier definition;
    // Values may already be filled when "Warunki" turns out to be missing.
    Generator.Conditions.Clear();
    Generator.Values.Clear();
    pugi::xml_document doc;
    QString reason;
    if (!LoadXmlText(doc, Stream, reason))
        throw streamError(reason);
    const pugi::xml_node root = doc.document_element();
    if (const pugi::xml_node path = childNamed(childNamed(root, "Skrypty"), "SHTTPSciezka"))
        Generator.HTTPXSDFileName = *(definition->HTTPXSDFileName = XmlNodeText(path));
    if (const pugi::xml_node script = childNamed(root, "SkryptPoczatkowy"))
        Generator.InitialScript = *(definition->InitialScript = XmlNodeText(script));
    readTable(root, "Wartosci", Generator.Values);
    readTable(root, "Warunki", Generator.Conditions);
    definition->Values = Generator.Values;
    definition->Conditions = Generator.Conditions;
    const std::lock_guard lock(readMutex);
    // The entry stored longest ago makes room, however recently it was used.
    if (read.size() >= MaxRead)
        read.erase(read.begin());
    read.push_back(std::move(definition));
}

QString DefinitionKey(TDefinitionKeyKind Kind, const QString& Path, const QString& Prefix, const TXSDClass* Class,
                      const QString& AttributeName)
{
    // Answered before Class is looked at, so Class may be null here; Element and ChoiceAlternative
    // need it.
    if (Kind == TDefinitionKeyKind::Attribute)
        return Path + u'.' + AttributeName;
    const QString s = StripNamespacePrefixes(Path);
    const TXSDClass* first = Class && !Class->Children.empty() ? Class->Children.front().get() : nullptr;
    const QString firstName = first ? first->Name : QString();
    const QString firstKind = first ? first->Kind : QString();
    switch (Kind) {
    case TDefinitionKeyKind::Element:
        // With Path "A.B", Prefix "x:" and Name "C" the key is "A.B.x:C"; with an empty Path it is
        // "x:C".
        return Path.isEmpty() ? Prefix + Class->Name : s + u'.' + Prefix + Class->Name;
    case TDefinitionKeyKind::ChoiceAlternative:
        if (!Class->Name.isEmpty())
            return s + QStringLiteral(".choice.") + Prefix + Class->Name;
        // An unnamed sequence goes by its first child, such as "A.choice.x:C". If that has no name
        // either, the fixed ending is put on Path as it stands, prefixes included.
        if (Class->IsSequence)
            return firstName.isEmpty() ? Path + QStringLiteral(".choice.sequence")
                                       : s + QStringLiteral(".choice.") + Prefix + firstName;
        return s + QStringLiteral(".choice.") + Prefix + Class->Kind;
    case TDefinitionKeyKind::OptionalSequence:
        // An empty firstName means no child or an unnamed one. The child's kind then stands in,
        // and without a child the key ends in the prefix.
        return firstName.isEmpty() ? s + u'.' + Prefix + firstKind : s + QStringLiteral(".sequence.") + Prefix + firstName;
    case TDefinitionKeyKind::OptionalChoice:
        // Differs from an optional sequence only when the first child is named:
        // "A.MinOccchoice.x:C" against "A.sequence.x:C".
        return firstName.isEmpty() ? s + u'.' + Prefix + firstKind
                                   : s + QStringLiteral(".MinOccchoice.") + Prefix + firstName;
    // Already returned above; listed so that the switch names each kind.
    case TDefinitionKeyKind::Attribute:
        break;
    }
    return QString();
}
