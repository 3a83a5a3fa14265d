#pragma once

#include "base/Currency.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The texts of the payment slip "Polecenie przelewu/wpłaty na rachunek organu podatkowego":
// its boxes hold 27 characters a line, so names are split over two lines or moved to the
// alternative lines, account numbers are reduced to digits and continued in an overflow box,
// and the amount is written in words or in digit codes. Copies of the slip on a page (fields
// 101-136, 201-236, 301-337) repeat the first slip's field with the same last two digits.

// ---- the tax office's account ---------------------------------------------------------------

// The sub-account code of a payment symbol ("PIT-37": "3000000", or "-3" in the short form);
// empty for a symbol without one.
QString SlipSubAccountCode(const QString& Symbol, bool NrbForm);
// Account followed by the sub-account of Symbol: in NRB form with its two check digits in front
// (a 17-digit stem becomes the 26-digit NRB), else with the short code; Account unchanged when
// the symbol has no code.
QString SlipAccountWithSubAccount(const QString& Account, const QString& Symbol, bool NrbForm);

// ---- the period (field 11) ------------------------------------------------------------------

// The hints on a period typed by hand: two digits of the year, the type letter (R, P, K, M, D,
// J) and its numbers ("12R", "12K02", "12M11", "12D0305", "12J3112").
QStringList SlipPeriodHints(const QString& Text);

// ---- lines of 27 characters -----------------------------------------------------------------

inline constexpr int SlipLineLength = 27;
// Line breaks become blanks (or go, beside a blank), upper-cased.
QString SlipLineText(const QString& Text);
// A text of 28 to 54 characters over two lines of 27: at its last blank within the first line,
// else after 27 characters.
std::pair<QString, QString> SlipTwoLines(const QString& Text);
// A text of 55 characters or more (its first 255) in two parts for the alternative lines.
std::pair<QString, QString> SlipLongParts(const QString& Text);

// ---- the amount in words --------------------------------------------------------------------

// Digit codes ("jed*zer*zer*zł*zer*zer*gr" for 100.00) or, with FullWords, the words of the
// złoty and the grosze as a fraction ("sto 00/100").
QString SlipAmountInWords(Currency Amount, bool FullWords);

// ---- proposals ------------------------------------------------------------------------------

// What the suggestion pass needs of a slip: the texts of its first slip's fields, the variant
// (1 the payer's account in 6, 2 the amount in words) and the options.
struct TSlipTexts {
    std::function<QString(int)> Text;
    Currency Amount;  // field 5
    int Variant = 0;
    bool FullWords = false;
};
// The text field N (a copy's number reduced to the first slip's) proposes; nothing when it
// proposes none.
std::optional<QString> SlipProposal(int N, const TSlipTexts& Slip);
