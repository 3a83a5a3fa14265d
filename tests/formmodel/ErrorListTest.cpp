#include "formmodel/fields/ErrorList.h"

#include <gtest/gtest.h>

TEST(ErrorList, SameTextAndKindIsOneMessage)
{
    TErrorList list;
    EXPECT_EQ(list.Add(QStringLiteral("Błąd"), TErrorList::ekError, QStringLiteral("calc")), 0);
    EXPECT_EQ(list.Add(QStringLiteral("Błąd"), TErrorList::ekError), 0);  // found, tag kept
    EXPECT_EQ(list.GetTag(0), QStringLiteral("calc"));
    EXPECT_EQ(list.Add(QStringLiteral("błąd"), TErrorList::ekError), 1);  // letter case counts
    EXPECT_EQ(list.Add(QStringLiteral("Błąd"), TErrorList::ekHint), 2);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.HasKind(TErrorList::ekHint));
    EXPECT_FALSE(list.HasKind(TErrorList::ekSevere));
}

TEST(ErrorList, ClearByTagAndRemoveLast)
{
    TErrorList list;
    list.Add(QStringLiteral("a"), 7, QStringLiteral("CALC"));
    list.Add(QStringLiteral("b"), 7);
    list.Add(QStringLiteral("c"), 8, QStringLiteral("other"));
    list.Add(QStringLiteral("d"), 9, QStringLiteral("calc"));
    list.Clear(QStringLiteral("calc"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetText(0), QStringLiteral("b"));
    EXPECT_EQ(list.GetText(1), QStringLiteral("c"));
    EXPECT_EQ(list.LastIndex(), 0);

    // RemoveLast right after finding an existing message removes that message, once
    list.Add(QStringLiteral("e"), 6);
    list.Add(QStringLiteral("b"), 7);
    list.RemoveLast();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetText(0), QStringLiteral("c"));
    list.RemoveLast();
    EXPECT_EQ(list.Count(), 2);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(ErrorList, JumpProcedureForwardsToTheInstalledHook)
{
    FormulErrProc(nullptr, QStringLiteral("x"), false, {});  // no hook: nothing happens
    QString seen;
    int objects = -1;
    SetErrorJumpHook([&](void*, const QString& text, bool, const QVariantList& o) {
        seen = text;
        objects = int(o.size());
    });
    FormulErrProc(nullptr, QStringLiteral("poz. 41"), false, {QVariant(1), QVariant(2)});
    SetErrorJumpHook(nullptr);
    EXPECT_EQ(seen, QStringLiteral("poz. 41"));
    EXPECT_EQ(objects, 2);
}
