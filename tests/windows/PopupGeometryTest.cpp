// The window-free rules of the message box width and the tray menu position.
#include <gtest/gtest.h>

#include "windows/PopupGeometry.h"

namespace {

TEST(MsgBoxWidthRule, MeasuredWidthWithAFloorThatDependsOnTheRightButton) {
    struct {
        int measured;
        bool right;
        int width;
    } cases[] = {
        {0, false, 350},   {200, false, 350}, {350, false, 350}, {351, false, 351},
        {450, false, 450}, {200, true, 420},  {420, true, 420},  {440, true, 440},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.width, MsgBoxWidth(c.measured, c.right)) << c.measured << " " << c.right;
}

TEST(TrayMenuOriginRule, OpensAboveThePointerLeftOfItNearTheRightEdgeBelowItNearTheTop) {
    const RECT work = {0, 0, 1024, 740};
    const SIZE menu = {174, 28};
    struct {
        POINT cursor;
        POINT origin;
    } cases[] = {
        {{500, 700}, {500, 662}},              // room on the right: left edge at the pointer
        {{850, 700}, {850, 662}},              // exactly reaches the right edge
        {{851, 700}, {851 - 174 - 5, 662}},    // would pass it: ends 5 left of the pointer
        {{1020, 735}, {1020 - 174 - 5, 697}},  // tray corner
        {{300, 5}, {300, 5 + 10}},             // no room above: below the pointer
        {{1000, 0}, {1000 - 174 - 5, 10}},
        {{300, 38}, {300, 0}},  // exactly room above
        {{300, 37}, {300, 47}},
    };
    for (const auto& c : cases) {
        POINT p = TrayMenuOrigin(c.cursor, menu, work);
        EXPECT_EQ(c.origin.x, p.x) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(c.origin.y, p.y) << c.cursor.x << "," << c.cursor.y;
    }
}

TEST(TrayMenuOriginRule, OnA1280By1024ScreenWithATaskBar) {
    const RECT kWork = {0, 0, 1280, 984};  // a 1280x1024 screen with a 40-pixel task bar
    const SIZE menu = {174, 28};
    struct Case {
        POINT cursor;
        POINT expected;
    } cases[] = {
        {{600, 900}, {600, 862}},   {{1106, 900}, {1106, 862}},  // right edge exactly at the work area's edge
        {{1107, 900}, {928, 862}},                          // one pixel further: 5 pixels left of the pointer
        {{1270, 990}, {1091, 952}}, {{600, 5}, {600, 15}},  // near the top it opens below
    };
    for (const Case& c : cases) {
        POINT p = TrayMenuOrigin(c.cursor, menu, kWork);
        EXPECT_EQ(c.expected.x, p.x) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(c.expected.y, p.y) << c.cursor.x << "," << c.cursor.y;
    }
}

// Every item stays on the pointer's monitor: a pointer outside its work area
// (on a task bar at the side or the top), or a work area too small for the
// menu below and above, keeps the menu at the edges.
TEST(TrayMenuOriginRule, KeptInsideTheWorkAreaAtEveryEdge) {
    const SIZE menu = {174, 28};
    struct {
        RECT work;
        POINT cursor;
        POINT origin;
    } cases[] = {
        {{60, 0, 1024, 740}, {20, 300}, {60, 262}},          // task bar on the left
        {{0, 40, 1024, 768}, {500, 20}, {500, 40}},          // task bar on the top: below, pulled in
        {{-1280, 0, 0, 1024}, {-10, 500}, {-189, 462}},      // a monitor left of the primary
        {{-1280, 0, 0, 1024}, {-1279, 1023}, {-1279, 985}},  // its bottom left corner
        {{0, 0, 1024, 50}, {500, 30}, {500, 22}},            // no room above nor below
        {{0, 0, 150, 740}, {100, 300}, {0, 262}},            // narrower than the menu: left edge wins
    };
    for (const auto& c : cases) {
        const POINT p = TrayMenuOrigin(c.cursor, menu, c.work);
        EXPECT_EQ(c.origin.x, p.x) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(c.origin.y, p.y) << c.cursor.x << "," << c.cursor.y;
    }
}

TEST(TrayMenuOriginRule, UsesTheWorkAreaOfASecondMonitor) {
    const RECT work = {1024, 0, 2048, 740};
    POINT p = TrayMenuOrigin({1800, 700}, {174, 28}, work);
    EXPECT_EQ(1800, p.x);
    p = TrayMenuOrigin({2000, 700}, {174, 28}, work);
    EXPECT_EQ(2000 - 179, p.x);
}

}  // namespace
