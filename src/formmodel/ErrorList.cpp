/*
 * Holds messages with a kind and a tag, each pair of text and kind once, and hands FormulErrProc
 * calls on to one process-wide hook. m_lastIndex ties Add and RemoveLast together: it is the place
 * of the last Add counted from 1, with 0 for none. A second RemoveLast in a row therefore does
 * nothing.
 */
#include "formmodel/ErrorList.h"

#include <utility>

// A repeat returns the index of the older entry, whose Tag stays; RemoveLast would then remove
// that older entry.
int TErrorList::Add(const QString& Text, quint8 Kind, const QString& Tag)
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->Kind == Kind && m_items[i]->Text == Text) {
            m_lastIndex = int(i) + 1;
            return int(i);
        }
    }
    m_items.push_back(std::make_unique<TErrorRec>(TErrorRec{Text, Kind, Tag}));
    m_lastIndex = int(m_items.size());
    return m_lastIndex - 1;
}

void TErrorList::Clear(const QString& Tag)
{
    // Going backwards keeps the indexes still to be visited valid after an erase.
    for (size_t i = m_items.size(); i-- > 0;)
        if (Tag.isEmpty() || m_items[i]->Tag.compare(Tag, Qt::CaseInsensitive) == 0)
            m_items.erase(m_items.begin() + std::ptrdiff_t(i));
    m_lastIndex = 0;
}

void TErrorList::RemoveLast()
{
    if (m_lastIndex > 0 && m_lastIndex <= Count())
        m_items.erase(m_items.begin() + (m_lastIndex - 1));
    m_lastIndex = 0;
}

QString TErrorList::GetText(int Index) const
{
    return m_items.at(size_t(Index))->Text;
}

quint8 TErrorList::GetKind(int Index) const
{
    return m_items.at(size_t(Index))->Kind;
}

QString TErrorList::GetTag(int Index) const
{
    return m_items.at(size_t(Index))->Tag;
}

bool TErrorList::HasKind(quint8 Kind) const
{
    for (const auto& e : m_items)
        if (e->Kind == Kind)
            return true;
    return false;
}

namespace {
TErrorJumpHook& jumpHook()
{
    static TErrorJumpHook hook;
    return hook;
}
} // namespace

TErrorJumpHook SetErrorJumpHook(TErrorJumpHook Hook)
{
    // The former hook goes back to the caller, who can set it again later.
    return std::exchange(jumpHook(), std::move(Hook));
}

void FormulErrProc(void* Sender, const QString& Text, bool Flag, const QVariantList& Objects)
{
    if (jumpHook())
        jumpHook()(Sender, Text, Flag, Objects);
}
