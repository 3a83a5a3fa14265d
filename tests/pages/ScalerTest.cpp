// Logical units to device pixels: MulDiv, scalers and device scalers.

#include "pages/view/Scaler.h"

#include <gtest/gtest.h>

#include <climits>

TEST(PageViewScaler, MulDivRoundsHalvesAwayFromZeroAndFailsAsMinusOne)
{
    struct Case {
        int a, b, c, expected;
    };
    // The product of two INT_MAX values fits in 64 bits, so only the quotient decides: divided by
    // INT_MAX it is an int again, divided by 1 it is too large and gives -1. That makes -1
    // ambiguous, as it is also the proper result of 1 * -1 / 1.
    const Case cases[] = {
        {15, 1920, 5080, 6},       // 5.67
        {5, 1, 2, 3},              // 2.5
        {-5, 1, 2, -3},            // -2.5
        {5, -1, 2, -3},
        {7, 1, 0, -1},             // zero denominator
        {INT_MAX, INT_MAX, 1, -1}, // overflow
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the 64-bit product
        {3, 1080, 2860, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(PageViewScaler, ConvertsBothWaysWithTheVerticalFactor)
{
    TScaler s(1920, 5080, 1080, 2860);
    EXPECT_EQ(s.LogToDev(15, true), 6);
    // A factor of 0 counts as no factor, giving the same 1080 as a factor of 1.
    s.SetYFactor(0);
    EXPECT_EQ(s.LogToDev(2860, false), 1080);
    s.SetYFactor(1);
    EXPECT_EQ(s.LogToDev(2860, false), 1080);
    // Only vertical conversions use the factors: 1080 doubles to 2160, a third argument of false
    // leaves the factor out, and the way back halves 2160 first.
    s.SetYFactor(2);
    s.SetInvYFactor(0.5);
    EXPECT_EQ(s.LogToDev(2860, false), 2160);
    EXPECT_EQ(s.LogToDev(2860, false, false), 1080);
    EXPECT_EQ(s.DevToLog(2160, false), 2860);
    // 6 * 5080 / 1920 is 15.875, so the 15 converted above comes back as 16; a round trip is not
    // exact.
    EXPECT_EQ(s.DevToLog(6, true), 16);

    TScaler other(3, 4, 5, 6);
    other.SetYFactor(7);
    s.Assign(other);
    EXPECT_EQ(s.XNum, 3);
    EXPECT_EQ(s.YDen, 6);
    EXPECT_EQ(s.BaseXNum, 1920);  // the base ratio stays
    EXPECT_EQ(s.YFactor, 2);

    // pixels follow the ratio once a scaler is bound, never before
    TUnitsManager loose;
    loose.SetActiveUnit(u_Pixels);
    EXPECT_EQ(loose.UnitXDen, 1000);
    s.UnitsManager().SetActiveUnit(u_Pixels);
    EXPECT_EQ(s.UnitsManager().UnitXNum, 3);
    // The unit is not chosen again here: a new ratio has to reach the units manager by itself.
    s.SetRatio(1, 9);
    EXPECT_EQ(s.UnitsManager().UnitXNum, 9);
}

TEST(PageViewScaler, DeviceScalersUseTheLowerDensityAndTheAspect)
{
    TDeviceMetrics screen;
    // The sizes come out ten times larger as denominators, 508 as 5080 and 286 as 2860.
    screen.HorzRes = 1920, screen.VertRes = 1080, screen.HorzSize = 508, screen.VertSize = 286;
    auto s = CreateDeviceScaler(screen, true, 100);
    EXPECT_EQ(s->XNum, 1920);
    EXPECT_EQ(s->XDen, 5080);
    EXPECT_EQ(s->YNum, 1080);
    EXPECT_EQ(s->YDen, 2860);
    EXPECT_EQ(s->YFactor, 1);
    EXPECT_EQ(s->BaseYDen, 2860);

    // A zoom of 0 is taken as 100. Otherwise the zoom goes into the denominator: 2860 * 100 / 50
    // is 5720, which halves the pixels.
    auto zero = CreateDeviceScaler(screen, true, 0);
    EXPECT_EQ(zero->YDen, 2860);
    auto half = CreateDeviceScaler(screen, true, 50);
    EXPECT_EQ(half->YDen, 5720);
    EXPECT_EQ(half->LogToDev(2860, false), 540);

    UpdateDeviceScaler(s.get(), screen, true, 50);
    EXPECT_EQ(s->YDen, 5720);
    EXPECT_EQ(s->BaseYDen, 2860);  // no new base
    // A null scaler must be accepted; the test only has to get past this call.
    UpdateDeviceScaler(nullptr, screen, true, 50);

    // A4 at 150 dots per inch is 1240 x 1754 pixels
    auto print = CreateDeviceScaler(DeviceMetricsForDpi(150), true, 100);
    // Lengths are in tenths of a millimetre: 210 mm / 25.4 * 150 is 1240.2 and 297 mm gives
    // 1753.9, each rounded to the nearest pixel.
    EXPECT_EQ(print->LogToDev(2100, true), 1240);
    EXPECT_EQ(print->LogToDev(2970, false), 1754);

    // a device of no size gives -1 for every conversion, never a crash
    TDeviceMetrics none;
    auto broken = CreateDeviceScaler(none, true, 100);
    EXPECT_EQ(broken->LogToDev(100, true), -1);
}
