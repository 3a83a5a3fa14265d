/*
 * Checks the replaceable message box, clock and random source, which let code run in tests without
 * a user and with repeatable results. The scripted interface and the pinned clock are local
 * objects, and an inner block shows that the script no longer applies once its object is
 * destroyed.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(Seams, HeadlessMessageBoxTakesTheDefaultButton)
{
    EXPECT_EQ(DefaultMessageBoxResult(MB::OK | MB::ICONERROR), ID::OK);
    EXPECT_EQ(DefaultMessageBoxResult(MB::YESNO | MB::ICONQUESTION), ID::YES);
    EXPECT_EQ(DefaultMessageBoxResult(MB::YESNO | MB::DEFBUTTON2), ID::NO);
    EXPECT_EQ(DefaultMessageBoxResult(MB::YESNOCANCEL | MB::DEFBUTTON3), ID::CANCEL);
    EXPECT_EQ(DefaultMessageBoxResult(MB::OKCANCEL | MB::DEFBUTTON2), ID::CANCEL);
}

TEST(Seams, ScriptedAnswersAndPinnedClock)
{
    {
        ScriptedUi ui;
        ui->answers = {ID::NO};
        // This box uses up the one scripted answer, so the next falls back to its default button,
        // YES. Both are recorded in shown.
        EXPECT_EQ(UserInterface().MessageBox(QStringLiteral("Zapisać?"), QStringLiteral("Pytanie"), MB::YESNO), ID::NO);
        EXPECT_EQ(UserInterface().MessageBox(QStringLiteral("Dalej?"), QString(), MB::YESNO), ID::YES);
        ASSERT_EQ(ui->shown.size(), 2u);
        EXPECT_EQ(ui->shown[0].caption, QStringLiteral("Pytanie"));
    }
    EXPECT_EQ(dynamic_cast<ScriptedUserInterface*>(&UserInterface()), nullptr);

    const QDateTime fixed(QDate(2013, 4, 30), QTime(23, 59));
    PinnedClock clock(fixed);
    EXPECT_EQ(Now(), fixed);
}

TEST(Seams, RandomSourceIsRepeatableAfterSeed)
{
    TRandomSource a, b;
    a.Seed(7);
    b.Seed(7);
    for (int i = 0; i < 20; ++i) {
        const quint32 x = a.Bounded(10);
        EXPECT_LT(x, 10u);
        EXPECT_EQ(x, b.Bounded(10));
    }
    // No number lies below 0, so a bound of 0 gives 0.
    EXPECT_EQ(a.Bounded(0), 0u);
}
