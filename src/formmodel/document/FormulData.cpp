/*
 * Implements a form document: its fields and elements made from a definition, its identity and
 * settings, its listeners, tab movement and its relations to other documents. Loading drops the
 * former definition, obtains elements, builds the fields from them and then rebuilds the layers. A
 * field change goes through FieldChanged to Changed, which tells the attached links unless an
 * update is open. Main, sub and linked relations are kept at both ends, and a change to them
 * raises a process-wide generation that makes the cached group of related documents out of date.
 * Deep calculation resets use that group to reach the documents that may hold something to clear.
 */
#include "formmodel/document/FormulData.h"

#include "base/Cp1250.h"
#include "base/QelUtils.h"
#include "base/ScopeExit.h"
#include "base/Seams.h"
#include "formmodel/document/DataText.h"
#include "formmodel/fields/DefFields.h"
#include "formmodel/fields/DocumentThread.h"
#include "formmodel/definitions/DefinitionProject.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/definitions/TextDefParser.h"

#include <QHashFunctions>
#include <QIODevice>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

void removeFrom(TAliasedDatas& list, const TFormulData* doc)
{
    // The index is looked up again after each deletion, because deleting shifts the entries behind
    // it; the loop ends when no entry of doc is left, so a document listed several times goes
    // completely.
    for (int i = list.IndexOfData(doc); i >= 0; i = list.IndexOfData(doc))
        list.Delete(i);
}

void removeFrom(TMainDatas& list, const TFormulData* doc)
{
    for (int i = list.IndexOfData(doc); i >= 0; i = list.IndexOfData(doc))
        list.Delete(i);
}

TFormulData* findByAlias(const TAliasedDatas& list, const QString& alias)
{
    const int i = list.IndexOf(alias);
    return i < 0 ? nullptr : list.GetData(i);
}

// Every change of any document's alias, form symbol or relations. A counter of the data, which
// any thread may change: one per process, atomic (the rule of what the engine keeps,
// FormulCalc.h).
std::atomic<quint64> g_relationsGeneration{0};

// False when Doc was entered already.
bool enter(std::unordered_set<const TFormulData*>& Visited, const TFormulData* Doc)
{
    // A second insert of the same document gives false. The recursive searches stop on that, which
    // keeps them finite where the relations lead round in a circle.
    return Visited.insert(Doc).second;
}

template <class List>
std::vector<TFormulData*> docsOf(const List& list)
{
    // The pointers are copied out, so that a caller can change the list, or have it changed by
    // what it calls, while it walks the copy.
    std::vector<TFormulData*> docs;
    for (int i = 0; i < list.Count(); ++i)
        docs.push_back(list.GetData(i));
    return docs;
}

// ErrorCode := 0 whatever CalcErrorsOnly lets the setter take. A typed text that does not
// read as the field's kind (1: not a number or formula, 2: not a date) keeps its code: the code
// belongs to the text, which no reset changes, and the recalculation re-reads only the values
// it touches, so clearing it would hide a wrong entry from the user. Storing any other value
// parses it again and clears the code.
void resetErrorCode(TFormulField* f)
{
    const TFieldError code = f->ErrorCode();
    // All three conditions are needed to keep the code: it is one of the two text errors, this
    // field itself owns it, and there is still a text it can belong to. An error owned by another
    // field, or left on an emptied one, is cleared below.
    if ((code == TFieldError::BadText || code == TFieldError::BadDate) && f->ErrorOwner() == f && !f->GetValueText().isEmpty())
        return;
    // CalcErrorsOnly is lifted just for the one store and put back as it was found, so the field's
    // later errors are filtered as before.
    const bool calcOnly = f->CalcErrorsOnly();
    f->SetCalcErrorsOnly(false);
    f->SetErrorCode(TFieldError::None);
    f->SetCalcErrorsOnly(calcOnly);
}

// Clears what a calculation pass left in one document and records in the clean bits what is now
// known to be clear. A part the caller asks to keep has its bit carried over from before. For
// example, with only csErrorCodes set and KeepErrorCodes asked for, all three bits stand
// afterwards: two because they were cleared here, one because it was already set.
void resetOwnCalcState(TFormulData* Data, bool KeepAllowNegative, bool KeepErrorCodes, const QString& Tag)
{
    // A document that no field has touched since a reset at least as thorough as this one
    // has nothing to clear: a large set of linked returns resets every return once for each
    // of its engines, and most of them are untouched between two resets.
    const quint8 clean = Data->CalcStateClean();
    // A part that is to be kept need not be clean. With csFlags and csErrorCodes set, a call with
    // KeepAllowNegative leaves here, while one without it goes on to the fields. The document's
    // own messages are not covered by the bits and so are cleared on both ways.
    if ((clean & TFormulData::csFlags) && (KeepAllowNegative || (clean & TFormulData::csAllowNegative))
        && (KeepErrorCodes || (clean & TFormulData::csErrorCodes))) {
        Data->Messages().Clear(Tag);
        return;
    }
    // The marks of the pass are cleared in the list's store of marks, without reaching a
    // field; then only the fields that may hold more to clear are visited. What is done to
    // one field touches no other. Every document of a set is reset several times an edit, so
    // each step is taken only where it changes something.
    TFormulField::NoteUnsettled();
    Data->Fields().ClearPassMarks(KeepAllowNegative);
    Data->Fields().ForEachResetWork([&](TFormulField* f) {
        if (!KeepErrorCodes && f->ErrorCode() != TFieldError::None)
            resetErrorCode(f);
        // The count is asked through the const overload, so the changing one is reached only for a
        // field that has messages to clear.
        if (std::as_const(*f).Messages().Count() > 0)
            f->Messages().Clear();
        f->ResetWorkDone();
    });
    Data->Messages().Clear(Tag);
    // what this reset cleared is clean now; what it kept is as clean as it was before
    Data->SetCalcStateClean(quint8(TFormulData::csFlags
                                   | (KeepAllowNegative ? clean & TFormulData::csAllowNegative
                                                        : TFormulData::csAllowNegative)
                                   | (KeepErrorCodes ? clean & TFormulData::csErrorCodes : TFormulData::csErrorCodes)));
}

} // namespace

namespace {
// A counter of the data: a value is written on whatever thread writes the document (the
// declaration generation's, too), and a stamp taken on the engines' thread must see it. One
// per process, atomic (the rule of what the engine keeps, FormulCalc.h).
std::atomic<quint64> g_allLinkedWrites{1};
} // namespace

// Raises two counters: the document's own and the one for the whole process. Relaxed order is
// enough for the latter, since it is used as a bare number and publishes no other data.
void TFormulData::NoteLinkedWrite()
{
    ++m_linkedWrites;
    g_allLinkedWrites.fetch_add(1, std::memory_order_relaxed);
}

quint64 TFormulData::AllLinkedWrites()
{
    return g_allLinkedWrites.load(std::memory_order_relaxed);
}

// --- TDataLink --------------------------------------------------------------------------

TDataLink::~TDataLink()
{
    // Detaching here keeps the document's list free of pointers to links that are gone. When the
    // document went first it has set m_document to null, and nothing is left to do.
    if (m_document)
        m_document->RemoveDataLink(this);
}

// --- life -------------------------------------------------------------------------------

TFormulData::TFormulData()
    : FormatSettings(DefaultFormatSettings())
    , m_id(MakeUniqueId())
    , m_elements(std::make_shared<TSourceElementList>())
{
}

// Takes the document out of everything that points at it. While m_destroying is set,
// RemoveMainData, RemoveSubData and RemoveLinkedData return early for this document at either end,
// because the relations are undone here directly. The generation is raised first, so a group that
// still lists this document is no longer taken as current.
TFormulData::~TFormulData()
{
    ++g_relationsGeneration;
    m_destroying = true;
    for (const QString& name : m_memBufferNames)
        ReleaseMemFile(name);
    Clear();
    // Only the back pointers are cut and no handler is called. A link destroyed later then finds
    // no document to detach from.
    for (TDataLink* link : m_dataLinks)
        link->m_document = nullptr;
    m_dataLinks.clear();
    const std::vector<TFormulData*> mains = docsOf(m_mainDatas);
    // This loop and the two after it take this document out of the other ends' lists; its own
    // lists are emptied in one go afterwards. The walks run over copies, so the removals cannot
    // disturb them.
    for (auto it = mains.rbegin(); it != mains.rend(); ++it)
        removeFrom((*it)->m_subDatas, this);
    for (TFormulData* d : docsOf(m_linkedDatas))
        removeFrom(d->m_linkedDatas, this);
    for (TFormulData* d : docsOf(m_subDatas))
        removeFrom(d->m_mainDatas, this);
    m_mainDatas = TMainDatas();
    m_subDatas = TSubDatas();
    m_linkedDatas = TLinkedDatas();
    m_destroying = false;
    // The list finds its documents by ID, and m_id is still in place here, so SetDataList can take
    // out this document's own entry.
    SetDataList(nullptr);
}

void TFormulData::dropDefinition()
{
    // the fields point at their elements: they go first
    m_lastChangedField = nullptr;
    m_fields.FreeFields();
    // The changed attributes are keyed by element address. They must go together with the
    // elements, or a new element placed at an old address would pick up the changes of a former
    // one.
    m_changedElements.clear();
    // A sole owner empties its element list in place. When other documents hold the same list,
    // this one turns to a new empty list instead, because freeing the elements would take them
    // from under the others' fields.
    if (m_elements.use_count() == 1)
        m_elements->FreeAll();
    else
        m_elements = std::make_shared<TSourceElementList>();  // the others keep theirs
}

// Looks up this document's own version of an element's attributes; null means that the element
// stands as its definition gives it. The test for an empty map spares the search in a document
// that has changed nothing.
const TElementAttributes* TFormulData::ChangedElement(const TSourceElement* Element) const
{
    if (m_changedElements.empty())
        return nullptr;
    const auto it = m_changedElements.find(Element);
    return it == m_changedElements.end() ? nullptr : &it->second;
}

// Gives attributes that can be written without touching the element, which other documents may
// share. The first call copies the element's attributes into this document's map; a later call
// finds that entry and leaves the earlier changes in it.
TElementAttributes& TFormulData::ChangeElement(const TSourceElement* Element)
{
    const auto [it, made] = m_changedElements.try_emplace(Element);
    if (made)
        it->second = AttributesOf(*Element);
    return it->second;
}

// Removes the definition, with its fields and changed elements, and the corrections. The ID,
// alias, note, relations and attached links stay, so the document keeps its place in its set and
// can be loaded again.
void TFormulData::Clear()
{
    dropDefinition();
    m_layers.Refresh();
    m_corrections.clear();
}

void TFormulData::LoadDefinition(const QStringList& Lines, int Kind, int Option)
{
    TWaitCursor wait;
    TUpdateHold hold(*this);
    dropDefinition();
    LoadDefinitionKind(Lines, Kind, Option);
}

// Takes the element list from SharedDefinitionElements instead of parsing into its own, so several
// documents can point at one list. That is why dropDefinition and LoadDefinitionKind look at
// use_count before they write to m_elements.
void TFormulData::LoadDefinition(const TDefinitionText& Definition, int Option)
{
    TWaitCursor wait;
    TUpdateHold hold(*this);
    dropDefinition();
    m_elements = SharedDefinitionElements(Definition, Option);
    BuildFieldList(this, &m_fields);
    RebuildLayers();
}

void TFormulData::LoadDefinitionFromStream(QIODevice& Stream, int Kind, int Option)
{
    LoadDefinition(TextToLines(Cp1250ToWide(Stream.readAll())), Kind, Option);
}

// Only kind 2 is parsed and gives fields. With any other kind the elements and fields stay as the
// caller left them, which after LoadDefinition means none, and just the layers are rebuilt.
void TFormulData::LoadDefinitionKind(const QStringList& Lines, int Kind, int Option)
{
    if (Kind == 2) {
        if (m_elements.use_count() > 1)
            m_elements = std::make_shared<TSourceElementList>();  // never parse into a shared list
        ParseTextDefinition(&Lines, m_elements.get(), Option);
        BuildFieldList(this, &m_fields);
    }
    RebuildLayers();
}

void TFormulData::Assign(const TFormulData* Source)
{
    if (!Source)
        Clear();
}

// Copies the settings of the form element to the document. The relations' generation is raised
// because FormSymbol serves as the alias of a document without one of its own, so what
// RelatedGoesBy finds can change here.
void TFormulData::ApplyFormElement(const TSourceData& e)
{
    ++g_relationsGeneration;
    const TSourceFormSettings& form = e.Form();
    FormSymbol = form.FormSymbol;
    Test = form.Test;
    SetCaption(form.Caption);
    ShortCaption = form.ShortCaption;
    ShortCaption2 = form.ShortCaption2;
    if (e.Aliases)
        SetAliasTable(e.Aliases.get());
    SetCharset(e.Charset);
    HelpArchive = form.HelpArchive;
    HelpPage = form.HelpPage;
    HelpDefaultTab = form.HelpDefaultTab;
    SetHelpIndex(e.HelpIndex.get());
    // an element the parser has not filled keeps the defaults it lacks
    if (!e.DateFormat.isEmpty())
        FormatSettings.ShortDateFormat = e.DateFormat;
    if (!e.DateSeparator.isNull())
        FormatSettings.DateSeparator = e.DateSeparator;
    if (!e.TimeFormat.isEmpty())
        FormatSettings.LongTimeFormat = e.TimeFormat;
    if (!e.TimeSeparator.isNull())
        FormatSettings.TimeSeparator = e.TimeSeparator;
    if (!e.ThousandSeparator.isNull())
        FormatSettings.ThousandSeparator = e.ThousandSeparator;
    if (!e.DecimalSeparator.isNull())
        FormatSettings.DecimalSeparator = e.DecimalSeparator;
    // Both currency formats are taken without a test, unlike the separators and date formats
    // above, which keep the document's defaults when the element leaves them unset.
    FormatSettings.CurrencyFormat = e.CurrencyFormat;
    FormatSettings.NegCurrFormat = e.NegCurrFormat;
    // The flag can only turn the strike-out on; a form without it leaves the present setting as it
    // is.
    if (e.StrikeOutEmpty)
        SetStrikeOut(4);
    SetCorrections(e.Corrections.get());
}

// Lists the page numbers from 1, so three pages give "1,2,3" and a document without pages gives an
// empty text.
QString TFormulData::GetPageListText() const
{
    QStringList pages;
    for (int i = 1; i <= GetPageCount(); ++i)
        pages.append(QString::number(i));
    return pages.join(QLatin1Char(','));
}

// Null empties the index, and SetCorrections does the same with its lines. SetAliasTable differs:
// null leaves its table untouched.
void TFormulData::SetHelpIndex(const QStringList* Lines)
{
    m_helpIndex = Lines ? *Lines : QStringList();
}

void TFormulData::SetCorrections(const QStringList* Lines)
{
    m_corrections = Lines ? *Lines : QStringList();
}

// The table is made on the first call. Code that merely reads, such as GetShortCaption, tests
// m_aliases itself so as not to create an empty one.
TAliases& TFormulData::GetAliases()
{
    if (!m_aliases)
        m_aliases = std::make_unique<TAliases>();
    return *m_aliases;
}

void TFormulData::SetAliasTable(const QStringList* Table)
{
    if (Table)
        GetAliases().AssignLines(*Table);
}

// --- identity and settings --------------------------------------------------------------

void TFormulData::SetID(const QString& Id)
{
    if (Id == m_id)
        return;
    // The list is held in a local variable, so adding the document again does not depend on what
    // RemoveData leaves in m_dataList. The order matters too: the entry is taken out under the old
    // ID and put back under the new one.
    TFormulDataList* list = m_dataList;
    // only this document's own entry goes: another document may hold the same ID
    if (list && list->FindByID(m_id) == this)
        list->RemoveData(this);
    m_id = Id;
    if (list)
        list->AddData(this);
}

// Sets the document's pointer to its list and leaves the former list. The pointer changes before
// RemoveData is called, so a call back into this method with the same list ends at the first test.
// The new list is not told here; entering the document in it is up to the caller.
void TFormulData::SetDataList(TFormulDataList* List)
{
    if (List == m_dataList)
        return;
    TFormulDataList* former = m_dataList;
    m_dataList = List;
    if (former && former->FindByID(m_id) == this)
        former->RemoveData(this);
}

quint64 TFormulData::RelationsGeneration()
{
    return g_relationsGeneration.load(std::memory_order_relaxed);
}

QString TFormulData::GetAlias() const
{
    CheckDocumentThread("TFormulData::GetAlias");
    return m_alias.isEmpty() ? FormSymbol : m_alias;
}

// The main documents list their subs by alias, so this document is taken out of each of them and
// entered again under its new name. GetAlias is used for that rather than Value, because an empty
// Value means going by the form symbol.
void TFormulData::SetAlias(const QString& Value)
{
    if (Value == m_alias)
        return;
    ++g_relationsGeneration;
    const std::vector<TFormulData*> mains = docsOf(m_mainDatas);
    for (TFormulData* main : mains)
        removeFrom(main->m_subDatas, this);
    m_alias = Value;
    for (TFormulData* main : mains)
        main->m_subDatas.Add(GetAlias(), this);
}

void TFormulData::SetStrikeOut(quint8 Value)
{
    if (Value == m_strikeOut)
        return;
    m_strikeOut = Value;
    forAllFields([Value](TFormulField* f) { f->SetStrikeOut(Value); });
}

void TFormulData::SetStrikeOutType(quint8 Value)
{
    if (Value == m_strikeOutType)
        return;
    m_strikeOutType = Value;
    forAllFields([Value](TFormulField* f) { f->SetStrikeOutType(Value); });
}

// Marks the document modified without calling Changed, so no link is told at this point. If an
// update is open, the outermost EndUpdate finds the mark and tells them.
void TFormulData::SetNote(const QString& Text)
{
    if (Text == m_note)
        return;
    m_note = Text;
    m_modified = true;
}

void TFormulData::forAllFields(const std::function<void(TFormulField*)>& Action)
{
    for (int i = 0; i < m_fields.Count(); ++i)
        Action(m_fields.GetField(i));
}

// --- activity, changes, listeners -------------------------------------------------------

void TFormulData::notifyLinks(bool Activate)
{
    // a handler may detach links: each is called only while it is still attached
    const std::vector<TDataLink*> links = m_dataLinks;
    // Compares addresses only and does not reach into the link. A link destroyed by an earlier
    // handler has left m_dataLinks through its destructor, so its pointer in the copy is dropped
    // before it is used.
    const auto attached = [this](TDataLink* l) {
        return std::find(m_dataLinks.begin(), m_dataLinks.end(), l) != m_dataLinks.end();
    };
    if (Activate) {
        for (TDataLink* l : links)
            if (attached(l) && l->m_onActivate)
                l->m_onActivate(l);
    } else {
        // Deactivation runs in the reverse order of attachment, so the link that was activated
        // last is deactivated first.
        for (auto it = links.rbegin(); it != links.rend(); ++it)
            if (attached(*it) && (*it)->m_onDeactivate)
                (*it)->m_onDeactivate(*it);
    }
}

// The new state is stored before anyone is told, so handlers already see it and a repeated call
// from one of them returns at once. The links come first, then the document's own callback.
void TFormulData::SetActive(bool Value)
{
    if (Value == m_active)
        return;
    m_active = Value;
    notifyLinks(Value);
    if (Value && OnAfterActivate)
        OnAfterActivate(this);
    else if (!Value && OnAfterDeactivate)
        OnAfterDeactivate(this);
}

// A link belongs to one document at a time, so it leaves its former one first. It is told the
// present state at once through its activate or deactivate handler, and so need not wait for the
// next change of state.
void TFormulData::AddDataLink(TDataLink* Link)
{
    if (!Link || Link->m_document == this)
        return;
    if (Link->m_document)
        Link->m_document->RemoveDataLink(Link);
    m_dataLinks.push_back(Link);
    Link->m_document = this;
    const TDataLink::TNotify& handler = m_active ? Link->m_onActivate : Link->m_onDeactivate;
    if (handler)
        handler(Link);
}

void TFormulData::RemoveDataLink(TDataLink* Link)
{
    if (!Link)
        return;
    std::erase(m_dataLinks, Link);
    if (Link->m_document == this)
        Link->m_document = nullptr;
}

// The count of changes and the last changed field are recorded even while an update is open, when
// Changed returns without doing anything. A null Field counts as a change but keeps the field last
// noted.
void TFormulData::FieldChanged(TFormulField* Field)
{
    ++m_fieldChanges;
    if (Field)
        m_lastChangedField = Field;
    Changed();
}

// The handler captures this document by its bare pointer, so it must not be called after the
// document is gone.
TFormulField::TChangeHandler TFormulData::FieldChangeHandler()
{
    return [this](TFormulField* f) { FieldChanged(f); };
}

void TFormulData::Changed()
{
    if (m_updateCount > 0)
        return;
    SetModified(true);
    const std::vector<TDataLink*> links = m_dataLinks;
    // The links are walked in a copy and each is looked for again before its handler is called,
    // since an earlier handler may have detached or destroyed it.
    for (TDataLink* l : links)
        if (std::find(m_dataLinks.begin(), m_dataLinks.end(), l) != m_dataLinks.end() && l->m_onChange)
            l->m_onChange(l);
}

void TFormulData::BeginUpdate()
{
    ++m_updateCount;
}

void TFormulData::EndUpdate()
{
    if (m_updateCount == 0)
        return;
    // The count is lowered before Changed is called, because Changed does nothing while it is
    // above zero. A call without a matching BeginUpdate has already returned above, so the count
    // cannot drop below zero.
    if (--m_updateCount == 0 && m_modified)
        Changed();
    SetModified(false);
}

void TFormulData::SetModified(bool Value)
{
    if (Value == m_modified)
        return;
    m_modified = Value;
    // The field list's flags are cleared along with the mark, but only when it really goes from
    // set to unset; a document that was not modified returns before this.
    if (!Value)
        m_fields.ClearFlags();
}

// --- fields -----------------------------------------------------------------------------

TFormulField* TFormulData::FindField(const QString& Symbol, const QString& SubSymbol) const
{
    CheckDocumentThread("TFormulData::FindField");
    return m_fields.FindField(Symbol, SubSymbol);
}

// An unknown field gives an empty string, not an invalid variant, so a caller cannot tell a
// missing field from an empty one by the value alone.
QVariant TFormulData::GetFieldValue(const QString& Symbol, const QString& SubSymbol) const
{
    const TFormulField* f = FindField(Symbol, SubSymbol);
    return f ? f->GetValue() : QVariant(QString());
}

// Writing to a symbol the document does not know creates a hidden field for it, so the value is
// kept even without a place on the form.
void TFormulData::SetFieldValue(const QString& Symbol, const QString& SubSymbol, const QVariant& Value)
{
    TFormulField* f = FindField(Symbol, SubSymbol);
    if (!f)
        f = FindOrAddField(Symbol, SubSymbol, true, nullptr);
    if (f)
        f->SetValue(Value);
}

// Makes a field that belongs to the document but is not yet in its list; addMadeField puts it
// there. With Known, that identity is set as it stands. Otherwise the symbols and Placing are laid
// over what the template supplied, and the result is interned. The field starts hidden, not
// editable and outside the tab order; linkSubField lifts the last two for sub-fields.
std::unique_ptr<TFormulField> TFormulData::newHiddenField(const QString& Symbol, const QString& SubSymbol,
                                                          const TFormulField* Template, const TFieldIdentity& Placing,
                                                          const TFieldIdentity* Known)
{
    auto f = std::make_unique<TFormulField>();
    // the template's choice group, choice number, page and mark, and the placing given: the
    // identity is taken once
    TFieldIdentity identity;
    if (Template)
        f->AssignProperties(*Template, &identity);
    f->SetDocument(this);
    if (Known) {
        f->SetIdentity(Known);
    } else {
        identity.Symbol = Symbol;
        identity.SubSymbol = SubSymbol;
        identity.ExtSymbol = Placing.ExtSymbol;
        identity.TabOrder = Placing.TabOrder;
        identity.SubLabel = Placing.SubLabel;
        f->SetIdentity(TFieldIdentity::Intern(identity));
    }
    f->SetHidden(true);
    f->SetNoEdit(true);
    f->SetNoTab(true);
    f->NotifyDocumentOfChanges();
    return f;
}

const TParamsFields* TFormulData::FieldParams() const
{
    return DefFields() ? DefFields()->Find(FormSymbol) : nullptr;
}

TFormulField* TFormulData::addMadeField(std::unique_ptr<TFormulField> Field)
{
    return addMadeField(std::move(Field), FieldParams());
}

// The parameters are applied while the field is still outside the list. The plain pointer is taken
// before the move and given back only when Add accepted the field, so a null result means that it
// was not added.
TFormulField* TFormulData::addMadeField(std::unique_ptr<TFormulField> Field, const TParamsFields* Params)
{
    if (Params)
        ApplyFieldParams(Field.get(), Params->FindParams(Field->Symbol(), Field->SubSymbol()));
    TFormulField* raw = Field.get();
    return m_fields.Add(std::move(Field)) >= 0 ? raw : nullptr;
}

TFormulField* TFormulData::FindOrAddField(const QString& Symbol, const QString& SubSymbol, bool Create,
                                          const TFormulField* Template)
{
    if (TFormulField* f = m_fields.SubSymbols().FindKey(Symbol, SubSymbol))
        return f;
    return Create ? addHiddenField(Symbol, SubSymbol, Template, TFieldIdentity()) : nullptr;
}

TFormulField* TFormulData::addHiddenField(const QString& Symbol, const QString& SubSymbol,
                                          const TFormulField* Template, const TFieldIdentity& Placing)
{
    auto f = newHiddenField(Symbol, SubSymbol, Template, Placing);
    if (const std::optional<QString> topic = helpTopicOf(f->GetKey()))
        f->SetHelpTopic(*topic);
    return addMadeField(std::move(f));
}

// The first line with this key wins. An absent result means no line at all, which differs from a
// line whose value is empty: in that case the caller sets an empty topic.
std::optional<QString> TFormulData::helpTopicOf(const QString& Key) const
{
    for (const QString& line : m_helpIndex)
        if (SameTextPL(ExtractNamePart(line), Key))
            return ExtractValuePart(line);
    return std::nullopt;
}

// A field that already exists is returned as it is: its type, tab order and rounding are not
// brought into line with the arguments. DataType and TabOrder count only for a field made here.
TFormulField* TFormulData::FindOrAddTypedField(const QString& Symbol, const QString& SubSymbol, int TabOrder,
                                               quint8 DataType, bool Create)
{
    if (TFormulField* f = m_fields.SubSymbols().FindKey(Symbol, SubSymbol))
        return f;
    if (!Create)
        return nullptr;
    auto f = newHiddenField(Symbol, SubSymbol, nullptr, TFieldIdentity{.TabOrder = TabOrder});
    f->SetDataType(DataType);
    f->SetDecimals(10);
    f->SetTrunc(false);
    f->SetRounding(0);
    return addMadeField(std::move(f));
}

// Places a field under Master, with Master's tab order and the given label and outer symbol. An
// existing field of the same key is moved there; otherwise a hidden one is made from Master as its
// template. In both cases linkSubField then ties it to Master.
TFormulField* TFormulData::AddSubField(const QString& Symbol, const QString& SubSymbol, TFormulField* Master,
                                       const QString& ExtSymbol, const QString& Label)
{
    if (!Master)
        return nullptr;
    TFieldIdentity placing{.ExtSymbol = ExtSymbol, .SubLabel = Label, .TabOrder = Master->TabOrder()};
    // most labels have no line break; one with a break is turned once and kept (the labels
    // come from the forms' own tables: the turned texts are few)
    if (Label.contains(DataTextLineBreak)) {
        // One table per thread needs no lock. The key is the label as it came, so "a˙b" is turned
        // into two lines once, and later fields with that label take the text already made.
        thread_local QHash<QString, QString> turned;
        auto it = turned.constFind(Label);
        if (it == turned.cend())
            it = turned.insert(Label, QString(Label).replace(DataTextLineBreak, QLatin1Char('\n')));
        placing.SubLabel = it.value();
    }
    // a field made here takes its whole identity at once
    TFormulField* f = m_fields.SubSymbols().FindKey(Symbol, SubSymbol);
    if (f) {
        // The whole identity is copied first and just three parts are replaced, so the symbols,
        // choice group and whatever else the field's identity holds survive the move.
        TFieldIdentity identity = f->Identity();
        identity.ExtSymbol = placing.ExtSymbol;
        identity.TabOrder = placing.TabOrder;
        identity.SubLabel = placing.SubLabel;
        f->ChangeIdentity(identity);
    } else if (!(f = addHiddenField(Symbol, SubSymbol, Master, placing))) {
        return nullptr;
    }
    linkSubField(f, Master);
    return f;
}

// The shorter way for a sub-field whose identity and parameters the caller already has: it neither
// searches for an existing field of that key nor looks the parameters up. Identity must not be
// null, as it is read at once. A null Params means that none are applied.
TFormulField* TFormulData::AddKnownSubField(TFormulField* Master, const TFieldIdentity* Identity,
                                            const TParamsFields* Params)
{
    auto made = newHiddenField(Identity->Symbol, Identity->SubSymbol, Master, TFieldIdentity(), Identity);
    if (!m_helpIndex.isEmpty())
        if (const std::optional<QString> topic = helpTopicOf(made->GetKey()))
            made->SetHelpTopic(*topic);
    TFormulField* f = addMadeField(std::move(made), Params);
    if (f)
        linkSubField(f, Master);
    return f;
}

// Opens the field for input and for the tab key, undoing what newHiddenField set. Its hidden mark
// is left alone.
void TFormulData::linkSubField(TFormulField* Field, TFormulField* Master)
{
    Field->SetNoEdit(false);
    Field->SetNoTab(false);
    Field->SetLinkField(Master);
}

// Lists the fields a user can pick, ordered by label. Hidden and non-editable fields are left out,
// and so are fields linked to another one; a field linked to itself stays in. The labels are
// padded for sorting only, and Lines receives them without padding.
void TFormulData::GetFieldList(TFieldLabelList& Lines) const
{
    Lines.clear();
    struct Item {
        QString label, suffix;
        TFormulField* field;
    };
    std::vector<Item> items;
    qsizetype width = 0;
    for (int i = 0; i < m_fields.Count(); ++i) {
        TFormulField* f = m_fields.GetField(i);
        if (f->NoEdit() || f->Hidden() || (f->LinkField() && f->LinkField() != f))
            continue;
        const QString label = f->ExtSymbol().isEmpty() ? f->Symbol() : f->ExtSymbol();
        const QString suffix = f->DataType() == fdt_CheckBox && !f->SubSymbol().isEmpty()
                                   ? QLatin1Char('\\') + f->SubSymbol()
                                   : QString();
        width = std::max(width, label.size());
        items.push_back({label, suffix, f});
    }
    std::vector<std::pair<QString, size_t>> keys;
    keys.reserve(items.size());
    // Padding on the left makes numbers sort by size: with a width of 3, "9", "10" and "100"
    // become "  9", " 10" and "100". Without it "10" would come before "9". The suffix follows the
    // padded label, so it decides only between equal labels.
    for (size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(UpperCasePL(items[i].label.rightJustified(width, QLatin1Char(' ')) + items[i].suffix), i);
    // The sort is stable, so fields with equal keys keep the order they have in the document.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& k : keys)
        Lines.emplace_back(items[k.second].label + items[k.second].suffix, items[k.second].field);
}

void TFormulData::ReapplyValues()
{
    forAllFields([](TFormulField* f) { f->Reapply(); });
}

void TFormulData::ClearAllowNegative()
{
    forAllFields([](TFormulField* f) { f->SetAllowNegative(false); });
}

// --- tab navigation ---------------------------------------------------------------------

namespace {

// Documents of one form mostly hold the very texts of its definition: those compare by address.
bool sameText(const QString& A, const QString& B)
{
    return (A.constData() == B.constData() && A.size() == B.size()) || A == B;
}

bool sameQueue(const std::vector<TRecTabsQueue>& A, const std::vector<TRecTabsQueue>& B)
{
    // Letter case counts here, while IndexOfTab ignores it. Queues that differ only in case are
    // therefore kept apart, and each document gets back exactly the texts it was given.
    return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](const TRecTabsQueue& a, const TRecTabsQueue& b) {
        return sameText(a.Symbol, b.Symbol) && sameText(a.SubSymbol, b.SubSymbol);
    });
}

// The queues in use, by a hash of their texts: a new queue equal to one of them is not copied
// again. Held weakly, so a queue goes with the last document that has it.
std::shared_ptr<const std::vector<TRecTabsQueue>> sharedTabsQueue(const std::vector<TRecTabsQueue>& Queue)
{
    using TQueue = std::vector<TRecTabsQueue>;
    static std::mutex lock;
    static std::unordered_multimap<size_t, std::weak_ptr<const TQueue>> queues;
    static size_t sweepAt = 64;
    // a few entries spread over the queue tell most queues apart; equal ones are compared whole
    size_t hash = Queue.size();
    // With 40 entries the step is 5 and eight entries are hashed; with 7 it is 1 and all of them
    // are. Longer queues are sampled, so an equal hash proves nothing, and sameQueue decides
    // below.
    const size_t step = std::max<size_t>(1, Queue.size() / 8);
    for (size_t i = 0; i < Queue.size(); i += step)
        hash = qHashMulti(hash, Queue[i].Symbol, Queue[i].SubSymbol);
    const std::lock_guard<std::mutex> hold(lock);
    auto [first, last] = queues.equal_range(hash);
    // An entry whose last document is gone fails to lock and is passed over. One that locks is
    // held alive during the comparison and is then handed to the caller.
    for (auto it = first; it != last; ++it)
        if (auto held = it->second.lock(); held && sameQueue(*held, Queue))
            return held;
    if (queues.size() >= sweepAt) {
        std::erase_if(queues, [](const auto& q) { return q.second.expired(); });
        // The limit follows what survived the sweep, so sweeps do not come with every new queue.
        // If all 64 entries are alive the next one waits for 128; if 14 are left the limit stays
        // at 64.
        sweepAt = std::max<size_t>(64, queues.size() * 2);
    }
    auto made = std::make_shared<const TQueue>(Queue);
    queues.emplace(hash, made);
    return made;
}

const std::vector<TRecTabsQueue>& noQueue()
{
    static const std::vector<TRecTabsQueue> none;
    return none;
}

} // namespace

// An empty queue is stored as null, and tabStep then follows the tab order of the field list. The
// version rises on every call, even when the shared queue turns out to be the same one.
void TFormulData::SetTabsQueue(const std::vector<TRecTabsQueue>& Queue)
{
    if (Queue.empty())
        m_tabsQueue.reset();
    else
        m_tabsQueue = sharedTabsQueue(Queue);
    ++m_tabsQueueVersion;
}

// Takes over a queue that is already shared, without comparing or copying it. Pass null for no
// queue: tabStep follows any queue that is not null, an empty one included.
void TFormulData::ShareTabsQueue(std::shared_ptr<const std::vector<TRecTabsQueue>> Queue)
{
    m_tabsQueue = std::move(Queue);
    ++m_tabsQueueVersion;
}

int TFormulData::IndexOfTab(const QString& Symbol, const QString& SubSymbol) const
{
    const std::vector<TRecTabsQueue>& queue = m_tabsQueue ? *m_tabsQueue : noQueue();
    for (size_t i = 0; i < queue.size(); ++i)
        if (SameTextPL(queue[i].Symbol, Symbol) && SameTextPL(queue[i].SubSymbol, SubSymbol))
            return int(i);
    return -1;
}

TFormulField* TFormulData::FindNextField(const QString& Symbol, const QString& SubSymbol, bool SkipNoTab,
                                         bool SkipReadOnly, const TFormulFieldList* Exclude, bool Wrap) const
{
    return tabStep(Symbol, SubSymbol, SkipNoTab, SkipReadOnly, Exclude, Wrap, true);
}

TFormulField* TFormulData::FindPrevField(const QString& Symbol, const QString& SubSymbol, bool SkipNoTab,
                                         bool SkipReadOnly, const TFormulFieldList* Exclude, bool Wrap) const
{
    return tabStep(Symbol, SubSymbol, SkipNoTab, SkipReadOnly, Exclude, Wrap, false);
}

namespace {

// The neighbour of Field in the tab order of its position's fields.
TFormulField* neighbourInPosition(const TFormulFieldList& position, const TFormulField* Field, bool Forward)
{
    // Gives null when Field is missing, is not indexed among these fields, or already stands at
    // the end in the direction asked; tabStep then moves on to another position of the queue.
    if (!Field)
        return nullptr;
    const TFieldIndex& tabs = position.TabIndex();
    const int i = tabs.IndexOf(TFormulFieldList::TabOrderKey(Field), Field);
    if (i < 0)
        return nullptr;
    const int j = Forward ? i + 1 : i - 1;
    return j >= 0 && j < tabs.Count() ? tabs.FieldAt(j) : nullptr;
}

} // namespace

// Finds the field that the tab key leads to. Without a queue it walks the field list's own tab
// order, where Exclude and Wrap play no part. With a queue it looks up the current entry, picks
// the neighbouring one as its start and takes the first entry whose candidate is accepted. Null
// means that there is nowhere to go.
TFormulField* TFormulData::tabStep(const QString& Symbol, const QString& SubSymbol, bool SkipNoTab,
                                   bool SkipReadOnly, const TFormulFieldList* Exclude, bool Wrap, bool Forward) const
{
    const auto skipped = [&](const TFormulField* f) {
        return (f->NoEdit() && SkipReadOnly) || (f->NoTab() && SkipNoTab);
    };
    if (!m_tabsQueue) {
        TFormulField* f = FindField(Symbol, SubSymbol);
        // equal tab keys would lead back to the same field: the walk is bounded
        for (int steps = 0; f && steps <= m_fields.Count(); ++steps) {
            f = Forward ? m_fields.NextInTabOrder(f) : m_fields.PrevInTabOrder(f);
            if (!f || !skipped(f))
                return f;
        }
        return nullptr;
    }

    int b = IndexOfTab(Symbol, SubSymbol);
    // A field with a sub-symbol may have no entry of its own in the queue. The step then goes
    // first to its neighbour within the same position; past the last of them it continues from the
    // entry of the whole position, the one with an empty sub-symbol.
    if (!SubSymbol.isEmpty() && b < 0) {
        TFormulFieldList position;
        m_fields.CollectFields(Symbol, QString(), &position);
        if (TFormulField* n = neighbourInPosition(position, FindField(Symbol, SubSymbol), Forward))
            return n;
        b = IndexOfTab(Symbol, QString());
    }
    if (b < 0)
        return nullptr;

    const int count = TabsQueueCount();
    int start;
    // With five entries, a step forward from entry 4 starts at 0 when wrapping and otherwise gives
    // -1, which ends the search. A step back from entry 0 starts at 4 in the same way.
    if (Forward)
        start = b + 1 < count ? b + 1 : (Wrap ? 0 : -1);
    else
        start = b > 0 ? b - 1 : (Wrap ? count - 1 : -1);
    if (start < 0)
        return nullptr;

    const auto candidateOf = [&](const TRecTabsQueue& entry) -> TFormulField* {
        TFormulFieldList gathered;
        m_fields.CollectFields(entry.Symbol, entry.SubSymbol, &gathered);
        if (gathered.Count() == 0)
            return nullptr;
        // the first (last) in tab order, else the first (last) gathered
        return Forward ? gathered.NextInTabOrder(nullptr) : gathered.PrevInTabOrder(nullptr);
    };
    // Beyond the skip rules, a field on page 0 or one listed in Exclude is not accepted. Each
    // queue entry offers a single candidate, so if that is turned down the search goes on to the
    // next entry.
    const auto accepted = [&](const TFormulField* f) {
        return f && !skipped(f) && f->GetPage() != 0 && !(Exclude && Exclude->IndexOf(f) >= 0);
    };
    // The first round runs from start to the end of the queue, the second over its whole length.
    // Going forward from entry 3 of five, that is entry 4, then 0 to 4. The starting entry is thus
    // reached again and can be the answer when no other is accepted.
    for (int round = 0; round < (Wrap ? 2 : 1); ++round) {
        const int from = round == 0 ? start : (Forward ? 0 : count - 1);
        for (int i = from; Forward ? i < count : i >= 0; i += Forward ? 1 : -1) {
            TFormulField* c = candidateOf((*m_tabsQueue)[size_t(i)]);
            if (accepted(c))
                return c;
        }
    }
    return nullptr;
}

// --- messages ---------------------------------------------------------------------------

void TFormulData::ClearMessages(const QString& Tag)
{
    // Tag narrows only the clearing of the document's own messages; the fields' messages are
    // cleared without it.
    forAllFields([](TFormulField* f) { f->Messages().Clear(); });
    m_messages.Clear(Tag);
}

namespace {

// How many deep resets and related walks run on this thread: one begun within another walks
// the relations as they stand (TFormulData::resetEach).
thread_local int t_resetting = 0;

thread_local quint64 t_relatedVisits = 0;

// The order in which reset marks are given: of a document's own mark and its group's, the one
// given later holds.
std::atomic<quint64> g_resetOrder{0};
// The first order given is 1, so a new group's 0 is never later than a document's own order, and
// the document's own mark holds until the group is reset.
quint64 nextResetOrder()
{
    return g_resetOrder.fetch_add(1, std::memory_order_relaxed) + 1;
}

constexpr quint8 FullyClean = TFormulData::csFlags | TFormulData::csAllowNegative | TFormulData::csErrorCodes;

} // namespace

// What related documents share so that a reset need not walk the relations again. It is held by
// its members and is replaced, not updated, when the relations change. The plain pointers in its
// lists are good only while Relations equals the current generation, which a document's destructor
// raises; so the lists are reached through currentGroup or after comparing the two.
struct TFormulData::TRelatedGroup {
    // the relations' generation the group was made under: it holds while that stands
    quint64 Relations = 0;
    // the documents that may have something for a reset to clear, and those with an engine
    // that may be prepared (each listed once, as its flag says)
    std::vector<TFormulData*> Touched;
    std::vector<TFormulData*> Prepared;
    // the last deep reset, which reached every document of the group, and when it was given
    quint64 ResetMark = 0;
    quint64 ResetOrder = 0;
    // every document of the group
    std::vector<TFormulData*> Members;
};

// Without Deep it clears this document alone and leaves the reset mark as it was. With Deep it
// draws a new mark and goes on to the related documents. t_resetting is raised in both cases, so
// that a deep reset begun from within does not work on a group's lists.
void TFormulData::ResetCalcState(TCalcResetOptions Options, const QString& Tag)
{
    const bool Deep = Options.Deep;
    const bool KeepAllowNegative = Options.KeepAllowNegative, KeepErrorCodes = Options.KeepErrorCodes;
    if (!Deep) {
        if (m_inResetCalcState)
            return;
        const auto guard = RaiseFlag(m_inResetCalcState);
        ++t_resetting;
        const Finally done{[] { --t_resetting; }};
        resetOwnCalcState(this, KeepAllowNegative, KeepErrorCodes, Tag);
        return;
    }
    ResetCalcState(KeepAllowNegative, KeepErrorCodes, Tag, NewResetMark());
}

// Marks start at 1. A caller can draw one and pass it to several deep resets: a document that
// already carries it returns at once, so related documents are cleared once per mark and not once
// per call.
quint64 TFormulData::NewResetMark()
{
    // one counter for every thread: a document reset on one thread may be reset on another later
    static std::atomic<quint64> marks{0};
    return marks.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Resets this document and those related to it, once for each Reset mark. A reset begun within
// another, or a document without relations, goes through resetEach. The nested case must not use
// the group: the outer walk holds a plain pointer to it and a reference to its list, and
// currentGroup could replace both.
void TFormulData::ResetCalcState(bool KeepAllowNegative, bool KeepErrorCodes, const QString& Tag, quint64 Reset)
{
    if (m_inResetCalcState || resetMark() == Reset)
        return;
    if (t_resetting > 0 || !hasRelations()) {
        resetEach(KeepAllowNegative, KeepErrorCodes, Tag, Reset);
        return;
    }
    ++t_resetting;
    const Finally done{[] { --t_resetting; }};
    TRelatedGroup* group = currentGroup();
    const auto guard = RaiseFlag(m_inResetCalcState);
    // A document with CalcKept set keeps its results, but it still receives the mark and the reset
    // still passes through it to the others.
    if (!CalcKept)
        resetOwnCalcState(this, KeepAllowNegative, KeepErrorCodes, Tag);
    // The reset reaches every document of the group, each once, and marks them all. Of the
    // others, one not listed as touched is clean and holds no message: its reset would
    // change nothing. A listed one stays listed while something is left for a reset to clear.
    group->ResetMark = Reset;
    group->ResetOrder = nextResetOrder();
    std::vector<TFormulData*>& touched = group->Touched;
    // The list is closed up in place as it is read: of A, B and C with B found clean, A and C
    // remain and listed ends at 2. The writing place never overtakes the reading place, so no
    // entry is lost.
    size_t listed = 0;
    for (size_t i = 0; i < touched.size(); ++i) {
        TFormulData* d = touched[i];
        if (d != this && !d->CalcKept && !d->m_inResetCalcState) {
            const auto inner = RaiseFlag(d->m_inResetCalcState);
            resetOwnCalcState(d, KeepAllowNegative, KeepErrorCodes, Tag);
        }
        // The flag must fall together with the entry. It tells whether the document stands in the
        // list, and it is what allows a later change to enter it again.
        if (d->m_calcStateClean == FullyClean && d->m_messages.Count() == 0)
            d->m_listedTouched = false;
        else
            touched[listed++] = d;
    }
    t_relatedVisits += touched.size();
    touched.resize(listed);
}

// Walks the relations themselves and puts the mark on each document separately, leaving the
// group's lists alone. A document is marked when it is put on the stack, not when it is taken off,
// so it cannot be stacked twice however many relations lead to it.
void TFormulData::resetEach(bool KeepAllowNegative, bool KeepErrorCodes, const QString& Tag, quint64 Reset)
{
    ++t_resetting;
    const Finally done{[] { --t_resetting; }};
    const auto guard = RaiseFlag(m_inResetCalcState);
    if (!CalcKept)
        resetOwnCalcState(this, KeepAllowNegative, KeepErrorCodes, Tag);
    // Every document reachable through sub, main and linked relations, each once: a reset
    // changes nothing that a second one would, and walking back into documents already reset
    // made a large set reset each document many times over.
    const quint64 order = nextResetOrder();
    std::vector<TFormulData*> todo{this};
    m_resetMark = Reset;
    m_resetOrder = order;
    const auto reach = [&](const auto& List) {
        for (int i = 0; i < List.Count(); ++i) {
            TFormulData* d = List.GetData(i);
            if (d->resetMark() != Reset) {
                d->m_resetMark = Reset;
                d->m_resetOrder = order;
                todo.push_back(d);
            }
        }
    };
    while (!todo.empty()) {
        TFormulData* d = todo.back();
        todo.pop_back();
        ++t_relatedVisits;
        if (d != this && !d->CalcKept) {
            // The reset of this document is already under way further up the call, so it is
            // neither cleared a second time nor are its relations followed from here.
            if (d->m_inResetCalcState)
                continue;
            const auto inner = RaiseFlag(d->m_inResetCalcState);
            resetOwnCalcState(d, KeepAllowNegative, KeepErrorCodes, Tag);
        }
        reach(d->m_subDatas);
        reach(d->m_mainDatas);
        reach(d->m_linkedDatas);
    }
}

// --- the documents related to this one ------------------------------------------------


quint64 TFormulData::RelatedVisits()
{
    return t_relatedVisits;
}

void TFormulData::CountRelatedVisits(quint64 Documents)
{
    t_relatedVisits += Documents;
}

bool TFormulData::hasRelations() const
{
    return m_mainDatas.Count() > 0 || m_subDatas.Count() > 0 || m_linkedDatas.Count() > 0;
}

// Of the two marks a document can carry, the one with the higher order counts. If the group was
// reset at order 7 and the document by resetEach at 8, its own mark holds; a group reset at 9 then
// takes over for all members without touching them.
quint64 TFormulData::resetMark() const
{
    return m_group && m_group->ResetOrder > m_resetOrder ? m_group->ResetMark : m_resetMark;
}

void TFormulData::listTouched()
{
    // once a group while the relations stand; a group made later lists it by its state
    m_listedTouched = true;
    if (m_group && m_group->Relations == RelationsGeneration())
        m_group->Touched.push_back(this);
}

// Returns the group of this document, made anew when the relations have changed since. The new
// group is set on every document reached, so a call on any of them finds it ready. The pointer
// should not be kept past a change of relations, as the group goes when its last member moves to
// another.
TFormulData::TRelatedGroup* TFormulData::currentGroup()
{
    const quint64 relations = RelationsGeneration();
    if (m_group && m_group->Relations == relations)
        return m_group.get();
    // the relations run both ways (each change makes both ends agree): the documents reached
    // from this one are those reached from any of them
    const auto group = std::make_shared<TRelatedGroup>();
    group->Relations = relations;
    std::vector<TFormulData*> todo;
    const auto enter = [&](TFormulData* D) {
        // what the group it leaves knew of its last reset goes with it
        if (D->m_group && D->m_group->ResetOrder > D->m_resetOrder) {
            // This must happen before m_group is replaced. The old group may hold the only record
            // of the last reset, and without it the document would be cleared again under a mark
            // it had already been given.
            D->m_resetMark = D->m_group->ResetMark;
            D->m_resetOrder = D->m_group->ResetOrder;
        }
        // Setting the group also marks the document as visited: reach enters only documents whose
        // group is another one.
        D->m_group = group;
        group->Members.push_back(D);
        ++t_relatedVisits;
        // Both listed flags are worked out afresh from the document's state, since a flag left
        // from the former group would say nothing about the new lists.
        D->m_listedTouched = D->m_calcStateClean != FullyClean || D->m_messages.Count() > 0;
        if (D->m_listedTouched)
            group->Touched.push_back(D);
        D->m_listedPrepared = !D->m_preparedBy.empty();
        if (D->m_listedPrepared)
            group->Prepared.push_back(D);
        todo.push_back(D);
    };
    const auto reach = [&](const auto& List) {
        for (int i = 0; i < List.Count(); ++i)
            if (TFormulData* d = List.GetData(i); d && d->m_group != group)
                enter(d);
    };
    enter(this);
    while (!todo.empty()) {
        TFormulData* d = todo.back();
        todo.pop_back();
        reach(d->m_subDatas);
        reach(d->m_mainDatas);
        reach(d->m_linkedDatas);
    }
    return m_group.get();
}

// Records that the engine with this Key may be prepared for the document. A key is kept once and a
// document listed once per group. Without a current group only the flag is set; currentGroup later
// builds its list from m_preparedBy.
void TFormulData::NotePrepared(quint64 Key)
{
    if (std::find(m_preparedBy.begin(), m_preparedBy.end(), Key) == m_preparedBy.end())
        m_preparedBy.push_back(Key);
    if (m_listedPrepared)
        return;
    m_listedPrepared = true;
    if (m_group && m_group->Relations == RelationsGeneration())
        m_group->Prepared.push_back(this);
}

// Calls Unprepare for the related documents that Key has prepared, without visiting the rest. A
// document prepared under 5 and 9 loses 5 and stays listed because of 9; one without any key left
// drops out of the list, and its flag is cleared so that NotePrepared can list it again.
void TFormulData::UnprepareRelated(quint64 Key, const std::function<void(TFormulData*)>& Unprepare)
{
    if (!hasRelations())
        return;
    std::vector<TFormulData*>& prepared = currentGroup()->Prepared;
    t_relatedVisits += prepared.size();
    size_t listed = 0;
    for (size_t i = 0; i < prepared.size(); ++i) {
        TFormulData* d = prepared[i];
        // this document's own engine is the caller's to unprepare
        if (d != this) {
            if (const auto at = std::find(d->m_preparedBy.begin(), d->m_preparedBy.end(), Key);
                at != d->m_preparedBy.end()) {
                // The key goes before the callback runs, so if the document is prepared again
                // during it, NotePrepared enters the key anew and the document stays listed.
                d->m_preparedBy.erase(at);
                Unprepare(d);
            }
        }
        if (d->m_preparedBy.empty())
            d->m_listedPrepared = false;
        else
            prepared[listed++] = d;
    }
    prepared.resize(listed);
}

// Gives the same address for all documents related to each other, and its own address to a
// document that stands alone. Compare such keys only under one relations generation, because a
// change of relations leads to a new group at another address.
const void* TFormulData::RelatedKey()
{
    return hasRelations() ? static_cast<const void*>(currentGroup()) : this;
}

bool TFormulData::RelatedGoesBy(const QString& Alias)
{
    if (!hasRelations())
        return SameTextPL(GetAlias(), Alias);
    const std::vector<TFormulData*>& members = currentGroup()->Members;
    return std::any_of(members.begin(), members.end(), [&](const TFormulData* D) { return SameTextPL(D->GetAlias(), Alias); });
}

// --- relations --------------------------------------------------------------------------

void TFormulData::AddMainData(TFormulData* Main)
{
    ++g_relationsGeneration;
    if (!Main)
        return;
    if (m_mainDatas.IndexOfData(Main) < 0)
        m_mainDatas.AddData(Main);
    if (Main->IndexOfSubData(this) < 0)
        Main->m_subDatas.Add(GetAlias(), this);
}

void TFormulData::RemoveMainData(TFormulData* Main)
{
    ++g_relationsGeneration;
    // A document being destroyed undoes its relations itself, so while the flag stands at either
    // end the lists are left to its destructor.
    if (!Main || m_destroying || Main->m_destroying)
        return;
    removeFrom(m_mainDatas, Main);
    removeFrom(Main->m_subDatas, this);
}

void TFormulData::RemoveSubData(TFormulData* Sub)
{
    ++g_relationsGeneration;
    if (!Sub || m_destroying || Sub->m_destroying)
        return;
    removeFrom(m_subDatas, Sub);
    removeFrom(Sub->m_mainDatas, this);
}

// Starts each search with an empty set of visited documents; its size afterwards is kept as the
// measure of how far the search went.
TFormulData* TFormulData::FindSubData(const QString& Alias, bool Deep)
{
    CheckDocumentThread("TFormulData::FindSubData");
    TSearchVisits visited;
    TFormulData* found = findSubData(Alias, Deep, visited);
    m_lastSearchVisits = int(visited.size());
    return found;
}

// The document's own subs come first. Only when none of them goes by the alias does a deep search
// turn to the documents that share subs with this one.
TFormulData* TFormulData::findSubData(const QString& Alias, bool Deep, TSearchVisits& Visited)
{
    if (!enter(Visited, this))
        return nullptr;
    if (TFormulData* d = findByAlias(m_subDatas, Alias))
        return d;
    return Deep ? findAcross(Alias, true, Visited) : nullptr;
}

// Searches sideways, through documents that share a relation with this one. If this document and
// M2 both have the sub S, then M2's own alias is tried first and after that M2's subs, deeply. The
// search for linked documents does the same through the links of the linked documents.
TFormulData* TFormulData::findAcross(const QString& Alias, bool Sub, TSearchVisits& Visited)
{
    for (TFormulData* listed : Sub ? docsOf(m_subDatas) : docsOf(m_linkedDatas)) {
        const std::vector<TFormulData*> others = Sub ? docsOf(listed->m_mainDatas) : docsOf(listed->m_linkedDatas);
        // A list with a single entry holds only this document, so it leads nowhere new.
        if (others.size() <= 1)
            continue;
        for (TFormulData* d : others) {
            if (d == this)
                continue;
            if (SameTextPL(d->GetAlias(), Alias))
                return d;
            if (TFormulData* found = Sub ? d->findSubData(Alias, true, Visited) : d->findLinkedData(Alias, Visited))
                return found;
        }
    }
    return nullptr;
}

void TFormulData::AddLinkedData(TFormulData* Other)
{
    ++g_relationsGeneration;
    if (!Other || m_inAddLinkedData || IndexOfLinkedData(Other) >= 0)
        return;
    // The flag ends the mutual call. A calls B, B calls A back, and A returns at once because its
    // flag is up; B then enters A, and finally A enters B. Both ends are filled by a call on
    // either of them.
    const auto guard = RaiseFlag(m_inAddLinkedData);
    Other->AddLinkedData(this);
    m_linkedDatas.Add(Other->GetAlias(), Other);
}

void TFormulData::RemoveLinkedData(TFormulData* Other)
{
    ++g_relationsGeneration;
    if (!Other || m_destroying || Other->m_destroying)
        return;
    removeFrom(m_linkedDatas, Other);
    removeFrom(Other->m_linkedDatas, this);
}

TFormulData* TFormulData::FindLinkedData(const QString& Alias)
{
    CheckDocumentThread("TFormulData::FindLinkedData");
    TSearchVisits visited;
    TFormulData* found = findLinkedData(Alias, visited);
    m_lastSearchVisits = int(visited.size());
    return found;
}

TFormulData* TFormulData::findLinkedData(const QString& Alias, TSearchVisits& Visited)
{
    if (!enter(Visited, this))
        return nullptr;
    if (TFormulData* d = findByAlias(m_linkedDatas, Alias))
        return d;
    return findAcross(Alias, false, Visited);
}

// Replaces the links among all documents reachable from this one by a simple chain: A, B and C
// that were all linked to each other become A to B and B to C. All lists are emptied before the
// first new link is made, since AddLinkedData passes over a link it still finds. A search by alias
// still gets from one end to the other, as findAcross goes on from document to document.
void TFormulData::RelinkLinkedDatas()
{
    ++g_relationsGeneration;
    TTempFormulList docs;
    std::vector<TFormulData*> stack{this};
    while (!stack.empty()) {
        TFormulData* d = stack.back();
        stack.pop_back();
        if (docs.Add(d) < 0)
            continue;
        const std::vector<TFormulData*> linked = docsOf(d->m_linkedDatas);
        // Pushed in reverse, the first linked document is taken off the stack first, so the chain
        // follows the order of the link lists.
        stack.insert(stack.end(), linked.rbegin(), linked.rend());
    }
    for (int i = 0; i < docs.Count(); ++i)
        docs.GetData(i)->m_linkedDatas = TLinkedDatas();
    for (int i = 0; i + 1 < docs.Count(); ++i)
        docs.GetData(i)->AddLinkedData(docs.GetData(i + 1));
}

// --- captions, printing, variables ------------------------------------------------------

QString TFormulData::GetCaption(bool UseUser) const
{
    return UseUser && !UserCaption.isEmpty() ? UserCaption : Caption;
}

// The user's own short caption goes before everything else. Next come the descriptions that the
// main documents give for this document's alias, equal ones listed once; a document without a main
// looks in its own table. If that yields nothing the form's short caption is used, and the
// captions of the mains are added at the end where GetMainDatasCaption gives any.
QString TFormulData::GetShortCaption(bool UseUser) const
{
    if (UseUser && !ShortUserCaption.isEmpty())
        return ShortUserCaption;
    const QString alias = GetAlias();
    const auto describe = [&alias](const TFormulData* d) {
        return d->m_aliases ? d->m_aliases->GetDescription(alias) : QString();
    };
    QString text;
    if (MainDataCount() > 0 && !alias.isEmpty()) {
        QStringList descriptions;
        for (const TFormulData* main : docsOf(m_mainDatas))
            if (!descriptions.contains(describe(main)))
                descriptions.append(describe(main));
        text = descriptions.join(QStringLiteral(", "));
    } else {
        text = describe(this);
    }
    if (text.isEmpty())
        text = ShortCaption;
    const QString mains = GetMainDatasCaption();
    if (!mains.isEmpty())
        text += QStringLiteral(" do: ") + mains;
    return text;
}

// Names the main documents only when the list holds more than one document with a form symbol and
// no main of its own; with a single one the caption would distinguish nothing. It calls
// GetShortCaption of each main, which can climb further, so the main relations must not form a
// circle.
QString TFormulData::GetMainDatasCaption() const
{
    if (MainDataCount() == 0 || !m_dataList)
        return QString();
    int roots = 0;
    for (int i = 0; i < m_dataList->Count(); ++i) {
        const TFormulData* d = m_dataList->GetData(i);
        if (!d->FormSymbol.isEmpty() && d->MainDataCount() == 0)
            ++roots;
    }
    if (roots <= 1)
        return QString();
    QStringList captions;
    for (const TFormulData* main : docsOf(m_mainDatas))
        captions.append(main->GetShortCaption(true));
    return captions.join(QStringLiteral(", "));
}

// The first printing sets both moments to the same value, because the clock is read once; later
// ones move only LastPrinted. Passing false forgets both.
void TFormulData::SetPrinted(bool Printed)
{
    if (!Printed) {
        FirstPrinted = LastPrinted = QDateTime();
        return;
    }
    const QDateTime now = Now();
    if (!FirstPrinted.isValid())
        FirstPrinted = now;
    LastPrinted = now;
}

// Serves both setting and asking, over main and sub relations but not linked ones. When setting,
// it goes through the whole set and gives false; when asking, it stops at the first printed
// document. This document is entered as visited even when IncludeSelf is false, so a related one
// cannot lead back and count it after all.
bool TFormulData::printedWalk(bool IncludeSelf, bool Set, bool Printed, std::vector<TFormulData*>& Visited)
{
    if (std::find(Visited.begin(), Visited.end(), this) != Visited.end())
        return false;
    Visited.push_back(this);
    if (IncludeSelf) {
        if (Set)
            SetPrinted(Printed);
        else if (IsPrinted())
            return true;
    }
    std::vector<TFormulData*> related = docsOf(m_mainDatas);
    for (TFormulData* d : docsOf(m_subDatas))
        related.push_back(d);
    for (TFormulData* d : related) {
        if (d->printedWalk(true, Set, Printed, Visited) && !Set)
            return true;
    }
    return false;
}

void TFormulData::SetPrintedInSet(bool IncludeSelf, bool Printed)
{
    std::vector<TFormulData*> visited;
    printedWalk(IncludeSelf, true, Printed, visited);
}

bool TFormulData::IsPrintedInSet(bool IncludeSelf)
{
    std::vector<TFormulData*> visited;
    return printedWalk(IncludeSelf, false, false, visited);
}

QVariant TFormulData::GetVariable(const QString& Name)
{
    return m_variables.GetValue(Name);
}

void TFormulData::SetVariable(const QString& Name, const QVariant& Value)
{
    m_variables.SetValue(Name, Value);
}
