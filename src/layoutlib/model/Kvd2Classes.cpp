/*
 * Reads drawing objects from XML text and gives them typed parameters. LoadFromStrings has the
 * parser check and load the text, finds the ROOT element and hands its first child element to
 * LoadFromNode. LoadParamsFromNode splits an element's text into items, turns them into values of
 * the type registered for the element's name and passes the list to AddParamValues. The parser's
 * navigation calls share one cursor, FActualNode. The register resolves class and value names, so
 * a class has to be registered before its value keys. Reference counts and owner links decide when
 * objects are deleted.
 */
#include "layoutlib/model/Kvd2Classes.h"

#include "layoutlib/model/Kvd2Limits.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <sstream>

namespace formqel {

// ---------------------------------------------------------------- XML

namespace {
// Refuses a document nested deeper, or holding a longer text, than the loader takes. The
// walk runs by the tree's own links, without recursion, before anything else walks it.
void CheckLimits(const pugi::xml_document& doc)
{
    int depth = 0;  // of n below the document
    pugi::xml_node n = doc.first_child();
    while (n) {
        if (n.type() == pugi::node_element) {
            // The document element has depth 0 and counts as the first level, so exactly
            // kKvd2MaxNesting levels pass.
            if (depth + 1 > kKvd2MaxNesting)
                throw std::runtime_error(Kvd2NestingError().toStdString());
            // the element's texts are read as one: split parts count together
            qsizetype text = 0;
            for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
                if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
                    text += qsizetype(std::strlen(c.value()));
            if (text > kKvd2MaxTextBytes)
                throw std::runtime_error(Kvd2TextSizeError(QStringLiteral("element %1").arg(NodeName(n))).toStdString());
        }
        // the declaration has attributes too
        for (pugi::xml_attribute a : n.attributes())
            if (qsizetype(std::strlen(a.value())) > kKvd2MaxTextBytes)
                throw std::runtime_error(Kvd2TextSizeError(QStringLiteral("atrybut %1 elementu %2")
                                                               .arg(QString::fromUtf8(a.name()), NodeName(n)))
                                             .toStdString());
        // Children come before siblings, and depth follows each step down and up so that it stays
        // true for the node under test.
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
            continue;
        }
        // Climbs until some ancestor has a following sibling. Above the top level comes the
        // document, which has no sibling and a null parent, so n becomes null and the outer loop
        // ends.
        while (n && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n)
            n = n.next_sibling();
    }
}
}  // namespace

// Returns true or throws, so callers need a try block rather than a test of the result. On success
// the cursor stands on the first top-level node, which is the XML declaration if there is one, and
// not yet on the document element.
bool TKVD2XMLParser::CheckXML(const QString& input)
{
    // A UTF-16 unit takes at least one byte in UTF-8: a text this long is too long either way.
    if (input.size() > kKvd2MaxFileBytes)
        throw std::runtime_error(Kvd2FileSizeError().toStdString());
    QString text = input;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The limit is checked again in bytes because a UTF-16 unit may take up to three bytes in
    // UTF-8: a text just under the limit in units can be well over it once encoded.
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > kKvd2MaxFileBytes)
        throw std::runtime_error(Kvd2FileSizeError().toStdString());
    // parse_doctype is what makes a DOCTYPE show up as a node; without it pugixml would skip it
    // silently and the loop below would find nothing to refuse. parse_declaration likewise keeps
    // the node that FEncodingString is built from. The last flag keeps white space that is the
    // sole content of an element.
    const unsigned opts = pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_ws_pcdata_single;
    const pugi::xml_parse_result res = FDoc.load_buffer(utf8.constData(), size_t(utf8.size()), opts,
                                                        pugi::encoding_utf8);
    if (!res)
        throw std::runtime_error(QStringLiteral("%1 (pozycja %2)")
                                     .arg(QString::fromUtf8(res.description()))
                                     .arg(res.offset)
                                     .toStdString());
    for (pugi::xml_node n : FDoc.children())
        if (n.type() == pugi::node_doctype) {
            FDoc.reset();
            throw std::runtime_error("Deklaracja DOCTYPE nie jest dozwolona");
        }
    // A tree that breaks the limits is dropped before the error goes on, so the parser is not left
    // holding a document that other methods would walk.
    try {
        CheckLimits(FDoc);
    } catch (...) {
        FDoc.reset();
        throw;
    }
    FActualNode = FDoc.first_child();
    FEncodingString.clear();
    if (FActualNode.type() == pugi::node_declaration) {
        QStringList parts;
        for (pugi::xml_attribute a : FActualNode.attributes())
            parts << QStringLiteral("%1=\"%2\"").arg(QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));
        FEncodingString = parts.join(QLatin1Char(' '));
    }
    return true;
}

// Commas and slashes both separate the path items. The document element is returned at once if its
// name equals any item. Otherwise each item is sought onward from the previous hit in document
// order, which does not demand that it be a child of that hit. When an item is not found,
// GetNextNode clears the cursor and the result is a null node.
pugi::xml_node TKVD2XMLParser::FindNode(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char(','), QLatin1Char('/'));
    const QStringList items = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    FActualNode = FDoc.document_element();
    if (!FActualNode)
        return {};
    for (const QString& it : items)
        if (NodeName(FActualNode).compare(it, Qt::CaseInsensitive) == 0)
            return FActualNode;
    for (const QString& it : items) {
        QString name, id, name2;
        while (GetNextNode(name, id, name2))
            if (name.compare(it, Qt::CaseInsensitive) == 0)
                break;
    }
    return FActualNode;
}

// Steps to the next element in document order, parents before children. In <R><A><B/></A><C/></R>,
// starting at R, it yields A, B, C and then the end. The document element itself is not returned.
// At the end all three strings become "-1" and the cursor is cleared, so further calls also return
// false.
bool TKVD2XMLParser::GetNextNode(QString& name, QString& id, QString& name2)
{
    pugi::xml_node n = FActualNode;
    const auto end = [&] {
        name = id = name2 = QStringLiteral("-1");
        FActualNode = {};
        return false;
    };
    if (!n)
        return end();
    pugi::xml_node next;
    // Just the first child is looked at: an element that begins with text is treated as a leaf and
    // the walk goes on to what follows it.
    if (n.first_child() && n.first_child().type() == pugi::node_element)
        next = n.first_child();
    else {
        // Looks for a following element beside the node, then beside its parent, and so on.
        // Reaching the document element stops the climb, which keeps the walk inside the root.
        while (n && !next) {
            if (n == FDoc.document_element() && n != FActualNode)
                break;
            next = n.next_sibling();
            while (next && next.type() != pugi::node_element)
                next = next.next_sibling();
            if (!next)
                n = n.parent();
            if (n == FDoc.document_element() || n == FDoc)
                break;
        }
    }
    if (!next || next == FDoc.document_element())
        return end();
    FActualNode = next;
    name = name2 = NodeName(next);
    id = NodeAttr(next, "ID");
    return true;
}

// Takes the next sibling of any node type, so a text node comes back with an empty name. Unlike
// GetNextNode, it leaves the cursor where it was when there is no further sibling.
bool TKVD2XMLParser::GetNextSibling(QString& name, QString& id, QString& text)
{
    pugi::xml_node n = FActualNode ? FActualNode.next_sibling() : pugi::xml_node();
    if (!n) {
        name = id = text = QStringLiteral("-1");
        return false;
    }
    FActualNode = n;
    name = NodeName(n);
    id = NodeAttr(n, "ID");
    text = NodeText(n).remove(QLatin1Char('\n'));
    return true;
}

// Searches forward from the cursor, or from the document element, and puts the cursor back
// afterwards, so a lookup does not disturb a walk in progress. The starting node is not tested,
// since GetNextNode moves first. other receives whichever of name and ID was not searched for; a
// failed search sets both outputs to "-1".
bool TKVD2XMLParser::FindFromCursor(const QString& wanted, bool byID, bool fromStart, QString& text, QString& other)
{
    const pugi::xml_node saved = FActualNode;
    if (fromStart)
        FActualNode = FDoc.document_element();
    QString n, id, n2;
    bool found = false;
    while (GetNextNode(n, id, n2))
        if ((byID ? id : n).compare(wanted, Qt::CaseInsensitive) == 0) {
            found = true;
            other = byID ? n : id;
            text = NodeText(FActualNode).remove(QLatin1Char('\n'));
            break;
        }
    if (!found)
        other = text = QStringLiteral("-1");
    FActualNode = saved;
    return found;
}

bool TKVD2XMLParser::GetNodeByID(const QString& wanted, bool fromStart, QString& text, QString& name)
{
    return FindFromCursor(wanted, true, fromStart, text, name);
}

bool TKVD2XMLParser::GetNodeByName(const QString& wanted, bool fromStart, QString& text, QString& id)
{
    return FindFromCursor(wanted, false, fromStart, text, id);
}

// The second entry is the node under the cursor with its content, so the result is the whole
// document element only while the cursor stands there.
QStringList TKVD2XMLParser::GetXMLStrings() const
{
    QStringList out;
    if (!FEncodingString.isEmpty())
        out << QStringLiteral("<?xml ") + FEncodingString + QStringLiteral(" ?>");
    if (FActualNode)
        out << NodeXml(FActualNode);
    return out;
}

// Counts child nodes of every type, so an element holding nothing but text has one child here.
int TKVD2XMLParser::NodeHasChilds() const
{
    int n = 0;
    for (pugi::xml_node c = FActualNode.first_child(); c; c = c.next_sibling())
        ++n;
    return n;
}

// Children of the document element are treated as top level and report a null parent.
pugi::xml_node TKVD2XMLParser::NodeParent() const
{
    const pugi::xml_node p = FActualNode.parent();
    return p == FDoc.document_element() ? pugi::xml_node() : p;
}

// If the document element has no child, both the cursor and name are left untouched, so the caller
// should set name beforehand.
void TKVD2XMLParser::SetFirstAsActualNode(QString& name)
{
    const pugi::xml_node f = FDoc.document_element().first_child();
    if (!f)
        return;
    FActualNode = f;
    name = NodeName(f);
}

QString NodeName(pugi::xml_node n)
{
    return QString::fromUtf8(n.name());
}

// Attribute names match without regard to case and the first match wins. present tells a missing
// attribute from an empty one, as both return an empty string.
QString NodeAttr(pugi::xml_node n, const char* name, bool* present)
{
    for (pugi::xml_attribute a : n.attributes())
        if (qstricmp(a.name(), name) == 0) {
            if (present)
                *present = true;
            return QString::fromUtf8(a.value());
        }
    if (present)
        *present = false;
    return {};
}

// Joins the element's own text and CDATA parts, but returns nothing as soon as there is a child
// element, so mixed content loses its text. hasChildElements lets the caller tell that case from
// an element that is really empty.
QString NodeText(pugi::xml_node n, bool* hasChildElements)
{
    QString t;
    bool el = false;
    for (pugi::xml_node c : n.children()) {
        if (c.type() == pugi::node_element)
            el = true;
        else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            t += QString::fromUtf8(c.value());
    }
    if (hasChildElements)
        *hasChildElements = el;
    return el ? QString() : t;
}

QString NodeXml(pugi::xml_node n)
{
    std::ostringstream os;
    n.print(os, "", pugi::format_raw);
    return QString::fromStdString(os.str());
}

// Both quote characters are escaped, so the result fits element text and attribute values in
// either kind of quotes.
QString XmlEscape(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&': r += QStringLiteral("&amp;"); break;
        case '<': r += QStringLiteral("&lt;"); break;
        case '>': r += QStringLiteral("&gt;"); break;
        case '"': r += QStringLiteral("&quot;"); break;
        case '\'': r += QStringLiteral("&apos;"); break;
        default: r += c;
        }
    }
    return r;
}

// Splits at commas and at characters up to code 32; double quotes protect both, and a doubled
// quote inside them stands for one. The text a "b, c",d, gives four items: a, then b, c, then d,
// then an empty one for the comma at the very end. An unclosed quote runs to the end of the text.
QStringList SplitCommaText(const QString& text)
{
    QStringList out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto blank = [&](qsizetype k) { return k < n && text[k].unicode() <= 32; };
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype s = i;
            // A comma right at the start of an item leaves the item empty, so a,,b keeps its
            // middle position. The separator step below then consumes that comma, which keeps the
            // loop moving.
            while (i < n && text[i].unicode() > 32 && text[i] != QLatin1Char(','))
                ++i;
            item = text.mid(s, i - s);
        }
        out << item;
        while (blank(i))
            ++i;
        if (i < n && text[i] == QLatin1Char(',')) {
            if (i + 1 == n)
                out << QString();
            do
                ++i;
            while (blank(i));
        }
    }
    return out;
}

namespace {
bool ReadDotNumber(const QString& text, double& out)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    out = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(out);
}

bool ReadCurrency(const QString& text, Kvd2Currency& out)
{
    const TFormatSettings& fs = GetCurrentFormatSettings();
    QString t = text.trimmed();
    if (fs.DecimalSeparator != QLatin1Char('.') && t.contains(QLatin1Char('.')))
        return false;  // only the decimal separator of the settings is read
    t.replace(fs.DecimalSeparator, QLatin1Char('.'));
    double d = 0;
    // The bound keeps the scaled value inside 64 bits: 922337203685477 times 10000 is just below
    // the largest qint64.
    if (!ReadDotNumber(t, d) || std::fabs(d) >= 922337203685477.0)
        return false;
    // The amount is stored in ten-thousandths, so 12.5 becomes 125000; further decimals are
    // rounded.
    out.v = qint64(std::llround(d * 10000.0));
    return true;
}

// Expects year, month and day in that order, split at the separator from the settings. Parts
// longer than four characters or negative are refused, and QDate rejects days that do not exist,
// such as 30 February.
bool ReadDate(const QString& text, QDate& out)
{
    const QStringList parts = text.trimmed().split(GetCurrentFormatSettings().DateSeparator);
    if (parts.size() != 3)
        return false;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = parts[i].size() <= 4 ? parts[i].toInt(&ok) : 0;
        if (!ok || v[i] < 0)
            return false;
    }
    int year = v[0];
    if (parts[0].size() <= 2) {  // two-digit years fall in the hundred years from 95 back
        const int cur = LibSeams().Now().date().year();
        // If the current year is 2024, pivot is 1929 and the century starts at 1900: 29 stays
        // 1929, while 28 gives 1928, lies below the pivot and becomes 2028.
        const int pivot = cur - 95;
        year = pivot / 100 * 100 + year;
        if (year < pivot)
            year += 100;
    }
    out = QDate(year, v[1], v[2]);
    return out.isValid();
}
}  // namespace

// Success is told by an empty errorText, not by value: after a failure value still holds the
// integer 1 set here, so the caller always has something to store.
void StrToTypedValue(const QString& text, int varType, const QString& keyName, QVariant& value,
                     QString& errorText)
{
    errorText.clear();
    value = QVariant(1);
    switch (varType) {
    case vtInteger: {
        int v = 0;
        if (StrToIntEx(text, v))
            value = v;
        else
            errorText = QStringLiteral("Nie udało się zamienić parametru o KeyName=%1 na typ Integer").arg(keyName);
        return;
    }
    case vtSingle:
    case vtDouble: {
        double d = 0;
        // The extra bound for vtSingle keeps the cast to float below the largest float, where it
        // would otherwise overflow.
        if (ReadDotNumber(text, d) && (varType == vtDouble || std::fabs(d) < 3.4e38))
            value = varType == vtSingle ? QVariant(float(d)) : QVariant(d);
        else
            errorText = QStringLiteral("Nie udało się zamienić parametru o KeyName=%1na typ Float").arg(keyName);
        return;
    }
    case vtCurrency: {
        Kvd2Currency c;
        if (ReadCurrency(text, c))
            value = QVariant::fromValue(c);
        else
            errorText = QStringLiteral("Nie udało się zamienić parametru o KeyName=%1 na typ Currency").arg(keyName);
        return;
    }
    case vtDate: {
        QDate d;
        if (ReadDate(text, d))
            value = d;
        else
            errorText = QStringLiteral("Nie udało się zamienić parametru o KeyName=%1 na typ Date").arg(keyName);
        return;
    }
    case vtBoolean:
        // Has no error case: empty text, 0 and false in any letter case are false, and everything
        // else is true.
        value = !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
        return;
    case vtString:
        value = text;
        return;
    default:
        errorText = QStringLiteral("Nie zdefiniowany typ parametru o KeyName=%1").arg(keyName);
    }
}

// Numbers beyond the int range are clamped instead of wrapping. When it returns false for a NaN,
// an infinity or an unsupported type, out is not written, so callers preset it.
bool VariantToInt(const QVariant& v, int& out)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::Bool:
        out = int(std::clamp<qint64>(v.toLongLong(), INT32_MIN, INT32_MAX));
        return true;
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return false;
        out = int(std::clamp(std::round(d), -2147483648.0, 2147483647.0));
        return true;
    }
    case QMetaType::QString:
        return StrToIntEx(v.toString(), out);
    default:
        if (v.canConvert<Kvd2Currency>()) {
            // Integer division drops the fraction, so a currency of 1.9999, stored as 19999, gives
            // 1, whereas the same value as a double is rounded to 2.
            out = int(std::clamp<qint64>(v.value<Kvd2Currency>().v / 10000, INT32_MIN, INT32_MAX));
            return true;
        }
        return false;
    }
}

// Numbers, dates and booleans come out in a fixed form that does not depend on the format
// settings; 17 significant digits are enough to read the same double back.
QString VariantText(const QVariant& v)
{
    if (v.canConvert<Kvd2Currency>() && v.typeId() == qMetaTypeId<Kvd2Currency>())
        return QString::number(v.value<Kvd2Currency>().toDouble(), 'g', 17);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

// Reads the list as x, y pairs: five values give two points and the last value is dropped. A value
// that cannot be converted counts as 0, which keeps the later pairs aligned.
TPoints ValuesToPoints(const TVariants& values)
{
    TPoints p;
    for (qsizetype i = 0; i + 1 < values.size(); i += 2) {
        int x = 0, y = 0;
        VariantToInt(values[i], x);
        VariantToInt(values[i + 1], y);
        p.emplace_back(ClampCoord(x), ClampCoord(y));
    }
    return p;
}

// Yields one number per value, with 0 for what cannot be converted, so indexes match those of the
// input.
std::vector<int> ValuesToInts(const TVariants& values)
{
    std::vector<int> r;
    for (const QVariant& v : values) {
        int x = 0;
        VariantToInt(v, x);
        r.push_back(x);
    }
    return r;
}

QStringList ValuesToTexts(const TVariants& values)
{
    QStringList r;
    for (const QVariant& v : values)
        r << VariantText(v);
    return r;
}

int FirstIntValue(const TVariants& values)
{
    int x = 0;
    if (!values.isEmpty())
        VariantToInt(values[0], x);
    return x;
}

QString FirstTextValue(const TVariants& values)
{
    return values.isEmpty() ? QString() : VariantText(values[0]);
}

TVariants PointsToValues(const TPoints& points)
{
    TVariants v;
    for (const QPoint& q : points)
        v << q.x() << q.y();
    return v;
}

// ---------------------------------------------------------------- objects

void AddRefBasic(TKVD2Basic* obj)
{
    if (obj)
        ++obj->FRef;
}

// Returns the object while it lives and null once deleted, so a caller can assign the result back
// to its own pointer. Without freeWhenUnused the object survives a count of zero and someone else
// has to delete it.
TKVD2Basic* ReleaseBasic(TKVD2Basic* obj, bool freeWhenUnused)
{
    if (!obj)
        return nullptr;
    --obj->FRef;
    if (freeWhenUnused && obj->FRef <= 0) {
        delete obj;
        return nullptr;
    }
    return obj;
}

const TKVD2ClassesRegister& TKVD2Basic::OwnRegister() const
{
    return GraphicsRegister();
}

// The base accepts any values and keeps none; a class that has parameters must supply its own
// version to receive what LoadParamsFromNode read.
bool TKVD2Basic::AddParamValues(const QString&, const TVariants&)
{
    return true;
}

bool TKVD2Basic::GetParamValues(int, QString&, TVariants& values, bool&)
{
    values.clear();
    return true;
}

bool TKVD2Basic::LoadFromNode(TKVD2XMLParser&, pugi::xml_node)
{
    return true;
}

// Exceptions from parsing and loading end here as an entry through AddErr and a false result. A
// ROOT without child elements also returns false, but adds no error. The parser is local, so
// LoadFromNode must not keep node handles beyond the call.
bool TKVD2Basic::LoadFromStrings(const QString& text)
{
    try {
        TKVD2XMLParser parser;
        parser.CheckXML(text);
        const pugi::xml_node root = parser.FindNode(QStringLiteral("ROOT"));
        if (!root || NodeName(root).compare(QLatin1String("ROOT"), Qt::CaseInsensitive) != 0)
            throw std::runtime_error("Brak elementu ROOT");
        pugi::xml_node first = root.first_child();
        while (first && first.type() != pugi::node_element)
            first = first.next_sibling();
        if (!first)
            return false;
        return LoadFromNode(parser, first);
    } catch (const std::exception& e) {
        AddErr(QStringLiteral("XML Parser: Błąd w pliku XML: \r\n\r\n") + QString::fromUtf8(e.what()));
        return false;
    }
}

// Handles elements that hold plain text. It returns false for an empty element or one with child
// elements, and in those cases AddParamValues is not called.
bool TKVD2Basic::LoadParamsFromNode(pugi::xml_node node, const TKVD2ClassesRegister& reg)
{
    if (!node || node.type() != pugi::node_element)
        return false;
    bool hasElements = false;
    const QString text = NodeText(node, &hasElements);
    if (hasElements || text.isEmpty())
        return false;
    const QString name = NodeName(node);
    TVariants values;
    // Raw text is one value, commas included; a single quote mark is stripped from each end, so
    // "a, b" arrives as a, b.
    if (IsRawTextKey(name)) {
        QString t = text.trimmed();
        if (t.startsWith(QLatin1Char('"')))
            t.remove(0, 1);
        if (t.endsWith(QLatin1Char('"')))
            t.chop(1);
        values << t;
    } else {
        const int type = reg.ValueTypeByName(ClassName(), name);
        QStringList errors;
        for (const QString& item : SplitCommaText(text)) {
            // A registered value name is kept as text for the receiver to resolve, and has to be
            // caught before conversion, which would report it as a bad number.
            if (reg.IsValueName(ClassName(), item)) {
                values << item;
                continue;
            }
            QVariant v;
            QString err;
            StrToTypedValue(item, type, name, v, err);
            // The message depends on the element and its type, not on the item, so without this
            // test a long list of bad items would repeat the same error.
            if (!err.isEmpty() && !errors.contains(err))
                errors << err;
            // An item that failed is still added, with its substitute 1, because leaving it out
            // would shift all later values by one position.
            values << v;
        }
        for (const QString& e : errors)
            AddErr(e);
    }
    AddParamValues(name, values);
    return true;
}

int TKVD2Basic::ValueKeyID(const QString& name) const
{
    return OwnRegister().ValueIDByName(ClassName(), name);
}

QString TKVD2Basic::ValueKeyName(int code) const
{
    return OwnRegister().ValueNameByID(QString::fromLatin1(ClassName()), code);
}

// A missing or non-numeric ID is no error; the object just keeps the ID it had.
bool TKVD2IDBasic::LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node)
{
    TKVD2Basic::LoadFromNode(parser, node);
    bool present = false;
    const QString id = NodeAttr(node, "ID", &present);
    int v = 0;
    if (present && StrToIntEx(id, v))
        SetID(v);
    return true;
}

// Joining the owner's list hands over the lifetime: a component still listed when its owner is
// destroyed is deleted there, so it has to be created with new.
TKVD2BasicComponent::TKVD2BasicComponent(TKVD2BasicComponent* owner) : FOwner(owner)
{
    if (FOwner)
        FOwner->FComponents.push_back(this);
}

// The order matters. The owner and the registered listeners hear opRemove first, while this object
// is still in the owner's list. Owned components are deleted next, and the object leaves its
// owner's list last.
TKVD2BasicComponent::~TKVD2BasicComponent()
{
    if (FOwner)
        FOwner->Notification(this, opRemove);
    while (!FFreeNotifies.empty()) {
        TKVD2BasicComponent* c = FFreeNotifies.back();
        // Taken off the list before the call, so a listener that changes the list during its
        // notification does not upset the loop.
        FFreeNotifies.pop_back();
        c->Notification(this, opRemove);
    }
    while (!FComponents.empty()) {
        TKVD2BasicComponent* c = FComponents.back();
        FComponents.pop_back();
        // Both links back to this object are cut before the delete; otherwise the child's
        // destructor would notify an owner in the middle of destruction and edit the list being
        // emptied.
        c->RemoveFreeNotification(this);
        c->FOwner = nullptr;
        delete c;
    }
    if (FOwner) {
        auto& v = FOwner->FComponents;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

// Asks for c to be told when this object is destroyed; null and repeats are ignored. The link runs
// one way, so c must be taken off the list before it dies, unless this object hears of that
// through Notification.
void TKVD2BasicComponent::FreeNotification(TKVD2BasicComponent* c)
{
    if (c && std::find(FFreeNotifies.begin(), FFreeNotifies.end(), c) == FFreeNotifies.end())
        FFreeNotifies.push_back(c);
}

void TKVD2BasicComponent::RemoveFreeNotification(TKVD2BasicComponent* c)
{
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), c), FFreeNotifies.end());
}

// The hook runs before any link is dropped, so a handler still sees the old owner. On opRemove, c
// may be partly destroyed already, and the code here uses nothing but its address.
void TKVD2BasicComponent::Notification(TKVD2BasicComponent* c, int operation)
{
    if (OnNotification)
        OnNotification(this, c, operation);
    if (operation == opRemove) {
        if (c == FOwner)
            FOwner = nullptr;
        RemoveFreeNotification(c);
    }
}

// A maximum of 0 means not yet known and triggers UpdateMaxID. Loaded IDs have to go through
// RegisterID: once it has raised the maximum to 7, the next new ID is 8.
int TKVD2BasicManager::NewID()
{
    if (FMaxID == 0)
        UpdateMaxID();
    return ++FMaxID;
}

void TKVD2BasicManager::RegisterID(int id)
{
    if (id > FMaxID)
        FMaxID = id;
}

// ---------------------------------------------------------------- registry

const TRegisteredClasses* TKVD2ClassesRegister::Find(std::string_view className) const
{
    // The maps store positions in RegisteredClassesList, so they stay right as it grows, but
    // entries must not be removed or reordered.
    const auto it = FByClass.find(className);
    return it == FByClass.end() ? nullptr : &RegisteredClassesList[it->second];
}

const TRegisteredClasses* TKVD2ClassesRegister::Find(const QString& className) const
{
    return Find(std::string_view(className.toLatin1().toStdString()));
}

// All checks come before the first change, so a refused registration leaves the register as it
// was. Keys are unique across all classes and kept in upper case, while class names keep their
// case.
void TKVD2ClassesRegister::RegisterClass(const QString& className, TKVD2BasicFactory factory,
                                         const QStringList& keyNames, bool duplicate)
{
    if (Find(className))
        throw std::logic_error("Classes Register: Ta klasa jest już zarejestrowana!");
    for (const QString& k : keyNames)
        if (FByKey.count(k.toUpper()))
            throw std::logic_error(
                (QStringLiteral("Classes Register: Wartość klucza '") + k + QStringLiteral("' powtarza się!")).toStdString());
    TRegisteredClasses rc;
    for (const QString& k : keyNames)
        rc.KeyNames << k.toUpper();
    rc.ClassName = className;
    rc.Factory = factory;
    rc.Duplicate = duplicate;
    RegisteredClassesList.push_back(rc);
    for (const QString& k : rc.KeyNames)
        FByKey[k] = RegisteredClassesList.size() - 1;
    FByClass[className.toLatin1().toStdString()] = RegisteredClassesList.size() - 1;
}

// An unknown class is ignored without an error. Names must be unique within the class. A code of 0
// must not be used, since the lookups return 0 for an unknown name and IsValueName relies on that.
void TKVD2ClassesRegister::RegisterValuesKey(const QString& className, int code, const QStringList& names,
                                             int valueType)
{
    const auto it = FByClass.find(className.toLatin1().toStdString());
    if (it == FByClass.end())
        return;
    TRegisteredClasses& rc = RegisteredClassesList[it->second];
    for (const QString& n : names)
        for (const TRegisteredVal& v : rc.RegisteredValues)
            if (v.ValueKeyNames.contains(n.toUpper()))
                throw std::logic_error(
                    (QStringLiteral("Classes Register: Wartość klucza '") + n + QStringLiteral("' powtarza się!")).toStdString());
    TRegisteredVal v;
    for (const QString& n : names)
        v.ValueKeyNames << n.toUpper();
    v.ValueKeyCode = code;
    v.ValueType = valueType;
    // The current size is the position the new entry will get, so this has to run before the
    // push_back.
    for (const QString& n : v.ValueKeyNames)
        rc.ValueByName.insert(n, rc.RegisteredValues.size());
    rc.RegisteredValues.push_back(v);
}

const TRegisteredClasses* TKVD2ClassesRegister::ClassByKeyName(const QString& key) const
{
    const auto it = FByKey.find(key.toUpper());
    return it == FByKey.end() ? nullptr : &RegisteredClassesList[it->second];
}

// Returns null both for an unknown key and for a class registered without a factory.
TKVD2Basic* TKVD2ClassesRegister::CreateByKeyName(const QString& key) const
{
    const TRegisteredClasses* rc = ClassByKeyName(key);
    return rc && rc->Factory ? rc->Factory() : nullptr;
}

bool TKVD2ClassesRegister::DuplicateByKeyName(const QString& key) const
{
    const TRegisteredClasses* rc = ClassByKeyName(key);
    return rc && rc->Duplicate;
}

// Picks the shortest key, the first registered one on a tie: LINE and LN give LN.
QString TKVD2ClassesRegister::KeyNameByClass(const QString& className) const
{
    const TRegisteredClasses* rc = Find(className);
    if (!rc)
        return {};
    QString best;
    for (const QString& k : rc->KeyNames)
        if (best.isEmpty() || k.size() < best.size())
            best = k;
    return best;
}

// Tries the name as given first, since registered names are in upper case and most lookups can
// then skip the conversion. A null rc is allowed, so callers can pass the result of Find straight
// in.
const TRegisteredVal* TKVD2ClassesRegister::FindValue(const TRegisteredClasses* rc, const QString& name) const
{
    if (!rc || name.isEmpty())
        return nullptr;
    auto it = rc->ValueByName.constFind(name);
    if (it == rc->ValueByName.constEnd()) {
        const QString upper = name.toUpper();
        if (upper == name)
            return nullptr;
        it = rc->ValueByName.constFind(upper);
        if (it == rc->ValueByName.constEnd())
            return nullptr;
    }
    return &rc->RegisteredValues[*it];
}

int TKVD2ClassesRegister::ValueIDByName(const QString& className, const QString& name) const
{
    const TRegisteredVal* v = FindValue(Find(className), name);
    return v ? v->ValueKeyCode : 0;
}

int TKVD2ClassesRegister::ValueIDByName(const char* className, const QString& name) const
{
    const TRegisteredVal* v = FindValue(Find(std::string_view(className)), name);
    return v ? v->ValueKeyCode : 0;
}

int TKVD2ClassesRegister::ValueTypeByName(const char* className, const QString& name) const
{
    const TRegisteredVal* v = FindValue(Find(std::string_view(className)), name);
    return v ? v->ValueType : 0;
}

bool TKVD2ClassesRegister::IsValueName(const char* className, const QString& name) const
{
    return !name.isEmpty() && ValueIDByName(className, name) != 0;
}

// Several entries may share a code; the first registered one is used, and of its names the
// shortest. An unknown class or code gives an empty string.
QString TKVD2ClassesRegister::ValueNameByID(const QString& className, int code) const
{
    if (const TRegisteredClasses* rc = Find(className))
        for (const TRegisteredVal& v : rc->RegisteredValues)
            if (v.ValueKeyCode == code) {
                QString best;
                for (const QString& k : v.ValueKeyNames)
                    if (best.isEmpty() || k.size() < best.size())
                        best = k;
                return best;
            }
    return {};
}

int TKVD2ClassesRegister::ValueTypeByName(const QString& className, const QString& name) const
{
    const TRegisteredVal* v = FindValue(Find(className), name);
    return v ? v->ValueType : 0;
}

bool TKVD2ClassesRegister::IsValueName(const QString& className, const QString& name) const
{
    return !name.isEmpty() && ValueIDByName(className, name) != 0;
}

}  // namespace formqel
