#pragma once

#include <QVariant>

// How the form fields read and compare their values. A value is a QVariant: invalid for
// "unassigned", std::nullptr_t for "null", else a text, a number or a Boolean. Qt's own
// comparison does not match across types the way field values must, hence these.

// The value as text: empty for unassigned and null, "True"/"False" for Booleans, numbers in
// the program's notation (decimal comma). False in *ok when the value has no text form.
QString FieldVarToText(const QVariant& Value, bool* ok = nullptr);

// The text a value holds where it is a text (nearly every field value is), else nullptr. The
// kind is told by the type's record first, without a call into the library, and asked of the
// library only where that does not tell.
// The type record of a text as the library's own constructor gives it (a value made in this
// program may carry another record of the same type); null until set at start-up.
inline const QtPrivate::QMetaTypeInterface* const FieldVarLibraryTextKind =
    QVariant(QString()).data_ptr().typeInterface();

inline const QString* FieldVarHeldText(const QVariant& Value)
{
    const QtPrivate::QMetaTypeInterface* kind = Value.data_ptr().typeInterface();
    if (!kind)
        return nullptr;
    if (kind == FieldVarLibraryTextKind || kind == QMetaType::fromType<QString>().iface()
        || Value.metaType() == QMetaType::fromType<QString>())
        return static_cast<const QString*>(Value.constData());
    return nullptr;
}

// A value without a type (unassigned), told without a call into the library.
inline bool FieldVarUnassigned(const QVariant& Value)
{
    return !Value.data_ptr().typeInterface();
}

// "1", "True" (any case) and non-zero numbers are true; "0", "False" and zero are false.
// False in ok for anything else (the result is then false).
bool FieldVarToBoolean(const QVariant& Value, bool& ok);

bool FieldVarIsNull(const QVariant& Value);

// Two values are the same when both are unassigned, or both null, or neither is and they are
// equal: two texts exactly (letter case counting), a text and a number as numbers, a text and
// a Boolean as Booleans; where such a conversion fails, as texts. Failed is set when even the
// texts cannot be made (the values are then different).
bool FieldVarSame(const QVariant& A, const QVariant& B, bool* Failed = nullptr);
