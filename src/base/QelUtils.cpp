/*
 * Collects small helpers used program-wide: text cutting and number parsing, conversion between
 * dates and day numbers, mail and URL handling, command-line lookup, and objects freed at program
 * end. Most of the text and date routines are pure functions of their arguments. Whatever must
 * reach the screen, the shell or the mail program goes through UserInterface(). The state that
 * lasts between calls (wait-cursor depth, command-line items, id counter, auto-free list,
 * memory-file buffer) sits in function-local statics behind small accessors, so each is made on
 * first use. The memory-file buffer is itself owned by the auto-free list, so it goes when that
 * list is emptied.
 */
#include "base/QelUtils.h"

#include "base/Cp1250.h"
#include "base/QelClasses.h"
#include "base/QelError.h"
#include "base/Rounding.h"
#include "base/Seams.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QProcess>

#include <cmath>
#include <deque>
#include <optional>

int ShowMessageBox(const QString& Text, const QString& Caption, int Flags)
{
    // Choosing the owner window is the GUI's business behind the seam.
    return UserInterface().MessageBox(Text, Caption, Flags);
}

int ShowTextNotAvailable()
{
    return ShowMessageBox(QStringLiteral("W tej wersji programu tekst jest jeszcze niedostępny. \n"
                                         "Sprawdź czy jest dostępna aktualizacja programu - menu "
                                         "\"Pomoc / Aktualizuj program\"."),
                          QStringLiteral("UWAGA !"), MB::OK | MB::ICONINFORMATION);
}

// ---- text routines

QString ExtractNamePart(const QString& S)
{
    // Only the first "=" divides: "a=b=c" gives the name "a" here and the value "b=c" in
    // ExtractValuePart. Without any "=" the whole text is the name and the value is empty.
    const qsizetype eq = S.indexOf(QLatin1Char('='));
    return eq < 0 ? S : S.left(eq);
}

QString ExtractValuePart(const QString& S)
{
    const qsizetype eq = S.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : S.mid(eq + 1);
}

QString PadLeftChar(QChar Ch, const QString& S, int Width)
{
    // A text already as long as Width comes back whole; nothing is ever cut off.
    if (S.size() >= Width)
        return S;
    return QString(Width - S.size(), Ch) + S;
}

QString ZeroPadLeft(const QString& S, int Width)
{
    return PadLeftChar(QLatin1Char('0'), S, Width);
}

namespace {
// Shared reader behind StrToIntVal and TryStrToInt. It returns a number even when failed is set,
// which StrToIntVal passes on and TryStrToInt discards.
qint32 valInt32(const QString& S, bool& failed)
{
    // Blanks and the sign are taken here so that the 64-bit reader sees a magnitude and
    // never clamps it; what is left is where a 32-bit reader stops.
    qsizetype i = 0;
    while (i < S.size() && S[i] == QLatin1Char(' '))
        ++i;
    const bool negative = i < S.size() && S[i] == QLatin1Char('-');
    if (i < S.size() && (S[i] == QLatin1Char('-') || S[i] == QLatin1Char('+')))
        ++i;
    const QString rest = S.mid(i);
    // A second sign or a blank after the sign, as in "--5" or "- 5", is refused here, before
    // ValInteger sees it. The flag is set first so that this early return already reports failure.
    failed = true;
    if (rest.isEmpty() || rest[0] == QLatin1Char(' ') || rest[0] == QLatin1Char('-') || rest[0] == QLatin1Char('+'))
        return 0;
    qint64 value = 0;
    failed = ValInteger(rest, value) != 0;
    const bool hex = rest.startsWith(QLatin1Char('$')) || rest.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)
                     || rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);

    auto magnitude = static_cast<quint64>(value);
    // Hexadecimal fills all 32 bits (as the run-time does, $FFFFFFFF is -1); decimal stops
    // at the signed range.
    const quint64 limit = hex ? 0xFFFFFFFFull : (negative && !failed ? 0x80000000ull : 0x7FFFFFFFull);
    // Drops digits from the right until the rest fits. "3000000000" exceeds 2147483647, so it
    // becomes 300000000 and counts as failed; "-2147483648" is within its own limit and passes.
    while (magnitude > limit) {
        magnitude /= hex ? 16 : 10; // the digit that overflows is the bad character
        failed = true;
    }
    const auto bits = static_cast<quint32>(magnitude);
    // After a failure the digits read so far are returned without the sign.
    if (failed)
        return static_cast<qint32>(bits);
    // The negation is done unsigned because 2147483648 has no positive 32-bit signed form: 0 -
    // 0x80000000 stays 0x80000000, which as a signed number is -2147483648.
    return static_cast<qint32>(negative ? 0u - bits : bits);
}
} // namespace

// Never reports an error: for text that is not a whole number the caller gets whatever valInt32
// read before it stopped, 0 when there was nothing to read.
qint32 StrToIntVal(const QString& S)
{
    bool failed = false;
    return valInt32(S, failed);
}

bool TryStrToInt(const QString& S, qint32& Value)
{
    bool failed = false;
    const qint32 v = valInt32(S, failed);
    // Value is left as it was on failure, so a caller can preset a default.
    if (!failed)
        Value = v;
    return !failed;
}

QString PCharToStr(const char* P)
{
    // The bytes are read as code page 1250 up to the first NUL; a null pointer gives an empty
    // text.
    return P ? Cp1250ToWide(QByteArray(P)) : QString();
}

QString RemoveSpaces(const QString& S)
{
    QString out;
    out.reserve(S.size());
    // Takes out the ordinary space and the no-break space (160), which often groups digits in
    // numbers; tabs and line breaks stay.
    for (const QChar c : S)
        if (c.unicode() != 32 && c.unicode() != 160)
            out.append(c);
    return out;
}

QString RemoveChar(const QString& S, QChar Ch)
{
    QString out = S;
    return out.remove(Ch);
}

QString ShortenText(const QString& Text, int MaxLen, const QString& Suffix)
{
    if (Text.size() <= MaxLen)
        return Text;
    // MaxLen counts the suffix too: with MaxLen 10 and "..." seven characters are kept. A suffix
    // longer than MaxLen is still added whole, so only then is the result longer than MaxLen.
    const qsizetype keep = qMax<qsizetype>(0, MaxLen - Suffix.size());
    return Text.left(keep) + Suffix;
}

QString RemoveSubstrings(const QString& Text, const QStringList& Patterns)
{
    QString out = Text;
    // Patterns are applied in list order, each to what the earlier ones left, so the order can
    // matter when patterns overlap.
    for (const QString& p : Patterns)
        if (!p.isEmpty())
            out.remove(p, Qt::CaseInsensitive);
    return out;
}

QString JoinErrorMessages(const QStringList& Messages)
{
    QStringList lines;
    // Makes one sentence out of a list: "Brak daty." and "Zły numer." become "- Brak daty," and "-
    // zły numer.". A single closing full stop gives way to the list's own mark, while an ending
    // such as "..." is kept.
    for (qsizetype i = 0; i < Messages.size(); ++i) {
        QString entry = Messages.at(i);
        if (i > 0 && !entry.isEmpty())
            entry[0] = entry.at(0).toLower();
        if (entry.endsWith(QLatin1Char('.')) && !entry.endsWith(QLatin1String("..")))
            entry.chop(1);
        lines << QStringLiteral("- ") + entry + (i + 1 < Messages.size() ? QStringLiteral(",") : QStringLiteral("."));
    }
    return lines.join(QLatin1Char('\n'));
}

// Breaks the text at blanks into at most Lines lines of roughly equal length. Words are never cut,
// so a long word can make a line longer than its share, and too few blanks give fewer lines.
QString SplitIntoLines(const QString& Text, int Lines)
{
    if (Lines <= 1)
        return Text;
    // Positions are 1-based, 0 meaning "none", to keep the arithmetic of the rules.
    QString t = Text;
    const auto nextBlank = [&t](qsizetype after) -> qsizetype { return t.indexOf(QLatin1Char(' '), after) + 1; };
    // Example: "aaa bbb ccc" in 2 lines has lineLen 5 and so target 6. The blanks at 4 and 8 are
    // equally far from it, the tie goes to the earlier one, and the result is "aaa", then "bbb
    // ccc".
    const qsizetype lineLen = Text.size() / Lines;
    int remaining = Lines - 1;
    qsizetype start = 1;
    qsizetype prev = nextBlank(0);
    qsizetype cur = prev;
    while (t.size() > start + lineLen && cur > 0 && remaining > 0) {
        const qsizetype target = start + lineLen;
        // Moves on until prev and cur are the blanks on either side of target. The second
        // condition goes one blank further when the next word is longer than a line and breaking
        // at prev would leave a line under about two thirds full.
        while ((cur > 0 && cur <= target) || (cur - prev > lineLen && prev - start < (lineLen / 3) * 2)) {
            prev = cur;
            cur = nextBlank(prev);
        }
        qsizetype brk;
        // No blank lies between the line's start and target, so the break has to come at the next
        // blank after it, or not at all when none is left.
        if (prev < start) {
            if (cur == 0)
                break;
            brk = cur;
        } else {
            brk = (cur > 0 && cur - target < target - prev) ? cur : prev;
        }
        // The blank itself turns into CR and LF is inserted after it. The text grows by one
        // character, so blank positions beyond the break move up by one and the next line starts
        // at brk + 2.
        t[brk - 1] = QLatin1Char('\r');
        t.insert(brk, QLatin1Char('\n'));
        if (cur > brk)
            ++cur;
        if (prev > brk)
            ++prev;
        start = brk + 2;
        --remaining;
    }
    return t;
}

QStringList FoldTextLines(const QString& Text, qint64 Width, bool MultiLine,
                          const std::function<qint64(const QString&)>& Advance)
{
    QString text = Text;
    // At least 1, because width is a divisor below.
    const qint64 width = std::max<qint64>(1, Width);
    if (!MultiLine && !text.isEmpty()) {
        const qint64 whole = Advance(text);
        // A single-line text is split only when it is at least twice as wide as the room: with
        // width 100, a text of 350 is cut into 3 lines, while one of 190 stays in one line.
        if (whole > width && whole / width > 1) {
            MultiLine = true;
            text = SplitIntoLines(text, int(std::min<qint64>(whole / width, text.size())));
        }
    }
    if (!MultiLine)
        return {text};
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList given = text.split(QLatin1Char('\n'));
    QStringList lines;
    for (const QString& line : given) {
        // Advance measures a text in the same unit as Width. A line that fits is kept exactly as
        // given, and an empty line survives as an empty line.
        if (Advance(line) <= width) {
            lines << line;
            continue;
        }
        QString current;
        // Tells "no word yet" from "an empty word so far". Splitting at each blank yields empty
        // words for leading or repeated blanks, and without the flag the leading ones would be
        // lost.
        bool started = false;
        for (const QString& word : line.split(QLatin1Char(' '))) {
            const QString candidate = started ? current + QLatin1Char(' ') + word : word;
            // The first word of a line is taken whatever its width, so a word wider than the room
            // stands whole on a line of its own.
            if (!started || Advance(candidate) <= width) {
                current = candidate;
                started = true;
            } else {
                lines << current;
                current = word;
            }
        }
        lines << current;
    }
    return lines;
}

QString BufferToHex(const void* Buffer, int Size)
{
    // Checked before the cast so that a null buffer or a size of zero or less yields an empty
    // text.
    if (!Buffer || Size <= 0)
        return QString();
    return BufferToHex(QByteArray(static_cast<const char*>(Buffer), Size));
}

QString BufferToHex(const QByteArray& Bytes)
{
    return QString::fromLatin1(Bytes.toHex().toUpper());
}

namespace {
// The Julian day of day 0, 30 December 1899.
constexpr qint64 kDayZeroJulian = 2415019;
constexpr qint64 kMSecsPerDay = 86400000;

// The day numbers of 1 January 0001 and 31 December 9999.
bool dayNumberInRange(double Number)
{
    // The upper bound is exclusive so that any time on the last day, 2958465, still counts. NaN
    // fails both comparisons, which keeps it away from the integer cast in DayNumberToDate.
    return Number >= -693593.0 && Number < 2958466.0;
}
} // namespace

qint64 DateToDayNumber(const QDate& Date)
{
    // An invalid date gives 0, the same number as 30 December 1899, so a caller who must tell them
    // apart has to test the date first. 1 January 1900 is 2.
    return Date.isValid() ? Date.toJulianDay() - kDayZeroJulian : 0;
}

QDate DayNumberToDate(double Number)
{
    if (!dayNumberInRange(Number))
        return QDate();
    // Truncation goes towards zero, so -1.25 belongs to day -1, 29 December 1899, as
    // DateTimeToNumber writes it.
    return QDate::fromJulianDay(kDayZeroJulian + static_cast<qint64>(std::trunc(Number)));
}

double DateTimeToNumber(const QDateTime& Moment)
{
    const QDate date = Moment.date();
    if (!date.isValid())
        return 0;
    const double days = static_cast<double>(DateToDayNumber(date));
    const double fraction = static_cast<double>(Moment.time().msecsSinceStartOfDay()) / kMSecsPerDay;
    // Before day 0 the time is subtracted, since the whole part names the day and the fraction is
    // the time without regard to sign: 29 December 1899 at 6:00 is -1.25, and 1 January 1900 at
    // 18:00 is 2.75.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime NumberToDateTime(double Number)
{
    QDate date = DayNumberToDate(Number);
    if (!date.isValid())
        return QDateTime();
    // the fraction is the time of day on either side of day 0; rounding may reach midnight
    qint64 msecs = std::llround(std::fabs(Number - std::trunc(Number)) * kMSecsPerDay);
    // For 1.9999999999 the fraction rounds to 86400000 ms, which is no valid QTime; it becomes
    // midnight of the next day.
    if (msecs >= kMSecsPerDay) {
        msecs -= kMSecsPerDay;
        date = date.addDays(1);
    }
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs));
    const QDateTime local(date, time);
    // A local time skipped by a change of the clocks may be invalid as a QDateTime; UTC then keeps
    // the same date and clock figures.
    return local.isValid() ? local : QDateTime(date, time, Qt::UTC);
}

namespace {
// The date-time number written with 10 decimals. Integer arithmetic keeps it exact and free
// of the locale.
QString dateTimeNumber(const QDateTime& moment)
{
    qint64 days = DateToDayNumber(moment.date());
    const qint64 msecs = moment.time().msecsSinceStartOfDay();
    // msecs / 86400000 with 10 decimals, rounded half up
    qint64 fraction = (msecs * 10000000 * 2 + 86400) / (86400 * 2);
    if (fraction >= 10000000000LL) {
        fraction -= 10000000000LL;
        ++days;
    }
    // The padding keeps the fraction's place value: 1 ms is 116 units of the tenth decimal and
    // must read ".0000000116", not ".116". 6:00 gives ".2500000000".
    return QString::number(days) + QLatin1Char('.') + QString::number(fraction).rightJustified(10, QLatin1Char('0'));
}

quint32& uniqueIdCounter()
{
    static quint32 counter = 0;
    return counter;
}
} // namespace

QString MakeUniqueId()
{
    // The counter keeps ids apart when several are made within the same millisecond; the first one
    // made ends in "-1".
    const quint32 n = ++uniqueIdCounter();
    // The process id stands in for the module handle: it tells two running programs apart.
    return QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') + dateTimeNumber(Now())
           + QLatin1Char('-') + QString::number(n);
}

QString TrimWide(const QString& W)
{
    qsizetype first = 0, last = W.size();
    while (first < last && W[first].unicode() <= 0x30)
        ++first;
    while (last > first && W[last - 1].unicode() <= 0x30)
        --last;
    return W.mid(first, last - first);
}

// Blank lines inside the text are kept, but a break at the very end adds no empty line: "a", LF,
// LF, "b" gives three items, "a" and LF only one. An empty text gives an empty list.
QStringList TextToLines(const QString& Text, bool LineSeparator)
{
    const auto isBreak = [LineSeparator](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n') || (LineSeparator && c.unicode() == 0x2028);
    };
    QStringList lines;
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype begin = i;
        while (i < n && !isBreak(Text[i]))
            ++i;
        lines.append(Text.mid(begin, i - begin));
        // one CR, then one LF, then one line separator end the line
        if (i < n && Text[i] == QLatin1Char('\r'))
            ++i;
        if (i < n && Text[i] == QLatin1Char('\n'))
            ++i;
        if (LineSeparator && i < n && Text[i].unicode() == 0x2028)
            ++i;
    }
    return lines;
}

// Outside quotes, blanks and control characters separate items just as the delimiter does: with
// ";" the text "a b;c" gives three items. An item holding a blank or the delimiter, such as a path
// with spaces, must therefore be quoted.
QStringList SplitDelimitedText(const QString& Text, QChar Delimiter, QChar QuoteChar)
{
    QStringList items;
    const qsizetype n = Text.size();
    const auto isBlank = [&](qsizetype i) { return i < n && Text[i].unicode() <= ' '; };
    qsizetype i = 0;
    while (isBlank(i))
        ++i;
    while (i < n) {
        QString item;
        if (Text[i] == QuoteChar) {
            ++i;
            // a run up to the next quote at a time: quoted items may be long
            while (i < n) {
                // Inside quotes a doubled quote stands for one quote character and reading goes
                // on; a single one ends the item. A quote never closed takes the rest of the text.
                const qsizetype q = Text.indexOf(QuoteChar, i);
                if (q < 0) {
                    item += QStringView(Text).mid(i);
                    i = n;
                    break;
                }
                item += QStringView(Text).mid(i, q - i);
                if (q + 1 < n && Text[q + 1] == QuoteChar) {
                    item.append(QuoteChar);
                    i = q + 2;
                    continue;
                }
                i = q + 1;
                break;
            }
        } else {
            const qsizetype begin = i;
            // At a delimiter this loop stops at once and leaves an empty item, so "a;;b" gives
            // "a", an empty item and "b".
            while (i < n && Text[i].unicode() > ' ' && Text[i] != Delimiter)
                ++i;
            item = Text.mid(begin, i - begin);
        }
        items.append(item);
        while (isBlank(i))
            ++i;
        if (i < n && Text[i] == Delimiter) {
            // A delimiter as the very last character announces one more, empty item, which the
            // outer loop would not reach: "a;" gives two items.
            if (i + 1 == n)
                items.append(QString());
            ++i;
            while (isBlank(i))
                ++i;
        }
    }
    return items;
}

// ---- shell, mail and URLs

bool ShellOpen(const QString& FileName, const QString& Params)
{
    if (FileName.isEmpty())
        return false;
    // Lives until the function returns, so it covers the call to the shell as well.
    TWaitCursor wait;
    const QStringList args = Params.isEmpty() ? QStringList() : QProcess::splitCommand(Params);
    return UserInterface().OpenWithShell(FileName, args);
}

bool SendMailTo(const QString& Address, const QString& Subject, const QString& Body)
{
    // The subject field is written even when empty if there is a body, because "&body=" must
    // follow a first field opened by "?".
    QString url = QStringLiteral("mailto:") + Address;
    if (!Subject.isEmpty() || !Body.isEmpty())
        url += QStringLiteral("?subject=") + EncodeMailtoText(Subject);
    if (!Body.isEmpty())
        url += QStringLiteral("&body=") + EncodeMailtoText(Body);
    TWaitCursor wait;
    return UserInterface().OpenWithShell(url, QStringList());
}

QString EncodeMailtoText(const QString& S)
{
    QString out;
    out.reserve(S.size() + 16);
    // CR is dropped and LF encoded, so a CR LF pair becomes a single "%0A".
    for (const QChar c : S) {
        if (c == QLatin1Char('\n'))
            out += QLatin1String("%0A");
        else if (c == QLatin1Char(' '))
            out += QLatin1String("%20");
        else if (c != QLatin1Char('\r'))
            out += c;
    }
    return out;
}

int SendMailMAPI(const QString& Recipients, const QString& RecipientName, const QString& Subject,
                 const QString& Body, const QString& Attachments, bool ShowDialog)
{
    MailRequest mail;
    mail.recipients = SplitDelimitedText(Recipients, QLatin1Char(';'), QLatin1Char('"'));
    mail.attachments = SplitDelimitedText(Attachments, QLatin1Char(';'), QLatin1Char('"'));
    // Attachments are checked before the request is handed over, so one missing file stops the
    // whole mail. A folder counts as missing too.
    for (const QString& file : std::as_const(mail.attachments))
        if (!QFileInfo(file).isFile())
            return MailMissingAttachment;
    mail.recipientName = RecipientName;
    mail.subject = Subject;
    mail.body = Body;
    mail.showDialog = ShowDialog;
    return UserInterface().SendMail(mail);
}

QString GetUrlDocument(const QString& Url)
{
    // The document ends at the first "#" or "?", whichever comes first: both "a.htm#p1?x=2" and
    // "a.htm?x=2#p1" give "a.htm".
    const qsizetype hash = Url.indexOf(QLatin1Char('#'));
    const qsizetype query = Url.indexOf(QLatin1Char('?'));
    qsizetype end = Url.size();
    if (hash >= 0)
        end = hash;
    if (query >= 0 && query < end)
        end = query;
    return Url.left(end);
}

QString GetUrlAnchor(const QString& Url)
{
    const qsizetype hash = Url.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return QString();
    // A "#" after the "?" is not taken as an anchor: "a.htm?x=2#p1" gives an empty text, while
    // "a.htm#p1?x=2" gives "p1".
    const qsizetype query = Url.indexOf(QLatin1Char('?'));
    if (query >= 0 && query < hash)
        return QString();
    const qsizetype end = Url.indexOf(QLatin1Char('?'), hash + 1);
    return end < 0 ? Url.mid(hash + 1) : Url.mid(hash + 1, end - hash - 1);
}

// ---- wait cursor

namespace {
int& waitDepth()
{
    static int depth = 0;
    return depth;
}
} // namespace

void StartWaitCursor()
{
    // Calls nest: only the outermost start and its matching stop reach the user interface, so an
    // inner routine cannot end the wait cursor of its caller.
    if (waitDepth()++ == 0)
        UserInterface().SetWaitCursor(true);
}

void StopWaitCursor()
{
    // A stop without a start is ignored; a negative depth would keep the next start from showing
    // the cursor.
    if (waitDepth() == 0)
        return;
    if (--waitDepth() == 0)
        UserInterface().SetWaitCursor(false);
}

int WaitCursorDepth()
{
    return waitDepth();
}

// ---- command line

namespace {
std::optional<QStringList>& cmdLineItems()
{
    // An unset optional means the arguments have not been taken yet, which differs from a list
    // that is set but empty.
    static std::optional<QStringList> items;
    return items;
}

const QStringList& cmdLine()
{
    auto& items = cmdLineItems();
    if (!items) {
        if (!QCoreApplication::instance()) {
            static const QStringList none;
            return none; // too early: take them once the application object exists
        }
        // The first argument is the program's own name and is left out. The list is taken once and
        // then kept.
        items = QCoreApplication::arguments().mid(1);
    }
    return *items;
}

// The item named Name (letter case ignored), or nullptr.
const QString* findSwitch(const QString& Name)
{
    // Only items holding "=" count, so a bare "-name" is not found. The returned pointer leads
    // into the stored list and holds only until SetCmdLineParams replaces it.
    for (const QString& item : cmdLine())
        if (item.contains(QLatin1Char('=')) && SameTextPL(ExtractNamePart(item), Name))
            return &item;
    return nullptr;
}
} // namespace

bool HasCmdLineParam(const QString& Name)
{
    // True even for "name=" with nothing after it, where GetCmdLineParam returns an empty text.
    return findSwitch(Name) || findSwitch(QLatin1Char('-') + Name) || findSwitch(QLatin1Char('/') + Name);
}

QString GetCmdLineParam(const QString& Name)
{
    // An empty value does not end the search: with "name=" and "-name=5" given, the result is "5".
    for (const QString& name : {Name, QLatin1Char('-') + Name, QLatin1Char('/') + Name}) {
        const QString* item = findSwitch(name);
        const QString value = item ? ExtractValuePart(*item) : QString();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

void SetCmdLineParams(const QStringList& Items)
{
    // Replaces the items whole; once set, the application's real arguments are no longer
    // consulted.
    cmdLineItems() = Items;
}

// ---- objects freed at program end

namespace {
using AutoFreeList = std::deque<std::unique_ptr<QelUtilsDetail::TAutoFreeEntry>>;

struct AutoFreeHolder {
    std::unique_ptr<AutoFreeList> list;
    bool postRoutineAdded = false;
    // Frees what is left when statics are destroyed, for entries registered with no application
    // object or after its post routine had run.
    ~AutoFreeHolder() { FreeAutoFreeObjects(); }
};

AutoFreeHolder& autoFree()
{
    static AutoFreeHolder holder;
    return holder;
}
} // namespace

void QelUtilsDetail::RegisterAutoFreeEntry(std::unique_ptr<TAutoFreeEntry> Entry)
{
    auto& holder = autoFree();
    if (!holder.list)
        holder.list = std::make_unique<AutoFreeList>();
    // Tried again at each registration until an application object exists, then never more, so the
    // routine is added once.
    if (!holder.postRoutineAdded && QCoreApplication::instance()) {
        // Program end is when the application object goes, while Qt is still whole.
        qAddPostRoutine(FreeAutoFreeObjects);
        holder.postRoutineAdded = true;
    }
    holder.list->push_back(std::move(Entry));
}

void FreeAutoFreeObjects()
{
    auto& holder = autoFree();
    while (holder.list) {
        // An object may register another while it is freed: that one goes too.
        while (!holder.list->empty()) {
            // Entries go in the order they were registered. Each leaves the deque before it is
            // destroyed, because its destructor may add to that same deque.
            std::unique_ptr<QelUtilsDetail::TAutoFreeEntry> entry = std::move(holder.list->front());
            holder.list->pop_front();
            entry.reset();
        }
        holder.list.reset();
    }
}

// ---- named in-memory files

namespace {
TMemFileBuffer*& memFileBuffer()
{
    static TMemFileBuffer* buffer = nullptr;
    return buffer;
}
} // namespace

void PutMemFile(const QString& Name, QIODevice& Stream)
{
    auto& buffer = memFileBuffer();
    // The auto-free list owns the buffer and this pointer only borrows it. The function passed
    // along sets the pointer back to null, so it does not outlive the buffer.
    if (!buffer)
        buffer = RegisterAutoFreeObject(std::make_unique<TMemFileBuffer>(), [] { memFileBuffer() = nullptr; });
    buffer->Put(Name, &Stream);
}

void ReleaseMemFile(const QString& Name)
{
    if (TMemFileBuffer* buffer = memFileBuffer())
        buffer->Release(Name);
}

QIODevice* GetMemFile(const QString& Name)
{
    TMemFileBuffer* buffer = memFileBuffer();
    QIODevice* stream = buffer ? buffer->GetStream(Name) : nullptr;
    if (stream)
        stream->seek(0);
    return stream;
}

// ---- properties by name

namespace {
std::optional<QMetaProperty> findProperty(const QObject* Instance, const QString& PropName)
{
    if (!Instance || PropName.isEmpty())
        return std::nullopt;
    const QMetaObject* meta = Instance->metaObject();
    // Walks the declared properties, inherited ones first, and takes the first match without
    // regard to letter case. Dynamic properties set at run time are not among them.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (QString::fromLatin1(p.name()).compare(PropName, Qt::CaseInsensitive) == 0)
            return p;
    }
    return std::nullopt;
}
} // namespace

void SetPropIfExists(QObject* Instance, const QString& PropName, const QVariant& Value)
{
    const auto p = findProperty(Instance, PropName);
    // A missing or read-only property is passed over silently; only a value that the property
    // refuses raises an error.
    if (!p || !p->isWritable())
        return;
    if (!p->write(Instance, Value))
        throw EQelError(QStringLiteral("Nie można nadać właściwości \"%1\" wartości \"%2\".")
                            .arg(QString::fromLatin1(p->name()), Value.toString()));
}

// Returns false and leaves Value untouched when there is no such property. Enumerations come back
// as names, not numbers.
bool GetPropIfExists(const QObject* Instance, const QString& PropName, QVariant& Value)
{
    const auto p = findProperty(Instance, PropName);
    if (!p)
        return false;
    QVariant v = p->read(Instance);
    if (p->isEnumType()) {
        const QMetaEnum e = p->enumerator();
        QVariant number = v;
        // The enum's own type is turned into a plain int first, as the name lookup needs. A number
        // without a name gives an empty text.
        number.convert(QMetaType::fromType<int>());
        const int n = number.toInt();
        // Sets read as their names joined by ",", as they always were.
        v = e.isFlag() ? QString::fromLatin1(e.valueToKeys(n)).replace(QLatin1Char('|'), QLatin1Char(','))
                       : QString::fromLatin1(e.valueToKey(n));
    }
    Value = v;
    return true;
}
