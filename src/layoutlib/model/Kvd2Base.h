// Base of the layout library: error-list objects, geometry, text and number helpers,
// page lists, identifiers and the seams (message box, busy cursor, shell, clock) that
// tests script. Nothing here reads the environment.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace formqel {

using TPoints = std::vector<QPoint>;
using TIntegerDynArray = std::vector<int>;
using TVariants = QVariantList;

struct TScaleXY {
    double scaleX = 100;
    double scaleY = 100;
};

// Every coordinate read from a layout passes through this clamp before any arithmetic.
constexpr int kMaxCoord = 1000000;
int ClampCoord(qint64 v);

// 64-bit product, quotient rounded half away from zero; -1 for a zero divisor.
int MulDiv(int a, int b, int c);

// Points and rectangles (layout units unless a caller says otherwise).
bool EqualPoints(const QPoint& a, const QPoint& b);
TPoints ConcatPoints(const TPoints& a, const TPoints& b);
void RotatePoints(TPoints& points, const QPoint& center, int angle);
QPoint RotatePoint(const QPoint& point, const QPoint& center, int angle);
void OffsetPoints(TPoints& points, const QPoint& offset);
// Left, top, right, bottom as given (no Qt width arithmetic): right/bottom are edges.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect&) const = default;
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};
TRect PointsBoundsRect(const TPoints& points);
TPoints RectToPoints(const TRect& rect, bool close);
// The rectangle of the first two points as corners (the bounds of fewer).
TRect RectOfTwo(const TPoints& p);
// A value held as a string.
bool IsString(const QVariant& v);
QPoint PointsCenter(const TPoints& points);
bool PointInPolygon(const QPoint& point, const TPoints& polygon);
int LineAngle(const QPoint& p1, const QPoint& p2);
TRect UnionRect(const TRect& a, const TRect& b);
inline TScaleXY ScaleXY(double x, double y) { return {x, y}; }
inline QSize MakeSize(int w, int h) { return QSize(w, h); }

// Texts and numbers.
QString AddTrailingPathDelimiter(const QString& path);
int LastCharPos(QChar ch, const QString& text);
QString CopyFromLastChar(const QString& text, QChar ch);
QString PadLeftSpaces(const QString& text, int length);
bool HexToInt64(const QString& text, qint64& value);
bool StrToIntEx(const QString& text, int& value);
QString BufferToHex(const QByteArray& buffer);
QByteArray StrToHexUTF8(const QString& text);
QString HexUTF8ToStr(const QByteArray& hexText);
QByteArray StrToUTF8(const QString& text);
void AppendVariant(const QVariant& value, TVariants& values);

// The one fixed format record of the library (never read from the environment).
struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QChar(0x00A0);
    QChar DateSeparator = QLatin1Char('-');
    QString ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    QChar ListSeparator = QLatin1Char(';');
};
const TFormatSettings& GetCurrentFormatSettings();

// Rounding to a power of ten d.
int GetRoundingDigits(int decimals, double roundStep);
double RoundHalfAway(int d, double x);
qint64 RoundHalfAwayCurr(int d, qint64 x);  // x in ten-thousandths
double RoundTowardZero(int d, double x);
qint64 RoundTowardZeroCurr(int d, qint64 x);
double RoundAwayFromZero(int d, double x);
qint64 RoundAwayFromZeroCurr(int d, qint64 x);

// Page lists. ParsePagesText (ReadPagesText of PagesText.h) throws EConvertError for a bad
// number or an oversized range.
struct EConvertError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct EListError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// A list of untyped items kept in the order of Compare (or in insertion order when not Sorted).
class TSortedList {
public:
    using TCompareProc = std::function<int(const void*, const void*)>;
    virtual ~TSortedList() = default;
    // The item's index; -1 when dupIgnore keeps an equal item out. dupError throws EListError.
    int Add(void* item);
    // Sorted: binary search (with dupAccept the first equal item); otherwise a linear search.
    // Absent: false, index at the insertion point.
    bool Find(const void* item, int& index) const;
    // The former index of the removed item, -1 when absent.
    int Remove(const void* item);
    void Sort();
    virtual int Compare(const void* a, const void* b) const;
    int Count() const { return int(FItems.size()); }
    void* Items(int i) const { return FItems.at(size_t(i)); }
    void Delete(int i) { FItems.erase(FItems.begin() + i); }
    void Clear() { FItems.clear(); }
    bool Sorted() const { return FSorted; }
    void SetSorted(bool v);
    TCompareProc CompareProc;
    TDuplicates Duplicates = dupAccept;

private:
    std::vector<void*> FItems;
    bool FSorted = true;
};
TIntegerDynArray ParsePagesText(const QString& text);
QString PagesToText(const TIntegerDynArray& pages);

// A number formula: the trimmed text read once as a number with "." as decimal point.
class TFormula {
public:
    QString Formula() const { return FFormula; }
    void SetFormula(const QString& f);
    double ResultValue();
    int Err() const { return FErr; }

private:
    int FErr = 0;
    QString FFormula;
    double FResultValue = 0;
    bool FCalculated = false;
};

// A date text read by a day/month/year format (groups of digits in the format's order).
class TDateAnalyze {
public:
    QString DateFormat, DateSeparator;
    QString DateText() const { return FDateText; }
    void SetDateText(const QString& t);
    QDate ResultValue();  // invalid (the 0 date) on failure, with Err 1
    int Err() const { return FErr; }

private:
    QString FDateText;
    int FErr = 0;
    QDate FResultValue;
    bool FCalculated = false;
};

// Stored date-times are day numbers: days since 30 December 1899 with the time of day as the
// fraction, read off the wall clock with no zone. The number of Moment's wall clock (0 without
// a date), and the date of a number's whole part (invalid outside the years 1 to 9999).
double DateTimeToNumber(const QDateTime& moment);
QDate NumberToDate(double number);

// The date format in words for messages: dd.mm.yyyy with "-" gives dzień-miesiąc-rok.
QString DateFormatToWords(const QString& dateFormat, const QString& dateSeparator);

// Seams: message boxes, busy cursor, shell open and the clock go through these hooks so
// that tests and batch runs script them.
struct TLibSeams {
    std::function<int(const QString& text, const QString& caption, int flags)> MessageBox;
    std::function<void(bool busy)> SetBusyCursor;
    std::function<bool(const QString& fileName, const QString& params)> ShellOpen;
    std::function<QDateTime()> Now;
    std::function<qint64()> ProcessId;
    // The save dialog: the chosen file name, empty when cancelled (the default cancels).
    std::function<QString(const QString& caption, const QString& proposal, const QString& filter)> SaveFileName;
};
TLibSeams& LibSeams();

constexpr int MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
              MB_ICONASTERISK = 0x40, MB_ICONMASK = 0xF0;
int ShowLibMessageBox(const QString& text, const QString& caption, int flags);
int ShowLibMessageBoxByIcon(const QString& text, int flags);
bool ShellOpenFile(const QString& fileName, const QString& params);
QString NewUniqueID();
void BeginWaitCursor();
void EndWaitCursor();
int WaitCursorLevel();

// Error list and parent chain of the objects handed across the library's interface.
class TTarvikMainObject {
public:
    explicit TTarvikMainObject(TTarvikMainObject* parent = nullptr);
    virtual ~TTarvikMainObject();
    TTarvikMainObject(const TTarvikMainObject&) = delete;
    TTarvikMainObject& operator=(const TTarvikMainObject&) = delete;

    int AddRef();
    int Release();  // frees the object at 0
    int RefCount() const { return FRefCount; }

    int ErrorCount() const;
    int ErrorsClear();
    int GetErrorID(int index, int& id) const;
    void AddError(int errId, const QStringList& texts = {});
    const QStringList& Errors() const { return FErrors; }

    int AddObj(TTarvikMainObject* child);
    int RemoveObj(TTarvikMainObject* child);
    int ObjectCount() const { return int(FObjList.size()); }
    TTarvikMainObject* Parent() const { return FParent; }

    // Late binding is not served: these return success and leave the outputs untouched.
    int GetTypeInfoCount(int*) { return 0; }
    int GetTypeInfo(int, int, void**) { return 0; }
    int GetIDsOfNames(const void*, void*, int, int, int*) { return 0; }
    int Invoke(int, const void*, int, int, void*, void*, void*, unsigned*) { return 0; }

    static int LiveObjectCount();

private:
    QStringList FErrors;
    std::vector<TTarvikMainObject*> FObjList;
    TTarvikMainObject* FParent = nullptr;
    int FRefCount = 0;
};

}  // namespace formqel
