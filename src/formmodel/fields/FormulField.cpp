/*
 * Holds the behaviour of one form field: a variant value, and typed caches (amount, number,
 * integer, date, choices, tick) that are read from that value's text. A write goes through
 * SetValue or SetSysValueText, which read the text by data type, then through Change, which sets
 * marks and tells the document or a handler, and after that the link master. Typed setters round
 * and format their argument and pass the text on to SetValue; Reformat and Reapply send the held
 * value down the same road with m_reformatting raised. Fields point at each other without owning
 * each other, as choice and boxes or as master and linked fields, so the destructor unties both
 * ends. Flags raised for the length of a call, such as m_inSetValue and m_inChange, cut the
 * recursion these ties would cause.
 */
#include "formmodel/fields/FormulField.h"

#include "base/FormUtils.h"
#include "base/QelError.h"
#include "base/QelFields.h"
#include "base/QelUtils.h"
#include "base/Rounding.h"
#include "base/ScopeExit.h"
#include "base/Seams.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/DocumentThread.h"
#include "formmodel/fields/FormulFieldList.h"
#include "formmodel/fields/FormulFieldVariant.h"
#include "formmodel/definitions/SourceElement.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <ostream>
#include <utility>

const QString TFormulField::ErrInvalidText = QStringLiteral("Wprowadzony tekst nie jest prawidłowym wzorem ani liczbą.");
const QString TFormulField::ErrInvalidDate = QStringLiteral("Wprowadzona data nie jest prawidłowa.");
const QString TFormulField::ErrInvalidNumber = QStringLiteral("Liczba jest nieprawidłowa (zbyt duża ?).");
const QString TFormulField::ErrInvalidAmount = QStringLiteral("Kwota jest nieprawidłowa (zbyt duża ?).");
const QString TFormulField::ErrMismatch = QStringLiteral("Zawartość pola jest niezgodna z obliczoną wartością!");
const QString TFormulField::ErrNegative = QStringLiteral("Kwota nie może być ujemna.");
const QString TFormulField::ErrTooLong = QStringLiteral("Tekst jest zbyt długi.");

namespace {

// The two-digit-year window of field dates, whatever the program-wide setting says.
constexpr int kFieldYearWindow = 95;

// Choice numbers index a TChoiceSet, and callers cast them to size_t right after this test.
// Without it a number such as -1 would turn into a huge index.
bool isChoice(int n)
{
    return n >= 0 && n <= 255;
}

// Set while a date is read when the reading needed the clock's year (a year left out).
thread_local bool t_dateAskedTheClock = false;

// A date text as a field read it: the serial and what the field writes for it. A verifying
// pass reads every typed date again and the same few dates come back in every pass, so the
// latest readings are kept, by the text and every pattern and separator that the reading and
// the writing depend on. A reading that needed the clock is not kept.
struct TDateReading {
    // The three texts here and the separator are the key of a reading; the members below are its
    // result. An unused slot has an empty Text and Read false, and readDate returns for an empty
    // text before it looks at a slot.
    QString Text, Visible, Stored;
    QChar Separator;
    bool Read = false;
    double Serial = 0;
    QString Shown;  // for a read, non-zero serial
};

// Picks one of 64 slots by hash, with no search: two texts with the same remainder share a slot
// and the later one overwrites the earlier. A caller must therefore compare the whole key before
// it uses what it finds. The slots belong to the thread, so no lock is needed.
TDateReading& dateReadingSlot(const QString& Text)
{
    thread_local std::array<TDateReading, 64> readings;
    return readings[qHash(Text) % readings.size()];
}

} // namespace

// Writes X as a sign column, one digit, a point, fourteen digits and a four-digit signed exponent.
// With the digits 41 and Exponent 5 the digits are filled up to fifteen, e becomes 4 and the text
// is " 4.10000000000000E+0004". A positive number has a space where a negative one has its minus,
// and no digits at all means zero, which has a text of its own.
QString DefaultRealText(long double X)
{
    const TFloatDecimal d = FloatToDecimal(X, 15, 100000);
    if (d.Digits.isEmpty())
        return QStringLiteral(" 0.00000000000000E+0000");
    const QByteArray digits = d.Digits.leftJustified(15, '0');
    const int e = d.Exponent - 1;
    return QString(d.Negative ? QLatin1Char('-') : QLatin1Char(' ')) + QLatin1Char(digits[0]) + QLatin1Char('.') +
           QString::fromLatin1(digits.mid(1)) + QLatin1Char('E') + (e < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1").arg(std::abs(e), 4, 10, QLatin1Char('0'));
}

TFormulField::TFormulField() = default;

// The shared empty block that stands in for a missing m_rare, so that reading a rare member costs
// no allocation. It is const: a write has to go through changeRare, which gives the field a block
// of its own.
const TFormulField::TRare& TFormulField::noRare()
{
    static const TRare none;
    return none;
}

const TFormulField::TGroup& TFormulField::noGroup()
{
    static const TGroup none;
    return none;
}

TFormulField::TGroup& TFormulField::changeGroup()
{
    if (!m_group)
        m_group = std::make_unique<TGroup>();
    return *m_group;
}

const TFormulField::TValueExtras TFormulField::NoExtras;

TFormulField::TValueExtras& TFormulField::changeExtras()
{
    if (!m_extras)
        m_extras = std::make_unique<TValueExtras>();
    return *m_extras;
}

// Gathers a snapshot from the value, the extras and the caches. The caches are copied as they
// stand, without the late reading that GetInteger and GetChoices do, so an IntValue of 0 can also
// mean that the text was not read as an integer yet.
TRFF TFormulField::Rff() const
{
    const TValueExtras& held = extras();
    const TRffCaches& c = held.Caches;
    TRFF copy;
    copy.Value = m_value;
    copy.Formula = held.Formula;
    copy.VisibleText = held.VisibleText;
    copy.Amount = c.Amount;
    copy.Page = GetPage();
    copy.IntValue = c.IntValue;
    copy.Number = c.Number;
    copy.DateValue = c.DateValue;
    copy.Choices = c.Choices;
    copy.CheckState = c.CheckState;
    return copy;
}

TFormulField::TRare& TFormulField::changeRare()
{
    if (!m_rare)
        m_rare = std::make_unique<TRare>();
    return *m_rare;
}

void TFormulField::setRareText(QString TRare::*Member, const QString& Text)
{
    // an empty text reads the same from the shared empty block
    if (!m_rare && Text.isEmpty())
        return;
    // Reached with an empty text too once the block exists, because the former text must then be
    // cleared.
    changeRare().*Member = Text;
}

// Gives the field its own copy of the four texts it has so far taken from its definition element.
// One flag covers all four, so they are copied together even when just one is about to change.
// They are read before the block is made and the flag is set, while they still come from the
// element.
void TFormulField::ownElementTexts()
{
    if (m_rare && m_rare->OwnElementTexts)
        return;
    const QString format = DateFormat(), visible = DateFormatVisible(), keys = ComplementKeys(),
                  section = KeySection();
    TRare& rare = changeRare();
    rare.DateFormat = format;
    rare.DateFormatVisible = visible;
    rare.ComplementKeys = keys;
    rare.KeySection = section;
    rare.OwnElementTexts = true;
}

// Writes one of the element's texts for this field alone. While the texts still come from the
// element, a text equal to the current one needs no copy; once the field owns them it is written
// in any case.
void TFormulField::setElementText(QString TRare::*Own, const QString& Text, const QString& Current)
{
    if (!(m_rare && m_rare->OwnElementTexts) && Text == Current)
        return;
    ownElementTexts();
    // A unique_ptr has no ->* operator, hence the get(). The block exists here because
    // ownElementTexts has just made it or found it.
    m_rare.get()->*Own = Text;
}

// Changes the element without changing what the field's four texts read as. If the new element
// differs in one of them, the field first takes copies of its current texts; a null element counts
// as four empty texts.
void TFormulField::SetDefinitionElement(const TSourceElement* Element)
{
    if (Element == m_element)
        return;
    if (!(m_rare && m_rare->OwnElementTexts)) {
        const auto textOf = [](const TSourceElement* E, QString TSourceElement::*Text) -> QString {
            return E ? E->*Text : QString();
        };
        for (QString TSourceElement::*text : {&TSourceElement::DateFormat, &TSourceElement::DateFormatVisible,
                                               &TSourceElement::ComplementKeys, &TSourceElement::KeySection})
            if (textOf(Element, text) != textOf(m_element, text)) {
                // Has to run while m_element is still the old element, since the copies are taken
                // from the texts in force now. The first difference is enough, because all four
                // are copied at once.
                ownElementTexts();
                break;
            }
    }
    m_element = Element;
}

// The counterpart of SetDefinitionElement: the field's own texts are dropped and the new element's
// texts take effect, even where they differ from what the field had.
void TFormulField::UseDefinitionElement(const TSourceElement* Element)
{
    m_element = Element;
    if (m_rare && m_rare->OwnElementTexts) {
        m_rare->OwnElementTexts = false;
        m_rare->DateFormat.clear();
        m_rare->DateFormatVisible.clear();
        m_rare->ComplementKeys.clear();
        m_rare->KeySection.clear();
    }
}

namespace {
// a counter of the data, which any thread may change (the declaration generation makes fields):
// one per process, atomic (the rule of what the engine keeps, FormulCalc.h)
std::atomic<quint64> g_structureGeneration{0};
} // namespace

// Two equal readings mean that no StructureChanged call was counted between them. A higher number
// does not prove a real change, since SetParent counts before it finds that the parent is the
// same. Relaxed order is enough for a number that is only compared and publishes no other data.
quint64 TFormulField::StructureGeneration()
{
    return g_structureGeneration.load(std::memory_order_relaxed);
}

void TFormulField::StructureChanged()
{
    g_structureGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Unties the field from everything that holds its address. The external key goes first, while the
// identity and the document can still be reached. The boxes and linked fields are not deleted;
// their back pointers are set to null, or their own destructors would later call into this freed
// field.
TFormulField::~TFormulField()
{
    StructureChanged();
    m_destroying = true;
    if (m_document)
        m_document->Fields().RemoveExtKey(this);
    if (m_parent)
        m_parent->RemoveChild(this);
    if (m_group)
        for (auto& child : m_group->Children)
            child.second->m_parent = nullptr;
    if (m_linkField)
        m_linkField->RemoveLinked(this);
    if (m_group)
        for (TFormulField* f : m_group->Linked)
            f->m_linkField = nullptr;
    m_group.reset();
}

// --- identity ---------------------------------------------------------------------------

void TFormulField::SetIdentity(const TFieldIdentity* Identity)
{
    // Symbol() and SubSymbol() read the record still in force, so both comparisons must come
    // before the assignment. Unlike ChangeIdentity, this does not touch the document's index of
    // external keys.
    if (Identity->Symbol != Symbol() || Identity->SubSymbol != SubSymbol())
        StructureChanged();
    if (Identity->Symbol != Symbol())
        m_positionNoKnown = false;
    m_identity = Identity;
}

void TFormulField::SetKey(const QString& Key)
{
    // The record is shared with other fields and must not be edited, so a copy is changed and the
    // pool gives the record for the new values.
    TFieldIdentity changed = *m_identity;
    SplitFieldKey(Key, changed.Symbol, changed.SubSymbol);
    m_identity = TFieldIdentity::Intern(changed);
    m_positionNoKnown = false;
}

void TFormulField::SetExtSymbol(const QString& Text)
{
    if (Text == ExtSymbol())
        return;
    TFieldIdentity changed = *m_identity;
    changed.ExtSymbol = Text;
    ChangeIdentity(changed);
}

// Moves the field to the record of the given values but puts its own Symbol and SubSymbol back,
// whatever Values holds for them. With those two fixed, only ExtSymbol can alter the external key,
// so a change of page or tab order skips the document's index.
void TFormulField::ChangeIdentity(const TFieldIdentity& Values)
{
    if (Values == *m_identity)
        return;
    TFieldIdentity changed = Values;
    changed.Symbol = Symbol();
    changed.SubSymbol = SubSymbol();
    if (changed.ExtSymbol == ExtSymbol()) {
        m_identity = TFieldIdentity::Intern(changed);
        return;
    }
    // The key is worked out from the current record, so the old one has to be taken and removed
    // before m_identity moves on. Otherwise the index would keep an entry for this field under a
    // key it no longer answers to. Empty keys are not entered.
    const QString oldKey = GetExtKey();
    if (m_document && !oldKey.isEmpty())
        m_document->Fields().RemoveExtKey(oldKey, this);
    m_identity = TFieldIdentity::Intern(changed);
    const QString newKey = GetExtKey();
    if (m_document && !newKey.isEmpty())
        m_document->Fields().AddExtKey(newKey, this);
}

QString TFormulField::GetKey() const
{
    return ComposeFieldKey(Symbol(), SubSymbol());
}

// The alternative label wins over the position. Without one, Symbol "12" and SubSymbol "3" give
// "12\3", and an empty SubSymbol gives "12".
QString TFormulField::GetExtKey() const
{
    const TFieldIdentity& id = *m_identity;
    if (!id.ExtSymbol.isEmpty())
        return id.ExtSymbol;
    if (!id.SubSymbol.isEmpty())
        return id.Symbol + QLatin1Char('\\') + id.SubSymbol;
    return id.Symbol;
}

// The same key as GetExtKey, as up to three pieces to be read one after another, without building
// a string. The order of the cases must match GetExtKey. The views point into the interned record,
// which is neither changed nor freed, so they outlast a later change of identity.
std::array<QStringView, 3> TFormulField::ExtKeyPieces() const
{
    const TFieldIdentity& id = *m_identity;
    if (!id.ExtSymbol.isEmpty())
        return {id.ExtSymbol, {}, {}};
    if (!id.SubSymbol.isEmpty())
        return {id.Symbol, u"\\", id.SubSymbol};
    return {id.Symbol, {}, {}};
}

int TFormulField::GetSymbolNo() const
{
    // the engine asks at every field it calculates: plain numbers of up to nine digits, what
    // nearly every symbol is, are read here; the rest as the run-time's Val reads them
    const QString& symbol = Symbol();
    const qsizetype size = symbol.size();
    // Nine digits reach at most 999999999, which fits an int, so the loop needs no overflow test.
    // Leading zeros are harmless: "007" gives 7.
    if (size > 0 && size <= 9) {
        int value = 0;
        qsizetype i = 0;
        for (; i < size; ++i) {
            const char16_t c = symbol[i].unicode();
            if (c < u'0' || c > u'9')
                break;
            value = value * 10 + int(c - u'0');
        }
        if (i == size)
            return value;
    }
    qint64 n = 0;
    // Takes the empty symbol, signs, ten digits and more, and anything with another character.
    // What cannot be read or does not fit gives 0, so a caller cannot tell that from a symbol that
    // is really 0.
    if (ValInteger(symbol, n) != 0 || n < INT32_MIN || n > INT32_MAX)
        return 0;
    return int(n);
}

// --- attributes -------------------------------------------------------------------------

void TFormulField::SetHelpTopic(const QString& Text)
{
    if (m_inHelpTopic)
        return;  // a ring of linked fields
    const auto guard = RaiseFlag(m_inHelpTopic);
    // The topic is then passed on to linked fields that have none, and from them to their own
    // linked fields, while a topic already set is kept. The loop walks a copy of the list, so it
    // does not depend on the list staying as it is during the calls.
    setRareText(&TRare::HelpTopic, Text);
    for (TFormulField* f : std::vector<TFormulField*>(group().Linked))
        if (f->HelpTopic().isEmpty())
            f->SetHelpTopic(Text);
}

void TFormulField::SetStrikeOut(quint8 Value)
{
    if (Value == m_strikeOut)
        return;
    m_strikeOut = Value;
    Change();
}

void TFormulField::SetStrikeOutType(quint8 Value)
{
    if (Value == m_strikeOutType)
        return;
    m_strikeOutType = Value;
    Change();
}

// The attributes in force for the field's element: what this document changed for it, else what
// the definition says, else defaults when there is no element.
TElementAttributes TFormulField::defined() const
{
    if (!m_element)
        return {};
    if (m_document)
        if (const TElementAttributes* changed = m_document->ChangedElement(m_element))
            return *changed;
    return AttributesOf(*m_element);
}

// Gives the document's changeable attributes of the element and leaves the definition itself
// alone. Fields of this document that use the same element see the change through defined().
// Without an element or a document the result is null, and the SetDefined methods then do nothing.
TElementAttributes* TFormulField::changeDefined()
{
    return m_element && m_document ? &m_document->ChangeElement(m_element) : nullptr;
}

void TFormulField::SetDefinedDataType(quint8 Value)
{
    if (TElementAttributes* a = changeDefined())
        a->DataType = Value;
}

void TFormulField::SetDefinedDecimals(quint8 Value)
{
    if (TElementAttributes* a = changeDefined())
        a->Decimals = Value;
}

void TFormulField::SetDefinedHidden(bool Value)
{
    if (TElementAttributes* a = changeDefined())
        a->Hidden = Value;
}

void TFormulField::SetDefinedNoEdit(bool Value)
{
    if (TElementAttributes* a = changeDefined())
        a->NoEdit = Value;
}

void TFormulField::SetDefinedNoTab(bool Value)
{
    if (TElementAttributes* a = changeDefined())
        a->NoTab = Value;
}

// A handler and the notice to the document exclude each other: setting one switches the other off.
// An empty handler makes no block, since a field without one has nothing to clear.
void TFormulField::SetChangeHandler(TChangeHandler Handler)
{
    m_notifiesDocument = false;
    if (Handler || m_rare)
        changeRare().ChangeHandler = std::move(Handler);
}

void TFormulField::NotifyDocumentOfChanges()
{
    m_notifiesDocument = true;
    if (m_rare)
        m_rare->ChangeHandler = nullptr;
}

// Takes over the settings of Other but not its value or its names. With Identity given, the merged
// identity values are written there and the field's own record stays; without it the field moves
// to the interned record itself.
void TFormulField::AssignProperties(const TFormulField& Other, TFieldIdentity* Identity)
{
    m_dataType = Other.m_dataType;
    m_trunc = Other.m_trunc;
    m_decimals = Other.m_decimals;
    m_rounding = Other.m_rounding;
    m_noEdit = Other.m_noEdit;
    {
        // the formats and the element come from Other, the link names and key section stay
        const QString format = Other.DateFormat(), visible = Other.DateFormatVisible();
        // Must be read before UseDefinitionElement, which clears the field's own texts. The
        // setters afterwards bring them back where they differ from what the new element says.
        const QString keys = ComplementKeys(), section = KeySection();
        UseDefinitionElement(Other.m_element);
        SetDateFormat(format);
        SetDateFormatVisible(visible);
        SetComplementKeys(keys);
        SetKeySection(section);
    }
    if (Other.m_rare && Other.m_rare->ChangeHandler)
        changeRare().ChangeHandler = Other.m_rare->ChangeHandler;
    else if (m_rare)
        m_rare->ChangeHandler = nullptr;
    m_notifiesDocument = Other.m_notifiesDocument;
    m_document = Other.m_document;
    {
        // the choice group, tab order, choice number, page and mark: the names stay this field's own
        const TFieldIdentity& other = Other.Identity();
        TFieldIdentity changed = Identity ? *Identity : *m_identity;
        changed.SingleChoice = other.SingleChoice;
        changed.TabOrder = other.TabOrder;
        changed.ChoiceNo = other.ChoiceNo;
        changed.Page = other.Page;
        changed.MarkChar = other.MarkChar;
        if (Identity)
            *Identity = changed;
        else if (!(changed == *m_identity))
            m_identity = TFieldIdentity::Intern(changed);
    }
    m_showZero = Other.m_showZero;
    m_showZeroInteger = Other.m_showZeroInteger;
    m_strikeOut = Other.m_strikeOut;
    m_strikeOutType = Other.m_strikeOutType;
    m_noTab = Other.m_noTab;
    m_hidden = Other.m_hidden;
    setRareText(&TRare::HelpTopic, Other.HelpTopic());
}

// Applies a step to the field and, for a check box in a group, to the boxes of the group and the
// choice field as well. The box is itself among its parent's children, so the step runs on it
// twice and must give the same result when repeated, as setting a flag does. With Touch set, the
// fields of the group have their calculation state touched before the step.
template <class F>
void TFormulField::applyToGroup(bool Touch, F&& Apply)
{
    Apply(this);
    if (m_dataType == fdt_CheckBox && m_parent) {
        for (const auto& child : m_parent->group().Children) {
            if (Touch)
                child.second->touchCalcState();
            Apply(child.second);
        }
        if (Touch)
            m_parent->touchCalcState();
        Apply(m_parent);
    }
}

void TFormulField::SetEngineFlag(quint8 Mark, bool Value)
{
    applyToGroup(Value, [Mark, Value](TFormulField* f) { f->setMark(Mark, Value); });
}

void TFormulField::SetTriggered(bool Value)
{
    applyToGroup(Value, [Value](TFormulField* f) { f->m_triggered = Value; });
}

void TFormulField::SetCalcErrorsOnly(bool Value)
{
    // An error already held that is not a calculation error is dropped when the flag is switched
    // on, so the field does not go on showing it.
    m_calcErrorsOnly = Value;
    if (Value && !IsCalcError(m_errorCode))
        m_errorCode = TFieldError::None;
}

// Keeps AdderBlock in step with whether there is a text. Going from empty to "a" adds one, from
// "a" to "b" takes one off and adds one, and from "a" to empty takes one off.
void TFormulField::SetAdderData(const QString& Text)
{
    if (Text == AdderData())
        return;
    if (!AdderData().isEmpty())
        --changeRare().AdderBlock;
    if (!Text.isEmpty())
        ++changeRare().AdderBlock;
    setRareText(&TRare::AdderData, Text);
}

// The reference value is copied late: until the first write it is the value itself, and the
// pending flag says so. A method that replaces m_value must call this first, or the reference
// would be lost. An invalid value in a field without extras leaves nothing to copy, so no block is
// made.
void TFormulField::takeReference()
{
    if (!m_referencePending)
        return;
    m_referencePending = false;
    if (m_extras || m_value.isValid())
        changeExtras().ReferenceValue = m_value;
}

// --- settings ---------------------------------------------------------------------------

const TFormatSettings& TFormulField::BaseSettings() const
{
    return m_document ? m_document->FormatSettings : DefaultFormatSettings();
}

TFormulField::TNumberFormat TFormulField::NumberFormat() const
{
    const TFormatSettings& base = BaseSettings();
    TNumberFormat nf{base.DecimalSeparator, base.ThousandSeparator, base.CurrencyFormat, base.NegCurrFormat};
    if (m_element) {
        // an element the definition parser has not filled keeps the defaults it lacks
        if (!m_element->DecimalSeparator.isNull())
            nf.DecimalSeparator = m_element->DecimalSeparator;
        nf.ThousandSeparator = m_element->ThousandSeparator;
        nf.CurrencyFormat = m_element->CurrencyFormat;
        nf.NegCurrFormat = m_element->NegCurrFormat;
    }
    return nf;
}

QChar TFormulField::DateSeparator() const
{
    if (m_element && !m_element->DateSeparator.isNull())
        return m_element->DateSeparator;
    return BaseSettings().DateSeparator;
}

QString TFormulField::VisibleDateFormat() const
{
    // without any pattern a date would be written as nothing and lost
    if (!DateFormatVisible().isEmpty())
        return DateFormatVisible();
    if (!DateFormat().isEmpty())
        return DateFormat();
    return BaseSettings().ShortDateFormat;
}

// --- value ------------------------------------------------------------------------------

void TFormulField::AnnounceValueChange(bool ValueChanged, bool Force)
{
    // A changed value makes the formula and the visible text obsolete, so both go before anyone is
    // told. With Force alone the meaning stayed the same, for instance "12.50" rewritten as
    // "12,50", so they are kept and the field is just marked and announced.
    if (ValueChanged) {
        if (m_extras) {
            m_extras->Formula.clear();
            m_extras->VisibleText.clear();
        }
        m_hasVisibleText = false;
        setMark(fmModified, true);
        Change();
    } else if (Force) {
        setMark(fmModified, true);
        Change();
    }
}

// A date value's text read into its cache; a date read is held as the field writes it.
void TFormulField::readDate(const QString& NewText)
{
    if (NewText.isEmpty()) {
        setCache(&TRffCaches::DateValue, 0);
        SetErrorCode(TFieldError::None);
        return;
    }
    const QString visible = VisibleDateFormat();
    const QChar separator = DateSeparator();
    // The slot found here is used twice: to look the text up, and at the end to store the new
    // reading under the same text.
    TDateReading& kept = dateReadingSlot(NewText);
    if (kept.Text == NewText && kept.Separator == separator && kept.Visible == visible && kept.Stored == DateFormat()) {
        // the codes and values ParseDate and FormatDate give for it
        if (kept.Read)
            SetErrorCode(TFieldError::None);
        else
            FailParse(TFieldError::BadDate);
        setCache(&TRffCaches::DateValue, kept.Read ? kept.Serial : 0);
        if (extras().Caches.DateValue != 0 && m_errorCode == TFieldError::None) {
            // exchange puts the new text in place before noteValueWrite runs, as that method
            // compares the old value it is given with the one now in m_value.
            noteValueWrite(std::exchange(m_value, kept.Shown));
        }
        return;
    }
    // ConvertDate raises the flag when the text left the year out. Such a reading means another
    // date once the year turns, so it must be worked out afresh each time.
    t_dateAskedTheClock = false;
    setCache(&TRffCaches::DateValue, ParseDate(NewText));
    // the codes tell a reading from a failure unless only calculation errors are taken
    const bool keep = !t_dateAskedTheClock && !m_calcErrorsOnly;
    const bool read = m_errorCode == TFieldError::None;
    QString shown;
    if (extras().Caches.DateValue != 0 && m_errorCode == TFieldError::None) {
        shown = FormatDate(extras().Caches.DateValue);
        noteValueWrite(std::exchange(m_value, shown));
    }
    if (keep)
        kept = {NewText, visible, DateFormat(), separator, read, extras().Caches.DateValue, shown};
}

// A check box's value (not empty) read into its state, and passed to its choice field.
void TFormulField::readCheckBox(const QVariant& NewValue)
{
    bool ok = false;
    // an unreadable text counts as an unticked box
    setCache(&TRffCaches::CheckState, FieldVarToBoolean(NewValue, ok) ? fcs_Checked : fcs_Unchecked);
    if (!m_parent || !isChoice(ChoiceNo()))
        return;
    TChoiceSet set;
    // An exclusive group starts from an empty set, other groups from the parent's present choices.
    // With {1, 3} chosen, ticking box 2 gives {2} in an exclusive group and {1, 2, 3} otherwise;
    // unticking box 3 gives {1} in both.
    if (extras().Caches.CheckState == fcs_Unchecked) {
        set = m_parent->GetChoices();
        set.reset(size_t(ChoiceNo()));
    } else if (SingleChoice() == 1) {
        set.set(size_t(ChoiceNo()));
    } else {
        set = m_parent->GetChoices();
        set.set(size_t(ChoiceNo()));
    }
    // The parent answers by writing the ticks back to its boxes. This box ignores that because its
    // own SetValue is still running, and if the parent began the change, the parent's SetValue
    // returns at once instead.
    m_parent->SetChoices(set);
}

void TFormulField::SetValue(const QVariant& NewValue)
{
    CheckDocumentThread("TFormulField::SetValue");
    if (m_inSetValue || adderBlocked())
        return;
    bool force = m_reformatting;
    // the text is made only once it is needed: most values written are the ones held
    QString newText;
    if (m_reformatting)
        newText = FieldVarToText(NewValue);
    // A reformat of a non-empty value skips the comparison, since it has to be read again although
    // it is equal. Otherwise an equal value ends the call here, and a different one sets force, so
    // that it is announced even when its reading comes out the same. If the two cannot be
    // compared, the write goes on without force.
    if (!(m_reformatting && !newText.isEmpty())) {
        bool failed = false;
        const bool same = FieldVarSame(NewValue, m_value, &failed);
        if (!failed) {
            if (same)
                return;
            force = true;
        }
    }
    if (!m_reformatting)
        newText = FieldVarToText(NewValue);
    const auto guard = RaiseFlag(m_inSetValue);

    takeReference();
    // A copy, not a reference: the caches are overwritten below and then compared with these to
    // tell whether the meaning changed.
    const TRffCaches old = extras().Caches;
    const QVariant oldValue = std::exchange(m_value, NewValue);
    noteValueWrite(oldValue);
    const int kind = m_dataType;
    // The range test relies on the order of the data type constants from fdt_Amount to
    // fdt_Choices. A check box given an empty value keeps its cache, because the switch below
    // leaves its state alone.
    if ((kind >= fdt_Amount && kind <= fdt_Choices) || (kind == fdt_CheckBox && !newText.isEmpty())) {
        resetCaches();
    }

    bool changed = false;
    switch (kind) {
    case fdt_Amount:
        setCache(&TRffCaches::Amount, ParseAmount(newText));
        // The number cache is filled along with the amount, so the field can be read either way.
        // fdt_Number does the same in the other direction.
        setCache(&TRffCaches::Number, extras().Caches.Amount.toExtended());
        changed = extras().Caches.Amount != old.Amount;
        break;
    case fdt_Number:
    case fdt_Number2: {
        setCache(&TRffCaches::Number, ParseNumber(newText));
        const auto amount = Currency::tryFromExtended(extras().Caches.Number);
        if (amount) {
            setCache(&TRffCaches::Amount, *amount);
        } else {
            // a number too large for the amount cache: keep the text, flag the number
            setCache(&TRffCaches::Amount, Currency());
            SetErrorCode(TFieldError::BadNumber);
            changeRare().ErrorOwner = this;
        }
        changed = extras().Caches.Number != old.Number;
        break;
    }
    case fdt_Integer:
        setCache(&TRffCaches::IntValue, ParseInteger(newText));
        changed = extras().Caches.IntValue != old.IntValue;
        break;
    case fdt_Date:
        readDate(newText);
        changed = extras().Caches.DateValue != old.DateValue;
        break;
    case fdt_Choices: {
        setCache(&TRffCaches::Choices, TextToChoices(newText));
        // The boxes are walked over a copy of the list, as writing to them runs their notices. A
        // box reports back through SetChoices, and the SetValue that this leads to on the present
        // field returns because m_inSetValue is raised.
        const auto children = group().Children;
        for (const auto& child : children)
            child.second->SetValue(isChoice(child.second->ChoiceNo()) && extras().Caches.Choices.test(size_t(child.second->ChoiceNo())));
        changed = extras().Caches.Choices != old.Choices;
        break;
    }
    case fdt_CheckBox:
        if (!newText.isEmpty()) {
            readCheckBox(NewValue);
            changed = extras().Caches.CheckState != old.CheckState;
            break;
        }
        return;  // an empty value leaves the box as it was and announces nothing
    default:
        changed = !FieldVarSame(oldValue, m_value);
        break;
    }
    // Runs with m_inSetValue still raised, so a handler that writes to this same field through
    // SetValue has no effect.
    AnnounceValueChange(changed, force);
}

namespace {

// The plain text of an amount that has no digits beyond Decimals, written straight from its
// units: the same text the general conversion gives (every such amount below 10^11 reads back
// exactly at eighteen digits), without going through a floating-point number. A null text for
// any other amount.
QString exactAmountText(Currency Amount, int Decimals)
{
    // Steps holds the units of the last shown decimal place. At two decimals that is 100: 125000
    // units leave no remainder, the fraction is 5000 / 100 = 50, the integer 12 and the text
    // "12.50". 125050 units leave 50 over and give the null text, so the caller takes the general
    // conversion.
    static constexpr qint64 Below = 100'000'000'000LL * Currency::Scale;
    static constexpr qint64 Steps[] = {10000, 1000, 100, 10, 1};
    const qint64 units = Amount.units();
    if (Decimals < 0 || Decimals > 4 || units >= Below || units <= -Below || units % Steps[Decimals] != 0)
        return QString();
    const qint64 whole = units < 0 ? -units : units;
    // Filled from the end, because digits come out lowest first. Under the limit above, eleven
    // integer digits, four decimals, a point and a sign fit easily. The do loop below writes at
    // least one digit, so half a unit reads "0.50" and not ".50".
    char text[32];
    int at = int(sizeof text);
    qint64 fraction = (whole % Currency::Scale) / Steps[Decimals];
    for (int i = 0; i < Decimals; ++i, fraction /= 10)
        text[--at] = char('0' + fraction % 10);
    if (Decimals > 0)
        text[--at] = '.';
    qint64 integer = whole / Currency::Scale;
    do {
        text[--at] = char('0' + integer % 10);
        integer /= 10;
    } while (integer > 0);
    if (units < 0)
        text[--at] = '-';
    return QString::fromLatin1(text + at, int(sizeof text) - at);
}

} // namespace

// A text free of the form's own formats: a point for decimals, no thousand separator, and a date
// as its serial in the form of DefaultRealText. SetSysValueText reads these texts back. A date
// serial of 0 stands for no date and gives an empty text.
QString TFormulField::GetSysValueText() const
{
    const QChar none;
    bool negative = false;
    switch (m_dataType) {
    case fdt_Amount:
        if (QString exact = exactAmountText(extras().Caches.Amount, m_decimals); !exact.isNull())
            return exact;
        [[fallthrough]];
    case fdt_Number:
    case fdt_Number2: {
        const long double x = m_dataType == fdt_Amount ? extras().Caches.Amount.toExtended() : extras().Caches.Number;
        const QString t = FloatToFixedText(x, 18, m_decimals, QLatin1Char('.'), none, negative);
        return negative ? QLatin1Char('-') + t : t;
    }
    case fdt_Integer:
        return QString::number(extras().Caches.IntValue);
    case fdt_Date:
        return extras().Caches.DateValue == 0 ? QString() : DefaultRealText(extras().Caches.DateValue);
    default:
        return GetValueText();
    }
}

void TFormulField::SetSysValueText(const QString& Text)
{
    if (m_inSetValue || adderBlocked())
        return;
    if (!(m_reformatting && !Text.isEmpty()) && FieldVarSame(QVariant(Text), m_value))
        return;
    const int kind = m_dataType;
    // Kinds outside this range have no canonical form of their own and are read as any other
    // value.
    if (kind < fdt_Amount || kind > fdt_Number2) {
        SetValue(Text);
        return;
    }
    takeReference();
    // Kept until the end of the method, because m_value may be written a second time on the way (a
    // serial turned into a date) and the test for a change needs the value from before both
    // writes.
    const QVariant oldValue = m_value;
    m_value = Text;
    noteValueWrite(oldValue);
    setCache(&TRffCaches::Amount, Currency());
    setCache(&TRffCaches::Number, 0);
    setCache(&TRffCaches::IntValue, 0);
    // The canonical texts are plain numbers; anything else is read as a user would type it
    // and, when even that fails, kept as it is with its error code.
    bool readFailed = false;
    switch (kind) {
    case fdt_Amount: {
        QString t = Text;
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        Currency a;
        if (TextToCurrency(t, QLatin1Char('.'), a)) {
            setCache(&TRffCaches::Amount, a);
        } else {
            // The second reading uses the field's own separators and sets the error code, which
            // tells here whether it worked.
            setCache(&TRffCaches::Amount, ParseAmount(Text));
            readFailed = m_errorCode != TFieldError::None;
        }
        setCache(&TRffCaches::Number, extras().Caches.Amount.toExtended());
        break;
    }
    case fdt_Number:
    case fdt_Number2: {
        QString t = Text;
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        long double x = 0;
        if (TextToExtended(t, QLatin1Char('.'), x)) {
            setCache(&TRffCaches::Number, x);
        } else {
            setCache(&TRffCaches::Number, ParseNumber(Text));
            readFailed = m_errorCode != TFieldError::None;
        }
        const auto amount = Currency::tryFromExtended(extras().Caches.Number);
        if (!amount) {
            SetErrorCode(TFieldError::BadNumber);
            changeRare().ErrorOwner = this;
            readFailed = true;
        }
        setCache(&TRffCaches::Amount, amount.value_or(Currency()));
        break;
    }
    case fdt_Integer: {
        qint64 n = 0;
        if (ValInteger(Text.trimmed(), n) == 0 && n >= INT32_MIN && n <= INT32_MAX) {
            setCache(&TRffCaches::IntValue, qint32(n));
        } else {
            setCache(&TRffCaches::IntValue, ParseInteger(Text));
            readFailed = m_errorCode != TFieldError::None;
        }
        break;
    }
    case fdt_Date: {
        long double x = 0;
        int y, mo, d;
        // A text that reads as a plain number is taken as a date serial, so "2012" here is a
        // serial and not a year. A number that decodes to no date is an error; any other text is
        // read with the field's date patterns.
        if (TextToExtended(Text, QLatin1Char('.'), x)) {
            if (DecodeDateSerial(double(x), y, mo, d)) {
                setCache(&TRffCaches::DateValue, double(x));
                noteValueWrite(std::exchange(m_value, FormatDate(extras().Caches.DateValue)));
            } else {
                setCache(&TRffCaches::DateValue, 0);
                FailParse(TFieldError::BadDate);
                readFailed = true;
            }
        } else {
            setCache(&TRffCaches::DateValue, ParseDate(Text));
            readFailed = m_errorCode != TFieldError::None;
            if (!readFailed && extras().Caches.DateValue != 0) {
                noteValueWrite(std::exchange(m_value, FormatDate(extras().Caches.DateValue)));
            }
        }
        break;
    }
    }
    if (!FieldVarSame(m_value, oldValue)) {
        if (m_extras) {
            m_extras->Formula.clear();
            m_extras->VisibleText.clear();
        }
        m_hasVisibleText = false;
        // While a reference is tracked, the mark says whether the value differs from it, so
        // writing the reference value back clears the mark. Without tracking any change counts.
        setMark(fmModified, mark(fmTrackReference) ? !FieldVarSame(m_value, ReferenceValue()) : true);
        Change();
    }
    // a value that could not be read keeps its text instead of being rewritten as 0
    if (!readFailed)
        Reformat();
}

void TFormulField::ClearValue()
{
    // Clears the value together with its caches, error, adder data and marks, and does so
    // silently: Change is not called, and the changed and modified marks end up off.
    takeReference();
    noteValueWrite(std::exchange(m_value, QString()));
    if (m_rare)
        m_rare->AdderData.clear();
    if (m_rare)
        m_rare->AdderBlock = 0;
    if (m_extras) {
        m_extras->Formula.clear();
        m_extras->VisibleText.clear();
    }
    m_hasVisibleText = false;
    resetCaches();
    m_errorCode = TFieldError::None;
    if (m_rare)
        m_rare->ErrorText.clear();
    setMark(fmChanged | fmModified, false);
    m_triggered = false;
}

void TFormulField::Reformat()
{
    // Without the flag the typed setters would see their own cache as the new value and return.
    // With it the value is rounded, formatted and written again even though it is equal.
    const auto guard = RaiseFlag(m_reformatting);
    switch (m_dataType) {
    case fdt_Amount: SetAmount(extras().Caches.Amount); break;
    case fdt_Number:
    case fdt_Number2: SetNumber(extras().Caches.Number); break;
    case fdt_Integer: SetInteger(extras().Caches.IntValue); break;
    case fdt_Date: SetDate(extras().Caches.DateValue); break;
    default: break;
    }
}

void TFormulField::RoundReadValue()
{
    if (IsReadError(m_errorCode))
        return;
    const TRffCaches& read = extras().Caches;
    switch (m_dataType) {
    case fdt_Amount:
        // Rewrites the text only when rounding alters the number. In a field that rounds to two
        // decimals 12.345 is written anew, while a value that is already round keeps the text it
        // was given.
        if (RoundAmount(read.Amount) != read.Amount)
            Reformat();
        break;
    case fdt_Number:
    case fdt_Number2:
        if (RoundNumber(read.Number) != read.Number)
            Reformat();
        break;
    default: break;
    }
}

void TFormulField::Reapply()
{
    // The engine reapplies every value no rule wrote in each verifying pass: the two
    // commonest cases take the short road to what SetValue would do with them.
    if (const QString* held = FieldVarHeldText(m_value)) {
        const QString& text = *held;
        // an empty text reads as the value held: nothing to check, nothing to announce
        if (text.isEmpty())
            return;
        // A text kind reads nothing from its text: it is only announced again. An amount is
        // read again from its own text: what SetValue does with the value held, without
        // writing the value over itself.
        if (m_dataType == fdt_Text || m_dataType > fdt_CheckBox) {
            Reannounce();
            return;
        }
        if (m_dataType == fdt_Amount) {
            if (m_inSetValue || adderBlocked())
                return;
            const auto reformatting = RaiseFlag(m_reformatting);
            const auto inSetValue = RaiseFlag(m_inSetValue);
            takeReference();
            const Currency before = extras().Caches.Amount;
            // text refers to the string inside m_value, so nothing up to this point may replace
            // the value. The earlier amount is saved first, because the caches are reset next.
            const Currency amount = ParseAmount(text);
            resetCaches();
            setCache(&TRffCaches::Amount, amount);
            setCache(&TRffCaches::Number, amount.toExtended());
            AnnounceValueChange(amount != before, true);
            return;
        }
    } else if (!m_value.isValid()) {
        return;
    }
    const auto guard = RaiseFlag(m_reformatting);
    // SetValue takes a reference and replaces m_value while it still uses its argument, so it must
    // get a copy and not the member.
    const QVariant v = m_value;
    SetValue(v);
}

// --- typed access -----------------------------------------------------------------------

void TFormulField::noteNegativeRead()
{
    if (m_negativeCheck && !mark(fmAllowNegative)) {
        SetErrorCode(TFieldError::Hint);
        setRareText(&TRare::ErrorText, ErrNegative);
        changeRare().ErrorOwner = this;
    }
}

// Decides whether a typed setter goes on to write, and drops the formula if so. The setters do not
// count a zero as the same as the cache, because a zero cache also stands for an empty or
// unreadable value. While reformatting, an empty value is left alone, or a field that shows zeros
// would gain a zero nobody entered.
bool TFormulField::BeginTypedSet(bool SameAsCache)
{
    if (SameAsCache && !m_reformatting)
        return false;
    if (m_reformatting && IsEmptyValue())
        return false;
    clearFormula();
    return true;
}

void TFormulField::SetAmount(Currency A)
{
    if (!BeginTypedSet(A == extras().Caches.Amount && !A.isZero()))
        return;
    try {
        A = RoundAmount(A);
        // A zero is written out only in a field that shows zeros; elsewhere it becomes the empty
        // text. The test comes after rounding, so an amount that rounds to zero is treated the
        // same way.
        SetValue(!A.isZero() || m_showZero ? FormatNumber(A.toExtended()) : QString());
    } catch (const EAbort&) {
        // an amount out of range is marked on the field itself (its error code)
    }
}

void TFormulField::SetNumber(long double X)
{
    if (!BeginTypedSet(X == extras().Caches.Number && X != 0))
        return;
    X = RoundNumber(X);
    SetValue(X != 0 || m_showZero ? FormatNumber(X) : QString());
}

qint32 TFormulField::GetInteger()
{
    CheckDocumentThread("TFormulField::GetInteger");
    // The integer cache is filled by the write only in an integer field, so for other types the
    // text is read on first demand: a text field holding "12" gives 12. A value that reads as 0 is
    // read again on each call, and a failed reading sets the field's error code.
    if (extras().Caches.IntValue == 0 && !IsEmptyValue())
        setCache(&TRffCaches::IntValue, ParseInteger(GetValueText()));
    return extras().Caches.IntValue;
}

void TFormulField::SetInteger(qint32 N)
{
    if (BeginTypedSet(N == extras().Caches.IntValue && N != 0))
        SetValue(N != 0 || m_showZeroInteger ? FormatInteger(N) : QString());
}

void TFormulField::SetDate(double D)
{
    if (BeginTypedSet(D == extras().Caches.DateValue && D != 0))
        SetValue(D != 0 || m_showZero ? FormatDate(D) : QString());
}

TChoiceSet TFormulField::GetChoices()
{
    CheckDocumentThread("TFormulField::GetChoices");
    if (extras().Caches.Choices.none() && !IsEmptyValue())
        setCache(&TRffCaches::Choices, TextToChoices(GetValueText()));
    return extras().Caches.Choices;
}

void TFormulField::SetChoices(const TChoiceSet& Set)
{
    // An empty set gets through even when the cache is empty too, as that cache may belong to a
    // text that was not read yet.
    if (Set != extras().Caches.Choices || Set.none()) {
        clearFormula();
        SetValue(ChoicesToText(Set));
    }
}

TChoiceSet TFormulField::GetVisibleChoices()
{
    if (extras().Caches.Choices.none() && !extras().VisibleText.isEmpty())
        return TextToChoices(extras().VisibleText);
    return TChoiceSet();
}

// --- parsing ----------------------------------------------------------------------------

void TFormulField::FailParse(TFieldError Code)
{
    SetErrorCode(Code);
    changeRare().ErrorOwner = this;
}

QString TFormulField::PrepareNumberText(const QString& Text, const TNumberFormat& fs) const
{
    // If both separators are the same character, it is taken as the decimal one. Removing it as a
    // thousand separator would turn "12,50" into 1250.
    const QChar thousand = fs.ThousandSeparator == fs.DecimalSeparator ? QChar() : fs.ThousandSeparator;
    const auto removed = [thousand](QChar c) {
        return c.unicode() == 32 || c.unicode() == 160 || (c == thousand && !thousand.isNull());
    };
    // "12.50" and "12,50" both read as 12.50 in a two-decimal field
    const int decimals = m_decimals;
    const auto pointAtDecimals = [&](const QString& t) -> const QChar* {
        // Looks at the character where the decimal point would stand. With two decimals, a decimal
        // comma and the text "1 234.50", removing the space leaves "1234.50", position 4 holds the
        // point, and the result is "1234,50". If a comma or a point groups thousands, that
        // character is ambiguous and is left as it is.
        if (decimals == 0 || decimals >= t.size() || thousand == QLatin1Char(',') || thousand == QLatin1Char('.'))
            return nullptr;
        const QChar* c = t.constData() + t.size() - decimals - 1;
        return *c == QLatin1Char(',') || *c == QLatin1Char('.') ? c : nullptr;
    };
    // most texts (every one the field wrote itself) have nothing to take out or replace: they
    // are read as they stand, without a copy
    if (std::none_of(Text.begin(), Text.end(), removed)) {
        const QChar* point = pointAtDecimals(Text);
        if (!point || *point == fs.DecimalSeparator)
            return Text;
    }
    QString t = Text;
    t.removeIf(removed);
    if (const QChar* point = pointAtDecimals(t))
        t[point - t.constData()] = fs.DecimalSeparator;
    return t;
}

namespace {

// An amount text as a field read it, by everything the reading depends on: the text, both
// separators and the field's decimals. Each amount written is read back at once and read
// again by the verifying pass, so the latest readings are kept.
struct TAmountReading {
    // The first members and Decimals are the key, Read and Amount the result; a failed reading is
    // kept as well, with Read false. The -1 keeps an unused slot from passing for the reading of
    // an empty text in a field without decimals.
    QString Text;
    QChar Decimal, Thousand;
    int Decimals = -1;
    bool Read = false;
    Currency Amount;
};

TAmountReading& amountReadingSlot(const QString& Text)
{
    thread_local std::array<TAmountReading, 256> readings;
    // a short text's own characters pick the slot (no seeded hash needed for a cache)
    quint32 h = 2166136261u;
    for (const QChar c : Text)
        h = (h ^ c.unicode()) * 16777619u;
    // The slot number comes from the low eight bits alone, so the upper half is folded in first.
    // Texts that meet in one slot overwrite each other, hence the comparison of the full key by
    // the callers.
    return readings[(h ^ (h >> 16)) % readings.size()];
}

} // namespace

Currency TFormulField::ParseAmount(const QString& Text)
{
    if (Text.isEmpty()) {
        SetErrorCode(TFieldError::None);
        return Currency();
    }
    const TNumberFormat fs = NumberFormat();
    TAmountReading& kept = amountReadingSlot(Text);
    if (!(kept.Decimals == m_decimals && kept.Decimal == fs.DecimalSeparator && kept.Thousand == fs.ThousandSeparator
          && kept.Text == Text)) {
        Currency a;
        const bool read = TextToCurrency(PrepareNumberText(Text, fs), fs.DecimalSeparator, a);
        kept = {Text, fs.DecimalSeparator, fs.ThousandSeparator, m_decimals, read, read ? a : Currency()};
    }
    // The slot is shared by the fields of the thread, while the error code belongs to this field.
    // It is therefore set on each call, also when the reading itself came from the slot.
    if (!kept.Read) {
        FailParse(TFieldError::BadText);
        return Currency();
    }
    SetErrorCode(TFieldError::None);
    return kept.Amount;
}

void TFormulField::announceAgain()
{
    if (m_inSetValue || adderBlocked())
        return;
    // The same two flags as in a real write, so a handler that writes to this field during the
    // notice is turned away by SetValue.
    const auto reformatting = RaiseFlag(m_reformatting);
    const auto inSetValue = RaiseFlag(m_inSetValue);
    // the value stays: the reference (the value as tracking started) needs no copy aside
    AnnounceValueChange(false, true);
}

bool TFormulField::readingKeepsState(const QString& Text) const
{
    // a reading again clears any error but a failed reading's
    if (m_errorCode != TFieldError::None)
        return false;
    // Starts as empty caches and gets just what a reading of this type would fill in. The
    // comparison at the end therefore also fails when a cache of some other type is filled.
    TRffCaches read;
    switch (m_dataType) {
    case fdt_Amount: {
        // A reading would return at once in these states and change nothing.
        if (m_inSetValue || adderBlocked())
            return true;
        const TNumberFormat fs = NumberFormat();
        TAmountReading& kept = amountReadingSlot(Text);
        if (!(kept.Text == Text && kept.Decimals == m_decimals && kept.Decimal == fs.DecimalSeparator
              && kept.Thousand == fs.ThousandSeparator)) {
            Currency a;
            const bool done = TextToCurrency(PrepareNumberText(Text, fs), fs.DecimalSeparator, a);
            kept = {Text, fs.DecimalSeparator, fs.ThousandSeparator, m_decimals, done, done ? a : Currency()};
        }
        if (!kept.Read)
            return false;
        read.Amount = kept.Amount;
        read.Number = kept.Amount.toExtended();
        break;
    }
    case fdt_Date: {
        // A date that is not in its slot is not read here. The answer is then false, and the
        // caller has to do the real reading.
        const TDateReading& kept = dateReadingSlot(Text);
        // read, and written back as it stands
        if (!(kept.Text == Text && kept.Separator == DateSeparator() && kept.Visible == VisibleDateFormat()
              && kept.Stored == DateFormat() && kept.Read && kept.Serial != 0 && kept.Shown == Text))
            return false;
        read.DateValue = kept.Serial;
        break;
    }
    case fdt_Choices: {
        // The text has one character per choice: "0101" stands for choices 1 and 3. Ones beyond
        // position 255 are ignored, and any other character gives up and answers false.
        for (qsizetype i = 0; i < Text.size(); ++i) {
            if (Text[i] == QLatin1Char('1') && i <= 255)
                read.Choices.set(size_t(i));
            else if (Text[i] != QLatin1Char('0') && Text[i] != QLatin1Char('1'))
                return false;
        }
        // the boxes take their ticks again: each must hold its tick already
        for (const auto& child : group().Children) {
            const bool ticked = isChoice(child.second->ChoiceNo()) && read.Choices.test(size_t(child.second->ChoiceNo()));
            // a box holds the Boolean its group gave it, compared as FieldVarSame compares two
            const QVariant& box = child.second->m_value;
            if (box.metaType() == QMetaType::fromType<bool>()) {
                if (*static_cast<const bool*>(box.constData()) != ticked)
                    return false;
                continue;
            }
            bool failed = false;
            // A comparison that fails counts as a difference, so the answer errs towards reading
            // again.
            if (!FieldVarSame(QVariant(ticked), box, &failed) || failed)
                return false;
        }
        break;
    }
    default:
        return false;
    }
    return read == extras().Caches;
}

long double TFormulField::ParseNumber(const QString& Text)
{
    if (Text.isEmpty()) {
        SetErrorCode(TFieldError::None);
        return 0;
    }
    const TNumberFormat fs = NumberFormat();
    long double x = 0;
    if (!TextToExtended(PrepareNumberText(Text, fs), fs.DecimalSeparator, x)) {
        FailParse(TFieldError::BadText);
        return 0;
    }
    SetErrorCode(TFieldError::None);
    return x;
}

qint32 TFormulField::ParseInteger(const QString& Text)
{
    if (Text.isEmpty()) {
        SetErrorCode(TFieldError::None);
        return 0;
    }
    const TNumberFormat fs = NumberFormat();
    QString t = PrepareNumberText(Text, fs);
    // Only decimals that follow the decimal separator are dropped: "12,50" reads as 12, while
    // "1234" stays 1234 in a field that the definition gives decimals.
    const int decimals = m_decimals;
    if (decimals != 0 && decimals < t.size() && t[t.size() - decimals - 1] == fs.DecimalSeparator) {
        qint64 tail = 0;
        // With two decimals and a decimal comma, "12,50" has its comma at position 2, the tail 50
        // reads as a number, and three characters are cut off. Decimals are dropped and not
        // rounded: "12,99" gives 12 as well. A tail that is no number stays, and the whole text
        // then fails below.
        if (ValInteger(t.right(decimals), tail) == 0)
            t.chop(decimals + 1);
    }
    qint64 n = 0;
    if (ValInteger(t, n) != 0 || n < INT32_MIN || n > INT32_MAX) {
        FailParse(TFieldError::BadText);
        return 0;
    }
    SetErrorCode(TFieldError::None);
    return qint32(n);
}

bool TFormulField::ConvertDate(const QString& Text, const QString& Format, QChar Separator, double& Serial) const
{
    return ScanDateText(
        Text, Format, Separator,
        [] {
            // Called when the text gives no year; the flag tells readDate not to keep the result.
            t_dateAskedTheClock = true;
            return Now().date().year();
        },
        kFieldYearWindow, Serial);
}

double TFormulField::ParseDate(const QString& Text)
{
    if (Text.isEmpty()) {
        SetErrorCode(TFieldError::None);
        return 0;
    }
    const QChar sep = DateSeparator();
    const QString visible = VisibleDateFormat();
    QString format = visible;
    QString text = Text;
    // every character but a digit becomes the separator; the text is copied only when one
    // is not the separator already
    const auto digit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    // Counts the characters that are not digits. Exactly one of them means two groups of digits,
    // which is a date with one part left out.
    int replaced = 0;
    bool rewrite = false;
    for (const QChar c : Text) {
        if (!digit(c)) {
            ++replaced;
            rewrite = rewrite || c != sep;
        }
    }
    if (rewrite) {
        for (QChar& c : text) {
            if (!digit(c))
                c = sep;
        }
    }
    if (replaced == 1 && format.toUpper().contains(QLatin1String("YY"))) {
        // "03.2012" in a month-and-year field is the first of March
        text = QStringLiteral("01") + sep + text;
        // The text now starts with "01", so the pattern needs a part to match it. "03.2012" under
        // MM.yyyy becomes "01.03.2012" under dd-MM.yyyy. A pattern that has both day and month
        // already, such as dd.MM.yyyy, fits the longer text as it is.
        const QString upper = format.toUpper();
        if (upper.contains(QLatin1String("DD")) && !upper.contains(QLatin1String("MM")))
            format.prepend(QLatin1String("MM-"));
        else if (!upper.contains(QLatin1String("DD")))
            format.prepend(QLatin1String("dd-"));
    }
    double serial = 0;
    // A text of four characters is not tried against the full pattern first. It goes on to the
    // special cases below, where "2012" is a year on its own.
    if (text.size() != 4 && ConvertDate(text, format, sep, serial)) {
        SetErrorCode(TFieldError::None);
        return serial;
    }
    // a) a year, a month or a day alone
    const QString visibleUpper = visible.toUpper();
    const bool yearOnly = visibleUpper == QLatin1String("YYYY") || visibleUpper == QLatin1String("YY");
    if (yearOnly) {
        // "2012" in a field that shows yyyy is read as 2012-01-01 under yyyy-MM-dd, the first day
        // of that year.
        if (ConvertDate(text + QStringLiteral("-01-01"), visible + QStringLiteral("-MM-dd"), sep, serial)) {
            SetErrorCode(TFieldError::None);
            return serial;
        }
    } else if (visibleUpper == QLatin1String("MM") || visibleUpper == QLatin1String("DD")) {
        qint64 n = 0;
        const bool month = visibleUpper == QLatin1String("MM");
        // A month or a day alone is held as a date in year 1: month 5 as the first of May, day 17
        // as the seventeenth of January. The pattern shows just the part that was typed.
        if (ValInteger(text, n) == 0 && n > 0 && n <= 31 &&
            EncodeDateSerial(1, month ? int(n) : 1, month ? 1 : int(n), serial)) {
            SetErrorCode(TFieldError::None);
            return serial;
        }
    }
    // b) a whole date typed into a year field
    if (yearOnly) {
        // From here on the stored pattern is used, also for the last attempt if this one fails. In
        // other fields the last attempt works from the visible pattern, with any part prepended
        // above.
        format = DateFormat();
        if (ConvertDate(text, format, sep, serial)) {
            SetErrorCode(TFieldError::None);
            return serial;
        }
    }
    // c) a two-digit year where four were asked for
    format.replace(QStringLiteral("yyyy"), QStringLiteral("yy"), Qt::CaseInsensitive);
    if (ConvertDate(text, format, sep, serial)) {
        SetErrorCode(TFieldError::None);
        return serial;
    }
    FailParse(TFieldError::BadDate);
    return 0;
}

QString TFormulField::GetFormulaOrText() const
{
    const QString& formula = extras().Formula;
    return formula.isEmpty() ? GetValueText() : formula;
}

void TFormulField::SetVisibleText(const QString& Text)
{
    const bool had = m_hasVisibleText;
    const QString oldText = extras().VisibleText;
    // A visible text equal to the value is not kept, so the display follows the value from then
    // on. The separate flag is needed because a visible text can itself be empty while the value
    // is not; an empty string alone could not tell that from having none.
    m_hasVisibleText = Text != GetValueText();
    const QString text = m_hasVisibleText ? Text : QString();
    if (m_extras || !text.isEmpty())
        changeExtras().VisibleText = text;
    if (text != oldText || m_hasVisibleText != had)
        Change();
}

QString TFormulField::GetVisibleText() const
{
    CheckDocumentThread("TFormulField::GetVisibleText");
    return m_hasVisibleText ? extras().VisibleText : GetValueText();
}

// --- check boxes ------------------------------------------------------------------------

void TFormulField::SetChecked(bool Checked)
{
    CheckDocumentThread("TFormulField::SetChecked");
    // A box whose state was not set yet passes this test both ways, so the first False is written
    // too.
    if ((extras().Caches.CheckState == fcs_Checked && Checked) || (extras().Caches.CheckState == fcs_Unchecked && !Checked))
        return;
    clearFormula();
    // With the cache set ahead, SetValue finds the same state before and after in a check box and
    // announces the write by force, which does not clear the formula. That is why clearFormula is
    // called first.
    setCache(&TRffCaches::CheckState, Checked ? fcs_Checked : fcs_Unchecked);
    SetValue(Checked);
    if (m_parent && isChoice(ChoiceNo())) {
        bool ok = false;
        TChoiceSet set = m_parent->GetChoices();
        // Uses the value now held and not the argument, because SetValue may have refused the
        // write. The group then agrees with the box in either case.
        set.set(size_t(ChoiceNo()), FieldVarToBoolean(m_value, ok));
        m_parent->SetChoices(set);
    }
}

bool TFormulField::GetChecked()
{
    CheckDocumentThread("TFormulField::GetChecked");
    // The unset state differs from unticked: it means that the value was not read yet, so it is
    // read now. An empty value stays unset and counts as unticked.
    if (extras().Caches.CheckState == fcs_Unset && !IsEmptyValue()) {
        bool ok = false;
        setCache(&TRffCaches::CheckState, FieldVarToBoolean(m_value, ok) ? fcs_Checked : fcs_Unchecked);
    }
    return extras().Caches.CheckState == fcs_Checked;
}

bool TFormulField::GetShownChecked()
{
    // When the choice field shows something other than its value, the tick shown follows the
    // visible choices of the parent and not the box's own state. A box without a valid choice
    // number then shows as unticked.
    const bool checked = GetChecked();
    if (m_parent && m_parent->GetValueText() != m_parent->GetVisibleText())
        return isChoice(ChoiceNo()) && m_parent->GetVisibleChoices().test(size_t(ChoiceNo()));
    return checked;
}

void TFormulField::SetParent(TFormulField* Choice)
{
    StructureChanged();
    if (Choice == m_parent)
        return;
    if (m_parent)
        m_parent->RemoveChild(this);
    m_parent = Choice;
    if (Choice) {
        auto& children = Choice->changeGroup().Children;
        // Keeps the boxes sorted by choice number, with equal numbers in the order they arrived.
        // The number is copied into the list as it stands now, so a later change of identity does
        // not move the box.
        const auto at = std::upper_bound(children.begin(), children.end(), ChoiceNo(),
                                         [](int No, const auto& e) { return ChoiceKeyLess(No, e.first); });
        children.insert(at, {ChoiceNo(), this});
    }
}

// Orders choice numbers as their texts, padded with zeros to three places, would sort. From 0 to
// 999 this equals the numeric order, so no texts are made. Beyond that the two differ: 1000 comes
// before 101.
bool TFormulField::ChoiceKeyLess(int A, int B)
{
    if (A >= 0 && A <= 999 && B >= 0 && B <= 999)
        return A < B;
    return PadLeftZeros(QString::number(A), 3) < PadLeftZeros(QString::number(B), 3);
}

void TFormulField::RemoveChild(TFormulField* Child)
{
    // Removes the entry from the list but leaves the child's m_parent as it is; the callers here,
    // SetParent and the destructor, deal with that pointer themselves.
    StructureChanged();
    if (m_group)
        std::erase_if(m_group->Children, [Child](const auto& e) { return e.second == Child; });
}

// --- links ------------------------------------------------------------------------------

void TFormulField::SetLinkField(TFormulField* Master)
{
    StructureChanged();
    // Leaves the old master before joining the new one, so a field stands in one list at most. A
    // null Master just unlinks, and setting the same master again moves the field to the end of
    // its list.
    if (m_linkField)
        m_linkField->RemoveLinked(this);
    m_linkField = Master;
    if (Master && Master->IndexOfLinked(this) < 0)
        Master->changeGroup().Linked.push_back(this);
}

void TFormulField::RemoveLinked(TFormulField* Field)
{
    StructureChanged();
    // A field being destroyed keeps its list as it is, because its destructor still walks it to
    // clear the back pointers and then drops it whole. This matters for a field linked to itself.
    if (!m_destroying && m_group)
        std::erase(m_group->Linked, Field);
}

int TFormulField::IndexOfLinked(const TFormulField* Field) const
{
    const auto& linked = group().Linked;
    const auto it = std::find(linked.begin(), linked.end(), Field);
    return it == linked.end() ? -1 : int(it - linked.begin());
}

namespace {
// Counters only engines move and compare, within a pass or between passes of the engines of
// one thread: one per thread (the rule of what the engine keeps, FormulCalc.h).
thread_local quint64 t_staleChanges = 0;
thread_local quint64 t_settledGeneration = 1;
}

quint64 TFormulField::SettledGeneration()
{
    return t_settledGeneration;
}

void TFormulField::NoteUnsettled()
{
    ++t_settledGeneration;
}

quint64 TFormulField::StaleChanges()
{
    return t_staleChanges;
}

// Tells the document that a value which a linked reader uses was written. It must be called after
// m_value holds the new value, with the former one as Old. Only two equal strings count as no
// change; for other types any write is reported.
void TFormulField::noteValueWrite(const QVariant& Old)
{
    if (!m_linkedValue || !m_document)
        return;
    // the same text written again leaves what a reader saw as it was
    const QMetaType text = QMetaType::fromType<QString>();
    if (Old.metaType() == text && m_value.metaType() == text
        && *static_cast<const QString*>(Old.constData()) == *static_cast<const QString*>(m_value.constData()))
        return;
    m_document->NoteLinkedWrite();
}

void TFormulField::NoteStaleChange()
{
    ++t_staleChanges;
}

void TFormulField::Change()
{
    // a value decides whether a reset keeps the field's input error
    touchCalcState();
    // a change from outside the field's own calculation after it was read in this pass
    if ((*m_marks & (fmReadInPass | fmTrackReference)) == fmReadInPass)
        ++t_staleChanges;
    // Set before the notices go out, so that a handler already finds the field marked.
    setMark(fmChanged, true);
    if (m_notifiesDocument) {
        if (m_document)
            m_document->FieldChanged(this);
    } else if (m_rare && m_rare->ChangeHandler) {
        m_rare->ChangeHandler(this);
    }
    // a ring of masters is cut at the field whose notice is already on its way
    if (m_linkField && m_linkField != this && !m_inChange) {
        // If A is linked to B and B to A, a change of A tells B, B tells A again, and there the
        // raised flag ends the chain. A's own handler thus runs twice, so it must bear being
        // called again for one change.
        const auto guard = RaiseFlag(m_inChange);
        m_linkField->Change();
    }
}
