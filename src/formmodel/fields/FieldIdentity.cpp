#include "formmodel/fields/FieldIdentity.h"

#include <QHashFunctions>

#include <mutex>
#include <unordered_set>

namespace {

struct THashIdentity {
    size_t operator()(const TFieldIdentity& Id) const
    {
        return qHashMulti(0, Id.Symbol, Id.SubSymbol, Id.ExtSymbol, Id.SubLabel, Id.TabOrder, Id.ChoiceNo, Id.Page,
                          Id.VarType, Id.SingleChoice, Id.MarkChar);
    }
};

struct THashEntries {
    size_t operator()(const QStringList& Entries) const { return qHash(Entries); }
};

// The records of the run: the forms' fields and the few a calculation or a data text adds, so
// the pool stays small. A set's nodes never move, so a record's address holds for good.
struct TIdentityPool {
    std::mutex Lock;
    std::unordered_set<TFieldIdentity, THashIdentity> Records;
    std::unordered_set<QStringList, THashEntries> Descriptions;
};

TIdentityPool& pool()
{
    static TIdentityPool* const records = new TIdentityPool;  // read by fields freed at exit: never freed
    return *records;
}

} // namespace

const TFieldIdentity* TFieldIdentity::Intern(const TFieldIdentity& Values)
{
    TIdentityPool& p = pool();
    const std::lock_guard<std::mutex> hold(p.Lock);
    return &*p.Records.insert(Values).first;
}

const QStringList* InternDescriptions(const QStringList& Entries)
{
    if (Entries.isEmpty())
        return nullptr;
    TIdentityPool& p = pool();
    const std::lock_guard<std::mutex> hold(p.Lock);
    return &*p.Descriptions.insert(Entries).first;
}

const TFieldIdentity* TFieldIdentity::Empty()
{
    static const TFieldIdentity* const empty = Intern(TFieldIdentity());
    return empty;
}
