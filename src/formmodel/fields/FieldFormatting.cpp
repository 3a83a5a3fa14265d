// How a field writes its numbers, amounts, dates and choice sets, and how it rounds them.
#include "formmodel/fields/FormulField.h"

#include "base/FormUtils.h"
#include "base/QelFields.h"
#include "base/QelUtils.h"
#include "base/Rounding.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/definitions/SourceElement.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

// Where a minus goes for the negative currency format codes; "$" stands for the (empty)
// currency sign and "n" for the number.
const char* const kNegativeFormats[] = {"($n)", "-$n", "$-n", "$n-", "(n$)", "-n$", "n-$", "n$-",
                                        "-n $", "-$ n", "n $-", "$ n-", "$ -n", "n- $", "($ n)", "(n $)"};
const char* const kPositiveFormats[] = {"$n", "n$", "$ n", "n $"};

// A format's text before and after the number, its (empty) currency sign left out; every
// pattern holds the number once. The blanks that end a pattern are left out too: the text is
// cut at its last non-blank anyway. Made once: an amount is written on every calculated write.
struct TCurrencyAffixes {
    QString Before, After;
};
using TAffixTable = std::array<TCurrencyAffixes, 20>;  // the 16 negative formats, then the 4 positive

TAffixTable makeAffixes()
{
    TAffixTable table;
    const auto split = [](const char* Pattern) {
        QString text = QLatin1String(Pattern);
        text.remove(QLatin1Char('$'));
        const qsizetype at = text.indexOf(QLatin1Char('n'));
        QString after = text.mid(at + 1);
        while (after.endsWith(QLatin1Char(' ')))
            after.chop(1);
        return TCurrencyAffixes{text.left(at), after};
    };
    for (int i = 0; i < 16; ++i)
        table[size_t(i)] = split(kNegativeFormats[i]);
    for (int i = 0; i < 4; ++i)
        table[size_t(16 + i)] = split(kPositiveFormats[i]);
    return table;
}

QString applyCurrencyFormat(const QString& number, bool negative, quint8 currencyFormat, quint8 negCurrFormat)
{
    static const TAffixTable affixes = makeAffixes();
    const TCurrencyAffixes& a = affixes[negative ? size_t(negCurrFormat % 16) : size_t(16 + currencyFormat % 4)];
    if (a.Before.isEmpty() && a.After.isEmpty())
        return number;
    return a.Before + number + a.After;
}

QString chopTrailingSpaces(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

// A number as a field wrote it, by everything the writing depends on: the number's bits, the
// decimals or the general form, both separators and the currency formats. Every amount a
// calculation writes is written as a text, and a recalculation writes mostly the amounts it
// wrote before, so the latest writings are kept.
struct TNumberWriting {
    std::array<unsigned char, 10> Bits{};  // the significant bytes of the number
    int Decimals = -1;
    bool General = false;
    QChar Decimal, Thousand;
    quint8 CurrencyFormat = 0, NegCurrFormat = 0;
    QString Text;
    bool operator==(const TNumberWriting& Other) const
    {
        return Bits == Other.Bits && Decimals == Other.Decimals && General == Other.General
            && Decimal == Other.Decimal && Thousand == Other.Thousand && CurrencyFormat == Other.CurrencyFormat
            && NegCurrFormat == Other.NegCurrFormat;
    }
};

TNumberWriting& numberWritingSlot(const TNumberWriting& Key)
{
    thread_local std::array<TNumberWriting, 256> writings;
    quint32 h = 2166136261u;
    for (const unsigned char b : Key.Bits)
        h = (h ^ b) * 16777619u;
    h = (h ^ quint32(Key.Decimals)) * 16777619u;
    return writings[(h ^ (h >> 16)) % writings.size()];
}
} // namespace

// --- formatting -------------------------------------------------------------------------

QString TFormulField::FormatNumber(long double X) const
{
    TNumberFormat fs = NumberFormat();
    if (fs.ThousandSeparator == fs.DecimalSeparator)
        fs.ThousandSeparator = QLatin1Char(' ');
    const bool general = m_element && defined().Decimals == 10;
    TNumberWriting key;
    static_assert(sizeof(long double) >= 10);
    std::memcpy(key.Bits.data(), &X, key.Bits.size());
    key.Decimals = general ? -1 : m_decimals;
    key.General = general;
    key.Decimal = fs.DecimalSeparator;
    key.Thousand = fs.ThousandSeparator;
    key.CurrencyFormat = fs.CurrencyFormat;
    key.NegCurrFormat = fs.NegCurrFormat;
    TNumberWriting& kept = numberWritingSlot(key);
    if (kept == key)
        return kept.Text;
    int decimals = m_decimals;
    QString text;
    if (general) {
        const QString generalText = FloatToGeneralText(X, 18, fs.DecimalSeparator);
        const qsizetype point = generalText.indexOf(fs.DecimalSeparator);
        decimals = point < 0 ? 0 : int(generalText.size() - point - 1);
        if (fs.ThousandSeparator.isNull())
            text = chopTrailingSpaces(generalText);
    }
    if (!general || !fs.ThousandSeparator.isNull()) {
        bool negative = false;
        const QString number = FloatToFixedText(X, 18, decimals, fs.DecimalSeparator, fs.ThousandSeparator, negative);
        text = chopTrailingSpaces(applyCurrencyFormat(number, negative, fs.CurrencyFormat, fs.NegCurrFormat));
    }
    key.Text = text;
    kept = std::move(key);
    return text;
}

QString TFormulField::FormatInteger(qint32 N) const
{
    TNumberFormat fs = NumberFormat();
    if (fs.ThousandSeparator == fs.DecimalSeparator)
        fs.ThousandSeparator = QLatin1Char(' ');
    bool negative = false;
    const QString number = FloatToFixedText(N, 18, 0, fs.DecimalSeparator, fs.ThousandSeparator, negative);
    return chopTrailingSpaces(negative ? QLatin1Char('-') + number : number);
}

QString TFormulField::FormatDate(double D) const
{
    return FormatDateText(D, VisibleDateFormat(), DateSeparator());
}

QString TFormulField::GetShownText() const
{
    QString text = GetVisibleText();
    if (m_dataType != fdt_Amount || text.isEmpty())
        return text;
    // A text that does not read as an amount, or holds more digits than the field rounds to,
    // is shown as it stands: the page never shows a figure other than the one calculated with.
    const TNumberFormat fs = NumberFormat();
    Currency a;
    const qint64 step = AmountStep();
    if (!TextToCurrency(PrepareNumberText(text, fs), fs.DecimalSeparator, a) || (step != 0 && a.units() % step != 0))
        return text;
    return !a.isZero() || m_showZero ? FormatNumber(a.toExtended()) : QString();
}

// --- rounding ---------------------------------------------------------------------------

qint64 TFormulField::AmountStep() const
{
    if (m_decimals == 10)
        return 0;
    const qint8 digits = GetRoundingDigits(m_decimals, m_rounding);
    if (digits > 9 || digits <= -4)
        return 0;  // no step, or a step finer than the amount holds
    qint64 step = 1;
    for (int k = 0; k < digits + 4; ++k)
        step *= 10;
    return step;
}

Currency TFormulField::RoundAmount(Currency A)
{
    const qint64 step = AmountStep();
    if (step == 0)
        return A;
    // Amounts are exact: they are cut and rounded in whole units, so that 2.10 truncated to
    // grosze stays 2.10 instead of becoming 2.09 through the binary value 2.0999...
    const qint64 units = A.units();
    qint64 q = units / step;
    const qint64 r = units % step;
    const qint64 sign = units < 0 ? -1 : 1;
    if (r != 0 && !m_trunc && (m_roundUp || (r < 0 ? -r : r) >= step - (r < 0 ? -r : r)))
        q += sign;
    qint64 result = 0;
    if (__builtin_mul_overflow(q, step, &result)) {
        SetErrorCode(TFieldError::BadAmount);
        changeRare().ErrorOwner = this;
        throw EAbort();
    }
    return Currency::fromUnits(result);
}

long double TFormulField::RoundNumber(long double X)
{
    if (m_decimals == 10)
        return X;
    const qint8 digits = GetRoundingDigits(m_decimals, m_rounding);
    if (digits > 9)
        return X;
    try {
        if (m_trunc)
            return TruncToDigits(digits, X);
        if (m_roundUp)
            return RoundUpToDigits(digits, X);
        return RoundToDigits(digits, X);
    } catch (const EQelOverflow&) {
        SetErrorCode(TFieldError::BadNumber);
        changeRare().ErrorOwner = this;
        throw EAbort();
    }
}

// --- choices ----------------------------------------------------------------------------

QString TFormulField::ChoicesToText(const TChoiceSet& Set)
{
    if (Set.none())
        return QString();
    // the last box ticked, found by halves (a choice field mostly ticks one of its first boxes)
    int last = 0;
    for (int half = 128; half > 0; half /= 2)
        if ((Set >> size_t(last + half)).any())
            last += half;
    QString text(last + 1, QLatin1Char('0'));
    QChar* out = text.data();
    for (int i = 0; i <= last; ++i)
        if (Set.test(size_t(i)))
            out[i] = QLatin1Char('1');
    return text;
}

TChoiceSet TFormulField::TextToChoices(const QString& Text)
{
    SetErrorCode(TFieldError::None);
    TChoiceSet set;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] == QLatin1Char('1')) {
            if (i <= 255)
                set.set(size_t(i));
        } else if (Text[i] != QLatin1Char('0')) {
            FailParse(TFieldError::BadText);
            break;
        }
    }
    return set;
}
