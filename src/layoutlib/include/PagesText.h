#pragma once

// The page numbers of a pages text, as the layout library's print window reads what the user
// types ("1..3,5", "6..4", "2x4") and as the program's own print window reads the ranges of
// its page-selection text: one reading for both. Header only, like the interface beside it.
//
// All blanks are removed and every ".." becomes "x", as does a "-" after the digits of a number
// ("2-4", as people write a range and the system's print dialogs read it). A number begins with
// a digit, "+" or "-" and goes on with digits; "," and "x" end it and are the separator of the
// next one. After "," (or at the start) a number is one page; after "x" it closes a range from
// the last page read (-1 when none, so "..3" is 0, 1, 2, 3), upward or downward. Any other
// character, a sign alone, a value beyond 32 bits, a range of more than kMaxPagesRange numbers
// or more than kMaxPagesRange pages in all is an error, said in Polish.

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace formqel {

inline constexpr int kMaxPagesRange = 10000;

struct TPagesTextReading {
    std::vector<int> Pages;
    QString Error;  // empty when the text reads
};

// What a page text that selects more pages than kMaxPagesRange is told.
inline QString PagesTooManyText()
{
    return QStringLiteral("tekst wybiera więcej niż %1 stron").arg(kMaxPagesRange);
}

inline TPagesTextReading ReadPagesText(const QString& Text)
{
    TPagesTextReading r;
    QString cur;
    QChar sep = QLatin1Char(',');
    const auto bad = [&r](const QString& What) {
        r.Error = QStringLiteral("'%1' nie jest poprawną liczbą całkowitą").arg(What);
        r.Pages.clear();
        return false;
    };
    const auto tooMany = [&r] {
        r.Error = PagesTooManyText();
        r.Pages.clear();
        return false;
    };
    const auto finish = [&] {
        if (cur.isEmpty())
            return true;
        bool ok = false;
        const int n = cur.size() <= 12 ? cur.toInt(&ok) : 0;
        if (!ok)
            return bad(cur);
        if (sep == QLatin1Char('x')) {
            const int b = r.Pages.empty() ? -1 : r.Pages.back();
            if (std::abs(std::int64_t(n) - b) > kMaxPagesRange)
                return bad(cur);
            if (std::int64_t(r.Pages.size()) + std::abs(std::int64_t(n) - b) > kMaxPagesRange)
                return tooMany();
            if (n > b)
                for (int v = b + 1; v <= n; ++v)
                    r.Pages.push_back(v);
            else if (n < b)
                for (int v = b - 1; v >= n; --v)
                    r.Pages.push_back(v);
        } else {
            if (int(r.Pages.size()) >= kMaxPagesRange)
                return tooMany();
            r.Pages.push_back(n);
        }
        cur.clear();
        return true;
    };
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = Text[i];
        if (c.isSpace())
            continue;
        if (c == QLatin1Char('.')) {
            // ".." (blanks between the two dots are removed first)
            qsizetype j = i + 1;
            while (j < n && Text[j].isSpace())
                ++j;
            if (j < n && Text[j] == QLatin1Char('.')) {
                i = j;
                c = QLatin1Char('x');
            }
        }
        const bool digits = !cur.isEmpty() && cur.back().isDigit();
        if (c == QLatin1Char('-') && digits)
            c = QLatin1Char('x');
        if (c == QLatin1Char(',') || c == QLatin1Char('x')) {
            if (!finish())
                return r;
            sep = c;
        } else if (c.isDigit() && c.unicode() < 128) {
            cur += c;
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && cur.isEmpty()) {
            cur += c;
        } else {
            r.Error = QStringLiteral("znak '%1' nie należy do spisu stron").arg(c);
            r.Pages.clear();
            return r;
        }
    }
    finish();
    return r;
}

}  // namespace formqel
