#include "base/WindowFrame.h"

#include <gtest/gtest.h>

// (the rectangles are those a loaded desktop reported for the print window as the window
// manager took it: its inside, then its frame)
TEST(WindowFrame, DecorationOnlyOnceTheFrameHoldsTheWindow)
{
    const struct {
        const char* what;
        QRect inside, frame;
        QMargins decoration;
    } cases[] = {
        {"decorated", {52, 20, 695, 575}, {51, 0, 697, 600}, {1, 20, 1, 5}},
        {"not decorated yet", {52, 20, 695, 575}, {52, 20, 695, 575}, {}},
        {"the frame just made, one pixel", {0, 0, 695, 575}, {0, 0, 1, 1}, {}},
        {"the one-pixel frame read before the window was made taller", {399, 134, 695, 906}, {399, 134, 1, 332}, {}},
        {"the frame not yet grown with the window", {1, 20, 695, 906}, {0, 0, 697, 600}, {}},
        {"the window put in, the frame not yet sized", {1, 20, 695, 575}, {0, 0, 1, 1}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecorationBetween(c.inside, c.frame), c.decoration) << c.what;
}
