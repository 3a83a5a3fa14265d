#pragma once

#include <QVariant>

// How the form fields read and compare their values. A value is a QVariant: invalid for
// "unassigned", std::nullptr_t for "null", else a text, a number or a Boolean. Qt's own
// comparison does not match across types the way field values must, hence these.

// The value as text: empty for unassigned and null, "True"/"False" for Booleans, numbers in
// the program's notation (decimal comma). False in *ok when the value has no text form.
QString FieldVarToText(const QVariant& Value, bool* ok = nullptr);

// "1", "True" (any case) and non-zero numbers are true; "0", "False" and zero are false.
// False in ok for anything else (the result is then false).
bool FieldVarToBoolean(const QVariant& Value, bool& ok);

bool FieldVarIsNull(const QVariant& Value);

// Two values are the same when both are unassigned, or both null, or neither is and they are
// equal: two texts exactly (letter case counting), a text and a number as numbers, a text and
// a Boolean as Booleans; where such a conversion fails, as texts. Failed is set when even the
// texts cannot be made (the values are then different).
bool FieldVarSame(const QVariant& A, const QVariant& B, bool* Failed = nullptr);
