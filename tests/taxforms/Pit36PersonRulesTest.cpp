// Employment costs of PIT-36 under the yearly limits, with the PIT/ZG costs and the ticket
// costs, and the checks of the personal situation.

#include "Pit36TestSupport.h"

#include "formmodel/fields/FormulField.h"

#include <gtest/gtest.h>

namespace {

QString Hidden(const Pit36Set& Set, const char* Symbol)
{
    TFormulField* field = Set.Return()->FindOrAddField(QLatin1String(Symbol), QString(), false, nullptr);
    return field ? field->GetValueText() : QStringLiteral("<none>");
}

// Returns -1 unit for a field that is not there. The expected amounts are zero or more, so an
// absent field cannot pass for "0".
Currency HiddenAmount(const Pit36Set& Set, const char* Symbol)
{
    TFormulField* field = Set.Return()->FindOrAddField(QLatin1String(Symbol), QString(), false, nullptr);
    return field ? field->GetAmount() : Currency::fromUnits(-1);
}

// One row of typed costs and the results expected from them. ZG holds one inner list for each
// PIT/ZG copy to attach. LimitText also decides whether a notice is expected; when it is null,
// LimitAmount is not read.
struct CostCase {
    const char* Name;
    std::vector<std::pair<int, const char*>> Own;                // 444-449
    std::vector<std::vector<std::pair<int, const char*>>> ZG;    // 430-445 per copy
    const char* Costs;                                           // position 44
    const char* LimitText;                                       // the notice's limit, or nullptr
    const char* LimitAmount;
    const char* Tickets;                                         // bilety44
    const char* ForeignFit;                                      // kosztyZagr44_1
    const char* LimitLeft;                                       // limit44_1
};

TEST(Pit36PersonRules, EmploymentCostsKeepToTheLimitOrTakeTheTickets)
{
    // The second kind of employment lifts the limit to 2 002,05, so 1 335 + 100 passes whole and
    // leaves 567,05. Tickets of 3 000 + 10 beat the lump sum of 1 335 and replace it. In the last
    // row 1 000 + 1 500 is cut to 2 002,05 and the 50 from 445 is added on top, giving 2 052,05;
    // the limit left, 1 002,05, counts the own 1 000 alone.
    const std::vector<CostCase> cases = {
        {"one employment above its limit", {{444, "1500"}}, {}, "1 335,00", "z jednego stosunku pracy", "1 335,00", "", "0", "0"},
        {"a second kind raises the limit", {{444, "1335"}, {445, "100"}}, {}, "1 435,00", nullptr, nullptr, "", "0", "567.05"},
        {"tickets above the lump sum", {{444, "1335"}, {448, "3000"}, {449, "10"}}, {}, "3 010,00", nullptr, nullptr, "1", "0",
         "0"},
        {"tickets alone", {{448, "500"}}, {}, "500,00", nullptr, nullptr, "1", "0", "0"},
        {"two PIT/ZG single employments make several", {}, {{{430, "1200"}}, {{430, "1200"}}}, "", nullptr, nullptr, "", "2002.05",
         "2002.05"},
        {"commuting after one employment", {{444, "1000"}, {446, "2000"}}, {}, "2 502,56",
         "z wielu stosunków pracy z dojazdem z innej miejscowości", "2 502,56", "", "0", "0"},
        {"PIT/ZG credit method counts with the own costs", {{444, "1000"}}, {{{440, "1500"}, {445, "50"}}}, "2 052,05",
         "z wielu stosunków pracy", "2 002,05", "", "0", "1002.05"},
    };
    for (const CostCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        // Has to be on before the costs are entered, because the loop makes no Recalc call of its
        // own before it reads the messages.
        set.ReportChecks = true;
        set.Tick(6, {1});
        set.CostsReturn(c.Own, c.ZG);
        EXPECT_EQ(set.Text(44), QString::fromUtf8(c.Costs));
        EXPECT_EQ(Hidden(set, "bilety44"), QString::fromUtf8(c.Tickets));
        EXPECT_EQ(HiddenAmount(set, "kosztyZagr44_1"), Zl(c.ForeignFit));
        EXPECT_EQ(HiddenAmount(set, "limit44_1"), Zl(c.LimitLeft));
        // Stays empty for a row without LimitText, so the comparison also proves that no notice
        // appears where nothing was cut.
        QStringList expected;
        if (c.LimitText)
            expected << Notice(QStringLiteral("W PIT-36 kwotę kosztów uzyskania przychodu podatnika ze stosunku pracy "
                                              "ograniczono do przysługującego limitu kosztów ")
                               + QString::fromUtf8(c.LimitText) + QStringLiteral(" w wysokości ")
                               + QString::fromUtf8(c.LimitAmount) + QStringLiteral(" zł."));
        EXPECT_EQ(set.Messages(444), expected);
    }
}

TEST(Pit36PersonRules, AYearWithoutLimitsCutsNothingAndSaysSo)
{
    Pit36Set set;
    set.ReportChecks = true;
    set.Tick(6, {1});
    // The limits are looked up by year. With none defined for 2013 the 1 500 stays whole, though
    // the first row above cuts the same amount to 1 335, and the hint goes to the document, not to
    // field 444.
    set.Field(5)->SetValue(QStringLiteral("2013"));
    set.Field(444)->SetValue(QStringLiteral("1500"));
    set.Recalc();
    EXPECT_EQ(set.Amount(44), Zl("1500"));
    EXPECT_TRUE(set.DocumentMessages().contains(
        Hint(QStringLiteral("Brak definicji limitów kosztów ze stosunku pracy na rok 2013!"))))
        << set.DocumentMessages().join(QLatin1Char('|')).toStdString();
}

TEST(Pit36PersonRules, SignaturesAndTheSpouseDataOfAPitDElsewhere)
{
    Pit36Set set;
    set.ReportChecks = true;
    set.Tick(6, {3});
    // Both signature fields are filled under box 3, where 322 should stay empty. Ticking box 2
    // below turns the hint at 322 round: the same field now needs the spouse's own signature.
    set.Put({{321, "X"}, {322, "Y"}});
    set.Recalc();
    EXPECT_EQ(set.Messages(322), QStringList{Hint(QStringLiteral("Nie należy wypełniać poz.322."))});
    EXPECT_EQ(set.Messages(321), QStringList{Hint(QStringLiteral("W poz.321 podatnik powinien złożyć własnoręczny podpis."))});
    set.Tick(6, {2});
    set.Recalc();
    EXPECT_EQ(set.Messages(322), QStringList{Hint(QStringLiteral("W poz.322 małżonek powinien złożyć własnoręczny podpis."))});

    Pit36Set alone;
    alone.ReportChecks = true;
    alone.Tick(6, {1});
    // Box 2 of 318 makes the spouse's identifier necessary even for a taxpayer taxed alone. The
    // identifier stays empty and is reported as an error; the program does not fill it in.
    alone.Tick(318, {2});
    alone.Recalc();
    EXPECT_EQ(alone.Text(320), QString());
    EXPECT_TRUE(alone.Messages(320).contains(
        Error(QStringLiteral("W poz.320 nie wpisano identyfikatora podatkowego małżonka."))))
        << alone.Messages(320).join(QLatin1Char('|')).toStdString();
}

TEST(Pit36PersonRules, ForeignPensionAsTheOnlyRevenue)
{
    Pit36Set set;
    set.ReportChecks = true;
    set.Tick(6, {1});
    set.Put({{378, "1000"}, {77, "1000"}});  // row 77 holds the pension
    set.Recalc();
    // Just a fragment is matched, so other messages at 37 or a change in the rest of the sentence
    // do not break the test.
    EXPECT_TRUE(set.Messages(37).join(QLatin1Char('|')).contains(QStringLiteral("chociaż wpisana kwota emerytury")))
        << set.Messages(37).join(QLatin1Char('|')).toStdString();
}

} // namespace
