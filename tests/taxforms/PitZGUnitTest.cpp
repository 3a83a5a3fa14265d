// PIT/ZG: the incomes of its rows from revenue and costs (the 2012 cost limits of art. 22
// ust. 2 and art. 22 ust. 9), the column totals, the parts against the return it is attached
// to, the country and the return found from the alias.
//
// Limits for 2012 (art. 22 ust. 2): one employment 1 335,00 zł, several 2 002,05 zł, one with
// commuting 1 668,72 zł, several with commuting 2 502,56 zł.

#include "TaxUnitTestSupport.h"

#include "formmodel/engine/CalcHelpers.h"
#include "formmodel/fields/FormulField.h"
#include "taxforms/other/PITZG_4A.h"

#include <gtest/gtest.h>

namespace {

using TTyped = std::vector<std::pair<int, const char*>>;

// A PIT-36 with one taxpayer's PIT/ZG.
struct ZGOnPit36 {
    // set is declared before zg because members are initialised in that order and zg's initialiser
    // calls set.Add and set.Return; swapped, zg would be built from a set that does not exist yet.
    TaxFormSet set{QStringLiteral("PIT36_18"), QStringLiteral("PIT36_18")};
    TFormulData* zg = set.Add(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG_Z1"), set.Return());

    // Stores the texts as a user would type them, amounts with a decimal comma such as "1335,01".
    // Nothing is calculated here, so each test calls Recalc on the attachment before it reads a
    // result.
    void Type(const TTyped& Values)
    {
        for (const auto& [n, text] : Values)
            set.Field(zg, n)->SetValue(QString::fromUtf8(text));
    }
    // The set's calculator of this PIT/ZG, seen as the unit's own class; the cast gives null if
    // the document has a calculator of another class.
    TPolaFormulPITZG_4A* E() const { return dynamic_cast<TPolaFormulPITZG_4A*>(set.Calc(zg)); }
};

// Guards the field numbers the other tests type into and read: a position whose kind or decimals
// changed shows up here under its number, which is streamed into each failure.
TEST(PitZGDefinition, KindsAndDecimalsOfThePositionsTheUnitUses)
{
    ZGOnPit36 z;
    z.set.Recalc(z.zg);
    const auto kind = [&](int N) { return int(z.set.Field(z.zg, N)->DataType()); };
    for (int n : {1, 3, 4, 6})
        EXPECT_EQ(kind(n), fdt_Text) << n;
    for (int n : {2, 5})
        EXPECT_EQ(kind(n), fdt_Date) << n;
    std::vector<int> amounts = {108, 109, 112, 212, 115, 118, 218, 121, 221, 245, 246, 273, 224,
                                129, 229, 131, 231, 133, 233, 333};
    for (int n = 8; n <= 34; ++n)
        amounts.push_back(n);
    // Two parallel groups of cost sub-fields, 430 to 435 for position 8 and 440 to 445 for
    // position 9; each turn adds one of each.
    for (int n = 0; n < 6; ++n)
        amounts.insert(amounts.end(), {430 + n, 440 + n});
    for (int n = 459; n <= 465; ++n)
        amounts.push_back(n);
    for (int n : amounts) {
        EXPECT_EQ(kind(n), fdt_Amount) << n;
        EXPECT_EQ(z.set.Field(z.zg, n)->Decimals(), 2) << n;
    }
    // a cost cut names the cost sub-field by its own label
    EXPECT_EQ(GetPozLabel(z.E(), 459), QStringLiteral("15b"));
    // With 459 as 15b, the seven sub-fields up to 465 run through the letters to 15h, so both ends
    // of the range are pinned.
    EXPECT_EQ(GetPozLabel(z.E(), 465), QStringLiteral("15h"));
}

// Position 8 is the revenue in 108 less the costs in 430 to 435. The costs under a limit are
// summed first and the sum is cut once, unlike those of position 15, where each sub-field is cut
// to its own limit.
TEST(PitZGIncome, EmploymentCostsKeepToTheYearsLimit)
{
    // The part shared by the notices of a cut; a case appends the kind of employment and the
    // amount of the limit that was applied.
    const QString limitText = QStringLiteral("W poz.8 kwotę kosztów uzyskania przychodu ograniczono do przysługującego "
                                             "limitu kosztów ");
    struct Case {
        const char* Name;
        TTyped Typed;
        const char* Income;  // 8
        // The whole list expected on position 8, in order; an empty list means that no message may
        // appear.
        QStringList Messages;
    };
    // The borders of the cut: 1 335,00 passes in silence, 1 335,01 is cut and announced. With the
    // lump sum and tickets, 1 000 + 500 = 1 500 is cut to 1 335, hence 8 665. Pay of 1 000 less 1
    // 335 would be -335 and shows as 0,00, while a document with nothing typed leaves the position
    // blank, not zero.
    const std::vector<Case> cases = {
        {"one employment, cut", {{108, "10000"}, {430, "1500"}}, "8 665,00",
         {Notice(limitText + QStringLiteral("z jednego stosunku pracy w wysokości 1 335,00 zł."))}},
        {"exactly the limit", {{108, "10000"}, {430, "1335"}}, "8 665,00", {}},
        {"a grosz above it", {{108, "10000"}, {430, "1335,01"}}, "8 665,00",
         {Notice(limitText + QStringLiteral("z jednego stosunku pracy w wysokości 1 335,00 zł."))}},
        // the highest limit of the kinds filled: 1 000 + 2 600 cut to 2 502,56
        {"several kinds", {{108, "10000"}, {431, "1000"}, {433, "2600"}}, "7 497,44",
         {Notice(limitText + QStringLiteral("z wielu stosunków pracy z dojazdem w wysokości 2 502,56 zł."))}},
        // tickets have no limit, and the other costs are added after the cut
        {"tickets and other costs", {{108, "10000"}, {434, "3000"}, {435, "500"}}, "6 500,00", {}},
        // both kinds: a hint, and the tickets count under the lump sum's limit
        {"lump sum and tickets", {{108, "10000"}, {430, "1000"}, {434, "500"}}, "8 665,00",
         {Hint(QStringLiteral("Nie można jednocześnie zastosować kosztów biletów imiennych i kosztów zryczałtowanych!")),
          Notice(limitText + QStringLiteral("z jednego stosunku pracy w wysokości 1 335,00 zł."))}},
        {"costs above the pay", {{108, "1000"}, {430, "1335"}}, "0,00", {}},
        {"nothing typed", {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh set for each case, so that no typed cost or message of the case before can reach
        // the next one.
        ZGOnPit36 z;
        z.Type(c.Typed);
        z.set.Recalc(z.zg);
        EXPECT_EQ(z.set.Text(z.zg, 8), QString::fromUtf8(c.Income));
        EXPECT_EQ(z.set.Messages(z.zg, 8), c.Messages);
    }
    // a year without limits: nothing is cut and the user is told
    TaxFormSet alone(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG_Z1"));
    // Here the PIT/ZG is the set's own document with no return above it, so the year is typed
    // straight into position 2. The costs stay whole: 10 000 - 5 000 = 5 000.
    alone.Put({{2, "1999"}, {109, "10000"}, {440, "5000"}});
    alone.Recalc();
    EXPECT_EQ(alone.Text(9), QStringLiteral("5 000,00"));
    EXPECT_EQ(alone.Messages(9),
              QStringList{Hint(QStringLiteral("Brak definicji limitów kosztów ze stosunku pracy na rok 1999!"))});
}

// Costs of position 15 are limited sub-field by sub-field: both 459 and 460 are counted although
// the hint says only one may be filled, and each is cut to a limit of its own.
TEST(PitZGIncome, PersonalActivityCostsOfArt13)
{
    ZGOnPit36 z;
    // point 5: one relation 2 000 cut to 1 335,00 and several 3 000 cut to 2 002,05 (both
    // typed: a hint); point 9 within its limit; art. 13 pkt 2, 4, 6, 8 without a limit
    z.Type({{115, "20000"}, {459, "2000"}, {460, "3000"}, {463, "1000"}, {465, "700"}});
    z.set.Recalc(z.zg);
    // 20 000 - (1 335,00 + 2 002,05 + 1 000 + 700) = 14 962,95
    EXPECT_EQ(z.set.Text(z.zg, 15), QStringLiteral("14 962,95"));
    // The lists are compared whole, so the order counts too: the hint about the two filled fields
    // comes first, then the cuts in the order of the positions.
    EXPECT_EQ(z.set.Messages(z.zg, 15),
              (QStringList{Hint(QStringLiteral("Wypełniono poz.15b i 15c. Można wypełnić tylko jedną z tych pozycji "
                                               "dotyczących kosztów uzyskania przychodów - art.13 pkt 5 ustawy.")),
                           Notice(QStringLiteral("W poz.15b kwotę kosztów uzyskania przychodu ograniczono do "
                                                 "przysługującego limitu kosztów w wysokości 1 335,00 zł.")),
                           Notice(QStringLiteral("W poz.15c kwotę kosztów uzyskania przychodu ograniczono do "
                                                 "przysługującego limitu kosztów w wysokości 2 002,05 zł."))}));
}

TEST(PitZGIncome, RowsAndColumnTotals)
{
    ZGOnPit36 z;
    z.Type({{108, "10000"}, {430, "1335"},                       // 8 = 8 665
            {112, "5000"}, {212, "7000"},                         // 12 = 0 (a loss is not carried)
            {11, "1000"}, {118, "3000"}, {218, "500"},            // 18 = 2 500
            {245, "1200"}, {273, "800"}, {224, "300"},            // 24 = 1 200 + (800 - 300)
            {10, "100"}, {19, "50"}});
    z.set.Recalc(z.zg);
    // The totals add up the rows: 26 = 8 665 + 1 000, 27 = 0 + 2 500 + 1 700 and 28 = 100 + 50.
    // Row 12 is 5 000 - 7 000, and if its loss of 2 000 were carried, 27 would show 2 200,00
    // instead of 4 200,00.
    ExpectShown(z.set, z.zg,
                {{8, "8 665,00"}, {12, "0,00"}, {18, "2 500,00"}, {24, "1 700,00"},
                 {26, "9 665,00"}, {27, "4 200,00"}, {28, "150,00"}});
}

TEST(PitZGParts, EachPartBelongsToItsReturn)
{
    const QString c1 = QStringLiteral("Jeśli podatnik wypełnia część C.1. na PIT/ZG, załącznik PIT/ZG dołącza do zeznania PIT-36.");
    const QString c2 = QStringLiteral("Jeśli podatnik wypełnia część C.2. na PIT/ZG, załącznik PIT/ZG dołącza do zeznania PIT-36L.");
    const QString c3 = QStringLiteral("Jeśli podatnik wypełnia część C.3. na PIT/ZG, załącznik PIT/ZG dołącza do zeznania PIT-38.");
    const QString c4 = QStringLiteral("Jeśli podatnik wypełnia część C.4. na PIT/ZG, załącznik PIT/ZG dołącza do zeznania PIT-39.");
    struct Case {
        const char* Return;
        const char* Alias;
        TTyped Typed;
        // The position that bears the finding, which need not be the one typed: an amount in 11 is
        // reported on 28.
        int On;
        QString Expected;
    };
    // Parts C.1, C.2 and C.4 are tried both on a wrong return, which gives the error, and on their
    // own, which gives none; C.3 is tried on a wrong one only.
    const std::vector<Case> cases = {
        {"PIT36L_8", "PITZG36L_Z1", {{11, "100"}}, 28, c1},
        {"PIT36_18", "PITZG_Z1", {{11, "100"}}, 28, QString()},
        {"PIT36_18", "PITZG_Z1", {{129, "100"}}, 30, c2},
        {"PIT36L_8", "PITZG36L_Z1", {{129, "100"}}, 30, QString()},
        {"PIT39_4", "PITZG39_Z1", {{131, "100"}}, 32, c3},
        {"PIT38_8", "PITZG38_Z1", {{133, "100"}}, 34, c4},
        {"PIT39_4", "PITZG39_Z1", {{133, "100"}}, 34, QString()},
    };
    for (const Case& c : cases) {
        // The alias alone would not tell the cases apart, as PITZG_Z1 and others occur twice; with
        // the position each trace is unique.
        SCOPED_TRACE(std::string(c.Alias) + " " + std::to_string(c.On));
        TaxFormSet set(QLatin1String(c.Return), QLatin1String(c.Return));
        TFormulData* zg = set.Add(QStringLiteral("PITZG_4A"), QLatin1String(c.Alias), set.Return());
        for (const auto& [n, text] : c.Typed)
            set.Field(zg, n)->SetValue(QString::fromUtf8(text));
        set.Recalc(zg);
        // An empty Expected becomes an empty list; wrapped in Error it would ask for a message
        // without text.
        EXPECT_EQ(set.Messages(zg, c.On), c.Expected.isEmpty() ? QStringList() : QStringList{Error(c.Expected)});
    }

    // two parts on one copy: the hint goes to the last part filled; part C.4 before 2009
    TaxFormSet alone(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG_Z1"));
    // Amounts for C.1, C.3 and C.4 with a year before 2009, so that both hints meet on 33, the one
    // about the year first.
    alone.Put({{2, "2008"}, {11, "100"}, {131, "200"}, {133, "300"}});
    alone.Recalc();
    EXPECT_EQ(alone.Messages(33),
              (QStringList{Hint(QStringLiteral("Części C.4. nie wypełnia się! PIT-39 składa się do uzyskanych dochodów lub "
                                               "poniesionych strat od dnia 1 stycznia 2009 r..")),
                           Hint(QStringLiteral("Można wypełnić tylko jedną z części: C.1., C.2., C.3. lub C.4. Do zeznań "
                                               "PIT-36, PIT-36L, PIT-38, PIT-39 załącza się odrębne załączniki PIT/ZG."))}));
    // The hints do not clear the part: the 300 typed in 133 still gives the income.
    EXPECT_EQ(alone.Text(33), QStringLiteral("300,00"));
}

TEST(PitZGContext, TheAliasNamesTheCopyThePersonAndTheReturn)
{
    {
        // the spouse's third copy of a PIT-38 of their own
        TaxFormSet set(QStringLiteral("PIT38_8"), QStringLiteral("PIT38_8_M"));
        TFormulData* zg = set.Add(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG38_M_Z3"), set.Return());
        // The year is typed on the return only; position 2 of the PIT/ZG must pick it up when the
        // attachment alone is recalculated.
        set.Put(set.Return(), {{4, "2012"}});
        set.Recalc(zg);
        auto* E = dynamic_cast<TPolaFormulPITZG_4A*>(set.Calc(zg));
        EXPECT_EQ(E->CopyNo, 3);
        EXPECT_TRUE(E->SpouseCopy());
        EXPECT_TRUE(E->HasReturn[2]);
        EXPECT_EQ(E->ReturnAlias, QStringLiteral("PIT38_8_M"));
        // AllLinkNames gives one string, so this looks for a piece of it; on failure the whole
        // string is printed.
        EXPECT_TRUE(AllLinkNames(E).contains(QStringLiteral("2@NIP_PESEL"))) << AllLinkNames(E).toStdString();
        EXPECT_EQ(set.Text(zg, 2), QStringLiteral("2012"));
    }
    {
        // the spouse's copy on the joint PIT-36
        ZGOnPit36 z;
        // A second PIT/ZG beside the one ZGOnPit36 has already added, under the same return; only
        // this one is recalculated and examined.
        TFormulData* spouse = z.set.Add(QStringLiteral("PITZG_4A"), QStringLiteral("PITZG_M_Z1"), z.set.Return());
        z.set.Recalc(spouse);
        auto* E = dynamic_cast<TPolaFormulPITZG_4A*>(z.set.Calc(spouse));
        EXPECT_TRUE(E->HasReturn[0]);
        // The _M stands in the alias of the attachment, not in that of the return, so the copy is
        // the spouse's while the return is not; in the block above both aliases carry it.
        EXPECT_FALSE(E->SpouseReturn[0]);
        EXPECT_EQ(E->ReturnAlias, QStringLiteral("PIT36_18"));
    }
}

TEST(PitZGCountry, NamesAreCheckedAgainstTheList)
{
    struct Case {
        const char* Typed;
        const char* Stored;
        QStringList Messages;
    };
    // A name is stored in capitals without the blank at its end, and a known variant is replaced
    // by the name from the list. POLSKA is recognised and kept but still draws a hint. An unknown
    // name is kept with its inner control characters, and an empty one gets a hint of its own.
    const std::vector<Case> cases = {
        {"anglia ", "WIELKA BRYTANIA", {}},
        {"Holandia", "HOLANDIA (NIDERLANDY)", {}},
        {"NIEMCY", "NIEMCY", {}},
        {"Polska", "POLSKA",
         {Hint(QStringLiteral("W PIT/ZG wykazuje się dochody uzyskane poza Polską. Proszę wpisać nazwę właściwego "
                              "państwa uzyskania dochodu."))}},
        {"Atlantyda\n\t;=", "ATLANTYDA\n\t;=",
         {Hint(QStringLiteral("Program nie potrafi rozpoznać nazwy państwa. Proszę wybrać nazwę państwa z dołączonego spisu!"))}},
        {"", "", {Hint(QStringLiteral("W poz.6 nie wpisano nazwy państwa uzyskania dochodu."))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        ZGOnPit36 z;
        // Switched on before Recalc so that it holds for the run whose messages are compared; the
        // other tests of PIT/ZG leave it at its default.
        z.set.ReportChecks = true;
        z.Type({{6, c.Typed}});
        z.set.Recalc(z.zg);
        EXPECT_EQ(z.set.Text(z.zg, 6), QString::fromUtf8(c.Stored));
        EXPECT_EQ(z.set.Messages(z.zg, 6), c.Messages);
    }
}

} // namespace
