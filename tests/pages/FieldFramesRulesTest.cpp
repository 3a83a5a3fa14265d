// The rules of the cost frames as tables: which sub-field an amount goes to, what the
// sub-fields of a document load as, and the boxes that exclude each other.

#include "pages/fieldframes/CostRules.h"

#include <gtest/gtest.h>

namespace {

using Six = std::array<QString, 6>;
using Seven = std::array<QString, 7>;

} // namespace

TEST(FieldFramesRules, EmploymentAmountGoesToTheSubFieldItsBoxesChoose)
{
    struct Case {
        bool Wiele, Dojazd;
        int Slot;
    };
    for (const Case c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 3}}) {
        TKosztySPValues v;
        v.Amount = QStringLiteral("1000");
        v.Wiele = c.Wiele;
        v.Dojazd = c.Dojazd;
        v.Bilety = QStringLiteral("50");
        v.BezLim = QStringLiteral("7");
        const Six out = StoreKosztySP(v);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(out[size_t(k)], k == c.Slot ? QStringLiteral("1000") : QString()) << c.Slot << " " << k;
        // the tickets only with commuting
        EXPECT_EQ(out[4], c.Dojazd ? QStringLiteral("50") : QString());
        EXPECT_EQ(out[5], QStringLiteral("7"));
        // what was stored loads back the same
        const TKosztySPValues back = LoadKosztySP(out, QString());
        EXPECT_EQ(back.Amount, v.Amount);
        EXPECT_EQ(back.Wiele, c.Wiele);
        EXPECT_EQ(back.Dojazd, c.Dojazd);
    }
}

TEST(FieldFramesRules, EmploymentLoadTakesTheLaterFilledSubFieldAndTheFlag)
{
    // 400 and 402 both filled (a file written by hand): the later one wins
    TKosztySPValues v = LoadKosztySP(Six{{QStringLiteral("1"), {}, QStringLiteral("2"), {}, {}, {}}}, QStringLiteral("1"));
    EXPECT_EQ(v.Amount, QStringLiteral("2"));
    EXPECT_FALSE(v.Wiele);
    EXPECT_TRUE(v.Dojazd);
    EXPECT_TRUE(v.Dodatek);
    // tickets alone mean commuting; an unknown flag text is off; junk amounts stay as typed
    v = LoadKosztySP(Six{{QStringLiteral("abc"), {}, {}, {}, QStringLiteral("12"), {}}}, QStringLiteral("x"));
    EXPECT_EQ(v.Amount, QStringLiteral("abc"));
    EXPECT_TRUE(v.Dojazd);
    EXPECT_FALSE(v.Dodatek);
}

// The frames have one amount edit a kind of cost: they show everything only while no kind
// holds two amounts (else the generic sub-field editor shows each).
TEST(FieldFramesRules, AFrameShowsAllWhileNoKindHoldsTwoAmounts)
{
    const QString a = QStringLiteral("1335"), b = QStringLiteral("1668,72"), t = QStringLiteral("50");
    const struct {
        Six Texts;
        bool Shows;
    } employment[] = {
        {Six{}, true},
        {Six{{a, {}, {}, {}, t, t}}, true},    // one amount with the tickets and the unlimited costs
        {Six{{{}, {}, {}, a, {}, {}}}, true},  // one amount in 38d
        {Six{{a, {}, b, {}, {}, {}}}, false},  // 38a and 38c (the README's PIT-37)
        {Six{{{}, a, {}, b, {}, {}}}, false},
        {Six{{a, b, b, b, {}, {}}}, false},
    };
    for (const auto& c : employment)
        EXPECT_EQ(KosztySPShowsAll(c.Texts), c.Shows) << c.Texts[0].toStdString() << "|" << c.Texts[1].toStdString();
    const struct {
        Seven Texts;
        bool Shows;
    } activity[] = {
        {Seven{}, true},
        {Seven{{a, {}, {}, b, a, {}, t}}, true},  // one amount in every row
        {Seven{{{}, {}, a, b, {}, {}, {}}}, false},
        {Seven{{{}, {}, {}, {}, a, b, t}}, false},
    };
    for (const auto& c : activity)
        EXPECT_EQ(DzialOsobShowsAll(c.Texts), c.Shows) << c.Texts[2].toStdString() << "|" << c.Texts[4].toStdString();
}

TEST(FieldFramesRules, CommutingAndTheAllowanceExcludeEachOther)
{
    struct Case {
        const char* Name;
        bool Dojazd, Dodatek;
        TKosztySPBox Clicked;
        bool ExpDojazd, ExpDodatek, Told, TicketsKept;
    };
    const Case cases[] = {
        {"commuting checked clears the allowance, silently", true, true, TKosztySPBox::Dojazd, true, false, false, true},
        {"allowance checked while commuting: told, commuting off", true, true, TKosztySPBox::Dodatek, false, true, true,
         false},
        {"commuting unchecked empties the tickets", false, false, TKosztySPBox::Dojazd, false, false, false, false},
        {"loading both on changes nothing and tells nothing", true, true, TKosztySPBox::None, true, true, false, true},
    };
    for (const Case& c : cases) {
        TKosztySPValues v;
        v.Dojazd = c.Dojazd;
        v.Dodatek = c.Dodatek;
        v.Bilety = QStringLiteral("80");
        EXPECT_EQ(ApplyKosztySPClick(v, c.Clicked), c.Told) << c.Name;
        EXPECT_EQ(v.Dojazd, c.ExpDojazd) << c.Name;
        EXPECT_EQ(v.Dodatek, c.ExpDodatek) << c.Name;
        EXPECT_EQ(v.Bilety.isEmpty(), !c.TicketsKept) << c.Name;
        EXPECT_EQ(KosztySPBiletyEnabled(v), v.Dojazd) << c.Name;
    }
}

TEST(FieldFramesRules, SummingWindowDataFollowsTheAmount)
{
    TKosztySPValues v;  // commuting unchecked: the amount goes back to the first sub-field
    const Six moved = MoveKosztySPAdderData(Six{{{}, {}, QStringLiteral("A:1+2"), {}, QStringLiteral("T"), {}}}, v);
    EXPECT_EQ(moved[0], QStringLiteral("A:1+2"));
    EXPECT_TRUE(moved[2].isEmpty());
    EXPECT_EQ(moved[4], QStringLiteral("T"));  // the tickets keep their own
}

TEST(FieldFramesRules, ActivityRowsChooseTheirSubFieldAndKeepTheirOwnAdderData)
{
    TDzialOsobValues v;
    v.Koszty = {QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300")};
    v.Wiele = {true, false, true};
    v.KosztyBo = QStringLiteral("9");
    const Seven out = StoreDzialOsob(v);
    const Seven expected{{{}, QStringLiteral("100"), QStringLiteral("200"), {}, {}, QStringLiteral("300"),
                          QStringLiteral("9")}};
    EXPECT_EQ(out, expected);
    const TDzialOsobValues back = LoadDzialOsob(out);
    EXPECT_EQ(back.Koszty, v.Koszty);
    EXPECT_EQ(back.Wiele, v.Wiele);
    EXPECT_EQ(back.KosztyBo, v.KosztyBo);
    // each row's data stays with that row, never with another row's amount
    const Seven adders{{QStringLiteral("r5"), {}, {}, QStringLiteral("r7"), QStringLiteral("r9"), {}, {}}};
    const Seven moved = MoveDzialOsobAdderData(adders, v);
    const Seven expectedAdders{{{}, QStringLiteral("r5"), QStringLiteral("r7"), {}, {}, QStringLiteral("r9"), {}}};
    EXPECT_EQ(moved, expectedAdders);
    // both sub-fields of a row filled: the second wins
    EXPECT_EQ(LoadDzialOsob(Seven{{QStringLiteral("1"), QStringLiteral("2"), {}, {}, {}, {}, {}}}).Koszty[0],
              QStringLiteral("2"));
}

TEST(FieldFramesRules, WhoseCostsByPosition)
{
    struct Case {
        int Position;
        QString Sp, Dz;
    };
    const QString tp = QStringLiteral("podatnika"), sp = QStringLiteral("małżonka");
    for (const Case& c : {Case{38, tp, tp}, Case{65, sp, tp}, Case{44, tp, tp}, Case{87, sp, tp}, Case{46, tp, tp},
                          Case{73, sp, sp}, Case{63, sp, tp}, Case{106, sp, sp}}) {
        EXPECT_EQ(WhoText(KosztySPWho(c.Position)), c.Sp) << c.Position;
        EXPECT_EQ(WhoText(DzialOsobWho(c.Position)), c.Dz) << c.Position;
    }
}
