/*
 * Gives the layout code its shared helpers: integer geometry, text and number conversion, page
 * lists, hooks to the outside, reference-counted objects and a sorted pointer list. Message boxes,
 * the busy cursor, shell calls, the clock and the process number go through the function objects
 * in LibSeams, so replacing a hook also changes how short years are read, what NewUniqueID returns
 * and what the wait cursor does. A child object takes a reference on its parent, and errors are
 * counted, cleared and looked up along that parent chain.
 */
#include "layoutlib/model/Kvd2Base.h"

#include "layoutlib/include/PagesText.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <set>

namespace formqel {

int ClampCoord(qint64 v)
{
    return int(std::clamp<qint64>(v, -kMaxCoord, kMaxCoord));
}

// Truncates first, then moves the quotient one step outward if the remainder is at least half the
// divisor: 7*1/2 gives 3 with remainder 1, and 2 >= 2 makes it 4. A quotient outside the int range
// also gives -1, which can be a true result too, so callers cannot tell these apart.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const qint64 p = qint64(a) * qint64(b);
    qint64 q = p / c;
    const qint64 r = p % c;
    // half away from zero: |2r| >= |c|
    if (r != 0 && 2 * (r < 0 ? -r : r) >= (c < 0 ? -qint64(c) : qint64(c)))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return int(q);
}

bool EqualPoints(const QPoint& a, const QPoint& b)
{
    return a.x() == b.x() && a.y() == b.y();
}

TPoints ConcatPoints(const TPoints& a, const TPoints& b)
{
    TPoints r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

// Turns the points in place by angle tenths of a degree. With y growing downward a positive angle
// goes counter-clockwise: 900 takes (100,0) about (0,0) to (0,-100). Angle 0 returns early and
// leaves the points unclamped.
void RotatePoints(TPoints& points, const QPoint& center, int angle)
{
    if (angle == 0)
        return;
    const double r = (angle - 3600) * M_PI / 1800.0;
    const double c = std::cos(r), s = std::sin(r);
    for (QPoint& p : points) {
        const double dx = double(p.x()) - center.x(), dy = double(p.y()) - center.y();
        const double x = center.x() + c * dx + s * dy;
        const double y = center.y() + c * dy - s * dx;
        // The fraction is cut toward zero, not rounded: 9.7 becomes 9 and -9.7 becomes -9.
        p = QPoint(ClampCoord(qint64(std::trunc(x))), ClampCoord(qint64(std::trunc(y))));
    }
}

QPoint RotatePoint(const QPoint& point, const QPoint& center, int angle)
{
    TPoints p{point};
    RotatePoints(p, center, angle);
    return p[0];
}

void OffsetPoints(TPoints& points, const QPoint& offset)
{
    for (QPoint& p : points)
        p = QPoint(ClampCoord(qint64(p.x()) + offset.x()), ClampCoord(qint64(p.y()) + offset.y()));
}

// Right and Bottom are the largest coordinates themselves. A single point, or points on one level
// or upright line, therefore gives a rectangle for which IsEmpty is true.
TRect PointsBoundsRect(const TPoints& points)
{
    TRect r;
    if (points.empty())
        return r;
    r = {points[0].x(), points[0].y(), points[0].x(), points[0].y()};
    for (const QPoint& p : points) {
        r.Left = std::min(r.Left, p.x());
        r.Top = std::min(r.Top, p.y());
        r.Right = std::max(r.Right, p.x());
        r.Bottom = std::max(r.Bottom, p.y());
    }
    return r;
}

TRect RectOfTwo(const TPoints& p)
{
    if (p.size() < 2)
        return PointsBoundsRect(p);
    return {std::min(p[0].x(), p[1].x()), std::min(p[0].y(), p[1].y()), std::max(p[0].x(), p[1].x()),
            std::max(p[0].y(), p[1].y())};
}

bool IsString(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

TPoints RectToPoints(const TRect& rect, bool close)
{
    TPoints p{{rect.Left, rect.Top}, {rect.Right, rect.Top}, {rect.Right, rect.Bottom}, {rect.Left, rect.Bottom}};
    if (close)
        p.push_back(p[0]);
    return p;
}

QPoint PointsCenter(const TPoints& points)
{
    const TRect r = PointsBoundsRect(points);
    return QPoint(int(r.Left + (qint64(r.Right) - r.Left) / 2), int(r.Top + (qint64(r.Bottom) - r.Top) / 2));
}

// Casts a ray to the right of pt and flips the answer at each edge it crosses. p starts at the
// last vertex, so the closing edge is tested too. For the square (0,0) to (10,10) and pt (5,5),
// the left edge fails 5 < 0 and the right edge passes -5 < 0: one flip, inside.
bool PointInPolygon(const QPoint& pt, const TPoints& polygon)
{
    bool in = false;
    if (polygon.empty())
        return false;
    QPoint p = polygon.back();
    for (const QPoint& v : polygon) {
        // The >= on both ends counts an edge at just one of its ends, so a ray through a shared
        // vertex is not counted wrongly. It also rules out level edges, which keeps the divisor
        // p.y() - v.y() from being zero in MulDiv.
        if ((pt.y() >= v.y()) != (pt.y() >= p.y())
            && pt.x() - v.x() < MulDiv(p.x() - v.x(), pt.y() - v.y(), p.y() - v.y()))
            in = !in;
        p = v;
    }
    return in;
}

int LineAngle(const QPoint& p1, const QPoint& p2)
{
    if (p1 == p2)
        return -1;
    if (p1.y() == p2.y())
        return p2.x() > p1.x() ? 0 : 1800;
    if (p1.x() == p2.x())
        return p2.y() < p1.y() ? 900 : 2700;
    // y is subtracted the other way round because it grows downward: from (0,0) to (10,-10) both
    // arguments are 10, which gives 450.
    double a = std::atan2(double(p1.y()) - p2.y(), double(p2.x()) - p1.x()) * 1800.0 / M_PI;
    if (a < 0)
        a += 3600;
    int r = int(std::lround(a));
    // 3599.7 rounds to 3600, which has to wrap to 0 to stay within 0 to 3599.
    return r >= 3600 ? r - 3600 : r;
}

// A rectangle without width or height is left out, so a level or upright line does not widen the
// union. If both are empty, b is returned as it stands.
TRect UnionRect(const TRect& a, const TRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

QString AddTrailingPathDelimiter(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

int LastCharPos(QChar ch, const QString& text)
{
    return int(text.lastIndexOf(ch)) + 1;
}

QString CopyFromLastChar(const QString& text, QChar ch)
{
    const qsizetype i = text.lastIndexOf(ch);
    return i < 0 ? QString() : text.mid(i);
}

QString PadLeftSpaces(const QString& text, int length)
{
    return text.size() >= length ? text : QString(length - text.size(), QLatin1Char(' ')) + text;
}

// Empty text succeeds with 0. A bad character returns false but leaves the digits before it in
// value, so "1G" gives 1. Beyond sixteen digits the highest bits fall out.
bool HexToInt64(const QString& text, qint64& value)
{
    quint64 v = 0;
    value = 0;
    for (QChar c : text) {
        const int d = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (d < 0 || c.unicode() > 0x7F)
            return false;
        v = v * 16 + quint64(d);
        value = qint64(v);
    }
    return true;
}

// Reads decimal text, or hexadecimal text marked by #, $ or 0x. On failure value stays untouched,
// except in the # form, which writes the low 32 bits of what it has read so far; "#FFFFFFFF" gives
// -1.
bool StrToIntEx(const QString& text, int& value)
{
    if (text.startsWith(QLatin1Char('#'))) {
        qint64 v = 0;
        const bool ok = HexToInt64(text.mid(1), v);
        value = int(quint32(quint64(v) & 0xFFFFFFFFu));
        return ok;
    }
    QString s = text;
    while (!s.isEmpty() && s[0] == QLatin1Char(' '))
        s.remove(0, 1);
    bool neg = false;
    if (!s.isEmpty() && (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+'))) {
        neg = s[0] == QLatin1Char('-');
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    if (s.isEmpty() || s.size() > 20)
        return false;
    qint64 v = 0;
    for (QChar c : s) {
        const int d = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (d < 0 || d >= base)
            return false;
        v = v * base + d;
        // Stopping just past 32 bits keeps the next v * base inside 64 bits. The value 4294967296
        // still passes here and is refused by the range check below.
        if (v > qint64(UINT32_MAX) + 1)
            return false;
    }
    if (neg)
        v = -v;
    // "$FFFFFFFF" is 4294967295 and becomes -1, while the same number written in decimal fails the
    // range check.
    if (base == 16 && v >= 0 && v <= qint64(UINT32_MAX))
        v = qint32(quint32(v));  // hexadecimal texts take the 32-bit pattern
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int(v);
    return true;
}

QString BufferToHex(const QByteArray& buffer)
{
    return QString::fromLatin1(buffer.toHex().toUpper());
}

QByteArray StrToHexUTF8(const QString& text)
{
    return text.toUtf8().toHex().toUpper();
}

QString HexUTF8ToStr(const QByteArray& hexText)
{
    return QString::fromUtf8(QByteArray::fromHex(hexText.left(hexText.size() / 2 * 2)));
}

QByteArray StrToUTF8(const QString& text)
{
    return text.toUtf8();
}

void AppendVariant(const QVariant& value, TVariants& values)
{
    values.append(value);
}

const TFormatSettings& GetCurrentFormatSettings()
{
    static const TFormatSettings settings;
    return settings;
}

// Turns a rounding step into the power of ten d that the Round functions take: 10 gives 1, and
// 0.01 with two decimals gives -2. A step above 1 that is no power of ten goes up to the next one,
// so 25 gives 2. A step that is zero, negative, not finite or finer than decimals allows gives
// -decimals.
int GetRoundingDigits(int decimals, double step)
{
    if (step == 0 || !std::isfinite(step) || step < 0)
        return -decimals;
    int n = 0;
    if (step >= 1) {
        while (step > 1 && n < 400) {
            step /= 10;
            ++n;
        }
        return n;
    }
    while (step < 1 && n <= decimals) {
        step *= 10;
        ++n;
    }
    return n > decimals ? -decimals : -n;
}

namespace {
double Pow10(int n)
{
    return std::pow(10.0, n);
}

// Scales x so that the wanted digit becomes the units digit, cuts the rest and steps outward if
// mode asks for it. With d = -1 and x = -2.25, t is -22.5 and r is -22; mode 0 makes it -23, so
// -2.3, and mode 1 gives -2.2.
double RoundRule(int d, double x, int mode)  // 0 half away, 1 toward zero, 2 away from zero
{
    const double f = Pow10(d <= 0 ? -d : d);
    const double t = d <= 0 ? x * f : x / f;
    double r = std::trunc(t);
    // Mode 2 ignores a fraction under 0.000000001, so noise from the scaling does not push a whole
    // value to the next step.
    const double frac = std::fabs(t - r);
    const double sign = x < 0 ? -1 : 1;
    if (mode == 0 && frac >= 0.5)
        r += sign;
    else if (mode == 2 && frac >= 0.000000001)
        r += sign;
    return d <= 0 ? r / f : r * f;
}

// Stays in whole numbers, so no binary fraction comes in. With d = -2, div is 100: x = 12350
// (1.2350) leaves 123 remainder 50, mode 0 goes to 124, and the result 12400 is 1.24.
qint64 RoundCurr(int d, qint64 x, int mode)
{
    const int p = 4 + d;  // currency holds ten-thousandths
    if (p <= 0)
        return x;
    if (p > 18)
        return 0;
    qint64 div = 1;
    for (int i = 0; i < p; ++i)
        div *= 10;
    qint64 t = x / div;
    const qint64 rem = x % div;
    const qint64 arem = rem < 0 ? -rem : rem;
    if ((mode == 0 && 2 * arem >= div) || (mode == 2 && arem != 0))
        t += x < 0 ? -1 : 1;
    return t * div;
}
}  // namespace

double RoundHalfAway(int d, double x) { return RoundRule(d, x, 0); }
double RoundTowardZero(int d, double x) { return RoundRule(d, x, 1); }
double RoundAwayFromZero(int d, double x) { return RoundRule(d, x, 2); }
qint64 RoundHalfAwayCurr(int d, qint64 x) { return RoundCurr(d, x, 0); }
qint64 RoundTowardZeroCurr(int d, qint64 x) { return RoundCurr(d, x, 1); }
qint64 RoundAwayFromZeroCurr(int d, qint64 x) { return RoundCurr(d, x, 2); }

TIntegerDynArray ParsePagesText(const QString& text)
{
    TPagesTextReading r = ReadPagesText(text);
    if (!r.Error.isEmpty())
        throw EConvertError(r.Error.toStdString());
    return std::move(r.Pages);
}

QString PagesToText(const TIntegerDynArray& p)
{
    QStringList items;
    size_t i = 0;
    while (i < p.size()) {
        size_t j = i;
        if (i + 1 < p.size() && std::abs(qint64(p[i + 1]) - p[i]) == 1) {
            const qint64 step = qint64(p[i + 1]) - p[i];
            j = i + 1;
            while (j + 1 < p.size() && qint64(p[j + 1]) - p[j] == step)
                ++j;
        }
        if (j - i + 1 >= 3) {
            items << QStringLiteral("%1..%2").arg(p[i]).arg(p[j]);
            i = j + 1;
        } else {
            // Only p[i] is written for a short run, and the search restarts at the next page,
            // which may open a longer run: 1,2,1,0 becomes "1,2..0".
            items << QString::number(p[i]);
            ++i;
        }
    }
    return items.join(QLatin1Char(','));
}

void TFormula::SetFormula(const QString& f)
{
    if (f == FFormula)
        return;
    FFormula = f;
    FCalculated = false;
}

double TFormula::ResultValue()
{
    if (FCalculated)
        return FResultValue;
    const QString t = FFormula.trimmed();
    FErr = 0;
    FResultValue = 0;
    if (!t.isEmpty()) {
        static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
        bool ok = re.match(t).hasMatch();
        const double v = ok ? t.toDouble(&ok) : 0;
        if (ok && std::isfinite(v))
            FResultValue = v;
        else
            FErr = 1;
    }
    FCalculated = true;
    return FResultValue;
}

// Only a new text drops the cached date. A change of DateFormat alone does not, so set it before
// the first ResultValue for a text.
void TDateAnalyze::SetDateText(const QString& t)
{
    if (t == FDateText)
        return;
    FDateText = t;
    FCalculated = false;
}

// Splits the text into digit groups and hands them in order to the day, month and year runs of
// DateFormat: "yyyy-mm-dd" with "2024-03-15" yields 2024, 3 and 15. The separators are not
// compared. Empty text gives an invalid date with Err 0.
QDate TDateAnalyze::ResultValue()
{
    if (FCalculated)
        return FResultValue;
    FCalculated = true;
    FErr = 0;
    FResultValue = QDate();
    if (FDateText.isEmpty())
        return FResultValue;
    // groups of digits: every other character closes one, even an empty one
    std::vector<QString> groups{QString()};
    for (QChar c : FDateText) {
        if (c.isDigit() && c.unicode() < 128)
            groups.back() += c;
        else
            groups.emplace_back();
    }
    int day = 1, month = 1, year = 1900;
    size_t next = 0;
    const QString f = DateFormat.toUpper();
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        qsizetype n = 1;
        while (i + n < f.size() && f[i + n] == c)
            ++n;
        const bool dmy = c == QLatin1Char('D') || c == QLatin1Char('M') || c == QLatin1Char('Y');
        // A run of letters takes a group only if the format ends after it or a character other
        // than D, M and Y follows.
        const bool closes = i + n >= f.size() || !(f[i + n] == QLatin1Char('D') || f[i + n] == QLatin1Char('M')
                                                    || f[i + n] == QLatin1Char('Y'));
        if (dmy && closes) {
            const QString g = next < groups.size() ? groups[next] : QString();
            ++next;
            const int v = g.size() > 9 ? -1 : g.toInt();
            if (c == QLatin1Char('D'))
                day = v;
            else if (c == QLatin1Char('M'))
                month = v;
            else {
                year = v;
                // A four-letter year with at most two digits gets its century from the clock hook.
                // In 2024, 25 becomes 2025, but 26 is more than 24 + 1 and becomes 1926.
                if (n == 4 && g.size() <= 2) {
                    const int cur = LibSeams().Now().date().year();
                    year = cur / 100 * 100 + v;
                    if (v > cur % 1000 + 1)
                        year -= 100;
                }
            }
        }
        i += n;
    }
    const QDate d(year, month, day);
    if (!d.isValid() || year <= 0)
        FErr = 1;
    else
        FResultValue = d;
    return FResultValue;
}

namespace {
constexpr qint64 kDayZeroJulian = 2415019;  // 30 December 1899
}  // namespace

double DateTimeToNumber(const QDateTime& moment)
{
    if (!moment.date().isValid())
        return 0;
    const double days = double(moment.date().toJulianDay() - kDayZeroJulian);
    const double fraction = moment.time().msecsSinceStartOfDay() / 86400000.0;
    // Before day zero the fraction is subtracted, so the whole part still names the date: 29
    // December 1899 at 18:00 is -1.75, which NumberToDate cuts to -1, the same day.
    return days < 0 ? days - fraction : days + fraction;
}

QDate NumberToDate(double number)
{
    if (!(number >= -693593.0 && number < 2958466.0))
        return QDate();
    return QDate::fromJulianDay(kDayZeroJulian + qint64(std::trunc(number)));
}

QString DateFormatToWords(const QString& dateFormat, const QString& dateSeparator)
{
    QString s = dateFormat;
    if (!dateSeparator.isEmpty())
        for (QChar& c : s)
            if (c != QLatin1Char('d') && c != QLatin1Char('m') && c != QLatin1Char('y'))
                c = dateSeparator[0];
    const auto replaceFirst = [&](std::initializer_list<const char*> keys, const QString& word) {
        for (const char* k : keys) {
            const qsizetype i = s.indexOf(QLatin1String(k), 0, Qt::CaseInsensitive);
            if (i >= 0) {
                s.replace(i, qsizetype(qstrlen(k)), word);
                return;
            }
        }
    };
    replaceFirst({"dd", "d"}, QStringLiteral("dzień"));
    replaceFirst({"mm", "m"}, QStringLiteral("miesiąc"));
    replaceFirst({"yyyy", "yy", "y"}, QStringLiteral("rok"));
    return s;
}

// One shared set of hooks, built on the first call. Callers may assign to the returned reference,
// but calling an empty hook throws std::bad_function_call, so a replacement has to be filled.
TLibSeams& LibSeams()
{
    static TLibSeams seams = [] {
        TLibSeams s;
        s.MessageBox = [](const QString&, const QString&, int) { return 1; };
        s.SetBusyCursor = [](bool) {};
        s.ShellOpen = [](const QString&, const QString&) { return false; };
        s.Now = [] { return QDateTime::currentDateTime(); };
        s.ProcessId = [] { return QCoreApplication::applicationPid(); };
        // nobody to ask: a host running without a screen may name the answer beforehand
        s.SaveFileName = [](const QString&, const QString&, const QString&) {
            return QCoreApplication::instance() ? QCoreApplication::instance()->property("formqelSaveAnswer").toString()
                                                : QString();
        };
        return s;
    }();
    return seams;
}

int ShowLibMessageBox(const QString& text, const QString& caption, int flags)
{
    return LibSeams().MessageBox(text, caption, flags);
}

int ShowLibMessageBoxByIcon(const QString& text, int flags)
{
    QString caption;
    // The icon values share bits: exclamation 0x30 contains hand 0x10. The hand is therefore
    // compared under the mask, and 0x30 falls through to "Uwaga !".
    if ((flags & MB_ICONASTERISK) == MB_ICONASTERISK)
        caption = QStringLiteral("Informacja");
    else if ((flags & MB_ICONMASK) == MB_ICONHAND)
        caption = QStringLiteral("Błąd !");
    else if (flags & MB_ICONEXCLAMATION)
        caption = QStringLiteral("Uwaga !");
    return ShowLibMessageBox(text, caption, flags);
}

namespace {
int g_waitLevel = 0;
int g_uniqueCounter = 1;
}  // namespace

bool ShellOpenFile(const QString& fileName, const QString& params)
{
    if (fileName.isEmpty())
        return false;
    BeginWaitCursor();
    const bool ok = LibSeams().ShellOpen(fileName, params);
    EndWaitCursor();
    return ok;
}

QString NewUniqueID()
{
    return QStringLiteral("%1-%2-%3")
        .arg(LibSeams().ProcessId())
        .arg(DateTimeToNumber(LibSeams().Now()), 10, 'f', 10)
        .arg(g_uniqueCounter++);
}

// Only the outermost call switches the cursor on, so sections can nest; each Begin needs its own
// EndWaitCursor.
void BeginWaitCursor()
{
    if (g_waitLevel++ == 0)
        LibSeams().SetBusyCursor(true);
}

void EndWaitCursor()
{
    if (g_waitLevel == 0)
        return;
    if (--g_waitLevel == 0)
        LibSeams().SetBusyCursor(false);
}

int WaitCursorLevel()
{
    return g_waitLevel;
}

namespace {
std::set<const TTarvikMainObject*>& LiveObjects()
{
    static std::set<const TTarvikMainObject*> live;
    return live;
}
}  // namespace

// The parent counts this child as a reference, while the new object itself starts at 0. A parent
// on which nobody has called AddRef goes from 0 to 1 with its first child and is deleted when its
// last child leaves.
TTarvikMainObject::TTarvikMainObject(TTarvikMainObject* parent) : FParent(parent)
{
    LiveObjects().insert(this);
    if (FParent)
        FParent->AddObj(this);
}

// The live set is updated last and without FParent, which may be gone by then. Entries of FObjList
// are not deleted here; their references keep Release from reaching 0 as long as calls are
// balanced.
TTarvikMainObject::~TTarvikMainObject()
{
    FErrors.clear();
    if (FParent)
        FParent->RemoveObj(this);  // may free the parent
    LiveObjects().erase(this);
}

int TTarvikMainObject::LiveObjectCount()
{
    return int(LiveObjects().size());
}

int TTarvikMainObject::AddRef()
{
    return ++FRefCount;
}

int TTarvikMainObject::Release()
{
    const int r = --FRefCount;
    if (r == 0)
        delete this;
    return r;
}

int TTarvikMainObject::ErrorCount() const
{
    return int(FErrors.size()) + (FParent ? FParent->ErrorCount() : 0);
}

int TTarvikMainObject::ErrorsClear()
{
    FErrors.clear();
    if (FParent)
        FParent->ErrorsClear();
    return 0;
}

// Own errors come first, then the parent's: with 2 own errors, index 3 is asked of the parent as
// index 1. The return value is 0 in each case, and an index out of range leaves id at 0.
int TTarvikMainObject::GetErrorID(int index, int& id) const
{
    id = 0;
    if (index < 0)
        return 0;
    if (index < FErrors.size()) {
        const QString e = FErrors[index];
        bool ok = false;
        const int v = e.left(e.indexOf(QLatin1Char('='))).toInt(&ok);
        id = ok ? v : 0;
        return 0;
    }
    if (FParent)
        return FParent->GetErrorID(index - int(FErrors.size()), id);
    return 0;
}

void TTarvikMainObject::AddError(int errId, const QStringList& texts)
{
    const QString entry = QString::number(errId) + QLatin1Char('=') + texts.join(QLatin1Char(' '));
    if (!FErrors.contains(entry, Qt::CaseInsensitive))
        FErrors << entry;
}

int TTarvikMainObject::AddObj(TTarvikMainObject* child)
{
    FObjList.push_back(child);
    AddRef();
    return int(FObjList.size()) - 1;
}

// Release comes last because it may delete this object; after it only the local pos is read.
int TTarvikMainObject::RemoveObj(TTarvikMainObject* child)
{
    const auto it = std::find(FObjList.begin(), FObjList.end(), child);
    if (it == FObjList.end())
        return -1;
    const int pos = int(it - FObjList.begin());
    FObjList.erase(it);
    Release();
    return pos;
}

}  // namespace formqel

namespace formqel {

int TSortedList::Compare(const void* a, const void* b) const
{
    if (CompareProc)
        return CompareProc(a, b);
    const auto x = reinterpret_cast<std::intptr_t>(a), y = reinterpret_cast<std::intptr_t>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

bool TSortedList::Find(const void* item, int& index) const
{
    if (!FSorted) {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (Compare(FItems[i], item) == 0) {
                index = int(i);
                return true;
            }
        index = Count();
        return false;
    }
    // The binary search holds only while the items follow Compare. After changing CompareProc on a
    // filled list, call Sort; SetSorted(true) does not sort a list that is already marked sorted.
    const auto it = std::lower_bound(FItems.begin(), FItems.end(), item,
                                     [this](const void* a, const void* b) { return Compare(a, b) < 0; });
    index = int(it - FItems.begin());
    return it != FItems.end() && Compare(*it, item) == 0;
}

// Duplicates is looked at only in a sorted list. With dupAccept the new item goes in front of its
// equals, because Find returns the first of them.
int TSortedList::Add(void* item)
{
    if (!FSorted) {
        FItems.push_back(item);
        return Count() - 1;
    }
    int index = 0;
    if (Find(item, index)) {
        if (Duplicates == dupIgnore)
            return -1;
        if (Duplicates == dupError)
            throw EListError("Powtórzony element listy.");
    }
    FItems.insert(FItems.begin() + index, item);
    return index;
}

int TSortedList::Remove(const void* item)
{
    int index = 0;
    if (!Find(item, index))
        return -1;
    Delete(index);
    return index;
}

void TSortedList::Sort()
{
    std::sort(FItems.begin(), FItems.end(), [this](const void* a, const void* b) { return Compare(a, b) < 0; });
}

void TSortedList::SetSorted(bool v)
{
    if (v && !FSorted)
        Sort();
    FSorted = v;
}

}  // namespace formqel
