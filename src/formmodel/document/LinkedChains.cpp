#include "formmodel/document/LinkedChains.h"

#include "base/Cp1250.h"
#include "formmodel/document/FormulData.h"

#include <algorithm>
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

} // namespace

void RelinkEachLinkedDatas(const std::vector<TFormulData*>& Docs)
{
    // The first document of a chain relinks it. A later one would walk the chain from where it
    // stands: to its neighbour that comes first by alias (of equal aliases the one after it,
    // entered later), to the end of that side, then down the other side, and chain the
    // documents again in that order. The chain is reordered so, and linked once at the end.
    struct TChain {
        std::vector<TFormulData*> Docs;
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
            TChain chain{chainFrom(doc)};
            for (const TFormulData* d : chain.Docs)
                chainOf[d] = chains.size();
            chains.push_back(std::move(chain));
            continue;
        }
        TChain& chain = chains[found->second];
        std::vector<TFormulData*>& s = chain.Docs;
        const auto at = std::find(s.begin(), s.end(), doc);
        const TFormulData* before = at != s.begin() ? *(at - 1) : nullptr;
        const TFormulData* after = at + 1 != s.end() ? *(at + 1) : nullptr;
        if (before && (!after || key(before) < key(after))) {
            std::reverse(s.begin(), at + 1);
        } else {
            std::reverse(s.begin(), at);
            std::rotate(s.begin(), at, s.end());
        }
        chain.Reordered = true;
    }
    for (const TChain& chain : chains)
        if (chain.Reordered)
            linkChain(chain.Docs);
}
