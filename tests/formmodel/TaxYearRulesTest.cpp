/*
 * Checks the rules behind the forms of a tax year: alias patterns, rounding, cost limits, country
 * and tax haven names, filing deadlines, and the list of organisations (OPP) with its lookups,
 * weighted draw and questions. Most tests run a table of cases through functions that depend on
 * their arguments alone. The deadline test pins the clock, and the OPP tests put their own list,
 * random draws and message answers in place. That has to happen before the call under test, since
 * the list is read once and then kept for later lookups.
 */
#include "formmodel/rules/TaxYearRules.h"

#include "base/QelError.h"
#include "TaxYearRulesTestSupport.h"
#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

TEST(TaxYearRules, AliasPatterns)
{
    const struct {
        const char* pattern;
        int n;
        // pattern_ is the result when either placeholder may be filled, number the result when
        // only the numeric one is. %s stands for a letter counted from A, so 3 gives ZAL3_C, while
        // ExpandAliasNumber leaves ZAL3_%s for a later step. Both placeholders are accepted in
        // either case.
        const char* pattern_, *number;
    } cases[] = {
        {"ZAL%n_%s", 3, "ZAL3_C", "ZAL3_%s"},
        {"ZAL%n", 12, "ZAL12", "ZAL12"},
        {"PITO_Z%N", 1, "PITO_Z1", "PITO_Z1"},
        {"A%nB%n", 2, "A2B%n", "A2B%n"},      // only the first placeholder
        {"%S%s", 1, "A%s", "%S%s"},
        {"PIT37_18", 4, "PIT37_18", "PIT37_18"},
        {"", 1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(ExpandAliasPattern(QString::fromUtf8(c.pattern), c.n), QString::fromUtf8(c.pattern_));
        EXPECT_EQ(MakeAliasFromPattern(QString::fromUtf8(c.pattern), c.n), QString::fromUtf8(c.pattern_));
        EXPECT_EQ(ExpandAliasNumber(QString::fromUtf8(c.pattern), c.n), QString::fromUtf8(c.number));
    }
}

// The value is first rounded to three decimals, then cut towards zero. So 0.0999 becomes 0.100 and
// gives 0.1, where a plain cut would give 0.0, while 12.3456 becomes 12.346 and still gives 12.3.
// The first step absorbs small binary errors just below a tenth.
TEST(TaxYearRules, TruncateToTenthsRoundsToThousandthsFirst)
{
    const struct {
        long double value, tenths;
    } cases[] = {
        {12.3456L, 12.3L}, {0.0999L, 0.1L}, {-1.27L, -1.2L}, {1.2999L, 1.3L}, {12.35L, 12.3L},
        {12.3L, 12.3L},    {0.0449L, 0.0L}, {0.0L, 0.0L},     {-0.04L, 0.0L}, {12345678.99L, 12345678.9L},
        // nineteen digits, the most a count of tenths is taken as (written to 18 significant
        // digits first); beyond, the text is read
        {9007199254740993.25L, 9007199254740993.2L}, {-123456789012345678.9L, -123456789012345679.0L},
        {1e20L, 1e20L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(double(c.value));
        const long double t = TruncateToTenths(c.value);
        EXPECT_EQ(t, c.tenths);
        // Negative zero compares equal to zero, so the check above can't notice it. The case -0.04
        // is the one that would leave a sign behind.
        EXPECT_FALSE(std::signbit(t) && t == 0) << "a cut to zero has no sign";
    }
}

TEST(TaxYearRules, RoundToGroszHalvesAwayFromZero)
{
    EXPECT_EQ(RoundToGrosz(0.125L), Currency::fromUnits(1300));
    EXPECT_EQ(RoundToGrosz(-0.125L), Currency::fromUnits(-1300));
    EXPECT_EQ(RoundToGrosz(1234.5649L), Currency::fromUnits(12345600));
    EXPECT_EQ(RoundToGrosz(12.3L), Currency::fromUnits(123000));
    EXPECT_THROW(RoundToGrosz(1e30L), EQelOverflow);
    EXPECT_THROW(RoundToGrosz(INFINITY), EQelOverflow);
}

TEST(TaxYearRules, EmployeeCostLimits)
{
    const struct {
        int kind, year;
        long double limit;
    } cases[] = {
        {2, 2012, 2002.05L}, {1, 2012, 1335.00L}, {3, 2008, 1668.72L}, {4, 2012, 2502.56L},
        {1, 2005, 1227.00L}, {4, 2007, 2441.54L}, {2, 2003, 1799.37L}, {1, 2000, 982.08L},
        {1, 1999, 0},        {1, 2013, 0},        {5, 2012, 0},        {0, 2012, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmployeeCostLimit(c.kind, c.year), c.limit) << c.kind << " " << c.year;
}

// The country list against the code list the e-filing schemas of the time carried: the same
// codes in the same order, and the same names but for two the program spells its own way.
TEST(TaxYearRules, CountryTableMatchesTheOfficialCodeList)
{
    QFile xsd(FixturePath(QStringLiteral("countries/KodyKrajow_v3-0.xsd")));
    ASSERT_TRUE(xsd.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(xsd.readAll());
    // Captures the two-letter code and the text of the documentation element that follows it. The
    // \s* parts let the match run across the line breaks and indentation between the tags.
    static const QRegularExpression entry(
        QStringLiteral("enumeration value=\"([A-Z]{2})\">\\s*<xsd:annotation>\\s*<xsd:documentation>([^<]*)<"));
    QList<TSpisPanstwRec> official;
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        official.append({m.captured(1), m.captured(2), QString()});
    }
    const QList<TSpisPanstwRec>& table = CountryTable();
    // The sizes are asserted, not just expected, because the loop below indexes official by
    // positions of table and would run past its end if it were shorter.
    ASSERT_EQ(official.size(), 248);
    ASSERT_EQ(table.size(), 248);
    EXPECT_EQ(CountryCount(), 248);
    for (qsizetype i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].Name.toStdString());
        EXPECT_EQ(table[i].Code, official[i].Code);
        if (official[i].Name == QLatin1String("ALAND ISLAND"))
            EXPECT_EQ(table[i].Name, QStringLiteral("ALAND ISLANDS"));
        else if (official[i].Name.startsWith(QLatin1String("KONGO, ")))
            EXPECT_EQ(table[i].Name, QStringLiteral("KONGO REPUBLIKA DEMOKRATYCZNA"));
        else
            EXPECT_EQ(table[i].Name, official[i].Name);
    }

    // The choice list has one row more than the country table: a heading at index 0, told apart by
    // Kind 2. A country row carries the name in Code as well, so a choice yields POLSKA and not
    // the two-letter code.
    const TTabWyboru& choice = CountryChoiceTable();
    ASSERT_EQ(choice.size(), 249);
    EXPECT_EQ(choice[0].Description, QStringLiteral("Spis państw"));
    EXPECT_EQ(choice[0].Kind, 2);
    EXPECT_TRUE(choice[0].Code.isEmpty());
    EXPECT_EQ(choice[165].Code, QStringLiteral("POLSKA"));
    EXPECT_EQ(choice[165].Description, QStringLiteral("POLSKA"));
    EXPECT_EQ(choice[165].Kind, 0);
}

// Havens are recognised by name, so an entry spelled differently from the country table would not
// match the country a user picks there. The entries hold a name and a description, but no code.
TEST(TaxYearRules, TaxHavensAreSpelledAsInTheCountryTable)
{
    ASSERT_EQ(TaxHavenTable().size(), 40);
    for (const TSpisPanstwRec& h : TaxHavenTable()) {
        EXPECT_TRUE(IsKnownCountry(h.Name)) << h.Name.toStdString();
        EXPECT_TRUE(IsTaxHaven(h.Name)) << h.Name.toStdString();
        EXPECT_TRUE(h.Code.isEmpty());
        EXPECT_FALSE(h.Description.isEmpty());
    }
}

// All blanks are dropped before comparing, the no-break space U+00A0 too, and case is ignored for
// Polish letters as well. Accents and punctuation still count. A name of blanks alone is not a
// known country yet counts as a haven, so a true IsTaxHaven doesn't imply a known country.
TEST(TaxYearRules, CountryNamesCompareWithoutBlanksAndCase)
{
    const struct {
        const char* name;
        bool known, haven;
    } cases[] = {
        {"Bośnia i Hercegowina", true, false},
        {"  bośnia  i\u00A0hercegowina ", true, false},
        {"BOŚNIAIHERCEGOWINA", true, false},
        {"BOSNIA I HERCEGOWINA", false, false},  // the Polish letter counts
        {"Polska", true, false},
        {"hong kong", true, true},
        {"wyspy dziewicze-w.b.", true, true},
        {"Wyspy Dziewicze", false, false},
        {"Monako", true, true},
        {"", false, true},
        {"   ", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsKnownCountry(QString::fromUtf8(c.name)), c.known);
        EXPECT_EQ(IsTaxHaven(QString::fromUtf8(c.name)), c.haven);
    }
}

// The deadline day counts in full: 30 April 23:59:59 is still in time, midnight at the start of 1
// May is not. P28_16A closes earlier, on 31 January. Written in lower case the symbol misses that
// rule, so 1 February is still in time for it.
TEST(TaxYearRules, FilingDeadlineByTheClock)
{
    const struct {
        QDateTime now;
        const char* symbol;
        bool before;
    } cases[] = {
        {QDateTime(QDate(2013, 4, 30), QTime(23, 59, 59)), "PIT37_18", true},  // a Tuesday
        {QDateTime(QDate(2013, 5, 1), QTime(0, 0)), "PIT36_18", false},
        {QDateTime(QDate(2013, 5, 2), QTime(12, 0)), "PIT37_18", false},
        {QDateTime(QDate(2013, 5, 2), QTime(12, 0)), "P28_16A", false},
        {QDateTime(QDate(2012, 12, 1), QTime(12, 0)), "PIT38_8", true},
        {QDateTime(QDate(2013, 1, 31), QTime(18, 0)), "P28_16A", true},
        {QDateTime(QDate(2013, 2, 1), QTime(0, 0)), "P28_16A", false},
        {QDateTime(QDate(2013, 2, 1), QTime(0, 0)), "p28_16a", true},  // symbols compare exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString() + " " + c.symbol);
        // Lives for one case only, so each row is judged at its own moment.
        PinnedClock clock(c.now);
        EXPECT_EQ(IsBeforeDeadlineOf(QString::fromLatin1(c.symbol)), c.before);
    }
    EXPECT_EQ(FilingDeadline(QStringLiteral("PIT37_18")), QDate(2013, 4, 30));
    EXPECT_EQ(FilingDeadline(QStringLiteral("P28_16A")), QDate(2013, 1, 31));
}

namespace {

// The weight matters only to the random draw, so the lookup tests leave it at 1.
TOppListEntry Opp(const char* krs, const char* name, const char* purpose, int weight = 1)
{
    return {QString::fromUtf8(krs), QString::fromUtf8(name), QString::fromUtf8(purpose), weight};
}

} // namespace

// A KRS must match exactly, while a name ignores case, Polish letters included, but must be whole.
// Two entries share a KRS and two share a name up to case; the earlier one wins in both lookups.
TEST_F(OppRulesTest, LookupsFindTheFirstEntry)
{
    InstallOpps({
        Opp("0000012345", "Fundacja Ąę", "Na leczenie Jana"),
        Opp("0000067890", "Stowarzyszenie Ż", ""),
        Opp("0000011111", "FUNDACJA ĄĘ", "druga o tej nazwie"),
        Opp("0000012345", "Drugi wpis tego KRS", "nie ten"),
        Opp("", "Bez numeru", "cel bez numeru"),
    });
    EXPECT_EQ(OppNameOfKrs(QStringLiteral("0000012345")), QStringLiteral("Fundacja Ąę"));
    EXPECT_EQ(OppPurposeOfKrs(QStringLiteral("0000012345")), QStringLiteral("Na leczenie Jana"));
    EXPECT_EQ(OppKrsOfName(QStringLiteral("fundacja ąę")), QStringLiteral("0000012345"));
    EXPECT_EQ(OppKrsOfName(QStringLiteral("stowarzyszenie ż")), QStringLiteral("0000067890"));
    // The entry exists but has no KRS, so the answer looks the same as for an unknown name.
    EXPECT_EQ(OppKrsOfName(QStringLiteral("Bez numeru")), QString());
    for (const char* unknown : {"", "12345", "0000099999", " 0000012345"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(OppNameOfKrs(QString::fromLatin1(unknown)), QString());
        EXPECT_EQ(OppPurposeOfKrs(QString::fromLatin1(unknown)), QString());
    }
    EXPECT_EQ(OppKrsOfName(QString()), QString());
    EXPECT_EQ(OppKrsOfName(QStringLiteral("Fundacja")), QString());
    EXPECT_EQ(SourceCalls(), 1) << "the list is read once";
}

// A KRS or name with "=" in it stays whole: the lookups keep the fields apart.
TEST_F(OppRulesTest, FieldsWithSeparatorsStayApart)
{
    InstallOpps({Opp("12=34", "A=B", "C=D")});
    EXPECT_EQ(OppNameOfKrs(QStringLiteral("12=34")), QStringLiteral("A=B"));
    EXPECT_EQ(OppNameOfKrs(QStringLiteral("12")), QString());
    EXPECT_EQ(OppKrsOfName(QStringLiteral("A=B")), QStringLiteral("12=34"));
    EXPECT_EQ(OppPurposeOfKrs(QStringLiteral("12=34")), QStringLiteral("C=D"));
}

// Each entry covers as many consecutive draws as its weight: A takes 0 and 1, C takes 2 to 4. Zero
// and negative weights cover none and don't lower the total, so the bound asked for is 2 + 3 = 5.
TEST_F(OppRulesTest, RandomChoiceFollowsTheWeights)
{
    InstallOpps({Opp("A", "a", "", 2), Opp("B", "b", "", 0), Opp("C", "c", "", 3), Opp("D", "d", "", -7)});
    Random().draws = {0, 1, 2, 3, 4};
    QStringList drawn;
    for (int i = 0; i < 5; ++i)
        drawn << RandomOppKrs();
    EXPECT_EQ(drawn, (QStringList{"A", "A", "C", "C", "C"}));
    EXPECT_EQ(Random().bounds, (std::vector<quint32>{5, 5, 5, 5, 5}));
}

// Weights are read from the list file: however large, they neither take memory nor let the
// total overflow the draw.
TEST_F(OppRulesTest, HugeWeightsAreCutAtTheRangeOfTheDraw)
{
    InstallOpps({Opp("A", "a", "", INT_MAX), Opp("B", "b", "", INT_MAX), Opp("C", "c", "", INT_MAX)});
    // Three weights of 2147483647 add up to more than 32 bits hold, so the bound stops at
    // 4294967295. A covers draws 0 to 2147483646 and B the next 2147483647. That leaves C just
    // 4294967294, the highest draw below the bound.
    Random().draws = {0, quint32(INT_MAX), UINT32_MAX - 1};
    EXPECT_EQ(RandomOppKrs(), QStringLiteral("A"));
    EXPECT_EQ(RandomOppKrs(), QStringLiteral("B"));
    EXPECT_EQ(RandomOppKrs(), QStringLiteral("C"));
    EXPECT_EQ(Random().bounds, (std::vector<quint32>{UINT32_MAX, UINT32_MAX, UINT32_MAX}));
}

TEST_F(OppRulesTest, NothingToDrawFromGivesNoKrs)
{
    InstallOpps({Opp("A", "a", "", 0)});
    EXPECT_EQ(RandomOppKrs(), QString());
    InstallOpps({});
    EXPECT_EQ(RandomOppKrs(), QString());
    SetOppListSource(nullptr);
    EXPECT_EQ(RandomOppKrs(), QString());
    EXPECT_EQ(OppNameOfKrs(QStringLiteral("A")), QString());
    // With a total weight of 0 there is no valid draw, so the generator must not be asked at all.
    EXPECT_TRUE(Random().bounds.empty());
}

// An error from the source doesn't reach the caller. The failed read is remembered as an empty
// list, shared by the lookups and the draw.
TEST_F(OppRulesTest, BrokenListLeavesTheLookupsEmpty)
{
    int calls = 0;
    SetOppListSource([&calls]() -> std::vector<TOppListEntry> {
        ++calls;
        throw EQelError(QStringLiteral("Lista organizacji pożytku publicznego jest uszkodzona."));
    });
    EXPECT_EQ(OppNameOfKrs(QStringLiteral("0000012345")), QString());
    EXPECT_EQ(RandomOppKrs(), QString());
    EXPECT_EQ(calls, 1) << "a broken list is not read again at every lookup";
}

TEST_F(OppRulesTest, PickFeaturedOpp)
{
    InstallOpps({Opp("0000000001", "a", ""), Opp("0000000002", "b", "")});
    // One draw is queued for three calls. The first two must return without using it, because
    // random choice is switched off or a KRS is already set. The third has a total weight of 2,
    // and draw 1 falls on the second entry.
    Random().draws = {1};
    OppPackage().NoRandomOpp = true;
    PickFeaturedOpp();
    EXPECT_EQ(OppPackage().FeaturedOppKrs, QString());

    OppPackage().NoRandomOpp = false;
    OppPackage().FeaturedOppKrs = QStringLiteral("0000000009");
    PickFeaturedOpp();
    EXPECT_EQ(OppPackage().FeaturedOppKrs, QStringLiteral("0000000009"));
    EXPECT_TRUE(Random().bounds.empty());

    OppPackage().FeaturedOppKrs.clear();
    PickFeaturedOpp();
    EXPECT_EQ(OppPackage().FeaturedOppKrs, QStringLiteral("0000000002"));
}

TEST_F(OppRulesTest, QuestionAboutTheOppPage)
{
    ScriptedUi ui;
    // Answers are used up in order, one for each question. Only YES opens the page, so the list of
    // opened pages is still empty after the first call.
    ui->answers = {ID::NO, ID::YES};
    EXPECT_EQ(AskOppInfoPage(), ID::NO);
    EXPECT_TRUE(ui->opened.isEmpty());
    EXPECT_EQ(AskOppInfoPage(), ID::YES);
    EXPECT_EQ(ui->opened, QStringList{OppInfoUrl});
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[0].caption, QStringLiteral("UWAGA!"));
    EXPECT_EQ(ui->shown[0].text,
              QStringLiteral("Pamiętaj, że masz prawo wskazać Organizację, której Urząd Skarbowy przekaże 1% podatku "
                             "należnego!\n\nCzy chcesz zobaczyć w internecie stronę o ORGANIZACJACH POŻYTKU "
                             "PUBLICZNEGO?"));
    // Only the button set is compared; other flag bits, such as an icon, are masked out.
    EXPECT_EQ(ui->shown[0].flags & MB::TypeMask, MB::YESNO);

    OppPackage().SpecificPurposeText = QStringLiteral("Cel:\nleczenie <b>Jana</b>");
    // The purpose is shown as it stands, with its line break and tags unchanged, and no page is
    // opened.
    EXPECT_EQ(ShowSpecificPurpose(), ID::OK);
    EXPECT_EQ(ui->shown[2].caption, QStringLiteral("Informacja!"));
    EXPECT_EQ(ui->shown[2].text, QStringLiteral("Cel:\nleczenie <b>Jana</b>"));
    EXPECT_EQ(ui->opened.size(), 1);

    // the same as the hooks that form definitions name
    ui->answers = {ID::YES};
    // The single YES goes to PytanieOPP, which asks the same question and opens the page a second
    // time. InfoCelSzczegolowyProc shows the purpose text and opens nothing, so the count stays at
    // 2.
    PytanieOPP(nullptr, nullptr, 302, THookQueryMethod(), 0);
    InfoCelSzczegolowyProc(nullptr, nullptr, 304, THookQueryMethod(), 0);
    ASSERT_EQ(ui->shown.size(), 5u);
    EXPECT_EQ(ui->shown[3].caption, QStringLiteral("UWAGA!"));
    EXPECT_EQ(ui->shown[4].caption, QStringLiteral("Informacja!"));
    EXPECT_EQ(ui->opened.size(), 2);
}
