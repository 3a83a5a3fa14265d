#include "formmodel/document/LinkedChains.h"

#include "base/Cp1250.h"
#include "formmodel/document/FormulData.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

// The chain RelinkLinkedDatas has just made from Head, from Head to its other end.
std::vector<TFormulData*> chainFrom(TFormulData* Head)
{
    std::vector<TFormulData*> chain{Head};
    TFormulData* before = nullptr;
    for (TFormulData* d = Head; d;) {
        TFormulData* next = nullptr;
        for (int i = 0; i < d->LinkedDataCount() && !next; ++i)
            if (d->GetLinkedData(i) != before)
                next = d->GetLinkedData(i);
        before = d;
        d = next;
        if (d)
            chain.push_back(d);
    }
    return chain;
}

// Links Chain as RelinkLinkedDatas does: each document with the next.
void linkChain(const std::vector<TFormulData*>& Chain)
{
    for (TFormulData* d : Chain)
        while (d->LinkedDataCount() > 0)
            d->RemoveLinkedData(d->GetLinkedData(d->LinkedDataCount() - 1));
    for (size_t i = 0; i + 1 < Chain.size(); ++i)
        Chain[i]->AddLinkedData(Chain[i + 1]);
}

// A chain's order, which a relink turns about one of its documents: held as a tree of the
// documents in their order (a treap by place, with a flag for a reversed part), so that a
// relink costs the logarithm of the chain's length, not its length.
class TChainOrder {
public:
    explicit TChainOrder(const std::vector<TFormulData*>& Chain)
    {
        m_nodes.reserve(Chain.size());
        for (TFormulData* d : Chain) {
            // a priority that looks random, and is the same from run to run
            quint32 h = quint32(m_nodes.size() + 1) * 0x9E3779B9u;
            h = (h ^ (h >> 16)) * 0x85EBCA6Bu;
            h = (h ^ (h >> 13)) * 0xC2B2AE35u;
            m_nodeOf.emplace(d, int(m_nodes.size()));
            m_nodes.push_back(TNode{d, h ^ (h >> 16)});
            m_root = merge(m_root, int(m_nodes.size()) - 1);
            node(m_root).Parent = -1;
        }
    }
    int Size() const { return size(m_root); }
    int PlaceOf(const TFormulData* D)
    {
        const int n = m_nodeOf.at(D);
        // the flags above the node are passed down first
        std::vector<int> above;
        for (int a = m_nodes[size_t(n)].Parent; a >= 0; a = m_nodes[size_t(a)].Parent)
            above.push_back(a);
        for (auto it = above.rbegin(); it != above.rend(); ++it)
            push(*it);
        push(n);
        int place = size(node(n).Left);
        for (int c = n, a = node(n).Parent; a >= 0; c = a, a = node(a).Parent)
            if (node(a).Right == c)
                place += size(node(a).Left) + 1;
        return place;
    }
    TFormulData* At(int Place)
    {
        int t = m_root;
        while (true) {
            push(t);
            const int left = size(node(t).Left);
            if (Place < left) {
                t = node(t).Left;
            } else if (Place == left) {
                return node(t).Doc;
            } else {
                Place -= left + 1;
                t = node(t).Right;
            }
        }
    }
    // The first Count documents reversed: in front of the rest, or behind them.
    void ReverseFront(int Count, bool ToBack)
    {
        auto [front, back] = split(m_root, Count);
        if (front >= 0)
            node(front).Reversed = !node(front).Reversed;
        m_root = ToBack ? merge(back, front) : merge(front, back);
        if (m_root >= 0)
            node(m_root).Parent = -1;
    }
    std::vector<TFormulData*> Documents()
    {
        std::vector<TFormulData*> out;
        out.reserve(m_nodes.size());
        std::vector<int> stack;
        for (int t = m_root; t >= 0 || !stack.empty();) {
            while (t >= 0) {
                push(t);
                stack.push_back(t);
                t = node(t).Left;
            }
            t = stack.back();
            stack.pop_back();
            out.push_back(node(t).Doc);
            t = node(t).Right;
        }
        return out;
    }

private:
    struct TNode {
        TFormulData* Doc;
        quint32 Priority;
        int Left = -1, Right = -1, Parent = -1;
        int Size = 1;
        bool Reversed = false;
    };
    std::vector<TNode> m_nodes;
    std::unordered_map<const TFormulData*, int> m_nodeOf;
    int m_root = -1;

    TNode& node(int N) { return m_nodes[size_t(N)]; }
    int size(int N) const { return N < 0 ? 0 : m_nodes[size_t(N)].Size; }
    void push(int N)
    {
        TNode& t = node(N);
        if (!t.Reversed)
            return;
        std::swap(t.Left, t.Right);
        for (const int c : {t.Left, t.Right})
            if (c >= 0)
                node(c).Reversed = !node(c).Reversed;
        t.Reversed = false;
    }
    void update(int N)
    {
        TNode& t = node(N);
        t.Size = 1 + size(t.Left) + size(t.Right);
        for (const int c : {t.Left, t.Right})
            if (c >= 0)
                node(c).Parent = N;
    }
    // the first Count documents of T, and the rest (the recursion goes as deep as the tree, a
    // few dozen levels for any chain)
    std::pair<int, int> split(int T, int Count)
    {
        if (T < 0)
            return {-1, -1};
        push(T);
        if (size(node(T).Left) >= Count) {
            auto [front, back] = split(node(T).Left, Count);
            node(T).Left = back;
            update(T);
            if (front >= 0)
                node(front).Parent = -1;
            return {front, T};
        }
        auto [front, back] = split(node(T).Right, Count - size(node(T).Left) - 1);
        node(T).Right = front;
        update(T);
        if (back >= 0)
            node(back).Parent = -1;
        return {T, back};
    }
    int merge(int A, int B)
    {
        if (A < 0)
            return B;
        if (B < 0)
            return A;
        if (node(A).Priority > node(B).Priority) {
            push(A);
            node(A).Right = merge(node(A).Right, B);
            update(A);
            return A;
        }
        push(B);
        node(B).Left = merge(A, node(B).Left);
        update(B);
        return B;
    }
};

} // namespace

void RelinkEachLinkedDatas(const std::vector<TFormulData*>& Docs)
{
    // The first document of a chain relinks it. A later one would walk the chain from where it
    // stands: to its neighbour that comes first by alias (of equal aliases the one after it,
    // entered later), to the end of that side, then down the other side, and chain the
    // documents again in that order. The chain is reordered so, and linked once at the end.
    struct TChain {
        std::unique_ptr<TChainOrder> Order;
        bool Reordered = false;
    };
    std::vector<TChain> chains;
    std::unordered_map<const TFormulData*, size_t> chainOf;
    std::unordered_map<const TFormulData*, QString> keys;
    const auto key = [&keys](const TFormulData* D) -> const QString& {
        auto it = keys.find(D);
        if (it == keys.end())
            it = keys.emplace(D, UpperCasePL(D->GetAlias())).first;
        return it->second;
    };
    for (TFormulData* doc : Docs) {
        const auto found = chainOf.find(doc);
        if (found == chainOf.end()) {
            doc->RelinkLinkedDatas();
            const std::vector<TFormulData*> linked = chainFrom(doc);
            for (const TFormulData* d : linked)
                chainOf[d] = chains.size();
            chains.push_back(TChain{std::make_unique<TChainOrder>(linked)});
            continue;
        }
        TChain& chain = chains[found->second];
        TChainOrder& order = *chain.Order;
        const int at = order.PlaceOf(doc);
        const TFormulData* before = at > 0 ? order.At(at - 1) : nullptr;
        const TFormulData* after = at + 1 < order.Size() ? order.At(at + 1) : nullptr;
        // from the document back to the first, then on from the one after it; or on to the
        // last, then from the one before it back to the first
        if (before && (!after || key(before) < key(after)))
            order.ReverseFront(at + 1, false);
        else
            order.ReverseFront(at, true);
        chain.Reordered = true;
    }
    for (const TChain& chain : chains)
        if (chain.Reordered)
            linkChain(chain.Order->Documents());
}
