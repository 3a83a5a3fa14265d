/*
 * Gives the form units a flat set of functions over a calculation engine: reads, results and
 * messages are forwarded to the engine, with a position number turned into a text key where the
 * engine wants one. Helpers for other documents first find a field or an engine by its alias, and
 * the readers fall back to zero, empty or false when there is none. Sums go through one
 * overflow-checked addition. Amount texts, number lists and identifier checks have their logic
 * here, and the identifier checks also read, correct and report on the engine passed in. Between
 * calls nothing but constants is kept here.
 */
#include "formmodel/engine/CalcHelpers.h"

#include "base/Cp1250.h"
#include "base/QelError.h"
#include "base/QelFields.h"
#include "base/Rounding.h"
#include "formmodel/rules/CodeTables.h"
#include "formmodel/engine/FormulCalcManager.h"
#include "formmodel/rules/IdentifierChecks.h"
#include "formmodel/rules/TaxScale.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// Takes just the ASCII digits; QChar::isDigit would also accept those of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The number that the leading characters of Text make, as the run-time's Val reads it:
// blanks, a sign, digits, a point with digits, an exponent; whatever follows is ignored.
// Returns the part read in the form TextToCurrency takes, "0" when there is none.
QString leadingNumber(const QString& Text)
{
    qsizetype p = 0;
    // Past the end this gives a null character, which none of the tests below accepts, so the
    // scans stop there without bounds checks of their own.
    const auto at = [&Text](qsizetype i) { return i < Text.size() ? Text[i] : QChar(); };
    while (at(p) == QLatin1Char(' '))
        ++p;
    QString out;
    if (at(p) == QLatin1Char('+') || at(p) == QLatin1Char('-'))
        out += Text[p++];
    QString digits;
    while (isDigit(at(p)))
        digits += Text[p++];
    if (at(p) == QLatin1Char('.')) {
        ++p;
        QString fraction;
        while (isDigit(at(p)))
            fraction += Text[p++];
        // A point with no digits after it is left out: "12." gives "12".
        if (!fraction.isEmpty())
            digits += QLatin1Char('.') + fraction;
    }
    // ".5" becomes "0.5", and a text without digits gives "0", so a number comes back even for an
    // empty text.
    if (digits.isEmpty() || digits.startsWith(QLatin1Char('.')))
        digits.prepend(QLatin1Char('0'));
    out += digits;
    if (at(p) == QLatin1Char('e') || at(p) == QLatin1Char('E')) {
        qsizetype q = p + 1;
        QString exponent;
        if (at(q) == QLatin1Char('+') || at(q) == QLatin1Char('-'))
            exponent += Text[q++];
        const qsizetype first = q;
        while (isDigit(at(q)))
            exponent += Text[q++];
        // The exponent counts only when digits follow it: "1e3" stays "1e3", while "12e+" gives
        // "12".
        if (q > first)
            out += QLatin1Char('e') + exponent;
    }
    return out;
}

// NNN-NNN-NN-NN and the like: a dash before each 1-based digit position given that exists.
QString dashed(const QString& Digits, std::initializer_list<int> Before)
{
    // Positions count in the undashed text, so each dash already placed shifts the next by one,
    // and they must ascend for the break to be right. With {4, 7, 9}, 1234567890 gets dashes at
    // indexes 3, 7 and 10: 123-456-78-90.
    QString out = Digits;
    int inserted = 0;
    for (int position : Before) {
        if (position > Digits.size())
            break;
        out.insert(position - 1 + inserted++, QLatin1Char('-'));
    }
    return out;
}

// Trim as the run-time does: every character up to the blank goes.
QString trimControl(const QString& Text)
{
    // Tabs and line breaks lie below the blank and go too; a no-break space stays, which
    // QString::trimmed would remove.
    qsizetype b = 0, e = Text.size();
    while (b < e && Text[b] <= QLatin1Char(' '))
        ++b;
    while (e > b && Text[e - 1] <= QLatin1Char(' '))
        --e;
    return Text.mid(b, e - b);
}

// The texts of the position numbers every form uses, in the program's read-only data: a key
// is neither formatted nor allocated at a read, and no table is built at run time (thousands
// of strings touch pages a short run pays for).
constexpr int kMadeKeys = 2048;
struct TKeyDigits {
    char16_t Text[kMadeKeys][5] = {};  // up to four digits and the terminating zero
    quint8 Size[kMadeKeys] = {};
};
// Digits come out lowest first and the second loop turns them round: 205 is collected as 5, 0, 2.
// The test n == 0 gives 0 its one digit. Four places last up to 9999, so kMadeKeys cannot go above
// 10000 without wider arrays.
constexpr TKeyDigits kKeyDigits = [] {
    TKeyDigits d;
    for (int i = 0; i < kMadeKeys; ++i) {
        char16_t reversed[4] = {};
        int n = 0;
        for (int v = i; n == 0 || v > 0; v /= 10)
            reversed[n++] = char16_t(u'0' + v % 10);
        for (int k = 0; k < n; ++k)
            d.Text[i][k] = reversed[n - 1 - k];
        d.Size[i] = quint8(n);
    }
    return d;
}();

QString key(int N)
{
    if (N < 0 || N >= kMadeKeys)
        return QString::number(N);
    // The string points into the table without copying it, which is sound because the table lives
    // as long as the program. The size must be passed along, since fromRawData does not look for
    // the terminating zero.
    return QString::fromRawData(reinterpret_cast<const QChar*>(kKeyDigits.Text[N]), kKeyDigits.Size[N]);
}

// The document of another engine takes part in the set: it is not being detached and has its data.
bool takesPart(const TCustomFormulCalc* Other)
{
    return Other && !Other->IsExcluded() && Other->FormulData();
}

// Letters A to Z without regard to case, every other character exactly.
bool sameAsciiText(const QString& A, const QString& B)
{
    if (A.size() != B.size())
        return false;
    // Subtracting 32 turns "a" (97) into "A" (65). Letters with diacritics are left alone, so "ł"
    // and "Ł" differ.
    const auto fold = [](QChar c) {
        return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 32) : c;
    };
    for (qsizetype i = 0; i < A.size(); ++i)
        if (fold(A[i]) != fold(B[i]))
            return false;
    return true;
}

// Adds in the amounts' raw integer units, so the sum is exact, and throws where it would leave 64
// bits. In a list the running sum is checked at each step, so large amounts can throw even if
// later negative ones would bring the total back into range.
Currency checkedSum(Currency A, Currency B)
{
    qint64 sum;
    if (__builtin_add_overflow(A.units(), B.units(), &sum))
        throw EQelOverflow();
    return Currency::fromUnits(sum);
}

// Serial 0 stands for no date and gives the null QDate, as does a serial that cannot be decoded.
QDate dateOfSerial(double Serial)
{
    int y, m, d;
    return Serial != 0 && DecodeDateSerial(Serial, y, m, d) ? QDate(y, m, d) : QDate();
}

// The blank between a suffix and the rest of a message, unless the suffix brings its own.
QString separatorAfter(const QString& Suffix)
{
    return !Suffix.isEmpty() && !Suffix.endsWith(QLatin1Char(' ')) ? QStringLiteral(" ") : QString();
}

} // namespace

// ---- reading the own document -----------------------------------------------------------

long double GetPozFloat(TCustomFormulCalc* Engine, int N)
{
    return Engine->GetFieldFloatNo(N);
}

double GetPozDate(TCustomFormulCalc* Engine, int N)
{
    return Engine->GetFieldDateNo(N);
}

QString GetPozFormulaOrText(TCustomFormulCalc* Engine, int N)
{
    return Engine->GetFieldFormulaOrText(key(N), QString());
}

bool IsPozEmpty(TCustomFormulCalc* Engine, int N)
{
    // trimmed as the run-time does, nothing would be left
    const QString text = GetPozText(Engine, N);
    // all_of holds for a text without characters, so an empty field needs no test of its own.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c <= QLatin1Char(' '); });
}

quint16 GetPozDatePart(TCustomFormulCalc* Engine, int N, int Part)
{
    // the parts of the date dateOfSerial would make, without making it
    const double serial = GetPozDate(Engine, N);
    int y, m, d;
    if (serial == 0 || !DecodeDateSerial(serial, y, m, d) || !QDate::isValid(y, m, d))
        return 0;
    switch (Part) {
    case 1: return quint16(y);
    case 2: return quint16(m);
    case 3: return quint16(d);
    default: return 0;
    }
}

// A field found without being calculated may be read as it stands: it counts as read.
TFormulField* FindFieldNo(TCustomFormulCalc* Engine, int N)
{
    TFormulField* field = Engine->FindPositionField(N);
    if (field)
        field->MarkReadInPass();
    return field;
}

// Finds the field by symbol and sub-symbol and, like FindFieldNo, marks it as read without
// calculating it. The result is null when there is no such field, so callers must test it.
TFormulField* FindPozSubField(TCustomFormulCalc* Engine, int N, int SubN)
{
    TFormulField* field = Engine->FindField(key(N), key(SubN));
    if (field)
        field->MarkReadInPass();
    return field;
}

// ---- writing ----------------------------------------------------------------------------

void SetResultFloat(TCustomFormulCalc* Engine, long double Value)
{
    Engine->SetCurrentFloat(true, Value);
}

void SetResultInteger(TPITFormulCalc* Engine, qint32 Value)
{
    Engine->SetCurrentInteger(Engine->BlankZeroInteger, Value);
}

void SetResultDate(TCustomFormulCalc* Engine, double Value)
{
    Engine->SetCurrentDate(Value);
}

void SetResultText(TCustomFormulCalc* Engine, const QString& Text)
{
    Engine->SetCurrentText(Text);
}

void SetResultSet(TCustomFormulCalc* Engine, const TChoiceSet& Set)
{
    Engine->SetCurrentSet(Set);
}

void LockResultState(TCustomFormulCalc* Engine, bool Flag)
{
    Engine->SetCurrentStateLock(Flag);
}

// Hands the engine back, which lets a call stand as the Engine argument of another helper.
TCustomFormulCalc* SkipVerify(TCustomFormulCalc* Engine, bool Flag)
{
    Engine->SetSkipVerify(Flag);
    return Engine;
}

bool IsResultMismatch(TCustomFormulCalc* Engine)
{
    return Engine->IsResultMismatch();
}

void MarkResultMismatch(TCustomFormulCalc* Engine, const QString& Text)
{
    Engine->MarkResultMismatch(Text);
}

void SetPozAmount(TCustomFormulCalc* Engine, int N, Currency Value)
{
    Engine->SetFieldAmount(key(N), Value.toExtended());
}

void SetPozText(TCustomFormulCalc* Engine, int N, const QString& Text)
{
    Engine->SetFieldText(key(N), Text);
}

void SetPozDate(TCustomFormulCalc* Engine, int N, double Value)
{
    Engine->SetFieldDate(key(N), QString(), Value);
}

// ---- other documents of the set ---------------------------------------------------------

Currency GetPozAmountOf(TCustomFormulCalc* Engine, const QString& Alias, int N)
{
    // With no field the amount is 0, so a caller cannot tell a missing field or document from one
    // that holds 0. HasDocument tells whether the document is there.
    TFormulField* field = Engine->FieldOf(Alias, N);
    return field ? field->GetAmount() : Currency();
}

qint32 GetPozIntegerOf(TCustomFormulCalc* Engine, const QString& Alias, int N)
{
    TFormulField* field = Engine->FieldOf(Alias, N);
    return field ? field->GetInteger() : 0;
}

QString GetPozTextOf(TCustomFormulCalc* Engine, const QString& Alias, int N)
{
    // The text is read through the engine that FieldOf stores here, the field's own and not the
    // caller's; it is used only when a field came back.
    TCustomFormulCalc* calc = nullptr;
    TFormulField* field = Engine->FieldOf(Alias, N, &calc);
    return field ? calc->ReadText(field) : QString();
}

double GetPozDateOf(TCustomFormulCalc* Engine, const QString& Alias, int N)
{
    TFormulField* field = Engine->FieldOf(Alias, N);
    return field ? field->GetDate() : 0;
}

void SetPozTextOf(TCustomFormulCalc* Engine, const QString& Alias, int N, const QString& Text)
{
    Engine->SetFieldTextOf(Alias, key(N), Text);
}

bool IsPozInSetOf(TCustomFormulCalc* Engine, const QString& Alias, int N, std::initializer_list<int> Values)
{
    return IsPozInSetOf(Engine, Alias, N, ChoiceSetOf(Values));
}

bool IsPozInSetOf(TCustomFormulCalc* Engine, const QString& Alias, int N, const TChoiceSet& Set)
{
    // One common number is enough for a field: choices 1 and 3 pass against {3, 4}. With N 0 the
    // question is about the document alone and Set is not looked at.
    if (N != 0) {
        TFormulField* field = Engine->FieldOf(Alias, N);
        return field && (field->GetChoices() & Set).any();
    }
    if (Engine->IsExcluded())
        return false;
    return takesPart(Engine->LookupCalc(Alias));
}

Currency SumPozAmountsOf(TCustomFormulCalc* Engine, const QString& Alias, const TFieldNos& Ns)
{
    // A missing field adds 0, and a number listed twice is added twice.
    Currency sum;
    for (const int n : Ns)
        sum = checkedSum(sum, GetPozAmountOf(Engine, Alias, n));
    return sum;
}

QString ConcatPozTextsOf(TCustomFormulCalc* Engine, const QString& Alias, const TFieldNos& Ns)
{
    QString text;
    for (const int n : Ns)
        text += GetPozTextOf(Engine, Alias, n);
    return text;
}

bool HasDocument(TCustomFormulCalc* Engine, const QString& Alias)
{
    // Asks only for an engine under the alias, not whether it is excluded or has its data, as
    // IsPozInSetOf with N 0 does.
    return !Alias.isEmpty() && Engine->LookupCalc(Alias);
}

bool HasSetDocumentP(TCustomFormulCalc* Engine, const QString& Alias)
{
    return HasDocument(Engine, Alias);
}

bool IsSetDocumentPresent(TCustomFormulCalc* Engine, const QString& Alias, bool& InSet)
{
    // The two answers part while either side is being detached or the other has no data: InSet is
    // then true and the result false. One look-up serves both.
    const TCustomFormulCalc* other = Alias.isEmpty() ? nullptr : Engine->LookupCalc(Alias);
    InSet = other != nullptr;
    return other && !Engine->IsExcluded() && takesPart(other);
}

bool HasMainDocumentP(TCustomFormulCalc* Engine, const QString& Alias)
{
    return !Alias.isEmpty() && Engine->FindMainCalc(Alias);
}

bool HasSubDocument(TCustomFormulCalc* Engine, const QString& Alias)
{
    return !Alias.isEmpty() && Engine->FindSubCalc(Alias);
}

bool HasSubDocumentP(TCustomFormulCalc* Engine, const QString& Alias)
{
    return HasSubDocument(Engine, Alias);
}

bool IsCalcAlias(TCustomFormulCalc* Engine, const QString& Alias)
{
    // An empty Alias gives false even for an engine whose own symbol is empty.
    return !Alias.isEmpty() && sameAsciiText(Engine->GetAliasSymbol(), Alias);
}

bool IsCalcAliasP(TCustomFormulCalc* Engine, const QString& Alias)
{
    return IsCalcAlias(Engine, Alias);
}

void CalcFieldsOf(TPITFormulCalc* Engine, const QString& Alias, const TFieldNos& Ns, bool Force, bool ContextFirst)
{
    // A missing field is skipped: CalcField without one would run the whole-document step.
    const auto calculate = [&Ns](TCustomFormulCalc* Calc, bool Forced) {
        // FindFieldNo also marks the field as read before it is calculated. The fields are
        // calculated in the order of Ns.
        for (const int n : Ns)
            if (TFormulField* field = FindFieldNo(Calc, n))
                Calc->CalcField(field, Forced);
    };
    if (Alias.isEmpty()) {
        calculate(Engine, false);
        return;
    }
    TCustomFormulCalc* other = Engine->LookupCalc(Alias);
    if (!other)
        return;
    // The alias may lead back to this very engine, which then has not been written by another.
    if (other != Engine)
        other->MarkWrittenByOther();
    // The flag has to stand before the refresh for it to be a full one, and both come before the
    // calculation so that the fields see the new context. An engine of another type skips this
    // step and is calculated all the same.
    if (auto* pit = dynamic_cast<TPITFormulCalc*>(other); pit && ContextFirst) {
        // stays set until that engine prepares its next round
        pit->FullContext = true;
        pit->RefreshSetContext();
    }
    calculate(other, Force);
}

void PushPozLinksOf(TCustomFormulCalc* Engine, const QString& Alias, int N)
{
    Engine->PushLinksOf(Alias, key(N), QString());
}

int GetCalcReasons(TCustomFormulCalc* Engine)
{
    const TFormulCalcManager* manager = Engine->CalcManager();
    // The state is tested as a bit, so connecting is recognised along with other states; an engine
    // without a manager gives 0.
    return manager && (manager->State() & TFormulCalcManager::csConnecting) ? 4 : 0;
}

// ---- sums, texts and labels -------------------------------------------------------------

Currency SumPozAmounts(TCustomFormulCalc* Engine, const TFieldNos& Ns)
{
    // The explicit span picks the overload below; passing Ns as it is would call this function
    // again without end.
    return SumPozAmounts(Engine, std::span<const int>(Ns));
}

Currency SumPozAmounts(TCustomFormulCalc* Engine, std::span<const int> Ns)
{
    Currency sum;
    // A read may calculate its field first, so the order of Ns can also be an order of
    // calculation.
    for (const int n : Ns)
        sum = checkedSum(sum, GetPozAmount(Engine, n));
    return sum;
}

QString ConcatPozTexts(TCustomFormulCalc* Engine, const TFieldNos& Ns)
{
    // Texts are joined without a separator, so an empty field leaves no trace in the result.
    QString text;
    for (const int n : Ns)
        text += GetPozText(Engine, n);
    return text;
}

QString GetPozLabel(TCustomFormulCalc* Engine, int N)
{
    return Engine->GetFieldLabel(key(N), QString());
}

QString FormatCalcAmount(TPITFormulCalc* Engine, Currency Value)
{
    return FormatCalcAmountText(Value, Engine->DecimalChar, Engine->ThousandChar);
}

Currency ParseCalcAmount(TPITFormulCalc* Engine, const QString& Text)
{
    // The characters come from NumberFormat, while FormatCalcAmount uses the engine's own
    // DecimalChar and ThousandChar; the two functions agree on them only where both pairs are
    // equal.
    return ParseCalcAmountText(Text, Engine->NumberFormat.DecimalChar, Engine->NumberFormat.ThousandChar);
}

// ---- amount texts -----------------------------------------------------------------------

Currency ParseCalcAmountText(QString Text, QChar DecimalChar, QChar ThousandChar)
{
    if (Text.isEmpty())
        return Currency();
    // "1 234,-" becomes "1 234". The form with DecimalChar is sought only when there is no ",-",
    // and one occurrence at most is removed.
    qsizetype at = Text.indexOf(QLatin1String(",-"));
    if (at >= 0)
        Text.remove(at, 2);
    else if ((at = Text.indexOf(QString(DecimalChar) + QLatin1Char('-'))) >= 0)
        Text.remove(at, 2);
    at = Text.indexOf(QLatin1Char(','));
    if (at >= 0)
        Text[at] = QLatin1Char('.');
    qsizetype blanks = 0;
    while (blanks < Text.size() && Text[blanks] == QLatin1Char(' '))
        ++blanks;
    Text.remove(0, blanks);
    // One character at most goes from the end: "23 %" becomes "23 ", and leadingNumber later stops
    // at the blank that is left.
    if (Text.endsWith(QLatin1Char(' ')) || Text.endsWith(QLatin1Char('%')))
        Text.chop(1);
    // Grouping must go before the number is read, because leadingNumber stops at the first
    // character that does not fit. With a blank as ThousandChar "1 234.50 zł" becomes "1234.50zł",
    // read as 1234.50; with the blank left in, it would be read as 1.
    if (!ThousandChar.isNull())
        Text.remove(ThousandChar);
    Currency value;
    // leadingNumber writes its point as "." whatever DecimalChar is, and returns at least "0", so
    // a failure here is taken as an amount too large and not as a bad text.
    if (!TextToCurrency(leadingNumber(Text), QLatin1Char('.'), value))
        throw EQelOverflow();
    return value;
}

QString FormatCalcAmountText(Currency Value, QChar DecimalChar, QChar ThousandChar)
{
    const qint64 units = Value.units();
    // Whole grosze, halves away from zero; the magnitude as unsigned so that the lowest
    // amount has one too.
    const quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
    // Units are 1/10000, so 100 of them make a grosz. For -1234.5678 the magnitude is 12345678:
    // 123456 and a remainder of 78 give 123457 grosze, written "-1 234,57" with a blank and a
    // comma.
    const quint64 grosze = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
    const QString whole = QString::number(grosze / 100);
    const QChar group = ThousandChar == DecimalChar ? QLatin1Char(' ') : ThousandChar;
    QString out;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A separator goes where the digits still to come are a multiple of three: in 1234567
        // before indexes 1 and 4, giving "1 234 567". The test i > 0 keeps one from leading a
        // number such as 123.
        if (i > 0 && (whole.size() - i) % 3 == 0 && !group.isNull())
            out += group;
        out += whole[i];
    }
    out += DecimalChar + QStringLiteral("%1").arg(grosze % 100, 2, 10, QLatin1Char('0'));
    // The rounded value decides on the sign: -49 units round to 0 grosze and are written as zero
    // without a minus.
    if (grosze != 0 && units < 0)
        out.prepend(QLatin1Char('-'));
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

// ---- numbers ----------------------------------------------------------------------------

int CompareFloatEps(long double A, long double B)
{
    return CompareFloat(A, B, 1e-7L);
}

long double RoundCalcValue(TPITFormulCalc*, int Decimals, bool Trunc, long double Value, long double Step)
{
    // A field holds at most a byte of decimals; beyond 127 the digits would not fit.
    const qint8 digits = GetRoundingDigits(quint8(std::clamp(Decimals, 0, 127)), double(Step));
    return Trunc ? TruncToDigits(digits, Value) : RoundToDigits(digits, Value);
}

long double RoundByFieldFormat(TPITFormulCalc* Engine, long double Value)
{
    const TCalcNumberFormat& f = Engine->NumberFormat;
    return RoundCalcValue(Engine, f.Decimals, f.Trunc, Value, f.RoundingStep);
}

TScaleTax TaxByScale(quint16 Year, Currency Base)
{
    return TaxOfScale(Year, Base);
}

// ---- number lists -----------------------------------------------------------------------

void ExpandFieldRanges(const std::vector<TFieldRange>& Ranges, const TWordDynArray& Excluded, TWordDynArray& Numbers)
{
    // Cleared before Excluded is read, so the two must not be the same vector. Overlapping ranges
    // put a number in twice.
    Numbers.clear();
    for (const TFieldRange& r : Ranges) {
        const int step = r.First <= r.Last ? 1 : -1;
        // The end is tested after the number is handled, which suits both directions and a range
        // of one: 5 to 3 gives 5, 4, 3, and 7 to 7 gives 7.
        for (int n = r.First;; n += step) {
            if (std::find(Excluded.begin(), Excluded.end(), quint16(n)) == Excluded.end())
                Numbers.push_back(quint16(n));
            if (n == r.Last)
                break;
        }
    }
}

void ExcludeFieldNumbers(const TWordDynArray& Src, const TWordDynArray& Excluded, TWordDynArray& Dst, int& Count)
{
    // Dst is overwritten from the front and not shortened, so callers must go by Count and not by
    // its size. Src 4, 5, 6 without 5 turns a Dst of 1, 2, 3 into 4, 6, 3 with Count 2.
    Count = 0;
    for (const quint16 n : Src) {
        if (std::find(Excluded.begin(), Excluded.end(), n) != Excluded.end())
            continue;
        if (size_t(Count) < Dst.size())
            Dst[size_t(Count)] = n;
        else
            Dst.push_back(n);
        ++Count;
    }
}

void AppendFieldNumbers(TWordDynArray& Numbers, const TWordDynArray& Values)
{
    // Values must be another vector than Numbers, since insert may not be given iterators into the
    // vector it grows.
    Numbers.insert(Numbers.end(), Values.begin(), Values.end());
}

void FilterFieldNumbers(TCustomFormulCalc*, const TWordDynArray& Src, TWordDynArray& Dst, int Count,
                        const TChoiceSet& Set, int Base)
{
    if (Base == 0) {
        // Count is the last index to clear, not a number of entries: 3 clears four places, -1 or
        // less none. The number of kept entries is not returned; with another Base, old entries
        // may stay behind them.
        const size_t zeros = size_t(std::max(Count, -1) + 1);
        if (Dst.size() < zeros)
            Dst.resize(zeros);
        std::fill_n(Dst.begin(), zeros, quint16(0));
    }
    size_t next = 0;
    for (const quint16 n : Src) {
        const int offset = int(n) - Base;
        // The range is tested first so that Set is asked only about 0 to 255; a number outside is
        // kept. With Base 10, number 12 is dropped when the set holds 2, while 9 stays in any
        // case.
        if (offset >= 0 && offset <= 255 && Set.test(size_t(offset)))
            continue;
        if (next < Dst.size())
            Dst[next] = n;
        else
            Dst.push_back(n);
        ++next;
    }
}

void TouchFieldRange(TCustomFormulCalc*, int, int)
{
}

// ---- identifiers ------------------------------------------------------------------------

QString FormatTaxId(const QString& Text, int Mode)
{
    // Blanks inside the text stay in this mode; just those at the ends and the dashes go.
    if (Mode == 0)
        return trimControl(Text).remove(QLatin1Char('-'));
    if (Mode == 10) {
        QString kept;
        for (const QChar c : UpperCasePL(Text))
            if (isDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
                kept += c;
        // Up to ten characters letters may stand anywhere; beyond that they survive only in the
        // first two places, as in a country prefix. "pl 123-456-78-90" is kept as PL1234567890,
        // twelve characters, and comes out the same, while PL12345678AB loses its AB.
        if (kept.size() <= 10)
            return kept;
        QString out = kept.left(2);
        for (qsizetype i = 2; i < kept.size(); ++i)
            if (isDigit(kept[i]))
                out += kept[i];
        return out;
    }
    const QString digits = FormatujTekst(1, Text);
    if (Mode == 1)
        return dashed(digits, {4, 7, 9});
    // 1234567890 becomes 123-45-67-890; a shorter text gets just the dashes that have a digit
    // after them, so 12345 gives 123-45.
    if (Mode == 2)
        return dashed(digits, {4, 6, 8});
    return digits;
}

QString BirthDateFromPesel(const QString& Pesel, const QString& DateFormat)
{
    if (GetIdentifierKind(Pesel) != 3 || !IsValidPESEL(Pesel))
        return QString();
    const QDate date = BirthDateFromPESEL(Pesel);
    double serial = 0;
    // serial holds a date only after EncodeDateSerial succeeds, so a failure has to return before
    // anything is formatted.
    if (!date.isValid() || !EncodeDateSerial(date.year(), date.month(), date.day(), serial))
        return QString();
    return FormatDateText(serial, DateFormat, QLatin1Char('-'));
}

namespace {

// A valid PESEL against a filled-in birth date (an invalid one never conflicts).
void CheckBirthDate(TCustomFormulCalc* Engine, const QString& Pesel, int PeselN, int BirthDateN,
                    const QString& Suffix)
{
    // An empty birth date is no conflict. A filled-in one whose serial is 0 or cannot be decoded
    // reaches the comparison as a null date.
    if (GetPozText(Engine, BirthDateN).isEmpty() ||
        PeselMatchesBirthDate(Pesel, dateOfSerial(GetPozDate(Engine, BirthDateN))))
        return;
    Engine->AddMessage(TMessageKind::Error, QStringLiteral("Data urodzenia ") + Suffix + separatorAfter(Suffix) + QStringLiteral("(poz.") +
                              GetPozLabel(Engine, BirthDateN) + QStringLiteral(") i numer PESEL (poz.") +
                              GetPozLabel(Engine, PeselN) + QStringLiteral(") są niezgodne."));
}

} // namespace

void CheckTaxId(TCustomFormulCalc* Engine, int IdN, int BirthDateN, const QString& Suffix, bool Required,
                int NipMarkN, int PeselMarkN, int Kind)
{
    const QString sep = separatorAfter(Suffix);
    // "W poz.<label>" is made only for a message that is given
    const auto at = [Engine, IdN] { return QStringLiteral("W poz.") + GetPozLabel(Engine, IdN); };
    const auto marked = [Engine](int n) { return n != 0 && IsPozInSet(Engine, n, {1}); };
    const auto error = [Engine](const QString& Text) { Engine->AddMessage(TMessageKind::Error, Text); };
    const QString text = GetPozText(Engine, IdN);
    const QString t = trimControl(text);
    // The checks go on with t and do not read the position again: in verify mode nothing is
    // written, and the field would still hold the untrimmed text.
    if (t != text)
        SetPozText(Engine, IdN, t);

    if (t.isEmpty()) {
        // marked gives false for position 0, so where a form has no such check boxes a missing
        // required identifier is still reported.
        if (Required && Engine->ReportChecks() && !(marked(NipMarkN) && marked(PeselMarkN)))
            error(at() + QStringLiteral(" nie wpisano identyfikatora podatkowego") + sep + Suffix + QStringLiteral("."));
        return;
    }
    // 1 has two meanings here: as the parameter it asks for recognition, as the outcome of
    // GetIdentifierKind it is a text not recognised. Kind 2 or 3 skips recognition, so the text is
    // judged as that kind whatever it looks like.
    switch (Kind == 1 ? GetIdentifierKind(t) : Kind) {
    case 1:
        if (!t.contains(QLatin1Char(';'))) {
            error(QStringLiteral("Identyfikator podatkowy ") + Suffix + sep + QStringLiteral("wpisany w poz.") +
                  GetPozLabel(Engine, IdN) + QStringLiteral(" nie został rozpoznany jako NIP lub numer PESEL."));
        } else {
            // two identifiers where one belongs
            static const QRegularExpression separators(QStringLiteral("[; ]"));
            // The text is cut at blanks as well as semicolons, and empty parts are dropped, so "A;
            // B" gives A and B with nothing between them. Only the first two parts are looked at.
            const QStringList parts = t.split(separators, Qt::SkipEmptyParts);
            const auto identifier = [](const QString& p) { return GetIdentifierKind(p) >= 2; };
            if (parts.size() >= 2 && identifier(parts[0]) && identifier(parts[1]))
                Engine->AddMessage(TMessageKind::Hint, at() + QStringLiteral(" należy usunąć numer NIP lub PESEL."));
        }
        break;
    case 2:
        // Ten characters are the bare digits and thirteen the same with three dashes, so there the
        // check digit is blamed; with another length the whole number is called wrong.
        if (!IsValidNIP(t))
            error(at() + QStringLiteral(" identyfikator podatkowy NIP ") + Suffix + sep +
                  (t.size() == 10 || t.size() == 13 ? QStringLiteral("zawiera nieprawidłową cyfrę kontrolną.")
                                                    : QStringLiteral("jest nieprawidłowy.")));
        if (marked(NipMarkN)) {
            error(QStringLiteral("Przekreślono napis \"NIP\" chociaż w poz.") + GetPozLabel(Engine, IdN) +
                  QStringLiteral(" wpisano identyfikator NIP."));
            // Acts on the message just added, so it must follow that call directly; the finding
            // then shows at the crossed-out box and not at the identifier.
            Engine->MoveMessageTo(NipMarkN);
        }
        break;
    case 3:
        // The tests exclude each other: a wrong length or check digit is reported alone, and the
        // birth date is compared only for a PESEL that passed both.
        if (t.size() != 11)
            error(at() + QStringLiteral(" numer PESEL ") + Suffix + sep + QStringLiteral("jest nieprawidłowy."));
        else if (!IsValidPESEL(t))
            error(at() + QStringLiteral(" numer PESEL ") + Suffix + sep +
                  QStringLiteral("zawiera nieprawidłową cyfrę kontrolną."));
        else if (BirthDateN != 0)
            CheckBirthDate(Engine, t, IdN, BirthDateN, Suffix);
        if (marked(PeselMarkN)) {
            error(QStringLiteral("Przekreślono napis \"PESEL\" chociaż w poz.") + GetPozLabel(Engine, IdN) +
                  QStringLiteral(" wpisano PESEL."));
            Engine->MoveMessageTo(PeselMarkN);
        }
        break;
    default:
        break;
    }
}

void CheckTaxIdKind(TCustomFormulCalc* Engine, int IdN, int BirthDateN, const QString& Suffix, bool Required,
                    int Kind)
{
    // Mark positions of 0 turn the checks for crossed-out captions off.
    CheckTaxId(Engine, IdN, BirthDateN, Suffix, Required, 0, 0, Kind);
}

void CheckTaxIdMarks(TCustomFormulCalc* Engine, int IdN, int BirthDateN, const QString& Suffix, bool Required,
                     int NipMarkN, int PeselMarkN)
{
    CheckTaxId(Engine, IdN, BirthDateN, Suffix, Required, NipMarkN, PeselMarkN, 1);
}

void CheckPeselBirthDate(TCustomFormulCalc* Engine, int PeselN, int BirthDateN, const QString& Suffix)
{
    // Taken as it stands: unlike CheckTaxId, this neither trims the text nor writes it back.
    const QString p = GetPozText(Engine, PeselN);
    if (p.isEmpty())
        return;
    if (!IsValidPESEL(p))
        Engine->AddMessage(TMessageKind::Error, QStringLiteral("Numer PESEL ") + Suffix + separatorAfter(Suffix) + QStringLiteral("w poz.") +
                                  GetPozLabel(Engine, PeselN) + QStringLiteral(" jest nieprawidłowy."));
    // Reached for an invalid PESEL too, which CheckBirthDate lets pass, so a bad number gets just
    // the message above.
    CheckBirthDate(Engine, p, PeselN, BirthDateN, Suffix);
}

// ---- control ----------------------------------------------------------------------------

void SetLinksDisabled(TCustomFormulCalc* Engine, bool Flag)
{
    Engine->SetLinksDisabled(Flag);
}

void SetCalcDisabled(TPITFormulCalc* Engine, bool Flag)
{
    Engine->SetCalcDisabled(Flag);
}

void StopCalculation(TPITFormulCalc* Engine)
{
    Engine->StopCalculation();
}

void RefreshSetContext(TPITFormulCalc* Engine)
{
    // Leaves FullContext as it is, unlike CalcFieldsOf with ContextFirst.
    Engine->RefreshSetContext();
}
