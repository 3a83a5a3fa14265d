/*
 * Checks the base helpers of the layout library against fixed expected values: page lists,
 * rounding, number and text conversion, page geometry, reference-counted error lists, formulas,
 * dates and the sorted list. Most tests call a helper directly, several of them row by row from a
 * table whose text is printed on failure. Two tests replace functions in the global LibSeams()
 * table, such as the clock, so results don't depend on the machine. They copy the table first and
 * put it back at the end, because a replacement left behind would reach later tests.
 */
#include "Kvd2TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

using namespace formqel;

TEST(Kvd2Base, PageListsParseAndPrint)
{
    const struct {
        const char* text;
        std::vector<int> pages;
    } parse[] = {
        {"1..3,5", {1, 2, 3, 5}}, {"5..3", {5, 4, 3}}, {"..3", {0, 1, 2, 3}}, {"3..3", {3}},
        {"2, 4 .. 6", {2, 4, 5, 6}}, {"6..4,1", {6, 5, 4, 1}}, {"1,,2", {1, 2}}, {"2x4", {2, 3, 4}},
        // a "-" after a number's digits is a range, as people write one; before them a sign
        {"2-4", {2, 3, 4}}, {"4-2", {4, 3, 2}}, {" 2 - 4 ,6", {2, 3, 4, 6}}, {"1-3..5", {1, 2, 3, 4, 5}},
        {"-3", {-3}}, {"2,-3", {2, -3}}, {"2-", {2}},
    };
    for (const auto& c : parse)
        EXPECT_EQ(ParsePagesText(QString::fromUtf8(c.text)), c.pages) << c.text;
    // a sign alone, a value beyond 32 bits and a range beyond 10 000 numbers are errors
    // ... and so are more than 10 000 pages in all, and any character outside the text's
    for (const char* bad : {"-", "99999999999", "1..20000", "..10000", "1..6000..1", "..9999,1", "abc", "1;3", "1.5",
                            "2+3", "2 4a", "1,S,2", "2\u20134"})
        EXPECT_THROW(ParsePagesText(QString::fromUtf8(bad)), EConvertError) << bad;
    // Caught by hand because the message, which must name the offending character, is checked too.
    try {
        ParsePagesText(QStringLiteral("1,2a"));
        ADD_FAILURE() << "1,2a read";
    } catch (const EConvertError& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("znak 'a' nie należy do spisu stron"));
    }
    EXPECT_EQ(ParsePagesText(QStringLiteral("..9999")).size(), 10000u);

    const struct {
        std::vector<int> pages;
        const char* text;
    } print[] = {{{1, 2, 3, 5, 7, 8}, "1..3,5,7,8"}, {{9, 8, 7}, "9..7"}, {{3, 3}, "3,3"}, {{4}, "4"}, {{}, ""}};
    for (const auto& c : print)
        EXPECT_EQ(PagesToText(c.pages), QString::fromUtf8(c.text));
}

TEST(Kvd2Base, RoundingModes)
{
    // The result is a power of ten: -2 means hundredths, 1 means tens. The coarser of the decimals
    // and the step wins, so a step of 0.001 can't go past two decimals, while a step of 5 gives
    // tens.
    EXPECT_EQ(GetRoundingDigits(2, 0), -2);
    EXPECT_EQ(GetRoundingDigits(2, 0.001), -2);
    EXPECT_EQ(GetRoundingDigits(0, 100), 2);
    EXPECT_EQ(GetRoundingDigits(2, 0.01), -2);
    EXPECT_EQ(GetRoundingDigits(2, 5), 1);
    EXPECT_EQ(RoundHalfAway(0, -2.5), -3);
    EXPECT_EQ(RoundTowardZero(0, -2.7), -2);
    EXPECT_EQ(RoundAwayFromZero(0, 2.01), 3);
    // An excess this small is taken as floating-point noise, or a computed 2 could round up to 3.
    EXPECT_EQ(RoundAwayFromZero(0, 2.0000000001), 2);
    EXPECT_EQ(RoundHalfAway(1, 1234.5), 1230);
    // The Curr variants work on integers holding ten-thousandths, so the digit positions mean the
    // same as for doubles.
    EXPECT_EQ(RoundHalfAwayCurr(0, 12345000), 12350000);  // 1234.5 -> 1235
    EXPECT_EQ(RoundHalfAwayCurr(0, -12345000), -12350000);
    EXPECT_EQ(RoundTowardZeroCurr(0, 12345000), 12340000);
    // 12341 is 1.2341, which goes up to 1.24 at hundredths.
    EXPECT_EQ(RoundAwayFromZeroCurr(-2, 12341), 12400);
    EXPECT_EQ(RoundHalfAwayCurr(30, 5), 0);  // no overflow far beyond the range
}

TEST(Kvd2Base, NumbersAndTexts)
{
    const struct {
        const char* text;
        bool ok;
        int value;
    } ints[] = {{"#FF", true, 255}, {"#G1", false, 0}, {"12", true, 12}, {"-7", true, -7}, {"$10", true, 16},
                {"0x1A", true, 26}, {"1A", false, 0}, {"", false, 0}, {"99999999999", false, 0},
                {"#FFFFFFFF", true, -1}};
    for (const auto& c : ints) {
        int v = 0;
        EXPECT_EQ(StrToIntEx(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
    }
    // Starts non-zero to show that empty text succeeds and writes 0, whereas StrToIntEx refuses
    // empty text.
    qint64 h = 5;
    EXPECT_TRUE(HexToInt64(QString(), h));
    EXPECT_EQ(h, 0);
    EXPECT_EQ(AddTrailingPathDelimiter(QStringLiteral("c")), QStringLiteral("c/"));
    EXPECT_EQ(AddTrailingPathDelimiter(QStringLiteral("/tmp/")), QStringLiteral("/tmp/"));
    // An empty path stays empty; adding the delimiter would turn it into the root folder.
    EXPECT_EQ(AddTrailingPathDelimiter(QString()), QString());
    EXPECT_EQ(CopyFromLastChar(QStringLiteral("1 234,50"), QLatin1Char(',')), QStringLiteral(",50"));
    // Positions count from 1: the last "a" has index 5 and is reported as 6.
    EXPECT_EQ(LastCharPos(QLatin1Char('a'), QStringLiteral("banana")), 6);
    EXPECT_EQ(BufferToHex(QByteArray("\x01\xAB", 2)), QStringLiteral("01AB"));
    EXPECT_EQ(HexUTF8ToStr(StrToHexUTF8(QStringLiteral("Zażółć"))), QStringLiteral("Zażółć"));
    // Halves round away from zero on both sides, 2.5 to 3 and -2.5 to -3, and a zero divisor gives
    // -1.
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(2540, 600, 2540), 600);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(ClampCoord(5000000000LL), kMaxCoord);
}

TEST(Kvd2Base, Geometry)
{
    // Angles are tenths of a degree, counter-clockwise as seen on a page whose y grows downwards,
    // so a negative y step points up.
    EXPECT_EQ(LineAngle({0, 0}, {10, -10}), 450);
    EXPECT_EQ(LineAngle({0, 0}, {10, 0}), 0);
    EXPECT_EQ(LineAngle({0, 0}, {-10, 0}), 1800);
    EXPECT_EQ(LineAngle({0, 0}, {0, -10}), 900);
    EXPECT_EQ(LineAngle({0, 0}, {0, 10}), 2700);
    // Two equal points have no direction; -1 can't be mistaken for the valid angle 0.
    EXPECT_EQ(LineAngle({3, 3}, {3, 3}), -1);
    const TPoints tri{{0, 0}, {100, 0}, {0, 100}};
    EXPECT_TRUE(PointInPolygon({10, 10}, tri));
    EXPECT_FALSE(PointInPolygon({90, 90}, tri));  // inside the bounds, outside the shape
    EXPECT_FALSE(PointInPolygon({1, 1}, {}));
    TPoints p{{1000, 0}};
    RotatePoints(p, {0, 0}, 900);
    EXPECT_EQ(p[0], QPoint(0, -1000));  // a quarter turn counter-clockwise on the page
    // The halves 2.5 and 4.5 are cut, not rounded up.
    EXPECT_EQ(PointsCenter({{0, 0}, {5, 9}}), QPoint(2, 4));
    EXPECT_EQ(PointsBoundsRect({}), TRect());
}

namespace {
struct Counted : TTarvikMainObject {
    using TTarvikMainObject::TTarvikMainObject;
    // Counts deletions across all instances, which shows when Release really destroys an object;
    // the test must reset it first.
    ~Counted() override { ++destroyed; }
    static int destroyed;
};
int Counted::destroyed = 0;
}  // namespace

TEST(Kvd2Base, ErrorListsChainToTheParentAndChildrenKeepItAlive)
{
    Counted::destroyed = 0;
    auto* parent = new Counted();
    parent->AddRef();
    parent->AddError(5, {QStringLiteral("a")});
    parent->AddError(6);
    auto* child = new Counted(parent);
    child->AddRef();
    child->AddError(9, {QStringLiteral("x"), QStringLiteral("y")});
    child->AddError(9, {QStringLiteral("X"), QStringLiteral("Y")});  // the same entry, other case
    child->AddError(9, {QStringLiteral("z")});
    // Two distinct entries of the child plus two of the parent. Indexes run through the child's
    // own entries first, so 0 and 1 are the child's and 2 and 3 the parent's.
    EXPECT_EQ(child->ErrorCount(), 4);
    int id = -1;
    child->GetErrorID(0, id);
    EXPECT_EQ(id, 9);
    child->GetErrorID(2, id);
    EXPECT_EQ(id, 5);
    child->GetErrorID(3, id);
    EXPECT_EQ(id, 6);
    // An index outside the list on either side sets the id to 0 and doesn't leave the previous
    // value.
    child->GetErrorID(4, id);
    EXPECT_EQ(id, 0);
    child->GetErrorID(-1, id);
    EXPECT_EQ(id, 0);
    parent->Release();  // the host lets go; the child still holds its parent
    EXPECT_EQ(Counted::destroyed, 0);
    // Clearing through the child empties the parent's list as well. The parent can still be read
    // here only because the child holds a reference to it.
    child->ErrorsClear();
    EXPECT_EQ(parent->ErrorCount(), 0);
    child->Release();
    EXPECT_EQ(Counted::destroyed, 2);
}

TEST(Kvd2Base, SeamsScriptCursorMessagesAndIdentifiers)
{
    const TLibSeams saved = LibSeams();
    std::vector<bool> cursor;
    // The replacements capture local variables by reference, so they must be gone from the table
    // before this test returns.
    LibSeams().SetBusyCursor = [&](bool b) { cursor.push_back(b); };
    BeginWaitCursor();
    BeginWaitCursor();
    EndWaitCursor();
    EndWaitCursor();
    EndWaitCursor();  // at level 0: nothing
    // Calls nest: only the outermost begin and its matching end reach the seam.
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
    QString caption;
    LibSeams().MessageBox = [&](const QString&, const QString& c, int) {
        caption = c;
        return 6;
    };
    EXPECT_EQ(ShowLibMessageBoxByIcon(QStringLiteral("?"), MB_ICONASTERISK), 6);
    EXPECT_EQ(caption, QStringLiteral("Informacja"));
    ShowLibMessageBoxByIcon(QStringLiteral("?"), MB_ICONHAND);
    EXPECT_EQ(caption, QStringLiteral("Błąd !"));
    ShowLibMessageBoxByIcon(QStringLiteral("?"), MB_ICONQUESTION);
    EXPECT_EQ(caption, QStringLiteral("Uwaga !"));
    LibSeams().ProcessId = [] { return qint64(4242); };
    // Day 0 is 30 December 1899, so noon on the 31st is 1.5.
    LibSeams().Now = [] { return QDateTime(QDate(1899, 12, 31), QTime(12, 0)); };
    const QString a = NewUniqueID(), b = NewUniqueID();
    EXPECT_TRUE(a.startsWith(QStringLiteral("4242-1.5000000000-"))) << a.toStdString();
    // Process and clock are the same for both calls, so the last part alone has to make them
    // differ.
    EXPECT_NE(a, b);
    {
        // the wall clock, not the time since a local midnight of 1899 (Warsaw was 1:24 ahead)
        const QByteArray zone = qgetenv("TZ");
        // qgetenv gives an empty array for an unset variable too, so this flag decides between
        // restoring and removing it.
        const bool zoneSet = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Warsaw");
        // The C library has to be told to read TZ again, both here and after the old value is
        // back.
        tzset();
        LibSeams().Now = [] { return QDateTime(QDate(2013, 1, 15), QTime(12, 0)); };
        const QString id = NewUniqueID();
        zoneSet ? qputenv("TZ", zone) : qunsetenv("TZ");
        tzset();
        EXPECT_TRUE(id.startsWith(QStringLiteral("4242-41289.5000000000-"))) << id.toStdString();
    }
    EXPECT_FALSE(ShellOpenFile(QString(), QString()));
    LibSeams() = saved;
}

TEST(Kvd2Base, FormulaAndDateTexts)
{
    TFormula f;
    f.SetFormula(QStringLiteral(" 12.5 "));
    EXPECT_EQ(f.ResultValue(), 12.5);
    EXPECT_EQ(f.Err(), 0);
    // A decimal comma is an error, and the 12.5 from before must not remain as the result.
    f.SetFormula(QStringLiteral("12,5"));
    EXPECT_EQ(f.ResultValue(), 0);
    EXPECT_EQ(f.Err(), 1);
    f.SetFormula(QString());
    EXPECT_EQ(f.ResultValue(), 0);

    const TLibSeams saved = LibSeams();
    // Two-digit years take their century from the clock: with 2012 as today, 12 becomes 2012 and
    // 98 becomes 1998.
    LibSeams().Now = [] { return QDateTime(QDate(2012, 6, 1), QTime(0, 0)); };
    const struct {
        const char* format;
        const char* text;
        QDate date;
    } rows[] = {{"dd.mm.yyyy", "5.3.12", QDate(2012, 3, 5)},  {"dd.mm.yyyy", "5.3.98", QDate(1998, 3, 5)},
                {"dd.mm.yyyy", "05-03-2012", QDate(2012, 3, 5)}, {"yyyy-mm-dd", "2013-04-30", QDate(2013, 4, 30)},
                {"yy", "12", QDate(12, 1, 1)},                   {"dd.mm.yyyy", "31.2.2012", QDate()},
                {"dd.mm.yyyy", "", QDate()}};
    for (const auto& r : rows) {
        TDateAnalyze d;
        d.DateFormat = QString::fromUtf8(r.format);
        d.SetDateText(QString::fromUtf8(r.text));
        EXPECT_EQ(d.ResultValue(), r.date) << r.format << " " << r.text;
        // Empty text gives no date but isn't an error; text that names no real day is.
        EXPECT_EQ(d.Err(), (!r.date.isValid() && qstrlen(r.text) > 0) ? 1 : 0) << r.text;
    }
    LibSeams() = saved;
    EXPECT_EQ(DateFormatToWords(QStringLiteral("dd.mm.yyyy"), QStringLiteral("-")), QStringLiteral("dzień-miesiąc-rok"));
    // An empty separator keeps the one in the format.
    EXPECT_EQ(DateFormatToWords(QStringLiteral("d/m/yy"), QString()), QStringLiteral("dzień/miesiąc/rok"));
}

// Sorted insertion, the three duplicate rules, search and removal, and an unsorted list.
TEST(Kvd2Base, DayNumbers)
{
    // Before day 0 the time of day still counts away from zero: day -1 and a quarter gives -1.25,
    // where plain subtraction would give -0.75.
    EXPECT_EQ(DateTimeToNumber(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(DateTimeToNumber(QDateTime(QDate(2013, 1, 15), QTime(12, 0), Qt::UTC)), 41289.5);
    EXPECT_EQ(DateTimeToNumber(QDateTime()), 0);
    EXPECT_EQ(NumberToDate(41289.9), QDate(2013, 1, 15));
    // The fraction is cut towards zero to match; rounding down would give the 28th.
    EXPECT_EQ(NumberToDate(-1.25), QDate(1899, 12, 29));
    EXPECT_EQ(NumberToDate(2958465.5), QDate(9999, 12, 31));
    // One past the last day of year 9999 is refused, as is a value that isn't a number.
    EXPECT_FALSE(NumberToDate(2958466).isValid());
    EXPECT_FALSE(NumberToDate(std::nan("")).isValid());
}

TEST(Kvd2Base, SortedListKeepsOrderAndDuplicateRules)
{
    // The list stores pointers into this array, so equal values can still be told apart by
    // address.
    int v[] = {5, 1, 3, 3, 9};
    TSortedList list;
    list.CompareProc = [](const void* a, const void* b) { return *static_cast<const int*>(a) - *static_cast<const int*>(b); };
    for (int& x : v)
        list.Add(&x);
    ASSERT_EQ(list.Count(), 5);
    std::vector<int> order;
    for (int i = 0; i < list.Count(); ++i)
        order.push_back(*static_cast<int*>(list.Items(i)));
    EXPECT_EQ(order, (std::vector<int>{1, 3, 3, 5, 9}));
    EXPECT_EQ(list.Items(1), &v[3]) << "an equal item goes before those already there";
    int at = -1, four = 4;
    // The search goes by value: looking for v[2] finds the first 3, which is v[3].
    EXPECT_TRUE(list.Find(&v[2], at));
    EXPECT_EQ(at, 1);
    EXPECT_FALSE(list.Find(&four, at));
    // After a miss the index is where the item would go, here before the 5.
    EXPECT_EQ(at, 3);
    EXPECT_EQ(list.Remove(&four), -1);
    EXPECT_EQ(list.Remove(&v[0]), 3);

    list.Duplicates = dupIgnore;
    EXPECT_EQ(list.Add(&v[4]), -1);
    list.Duplicates = dupError;
    EXPECT_THROW(list.Add(&v[1]), EListError);
    // Removing the 5 left four items, and neither refused duplicate changed that.
    EXPECT_EQ(list.Count(), 4);

    TSortedList plain;
    plain.SetSorted(false);
    EXPECT_EQ(plain.Add(&v[4]), 0);
    EXPECT_EQ(plain.Add(&v[1]), 1);
    EXPECT_TRUE(plain.Find(&v[1], at));
    EXPECT_EQ(at, 1);
    // Turning sorting on reorders what is already there; without a CompareProc v[1] comes first,
    // as it lies before v[4] in the array.
    plain.SetSorted(true);  // by the items' addresses
    EXPECT_EQ(plain.Items(0), &v[1]);
}
