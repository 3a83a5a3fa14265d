/*
 * Fills the sorted layer list of a document from its elements and parses the INI lines that
 * describe correction layers. The first fill from an element list leaves its result there, and
 * later fills copy it instead of walking the elements. Correction sections keep the order of their
 * lines, with a hash from upper-cased name to position; their values are searched for in the
 * stored lines at each call.
 */
#include "formmodel/definitions/FormulLayers.h"

#include "base/Cp1250.h"
#include "base/QelUtils.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/definitions/SourceElement.h"

TLayerList::TLayerList(TFormulData* Doc) : m_doc(Doc)
{
    Refresh();
}

void TLayerList::SetDocument(TFormulData* Doc)
{
    // The same document is not refilled, so after its elements change Refresh must be called.
    if (Doc == m_doc)
        return;
    m_doc = Doc;
    Refresh();
}

void TLayerList::Refresh()
{
    if (m_doc)
        RefreshFrom(m_doc->Elements());
    else
        clearEntries();
}

void TLayerList::RefreshFrom(const TSourceElementList& Elements)
{
    clearEntries();
    // every document of a form has the same layers: the elements are walked once
    if (const std::shared_ptr<const TSourceElementList::TLayers>& found = Elements.Layers()) {
        // The stored pairs are already in list order and free of duplicates, so appending keeps
        // the order Find depends on.
        for (const auto& [name, kind] : *found)
            insert(Count(), name, kind);
        return;
    }
    // Elements of one layer mostly come one after another: a name just found or added is in
    // the list, and is not looked up (upper-cased) again.
    const QString* last = nullptr;
    for (int i = 0; i < Elements.Count(); ++i) {
        const TSourceElement* e = Elements.GetElement(i);
        if (e->LayerKind == 0 || e->LayerName.isEmpty() || (last && *last == e->LayerName))
            continue;
        int index = 0;
        // A name already listed keeps the number of its first element; a different LayerKind
        // further on is ignored.
        if (!Find(e->LayerName, index))
            insert(index, e->LayerName, e->LayerKind);
        last = &e->LayerName;
    }
    auto layers = std::make_shared<TSourceElementList::TLayers>();
    for (int i = 0; i < Count(); ++i)
        layers->emplace_back(Strings(i), GetLayerNumber(i));
    Elements.Layers() = std::move(layers);
}

int TLayerList::FindLayer(const QString& Name) const
{
    int index = 0;
    return Find(Name, index) ? at(index).value : 0;
}

void TLayersCorrects::SetStrings(const QStringList& Lines)
{
    m_sections.clear();
    m_index.clear();
    Section* current = nullptr;
    for (const QString& raw : Lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2);
            // a name met again adds to the section that stands first
            const QString key = UpperCasePL(name);
            auto at = m_index.constFind(key);
            if (at == m_index.cend()) {
                // Count() is taken before the push_back, so it is the position the new section
                // will get.
                at = m_index.insert(key, Count());
                m_sections.push_back(Section{name, {}});
            }
            // Set again after each push_back, which may move the sections and leave an older
            // pointer dangling.
            current = &m_sections[size_t(*at)];
        } else if (current) {
            // Lines ahead of the first section header belong to no section and are dropped.
            current->lines.append(line);
        }
    }
}

const TLayersCorrects::Section& TLayersCorrects::section(int Index) const
{
    return m_sections.at(CheckListIndex(Index, Count()));
}

QString TLayersCorrects::readString(const Section& Sec, const QString& Key, const QString& Default)
{
    for (const QString& line : Sec.lines)
        if (line.contains(QLatin1Char('=')) && SameTextPL(ExtractNamePart(line), Key))
            return ExtractValuePart(line);
    return Default;
}

QString TLayersCorrects::GetName(int Index) const
{
    return section(Index).name;
}

int TLayersCorrects::IndexOf(const QString& Name) const
{
    return m_index.value(UpperCasePL(Name), -1);
}

QString TLayersCorrects::GetCaption(int Index) const
{
    const Section& s = section(Index);
    // A "caption" line wins, then a "nazwa" line; with neither the caption is empty, not the
    // section name.
    return readString(s, QStringLiteral("caption"), readString(s, QStringLiteral("nazwa"), QString()));
}

const TIntegerList& TLayersCorrects::GetLayerIds(int Index)
{
    const QString ids = readString(section(Index), QStringLiteral("IdLayers"), QStringLiteral("2"));
    try {
        m_answer.SetCommaText(ids);
    } catch (const EQelError&) {
        // Clears whatever the list held, so a failed parse leaves no numbers behind.
        m_answer.Clear();
    }
    return m_answer;
}
