#pragma once

#include "base/Currency.h"
#include "base/QelError.h"
#include "formmodel/fields/DocumentThread.h"
#include "formmodel/fields/ErrorList.h"
#include "formmodel/fields/FieldIdentity.h"
#include "formmodel/fields/FieldMarks.h"
#include "formmodel/fields/FormulFieldVariant.h"
#include "formmodel/definitions/SourceElement.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <array>
#include <bitset>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class TFormulData;
struct TFormatSettings;

// The value kinds of a field ("dt=" in the data text).
enum TFieldDataType : quint8 {
    fdt_Text = 0,
    fdt_Amount = 1,
    fdt_Number = 2,
    fdt_Integer = 3,
    fdt_Date = 4,
    fdt_Number2 = 5,
    fdt_Choices = 6,
    fdt_CheckBox = 7,
};

enum TFieldCheckState : quint8 { fcs_Unset = 0, fcs_Unchecked = 1, fcs_Checked = 2 };

// What is wrong with a field's value, by the number the field keeps (the error panel ranks
// them by prominence, FieldErrorWeight). 6 to 9 are the message kinds' numbers.
enum class TFieldError : quint8 {
    None = 0,
    BadText = 1,    // typed text is neither a formula nor a number
    BadDate = 2,    // not a date
    BadNumber = 3,  // not a number, or too large
    BadAmount = 4,  // an amount too large
    Mismatch = 5,   // the value differs from the calculated one
    Notice = quint8(TMessageKind::Notice),
    Error = quint8(TMessageKind::Error),
    Hint = quint8(TMessageKind::Hint),  // also a negative amount where none is allowed
    Severe = quint8(TMessageKind::Severe),
    Reserved10 = 10,  // never set; no text
    Reserved11 = 11,  // never set; no text
    TooLong = 12,
};

// 1 to 4: the field could not read its text as a value of its kind.
constexpr bool IsReadError(TFieldError Code)
{
    return Code >= TFieldError::BadText && Code <= TFieldError::BadAmount;
}

// The codes a calculation sets (5 to 9), the only ones a field with CalcErrorsOnly takes.
constexpr bool IsCalcError(TFieldError Code)
{
    return Code >= TFieldError::Mismatch && Code <= TFieldError::Severe;
}

// The error panel's weight of a field's error code; nothing for None.
std::optional<TMessageWeight> FieldErrorWeight(TFieldError Code);

// Writes the number (test failures and logs).
void PrintTo(TFieldError Code, std::ostream* Out);

// The check boxes ticked in a position: choice numbers 0 to 255.
using TChoiceSet = std::bitset<256>;

// The typed caches of a value: what it stands for, to see whether a write changed that.
struct TRffCaches {
    long double Number = 0;
    Currency Amount;
    double DateValue = 0;
    TChoiceSet Choices;
    qint32 IntValue = 0;
    TFieldCheckState CheckState = fcs_Unset;
    bool operator==(const TRffCaches&) const = default;
};

// A copy of a field's value record: the value as last set and the caches of its kind.
struct TRFF {
    QVariant Value;          // mostly the text the user or the program gave
    QString Formula;         // the expression the user typed, kept beside the value
    QString VisibleText;     // shown instead of the value while it differs from it
    Currency Amount;         // kind 1 (and 2, 5: the number scaled)
    int Page = 0;
    qint32 IntValue = 0;     // kind 3
    long double Number = 0;  // kinds 2, 5 (and 1: the amount)
    double DateValue = 0;    // kind 4: days since 30 December 1899
    TChoiceSet Choices;      // kind 6
    TFieldCheckState CheckState = fcs_Unset;  // kind 7
    TRffCaches Caches() const
    {
        return {.Number = Number, .Amount = Amount, .DateValue = DateValue, .Choices = Choices,
                .IntValue = IntValue, .CheckState = CheckState};
    }
};

// The run-time's default text of a real number: a blank or "-", one digit, ".", 14 digits,
// "E", a sign and four exponent digits (" 4.12750000000000E+0004").
QString DefaultRealText(long double X);

// One field of a form document: a numbered position of the printed form, or one check box
// of a position. Every change of the value goes through SetValue, which reads the value by
// the field's kind; every effective change ends in Change, which tells the document (through
// the change handler) and the master field. The document's field list owns the field; the
// links to the parent choice field, the check boxes, the master and the linked fields are
// non-owning and are undone from both sides when either field goes.
class TFormulField {
public:
    using TChangeHandler = std::function<void(TFormulField*)>;

    TFormulField();
    virtual ~TFormulField();
    TFormulField(const TFormulField&) = delete;
    TFormulField& operator=(const TFormulField&) = delete;

    // --- identity -------------------------------------------------------------------------
    const QString& Symbol() const
    {
        CheckDocumentThread("TFormulField::Symbol");
        return m_identity->Symbol;
    }
    const QString& SubSymbol() const { return m_identity->SubSymbol; }
    const QString& ExtSymbol() const { return m_identity->ExtSymbol; }
    // The field's names, tab order, choice number, page and variable type together.
    const TFieldIdentity& Identity() const { return *m_identity; }
    // All of them at once, for a field that is not yet in its document's list.
    void SetIdentity(const TFieldIdentity* Identity);
    // All of them but the symbols at once, keeping the document's extended-key index in step.
    void ChangeIdentity(const TFieldIdentity& Values);
    void SetSymbol(const QString& Text)
    {
        if (Text == Symbol())
            return;
        TFieldIdentity changed = *m_identity;
        changed.Symbol = Text;
        SetIdentity(TFieldIdentity::Intern(changed));
    }
    void SetSubSymbol(const QString& Text)
    {
        if (Text == SubSymbol())
            return;
        TFieldIdentity changed = *m_identity;
        changed.SubSymbol = Text;
        SetIdentity(TFieldIdentity::Intern(changed));
    }
    // Splits a data key at the first "/" into Symbol and SubSymbol.
    void SetKey(const QString& Key);
    // Keeps the document's extended-key index in step.
    void SetExtSymbol(const QString& Text);
    QString GetKey() const;
    QString GetExtKey() const;
    // GetExtKey in the pieces it is joined from: ExtSymbol, or Symbol "\" SubSymbol, or Symbol
    // (the others empty).
    std::array<QStringView, 3> ExtKeyPieces() const;
    // The Symbol as a number; 0 when it is not one.
    int GetSymbolNo() const;
    // GetSymbolNo when it is a position number (1 to 65535), else 0: the engine asks at every
    // field it calculates, so it is read once per symbol.
    quint16 PositionNo() const
    {
        if (!m_positionNoKnown) {
            const int no = GetSymbolNo();
            m_positionNo = no > 0 && no <= 0xFFFF ? quint16(no) : 0;
            m_positionNoKnown = true;
        }
        return m_positionNo;
    }

    // --- definition attributes ------------------------------------------------------------
    TFieldDataType DataType() const
    {
        CheckDocumentThread("TFormulField::DataType");
        return m_dataType;
    }
    quint8 Decimals() const { return m_decimals; }
    double Rounding() const { return m_rounding; }
    bool Trunc() const { return m_trunc; }
    bool RoundUp() const { return m_roundUp; }
    // These four the field reads from its definition element until it is given others.
    const QString& DateFormat() const { return elementText(&TSourceElement::DateFormat, &TRare::DateFormat); }
    const QString& DateFormatVisible() const
    {
        return elementText(&TSourceElement::DateFormatVisible, &TRare::DateFormatVisible);
    }
    bool NoEdit() const { return m_noEdit; }
    bool Hidden() const { return m_hidden; }
    bool NoTab() const { return m_noTab; }
    quint8 SingleChoice() const { return m_identity->SingleChoice; }
    bool ShowZero() const { return m_showZero; }
    bool ShowZeroInteger() const { return m_showZeroInteger; }
    int TabOrder() const { return m_identity->TabOrder; }
    int ChoiceNo() const { return m_identity->ChoiceNo; }
    const QString& ComplementKeys() const
    {
        return elementText(&TSourceElement::ComplementKeys, &TRare::ComplementKeys);
    }
    const QString& KeySection() const { return elementText(&TSourceElement::KeySection, &TRare::KeySection); }
    const QString& VarNo() const { return rare().VarNo; }
    int VarType() const { return m_identity->VarType; }
    // The definition element the field was made from; shared by every document of the form,
    // so never changed through a field.
    const TSourceElement* Element() const
    {
        CheckDocumentThread("TFormulField::Element");
        return m_element;
    }
    // What the field's definition element, as this document's default field parameters and
    // units changed it, says: the data text writes the data type and the flags only where the
    // field differs from it. The changes are kept by the document, for every field made from
    // the element alike; the element itself stays as parsed.
    quint8 DefinedDataType() const { return defined().DataType; }
    quint8 DefinedDecimals() const { return defined().Decimals; }
    bool DefinedHidden() const { return defined().Hidden; }
    bool DefinedNoEdit() const { return defined().NoEdit; }
    bool DefinedNoTab() const { return defined().NoTab; }
    TFormulData* Document() const { return m_document; }
    const QString& HelpTopic() const { return rare().HelpTopic; }
    const QString& SubLabel() const { return m_identity->SubLabel; }
    QChar MarkChar() const { return QChar(m_identity->MarkChar); }
    quint8 StrikeOut() const { return m_strikeOut; }
    quint8 StrikeOutType() const { return m_strikeOutType; }

    void SetDataType(quint8 Kind)
    {
        if (Kind != m_dataType)
            StructureChanged();
        m_dataType = static_cast<TFieldDataType>(Kind);
    }
    void SetDecimals(quint8 Value) { m_decimals = Value; }
    void SetRounding(double Value) { m_rounding = Value; }
    void SetTrunc(bool Value) { m_trunc = Value; }
    void SetRoundUp(bool Value) { m_roundUp = Value; }
    void SetNoEdit(bool Value) { m_noEdit = Value; }
    void SetHidden(bool Value) { m_hidden = Value; }
    void SetNoTab(bool Value) { m_noTab = Value; }
    void SetSingleChoice(quint8 Value) { setIdentityValue(&TFieldIdentity::SingleChoice, Value); }
    void SetShowZero(bool Value) { m_showZero = Value; }
    void SetShowZeroInteger(bool Value) { m_showZeroInteger = Value; }
    void SetTabOrder(int Value) { setIdentityValue(&TFieldIdentity::TabOrder, Value); }
    void SetChoiceNo(int Value) { setIdentityValue(&TFieldIdentity::ChoiceNo, Value); }
    void SetPage(int Value) { setIdentityValue(&TFieldIdentity::Page, Value); }
    int GetPage() const { return m_identity->Page; }
    void SetDateFormat(const QString& Value) { setElementText(&TRare::DateFormat, Value, DateFormat()); }
    void SetDateFormatVisible(const QString& Value)
    {
        setElementText(&TRare::DateFormatVisible, Value, DateFormatVisible());
    }
    void SetComplementKeys(const QString& Value)
    {
        setElementText(&TRare::ComplementKeys, Value, ComplementKeys());
    }
    void SetKeySection(const QString& Value) { setElementText(&TRare::KeySection, Value, KeySection()); }
    void SetVarNo(const QString& Value) { setRareText(&TRare::VarNo, Value); }
    void SetVarType(int Value) { setIdentityValue(&TFieldIdentity::VarType, Value); }
    // Passes the topic on to every linked field that has none yet.
    void SetHelpTopic(const QString& Text);
    void SetSubLabel(const QString& Text) { setIdentityValue(&TFieldIdentity::SubLabel, Text); }
    void SetMarkChar(QChar C) { setIdentityValue(&TFieldIdentity::MarkChar, C.unicode()); }
    void SetDocument(TFormulData* Document)
    {
        m_document = Document;
        touchCalcState();
    }
    // A handler of the field's own (kept aside: nearly every field tells only its document).
    void SetChangeHandler(TChangeHandler Handler);
    // Every effective change is told to the field's document (TFormulData::FieldChanged).
    void NotifyDocumentOfChanges();
    // Keeps the field's date formats, link names and key section as they are.
    void SetDefinitionElement(const TSourceElement* Element);
    // The field is made from Element: it takes Element's date formats, link names and key section.
    void UseDefinitionElement(const TSourceElement* Element);
    // Without an element nothing is defined, so these do nothing.
    void SetDefinedDataType(quint8 Value);
    void SetDefinedDecimals(quint8 Value);
    void SetDefinedHidden(bool Value);
    void SetDefinedNoEdit(bool Value);
    void SetDefinedNoTab(bool Value);
    void SetStrikeOut(quint8 Value);
    void SetStrikeOutType(quint8 Value);
    // Copies the definition attributes (not the value) of Other. Its choice group, tab order,
    // choice number, page and mark go into Identity where one is given (for a field that takes
    // its identity afterwards), else into the field's own identity.
    void AssignProperties(const TFormulField& Other, TFieldIdentity* Identity = nullptr);

    // --- user extras and state ------------------------------------------------------------
    bool AllowNegative() const { return mark(fmAllowNegative); }
    bool NegativeCheck() const { return m_negativeCheck; }
    bool NotStored() const { return m_notStored; }
    bool StoreAttributes() const { return m_storeAttributes; }
    bool NoCalc() const { return m_noCalc; }
    const QString& Note() const { return rare().Note; }
    bool Modified() const { return mark(fmModified); }
    bool Changed() const { return mark(fmChanged); }
    bool Calculated() const { return mark(fmCalculated); }
    bool Suggested() const { return mark(fmSuggested); }
    bool IsTriggered() const { return m_triggered; }
    bool CalcErrorsOnly() const { return m_calcErrorsOnly; }
    const QString& AdderData() const { return rare().AdderData; }
    int AdderBlock() const { return m_rare ? m_rare->AdderBlock : 0; }
    bool HasVisibleText() const { return m_hasVisibleText; }
    bool TrackReference() const { return mark(fmTrackReference); }
    // Read during the current calculation pass (cleared with Calculated). A value change of a
    // field so marked, other than one its own calculation makes, may have reached a reader
    // stale: each such change is counted (StaleChanges), and the engine repeats a writing pass
    // only when one was counted.
    bool ReadInPass() const { return mark(fmReadInPass); }
    void MarkReadInPass() const
    {
        if (!mark(fmReadInPass)) {
            setMark(fmReadInPass, true);
            touchCalcState();
        }
    }
    void ClearReadInPass()
    {
        if (mark(fmReadInPass)) {
            setMark(fmReadInPass, false);
            NoteUnsettled();
        }
    }
    // Moves whenever a field may stop being settled in its pass (read in it, and calculated or
    // being calculated), and when an engine starts a suggestion pass (its fields are then read
    // by what they show): while it stands still, what was found settled still is.
    static quint64 SettledGeneration();
    static void NoteUnsettled();
    // A reset's clearing of the marks of the pass (calculated, read in it), as SetCalculated
    // and ClearReadInPass clear them; the reset moves the settled generation once for all.
    void ResetPassMarks()
    {
        if (mark(fmCalculated)) {
            if (m_dataType == fdt_CheckBox && m_parent)
                SetEngineFlag(fmCalculated, false);
            else
                setMark(fmCalculated, false);
        }
        setMark(fmReadInPass, false);
    }
    // A field some link reads: every write that changes its value moves its document's
    // LinkedWrites, so a reader of linked values can tell that none of them has changed since
    // it last looked.
    void MarkLinkedValue() { m_linkedValue = true; }
    static quint64 StaleChanges();
    static void NoteStaleChange();
    // The value when tracking last started (kept apart only once the value changes after it).
    const QVariant& ReferenceValue() const { return m_referencePending ? m_value : extras().ReferenceValue; }
    void SetAllowNegative(bool Value)
    {
        if (Value)
            touchCalcState();
        setMark(fmAllowNegative, Value);
    }
    void SetNegativeCheck(bool Value) { m_negativeCheck = Value; }
    void SetNotStored(bool Value) { m_notStored = Value; }
    void SetStoreAttributes(bool Value) { m_storeAttributes = Value; }
    void SetNoCalc(bool Value) { m_noCalc = Value; }
    void SetNote(const QString& Text) { setRareText(&TRare::Note, Text); }
    void SetModified(bool Value) { setMark(fmModified, Value); }
    void SetChanged(bool Value) { setMark(fmChanged, Value); }
    // On a check box of a choice group the engine flags go to the whole group.
    void SetCalculated(bool Value)
    {
        if (Value)
            touchCalcState();
        else if (mark(fmReadInPass) || (m_dataType == fdt_CheckBox && m_parent))
            NoteUnsettled();
        if (m_dataType == fdt_CheckBox && m_parent)
            SetEngineFlag(fmCalculated, Value);
        else
            setMark(fmCalculated, Value);
    }
    void SetSuggested(bool Value)
    {
        if (Value)
            touchCalcState();
        if (m_dataType == fdt_CheckBox && m_parent)
            SetEngineFlag(fmSuggested, Value);
        else
            setMark(fmSuggested, Value);
    }
    void SetTriggered(bool Value);
    void SetCalcErrorsOnly(bool Value);
    // AdderBlock counts the presence of adder data; SetValue is blocked while it is above 0.
    void SetAdderData(const QString& Text);
    void SetAdderBlock(int Value)
    {
        if (m_rare || Value != 0)
            changeRare().AdderBlock = Value;
    }
    // The reference is the value as tracking starts; it is copied aside only when the value
    // is about to change (most calculations leave it as it is).
    void SetTrackReference(bool On)
    {
        if (On == mark(fmTrackReference))
            return;
        if (!On && mark(fmReadInPass) && !mark(fmCalculated))
            NoteUnsettled();
        setMark(fmTrackReference, On);
        if (On)
            m_referencePending = true;
    }

    // --- value ----------------------------------------------------------------------------
    virtual void SetValue(const QVariant& Value);
    const QVariant& GetValue() const
    {
        CheckDocumentThread("TFormulField::GetValue");
        return m_value;
    }
    QString GetValueText() const
    {
        CheckDocumentThread("TFormulField::GetValueText");
        if (const QString* text = FieldVarHeldText(m_value))
            return *text;
        // (what FieldVarToText gives an unassigned value)
        if (FieldVarUnassigned(m_value))
            return QString();
        return FieldVarToText(m_value);
    }
    // A copy of the value record; ValueCaches alone where only the caches are wanted.
    TRFF Rff() const;
    TRffCaches ValueCaches() const { return extras().Caches; }
    // Whether the caches are the field's own; without, they are the shared empty ones.
    bool HasOwnCaches() const { return m_extras != nullptr; }
    bool HoldsEmptyCaches() const { return !m_extras || m_extras->Caches == TRffCaches(); }
    // The canonical text of the data text's system-values mode ("1234.50", " 4.1275...E+0004").
    QString GetSysValueText() const;
    void SetSysValueText(const QString& Text);
    void ClearValue();
    void Reformat();
    // A number read from a text with more digits than the field keeps is rounded to them as the
    // field rounds what it is given, its text with it: it is then calculated with, drawn and
    // written as one value. A text that did not read is left as it is.
    void RoundReadValue();
    void Reapply();
    // Whether Reapply would leave the value, its caches and the error as they are (and only
    // announce the value again); false also where that is not known without reading again.
    // The usual answers (no value, an empty text, a text kind that reads nothing) are given
    // here; a typed kind's reading is asked of readingKeepsState.
    bool ReapplyKeepsState() const
    {
        const QString* held = FieldVarHeldText(m_value);
        if (!held)
            return FieldVarUnassigned(m_value);
        if (held->isEmpty() || m_dataType == fdt_Text || m_dataType > fdt_CheckBox)
            return true;
        return readingKeepsState(*held);
    }
    // What Reapply does where it keeps the state: the value announced again, without reading.
    // An empty field has nothing to announce.
    void Reannounce()
    {
        if (const QString* text = FieldVarHeldText(m_value); text ? text->isEmpty() : FieldVarUnassigned(m_value))
            return;
        announceAgain();
    }

    // A negative amount read where the field takes none is marked on it (noteNegativeRead).
    Currency GetAmount()
    {
        CheckDocumentThread("TFormulField::GetAmount");
        const Currency amount = extras().Caches.Amount;
        if (amount < Currency())
            noteNegativeRead();
        return amount;
    }
    void SetAmount(Currency A);
    long double GetNumber() const
    {
        CheckDocumentThread("TFormulField::GetNumber");
        return extras().Caches.Number;
    }
    void SetNumber(long double X);
    qint32 GetInteger();
    void SetInteger(qint32 N);
    double GetDate() const
    {
        CheckDocumentThread("TFormulField::GetDate");
        return extras().Caches.DateValue;
    }
    void SetDate(double D);
    TChoiceSet GetChoices();
    void SetChoices(const TChoiceSet& Set);
    TChoiceSet GetVisibleChoices();

    Currency ParseAmount(const QString& Text);
    long double ParseNumber(const QString& Text);
    qint32 ParseInteger(const QString& Text);
    double ParseDate(const QString& Text);
    QString FormatNumber(long double X) const;
    QString FormatInteger(qint32 N) const;
    QString FormatDate(double D) const;
    Currency RoundAmount(Currency A);
    // The step RoundAmount rounds to, in units of the amount; 0 where it leaves the amount.
    qint64 AmountStep() const;
    long double RoundNumber(long double X);
    static QString ChoicesToText(const TChoiceSet& Set);
    TChoiceSet TextToChoices(const QString& Text);

    void SetFormula(const QString& Text)
    {
        if (m_extras || !Text.isEmpty())
            changeExtras().Formula = Text;
    }
    const QString& GetFormula() const { return extras().Formula; }
    QString GetFormulaOrText() const;
    void SetVisibleText(const QString& Text);
    QString GetVisibleText() const;
    // The text the page and the printout draw: the visible text, and an amount in the field's
    // format (as the field writes the amounts it is given), whatever road brought it as typed.
    // The value stays as it was given.
    QString GetShownText() const;

    // --- check boxes and choice groups ----------------------------------------------------
    virtual void SetChecked(bool Checked);
    virtual bool GetChecked();
    bool GetShownChecked();
    TFormulField* Parent() const
    {
        CheckDocumentThread("TFormulField::Parent");
        return m_parent;
    }
    void SetParent(TFormulField* Choice);
    int ChildCount() const { return m_group ? int(m_group->Children.size()) : 0; }
    TFormulField* GetChild(int Index) const { return group().Children.at(size_t(Index)).second; }

    // --- errors and hints -----------------------------------------------------------------
    TFieldError ErrorCode() const { return m_errorCode; }
    const QString& ErrorText() const { return rare().ErrorText; }
    const void* ErrorOwner() const { return m_rare ? m_rare->ErrorOwner : nullptr; }
    // While CalcErrorsOnly is set only codes 5 to 9 are taken.
    void SetErrorCode(TFieldError Code);
    void SetErrorText(const QString& Text) { setRareText(&TRare::ErrorText, Text); }
    void SetErrorOwner(const void* Owner)
    {
        touchCalcState();
        if (m_rare || Owner)
            changeRare().ErrorOwner = Owner;
    }
    QString GetErrorText() const;
    bool HasError() const;
    // (handed out for changing: the document's next reset clears it again)
    TErrorList& Messages()
    {
        touchCalcState();
        setMark(fmResetWork, true);
        return m_messages;
    }
    const TErrorList& Messages() const { return m_messages; }
    void AddDescription(const QString& Text, const QString& ParagraphNo, const QString& GroupNo, bool IsDescription);
    // The entries AddDescription made; fields with equal entries share one list (none while
    // the field has no entry). The entries its document's build deferred are given first.
    const QStringList& Descriptions() const;
    // The list as it stands, without the deferred entries.
    const QStringList* SharedDescriptions() const { return m_descriptions; }
    void ShareDescriptions(const QStringList* Equal) { m_descriptions = Equal; }
    QString GetHintText() const;

    // Grows with every change of any field's symbols, data type, choice group or links and of
    // any field list, so that what was built from them can tell it is out of date.
    static quint64 StructureGeneration();
    static void StructureChanged();

    // --- links ----------------------------------------------------------------------------
    TFormulField* LinkField() const { return m_linkField; }
    void SetLinkField(TFormulField* Master);
    int LinkedCount() const { return m_group ? int(m_group->Linked.size()) : 0; }
    TFormulField* GetLinked(int Index) const { return group().Linked.at(size_t(Index)); }
    int IndexOfLinked(const TFormulField* Field) const;

    virtual void Change();

    // --- the engine's marks -------------------------------------------------------------
    // Where the marks are kept: in the field until the list that owns it gives it a slot of
    // its store (at once when it takes the field, so the address never changes while others
    // may have it).
    const quint8* MarksAddress() const { return m_marks; }
    void KeepMarksAt(quint8* Slot)
    {
        *Slot = *m_marks;
        m_marks = Slot;
    }
    // Whether a reset still finds work in the field; ResetWorkDone clears the mark where not.
    void ResetWorkDone()
    {
        if (m_errorCode == TFieldError::None && m_messages.Count() == 0)
            setMark(fmResetWork, false);
    }

    // The texts of the error codes.
    static const QString ErrInvalidText;    // 1
    static const QString ErrInvalidDate;    // 2
    static const QString ErrInvalidNumber;  // 3
    static const QString ErrInvalidAmount;  // 4
    static const QString ErrMismatch;       // 5
    static const QString ErrNegative;       // 8
    static const QString ErrTooLong;        // 12

private:
    // Tells the document that its next reset of the calculation state has work to do.
    void touchCalcState() const;
    bool IsEmptyValue() const { return GetValueText().isEmpty(); }
    // Separators and formats: the definition element's, else the document's, else the
    // program's defaults. Numbers and dates take only the separators and format codes, so
    // reading or writing one copies none of the settings' texts.
    struct TNumberFormat {
        QChar DecimalSeparator;
        QChar ThousandSeparator;
        quint8 CurrencyFormat = 0;
        quint8 NegCurrFormat = 0;
    };
    const TFormatSettings& BaseSettings() const;
    TNumberFormat NumberFormat() const;
    QChar DateSeparator() const;
    QString VisibleDateFormat() const;
    bool ConvertDate(const QString& Text, const QString& Format, QChar Separator, double& Serial) const;
    QString PrepareNumberText(const QString& Text, const TNumberFormat& Format) const;
    void FailParse(TFieldError Code);
    // The value kinds SetValue reads with more than one step.
    void readDate(const QString& NewText);
    void readCheckBox(const QVariant& NewValue);
    // The steps every typed setter starts with; false when the call has nothing to do.
    bool BeginTypedSet(bool SameAsCache);
    void AnnounceValueChange(bool ValueChanged, bool Force);
    void SetEngineFlag(quint8 Mark, bool Value);
    // Apply to the field and, on a check box of a choice group, to the whole group (each told
    // that a reset will have work, where Touch).
    template <class F>
    void applyToGroup(bool Touch, F&& Apply);
    bool mark(quint8 Mark) const { return *m_marks & Mark; }
    void setMark(quint8 Mark, bool On) const
    {
        if (On)
            *m_marks |= Mark;
        else
            *m_marks &= quint8(~Mark);
    }
    // Called before the value is written: keeps the reference the value still stands for.
    void takeReference();
    // Called after the value is written, with the value it replaced.
    void noteValueWrite(const QVariant& Old);
    TElementAttributes defined() const;
    TElementAttributes* changeDefined();
    void RemoveChild(TFormulField* Child);
    // The order of the check boxes of a choice field: by their choice numbers written with
    // three digits (numeric order from 0 to 999).
    static bool ChoiceKeyLess(int A, int B);
    // The parts of ReapplyKeepsState and Reannounce past their usual answers.
    bool readingKeepsState(const QString& Text) const;
    void noteNegativeRead();
    void announceAgain();
    bool adderBlocked() const { return m_rare && m_rare->AdderBlock > 0; }
    template <class T>
    void setIdentityValue(T TFieldIdentity::*Member, const std::type_identity_t<T>& Value)
    {
        if (m_identity->*Member == Value)
            return;
        TFieldIdentity changed = *m_identity;
        changed.*Member = Value;
        m_identity = TFieldIdentity::Intern(changed);
    }
    void RemoveLinked(TFormulField* Field);

    // Texts that few fields have, kept apart so that a field without them costs a pointer; a
    // field has the block from the first non-empty one on.
    struct TRare {
        QString VarNo, HelpTopic, AdderData, Note, ErrorText;
        const void* ErrorOwner = nullptr;
        int AdderBlock = 0;
        // the field's own element texts, which hold once OwnElementTexts is set
        QString DateFormat, DateFormatVisible, ComplementKeys, KeySection;
        bool OwnElementTexts = false;
        TChangeHandler ChangeHandler;
    };
    static const TRare& noRare();
    const TRare& rare() const { return m_rare ? *m_rare : noRare(); }
    TRare& changeRare();
    void setRareText(QString TRare::*Member, const QString& Text);
    const QString& elementText(QString TSourceElement::*Defined, QString TRare::*Own) const
    {
        if (m_rare && m_rare->OwnElementTexts)
            return m_rare.get()->*Own;
        return m_element ? m_element->*Defined : noRare().*Own;
    }
    void setElementText(QString TRare::*Own, const QString& Text, const QString& Current);
    void ownElementTexts();

    // The check boxes of a choice field and the fields linked to a master: few fields have
    // any, so they too are kept apart and made with the first one.
    struct TGroup {
        std::vector<std::pair<int, TFormulField*>> Children;  // sorted by ChoiceNo as 3 digits
        std::vector<TFormulField*> Linked;
    };
    static const TGroup& noGroup();
    const TGroup& group() const { return m_group ? *m_group : noGroup(); }
    TGroup& changeGroup();

    // The typed caches of the value, the formula, the visible text and the reference value: a
    // field has them only once it holds a value of a typed kind, a text beside its value or a
    // value changed while tracked, so they are kept apart and made with the first of them; a
    // field without them reads the defaults.
    struct TValueExtras {
        TRffCaches Caches;
        QString Formula, VisibleText;
        QVariant ReferenceValue;
    };
    // (inline, and a plain object rather than a local static, whose guard would be tested at
    // every call: read for nearly every field the engine passes, most of which have none)
    static const TValueExtras NoExtras;
    static const TValueExtras& noExtras() { return NoExtras; }
    const TValueExtras& extras() const { return m_extras ? *m_extras : noExtras(); }
    TValueExtras& changeExtras();
    // Writes one cache; a default value makes no record.
    template <class T>
    void setCache(T TRffCaches::*Member, const std::type_identity_t<T>& Value)
    {
        if (m_extras)
            m_extras->Caches.*Member = Value;
        else if (!(Value == T()))
            changeExtras().Caches.*Member = Value;
    }
    void resetCaches()
    {
        if (m_extras)
            m_extras->Caches = TRffCaches();
    }
    void clearFormula()
    {
        if (m_extras)
            m_extras->Formula.clear();
    }

    // What the engine reads of every field it calculates comes first, in the first cache
    // line or two of the field: a large set's passes meet most fields cold.
    quint8* m_marks = &m_ownMarks;
    TFormulData* m_document = nullptr;
    std::unique_ptr<TValueExtras> m_extras;
    double m_rounding = 0;
    TFieldDataType m_dataType = fdt_Text;
    quint8 m_decimals = 0;
    TFieldError m_errorCode = TFieldError::None;
    quint8 m_ownMarks = 0;
    mutable quint16 m_positionNo = 0;
    // one bit each; the re-entry guards stay whole, as they are handed out by address
    mutable bool m_positionNoKnown : 1 = false;
    bool m_trunc : 1 = false, m_roundUp : 1 = false;
    bool m_calcErrorsOnly : 1 = false;
    bool m_negativeCheck : 1 = true;
    bool m_triggered : 1 = false;
    bool m_referencePending : 1 = false;
    bool m_notifiesDocument : 1 = false;
    bool m_linkedValue : 1 = false;
    bool m_hasVisibleText : 1 = false;
    bool m_noCalc : 1 = false;
    QVariant m_value;
    TErrorList m_messages;
    TFormulField* m_parent = nullptr;

    // shared by the fields of every document of the form
    const TFieldIdentity* m_identity = TFieldIdentity::Empty();
    const TSourceElement* m_element = nullptr;
    std::unique_ptr<TRare> m_rare;
    std::unique_ptr<TGroup> m_group;
    quint8 m_strikeOut = 0, m_strikeOutType = 0;
    bool m_noEdit : 1 = false, m_hidden : 1 = false, m_noTab : 1 = false;
    bool m_showZero : 1 = false, m_showZeroInteger : 1 = false;
    bool m_storeAttributes : 1 = false, m_notStored : 1 = false;
    bool m_destroying : 1 = false;
    bool m_inSetValue = false;
    bool m_reformatting = false;
    bool m_inChange = false;
    bool m_inHelpTopic = false;

    TFormulField* m_linkField = nullptr;
    // shared by the fields of every document of the form
    const QStringList* m_descriptions = nullptr;
};
