/*
 * Checks the list of messages, the hook behind the jump to an error, and the table of weights and
 * report classes of the message kinds. Add returns the index of the message, whether found or new,
 * and the same index decides what RemoveLast takes away, so the order of calls within a test
 * matters. The jump hook is global state and is removed by the test that installs it.
 */
#include "formmodel/fields/ErrorList.h"
#include "formmodel/fields/FormulField.h"

#include <gtest/gtest.h>

// A message is identified by text and kind together: the same text as a Hint becomes a third
// entry, while the repeated Error returns index 0 again.
TEST(ErrorList, SameTextAndKindIsOneMessage)
{
    TErrorList list;
    EXPECT_EQ(list.Add(QStringLiteral("Błąd"), TMessageKind::Error, QStringLiteral("calc")), 0);
    EXPECT_EQ(list.Add(QStringLiteral("Błąd"), TMessageKind::Error), 0);  // found, tag kept
    EXPECT_EQ(list.GetTag(0), QStringLiteral("calc"));
    EXPECT_EQ(list.Add(QStringLiteral("błąd"), TMessageKind::Error), 1);  // letter case counts
    EXPECT_EQ(list.Add(QStringLiteral("Błąd"), TMessageKind::Hint), 2);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.HasKind(TMessageKind::Hint));
    EXPECT_FALSE(list.HasKind(TMessageKind::Severe));
}

TEST(ErrorList, ClearByTagAndRemoveLast)
{
    TErrorList list;
    list.Add(QStringLiteral("a"), TMessageKind::Error, QStringLiteral("CALC"));
    list.Add(QStringLiteral("b"), TMessageKind::Error);
    list.Add(QStringLiteral("c"), TMessageKind::Hint, QStringLiteral("other"));
    list.Add(QStringLiteral("d"), TMessageKind::Severe, QStringLiteral("calc"));
    // Tags are compared without regard to case, so "CALC" and "calc" both go; the untagged message
    // and the one tagged "other" stay and move up.
    list.Clear(QStringLiteral("calc"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetText(0), QStringLiteral("b"));
    EXPECT_EQ(list.GetText(1), QStringLiteral("c"));
    // Clearing resets the last index to 0, although the last message left has index 1.
    EXPECT_EQ(list.LastIndex(), 0);

    // RemoveLast right after finding an existing message removes that message, once
    list.Add(QStringLiteral("e"), TMessageKind::Notice);
    // "e" was added at index 2, but finding "b" again moves the last index to 0, so RemoveLast
    // takes "b" and leaves "c" and "e".
    list.Add(QStringLiteral("b"), TMessageKind::Error);
    list.RemoveLast();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetText(0), QStringLiteral("c"));
    // Without another Add in between, a second RemoveLast has nothing to remove.
    list.RemoveLast();
    EXPECT_EQ(list.Count(), 2);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(ErrorList, JumpProcedureForwardsToTheInstalledHook)
{
    FormulErrProc(nullptr, QStringLiteral("x"), false, {});  // no hook: nothing happens
    QString seen;
    // Starting at -1 tells a hook that was not called from one called with an empty list.
    int objects = -1;
    SetErrorJumpHook([&](void*, const QString& text, bool, const QVariantList& o) {
        seen = text;
        objects = int(o.size());
    });
    FormulErrProc(nullptr, QStringLiteral("poz. 41"), false, {QVariant(1), QVariant(2)});
    // The hook holds references to the local variables above, so it must be gone before the test
    // returns.
    SetErrorJumpHook(nullptr);
    EXPECT_EQ(seen, QStringLiteral("poz. 41"));
    EXPECT_EQ(objects, 2);
}

// The numbers are what data texts ("ERR0" to "ERR3" read as 6 to 9) and definition blocks hold;
// the weights are what the error panel shows.
TEST(MessageKinds, KeepTheirStoredNumbersWeightsAndReport)
{
    struct Row {
        TMessageKind kind;
        int number;
        TMessageWeight weight;
        bool error;
        TMessageReport report;
    };
    const Row rows[] = {
        {TMessageKind::Notice, 6, TMessageWeight::Info, false, TMessageReport::Omitted},
        {TMessageKind::Error, 7, TMessageWeight::Low, true, TMessageReport::Error},
        {TMessageKind::Hint, 8, TMessageWeight::Mid, true, TMessageReport::Warning},
        {TMessageKind::Severe, 9, TMessageWeight::High, true, TMessageReport::Error},
        {TMessageKind::UnknownField, 11, TMessageWeight::Info, true, TMessageReport::Omitted},
    };
    // Number 10 is missing from the rows: the kinds go from 9 straight to 11.
    for (const Row& r : rows) {
        EXPECT_EQ(int(r.kind), r.number);
        const TMessageKindInfo& info = MessageKindInfo(r.kind);
        EXPECT_EQ(info.Weight, r.weight) << r.number;
        EXPECT_EQ(info.CountsAsError, r.error) << r.number;
        EXPECT_EQ(info.Report, r.report) << r.number;
    }
    // a field's own codes 6 to 9 are the kinds' numbers and weigh the same
    const std::optional<TMessageWeight> codes[] = {
        std::nullopt,         TMessageWeight::High, TMessageWeight::High, TMessageWeight::High, TMessageWeight::High,
        TMessageWeight::Mid,  TMessageWeight::Info, TMessageWeight::Low,  TMessageWeight::Mid,  TMessageWeight::High,
        TMessageWeight::Info, TMessageWeight::Info, TMessageWeight::Low,
    };
    // The array index is the code, so the 13 entries must match the loop's 0 to 12. Code 0 has no
    // weight at all, and codes 6 to 9 repeat Info, Low, Mid, High from the rows above.
    for (int code = 0; code <= 12; ++code)
        EXPECT_EQ(FieldErrorWeight(TFieldError(code)), codes[code]) << code;
    EXPECT_EQ(int(TFieldError::Error), int(TMessageKind::Error));
    EXPECT_EQ(int(TFieldError::Hint), int(TMessageKind::Hint));
}
