// The page-selection text: what each written form means (logical pages, their pages, the
// waiting mark, angles), what it is written back as, and texts that are no page selection.

#include "printing/sheet/PageLists.h"

#include "layoutlib/include/PagesText.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The logical pages as "S[1,2] [0] []": S before a waiting sheet, page numbers (0 blank),
// "@angle" after a turned page.
QString describe(const TLogPagesList& List)
{
    QStringList sheets;
    for (int i = 0; i < List.Count(); ++i) {
        const TLogPagesRec* r = List.GetItem(i);
        EXPECT_EQ(r->Number, i + 1);
        QStringList pages;
        for (int id : r->Pages) {
            const TPagesRec* p = List.Pages().FindById(id);
            QString s = QString::number(p->PageNumber);
            if (p->Angle != 0)
                s += QLatin1Char('@') + QString::number(p->Angle);
            pages << s;
        }
        sheets << (r->WaitBefore ? QStringLiteral("S[") : QStringLiteral("[")) + pages.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return sheets.join(QLatin1Char(' '));
}

struct TextCase {
    const char* text;
    const char* sheets;
    const char* written;
};

TEST(PageSelectionText, ParsesAndWritesBack)
{
    const TextCase cases[] = {
        {"1,2,3", "[1] [2] [3]", "1,2,3"},
        {"1 2 3", "[1] [2] [3]", "1,2,3"},
        {"[1,2],[3,4]", "[1,2] [3,4]", "[1,2],[3,4]"},
        {"[1,2][3,4]", "[1,2] [3,4]", "[1,2],[3,4]"},
        {"(1,2),{3 4}", "[1,2] [3,4]", "[1,2],[3,4]"},
        // the blank before "]" is a separator: the group ends with a blank page
        {"[ 1 , 2 ] , [3   4]", "[1,2,0] [3,4]", "[1,2,0],[3,4]"},
        {"S 1,2,3", "S[1] [2] [3]", "S 1,2,3"},
        {"1,S,[2,3]", "[1] S[2,3]", "1,S [2,3]"},
        {"[A=180 4,A=180 1],[2,3],S,[6,7]", "[4@180,1@180] [2,3] S[6,7]", "[4,1],[2,3],S [6,7]"},
        {"[,1]", "[0,1]", "[0,1]"},
        {"[0,1]", "[0,1]", "[0,1]"},
        {"[1,]", "[1,0]", "[1,0]"},
        {"[1,,2]", "[1,2]", "[1,2]"},
        {"[1,,,2]", "[1,0,2]", "[1,0,2]"},
        {"1,2,S", "[1] [2] S[0]", "1,2,S 0"},
        {"1,,2", "[1] [] [2]", "1,2"},
        {",1", "[] [1]", "1"},
        {" 1", "[1]", "1"},
        {"   [1,2] 3 ", "[1,2] [3]", "[1,2],3"},
        {"1,", "[1]", "1"},
        // ranges, as the layout library's window reads them: each page of a range a sheet of
        // its own, or a member of the group it stands in; "1-3" as people write a range
        {"1-3", "[1] [2] [3]", "1,2,3"},
        {"[1-3]", "[1,2,3]", "[1,2,3]"},
        {"S 4 - 2", "S[4] [3] [2]", "S 4,3,2"},
        {"1..3", "[1] [2] [3]", "1,2,3"},
        {"1 . . 3", "[1] [2] [3]", "1,2,3"},
        {"3..1,5", "[3] [2] [1] [5]", "3,2,1,5"},
        {"2x4", "[2] [3] [4]", "2,3,4"},
        {"[1..3],[4..2]", "[1,2,3] [4,3,2]", "[1,2,3],[4,3,2]"},
        {"S 1..3", "S[1] [2] [3]", "S 1,2,3"},
        {"[A=90 1..2]", "[1@90,2]", "[1,2]"},
        {"1..3..5", "[1] [2] [3] [4] [5]", "1,2,3,4,5"},
        {"1..", "[1]", "1"},
        {"A=90 1", "[] [1]", "1"},
        {"[S1,2]", "[2]", "2"},
        {"{1,2}(3)", "[1]", "1"},
        {"12abc,3", "[12] [3]", "12,3"},
        {"", "", ""},
        // lower case is no syntax: "s" and "a=" are blanks
        {"s 1", "[] [1]", "1"},
        {"[a=90 1,2]", "[1,2]", "[1,2]"},
        // angles: any number of digits, taken modulo a full turn; what follows the digits is ignored
        {"[A=450 1]", "[1@90]", "1"},
        // a letter is a blank, and a blank splits the group
        {"[A=9X 1]", "[] [0,1]", "[0,1]"},
        {"[A=9A 1]", "[1@9]", "1"},
        {"[A=1e999 1]", "[] [999,1]", "[999,1]"},
        {"[A=99999999999999999999999999999999999999999999999999999999999999999999999999999999999 1]",
         "[1@279]", "1"},
        // a page number past an int does not read
        {"4294967297,2147483647,2147483648", "[] [2147483647] []", "2147483647"},
        {"\t1;2\"3'", "[1] [2] [3]", "1,2,3"},
        // such blanks beside separators: the clean-up after the mapping, in its order
        {"[x,1]", "[0,1]", "[0,1]"},
        {"[1 x ,2]", "[1,0] [0,2]", "[1,0],[0,2]"},
        {"[1,x,,2] x, 3", "[1,0] [0,2] [] [3]", "[1,0],[0,2],3"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        TLogPagesList list;
        list.SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(describe(list).toStdString(), c.sheets);
        EXPECT_EQ(list.GetText().toStdString(), c.written);
        EXPECT_EQ(list.Text(), QString::fromUtf8(c.text).toUpper());
        // what is written back reads as the same sheets
        TLogPagesList again;
        again.SetText(list.GetText());
        EXPECT_EQ(again.GetText(), list.GetText());
    }
}

// One reading of a page text: the pages the own window prints are those the layout library's
// window prints; a range that does not read is said in Polish and prints nothing of itself.
TEST(PageSelectionText, RangesGiveThePagesOfTheLibraryWindow)
{
    for (const char* text : {"1..3", "3..1", "1..3,5", "2, 4 .. 6", "6..4,1", "2x4", "1,2..2", "7..7", "1..3..1", "9..9999",
                             "2-4", "4-2", "2 - 4,6", "1-3..5"}) {
        SCOPED_TRACE(text);
        const formqel::TPagesTextReading window = formqel::ReadPagesText(QString::fromUtf8(text));
        ASSERT_TRUE(window.Error.isEmpty());
        TLogPagesList list;
        list.SetText(QString::fromUtf8(text));
        std::vector<int> own;
        for (int i = 0; i < list.Count(); ++i)
            for (int id : list.GetItem(i)->Pages)
                own.push_back(list.Pages().FindById(id)->PageNumber);
        EXPECT_EQ(own, window.Pages);
        EXPECT_EQ(PagesTextError(QString::fromUtf8(text)), QString());
    }
    const struct {
        const char* text;
        const char* error;
        const char* sheets;
    } bad[] = {
        {"1..20000", "Nie można odczytać wyboru stron \"1..20000\": '20000' nie jest poprawną liczbą całkowitą.",
         "[1] [20000]"},
        {"2,1..99999999999",
         "Nie można odczytać wyboru stron \"2,1..99999999999\": '99999999999' nie jest poprawną liczbą całkowitą.",
         "[2] [1] []"},
        // more than ten thousand pages in one range
        {"[1..6000..1]", "Nie można odczytać wyboru stron \"[1..6000..1]\": tekst wybiera więcej niż 10000 stron.",
         "[1] [6000] [1]"},
        // ... also in all: the second range is left as typed (its blank splitting the group)
        {"1..6000,[3..6000]",
         "Nie można odczytać wyboru stron \"1..6000,[3..6000]\": tekst wybiera więcej niż 10000 stron.", nullptr},
        // a character the text does not take, once the ranges are written out: lower-case
        // letters (an "s" is no wait), a sign or a point that is no range, other marks
        {"abc", "Nie można odczytać wyboru stron \"abc\": znak 'a' nie należy do spisu stron.", ""},
        {"s 1,2", "Nie można odczytać wyboru stron \"s 1,2\": znak 's' nie należy do spisu stron.", "[] [1] [2]"},
        {"2-", "Nie można odczytać wyboru stron \"2-\": znak '-' nie należy do spisu stron.", "[2]"},
        {"[A=-90 1]", "Nie można odczytać wyboru stron \"[A=-90 1]\": znak '-' nie należy do spisu stron.", "[] [90,1]"},
        {"1.5", "Nie można odczytać wyboru stron \"1.5\": znak '.' nie należy do spisu stron.", "[1] [5]"},
        {"2;4", "Nie można odczytać wyboru stron \"2;4\": znak ';' nie należy do spisu stron.", "[2] [4]"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PagesTextError(QString::fromUtf8(c.text)).toStdString(), c.error);
        TLogPagesList list;
        list.SetText(QString::fromUtf8(c.text));
        if (c.sheets)
            EXPECT_EQ(describe(list).toStdString(), c.sheets);
        else
            EXPECT_EQ(list.Count(), 6002);
    }
}

TEST(PageSelectionText, IdsRunOverTheWholeTextAndRestartWithEachParse)
{
    TLogPagesList list;
    list.SetText(QStringLiteral("[1,2],[3]"));
    ASSERT_EQ(list.Pages().Count(), 3);
    EXPECT_EQ(list.GetItem(0)->Pages, (QVector<int>{1, 2}));
    EXPECT_EQ(list.GetItem(1)->Pages, (QVector<int>{3}));
    EXPECT_EQ(list.FindByNumber(2), list.GetItem(1));
    EXPECT_EQ(list.FindByNumber(3), nullptr);

    // the same upper-case text is not parsed again: a placed page keeps its place
    list.Pages().GetItem(0)->X = 55;
    list.SetText(QStringLiteral("[1,2],[3]"));
    EXPECT_EQ(list.Pages().GetItem(0)->X, 55);
    // a text with lower case differs from its stored upper-case copy every time
    list.SetText(QStringLiteral("[1,2],[3]x"));
    list.Pages().GetItem(0)->X = 55;
    list.SetText(QStringLiteral("[1,2],[3]x"));
    EXPECT_EQ(list.Pages().GetItem(0)->X, 0);

    list.SetText(QStringLiteral("7"));
    ASSERT_EQ(list.Pages().Count(), 1);
    EXPECT_EQ(list.Pages().GetItem(0)->Id, 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(), QString());
}

TEST(PageSelectionText, TenThousandItems)
{
    QString text;
    for (int i = 1; i <= 10000; ++i)
        text += (i % 3 == 0 ? QStringLiteral("[%1,%1] ") : QStringLiteral("%1,")).arg(i);
    TLogPagesList list;
    list.SetText(text);
    EXPECT_EQ(list.Count(), 10000);
    EXPECT_EQ(list.Pages().Count(), 10000 + 10000 / 3);
    EXPECT_EQ(list.GetItem(9998)->Pages.size(), 2);
}

class FakePanel : public TPagePanelLink {
public:
    void SetPageAngle(double A) override { angle = A; }
    void MovePageTo(int L, int T) override { left = L, top = T; }
    bool IsPageSelected() const override { return selected; }
    void SetPageSelected(bool V) override { selected = V; }
    double angle = -1;
    int left = -1, top = -1;
    bool selected = false;
};

TEST(PageRecord, AngleSelectionAndPanel)
{
    TPagesRec page(1, -90, 3);
    EXPECT_EQ(page.Angle, 270);
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        page.SetAngle(bad);
        EXPECT_EQ(page.Angle, 0);
    }
    page.SetAngle(720 + 45.5);
    EXPECT_DOUBLE_EQ(page.Angle, 45.5);
    page.SetAngle(-1e300);
    EXPECT_GE(page.Angle, 0);
    EXPECT_LT(page.Angle, 360);

    page.SetAngle(180);
    page.ScreenLeft = 12, page.ScreenTop = 34;
    page.SetSelected(true);
    FakePanel panel;
    page.SetPanel(&panel);
    EXPECT_EQ(panel.angle, 180);
    EXPECT_EQ(panel.left, 12);
    EXPECT_EQ(panel.top, 34);
    // the panel's selection counts while it is there
    EXPECT_FALSE(page.IsSelected());
    page.SetSelected(true);
    EXPECT_TRUE(panel.selected);
    page.SetAngle(90);
    EXPECT_EQ(panel.angle, 90);

    page.X = page.Y = page.BaseX = page.BaseY = 5;
    page.Positioned = true;
    page.ResetPosition();
    EXPECT_EQ(page.Panel(), nullptr);
    EXPECT_FALSE(page.Positioned);
    EXPECT_EQ(page.X + page.Y + page.BaseX + page.BaseY + page.ScreenLeft + page.ScreenTop, 0);
    EXPECT_TRUE(page.IsSelected());
}

TEST(PageAdjust, SettingAMemberRemovesWhatContradictsIt)
{
    auto flags = [](std::initializer_list<TPageAdjust> Members) {
        quint16 f = 0;
        for (TPageAdjust m : Members)
            f |= quint16(1u << m);
        return f;
    };
    TLogPagesRec rec(1, {});
    EXPECT_EQ(rec.AdjustFlags, 0);
    rec.SetAdjust(pad_FitWidth);
    rec.SetAdjust(pad_FitHeight);
    EXPECT_EQ(rec.AdjustFlags, flags({pad_FitWidth, pad_FitHeight}));
    rec.SetAdjust(pad_Stretch);
    EXPECT_EQ(rec.AdjustFlags, flags({pad_Stretch}));
    rec.SetAdjust(pad_FitKeepRatio);
    EXPECT_EQ(rec.AdjustFlags, flags({pad_FitKeepRatio}));
    rec.SetAdjust(pad_FitWidth);
    EXPECT_EQ(rec.AdjustFlags, flags({pad_FitWidth}));
    rec.SetAdjust(pad_ArrangeLeftToRight);
    rec.SetAdjust(pad_ArrangeTopToBottom);
    rec.SetAdjust(pad_AlignLeft);
    rec.SetAdjust(pad_AlignRight);
    rec.SetAdjust(pad_AlignBottom);
    rec.SetAdjust(pad_AlignTop);
    EXPECT_EQ(rec.AdjustFlags, flags({pad_FitWidth, pad_ArrangeLeftToRight, pad_ArrangeTopToBottom, pad_AlignRight, pad_AlignTop}));
    rec.ClearAdjust(pad_AlignTop);
    rec.ClearAdjust(pad_AlignBottom);
    EXPECT_EQ(rec.AdjustFlags, flags({pad_FitWidth, pad_ArrangeLeftToRight, pad_ArrangeTopToBottom, pad_AlignRight}));
}

}  // namespace
