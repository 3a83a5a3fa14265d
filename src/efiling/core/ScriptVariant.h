#pragma once

#include "base/Currency.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

// The value type of every script value: the type codes of the run-time's variants (an
// 8-bit text has its own code 256, an array adds 0x2000 to its element code). Texts are
// Unicode inside; currency is the base's Currency; dates are day numbers from 30 December
// 1899. Every conversion by type code goes through ConvertScriptValue, and texts convert to
// and from numbers with the program's own format settings, never the system locale.

namespace vt {
enum : quint16 {
    Empty = 0,
    Null = 1,
    Smallint = 2,
    Integer = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    OleStr = 8,
    Boolean = 11,
    Variant = 12,
    ShortInt = 16,
    Byte = 17,
    Word = 18,
    LongWord = 19,
    Int64 = 20,
    String = 256,
    Array = 0x2000,
};
}

class TScriptVariant;
using TScriptArray = std::vector<TScriptVariant>;

class TScriptVariant {
public:
    TScriptVariant() = default;
    TScriptVariant(bool b) : m_type(vt::Boolean), m_int(b ? 1 : 0) {}
    TScriptVariant(int i) : m_type(vt::Integer), m_int(i) {}
    TScriptVariant(double d) : m_type(vt::Double), m_float(d) {}
    TScriptVariant(const QString& s) : m_type(vt::String), m_text(s) {}
    TScriptVariant(const char*) = delete;
    TScriptVariant(Currency c) : m_type(vt::Currency), m_int(c.units()) {}

    static TScriptVariant Null();
    // An integer of an integer type code (2, 3, 16 to 20); the value must fit the type.
    static TScriptVariant OfInteger(quint16 type, qint64 value);
    // A float of type 4, 5 or 7.
    static TScriptVariant OfFloat(quint16 type, double value);
    static TScriptVariant OfDate(double dayNumber) { return OfFloat(vt::Date, dayNumber); }
    static TScriptVariant OfText(quint16 type, const QString& text);
    static TScriptVariant OfArray(quint16 elementType, TScriptArray items);

    quint16 Type() const { return m_type; }
    bool IsEmpty() const { return m_type == vt::Empty; }
    bool IsNull() const { return m_type == vt::Null; }
    bool IsArray() const { return (m_type & vt::Array) != 0; }
    bool IsText() const { return m_type == vt::String || m_type == vt::OleStr; }
    bool IsInteger() const;
    bool IsFloat() const { return m_type == vt::Single || m_type == vt::Double || m_type == vt::Date; }
    bool IsNumber() const { return IsInteger() || IsFloat() || m_type == vt::Currency; }

    // Raw access; each is meaningful only for its own kind of type.
    qint64 IntValue() const { return m_int; }
    bool BoolValue() const { return m_int != 0; }
    double FloatValue() const { return m_float; }
    Currency CurrencyValue() const { return Currency::fromUnits(m_int); }
    const QString& TextValue() const { return m_text; }
    const TScriptArray& ArrayItems() const;
    quint16 ElementType() const { return quint16(m_type & ~vt::Array); }

    // The number as extended precision (integers, floats, currency, Boolean as 0/-1).
    long double ToExtended() const;

    // Structural equality (type and value), for tests and duplicate checks.
    bool operator==(const TScriptVariant& o) const;

private:
    quint16 m_type = vt::Empty;
    qint64 m_int = 0;
    double m_float = 0;
    QString m_text;
    std::shared_ptr<const TScriptArray> m_array;
};

// The run-time's name of a type code ("Integer", "String", "Array of Word", ...).
QString ScriptTypeName(quint16 type);
// The type code of a type name of the language, case ignored; 0xFFFF when unknown.
quint16 ScriptTypeByName(const QString& name);

// Converts Value to the type code Type; false (Result untouched) when it does not convert:
// a text that is no number, a number out of the type's range, an array to a scalar. Type 12
// keeps the value as it is; an array converts element by element.
bool ConvertScriptValue(const TScriptVariant& Value, quint16 Type, TScriptVariant& Result);
// The value a variable of Type holds before anything is assigned: 0, the empty text, False,
// the date 0; Empty for a variant.
TScriptVariant EmptyScriptValue(quint16 Type);
// The value as text, as a conversion to String gives it (empty for an array).
QString ScriptValueToText(const TScriptVariant& Value);
// The value as passcript prints it: numbers with "." and up to 15 significant digits,
// Booleans True or False, texts as they are.
QString ScriptValueToPlainText(const TScriptVariant& Value);

// The operators of the language over script values. Each throws EPasRunError with a Polish
// message on a type mismatch, an overflow or a division by zero; nothing wraps silently.
enum class TScriptOp { Add, Sub, Mul, Div, IntDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Le, Gt, Ge };
TScriptVariant ScriptBinary(TScriptOp Op, const TScriptVariant& L, const TScriptVariant& R, int MaxTextLength);
TScriptVariant ScriptNegate(const TScriptVariant& V);
TScriptVariant ScriptNot(const TScriptVariant& V);
// The truth of a condition: a Boolean or anything that converts to one.
bool ScriptTruth(const TScriptVariant& V);

// A run error of a script: message without position; the executor adds the unit and line.
class EPasRunError : public std::exception {
public:
    explicit EPasRunError(QString message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return "script run error"; }
    const QString& message() const { return m_message; }
    // The location is added once, by the innermost statement that sees the error.
    bool located = false;
    void locate(const QString& where)
    {
        if (!located) {
            m_message = where + m_message;
            located = true;
        }
    }

private:
    QString m_message;
};
