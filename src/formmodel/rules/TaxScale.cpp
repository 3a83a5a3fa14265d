/*
 * Computes income tax from a banded scale kept as text of name=value items. Building a manager
 * parses the items into a number map and then assembles the bands of each year named there;
 * computing walks those bands upwards until one holds the base. A missing or unreadable number
 * counts as 0, and a limit of 0 ends the scale, so a year without figures shows up as a scale with
 * no first band. One shared manager serves the free function.
 */
#include "formmodel/rules/TaxScale.h"

#include <charconv>
#include <string>

namespace {

// The only place the scale's figures are written. Art. 27 ust. 1 as in force 2009-2012.
const char* const ScaleTable =
    "doKwoty_1_2010=85528.00,kwota_1_2010=-556.02,proc_1_2010=18.00,"
    "doKwoty_2_2010=0,kwota_2_2010=14839.02,proc_2_2010=32.00,"
    "doKwoty_1_2011=85528.00,kwota_1_2011=-556.02,proc_1_2011=18.00,"
    "doKwoty_2_2011=0,kwota_2_2011=14839.02,proc_2_2011=32.00,"
    "doKwoty_1_2012=85528.00,kwota_1_2012=-556.02,proc_1_2012=18.00,"
    "doKwoty_2_2012=0,kwota_2_2012=14839.02,proc_2_2012=32.00";

// Stops the reading of a table whose limits never come to 0.
constexpr int MaxBands = 20;

// A decimal number as the run-time's Val reads it: leading blanks, an optional sign,
// digits with an optional "." part and exponent, nothing after. Independent of the locale.
bool ValExtended(const QString& Text, long double& Value)
{
    // The shape is checked by hand before the conversion because from_chars takes no leading
    // blanks or plus sign, accepts words such as "inf", and would stop quietly after the 1 of
    // "1e". Value is left alone on failure.
    std::string s = Text.toStdString();
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    size_t j = i;
    size_t digits = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9')
        ++j, ++digits;
    if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9')
            ++j, ++digits;
    }
    if (digits == 0)
        return false;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            ++k;
        const size_t expStart = k;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9')
            ++k;
        if (k == expStart)
            return false;
        j = k;
    }
    if (j != s.size())
        return false;
    long double parsed = 0;
    const auto [end, ec] = std::from_chars(s.data() + i, s.data() + j, parsed, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + j)
        return false;
    Value = negative ? -parsed : parsed;
    return true;
}

} // namespace

QString TaxScaleTable()
{
    return QString::fromLatin1(ScaleTable);
}

TTaxManager::TTaxManager(const QString& CommaText)
{
    for (const QString& item : CommaText.split(u',', Qt::SkipEmptyParts)) {
        const QString line = item.trimmed();
        if (line.isEmpty())
            continue;
        // Kept even without an equals sign; only a table with no lines at all counts as empty in
        // Compute.
        m_Lines.append(line);
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = line.left(eq).toCaseFolded();
        // The first of several items with the same name wins, whatever the letter case.
        if (m_Numbers.contains(name))
            continue;
        long double value = 0;
        m_Numbers.insert(name, ValExtended(line.mid(eq + 1), value) ? value : 0);
    }
    // Needs the finished map, since a band draws on three items that may stand anywhere in the
    // text. The year is what follows the last underscore.
    for (auto it = m_Numbers.cbegin(); it != m_Numbers.cend(); ++it) {
        bool ok = false;
        const quint16 year = it.key().mid(it.key().lastIndexOf(u'_') + 1).toUShort(&ok);
        if (ok && !m_Bands.contains(year))
            m_Bands.insert(year, ReadBands(year));
    }
}

std::vector<TTaxManager::TBand> TTaxManager::ReadBands(quint16 Year) const
{
    std::vector<TBand> bands;
    const QString suffix = u'_' + QString::number(Year);
    for (int n = 1; n <= MaxBands; ++n) {
        const QString band = QString::number(n) + suffix;
        TBand b;
        b.Rate = NumberOf(QStringLiteral("proc_") + band);
        b.Limit = NumberOf(QStringLiteral("doKwoty_") + band);
        b.Amount = NumberOf(QStringLiteral("kwota_") + band);
        bands.push_back(b);
        // The open top band has no upper limit: every base above the last limit falls in it.
        if (b.Limit == 0)
            break;
    }
    return bands;
}

long double TTaxManager::NumberOf(const QString& Name) const
{
    return m_Numbers.value(Name.toCaseFolded(), 0);
}

TScaleTax TTaxManager::Compute(quint16 Year, Currency Base) const
{
    if (m_Lines.isEmpty())
        return {0, TTaxScaleError::EmptyTable};
    const long double base = Base.toExtended();
    const auto kept = m_Bands.constFind(Year);
    // A year not read in advance gets its bands here; this local must outlive the reference below.
    const std::vector<TBand> read = kept == m_Bands.cend() ? ReadBands(Year) : std::vector<TBand>();
    const std::vector<TBand>& bands = kept == m_Bands.cend() ? read : kept.value();
    long double limit = 0;
    for (size_t i = 0; i < bands.size(); ++i) {
        const long double lower = limit;
        const TBand& band = bands[i];
        limit = band.Limit;
        // The open top band has no upper limit: every base above the last limit falls in it.
        const bool openTop = limit == 0 && band.Rate > 0;
        if (limit == 0 && !openTop)
            return {0, i == 0 ? TTaxScaleError::NoFirstBand : TTaxScaleError::None};
        // A base equal to the limit belongs to the next band: for 2010, 85528 gives 14839.02 by
        // the second band, the same as the first would.
        if (openTop || base < limit) {
            // For 2010, a base of 100000 gives (100000 - 85528) * 32 / 100 + 14839.02 = 19470.06.
            // A base of 3000 gives 540 - 556.02, which is below zero and so becomes 0.
            const long double tax = (base - lower) * band.Rate / 100 + band.Amount;
            return {tax < 0 ? 0 : tax};
        }
    }
    return {};
}

TScaleTax TaxOfScale(quint16 Year, Currency Base)
{
    // Built on the first call, with initialisation that is thread-safe by the language, and only
    // read afterwards.
    static const TTaxManager manager;
    return manager.Compute(Year, Base);
}

int CompareCurrency(Currency A, Currency B)
{
    if (A == B)
        return 0;
    return A < B ? -1 : 1;
}
