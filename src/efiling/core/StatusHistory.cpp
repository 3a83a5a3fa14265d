/*
 * Turns a sending history into one hexadecimal string and back, and answers questions about its
 * records. Writing nests two comma texts: a record becomes a comma text of name=value lines, the
 * records are joined the same way, and the result passes through code page 1250 into hex pairs.
 * Reading takes these layers off in the reverse order, so a change in one direction needs its
 * match in the other. The functions share no state.
 */
#include "efiling/core/StatusHistory.h"

#include "base/Cp1250.h"
#include "base/QelFields.h"
#include "base/QelUtils.h"

#include <cmath>
#include <cstdio>

namespace {

// The record that an empty history was written as by older versions; it is no sending.
const QString kOlderEmptyRecord = QStringLiteral("idRef=,\"czas= 0.00000000000000E+0000\",statusNo=0,statusTx=,test=0");

// The latest day the time may name: 31 December 9999.
constexpr double kLastDay = 2958465.99999;

// A text quoted as a comma text quotes it: in double quotes, every inner one doubled.
void appendQuoted(QString& Out, const QString& Item)
{
    Out += QLatin1Char('"');
    // Each turn copies up to and including the next inner quote and then adds a second one, so a"b
    // comes out as "a""b". The tail after the last quote is appended once the loop ends.
    qsizetype from = 0;
    for (;;) {
        const qsizetype q = Item.indexOf(QLatin1Char('"'), from);
        if (q < 0)
            break;
        Out += QStringView(Item).mid(from, q - from + 1);
        Out += QLatin1Char('"');
        from = q + 1;
    }
    Out += QStringView(Item).mid(from);
    Out += QLatin1Char('"');
}

// Control characters and blanks count as well as quotes and commas. A time with its leading blank
// therefore gets quotes, and so does each whole record, because its lines are joined by commas.
bool needsQuotes(const QString& Item)
{
    for (const QChar c : Item)
        if (c.unicode() <= ' ' || c == QLatin1Char('"') || c == QLatin1Char(','))
            return true;
    return false;
}

QString commaText(const QStringList& Items)
{
    // A list of one empty item would otherwise give the same empty text as a list of no items; the
    // pair of quotes keeps them apart.
    if (Items.size() == 1 && Items[0].isEmpty())
        return QStringLiteral("\"\"");
    // Three extra characters an item cover its two quotes and the comma. The sixteenth on top is
    // room for doubled quotes; the sum is an estimate, and the text still grows if it is too
    // small.
    qsizetype size = 0;
    for (const QString& item : Items)
        size += item.size() + 3;
    QString out;
    out.reserve(size + size / 16);
    for (qsizetype i = 0; i < Items.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        if (needsQuotes(Items[i]))
            appendQuoted(out, Items[i]);
        else
            out += Items[i];
    }
    return out;
}

QStringList readCommaText(const QString& Text)
{
    return SplitDelimitedText(Text, QLatin1Char(','), QLatin1Char('"'));
}

// The value of the first line named Name (letter case ignored); nullopt when there is none.
std::optional<QString> valueOf(const QStringList& Lines, QLatin1String Name)
{
    for (const QString& line : Lines) {
        // The first "=" ends the name, so a value may hold more of them, as XML with attributes
        // does. A line without "=" is passed over.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(Name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return std::nullopt;
}

// Blanks around the number are accepted. Empty text, other characters or a number beyond int give
// nullopt, and the caller chooses the default.
std::optional<int> readInteger(const QString& Text)
{
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

int hexDigit(char16_t U)
{
    if (U >= '0' && U <= '9')
        return U - '0';
    if (U >= 'A' && U <= 'F')
        return U - 'A' + 10;
    if (U >= 'a' && U <= 'f')
        return U - 'a' + 10;
    return -1;
}

// Two upper-case digits a byte, written straight into the text.
QString upperHex(const QByteArray& Bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    // The text may start uninitialised because the loop below fills exactly two characters for
    // each byte.
    QString out(Bytes.size() * 2, Qt::Uninitialized);
    auto* d = reinterpret_cast<char16_t*>(out.data());
    for (const char c : Bytes) {
        // A plain char may be signed, and a negative value would index outside the digit table.
        // Byte 0xB9 gives "B" from its upper four bits and "9" from its lower four.
        const auto b = static_cast<unsigned char>(c);
        *d++ = char16_t(digits[b >> 4]);
        *d++ = char16_t(digits[b & 15]);
    }
    return out;
}

} // namespace

QString FormatStatusTime(double Serial)
{
    // An infinity or NaN prints without mantissa and exponent, which the splitting below relies
    // on, so it is stored as zero.
    if (!std::isfinite(Serial))
        Serial = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14E", Serial);
    // "d.ddddddddddddddE+dd" (C) into " d.ddddddddddddddE+dddd"
    QString text = QString::fromLatin1(buf);
    // C prints at least two exponent digits and the stored form has four, so the exponent is taken
    // apart and padded: 45000.5 prints as "4.50005000000000E+04" and is stored as "
    // 4.50005000000000E+0004".
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    QString mantissa = text.left(e);
    const QString exponent = text.mid(e + 1);
    const QChar sign = exponent.isEmpty() ? QLatin1Char('+') : exponent[0];
    const int value = exponent.mid(1).toInt();
    if (!mantissa.startsWith(QLatin1Char('-')))
        mantissa.prepend(QLatin1Char(' '));
    return mantissa + QLatin1Char('E') + sign + QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0'));
}

bool ReadStatusTime(const QString& Text, double& Serial)
{
    // Set before any test, so a failed read leaves 0. ParseStatusRecord depends on this, since it
    // ignores the returned flag.
    Serial = 0;
    long double v = 0;
    // The finite test comes after narrowing to double, so it also stops a long double too large
    // for one, and a NaN, which would pass both range comparisons. Day -693593 is 1 January of the
    // year 1.
    if (!TextToExtended(Text, QLatin1Char('.'), v) || !std::isfinite(static_cast<double>(v)) || v < -693593.0L ||
        v > kLastDay)
        return false;
    Serial = static_cast<double>(v);
    return true;
}

QString StatusRecordText(const TStatusRecord& R)
{
    const QStringList lines{
        QStringLiteral("idRef=") + R.Identyfikator,
        QStringLiteral("czas=") + FormatStatusTime(R.DataCzas),
        QStringLiteral("statusNo=") + (R.StatusNo ? QString::number(*R.StatusNo) : QString()),
        QStringLiteral("statusTx=") + R.StatusTx,
        QStringLiteral("test=") + (R.Test ? QLatin1Char('1') : QLatin1Char('0')),
        QStringLiteral("XML=") + R.XML,
        QStringLiteral("CzyKorekta=") + QString::number(R.CzyKorekta),
        QStringLiteral("Uzasadnienie=") + R.Uzasadnienie,
        // the reply's bytes, each as the character of code page 1250, as older versions kept it
        QStringLiteral("UPO=") + Cp1250ToWide(R.UPO),
    };
    return commaText(lines);
}

// Each key is looked up by name on its own, so the order of the lines is free and a missing one
// leaves the others readable. Nothing here reports an error; each field falls back to its default.
TStatusRecord ParseStatusRecord(const QString& Text)
{
    const QStringList lines = readCommaText(Text);
    TStatusRecord r;
    r.Identyfikator = valueOf(lines, QLatin1String("idRef")).value_or(QString());
    ReadStatusTime(valueOf(lines, QLatin1String("czas")).value_or(QString()), r.DataCzas);
    r.StatusNo = readInteger(valueOf(lines, QLatin1String("statusNo")).value_or(QString())).value_or(0);
    r.StatusTx = valueOf(lines, QLatin1String("statusTx")).value_or(QString());
    r.Test = valueOf(lines, QLatin1String("test")).value_or(QString()) == QLatin1String("1");
    r.XML = valueOf(lines, QLatin1String("XML")).value_or(QString());
    r.CzyKorekta = readInteger(valueOf(lines, QLatin1String("CzyKorekta")).value_or(QString())).value_or(-1);
    r.Uzasadnienie = valueOf(lines, QLatin1String("Uzasadnienie")).value_or(QString());
    r.UPO = WideToCp1250(valueOf(lines, QLatin1String("UPO")).value_or(QString()));
    return r;
}

QString EncodeStatusHistory(const TStatusHistory& History, bool* Lossless)
{
    if (Lossless)
        *Lossless = true;
    if (History.empty())
        return QString();
    QStringList records;
    records.reserve(qsizetype(History.size()));
    for (const TStatusRecord& r : History)
        records.append(StatusRecordText(r));
    // The second quoting layer: the quotes already inside a record are doubled again here, and the
    // outer split in DecodeStatusHistory takes that doubling off first.
    QString text = commaText(records);
    text.remove(QChar(0));
    bool ok = true;
    const QByteArray bytes = WideToCp1250(text, &ok);
    if (Lossless)
        *Lossless = ok;
    return upperHex(bytes);
}

TStatusHistory DecodeStatusHistory(const QString& Value, QString* Problem)
{
    if (Problem)
        Problem->clear();
    QByteArray bytes;
    bytes.reserve(Value.size() / 2);
    const auto* v = reinterpret_cast<const char16_t*>(Value.constData());
    qsizetype i = 0;
    // Stops at the first pair with a character that is no hex digit. An odd last character also
    // leaves i short of the end, so "4A5" gives one byte and reports character 3 of 3. The
    // position reported is the start of the bad pair.
    for (; i + 1 < Value.size(); i += 2) {
        const int hi = hexDigit(v[i]);
        const int lo = hexDigit(v[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        bytes.append(char(hi * 16 + lo));
    }
    if (i < Value.size() && Problem)
        *Problem = QStringLiteral("Zapisana historia wysyłek jest uszkodzona (znak %1 z %2 nie jest cyfrą szesnastkową); "
                                  "odczytano tylko jej początek.")
                       .arg(i + 1)
                       .arg(Value.size());
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);

    TStatusHistory history;
    for (const QString& item : readCommaText(Cp1250ToWide(bytes))) {
        // Compared after the outer split, when the quotes doubled by that layer are single again.
        // Without the skip the placeholder would count as a sending.
        if (item == kOlderEmptyRecord)
            continue;
        history.push_back(ParseStatusRecord(item));
    }
    return history;
}

bool IsPendingStatus(int StatusNo)
{
    return StatusNo == 102 || StatusNo == 301 || StatusNo == 302;
}

bool HasAcceptedSending(const TStatusHistory& History)
{
    // An empty StatusNo does not equal 200, so a record without a status is passed over, as are
    // sendings to the test gateway.
    for (const TStatusRecord& r : History)
        if (!r.Test && r.StatusNo == 200)
            return true;
    return false;
}

bool HasPendingSending(const TStatusHistory& History)
{
    // StatusNo is tested before it is dereferenced; the order of the conditions matters.
    for (const TStatusRecord& r : History)
        if (!r.Test && r.StatusNo && IsPendingStatus(*r.StatusNo))
            return true;
    return false;
}
