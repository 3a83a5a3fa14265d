// The call record every unit reads and writes positions through: what counts as an empty
// position, and where a finding goes.

#include "TaxUnitTestSupport.h"

#include "formmodel/fields/FormulField.h"
#include "taxforms/TaxUnitCall.h"

#include <gtest/gtest.h>

namespace {

constexpr int TextPos = 13;  // a text position of PIT/B

TPITFormulCalc* Engine(const TaxFormSet& Set)
{
    return dynamic_cast<TPITFormulCalc*>(Set.Calc());
}

TEST(UnitCall, EmptyIgnoresBlanksHasTextDoesNot)
{
    TaxFormSet set(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"));
    const TUnitCallOf<TPITFormulCalc> C{Engine(set), TextPos, 0};
    ASSERT_NE(C.E, nullptr);
    const struct {
        const char* Text;
        bool Empty;
        bool HasText;
    } cases[] = {
        {"", true, false},
        {" ", true, true},
        {"   ", true, true},
        {"  x", false, true},
        {"x  ", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        set.Field(TextPos)->SetValue(QString::fromLatin1(c.Text));
        ASSERT_EQ(C.T(TextPos), QString::fromLatin1(c.Text));  // the position keeps the text as typed
        EXPECT_EQ(C.Empty(TextPos), c.Empty);
        EXPECT_EQ(C.HasText(TextPos), c.HasText);
    }
}

TEST(UnitCall, FindingsGoToTheFieldElseToTheDocumentAndOnlyWhileVerifying)
{
    const QString text = QStringLiteral("Sprawdź poz.13.");
    const struct {
        TMessageKind Kind;
        QString Stored;
    } kinds[] = {
        {TMessageKind::Error, Error(text)},
        {TMessageKind::Hint, Hint(text)},
        {TMessageKind::Severe, Severe(text)},
        {TMessageKind::Notice, Notice(text)},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.Stored.toStdString());
        TaxFormSet set(QStringLiteral("PITB_11"), QStringLiteral("PITB_Z1"));
        TPITFormulCalc* engine = Engine(set);
        const TUnitCallOf<TPITFormulCalc> C{engine, TextPos, 0};

        // outside a verification nothing is recorded, with a field or without
        engine->SetMessageField(set.Field(TextPos));
        C.Msg(k.Kind, text);
        engine->SetMessageField(nullptr);
        C.Msg(k.Kind, text);
        EXPECT_TRUE(set.Messages(TextPos).isEmpty());
        EXPECT_TRUE(set.DocumentMessages().isEmpty());

        set.Manager()->VerifyFlag = true;
        engine->SetMessageField(set.Field(TextPos));
        C.Msg(k.Kind, text);
        EXPECT_EQ(set.Messages(TextPos), QStringList{k.Stored});
        EXPECT_TRUE(set.DocumentMessages().isEmpty());

        // at the start of a pass there is no field: the document keeps the finding
        engine->SetMessageField(nullptr);
        C.Msg(k.Kind, text);
        EXPECT_EQ(set.Messages(TextPos), QStringList{k.Stored});
        EXPECT_EQ(set.DocumentMessages(), QStringList{k.Stored});
        set.Manager()->VerifyFlag = false;
    }
}

} // namespace
