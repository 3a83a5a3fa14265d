/*
 * Defines form fields and holds their values. Definitions load from XML as numeric parameter
 * codes: a class's AddParamValues asks its parent first and then tests its own codes, while
 * GetParamValues answers its own codes first and passes the rest up, so one code can mean
 * different things in sibling classes. A definition builds its matching value object with
 * CreateDataField, and that object reads the definition back for rounding, separators and bit
 * groups. Value objects keep a typed value beside a displayed text, with FState telling whether
 * the text is valid; SetValue drops the text and GetValueVisible rebuilds it. TKVD2DataList owns
 * the value objects and finds them by symbol without regard to case.
 */
#include "layoutlib/model/Kvd2Documents.h"

#include <cmath>

namespace formqel {

namespace {
// Integers are deliberately outside this family: TKVD2FloatData::SetValue uses this test to decide
// what it accepts, so an int variant does not pass there.
bool IsFloatFamily(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::Float || t == qMetaTypeId<Kvd2Currency>();
}

// Bool counts as ordinal, so true is stored by TKVD2OrdinalData as 1 and false as 0.
bool IsOrdinal(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::ULongLong
        || t == QMetaType::Bool;
}

// Currency is a custom meta type, so it is unwrapped and converted by its own method before
// QVariant's conversion is tried.
double ToDouble(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<Kvd2Currency>())
        return v.value<Kvd2Currency>().toDouble();
    return v.toDouble();
}

// Digits with grouping, Dec decimals; Dec 10 trims trailing zeros.
QString FormatNumber(double value, int dec, QChar decSep, QChar thSep, bool trimZeros)
{
    if (!std::isfinite(value))
        return {};
    QString s = QString::number(std::fabs(value), 'f', std::clamp(dec, 0, 18));
    QString intPart = s, frac;
    if (const qsizetype p = s.indexOf(QLatin1Char('.')); p >= 0) {
        intPart = s.left(p);
        frac = s.mid(p + 1);
    }
    QString grouped;
    for (qsizetype i = 0; i < intPart.size(); ++i) {
        // A separator goes in where the number of digits still to come is a multiple of three: in
        // "1234567" that is before '2' (6 left) and before '5' (3 left). A null separator turns
        // grouping off.
        if (i > 0 && (intPart.size() - i) % 3 == 0 && !thSep.isNull())
            grouped += thSep;
        grouped += intPart[i];
    }
    QString r = grouped;
    if (!frac.isEmpty())
        r += decSep + frac;
    // Zeros are trimmed only when there is a fraction, otherwise 100 would shrink to 1. The
    // decimal separator stops the loop, so "10,000" becomes "10," and then "10".
    if (trimZeros && !frac.isEmpty()) {
        while (r.size() > 1 && r.endsWith(QLatin1Char('0')))
            r.chop(1);
        if (r.size() > 1 && r.endsWith(decSep))
            r.chop(1);
    }
    // True when the text holds nothing but zeros and separators. It keeps a small negative that
    // rounds away from showing a minus: -0.001 with 2 decimals gives "0,00", not "-0,00".
    const bool zero = r.count(QLatin1Char('0')) + r.count(decSep) + r.count(thSep) == r.size();
    if (value < 0 && !zero)
        r.prepend(QLatin1Char('-'));
    return r;
}
}  // namespace

// Walks the format in runs of one repeated letter, ignoring case, and turns each run into one
// piece of output. With '.' as dateSep, "dd/mm/yyyy" for 7 March 2024 gives "07.03.2024" and
// "d/m/yy" gives "7.3.24". Only '/' is replaced by dateSep; a '-' or '.' in the format is copied
// as it stands. An invalid date gives an empty string.
QString FormatDelphiDate(const QDate& d, const QString& format, QChar dateSep)
{
    if (!d.isValid())
        return {};
    QString out;
    const QString f = format;
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i].toLower();
        qsizetype n = 1;
        while (i + n < f.size() && f[i + n].toLower() == c)
            ++n;
        if (c == QLatin1Char('d'))
            out += n >= 2 ? QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')) : QString::number(d.day());
        else if (c == QLatin1Char('m'))
            out += n >= 2 ? QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')) : QString::number(d.month());
        else if (c == QLatin1Char('y'))
            out += n <= 2 ? QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'))
                          : QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
        else if (c == QLatin1Char('/'))
            out += QString(n, dateSep);
        else
            out += QString(n, f[i]);
        i += n;
    }
    return out;
}

// A currency amount as the reader takes it back: the format's decimal separator, no grouping.
QString CurrencyText(const Kvd2Currency& c)
{
    // The amount is an integer count of ten-thousandths. It is negated as unsigned because the
    // lowest qint64 has no positive counterpart, and negating it as signed would overflow.
    const quint64 a = c.v < 0 ? quint64(0) - quint64(c.v) : quint64(c.v);
    QString t = QString::number(a / 10000);
    // The fraction is padded to four digits before its trailing zeros are cut, since leading zeros
    // carry value: 10050 splits into 1 and 50, becomes "0050", then "005", and reads "1,005" with
    // a comma separator. A whole amount gets no separator at all.
    if (const quint64 frac = a % 10000) {
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        t += GetCurrentFormatSettings().DecimalSeparator + f;
    }
    return c.v < 0 ? QLatin1Char('-') + t : t;
}

// ---------------------------------------------------------------- definitions

int TKVD2FieldDefinition::GetGraphicElementID(int index) const
{
    return index >= 0 && index < GraphicElementCount() ? FGraphicElementsID[size_t(index)].ID : 0;
}

// Returns the index of the new entry. An id already in the list is not looked for, so duplicates
// are possible.
int TKVD2FieldDefinition::AddGraphicElementID(int id, bool temporary)
{
    FGraphicElementsID.push_back({id, temporary});
    return GraphicElementCount() - 1;
}

// Removes the first entry with this id; a duplicate further on stays. It returns straight after
// the erase, because the iterator is invalid from then on.
bool TKVD2FieldDefinition::GraphicElementIDRemove(int id)
{
    for (auto it = FGraphicElementsID.begin(); it != FGraphicElementsID.end(); ++it)
        if (it->ID == id) {
            FGraphicElementsID.erase(it);
            return true;
        }
    return false;
}

// Returns null when the definition is not attached to a design or the design has no field
// definitions yet, so callers such as GetSubField can be used on a detached definition.
TKVD2FieldDefinition* TKVD2FieldDefinition::FieldDefByID(int id) const
{
    if (!FFormulDesign || !FFormulDesign->FieldsDefinitions())
        return nullptr;
    return FFormulDesign->FieldsDefinitions()->ItemByID(id);
}

TKVD2BasicGraph* TKVD2FieldDefinition::GetDuplicate(bool copy)
{
    TKVD2BasicGraph* d = TKVD2BasicGraph::GetDuplicate(copy);
    // The base call may hand back this same object, in which case there is nothing to copy.
    // Otherwise the members common to all field definitions are copied here; the cast relies on
    // the duplicate being a field definition too.
    if (d != this) {
        auto* f = static_cast<TKVD2FieldDefinition*>(d);
        f->DisplaySymbol = DisplaySymbol;
        f->FGraphicElementsID = FGraphicElementsID;
        f->SubType = SubType;
        f->Symbol = Symbol;
        f->NoEditing = NoEditing;
        f->Caption = Caption;
    }
    return d;
}

// SYMBOL is tried before the short S. When neither attribute is there, Symbol keeps its former
// value. The result of reading a child element is ignored, so one unknown parameter does not stop
// the load.
bool TKVD2FieldDefinition::LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node)
{
    TKVD2IDBasic::LoadFromNode(parser, node);
    bool present = false;
    QString s = NodeAttr(node, "SYMBOL", &present);
    if (!present)
        s = NodeAttr(node, "S", &present);
    if (present)
        Symbol = s;
    for (pugi::xml_node c : node.children())
        if (c.type() == pugi::node_element)
            LoadParamsFromNode(c, GraphicsRegister());
    return true;
}

// True means the key was recognised, which tells a derived class to stop looking. The parent is
// asked first, so a key it accepts never reaches the switch here.
bool TKVD2FieldDefinition::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2BasicGraph::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 1: Symbol = FirstTextValue(values); return true;
    case 2: DisplaySymbol = FirstTextValue(values); return true;
    case 4:
        // The incoming list replaces the old one instead of adding to it. Loaded ids are marked as
        // not temporary, so GetParamValues will write them out again.
        FGraphicElementsID.clear();
        for (int id : ValuesToInts(values))
            FGraphicElementsID.push_back({id, false});
        return true;
    case 5: Caption = FirstTextValue(values); return true;
    case 6: NoEditing = !values.isEmpty() && values[0].toBool(); return true;
    default: return false;
    }
}

// Shared ending for the GetParamValues overrides. It returns true even when there is nothing to
// write and reports that through isNull, so a gap in the codes is not mistaken for the end of the
// list, which GetParamValues signals with false.
bool TKVD2FieldDefinition::ParamAnswer(int code, const TVariants& given, QString& symbol, TVariants& values,
                                       bool& isNull) const
{
    symbol = ValueKeyName(code);
    values = given;
    isNull = symbol.isEmpty() || given.isEmpty();
    return true;
}

// The common part also answers its own keys (the reader takes them), so that a saved list reads
// back with its symbols and elements.
bool TKVD2FieldDefinition::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index <= 0)
        return TKVD2BasicGraph::GetParamValues(index, symbol, values, isNull);
    if (index > LastParamCode)
        return false;
    TVariants v;
    switch (index) {
    case 1: v << Symbol; break;
    case 2: v << DisplaySymbol; break;
    // Temporary elements are left out. If there are no others, the list stays empty and
    // ParamAnswer marks the parameter as null.
    case 4:
        for (const TRGraphicElementsID& e : FGraphicElementsID)
            if (!e.Temporary)
                v << e.ID;
        break;
    case 5: v << Caption; break;
    // A false flag is written as nothing rather than as false; AddParamValues reads an empty value
    // as false.
    case 6:
        if (NoEditing)
            v << true;
        break;
    default: break;
    }
    return ParamAnswer(index, v, symbol, values, isNull);
}

// Codes 15 and 16 are reused by sibling classes: here they are the mask and maximum length, while
// for numbers and dates they are the limits and for booleans the group and the bits field. A code
// therefore has meaning only together with the field's class.
bool TKVD2StringFieldDefinition::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2FieldDefinition::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 15: Mask = FirstTextValue(values); return true;
    case 16: MaxLength = FirstIntValue(values); return true;
    default: return false;
    }
}

bool TKVD2StringFieldDefinition::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    switch (index) {
    case 15: return ParamAnswer(index, {Mask}, symbol, values, isNull);
    case 16: return ParamAnswer(index, {MaxLength}, symbol, values, isNull);
    default: return TKVD2FieldDefinition::GetParamValues(index, symbol, values, isNull);
    }
}

bool TKVD2NumericFieldDefinition::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2FieldDefinition::AddParamValues(symbol, values))
        return true;
    if (ValueKeyID(symbol) == 10) {
        ThousandChar = FirstTextValue(values);
        return true;
    }
    return false;
}

bool TKVD2NumericFieldDefinition::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index == 10)
        return ParamAnswer(index, {ThousandChar}, symbol, values, isNull);
    return TKVD2FieldDefinition::GetParamValues(index, symbol, values, isNull);
}

// Adds the decimal separator, precision and rounding rule for real numbers. Code 17 goes through
// SetDec and not straight into FDec, so keep that route when changing how precision is read.
bool TKVD2RealFieldDefinition::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2NumericFieldDefinition::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 11: DecimalChar = FirstTextValue(values); return true;
    case 17: SetDec(FirstIntValue(values)); return true;
    case 18: Round = values.isEmpty() ? 0 : ToDouble(values[0]); return true;
    case 20: RoundType = FirstIntValue(values); return true;
    default: return false;
    }
}

bool TKVD2RealFieldDefinition::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    switch (index) {
    case 11: return ParamAnswer(index, {DecimalChar}, symbol, values, isNull);
    case 17: return ParamAnswer(index, {FDec}, symbol, values, isNull);
    case 18: return ParamAnswer(index, {Round}, symbol, values, isNull);
    case 20: return ParamAnswer(index, {RoundType}, symbol, values, isNull);
    default: return TKVD2NumericFieldDefinition::GetParamValues(index, symbol, values, isNull);
    }
}

// Fills only separators that are still empty, first from the design's defaults and then from the
// current format settings. The result is written into the definition itself, so it is later
// returned by GetParamValues, and a later call with another formulDataID does not replace it.
void TKVD2RealFieldDefinition::UpdateDefaultParams(const QString& formulDataID)
{
    TRDefaultParams p;
    if (FFormulDesign)
        FFormulDesign->GetDefaultParams(this, formulDataID, p);
    if (DecimalChar.isEmpty())
        DecimalChar = !p.DecimalChar.isEmpty() ? p.DecimalChar : QString(GetCurrentFormatSettings().DecimalSeparator);
    if (ThousandChar.isEmpty())
        ThousandChar = !p.ThousandChar.isEmpty() ? p.ThousandChar : QString(GetCurrentFormatSettings().ThousandSeparator);
}

bool TKVD2FloatFieldDefinition::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2RealFieldDefinition::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 15: Min = values.isEmpty() ? 0 : ToDouble(values[0]); return true;
    case 16: Max = values.isEmpty() ? 0 : ToDouble(values[0]); return true;
    default: return false;
    }
}

bool TKVD2FloatFieldDefinition::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index == 15 || index == 16)
        return ParamAnswer(index, {index == 15 ? Min : Max}, symbol, values, isNull);
    return TKVD2RealFieldDefinition::GetParamValues(index, symbol, values, isNull);
}

// The limits are read as Kvd2Currency and not as double, so they keep their exact ten-thousandths.
// A missing value gives a default-constructed amount.
bool TKVD2CurrencyFieldDefinition::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2RealFieldDefinition::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 15: Min = values.isEmpty() ? Kvd2Currency() : values[0].value<Kvd2Currency>(); return true;
    case 16: Max = values.isEmpty() ? Kvd2Currency() : values[0].value<Kvd2Currency>(); return true;
    default: return false;
    }
}

bool TKVD2CurrencyFieldDefinition::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    // As text: the reader takes an amount only with the format's decimal separator.
    if (index == 15 || index == 16)
        return ParamAnswer(index, {CurrencyText(index == 15 ? Min : Max)}, symbol, values, isNull);
    return TKVD2RealFieldDefinition::GetParamValues(index, symbol, values, isNull);
}

bool TKVD2OrdinalFieldDefinition::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2NumericFieldDefinition::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 15: Min = FirstIntValue(values); return true;
    case 16: Max = FirstIntValue(values); return true;
    default: return false;
    }
}

bool TKVD2OrdinalFieldDefinition::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index == 15 || index == 16)
        return ParamAnswer(index, {index == 15 ? Min : Max}, symbol, values, isNull);
    return TKVD2NumericFieldDefinition::GetParamValues(index, symbol, values, isNull);
}

bool TKVD2DateFieldDefinition::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2FieldDefinition::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 15: Min = values.isEmpty() ? QDate() : values[0].toDate(); return true;
    case 16: Max = values.isEmpty() ? QDate() : values[0].toDate(); return true;
    case 17: DateFormat = FirstTextValue(values); return true;
    case 18: DateChar = FirstTextValue(values); return true;
    default: return false;
    }
}

bool TKVD2DateFieldDefinition::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    // An invalid date is the "no limit" state and turns into an empty list, which ParamAnswer
    // reports as null. An empty value read back gives an invalid QDate again.
    const auto date = [](const QDate& d) { return d.isValid() ? TVariants{d} : TVariants{}; };
    switch (index) {
    case 15: return ParamAnswer(index, date(Min), symbol, values, isNull);
    case 16: return ParamAnswer(index, date(Max), symbol, values, isNull);
    case 17: return ParamAnswer(index, {DateFormat}, symbol, values, isNull);
    case 18: return ParamAnswer(index, {DateChar}, symbol, values, isNull);
    default: return TKVD2FieldDefinition::GetParamValues(index, symbol, values, isNull);
    }
}

// Same filling order as for real numbers: a format or separator already set is kept, then the
// design's default, then the current settings.
void TKVD2DateFieldDefinition::UpdateDefaultParams(const QString& formulDataID)
{
    TRDefaultParams p;
    if (FFormulDesign)
        FFormulDesign->GetDefaultParams(this, formulDataID, p);
    if (DateFormat.isEmpty())
        DateFormat = !p.DateFormat.isEmpty() ? p.DateFormat : GetCurrentFormatSettings().ShortDateFormat;
    if (DateChar.isEmpty())
        DateChar = !p.DateChar.isEmpty() ? p.DateChar : QString(GetCurrentFormatSettings().DateSeparator);
}

bool TKVD2BooleanFieldDefinition::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2FieldDefinition::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 15: Group = FirstIntValue(values); return true;
    case 16: BitsFieldID = FirstIntValue(values); return true;
    default: return false;
    }
}

bool TKVD2BooleanFieldDefinition::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index == 15 || index == 16) {
        const int v = index == 15 ? Group : BitsFieldID;
        // Zero means "no group" or "no bits field" and is answered as null instead of being
        // written as 0.
        return ParamAnswer(index, v != 0 ? TVariants{v} : TVariants{}, symbol, values, isNull);
    }
    return TKVD2FieldDefinition::GetParamValues(index, symbol, values, isNull);
}

// The link is kept as an id and looked up at each call, so it gives null when the id is 0 or the
// definition cannot be found.
TKVD2FieldDefinition* TKVD2BooleanFieldDefinition::GetMainField() const
{
    return BitsFieldID == 0 ? nullptr : FieldDefByID(BitsFieldID);
}

// The order of these ids matters: the sub field at position i owns character i of the value string
// in TKVD2BitsData. Reordering them would change the meaning of stored values.
bool TKVD2BitsFieldDefinition::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2FieldDefinition::AddParamValues(symbol, values))
        return true;
    if (ValueKeyID(symbol) == 15) {
        FBoolFields = ValuesToInts(values);
        return true;
    }
    return false;
}

bool TKVD2BitsFieldDefinition::GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull)
{
    if (index == 15) {
        TVariants v;
        for (int id : FBoolFields)
            v << id;
        return ParamAnswer(index, v, symbol, values, isNull);
    }
    return TKVD2FieldDefinition::GetParamValues(index, symbol, values, isNull);
}

int TKVD2BitsFieldDefinition::GetSubFieldID(int i) const
{
    return i >= 0 && i < SubFieldCount() ? FBoolFields[size_t(i)] : 0;
}

TKVD2FieldDefinition* TKVD2BitsFieldDefinition::GetSubField(int i) const
{
    const int id = GetSubFieldID(i);
    return id == 0 ? nullptr : FieldDefByID(id);
}

int TKVD2BitsFieldDefinition::IndexOfSubField(int id) const
{
    for (int i = 0; i < SubFieldCount(); ++i)
        if (FBoolFields[size_t(i)] == id)
            return i;
    return -1;
}

// The caller receives a raw pointer and has to hand it to an owner such as TKVD2DataList. Symbol
// is copied here because the list takes its lookup key when the object is added. It is a one-time
// copy, so renaming the definition later does not rename existing values. The other
// CreateDataField methods work the same way.
TKVD2CustomFieldData* TKVD2StringFieldDefinition::CreateDataField(TKVD2FormulData* d)
{
    auto* v = new TKVD2StringData(this, d);
    v->Symbol = Symbol;
    return v;
}

TKVD2CustomFieldData* TKVD2FloatFieldDefinition::CreateDataField(TKVD2FormulData* d)
{
    auto* v = new TKVD2FloatData(this, d);
    v->Symbol = Symbol;
    return v;
}

TKVD2CustomFieldData* TKVD2CurrencyFieldDefinition::CreateDataField(TKVD2FormulData* d)
{
    auto* v = new TKVD2CurrencyData(this, d);
    v->Symbol = Symbol;
    return v;
}

TKVD2CustomFieldData* TKVD2OrdinalFieldDefinition::CreateDataField(TKVD2FormulData* d)
{
    auto* v = new TKVD2OrdinalData(this, d);
    v->Symbol = Symbol;
    return v;
}

TKVD2CustomFieldData* TKVD2DateFieldDefinition::CreateDataField(TKVD2FormulData* d)
{
    auto* v = new TKVD2DateData(this, d);
    v->Symbol = Symbol;
    return v;
}

TKVD2CustomFieldData* TKVD2BitsFieldDefinition::CreateDataField(TKVD2FormulData* d)
{
    auto* v = new TKVD2BitsData(this, d);
    v->Symbol = Symbol;
    return v;
}

// The element index holds plain pointers to definitions, so it has to be emptied together with the
// list they come from.
void TKVD2DataFieldsDefinitions::Clear()
{
    TKVD2BasicGraph::Clear();
    FFieldList.Clear();
    FFieldListForElements.clear();
}

// Looks up the field that an element belongs to, using an index built at the first call and
// whenever the index is empty. Clear and LoadFromNode empty it, which forces a rebuild. An unknown
// id gives null.
TKVD2FieldDefinition* TKVD2DataFieldsDefinitions::GetFieldByElementID(int elementID)
{
    if (FFieldListForElements.isEmpty()) {
        std::function<void(TKVD2FieldDefinition*, TKVD2FieldDefinition*, int)> enter =
            [&](TKVD2FieldDefinition* owner, TKVD2FieldDefinition* d, int depth) {
                // The first definition to register an id keeps it. Sub fields are visited right
                // after their parent, before the next definition in the list, and that order
                // decides between competing claims.
                for (const auto& g : d->FGraphicElementsID)
                    if (!FFieldListForElements.contains(g.ID))
                        FFieldListForElements.insert(g.ID, owner == d ? d : d);
                // Stops the descent when definitions refer to each other in a circle. Levels 0 to
                // 5 still register their elements; only the sub fields of level 5 are not entered.
                if (depth > 4)
                    return;
                for (int i = 0; i < d->SubFieldCount(); ++i)
                    if (TKVD2FieldDefinition* s = FFieldList.ItemByID(d->GetSubFieldID(i)); s && s != d)
                        enter(owner, s, depth + 1);
            };
        for (const auto& d : FFieldList)
            enter(d.get(), d.get(), 0);
    }
    return FFieldListForElements.value(elementID, nullptr);
}

bool TKVD2DataFieldsDefinitions::LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node)
{
    // The callback tells the loader whether a child was taken: objects that are not field
    // definitions are refused, the others are entered in FFieldList.
    LoadContainerChildren(this, FFormulDesign, parser, node, true, [this](TKVD2Basic* obj) {
        auto* f = dynamic_cast<TKVD2FieldDefinition*>(obj);
        if (f)
            FFieldList.Add(f);
        return f != nullptr;
    });
    FFieldListForElements.clear();
    return true;
}

void TKVD2DataFieldsDefinitions::Paint(TPaintParams* pp)
{
    for (const auto& f : FFieldList)
        f->UpdateTextAndParam(pp);
}

// ---------------------------------------------------------------- values

TKVD2CustomFieldData::TKVD2CustomFieldData(TKVD2FieldDefinition* def, TKVD2FormulData* data)
    : FFieldDef(def), FFormulData(data)
{
}

// The base value has no parts, so the index is ignored. TKVD2BitsData is the class here that uses
// it.
QVariant TKVD2CustomFieldData::GetValue(int)
{
    return FValue;
}

QString TKVD2CustomFieldData::GetValueVisible(int)
{
    return (FState & ds_SetValueVisible) ? FValueVisible : VariantText(FValue);
}

// The displayed text is dropped even when the value is unchanged, so a text set by hand does not
// outlive a new SetValue. Only a real change sets ds_Modified.
void TKVD2CustomFieldData::SetValue(int, const QVariant& v)
{
    if (v != FValue) {
        FValue = v;
        FState |= ds_Modified;
    }
    FValueVisible.clear();
    FState &= ~ds_SetValueVisible;
}

// Text equal to the stored one returns before the flags are touched. Otherwise ds_ModifiedVisible
// is set as well, which separates text given from outside from text cached by NumberVisible.
void TKVD2CustomFieldData::SetValueVisible(int, const QString& text)
{
    if (text == FValueVisible)
        return;
    FValueVisible = text;
    FState |= ds_SetValueVisible | ds_ModifiedVisible;
}

QString TKVD2CustomFieldData::FormatValueVisible(const QVariant&)
{
    return VariantText(GetValue(0));
}

// Until a formula has been set, the visible text stands in for it. An empty formula that was set
// explicitly still counts as set.
QString TKVD2CustomFieldData::Formula(int index)
{
    return (FState & ds_SetFormula) ? FFormula : GetValueVisible(index);
}

void TKVD2CustomFieldData::SetFormula(const QString& f)
{
    FFormula = f;
    FState |= ds_SetFormula;
}

// Empty values are accepted for any key and change nothing, so derived classes keep their previous
// setting in that case. Codes 1 and 2 mean value and visible text here, not symbol and display
// symbol as in a definition. A visible text must arrive after the value, because SetValue clears
// it.
bool TKVD2CustomFieldData::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (values.isEmpty())
        return true;
    if (symbol == QLatin1String("SYMBOL")) {
        Symbol = FirstTextValue(values);
        return true;
    }
    switch (ValueKeyID(symbol)) {
    case 1: SetValue(0, values[0]); return true;
    case 2: SetValueVisible(0, FirstTextValue(values)); return true;
    case 3: SetFormula(FirstTextValue(values)); return true;
    default: return false;
    }
}

// All children are tried even after one has failed; the failure shows only in the result. The
// attribute is read last and so overrides a symbol given by a child element. S comes before SYMBOL
// here, the reverse of the order in definitions.
bool TKVD2CustomFieldData::LoadFromNode(TKVD2XMLParser&, pugi::xml_node node)
{
    bool ok = true;
    for (pugi::xml_node c : node.children())
        if (c.type() == pugi::node_element && !LoadParamsFromNode(c, FieldDataRegister()))
            ok = false;
    bool present = false;
    QString s = NodeAttr(node, "S", &present);
    if (!present)
        s = NodeAttr(node, "SYMBOL", &present);
    if (present)
        Symbol = s;
    return ok;
}

// Index 0 is the whole string and 1 onwards a single character. For "0110", index 2 gives "1" and
// index 5 an empty string.
QVariant TKVD2BitsData::GetValue(int index)
{
    if (index > 0) {
        const QString t = VariantText(FValue);
        return index <= t.size() ? QString(t[index - 1]) : QString();
    }
    return FValue;
}

QString TKVD2BitsData::GetValueVisible(int index)
{
    if (FState & ds_SetValueVisible) {
        if (index == 0)
            return FValueVisible;
        return index <= FValueVisible.size() ? QString(FValueVisible[index - 1]) : QString();
    }
    return VariantText(GetValue(index));
}

// Index 0 replaces the whole string, while a positive index writes one character and keeps the
// rest. An index above 4096 leaves the value alone, which bounds how far the string can be padded.
void TKVD2BitsData::SetValue(int index, const QVariant& v)
{
    if (index <= 0) {
        if (v != FValue) {
            FValue = v;
            FState |= ds_Modified;
        }
    } else if (index <= 4096) {
        const QString nt = VariantText(v);
        const QChar ch = nt.isEmpty() ? QLatin1Char('0') : nt[0];
        QString t = VariantText(FValue);
        // Pads with '0' up to the character being written. With the value "1", writing '1' at
        // index 4 first gives "100" and then "1001".
        while (t.size() < index - 1)
            t += QLatin1Char('0');
        if (t.size() < index)
            t += ch;
        else
            t[index - 1] = ch;
        // Boolean fields sharing a non-zero group exclude each other, so writing one resets the
        // others to '0'. If positions 1 and 4 share a group, "1001" becomes "0001". This happens
        // whichever character is written, so writing '0' clears the whole group. The character
        // index starts at 1 and the sub field index at 0.
        if (auto* bits = dynamic_cast<TKVD2BitsFieldDefinition*>(FieldDef())) {
            auto* own = dynamic_cast<TKVD2BooleanFieldDefinition*>(bits->GetSubField(index - 1));
            if (own && own->Group != 0)
                for (int i = 0; i < t.size(); ++i) {
                    if (i == index - 1)
                        continue;
                    auto* o = dynamic_cast<TKVD2BooleanFieldDefinition*>(bits->GetSubField(i));
                    if (o && o->Group == own->Group)
                        t[i] = QLatin1Char('0');
                }
        }
        if (QVariant(t) != FValue) {
            FValue = t;
            FState |= ds_Modified;
        }
    }
    FValueVisible.clear();
    FState &= ~ds_SetValueVisible;
}

bool TKVD2NumericData::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2CustomFieldData::AddParamValues(symbol, values))
        return true;
    if (ValueKeyID(symbol) == 10) {
        ThousandChar = FirstTextValue(values);
        return true;
    }
    return false;
}

// Searches from the most specific source to the most general: this value, the form data's
// defaults, the field definition, then the design's defaults. The result may be empty, so callers
// need their own fallback.
QString TKVD2NumericData::GetThousandChar()
{
    if (!ThousandChar.isEmpty())
        return ThousandChar;
    TRDefaultParams p;
    if (FFormulData)
        FFormulData->GetDefaultParams(p);
    if (!p.ThousandChar.isEmpty())
        return p.ThousandChar;
    if (auto* n = dynamic_cast<TKVD2NumericFieldDefinition*>(FieldDef()); n && !n->ThousandChar.isEmpty())
        return n->ThousandChar;
    if (FieldDef() && FieldDef()->FormulDesign()) {
        FieldDef()->FormulDesign()->GetDefaultParams(FieldDef(), FFormulData ? FFormulData->DocID() : QString(), p);
        return p.ThousandChar;
    }
    return {};
}

// Formats once and keeps the text in FValueVisible until the next SetValue. A separator changed in
// between has no effect on a text already cached. ds_ModifiedVisible is not set, since this text
// is derived and not entered.
QString TKVD2NumericData::NumberVisible()
{
    if (FState & ds_SetValueVisible)
        return FValueVisible;
    if (FValue.isNull() || !FValue.isValid())
        return {};
    if (IsFloatFamily(FValue) || IsOrdinal(FValue) || FValue.typeId() == QMetaType::QDate) {
        FValueVisible = FormatValueVisible(FValue);
        FState |= ds_SetValueVisible;
        return FValueVisible;
    }
    return VariantText(FValue);
}

QVariant TKVD2OrdinalData::GetValue(int)
{
    if (IsOrdinal(FValue))
        return FValue;
    if (IsFloatFamily(FValue)) {
        // nearbyint rounds halves to the even neighbour in the default rounding mode, so 2.5 gives
        // 2 and 3.5 gives 4. The limit of 9.2e18 lies just inside the qint64 range, which keeps
        // the cast from overflowing.
        const double d = std::nearbyint(ToDouble(FValue));
        return qint64(std::clamp(d, -9.2e18, 9.2e18));
    }
    return 0;
}

QString TKVD2OrdinalData::GetValueVisible(int)
{
    if (FState & ds_SetValueVisible)
        return FValueVisible;
    if (!IsOrdinal(FValue))
        return FValue.isValid() && !FValue.isNull() ? VariantText(FValue) : QString();
    return NumberVisible();
}

// Accepts integers, booleans and real numbers, which are rounded. Other types leave the value as
// it was, although the visible text has already been dropped.
void TKVD2OrdinalData::SetValue(int, const QVariant& v)
{
    FValueVisible.clear();
    FState &= ~ds_SetValueVisible;
    if (!IsOrdinal(v) && !IsFloatFamily(v)) {
        // An empty string means a cleared field: the value becomes 0, but the visible flag is set
        // over an empty text, so the field shows blank instead of "0". A later SetValue with 0
        // removes the flag and "0" appears.
        if (v.typeId() == QMetaType::QString && v.toString().isEmpty()) {
            FValue = 0;
            FState |= ds_SetValueVisible | ds_Modified;
        }
        return;
    }
    const qint64 n = IsOrdinal(v) ? v.toLongLong() : qint64(std::clamp(std::nearbyint(ToDouble(v)), -9.2e18, 9.2e18));
    if (!IsOrdinal(FValue) || FValue.toLongLong() != n) {
        FValue = n;
        FState |= ds_Modified;
    }
}

QString TKVD2OrdinalData::FormatValueVisible(const QVariant& v)
{
    if (!dynamic_cast<TKVD2OrdinalFieldDefinition*>(FieldDef()))
        return VariantText(FValue);
    const QString th = !ThousandChar.isEmpty() ? ThousandChar : QString(GetCurrentFormatSettings().ThousandSeparator);
    // There are no decimals, so the decimal separator passed here does not show up in the result.
    // With '.' for thousands, 1234567 gives "1.234.567".
    return FormatNumber(double(v.toLongLong()), 0, QLatin1Char(','), th[0], false);
}

bool TKVD2FloatData::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2NumericData::AddParamValues(symbol, values))
        return true;
    if (ValueKeyID(symbol) == 11) {
        DecimalChar = FirstTextValue(values);
        return true;
    }
    return false;
}

// Follows the same search order as GetThousandChar, with the definition step limited to
// TKVD2FloatFieldDefinition. It too may return an empty string.
QString TKVD2FloatData::GetDecimalChar()
{
    if (!DecimalChar.isEmpty())
        return DecimalChar;
    TRDefaultParams p;
    if (FFormulData)
        FFormulData->GetDefaultParams(p);
    if (!p.DecimalChar.isEmpty())
        return p.DecimalChar;
    if (auto* f = dynamic_cast<TKVD2FloatFieldDefinition*>(FieldDef()); f && !f->DecimalChar.isEmpty())
        return f->DecimalChar;
    if (FieldDef() && FieldDef()->FormulDesign()) {
        FieldDef()->FormulDesign()->GetDefaultParams(FieldDef(), FFormulData ? FFormulData->DocID() : QString(), p);
        return p.DecimalChar;
    }
    return {};
}

// An unset value reads as 0.0, so callers can calculate without testing the type. GetValueVisible
// still shows it as empty text.
QVariant TKVD2FloatData::GetValue(int)
{
    return IsFloatFamily(FValue) ? FValue : QVariant(0.0);
}

QString TKVD2FloatData::GetValueVisible(int)
{
    if (FState & ds_SetValueVisible)
        return FValueVisible;
    if (!IsFloatFamily(FValue))
        return FValue.isValid() && !FValue.isNull() ? VariantText(FValue) : QString();
    return NumberVisible();
}

// Stores a number after rounding it by the definition's rules. The argument must be a double,
// float or currency; integers and non-empty strings leave the value unchanged. An empty string
// gives 0.0 shown as blank.
void TKVD2FloatData::SetValue(int, const QVariant& v)
{
    FValueVisible.clear();
    FState &= ~ds_SetValueVisible;
    if (!IsFloatFamily(v)) {
        if (v.typeId() == QMetaType::QString && v.toString().isEmpty()) {
            FValue = 0.0;
            FState |= ds_SetValueVisible | ds_Modified;
        }
        return;
    }
    // The new value is compared with the stored one, which is already rounded. Passing the same
    // unrounded number again therefore goes through rounding again and sets ds_Modified.
    if (IsFloatFamily(FValue) && ToDouble(FValue) == ToDouble(v))
        return;
    FState |= ds_Modified;
    auto* real = dynamic_cast<TKVD2RealFieldDefinition*>(FieldDef());
    // Rounding applies only when the kind of definition fits the kind of value: currency with
    // currency, float with float. Otherwise the number is stored without the definition's
    // rounding.
    const bool matching = real && (IsCurrencyKind() ? dynamic_cast<TKVD2CurrencyFieldDefinition*>(real) != nullptr
                                                   : dynamic_cast<TKVD2FloatFieldDefinition*>(real) != nullptr);
    if (IsCurrencyKind()) {
        const double d = ToDouble(v);
        // A qint64 counting ten-thousandths ends near 922337203685477.58, so larger amounts are
        // refused before the multiplication by 10000 can leave the range. The old value stays and
        // an error is recorded.
        if (!std::isfinite(d) || std::fabs(d) >= 922337203685477.0) {
            AddErr(QStringLiteral("Prawdopodobnie zbyt duża kwota."));
            return;
        }
        // A currency argument is taken over exactly. A double is rounded to ten-thousandths, so
        // 12.34567 becomes 123457, which is 12.3457.
        qint64 c = v.typeId() == qMetaTypeId<Kvd2Currency>() ? v.value<Kvd2Currency>().v : std::llround(d * 10000);
        // Dec 10 together with Round 0 means no rounding; FormatValueVisible likewise treats Dec
        // 10 as free precision and trims the zeros. A RoundType outside the four listed returns
        // without storing the new value.
        if (matching && (real->Round != 0 || real->Dec() != 10)) {
            const int dd = GetRoundingDigits(real->Dec(), real->Round);
            switch (real->RoundType) {
            case rt_Nearest: c = RoundHalfAwayCurr(dd, c); break;
            case rt_Up: c = RoundAwayFromZeroCurr(dd, c); break;
            case rt_Down: case rt_Trunc: c = RoundTowardZeroCurr(dd, c); break;
            default: return;
            }
        }
        FValue = QVariant::fromValue(Kvd2Currency{c});
        return;
    }
    double d = ToDouble(v);
    if (matching && (real->Round != 0 || real->Dec() != 10)) {
        const int dd = GetRoundingDigits(real->Dec(), real->Round);
        double r = d;
        switch (real->RoundType) {
        case rt_Nearest: r = RoundHalfAway(dd, d); break;
        case rt_Up: r = RoundAwayFromZero(dd, d); break;
        case rt_Down: case rt_Trunc: r = RoundTowardZero(dd, d); break;
        default: return;
        }
        // Rounding can push a very large number to infinity. The check comes before the
        // assignment, so the old value survives.
        if (!std::isfinite(r)) {
            AddErr(QStringLiteral("Prawdopodobnie zbyt duża liczba."));
            return;
        }
        d = r;
    }
    FValue = d;
}

QString TKVD2FloatData::FormatValueVisible(const QVariant& v)
{
    auto* cur = dynamic_cast<TKVD2CurrencyFieldDefinition*>(FieldDef());
    // Grouping and fixed decimals apply to currency definitions only; for others the stored value
    // is shown as plain text.
    if (!cur)
        return VariantText(FValue);
    const QString dc = GetDecimalChar(), tc = GetThousandChar();
    const QChar dec = dc.isEmpty() ? QLatin1Char(',') : dc[0];
    QChar th = tc.isEmpty() ? GetCurrentFormatSettings().ThousandSeparator : tc[0];
    // Equal separators would make the number ambiguous, so the thousands separator gives way. With
    // ',' for both, it turns into '.' and 1234567.5 at 2 decimals reads "1.234.567,50"; with any
    // other shared character it turns into a space.
    if (th == dec)
        th = dec == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(' ');
    return FormatNumber(ToDouble(v), cur->Dec(), dec, th, cur->Dec() == 10);
}

bool TKVD2DateData::AddParamValues(const QString& symbol, const TVariants& values)
{
    if (TKVD2CustomFieldData::AddParamValues(symbol, values))
        return true;
    switch (ValueKeyID(symbol)) {
    case 12: DateChar = FirstTextValue(values); return true;
    case 13: DateFormat = FirstTextValue(values); return true;
    default: return false;
    }
}

// Looks at the value itself, then the form data's defaults, then the definition. Unlike the
// numeric separators, the design's defaults are not asked here. GetDateFormat follows the same
// order.
QString TKVD2DateData::GetDateChar()
{
    if (!DateChar.isEmpty())
        return DateChar;
    TRDefaultParams p;
    if (FFormulData)
        FFormulData->GetDefaultParams(p);
    if (!p.DateChar.isEmpty())
        return p.DateChar;
    if (auto* d = dynamic_cast<TKVD2DateFieldDefinition*>(FieldDef()); d && !d->DateChar.isEmpty())
        return d->DateChar;
    return {};
}

QString TKVD2DateData::GetDateFormat()
{
    if (!DateFormat.isEmpty())
        return DateFormat;
    TRDefaultParams p;
    if (FFormulData)
        FFormulData->GetDefaultParams(p);
    if (!p.DateFormat.isEmpty())
        return p.DateFormat;
    if (auto* d = dynamic_cast<TKVD2DateFieldDefinition*>(FieldDef()); d && !d->DateFormat.isEmpty())
        return d->DateFormat;
    return {};
}

// Anything other than a date reads as the integer 0, so callers must check the type before calling
// toDate.
QVariant TKVD2DateData::GetValue(int)
{
    return FValue.typeId() == QMetaType::QDate ? FValue : QVariant(0);
}

QString TKVD2DateData::GetValueVisible(int)
{
    if (FState & ds_SetValueVisible)
        return FValueVisible;
    if (FValue.typeId() != QMetaType::QDate)
        return FValue.isValid() && !FValue.isNull() ? VariantText(FValue) : QString();
    // The formatted text is cached under the same flag as a text set from outside and stays until
    // SetValue clears it.
    FValueVisible = FormatValueVisible(FValue);
    FState |= ds_SetValueVisible;
    return FValueVisible;
}

// Only a QDate is stored; a date written as a string is ignored. An empty string stores the
// integer 0, which is not a QDate and so marks "no date", and sets the visible flag so that blank
// text is shown instead of "0".
void TKVD2DateData::SetValue(int, const QVariant& v)
{
    FValueVisible.clear();
    FState &= ~ds_SetValueVisible;
    if (v.typeId() != QMetaType::QDate) {
        if (v.typeId() == QMetaType::QString && v.toString().isEmpty()) {
            FValue = 0;
            FState |= ds_SetValueVisible | ds_Modified;
        }
        return;
    }
    if (FValue != v) {
        FValue = v;
        FState |= ds_Modified;
    }
}

QString TKVD2DateData::FormatValueVisible(const QVariant& v)
{
    auto* d = dynamic_cast<TKVD2DateFieldDefinition*>(FieldDef());
    if (!d)
        return VariantText(v);
    // Separator and format come from the definition, with the current format settings as fallback,
    // so an empty definition still gives a readable date.
    const QChar sep = d->DateChar.isEmpty() ? GetCurrentFormatSettings().DateSeparator : d->DateChar[0];
    const QString fmt = d->DateFormat.isEmpty() ? GetCurrentFormatSettings().ShortDateFormat : d->DateFormat;
    return FormatDelphiDate(v.toDate(), fmt, sep);
}

// Takes a reference to d, which must not be null. The key is the upper-cased symbol at this
// moment, so Symbol has to be set beforehand. With duplicates the list keeps both, and
// ItemBySymbol finds the one added last.
int TKVD2DataList::Add(TKVD2CustomFieldData* d)
{
    FItems.emplace_back(d);
    FBySymbol.insert(d->Symbol.toUpper(), d);
    return Count() - 1;
}

void TKVD2DataList::Clear()
{
    // The index holds plain pointers, so it goes first. The items are then released one by one
    // from the end, in reverse order of adding.
    FBySymbol.clear();
    while (!FItems.empty())
        FItems.pop_back();
}

TKVD2CustomFieldData* TKVD2DataList::ItemBySymbol(const QString& symbol) const
{
    return FBySymbol.value(symbol.toUpper(), nullptr);
}

// Returns the former index, or -1 when d is not in the list. Items are compared by address, not by
// symbol.
int TKVD2DataList::Remove(TKVD2CustomFieldData* d)
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)].get() == d) {
            const QString key = d->Symbol.toUpper();
            // Erasing the entry may drop the last reference to the object; this one keeps d alive
            // until the method returns.
            KRef<TKVD2CustomFieldData> hold = FItems[size_t(i)];
            FItems.erase(FItems.begin() + i);
            FBySymbol.remove(key);
            // Another item may share the removed symbol and would become impossible to find. The
            // loop puts it back, and since later items overwrite earlier ones, the last in the
            // list wins, as after Add. With "Ab" and "AB" stored, removing the second makes the
            // key "AB" lead to the first.
            for (const auto& it : FItems)
                if (it->Symbol.toUpper() == key)
                    FBySymbol.insert(key, it.get());
            return i;
        }
    return -1;
}

}  // namespace formqel
