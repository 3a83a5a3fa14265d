// Layout object model: reference-counted objects loaded from XML elements, the XML
// parser with its cursor, value conversion and the three keyword registries.
#pragma once

#include "layoutlib/model/Kvd2Base.h"

#include <pugixml.hpp>

#include <QHash>
#include <QMetaType>

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace formqel {

// A currency value: a 64-bit count of ten-thousandths.
struct Kvd2Currency {
    qint64 v = 0;
    bool operator==(const Kvd2Currency&) const = default;
    double toDouble() const { return double(v) / 10000.0; }
};

// Variant type codes of the registry.
enum : int { vtEmpty = 0, vtInteger = 3, vtSingle = 4, vtDouble = 5, vtCurrency = 6, vtDate = 7,
             vtBoolean = 11, vtString = 256 };

// An XML document with a cursor.
class TKVD2XMLParser {
public:
    // Parses the text as given (its declaration's encoding is not consulted); a document
    // type declaration is refused, and so is a text beyond the limits of Kvd2Limits.h.
    // Throws std::runtime_error with the Polish reason.
    bool CheckXML(const QString& text);
    pugi::xml_node FindNode(const QString& path);
    pugi::xml_node ActualNode() const { return FActualNode; }
    void SetActualNode(pugi::xml_node n) { FActualNode = n; }
    pugi::xml_node DocumentElement() const { return FDoc.document_element(); }
    bool GetNextNode(QString& name, QString& id, QString& name2);
    bool GetNextSibling(QString& name, QString& id, QString& text);
    bool GetNodeByID(const QString& id, bool fromStart, QString& text, QString& name);
    bool GetNodeByName(const QString& name, bool fromStart, QString& text, QString& id);
    QStringList GetXMLStrings() const;
    int NodeHasChilds() const;
    pugi::xml_node NodeParent() const;
    void SetFirstAsActualNode(QString& name);
    const QString& EncodingString() const { return FEncodingString; }

private:
    bool FindFromCursor(const QString& wanted, bool byID, bool fromStart, QString& text, QString& other);
    pugi::xml_document FDoc;
    pugi::xml_node FActualNode;
    QString FEncodingString;
};

QString NodeName(pugi::xml_node n);
QString NodeAttr(pugi::xml_node n, const char* name, bool* present = nullptr);
// The text of an element made only of text; empty with *hasChildElements when it holds elements.
QString NodeText(pugi::xml_node n, bool* hasChildElements = nullptr);
QString NodeXml(pugi::xml_node n);
// Writes a string as XML with escaping (for texts we write ourselves).
QString XmlEscape(const QString& s);

// Items of a comma text: "," separates; outside quotes blanks and control characters do too.
QStringList SplitCommaText(const QString& text);

void StrToTypedValue(const QString& text, int varType, const QString& keyName, QVariant& value,
                     QString& errorText);
bool VariantToInt(const QVariant& v, int& out);
QString VariantText(const QVariant& v);

// Parameter values: point lists are x, y pairs (an odd last value is dropped), clamped.
TPoints ValuesToPoints(const TVariants& values);
std::vector<int> ValuesToInts(const TVariants& values);
QStringList ValuesToTexts(const TVariants& values);
int FirstIntValue(const TVariants& values);
QString FirstTextValue(const TVariants& values);
TVariants PointsToValues(const TPoints& points);

class TKVD2ClassesRegister;
class TKVD2Basic;

// Own reference count of model objects; freed by ReleaseBasic when unused.
void AddRefBasic(TKVD2Basic* obj);
TKVD2Basic* ReleaseBasic(TKVD2Basic* obj, bool freeWhenUnused);

// The one intrusive pointer type of the model.
template <class T>
class KRef {
public:
    KRef() = default;
    KRef(T* p) : p_(p) { AddRefBasic(p_); }
    KRef(const KRef& o) : p_(o.p_) { AddRefBasic(p_); }
    KRef(KRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    KRef(const KRef<U>& o) : p_(o.get()) { AddRefBasic(p_); }
    ~KRef() { reset(); }
    KRef& operator=(const KRef& o) { KRef t(o); std::swap(p_, t.p_); return *this; }
    KRef& operator=(KRef&& o) noexcept { std::swap(p_, o.p_); return *this; }
    void reset() { if (p_) { T* p = p_; p_ = nullptr; ReleaseBasic(p, true); } }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const KRef& o) const { return p_ == o.p_; }

private:
    T* p_ = nullptr;
};

class TKVD2Basic {
public:
    TKVD2Basic() = default;
    virtual ~TKVD2Basic() = default;
    TKVD2Basic(const TKVD2Basic&) = delete;
    TKVD2Basic& operator=(const TKVD2Basic&) = delete;

    virtual const char* ClassName() const = 0;
    virtual const TKVD2ClassesRegister& OwnRegister() const;
    virtual void AddErr(const QString&) {}
    virtual bool AddParamValues(const QString& symbol, const TVariants& values);
    virtual void Clear() {}
    virtual bool GetParamValues(int index, QString& symbol, TVariants& values, bool& isNull);
    virtual bool LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node);
    virtual bool LoadFromStrings(const QString& text);
    // Appends the object's XML text, one line per entry.
    virtual void SaveToStrings(QStringList&, bool /*formulsDefinitions*/, bool /*formulData*/) {}
    bool LoadParamsFromNode(pugi::xml_node node, const TKVD2ClassesRegister& reg);
    // Keys whose element text is taken whole (trimmed, one quote off each end).
    virtual bool IsRawTextKey(const QString&) const { return false; }

    int ValueKeyID(const QString& name) const;
    QString ValueKeyName(int code) const;

    int RefCount() const { return FRef; }

private:
    friend void AddRefBasic(TKVD2Basic*);
    friend TKVD2Basic* ReleaseBasic(TKVD2Basic*, bool);
    int FRef = 0;
};

class TKVD2IDBasic : public TKVD2Basic {
public:
    int ID() const { return FID; }
    virtual void SetID(int value) { FID = value; }
    bool LoadFromNode(TKVD2XMLParser& parser, pugi::xml_node node) override;

protected:
    int FID = 0;
};

// Owner / free-notification component.
class TKVD2BasicComponent : public TKVD2IDBasic {
public:
    explicit TKVD2BasicComponent(TKVD2BasicComponent* owner = nullptr);
    ~TKVD2BasicComponent() override;
    void FreeNotification(TKVD2BasicComponent* c);
    void RemoveFreeNotification(TKVD2BasicComponent* c);
    virtual void Notification(TKVD2BasicComponent* c, int operation);
    TKVD2BasicComponent* Owner() const { return FOwner; }
    std::function<void(TKVD2BasicComponent* sender, TKVD2BasicComponent* c, int op)> OnNotification;
    const char* ClassName() const override { return "TKVD2BasicComponent"; }

private:
    std::vector<TKVD2BasicComponent*> FComponents;
    std::vector<TKVD2BasicComponent*> FFreeNotifies;
    TKVD2BasicComponent* FOwner = nullptr;
};

constexpr int opRemove = 1;

class TKVD2BasicManager : public TKVD2BasicComponent {
public:
    using TKVD2BasicComponent::TKVD2BasicComponent;
    void AddErr(const QString& text) override { FErrors << text; }
    const QStringList& ErrorsList() const { return FErrors; }
    void ClearErrors() { FErrors.clear(); }
    int NewID();
    void RegisterID(int id);
    virtual void UpdateMaxID() {}

protected:
    QStringList FErrors;
    int FMaxID = 0;
};

// A list of ID-carrying objects holding one reference each.
template <class T>
class TKVD2IDList {
public:
    int Add(T* item) { FItems.emplace_back(item); return int(FItems.size()) - 1; }
    void Insert(int index, T* item)
    {
        index = std::clamp(index, 0, Count());
        FItems.insert(FItems.begin() + index, KRef<T>(item));
    }
    void Clear() { while (!FItems.empty()) FItems.pop_back(); }
    int Count() const { return int(FItems.size()); }
    T* Items(int i) const { return i >= 0 && i < Count() ? FItems[size_t(i)].get() : nullptr; }
    void SetItem(int i, T* item) { if (i >= 0 && i < Count()) FItems[size_t(i)] = KRef<T>(item); }
    int IndexOf(const T* item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (FItems[size_t(i)].get() == item)
                return i;
        return -1;
    }
    void Delete(int i) { if (i >= 0 && i < Count()) FItems.erase(FItems.begin() + i); }
    int Remove(const T* item) { const int i = IndexOf(item); Delete(i); return i; }
    // Of several items with one ID, the one added last.
    T* ItemByID(int id) const
    {
        for (int i = Count() - 1; i >= 0; --i)
            if (FItems[size_t(i)]->ID() == id)
                return FItems[size_t(i)].get();
        return nullptr;
    }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<KRef<T>> FItems;
};

using TKVD2BasicFactory = TKVD2Basic* (*)();

struct TRegisteredVal {
    QStringList ValueKeyNames;
    int ValueKeyCode = 0;
    int ValueType = 0;
};

struct TRegisteredClasses {
    QStringList KeyNames;
    QString ClassName;
    TKVD2BasicFactory Factory = nullptr;
    std::vector<TRegisteredVal> RegisteredValues;
    QHash<QString, size_t> ValueByName;  // upper-cased value key name -> RegisteredValues index
    bool Duplicate = false;
};

class TKVD2ClassesRegister {
public:
    // Throws std::logic_error for a class or key registered twice.
    void RegisterClass(const QString& className, TKVD2BasicFactory factory, const QStringList& keyNames,
                       bool duplicate = false);
    void RegisterValuesKey(const QString& className, int code, const QStringList& names, int valueType);
    const TRegisteredClasses* ClassByKeyName(const QString& key) const;
    TKVD2Basic* CreateByKeyName(const QString& key) const;
    bool DuplicateByKeyName(const QString& key) const;
    QString KeyNameByClass(const QString& className) const;
    int ValueIDByName(const QString& className, const QString& name) const;
    QString ValueNameByID(const QString& className, int code) const;
    int ValueTypeByName(const QString& className, const QString& name) const;
    bool IsValueName(const QString& className, const QString& name) const;
    // The same for a class name as objects give it (ClassName()), without making a QString.
    int ValueIDByName(const char* className, const QString& name) const;
    int ValueTypeByName(const char* className, const QString& name) const;
    bool IsValueName(const char* className, const QString& name) const;

private:
    const TRegisteredClasses* Find(const QString& className) const;
    const TRegisteredClasses* Find(std::string_view className) const;
    // Names are looked up as written first: layouts write them in upper case, and every
    // element value read asks whether it is a key name, so this is the loader's hot path.
    const TRegisteredVal* FindValue(const TRegisteredClasses* rc, const QString& name) const;
    std::vector<TRegisteredClasses> RegisteredClassesList;
    std::map<QString, size_t> FByKey;    // upper-cased key -> entry
    std::map<std::string, size_t, std::less<>> FByClass;  // class name (Latin-1) -> entry
};

const TKVD2ClassesRegister& GraphicsRegister();
const TKVD2ClassesRegister& FieldDataRegister();
const TKVD2ClassesRegister& DocumentsRegister();

}  // namespace formqel

Q_DECLARE_METATYPE(formqel::Kvd2Currency)
