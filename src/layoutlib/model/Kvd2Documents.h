// Field definitions and values, correction sets, the form design, definitions,
// documents, the layout manager, the page painter and the two layout components.
#pragma once

#include "layoutlib/model/Kvd2Graphics.h"

#include <QHash>

namespace formqel {

// Named ahead because field definitions and values, declared first, take pointers to documents
// that are defined further down; up to there these types can be used just as pointers or
// references.
class TKVD2FormulData;
class TKVD2FormulDefinition;
class TKVD2CustomFieldData;
class TKVD2DataFieldsDefinitions;

// Numbered from 0 in this order. TKVD2RealFieldDefinition::RoundType holds the choice as a plain
// int, so the compiler does not check it, and reordering the names would change the meaning of
// numbers already held.
enum TKVD2RoundType { rt_Nearest, rt_Down, rt_Up, rt_Trunc };

// The two separator pairs stand here in another order than in TKVD2FormulData and MakeDocDataXML,
// which put the decimal character before the thousand character and DateChar before DateFormat.
// Fill this by member name: a positional initializer copied from there would swap the texts and
// still compile.
struct TRDefaultParams {
    QString ThousandChar, DecimalChar, DateFormat, DateChar;
};

// Passed by reference next to the text of a field, so a handler that leaves it alone gives back
// what the caller put in: by default colour 0, no font name and no styles.
struct TRParamForFieldData {
    TColor DataColor = 0;
    QString FontName;
    unsigned FontStyles = 0;
};

// ---------------------------------------------------------------- field definitions

class TKVD2FieldDefinition : public TKVD2BasicGraphNoAbstract {
public:
    using TKVD2BasicGraphNoAbstract::TKVD2BasicGraphNoAbstract;
    // The element is named by its ID, not by a pointer, so an entry does not keep the element
    // alive and has to be resolved when it is needed.
    struct TRGraphicElementsID {
        int ID = 0;
        bool Temporary = false;
    };
    QString Caption, DisplaySymbol, SubType, Symbol;
    bool NoEditing = false;
    // TKVD2DataFieldsDefinitions keeps a look-up derived from these lists. Code that changes them
    // directly has to call ForgetElementIndex there, or an element may still lead to the field it
    // had before.
    std::vector<TRGraphicElementsID> FGraphicElementsID;

    int GetGraphicElementID(int index) const;
    int GraphicElementCount() const { return int(FGraphicElementsID.size()); }
    // After giving elements to fields, call ForgetElementIndex on the set of definitions that
    // holds them, so that GetFieldByElementID sees the new ones.
    int AddGraphicElementID(int id, bool temporary);
    bool GraphicElementIDRemove(int id);
    // The answers from here down to SubFieldCount describe a field that stands alone: no main
    // field, no sub-fields. TKVD2BooleanFieldDefinition overrides the way up to a main field,
    // TKVD2BitsFieldDefinition the way down to its sub-fields.
    virtual TKVD2FieldDefinition* GetMainField() const { return nullptr; }
    virtual TKVD2FieldDefinition* GetSubField(int) const { return nullptr; }
    virtual int GetSubFieldID(int) const { return 0; }
    // The kinds that carry a value of their own override this to make the matching
    // TKVD2CustomFieldData. TKVD2BooleanFieldDefinition has no override, so a caller going through
    // all fields must be ready for null.
    virtual TKVD2CustomFieldData* CreateDataField(TKVD2FormulData*) { return nullptr; }
    // Minus one means not found, since 0 is a valid position.
    virtual int IndexOfSubField(int) const { return -1; }
    virtual int MainFieldID() const { return 0; }
    virtual int SubFieldCount() const { return 0; }
    TKVD2FieldDefinition* FieldDefByID(int id) const;
    TKVD2BasicGraph* GetDuplicate(bool copy) override;
    bool LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node) override;
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    // Codes 1 to LastParamCode answer (left out when a kind has nothing under one); the writer
    // stops after the last.
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    // One range serves all kinds. A kind that answered under code 21 would lose that parameter on
    // writing, so raise this number together with the new code.
    static constexpr int LastParamCode = 20;

protected:
    // Answers code with its shortest key and values; a code the class has no key for is left out.
    bool ParamAnswer(int code, const TVariants& given, QString& symbol, TVariants& values, bool& isNull) const;
};

class TKVD2StringFieldDefinition : public TKVD2FieldDefinition {
public:
    using TKVD2FieldDefinition::TKVD2FieldDefinition;
    KVD2_GRAPH_CLASS(TKVD2StringFieldDefinition)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    TKVD2CustomFieldData* CreateDataField(TKVD2FormulData* d) override;
    QString Mask;
    int MaxLength = 0;
};

// A shared layer rather than a kind of its own: it makes no value object. The ordinal kind derives
// from it directly, the float and currency kinds through TKVD2RealFieldDefinition.
class TKVD2NumericFieldDefinition : public TKVD2FieldDefinition {
public:
    using TKVD2FieldDefinition::TKVD2FieldDefinition;
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    QString ThousandChar;
};

// Holds what the float and currency kinds have in common, the decimals, the decimal character and
// the rounding. They differ in the type of their limits and in the value object they create.
class TKVD2RealFieldDefinition : public TKVD2NumericFieldDefinition {
public:
    using TKVD2NumericFieldDefinition::TKVD2NumericFieldDefinition;
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    // Takes a document ID because separators can differ between documents; the field definition
    // itself is shared by the documents that use the form.
    void UpdateDefaultParams(const QString& formulDataID) override;
    // Out of range input is pulled to the nearest end instead of being refused: SetDec(12) leaves
    // 10, SetDec(-3) leaves 0. A caller that must know whether its number was taken has to compare
    // with Dec().
    void SetDec(int v) { FDec = std::clamp(v, 0, 10); }
    int Dec() const { return FDec; }
    QString DecimalChar;
    double Round = 0;
    // One of TKVD2RoundType, kept as an int.
    int RoundType = rt_Nearest;

protected:
    // Protected so that outside code has to go through SetDec. A derived class can still write it
    // directly and then has to keep it within 0 to 10 itself.
    int FDec = 0;
};

class TKVD2FloatFieldDefinition : public TKVD2RealFieldDefinition {
public:
    using TKVD2RealFieldDefinition::TKVD2RealFieldDefinition;
    KVD2_GRAPH_CLASS(TKVD2FloatFieldDefinition)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    TKVD2CustomFieldData* CreateDataField(TKVD2FormulData* d) override;
    // Both start at 0 and no flag stands beside them, so limits that were never given look the
    // same as limits of 0.
    double Min = 0, Max = 0;
};

class TKVD2CurrencyFieldDefinition : public TKVD2RealFieldDefinition {
public:
    using TKVD2RealFieldDefinition::TKVD2RealFieldDefinition;
    KVD2_GRAPH_CLASS(TKVD2CurrencyFieldDefinition)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    TKVD2CustomFieldData* CreateDataField(TKVD2FormulData* d) override;
    // Held in the currency type instead of double, so a limit is not first turned into a binary
    // fraction, which cannot hold an amount such as 0.10 exactly.
    Kvd2Currency Min, Max;
};

class TKVD2OrdinalFieldDefinition : public TKVD2NumericFieldDefinition {
public:
    using TKVD2NumericFieldDefinition::TKVD2NumericFieldDefinition;
    KVD2_GRAPH_CLASS(TKVD2OrdinalFieldDefinition)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    TKVD2CustomFieldData* CreateDataField(TKVD2FormulData* d) override;
    int Min = 0, Max = 0;
};

class TKVD2DateFieldDefinition : public TKVD2FieldDefinition {
public:
    using TKVD2FieldDefinition::TKVD2FieldDefinition;
    KVD2_GRAPH_CLASS(TKVD2DateFieldDefinition)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    TKVD2CustomFieldData* CreateDataField(TKVD2FormulData* d) override;
    void UpdateDefaultParams(const QString& formulDataID) override;
    QString DateChar, DateFormat;
    // A default QDate is null, so unlike the numeric limits a missing date limit can be told from
    // a given one with isNull().
    QDate Min, Max;
};

// One yes or no part of a bits field. It does not create a value object; its way to the value
// leads through the main field named by BitsFieldID.
class TKVD2BooleanFieldDefinition : public TKVD2FieldDefinition {
public:
    using TKVD2FieldDefinition::TKVD2FieldDefinition;
    KVD2_GRAPH_CLASS(TKVD2BooleanFieldDefinition)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    TKVD2FieldDefinition* GetMainField() const override;
    int MainFieldID() const override { return BitsFieldID; }
    // The link up to the bits field, which links back down through FBoolFields, also by ID. The
    // two are separate data, so a change to one needs the matching change to the other.
    // MainFieldID() hands this out, and its base version uses 0 for no main field.
    int BitsFieldID = 0;
    int Group = 0;
};

class TKVD2BitsFieldDefinition : public TKVD2FieldDefinition {
public:
    using TKVD2FieldDefinition::TKVD2FieldDefinition;
    KVD2_GRAPH_CLASS(TKVD2BitsFieldDefinition)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    TKVD2CustomFieldData* CreateDataField(TKVD2FormulData* d) override;
    int GetSubFieldID(int i) const override;
    TKVD2FieldDefinition* GetSubField(int i) const override;
    int SubFieldCount() const override { return int(FBoolFields.size()); }
    int IndexOfSubField(int id) const override;
    // IDs of the boolean fields, and the position here is the sub-field position. With {31, 40,
    // 52} SubFieldCount() is 3 and the positions run from 0 to 2; inserting or reordering moves
    // the sub-fields behind callers that remember a position.
    std::vector<int> FBoolFields;
};

// Reaches a field in three ways: by position, by its own ID, and by the ID of a graphic element
// that shows it. The last goes through a derived index that has to follow changes to the fields'
// element lists.
class TKVD2DataFieldsDefinitions : public TKVD2BasicGraphNoAbstract {
public:
    using TKVD2BasicGraphNoAbstract::TKVD2BasicGraphNoAbstract;
    KVD2_GRAPH_CLASS(TKVD2DataFieldsDefinitions)
    int Count() const { return FFieldList.Count(); }
    TKVD2FieldDefinition* Fields(int i) const { return FFieldList.Items(i); }
    TKVD2FieldDefinition* ItemByID(int id) const { return FFieldList.ItemByID(id); }
    void Clear() override;
    // Not const, because the look-up goes through FFieldListForElements, which is filled from the
    // fields when it has to be built anew.
    TKVD2FieldDefinition* GetFieldByElementID(int elementID);
    // After elements were given to fields: the look-up by element is built anew.
    void ForgetElementIndex() { FFieldListForElements.clear(); }
    bool LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node) override;
    void Paint(TPaintParams* pp) override;
    void SaveToStrings(QStringList& strings, bool formulsDefinitions, bool formulData) override;
    TKVD2IDList<TKVD2FieldDefinition> FFieldList;

private:
    // Plain pointers that keep no field alive. A field taken out of FFieldList must leave this
    // index too, or a later look-up could return a field that is already freed.
    QHash<int, TKVD2FieldDefinition*> FFieldListForElements;
};

// ---------------------------------------------------------------- field values

enum TDataState : unsigned { ds_SetValueVisible = 1, ds_SetFormula = 2, ds_Modified = 4, ds_ModifiedVisible = 8,
                             // Each mark is a bit of its own, so one FState can carry several at
                             // once; a further mark has to take the next free bit, 32.
                             ds_Calculated = 16 };

// A value has two sides, the typed FValue and the text FValueVisible, and FState records which of
// them were set or modified. Derived kinds adapt the conversion between the two, while formula,
// marks and error text are handled here.
class TKVD2CustomFieldData : public TKVD2Basic {
public:
    TKVD2CustomFieldData(TKVD2FieldDefinition* def, TKVD2FormulData* data);
    // Field values are looked up in a register of their own, apart from documents and designs,
    // which answer with DocumentsRegister().
    const TKVD2ClassesRegister& OwnRegister() const override { return FieldDataRegister(); }
    TKVD2FieldDefinition* FieldDef() const { return FFieldDef.get(); }
    void SetFieldDef(TKVD2FieldDefinition* d) { FFieldDef = KRef<TKVD2FieldDefinition>(d); }
    TKVD2FormulData* FormulData() const { return FFormulData; }
    // Just replaces the pointer: the value is neither added to the list of the new document nor
    // removed from that of the old one.
    void SetFormulData(TKVD2FormulData* d) { FFormulData = d; }
    // TKVD2StringData keeps this version as it is; the bits, ordinal, float and date kinds
    // override it.
    virtual QVariant GetValue(int index);
    virtual QString GetValueVisible(int index);
    virtual void SetValue(int index, const QVariant& v);
    // None of the value kinds below overrides this. They shape the text through GetValueVisible
    // and, except for bits, FormatValueVisible.
    virtual void SetValueVisible(int index, const QString& text);
    virtual QString FormatValueVisible(const QVariant& v);
    QString Formula(int index);
    void SetFormula(const QString& f);
    // The value keeps no formula: it shows its visible text.
    void ClearFormula() { FFormula.clear(); FState &= ~ds_SetFormula; }
    // Either mark is enough. State 9 (visible text set and modified) masked with 12 leaves 8 and
    // counts as modified; state 3 leaves 0 and does not.
    bool Modified() const { return FState & (ds_Modified | ds_ModifiedVisible); }
    // Drops the two modified marks and leaves the others: state 15 becomes 3, so the value still
    // knows that a text and a formula were set.
    void ClearModified() { FState &= ~(ds_Modified | ds_ModifiedVisible); }
    // Keeps the last message alone, each call replacing the one before; TKVD2CustomFieldsCorrect
    // collects its messages in a list instead.
    void AddErr(const QString& t) override { FErrTx = t; }
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node) override;
    unsigned State() const { return FState; }

    QString Symbol;
    TRParamForFieldData ParamForFieldData;
    QString FErrTx;

protected:
    KRef<TKVD2FieldDefinition> FFieldDef;
    // A plain pointer on purpose of ownership: the document holds its values through KRef, and a
    // KRef back would make the two hold each other. The value therefore must not be used for
    // document settings after its document is gone.
    TKVD2FormulData* FFormulData;
    // Goes together with the ds_SetFormula bit, and ClearFormula resets both. Code that assigns
    // this text directly has to set or clear the bit as well.
    QString FFormula;
    unsigned FState = 0;
    QVariant FValue;
    QString FValueVisible;
};

// Turns the class identifier itself into the returned text, so TKVD2DateData answers
// "TKVD2DateData". Renaming a class therefore also changes the name under which it makes itself
// known. Put it into each concrete value class; TKVD2NumericData, a shared base, goes without.
#define KVD2_DATA_CLASS(Name) \
    const char* ClassName() const override { return #Name; }

class TKVD2StringData : public TKVD2CustomFieldData {
public:
    using TKVD2CustomFieldData::TKVD2CustomFieldData;
    KVD2_DATA_CLASS(TKVD2StringData)
};

class TKVD2BitsData : public TKVD2CustomFieldData {
public:
    using TKVD2CustomFieldData::TKVD2CustomFieldData;
    KVD2_DATA_CLASS(TKVD2BitsData)
    QVariant GetValue(int index) override;
    QString GetValueVisible(int index) override;
    void SetValue(int index, const QVariant& v) override;
};

// The shared base of the ordinal and float values, and through the latter of the currency values.
// It adds the thousand character, which those kinds need for their visible text.
class TKVD2NumericData : public TKVD2CustomFieldData {
public:
    using TKVD2CustomFieldData::TKVD2CustomFieldData;
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    // Code that formats numbers should ask here and not read ThousandChar, which holds just what
    // was set on this value. The field definition and the document have such a character of their
    // own.
    QString GetThousandChar();
    QString ThousandChar;

protected:
    QString NumberVisible();
};

class TKVD2OrdinalData : public TKVD2NumericData {
public:
    using TKVD2NumericData::TKVD2NumericData;
    KVD2_DATA_CLASS(TKVD2OrdinalData)
    QVariant GetValue(int index) override;
    QString GetValueVisible(int index) override;
    void SetValue(int index, const QVariant& v) override;
    QString FormatValueVisible(const QVariant& v) override;
};

class TKVD2FloatData : public TKVD2NumericData {
public:
    using TKVD2NumericData::TKVD2NumericData;
    KVD2_DATA_CLASS(TKVD2FloatData)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    QVariant GetValue(int index) override;
    QString GetValueVisible(int index) override;
    void SetValue(int index, const QVariant& v) override;
    QString FormatValueVisible(const QVariant& v) override;
    QString GetDecimalChar();
    QString DecimalChar;

protected:
    // The hook that sets currency values apart. TKVD2CurrencyData overrides nothing else besides
    // its class name, so a change to any method of this class reaches currency values too and has
    // to suit both answers.
    virtual bool IsCurrencyKind() const { return false; }
};

class TKVD2CurrencyData : public TKVD2FloatData {
public:
    using TKVD2FloatData::TKVD2FloatData;
    KVD2_DATA_CLASS(TKVD2CurrencyData)

protected:
    bool IsCurrencyKind() const override { return true; }
};

class TKVD2DateData : public TKVD2CustomFieldData {
public:
    using TKVD2CustomFieldData::TKVD2CustomFieldData;
    KVD2_DATA_CLASS(TKVD2DateData)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    QVariant GetValue(int index) override;
    QString GetValueVisible(int index) override;
    void SetValue(int index, const QVariant& v) override;
    QString FormatValueVisible(const QVariant& v) override;
    // As with the numeric separators, the fields DateChar and DateFormat belong to this value
    // alone, so formatting code should go through the getters.
    QString GetDateChar();
    QString GetDateFormat();
    QString DateChar, DateFormat;
};

// Symbol -> value; lookups ignore case, the last added wins.
class TKVD2DataList {
public:
    ~TKVD2DataList() { Clear(); }
    // The new value takes over its symbol: after adding "Kwota" and then "KWOTA", a look-up of
    // either spelling finds the second.
    int Add(TKVD2CustomFieldData* d);
    void Clear();
    int Count() const { return int(FItems.size()); }
    // A position outside the list gives null, not an error. The test for negative numbers comes
    // before the conversion to size_t, which would turn -1 into a huge index.
    TKVD2CustomFieldData* Items(int i) const { return i >= 0 && i < Count() ? FItems[size_t(i)].get() : nullptr; }
    TKVD2CustomFieldData* ItemBySymbol(const QString& symbol) const;
    int Remove(TKVD2CustomFieldData* d);

private:
    // This vector holds the references that keep the values alive, in the order Items() counts
    // them.
    std::vector<KRef<TKVD2CustomFieldData>> FItems;
    // An index of plain pointers beside FItems, so a value has to leave both together. The key is
    // a copy made on adding: changing the Symbol of a listed value does not move it, so remove the
    // value first and add it again.
    QHash<QString, TKVD2CustomFieldData*> FBySymbol;
};

// The format is in Delphi notation, where "yyyy-mm-dd" has the month in lower case, while
// QDate::toString reads a month from upper case M. Such a text cannot simply be handed to Qt. In
// that notation a slash marks the place of the separator, which is why dateSep comes in
// separately.
QString FormatDelphiDate(const QDate& d, const QString& format, QChar dateSep);

// ---------------------------------------------------------------- corrections

class TKVD2CustomFieldCorrect : public TKVD2BasicGraphNoAbstract {
public:
    using TKVD2BasicGraphNoAbstract::TKVD2BasicGraphNoAbstract;
    bool LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node) override;
    // Ties the correction to a field by symbol, not by ID or pointer; FieldCorrectByFieldSymbol
    // finds it through this text.
    QString FieldSymbol;
    TRect RectNew;
};

class TKVD2FieldCorrect : public TKVD2CustomFieldCorrect {
public:
    using TKVD2CustomFieldCorrect::TKVD2CustomFieldCorrect;
    KVD2_GRAPH_CLASS(TKVD2FieldCorrect)
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    QString SaveLine() const;
};

// One set of corrected field positions. Page painters refer to a set by its ID text, so the set
// itself can be replaced without touching their pointers.
class TKVD2CustomFieldsCorrect : public TKVD2BasicGraphNoAbstract {
public:
    using TKVD2BasicGraphNoAbstract::TKVD2BasicGraphNoAbstract;
    int Add(TKVD2CustomFieldCorrect* c);
    void Clear() override;
    int Count() const { return FFieldList.Count(); }
    // The cast is unchecked and relies on nothing but TKVD2CustomFieldCorrect objects being in
    // FFieldList, which the parameter type of Add enforces. A null from the list stays null.
    TKVD2CustomFieldCorrect* Items(int i) const { return static_cast<TKVD2CustomFieldCorrect*>(FFieldList.Items(i)); }
    TKVD2CustomFieldCorrect* FieldCorrectByFieldSymbol(const QString& s) const;
    // Remove answers with the position the entry had, and the first position is 0, so the test has
    // to include 0; a negative result means the entry was not in the set.
    bool RemoveFieldCorect(TKVD2CustomFieldCorrect* c) { return FFieldList.Remove(c) >= 0; }
    void AssignTo(TKVD2CustomFieldsCorrect* dest) const;
    QString GetID() const;
    // Painters keep the ID as text. After changing it here, a painter that uses this set has to be
    // given the new one through SetFieldsCorrectID.
    void SetIDText(const QString& id) { FIDText = id; }
    QString Title;
    QString FormulSymbol() const;
    QString FormulVersion() const;
    bool LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node) override;
    // Appends, so that the messages of several faulty corrections in one set are all kept.
    void AddErr(const QString& t) override { Errors << t; }
    QStringList Errors;

protected:
    TKVD2BasicGraphList FFieldList;
    QString FIDText;
};

class TKVD2FieldsCorrect : public TKVD2CustomFieldsCorrect {
public:
    using TKVD2CustomFieldsCorrect::TKVD2CustomFieldsCorrect;
    KVD2_GRAPH_CLASS(TKVD2FieldsCorrect)
    // The stored text, written through an XML writer so that every character reads back.
    QString SaveToText() const;
    // Reads a stored text (one set) for the design.
    static TKVD2FieldsCorrect* LoadFromText(const QString& text, TKVD2FormulDesign* design, QString* error);
};

class TKVD2FieldsCorrectList {
public:
    int Add(TKVD2CustomFieldsCorrect* s) { return FList.Add(s); }
    void Clear() { FList.Clear(); }
    int Count() const { return FList.Count(); }
    int Count(const QString& symbol, const QString& version) const;
    // Unchecked like the cast in TKVD2CustomFieldsCorrect::Items; Add takes nothing but correction
    // sets, which is what makes it hold.
    TKVD2CustomFieldsCorrect* GetItem(int i) const { return static_cast<TKVD2CustomFieldsCorrect*>(FList.Items(i)); }
    TKVD2CustomFieldsCorrect* FieldsCorrectByID(const QString& id) const;
    int IndexOf(TKVD2CustomFieldsCorrect* s) const { return FList.IndexOf(s); }
    int Remove(TKVD2CustomFieldsCorrect* s) { return FList.Remove(s); }

private:
    TKVD2BasicGraphList FList;
};

// Shared by the whole process, while each design also has a list of its own, reached through
// OwnFieldsCorrectList(). A change here can therefore concern more than one design.
TKVD2FieldsCorrectList& GetGlobalFieldsCorrectList();
// Do not keep pointers to sets taken from the global list across this call.
void FreeGlobalFieldsCorrectList();

// Process-wide footer text read by the labels.
void SetGlobalFooterText(const QString& text);
// Asked separately because the text alone cannot tell a footer that was set to an empty text from
// no footer at all.
bool GlobalFooterIsSet();
QString GlobalFooterText();
void ClearGlobalFooterText();

// ---------------------------------------------------------------- design

class TKVD2PagePainter;

using TGetTextAndParamForFieldEvent =
    std::function<void(TKVD2FormulDesign* sender, const QString& symbol, int subFieldID, const QString& formulDataID,
                       bool& exist, QString& text, TRParamForFieldData& param)>;
using TGetDefaultParamsEvent =
    std::function<void(TKVD2FormulDesign* sender, TKVD2BasicGraph* element, const QString& formulDataID,
                       TRDefaultParams& params)>;

// The drawable side of a form: pages, figures, field definitions and correction sets. It holds no
// field values; while drawing it asks for them through OnGetTextForField, naming the document by
// ID, so one design can serve many documents.
class TKVD2FormulDesign : public TKVD2BasicManager {
public:
    explicit TKVD2FormulDesign(TKVD2BasicComponent* owner = nullptr);
    ~TKVD2FormulDesign() override;
    const char* ClassName() const override { return "TKVD2FormulDesign"; }
    const TKVD2ClassesRegister& OwnRegister() const override { return DocumentsRegister(); }
    void Clear() override;
    void Notification(TKVD2BasicComponent* c, int operation) override;
    bool LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node) override;
    void SaveToStrings(QStringList& strings, bool formulsDefinitions, bool formulData) override;

    TKVD2PageDefinition* PageDefByID(int id) const;
    int PageDefCount() const { return FPageDefsList.Count(); }
    int PageDefIndex(TKVD2PageDefinition* p) const { return FPageDefsList.IndexOf(p); }
    TKVD2PageDefinition* GetPageDef(int i) const;
    int FigureDefCount() const { return FFigureDefsList.Count(); }
    TKVD2FigureDefinition* GetFigureDef(int i) const;
    TKVD2FigureDefinition* GetFigureDefinitionByID(int id) const;
    TKVD2BasicGraph* GetElementByID(int id) const;
    TKVD2PagePainter* NewPagePainter(int pageDefID, const QString& defPageSymbol = {});
    // Pages are found by ID, so cloneID has to be one that no page of the design uses yet.
    int ClonePageDefinition(int sourceID, int cloneID, int index);
    int ClonePageDefCount(int sourceID) const;
    int FieldsCorrectCount() const;
    TKVD2CustomFieldsCorrect* FieldsCorrect(int i) const;
    TKVD2CustomFieldsCorrect* FieldsCorrectByID(const QString& id) const;
    TKVD2FieldsCorrectList& OwnFieldsCorrectList() { return FFieldsCorrectList; }
    // OnGetTextForField knows no elements, just a field symbol and a sub-field ID, so the element
    // first has to be led back to its field. Use text and param when the result is true.
    bool GetVisibleTextAndParamForElement(TKVD2BasicGraph* element, const QString& formulDataID, QString& text,
                                          TRParamForFieldData& param);
    void GetDefaultParams(TKVD2BasicGraph* element, const QString& formulDataID, TRDefaultParams& params);
    // The result tells a missing text from a stored empty one.
    bool GetTempTextForElement(TKVD2BasicGraph* element, const QString& formulDataID, int panelID, QString& text) const;
    void SetTempTextForElement(TKVD2BasicGraph* element, const QString& formulDataID, int panelID, const QString& text);
    TKVD2DataFieldsDefinitions* FieldsDefinitions() const { return FFieldsDefinitions.get(); }
    // Returned by reference, as is ActualAttributes(), so what a caller does to the list changes
    // the design itself.
    TKVD2BasicGraphList& AttributesList() { return FAttributesList; }
    TKVD2BasicGraphList& ActualAttributes() { return FActualAttributes; }
    void SetActualAttribute(TKVD2BasicGraph* attr);
    // A nested figure goes into the same list as the others. It therefore counts in
    // FigureDefCount() and takes the next position there, so a position does not say whether a
    // figure is nested.
    void LoadNestedFigure(TKVD2FigureDefinition* f) { FFigureDefsList.Add(f); }

    QString FormulSymbol, FormulVersion;
    // An empty std::function throws std::bad_function_call when called, so code that raises this
    // event or OnGetDefaultParams has to test it first.
    TGetTextAndParamForFieldEvent OnGetTextForField;
    TGetDefaultParamsEvent OnGetDefaultParams;

private:
    TKVD2BasicGraphList FAttributesList;
    TKVD2BasicGraphList FActualAttributes;
    TKVD2BasicGraphList FFigureDefsList;
    TKVD2BasicGraphList FPageDefsList;
    KRef<TKVD2DataFieldsDefinitions> FFieldsDefinitions;
    TKVD2FieldsCorrectList FFieldsCorrectList;
    // Neither these pointers nor FDesigner in the painter keep the other side alive. Both classes
    // override Notification, and that is where a pointer to a component being removed has to be
    // dropped.
    std::vector<TKVD2PagePainter*> FPagePainterList;
    // One text key stands for element, document and panel together, so the setter and the getter
    // must join the three parts in exactly the same way or a stored text is not found again.
    QHash<QString, QString> FTempData;
};

// ---------------------------------------------------------------- documents and definitions

struct TRDefaultPage {
    int ID = 0, PageNum = 0;
    bool EmptyPage = false;
};
// Names two pages by ID under a single page number, where TRDefaultPage has one page for its
// number.
struct TRDualPages {
    int Page1ID = 0, Page2ID = 0, PageNum = 0;
    bool EmptyPage = false;
};

// Describes one version of a form: its names and default separators, the order of its pages and
// the design that draws them. It owns that design, and documents refer to it through
// TKVD2FormulData::SetFormulDefinition.
class TKVD2FormulDefinition : public TKVD2BasicManager {
public:
    TKVD2FormulDefinition();
    ~TKVD2FormulDefinition() override;
    const char* ClassName() const override { return "TKVD2FormulDefinition"; }
    const TKVD2ClassesRegister& OwnRegister() const override { return DocumentsRegister(); }
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    bool LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node) override;
    bool LoadFromStrings(const QString& text) override;
    void SaveToStrings(QStringList& strings, bool formulsDefinitions, bool formulData) override;
    void UpdateMaxID() override;
    // Not const, unlike DualPagesCount(), as answering may first have to build FDefaultPages
    // through FillDefaultPages().
    int DefaultPageCount();
    TRDefaultPage GetDefaultPage(int index);  // throws std::out_of_range "Przekroczenie zakresu."
    int DualPagesCount() const;
    TRDualPages GetDualPage(int index) const;
    TKVD2PageDefinition* PageDefByID(int id) const;
    int PageDefCount() const;
    TKVD2PageDefinition* GetPageDef(int i) const;
    int ClonePageDefinition(int sourceID, int cloneID, bool seq);
    void SetOnGetTextForField(TGetTextAndParamForFieldEvent e);
    // The definition owns the design, so the pointer must not be used once the definition is
    // destroyed.
    TKVD2FormulDesign* FormulDesign() const { return FFormulDesign; }
    int DefinitionID();

    QString Symbol, Version, Caption, ShortCaption, FormulFamilyShortCaption, FormulFamilySymbol;
    // A number beside the text Version. The design has a member of the same name that is a
    // QString, so take care which of them is compared.
    int FormulVersion = 0;
    QString DecimalChar, ThousandChar, DateChar, DateFormat;
    QString LoadedXML;
    bool UzupelnijNieparzysteStrony = false;
    QString PagesToPrint[2], PagesToPrintOld[2];
    QString GroupShortCaption;
    std::vector<TRDefaultPage> FDefaultPages;
    std::vector<TRDualPages> FDualPagesList;

private:
    void FillDefaultPages();
    TKVD2FormulDesign* FFormulDesign = nullptr;  // owned
    TGetTextAndParamForFieldEvent FOnGetTextForField;
    // Starts at 0 and is read through DefinitionID(), which is not const and so can still assign a
    // number when asked.
    int FDefID = 0;
};

// One filled-in document: its ID, its own separators and a value object per field, read against
// the definition it refers to. The definition can be shared by several documents; the values
// belong to this one.
class TKVD2FormulData : public TKVD2BasicManager {
public:
    TKVD2FormulData() = default;
    ~TKVD2FormulData() override;
    const char* ClassName() const override { return "TKVD2FormulData"; }
    const TKVD2ClassesRegister& OwnRegister() const override { return DocumentsRegister(); }
    bool AddParamValues(const QString& symbol, const TVariants& values) override;
    bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull) override;
    bool LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node) override;
    void GetDefaultParams(TRDefaultParams& p) const;
    // The modified marks sit in the FState of the single values, not in a field of the document.
    void ClearModified();
    QString EmptyDocDataXML() const;
    // Static, so the text can be made before a document exists. All seven arguments are QStrings
    // and swapped ones still compile; note that the decimal character comes before the thousand
    // character, the reverse of TRDefaultParams.
    static QString MakeDocDataXML(const QString& id, const QString& defSymbol, const QString& defVersion,
                                  const QString& decimalChar, const QString& thousandChar, const QString& dateChar,
                                  const QString& dateFormat);
    QString DocID();
    // Sets the ID of this object alone. TKVD2Formuls finds documents through a hash keyed by ID,
    // so changing the ID of a document it already holds leaves it listed under the old one.
    void SetDocID(const QString& id) { FDocID = id; }
    TKVD2FormulDefinition* FormulDefinition() const { return FFormulDefinition.get(); }
    // Replaces the reference and nothing more: no value objects are made for the fields of the new
    // definition. TKVD2Formuls does that in BindFieldValues.
    void SetFormulDefinition(TKVD2FormulDefinition* d) { FFormulDefinition = KRef<TKVD2FormulDefinition>(d); }
    TKVD2FormulDesign* FormulDesign() const;
    TKVD2DataList& FieldDataList() { return FFieldDataList; }

    QString FormulDefSymbol, FormulDefVersion, Alias, MainDataID;
    QString DecimalChar, ThousandChar, DateChar, DateFormat;
    QString Title, TitleShort;

private:
    QString FDocID;
    TKVD2DataList FFieldDataList;
    KRef<TKVD2FormulDefinition> FFormulDefinition;
};

// Definitions kept once per symbol and version and counted by use, so that documents of the same
// form can share one.
class TKVD2FormulDefinitionList {
public:
    ~TKVD2FormulDefinitionList() { Clear(); }
    int Add(TKVD2FormulDefinition* d);
    void AddRef(TKVD2FormulDefinition* d);
    void ReleaseRef(TKVD2FormulDefinition* d);
    TKVD2FormulDefinition* GetFormulDefinition(const QString& symbol, const QString& version) const;
    int Count() const { return int(FList.size()); }
    // Positions follow the sort order of the keys, so adding a definition can shift those behind
    // it. Keep the ID and use ByID where a reference has to last.
    TKVD2FormulDefinition* Items(int i) const;
    TKVD2FormulDefinition* ByID(int id) const;
    void Clear();

private:
    // The definition is a plain pointer here, and its life in the list is governed by uses, which
    // AddRef and ReleaseRef have to change in pairs.
    struct Entry {
        QString key;
        TKVD2FormulDefinition* def;
        int uses;
    };
    // The order is what makes a search by halving possible, so a new entry has to go in at its
    // sorted place and a key must not be changed where it stands.
    std::vector<Entry> FList;  // sorted by key, case-insensitive
};

using TGetFormulDefinitionEvent =
    std::function<void(const QString& symbol, const QString& version, TKVD2FormulDefinition*& out)>;

// Holds loaded definitions and documents and joins them: a document names its form by symbol and
// version, gets the matching definition and then its value objects. It also answers the designs
// when they ask for the text of a field.
class TKVD2Formuls : public TKVD2BasicManager {
public:
    explicit TKVD2Formuls(TKVD2BasicComponent* owner = nullptr);
    ~TKVD2Formuls() override;
    const char* ClassName() const override { return "TKVD2Formuls"; }
    const TKVD2ClassesRegister& OwnRegister() const override { return DocumentsRegister(); }
    void Clear() override;
    bool LoadFromStrings(const QString& text) override;
    void SaveToStrings(QStringList& strings, bool formulsDefinitions, bool formulData) override;
    TKVD2FormulData* FormulDataByID(const QString& id) const;
    // Counts the known IDs, not the list, which may have empty places. Load A, B and C, then B
    // again: the list has four places, one of them empty, while three IDs are known, so the answer
    // is 3.
    int FormulDataCount() const { return int(FFormulDataPlace.size()); }
    // Positions are counted after empty places are dropped. With A, B and C loaded and B then
    // replaced, C is at 1 and the new B at 2, so a position remembered from before a load may name
    // another document.
    TKVD2FormulData* FormulData(int i) const;
    TKVD2FormulDefinition* FormulDefinitionByID(int id) const { return FFormulDefinitionList.ByID(id); }
    TKVD2FormulDefinition* FormulDefinitionBySymbol(const QString& s, const QString& v) const
    {
        return FFormulDefinitionList.GetFormulDefinition(s, v);
    }
    int FormulDefinitionCount() const { return FFormulDefinitionList.Count(); }
    TKVD2FormulDefinition* FormulDefinition(int i) const { return FFormulDefinitionList.Items(i); }
    // Takes the arguments of TGetTextAndParamForFieldEvent without the sender, so it can serve as
    // the answer to that event of a design.
    void GetTextForField(const QString& symbol, int subFieldID, const QString& formulDataID, bool& exist,
                         QString& text, TRParamForFieldData& param);
    // Lets the program supply a definition for a symbol and version by setting out. It may be
    // empty, so it has to be tested before the call.
    TGetFormulDefinitionEvent OnGetFormulDefinition;

private:
    // The document gets a value object for every field of its definition.
    static void BindFieldValues(TKVD2FormulData* d);
    // Appends the document, freeing one of the same ID that was there.
    void AddFormulData(const KRef<TKVD2FormulData>& d);

    // Declared before the documents and therefore destroyed after them, as members go in reverse
    // order, so the documents let go of their definitions while this list still exists.
    TKVD2FormulDefinitionList FFormulDefinitionList;
    // The documents in load order, and the place of each ID in it: a replaced document leaves
    // an empty place, dropped at the next look-up by position, so that loading many
    // documents stays linear.
    mutable std::vector<KRef<TKVD2FormulData>> FFormulDataList;
    // Mutable, like the list, because a const look-up by position closes the gaps and then has to
    // correct the places stored here. Const calls thus write, and two threads must not make them
    // at the same time.
    mutable QHash<QString, size_t> FFormulDataPlace;
};

// ---------------------------------------------------------------- page painter

// A print run: besides each page's own budget, the pages of each document (by document ID)
// and all pages of the run share one of what they record (kKvd2MaxDocumentRecorded,
// kKvd2MaxRunRecorded): a page gets no more than they have left, so the printed output stays
// bounded however many pages there are. Alive while the run's pages are drawn; a run opened
// inside another is part of it.
class TKVD2DrawingRun {
public:
    TKVD2DrawingRun();
    ~TKVD2DrawingRun();
    // A copy of the object that opened the run would end it a second time on destruction, so
    // copying is ruled out.
    TKVD2DrawingRun(const TKVD2DrawingRun&) = delete;
    TKVD2DrawingRun& operator=(const TKVD2DrawingRun&) = delete;
    // Why a page of the run was refused for want of the document's or the run's budget; empty
    // while none was.
    QString Refusal() const;

    // For the page painter: what a page of the document may record, and the refusal naming
    // the limit that leaves it so little (empty: no run, the page's own budget alone).
    static qint64 Allowance(const QString& formulDataID, QString& refusal);
    // What a page of the document recorded; refused with the run's allowance refusal.
    static void Spent(const QString& formulDataID, qint64 recorded, const QString& refusal);

private:
    // True in the object that opened the run and false in one created inside it, so that the inner
    // one does not end the shared budget when it goes out of scope.
    bool FOwner = false;
};

// Draws one page of a design in two steps: CreateMetaFile records the page for a document into a
// display list, then Paint puts that list on a canvas. Repeated painting thus does not need the
// field values again.
class TKVD2PagePainter : public TKVD2BasicComponent {
public:
    TKVD2PagePainter(TKVD2FormulDesign* design, TKVD2PageDefinition* page);
    ~TKVD2PagePainter() override;
    const char* ClassName() const override { return "TKVD2PagePainter"; }
    void Notification(TKVD2BasicComponent* c, int operation) override;
    TKVD2PageDefinition* PageDefinition() const { return FPageDefinition.get(); }
    void SetDXY(const QPoint& p);
    void SetRotateAngle(int a);
    void SetRotatePoint(const QPoint& p);
    void SetScale(const TScaleXY& s);
    void SetFieldsCorrectID(const QString& id);
    QString FieldsCorrectID() const { return FFieldsCorrectID; }
    void Update();
    void UpdateFieldsCorrect();
    // Hands back a plain pointer made from the present angle, rotation point, scale and offset;
    // later changes to the painter need a new scaler.
    TKVD2Scaler* CreateScaler(TKVD2CustomCanvas* canvas) const;
    // Comes before Paint and has to be repeated when the document or its values change. Check
    // Refused() afterwards, since a refused page leaves an empty display list rather than a
    // partial one.
    void CreateMetaFile(TKVD2CustomCanvas* canvas, const QString& layersSymbols, const QString& formulDataID);
    // Takes no document ID, because it works from what CreateMetaFile recorded for the document
    // named there.
    void Paint(TKVD2CustomCanvas* canvas, const QString& layersSymbols, const QRegion* rgPaint);
    TRect GetRectLog(bool transform);
    // Uses the scale given as argument, so the size for another scale can be asked without
    // changing the painter through SetScale.
    QRect GetRect(TKVD2CustomCanvas* canvas, const TScaleXY& scale);
    QRegion CreateRegionByElements(TKVD2CustomCanvas* canvas, const QString& layers,
                                   const std::vector<TKVD2BasicGraph*>& elements);
    // The painter keeps ownership; do not hold the pointer across a new recording or beyond the
    // painter's life.
    TKVD2MetaGraphic* MetaGraphic() const { return FMetaGraphic.get(); }
    const TCorrectPositionList& CorrectPositions() const { return FCorrectPositionElementsList; }
    // The page drew more than a page may, or more than its print run had left (Refusal names
    // the limit, also on the design's errors): its display list holds nothing, so that no part
    // of it is shown or printed as the page.
    bool Refused() const { return FRefused; }
    QString Refusal() const { return FRefusal; }
    // The points and characters the page's drawing recorded (counted against kKvd2MaxPageRecorded).
    qint64 Recorded() const { return FRecorded; }
    // The elements the page's drawing visited (counted against kKvd2MaxDrawnElements).
    qint64 DrawnElements() const { return FDrawnElements; }

    // This and the next three fields are public for reading; change them through the matching
    // setters, which can then react to the change.
    int RotateAngle = 0;
    QPoint RotatePoint;
    TScaleXY Scale;
    QPoint DXY;

private:
    TKVD2FormulDesign* FDesigner;
    // Held through KRef, so the page definition stays alive for the painter, whereas the design
    // next to it is a plain pointer.
    KRef<TKVD2PageDefinition> FPageDefinition;
    std::unique_ptr<TKVD2MetaGraphic> FMetaGraphic;
    QString FFieldsCorrectID;
    TCorrectPositionList FCorrectPositionElementsList;
    bool FRefused = false;
    QString FRefusal;
    qint64 FDrawnElements = 0;
    qint64 FRecorded = 0;
};

// ---------------------------------------------------------------- components

class TKVD2VCLFormuls {
public:
    TKVD2VCLFormuls();
    ~TKVD2VCLFormuls();
    TKVD2Formuls* Formuls() const { return FFormuls; }
    void SetFormuls(TKVD2Formuls* f);
    void SetFooterText(const QString& t);
    void Clear();
    bool LoadFromStrings(const QString& text);
    TKVD2FormulData* FormulDataByID(const QString& id) const;
    int FormulDataCount() const;
    TKVD2FormulData* FormulData(int i) const;
    TKVD2FormulDefinition* FormulDefByID(int id) const;
    int FormulDefCount() const;
    TKVD2FormulDefinition* FormulDefinition(int i) const;
    TKVD2FormulDefinition* FormulDefinitionBySymbol(const QString& s, const QString& v) const;
    std::function<void(TKVD2VCLFormuls* sender, const QString& symbol, const QString& version,
                       TKVD2FormulDefinition*& out)>
        OnGetFormulDefinition;

private:
    TKVD2Formuls* FFormuls = nullptr;
    // This class is no TKVD2BasicComponent and cannot receive Notification itself. The helper
    // object does so in its place, so that FFormuls can be dropped when the object it points to is
    // destroyed elsewhere.
    TKVD2BasicComponent* FNotificationHandler = nullptr;
    QString FFooterText;
    // Tells whether a footer was set at all, which FFooterText alone cannot show when it is empty.
    bool IsFooterText = false;
};

class TKVD2VCLPagePainter {
public:
    TKVD2VCLPagePainter();
    ~TKVD2VCLPagePainter();
    TKVD2PagePainter* PagePainter() const { return FPagePainter; }
    // The painter can be exchanged or be null, so users of PagePainter() should fetch the pointer
    // each time and test it.
    void SetPagePainter(TKVD2PagePainter* p);

private:
    TKVD2PagePainter* FPagePainter = nullptr;
    // Receives Notification for this class, which is no component itself, just as the handler in
    // TKVD2VCLFormuls does.
    TKVD2BasicComponent* FNotificationHandler = nullptr;
};

}  // namespace formqel
