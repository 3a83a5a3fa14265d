// PIT/O, PIT/D and PIT-2K as the program builds them from their embedded definitions, with
// the units' sub-fields and default field parameters: every position the units read or
// write is there with the kind and decimals their rules expect.

#include "Pit37TestSupport.h"
#include "../formmodel/FieldTestSupport.h"

#include "base/Currency.h"

#include "formmodel/fields/FormulField.h"

#include <gtest/gtest.h>

namespace {

TEST(PitODefinition, EveryPositionTheUnitUsesHasItsKindAndDecimals)
{
    Pit37Set set;
    TFormulData* pito = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), set.Return());
    std::vector<std::pair<int, int>> children, childBoxes;
    for (int j = 0; j < 50; j += 10) {
        children.push_back({91 + j, 93 + j});
        childBoxes.push_back({95 + j, 98 + j});
    }
    std::vector<std::pair<int, int>> dates = {{3, 3}, {7, 7}, {10, 10}};
    for (int j = 0; j < 50; j += 10)
        dates.push_back({94 + j, 94 + j});
    childBoxes.push_back({201, 204});
    CheckPositions(set, pito,
                   {
                       {{{1, 2}, {5, 6}, {8, 9}, {25, 25}, {39, 39}, {51, 59}, {71, 79}, {335, 335}}, fdt_Text, 0},
                       {children, fdt_Text, 0},
                       {dates, fdt_Date, 0},
                       {{{4, 4}, {34, 34}}, fdt_Integer, 0},
                       {childBoxes, fdt_Choices, 0},
                       // the rows, their entry sub-fields and the hidden items of the rehabilitation editor
                       {{{11, 24}, {26, 33}, {35, 38}, {40, 43}, {60, 61}, {80, 81}, {211, 212}, {215, 224}, {226, 227},
                         {230, 233}, {235, 238}, {240, 241}, {260, 261}, {280, 281}, {360, 361}, {380, 381}, {800, 815},
                         {820, 835}, {840, 875}},
                        fdt_Amount, 2},
                   });
}

// The items of the rehabilitation editor (800 to 815 of the taxpayer, 820 to 835 of the spouse)
// and the hidden amounts 840 to 875 are money: typed into the form's own fields they read back
// and print with their grosze, and fields made for a data text read into a PIT/O whose
// definition lacks them are amounts with two decimals.
TEST(PitODefinition, TheRehabilitationItemsReadAndPrintAsMoney)
{
    const std::vector<int> items = {800, 807, 815, 820, 835, 840, 855, 860, 875};
    Pit37Set set;
    TFormulData* pito = set.Add(QStringLiteral("PITO_18A"), QStringLiteral("PITO_Z1"), set.Return());
    for (int n : items) {
        TFormulField* f = set.Field(pito, n);
        f->SetValue(QStringLiteral("1234,5"));
        EXPECT_EQ(f->GetAmount(), Currency::fromUnits(12345000)) << n;
        EXPECT_EQ(f->GetShownText(), QStringLiteral("1 234,50")) << n;
    }

    TFormulData bare;
    AddDefinedField(bare, fdt_Text, QStringLiteral("1"), 0);
    bare.FormSymbol = QStringLiteral("PITO_18A");
    bare.AcceptUndefinedField = true;
    QStringList lines{QStringLiteral("[FORMULDATA]")};
    for (int n : items)
        lines << QStringLiteral("%1=1234,5").arg(n);
    bare.LoadDataFromStrings(&lines, {});
    for (int n : items) {
        TFormulField* f = bare.FindField(QString::number(n));
        ASSERT_NE(f, nullptr) << n;
        EXPECT_EQ(f->DataType(), fdt_Amount) << n;
        EXPECT_EQ(f->Decimals(), 2) << n;
    }
}

TEST(PitDDefinition, EveryPositionTheUnitUsesHasItsKindAndDecimals)
{
    Pit37Set set;
    TFormulData* pitd = set.Add(QStringLiteral("PITD_22A"), QStringLiteral("PITD"), set.Return());
    CheckPositions(set, pitd,
                   {
                       {{{1, 2}, {4, 5}, {7, 18}, {20, 29}, {37, 37}, {831, 831}, {841, 841}, {850, 850}, {1005, 1005}},
                        fdt_Text, 0},
                       {{{3, 3}, {6, 6}, {19, 19}, {730, 730}}, fdt_Date, 0},
                       {{{101, 104}}, fdt_Choices, 0},
                       {{{30, 36}, {38, 55}, {230, 230}, {330, 330}, {430, 430}, {530, 530}, {630, 630}, {830, 830},
                         {238, 238}, {338, 338}, {438, 438}, {247, 247}, {347, 347}, {447, 447}},
                        fdt_Amount, 2},
                   });
}

TEST(Pit2KDefinition, EveryPositionTheUnitUsesHasItsKindAndDecimals)
{
    TaxFormSet set(QStringLiteral("PIT2K_6"), QStringLiteral("PIT2K"));
    CheckPositions(set, set.Return(),
                   {
                       {{{1, 4}, {6, 17}, {19, 28}, {35, 37}}, fdt_Text, 0},
                       {{{5, 5}, {18, 18}, {32, 34}}, fdt_Date, 0},
                       {{{29, 29}, {101, 104}}, fdt_Choices, 0},
                       {{{30, 31}}, fdt_Amount, 2},
                   });
}

} // namespace
