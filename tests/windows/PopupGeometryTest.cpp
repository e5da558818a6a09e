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

TEST(TrayMenuOriginRule, OpensAboveThePointerAndLeftOfItNearTheRightEdge) {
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
        {{300, 5}, {300, 5 - 28 - 10}},        // near the top it still opens above
        {{1000, 0}, {1000 - 174 - 5, -38}},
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
        {{1107, 900}, {928, 862}},  // one pixel further: 5 pixels left of the pointer
        {{1270, 990}, {1091, 952}}, {{600, 5}, {600, -33}},  // near the top it still opens above
    };
    for (const Case& c : cases) {
        POINT p = TrayMenuOrigin(c.cursor, menu, kWork);
        EXPECT_EQ(c.expected.x, p.x) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(c.expected.y, p.y) << c.cursor.x << "," << c.cursor.y;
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
