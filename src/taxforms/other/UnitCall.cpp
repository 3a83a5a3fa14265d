#include "taxforms/other/UnitCall.h"

#include "formmodel/rules/IdentifierChecks.h"
#include "taxforms/TaxUnitShared.h"

QString WholeZloty(Currency Value)
{
    return QString::number(Value.units() / Currency::Scale);
}

bool SuggestsIdentifiers(int N, int FirstMark)
{
    return N == 1 || N == 2 || (N >= FirstMark && N <= FirstMark + 3);
}

bool SuggestIdentifiers(TPITFormulCalc* E, int N, int FirstMark)
{
    if (N == 1 || N == 2) {
        const QString id = GetPozText(E, N);
        if (GetIdentifierKind(id) == 2)
            SetResultText(E, FormatTaxId(id, 0));
        return true;
    }
    if (!SuggestsIdentifiers(N, FirstMark))
        return false;
    const int first = N < FirstMark + 2 ? FirstMark : FirstMark + 2;
    SuggestIdentifierMark(E, N, first, first == FirstMark ? 1 : 2);
    return true;
}

void SetFilteredTabOrder(TPITFormulCalc* E, const std::vector<quint16>& List, const TFieldNumberSet& Dropped)
{
    if (Dropped.none()) {
        E->SetTabOrder(List);
        return;
    }
    // The units answer their tab orders at every pass, mostly with the lists and the dropped
    // positions of the last time: an order filtered once is kept (a handful of them, the
    // oldest making way).
    struct TFiltered {
        std::vector<quint16> List;
        TFieldNumberSet Dropped;
        std::vector<quint16> Out;
    };
    constexpr size_t kKept = 16;
    thread_local std::vector<TFiltered> kept;
    thread_local size_t next = 0;
    for (const TFiltered& f : kept)
        if (f.Dropped == Dropped && f.List == List) {
            E->SetTabOrder(f.Out);
            return;
        }
    // the numbers kept, in order, filled up with zeros to one more than the list
    std::vector<quint16> out(List.size() + 1, 0);
    size_t count = 0;
    for (const quint16 n : List)
        if (n >= Dropped.size() || !Dropped.test(n))
            out[count++] = n;
    E->SetTabOrder(out);
    TFiltered made{List, Dropped, std::move(out)};
    if (kept.size() < kKept) {
        kept.push_back(std::move(made));
    } else {
        kept[next] = std::move(made);
        next = (next + 1) % kKept;
    }
}
