/*
 * Turns the text a field keeps for its adder into rows and back, and evaluates the amount typed in
 * a row.
 */
#include "shell/help/AdderText.h"

#include "base/ExprParser.h"
#include "formmodel/document/DataText.h"

#include <cmath>
#include <exception>

QList<TAdderItem> ReadAdderText(const QString& Text)
{
    QList<TAdderItem> items;
    if (Text.isEmpty())
        return items;
    for (const QString& item : DataTextSplitCommaText(Text)) {
        const int eq = item.indexOf(QLatin1Char('='));
        // An item without "=" is all amount. Only the first "=" splits, so "10=a=b" gives amount
        // "10" and description "a=b".
        items.append(eq < 0 ? TAdderItem{item, QString()} : TAdderItem{item.left(eq), item.mid(eq + 1)});
    }
    return items;
}

QString BuildAdderText(const QList<TAdderItem>& Items)
{
    QStringList items;
    for (const TAdderItem& item : Items)
        if (!(item.Description + item.Amount).isEmpty())
            items << item.Amount + QLatin1Char('=') + item.Description;
    return DataTextCommaText(items);
}

bool ParseAdderAmount(const QString& Text, long double& Value)
{
    Value = 0;
    QString text = Text;
    text.remove(QLatin1Char(' '));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty())
        return true;
    try {
        // For "1 200,50" the evaluator gets "1200.50"; Value stays 0 unless the result is finite.
        const long double x = GetFormulaValue(text, QLatin1Char('.'));
        if (!std::isfinite(x))
            return false;
        Value = x;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
