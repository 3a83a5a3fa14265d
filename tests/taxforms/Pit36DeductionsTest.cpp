// PIT-36 deductions from income: losses and contributions, PIT/O and PIT/D amounts, the split
// of the shared deductions, the amounts added back for lost deductions and the tax base.

#include "Pit36TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using TAmounts = std::map<int, const char*>;

// Alias under which the taxpayer's PIT/O is attached. The test of the spouse's own return uses a
// different one.
const QString Alias = QStringLiteral("PITO_Z1");

// Puts the texts into the fields of one document in ascending order of field number, because
// TAmounts is an ordered map. Nothing is calculated here, so a test has to follow with Recalc or
// Verify before it looks at results.
void Type(Pit36Set& Set, TFormulData* Doc, const TAmounts& Values)
{
    for (const auto& [n, text] : Values)
        Set.Field(Doc, n)->SetValue(QString::fromUtf8(text));
}

// The same for the return itself, which is what most tests type into.
void Type(Pit36Set& Set, const TAmounts& Values)
{
    Type(Set, Set.Return(), Values);
}

// Gives plain digits without grouping or decimals, so tests can state whole złoty as numbers.
// Amounts with grosze are typed as text instead.
QString Num(long long Value)
{
    return QString::number(Value);
}

// The income of one column as its first row gives it (43-45 taxpayer, 86-88 spouse): the
// typed revenue, the unlimited costs and the income the row computes from them.
void Income(Pit36Set& Set, int Y, long long Revenue, long long Costs = 0)
{
    // The spouse's fields lie 43 above the taxpayer's, in the sub-fields too: 543 and 586, 449 and
    // 492. All four fields are written on each call, so a second call for the same column replaces
    // the first, which the PIT/O test relies on.
    const int row = Y ? 86 : 43;
    Set.Field(row + 500)->SetValue(Num(Revenue));
    Set.Field(row)->SetValue(Num(Revenue));
    // The costs go into the sub-field only. Position 44 (87) between revenue and income is not
    // filled here.
    Set.Field(Y ? 492 : 449)->SetValue(Num(Costs));
    // Costs above the revenue give 0 and not a negative income: 800 with costs of 300 gives 500,
    // 1000 with costs of 1000 gives 0.
    Set.Field(row + 2)->SetValue(Num(std::max(0LL, Revenue - Costs)));
}

// The business row (51-54, spouse 94-97) with the domestic income and loss it records.
void Business(Pit36Set& Set, int Y, long long Revenue, long long Costs)
{
    const int r = Y ? 94 : 51;
    // At most one of the two is above zero. Revenue 1000 with costs 3000 gives income 0 and loss
    // 2000, and both are written, so a repeated call leaves no old loss behind.
    const long long income = std::max(0LL, Revenue - Costs), loss = std::max(0LL, Costs - Revenue);
    // This pair does not follow the distance of 43 that the other fields of the row keep, so the
    // spouse's number cannot be worked out from the taxpayer's.
    Set.Field(Y ? 394 : 451)->SetValue(Num(Revenue));
    Set.Field(r)->SetValue(Num(Revenue));
    Set.Field(Y ? 595 : 552)->SetValue(Num(Costs));
    Set.Field(r + 1)->SetValue(Num(Costs));
    Set.Field(r + 2)->SetValue(Num(income));
    Set.Field(r + 3)->SetValue(Num(loss));
    Set.Field(Y ? 1096 : 1053)->SetValue(Num(income));
    Set.Field(Y ? 1097 : 1054)->SetValue(Num(loss));
}

// The special agricultural row (57-60, spouse 100-103).
void Agricultural(Pit36Set& Set, int Y, long long Revenue, long long Costs)
{
    const int r = Y ? 100 : 57;
    // Here too the revenue sub-fields break the distance of 43 which the positions of the row
    // have.
    Set.Field(Y ? 500 : 357)->SetValue(Num(Revenue));
    Set.Field(r)->SetValue(Num(Revenue));
    Set.Field(r + 1)->SetValue(Num(Costs));
    Set.Field(r + 2)->SetValue(Num(std::max(0LL, Revenue - Costs)));
    Set.Field(r + 3)->SetValue(Num(std::max(0LL, Costs - Revenue)));
}

// Used for the text of failed expectations only, so that a failure shows the messages that were
// found.
QString Joined(const QStringList& List)
{
    return List.join(QLatin1Char('|'));
}

// ---- losses, contributions and the income after them -----------------------------------------

struct ColumnCase {
    const char* Name;
    int Y;                     // 0 taxpayer, 1 spouse
    long long Revenue, Costs;  // the first row of the column
    // Keys are the real field numbers of the column under test. Nothing is added to them for the
    // spouse, unlike in the cases of part G.
    TAmounts Typed;            // PIT/M income, losses, contributions of the column
    const char* Contributions; // 137 (138)
    const char* Left;          // 141 (142)
    // Complete lists expected on 135, 137, 139 and 141, or on the next field up for the spouse. An
    // empty list means that the field must have no message.
    QStringList OnLosses, OnContributions, OnForeign, OnLeft;
};

// The order of deduction is what is tested: losses come off the income first, contributions are
// then cut to what is left, and 141 (142) shows the remainder, which never goes below zero in
// these cases.
TEST(Pit36Deductions, LossesAndContributionsAreKeptWithinTheIncomeOfTheirColumn)
{
    // The two halves of the contributions notice. The word for taxpayer or spouse goes between
    // them.
    const QString cut = QStringLiteral(" skorygowano kwotę ubezpieczenia społecznego ");
    const QString cutEnd = QStringLiteral(" do wysokości dochodu pomniejszonego o odliczenia.");
    // In the first case 18000 + 2000 of PIT/M income less losses of 1500 leaves 18500, and
    // contributions of 3000 bring it to 15 500. In the second, 5000 - 1000 leaves 4000, so 6000 of
    // contributions becomes 4000. In the third, losses of 5000 exceed the income of 4000 by 1000
    // and contributions fall to 0,00. Contributions that were not typed at all stay blank, which
    // is a different result from 0,00.
    const std::vector<ColumnCase> cases = {
        {"within the income", 0, 20000, 2000, {{129, "2000"}, {133, "1000"}, {135, "500"}, {337, "3000"}, {139, "3500"}},
         "3 000,00", "15 500,00", {}, {},
         {Hint(QStringLiteral("Zagraniczne składki społeczne podatnika z poz.139 przekraczają składki z poz.137 o 500,00 "
                              "zł! Należy skorygować kwotę zagranicznych składek społecznych podatnika."))},
         {}},
        {"contributions above what the losses leave", 0, 5000, 0, {{135, "1000"}, {337, "6000"}}, "4 000,00", "0,00", {},
         {Notice(QStringLiteral("W poz.137") + cut + QStringLiteral("podatnika") + cutEnd)}, {}, {}},
        {"losses above the income", 0, 3000, 0, {{129, "1000"}, {133, "3000"}, {135, "2000"}, {337, "100"}}, "0,00", "0,00",
         {Hint(QStringLiteral("Suma odliczeń z poz.133 i 135 przekracza dochód podatnika wykazany w poz.84 i 129 o "
                              "1 000,00 zł. Należy zmniejszyć kwotę odliczenia."))},
         {Notice(QStringLiteral("W poz.137") + cut + QStringLiteral("podatnika") + cutEnd)}, {},
         {Notice(QStringLiteral("W poz.141 skorygowano sumę odliczeń z poz.133, 135 i 137 do wysokości sumy dochodów z "
                                "poz.84 i 129."))}},
        {"losses without income", 0, 1000, 1000, {{135, "500"}}, "", "0,00",
         {Hint(QStringLiteral("W poz.133 i 135 wpisano odliczenia, chociaż w poz.84 i/lub 129 nie wystąpił dochód."))}, {},
         {},
         {Notice(QStringLiteral("W poz.141 skorygowano sumę odliczeń z poz.133, 135 i 137 do wysokości sumy dochodów z "
                                "poz.84 i 129."))}},
        {"spouse within the income", 1, 20000, 2000, {{130, "2000"}, {134, "1000"}, {136, "500"}, {338, "3000"}, {140, "3500"}},
         "3 000,00", "15 500,00", {}, {},
         {Hint(QStringLiteral("Zagraniczne składki społeczne podatnika z poz.140 przekraczają składki z poz.138 o 500,00 "
                              "zł! Należy skorygować kwotę zagranicznych składek społecznych małżonka."))},
         {}},
        {"spouse losses above the income", 1, 3000, 0, {{130, "1000"}, {134, "3000"}, {136, "2000"}, {338, "100"}}, "0,00",
         "0,00",
         {Hint(QStringLiteral("Suma odliczeń z poz.134 i 136 przekracza dochód małżonka wykazany w poz.127 i 130 o "
                              "1 000,00 zł. Należy zmniejszyć kwotę odliczenia."))},
         {Notice(QStringLiteral("W poz.138") + cut + QStringLiteral("małżonka") + cutEnd)}, {},
         {Notice(QStringLiteral("W poz.142 skorygowano sumę odliczeń z poz.134, 136 i 138 do wysokości sumy dochodów z "
                                "poz.127 i 130."))}},
        {"spouse losses without income", 1, 0, 0, {{136, "500"}}, "", "0,00",
         {Hint(QStringLiteral("W poz.134 i 136 wpisano odliczenia, chociaż w poz.127 i 130 nie wystąpił dochód."))}, {}, {},
         {Notice(QStringLiteral("W poz.142 skorygowano sumę odliczeń z poz.134, 136 i 138 do wysokości sumy dochodów z "
                                "poz.127 i 130."))}},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        // Box 2 keeps both columns in use, so one set of cases can cover the taxpayer and the
        // spouse.
        set.Tick(6, {2});
        // the other column has a large income of its own, which must not count here
        Income(set, 1 - c.Y, 90000);
        Income(set, c.Y, c.Revenue, c.Costs);
        Type(set, c.Typed);
        set.Recalc();
        // Each pair of positions is taxpayer then spouse, so adding y picks the column under test.
        const int y = c.Y;
        EXPECT_EQ(set.Text(137 + y), QString::fromUtf8(c.Contributions));
        EXPECT_EQ(set.Text(141 + y), QString::fromUtf8(c.Left));
        EXPECT_EQ(set.Messages(135 + y), c.OnLosses);
        EXPECT_EQ(set.Messages(137 + y), c.OnContributions);
        EXPECT_EQ(set.Messages(139 + y), c.OnForeign);
        EXPECT_EQ(set.Messages(141 + y), c.OnLeft);
    }
}

// A blank 142 is required, not 0,00: with box 1 the spouse's column is not calculated as an empty
// income.
TEST(Pit36Deductions, TheSpouseIncomeAfterDeductionsIsBlankInAReturnTaxedAlone)
{
    Pit36Set set;
    set.Tick(6, {1});
    Income(set, 0, 1000);
    set.Recalc();
    EXPECT_EQ(set.Text(141), QStringLiteral("1 000,00"));
    EXPECT_EQ(set.Text(142), QString());
}

struct SourcesCase {
    const char* Name;
    // The box ticked in position 6. It also changes the wording, since with box 2 the error about
    // unneeded sources names 136 as well as 135.
    int Method;
    // Passed to ReportChecks. The cases show that missing sources are reported even when it is
    // off, while sources without amounts are reported only when it is on.
    bool Checks;
    TAmounts Typed;
    QStringList OnLosses, OnSources;
};

// Field 335 holds the text naming the sources. A loss in either 135 or 136 needs it, and a loss in
// either one justifies it, as the case with only the spouse's 500 shows.
TEST(Pit36Deductions, TheSourcesOfLossesGoWithTheirAmounts)
{
    const QString noSources = QStringLiteral("Brak wymienionych źródeł strat dla poz.135 i 136.");
    const std::vector<SourcesCase> cases = {
        {"losses without sources", 1, true, {{135, "500"}}, {}, {Error(noSources)}},
        {"spouse losses without sources", 2, false, {{136, "500"}}, {}, {Error(noSources)}},
        {"sources without losses", 1, true, {{335, "najem"}},
         {Error(QStringLiteral("Nie wpisano kwoty w poz.135 lub niepotrzebnie wpisano tekst w poz.335."))}, {}},
        {"sources without losses of either spouse", 2, true, {{335, "najem"}},
         {Error(QStringLiteral("Nie wpisano kwot w poz.135 i/lub 136 lub niepotrzebnie wpisano tekst w poz.335."))}, {}},
        {"sources of the spouse's losses", 2, true, {{335, "najem"}, {136, "500"}}, {}, {}},
        {"sources without losses, checks not reported", 1, false, {{335, "najem"}}, {}, {}},
    };
    for (const SourcesCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        set.ReportChecks = c.Checks;
        set.Tick(6, {c.Method});
        // An income of 50000 in both columns leaves ample room for a loss of 500, so no hint about
        // losses above the income mixes with the messages on 135.
        Income(set, 0, 50000);
        Income(set, 1, 50000);
        Type(set, c.Typed);
        set.Recalc();
        EXPECT_EQ(set.Messages(135), c.OnLosses);
        EXPECT_EQ(set.Messages(335), c.OnSources);
    }
}

// ---- PIT/O --------------------------------------------------------------------------------------

TEST(Pit36Deductions, PitODeductionsAreTakenUpToTheIncome)
{
    Pit36Set set;
    set.ReportChecks = true;
    set.Tick(6, {2});
    Income(set, 0, 10000);
    // The spouse's income is 800 - 300 = 500, less than the 1000 waiting in field 29 of the PIT/O.
    // The taxpayer's 10000 leaves room for the whole 3000 in field 28.
    Income(set, 1, 800, 300);
    TFormulData* pitO = set.Attach(QStringLiteral("PITO_18A"), Alias);
    set.Freeze(pitO);
    Type(set, pitO, {{28, "3000"}, {29, "1000"}});
    // These amounts must be overwritten by the transfer. If 1 or 2 were still there afterwards,
    // the attachment was not read.
    Type(set, {{143, "1"}, {144, "2"}});
    set.Recalc();
    EXPECT_EQ(set.Text(143), QStringLiteral("3 000,00"));
    EXPECT_EQ(set.Text(144), QStringLiteral("500,00"));
    EXPECT_TRUE(set.Messages(143).isEmpty()) << Joined(set.Messages(143)).toStdString();
    // Only the column that was cut gets the notice. The taxpayer's deduction went over whole and
    // has none.
    EXPECT_EQ(set.Messages(144), QStringList{Notice(QStringLiteral("Przeniesiono odliczenia małżonka z poz.29 zał. PIT/O "
                                                                   "w wysokości dochodu z poz.142."))});

    // revenue eaten by its costs: the deduction is cut to nothing, and there is no hint
    // about missing revenue
    Income(set, 0, 1000, 1000);
    Income(set, 1, 800, 800);
    set.Recalc();
    // A deduction cut to nothing reads 0,00. Blank is the result when there is nothing to transfer
    // at all.
    EXPECT_EQ(set.Text(143), QStringLiteral("0,00"));
    EXPECT_EQ(set.Messages(143), QStringList{Notice(QStringLiteral("Przeniesiono odliczenia podatnika z poz.28 zał. PIT/O "
                                                                   "w wysokości dochodu z poz.141."))});
    EXPECT_EQ(set.Messages(144), QStringList{Notice(QStringLiteral("Przeniesiono odliczenia małżonka z poz.29 zał. PIT/O "
                                                                   "w wysokości dochodu z poz.142."))});
    // Now the revenue itself is zero, not just the income. That is what brings in the second
    // message, a hint for the taxpayer but an error for the spouse.
    Income(set, 0, 0);
    Income(set, 1, 0);
    set.Recalc();
    EXPECT_EQ(set.Messages(143),
              (QStringList{Notice(QStringLiteral("Przeniesiono odliczenia podatnika z poz.28 zał. PIT/O w wysokości "
                                                 "dochodu z poz.141.")),
                           Hint(QStringLiteral("Nie wpisano dochodów podatnika, a w PIT/O wpisano odliczenia od "
                                               "dochodów."))}));
    EXPECT_TRUE(set.Messages(144).contains(
        Error(QStringLiteral("Nie wpisano dochodów małżonka, a w PIT/O wpisano odliczenia od dochodów."))))
        << Joined(set.Messages(144)).toStdString();

    // taxed alone the spouse's column takes nothing from PIT/O
    set.Tick(6, {1});
    // The income was set to zero above and has to be given again. Field 29 of the PIT/O still
    // holds 1000, so the blank 144 comes from the change of box.
    Income(set, 0, 10000);
    set.Recalc();
    EXPECT_EQ(set.Text(143), QStringLiteral("3 000,00"));
    EXPECT_EQ(set.Text(144), QString());
}

// An attached PIT/O owns position 143. Even when it is empty or inactive, an amount typed in the
// return is not kept by a recalculation.
TEST(Pit36Deductions, AnEmptyOrLeftOutPitOReplacesTheTypedAmount)
{
    Pit36Set set;
    set.Tick(6, {1});
    Income(set, 0, 10000);
    TFormulData* pitO = set.Attach(QStringLiteral("PITO_18A"), Alias);
    Type(set, {{143, "700"}});
    // a typed amount is there to be seen only when a stored return is checked
    set.Verify();
    // Verify leaves the typed 700 in place and announces what will happen to it. The Recalc below
    // then blanks it.
    EXPECT_EQ(set.Messages(143), QStringList{Hint(QStringLiteral("Do poz.143 zostanie przeniesiona kwota odliczeń z "
                                                                 "załącznika PIT/O w wysokości nieprzekraczającej "
                                                                 "dochodu. Proszę wypełnić załącznik PIT/O."))});
    set.Recalc();
    EXPECT_EQ(set.Text(143), QString());

    // The PIT/O now has 400 to give but is switched off, so 143 must end up with neither 400 nor
    // the typed 700, and without a hint to fill in an attachment.
    Type(set, pitO, {{28, "400"}});
    set.SetActive(pitO, false);
    Type(set, {{143, "700"}});
    set.Recalc();
    EXPECT_EQ(set.Text(143), QString());
    EXPECT_TRUE(set.Messages(143).isEmpty()) << Joined(set.Messages(143)).toStdString();
}

// With no PIT/O in the set there is nothing to replace the typed amount, so 700 stays although the
// income is 500. The program only advises a correction by 700 - 500 = 200.
TEST(Pit36Deductions, WithoutPitOTheTypedDeductionStaysAndIsOnlyHintedAt)
{
    Pit36Set set;
    set.Tick(6, {2});
    Income(set, 0, 500);
    // The spouse's large income would cover the 700. The excess is still reported, because 143 is
    // measured against the taxpayer's 141 alone.
    Income(set, 1, 90000);
    Type(set, {{143, "700"}});
    set.Recalc();
    EXPECT_EQ(set.Amount(143), Zl("700"));
    EXPECT_EQ(set.Messages(143),
              (QStringList{Hint(QStringLiteral("Kwotę odliczeń od dochodu wpisuje się na załączniku PIT/O. Proszę "
                                               "dołączyć i wypełnić PIT/O.")),
                           Hint(QStringLiteral("Kwota odliczeń podatnika z poz.143 jest większa od kwoty dochodu z "
                                               "poz.141 o 200,00 zł! Należy skorygować kwotę odliczeń podatnika do "
                                               "kwoty 500,00 zł."))}));
}

// Taking off a negative amount would raise the income, so negative amounts from both attachments
// must count as nothing and 165 must stay at exactly 10 000.
TEST(Pit36Deductions, ANegativeAttachmentAmountIsNoDeduction)
{
    Pit36Set set;
    set.Tick(6, {1});
    Income(set, 0, 10000);
    TFormulData* pitO = set.Attach(QStringLiteral("PITO_18A"), Alias);
    TFormulData* pitD = set.Attach(QStringLiteral("PITD_22A"), QStringLiteral("PITD"));
    set.Freeze(pitD);
    set.Freeze(pitO);
    set.Freeze(pitD);
    Type(set, pitO, {{28, "-500"}});
    // 32 and 42 are the joint columns. They are reached in a return taxed alone because the own
    // columns are empty, so the negative amounts do get as far as the transfer.
    Type(set, pitD, {{32, "-400"}, {42, "-300"}});
    set.Recalc();
    // The two attachments show it differently: PIT/O leaves its position blank, PIT/D writes 0,00.
    EXPECT_EQ(set.Text(143), QString());
    EXPECT_EQ(set.Text(145), QStringLiteral("0,00"));
    EXPECT_EQ(set.Text(148), QStringLiteral("0,00"));
    EXPECT_EQ(set.Text(165), QStringLiteral("10 000,00"));
}

// In this return the spouse stands in the taxpayer's place, so the amount is read from field 28
// and lands in 143. The PIT/O under the spouse's alias is the only one attached, so 400 can come
// from nowhere else.
TEST(Pit36Deductions, TheSpousesOwnReturnReadsTheSpousesPitO)
{
    Pit36Set set(Pit36SpouseAlias);
    set.Tick(6, {1});
    Income(set, 0, 10000);
    TFormulData* own = set.Attach(QStringLiteral("PITO_18A"), QStringLiteral("PITO_M_Z1"));
    set.Freeze(own);
    Type(set, own, {{28, "400"}});
    set.Recalc();
    EXPECT_EQ(set.Text(143), QStringLiteral("400,00"));
}

// ---- PIT/D --------------------------------------------------------------------------------------

struct PitDCase {
    const char* Name;
    // The box ticked in position 6, which decides between the joint and the own column of the
    // PIT/D.
    int Method;
    TAmounts PitD;
    const char* Interest;  // 145
    const char* Housing;   // 148; nullptr: left as typed
};

// Boxes 2 and 4 use the joint columns. Box 1 uses the own column and falls back to the joint one
// only while the columns of both persons are empty.
TEST(Pit36Deductions, PitDAmountsComeFromTheColumnOfTheMethod)
{
    // Fields 32, 35 and 36 are the joint, the taxpayer's and the spouse's interest, and 42, 45 and
    // 46 the same for housing. All six amounts differ, so the result tells which field was read.
    const TAmounts all = {{32, "1000"}, {35, "300"}, {36, "200"}, {42, "2000"}, {45, "400"}, {46, "500"}};
    const std::vector<PitDCase> cases = {
        {"joint: the joint column", 2, all, "1 000,00", "2 000,00"},
        {"single parent: the joint column", 4, all, "1 000,00", "2 000,00"},
        {"alone: the own column", 1, all, "300,00", "400,00"},
        {"alone, both own columns empty: the joint one", 1, {{32, "1000"}, {42, "2000"}}, "1 000,00", "2 000,00"},
        {"alone, the other's column used: nothing", 1, {{32, "1000"}, {36, "200"}, {42, "2000"}, {46, "500"}}, "0,00",
         "0,00"},
        {"empty PIT/D", 1, {}, "", nullptr},
    };
    for (const PitDCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        set.Tick(6, {c.Method});
        // An income far above the amounts keeps the income limit from cutting them, which would
        // hide the column they came from.
        Income(set, 0, 90000);
        TFormulData* pitD = set.Attach(QStringLiteral("PITD_22A"), QStringLiteral("PITD"));
    set.Freeze(pitD);
        set.Freeze(pitD);
        Type(set, pitD, c.PitD);
        // A value the transfer has to overwrite. With an empty PIT/D it must survive, and that is
        // the case marked by nullptr.
        Type(set, {{148, "9,99"}});
        set.Recalc();
        EXPECT_EQ(set.Text(145), QString::fromUtf8(c.Interest));
        if (c.Housing)
            EXPECT_EQ(set.Text(148), QString::fromUtf8(c.Housing));
        else
            EXPECT_EQ(set.Amount(148), Zl("9.99"));
    }

    // the return computed for the spouse takes the spouse's own column
    Pit36Set set;
    set.Tick(6, {1});
    // A second PIT-36 under the spouse's alias and box 2 in 318 set up the situation in which the
    // return is computed for the spouse.
    set.Add(QStringLiteral("PIT36_18"), Pit36SpouseAlias);
    set.Tick(318, {2});
    Income(set, 0, 90000);
    TFormulData* pitD = set.Attach(QStringLiteral("PITD_22A"), QStringLiteral("PITD"));
    set.Freeze(pitD);
    set.Freeze(pitD);
    Type(set, pitD, all);
    set.Recalc();
    // The checks below mean nothing without this role, so the test stops here if it is not set. As
    // the taxpayer the return would take 300 and 400 from fields 35 and 45.
    ASSERT_TRUE(set.E()->SpouseRole);
    EXPECT_EQ(set.Text(145), QStringLiteral("200,00"));
    EXPECT_EQ(set.Text(148), QStringLiteral("500,00"));
}

// The limit is 141 + 142 less 143 and 144: 30000 - 1500 = 28500, so the 50000 of the PIT/D is cut
// to that.
TEST(Pit36Deductions, PitDInterestIsLimitedToTheIncomeLeftAfterPitO)
{
    Pit36Set set;
    set.Tick(6, {2});
    Income(set, 0, 20000);
    Income(set, 1, 10000);
    // No PIT/O is attached, so these typed amounts remain and count in the limit.
    Type(set, {{143, "1000"}, {144, "500"}});
    TFormulData* pitD = set.Attach(QStringLiteral("PITD_22A"), QStringLiteral("PITD"));
    set.Freeze(pitD);
    Type(set, pitD, {{32, "50000"}});
    set.Recalc();
    EXPECT_EQ(set.Text(145), QStringLiteral("28 500,00"));
    EXPECT_EQ(set.Messages(145), QStringList{Notice(QStringLiteral("Do poz.145 przeniesiono z zał. PIT/D kwotę odliczeń w "
                                                                   "wysokości sumy kwot z poz.141 i 142 pomniejszonej o "
                                                                   "sumę kwot z poz.143 i 144."))});

    // a PIT/D that gives nothing yet
    Type(set, pitD, {{32, ""}});
    // Typed again because the earlier transfer wrote 145 itself. Verify shows the hint while the
    // 300 is still there, and the Recalc after it blanks the position.
    Type(set, {{145, "300"}});
    set.Verify();
    EXPECT_EQ(set.Messages(145), QStringList{Hint(QStringLiteral("Do poz.145 zostanie przeniesiona kwota odsetek z "
                                                                 "załącznika PIT/D w wysokości nieprzekraczającej "
                                                                 "dochodu. Proszę wypełnić załącznik PIT/D."))});
    set.Recalc();
    EXPECT_EQ(set.Text(145), QString());

    // left out of the set
    Type(set, pitD, {{32, "700"}});
    // An inactive PIT/D clears both positions, including the typed 148, whereas an attached but
    // empty one leaves 148 as typed.
    set.SetActive(pitD, false);
    Type(set, {{145, "300"}, {148, "300"}});
    set.Recalc();
    EXPECT_EQ(set.Text(145), QString());
    EXPECT_EQ(set.Text(148), QString());
}

// Without the attachment the typed 5000 is left alone, although only 3000 - 1000 = 2000 can be
// deducted. Position 145 gets both hints, the one about the attachment first, and 148 only that
// one.
TEST(Pit36Deductions, WithoutPitDTheTypedReliefIsHintedAt)
{
    const QString attach = QStringLiteral("Kwotę ulgi wpisuje się na załączniku PIT/D. Proszę dołączyć i wypełnić PIT/D o "
                                          "ile nie zrobił tego podatnik lub małżonek w osobnym zeznaniu. W takim "
                                          "przypadku należy zaznaczyć kwadrat w poz.318.");
    const QString over = QStringLiteral("Odliczenie w poz.145 przekracza sumę kwot z poz.141 i 142 pomniejszoną o sumę "
                                        "kwot z poz.143 i 144. Należy skorygować wielkość odliczenia do kwoty 2 000,00 zł.");
    Pit36Set set;
    set.Tick(6, {1});
    Income(set, 0, 3000);
    Type(set, {{143, "1000"}, {145, "5000"}, {148, "100"}});
    set.Recalc();
    EXPECT_EQ(set.Amount(145), Zl("5000"));
    EXPECT_EQ(set.Messages(145), (QStringList{Hint(attach), Hint(over)}));
    EXPECT_EQ(set.Messages(148), QStringList{Hint(attach)});

    // the PIT/D goes with the other spouse's return
    set.Tick(318, {2});
    set.Recalc();
    // Box 2 in 318 answers the question of the missing attachment and nothing else, so the hint
    // about the excess has to remain.
    EXPECT_EQ(set.Messages(145), QStringList{Hint(over)});
    EXPECT_TRUE(set.Messages(148).isEmpty());
}

// ---- the split of the shared deductions ---------------------------------------------------------

TEST(Pit36Deductions, SharedDeductionsAreSplitByTheIncomes)
{
    Pit36Set set;
    set.Tick(6, {2});
    Income(set, 0, 30000);
    Income(set, 1, 10000);
    Type(set, {{143, "0"}, {145, "4000"}, {148, "2000"}});
    set.Recalc();
    // The incomes stand 3 to 1, so 4000 of interest splits into 3000 and 1000, and the 2000 of
    // housing expenses into 1500 and 500.
    EXPECT_EQ(set.Amount(345), Zl("3000"));
    EXPECT_EQ(set.Amount(346), Zl("1000"));
    EXPECT_EQ(set.Text(149), QStringLiteral("2 000,00"));
    EXPECT_EQ(set.Amount(349), Zl("1500"));
    EXPECT_EQ(set.Amount(350), Zl("500"));

    // the spouse's part typed: the taxpayer's is the rest; the taxpayer's typed: left alone
    set.Edit(346, QStringLiteral("2500"));
    // Whichever part was edited last is kept and the other one is worked out from it, so the parts
    // still add up to the shared amount, here 4000 - 2500 = 1500.
    EXPECT_EQ(set.Amount(345), Zl("1500"));
    EXPECT_EQ(set.Amount(346), Zl("2500"));
    set.Edit(345, QStringLiteral("3500"));
    EXPECT_EQ(set.Amount(345), Zl("3500"));
    EXPECT_EQ(set.Amount(346), Zl("500"));
    set.Edit(350, QStringLiteral("200"));
    // The housing pair follows the same rule with its own total of 2000, and the interest parts
    // play no role in it.
    EXPECT_EQ(set.Amount(349), Zl("1800"));
    EXPECT_EQ(set.Amount(350), Zl("200"));
    set.Edit(349, QStringLiteral("600"));
    EXPECT_EQ(set.Amount(349), Zl("600"));
    EXPECT_EQ(set.Amount(350), Zl("1400"));
}

struct ShareCase {
    const char* Name;
    long long Taxpayer, Spouse, Interest;
    Currency Share;         // 345
    // Compared as text because a spouse with no share must show a blank field and not 0,00.
    const char* Rest;       // 346 as text
};

// The split goes by the ratio of the incomes, but the spouse's part is capped at the spouse's
// income. What does not fit there goes to the taxpayer, even beyond the taxpayer's own income.
TEST(Pit36Deductions, TheTaxpayersShareKeepsWithinTheIncomes)
{
    // A third of 100 is rounded to 33.33 and the spouse gets the remaining 66.67, so no grosz is
    // lost. For 50000 the ratio 1 to 9 would give the spouse 45000, but the income allows 9000, so
    // the taxpayer takes 41000. Without income there is no ratio, and the whole amount falls to
    // the taxpayer.
    const std::vector<ShareCase> cases = {
        {"a third", 1000, 2000, 100, Zl("33.33"), "66,67"},
        {"more than both incomes: the taxpayer takes the rest", 1000, 0, 4000, Zl("4000"), ""},
        {"the spouse's income takes most", 1000, 9000, 4000, Zl("400"), "3 600,00"},
        {"more than the taxpayer's income", 1000, 9000, 50000, Zl("41000"), "9 000,00"},
        {"no income at all", 0, 0, 500, Zl("500"), ""},
    };
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        // Box 3 is used here and box 2 in the test above, so the split is exercised under both.
        set.Tick(6, {3});
        Income(set, 0, c.Taxpayer);
        Income(set, 1, c.Spouse);
        set.Field(145)->SetValue(Num(c.Interest));
        set.Recalc();
        EXPECT_EQ(set.Amount(345), c.Share);
        EXPECT_EQ(set.Text(346), QString::fromUtf8(c.Rest));
    }

    // the taxpayer's income eaten by a typed deduction and the two incomes summing to a grosz: the
    // ratio is huge, yet the spouse's income takes what it can and the taxpayer the rest
    {
        Pit36Set set;
        set.Tick(6, {2});
        Income(set, 0, 0);
        Income(set, 1, 1000001);
        // The taxpayer is left with -1000000 and the spouse with 1000001 - 0.99 = 1000000.01,
        // which sum to 0.01. The spouse's part stops at 1000000.01 and the taxpayer takes 10000000
        // - 1000000.01 = 8999999.99.
        Type(set, {{143, "1000000"}, {144, "0,99"}, {145, "10000000"}});
        set.Recalc();
        EXPECT_EQ(set.Amount(345), Zl("8999999.99"));
        EXPECT_EQ(set.Text(346), QStringLiteral("1 000 000,01"));
        EXPECT_EQ(set.Text(165), QStringLiteral("0,00"));
    }

    // taxed alone the taxpayer has the whole of it
    Pit36Set set;
    set.Tick(6, {1});
    Income(set, 0, 1000);
    Type(set, {{145, "400"}, {148, "300"}});
    set.Recalc();
    EXPECT_EQ(set.Amount(345), Zl("400"));
    // The spouse's parts are blank, not zero, because with box 1 there is nobody to share with.
    EXPECT_EQ(set.Text(346), QString());
    EXPECT_EQ(set.Amount(349), Zl("300"));
    EXPECT_EQ(set.Text(350), QString());
}

// ---- reductions and exempt income ---------------------------------------------------------------

struct HintCase {
    const char* Name;
    // 0 means that no box is ticked at all.
    int Method;
    long long Taxpayer, Spouse;
    TAmounts Typed;
    // The one field whose messages are compared. Expected is its complete list in the order of
    // appearance.
    int On;
    QStringList Expected;
    // A positive number names the field with the notice about dividing the interest. A negative
    // one stands for two notices, on 345 and on 349. With 0 the field 345 must be silent.
    int NoticeOn;  // where the split notice goes, or 0
};

TEST(Pit36Deductions, ReductionsAndExemptIncomeAboveTheIncomeLeftAreHintedAt)
{
    // Wording used when only the interest in 145 is divided. When 148 is divided as well, the two
    // notices are worded differently and are spelled out in the loop.
    const QString splitInterest =
        QStringLiteral("Podział wydatków z poz.145 na podatnika i małżonka można skorygować w poz.145a lub 145b.");
    // In the first two cases the person with the income carries the whole 4000 of interest, so
    // 10000 - 4000 = 6000 remains for the reduction. A reduction of exactly 6000 gives no hint. In
    // the exempt income case 1000 less the loss of 10 leaves 990, and taking off 1500 gives the
    // -510 of the message. In the last one the spouse has half of each shared amount: 10000 - 2000
    // - 3000 = 5000.
    const std::vector<HintCase> cases = {
        {"joint: the taxpayer's part", 2, 10000, 0, {{145, "4000"}, {146, "7000"}}, 146,
         {Hint(QStringLiteral("Kwota obniżki z poz.146 jest większa od kwoty dochodu z poz.141 po odliczeniu sumy kwot z "
                              "poz.143 i 145 (w części przypadającej na podatnika). Należy pomniejszyć obniżkę do kwoty "
                              "6 000,00 zł!"))},
         345},
        {"joint: the spouse's part", 2, 0, 10000, {{145, "4000"}, {147, "7000"}}, 147,
         {Hint(QStringLiteral("Kwota obniżki z poz.147 jest większa od kwoty dochodu z poz.142 po odliczeniu sumy kwot z "
                              "poz.144 i 145 (w części przypadającej na małżonka). Należy pomniejszyć obniżkę do kwoty "
                              "6 000,00 zł!"))},
         345},
        {"alone", 1, 10000, 0, {{143, "1000"}, {145, "4000"}, {146, "7000"}}, 146,
         {Hint(QStringLiteral("Kwota obniżki z poz.146 jest większa od kwoty dochodu z poz.141 po odliczeniu sumy kwot z "
                              "poz.143 i 145. Należy pomniejszyć obniżkę do kwoty 5 000,00 zł!"))},
         0},
        // the hint names 145, and 145 is what is taken off, not the taxpayer's reduction
        {"no box: the spouse's column against the interest", 0, 0, 5000, {{145, "1000"}, {146, "3000"}, {147, "4500"}},
         147,
         {Hint(QStringLiteral("Kwota obniżki z poz.147 jest większa od kwoty dochodu z poz.142 po odliczeniu sumy kwot z "
                              "poz.144 i 145. Należy pomniejszyć obniżkę do kwoty 4 000,00 zł!"))},
         0},
        {"within the income", 2, 10000, 0, {{145, "4000"}, {146, "6000"}}, 146, {}, 0},
        {"exempt income with other exemptions, over the income", 1, 1000, 0,
         {{143, "1500"}, {133, "10"}, {146, "20"}, {151, "300"}}, 151,
         {Hint(QStringLiteral("Jednocześnie wpisano kwoty w poz.151 oraz 133. Nie można jednocześnie korzystać z "
                              "odliczenia dwóch różnych dochodów zwolnionych od podatku.")),
          Hint(QStringLiteral("Jednocześnie wpisano kwoty w poz.151 oraz 146. Nie można jednocześnie korzystać z "
                              "odliczenia dochodu zwolnionego i dodatkowej obniżki.")),
          Hint(QStringLiteral("Kwota dochodu zwolnionego od podatku z poz.151 jest większa od kwoty dochodu z poz.141 po "
                              "odliczeniu sumy kwot z poz.143, 145 i 149. Należy pomniejszyć kwotę dochodu zwolnionego "
                              "do kwoty -510,00 zł!"))},
         0},
        {"spouse's exempt income after the shares", 2, 10000, 10000, {{145, "4000"}, {148, "6000"}, {152, "6000"}}, 152,
         {Hint(QStringLiteral("Kwota dochodu zwolnionego od podatku z poz.152 jest większa od kwoty dochodu z poz.142 po "
                              "odliczeniu sumy kwot z poz.144, 145 i 149 (w części przypadającej na małżonka). Należy "
                              "pomniejszyć kwotę dochodu zwolnionego do kwoty 5 000,00 zł!"))},
         -1},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pit36Set set;
        // Case 0 must leave position 6 untouched, since an unticked return is the state being
        // tested.
        if (c.Method)
            set.Tick(6, {c.Method});
        Income(set, 0, c.Taxpayer);
        Income(set, 1, c.Spouse);
        Type(set, c.Typed);
        set.Recalc();
        EXPECT_EQ(set.Messages(c.On), c.Expected);
        if (c.NoticeOn > 0) {
            EXPECT_EQ(set.Messages(c.NoticeOn), QStringList{Notice(splitInterest)});
        } else if (c.NoticeOn < 0) {
            EXPECT_EQ(set.Messages(345), QStringList{Notice(QStringLiteral(
                                             "Podział odsetek z poz.145 na podatnika i małżonka można skorygować w "
                                             "poz.145a lub 145b."))});
            EXPECT_EQ(set.Messages(349), QStringList{Notice(QStringLiteral(
                                             "Podział wydatków z poz.149 na podatnika i małżonka można skorygować w "
                                             "poz.149a lub 149b."))});
        } else {
            // No notice is expected when the return is not divided, nor when it is divided but
            // nothing exceeds the income.
            EXPECT_TRUE(set.Messages(345).isEmpty()) << Joined(set.Messages(345)).toStdString();
        }
    }
}

// ---- part G: deductions lost --------------------------------------------------------------------

struct PartGCase {
    const char* Name;
    long long BusinessRevenue, BusinessCosts, AgriRevenue, AgriCosts;
    // Keys are the taxpayer's fields. The test adds 1 to each of them for the spouse.
    TAmounts Lost;  // 453, 753, 853
    const char* Added;          // 155
    const char* BusinessCut;    // 157
    const char* AgriCut;        // 159
    const char* BusinessLeft;   // 161
    const char* AgriLeft;       // 163
};

// A lost deduction first reduces the loss of its own source, and only the part that finds no loss
// is added to the income. The amount used up, the loss left over and the amount added back each
// have their own position.
TEST(Pit36Deductions, LostDeductionsReduceTheLossesAndAddTheRestToTheIncome)
{
    // With a business loss of 2000, lost deductions of 500 leave a loss of 1500 and add nothing.
    // Lost deductions of 2500 + 500 use up the 2000 and add 1000. In the last case 300 leaves 700
    // of the business loss, while 1200 meets an agricultural loss of 1000 and 200 is added. That
    // 200 is not set against the 700 still open in the business row.
    const std::vector<PartGCase> cases = {
        {"business income", 10000, 0, 0, 0, {{453, "1000"}, {853, "500"}}, "1 500,00", "", "", "", ""},
        {"business loss larger", 1000, 3000, 0, 0, {{453, "500"}}, "", "500,00", "", "1 500,00", ""},
        {"business loss smaller", 1000, 3000, 0, 0, {{453, "2500"}, {853, "500"}}, "1 000,00", "2 000,00", "", "", ""},
        {"agricultural loss smaller", 0, 0, 500, 1500, {{753, "1500"}}, "500,00", "", "1 000,00", "", ""},
        {"agricultural income", 0, 0, 2000, 0, {{753, "400"}}, "400,00", "", "", "", ""},
        {"both losses", 0, 1000, 0, 1000, {{453, "300"}, {753, "1200"}}, "200,00", "300,00", "1 000,00", "700,00", ""},
    };
    // Each case runs for both columns, as the expected amounts are the same and only the field
    // numbers move up by one.
    for (int y : {0, 1}) {
        for (const PartGCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (y ? ", spouse" : ""));
            Pit36Set set;
            set.Tick(6, {2});
            // the other column's losses must not count
            Business(set, 1 - y, 0, 7000);
            // A loss of 7000 would absorb every lost deduction in the table, so any mixing of the
            // columns would leave the added amount blank.
            Agricultural(set, 1 - y, 0, 7000);
            Business(set, y, c.BusinessRevenue, c.BusinessCosts);
            Agricultural(set, y, c.AgriRevenue, c.AgriCosts);
            for (const auto& [n, text] : c.Lost)
                set.Field(n + y)->SetValue(QString::fromUtf8(text));
            set.Recalc();
            EXPECT_EQ(set.Text(155 + y), QString::fromUtf8(c.Added));
            EXPECT_EQ(set.Text(157 + y), QString::fromUtf8(c.BusinessCut));
            EXPECT_EQ(set.Text(159 + y), QString::fromUtf8(c.AgriCut));
            EXPECT_EQ(set.Text(161 + y), QString::fromUtf8(c.BusinessLeft));
            EXPECT_EQ(set.Text(163 + y), QString::fromUtf8(c.AgriLeft));
        }
    }
}

TEST(Pit36Deductions, LostDeductionsAddUpAndConflictWithExemptions)
{
    Pit36Set set;
    set.Tick(6, {2});
    Business(set, 0, 1000, 3000);
    // The parts 1000, 200 and 30 make up 153, and the single 40 makes up 154. The small amounts in
    // 151, 452 and 152 are there to conflict with them, and the taxpayer's two conflicts bring a
    // hint each.
    Type(set, {{453, "1000"}, {753, "200"}, {853, "30"}, {151, "5"}, {452, "7"}, {454, "40"}, {152, "5"}});
    set.Recalc();
    EXPECT_EQ(set.Text(153), QStringLiteral("1 230,00"));
    EXPECT_EQ(set.Text(154), QStringLiteral("40,00"));
    EXPECT_EQ(set.Messages(453),
              (QStringList{Hint(QStringLiteral("Nie można jednocześnie wpisać kwot w poz.153 oraz 151.")),
                           Hint(QStringLiteral("Nie można jednocześnie wpisać kwot w poz.153 oraz 51b."))}));
    EXPECT_EQ(set.Messages(454), QStringList{Hint(QStringLiteral("Nie można jednocześnie wpisać kwot w poz.154 oraz 152."))});

    // the parts cleared by the user clear the sum
    set.Put({{753, ""}, {853, ""}});
    // With the last of the three parts gone, 153 has to turn blank instead of keeping the old 1
    // 230 or showing 0,00, and the amount added back in 155 goes with it.
    set.Edit(453, QString());
    EXPECT_EQ(set.Text(153), QString());
    EXPECT_EQ(set.Text(155), QString());

    // while the user computes part G himself his amounts stay
    Type(set, {{453, "500"}, {1153, "1"}, {155, "12"}, {157, "34"}, {161, "56"}});
    set.Recalc();
    EXPECT_EQ(set.Text(153), QStringLiteral("500,00"));
    EXPECT_EQ(set.Amount(155), Zl("12"));
    EXPECT_EQ(set.Amount(157), Zl("34"));
    EXPECT_EQ(set.Amount(161), Zl("56"));
    EXPECT_EQ(set.Text(159), QString());
}

// ---- income after deductions and the tax base ---------------------------------------------------

TEST(Pit36Deductions, IncomeAfterDeductionsTakesEveryDeductionOnce)
{
    Pit36Set set;
    set.Tick(6, {2});
    Income(set, 0, 100000);
    Income(set, 1, 50000);
    // amounts that show which positions were taken
    Type(set, {{143, "1"}, {144, "2"}, {145, "4"}, {146, "8"}, {147, "16"}, {148, "32"}, {151, "64"}, {152, "128"}});
    // The typed deductions are powers of two and add up to 255, so a position left out or taken
    // twice shifts 165 by an amount that identifies it. The business row has an income and no
    // loss, so the 1000 in 453 is added back in full.
    Business(set, 0, 10000, 0);
    Type(set, {{453, "1000"}});
    set.Recalc();
    // The whole 32 from 148 fits into the income, so 149 takes it and nothing is left for 150.
    EXPECT_EQ(set.Text(149), QStringLiteral("32,00"));
    EXPECT_EQ(set.Text(150), QStringLiteral("0,00"));
    // 100000 + 10000 (business) + 50000 - 255, plus the lost deduction
    EXPECT_EQ(set.Text(165), QStringLiteral("160 745,00"));
    // the base is shown in whole złoty
    EXPECT_EQ(set.Text(168), QStringLiteral("80 373"));
    // the check of the stored return finds what the calculation wrote
    set.Verify();
    for (int n : {135, 141, 142, 149, 150, 153, 155, 157, 159, 161, 165, 168, 345, 346, 349, 350})
        EXPECT_NE(set.Field(n)->ErrorCode(), TFieldError::Mismatch) << n;

    // deductions above the income: the income after them is 0 plus what is added back
    Type(set, {{148, "500000"}, {151, ""}, {152, ""}});
    // Interest of 200000 already exceeds the joint income of 160000. Nothing of the 500000 of
    // housing expenses can be deducted then, so 149 is 0,00 and the whole amount moves to 150.
    set.Field(145)->SetValue(QStringLiteral("200000"));
    set.Recalc();
    EXPECT_EQ(set.Text(149), QStringLiteral("0,00"));
    EXPECT_EQ(set.Text(150), QStringLiteral("500 000,00"));
    EXPECT_EQ(set.Text(165), QStringLiteral("1 000,00"));
    // The cut is announced on 165. The 1000 added back is not touched by it, because it is added
    // after the income has been brought down to 0.
    EXPECT_EQ(set.Messages(165), QStringList{Notice(QStringLiteral("W sumowaniu poz.165 skorygowano kwotę odliczeń do "
                                                                   "wysokości dochodu z poz.141 i 142."))});
}

// With nothing typed in 148 the deducted and the remaining part both stay blank, and the income
// passes to 165 unchanged. A typed 148 that cannot be deducted gives 0,00 in 149 instead.
TEST(Pit36Deductions, HousingExpensesWithNothingToDeductStayEmptyInAReturnTaxedAlone)
{
    Pit36Set set;
    set.Tick(6, {1});
    Income(set, 0, 1000);
    set.Recalc();
    EXPECT_EQ(set.Text(149), QString());
    EXPECT_EQ(set.Text(150), QString());
    EXPECT_EQ(set.Text(165), QStringLiteral("1 000,00"));
}

struct BaseCase {
    int Method;  // the box of position 6, 0 for none
    Currency Base;
    // Whether 168 must have the hint about the missing box. Otherwise it must have no message at
    // all.
    bool Hinted;
};

// Boxes 2, 3 and 4 halve an income of 1000 to 500 and box 1 leaves it whole. Without a box the
// base is also left whole, but a hint warns that it may not be right.
TEST(Pit36Deductions, TheTaxBaseIsHalvedForSplittingOnly)
{
    const Currency whole = Zl("1000");
    const Currency half = Zl("500");
    const std::vector<BaseCase> cases = {{1, whole, false}, {2, half, false}, {3, half, false}, {4, half, false},
                                         {0, whole, true}};
    const QStringList hint = {Hint(QStringLiteral("Ponieważ w poz.6 nie zaznaczono żadnego kwadratu nie ma pewności, że "
                                                  "podstawa opodatkowania w poz.168 jest poprawnie obliczona!"))};
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.Method);
        Pit36Set set;
        if (c.Method)
            set.Tick(6, {c.Method});
        // Only one income row of the taxpayer is filled, so the result depends on the box and on
        // nothing else.
        Type(set, {{48, "1000"}, {49, "1000"}});
        set.Recalc();
        EXPECT_EQ(set.Amount(168), c.Base);
        EXPECT_EQ(set.Messages(168), c.Hinted ? hint : QStringList());
    }
}

} // namespace
