#pragma once

#include "base/Currency.h"

#include <QString>

// The rounding routines every amount of the program goes through. Digits gives the step
// as a power of ten: -2 hundredths, 0 whole units, 2 hundreds. Values out of the 64-bit
// range raise EQelOverflow.

long double RoundToDigits(qint8 Digits, long double X);
Currency RoundToDigitsCurr(qint8 Digits, long double X);
long double TruncToDigits(qint8 Digits, long double X);
Currency TruncToDigitsCurr(qint8 Digits, long double X);
long double RoundUpToDigits(qint8 Digits, long double X);
Currency RoundUpToDigitsCurr(qint8 Digits, long double X);

// The Digits that a field's decimals and rounding step stand for.
qint8 GetRoundingDigits(quint8 Decimals, double RoundStep);

// 0 when |X - Y| < Eps, -1 when X < Y, 1 otherwise.
int CompareFloat(long double X, long double Y, long double Eps);

// The angle brought into [0, 360).
long double NormalizeAngle(long double Degrees);

// Reads "V_a.b.c.d" (up to four numbers) into a 64-bit value, the first number in the
// top 16 bits. Failed is set on a bad text (it is never cleared here).
void ParseVersionString(const QString& Text, quint64& Value, bool& Failed);
// -2 when A or B is not a version text, else -1, 0 or 1 as A is older, equal or newer.
qint8 CompareVersionStrings(const QString& A, const QString& B);

// Reads an integer as the run-time's Val does: leading blanks, an optional sign, decimal
// digits or hexadecimal after "$", "x", "X", "0x" or "0X". Returns 0 on success with Value
// set, else the 1-based position of the first bad character with Value holding what the
// digits before it make, without the sign. An empty text gives position 1 and value 0.
// Digits beyond the 64-bit range count as a bad character.
int ValInteger(const QString& Text, qint64& Value);
