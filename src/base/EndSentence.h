#pragma once

#include <QString>

// Text (a system's reason, which may end without one) ended by a full stop, for a sentence
// after it: "Połączenie odrzucone" becomes "Połączenie odrzucone."; a text that ends in ".",
// "!" or "?" stays as it is.
inline QString EndSentence(const QString& Text)
{
    const QString text = Text.trimmed();
    if (text.isEmpty() || text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('!')) || text.endsWith(QLatin1Char('?')))
        return text;
    return text + QLatin1Char('.');
}
