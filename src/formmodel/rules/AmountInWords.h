#pragma once

#include <QString>

#include <optional>

// A number in Polish words, for amounts that forms and payment slips show in words: the
// whole part and the fraction part (Decimals digits) are each written as a whole number
// with the right forms of "tysiąc", "milion", "miliard" and "bilion", each followed by its
// unit word; the fraction comes after two blanks. Example: 1234.56, "zł", "gr" gives
// "jeden tysiąc dwieście trzydzieści cztery zł  pięćdziesiąt sześć gr".
// Without FracUnit the fraction has no unit word. 1e100 and more, and a value that is not
// a number, give an empty text. Groups above 10^12 get no scale word.
QString AmountInWords(quint8 Decimals, const QString& Unit, const std::optional<QString>& FracUnit, long double X);
