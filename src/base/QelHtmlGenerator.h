#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

// A small HTML writer: a tree of elements, each a class with a fixed output template, written
// out as one text. It parses nothing and escapes nothing but "<<" in THTMLText: every text and
// attribute value goes out as it was given, as raw HTML. Text that comes from outside (names,
// descriptions, addresses, anything the user or a data file typed) must pass HtmlEscape first.
//
// Elements are shared: a child may sit under several parents (std::shared_ptr) and lives as
// long as the last of them; an element never added anywhere goes with its creator's pointer.

// &, <, >, " and ' as entities, so that Text shows as typed in content and in attribute values.
QString HtmlEscape(const QString& Text);

class TQELHTMLAttribute;
// The attributes written so far in one GetHTML (references only).
using TQELHTMLUsedAttributes = std::vector<const TQELHTMLAttribute*>;

class TQELHTMLAttribute {
public:
    virtual ~TQELHTMLAttribute() = default;
    // Same class and the same value(s).
    virtual bool SameAs(const TQELHTMLAttribute& Other) const = 0;
    // name="value"
    virtual QString WriteTo() const = 0;
    virtual bool IsColor() const { return false; }
};

using TQELHTMLAttributePtr = std::unique_ptr<TQELHTMLAttribute>;

class TQELHTMLAttributeList {
public:
    TQELHTMLAttribute* Add(TQELHTMLAttributePtr Attr);
    int Count() const { return int(m_items.size()); }
    const TQELHTMLAttribute* Item(int Index) const { return m_items.at(size_t(Index)).get(); }
    void Clear() { m_items.clear(); }

private:
    std::vector<TQELHTMLAttributePtr> m_items;
};

class TQELHTMLIntegerAttribute : public TQELHTMLAttribute {
public:
    explicit TQELHTMLIntegerAttribute(int Value) : Value(Value) {}
    bool SameAs(const TQELHTMLAttribute& Other) const override;
    QString WriteTo() const override;
    int Value;

protected:
    virtual const char* Name() const = 0;
    virtual QString ValueText() const { return QString::number(Value); }
};

class TQELHTMLStringAttribute : public TQELHTMLAttribute {
public:
    explicit TQELHTMLStringAttribute(QString Value) : Value(std::move(Value)) {}
    bool SameAs(const TQELHTMLAttribute& Other) const override;
    QString WriteTo() const override;
    QString Value;

protected:
    virtual const char* Name() const = 0;
};

#define QEL_HTML_INT_ATTRIBUTE(Class, AttrName)                           \
    class Class : public TQELHTMLIntegerAttribute {                       \
    public:                                                               \
        using TQELHTMLIntegerAttribute::TQELHTMLIntegerAttribute;         \
                                                                          \
    protected:                                                            \
        const char* Name() const override { return AttrName; }            \
    };
#define QEL_HTML_STRING_ATTRIBUTE(Class, AttrName)                        \
    class Class : public TQELHTMLStringAttribute {                        \
    public:                                                               \
        using TQELHTMLStringAttribute::TQELHTMLStringAttribute;           \
                                                                          \
    protected:                                                            \
        const char* Name() const override { return AttrName; }            \
    };

// Colours are given as 0xRRGGBB and written as "#" and at least six upper-case hex digits.
class TQELHTMLColorAttribute : public TQELHTMLIntegerAttribute {
public:
    using TQELHTMLIntegerAttribute::TQELHTMLIntegerAttribute;
    bool IsColor() const override { return true; }

protected:
    QString ValueText() const override;
};
class THTMLFontColor : public TQELHTMLColorAttribute {
public:
    using TQELHTMLColorAttribute::TQELHTMLColorAttribute;

protected:
    const char* Name() const override { return "color"; }
};
class THTMLBgColor : public TQELHTMLColorAttribute {
public:
    using TQELHTMLColorAttribute::TQELHTMLColorAttribute;

protected:
    const char* Name() const override { return "bgcolor"; }
};
QEL_HTML_INT_ATTRIBUTE(THTMLBorder, "border")
QEL_HTML_INT_ATTRIBUTE(THTMLCellSpacing, "cellspacing")
QEL_HTML_INT_ATTRIBUTE(THTMLCellPadding, "cellpadding")
QEL_HTML_INT_ATTRIBUTE(THTMLWidth, "width")
QEL_HTML_INT_ATTRIBUTE(THTMLHeight, "height")
QEL_HTML_INT_ATTRIBUTE(THTMLColSpan, "colspan")
class THTMLWidthProc : public TQELHTMLIntegerAttribute {
public:
    using TQELHTMLIntegerAttribute::TQELHTMLIntegerAttribute;

protected:
    const char* Name() const override { return "width"; }
    QString ValueText() const override { return QString::number(Value) + QLatin1Char('%'); }
};
QEL_HTML_STRING_ATTRIBUTE(THTMLEquiv, "http-equiv")
QEL_HTML_STRING_ATTRIBUTE(THTMLHRef, "href")
QEL_HTML_STRING_ATTRIBUTE(THTMLSource, "src")
QEL_HTML_STRING_ATTRIBUTE(THTMLAlign, "align")
QEL_HTML_STRING_ATTRIBUTE(THTMLVAlign, "valign")
#undef QEL_HTML_INT_ATTRIBUTE
#undef QEL_HTML_STRING_ATTRIBUTE

// content="V1; V2"
class THTMLContent : public TQELHTMLAttribute {
public:
    THTMLContent(QString Value1, QString Value2) : Value1(std::move(Value1)), Value2(std::move(Value2)) {}
    bool SameAs(const TQELHTMLAttribute& Other) const override;
    QString WriteTo() const override;
    QString Value1, Value2;
};

// The attributes an element starts with: HtmlAttributes(std::make_unique<THTMLBorder>(1), ...).
using TQELHTMLAttributes = std::vector<TQELHTMLAttributePtr>;
template <class... A>
TQELHTMLAttributes HtmlAttributes(std::unique_ptr<A>... Attrs)
{
    TQELHTMLAttributes List;
    (List.push_back(std::move(Attrs)), ...);
    return List;
}

class TQELHTMLTag;
using TQELHTMLTagPtr = std::shared_ptr<TQELHTMLTag>;

class TQELHTMLTagList {
public:
    void Add(TQELHTMLTagPtr Tag) { m_items.push_back(std::move(Tag)); }
    int Count() const { return int(m_items.size()); }
    TQELHTMLTag* Item(int Index) const { return m_items.at(size_t(Index)).get(); }
    void Clear() { m_items.clear(); }
    QString WriteTo(TQELHTMLUsedAttributes& Used) const;

private:
    std::vector<TQELHTMLTagPtr> m_items;
};

class TQELHTMLTag {
public:
    TQELHTMLTag() = default;
    explicit TQELHTMLTag(TQELHTMLAttributes Attributes);
    virtual ~TQELHTMLTag() = default;
    TQELHTMLTag(const TQELHTMLTag&) = delete;
    TQELHTMLTag& operator=(const TQELHTMLTag&) = delete;

    virtual QString WriteTo(TQELHTMLUsedAttributes& Used) const = 0;

    template <class A>
    A* AddAttribute(std::unique_ptr<A> Attr)
    {
        A* Raw = Attr.get();
        m_attributes.Add(std::move(Attr));
        return Raw;
    }
    // Tag (null is ignored; an element cannot hold itself).
    template <class T>
    std::shared_ptr<T> AddTag(std::shared_ptr<T> Tag)
    {
        if (Tag && static_cast<const TQELHTMLTag*>(Tag.get()) != this)
            m_children.Add(Tag);
        return Tag;
    }
    void AddTags(const std::vector<TQELHTMLTagPtr>& Tags);

    const TQELHTMLTagList& Children() const { return m_children; }
    const TQELHTMLAttributeList& Attributes() const { return m_attributes; }

protected:
    // A blank and name="value" for each attribute, each noted in Used.
    QString WriteAttributes(TQELHTMLUsedAttributes& Used) const;
    QString WriteChildren(TQELHTMLUsedAttributes& Used) const { return m_children.WriteTo(Used); }

private:
    TQELHTMLTagList m_children;
    TQELHTMLAttributeList m_attributes;
};

#define QEL_HTML_TAG(Class)                                                \
    class Class : public TQELHTMLTag {                                     \
    public:                                                                \
        using TQELHTMLTag::TQELHTMLTag;                                    \
        QString WriteTo(TQELHTMLUsedAttributes& Used) const override;      \
    };
QEL_HTML_TAG(THTMLhtml)
QEL_HTML_TAG(THTMLHead)
QEL_HTML_TAG(THTMLMeta)
QEL_HTML_TAG(THTMLBody)
QEL_HTML_TAG(THTMLTable)
QEL_HTML_TAG(THTMLTableRow)
QEL_HTML_TAG(THTMLTableCell)
QEL_HTML_TAG(THTMLLink)
QEL_HTML_TAG(THTMLImage)
QEL_HTML_TAG(THTMLBig)
QEL_HTML_TAG(THTMLStrong)
#undef QEL_HTML_TAG

class THTMLTitle : public TQELHTMLTag {
public:
    explicit THTMLTitle(QString Title) : Title(std::move(Title)) {}
    QString WriteTo(TQELHTMLUsedAttributes& Used) const override;
    QString Title;
};

// <name attributes>children</name> between line breaks; the program uses "p" and "h1".
class THTMLParagraph : public TQELHTMLTag {
public:
    THTMLParagraph(TQELHTMLAttributes Attributes, QString TagName)
        : TQELHTMLTag(std::move(Attributes)), TagName(std::move(TagName)) {}
    QString WriteTo(TQELHTMLUsedAttributes& Used) const override;
    QString TagName;
};

// Raw HTML: written as given, except that "<<" becomes "&lt;&lt;". Outside text goes through
// HtmlEscape before it is put here.
class THTMLText : public TQELHTMLTag {
public:
    explicit THTMLText(const QString& Text);
    QString WriteTo(TQELHTMLUsedAttributes&) const override { return Text; }
    QString Text;
};

// "&nbsp;" Count times.
class THTMLSpace : public TQELHTMLTag {
public:
    explicit THTMLSpace(int Count) : Count(Count) {}
    QString WriteTo(TQELHTMLUsedAttributes&) const override;
    int Count;
};

// One item of NewParagraph: a number of blanks, a text or an element.
using TQELHTMLItem = std::variant<int, QString, TQELHTMLTagPtr>;

class TQELHTMLGenerator {
public:
    std::shared_ptr<THTMLhtml> AddHtml(std::shared_ptr<THTMLhtml> Html);
    // The whole document; two line breaks in a row become one (one left-to-right pass).
    QString GetHTML() const;
    void Clear() { m_roots.Clear(); }

    // src, and width and height only when above 0.
    static std::shared_ptr<THTMLImage> NewImage(const QString& Src, int Width, int Height);
    static std::shared_ptr<THTMLLink> NewLink(const QString& HRef, const QString& Text);
    // Items in order: a number becomes THTMLSpace, a text THTMLText, an element itself; a
    // null element is skipped.
    static std::shared_ptr<THTMLParagraph> NewParagraph(TQELHTMLAttributes Attributes, const QString& TagName,
                                                        const std::vector<TQELHTMLItem>& Items);

private:
    TQELHTMLTagList m_roots;
};
