/*
 * Collects messages without duplicates and remembers the one last added or found, so that
 * RemoveLast can take it back. The position is kept as index + 1, with 0 for none, and Clear and
 * RemoveLast both reset it.
 */
#include "formmodel/fields/ErrorList.h"

#include <utility>

int TErrorList::Add(const QString& Text, TMessageKind Kind, const QString& Tag)
{
    if (!m_items)
        m_items = std::make_unique<TItems>();
    auto& items = m_items->List;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]->Kind == Kind && items[i]->Text == Text) {
            // A found message becomes the last one too: after A, B, A this is 1, and RemoveLast
            // then erases A, not B.
            m_items->LastIndex = int(i) + 1;
            return int(i);
        }
    }
    items.push_back(std::make_unique<TErrorRec>(TErrorRec{Text, Kind, Tag}));
    m_items->LastIndex = int(items.size());
    return m_items->LastIndex - 1;
}

void TErrorList::Clear(const QString& Tag)
{
    if (!m_items)
        return;
    m_items->LastIndex = 0;
    auto& items = m_items->List;
    // Going from the end keeps the indexes still to visit valid after an erase.
    for (size_t i = items.size(); i-- > 0;)
        if (Tag.isEmpty() || items[i]->Tag.compare(Tag, Qt::CaseInsensitive) == 0)
            items.erase(items.begin() + std::ptrdiff_t(i));
}

void TErrorList::RemoveLast()
{
    if (!m_items)
        return;
    const int last = m_items->LastIndex;
    if (last > 0 && last <= Count())
        m_items->List.erase(m_items->List.begin() + (last - 1));
    // A second RemoveLast without an Add between them removes nothing.
    m_items->LastIndex = 0;
}

QString TErrorList::GetText(int Index) const
{
    return items().at(size_t(Index))->Text;
}

TMessageKind TErrorList::GetKind(int Index) const
{
    return items().at(size_t(Index))->Kind;
}

QString TErrorList::GetTag(int Index) const
{
    return items().at(size_t(Index))->Tag;
}

bool TErrorList::HasKind(TMessageKind Kind) const
{
    for (const auto& e : items())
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

// Moves the new hook in and hands the old one out, so a caller can put it back later.
TErrorJumpHook SetErrorJumpHook(TErrorJumpHook Hook)
{
    return std::exchange(jumpHook(), std::move(Hook));
}

void FormulErrProc(void* Sender, const QString& Text, bool Flag, const QVariantList& Objects)
{
    if (jumpHook())
        jumpHook()(Sender, Text, Flag, Objects);
}
