#include "formmodel/engine/FieldLinks.h"

#include "base/Cp1250.h"
#include "base/QelUtils.h"
#include "base/WideStrings.h"
#include "formmodel/engine/FormulCalc.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/engine/UpperKeys.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <memory>
#include <vector>

#include <cmath>

namespace {

// Sets Key's entry of a table sorted by key to Value, adding it where it is missing.
template <class K>
void putSorted(std::vector<std::pair<K, int>>& Table, const K& Key, int Value)
{
    const auto at = std::lower_bound(Table.begin(), Table.end(), Key,
                                     [](const std::pair<K, int>& e, const K& k) { return e.first < k; });
    if (at != Table.end() && at->first == Key)
        at->second = Value;
    else
        Table.insert(at, {Key, Value});
}

template <class K>
int findSorted(const std::vector<std::pair<K, int>>& Table, const K& Key)
{
    const auto at = std::lower_bound(Table.begin(), Table.end(), Key,
                                     [](const std::pair<K, int>& e, const K& k) { return e.first < k; });
    return at != Table.end() && at->first == Key ? at->second : -1;
}

// The link names texts the lists of this thread's engines have had: every text once, as
// written and upper-cased, with its number. The lists' lines hold these copies (a return's
// list makes no texts of its own), and the numbers stand in lists and kept answers (the
// manager's link uniformity) for as long as they live: the table is the engines' (one per
// thread, as the engines' counters, the rule of what the engine keeps, FormulCalc.h) and
// never emptied while the thread lives. The texts are the link names of the forms, which are
// few.
struct TLinkTexts {
    QHash<QString, int> IdOfUpper;
    QHash<QString, int> IdOfWritten;
    std::vector<QString> UpperOfId;
};

TLinkTexts& linkTexts()
{
    thread_local TLinkTexts texts;
    return texts;
}

} // namespace

int TFieldLinkList::LinkIdOf(const QString& UpperLinkNames)
{
    TLinkTexts& texts = linkTexts();
    const auto it = texts.IdOfUpper.constFind(UpperLinkNames);
    if (it != texts.IdOfUpper.constEnd())
        return it.value();
    const int id = int(texts.UpperOfId.size());
    texts.IdOfUpper.insert(UpperLinkNames, id);
    texts.UpperOfId.push_back(UpperLinkNames);
    return id;
}

int TFieldLinkList::FindLinkId(const QString& UpperLinkNames)
{
    return linkTexts().IdOfUpper.value(UpperLinkNames, -1);
}

int TFieldLinkList::AddLink(const QString& FieldKey, const QString& LinkNames)
{
    ++s_generation;
    const int index = int(m_lines.size());
    TLinkTexts& texts = linkTexts();
    auto written = texts.IdOfWritten.constFind(LinkNames);
    if (written == texts.IdOfWritten.constEnd())
        written = texts.IdOfWritten.insert(LinkNames, LinkIdOf(UpperCasePL(LinkNames)));
    // a plain position number has no letters to upper-case
    const int position = PlainPositionNumber(FieldKey);
    m_lines.push_back({FieldKey, written.key(), texts.UpperOfId[size_t(written.value())], written.value(), position});
    putSorted(m_byLinkId, written.value(), index);
    if (const int n = position; n >= 0) {
        putSorted(m_byPosition, quint16(n), index);
        if (n < DirectPositions) {
            if (size_t(n) >= m_lineOfPosition.size())
                m_lineOfPosition.resize(size_t(n) + 1, -1);
            m_lineOfPosition[size_t(n)] = index;
        }
        if (size_t(n / 64) >= m_positionBits.size())
            m_positionBits.resize(size_t(n / 64) + 1);
        m_positionBits[size_t(n / 64)] |= quint64(1) << (n % 64);
    } else {
        putSorted(m_byOtherKey, UpperCasePL(FieldKey), index);
        m_onlyPositionKeys = false;
    }
    return index;
}

int TFieldLinkList::IndexOfLinkId(int LinkId) const
{
    return findSorted(m_byLinkId, LinkId);
}

QList<QString> TFieldLinkList::UpperLinkNames() const
{
    QList<QString> names;
    names.reserve(qsizetype(m_byLinkId.size()));
    for (const auto& [id, line] : m_byLinkId)
        names.append(m_lines[size_t(line)].UpperLinkNames);
    return names;
}

void TFieldLinkList::Clear()
{
    ++s_generation;
    m_lines.clear();
    m_byOtherKey.clear();
    m_byPosition.clear();
    m_lineOfPosition.clear();
    m_byLinkId.clear();
    m_onlyPositionKeys = true;
    m_positionBits.clear();
}

namespace {

// PlainPositionNumber of the field's symbol. A symbol of digits alone without a leading zero
// is its PositionNo (the number it reads as), which the field keeps: only its digits are
// looked at here.
int PlainNumberOf(const TFormulField* Field)
{
    const quint16 no = Field->PositionNo();
    const QString& symbol = Field->Symbol();
    const qsizetype size = symbol.size();
    if (no == 0 || size > 5 || symbol.front() == QLatin1Char('0'))
        return PlainPositionNumber(symbol);
    for (const QChar c : symbol)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return no;
}

} // namespace

int TFieldLinkList::LineOfPosition(int No) const
{
    return size_t(No) < m_lineOfPosition.size() ? m_lineOfPosition[size_t(No)]
                                                : findSorted(m_byPosition, quint16(No));
}

int TFieldLinkList::IndexOfField(const TFormulField* Field) const
{
    // No key has a "/" while all are positions, so a sub-field has no line then. A symbol
    // that is a plain number has that number as its PositionNo; one that is not ("012") has
    // no line either. The number is asked first: it sits beside the engine flags, the symbols
    // do not.
    if (PositionUnlinked(Field->PositionNo()))
        return -1;
    if (m_onlyPositionKeys && !Field->SubSymbol().isEmpty())
        return -1;
    // a position without sub-symbol is keyed by its plain number, which needs no case mapping
    if (Field->SubSymbol().isEmpty()) {
        if (const int n = PlainNumberOf(Field); n >= 0)
            return LineOfPosition(n);
    }
    return LineOfUpperKey(UpperKey(Field->GetKey()));
}

int TFieldLinkList::LineOfUpperKey(const QString& UpperFieldKey) const
{
    const int n = PlainPositionNumber(UpperFieldKey);
    return n >= 0 ? LineOfPosition(n) : findSorted(m_byOtherKey, UpperFieldKey);
}

QString TFieldLinkList::LinkNamesOf(const QString& FieldKey) const
{
    const int index = LineOfUpperKey(UpperKey(FieldKey));
    return index < 0 ? QString() : m_lines[size_t(index)].LinkNames;
}

QString TFieldLinkList::FieldKeyOfLink(const QString& LinkNames) const
{
    const int id = FindLinkId(UpperKey(LinkNames));
    const int index = id < 0 ? -1 : IndexOfLinkId(id);
    return index < 0 ? QString() : m_lines[size_t(index)].FieldKey;
}

QStringList SplitLinkNames(const QString& LinkNames)
{
    QStringList names = SplitDelimitedText(LinkNames, QLatin1Char(','), QLatin1Char('"'));
    names.removeAll(QString());
    return names;
}

QString JoinLinkNames(const QStringList& Names)
{
    TWideStringList list;
    list.Assign(Names);
    return list.CommaText();
}

// ---- the engine's links ----------------------------------------------------------------------

namespace {

QStringList PrefixedNames(QStringList Names, const QString& Prefix)
{
    Names.removeAll(QString());
    if (!Prefix.isEmpty())
        for (QString& name : Names)
            name = Prefix + QLatin1Char('@') + name;
    return Names;
}

// The check boxes of a position without link names of its own are linked first, then the field.
template <class LinkOne>
void LinkWithCheckBoxes(TFormulField* Field, LinkOne&& Link)
{
    if (Field->ComplementKeys().isEmpty())
        for (int i = 0; i < Field->ChildCount(); ++i)
            Link(Field->GetChild(i));
    Link(Field);
}

// The index of the first line named Name (letter case ignored); -1 when none. A line without
// "=" has no name.
int IndexOfName(const QStringList& List, const QString& Name)
{
    for (int i = 0; i < List.size(); ++i)
        if (List.at(i).contains(QLatin1Char('=')) && SameTextPL(ExtractNamePart(List.at(i)), Name))
            return i;
    return -1;
}

// A day number of the Delphi date range (years 1 to 9999) written as a plain number.
bool ReadDayNumber(const QString& Text, double& Day)
{
    bool ok = false;
    const double value = Text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < -693593.0 || value > 2958466.0)
        return false;
    Day = value;
    return true;
}

QString DayNumberText(double Day)
{
    return QString::number(Day, 'g', 15);
}

} // namespace

void TCustomFormulCalc::AddLink(const QString& FieldKey, const QString& LinkNames)
{
    m_fieldLinks.AddLink(FieldKey, LinkNames);
}

void TCustomFormulCalc::ClearFieldLinks()
{
    m_fieldLinks.Clear();
}

void TCustomFormulCalc::InitFieldLinks()
{
    if (m_fieldLinks.IsEmpty())
        BuildFieldLinks();
}

void TCustomFormulCalc::BuildFieldLinks()
{
    if (!m_formulData)
        return;
    QStringList sections;
    QList<QStringList> groups;
    TFormulFieldList& fields = m_formulData->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const TFormulField* field = fields.GetField(i);
        if (field->ComplementKeys().isEmpty())
            continue;
        int group = sections.indexOf(field->KeySection());
        if (group < 0) {
            sections.append(field->KeySection());
            groups.append(QStringList());
            group = int(sections.size()) - 1;
        }
        groups[group].append(field->GetKey());
    }
    for (int i = 0; i < sections.size(); ++i)
        AddLinksByKeys(groups.at(i), sections.at(i));
}

void TCustomFormulCalc::AddLinksByKeys(const QStringList& FieldKeys, const QString& Prefix)
{
    if (!m_formulData)
        return;
    const auto link = [&](TFormulField* Field) {
        if (Prefix.isEmpty() || Field->ComplementKeys().isEmpty())
            return;
        const QStringList names = PrefixedNames(SplitLinkNames(Field->ComplementKeys()), Prefix);
        if (!names.isEmpty())
            AddLink(Field->GetKey(), JoinLinkNames(names));
    };
    for (const QString& key : FieldKeys)
        if (TFormulField* field = m_formulData->Fields().FindByKey(key))
            LinkWithCheckBoxes(field, link);
}

void TCustomFormulCalc::AddFieldLinks(const std::vector<int>& Nos, const QString& Prefix)
{
    AddFieldLinksNamed(Nos, Prefix, QStringList(), false);
}

void TCustomFormulCalc::AddFieldLinksNamed(const std::vector<int>& Nos, const QString& Prefix,
                                           const QStringList& LinkNames, bool StoreOnField)
{
    const auto link = [&](TFormulField* Field) {
        if (LinkNames.isEmpty() && Field->ComplementKeys().isEmpty())
            return;
        QStringList names = LinkNames.isEmpty() ? SplitLinkNames(Field->ComplementKeys()) : LinkNames;
        if (!LinkNames.isEmpty() && StoreOnField)
            Field->SetComplementKeys(JoinLinkNames(LinkNames));
        names = PrefixedNames(names, Prefix);
        if (!names.isEmpty())
            AddLink(Field->GetKey(), JoinLinkNames(names));
    };
    for (const int no : Nos)
        if (TFormulField* field = FindField(QString::number(no), QString()))
            LinkWithCheckBoxes(field, link);
}

QList<TFormulData*> TCustomFormulCalc::LinkDocuments(bool WithOwn) const
{
    // the same walk until a document of the set changes its relations
    const TLinkDocuments& cached = m_linkDocuments[WithOwn ? 1 : 0];
    const quint64 relations = TFormulData::RelationsGeneration();
    if (cached.Valid && cached.Relations == relations && cached.Of == m_formulData)
        return cached.List;
    return WalkLinkDocuments(WithOwn, relations);
}

QList<TFormulData*> TCustomFormulCalc::WalkLinkDocuments(bool WithOwn, quint64 Relations) const
{
    TLinkDocuments& cached = m_linkDocuments[WithOwn ? 1 : 0];
    QList<TFormulData*> list;
    QSet<const TFormulData*> listed;
    if (WithOwn) {
        list.append(m_formulData);
        listed.insert(m_formulData);
    }
    // depth first, each document listed as it is reached: its attachments, main documents and
    // linked documents in turn; its own stack, as a chain of linked returns is as long as the set
    struct TStep {
        QVarLengthArray<TFormulData*, 16> Onward;
        qsizetype Next = 0;
    };
    const auto onward = [](const TFormulData* Data) {
        TStep step;
        for (int i = 0; i < Data->SubDataCount(); ++i)
            step.Onward.append(Data->GetSubData(i));
        for (int i = 0; i < Data->MainDataCount(); ++i)
            step.Onward.append(Data->GetMainData(i));
        for (int i = 0; i < Data->LinkedDataCount(); ++i)
            step.Onward.append(Data->GetLinkedData(i));
        return step;
    };
    std::vector<TStep> steps;
    steps.push_back(onward(m_formulData));
    while (!steps.empty()) {
        TStep& step = steps.back();
        if (step.Next == step.Onward.size()) {
            steps.pop_back();
            continue;
        }
        TFormulData* other = step.Onward[step.Next++];
        if (other && !listed.contains(other)) {
            list.append(other);
            listed.insert(other);
            steps.push_back(onward(other));
        }
    }
    cached = {list, m_formulData, Relations, true};
    return list;
}

template <class TVisit>
void TCustomFormulCalc::ForLinkPartners(const QList<TFormulData*>& Documents, const QString& UpperLinkNames,
                                        int LinkId, TVisit&& Visit) const
{
    const auto visit = [&](TFormulData* Data) {
        TCustomFormulCalc* calc = CalcOf(Data);
        if (!calc || !calc->m_formulData)
            return;
        const int line = calc->m_fieldLinks.IndexOfLinkId(LinkId);
        if (line >= 0 && !calc->m_fieldLinks.FieldKeyAt(line).isEmpty())
            Visit(calc, line);
    };
    const auto walkFrom = [&](qsizetype From) {
        for (qsizetype i = From; i < Documents.size(); ++i)
            visit(Documents.at(i));
    };
    // Most link names are held by a few documents of a large set: the manager's index of the
    // holders spares asking every other document. What a visit changes (a partner preparing its
    // links, an engine joining) leaves the index behind; the rest is then walked as before.
    // A small set is walked: asking the index would cost more than it spares.
    const std::vector<const TFormulData*>* holders =
        m_calcManager && Documents.size() >= 8 ? m_calcManager->LinkHolders(UpperKey(UpperLinkNames)) : nullptr;
    if (!holders || holders->size() * 4 > size_t(Documents.size())) {
        walkFrom(0);
        return;
    }
    const TFormulCalcManager::TLinkIndexStamp stamp = m_calcManager->LinkIndexStamp();
    std::vector<qsizetype> at;
    at.reserve(holders->size());
    for (const TFormulData* holder : *holders) {
        const qsizetype i = Documents.indexOf(const_cast<TFormulData*>(holder));
        if (i >= 0)
            at.push_back(i);
    }
    std::sort(at.begin(), at.end());
    for (const qsizetype i : at) {
        visit(Documents.at(i));
        if (!(m_calcManager->LinkIndexStamp() == stamp)) {
            walkFrom(i + 1);
            return;
        }
    }
}

bool TCustomFormulCalc::LinkUniform(int Line) const
{
    const TFormulField* own = PullPartnerField(const_cast<TCustomFormulCalc*>(this), Line);
    if (!own)
        return false;
    const QString text = own->GetValueText();
    bool same = true;
    ForLinkPartners(LinkDocuments(false), m_fieldLinks.UpperLinkNamesAt(Line), m_fieldLinks.LinkIdAt(Line),
                    [&](TCustomFormulCalc* Calc, int PartnerLine) {
                        const TFormulField* partner = same ? PullPartnerField(Calc, PartnerLine) : nullptr;
                        same = same && (!partner || partner->GetValueText() == text);
                    });
    return same;
}

// Every linked field the document pulled holds what each of its partners holds (calculated
// first with Calculate, unless left out of the round too).
bool TCustomFormulCalc::PullsHold(bool Calculate)
{
    for (const TFormulField* own : m_readRecord.Pulls) {
        const int line = m_fieldLinks.IndexOfField(own);
        if (line < 0)
            return false;
        const QString text = own->GetValueText();
        bool same = true;
        ForLinkPartners(LinkDocuments(false), m_fieldLinks.UpperLinkNamesAt(line), m_fieldLinks.LinkIdAt(line),
                        [&](TCustomFormulCalc* Calc, int PartnerLine) {
                            TFormulField* partner = same ? PullPartnerField(Calc, PartnerLine) : nullptr;
                            if (!partner)
                                return;
                            if (Calculate && !Calc->KeptInRound())
                                Calc->FieldForRead(partner);
                            same = !partner->TrackReference() && partner->GetValueText() == text;
                        });
        if (!same)
            return false;
    }
    return true;
}

void TCustomFormulCalc::PushLinks(TFormulField* Field)
{
    if (!m_formulData)
        return;
    QList<TFormulData*> documents;
    bool built = false;
    const auto push = [&](TFormulField* Source) {
        const int line = m_fieldLinks.IndexOfField(Source);
        if (line < 0 || m_fieldLinks.LinkNamesAt(line).isEmpty())
            return;
        if (!built) {
            documents = LinkDocuments(true);
            built = true;
        }
        const QString value = Source->GetValueText();
        Source->MarkReadInPass();
        // held here: a visit may rebuild a link list
        const QString upper = m_fieldLinks.UpperLinkNamesAt(line);
        ForLinkPartners(documents, upper, m_fieldLinks.LinkIdAt(line), [&](TCustomFormulCalc* Calc, int Line) {
            if (TFormulField* target = Calc->FormulData()->Fields().FindByKey(Calc->m_fieldLinks.FieldKeyAt(Line))) {
                if (Calc != this)
                    Calc->MarkWrittenByOther();
                target->SetValue(value);
            }
        });
    };
    if (Field) {
        push(Field);
        return;
    }
    for (int i = 0; i < m_formulData->Fields().Count(); ++i)
        push(m_formulData->Fields().GetField(i));
}

void TCustomFormulCalc::PushFieldLinks(const QString& Symbol, const QString& SubSymbol)
{
    if (TFormulField* field = FindField(Symbol, SubSymbol))
        PushLinks(field);
}

int TCustomFormulCalc::PushLinksOf(const QString& Alias, const QString& Symbol, const QString& SubSymbol)
{
    TCustomFormulCalc* calc = LookupCalc(Alias);
    if (!calc)
        return 0;
    calc->PushFieldLinks(Symbol, SubSymbol);
    return 1;
}

// A position number is found by number, anything else by its symbols.
TFormulField* TCustomFormulCalc::PullPartnerField(TCustomFormulCalc* Calc, int Line)
{
    const int position = Calc->m_fieldLinks.PositionAt(Line);
    if (position >= 0)
        return Calc->FindPositionField(position);
    QString symbol, subSymbol;
    SplitFieldKey(Calc->m_fieldLinks.FieldKeyAt(Line), symbol, subSymbol);
    return Calc->FindField(symbol, subSymbol);
}

// The stamps of what a pull's partners are found by, as they stand (the manager's link index
// stamp, read here without the call).
TCustomFormulCalc::TPullStamp TCustomFormulCalc::PullStamp() const
{
    TPullStamp now;
    now.Manager = m_calcManager;
    if (m_calcManager) {
        now.Engines = m_calcManager->EnginesGeneration();
        now.Links = TFieldLinkList::Generation();
    }
    now.Relations = TFormulData::RelationsGeneration();
    now.Structure = TFormulField::StructureGeneration();
    return now;
}

// The holders of the link kept by the first partner that pulled it since the set last
// changed, read in this pull's order, when they are this pull's partners and one holder
// more; none when they do not fit or are Own already.
std::shared_ptr<TCustomFormulCalc::TPullOrder> TCustomFormulCalc::SharedPullOrder(
    int LinkId, const std::vector<TLinkHolder>& Found, const std::vector<TLinkHolder>* Own)
{
    // The places of Partners among Holders (each the same document, engine and field, each
    // place once); none when one is missing.
    const auto holderPlaces = [](const std::vector<TLinkHolder>& Holders, const std::vector<TLinkHolder>& Partners) {
        using TKey = std::pair<quintptr, quintptr>;
        std::vector<std::pair<TKey, quint32>> byKey;
        byKey.reserve(Holders.size());
        for (size_t i = 0; i < Holders.size(); ++i)
            byKey.push_back({{quintptr(Holders[i].Calc), quintptr(Holders[i].Doc)}, quint32(i)});
        std::sort(byKey.begin(), byKey.end());
        std::vector<bool> taken(Holders.size());
        std::vector<quint32> places;
        places.reserve(Partners.size());
        for (const TLinkHolder& partner : Partners) {
            const TKey key{quintptr(partner.Calc), quintptr(partner.Doc)};
            const auto it = std::lower_bound(byKey.begin(), byKey.end(), std::make_pair(key, quint32(0)));
            if (it == byKey.end() || it->first != key || taken[it->second] || Holders[it->second].Field != partner.Field)
                return std::vector<quint32>();
            taken[it->second] = true;
            places.push_back(it->second);
        }
        return places;
    };
    std::shared_ptr<TPullOrder> order;
    for (const TLinkHolder& partner : Found) {
        const TCustomFormulCalc* calc = partner.Calc;
        const int at = calc->m_fieldLinks.IndexOfLinkId(LinkId);
        if (at < 0 || calc->m_pullPartners.size() != size_t(calc->m_fieldLinks.Count()))
            continue;
        const TPullPartners& theirs = calc->m_pullPartners[size_t(at)];
        if (!theirs.List || !theirs.Manager || !PullPartnersUnchanged(theirs))
            continue;
        if (theirs.List->Holders.get() == Own || theirs.List->Holders->size() > Found.size() + 1)
            break;
        std::vector<quint32> places = holderPlaces(*theirs.List->Holders, Found);
        if (places.empty())
            break;
        order = std::make_shared<TPullOrder>();
        order->Holders = theirs.List->Holders;
        order->Count = Found.size();
        // the own place is the one no partner takes (none when the own document is
        // among the partners); places in order are kept as none
        std::vector<bool> taken(order->Holders->size());
        for (const quint32 place : places)
            taken[place] = true;
        order->Self = size_t(std::find(taken.begin(), taken.end(), false) - taken.begin());
        bool inOrder = true;
        for (size_t i = 0; i < places.size() && inOrder; ++i)
            inOrder = places[i] == i + (i >= order->Self ? 1 : 0);
        if (!inOrder)
            order->Order = std::move(places);
        break;
    }
    return order;
}

// The partners of a pull of Line, found again when what they were found by has changed.
[[gnu::always_inline]] inline void TCustomFormulCalc::FindPullPartners(int Line, int LinkId,
                                                                        const QList<TFormulData*>& Documents,
                                                                        const TPullStamp& Now, TPullPartners& Kept)
{
    if (!Kept.Manager || !(static_cast<const TPullStamp&>(Kept) == Now))
        RefindPullPartners(Line, LinkId, Documents, Now, Kept);
    else if (!Kept.Shared)
        SharePullPartners(LinkId, Kept);
}

void TCustomFormulCalc::RefindPullPartners(int Line, int LinkId, const QList<TFormulData*>& Documents,
                                           const TPullStamp& Now, TPullPartners& Kept)
{
    // as ForLinkPartners finds them, without the visits
    std::vector<TLinkHolder> found;
    for (qsizetype i = 0; i < Documents.size(); ++i) {
        TCustomFormulCalc* calc = CalcOf(Documents.at(i));
        if (!calc || !calc->m_formulData)
            continue;
        const int at = calc->m_fieldLinks.IndexOfLinkId(LinkId);
        if (at >= 0 && !calc->m_fieldLinks.FieldKeyAt(at).isEmpty())
            found.push_back({Documents.at(i), calc, PullPartnerField(calc, at)});
    }
    for (const TLinkHolder& partner : found)
        if (partner.Field)
            partner.Field->MarkLinkedValue();
    std::shared_ptr<const TPullOrder> list = SharedPullOrder(LinkId, found, nullptr);
    const bool shared = list != nullptr;
    if (!list) {
        // this engine first, unless its document is among its partners (the relations
        // lead back to it)
        const bool ownAmong = std::any_of(found.begin(), found.end(), [&](const TLinkHolder& Partner) {
            return Partner.Calc == this && Partner.Doc == m_formulData;
        });
        auto holders = std::make_shared<TLinkHolders>();
        holders->reserve(found.size() + 1);
        if (!ownAmong)
            holders->push_back({m_formulData, this, PullPartnerField(this, Line)});
        holders->insert(holders->end(), found.begin(), found.end());
        auto order = std::make_shared<TPullOrder>();
        order->Self = ownAmong ? holders->size() : 0;
        order->Holders = std::move(holders);
        order->Count = found.size();
        list = std::move(order);
    }
    Kept = TPullPartners();
    static_cast<TPullStamp&>(Kept) = Now;
    Kept.List = std::move(list);
    Kept.Shared = shared;
}

// Found while the set was changing, the holders are this engine's own: once the set stands,
// a partner's may serve instead.
void TCustomFormulCalc::SharePullPartners(int LinkId, TPullPartners& Kept)
{
    Kept.Shared = true;
    std::vector<TLinkHolder> found;
    found.reserve(Kept.List->Count);
    for (size_t i = 0; i < Kept.List->Count; ++i)
        found.push_back(Kept.List->At(i));
    if (std::shared_ptr<const TPullOrder> order = SharedPullOrder(LinkId, found, Kept.List->Holders.get()))
        Kept.List = std::move(order);
}

// A value held as a text, or no value at all (an empty field), reads as the same text for as
// long as nothing writes it.
static bool HeldAsText(const TFormulField* F)
{
    const QVariant& value = F->GetValue();
    return FieldVarUnassigned(value) || FieldVarHeldText(value);
}

// An engine that reads a partner's value text (not its suggestion).
static bool ReadsValueText(const TCustomFormulCalc* Calc)
{
    return Calc->UseValueText || !Calc->GetSuggestMode();
}

// One pull of a linked field: its value before and as pulled so far, and the linked writes of
// each partner's document as the partner was read, while every partner read held the field's
// own value as its value text ("quiet"). Were the last pull of the line quiet ("known"), a
// partner whose document has written no linked value since still holds it: only its
// calculation (or mark) is left to do.
struct TCustomFormulCalc::TPullRun {
    static constexpr quint64 NotHeldAsText = ~quint64(0);
    TFormulField* Field = nullptr;
    QString Original;
    QString Pulled;
    const TFormulData* Own = nullptr;
    quint64 OwnBefore = 0;
    std::vector<quint64> Stamps;
    bool Quiet = false;
    bool Known = false;
};

// The partner read (calculated first) and, when it holds another value, taken into the field.
[[gnu::always_inline]] inline void TCustomFormulCalc::PullTake(TPullRun& Run, TCustomFormulCalc* Calc,
                                                                TFormulField* Partner, size_t At)
{
    TFormulField* read = Calc->FieldForRead(Partner);
    const TFormulData* doc = read ? read->Document() : nullptr;
    const bool asText = doc && HeldAsText(read) && ReadsValueText(Calc);
    const quint64 stamp = doc ? doc->LinkedWrites() : 0;
    const bool listed = At < Run.Stamps.size();
    if (Run.Known && asText && listed && Run.Stamps[At] == stamp)
        return;
    if (listed)
        Run.Stamps[At] = asText ? stamp : TPullRun::NotHeldAsText;
    if (!asText || !listed)
        Run.Quiet = false;
    const QString text = read ? Calc->ReadText(read) : QString();
    if (text == Run.Original)
        return;
    Run.Quiet = false;
    Run.Pulled = text;
    if (Run.Field != TriggerField())
        Run.Field->SetValue(text);
}

// The partners of the line read in their order. While no document has written a linked value
// since the last pull of the field found every partner holding its value, a partner settled in
// its pass has nothing left for this pull, just as below. Which holders are settled, from the
// first, is kept with the holders for every pull of the link, until a field may stop being
// settled: so a pull does not ask each partner again, as the calculation goes down the set
// through the pulls and back.
void TCustomFormulCalc::PullFromPartners(TPullRun& Run, const TPullOrder& Partners, quint64 QuietAll,
                                         const QList<TFormulData*>& Documents, const QString& Upper, int LinkId,
                                         const TPullStamp& Now)
{
    const TLinkHolders& shared = *Partners.Holders;
    const bool keepsSettled = shared.size() >= 8;
    const TLinkHolder* const holders = shared.data();
    const quint32* const places = Partners.Order.empty() ? nullptr : Partners.Order.data();
    const auto settled = [](const TLinkHolder& H) {
        const TFormulField* f = H.Field;
        return f && f->ReadInPass() && (f->Calculated() || f->TrackReference()) && f->Document()
            && ReadsValueText(H.Calc);
    };
    const auto settledFromFirst = [&]() -> size_t {
        if (QuietAll == 0 || QuietAll != TFormulData::AllLinkedWrites())
            return 0;
        const quint64 generation = TFormulField::SettledGeneration();
        if (shared.SettledAt != generation) {
            shared.SettledAt = generation;
            shared.Settled = 0;
        }
        while (shared.Settled < shared.size() && settled(shared[shared.Settled]))
            ++shared.Settled;
        return shared.Settled;
    };
    size_t settledCount = keepsSettled ? settledFromFirst() : 0;
    for (size_t i = 0; i < Partners.Count && settledCount < shared.size(); ++i) {
        // partners read in the holders' order go straight to the first one past the settled
        if (!places && i < settledCount) {
            i = settledCount <= Partners.Self ? settledCount : settledCount - 1;
            if (i >= Partners.Count)
                break;
        }
        const size_t place = places ? places[i] : i + (i >= Partners.Self ? 1 : 0);
        if (place < settledCount)
            continue;
        const TLinkHolder& holder = holders[place];
        // Already calculated (or kept as typed) and read in this pass, the partner has
        // nothing left to calculate or mark; were its document to have written no linked
        // value since it last held the field's value, the read would find that value.
        if (const TFormulField* partner = holder.Field; Run.Known && settled(holder)
            && Run.Stamps[i] == partner->Document()->LinkedWrites())
            continue;
        PullTake(Run, holder.Calc, holder.Field, i);
        if (i + 1 < Partners.Count && !PullPartnersUnchanged(Now)) {
            Run.Known = false;
            Run.Quiet = false;
            ForLinkPartners(Documents.mid(Documents.indexOf(holder.Doc) + 1), Upper, LinkId,
                            [&](TCustomFormulCalc* Calc, int Line) {
                                PullTake(Run, Calc, PullPartnerField(Calc, Line), size_t(-1));
                            });
            break;
        }
        if (keepsSettled)
            settledCount = settledFromFirst();
    }
}

void TCustomFormulCalc::PullLinks(TFormulField* Field)
{
    // (a checking pass pulls nothing: what the writing pass of its round pulled is recorded)
    if (m_fieldLinks.IsEmpty() || !m_formulData || !Field || IsVerifying())
        return;
    const int line = m_fieldLinks.IndexOfField(Field);
    if (line < 0 || m_fieldLinks.LinkNamesAt(line).isEmpty())
        return;
    // the field depends on its partners also where this pull reads none of them
    RecordPull(Field);
    if (m_linksDisabled || Field->IsTriggered() || (m_calcManager && m_calcManager->PulledFields.contains(Field)))
        return;
    try {
        Field->MarkLinkedValue();
        TPullRun run;
        run.Field = Field;
        run.Original = run.Pulled = Field->GetValueText();
        run.Own = Field->Document();
        run.OwnBefore = run.Own ? run.Own->LinkedWrites() : 0;
        run.Quiet = run.Own != nullptr;
        // held here: a visit calculates the partner, which may rebuild a link list
        const QString upper = m_fieldLinks.UpperLinkNamesAt(line);
        const int linkId = m_fieldLinks.LinkIdAt(line);
        const QList<TFormulData*> documents = LinkDocuments(false);
        // The partners are found once and kept until anything they were found by changes (the
        // engines, the link lists, the relations, the fields); what a visit changes leaves the
        // rest of the partners to be found as the visits go, as they were before.
        const TPullStamp now = PullStamp();
        if (m_pullPartners.size() != size_t(m_fieldLinks.Count()))
            m_pullPartners.assign(size_t(m_fieldLinks.Count()), TPullPartners());
        TPullPartners& kept = m_pullPartners[size_t(line)];
        FindPullPartners(line, linkId, documents, now, kept);
        // held here: a visit may change the kept lists
        const std::shared_ptr<const TPullOrder> held = kept.List;
        const TPullOrder& partners = *held;
        run.Known = kept.Quiet && kept.QuietField == Field && run.Own && kept.QuietOwn == run.OwnBefore
            && HeldAsText(Field) && kept.QuietStamps.size() == partners.Count;
        run.Stamps = std::move(kept.QuietStamps);
        run.Stamps.resize(partners.Count);
        // (a link of a few holders is asked holder by holder: keeping the count would cost more)
        const bool keepsSettled = partners.Holders->size() >= 8;
        const quint64 quietAll = run.Known && keepsSettled ? kept.QuietAll : 0;
        const quint64 allBefore = keepsSettled ? TFormulData::AllLinkedWrites() : 0;
        kept.Quiet = false;
        PullFromPartners(run, partners, quietAll, documents, upper, linkId, now);
        if (run.Quiet && run.Own->LinkedWrites() == run.OwnBefore && PullPartnersUnchanged(now)) {
            // found again, as a visit may have replaced the lists
            if (m_pullPartners.size() == size_t(m_fieldLinks.Count())
                && m_pullPartners[size_t(line)].List == held) {
                TPullPartners& after = m_pullPartners[size_t(line)];
                after.Quiet = true;
                after.QuietOwn = run.OwnBefore;
                after.QuietField = Field;
                after.QuietStamps = std::move(run.Stamps);
                after.QuietAll = keepsSettled && TFormulData::AllLinkedWrites() == allBefore ? allBefore : 0;
            }
        }
        if (run.Pulled != run.Original && Field != TriggerField()) {
            Field->SetValue(run.Pulled);
            if (m_calcManager)
                m_calcManager->PulledFields.insert(Field);
        }
    } catch (const std::exception&) {
        // a failed pull leaves the field as it was set so far
    }
}

// A document that has just joined a set (an attachment added to a return, say) holds no
// identification yet. Were it left so, the first pull of the return would read its empty
// fields as a change and wipe the name and identifier the user typed; so the newcomer first
// takes what the set holds into its empty fields. Check boxes are left alone: unchecked is a
// value of its own.
void TCustomFormulCalc::AdoptLinkValues()
{
    if (m_linksAdopted || m_linksDisabled || m_fieldLinks.IsEmpty() || !m_formulData)
        return;
    const QList<TFormulData*> documents = LinkDocuments(false);
    if (documents.isEmpty())
        return;  // not in a set yet
    m_linksAdopted = true;
    for (int i = 0; i < m_fieldLinks.Count(); ++i) {
        TFormulField* field = m_formulData->Fields().FindByKey(m_fieldLinks.FieldKeyAt(i));
        if (!field || field->DataType() == fdt_CheckBox || field->DataType() == fdt_Choices)
            continue;
        field->MarkReadInPass();
        if (!field->GetValueText().isEmpty())
            continue;
        QString adopted;
        const QString upper = m_fieldLinks.UpperLinkNamesAt(i);
        ForLinkPartners(documents, upper, m_fieldLinks.LinkIdAt(i), [&](TCustomFormulCalc* Calc, int Line) {
            if (!adopted.isEmpty())
                return;
            if (const TFormulField* partner = Calc->FormulData()->Fields().FindByKey(Calc->m_fieldLinks.FieldKeyAt(Line))) {
                partner->MarkReadInPass();
                adopted = partner->GetValueText();
            }
        });
        if (!adopted.isEmpty())
            field->SetValue(adopted);
    }
}

void TCustomFormulCalc::SaveLinkValues(QStringList& List, bool IncludeEmpty) const
{
    if (!m_formulData)
        return;
    for (int i = 0; i < m_fieldLinks.Count(); ++i) {
        TFormulField* field = m_formulData->Fields().FindByKey(m_fieldLinks.FieldKeyAt(i));
        if (!field)
            continue;
        field->MarkReadInPass();
        QString value = field->GetValueText();
        if (value.isEmpty() && !IncludeEmpty)
            continue;
        if (field->DataType() == fdt_Date)
            value = DayNumberText(field->GetDate());
        for (const QString& name : SplitLinkNames(m_fieldLinks.LinkNamesAt(i)))
            List.append(name + QLatin1Char('=') + value);
    }
}

bool TCustomFormulCalc::LoadLinkValues(const QStringList& List)
{
    if (m_fieldLinks.IsEmpty() || !m_formulData)
        return false;
    bool changed = false;
    for (int i = 0; i < m_fieldLinks.Count(); ++i) {
        TFormulField* field = m_formulData->Fields().FindByKey(m_fieldLinks.FieldKeyAt(i));
        if (!field)
            break;
        // identity lines of the imports write the link name with "_" for "@" ("1_NIP_PESEL")
        int found = -1;
        for (const QString& name : SplitLinkNames(m_fieldLinks.LinkNamesAt(i))) {
            int index = IndexOfName(List, name);
            if (index < 0)
                index = IndexOfName(List, QString(name).replace(QLatin1Char('@'), QLatin1Char('_')));
            if (index >= 0 && (found < 0 || index < found))
                found = index;
        }
        if (found < 0)
            continue;
        const QString value = ExtractValuePart(List.at(found));
        double day = 0;
        if (field->DataType() == fdt_Date && ReadDayNumber(value, day))
            field->SetDate(day);
        else
            field->SetValue(value);
        changed = changed || field->Changed();
    }
    return changed;
}
