/*
 * Checks the table of per-form field parameters and what they do to a document's fields. One test
 * takes the process-wide table through start-up and shutdown calls, whose effects outlive the
 * test. The other registers parameters in a local table, finds them by form symbol and field key,
 * applies them to two fields and reads the result back from amounts turned to text.
 */
#include "formmodel/fields/DefFields.h"

#include "base/QelFields.h"
#include "formmodel/document/FormulData.h"
#include "formmodel/fields/FormulField.h"
#include "formmodel/fields/FormulFieldList.h"

#include "FieldTestSupport.h"

#include <gtest/gtest.h>

#include <cfenv>

TEST(DefFields, StartUpMakesTheTableOnce)
{
    InitFormulDataUnit();
    ASSERT_NE(DefFields(), nullptr);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(TwoDigitYearCenturyWindow, 95);
    DefFields()->AddParams(QStringLiteral("PITX_1"), QStringLiteral("1"), QString(), {{QStringLiteral("HIDE"), true}});
    // A repeated start-up must keep the existing table, or the parameters just added would be
    // lost. The lookup below uses lower case, so form symbols match whatever their case.
    InitFormulDataUnit();
    EXPECT_NE(DefFields()->Find(QStringLiteral("pitx_1")), nullptr);
    DoneFormulDataUnit();
    EXPECT_EQ(DefFields(), nullptr);
    // DefFields() is null by now, so the table is made again for code that runs later in the
    // process.
    InitFormulDataUnit();
}

TEST(DefFields, LaterRegistrationReplacesAndKeysAreExact)
{
    TDefFields table;
    table.AddParams(QStringLiteral("PIT37_18"), QStringLiteral("41"), QString(), {{QStringLiteral("HIDE"), true}});
    table.AddParams(QStringLiteral("pit37_18"), QStringLiteral("41"), QString(),
                    {{QStringLiteral("DECIMAL"), 2}, {QStringLiteral("ROUND"), 0.01}});
    table.AddParams(QStringLiteral("PIT37_18"), QStringLiteral("41"), QStringLiteral("1"),
                    {{QStringLiteral("NOEDIT"), true}});
    TParamsFields* form = table.Find(QStringLiteral("Pit37_18"));
    ASSERT_NE(form, nullptr);
    // Three registrations leave two keys: the second replaces the first under "41", and the third
    // joins number and sub-key into "41/1".
    EXPECT_EQ(form->Count(), 2);
    EXPECT_EQ(form->GetKey(0), QStringLiteral("41"));
    EXPECT_EQ(form->GetKey(1), QStringLiteral("41/1"));
    TParamsRec* p41 = form->FindParams(QStringLiteral("41"), QString());
    ASSERT_NE(p41, nullptr);
    ASSERT_EQ(p41->Count(), 2);  // the first set is gone, not merged
    EXPECT_EQ(p41->Get(0).Name, QStringLiteral("DECIMAL"));
    EXPECT_EQ(table.Find(QStringLiteral("PIT36_18")), nullptr);

    // applied: 41 gets two decimals and the 0.01 step, keeps its kind; 41/1 only its flag
    TFormulData doc;
    TFormulField* f41 = AddDefinedField(doc, fdt_Amount, QStringLiteral("41"), 0);
    TFormulField* f41b = AddDefinedField(doc, fdt_Amount, QStringLiteral("41"), 0, QStringLiteral("1"));
    ApplyFieldParams(f41, p41);
    ApplyFieldParams(f41b, form->FindParams(QStringLiteral("41"), QStringLiteral("1")));
    // Null parameters leave the field as it is: the values set two calls earlier still hold below.
    ApplyFieldParams(f41, nullptr);
    EXPECT_EQ(f41->Decimals(), 2);
    EXPECT_EQ(f41->Rounding(), 0.01);
    EXPECT_EQ(f41->DefinedDecimals(), 2);  // the writer compares against the new values
    EXPECT_EQ(f41->Element()->Decimals, 0);  // the element, shared by the form's documents, stays
    EXPECT_EQ(f41->DataType(), fdt_Amount);
    EXPECT_FALSE(f41->NoEdit());
    EXPECT_TRUE(f41b->NoEdit());
    EXPECT_EQ(f41b->Decimals(), 0);

    f41->SetAmount(Currency::fromUnits(12345));  // 1.2345
    EXPECT_EQ(f41->GetValueText(), QStringLiteral("1,23"));
    // The same 1.2345 comes out as "1" here, because 41/1 kept its zero decimals.
    f41b->SetAmount(Currency::fromUnits(12345));
    EXPECT_EQ(f41b->GetValueText(), QStringLiteral("1"));
}
