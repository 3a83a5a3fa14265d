/*
 * Compares the exact text that HTML elements and attributes write, line breaks included. Small
 * trees are built from shared elements that take over their attributes, then turned into text
 * either one element at a time through the helper below or as a whole document through
 * TQELHTMLGenerator. The document path adds a pass that shortens doubled line breaks, so its text
 * differs from what the elements write alone. The other tests cover equality of attributes, the
 * lifetime of a child given to two parents, and the escaping of text before it enters an element.
 */
#include "base/QelHtmlGenerator.h"

#include <gtest/gtest.h>

namespace {

QString written(const TQELHTMLTag& Tag)
{
    TQELHTMLUsedAttributes Used;
    return Tag.WriteTo(Used);
}

TEST(HtmlWriter, ElementsAndAttributesByteForByte)
{
    struct Case {
        TQELHTMLTagPtr tag;
        const char* expected;
    };
    auto meta = std::make_shared<THTMLMeta>(HtmlAttributes(std::make_unique<THTMLEquiv>("Content-Type"),
                                                           std::make_unique<THTMLContent>("text/html", "charset=utf-8")));
    // THTMLWidthProc adds a percent sign, so 50 is written as 50%, while the table further down
    // gets a plain 600 from THTMLWidth.
    auto cell = std::make_shared<THTMLTableCell>(
        HtmlAttributes(std::make_unique<THTMLColSpan>(2), std::make_unique<THTMLWidthProc>(50),
                       std::make_unique<THTMLAlign>("right"), std::make_unique<THTMLVAlign>("top")));
    cell->AddTag(std::make_shared<THTMLSpace>(3));
    auto table = std::make_shared<THTMLTable>(HtmlAttributes(std::make_unique<THTMLBorder>(1), std::make_unique<THTMLCellSpacing>(0),
                                                             std::make_unique<THTMLCellPadding>(2), std::make_unique<THTMLWidth>(600)));
    auto strong = std::make_shared<THTMLStrong>();
    // The writer replaces only a doubled less-than sign; the single one and the ampersand pass
    // through unchanged. Text that may hold markup has to go through HtmlEscape first.
    strong->AddTag(std::make_shared<THTMLText>("a << b < c & d"));
    auto big = std::make_shared<THTMLBig>();
    big->AddTag(std::make_shared<THTMLSpace>(0));
    // A zero width or height drops that attribute from an image: (0, 20) writes the height alone.
    // In the paragraph's list a string is text, the integer 2 becomes two non-breaking spaces and
    // an empty pointer adds nothing.
    const Case cases[] = {
        {meta, "<meta  http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"},
        {std::make_shared<THTMLTitle>("Spis"), "<title>Spis</title>"},
        {cell, "<td colspan=\"2\" width=\"50%\" align=\"right\" valign=\"top\">\n&nbsp;&nbsp;&nbsp;</td>\n"},
        {table, "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"600\">\n\n</table>\n"},
        {strong, "<strong>a &lt;&lt; b < c & d</strong>"},
        {big, "<big></big>"},
        {TQELHTMLGenerator::NewImage("logo.png", 0, 20), "<img src=\"logo.png\" height=\"20\">"},
        {TQELHTMLGenerator::NewImage("logo.png", 10, 0), "<img src=\"logo.png\" width=\"10\">"},
        {TQELHTMLGenerator::NewLink("http://x/?a=1", "tu"), "<a href=\"http://x/?a=1\">tu</a>"},
        {TQELHTMLGenerator::NewParagraph(HtmlAttributes(std::make_unique<THTMLBgColor>(0xF0F0F0)), "h1",
                                         {QString("Tytuł"), 2, TQELHTMLTagPtr()}),
         "\n<h1 bgcolor=\"#F0F0F0\">Tytuł&nbsp;&nbsp;</h1>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written(*c.tag), QString::fromUtf8(c.expected));
}

TEST(HtmlWriter, ColoursAndSameAs)
{
    EXPECT_EQ(THTMLFontColor(0xFF0000).WriteTo(), "color=\"#FF0000\"");
    // Six digits are a minimum and not a limit: 0xab is padded to 0000AB, while 0x1234567 keeps
    // all seven.
    EXPECT_EQ(THTMLBgColor(0xab).WriteTo(), "bgcolor=\"#0000AB\"");
    EXPECT_EQ(THTMLBgColor(0x1234567).WriteTo(), "bgcolor=\"#1234567\"");
    EXPECT_TRUE(THTMLBgColor(1).IsColor());
    EXPECT_FALSE(THTMLWidth(1).IsColor());
    // the same value under another class is another attribute
    EXPECT_TRUE(THTMLWidth(5).SameAs(THTMLWidth(5)));
    EXPECT_FALSE(THTMLWidth(5).SameAs(THTMLWidthProc(5)));
    EXPECT_FALSE(THTMLWidth(5).SameAs(THTMLHeight(5)));
    EXPECT_TRUE(THTMLContent("a", "b").SameAs(THTMLContent("a", "b")));
    EXPECT_FALSE(THTMLContent("a", "b").SameAs(THTMLContent("a", "c")));
    EXPECT_FALSE(THTMLHRef("x").SameAs(THTMLSource("x")));
}

TEST(HtmlWriter, DocumentFoldsDoubleLineBreaks)
{
    TQELHTMLGenerator Gen;
    // AddHtml and AddTag return the element they were given, so the tree grows from the top down
    // and children added later still reach the text.
    auto html = Gen.AddHtml(std::make_shared<THTMLhtml>(HtmlAttributes(std::make_unique<THTMLBorder>(1))));
    auto head = html->AddTag(std::make_shared<THTMLHead>());
    head->AddTag(std::make_shared<THTMLTitle>("T"));
    auto body = html->AddTag(std::make_shared<THTMLBody>(HtmlAttributes(std::make_unique<THTMLBgColor>(0xFFFFFF))));
    auto table = body->AddTag(std::make_shared<THTMLTable>());
    auto row = table->AddTag(std::make_shared<THTMLTableRow>());
    row->AddTag(std::make_shared<THTMLTableCell>())->AddTag(std::make_shared<THTMLText>("1"));
    row->AddTag(std::make_shared<THTMLTableCell>())->AddTag(std::make_shared<THTMLText>("2"));
    // the html element writes no attributes; every double break became a single one
    EXPECT_EQ(Gen.GetHTML(), "<html>\n<head>\n<title>T</title>\n</head>\n<body bgcolor=\"#FFFFFF\">\n<table>\n<tr>\n"
                             "<td>\n1</td>\n<td>\n2</td>\n</tr>\n</table>\n</body>\n</html>");
    // three breaks become two: one pass, left to right
    TQELHTMLGenerator Three;
    Three.AddHtml(std::make_shared<THTMLhtml>())->AddTag(std::make_shared<THTMLText>("\n\n\n"));
    EXPECT_EQ(Three.GetHTML(), "<html>\n\n\n</html>");
}

TEST(HtmlWriter, SharedChildLivesWithItsLastParent)
{
    // Observes the text without keeping it alive, so its expiry shows when the last parent lets
    // go.
    std::weak_ptr<THTMLText> watch;
    auto second = std::make_shared<THTMLStrong>();
    {
        auto first = std::make_shared<THTMLBig>();
        auto text = first->AddTag(std::make_shared<THTMLText>("x"));
        second->AddTag(text);
        watch = text;
    }
    // The first parent and the local pointer are both gone here, so the second parent alone keeps
    // the child.
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(written(*second), "<strong>x</strong>");
    second.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(HtmlWriter, EscapeForOutsideText)
{
    EXPECT_EQ(HtmlEscape("<b>\"Kowalski\" & 'syn'</b>"), "&lt;b&gt;&quot;Kowalski&quot; &amp; &#39;syn&#39;&lt;/b&gt;");
    EXPECT_EQ(HtmlEscape("Łódź"), "Łódź");
    // escaped once, then the writer leaves it as it is
    EXPECT_EQ(written(THTMLText(HtmlEscape("a<<b"))), "a&lt;&lt;b");
}

} // namespace
