#pragma once

#include <QList>
#include <QString>

// The items of the amount adder as a field keeps them: a comma text of AMOUNT=DESCRIPTION
// items, the amount text as typed (an expression stays an expression). The text comes from
// declaration files, so reading takes any text.

struct TAdderItem {
    QString Amount;
    QString Description;
    bool operator==(const TAdderItem&) const = default;
};

// The rows the adder shows.
inline constexpr int AdderRows = 99;

// Every item of Text, split at the first "=" of each.
QList<TAdderItem> ReadAdderText(const QString& Text);
// The items that hold any text, as a comma text.
QString BuildAdderText(const QList<TAdderItem>& Items);
// Spaces dropped, "," read as the decimal point, then evaluated as an expression; an empty
// text is 0. False (Value 0) when it does not evaluate to a finite number.
bool ParseAdderAmount(const QString& Text, long double& Value);
