/*
 * Reads XML Schema nodes into a tree of TXSDClass objects and resolves their type names into one
 * root element. ParseSchemaNode fills Types, Uniques, Namespaces and Included; BuildModel then
 * merges named types into the classes that use them and copies the wanted element as Root. The
 * merge changes the shared classes in place, so the schemas have to be parsed before BuildModel
 * runs. During it m_resolving stops recursion and m_resolved stops repeated work. The built-in
 * type table, the case-blind lookups and the loading of XML text serve both phases.
 */
#include "efiling/core/XSDModel.h"

#include "base/QelError.h"

#include <pugixml.hpp>

#include <QSet>

#include <algorithm>
#include <cstring>

namespace {

using C = TXSDCheck;

// The built-in types of XML Schema in one table: the value type code a value is asked in
// and the check the validator applies. The index is the class's BaseType.
const TXSDBuiltinType kBuiltinTypes[XSDTypeCount] = {
    {"string", 256, C::Text},         {"boolean", 11, C::Boolean},       {"decimal", 6, C::Decimal},
    {"float", 5, C::Decimal},         {"double", 5, C::Decimal},         {"duration", 0, C::None},
    {"dateTime", 7, C::DateTime},     {"time", 7, C::Time},              {"date", 7, C::Date},
    {"gYearMonth", 0, C::None},       {"gYear", 7, C::Year},             {"gMonthDay", 0, C::None},
    {"gDay", 0, C::None},             {"gMonth", 0, C::Month},           {"hexBinary", 0, C::None},
    {"base64Binary", 0, C::None},     {"anyURI", 0, C::None},            {"QName", 0, C::None},
    {"NOTATION", 0, C::None},         {"normalizedString", 256, C::Text}, {"token", 256, C::Text},
    {"language", 256, C::Text},       {"IDREFS", 0, C::None},            {"ENTITIES", 0, C::None},
    {"NMTOKEN", 256, C::Text},        {"NMTOKENS", 0, C::None},          {"Name", 256, C::Text},
    {"NCName", 256, C::Text},         {"ID", 256, C::Text},              {"IDREF", 256, C::Text},
    {"ENTITY", 256, C::Text},         {"integer", 20, C::Integer},       {"nonPositiveInteger", 0, C::Integer},
    {"negativeInteger", 0, C::Integer}, {"long", 20, C::Integer},        {"int", 3, C::Integer},
    {"short", 2, C::Integer},         {"byte", 16, C::Integer},          {"nonNegativeInteger", 20, C::Integer},
    {"unsignedLong", 20, C::Integer}, {"unsignedInt", 19, C::Integer},   {"unsignedShort", 18, C::Integer},
    {"unsignedByte", 17, C::Integer}, {"positiveInteger", 20, C::Integer}, {"anySimpleType", 0, C::None},
    {"anyType", 256, C::Text},        {"", 256, C::Text},
};

// Bounds of the integer types 31 .. 43 (unsignedLong keeps the signed 64-bit maximum).
struct IntBounds {
    // The maximum comes first in each row of the table below.
    qint64 max, min;
};
constexpr qint64 kI64Max = INT64_MAX, kI64Min = INT64_MIN;
// Row n belongs to index 31 + n of kBuiltinTypes: row 4 is int (35) and row 12 is positiveInteger
// (43), whose minimum is 1. Moving a type in that table means moving its row here.
const IntBounds kIntBounds[13] = {
    {kI64Max, kI64Min}, {0, kI64Min}, {-1, kI64Min}, {kI64Max, kI64Min}, {2147483647, -2147483648LL},
    {32767, -32768},    {127, -128},  {kI64Max, 0},  {kI64Max, 0},       {4294967295LL, 0},
    {65535, 0},         {255, 0},     {kI64Max, 1},
};

// A missing attribute gives the empty text, just like an empty one. Where the difference matters,
// hasAttr or attrVariant is used.
QString attr(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

bool hasAttr(const pugi::xml_node& node, const char* name)
{
    return !node.attribute(name).empty();
}

// A missing attribute gives an invalid QVariant, which resolveType later reads as "not set here,
// take the type's value".
QVariant attrVariant(const pugi::xml_node& node, const char* name)
{
    const pugi::xml_attribute a = node.attribute(name);
    return a.empty() ? QVariant() : QVariant(QString::fromUtf8(a.value()));
}

bool isNode(const pugi::xml_node& node, const char* localName)
{
    // Recognised only with the prefix "xsd" (compared exactly).
    const char* n = node.name();
    // The prefix test runs first, so n + 4 is reached only when the name has at least four
    // characters.
    return std::strncmp(n, "xsd:", 4) == 0 && std::strcmp(n + 4, localName) == 0;
}

// -1 is the mark for "not given" that resolveType tests, so text that is no 32-bit number counts
// as a value left out.
qint32 toInt(const QString& text)
{
    bool ok = false;
    const qint32 v = text.trimmed().toInt(&ok);
    return ok ? v : -1;
}

} // namespace

// An index outside the table is moved to its nearest end: -5 gives "string" and a too large one
// gives the unnamed last row.
const TXSDBuiltinType& XSDBuiltinType(int Index)
{
    return kBuiltinTypes[std::clamp(Index, 0, XSDTypeCount - 1)];
}

QString StripNamespacePrefixes(const QString& Text)
{
    // most names and paths have no prefix: they are given back as they are, uncopied
    if (!Text.contains(u':'))
        return Text;
    // Characters are copied as they come, and a colon cuts the output back to the start of the
    // current part. "tns:Root.tns:Item" first collects "tns", drops it, keeps "Root.", then drops
    // the second "tns" and ends as "Root.Item".
    QString out;
    out.reserve(Text.size());
    qsizetype segmentStart = 0; // where the current dot-separated part starts in out
    for (const QChar ch : Text) {
        if (ch == u':') {
            out.truncate(segmentStart);
        } else {
            out.append(ch);
            if (ch == u'.')
                segmentStart = out.size();
        }
    }
    return out;
}

// The prefix is dropped and letter case ignored, so "xsd:int" gives 35. A name not in the table
// becomes XSDTypeAnyType rather than an error, so a caller cannot tell an unknown type from that
// one.
quint8 XSDTypeIndex(const QString& TypeName)
{
    const QString name = StripNamespacePrefixes(TypeName);
    for (int i = 0; i < XSDTypeUndetermined; ++i)
        if (name.compare(QLatin1String(kBuiltinTypes[i].Name), Qt::CaseInsensitive) == 0)
            return static_cast<quint8>(i);
    return XSDTypeAnyType;
}

qint64 GetXSDMaxInt(int Index)
{
    // The table covers the integer types alone; any other index throws. Index 36 (short) reads row
    // 5 and gives 32767.
    if (Index < 31 || Index > 43)
        throw EQelError(QStringLiteral("Niewłaściwy typ XSD w GetXSDMaxInt"));
    return kIntBounds[Index - 31].max;
}

qint64 GetXSDMinInt(int Index)
{
    // The same range rule as for the maximum, since both read one table; index 42 (unsignedByte)
    // gives 0.
    if (Index < 31 || Index > 43)
        throw EQelError(QStringLiteral("Niewłaściwy typ XSD w GetXSDMinInt"));
    return kIntBounds[Index - 31].min;
}

quint16 TXSDAttribute::TypeCode() const
{
    // A decimal attribute is a Double whatever its digits, unlike a decimal class, whose code
    // depends on FractionDigits.
    return BaseType == XSDTypeDecimal ? XSDVarType::Double : XSDBuiltinType(BaseType).TypeCode;
}

// ---- TXSDClass

bool TXSDClass::AddAttribute(const TXSDAttributePtr& Attribute)
{
    if (!Attribute)
        return false;
    // The binary search needs Attributes sorted by name with case ignored. Inserting at the found
    // place keeps that order; an attribute added in another way could break both the search and
    // the duplicate test.
    const auto pos = std::lower_bound(Attributes.begin(), Attributes.end(), Attribute->Name,
                                      [](const TXSDAttributePtr& a, const QString& n) {
                                          return a->Name.compare(n, Qt::CaseInsensitive) < 0;
                                      });
    // An attribute already present stays and the new one is refused. When a type is merged, the
    // class's own attribute therefore wins over the type's attribute of the same name.
    if (pos != Attributes.end() && (*pos)->Name.compare(Attribute->Name, Qt::CaseInsensitive) == 0)
        return false;
    Attributes.insert(pos, Attribute);
    return true;
}

// Children keep the order in which they are added, unlike attributes. The child's Parent is not
// set here but in linkUnder, because a merged type's children are shared and go on pointing to
// where they were read.
bool TXSDClass::AddChild(const TXSDClassPtr& Child)
{
    if (!Child)
        return false;
    // An unnamed child's key is its kind, which no name lookup meets: compositors always join.
    if (!Child->Name.isEmpty() && FindChild(Child->Name))
        return false;
    Children.push_back(Child);
    return true;
}

const TXSDAttribute* TXSDClass::FindAttribute(const QString& AttrName) const
{
    for (const auto& a : Attributes)
        if (a->Name.compare(AttrName, Qt::CaseInsensitive) == 0)
            return a.get();
    return nullptr;
}

const TXSDClass* TXSDClass::FindChild(const QString& ChildName) const
{
    // Without this test an empty name would match the first unnamed child, such as a sequence or
    // choice.
    if (ChildName.isEmpty())
        return nullptr;
    for (const auto& c : Children)
        if (c->Name.compare(ChildName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

QString TXSDClass::ChildKey(int Index) const
{
    // A negative index turns into a huge unsigned one, so at() throws for it as it does for an
    // index past the end.
    const TXSDClass& c = *Children.at(static_cast<std::size_t>(Index));
    return c.Name.isEmpty() ? c.Kind : c.Name;
}

quint16 TXSDClass::TypeCode() const
{
    // Two fraction digits give Currency, three give Double. The mark -1 for "not given" is also
    // below 3, so a decimal without that facet is Currency.
    if (BaseType == XSDTypeDecimal)
        return FractionDigits < 3 ? XSDVarType::Currency : XSDVarType::Double;
    return XSDBuiltinType(BaseType).TypeCode;
}

// The lists hold shared pointers, so the new element shares its attribute and child objects with
// Source; only the lists are its own. Fields not named here, such as Parent, IsExtension and
// IsUnique, keep their defaults, and a field added to TXSDClass is not carried over until it is
// listed.
TXSDElement::TXSDElement(const TXSDClass& Source)
{
    Attributes = Source.Attributes;
    Children = Source.Children;
    Enumerations = Source.Enumerations;
    Fixed = Source.Fixed;
    IsChoice = Source.IsChoice;
    IsSequence = Source.IsSequence;
    MaxOccurs = Source.MaxOccurs;
    MaxUnbounded = Source.MaxUnbounded;
    MinOccurs = Source.MinOccurs;
    MinInclusive = Source.MinInclusive;
    MaxInclusive = Source.MaxInclusive;
    MinExclusive = Source.MinExclusive;
    MaxExclusive = Source.MaxExclusive;
    MinLength = Source.MinLength;
    MaxLength = Source.MaxLength;
    Length = Source.Length;
    TotalDigits = Source.TotalDigits;
    FractionDigits = Source.FractionDigits;
    // The restriction's Owner remains Source, so resolveType treats it as borrowed by this element
    // and does not write into it.
    Restriction = Source.Restriction;
    Documentation = Source.Documentation;
    Name = Source.Name;
    Kind = Source.Kind;
    TypeName = Source.TypeName;
    DeclaredTypeName = Source.DeclaredTypeName;
    Ref = Source.Ref;
    Generator = Source.Generator;
    BaseType = Source.BaseType;
}

// One list for each step of the derivation, base steps first. Patterns within a step are
// alternatives, while every step has to hold: a base with {p1} and a restriction with {p2, p3}
// give [{p1}, {p2, p3}].
std::vector<QStringList> TXSDRestriction::Steps() const
{
    std::vector<QStringList> steps = BaseSteps;
    if (!Patterns.isEmpty())
        steps.push_back(Patterns);
    return steps;
}

// ---- TXSDModel

TXSDModel::~TXSDModel()
{
    // A recursive type holds itself among its children: break every such cycle.
    if (Root)
        Root->Children.clear();
    // m_all keeps its own reference to each class made by newClass, so none is destroyed while the
    // loop runs. Root was made outside newClass, which is why it is cleared separately above.
    for (const auto& c : m_all)
        c->Children.clear();
}

bool TXSDModel::lessNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// Entering the class in m_all keeps it alive even when no parent takes it. The reading methods
// return raw pointers to such classes, and the destructor reaches them all through this list.
TXSDClassPtr TXSDModel::newClass(const QString& Kind)
{
    auto c = std::make_shared<TXSDClass>();
    c->Kind = Kind;
    m_all.push_back(c);
    return c;
}

void TXSDModel::linkUnder(const TXSDClassPtr& Class, TXSDClass* Parent)
{
    // Parent is set even when AddChild refuses the class as a duplicate name. The refused class
    // stays alive in m_all, and the searches up the Parent chain still work for what is read below
    // it.
    Class->Parent = Parent;
    if (Parent)
        Parent->AddChild(Class);
}

void TXSDModel::enterType(const TXSDClassPtr& Class)
{
    // Elements, complex types and named simple types share this one map, so a later one cannot
    // replace an earlier one of the same name.
    if (!Class->Name.isEmpty())
        Types.emplace(Class->Name, Class); // the first of a name stays
}

void TXSDModel::readOccursAndFacetAttributes(const pugi::xml_node& Node, TXSDClass& Class)
{
    // "unbounded" is stored as UnboundedValue; for the maximum, MaxUnbounded records it as well.
    // Other text goes through toInt, so an unreadable count becomes -1.
    const auto occurs = [this](const QString& text) {
        return text == QLatin1String("unbounded") ? UnboundedValue : toInt(text);
    };
    // Each value is written only when its attribute is present, because parseFacets calls this
    // method for one class again and again and must not wipe what an earlier node gave.
    if (hasAttr(Node, "minOccurs"))
        Class.MinOccurs = occurs(attr(Node, "minOccurs"));
    if (hasAttr(Node, "maxOccurs")) {
        Class.MaxOccurs = occurs(attr(Node, "maxOccurs"));
        Class.MaxUnbounded = attr(Node, "maxOccurs") == QLatin1String("unbounded");
    }
    if (hasAttr(Node, "minInclusive"))
        Class.MinInclusive = attrVariant(Node, "minInclusive");
    if (hasAttr(Node, "maxInclusive"))
        Class.MaxInclusive = attrVariant(Node, "maxInclusive");
    if (hasAttr(Node, "minExclusive"))
        Class.MinExclusive = attrVariant(Node, "minExclusive");
    if (hasAttr(Node, "maxExclusive"))
        Class.MaxExclusive = attrVariant(Node, "maxExclusive");
    if (hasAttr(Node, "minLength"))
        Class.MinLength = toInt(attr(Node, "minLength"));
    if (hasAttr(Node, "maxLength"))
        Class.MaxLength = toInt(attr(Node, "maxLength"));
}

// Fills Class from the facets of one restriction. A repeated bound or length overwrites the
// earlier one, while patterns and enumerations add up. Bounds stay as text in a QVariant, since
// the base type is worked out later by ResolveBaseType.
void TXSDModel::parseFacets(pugi::xml_node First, TXSDClass& Class, TXSDRestriction& Restriction)
{
    for (pugi::xml_node n = First; n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        readOccursAndFacetAttributes(n, Class);
        if (isNode(n, "minInclusive"))
            Class.MinInclusive = attrVariant(n, "value");
        else if (isNode(n, "maxInclusive"))
            Class.MaxInclusive = attrVariant(n, "value");
        else if (isNode(n, "minExclusive"))
            Class.MinExclusive = attrVariant(n, "value");
        else if (isNode(n, "maxExclusive"))
            Class.MaxExclusive = attrVariant(n, "value");
        else if (isNode(n, "minLength"))
            Class.MinLength = toInt(attr(n, "value"));
        else if (isNode(n, "maxLength"))
            Class.MaxLength = toInt(attr(n, "value"));
        else if (isNode(n, "length"))
            Class.Length = toInt(attr(n, "value"));
        else if (isNode(n, "totalDigits"))
            Class.TotalDigits = toInt(attr(n, "value"));
        else if (isNode(n, "fractionDigits"))
            Class.FractionDigits = toInt(attr(n, "value"));
        else if (isNode(n, "pattern"))
            Restriction.Patterns.append(attr(n, "value"));
        else if (isNode(n, "enumeration")) {
            TXSDEnumeration e;
            e.Value = attrVariant(n, "value");
            // Expects the documentation as the first node inside the first child of the
            // enumeration, that is, inside its annotation. With any other layout the value is kept
            // and its Documentation stays empty.
            const pugi::xml_node doc = n.first_child().first_child();
            if (doc && isNode(doc, "documentation"))
                e.Documentation = XmlNodeText(doc);
            Class.Enumerations.push_back(std::move(e));
        }
    }
}

void TXSDModel::ParseSchemaNode(const pugi::xml_node& Node, TXSDClass* Parent)
{
    parseNode(Node, Parent, 0);
}

void TXSDModel::parseNode(const pugi::xml_node& Node, TXSDClass* Parent, int Depth)
{
    if (Node.type() != pugi::node_element)
        return;
    // Limits the recursion so that a very deep document cannot exhaust the stack. The skipped part
    // is reported in Findings and the siblings are still read.
    if (Depth > MaxDepth) {
        Findings.append(QStringLiteral("Zbyt głębokie zagnieżdżenie węzłów schematu (ponad %1 poziomy) w węźle %2; "
                                       "jego zawartość pominięto.")
                            .arg(MaxDepth)
                            .arg(QString::fromUtf8(Node.name())));
        return;
    }
    // The class that the child nodes will describe. Nodes that make no class of their own, such as
    // annotation or complexContent, leave it unchanged, so what stands inside them reaches the
    // class above.
    TXSDClass* current = Parent;
    if (isNode(Node, "schema")) {
        for (const pugi::xml_attribute a : Node.attributes()) {
            const QString name = QString::fromUtf8(a.name());
            if (name.startsWith(QLatin1String("xmlns")))
                Namespaces.append(name + u'=' + QString::fromUtf8(a.value()));
        }
    } else if (isNode(Node, "include") || isNode(Node, "import")) {
        // Only the file name counts: the owner supplies schema files by name alone.
        const QString location = attr(Node, "schemaLocation");
        // Without a slash lastIndexOf gives -1 and mid(0) keeps the whole text; "types/base.xsd"
        // gives "base.xsd".
        const QString file = location.mid(location.lastIndexOf(u'/') + 1);
        if (!file.isEmpty() && !Included.contains(file, Qt::CaseInsensitive))
            Included.append(file);
    } else if (isNode(Node, "element") || isNode(Node, "complexType")) {
        current = readElement(Node, Parent);
    } else if (isNode(Node, "choice") || isNode(Node, "sequence")) {
        current = readGroup(Node, Parent);
    } else if (isNode(Node, "simpleType")) {
        current = readSimpleType(Node, Parent);
    } else if (isNode(Node, "documentation")) {
        // an enumeration's own text (one office of a code list) does not describe its element
        const pugi::xml_node owner = Node.parent().parent();
        if (Parent && !(owner && isNode(owner, "enumeration")))
            Parent->Documentation = XmlNodeText(Node);
    } else if (isNode(Node, "restriction")) {
        if (Parent) {
            // A class has one restriction object, and a further restriction node adds to it. Owner
            // records which class made it, and resolveType uses that to tell an own restriction
            // from a borrowed one.
            if (!Parent->Restriction) {
                Parent->Restriction = std::make_shared<TXSDRestriction>();
                Parent->Restriction->Owner = Parent;
            }
            // The facets are read here in one pass. The loop at the end of parseNode visits the
            // same nodes again, but facets match no branch there; it is needed for attributes and
            // simple types nested in the restriction.
            parseFacets(Node.first_child(), *Parent, *Parent->Restriction);
            if (hasAttr(Node, "base"))
                Parent->TypeName = Parent->DeclaredTypeName = attr(Node, "base");
        }
    } else if (isNode(Node, "extension")) {
        readExtension(Node, Parent);
    } else if (isNode(Node, "attribute")) {
        readAttribute(Node, Parent);
    } else if (isNode(Node, "unique")) {
        readUnique(Node);
    }
    for (const pugi::xml_node child : Node.children()) {
        try {
            parseNode(child, current, Depth + 1);
        } catch (const std::exception&) {
            // a subtree that cannot be read is skipped; the next sibling follows
        }
    }
}

// An element or a complex type: a class of the tree, and a type others name when it has a name.
TXSDClass* TXSDModel::readElement(const pugi::xml_node& Node, TXSDClass* Parent)
{
    // Elements with a ref usually have no name yet: until resolveType copies the name of the
    // referenced class, ChildKey gives their Kind.
    const bool element = isNode(Node, "element");
    auto c = newClass(element ? QStringLiteral("element") : QStringLiteral("complex"));
    if (element)
        c->Fixed = attrVariant(Node, "fixed");
    // TypeName is working data that resolveType replaces on every take-over; DeclaredTypeName
    // keeps the name as the schema wrote it.
    c->TypeName = c->DeclaredTypeName = attr(Node, "type");
    c->Ref = attr(Node, "ref");
    readOccursAndFacetAttributes(Node, *c);
    const QString name = attr(Node, "name");
    if (!name.trimmed().isEmpty()) {
        c->Name = name;
        enterType(c);
    }
    linkUnder(c, Parent);
    return c.get();
}

TXSDClass* TXSDModel::readGroup(const pugi::xml_node& Node, TXSDClass* Parent)
{
    const bool choice = isNode(Node, "choice");
    // A compositor has no name, so it is not entered in Types, AddChild does not refuse it as a
    // duplicate, and its Kind serves as its key.
    auto c = newClass(choice ? QStringLiteral("choice") : QStringLiteral("sequence"));
    c->IsChoice = choice;
    c->IsSequence = !choice;
    readOccursAndFacetAttributes(Node, *c);
    linkUnder(c, Parent);
    return c.get();
}

// A named simple type is a class of its own; an unnamed one describes its parent.
TXSDClass* TXSDModel::readSimpleType(const pugi::xml_node& Node, TXSDClass* Parent)
{
    const QString name = attr(Node, "name");
    if (!name.isEmpty()) {
        // The empty Kind sets a simple type apart from elements, complex types and compositors.
        auto c = newClass(QString());
        c->Name = name;
        c->TypeName = c->DeclaredTypeName = attr(Node, "type");
        c->Ref = attr(Node, "ref");
        readOccursAndFacetAttributes(Node, *c);
        linkUnder(c, Parent);
        enterType(c);
        return c.get();
    }
    // With Parent returned, the restriction inside an unnamed simple type writes its facets,
    // patterns and base type straight onto the element that holds it.
    return Parent;
}

// The base type of an extension is the type of the named class it stands in.
void TXSDModel::readExtension(const pugi::xml_node& Node, TXSDClass* Parent)
{
    if (Parent && hasAttr(Node, "base")) {
        TXSDClass* named = nullptr;
        // The search starts above Parent. For an element A holding an unnamed complex type, Parent
        // is that complex type and A is found. A named type with no named class above it is taken
        // itself by the test after the loop.
        for (TXSDClass* p = Parent->Parent; p && !named; p = p->Parent)
            if (!p->Name.trimmed().isEmpty())
                named = p;
        if (!named && !Parent->Name.trimmed().isEmpty())
            named = Parent;
        if (named) {
            named->TypeName = named->DeclaredTypeName = attr(Node, "base");
            // Makes resolveType put the base type's children before the class's own, the order XML
            // Schema gives an extension.
            named->IsExtension = true;
        }
    }
}

// An attribute belongs to the nearest named class above it.
void TXSDModel::readAttribute(const pugi::xml_node& Node, TXSDClass* Parent)
{
    auto a = std::make_shared<TXSDAttribute>();
    a->Name = attr(Node, "name");
    a->Fixed = attrVariant(Node, "fixed");
    a->Required = attr(Node, "use") == QLatin1String("required");
    // Without a type attribute BaseType keeps its default.
    if (hasAttr(Node, "type"))
        a->BaseType = XSDTypeIndex(attr(Node, "type"));
    TXSDClass* owner = nullptr;
    if (Parent) {
        // The same climb as in readExtension, except that Parent is used as a last resort even
        // when it has no name, so the attribute is not lost.
        for (TXSDClass* p = Parent->Parent; p && !owner; p = p->Parent)
            if (!p->Name.trimmed().isEmpty())
                owner = p;
        if (!owner)
            owner = Parent;
    }
    if (owner)
        owner->AddAttribute(a);
}

void TXSDModel::readUnique(const pugi::xml_node& Node)
{
    auto u = std::make_shared<TXSDUnique>();
    u->Name = attr(Node, "name");
    for (const pugi::xml_node child : Node.children()) {
        if (isNode(child, "selector"))
            u->Selector = attr(child, "xpath");
        else if (isNode(child, "field"))
            u->Fields.append(attr(child, "xpath"));
    }
    // Keyed by name, and the first constraint of a name stays. MarkUnique later ties it to a class
    // by comparing Selector with the class name.
    Uniques.emplace(u->Name, u);
}

TXSDClass* TXSDModel::findByName(const QString& Name) const
{
    const auto it = Types.find(Name);
    return it == Types.end() ? nullptr : it->second.get();
}

TXSDClass* TXSDModel::FindType(const TXSDClass& Class, bool* ByTypeName) const
{
    // TypeName goes before Ref. ByTypeName tells resolveType which of the two led to the result,
    // and it is set even when nothing is found.
    const QString& name = Class.TypeName.isEmpty() ? Class.Ref : Class.TypeName;
    if (ByTypeName)
        *ByTypeName = !Class.TypeName.isEmpty();
    if (name.isEmpty())
        return nullptr;
    if (TXSDClass* t = findByName(name))
        return t;
    // A second try without the prefix, so "tns:Address" finds "Address". Names with "xsd:" are
    // left out, otherwise the built-in "xsd:date" could meet a schema's own type called "date".
    if (!name.startsWith(QLatin1String("xsd:")))
        return findByName(StripNamespacePrefixes(name));
    return nullptr;
}

// Follows the named types to the last one known and takes the built-in type that one names. For a
// class of type Money, where Money restricts xsd:decimal, the last is Money, the local name is
// "decimal" and BaseType becomes 2.
void TXSDModel::ResolveBaseType(TXSDClass& Class)
{
    const TXSDClass* last = nullptr;
    const TXSDClass* at = &Class;
    // A chain of named types ends at a built-in one; a loop ends at the depth limit.
    for (int step = 0; step <= MaxDepth; ++step) {
        const TXSDClass* next = FindType(*at);
        if (!next || next == at)
            break;
        last = next;
        at = next;
    }
    // Leaves an earlier result alone. After a take-over TypeName may already be the built-in name,
    // which leads to no named type, and a later walk must not lose the BaseType found before.
    if (!last)
        return;
    const QString name = last->TypeName;
    const qsizetype colon = name.indexOf(u':');
    const QString local = colon < 0 ? QString() : name.mid(colon + 1);
    if (!local.isEmpty())
        Class.BaseType = XSDTypeIndex(local);
}

void TXSDModel::MarkUnique(TXSDClass& Class)
{
    // The comparison is exact, and if several constraints select the same name, the last in the
    // map's order stays.
    for (const auto& [name, unique] : Uniques) {
        if (unique->Selector == Class.Name) {
            Class.IsUnique = true;
            Class.UniqueName = unique->Name;
        }
    }
}

void TXSDModel::ResolveType(TXSDClass& Class)
{
    resolveType(Class, 0);
}

void TXSDModel::resolveType(TXSDClass& Class, int Depth)
{
    if (m_resolving.count(&Class))
        return; // a recursive type: the class is already being resolved further up
    if (Depth > MaxDepth) {
        Findings.append(QStringLiteral("Zbyt głębokie zagnieżdżenie typów schematu (ponad %1 poziomy) w %2; "
                                       "dalszych typów nie rozwinięto.")
                            .arg(MaxDepth)
                            .arg(Class.Name.isEmpty() ? Class.Kind : Class.Name));
        return;
    }
    // Has to run before the take-over below, which replaces TypeName, the start of the chain
    // followed here.
    ResolveBaseType(Class);
    bool byTypeName = false;
    TXSDClass* t = FindType(Class, &byTypeName);
    // A class can find itself, for example an element whose type has the element's own name;
    // merging it with itself would double its enumerations.
    if (t == &Class)
        t = nullptr;
    // insert reports whether the class was new in this walk. One seen before is still processed
    // when it has a type left to take over.
    const bool seen = !m_resolved.insert(&Class).second;
    if (seen && !t)
        return; // nothing new to take over, and the children were resolved before
    if (t) {
        // Tells BuildModel that this walk changed something and another one is needed.
        ++m_takeOvers;
        if (byTypeName)
            Class.TypeName.clear();
        for (const auto& a : t->Attributes)
            Class.AddAttribute(a);
        // The own children are set aside and the list is rebuilt in the right order: base first
        // for an extension, own first otherwise.
        std::vector<TXSDClassPtr> own = std::move(Class.Children);
        Class.Children.clear();
        const auto& first = Class.IsExtension ? t->Children : own;
        const auto& second = Class.IsExtension ? own : t->Children;
        // The pointer search is needed beside AddChild, which compares names alone and would let
        // the same unnamed sequence or choice in twice on a later walk.
        for (const auto& c : first)
            if (std::find(Class.Children.begin(), Class.Children.end(), c) == Class.Children.end())
                Class.AddChild(c);
        for (const auto& c : second)
            if (std::find(Class.Children.begin(), Class.Children.end(), c) == Class.Children.end())
                Class.AddChild(c);
        Class.Enumerations.insert(Class.Enumerations.end(), t->Enumerations.begin(), t->Enumerations.end());
        // An element keeps its own fixed value when the type has none.
        if (t->Fixed.isValid())
            Class.Fixed = t->Fixed;
        Class.IsChoice = t->IsChoice;
        Class.IsSequence = t->IsSequence;
        // Moves the class one step down the chain: with A naming B and B naming C, A now names C,
        // and a later pass takes over C as well.
        Class.TypeName = t->TypeName;
        // From here on the class's own value wins, and the type fills in only what is still -1 or
        // invalid.
        if (Class.MaxOccurs == -1) {
            Class.MaxOccurs = t->MaxOccurs;
            Class.MaxUnbounded = t->MaxUnbounded;
        }
        if (Class.MinOccurs == -1)
            Class.MinOccurs = t->MinOccurs;
        if (!Class.MinInclusive.isValid())
            Class.MinInclusive = t->MinInclusive;
        if (!Class.MaxInclusive.isValid())
            Class.MaxInclusive = t->MaxInclusive;
        if (!Class.MinExclusive.isValid())
            Class.MinExclusive = t->MinExclusive;
        if (!Class.MaxExclusive.isValid())
            Class.MaxExclusive = t->MaxExclusive;
        if (Class.MinLength == -1)
            Class.MinLength = t->MinLength;
        if (Class.MaxLength == -1)
            Class.MaxLength = t->MaxLength;
        if (Class.Length == -1)
            Class.Length = t->Length;
        if (Class.TotalDigits == -1)
            Class.TotalDigits = t->TotalDigits;
        // The base type's fraction digits win over the derived type's.
        if (t->FractionDigits != -1)
            Class.FractionDigits = t->FractionDigits;
        // A restriction of the class's own keeps its patterns, and the base type's must hold
        // beside them (a schema validator checks every step of the derivation).
        if (t->Restriction && t->Restriction != Class.Restriction) {
            // An own restriction is extended with the type's steps. A borrowed one is replaced by
            // the type's pointer instead, because writing into it would change the class that owns
            // it.
            if (Class.Restriction && Class.Restriction->Owner == &Class)
                Class.Restriction->BaseSteps = t->Restriction->Steps();
            else
                Class.Restriction = t->Restriction;
        }
        if (Class.Documentation.isEmpty())
            Class.Documentation = t->Documentation;
        // A class found by ref takes the name of its target. Clearing Ref keeps the next walk from
        // merging the same target again, and ResolvedRef keeps the reference for later readers.
        if (!Class.Ref.isEmpty() && !byTypeName) {
            Class.Name = t->Name;
            Class.ResolvedRef = Class.Ref;
            Class.Ref.clear();
        }
        Class.Generator = m_generator;
        MarkUnique(Class);
    }
    // Marks the class for as long as its children are walked, so a type that contains itself
    // returns at the top. It is removed afterwards because the class may be reached again by
    // another path.
    m_resolving.insert(&Class);
    // Children may be shared with the type they came from: copy the list before walking it.
    const std::vector<TXSDClassPtr> children = Class.Children;
    for (const auto& c : children)
        resolveType(*c, Depth + 1);
    m_resolving.erase(&Class);
}

bool TXSDModel::BuildModel(const pugi::xml_node& RootElementNode, TQelXSDXML* Generator)
{
    m_generator = Generator;
    m_resolved.clear();
    // Pointers are collected first so that the types can be walked in the reverse of the map's
    // order.
    std::vector<TXSDClass*> types;
    types.reserve(Types.size());
    for (const auto& [name, c] : Types)
        types.push_back(c.get());
    for (auto it = types.rbegin(); it != types.rend(); ++it)
        ResolveBaseType(**it);
    // A class may take over a named type whose own type is resolved later in the list: walk
    // again until nothing more is taken over. Each walk visits every class once.
    for (int walk = 0; walk < MaxDepth; ++walk) {
        // Cleared before each walk, otherwise classes marked in the previous one would return
        // early and their children would not be visited. MaxDepth bounds the walks when types that
        // name each other keep taking over.
        m_resolved.clear();
        m_takeOvers = 0;
        for (auto it = types.rbegin(); it != types.rend(); ++it)
            ResolveType(**it);
        if (m_takeOvers == 0)
            break;
    }
    // The types are resolved by now even when this returns false; Root is then left as it was.
    if (!isNode(RootElementNode, "element"))
        return false;
    TXSDClass* source = findByName(attr(RootElementNode, "name"));
    if (!source)
        return false;
    // A copy, so that the namespace attributes added below do not land on the class in Types. The
    // child objects remain shared.
    Root = std::make_shared<TXSDElement>(*source);
    for (const QString& line : Namespaces) {
        // Each entry was written as name=value by parseNode. An attribute name cannot hold "=", so
        // the first one is the separator, and a namespace that contains one stays whole in Fixed.
        const qsizetype eq = line.indexOf(u'=');
        const QString name = line.left(eq);
        if (name == QLatin1String("xmlns:xsd"))
            continue;
        auto a = std::make_shared<TXSDAttribute>();
        a->Name = name;
        a->BaseType = 0;
        a->Fixed = line.mid(eq + 1);
        Root->AddAttribute(a);
    }
    // The last walk marked the shared children as done; clearing lets them be walked once more
    // from Root.
    m_resolved.clear();
    ResolveType(*Root);
    return true;
}

QString TXSDModel::GetEnumerations(const QString& TypeName) const
{
    QStringList lines;
    // Walks the whole map because the name has to match exactly, case included. Each value gives a
    // line "documentation=value", so the sort orders by documentation; an unknown type gives the
    // empty text.
    for (const auto& [key, c] : Types) {
        if (c->Name != TypeName)
            continue;
        for (const auto& e : c->Enumerations)
            lines.append(e.Documentation + u'=' + e.Value.toString());
    }
    lines.sort();
    lines.removeDuplicates();
    return lines.join(QStringLiteral("\r\n"));
}

// ---- XML input

bool LoadXmlText(pugi::xml_document& Document, const QByteArray& Text, QString& Reason)
{
    // Checked before parsing, so an oversized input costs no memory for a document tree.
    if (Text.size() > MaxXmlInputSize) {
        Reason = QStringLiteral("plik jest większy niż %1 MiB").arg(MaxXmlInputSize / (1024 * 1024));
        return false;
    }
    // The default options read no DTD and expand no entity beyond the five predefined ones.
    const pugi::xml_parse_result r =
        Document.load_buffer(Text.constData(), static_cast<size_t>(Text.size()), pugi::parse_default, pugi::encoding_auto);
    // The result converts to true only for a complete parse. Reason is not touched then, so a
    // caller should read it only after false.
    if (r)
        return true;
    QString what;
    switch (r.status) {
    case pugi::status_no_document_element: what = QStringLiteral("brak elementu głównego"); break;
    case pugi::status_end_element_mismatch: what = QStringLiteral("znacznik zamykający nie pasuje do otwierającego"); break;
    case pugi::status_unrecognized_tag: what = QStringLiteral("nierozpoznany znacznik"); break;
    case pugi::status_bad_attribute: what = QStringLiteral("błędny atrybut"); break;
    case pugi::status_bad_start_element: what = QStringLiteral("błędny znacznik otwierający"); break;
    case pugi::status_bad_end_element: what = QStringLiteral("błędny znacznik zamykający"); break;
    case pugi::status_out_of_memory: what = QStringLiteral("brak pamięci"); break;
    default: what = QStringLiteral("tekst nie jest poprawnym dokumentem XML"); break;
    }
    // The offset is the one pugixml reports, counted from 0 in the input's bytes, not a line
    // number.
    Reason = QStringLiteral("%1 (pozycja %2)").arg(what).arg(static_cast<qint64>(r.offset));
    return false;
}

QString XmlNodeText(const pugi::xml_node& Node)
{
    // The pieces are collected as bytes and decoded once at the end. Only direct text and CDATA
    // count: a node holding a<b>c</b>d gives "ad".
    QByteArray text;
    for (const pugi::xml_node c : Node.children())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            text.append(c.value());
    return QString::fromUtf8(text);
}
