#include "formmodel/fields/FieldIdentity.h"
#include "formmodel/fields/FieldDescriptions.h"
#include "formmodel/fields/ShortHash.h"

#include <QHashFunctions>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

struct THashIdentity {
    // the texts each ended by their length
    size_t operator()(const TFieldIdentity& Id) const
    {
        TShortHash h;
        for (const QString* text : {&Id.Symbol, &Id.SubSymbol, &Id.ExtSymbol, &Id.SubLabel}) {
            h.Add(*text);
            h.Add(quint64(text->size()) << 32);
        }
        for (const int n : {Id.TabOrder, Id.ChoiceNo, Id.Page, Id.VarType})
            h.Add(quint64(quint32(n)));
        h.Add(quint64(Id.SingleChoice));
        h.Add(quint64(Id.MarkChar));
        return size_t(h.Value);
    }
};

struct THashEntries {
    size_t operator()(const QStringList& Entries) const { return qHash(Entries); }
};

void appendPadded(QString& Out, QChar Fill, const QString& Text, qsizetype Width)
{
    for (qsizetype i = Text.size(); i < Width; ++i)
        Out += Fill;
    Out += Text;
}

struct THashTexts {
    size_t operator()(const TFieldDescriptions& Texts) const
    {
        // the texts are long: their lengths go into the hash, equality reads them whole
        size_t seed = qHash(Texts.size());
        for (const TFieldDescription& d : Texts)
            seed = qHashMulti(seed, d.Text.size(), d.ParagraphNo, d.GroupNo, d.IsDescription);
        return seed;
    }
};

// The records of the run: the forms' fields and the few a calculation or a data text adds, so
// the pool stays small. A set's nodes never move, so a record's address holds for good.
struct TIdentityPool {
    std::mutex Lock;
    std::unordered_set<TFieldIdentity, THashIdentity> Records;
    std::unordered_set<QStringList, THashEntries> Descriptions;
    // the entries of each list of texts, and the texts of those not made yet
    std::unordered_map<TFieldDescriptions, std::unique_ptr<QStringList>, THashTexts> Texts;
    struct TUnmade {
        QStringList* Entries;
        const TFieldDescriptions* Texts;
    };
    std::unordered_map<const QStringList*, TUnmade> Unmade;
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

bool AddDescriptionEntry(QStringList& Entries, const QString& Text, const QString& ParagraphNo, const QString& GroupNo,
                         bool IsDescription)
{
    // the entry made in one piece: a form's definition adds thousands of them
    const QString number = QString::number(Entries.size());
    QString entry;
    entry.reserve(std::max<qsizetype>(GroupNo.size(), 3) + std::max<qsizetype>(ParagraphNo.size(), 3)
                  + std::max<qsizetype>(number.size(), 3) + Text.size());
    appendPadded(entry, IsDescription ? QLatin1Char(' ') : QLatin1Char('0'), GroupNo, 3);
    const qsizetype groupSize = entry.size();
    appendPadded(entry, QLatin1Char('0'), ParagraphNo, 3);
    const QStringView group = QStringView(entry).first(groupSize);
    const QStringView paragraph = QStringView(entry).sliced(groupSize);
    // the same text in the same group and paragraph is kept once (compared in place)
    for (const QString& e : std::as_const(Entries)) {
        const QStringView known(e);
        if (known.left(3) == group && known.mid(3, 3) == paragraph && known.mid(9) == Text)
            return false;
    }
    appendPadded(entry, QLatin1Char('0'), number, 3);
    entry += Text;
    Entries.append(std::move(entry));
    return true;
}

const QStringList* InternDescriptionTexts(const TFieldDescriptions& Texts)
{
    if (Texts.isEmpty())
        return nullptr;
    TIdentityPool& p = pool();
    const std::lock_guard<std::mutex> hold(p.Lock);
    auto [at, added] = p.Texts.try_emplace(Texts);
    if (added) {
        at->second = std::make_unique<QStringList>();
        p.Unmade.emplace(at->second.get(), TIdentityPool::TUnmade{at->second.get(), &at->first});
    }
    return at->second.get();
}

const QStringList& MadeDescriptions(const QStringList& Entries)
{
    TIdentityPool& p = pool();
    const std::lock_guard<std::mutex> hold(p.Lock);
    const auto unmade = p.Unmade.find(&Entries);
    if (unmade == p.Unmade.end())
        return Entries;
    // made once, under the lock, before anyone reads them
    for (const TFieldDescription& d : *unmade->second.Texts)
        AddDescriptionEntry(*unmade->second.Entries, d.Text, d.ParagraphNo, d.GroupNo, d.IsDescription);
    p.Unmade.erase(unmade);
    return Entries;
}

const TFieldIdentity* TFieldIdentity::Empty()
{
    static const TFieldIdentity* const empty = Intern(TFieldIdentity());
    return empty;
}
