/*
 * Reads loosely typed field values as text or as a truth value and decides whether two of them are
 * equal. The small type tests sort a QVariant into text, Boolean or number, and the conversions
 * build on them. FieldVarSame is the top layer: it settles held texts and empty values first, then
 * compares in a type both sides can share, using FieldVarToBoolean for a text against a Boolean
 * and FieldVarToText as the last resort.
 */
#include "formmodel/fields/FormulFieldVariant.h"

#include "base/QelFields.h"

namespace {

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

bool isBool(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool;
}

// Bool is not in the list, so code that lets Booleans stand as numbers has to test isBool as well.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isInteger(const QVariant& v)
{
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

bool textToNumber(const QString& text, long double& x)
{
    // The decimal comma is tried first; the point counts only when that reading fails.
    return TextToExtended(text, QLatin1Char(','), x) || TextToExtended(text, QLatin1Char('.'), x);
}

// Booleans count -1 for true where they meet numbers, as the program's variants always did.
long double toNumber(const QVariant& v)
{
    if (isBool(v))
        return v.toBool() ? -1 : 0;
    // Unsigned 64-bit values are handled apart because those above 9223372036854775807 do not fit
    // the signed conversion below.
    if (v.typeId() == QMetaType::ULongLong)
        return static_cast<long double>(v.toULongLong());
    if (isInteger(v))
        return static_cast<long double>(v.toLongLong());
    return v.toDouble();
}

} // namespace

bool FieldVarIsNull(const QVariant& Value)
{
    // Narrower than QVariant::isNull(), which is also true for an unassigned value; here only a
    // held nullptr counts.
    return Value.typeId() == QMetaType::Nullptr;
}

QString FieldVarToText(const QVariant& Value, bool* ok)
{
    if (ok)
        *ok = true;
    // nearly every value is a text: taken as it is held
    if (const QString* text = FieldVarHeldText(Value))
        return *text;
    if (!Value.isValid() || FieldVarIsNull(Value))
        return QString();
    if (isText(Value))
        return Value.toString();
    if (isBool(Value))
        return Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (Value.typeId() == QMetaType::ULongLong)
        return QString::number(Value.toULongLong());
    if (isInteger(Value))
        return QString::number(Value.toLongLong());
    if (isNumber(Value))
        return FloatToGeneralText(Value.toDouble(), 15, DefaultFormatSettings().DecimalSeparator);
    if (Value.canConvert<QString>())
        return Value.toString();
    if (ok)
        *ok = false;
    return QString();
}

bool FieldVarToBoolean(const QVariant& Value, bool& ok)
{
    ok = true;
    if (isBool(Value))
        return Value.toBool();
    if (isNumber(Value))
        return toNumber(Value) != 0;
    if (isText(Value)) {
        const QString t = Value.toString().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        long double x = 0;
        // A text that is no number drops through to the failure exit, so a false result means
        // something only while ok is true.
        if (textToNumber(t, x))
            return x != 0;
    }
    ok = false;
    return false;
}

bool FieldVarSame(const QVariant& A, const QVariant& B, bool* Failed)
{
    if (Failed)
        *Failed = false;
    // nearly every comparison is of two texts: compared as they are held
    if (const QString *a = FieldVarHeldText(A), *b = a ? FieldVarHeldText(B) : nullptr; a && b)
        return *a == *b;
    const bool aNone = !A.isValid(), bNone = !B.isValid();
    const bool aNull = FieldVarIsNull(A), bNull = FieldVarIsNull(B);
    // Settled before any text is made: FieldVarToText gives an empty text for unassigned and for
    // null, so the last comparison would take them as equal to each other and to "".
    if (aNone || bNone)
        return aNone && bNone;
    if (aNull || bNull)
        return aNull && bNull;
    if (isText(A) && isText(B))
        return A.toString() == B.toString();
    if ((isNumber(A) || isBool(A)) && (isNumber(B) || isBool(B))) {
        if (isBool(A) && isBool(B))
            return A.toBool() == B.toBool();
        // Through toNumber, true equals -1 and not 1. The text "1" does equal true, because that
        // pair goes through FieldVarToBoolean below.
        return toNumber(A) == toNumber(B);
    }
    // When the text cannot be read in the other side's type, this block gives no answer and the
    // texts decide: "abc" against 5 ends as "abc" against "5".
    if (isText(A) != isText(B)) {
        const QVariant& text = isText(A) ? A : B;
        const QVariant& other = isText(A) ? B : A;
        if (isBool(other)) {
            bool ok = false;
            const bool b = FieldVarToBoolean(text, ok);
            if (ok)
                return b == other.toBool();
        } else if (isNumber(other)) {
            long double x = 0;
            if (textToNumber(text.toString(), x))
                return x == toNumber(other);
        }
    }
    bool okA = false, okB = false;
    const QString ta = FieldVarToText(A, &okA), tb = FieldVarToText(B, &okB);
    if (!okA || !okB) {
        if (Failed)
            *Failed = true;
        return false;
    }
    return ta == tb;
}
