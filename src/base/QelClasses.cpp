/*
 * Variant comparison, the application hook object and the working parts of the lists and stores
 * are implemented here. A comparison settles unassigned and null values first, then two texts, and
 * only then reduces both sides to numbers. The name-keyed stores share one pattern: Find gives
 * either the match or the insertion point, and that index goes straight to at or insert. Nothing
 * may change the list between the two steps, and an index kept for later goes stale once an entry
 * is inserted or removed before it.
 */
#include "base/QelClasses.h"

#include "base/Currency.h"
#include "base/QelUtils.h"

#include <QBuffer>
#include <QLocale>

#include <cmath>
#include <optional>

EStringListError EStringListError::IndexError(int Index)
{
    return EStringListError(QStringLiteral("Index jest poza zakresem listy (%1)").arg(Index));
}

// ---- variants

namespace {
bool isText(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QChar || id == QMetaType::QByteArray;
}

// The value as a number of one of three kinds, compared as the program's variants were:
// integers exactly, amounts by their units, anything with a floating-point side as doubles.
struct Number {
    enum Kind { Integer, Amount, Float } kind = Integer;
    qint64 i = 0; // the integer or the amount's units
    double f = 0;
    // The value in whole units, so that integers and amounts meet on one scale; amounts are
    // divided by Currency::Scale.
    long double exact() const
    {
        return kind == Integer ? static_cast<long double>(i)
                               : (kind == Amount ? static_cast<long double>(i) / Currency::Scale : f);
    }
};

// Reads a text as a number the way the program writes them: a point as decimal separator.
std::optional<Number> textToNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Integers are tried first so that long ones keep every digit. "12" becomes an Integer, "12.5"
    // a Float, and an integer too big for 64 bits falls through to a Float.
    const qint64 i = t.toLongLong(&ok);
    if (ok)
        return Number{Number::Integer, i, 0};
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return Number{Number::Float, 0, d};
}

std::optional<Number> toNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return Number{Number::Integer, v.toBool() ? -1 : 0, 0};
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Number{Number::Integer, v.toLongLong(), 0};
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // Above the signed range a cast would turn negative, so the value goes on as a double, at
        // the cost of its lowest digits.
        if (u > qulonglong(INT64_MAX))
            return Number{Number::Float, 0, static_cast<double>(u)};
        return Number{Number::Integer, static_cast<qint64>(u), 0};
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return Number{Number::Float, 0, v.toDouble()};
    default:
        break;
    }
    // Currency gets its type id at run time, so it cannot be a case label above.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return Number{Number::Amount, v.value<Currency>().units(), 0};
    if (isText(v))
        return textToNumber(v.toString());
    return std::nullopt;
}

// Needs only "<" of the type. Values of which neither is less count as equal, which is why NaN
// must be kept out beforehand.
template <class X>
TVarCompare order(const X& a, const X& b)
{
    return a < b ? TVarCompare::Less : (b < a ? TVarCompare::Greater : TVarCompare::Equal);
}
} // namespace

TVarCompare VarCompareValue(const QVariant& A, const QVariant& B)
{
    // This test comes first because an invalid QVariant also reports isNull and would otherwise
    // pass for null.
    const bool aEmpty = !A.isValid(), bEmpty = !B.isValid();
    if (aEmpty || bEmpty)
        return aEmpty && bEmpty ? TVarCompare::Equal : TVarCompare::NotComparable;
    // A null QString is text here and compares as an empty one.
    const bool aNull = A.isNull() && !isText(A), bNull = B.isNull() && !isText(B);
    if (aNull || bNull)
        return aNull && bNull ? TVarCompare::Equal : TVarCompare::NotComparable;
    // Two texts are never read as numbers: "10" is less than "9", while "10" against the number 9
    // is greater.
    if (isText(A) && isText(B))
        return order(A.toString(), B.toString());
    const auto a = toNumber(A), b = toNumber(B);
    if (!a || !b)
        return TVarCompare::NotComparable;
    // Both sides have the same unit, so the stored integers compare exactly, without division.
    if (a->kind == b->kind && a->kind != Number::Float)
        return order(a->i, b->i);
    if (a->kind == Number::Float || b->kind == Number::Float) {
        // Both sides are rounded to double before comparing. An amount of 0.1 held in a wider long
        // double would differ from the double 0.1, though both mean the same value.
        const double x = static_cast<double>(a->exact()), y = static_cast<double>(b->exact());
        if (std::isnan(x) || std::isnan(y))
            return TVarCompare::NotComparable;
        return order(x, y);
    }
    // Only an integer against an amount gets this far.
    return order(a->exact(), b->exact());
}

// Values that cannot be compared are not the same, so NaN does not even equal itself.
bool VarSameValue(const QVariant& A, const QVariant& B)
{
    return VarCompareValue(A, B) == TVarCompare::Equal;
}

// An empty text, even a null QString, is a value and gives false.
bool VarIsEmptyOrNull(const QVariant& V)
{
    return !V.isValid() || (V.isNull() && !isText(V));
}

// ---- TQELApplication

namespace {
TQELApplication*& applicationObject()
{
    static TQELApplication* instance = nullptr;
    return instance;
}
} // namespace

TQELApplication& QELApplication()
{
    auto& instance = applicationObject();
    // Ownership goes to RegisterAutoFreeObject and only a plain pointer stays here; the callback
    // nulls it so that it does not outlast the object.
    if (!instance)
        instance = RegisterAutoFreeObject(std::make_unique<TQELApplication>(), [] { applicationObject() = nullptr; });
    return *instance;
}

TQELApplication* QELApplicationIfExists()
{
    return applicationObject();
}

// ---- TVariantList

int TVariantList::Add(const QString& Name, const QVariant& Value)
{
    // A known name keeps its index and its first spelling; only the value changes.
    int index = 0;
    if (Find(Name, index))
        at(index).value.Value = Value;
    else
        insert(index, Name, TRVariantList{Value});
    NotFound = false;
    return index;
}

void TVariantList::SetValue(const QString& Name, const QVariant& Value)
{
    Add(Name, Value);
}

void TVariantList::GetValue(const QString& Name, QVariant& Value)
{
    int index = 0;
    NotFound = !Find(Name, index);
    // Value is overwritten on a miss too. NotFound tells a missing name from a stored value that
    // is itself unassigned.
    Value = NotFound ? DefaultValue : at(index).value.Value;
}

QVariant TVariantList::GetValue(const QString& Name)
{
    QVariant v;
    GetValue(Name, v);
    return v;
}

void TVariantList::GetValueByIndex(int Index, QVariant& Value)
{
    // A bad index throws here, before NotFound is touched.
    Value = at(Index).value.Value;
    NotFound = false;
}

bool TVariantList::ValueExists(const QString& Name)
{
    int index = 0;
    NotFound = !Find(Name, index);
    return !NotFound;
}

void TVariantList::Clear()
{
    clearEntries();
    NotFound = false;
}

// ---- TSortedList, TIntegerList

int TSortedList::Compare(void* Item1, void* Item2) const
{
    if (OnCompare)
        return OnCompare(Item1, Item2);
    // Addresses compare as signed integers, so small numbers stored as pointers sort with -1
    // before 0.
    const auto a = reinterpret_cast<qintptr>(Item1), b = reinterpret_cast<qintptr>(Item2);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// OnCompare is not consulted here; the order is always numeric. Comparing instead of subtracting
// avoids overflow between far-apart values.
int TIntegerList::Compare(qint32 Item1, qint32 Item2) const
{
    return Item1 < Item2 ? -1 : (Item1 > Item2 ? 1 : 0);
}

QString TIntegerList::GetCommaText() const
{
    QStringList items;
    for (const qint32 v : m_items)
        items.append(QString::number(v));
    return items.join(QLatin1Char(','));
}

// While the list is sorted, "3,1,2" reads back from GetCommaText as "1,2,3".
void TIntegerList::SetCommaText(const QString& Text)
{
    Clear();
    for (const QString& item : SplitDelimitedText(Text, QLatin1Char(','), QLatin1Char('"'))) {
        qint32 v = 0;
        if (!TryStrToInt(item, v))
            throw EQelError(QStringLiteral("\"%1\" nie jest poprawną liczbą całkowitą").arg(item));
        Add(v);
    }
}

// ---- TMemFileBuffer

TRMemFileBuffer::TRMemFileBuffer(const QString& Name, QIODevice* Stream) : Name(Name)
{
    if (!Stream)
        return;
    // The bytes are set before opening because QBuffer refuses setData while open. After opening,
    // the position is at the start.
    m_stream = std::make_unique<QBuffer>();
    m_stream->setData(Stream->readAll());
    m_stream->open(QIODevice::ReadWrite);
}

// Defined here, where QBuffer is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
TRMemFileBuffer::~TRMemFileBuffer() = default;

QIODevice* TRMemFileBuffer::Stream() const
{
    return m_stream.get();
}

int TMemFileBuffer::Put(const QString& Name, QIODevice* Stream)
{
    if (Name.isEmpty())
        return -1;
    int index = 0;
    if (Find(Name, index)) {
        // Stream is not read in this case, so its position does not move. Each Put that returns an
        // index needs its own Release.
        ++at(index).value->RefCount;
        return index;
    }
    return insert(index, Name, std::make_unique<TRMemFileBuffer>(Name, Stream));
}

void TMemFileBuffer::Release(const QString& Name)
{
    int index = 0;
    if (!Find(Name, index))
        return;
    TRMemFileBuffer& entry = *at(index).value;
    // RefCount is public and may already be 0; the test keeps it from going below, and the entry
    // is still erased.
    if (entry.RefCount > 0)
        --entry.RefCount;
    if (entry.RefCount == 0)
        erase(index);
}

// Every caller gets the same stream and so shares its position; seek before reading. The pointer
// dies with the last Release or with Clear.
QIODevice* TMemFileBuffer::GetStream(const QString& Name) const
{
    int index = 0;
    return Find(Name, index) ? at(index).value->Stream() : nullptr;
}
