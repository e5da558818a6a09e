// Real tray menus opened at the pointer: where they appear, what "退出"
// does, and how they close.
#include "windows/TrayMenuDlg.h"

#include <gtest/gtest.h>

#include "WindowsTestSupport.h"
#include "base/AppMessages.h"

namespace {

using namespace wintest;

RECT PrimaryWorkArea() {
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

RECT WindowRect(HWND hWnd) {
    RECT rc = {};
    ::GetWindowRect(hWnd, &rc);
    return rc;
}

class TrayMenuDlgTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureSkinPackage(); }
    void TearDown() override {
        if (::IsWindow(menu)) ::DestroyWindow(menu);
        PumpPending();
    }

    HWND OpenAt(POINT cursor) {
        ::SetCursorPos(cursor.x, cursor.y);
        menu = CTrayMenuDlg::Open(owner.hwnd());
        PumpPending();
        return menu;
    }
    bool MenuGone() { return !::IsWindow(menu); }

    RecordingOwner owner;
    HWND menu = nullptr;
};

// Placed inside the work area, the menu is where it was put: a window manager
// moves only a window that is partly off the screen.
TEST_F(TrayMenuDlgTest, OpensAboveThePointerLeftOfItNearTheRightEdgeBelowItNearTheTop) {
    const RECT work = PrimaryWorkArea();
    struct {
        const char* where;
        POINT cursor;
        bool leftOfPointer;
        bool below;
    } cases[] = {
        {"middle", {(work.left + work.right) / 2, (work.top + work.bottom) / 2}, false, false},
        {"right edge", {work.right - 20, work.bottom - 5}, true, false},
        {"top right corner", {work.right - 3, work.top + 5}, true, true},
        {"top", {work.left + 100, work.top + 2}, false, true},
    };
    for (const auto& c : cases) {
        // The place is measured as Open leaves it, before any message is pumped: a focus
        // change the desktop delivers late (the previous menu's, another window's) closes
        // the menu, as it should, and must not pass for a placement fault.
        ::SetCursorPos(c.cursor.x, c.cursor.y);
        menu = CTrayMenuDlg::Open(owner.hwnd());
        ASSERT_NE(nullptr, menu) << c.where;
        POINT cursor = {};
        ::GetCursorPos(&cursor);
        ASSERT_EQ(c.cursor.x, cursor.x) << c.where;
        RECT rc = WindowRect(menu);
        EXPECT_EQ(174, rc.right - rc.left) << c.where;
        EXPECT_EQ(28, rc.bottom - rc.top) << c.where;
        if (c.leftOfPointer)
            EXPECT_EQ(c.cursor.x - 5, rc.right) << c.where;
        else
            EXPECT_EQ(c.cursor.x, rc.left) << c.where;
        if (c.below)
            EXPECT_EQ(c.cursor.y + 10, rc.top) << c.where;
        else
            EXPECT_EQ(c.cursor.y - 10, rc.bottom) << c.where;
        EXPECT_GE(rc.top, work.top) << c.where;
        EXPECT_TRUE(::GetWindowLongW(menu, GWL_EXSTYLE) & WS_EX_TOPMOST) << c.where;
        // Once the window manager has seen the menu it stays where it was put.
        PumpPending();
        if (::IsWindow(menu)) {
            const RECT shown = WindowRect(menu);
            EXPECT_TRUE(::EqualRect(&rc, &shown))
                << c.where << ": moved to " << shown.left << "," << shown.top;
        }
        ::DestroyWindow(menu);
    }
}

TEST_F(TrayMenuDlgTest, WindowFactsAndEscapeClosesItAskingNothing) {
    const RECT work = PrimaryWorkArea();
    ASSERT_NE(nullptr, OpenAt({(work.left + work.right) / 2, (work.top + work.bottom) / 2}));
    wchar_t text[64] = {};
    ::GetClassNameW(menu, text, 64);
    EXPECT_STREQ(L"TrayMenuDlg", text);
    ::GetWindowTextW(menu, text, 64);
    EXPECT_STREQ(L"系统托盘菜单", text);
    EXPECT_EQ(nullptr, ::GetWindow(menu, GW_OWNER));
    EXPECT_TRUE(::GetWindowLongW(menu, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

    PostKey(menu, VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return MenuGone(); }));
    EXPECT_EQ(0, owner.Count(WM_SHOW_EXIT_PROMPT));
}

TEST_F(TrayMenuDlgTest, ExitItemAsksForTheExitPromptOnceAndCloses) {
    const RECT work = PrimaryWorkArea();
    ASSERT_NE(nullptr, OpenAt({(work.left + work.right) / 2, (work.top + work.bottom) / 2}));
    const LPARAM onItem = MAKELPARAM(87, 14);  // inside "menu_Exit" (list inset 2, 24 high)
    ::PostMessageW(menu, WM_MOUSEMOVE, 0, onItem);
    ::PostMessageW(menu, WM_LBUTTONDOWN, MK_LBUTTON, onItem);
    ASSERT_TRUE(PumpUntil([&] { return MenuGone(); }));
    ::PostMessageW(menu, WM_LBUTTONUP, 0, onItem);
    PumpPending();
    EXPECT_EQ(1, owner.Count(WM_SHOW_EXIT_PROMPT));
}

TEST_F(TrayMenuDlgTest, DownThenEnterChoosesTheExitItemOnce) {
    const RECT work = PrimaryWorkArea();
    ASSERT_NE(nullptr, OpenAt({(work.left + work.right) / 2, (work.top + work.bottom) / 2}));
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == menu; }));
    PostKey(menu, VK_DOWN);
    PumpPending();
    ASSERT_FALSE(MenuGone());
    ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0x40000001);  // held: repeats ask nothing more
    ASSERT_TRUE(PumpUntil([&] { return MenuGone(); }));
    PumpPending();
    EXPECT_EQ(1, owner.Count(WM_SHOW_EXIT_PROMPT));
}

TEST_F(TrayMenuDlgTest, ClickingAnotherWindowDismissesIt) {
    // A visible window of this process away from the menu, shown without taking the focus:
    // a window manager focuses a newly shown active window some time after it appears,
    // which would close the menu before the click this test is about.
    RecordingOwner other;
    ::SetWindowPos(other.hwnd(), HWND_TOP, 50, 50, 200, 200, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    PumpPending();

    const RECT work = PrimaryWorkArea();
    ASSERT_NE(nullptr, OpenAt({work.right - 50, work.bottom - 50}));
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == menu; }));

    // A real click (pointer moved there, button pressed and released).
    ::SetCursorPos(150, 150);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, input, sizeof(INPUT));
    EXPECT_TRUE(PumpUntil([&] { return MenuGone(); }));
    EXPECT_EQ(0, owner.Count(WM_SHOW_EXIT_PROMPT));
}

}  // namespace
