/*
 * Turns a tree of element objects into HTML text. GetHTML starts at the root list, and each
 * element's WriteTo sets its children's text into its own template, so the output grows by
 * depth-first recursion. One list of attribute pointers is handed down through the whole
 * recursion, and WriteAttributes adds to it as it writes. The templates put in line breaks freely,
 * and GetHTML thins them out at the end. The New... functions only build elements; these appear in
 * the output once they are added under a root.
 */
#include "base/QelHtmlGenerator.h"

#include <typeinfo>

namespace {
// GetHTML looks for pairs of exactly this text, so a CR LF pair inside a given text is not thinned
// out.
const QString LB = QStringLiteral("\n");
}

QString HtmlEscape(const QString& Text)
{
    QString Out;
    Out.reserve(Text.size());
    // One pass over the input, so the "&" of an entity just written is not escaped again. A second
    // call would do that: "a<b" gives "a&lt;b", then "a&amp;lt;b". Escape a text once.
    for (QChar C : Text) {
        switch (C.unicode()) {
        case '&': Out += QLatin1String("&amp;"); break;
        case '<': Out += QLatin1String("&lt;"); break;
        case '>': Out += QLatin1String("&gt;"); break;
        case '"': Out += QLatin1String("&quot;"); break;
        case '\'': Out += QLatin1String("&#39;"); break;
        default: Out += C;
        }
    }
    return Out;
}

TQELHTMLAttribute* TQELHTMLAttributeList::Add(TQELHTMLAttributePtr Attr)
{
    // WriteAttributes calls through each stored pointer without a check, so null must not get in.
    if (!Attr)
        return nullptr;
    m_items.push_back(std::move(Attr));
    // The attribute itself does not move when the vector grows; the pointer stays valid until the
    // list is cleared or destroyed.
    return m_items.back().get();
}

static QString attributeText(const char* Name, const QString& Value)
{
    return QLatin1String(Name) + QLatin1String("=\"") + Value + QLatin1Char('"');
}

bool TQELHTMLIntegerAttribute::SameAs(const TQELHTMLAttribute& Other) const
{
    // The exact class is compared first: it makes the cast valid and keeps a border of 1 apart
    // from a width of 1.
    return typeid(Other) == typeid(*this) && static_cast<const TQELHTMLIntegerAttribute&>(Other).Value == Value;
}

QString TQELHTMLIntegerAttribute::WriteTo() const { return attributeText(Name(), ValueText()); }

QString TQELHTMLColorAttribute::ValueText() const
{
    // The cast to unsigned keeps a minus sign out of the text. 255 gives "#0000FF"; 6 is only a
    // minimum width, so -1 gives "#FFFFFFFF".
    return QLatin1Char('#') + QStringLiteral("%1").arg(quint32(Value), 6, 16, QLatin1Char('0')).toUpper();
}

bool TQELHTMLStringAttribute::SameAs(const TQELHTMLAttribute& Other) const
{
    return typeid(Other) == typeid(*this) && static_cast<const TQELHTMLStringAttribute&>(Other).Value == Value;
}

QString TQELHTMLStringAttribute::WriteTo() const { return attributeText(Name(), Value); }

bool THTMLContent::SameAs(const TQELHTMLAttribute& Other) const
{
    if (typeid(Other) != typeid(*this))
        return false;
    const auto& O = static_cast<const THTMLContent&>(Other);
    return O.Value1 == Value1 && O.Value2 == Value2;
}

QString THTMLContent::WriteTo() const { return attributeText("content", Value1 + QLatin1String("; ") + Value2); }

QString TQELHTMLTagList::WriteTo(TQELHTMLUsedAttributes& Used) const
{
    QString Text;
    // An element that sits under two parents is written once for each, and its attributes are
    // noted each time.
    for (const auto& Tag : m_items)
        Text += Tag->WriteTo(Used);
    return Text;
}

TQELHTMLTag::TQELHTMLTag(TQELHTMLAttributes Attributes)
{
    // The attributes have a single owner and are moved out of the by-value parameter; null entries
    // are dropped by Add.
    for (auto& A : Attributes)
        m_attributes.Add(std::move(A));
}

void TQELHTMLTag::AddTags(const std::vector<TQELHTMLTagPtr>& Tags)
{
    for (const auto& T : Tags)
        AddTag(T);
}

QString TQELHTMLTag::WriteAttributes(TQELHTMLUsedAttributes& Used) const
{
    QString Text;
    for (int i = 0; i < m_attributes.Count(); ++i) {
        const TQELHTMLAttribute* A = m_attributes.Item(i);
        Text += QLatin1Char(' ') + A->WriteTo();
        // Used does not own the attribute, so the pointer holds only as long as this element keeps
        // it.
        Used.push_back(A);
    }
    return Text;
}

QString THTMLhtml::WriteTo(TQELHTMLUsedAttributes& Used) const
{
    // Attributes given to this element are neither written nor noted in Used; the same holds for
    // head, title, big and strong.
    return QLatin1String("<html>") + LB + WriteChildren(Used) + LB + QLatin1String("</html>");
}

QString THTMLHead::WriteTo(TQELHTMLUsedAttributes& Used) const
{
    return QLatin1String("<head>") + LB + WriteChildren(Used) + LB + QLatin1String("</head>") + LB;
}

QString THTMLMeta::WriteTo(TQELHTMLUsedAttributes& Used) const
{
    return QLatin1String("<meta ") + WriteAttributes(Used) + QLatin1Char('>');
}

QString THTMLTitle::WriteTo(TQELHTMLUsedAttributes&) const
{
    return QLatin1String("<title>") + Title + QLatin1String("</title>");
}

static QString block(const char* Name, const QString& A, const QString& C)
{
    const QLatin1String N(Name);
    return QLatin1Char('<') + N + A + QLatin1Char('>') + LB + C + LB + QLatin1String("</") + N + QLatin1Char('>') + LB;
}

QString THTMLBody::WriteTo(TQELHTMLUsedAttributes& Used) const
{
    // Done in a statement of its own because C++ does not fix the order in which arguments are
    // evaluated: this element's attributes must reach Used before those of its children.
    const QString A = WriteAttributes(Used);
    return block("body", A, WriteChildren(Used));
}

QString THTMLTable::WriteTo(TQELHTMLUsedAttributes& Used) const
{
    const QString A = WriteAttributes(Used);
    return block("table", A, WriteChildren(Used));
}

QString THTMLTableRow::WriteTo(TQELHTMLUsedAttributes& Used) const
{
    const QString A = WriteAttributes(Used);
    return block("tr", A, WriteChildren(Used));
}

QString THTMLTableCell::WriteTo(TQELHTMLUsedAttributes& Used) const
{
    const QString A = WriteAttributes(Used);
    // Unlike block, no line break is put before the end tag: a cell holding "x" gives "<td>", a
    // break, then "x</td>".
    return QLatin1String("<td") + A + QLatin1Char('>') + LB + WriteChildren(Used) + QLatin1String("</td>") + LB;
}

QString THTMLParagraph::WriteTo(TQELHTMLUsedAttributes& Used) const
{
    const QString A = WriteAttributes(Used);
    // With a break at both ends, two neighbouring paragraphs have two breaks between them, which
    // GetHTML reduces to one.
    return LB + QLatin1Char('<') + TagName + A + QLatin1Char('>') + WriteChildren(Used) + QLatin1String("</") +
           TagName + QLatin1Char('>') + LB;
}

QString THTMLLink::WriteTo(TQELHTMLUsedAttributes& Used) const
{
    const QString A = WriteAttributes(Used);
    return QLatin1String("<a") + A + QLatin1Char('>') + WriteChildren(Used) + QLatin1String("</a>");
}

QString THTMLImage::WriteTo(TQELHTMLUsedAttributes& Used) const
{
    // Children added to an image are not written, nor are those of a meta element.
    return QLatin1String("<img") + WriteAttributes(Used) + QLatin1Char('>');
}

QString THTMLBig::WriteTo(TQELHTMLUsedAttributes& Used) const
{
    return QLatin1String("<big>") + WriteChildren(Used) + QLatin1String("</big>");
}

QString THTMLStrong::WriteTo(TQELHTMLUsedAttributes& Used) const
{
    return QLatin1String("<strong>") + WriteChildren(Used) + QLatin1String("</strong>");
}

// Works on a copy, as replace changes its string in place. Pairs are taken from the left: "<<<"
// becomes "&lt;&lt;<". A later assignment to the Text member skips this step.
THTMLText::THTMLText(const QString& Text) : Text(QString(Text).replace(QLatin1String("<<"), QLatin1String("&lt;&lt;")))
{
}

QString THTMLSpace::WriteTo(TQELHTMLUsedAttributes&) const
{
    return Count > 0 ? QStringLiteral("&nbsp;").repeated(Count) : QString();
}

std::shared_ptr<THTMLhtml> TQELHTMLGenerator::AddHtml(std::shared_ptr<THTMLhtml> Html)
{
    // The tag list takes null without a check and would call through it when writing.
    if (Html)
        m_roots.Add(Html);
    return Html;
}

QString TQELHTMLGenerator::GetHTML() const
{
    TQELHTMLUsedAttributes Used;
    // A run of breaks is halved rather than removed: three become two, four become two. Breaks
    // inside given texts are thinned as well.
    return m_roots.WriteTo(Used).replace(LB + LB, LB);
}

std::shared_ptr<THTMLImage> TQELHTMLGenerator::NewImage(const QString& Src, int Width, int Height)
{
    auto Image = std::make_shared<THTMLImage>();
    Image->AddAttribute(std::make_unique<THTMLSource>(Src));
    if (Width > 0)
        Image->AddAttribute(std::make_unique<THTMLWidth>(Width));
    if (Height > 0)
        Image->AddAttribute(std::make_unique<THTMLHeight>(Height));
    return Image;
}

std::shared_ptr<THTMLLink> TQELHTMLGenerator::NewLink(const QString& HRef, const QString& Text)
{
    auto Link = std::make_shared<THTMLLink>();
    Link->AddAttribute(std::make_unique<THTMLHRef>(HRef));
    Link->AddTag(std::make_shared<THTMLText>(Text));
    return Link;
}

std::shared_ptr<THTMLParagraph> TQELHTMLGenerator::NewParagraph(TQELHTMLAttributes Attributes, const QString& TagName,
                                                                const std::vector<TQELHTMLItem>& Items)
{
    auto Paragraph = std::make_shared<THTMLParagraph>(std::move(Attributes), TagName);
    // For example "a", 2 and a link give "a&nbsp;&nbsp;" followed by the link's own text, with
    // nothing put between the items.
    for (const auto& Item : Items) {
        if (const int* Count = std::get_if<int>(&Item))
            Paragraph->AddTag(std::make_shared<THTMLSpace>(*Count));
        else if (const QString* Text = std::get_if<QString>(&Item))
            Paragraph->AddTag(std::make_shared<THTMLText>(*Text));
        else if (const auto* Tag = std::get_if<TQELHTMLTagPtr>(&Item))
            Paragraph->AddTag(*Tag);
    }
    return Paragraph;
}
