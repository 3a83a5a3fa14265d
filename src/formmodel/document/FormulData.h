#pragma once

#include "base/QelClasses.h"
#include "base/QelFields.h"
#include "formmodel/fields/ErrorList.h"
#include "formmodel/document/FormulAliases.h"
#include "formmodel/document/FormulDocList.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/definitions/FormulLayers.h"
#include "formmodel/definitions/SourceElement.h"

#include <QDateTime>
#include <QSet>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class QIODevice;
class QObject;
class TCustomFormulCalc;
class TFormulData;
class TParamsFields;
struct TDefinitionText;

// A listener's hook on a document: the page views, the error panel and the calculation
// objects each own one and attach it with AddDataLink. A link knows its document and leaves
// it when destroyed, so a detached or destroyed link is never called.
class TDataLink {
public:
    using TNotify = std::function<void(TDataLink* Sender)>;

    TDataLink() = default;
    ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    void SetOnActivate(TNotify Handler) { m_onActivate = std::move(Handler); }
    void SetOnDeactivate(TNotify Handler) { m_onDeactivate = std::move(Handler); }
    void SetOnChange(TNotify Handler) { m_onChange = std::move(Handler); }
    TFormulData* Document() const { return m_document; }

private:
    friend class TFormulData;
    TNotify m_onActivate, m_onDeactivate, m_onChange;
    TFormulData* m_document = nullptr;
};

// One entry of the tab order the calculation engine may set on a document.
struct TRecTabsQueue {
    QString Symbol;
    QString SubSymbol;
};

// What a reset of the calculation state reaches and keeps: Deep, the related documents too.
struct TCalcResetOptions {
    bool Deep = false;
    bool KeepAllowNegative = false;
    bool KeepErrorCodes = false;
};

// How a data text is read: KeepSettings, the display settings stay as they are; ResetExtras, a
// read field's note, formula and other extras are cleared first; Merge, fields the text does not
// name keep their values.
struct TDataReadOptions {
    bool KeepSettings = false;
    bool ResetExtras = false;
    bool Merge = false;
};

// What a data text holds: AllFields, empty fields too; SysValues, the fields' system value texts;
// ExtSymbols, extended keys; WithParams, the parameter lines and each field's attributes.
struct TDataWriteOptions {
    bool AllFields = false;
    bool SysValues = false;
    bool ExtSymbols = false;
    bool WithParams = false;
};

// A field and the label it is listed under (GetFieldList).
using TFieldLabelList = std::vector<std::pair<QString, TFormulField*>>;

// One form document: one filled-in form of a declaration set (a return, an attachment, a
// payment slip). It owns the definition elements parsed from the form's definition, the
// fields built from them, its message list, named variables and help index, and knows its
// related documents: the main documents it is attached to, the sub documents attached to it
// and the linked documents that share data with it both ways (none of which it owns).
// Listeners attach TDataLink objects to hear of activation and data changes. The document
// window creates it, loads definition and data, and frees it when the document is closed.
//
// Plain attributes are public members; those whose change has an effect go through setters.
class TFormulData {
public:
    using TNotifyEvent = std::function<void(TFormulData* Sender)>;
    using TSaveParamsEvent = std::function<void(TFormulData* Sender, QStringList& Lines)>;
    using TLoadParamEvent = std::function<void(TFormulData* Sender, QString& Key, QString& Value)>;

    TFormulData();
    ~TFormulData();
    TFormulData(const TFormulData&) = delete;
    TFormulData& operator=(const TFormulData&) = delete;

    // --- identity and definition attributes ----------------------------------------------
    QString FormSymbol;
    QString Caption, ShortCaption, ShortCaption2, Test;
    QString UserCaption, ShortUserCaption;
    int Charset = 0;
    // Formatting defaults of the form element; fields without an element of their own use
    // them (DateFormat is ShortDateFormat, TimeFormat LongTimeFormat).
    TFormatSettings FormatSettings;
    QString HelpArchive, HelpPage, HelpDefaultTab;
    // The data reader makes a field for an unknown key instead of reporting it.
    bool AcceptUndefinedField = true;
    bool ReadOnly = false;

    const QString& GetID() const { return m_id; }
    // Re-enters the document's list under the new ID.
    void SetID(const QString& Id);
    const QString& Alias() const { return m_alias; }
    // Alias, or FormSymbol without one.
    QString GetAlias() const;
    void SetAlias(const QString& Value);
    void SetCaption(const QString& Text) { Caption = Text; }
    void SetUserCaption(const QString& Text) { UserCaption = Text; }
    void SetShortUserCaption(const QString& Text) { ShortUserCaption = Text; }
    // The program's default (238, central European) when the definition gives none.
    int GetCharset() const { return Charset == 0 ? 238 : Charset; }
    void SetCharset(int Value) { Charset = Value; }

    // --- display settings (the data text's parameter block) ------------------------------
    bool UpperCase = false;
    QString FontName;
    quint8 FontStyle = 0;  // bold 1, italic 2, underline 4, strike-out 8
    qint32 FontColor = 0;
    bool FontColorSet = false;  // only then is FontColor written
    bool FontDef = true;
    quint8 StrikeOut() const { return m_strikeOut; }
    quint8 StrikeOutType() const { return m_strikeOutType; }
    // Both pass a new value on to every field.
    void SetStrikeOut(quint8 Value);
    void SetStrikeOutType(quint8 Value);
    const QString& Note() const { return m_note; }
    // A changed note marks the document modified.
    void SetNote(const QString& Text);

    // --- definition ----------------------------------------------------------------------
    TFormulFieldList& Fields() { return m_fields; }
    const TFormulFieldList& Fields() const { return m_fields; }
    // A definition loaded from a project shares its elements with every document of the same
    // form and content: nobody changes them. A document built by hand owns its list.
    TSourceElementList& Elements() { return *m_elements; }
    const TSourceElementList& Elements() const { return *m_elements; }
    // This document's copy of the attributes of a definition element that its fields changed;
    // nullptr while they are as parsed.
    const TElementAttributes* ChangedElement(const TSourceElement* Element) const;
    // Makes the copy on first use.
    TElementAttributes& ChangeElement(const TSourceElement* Element);
    // (taken to be changed: the document may have something for a reset to clear)
    TErrorList& Messages()
    {
        noteTouchedInGroup();
        return m_messages;
    }
    // Lines of a field key, "=" and a help topic.
    const THelpIndex& HelpIndex() const { return m_helpIndex; }
    void SetHelpIndex(const QStringList* Lines);
    const TCorrectList& GetCorrectList() const { return m_corrections; }
    void SetCorrections(const QStringList* Lines);
    // The definition's alias table, made on first use.
    TAliases& GetAliases();
    bool HasAliases() const { return m_aliases && m_aliases->Count() > 0; }
    void SetAliasTable(const QStringList* Table);
    TLayerList& Layers() { return m_layers; }
    void RebuildLayers() { m_layers.Refresh(); }

    // Frees all fields and definition elements.
    void Clear();
    // Empties elements and fields, then builds from Lines; updates are held meanwhile.
    void LoadDefinition(const QStringList& Lines, int Kind, int Option);
    // The same for a text definition of a project (Option as below), whose elements are parsed
    // once per process and shared by every document that loads the same definition.
    void LoadDefinition(const TDefinitionText& Definition, int Option);
    // Kind 2 is a text definition, parsed into the elements (Option is the page of elements
    // that name none), from which the fields are built; other kinds build nothing. A
    // definition the parser refuses throws EQelError.
    void LoadDefinitionKind(const QStringList& Lines, int Kind, int Option);
    // The stream's lines (code page 1250) through LoadDefinition.
    void LoadDefinitionFromStream(QIODevice& Stream, int Kind, int Option);
    // No source clears the document; any other source is ignored.
    void Assign(const TFormulData* Source);
    // Called by the field builder for the form element.
    void ApplyFormElement(const TSourceData& Element);
    int GetPageCount() const { return m_elements->MaxPage(); }
    // "1,2,...,n"; empty without pages.
    QString GetPageListText() const;

    // --- activity, changes, listeners ----------------------------------------------------
    bool Active() const { return m_active; }
    void SetActive(bool Value);
    TNotifyEvent OnAfterActivate, OnAfterDeactivate;
    TSaveParamsEvent OnSaveParams;
    TLoadParamEvent OnLoadParam;
    void AddDataLink(TDataLink* Link);
    void RemoveDataLink(TDataLink* Link);

    // The change handler every field of the document gets.
    void FieldChanged(TFormulField* Field);
    TFormulField::TChangeHandler FieldChangeHandler();
    void Changed();
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }
    bool Modified() const { return m_modified; }
    // Setting False also clears Changed and Modified of every field.
    void SetModified(bool Value);
    TFormulField* LastChangedField() const { return m_lastChangedField; }
    // Grows with every change a field of the document tells it of: while it stands still, the
    // document's fields hold what they held.
    quint64 FieldChanges() const { return m_fieldChanges; }

    // --- fields --------------------------------------------------------------------------
    TFormulField* FindField(const QString& Symbol, const QString& SubSymbol = QString()) const;
    // The field's Value; an empty text when there is no such field.
    QVariant GetFieldValue(const QString& Symbol, const QString& SubSymbol = QString()) const;
    // Makes the field first when there is none.
    void SetFieldValue(const QString& Symbol, const QString& SubSymbol, const QVariant& Value);
    // A field made at run time is hidden, read-only and out of the tab order.
    TFormulField* FindOrAddField(const QString& Symbol, const QString& SubSymbol, bool Create,
                                 const TFormulField* Template);
    TFormulField* FindOrAddTypedField(const QString& Symbol, const QString& SubSymbol, int TabOrder,
                                      quint8 DataType, bool Create);
    // A sub-field of Master that the engine makes; edited through the sub-field editor.
    TFormulField* AddSubField(const QString& Symbol, const QString& SubSymbol, TFormulField* Master,
                              const QString& ExtSymbol, const QString& Label);
    // The sub-field AddSubField makes where no field has its key yet, given the identity it
    // takes (a sub-field of a master of the same identity, with the same texts, took it before)
    // and the default parameters of the form (FieldParams): no look-up and no identity made.
    TFormulField* AddKnownSubField(TFormulField* Master, const TFieldIdentity* Identity, const TParamsFields* Params);
    // The default parameters registered for the fields of this document's form, or none.
    const TParamsFields* FieldParams() const;
    // The editable, visible fields that are their own masters, by label in numeric order.
    void GetFieldList(TFieldLabelList& Lines) const;
    void ReapplyValues();
    void ClearAllowNegative();

    // Documents of one form get equal queues: they share one copy.
    void SetTabsQueue(const std::vector<TRecTabsQueue>& Queue);
    // The queue another document of the form took (SharedTabsQueue), or none: it is not
    // compared with the queues in use again.
    void ShareTabsQueue(std::shared_ptr<const std::vector<TRecTabsQueue>> Queue);
    const std::shared_ptr<const std::vector<TRecTabsQueue>>& SharedTabsQueue() const { return m_tabsQueue; }
    // Changes with every SetTabsQueue.
    quint64 TabsQueueVersion() const { return m_tabsQueueVersion; }
    int TabsQueueCount() const { return m_tabsQueue ? int(m_tabsQueue->size()) : 0; }
    int IndexOfTab(const QString& Symbol, const QString& SubSymbol) const;
    TFormulField* FindNextField(const QString& Symbol, const QString& SubSymbol, bool SkipNoTab, bool SkipReadOnly,
                                const TFormulFieldList* Exclude, bool Wrap) const;
    TFormulField* FindPrevField(const QString& Symbol, const QString& SubSymbol, bool SkipNoTab, bool SkipReadOnly,
                                const TFormulFieldList* Exclude, bool Wrap) const;

    // --- messages ------------------------------------------------------------------------
    // Empties every field's message list and removes the document's messages with Tag (all
    // of them for an empty Tag).
    void ClearMessages(const QString& Tag);
    void ResetCalcState(TCalcResetOptions Options, const QString& Tag);
    // The same deep reset for several documents at once: a document reset by one of them
    // (marked with Reset, a mark from NewResetMark) is not walked again.
    void ResetCalcState(bool KeepAllowNegative, bool KeepErrorCodes, const QString& Tag, quint64 Reset);
    // A mark no document carries yet, for one deep reset of one or more documents.
    static quint64 NewResetMark();
    // Told by a field whenever it takes something a reset clears (an engine flag, a message,
    // an error code, a value): until then a reset of the document has nothing to do.
    void CalcStateTouched()
    {
        m_calcStateClean = 0;
        noteTouchedInGroup();
    }
    // What the last reset left cleared and nothing has touched since (TCleanState bits).
    quint8 CalcStateClean() const { return m_calcStateClean; }
    void SetCalcStateClean(quint8 Bits) { m_calcStateClean = Bits; }
    enum TCleanState : quint8 { csFlags = 1, csAllowNegative = 2, csErrorCodes = 4 };

    // --- the documents related to this one ----------------------------------------------
    // A deep reset and a calculation's preparation reach every document related to the one
    // they start from (through sub, main and linked relations, over any number of steps): in
    // a set of linked returns every return, for each return calculated. The related documents
    // form a group, made again once the relations change, which lists the few of them that
    // may have something to clear and those with an engine that may be prepared: such a walk
    // goes through those only, at the cost of what it changes, not of the set's size.
    //
    // Key, an engine's manager, prepared an engine of this document.
    void NotePrepared(quint64 Key);
    // Calls Unprepare for each document of this one's group, itself among them, that an
    // engine of Key may have been prepared for since the last such call (Unprepare unprepares
    // the document's engine of Key, if any: every other document of the group has none that
    // is prepared); nothing for a document without relations.
    void UnprepareRelated(quint64 Key, const std::function<void(TFormulData*)>& Unprepare);
    // The group this document is in, as a key: one for all the documents related to each
    // other while the relations stand, another for each other group (a document without
    // relations is a group of its own). What one document finds of the set by alias holds for
    // the others of its group and for no other document (the returns of separate taxpayers).
    const void* RelatedKey();
    // Whether this document or one related to it goes by Alias (letter case ignored).
    bool RelatedGoesBy(const QString& Alias);
    // How many documents the walks over related documents (deep resets, preparations, the
    // engines' walks) have looked at on this thread: what a calculation costs beyond its own
    // documents, for the tests.
    static quint64 RelatedVisits();
    static void CountRelatedVisits(quint64 Documents);

    // --- relations -----------------------------------------------------------------------
    void AddMainData(TFormulData* Main);
    void RemoveMainData(TFormulData* Main);
    void RemoveSubData(TFormulData* Sub);
    int MainDataCount() const { return m_mainDatas.Count(); }
    TFormulData* GetMainData(int Index) const { return m_mainDatas.GetData(Index); }
    int MainDataIDCount() const { return int(m_mainDataIds.size()); }
    QString GetMainDataID(int Index) const { return m_mainDataIds.at(Index); }
    void AddMainDataID(const QString& Id) { m_mainDataIds.append(Id); }

    int SubDataCount() const
    {
        CheckDocumentThread("TFormulData::SubDataCount");
        return m_subDatas.Count();
    }
    TFormulData* GetSubData(int Index) const
    {
        CheckDocumentThread("TFormulData::GetSubData");
        return m_subDatas.GetData(Index);
    }
    int IndexOfSubData(const TFormulData* Doc) const { return m_subDatas.IndexOfData(Doc); }
    TFormulData* FindSubData(const QString& Alias, bool Deep);

    void AddLinkedData(TFormulData* Other);
    void RemoveLinkedData(TFormulData* Other);
    int LinkedDataCount() const { return m_linkedDatas.Count(); }
    TFormulData* GetLinkedData(int Index) const { return m_linkedDatas.GetData(Index); }
    int IndexOfLinkedData(const TFormulData* Doc) const { return m_linkedDatas.IndexOfData(Doc); }
    int LinkedDataIDCount() const { return int(m_linkedDataIds.size()); }
    QString GetLinkedDataID(int Index) const { return m_linkedDataIds.at(Index); }
    void AddLinkedDataID(const QString& Id) { m_linkedDataIds.append(Id); }
    TFormulData* FindLinkedData(const QString& Alias);
    // Grows with every change of any document's alias, form symbol or relations (main, sub
    // and linked documents), so that an index of a set can tell it is out of date.
    static quint64 RelationsGeneration();
    // How many documents the last FindSubData or FindLinkedData called on this document
    // entered; each is entered at most once per search.
    int LastSearchVisits() const { return m_lastSearchVisits; }
    // Links every document reachable through linked documents again as one chain.
    void RelinkLinkedDatas();
    // Grows with every write that changes the value of a field some link reads (see
    // TFormulField::MarkLinkedValue): while it stands still, such a field holds what it held.
    quint64 LinkedWrites() const { return m_linkedWrites; }
    void NoteLinkedWrite();
    // The same, of every document: starts at 1.
    static quint64 AllLinkedWrites();
    // For each kind of walk over related documents, the owner (a calculation manager) of the
    // innermost walk that stands in this document, or nullptr: kept by the walks, so that a
    // walk tells a document on its path without a search along the path.
    static constexpr int WalkKinds = 3;
    const void* WalkOwner[WalkKinds] = {};
    // For each kind of walk, the mark of the walk that last went through this document and
    // visited it (see TFormulCalcManager::WalkFinish).
    quint64 WalkFinished[WalkKinds] = {};
    // The calculation keeps the document as it stands in this round (its engine is left out,
    // its results and messages stay): a deep reset of the round passes over it.
    bool CalcKept = false;
    // The engine a calculation manager found for the document, with that manager's number and
    // engines' generation: written by its look-up, so that the next one finds the engine without
    // a look-up in its table while the engines stand (the table stays what counts; a document
    // entered with two managers carries the last one's).
    struct TEngineEntry {
        quint64 Manager = 0;  // no manager's number
        quint64 Generation = 0;
        TCustomFormulCalc* Engine = nullptr;
    };
    mutable TEngineEntry EngineEntry;

    TFormulDataList* GetDataList() const { return m_dataList; }
    // Takes the document out of its former list.
    void SetDataList(TFormulDataList* List);
    QObject* FormulWindow() const { return m_formulWindow; }
    void SetFormulWindow(QObject* Frame) { m_formulWindow = Frame; }

    // --- captions, printing, variables ---------------------------------------------------
    QString GetCaption(bool UseUser) const;
    // The user's short caption, else the descriptions of the document's role in the alias
    // tables of its main documents (or its own), else the definition's, with " do: " and
    // the main documents' captions when the set has several returns.
    QString GetShortCaption(bool UseUser) const;
    QString GetMainDatasCaption() const;

    QDateTime FirstPrinted, LastPrinted;  // invalid: never
    void SetPrinted(bool Printed);
    bool IsPrinted() const { return FirstPrinted.isValid(); }
    void SetPrintedInSet(bool IncludeSelf, bool Printed);
    bool IsPrintedInSet(bool IncludeSelf);

    QVariant GetVariable(const QString& Name);
    void SetVariable(const QString& Name, const QVariant& Value);
    void ClearVariables() { m_variables.Clear(); }

    // Shared in-memory files released with the document.
    void AddMemBufferName(const QString& Name) { m_memBufferNames.append(Name); }

    // --- data text -----------------------------------------------------------------------
    // Reads a data text from the first line; returns the index of the line after
    // "[ENDDATA]", the number of lines without one, or 0 without lines or fields. Never
    // throws on bad data: what cannot be used is reported in the message list.
    int LoadDataFromStrings(const QStringList* Lines, TDataReadOptions Options);
    // Appends the document's data text (without "[ENDDATA]").
    void SaveDataToStrings(QStringList* Lines, TDataWriteOptions Options);
    // Only the fields whose keys (data keys, or extended keys with ExtSymbols) are in Keys;
    // all for an empty list.
    void SaveDataToStringsFiltered(QStringList* Lines, const QStringList& Keys, TDataWriteOptions Options);
    // The field a data text line's key names. Under extended keys (ExtSymbols): the field
    // holding that extended key (the one added last of those sharing it), or, when no field
    // holds it, the field with that data key; a key shared with a position of that data key
    // names the position when the block gives the holder under its data key (BlockKeys: the
    // block's keys in upper case).
    TFormulField* FieldOfTextKey(const QString& Key, bool ExtSymbols, const QSet<QString>& BlockKeys) const;
    // The key Field goes under in a text of this document, one FieldOfTextKey takes back to
    // Field when the text gives every field; Always when its line is written even empty (the
    // holder of a shared key, given under its data key).
    QString TextKeyOf(const TFormulField* Field, bool ExtSymbols, bool& Always) const;

private:
    // Holds updates for a scope, released also when an exception passes.
    class TUpdateHold {
    public:
        explicit TUpdateHold(TFormulData& Doc) : m_doc(Doc) { m_doc.BeginUpdate(); }
        ~TUpdateHold() { m_doc.EndUpdate(); }
        TUpdateHold(const TUpdateHold&) = delete;
        TUpdateHold& operator=(const TUpdateHold&) = delete;

    private:
        TFormulData& m_doc;
    };

    void notifyLinks(bool Activate);
    // Placing: the field's extended symbol, tab order and sub label (the rest of its identity
    // is Template's, or none).
    // Known: the identity those make, when it is had already.
    std::unique_ptr<TFormulField> newHiddenField(const QString& Symbol, const QString& SubSymbol,
                                                 const TFormulField* Template, const TFieldIdentity& Placing,
                                                 const TFieldIdentity* Known = nullptr);
    // A new hidden field, with its help topic and default parameters, added to the fields.
    TFormulField* addHiddenField(const QString& Symbol, const QString& SubSymbol, const TFormulField* Template,
                                 const TFieldIdentity& Placing);
    // Applies the default parameters registered for the field, then adds it.
    TFormulField* addMadeField(std::unique_ptr<TFormulField> Field);
    TFormulField* addMadeField(std::unique_ptr<TFormulField> Field, const TParamsFields* Params);
    // The help topic the help index gives the key, or none.
    std::optional<QString> helpTopicOf(const QString& Key) const;
    // A sub-field takes the entries of its master.
    static void linkSubField(TFormulField* Field, TFormulField* Master);
    void forAllFields(const std::function<void(TFormulField*)>& Action);
    TFormulField* tabStep(const QString& Symbol, const QString& SubSymbol, bool SkipNoTab, bool SkipReadOnly,
                          const TFormulFieldList* Exclude, bool Wrap, bool Forward) const;
    // The documents one search has entered: a set linked all round is walked once, not
    // along every path through it.
    using TSearchVisits = std::unordered_set<const TFormulData*>;
    TFormulData* findSubData(const QString& Alias, bool Deep, TSearchVisits& Visited);
    TFormulData* findLinkedData(const QString& Alias, TSearchVisits& Visited);
    // A document under Alias found through a sub (linked) document that has more than one
    // main (linked) document.
    TFormulData* findAcross(const QString& Alias, bool Sub, TSearchVisits& Visited);
    bool printedWalk(bool IncludeSelf, bool Set, bool Printed, std::vector<TFormulData*>& Visited);
    struct TReadState;
    void resetDisplaySettings();
    void readParamLine(const QString& Line, TReadState& State);
    void readFieldLine(const QString& Line, const TReadState& State, bool ResetExtras);
    TFormulField* addUndefinedField(const QString& Key, bool ExtSymbols);
    void writeParams(QStringList& Lines, bool SysValues, bool ExtSymbols) const;
    static QString fieldDataLine(const TFormulField* Field, const QString& Key, bool AllFields, bool SysValues,
                                 bool WithParams);

    QString m_id;
    QString m_alias;
    QString m_note;
    TErrorList m_messages;
    // Empties elements and fields before a definition is loaded.
    void dropDefinition();

    std::shared_ptr<TSourceElementList> m_elements;
    std::unordered_map<const TSourceElement*, TElementAttributes> m_changedElements;
    TFormulFieldList m_fields;
    TVariantList m_variables;
    THelpIndex m_helpIndex;
    TCorrectList m_corrections;
    std::unique_ptr<TAliases> m_aliases;
    TLayerList m_layers{this};
    QStringList m_memBufferNames;
    std::vector<TDataLink*> m_dataLinks;
    std::shared_ptr<const std::vector<TRecTabsQueue>> m_tabsQueue;
    quint64 m_tabsQueueVersion = 0;
    quint64 m_linkedWrites = 0;

    TMainDatas m_mainDatas;
    TSubDatas m_subDatas;
    TLinkedDatas m_linkedDatas;
    TMainDataIDs m_mainDataIds;
    TLinkedDataIDs m_linkedDataIds;
    TFormulDataList* m_dataList = nullptr;
    QObject* m_formulWindow = nullptr;

    quint8 m_strikeOut = 3;
    quint8 m_strikeOutType = 1;
    bool m_active = false;
    int m_updateCount = 0;
    bool m_modified = false;
    TFormulField* m_lastChangedField = nullptr;
    quint64 m_fieldChanges = 0;

    bool m_destroying = false;
    int m_lastSearchVisits = 0;
    bool m_inAddLinkedData = false;
    bool m_inResetCalcState = false;
    quint8 m_calcStateClean = 0;
    // the mark of the last deep reset that reached the document, and when it was given (a
    // mark its group was given later counts instead)
    quint64 m_resetMark = 0;
    quint64 m_resetOrder = 0;
    // the group of related documents this one was last found in (current while the relations
    // stand), whether the document is listed there among those touched since their last
    // reset and among those with an engine that may be prepared, and the keys of the managers
    // of such engines
    struct TRelatedGroup;
    std::shared_ptr<TRelatedGroup> m_group;
    bool m_listedTouched = false;
    bool m_listedPrepared = false;
    std::vector<quint64> m_preparedBy;
    void noteTouchedInGroup()
    {
        if (!m_listedTouched) [[unlikely]]
            listTouched();
    }
    void listTouched();
    TRelatedGroup* currentGroup();
    bool hasRelations() const;
    quint64 resetMark() const;
    void resetEach(bool KeepAllowNegative, bool KeepErrorCodes, const QString& Tag, quint64 Reset);
};
