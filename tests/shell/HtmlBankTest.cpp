// The HTML text bank and the HTML labels.

#include "HelpTestSupport.h"
#include "TestSupport.h"

#include "shell/help/HtmlBank.h"

#include <QScrollBar>

#include <gtest/gtest.h>

TEST(HtmlBank, SectionsByNameWithEndLinesAndFirstOfTwo)
{
    THTMLBank bank;
    int changes = 0;
    QObject::connect(&bank, &THTMLBank::changed, [&] { ++changes; });
    // Traced through: "#A" gathers x and y, joined by a newline; "#end" closes B, so "luzem" falls
    // in no section; the later "#a" is the same name in another case, and its "drugie" loses to
    // the first.
    bank.SetText({QStringLiteral("przed"), QStringLiteral("#A"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("#B"),
                  QStringLiteral("z"), QStringLiteral("#end"), QStringLiteral("luzem"), QStringLiteral("#a"), QStringLiteral("drugie")});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bank.GetSection(QStringLiteral("a")), QStringLiteral("x\ny"));
    EXPECT_EQ(bank.GetSection(QStringLiteral("b")), QStringLiteral("z"));
    EXPECT_EQ(bank.GetSection(QStringLiteral("END")), QString());
    EXPECT_EQ(bank.GetSection(QStringLiteral("brak")), QString());
    // Setting the text the bank already holds must not signal a change, so the count stays 1;
    // clearing it is a change and takes the count to 2.
    bank.SetText(bank.Text());
    EXPECT_EQ(changes, 1);
    bank.SetText({});
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(bank.GetSection(QStringLiteral("a")), QString());
}

TEST(HtmlBank, LabelFollowsSectionLinksAndGoesBackToItsScrollPosition)
{
    THTMLBank bank;
    QStringList text{QStringLiteral("#start")};
    // Eighty paragraphs stand far taller than the label's 100 pixels, so there is a scroll
    // position to go back to.
    for (int i = 0; i < 80; ++i)
        text << QStringLiteral("<p>wiersz %1</p>").arg(i);
    text << QStringLiteral("#next") << QStringLiteral("<p>następna</p>");
    bank.SetText(text);
    THtmlLabel label;
    label.resize(300, 100);
    label.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    label.show();
    label.SetHTMLBank(&bank);
    label.FollowLink(QStringLiteral("back")); // nothing shown yet: nothing happens
    label.SetSectionName(QStringLiteral("start"));
    EXPECT_TRUE(label.toPlainText().startsWith(QStringLiteral("wiersz 0")));
    label.FollowLink(QStringLiteral("back")); // one section only: nothing
    EXPECT_EQ(label.SectionName(), QStringLiteral("start"));
    PumpFor(20);
    label.verticalScrollBar()->setValue(200);
    // The bar clamps 200 to its range, so the value it really took is read back; a range still
    // empty would give 0 and end the test at the next check.
    const int scroll = label.verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    label.FollowLink(QStringLiteral("#:NEXT"));
    EXPECT_EQ(label.toPlainText(), QStringLiteral("następna"));
    label.FollowLink(QStringLiteral("back"));
    EXPECT_TRUE(label.toPlainText().startsWith(QStringLiteral("wiersz 0")));
    EXPECT_EQ(label.verticalScrollBar()->value(), scroll);

    // The label keeps the name of a section the bank lacks and shows the not-available text; once
    // the bank gains "#brak", the section appears without the name being set again.
    label.SetSectionName(QStringLiteral("brak"));
    EXPECT_EQ(label.Caption(), THtmlLabel::NotAvailableText);
    // the bank's change reaches the label
    bank.SetText({QStringLiteral("#brak"), QStringLiteral("jest")});
    EXPECT_EQ(label.toPlainText(), QStringLiteral("jest"));
}

TEST(HtmlBank, HelpLinksShowTheSectionInTheOneHelpWindow)
{
    THTMLBank bank;
    bank.SetText({QStringLiteral("#pomoc"), QStringLiteral("<p>Objaśnienie</p>")});
    THtmlLabel label;
    label.SetHTMLBank(&bank);
    label.FollowLink(QStringLiteral("help:POMOC"));
    TForm_HTMLWindow* w = HTMLWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Pomoc ..."));
    EXPECT_EQ(w->HTMLView->toPlainText(), QStringLiteral("Objaśnienie"));
    w->close();
    EXPECT_EQ(HTMLWindow(), w); // closing only hides it
    // The window outlives its closing, so the test has to delete it, or it would stay for the
    // tests that follow.
    delete w;
}

TEST(HtmlBank, RichLabelOpensOnlyDesktopLinksAndReportsEvery)
{
    ScriptedUi ui;
    TQELHTLabel label;
    QStringList reported;
    label.OnHyperLinkClick = [&](const QString& L) { reported << L; };
    // Of the four, the mail and web links reach the desktop; the file link and the plain "krok2"
    // do not, yet OnHyperLinkClick hears of them too.
    for (const char* link : {"mailto:pomoc@example.org", "https://example.org", "file:///etc/passwd", "krok2"})
        label.ClickLink(QString::fromUtf8(link));
    EXPECT_EQ(ui->opened, (QStringList{QStringLiteral("mailto:pomoc@example.org"), QStringLiteral("https://example.org")}));
    EXPECT_EQ(reported.size(), 4);
}
