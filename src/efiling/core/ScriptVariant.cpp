/*
 * Converts, formats and calculates with the values of the script language. ConvertScriptValue is
 * the centre: it passes a value to a helper for the target type and reports failure by returning
 * false, while the operators raise EPasRunError. ScriptBinary first settles unassigned values and
 * texts, then sends the operands to the boolean, whole-number, integer, currency or floating-point
 * routine, in an order that matters. Numbers in text follow the default format settings, except in
 * ScriptValueToPlainText, which writes a decimal point.
 */
#include "efiling/core/ScriptVariant.h"

#include "base/QelFields.h"
#include "base/Rounding.h"
#include "base/Seams.h"

#include <cmath>
#include <limits>

namespace {

struct IntRange {
    qint64 lo, hi;
};

// Doubles as the test for an integer type: false means that type is none and leaves r untouched.
// Its cases must match TScriptVariant::IsInteger, and both limits are inclusive.
bool IntegerRange(quint16 type, IntRange& r)
{
    switch (type) {
    case vt::Smallint: r = {-32768, 32767}; return true;
    case vt::Integer: r = {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()}; return true;
    case vt::ShortInt: r = {-128, 127}; return true;
    case vt::Byte: r = {0, 255}; return true;
    case vt::Word: r = {0, 65535}; return true;
    case vt::LongWord: r = {0, 4294967295LL}; return true;
    case vt::Int64: r = {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}; return true;
    default: return false;
    }
}

QChar DecimalSeparator() { return DefaultFormatSettings().DecimalSeparator; }

// Tries whole-number syntax first, so that a long integer keeps all its digits, and only then a
// decimal number, which is rounded. With a comma as separator "2,5" gives 2, as ties go to even.
// On failure value is left alone.
bool TextToInt64(const QString& text, qint64& value)
{
    qint64 v = 0;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (ValInteger(t, v) == 0) {
        value = v;
        return true;
    }
    long double x = 0;
    if (!TextToExtended(t, DecimalSeparator(), x))
        return false;
    const auto r = roundToInt64(x);
    if (!r)
        return false;
    value = *r;
    return true;
}

// The part before the first blank has to scan as a date and the rest, if there is a blank, as a
// time; serial is set only when both succeed.
bool TextToDate(const QString& text, double& serial)
{
    const TFormatSettings& fs = DefaultFormatSettings();
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    const QString datePart = blank < 0 ? trimmed : trimmed.left(blank);
    double date = 0, time = 0;
    if (!ScanDateText(datePart, fs.ShortDateFormat, fs.DateSeparator, Now().date().year(), TwoDigitYearCenturyWindow,
                      date))
        return false;
    if (blank >= 0 && !ScanTimeText(trimmed.mid(blank + 1), fs.TimeSeparator, time))
        return false;
    // The size of the fraction is the time of day whatever the sign, so for a negative date it is
    // subtracted: date -1 with time 0.25 becomes -1.25, and DateText reads it back the same way.
    serial = date + (date < 0 ? -time : time);
    return true;
}

// Currency units as text: the whole part and up to four decimals without trailing zeros.
QString CurrencyText(qint64 units, QChar separator)
{
    const bool negative = units < 0;
    // Negating in unsigned arithmetic also works for the smallest qint64, whose magnitude has no
    // signed counterpart.
    const quint64 a = negative ? quint64(0) - quint64(units) : quint64(units);
    QString s = QString::number(a / 10000);
    quint64 frac = a % 10000;
    if (frac) {
        // Padding to four digits keeps leading zeros: 120500 units split into 12 and 500, "0500"
        // is cut to "05" and the result reads 12.05 with a point as separator.
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += separator + f;
    }
    return negative ? QLatin1Char('-') + s : s;
}

QString DateText(double serial)
{
    const TFormatSettings& fs = DefaultFormatSettings();
    QString s = FormatDateText(serial, fs.ShortDateFormat, fs.DateSeparator);
    const double frac = std::fabs(serial - std::trunc(serial));
    if (frac > 0)
        s += QLatin1Char(' ') + FormatTimeText(frac, fs.TimeSeparator);
    return s;
}

// Integer value of any scalar that converts to one (floats and currency round ties to even).
bool ToInt64(const TScriptVariant& v, qint64& out)
{
    if (v.IsInteger()) {
        out = v.IntValue();
        return true;
    }
    switch (v.Type()) {
    case vt::Empty: out = 0; return true;
    // True counts as -1, as in COM variants; TScriptVariant::ToExtended uses the same value.
    case vt::Boolean: out = v.BoolValue() ? -1 : 0; return true;
    case vt::Single:
    case vt::Double:
    case vt::Date: {
        const auto r = roundToInt64(v.FloatValue());
        if (!r)
            return false;
        out = *r;
        return true;
    }
    case vt::Currency: {
        const qint64 u = v.IntValue();
        // C++ division truncates toward zero, so r carries the sign of u and negative amounts need
        // their own branch. An amount of 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2.
        qint64 q = u / 10000, r = u % 10000;
        if (r > 5000 || (r == 5000 && (q & 1)))
            ++q;
        else if (r < -5000 || (r == -5000 && (q & 1)))
            --q;
        out = q;
        return true;
    }
    case vt::String:
    case vt::OleStr: return TextToInt64(v.TextValue(), out);
    default: return false;
    }
}

bool ToExtended(const TScriptVariant& v, long double& out)
{
    // Null and arrays must be refused here, because TScriptVariant::ToExtended gives 0 for them
    // instead of failing.
    if (v.IsNumber() || v.Type() == vt::Empty || v.Type() == vt::Boolean) {
        out = v.ToExtended();
        return true;
    }
    if (v.IsText())
        return TextToExtended(v.TextValue(), DecimalSeparator(), out);
    return false;
}

bool ToCurrency(const TScriptVariant& v, Currency& out)
{
    if (v.Type() == vt::Currency) {
        out = v.CurrencyValue();
        return true;
    }
    if (v.IsInteger() || v.Type() == vt::Boolean || v.Type() == vt::Empty) {
        qint64 i = 0;
        ToInt64(v, i);
        // Tested before scaling, since the scaled number has to fit 64 bits: in ten-thousandths
        // the largest whole amount is 922337203685477.
        if (i > std::numeric_limits<qint64>::max() / Currency::Scale ||
            i < std::numeric_limits<qint64>::min() / Currency::Scale)
            return false;
        out = Currency::fromZloty(i);
        return true;
    }
    if (v.IsFloat()) {
        const auto c = Currency::tryFromExtended(v.FloatValue());
        if (!c)
            return false;
        out = *c;
        return true;
    }
    if (v.IsText())
        return TextToCurrency(v.TextValue().trimmed(), DecimalSeparator(), out);
    return false;
}

// Besides the words true and false in any letter case, a text counts by the number it spells: "0"
// is False and "2" is True. Other text fails, and so do Null and arrays.
bool ToBoolean(const TScriptVariant& v, bool& out)
{
    switch (v.Type()) {
    case vt::Boolean: out = v.BoolValue(); return true;
    case vt::Empty: out = false; return true;
    case vt::String:
    case vt::OleStr: {
        const QString t = v.TextValue().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            out = true;
            return true;
        }
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            out = false;
            return true;
        }
        long double x = 0;
        if (!TextToExtended(t, DecimalSeparator(), x))
            return false;
        out = x != 0;
        return true;
    }
    default:
        if (!v.IsNumber())
            return false;
        out = v.Type() == vt::Currency || v.IsInteger() ? v.IntValue() != 0 : v.FloatValue() != 0;
        return true;
    }
}

[[noreturn]] void Fail(const QString& message) { throw EPasRunError(message); }

[[noreturn]] void Overflow() { Fail(QStringLiteral("przekroczenie zakresu liczby")); }

[[noreturn]] void DivisionByZero() { Fail(QStringLiteral("dzielenie przez zero")); }

[[noreturn]] void BadOperation(const TScriptVariant& l, const TScriptVariant& r)
{
    Fail(QStringLiteral("nieprawidłowa operacja na typach %1 i %2").arg(ScriptTypeName(l.Type()), ScriptTypeName(r.Type())));
}

// Results of the small integer types become Integer. One outside 32 bits widens to Int64 instead
// of wrapping, so 2147483647 + 1 gives Int64 2147483648. The wide flag, set when an operand is
// Int64, keeps small results Int64 too.
TScriptVariant IntResult(qint64 v, bool wide)
{
    if (!wide && v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
        return TScriptVariant::OfInteger(vt::Integer, v);
    return TScriptVariant::OfInteger(vt::Int64, v);
}

TScriptVariant FloatResult(long double x, quint16 type = vt::Double)
{
    // The check runs before narrowing: where long double is the wider type, a finite x may still
    // be too large for a double.
    if (!std::isfinite(x) || std::fabs(x) > std::numeric_limits<double>::max())
        Overflow();
    return TScriptVariant::OfFloat(type, double(x));
}

// A text operand of arithmetic becomes the number it spells, shaped after the other operand.
TScriptVariant TextAsNumber(const TScriptVariant& text, const TScriptVariant& other)
{
    TScriptVariant r;
    // Next to an amount the text is tried as currency first, so that the calculation can stay in
    // exact units.
    if (other.Type() == vt::Currency && ConvertScriptValue(text, vt::Currency, r))
        return r;
    qint64 i = 0;
    // Blank text must not pass as the integer 0 here. Whole numbers become integers, so "7" + 1
    // gives an Integer and not a Double.
    if (ValInteger(text.TextValue().trimmed(), i) == 0 && !text.TextValue().trimmed().isEmpty())
        return IntResult(i, false);
    if (ConvertScriptValue(text, vt::Double, r))
        return r;
    Fail(QStringLiteral("nie można zamienić tekstu '%1' na liczbę").arg(text.TextValue().left(40)));
}

int Compare3(long double a, long double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Turns a three-way result into the operator's answer. Ge is the default branch, so an operator
// that is no comparison would be answered as Ge; callers have to rule that out.
bool CompareResult(TScriptOp op, int c)
{
    switch (op) {
    case TScriptOp::Eq: return c == 0;
    case TScriptOp::Ne: return c != 0;
    case TScriptOp::Lt: return c < 0;
    case TScriptOp::Le: return c <= 0;
    case TScriptOp::Gt: return c > 0;
    default: return c >= 0;
    }
}

// Relies on the order of TScriptOp: the comparisons must stay behind all other operators.
bool IsComparison(TScriptOp op) { return op >= TScriptOp::Eq; }

}  // namespace

// ---- TScriptVariant

TScriptVariant TScriptVariant::Null()
{
    TScriptVariant v;
    v.m_type = vt::Null;
    return v;
}

TScriptVariant TScriptVariant::OfInteger(quint16 type, qint64 value)
{
    TScriptVariant v;
    v.m_type = type;
    v.m_int = value;
    return v;
}

TScriptVariant TScriptVariant::OfFloat(quint16 type, double value)
{
    TScriptVariant v;
    v.m_type = type;
    v.m_float = value;
    return v;
}

TScriptVariant TScriptVariant::OfText(quint16 type, const QString& text)
{
    TScriptVariant v(text);
    v.m_type = type;
    return v;
}

TScriptVariant TScriptVariant::OfArray(quint16 elementType, TScriptArray items)
{
    TScriptVariant v;
    v.m_type = quint16(vt::Array | (elementType & ~vt::Array));
    v.m_array = std::make_shared<const TScriptArray>(std::move(items));
    return v;
}

bool TScriptVariant::IsInteger() const
{
    switch (m_type) {
    case vt::Smallint:
    case vt::Integer:
    case vt::ShortInt:
    case vt::Byte:
    case vt::Word:
    case vt::LongWord:
    case vt::Int64: return true;
    default: return false;
    }
}

// A value without an array yields one shared empty list, so callers can loop over the items
// without testing the type first.
const TScriptArray& TScriptVariant::ArrayItems() const
{
    static const TScriptArray none;
    return m_array ? *m_array : none;
}

// Has no way to report failure: text, Null, Empty and arrays give 0, so a caller that must tell
// them from a real 0 checks the type first.
long double TScriptVariant::ToExtended() const
{
    if (IsInteger())
        return static_cast<long double>(m_int);
    if (IsFloat())
        return m_float;
    if (m_type == vt::Currency)
        return CurrencyValue().toDouble();  // as a double, so that 0.3 and the amount 0.3 are equal
    if (m_type == vt::Boolean)
        return m_int ? -1 : 0;
    return 0;
}

// Strict equality without conversion: Integer 1 and Int64 1 differ, and arrays compare item by
// item under the same rule. ScriptBinary with Eq compares by value instead and finds those two
// equal.
bool TScriptVariant::operator==(const TScriptVariant& o) const
{
    if (m_type != o.m_type)
        return false;
    if (IsArray())
        return ArrayItems() == o.ArrayItems();
    if (IsText())
        return m_text == o.m_text;
    if (IsFloat())
        return m_float == o.m_float;
    return m_int == o.m_int;
}

// ---- type names

namespace {
struct TypeName {
    const char* name;
    quint16 type;
};
// The run-time's names first (the name a type code prints as), then the language's aliases.
const TypeName kTypeNames[] = {
    {"Empty", vt::Empty},       {"Null", vt::Null},           {"Smallint", vt::Smallint}, {"Integer", vt::Integer},
    {"Single", vt::Single},     {"Double", vt::Double},       {"Currency", vt::Currency}, {"Date", vt::Date},
    {"OleStr", vt::OleStr},     {"Boolean", vt::Boolean},     {"Variant", vt::Variant},   {"ShortInt", vt::ShortInt},
    {"Byte", vt::Byte},         {"Word", vt::Word},           {"LongWord", vt::LongWord}, {"Int64", vt::Int64},
    {"String", vt::String},     {"TDateTime", vt::Date},      {"Extended", vt::Double},   {"Cardinal", vt::LongWord},
};
}  // namespace

QString ScriptTypeName(quint16 type)
{
    if (type & vt::Array)
        return QStringLiteral("Array of ") + ScriptTypeName(quint16(type & ~vt::Array));
    for (const TypeName& t : kTypeNames)
        if (t.type == type)
            return QLatin1String(t.name);
    return QStringLiteral("typ %1").arg(type);
}

// Empty and Null can be printed but not looked up. The 0xFFFF for an unknown name also has the
// vt::Array bit set, so callers must test for it before they test that flag.
quint16 ScriptTypeByName(const QString& name)
{
    for (const TypeName& t : kTypeNames)
        if (t.type != vt::Empty && t.type != vt::Null && name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return t.type;
    return 0xFFFF;
}

// ---- conversions

bool ConvertScriptValue(const TScriptVariant& Value, quint16 Type, TScriptVariant& Result)
{
    // Result is written only on success. A value already of the wanted type is copied as it is,
    // and Variant accepts anything, Null and arrays included.
    if (Type == vt::Variant || Type == Value.Type()) {
        Result = Value;
        return true;
    }
    // One item that fails makes the whole conversion fail, and a single value is not wrapped into
    // an array.
    if (Type & vt::Array) {
        if (!Value.IsArray())
            return false;
        const quint16 element = quint16(Type & ~vt::Array);
        TScriptArray items;
        items.reserve(Value.ArrayItems().size());
        for (const TScriptVariant& item : Value.ArrayItems()) {
            TScriptVariant converted;
            if (!ConvertScriptValue(item, element, converted))
                return false;
            items.push_back(std::move(converted));
        }
        Result = TScriptVariant::OfArray(element, std::move(items));
        return true;
    }
    // Null therefore converts only to Null itself or to Variant, both handled above.
    if (Value.IsArray() || Value.IsNull())
        return false;
    IntRange range;
    if (IntegerRange(Type, range)) {
        qint64 i = 0;
        // A value out of range is a failure, not a wrap: 300 does not fit Byte, and neither does
        // 255.5, which rounds to 256.
        if (!ToInt64(Value, i) || i < range.lo || i > range.hi)
            return false;
        Result = TScriptVariant::OfInteger(Type, i);
        return true;
    }
    switch (Type) {
    case vt::Empty: Result = TScriptVariant(); return true;
    case vt::Null: Result = TScriptVariant::Null(); return true;
    case vt::Single:
    case vt::Double: {
        long double x = 0;
        if (!ToExtended(Value, x) || !std::isfinite(x))
            return false;
        const long double limit = Type == vt::Single ? std::numeric_limits<float>::max() : std::numeric_limits<double>::max();
        if (std::fabs(x) > limit)
            return false;
        Result = TScriptVariant::OfFloat(Type, Type == vt::Single ? double(float(x)) : double(x));
        return true;
    }
    case vt::Date: {
        double serial = 0;
        if (Value.IsText()) {
            if (!TextToDate(Value.TextValue(), serial))
                return false;
        } else {
            long double x = 0;
            if (!ToExtended(Value, x) || !std::isfinite(x) || std::fabs(x) > 3e6)  // beyond the year 9999
                return false;
            serial = double(x);
        }
        Result = TScriptVariant::OfDate(serial);
        return true;
    }
    case vt::Currency: {
        Currency c;
        if (!ToCurrency(Value, c))
            return false;
        Result = TScriptVariant(c);
        return true;
    }
    case vt::Boolean: {
        bool b = false;
        if (!ToBoolean(Value, b))
            return false;
        Result = TScriptVariant(b);
        return true;
    }
    case vt::String:
    case vt::OleStr: Result = TScriptVariant::OfText(Type, ScriptValueToText(Value)); return true;
    default: return false;
    }
}

TScriptVariant EmptyScriptValue(quint16 Type)
{
    // A value of an array type starts as Empty, not as an array without items.
    if (Type == vt::Variant || Type == vt::Empty || (Type & vt::Array))
        return TScriptVariant();
    TScriptVariant r;
    // Empty converts to 0, False, an empty text or day 0, depending on Type; for an unknown type
    // code the conversion fails and r stays Empty.
    ConvertScriptValue(TScriptVariant(), Type, r);
    return r;
}

// Empty, Null and arrays give an empty text. Single is written with 7 digits and Double with 15,
// about what each type can hold, which hides binary residue such as that of 0.1 in a Single.
QString ScriptValueToText(const TScriptVariant& Value)
{
    if (Value.IsInteger())
        return QString::number(Value.IntValue());
    switch (Value.Type()) {
    case vt::Boolean: return Value.BoolValue() ? QStringLiteral("True") : QStringLiteral("False");
    case vt::Single: return FloatToGeneralText(Value.FloatValue(), 7, DecimalSeparator());
    case vt::Double: return FloatToGeneralText(Value.FloatValue(), 15, DecimalSeparator());
    case vt::Currency: return CurrencyText(Value.IntValue(), DecimalSeparator());
    case vt::Date: return DateText(Value.FloatValue());
    case vt::String:
    case vt::OleStr: return Value.TextValue();
    default: return QString();
    }
}

// Only floats and currency are made independent of the local separator; dates still follow the
// default formats through ScriptValueToText. Arrays are listed by recursion, as in [1, 2.5], with
// texts unquoted.
QString ScriptValueToPlainText(const TScriptVariant& Value)
{
    switch (Value.Type()) {
    case vt::Single:
    case vt::Double: return FloatToGeneralText(Value.FloatValue(), 15, QLatin1Char('.'));
    case vt::Currency: return CurrencyText(Value.IntValue(), QLatin1Char('.'));
    default: break;
    }
    if (Value.IsArray()) {
        QStringList items;
        for (const TScriptVariant& item : Value.ArrayItems())
            items << ScriptValueToPlainText(item);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return ScriptValueToText(Value);
}

// ---- operators

namespace {

// Callers pass numbers only, so a failed conversion means a value outside 64 bits.
qint64 AsInt(const TScriptVariant& v)
{
    qint64 i = 0;
    if (!ToInt64(v, i))
        Overflow();
    return i;
}

// Booleans: logic and comparison only
TScriptVariant BooleanBinary(TScriptOp Op, const TScriptVariant& L, const TScriptVariant& R)
{
    if (L.Type() != R.Type())
        BadOperation(L, R);
    const bool a = L.BoolValue(), b = R.BoolValue();
    switch (Op) {
    case TScriptOp::And: return TScriptVariant(a && b);
    case TScriptOp::Or: return TScriptVariant(a || b);
    case TScriptOp::Xor: return TScriptVariant(a != b);
    default:
        // Compares as 0 and 1, so False is less than True, although True converts to -1 as a
        // number.
        if (IsComparison(Op))
            return TScriptVariant(CompareResult(Op, int(a) - int(b)));
        BadOperation(L, R);
    }
}

// div and mod of any two numbers (as whole ones), the bit operators of two integers; false
// for the other operators.
bool WholeNumberBinary(TScriptOp Op, const TScriptVariant& L, const TScriptVariant& R, bool wide, TScriptVariant& Result)
{
    switch (Op) {
    case TScriptOp::IntDiv:
    case TScriptOp::Mod: {
        // Both operands are rounded before dividing: 7.5 div 2 becomes 8 div 2 = 4. The quotient
        // is cut toward zero and mod takes the sign of the left operand, so -7 mod 2 is -1.
        const qint64 a = AsInt(L), b = AsInt(R);
        if (b == 0)
            DivisionByZero();
        // The quotient would be 2^63, one more than qint64 holds, and the C++ division is
        // undefined.
        if (a == std::numeric_limits<qint64>::min() && b == -1)
            Overflow();
        Result = IntResult(Op == TScriptOp::IntDiv ? a / b : a % b, wide);
        return true;
    }
    case TScriptOp::And:
    case TScriptOp::Or:
    case TScriptOp::Xor:
    case TScriptOp::Shl:
    case TScriptOp::Shr: {
        if (!L.IsInteger() || !R.IsInteger())
            BadOperation(L, R);
        const qint64 a = L.IntValue(), b = R.IntValue();
        switch (Op) {
        case TScriptOp::And: Result = IntResult(a & b, wide); return true;
        case TScriptOp::Or: Result = IntResult(a | b, wide); return true;
        case TScriptOp::Xor: Result = IntResult(a ^ b, wide); return true;
        default:
            if (b < 0 || b > 63)
                Overflow();
            if (Op == TScriptOp::Shr) {
                // The unsigned cast shifts in zeros over 64 bits, whatever the operand types: -1
                // shr 1 gives 9223372036854775807.
                Result = IntResult(qint64(quint64(a) >> b), wide);
                return true;
            }
            // Compares a with the limits shifted back, which shows a loss of bits before it
            // happens: 1 shl 62 passes, but 1 shl 63 fails because the maximum shifted by 63 is 0.
            if (b > 0 && (a > (std::numeric_limits<qint64>::max() >> b) || a < (std::numeric_limits<qint64>::min() >> b)))
                Overflow();
            Result = IntResult(qint64(quint64(a) << b), wide);
            return true;
        }
    }
    default: return false;
    }
}

// The overflow builtins detect a result that does not fit without undefined signed arithmetic. Div
// gives a Double even when it comes out even, so 6 / 2 is the Double 3. WholeNumberBinary has
// already taken div, mod and the bit operators.
TScriptVariant IntegerBinary(TScriptOp Op, qint64 a, qint64 b, bool wide)
{
    qint64 r = 0;
    switch (Op) {
    case TScriptOp::Add:
        if (__builtin_add_overflow(a, b, &r))
            Overflow();
        return IntResult(r, wide);
    case TScriptOp::Sub:
        if (__builtin_sub_overflow(a, b, &r))
            Overflow();
        return IntResult(r, wide);
    case TScriptOp::Mul:
        if (__builtin_mul_overflow(a, b, &r))
            Overflow();
        return IntResult(r, wide);
    case TScriptOp::Div:
        if (b == 0)
            DivisionByZero();
        return FloatResult(static_cast<long double>(a) / static_cast<long double>(b));
    default: return TScriptVariant(CompareResult(Op, a < b ? -1 : (a > b ? 1 : 0)));
    }
}

// currency with currency or an integer: exact in whole units
TScriptVariant CurrencyBinary(TScriptOp Op, const TScriptVariant& L, const TScriptVariant& R)
{
    const bool curL = L.Type() == vt::Currency, curR = R.Type() == vt::Currency;
    Currency a, b;
    // ScriptBinary lets only currency and integers through to here, so a failure means an integer
    // too large for an amount.
    if (!ToCurrency(L, a) || !ToCurrency(R, b))
        Overflow();
    qint64 r = 0;
    switch (Op) {
    case TScriptOp::Add:
        if (__builtin_add_overflow(a.units(), b.units(), &r))
            Overflow();
        return TScriptVariant(Currency::fromUnits(r));
    case TScriptOp::Sub:
        if (__builtin_sub_overflow(a.units(), b.units(), &r))
            Overflow();
        return TScriptVariant(Currency::fromUnits(r));
    case TScriptOp::Mul:
        if (!curL || !curR) {
            // Units times a plain integer need no rescaling: 12.50 * 3 is 125000 * 3 = 375000
            // units, or 37.50.
            const qint64 factor = curL ? AsInt(R) : AsInt(L);
            if (__builtin_mul_overflow(curL ? a.units() : b.units(), factor, &r))
                Overflow();
            return TScriptVariant(Currency::fromUnits(r));
        } else {
            // Units times units would carry the scale twice, so two amounts are multiplied as
            // extended values and converted back.
            const auto c = Currency::tryFromExtended(a.toExtended() * b.toExtended());
            if (!c)
                Overflow();
            return TScriptVariant(*c);
        }
    case TScriptOp::Div:
        if (b.isZero())
            DivisionByZero();
        return FloatResult(a.toExtended() / b.toExtended());
    default: return TScriptVariant(CompareResult(Op, a.units() < b.units() ? -1 : (a.units() > b.units() ? 1 : 0)));
    }
}

// floating point; a date moved by a number stays a date
TScriptVariant FloatBinary(TScriptOp Op, const TScriptVariant& L, const TScriptVariant& R)
{
    const long double a = L.ToExtended(), b = R.ToExtended();
    const bool dateL = L.Type() == vt::Date, dateR = R.Type() == vt::Date;
    switch (Op) {
    case TScriptOp::Add: return FloatResult(a + b, dateL != dateR ? vt::Date : vt::Double);
    // Two dates give the days between them as a plain number: 45002 - 45000 is the Double 2.
    // Adding two dates gives a Double as well.
    case TScriptOp::Sub: return FloatResult(a - b, dateL && !dateR ? vt::Date : vt::Double);
    case TScriptOp::Mul: return FloatResult(a * b);
    case TScriptOp::Div:
        if (b == 0)
            DivisionByZero();
        return FloatResult(a / b);
    default: return TScriptVariant(CompareResult(Op, Compare3(a, b)));
    }
}

}  // namespace

TScriptVariant ScriptBinary(TScriptOp Op, const TScriptVariant& L0, const TScriptVariant& R0, int MaxTextLength)
{
    if (L0.IsArray() || R0.IsArray() || L0.IsNull() || R0.IsNull())
        BadOperation(L0, R0);
    // An unassigned value takes the shape of the other operand: the empty text, False or 0.
    const auto emptyLike = [](const TScriptVariant& other) {
        if (other.IsText())
            return TScriptVariant(QString());
        if (other.Type() == vt::Boolean)
            return TScriptVariant(false);
        return TScriptVariant(0);
    };
    // The shape comes from the original operands, so two unassigned values both become the integer
    // 0.
    const TScriptVariant L = L0.IsEmpty() ? emptyLike(R0) : L0;
    const TScriptVariant R = R0.IsEmpty() ? emptyLike(L0) : R0;

    // texts: joined, compared; a text against a number is read as a number
    if (L.IsText() && R.IsText()) {
        if (Op == TScriptOp::Add) {
            if (qint64(L.TextValue().size()) + R.TextValue().size() > MaxTextLength)
                Fail(QStringLiteral("tekst dłuższy niż %1 znaków").arg(MaxTextLength));
            return TScriptVariant(L.TextValue() + R.TextValue());
        }
        if (IsComparison(Op))
            return TScriptVariant(CompareResult(Op, L.TextValue().compare(R.TextValue())));
        BadOperation(L, R);
    }
    if (L.IsText() || R.IsText()) {
        if (L.Type() == vt::Boolean || R.Type() == vt::Boolean)
            BadOperation(L, R);
        // The recursion ends after one step, because TextAsNumber returns a number or throws.
        return L.IsText() ? ScriptBinary(Op, TextAsNumber(L, R), R, MaxTextLength)
                          : ScriptBinary(Op, L, TextAsNumber(R, L), MaxTextLength);
    }
    if (L.Type() == vt::Boolean || R.Type() == vt::Boolean)
        return BooleanBinary(Op, L, R);

    // numbers from here on
    const bool wide = L.Type() == vt::Int64 || R.Type() == vt::Int64;
    TScriptVariant result;
    // Has to run before the branches below: their default case is a comparison, so a bit operator
    // on floats would be answered with a Boolean instead of an error.
    if (WholeNumberBinary(Op, L, R, wide, result))
        return result;
    if (L.IsInteger() && R.IsInteger())
        return IntegerBinary(Op, L.IntValue(), R.IntValue(), wide);
    // Arithmetic on an amount and a float goes on to FloatBinary, so its result is no longer
    // Currency.
    if ((L.Type() == vt::Currency || R.Type() == vt::Currency) && !L.IsFloat() && !R.IsFloat())
        return CurrencyBinary(Op, L, R);
    return FloatBinary(Op, L, R);
}

TScriptVariant ScriptNegate(const TScriptVariant& V)
{
    if (V.IsEmpty())
        return TScriptVariant(0);
    if (V.IsInteger()) {
        // The smallest qint64 has no positive counterpart. A smaller type just widens: Integer
        // -2147483648 negates to Int64 2147483648.
        if (V.IntValue() == std::numeric_limits<qint64>::min())
            Overflow();
        return IntResult(-V.IntValue(), V.Type() == vt::Int64);
    }
    if (V.Type() == vt::Currency) {
        if (V.IntValue() == std::numeric_limits<qint64>::min())
            Overflow();
        return TScriptVariant(-V.CurrencyValue());
    }
    if (V.IsFloat())
        return TScriptVariant::OfFloat(V.Type() == vt::Date ? vt::Date : vt::Double, -V.FloatValue());
    // The integer 0 as partner keeps the text from being read as currency, so "12" negates to the
    // Integer -12.
    if (V.IsText())
        return ScriptNegate(TextAsNumber(V, TScriptVariant(0)));
    Fail(QStringLiteral("nieprawidłowa operacja na typie %1").arg(ScriptTypeName(V.Type())));
}

// Logical for Boolean and Empty, bitwise for integers: not 5 is -6, and not of a Byte 0 is the
// Integer -1, not 255. Unlike ScriptNegate it refuses text.
TScriptVariant ScriptNot(const TScriptVariant& V)
{
    if (V.Type() == vt::Boolean || V.IsEmpty())
        return TScriptVariant(!V.BoolValue());
    if (V.IsInteger())
        return IntResult(~V.IntValue(), V.Type() == vt::Int64);
    Fail(QStringLiteral("nieprawidłowa operacja na typie %1").arg(ScriptTypeName(V.Type())));
}

// Accepts whatever converts to Boolean: numbers are true unless 0, Empty is False, and texts go
// through ToBoolean. Null, arrays and other texts raise an error.
bool ScriptTruth(const TScriptVariant& V)
{
    if (V.Type() == vt::Boolean)
        return V.BoolValue();
    TScriptVariant b;
    if (!ConvertScriptValue(V, vt::Boolean, b))
        Fail(QStringLiteral("oczekiwano wartości logicznej, a jest %1").arg(ScriptTypeName(V.Type())));
    return b.BoolValue();
}
