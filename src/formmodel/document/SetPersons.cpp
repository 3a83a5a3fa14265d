/*
 * Sorts a set's documents into groups and persons once, in the constructor, so that the queries
 * just look up stored results by index. A first pass gives each document its group and finds the
 * returns with their sides; a second copies a return's side to the documents tied to it. The
 * documents are held by pointer, and a later change of their ties or aliases does not reach the
 * stored results. GroupReturnsOf needs no object, but does not know the attachments' forms.
 */
#include "formmodel/document/SetPersons.h"

#include "formmodel/document/FormulData.h"

TSetPersons::TSetPersons(const std::vector<TFormulData*>& Documents, const std::function<bool(const TFormulData*)>& Attachment)
    : m_documents(Documents), m_isReturn(Documents.size()), m_spouse(Documents.size()), m_group(Documents.size())
{
    const size_t count = m_documents.size();
    m_index.reserve(count);
    std::unordered_map<const void*, size_t> groups;
    for (size_t d = 0; d < count; ++d) {
        TFormulData* doc = m_documents[d];
        m_index.emplace(doc, d);
        // The first document with a key founds the group and later ones get its index: keys A, B,
        // A give groups 0, 1, 0.
        m_group[d] = groups.try_emplace(doc->RelatedKey(), d).first->second;
        m_isReturn[d] = TiedToNone(doc) && !(Attachment && Attachment(doc));
        if (m_isReturn[d]) {
            m_spouse[d] = SpouseAlias(doc->GetAlias());
            m_returns[m_group[d]].push_back(d);
            m_sides[m_group[d]] |= m_spouse[d] ? 2 : 1;
        }
    }
    // an attachment is the person's of the return it is tied to
    for (size_t d = 0; d < count; ++d) {
        const TFormulData* doc = m_documents[d];
        // Needs m_isReturn complete, hence the second pass. The first main document that is itself
        // a return decides; with none, the side stays the taxpayer's.
        for (int m = 0; m < doc->MainDataCount() && !m_isReturn[d]; ++m)
            if (const size_t main = IndexOf(doc->GetMainData(m)); main < count && m_isReturn[main]) {
                m_spouse[d] = m_spouse[main];
                break;
            }
    }
}

size_t TSetPersons::IndexOf(const TFormulData* Document) const
{
    const auto at = m_index.find(Document);
    return at == m_index.end() ? Count() : at->second;
}

const std::vector<size_t>& TSetPersons::GroupReturns(size_t D) const
{
    static const std::vector<size_t> none;
    const auto at = m_returns.find(m_group[D]);
    return at == m_returns.end() ? none : at->second;
}

bool TSetPersons::HasSide(size_t D, bool Spouse) const
{
    const auto at = m_sides.find(m_group[D]);
    return at != m_sides.end() && (at->second & (Spouse ? 2 : 1)) != 0;
}

bool TSetPersons::SpouseAlias(const QString& Alias)
{
    return Alias.endsWith(QLatin1String("_M"), Qt::CaseInsensitive);
}

bool TSetPersons::TiedToNone(const TFormulData* Document)
{
    return Document->MainDataCount() == 0 && Document->MainDataIDCount() == 0;
}

std::vector<TFormulData*> TSetPersons::GroupReturnsOf(TFormulData* Document, const std::vector<TFormulData*>& Documents)
{
    std::vector<TFormulData*> returns;
    if (TiedToNone(Document))
        returns.push_back(Document);
    const void* group = Document->RelatedKey();
    for (TFormulData* d : Documents)
        if (d && d != Document && TiedToNone(d) && d->RelatedKey() == group)
            returns.push_back(d);
    return returns;
}
