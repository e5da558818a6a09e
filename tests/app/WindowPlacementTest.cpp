#include <gtest/gtest.h>

#include "app/WindowPlacement.h"

namespace {

const RECT kWork = {0, 0, 1280, 984};  // a 1280x1024 screen with a 40-pixel task bar

TEST(WindowPlacementTest, CentresInTheWorkAreaAndKeepsLargeWindowsAtItsLeftAndTop) {
    struct Case {
        SIZE size;
        RECT centring;
        POINT expected;
    } cases[] = {
        {{460, 325}, kWork, {410, 330}},
        {{461, 325}, kWork, {410, 330}},                    // width / 2 truncates
        {{2000, 1200}, kWork, {0, 0}},                      // larger than the work area
        {{460, 325}, {1000, 800, 1400, 1100}, {820, 659}},  // pulled back inside
        {{100, 100}, {-300, -300, -100, -100}, {0, 0}},
    };
    for (const Case& c : cases) {
        POINT p = CenteredPosition(c.size, c.centring, kWork);
        EXPECT_EQ(c.expected.x, p.x) << c.size.cx << "x" << c.size.cy;
        EXPECT_EQ(c.expected.y, p.y) << c.size.cx << "x" << c.size.cy;
    }
}

TEST(WindowPlacementTest, TrayClicksAreDebouncedByOneSecond) {
    CTrayClickFilter filter;
    EXPECT_TRUE(filter.Accept(5000));
    EXPECT_FALSE(filter.Accept(5800));  // 800 ms later
    EXPECT_TRUE(filter.Accept(6200));   // 1200 ms after the accepted one
    EXPECT_FALSE(filter.Accept(7200));  // exactly 1000 ms is not more than 1000
    EXPECT_TRUE(filter.Accept(7201));

    CTrayClickFilter wrapping;
    EXPECT_TRUE(wrapping.Accept(0xFFFFFF00u));
    EXPECT_FALSE(wrapping.Accept(0x00000100u));  // 512 ms across the wrap
    EXPECT_TRUE(wrapping.Accept(0x00000400u));
}

}  // namespace
