#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

class TQelXSDXML;

// The in-memory model of a declaration's XML schema: the practical subset of XML Schema the
// declaration XML generator walks (elements, complex and named simple types, sequences,
// choices, attributes, facets, enumerations, unique constraints). Everything else in a schema
// is ignored. TXSDModel reads schema documents into classes, resolves named types into the
// classes that use them and builds the root element; once built it is only read, and generators
// that read the same schema files share it.

// The value type codes the owner is asked in (the script interpreter's numbering).
namespace XSDVarType {
enum : quint16 {
    Empty = 0, Smallint = 2, Integer = 3, Single = 4, Double = 5, Currency = 6, Date = 7,
    OleStr = 8, Boolean = 11, ShortInt = 16, Byte = 17, Word = 18, LongWord = 19, Int64 = 20,
    UInt64 = 21, String = 256,
};
}

// What the validator checks a value of a built-in type as.
enum class TXSDCheck { Text, Boolean, Decimal, DateTime, Time, Date, Year, Month, Integer, None };

struct TXSDBuiltinType {
    const char* Name;
    quint16 TypeCode;
    TXSDCheck Check;
};

constexpr int XSDTypeCount = 47;
constexpr quint8 XSDTypeDecimal = 2;
constexpr quint8 XSDTypeAnyType = 45;
constexpr quint8 XSDTypeUndetermined = 46;

// Row Index of the built-in type table (0 .. 46).
const TXSDBuiltinType& XSDBuiltinType(int Index);
// The table row of a type name, prefixes stripped, letter case ignored; 45 when unknown.
quint8 XSDTypeIndex(const QString& TypeName);
// Removes every namespace prefix: "etd:Deklaracja.etd:Naglowek" -> "Deklaracja.Naglowek".
QString StripNamespacePrefixes(const QString& Text);
// The bounds of the integer types 31 .. 43; any other index throws EQelError.
qint64 GetXSDMaxInt(int Index);
qint64 GetXSDMinInt(int Index);

struct TXSDAttribute {
    QVariant Fixed; // invalid when absent
    QString Name;
    bool Required = false;
    quint8 BaseType = 0;
    quint16 TypeCode() const;
};

class TXSDClass;

// The pattern facets of one restriction. Patterns of one step are alternatives; each step
// of the derivation (this one and those of its base types) must hold.
struct TXSDRestriction {
    QStringList Patterns;
    // The pattern steps of the base types, taken over when the types are resolved.
    std::vector<QStringList> BaseSteps;
    // The class whose restriction element this is.
    const TXSDClass* Owner = nullptr;
    // Every step with patterns: the base types' first, then this one.
    std::vector<QStringList> Steps() const;
};

struct TXSDEnumeration {
    QVariant Value;
    QString Documentation;
};

struct TXSDUnique {
    QString Name;
    QString Selector;
    QStringList Fields;
};

class TXSDClass;
using TXSDClassPtr = std::shared_ptr<TXSDClass>;
using TXSDAttributePtr = std::shared_ptr<TXSDAttribute>;

// One schema construct: an element, a complex type, a named simple type or an unnamed
// sequence or choice. Children, attributes and restrictions are shared between the classes
// that took them over from a named type; Parent is the construct the class was declared in.
class TXSDClass {
public:
    virtual ~TXSDClass() = default;

    TXSDClass* Parent = nullptr;
    // Sorted by name without regard to case.
    std::vector<TXSDAttributePtr> Attributes;
    // Document order; each child's key is its Name, or its Kind when unnamed.
    std::vector<TXSDClassPtr> Children;
    std::vector<TXSDEnumeration> Enumerations;
    QVariant Fixed; // invalid when absent
    bool IsChoice = false, IsSequence = false, IsExtension = false;
    qint32 MaxOccurs = -1, MinOccurs = -1; // -1: not given (one); "unbounded": UnboundedValue
    bool MaxUnbounded = false;             // maxOccurs="unbounded"
    QVariant MinInclusive, MaxInclusive, MinExclusive, MaxExclusive; // invalid when absent
    qint32 MinLength = -1, MaxLength = -1, Length = -1, TotalDigits = -1, FractionDigits = -1;
    QString Kind; // "element", "complex", "choice", "sequence"; empty for a named simple type
    QString Name;
    std::shared_ptr<TXSDRestriction> Restriction;
    bool IsUnique = false;
    QString UniqueName;
    QString Documentation;
    QString TypeName;
    QString DeclaredTypeName;
    QString Ref;
    QString ResolvedRef;
    quint8 BaseType = XSDTypeUndetermined;
    // The generator whose value, condition and error events serve the class; none in a model
    // shared by the generators of a run (the generation reaches its own events).
    TQelXSDXML* Generator = nullptr;

    // False (nothing added) when an attribute of that name is already there.
    bool AddAttribute(const TXSDAttributePtr& Attribute);
    // False (nothing added) when a named child of that name is already there.
    bool AddChild(const TXSDClassPtr& Child);
    const TXSDAttribute* FindAttribute(const QString& AttrName) const;
    const TXSDClass* FindChild(const QString& ChildName) const;
    QString ChildKey(int Index) const;
    quint16 TypeCode() const;
};

// The document's root element: a copy of the named element class sharing its collections.
class TXSDElement : public TXSDClass {
public:
    explicit TXSDElement(const TXSDClass& Source);
};

// The reading state and the reading steps. Findings (nesting too deep) are collected in
// Findings for the generator to report.
class TXSDModel {
public:
    // Deeper nesting of schema nodes or of type resolution ends that branch with a finding.
    static constexpr int MaxDepth = 64;

    TXSDModel() = default;
    ~TXSDModel();
    TXSDModel(const TXSDModel&) = delete;
    TXSDModel& operator=(const TXSDModel&) = delete;

    static QString XSDPrefix() { return QStringLiteral("xsd"); }

    int UnboundedValue = 100;
    // Every named element (local ones too), complex and simple type; the first name stays.
    std::map<QString, TXSDClassPtr, bool (*)(const QString&, const QString&)> Types{&lessNoCase};
    QStringList Included;
    QStringList Namespaces; // name=URI
    std::map<QString, std::shared_ptr<TXSDUnique>> Uniques;
    std::shared_ptr<TXSDElement> Root;
    QStringList Findings;

    void ParseSchemaNode(const pugi::xml_node& Node, TXSDClass* Parent);
    void ResolveBaseType(TXSDClass& Class);
    void ResolveType(TXSDClass& Class);
    void MarkUnique(TXSDClass& Class);
    // False when the root element's name is not among the types.
    bool BuildModel(const pugi::xml_node& RootElementNode, TQelXSDXML* Generator);
    QString GetEnumerations(const QString& TypeName) const;
    TXSDClass* FindType(const TXSDClass& Class, bool* ByTypeName = nullptr) const;

    // Every class made, so that shared cycles of recursive types are broken when freed.
    const std::vector<TXSDClassPtr>& AllClasses() const { return m_all; }

private:
    static bool lessNoCase(const QString& a, const QString& b);
    TXSDClassPtr newClass(const QString& Kind);
    void parseNode(const pugi::xml_node& Node, TXSDClass* Parent, int Depth);
    // The readers of the kinds of node parseNode hands on; the first three return the class the
    // node's children go under.
    TXSDClass* readElement(const pugi::xml_node& Node, TXSDClass* Parent);
    TXSDClass* readGroup(const pugi::xml_node& Node, TXSDClass* Parent);
    TXSDClass* readSimpleType(const pugi::xml_node& Node, TXSDClass* Parent);
    void readExtension(const pugi::xml_node& Node, TXSDClass* Parent);
    void readAttribute(const pugi::xml_node& Node, TXSDClass* Parent);
    void readUnique(const pugi::xml_node& Node);
    void readOccursAndFacetAttributes(const pugi::xml_node& Node, TXSDClass& Class);
    void parseFacets(pugi::xml_node First, TXSDClass& Class, TXSDRestriction& Restriction);
    void linkUnder(const TXSDClassPtr& Class, TXSDClass* Parent);
    void enterType(const TXSDClassPtr& Class);
    void resolveType(TXSDClass& Class, int Depth);
    TXSDClass* findByName(const QString& Name) const;

    std::vector<TXSDClassPtr> m_all;
    std::unordered_set<TXSDClass*> m_resolving;
    std::unordered_set<TXSDClass*> m_resolved; // visited in this walk
    int m_takeOvers = 0;
    TQelXSDXML* m_generator = nullptr;
};

// Loads XML text into a document without DTDs or entity expansion; false with a Polish
// reason when the text is not well-formed XML or larger than the limit.
constexpr qint64 MaxXmlInputSize = 32 * 1024 * 1024;
bool LoadXmlText(pugi::xml_document& Document, const QByteArray& Text, QString& Reason);
// The text content of an element (its text and CDATA children joined).
QString XmlNodeText(const pugi::xml_node& Node);
