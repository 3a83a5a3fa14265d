#pragma once

#include <QDate>
#include <QString>

// Checks of the Polish identifiers written on the forms: PESEL (with the birth date it
// encodes), NIP, REGON, bank account numbers (NRB and IBAN) and postal codes, and the
// classifier that tells a PESEL-shaped taxpayer identifier from a NIP-shaped one. No state,
// nothing throws: the texts come from the user and from imported files, so any text is
// answered. Digits are the ASCII digits 0-9 only.

// Removes leading and trailing blanks (the blank character only, not tabs).
void TrimBlanks(QString& Text);
// True when some character is not 0-9 (false for an empty text).
bool HasNonDigit(const QString& Text);

bool IsValidPESEL(QString Text);
// The birth date a PESEL of 6 to 11 digits encodes (the month carries the century); a
// null date when the digits make no calendar date. The check digit is not looked at.
QDate BirthDateFromPESEL(QString Text);
// False only when Pesel is a valid PESEL whose birth date differs from Date.
bool PeselMatchesBirthDate(const QString& Pesel, const QDate& Date);

// 10 digits, optionally written with three dashes (3-3-2-2 or 3-2-2-3) and a two-character
// country prefix.
bool IsValidNIP(QString Text);
// The check digit of the first nine digits; up to five further digits (and a dash in
// tenth place) are allowed but not checked.
bool IsValidREGON(QString Text);

// The two check digits ("02".."98") of a Polish account number whose other 24 digits are
// Digits.
QString GetNRBCheckDigits(const QString& Digits);
// 98 minus the mod-97 remainder of Country "00" Digits; Country "PL" when empty; -1 when
// Country is not two characters long.
int IbanCheckDigits(const QString& Country, const QString& Digits);
// 0 valid, -1 wrong check digits, -2 not an account number at all.
int CheckAccountNumber(const QString& Text);
// False only for an account number with wrong check digits.
bool IsValidAccountNumber(const QString& Text);

// Empty, "NNNNN" or "NN-NNN".
bool IsValidPostCode(QString Text);

// 0 empty, 1 other, 2 shaped like a NIP, 3 shaped like a PESEL.
int GetIdentifierKind(const QString& Text);
// "NIP" for kind 2, "PESEL" for kind 3, empty otherwise.
QString GetIdentifierKindName(const QString& Text);
