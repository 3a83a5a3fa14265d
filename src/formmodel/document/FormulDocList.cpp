/*
 * Keeps three vectors of unowned document pointers: one in plain insertion order, one sorted by
 * upper-cased alias, and one that a hash set keeps free of repeats. Alias lookups are binary
 * searches, while searches by pointer scan from the front.
 */
#include "formmodel/document/FormulDocList.h"

#include <algorithm>

int TMainDatas::AddData(TFormulData* Doc)
{
    if (!Doc)
        return -1;
    m_docs.push_back(Doc);
    return Count() - 1;
}

int TMainDatas::IndexOfData(const TFormulData* Doc) const
{
    const auto it = std::find(m_docs.begin(), m_docs.end(), Doc);
    return it == m_docs.end() ? -1 : int(it - m_docs.begin());
}

int TAliasedDatas::Add(const QString& Alias, TFormulData* Doc)
{
    const QString key = UpperCasePL(Alias);
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                     [](const Entry& e, const QString& k) { return e.key < k; });
    // Inserting at the lower bound keeps the order that the searches need: adding "b" to keys A,
    // B, B returns 1, and later indexes shift up.
    const auto at = m_entries.insert(it, Entry{Alias, key, Doc});
    return int(at - m_entries.begin());
}

int TAliasedDatas::IndexOf(const QString& Alias) const
{
    const QString key = UpperCasePL(Alias);
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                     [](const Entry& e, const QString& k) { return e.key < k; });
    // The lower bound may be a greater key, so equality must be checked.
    return it != m_entries.end() && it->key == key ? int(it - m_entries.begin()) : -1;
}

int TAliasedDatas::IndexOfData(const TFormulData* Doc) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [Doc](const Entry& e) { return e.doc == Doc; });
    return it == m_entries.end() ? -1 : int(it - m_entries.begin());
}

int TTempFormulList::Add(TFormulData* Doc)
{
    // The set and the vector must change together, or a document could be refused though absent.
    if (!m_in.insert(Doc).second)
        return -1;
    m_docs.push_back(Doc);
    return Count() - 1;
}

void TTempFormulList::Clear()
{
    m_docs.clear();
    m_in.clear();
}
