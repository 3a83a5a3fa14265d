/*
 * Generates an XML document from a schema and from conditions and values looked up by element
 * path, and reports what breaks the schema. GenerateXML takes a model built earlier from the same
 * files or builds one; BuildXML then walks it through generateNode, generatePass and
 * generateElement into a tree of OutNode, which serialize writes and FormatXML lays out. The walk
 * shares m_currentPath, m_currentPrefix and m_pass: they form lookup keys and the wording of
 * findings, so they must be current before a value is validated. Findings mostly go through
 * addFinding, which drops a line already reported.
 */
#include "efiling/core/QelXSDXML.h"

#include "base/Currency.h"
#include "base/QelClasses.h"
#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Rounding.h"
#include "base/SafeFile.h"
#include "base/Seams.h"

#include <pugixml.hpp>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

// One element of the document being generated.
struct TQelXSDXML::OutNode {
    // Holds the prefix too, as generateElement appends it; the root gets its bare name from
    // BuildXML. ChildNamed and checkUnique compare this whole string.
    QString Name;
    std::vector<std::pair<QString, QString>> Attributes; // in the order set
    QString Text;
    // Held by pointer so that a node keeps its address while the list grows; the walk and
    // UniqueEntry both keep raw pointers to nodes.
    std::vector<std::unique_ptr<OutNode>> Children;

    OutNode* Append(const QString& ChildName)
    {
        Children.push_back(std::make_unique<OutNode>());
        Children.back()->Name = ChildName;
        return Children.back().get();
    }
    void SetAttribute(const QString& AttrName, const QString& Value)
    {
        // A repeated name replaces the value in its old place: setting a, b and then a again
        // leaves a first, with its new value.
        for (auto& a : Attributes)
            if (a.first == AttrName) {
                a.second = Value;
                return;
            }
        Attributes.emplace_back(AttrName, Value);
    }
    const OutNode* ChildNamed(const QString& ChildName) const
    {
        for (const auto& c : Children)
            if (c->Name == ChildName)
                return c.get();
        return nullptr;
    }
};

// A node registered under a unique constraint.
struct TQelXSDXML::UniqueEntry {
    QString Constraint;
    int CallNo;
    // Borrowed from the tree under m_document, so an entry is good only as long as that document;
    // BuildXML drops both together.
    const OutNode* Node;
};

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Cuts every character up to the blank from both ends, control characters included. A no-break
// space stays, which QString::trimmed would remove.
QString delphiTrim(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= u' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= u' ')
        --e;
    return s.mid(b, e - b);
}

// Counts a surrogate pair once by skipping its low half, because schema lengths are in characters:
// a letter followed by an emoji has size 3 but counts as 2.
qsizetype codePoints(const QString& s)
{
    qsizetype n = 0;
    for (const QChar c : s)
        if (!c.isLowSurrogate())
            ++n;
    return n;
}

// The text as a schema validator sees it: the types derived from token collapse every run of
// blanks into one (line breaks and tabs are already gone from the text written).
QString schemaView(quint8 BaseType, const QString& Written)
{
    static const QSet<quint8> collapsing = {20, 21, 24, 26, 27, 28, 29, 30};
    // Without two blanks in a row there is nothing to collapse, and the text is returned as it
    // came. Blanks at its ends are then kept, so the caller trims first, as validateText does.
    if (!collapsing.contains(BaseType) || !Written.contains(QLatin1String("  ")))
        return Written;
    QString t;
    t.reserve(Written.size());
    // A blank is taken only when the last character kept is not one, so three blanks between two
    // words become one. A leading blank gets in here and is removed by the final trim.
    for (const QChar c : Written)
        if (c != u' ' || t.isEmpty() || t.back() != u' ')
            t += c;
    return t.trimmed();
}

// The colon is part of the result, so it can be put straight before a name: tns:Adres gives
// "tns:", and a name without a colon gives an empty prefix that changes nothing.
QString prefixOf(const QString& name)
{
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? QString() : name.left(colon + 1);
}

// Digits after the point up to the last non-zero one.
int significantDecimals(const QString& fixed)
{
    const qsizetype dot = fixed.indexOf(u'.');
    if (dot < 0)
        return 0;
    // For 12.3400 the point is at 2 and the end moves back from 7 to 5, which gives 5 - 2 - 1 = 2.
    // For 12.000 it stops right after the point and gives 0.
    qsizetype end = fixed.size();
    while (end > dot + 1 && fixed[end - 1] == u'0')
        --end;
    return static_cast<int>(end - dot - 1);
}

// Decimals of a number written in general format with 15 significant digits; an exponent
// counts, so that 1e-05 has five.
int generalDecimals(double x)
{
    // Fifteen digits hide the binary tail of a double, so the sum of 0.1 and 0.2 counts as 0.3
    // with one decimal.
    const QString g = QString::number(x, 'g', 15);
    const qsizetype e = g.indexOf(u'e');
    const int mantissa = significantDecimals(e < 0 ? g : g.left(e));
    const int exponent = e < 0 ? 0 : g.mid(e + 1).toInt();
    // 1.5e-07 has one decimal in its mantissa and exponent -7, so 1 + 7 = 8 decimals. With a large
    // positive exponent the difference drops below zero and is held at 0.
    return std::max(0, mantissa - exponent);
}

int currencyDecimals(Currency c)
{
    qint64 u = c.units() < 0 ? -c.units() : c.units();
    // The units are ten-thousandths, so four decimals is the start and each trailing zero takes
    // one away: 12.5 is 125000 units, loses three zeros and leaves 1. Zero runs down to 0
    // decimals.
    int d = 4;
    while (d > 0 && u % 10 == 0) {
        u /= 10;
        --d;
    }
    return d;
}

QString currencyFixed(Currency c, int decimals)
{
    const qint64 units = c.units();
    // The magnitude is taken in unsigned arithmetic because the lowest qint64 has no positive
    // counterpart.
    const quint64 abs = units < 0 ? quint64(0) - quint64(units) : quint64(units);
    // The fraction is padded to four digits so that 5 units read 0005 and not 5. With -12345
    // units, two decimals give -1.23 and six give -1.234500.
    QString frac = QString::number(abs % Currency::Scale).rightJustified(4, u'0');
    if (decimals < 4)
        frac.truncate(decimals); // the value was rounded to these decimals before
    else
        frac += QString(decimals - 4, u'0');
    QString s = (units < 0 ? QStringLiteral("-") : QString()) + QString::number(abs / Currency::Scale);
    if (decimals > 0)
        s += u'.' + frac;
    return s;
}

// Reads the number with a decimal point whatever the user's locale is. On false the caller reports
// the value as invalid and leaves out the comparison, since out then holds no usable bound.
bool facetNumber(const QVariant& facet, long double& out)
{
    bool ok = false;
    out = QLocale::c().toDouble(facet.toString().trimmed(), &ok);
    return ok;
}

// Accepts whole numbers only: a facet written as 10.0 fails here, although facetNumber would read
// it.
bool facetInt(const QVariant& facet, qint64& out)
{
    bool ok = false;
    out = facet.toString().trimmed().toLongLong(&ok);
    return ok;
}

QString facetText(const QVariant& facet)
{
    return facet.isValid() ? facet.toString() : QStringLiteral("?");
}

// Texts keep a double quote and attribute values an apostrophe; line breaks and tabs in a
// value become references so that the parser hands them back unchanged.
QString escapeXml(const QString& s, bool attribute)
{
    QString out;
    out.reserve(s.size() + 8);
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'\'': out += attribute ? QString(c) : QStringLiteral("&apos;"); break;
        case u'"': out += attribute ? QStringLiteral("&quot;") : QString(c); break;
        case u'\t': out += attribute ? QStringLiteral("&#9;") : QString(c); break;
        case u'\n': out += attribute ? QStringLiteral("&#10;") : QString(c); break;
        // Escaped in texts as well as in attributes, because an XML parser turns a raw carriage
        // return into a line feed when it reads the document.
        case u'\r': out += QLatin1String("&#13;"); break;
        default: out += c;
        }
    }
    return out;
}

// Delphi-style comma text of values: a value holding a blank, comma or quote is quoted.
QString commaText(const QStringList& values)
{
    QStringList parts;
    for (const QString& v : values) {
        // An empty value is quoted too, so that it still shows as an entry of its own. Quotes
        // inside a value are doubled before the outer ones are put on.
        const bool quote = v.isEmpty() || std::any_of(v.begin(), v.end(), [](QChar c) {
                               return c.unicode() <= u' ' || c == u',' || c == u'"';
                           });
        parts.append(quote ? u'"' + QString(v).replace(u'"', QLatin1String("\"\"")) + u'"' : v);
    }
    return parts.join(u',');
}

} // namespace

// An empty model stands in until a schema is read, so GetEnumerations and BuildXML can use m_model
// without testing it for null.
TQelXSDXML::TQelXSDXML() : m_model(std::make_shared<TXSDModel>()) {}

// Defined here, where OutNode is a complete type, as deleting the document tree requires.
TQelXSDXML::~TQelXSDXML() = default;

// ---- values

quint16 TQelXSDXML::ValueTypeCode(const QVariant& Value)
{
    if (!Value.isValid())
        return XSDVarType::Empty;
    // Currency is a type of the program's own, whose id is no constant a case label could use, so
    // it is recognised before the switch.
    if (Value.metaType() == QMetaType::fromType<Currency>())
        return XSDVarType::Currency;
    switch (Value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar: return XSDVarType::String;
    case QMetaType::Bool: return XSDVarType::Boolean;
    case QMetaType::Double: return XSDVarType::Double;
    case QMetaType::Float: return XSDVarType::Single;
    case QMetaType::Int: return XSDVarType::Integer;
    case QMetaType::Long:
    case QMetaType::LongLong: return XSDVarType::Int64;
    case QMetaType::Short: return XSDVarType::Smallint;
    case QMetaType::SChar:
    case QMetaType::Char: return XSDVarType::ShortInt;
    case QMetaType::UChar: return XSDVarType::Byte;
    case QMetaType::UShort: return XSDVarType::Word;
    case QMetaType::UInt: return XSDVarType::LongWord;
    case QMetaType::ULong:
    case QMetaType::ULongLong: return XSDVarType::UInt64;
    // A date and a date with time share one code, so code that needs the value itself has to look
    // at the metatype again, as ValueText and validateDate do.
    case QMetaType::QDateTime:
    case QMetaType::QDate: return XSDVarType::Date;
    // A valid value of a type not listed counts as Empty, and ValueText then gives an empty text
    // for it.
    default: return XSDVarType::Empty;
    }
}

QString TQelXSDXML::ValueTypeName(const QVariant& Value)
{
    switch (ValueTypeCode(Value)) {
    case XSDVarType::Smallint: return QStringLiteral("Smallint");
    case XSDVarType::Integer: return QStringLiteral("Integer");
    case XSDVarType::Single: return QStringLiteral("Single");
    case XSDVarType::Double: return QStringLiteral("Double");
    case XSDVarType::Currency: return QStringLiteral("Currency");
    case XSDVarType::Date: return QStringLiteral("Date");
    case XSDVarType::Boolean: return QStringLiteral("Boolean");
    case XSDVarType::ShortInt: return QStringLiteral("ShortInt");
    case XSDVarType::Byte: return QStringLiteral("Byte");
    case XSDVarType::Word: return QStringLiteral("Word");
    case XSDVarType::LongWord: return QStringLiteral("LongWord");
    case XSDVarType::Int64: return QStringLiteral("Int64");
    case XSDVarType::UInt64: return QStringLiteral("UInt64");
    case XSDVarType::String: return QStringLiteral("String");
    default: return QStringLiteral("Empty");
    }
}

// The date of day number 0. validateDate compares with it to tell a date left blank from one that
// is merely too early.
QDateTime TQelXSDXML::ZeroDate()
{
    return NumberToDateTime(0);
}

// The plain text of a value, used in findings, for attributes and as the first text of an element.
// It is not the schema form: a Boolean reads True or False here, while validate writes 1 or 0.
QString TQelXSDXML::ValueText(const QVariant& Value)
{
    switch (ValueTypeCode(Value)) {
    case XSDVarType::Empty: return QString();
    case XSDVarType::String: return Value.toString();
    case XSDVarType::Boolean: return Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case XSDVarType::Double:
    case XSDVarType::Single: return QString::number(Value.toDouble(), 'g', 15);
    case XSDVarType::Currency: {
        const Currency c = Value.value<Currency>();
        return currencyFixed(c, currencyDecimals(c));
    }
    case XSDVarType::Date: {
        const QDateTime dt = Value.metaType().id() == QMetaType::QDate ? QDateTime(Value.toDate(), QTime(0, 0))
                                                                       : Value.toDateTime();
        // An invalid date gives an empty text instead of a made-up day.
        if (!dt.isValid())
            return QString();
        QString s = dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        // Midnight counts as a date without a time, so the time is added only when it differs from
        // 00:00:00.
        if (dt.time() != QTime(0, 0))
            s += u' ' + dt.time().toString(QStringLiteral("hh:mm:ss"));
        return s;
    }
    // Kept apart from the signed default because a value above the qint64 range would not survive
    // toLongLong.
    case XSDVarType::UInt64: return QString::number(Value.toULongLong());
    default: return QString::number(Value.toLongLong());
    }
}

// ---- findings

void TQelXSDXML::ReportErrors(TXSDClass* Sender, const QString& Name, TXSDClass* Element, int ItemIndex)
{
    // The handler gets the whole pending list before it is cleared. Only afterwards are the lines
    // remembered, case-folded, in the set that addFinding consults.
    if (OnErrors)
        OnErrors(Sender, Name, Element, ItemIndex, m_pendingErrors);
    for (const QString& line : std::as_const(m_pendingErrors))
        m_reportedErrors.insert(line.toCaseFolded());
    m_pendingErrors.clear();
}

void TQelXSDXML::addFinding(TXSDClass* Sender, const QString& Name, int ItemIndex, const QString& Line)
{
    // The line usually carries the name, the value and the pass number, so the same fault in
    // another occurrence is a different line and gets through; only an exact repeat, letter case
    // aside, is dropped.
    if (m_reportedErrors.contains(Line.toCaseFolded()))
        return;
    m_pendingErrors.append(Line);
    ReportErrors(Sender, Name, Sender, ItemIndex);
}

void TQelXSDXML::valueError(TXSDClass* C, const QVariant& Value, const QString& Message)
{
    const QString prefix = m_currentPrefix;
    // Name, path and pass come from the state of the walk and not from C, so the caller must have
    // set m_currentPrefix, m_currentPath and m_pass for this element first.
    const QString name = prefix + C->Kind + QStringLiteral(", ") + m_currentPath;
    const QString value = ValueText(Value);
    const QString pass = QString::number(m_pass);
    // The texts go into a single arg call, which replaces the placeholders in one go; a percent
    // sign and digit inside a value is therefore not taken for a placeholder.
    const QString line =
        C->Documentation.isEmpty()
            ? QStringLiteral("Nazwa: %1, Wartość: %2, Nr Wywołania: %3 Komunikat: %4.").arg(name, value, pass, Message)
            : QStringLiteral("Nazwa: %1, Opis: %2, Wartość: %3, Nr Wywołania: %4 Komunikat: %5.")
                  .arg(name, C->Documentation, value, pass, Message);
    addFinding(C, prefix + C->Kind + QStringLiteral(", ") + prefix + C->Name, m_pass, line);
}

// An attribute is no TXSDClass, so the finding is sent in the name of the element that owns it,
// with the attribute's name beside it.
void TQelXSDXML::attributeError(TXSDClass* Owner, const TXSDAttribute& A, const QVariant& Value,
                                const QString& Message)
{
    const QString line = QStringLiteral("Nazwa: %1, Wartość: %2, Nr Wywołania: %3 Komunikat: %4.")
                             .arg(A.Name, ValueText(Value), QString::number(m_pass), Message);
    addFinding(Owner, A.Name, m_pass, line);
}

// ---- schema reading

// One schema file as read: its bytes, or why there are none.
struct TQelXSDXML::TSchemaFile {
    QString Name;
    std::optional<QByteArray> Bytes;
    QString Reason;
    // The reason takes part in the comparison, so a file that could not be had matches only when
    // it is missing again for the same reason.
    bool operator==(const TSchemaFile&) const = default;
};

// A model built in this run, with the files it was read from and the findings its reading
// gave, in order.
//
// What the generators keep: the model of a schema, built once a run and shared, read-only,
// by every generator of any thread (the list of models is under a lock; what a generation
// changes, the choices it took, is the generator's own). It is kept under everything its
// building read: the bytes of each file in the order the reading asked for them (or why a
// file could not be had) and UnboundedValue. A generator takes it only when the files it
// is handed now are those same bytes, asked for in the same order; the findings the
// building gave are handed to it again. A model whose building failed is not kept, and a
// main schema that is not XML leaves nothing to keep: it is read, and reported, each time.
struct TQelXSDXML::TSharedSchema {
    int UnboundedValue = 0;
    std::vector<TSchemaFile> Files; // the main schema first, then the included ones as read
    std::vector<std::pair<QString, QString>> Findings; // file name, line
    std::shared_ptr<const TXSDModel> Model;
};

TQelXSDXML::TSchemaFile TQelXSDXML::fetchSchemaFile(const QString& FileName)
{
    TSchemaFile file{FileName, std::nullopt, QString()};
    // The owner is asked first for any file. An optional left unset means it did not supply the
    // file; an empty byte array counts as supplied and goes on to the XML parser.
    std::optional<QByteArray> stream;
    if (OnGetXSDStream)
        OnGetXSDStream(this, FileName, stream);
    if (!stream) {
        // Only the main schema, which the owner named itself, may come from the file system.
        if (FileName != XSDFileName) {
            file.Reason = QStringLiteral("brak pliku");
            return file;
        }
        // a regular file only, read whole within the bound: a pipe or a device is neither read
        // nor waited on
        QByteArray bytes;
        // The size limit has a message of its own that names the bound in MiB; other errors are
        // put into words by ReadErrorText.
        if (const int error = FileLayer().ReadAll(FileName, bytes, MaxXmlInputSize); error == EFBIG) {
            file.Reason = QStringLiteral("plik jest większy niż %1 MiB").arg(MaxXmlInputSize / (1024 * 1024));
            return file;
        } else if (error != 0) {
            file.Reason = QStringLiteral("nie można otworzyć pliku: %1").arg(ReadErrorText(error));
            return file;
        }
        stream = std::move(bytes);
    }
    file.Bytes = std::move(stream);
    return file;
}

// Fetches and parses one file without touching the shared models. buildModel does not use it
// because it has to keep the bytes for later comparison.
bool TQelXSDXML::LoadXSDDocument(pugi::xml_document& Document, const QString& FileName, QString& Reason)
{
    const TSchemaFile file = fetchSchemaFile(FileName);
    if (!file.Bytes) {
        Reason = file.Reason;
        return false;
    }
    return LoadXmlText(Document, *file.Bytes, Reason);
}

bool TQelXSDXML::choiceSelected(const TXSDClass* Alternative) const
{
    // An alternative without an entry counts as not taken; selectChoice records nothing for one
    // that has no condition when no earlier one was selected.
    const auto it = m_choiceSelected.find(Alternative);
    return it != m_choiceSelected.end() && it->second;
}

bool TQelXSDXML::anyChoiceSelected(const TXSDClass* Choice) const
{
    return std::any_of(Choice->Children.begin(), Choice->Children.end(),
                       [this](const TXSDClassPtr& c) { return choiceSelected(c.get()); });
}

QString TQelXSDXML::alternativeNames(const TXSDClass* Choice)
{
    QStringList names;
    // An alternative without a name, such as a nested sequence, is listed by its kind.
    for (const auto& c : Choice->Children)
        names << (c->Name.isEmpty() ? c->Kind : c->Name);
    return names.join(QStringLiteral(", "));
}

void TQelXSDXML::GenerateXML(bool Generate, QString& XML)
{
    if (!Active) {
        // The notice goes into XML itself, so an inactive component hands back a text that is not
        // a document.
        XML = QStringLiteral("Proszę aktywować komponent");
        return;
    }
    XML.clear();
    // Cleared before the schema is read, since reading already gives findings; those of a shared
    // model are handed out again and must not look like repeats.
    m_reportedErrors.clear();
    // With a blank file name the model from an earlier call is used as it stands.
    if (!XSDFileName.trimmed().isEmpty()) {
        std::vector<TSchemaFile> fetched;
        fetched.push_back(fetchSchemaFile(XSDFileName));
        if (!buildModel(std::move(fetched)))
            return;
    }
    // Without Generate only the schema is read and XML stays empty. The stop request is read here
    // but not reset, so clearing it is left to whoever set it.
    if (Generate && !StopRequested.load(std::memory_order_relaxed))
        BuildXML(XML);
}

// The models of this run (see TSharedSchema); a few schemas serve a run, the oldest goes
// when more come.
struct TQelXSDXML::TSharedSchemas {
    static constexpr size_t Max = 16;
    std::mutex Mutex;
    // Oldest first. The entries are shared pointers, so a model pushed out of the list lives on
    // for the generators that still hold it.
    std::vector<std::shared_ptr<const TSharedSchema>> List;

    static TSharedSchemas& OfRun()
    {
        // The language initialises a local static once, even when several threads come here
        // together.
        static TSharedSchemas schemas;
        return schemas;
    }
};

bool TQelXSDXML::takeSharedModel(std::vector<TSchemaFile>& Fetched)
{
    // A model read from the same files serves: the files are asked for in the order a reading
    // asks for them, each once, and compared with those it was read from.
    TSharedSchemas& schemas = TSharedSchemas::OfRun();
    std::vector<std::shared_ptr<const TSharedSchema>> candidates;
    {
        // The lock covers only the copying of pointers. Fetching files calls the owner's handler
        // and may read from disk, which must not hold up the other generators.
        const std::lock_guard lock(schemas.Mutex);
        for (const auto& schema : schemas.List)
            if (schema->UnboundedValue == UnboundedValue && schema->Files.front() == Fetched.front())
                candidates.push_back(schema);
    }
    // Starts at 1 because the main schema was compared when the candidates were collected. For a
    // model of a main file and two included ones, rounds 1 and 2 compare those and round 3 finds
    // the size reached and takes the model.
    for (size_t i = 1; !candidates.empty(); ++i) {
        // those left agree on the files so far, so on which file comes next
        const TSharedSchema& first = *candidates.front();
        if (i == first.Files.size()) {
            m_model = first.Model;
            // The findings go through addFinding, so this generator's owner hears of them just as
            // if the schema had been read now.
            for (const auto& [file, line] : first.Findings)
                addFinding(nullptr, file, 0, line);
            return true;
        }
        // A file is fetched at most once per position. What was fetched stays in the caller's list
        // even when no candidate is left, and buildModel goes on from there.
        if (i == Fetched.size())
            Fetched.push_back(fetchSchemaFile(first.Files[i].Name));
        std::erase_if(candidates, [&](const auto& Schema) { return !(Schema->Files[i] == Fetched[i]); });
    }
    return false;
}

bool TQelXSDXML::buildModel(std::vector<TSchemaFile> Fetched)
{
    // The entries are keyed by the addresses of classes in the previous model and would mean
    // nothing, or the wrong class, for the next one.
    m_choiceSelected.clear();
    if (takeSharedModel(Fetched))
        return true;
    auto model = std::make_shared<TXSDModel>();
    auto shared = std::make_shared<TSharedSchema>();
    // Set before parsing and stored beside the model, because takeSharedModel matches on it: a
    // model built with another value does not serve.
    model->UnboundedValue = shared->UnboundedValue = UnboundedValue;
    // Assigned before the files are parsed, so after a failure the generator holds this new model
    // and not that of the previous schema.
    m_model = model;
    const auto report = [&](const QString& File, const QString& Line) {
        // Each finding is both stored for later takers of the model and reported at once. Findings
        // about a failed main schema or root skip the storing, since such a model is not kept.
        shared->Findings.emplace_back(File, Line);
        addFinding(nullptr, File, 0, Line);
    };
    const auto reportModelFindings = [&](const QString& File) {
        for (const QString& f : std::as_const(model->Findings))
            report(File, f);
        // Emptied after each file so that the next call does not report the same lines again under
        // another file name.
        model->Findings.clear();
    };
    pugi::xml_document main;
    QString reason = Fetched.front().Reason;
    if (!Fetched.front().Bytes || !LoadXmlText(main, *Fetched.front().Bytes, reason)) {
        ShowMessageBox(QStringLiteral("Wybrany plik jest nieprawidlowy"), QStringLiteral("Błąd"), MB::OK | MB::ICONERROR);
        addFinding(nullptr, XSDFileName, 0,
                   QStringLiteral("Nie można wczytać pliku schematu %1: %2.").arg(XSDFileName, reason));
        // The only failing return: without a readable main schema GenerateXML stops. Later
        // failures give findings and still return true, so a document is attempted.
        return false;
    }
    const pugi::xml_node schema = main.document_element();
    model->ParseSchemaNode(schema, nullptr);
    reportModelFindings(XSDFileName);
    // The list grows while the included files are read.
    for (qsizetype i = 0; i < model->Included.size(); ++i) {
        const QString file = model->Included[i];
        // Position 0 of Fetched is the main schema, so included file i belongs at i + 1.
        const size_t at = size_t(i) + 1;
        // A file fetched while looking for a shared model is reused only if it is the one wanted
        // at this place. Otherwise it and those after it are dropped, which keeps the list in
        // reading order.
        if (at >= Fetched.size() || Fetched[at].Name != file) {
            Fetched.resize(at);
            Fetched.push_back(fetchSchemaFile(file));
        }
        pugi::xml_document doc;
        reason = Fetched[at].Reason;
        if (!Fetched[at].Bytes || !LoadXmlText(doc, *Fetched[at].Bytes, reason)) {
            report(file, QStringLiteral("Nie można wczytać pliku schematu %1: %2.").arg(file, reason));
            // An included file that cannot be had does not end the reading: the finding is stored,
            // and the model is built from the rest.
            continue;
        }
        model->ParseSchemaNode(doc.document_element(), nullptr);
        reportModelFindings(file);
    }
    pugi::xml_node rootElement;
    // The first global element in file order becomes the root of the document; the search looks
    // only at direct children of the main schema.
    for (const pugi::xml_node c : schema.children())
        if (std::strcmp(c.name(), "xsd:element") == 0) {
            rootElement = c;
            break;
        }
    // A shared model serves every generator: its classes name none of them.
    bool built = false;
    if (!rootElement) {
        const QString text = QStringLiteral("Nastąpił błąd odczytu pliku - nie znaleziono głównego elementu!");
        ShowMessageBox(text, QStringLiteral("Błąd"), MB::OK | MB::ICONERROR);
        addFinding(nullptr, XSDFileName, 0, QStringLiteral("%1 (%2)").arg(text, XSDFileName));
    } else if (!model->BuildModel(rootElement, nullptr)) {
        const QString text = QStringLiteral("Nie znaleziono obiektu na liscie klas");
        ShowMessageBox(text, QStringLiteral("Błąd"), MB::OK | MB::ICONERROR);
        const QString name = QString::fromUtf8(rootElement.attribute("name").value());
        addFinding(nullptr, name, 0, QStringLiteral("%1: %2").arg(text, name));
    } else {
        built = true;
    }
    reportModelFindings(XSDFileName);
    // a model that failed is used as it is (its findings are the generation's), never kept
    if (!built)
        return true;
    // Cuts the list to the main schema and the included files, so that the key holds exactly the
    // files this reading used.
    Fetched.resize(size_t(model->Included.size()) + 1);
    shared->Files = std::move(Fetched);
    shared->Model = model;
    TSharedSchemas& schemas = TSharedSchemas::OfRun();
    // Building runs outside the lock, so two threads may each store a model of the same files;
    // takeSharedModel then takes the first that matches.
    const std::lock_guard lock(schemas.Mutex);
    // Making room before adding keeps the list at no more than Max entries.
    if (schemas.List.size() >= TSharedSchemas::Max)
        schemas.List.erase(schemas.List.begin());
    // The report lambda writes through shared, so nothing may be reported through it after this
    // move.
    schemas.List.push_back(std::move(shared));
    return true;
}

QString TQelXSDXML::GetEnumerations(const QString& TypeName) const
{
    return m_model->GetEnumerations(TypeName);
}

// ---- generation

void TQelXSDXML::BuildXML(QString& XML)
{
    // State left by the previous generation goes first. m_uniqueNodes points into the old document
    // and must be emptied with it. The choices taken are not cleared here but in buildModel.
    m_document.reset();
    m_pathStack.clear();
    m_uniqueNodes.clear();
    m_lastValues.clear();
    m_passes = 0;
    m_stopped = false;
    m_currentPath.clear();
    m_currentPrefix.clear();
    const std::shared_ptr<TXSDElement> root = m_model->Root;
    if (root) {
        m_document = std::make_unique<OutNode>();
        m_document->Name = root->Name;
        try {
            // Index -1 marks the root: generateElement then fills the node it is given instead of
            // appending a new one.
            generateNode(root.get(), m_document.get(), -1, QString(), 0);
        } catch (const EQelError& e) {
            addFinding(root.get(), root->Name, 0,
                       QStringLiteral("Nazwa: %1, Komunikat: Błąd podczas tworzenia elementu: %2.").arg(root->Name, e.message()));
        } catch (const std::exception& e) {
            addFinding(root.get(), root->Name, 0,
                       QStringLiteral("Nazwa: %1, Komunikat: Błąd podczas tworzenia elementu: %2.")
                           .arg(root->Name, QString::fromLocal8Bit(e.what())));
        }
    }
    // Also reached after an exception or a stop, so XML then holds the part of the document made
    // so far.
    XML = serialize();
    LogicalXMLBody = FormatXML(XML, true, true);
    // Forgotten at the end so that another generation from the same model reports its faults anew.
    m_reportedErrors.clear();
}

void TQelXSDXML::generateNode(TXSDClass* Class, OutNode* ParentNode, int Index, QString Prefix, int Depth)
{
    if (m_stopped)
        return;
    const QString refName = !Class->Ref.isEmpty() ? Class->Ref : Class->ResolvedRef;
    // Prefix is this call's own copy: a prefix taken from the reference holds for this node and is
    // offered to its children, but does not reach its siblings.
    if (refName.contains(u':'))
        Prefix = prefixOf(refName);
    const bool named = !Class->Name.isEmpty();
    bool pushed = false;
    if (named) {
        // This path is the key under which conditions and values are looked up, and it also names
        // the element in findings. The parent's path loses its prefixes before this element's
        // prefix and name are added after a dot.
        m_currentPath = m_currentPath.isEmpty() ? Prefix + Class->Name
                                                : StripNamespacePrefixes(m_currentPath) + u'.' + Prefix + Class->Name;
        // An unnamed group adds no step, so what is inside it is keyed under the nearest named
        // ancestor. pushed records whether leave has anything to take off.
        if (m_pathStack.isEmpty() || m_pathStack.last() != m_currentPath) {
            m_pathStack.append(m_currentPath);
            pushed = true;
        }
    }
    // Has to run on each normal way out once the path is pushed. An exception skips it, which is
    // why generateChildren keeps copies of the path and the stack.
    const auto leave = [&]() {
        if (named && pushed) {
            m_pathStack.removeLast();
            m_currentPath = m_pathStack.isEmpty() ? QString() : m_pathStack.last();
        }
    };
    m_currentPrefix = Prefix;
    // Findings given before the first pass need a pass number too; the root's index of -1 becomes
    // 0.
    m_pass = std::max(Index, 0);
    // A schema type may contain itself, so the recursion is bounded; the branch is reported and
    // cut off here while its siblings go on.
    if (Depth > TXSDModel::MaxDepth) {
        valueError(Class, QVariant(),
                   QStringLiteral("Zbyt głębokie zagnieżdżenie elementów schematu (ponad %1 poziomy); "
                                  "dalszych elementów nie utworzono")
                       .arg(TXSDModel::MaxDepth));
        leave();
        return;
    }
    // A missing bound is -1. When both are missing n becomes 0, which gives the single pass of an
    // element that occurs once.
    int n = std::max(Class->MaxOccurs, Class->MinOccurs);
    if (n == -1)
        n = 0;
    if (n > MaxOccursCap) {
        valueError(Class, QVariant(),
                   QStringLiteral("Liczba wystąpień %1 przekracza dopuszczalne %2").arg(n).arg(MaxOccursCap));
        n = MaxOccursCap;
    }
    TPass pass{.Class = Class, .ParentNode = ParentNode, .Index = Index, .Prefix = Prefix, .Depth = Depth};
    // The bound is included on purpose: with maxOccurs 3 the passes are 0 to 3, and if the fourth
    // is written too, checkOccurrences sees 4 against 3 and reports it.
    for (int i = 0; i <= n && !m_stopped; ++i) {
        if (StopRequested.load(std::memory_order_relaxed)) {
            m_stopped = true;
            break;
        }
        // Every pass counts, so that nested repetitions cannot multiply without end.
        if (++m_passes > MaxPasses) {
            // m_stopped is tested by the loops of the enclosing calls as well, so the whole walk
            // unwinds and not just this element.
            m_stopped = true;
            addFinding(Class, Class->Name, 0,
                       QStringLiteral("Schemat wymaga utworzenia ponad %1 elementów; tworzenie dokumentu przerwano.")
                           .arg(MaxPasses));
            break;
        }
        pass.I = i;
        // The occurrence number handed to the owner. A child in its first pass takes over its
        // parent's number: under parent occurrence 2, child passes 0, 1 and 2 give 2 and pass 3
        // gives 3.
        pass.CallNo = std::max(i, Index);
        // Only I, CallNo and Stop are renewed for a pass. Use and Written carry over, Written
        // being the count checkOccurrences reads after the loop.
        pass.Stop = false;
        generatePass(pass);
        if (pass.Stop)
            break;
    }
    // After a stop the counts are incomplete, and checking them would report elements as missing
    // that were just not reached. The check needs m_currentPath, so it comes before leave.
    if (!m_stopped)
        checkOccurrences(pass);
    leave();
}

void TQelXSDXML::generatePass(TPass& P)
{
    const bool named = !P.Class->Name.isEmpty();
    // The choice has to be settled first, because the count of written groups and generateChildren
    // both read its result.
    if (P.Class->IsChoice)
        selectChoice(P);
    OutNode* node = nullptr;
    bool madeNode = false;
    if (named) {
        node = generateElement(P);
        if (P.Stop)
            return;
        madeNode = node != nullptr;
    } else {
        useGroup(P);
        // A group has no element of its own, so its children are appended directly to the node
        // around it.
        node = P.ParentNode;
    }
    // An element counts as written when a node was made; a choice only when one of its
    // alternatives was taken, since otherwise it leaves nothing in the document.
    if (named ? madeNode : P.Use && (!P.Class->IsChoice || anyChoiceSelected(P.Class)))
        ++P.Written;
    if (P.Use && node)
        generateChildren(P.Class, node, P.CallNo, P.Prefix, P.Depth);
    // Comes after the children because the values compared are the texts of child elements.
    if (named && P.Class->IsUnique && madeNode)
        checkUnique(P.Class, node, P.Prefix, P.I);
}

// What the schema says of the number of occurrences of an element or choice, checked on what
// its passes wrote: the passes run to maxOccurs and one more, and a condition may leave out what
// the schema requires. An alternative its choice did not take is not looked at.
void TQelXSDXML::checkOccurrences(const TPass& P)
{
    const TXSDClass* C = P.Class;
    const bool group = C->Name.isEmpty();
    // a sequence is written whenever its element is
    if (group ? !C->IsChoice : C->Kind != QLatin1String("element"))
        return;
    if (C->Parent && C->Parent->IsChoice && !choiceSelected(C))
        return;
    // A missing bound means exactly one, as the schema language defines it.
    const int most = C->MaxOccurs == -1 ? 1 : C->MaxOccurs;
    const int least = C->MinOccurs == -1 ? 1 : C->MinOccurs;
    QString message;
    // At most one message is given. With bounds 2 and 3, four written is too many, none is a
    // missing element and one is too few. An unbounded maximum skips only the first test.
    if (!C->MaxUnbounded && P.Written > most)
        message = QStringLiteral("Liczba wystąpień elementu (%1) przekracza dopuszczalną w schemacie (%2)").arg(P.Written).arg(most);
    else if (P.Written == 0 && least > 0)
        message = group ? QStringLiteral("Brak wymaganego przez schemat jednego z elementów: %1").arg(alternativeNames(C))
                        : QStringLiteral("Brak elementu wymaganego przez schemat");
    else if (P.Written < least)
        message = QStringLiteral("Liczba wystąpień elementu (%1) jest mniejsza od wymaganej w schemacie (%2)").arg(P.Written).arg(least);
    if (message.isEmpty())
        return;
    const QString kind = P.Prefix + C->Kind;
    const QString name = C->Name.isEmpty() ? kind : kind + QStringLiteral(", ") + P.Prefix + C->Name;
    addFinding(P.Class, name, P.I,
               QStringLiteral("Nazwa: %1, %2, Komunikat: %3.").arg(kind, m_currentPath, message));
}

// The first alternative of a choice whose condition holds is the one written.
void TQelXSDXML::selectChoice(TPass& P)
{
    QString text;
    bool selected = false;
    for (const auto& child : P.Class->Children) {
        // The remaining alternatives are set to false explicitly, because an earlier pass may have
        // recorded one of them as taken.
        if (selected) {
            m_choiceSelected[child.get()] = false;
            continue;
        }
        const QString key = DefinitionKey(TDefinitionKeyKind::ChoiceAlternative, m_currentPath, P.Prefix, child.get());
        // An alternative without a condition is passed over and cannot be selected here. With a
        // condition but no handler, the alternative counts as chosen.
        if (Conditions.FindNotBlank(key, text)) {
            P.Use = true;
            if (OnGetCondition)
                OnGetCondition(child.get(), text, P.CallNo, P.Use);
            m_choiceSelected[child.get()] = P.Use;
            // Use ends up as the answer for the last alternative asked. For an optional choice
            // without a condition of its own, useGroup leaves it so.
            selected = P.Use;
        }
    }
}

// The element itself with its value and attributes, or nullptr when it is not written (Stop
// when its condition or choice leaves it out).
TQelXSDXML::OutNode* TQelXSDXML::generateElement(TPass& P)
{
    QString text;
    OutNode* node = nullptr;
    const QString key = m_currentPath;
    if (Conditions.FindNotBlank(key, text)) {
        P.Use = true;
        if (OnGetCondition)
            OnGetCondition(P.Class, text, P.CallNo, P.Use);
    } else {
        P.Use = true;
    }
    // Inside a choice the selection has the last word: whatever the element's own condition gave
    // just above is replaced.
    if (P.Class->Parent && P.Class->Parent->IsChoice)
        P.Use = choiceSelected(P.Class);
    if (!P.Use) {
        // Ends the repetition too: once a condition fails, later occurrences are not asked for.
        P.Stop = true;
        return nullptr;
    }
    // The value handler may clear Use to leave out an occurrence, but not a required one: with
    // minOccurs 2, calls 0 and 1 are written whatever it says and call 2 is up to it. Stop is not
    // set, so the passes after an occurrence left out still run.
    QVariant value;
    if (Values.Find(key, text) && OnGetValue)
        OnGetValue(P.Class, text, P.Class->TypeCode(), P.CallNo, P.Use, value);
    // Required occurrences are always written.
    if (P.Class->MinOccurs >= P.CallNo + 1 || P.Class->MinOccurs == -1)
        P.Use = true;
    QString elementText;
    // Set again for this pass, since generating the children of an earlier pass has moved both on
    // and valueError would otherwise name the wrong prefix and occurrence.
    m_currentPrefix = P.Prefix;
    m_pass = P.I;
    if (P.Use)
        ValidateElementValue(P.Class, value, elementText);
    if (P.Use) {
        // The root node was made by BuildXML and is only filled in; any other element is appended
        // to its parent with its prefix.
        node = P.Index == -1 ? P.ParentNode : P.ParentNode->Append(P.Prefix + P.Class->Name);
        if (value.isValid())
            node->Text = elementText;
    }
    if (node) {
        for (const auto& a : P.Class->Attributes) {
            // Stays invalid unless a definition for the attribute is found, and an invalid value
            // writes nothing. This holds for a fixed attribute as well: it appears only when it
            // has a definition.
            QVariant attrValue;
            if (Values.Find(DefinitionKey(TDefinitionKeyKind::Attribute, key, P.Prefix, P.Class, a->Name), text)) {
                if (OnGetValue)
                    OnGetValue(P.Class, text, a->TypeCode(), P.CallNo, P.Use, attrValue);
                ValidateAttribute(P.Class, *a, attrValue);
            }
            if (attrValue.isValid())
                node->SetAttribute(a->Name, ValueText(attrValue));
        }
    }
    return node;
}

// An optional sequence or choice without a name is written when its condition holds.
void TQelXSDXML::useGroup(TPass& P)
{
    // Without a condition, an optional group keeps the Use it came with; for a choice,
    // selectChoice may just have set it from the alternatives. Groups that are not optional take
    // the else branch and are used in each pass.
    QString text;
    if (P.Class->MinOccurs == 0 && (P.Class->IsSequence || P.Class->IsChoice)) {
        const QString key = DefinitionKey(P.Class->IsSequence ? TDefinitionKeyKind::OptionalSequence
                                                              : TDefinitionKeyKind::OptionalChoice,
                                          m_currentPath, P.Prefix, P.Class);
        if (Conditions.FindNotBlank(key, text)) {
            P.Use = true;
            if (OnGetCondition)
                OnGetCondition(P.Class, text, P.CallNo, P.Use);
        }
    } else {
        P.Use = true;
    }
}

void TQelXSDXML::generateChildren(TXSDClass* Class, OutNode* node, int callNo, const QString& Prefix, int Depth)
{
    // The prefix of the children comes from the declared type if it has one, then from the
    // reference, and only then from the parent: a type tns:TAdres gives them "tns:".
    QString childPrefix = prefixOf(Class->DeclaredTypeName);
    if (childPrefix.isEmpty())
        childPrefix = prefixOf(!Class->Ref.isEmpty() ? Class->Ref : Class->ResolvedRef);
    if (childPrefix.isEmpty())
        childPrefix = Prefix;
    // Children may be shared with other classes: walk a copy of the list.
    const std::vector<TXSDClassPtr> children = Class->Children;
    for (const auto& child : children) {
        if (m_stopped)
            break;
        if (Class->IsChoice && !choiceSelected(child.get()))
            continue;
        // Kept because an exception leaves generateNode without running its leave; unrestored, the
        // failed child's path would end up in the keys of its siblings.
        const QString path = m_currentPath;
        const QStringList stack = m_pathStack;
        try {
            generateNode(child.get(), node, callNo, childPrefix, Depth + 1);
        } catch (const std::exception& e) {
            // The child's output is incomplete: say so and go on with the next child.
            m_currentPath = path;
            m_pathStack = stack;
            // EQelError carries its message as a QString; for other exceptions only the bytes of
            // what() are at hand, read in the local encoding.
            const QString what = dynamic_cast<const EQelError*>(&e) ? static_cast<const EQelError&>(e).message()
                                                                    : QString::fromLocal8Bit(e.what());
            const QString childName = childPrefix + (child->Name.isEmpty() ? child->Kind : child->Name);
            addFinding(child.get(), childName, callNo,
                       QStringLiteral("Nazwa: %1, Nr Wywołania: %2 Komunikat: Błąd podczas tworzenia elementu: %3.")
                           .arg(m_currentPath.isEmpty() ? childName : m_currentPath + u'.' + childName,
                                QString::number(callNo), what));
        }
    }
    // Each child has set the shared prefix to its own, so the parent's is put back for what is
    // reported next.
    m_currentPrefix = Prefix;
}

void TQelXSDXML::checkUnique(TXSDClass* Class, OutNode* Node, const QString& Prefix, int i)
{
    const QString name = Prefix + Class->Kind + QStringLiteral(", ") + Prefix + Class->Name;
    const auto it = m_model->Uniques.find(Class->UniqueName);
    if (it == m_model->Uniques.end()) {
        // Appended directly and sent with ReportErrors, so the filter for repeated lines does not
        // apply and the finding comes up for each node concerned.
        m_pendingErrors.append(QStringLiteral("Nazwa: %1, Nr Wywołania: %2, UniqueName: %3 ,Komunikat: Nie znaleziono obiektu Unique")
                                   .arg(name, QString::number(i), Class->UniqueName));
        ReportErrors(Class, name, Class, i);
        return;
    }
    const TXSDUnique& u = *it->second;
    const auto fieldValues = [&u](const OutNode* n) {
        QStringList values;
        for (const QString& f : u.Fields) {
            const OutNode* c = n->ChildNamed(f);
            // A field whose child is absent counts as an empty text, so two nodes that both lack
            // it agree on that field.
            values.append(c ? c->Text : QString());
        }
        return values;
    };
    for (const UniqueEntry& e : m_uniqueNodes) {
        // Only nodes of the same constraint whose names equal its selector are compared. The
        // comparison includes the prefix that Name carries.
        if (e.Constraint != u.Name || e.Node->Name != u.Selector || Node->Name != u.Selector)
            continue;
        m_lastValues = fieldValues(Node);
        if (fieldValues(e.Node) == m_lastValues) {
            m_pendingErrors.append(
                QStringLiteral("Nazwa: %1, Nr Wywołania: %2,UniqueName: %3 ,Komunikat: Wystąpiło niedozwolone powtórzenie danych: %4")
                    .arg(name, QString::number(i), Class->UniqueName, commaText(m_lastValues)));
            ReportErrors(Class, name, Class, i);
            return;
        }
    }
    // Registered after the comparison so that a node does not meet itself. For values 1, 2, 1 the
    // third matches the first, is reported and returns above without being registered.
    m_uniqueNodes.push_back({u.Name, i, Node});
}

// ---- validation

void TQelXSDXML::ValidateAttribute(TXSDClass* Owner, const TXSDAttribute& A, QVariant& Value)
{
    // A fixed value replaces whatever the owner gave, without a finding.
    if (A.Fixed.isValid()) {
        Value = A.Fixed;
        return;
    }
    if (!Value.isValid()) {
        attributeError(Owner, A, QVariant(), QStringLiteral("Brak Wartości"));
        return;
    }
    // The mismatch is only reported: the value stays, and generateElement still writes the
    // attribute.
    if (ValueTypeCode(Value) != A.TypeCode())
        attributeError(Owner, A, Value, QStringLiteral("Niezgodność Typów"));
}

void TQelXSDXML::ValidateElementValue(TXSDClass* AElement, QVariant& AValue, QString& AText)
{
    // The plain text is set first, so the branches that return early leave a usable text behind.
    AText = ValueText(AValue);
    if (!AElement)
        throw EQelError(QStringLiteral("Wystąpił błąd w kodzie programu: W ValidateElementValue parametr AElement=nil"));
    TXSDClass* c = AElement;
    // A differing value is reported but not replaced, so the document carries the owner's value;
    // no other check is made for a fixed element.
    if (c->Fixed.isValid()) {
        if (!VarSameValue(AValue, c->Fixed))
            valueError(c, AValue, QStringLiteral("Wartość elementu różna od wartości fixed ") + c->Fixed.toString());
        return;
    }
    // An enumeration of one value is treated like a fixed one, with its own message and without
    // the type checks.
    if (c->Enumerations.size() == 1 && c->Enumerations.front().Value.isValid()) {
        const QVariant& only = c->Enumerations.front().Value;
        if (!VarSameValue(AValue, only))
            valueError(c, AValue,
                       QStringLiteral("Wartość elementu różna od wartości pojedyćczego elementu enumeration ") + only.toString());
        return;
    }
    // No value means nothing to check here; whether the element was required is a matter for the
    // occurrence count.
    if (!AValue.isValid())
        return;
    const QString step1 = AText;
    try {
        validate(c, AValue, AText);
    } catch (const std::exception&) {
        // Whatever a check had begun to change in the text is undone, while the findings it gave
        // remain.
        AText = step1;
    }
}

void TQelXSDXML::validate(TXSDClass* C, QVariant& AValue, QString& AText)
{
    const QString step1 = AText;
    // The checks work on this copy; AText changes only at the end. A check that gives up leaves
    // the copy as it was, so the plain text is kept.
    QString t = step1; // what a check that cannot read the value leaves
    const quint16 code = ValueTypeCode(AValue);
    const auto wrongType = [&](const QString& expected) {
        valueError(C, AValue, QStringLiteral("Nieprawidłowy typ \"%1\". %2").arg(ValueTypeName(AValue), expected));
        t = step1;
    };
    // The check is chosen by the built-in base type, and each one first tests whether the value's
    // own type may serve for it before looking at the facets.
    switch (XSDBuiltinType(C->BaseType).Check) {
    case TXSDCheck::Text:
        if (code != XSDVarType::String)
            wrongType(QStringLiteral("Oczekiwany typ tekstowy."));
        else
            validateText(C, AValue, t);
        break;
    case TXSDCheck::Boolean:
        // Written as 1 or 0 rather than the True or False of ValueText. A Byte is accepted as
        // well, any value above 0 counting as true.
        if (code == XSDVarType::Boolean)
            t = AValue.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        else if (code == XSDVarType::Byte)
            t = AValue.toUInt() > 0 ? QStringLiteral("1") : QStringLiteral("0");
        else {
            valueError(C, AValue, QStringLiteral("Nieprawidłowy typ"));
            t = step1;
        }
        break;
    case TXSDCheck::Decimal:
        // Whole-number types are refused here: a decimal element wants a floating-point, Currency
        // or text value.
        if (code != XSDVarType::Double && code != XSDVarType::Single && code != XSDVarType::Currency &&
            code != XSDVarType::String)
            wrongType(QStringLiteral("Oczekiwany typ zmiennoprzecinkowy."));
        else
            validateDecimal(C, AValue, t);
        break;
    case TXSDCheck::DateTime:
    case TXSDCheck::Time:
    case TXSDCheck::Date:
        if (code != XSDVarType::Date) {
            wrongType(QStringLiteral("Oczekiwany typ \"DataCzas\"."));
        } else if (XSDBuiltinType(C->BaseType).Check == TXSDCheck::Date) {
            validateDate(C, AValue, t);
        } else {
            const QDateTime dt = AValue.metaType().id() == QMetaType::QDate ? QDateTime(AValue.toDate(), QTime(0, 0))
                                                                            : AValue.toDateTime();
            if (!dt.isValid())
                valueError(C, AValue, QStringLiteral("Nieprawidłowa wartość"));
            else if (XSDBuiltinType(C->BaseType).Check == TXSDCheck::Time)
                t = dt.time().toString(QStringLiteral("hh:mm:ss"));
            else
                t = ValueText(dt);
        }
        break;
    case TXSDCheck::Year:
        if (code != XSDVarType::Date && code != XSDVarType::Word && code != XSDVarType::Integer &&
            code != XSDVarType::String)
            wrongType(QStringLiteral("Oczekiwany typ \"DataCzas\", \"Word\", \"Integer\" lub tekstowy."));
        else
            validateYearOrMonth(C, AValue, t, true);
        break;
    case TXSDCheck::Month:
        if (code != XSDVarType::Date && code != XSDVarType::Word && code != XSDVarType::Integer &&
            code != XSDVarType::String)
            wrongType(QStringLiteral("Oczekiwany typ \"DataCzas\", \"Integer\", \"Word\" lub tekstowy."));
        else
            validateYearOrMonth(C, AValue, t, false);
        break;
    case TXSDCheck::Integer:
        if (code != 3 && code != 20 && code != 16 && code != 2 && code != 17 && code != 19)
            wrongType(QStringLiteral("Oczekiwany typ całkowity."));
        else
            validateInteger(C, AValue, t);
        break;
    case TXSDCheck::None:
        t.clear();
        valueError(C, AValue, QStringLiteral("Niezaimplementowany typ danej"));
        break;
    }
    // Compared after the type check because that may have replaced AValue, for instance a date by
    // its year or a decimal by its rounded value. The value is converted to no text for this; only
    // the list in the message is.
    if (!C->Enumerations.empty()) {
        bool found = false;
        QStringList values;
        for (const auto& e : C->Enumerations) {
            values.append(e.Value.toString());
            found = found || VarSameValue(e.Value, AValue);
        }
        if (!found)
            valueError(C, AValue, QStringLiteral("Element musi przyjąć jedną z wartości: %1").arg(values.join(QStringLiteral(", "))));
    }
    // Without a Restriction the element keeps the plain text from ValueText, and the checks above
    // count only for their findings.
    if (C->Restriction)
        AText = t;
}

void TQelXSDXML::validateText(TXSDClass* C, QVariant& AValue, QString& T)
{
    T = delphiTrim(AValue.toString());
    // For base type 0 a line break or tab becomes a blank, and for the others it is dropped. The
    // pair CR LF is replaced first so that it gives one blank and not two.
    if (C->BaseType == 0) {
        T.replace(QLatin1String("\r\n"), QLatin1String(" "));
        T.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    } else {
        T.remove(u'\n').remove(u'\r').remove(u'\t');
    }
    // Every facet the schema gives is checked on the text as the schema sees it, so that no
    // text passes here that a schema validator refuses.
    const QString seen = schemaView(C->BaseType, T);
    const qsizetype l = codePoints(seen);
    bool tooShort = false;
    // The length facets form one chain, so a text gets at most one finding about its length. With
    // a minimum of 3, the text "ab" is reported as too short and the maximum is not looked at.
    if (C->MinLength > 0 && l < C->MinLength) {
        valueError(C, AValue,
                   C->MinLength == 1
                       ? QStringLiteral("Tekst nie może być pusty")
                       : QStringLiteral("Ilość znaków tekstu nie może być mniejsza niż %1 znak/ów").arg(C->MinLength));
        tooShort = true;
    } else if (C->Length >= 0 && l != C->Length) {
        valueError(C, AValue, QStringLiteral("Tekst musi mieć dokładnie %1 znak/ów").arg(C->Length));
        tooShort = l < C->Length;
    } else if (C->MaxLength >= 0 && l > C->MaxLength) {
        valueError(C, AValue, QStringLiteral("Ilość znaków tekstu nie może przekraczać %1 znak/ów").arg(C->MaxLength));
    }
    if (!C->Restriction)
        return;
    // Steps add up while the patterns inside a step are alternatives: the text has to match one
    // pattern of each step. The loop ends at the first step that matchesStep answers with false.
    const std::vector<QStringList> steps = C->Restriction->Steps();
    if (steps.empty())
        return;
    // an empty text already reported as too short is not reported again as missing
    if (!(tooShort && seen.isEmpty()))
        for (const QStringList& step : steps)
            if (!matchesStep(C, AValue, step, seen))
                break;
    AValue = AValue.toString();
}

// One step of patterns: the first that matches the whole text ends it. False when the step
// gave a finding.
bool TQelXSDXML::matchesStep(TXSDClass* C, const QVariant& AValue, const QStringList& Patterns, const QString& Text)
{
    bool lastCompiled = false;
    QString last;
    for (const QString& p : Patterns) {
        // Null means the pattern cannot be compiled. That is reported, and the alternatives after
        // it are still tried.
        const QRegularExpression* re = m_patterns.Compile(p);
        if (!re) {
            valueError(C, AValue, QStringLiteral("Nieprawidłowy \"xs:pattern\" %1").arg(p));
            lastCompiled = false;
            continue;
        }
        lastCompiled = true;
        last = p;
        if (TXSDPatternCache::Matches(*re, Text))
            return true;
    }
    if (lastCompiled)
        valueError(C, AValue,
                   Text.isEmpty() ? QStringLiteral("Brak wartości")
                                  : QStringLiteral("Tekst %1 zawiera nieprawidłowe znaki lub jest zapisany w nieprawidłowym "
                                                   "formacie. Wymagany format to:%2 ")
                                        .arg(Text, last));
    return !lastCompiled;
}

void TQelXSDXML::validateDecimal(TXSDClass* C, QVariant& AValue, QString& T)
{
    const quint16 code = ValueTypeCode(AValue);
    const bool isCurrency = code == XSDVarType::Currency;
    Currency cur;
    long double x = 0;
    // Text that is no number, an infinite value and a failed rounding all end in the same finding
    // below. The bounds are then not checked, and AValue has not been replaced yet.
    try {
        if (code == XSDVarType::String) {
            bool ok = false;
            x = QLocale::c().toDouble(AValue.toString().trimmed(), &ok);
            if (!ok)
                throw EQelError(QString());
        } else if (isCurrency) {
            // A Currency is carried twice: cur keeps the exact units for rounding and writing, and
            // x serves the comparison with the bounds.
            cur = AValue.value<Currency>();
            x = cur.toExtended();
        } else {
            x = AValue.toDouble();
        }
        if (!std::isfinite(static_cast<double>(x)))
            throw EQelError(QString());
        // Without the facets the number is written with 10 decimals and may have up to 30 digits.
        const int d = C->FractionDigits >= 0 ? C->FractionDigits : 10;
        const int q = C->TotalDigits >= 0 ? C->TotalDigits : 30;
        // Checked on the value as given, before rounding would hide the surplus decimals, and only
        // when the schema sets the facet.
        if (C->FractionDigits >= 0) {
            const int decimals = isCurrency ? currencyDecimals(cur) : generalDecimals(static_cast<double>(x));
            if (decimals > C->FractionDigits)
                valueError(C, AValue,
                           C->FractionDigits == 0
                               ? QStringLiteral("Oczekiwana liczba bez cyfr po przecinku.")
                               : QStringLiteral("Ilość cyfr po przecinku przekracza %1.").arg(C->FractionDigits));
        }
        // One decimal more than allowed is enough to see whether rounding is needed: with d = 2,
        // 1.234 shows three and is rounded, while 1.23 shows two and is left alone.
        const int significant = isCurrency ? currencyDecimals(cur)
                                           : significantDecimals(QString::number(static_cast<double>(x), 'f', d + 1));
        if (significant > d) {
            if (d > 18)
                throw EQelOverflow();
            if (isCurrency) {
                // Decimals are passed as a negative position, so two decimals are -2. x is taken
                // again from the rounded amount to keep the two in step.
                cur = RoundUpToDigitsCurr(static_cast<qint8>(-d), x);
                x = cur.toExtended();
            } else {
                x = RoundUpToDigits(static_cast<qint8>(-d), x);
            }
        }
        T = isCurrency ? currencyFixed(cur, d) : QString::number(static_cast<double>(x), 'f', d).trimmed();
        // The digits a schema validator counts: the whole part without its leading zeros and
        // the decimals without their trailing ones.
        const qsizetype point = T.indexOf(u'.');
        const QString whole = T.left(point < 0 ? T.size() : point);
        const QString decimals = point < 0 ? QString() : T.mid(point + 1);
        // Signs and leading zeros do not count as digits: -0.50 has none before the point and one
        // after it, so 1, while 120.50 has 3 + 1 = 4.
        qsizetype wholeFrom = 0;
        while (wholeFrom < whole.size() && (whole[wholeFrom] == u'-' || whole[wholeFrom] == u'+' || whole[wholeFrom] == u'0'))
            ++wholeFrom;
        qsizetype decimalsTo = decimals.size();
        while (decimalsTo > 0 && decimals[decimalsTo - 1] == u'0')
            --decimalsTo;
        const qsizetype digits = (whole.size() - wholeFrom) + decimalsTo;
        if (digits > q)
            valueError(C, AValue, QStringLiteral("Ilość cyfr przekracza %1").arg(q));
        // From here on the rounded value counts: the bounds below use x, and the enumeration test
        // in validate sees this AValue.
        AValue = isCurrency ? QVariant::fromValue(cur) : QVariant(static_cast<double>(x));
    } catch (const std::exception&) {
        valueError(C, AValue, QStringLiteral("Nieprawidłowa wartość"));
        return;
    }
    long double m = 0;
    // Also used when a facet cannot be read as a number; the remaining bounds are then skipped.
    const auto bad = [&]() { valueError(C, AValue, QStringLiteral("Nieprawidłowa wartość")); };
    // If both upper bounds are given, only the exclusive one is looked at, and the lower bounds
    // work the same way. One finding for each side is possible.
    if (C->MaxExclusive.isValid()) {
        if (!facetNumber(C->MaxExclusive, m))
            return bad();
        if (x >= m)
            valueError(C, AValue, QStringLiteral("Wartość jest większa lub równa %1").arg(facetText(C->MaxExclusive)));
    } else if (C->MaxInclusive.isValid()) {
        if (!facetNumber(C->MaxInclusive, m))
            return bad();
        if (x > m)
            valueError(C, AValue, QStringLiteral("Wartość jest większa od %1").arg(facetText(C->MaxInclusive)));
    }
    if (C->MinExclusive.isValid()) {
        if (!facetNumber(C->MinExclusive, m))
            return bad();
        if (x <= m)
            valueError(C, AValue, QStringLiteral("Wartość jest mniejsza lub równa %1").arg(facetText(C->MinExclusive)));
    } else if (C->MinInclusive.isValid()) {
        if (!facetNumber(C->MinInclusive, m))
            return bad();
        if (x < m)
            valueError(C, AValue, QStringLiteral("Wartość jest mniejsza od %1").arg(facetText(C->MinInclusive)));
    }
}

void TQelXSDXML::validateInteger(TXSDClass* C, QVariant& AValue, QString& T)
{
    const qint64 v = AValue.toLongLong();
    const auto bad = [&]() { valueError(C, AValue, QStringLiteral("Nieprawidłowa wartość")); };
    // Values outside 32 bits are refused before any facet is read, and T keeps the text it came
    // with.
    if (v < INT32_MIN || v > INT32_MAX)
        return bad();
    T = QString::number(v);
    qint64 m = 0;
    if (C->MaxExclusive.isValid()) {
        if (!facetInt(C->MaxExclusive, m))
            return bad();
        if (v >= m)
            valueError(C, AValue, QStringLiteral("Liczba musi być mniejsza od %1").arg(m));
    } else {
        if (!C->MaxInclusive.isValid())
            C->MaxInclusive = QString::number(GetXSDMaxInt(C->BaseType));
        // An inclusive bound is told as an exclusive one, hence m + 1: for a maximum of 99 the
        // message asks for a number below 100.
        if (!facetInt(C->MaxInclusive, m))
            return bad();
        if (v > m)
            valueError(C, AValue, QStringLiteral("Liczba musi być mniejsza od %1").arg(m + 1));
    }
    if (C->MinExclusive.isValid()) {
        if (!facetInt(C->MinExclusive, m))
            return bad();
        if (v <= m)
            valueError(C, AValue, QStringLiteral("Liczba musi być większa od %1").arg(m));
    } else {
        if (!C->MinInclusive.isValid())
            C->MinInclusive = QString::number(GetXSDMinInt(C->BaseType));
        // The mirror case takes one off: for a minimum of 1 the message asks for a number above 0.
        if (!facetInt(C->MinInclusive, m))
            return bad();
        if (v < m)
            valueError(C, AValue, QStringLiteral("Liczba musi być większa od %1").arg(m - 1));
    }
}

void TQelXSDXML::validateDate(TXSDClass* C, const QVariant& AValue, QString& T)
{
    // A time of day is dropped, so a moment late on the last permitted day still passes an
    // inclusive bound.
    const QDate date = AValue.metaType().id() == QMetaType::QDate ? AValue.toDate() : AValue.toDateTime().date();
    if (!date.isValid()) {
        valueError(C, AValue, QStringLiteral("Nieprawidłowa wartość"));
        return;
    }
    // Reports a bound that is no date in year-month-day form and returns false, so the comparison
    // after it is skipped but the other bounds are still checked.
    const auto facet = [&](const QVariant& f, QDate& out) {
        out = QDate::fromString(f.toString().trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (!out.isValid())
            valueError(C, AValue, QStringLiteral("Nieprawidłowa wartość"));
        return out.isValid();
    };
    QDate m;
    if (C->MaxExclusive.isValid() && facet(C->MaxExclusive, m) && date >= m)
        valueError(C, AValue, QStringLiteral("Data nie może być późniejsza od %1").arg(facetText(C->MaxExclusive)));
    if (C->MaxInclusive.isValid() && facet(C->MaxInclusive, m) && date > m)
        valueError(C, AValue, QStringLiteral("Data musi być wczesniejsza od %1").arg(facetText(C->MaxInclusive)));
    if (C->MinExclusive.isValid() && facet(C->MinExclusive, m) && date <= m)
        valueError(C, AValue, QStringLiteral("Data nie może być wcześniejsza od %1").arg(facetText(C->MinExclusive)));
    if (C->MinInclusive.isValid() && facet(C->MinInclusive, m) && date < m) {
        // Day zero against a minimum of 1900-01-01 is taken as a date that was left blank, and is
        // worded so instead of as one that is too early.
        if (date == ZeroDate().date() && m == QDate(1900, 1, 1))
            valueError(C, AValue, QStringLiteral("Data nie może być pusta"));
        else
            valueError(C, AValue, QStringLiteral("Data musi być późniejsza od %1").arg(facetText(C->MinInclusive)));
    }
    // Reached after failed bounds as well: a date out of range is reported and still written.
    T = date.toString(QStringLiteral("yyyy-MM-dd"));
}

void TQelXSDXML::validateYearOrMonth(TXSDClass* C, QVariant& AValue, QString& T, bool Year)
{
    qint64 v = 0;
    if (ValueTypeCode(AValue) == XSDVarType::Date) {
        const QDate date = AValue.metaType().id() == QMetaType::QDate ? AValue.toDate() : AValue.toDateTime().date();
        v = Year ? date.year() : date.month();
        // The date gives way to its number, so that the enumeration test in validate compares
        // numbers: 2024-03-15 becomes 2024 for a year and 3 for a month.
        AValue = static_cast<int>(v);
    } else {
        bool ok = false;
        v = AValue.toString().trimmed().toInt(&ok);
        // A text that is no whole number is reported once, and neither the bounds nor T are
        // touched.
        if (!ok) {
            valueError(C, AValue, QStringLiteral("Nieprawidłowa wartość"));
            return;
        }
    }
    const QString before = Year ? QStringLiteral("Rok musi być wcześniejszy od %1r")
                                : QStringLiteral("Miesiąc musi być wcześniejszy od %1r");
    const QString after = Year ? QStringLiteral("Rok musi być późniejszy od %1r")
                               : QStringLiteral("Miesiąc musi być późniejszy od %1r");
    qint64 m = 0;
    const auto bad = [&]() { valueError(C, AValue, QStringLiteral("Nieprawidłowa wartość")); };
    if (C->MaxExclusive.isValid()) {
        if (!facetInt(C->MaxExclusive, m))
            return bad();
        if (v >= m)
            valueError(C, AValue, before.arg(m));
    } else if (C->MaxInclusive.isValid()) {
        if (!facetInt(C->MaxInclusive, m))
            return bad();
        // Worded as an exclusive bound, so a maximum of 2030 asks for a year earlier than 2031;
        // the lower bound below likewise names m - 1.
        if (v > m)
            valueError(C, AValue, before.arg(m + 1));
    }
    if (C->MinExclusive.isValid()) {
        if (!facetInt(C->MinExclusive, m))
            return bad();
        if (v <= m)
            valueError(C, AValue, after.arg(m));
    } else if (C->MinInclusive.isValid()) {
        if (!facetInt(C->MinInclusive, m))
            return bad();
        if (v < m)
            valueError(C, AValue, after.arg(m - 1));
    }
    T = QString::number(v);
}

// ---- XML text

QString TQelXSDXML::serialize() const
{
    // The declaration names UTF-8 while the result is a QString, so whoever stores it has to
    // encode it as UTF-8.
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kCRLF;
    // A lambda cannot name itself, so it is handed itself as the first argument in order to
    // recurse into the children.
    const auto write = [&out](const auto& self, const OutNode& n) -> void {
        out += u'<';
        out += n.Name;
        for (const auto& [name, value] : n.Attributes) {
            out += u' ';
            out += name;
            out += QLatin1String("=\"");
            out += escapeXml(value, true);
            out += u'"';
        }
        if (n.Text.isEmpty() && n.Children.empty()) {
            out += QLatin1String("/>");
            return;
        }
        out += u'>';
        // An element's own text comes before its children; OutNode does not record any other order
        // of the two.
        out += escapeXml(n.Text, false);
        for (const auto& c : n.Children)
            self(self, *c);
        out += QLatin1String("</");
        out += n.Name;
        out += u'>';
    };
    // Without a document only the declaration is written, followed by an empty line.
    if (m_document)
        write(write, *m_document);
    out += kCRLF;
    return out;
}

namespace {
namespace xmltext {

enum Kind { TextPart, Open, Empty, Close, Decl, Comment };
struct Part {
    Kind kind;
    // Positions in the text that was split, so WriteParts must be given that same text unchanged.
    qsizetype from, len; // a span of text, or of the tag
    QString expanded;    // an empty element written out as start and end tag
};

// The text cut into tags and the texts between them; anyTag tells whether it held a tag.
std::vector<Part> SplitTags(const QString& text, bool ExpandEmpty, bool& anyTag)
{
    std::vector<Part> parts;
    // Each tag brings itself and at most one text before it, and one text may follow the last tag,
    // hence twice the tags plus one.
    parts.reserve(static_cast<std::size_t>(text.count(u'<')) * 2 + 1);
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype lt = text.indexOf(u'<', pos);
        // The first closing bracket ends the tag, so one inside an attribute value has to be
        // escaped, as escapeXml does.
        const qsizetype gt = lt < 0 ? -1 : text.indexOf(u'>', lt);
        if (lt < 0 || gt < 0) {
            // text after the last tag is kept as text
            const QStringView rest = QStringView(text).mid(pos);
            if (!rest.trimmed().isEmpty())
                parts.push_back({TextPart, pos, rest.size(), {}});
            break;
        }
        anyTag = true;
        // Text of nothing but blanks is dropped as mere layout; any other text is kept whole, with
        // its blanks at both ends.
        const QStringView before = QStringView(text).mid(pos, lt - pos);
        if (!before.trimmed().isEmpty())
            parts.push_back({TextPart, pos, before.size(), {}});
        const QStringView tag = QStringView(text).mid(lt, gt - lt + 1);
        Part p{Open, lt, tag.size(), {}};
        if (tag.endsWith(QLatin1String("/>"))) {
            if (ExpandEmpty) {
                // Takes off the opening bracket and the two closing characters. The name runs to
                // the first blank, so a tag with name a and an attribute keeps the attribute in
                // the start tag and gets an end tag of a alone. The part stays of kind Open.
                const QStringView content = tag.mid(1, tag.size() - 3);
                qsizetype nameEnd = 0;
                while (nameEnd < content.size() && !content[nameEnd].isSpace())
                    ++nameEnd;
                p.expanded = u'<' + content.toString() + QLatin1String("></") + content.left(nameEnd).toString() + u'>';
            } else {
                p.kind = Empty;
            }
        } else if (tag.startsWith(QLatin1String("</"))) {
            p.kind = Close;
        } else if (tag.startsWith(QLatin1String("<?")) && tag.endsWith(QLatin1String("?>"))) {
            p.kind = Decl;
        } else if (tag.startsWith(QLatin1String("<!--")) && tag.endsWith(QLatin1String("-->"))) {
            p.kind = Comment;
        }
        parts.push_back(std::move(p));
        pos = gt + 1;
    }
    return parts;
}

// The parts written again, each tag on a line of its own, indented by u a level (b the line
// break; both empty for a text on one line).
QString WriteParts(const QString& text, const std::vector<Part>& parts, const QString& b, const QString& u)
{
    QString out;
    out.reserve(text.size() + static_cast<qsizetype>(parts.size()) * (2 + u.size() * 8));
    int level = 0;
    // An expanded empty element raises the level without lowering it again, so long runs of
    // them would indent without end: the indent stops at the deepest nesting a document has.
    const QString indents = u.repeated(TXSDModel::MaxDepth);
    const auto indent = [&]() {
        // The level can drop below zero, and then nothing is written.
        if (level > 0)
            out += QStringView(indents).left(u.size() * std::min(level, TXSDModel::MaxDepth));
    };
    // A line break and a deeper level come only when a tag that opens something follows. An
    // element holding just text therefore stays on one line with its end tag.
    const auto startsLevel = [&](std::size_t i) {
        return i < parts.size() && (parts[i].kind == Open || parts[i].kind == Empty || parts[i].kind == Comment);
    };
    const auto closes = [&](std::size_t i) { return i < parts.size() && parts[i].kind == Close; };
    // For a holding b holding a text: a breaks the line and raises the level to 1, b is indented
    // with its text and end tag on one line, and as another end tag follows, the level returns to
    // 0 and a closes unindented.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        const bool hasPrev = i > 0;
        // Tells whether the current part starts a line: after a text the output stands in the
        // middle of one, and an indent there would add blanks to the content.
        const Kind prev = hasPrev ? parts[i - 1].kind : TextPart;
        const QStringView span = QStringView(text).mid(p.from, p.len);
        switch (p.kind) {
        case TextPart:
            out += span;
            if (startsLevel(i + 1)) {
                out += b;
                ++level;
            }
            break;
        case Open:
            indent();
            if (p.expanded.isEmpty())
                out += span;
            else
                out += p.expanded;
            if (startsLevel(i + 1)) {
                out += b;
                ++level;
            }
            break;
        case Empty:
            if (hasPrev && prev != TextPart)
                indent();
            out += span;
            out += b;
            // Lowered before the end tag that follows, so that it lines up with its start tag.
            if (closes(i + 1))
                --level;
            break;
        case Close:
            // An end tag right after its start tag or a text stays on that line; only after
            // another end tag or an empty element does it need an indent.
            if (hasPrev && prev != TextPart && prev != Open)
                indent();
            out += span;
            out += b;
            if (closes(i + 1))
                --level;
            break;
        case Decl:
        case Comment:
            if (hasPrev && prev != TextPart)
                indent();
            out += span;
            out += b;
            break;
        }
    }
    return out;
}

}  // namespace xmltext
}  // namespace

QString TQelXSDXML::FormatXML(const QString& Text, bool ExpandEmpty, bool Indent)
{
    const QString b = Indent ? kCRLF : QString();
    const QString u = Indent ? QStringLiteral("  ") : QString();
    QString text = Text;
    // Line breaks from an earlier formatting are taken out first, or each run would add more.
    // serialize writes a carriage return in a value as a reference, so such values are not
    // touched.
    if (!b.isEmpty())
        text.remove(b);
    text = text.trimmed();

    bool anyTag = false;
    const std::vector<xmltext::Part> parts = xmltext::SplitTags(text, ExpandEmpty, anyTag);
    // A text without any tag is returned trimmed and otherwise as it is, for instance a message
    // instead of a document.
    if (!anyTag)
        return text;
    return xmltext::WriteParts(text, parts, b, u);
}
