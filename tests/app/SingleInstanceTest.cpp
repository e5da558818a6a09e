// The real program, run as two processes: the second start brings the first
// window forward, writes nothing and exits 0; an orderly exit logs its lines.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/AppMessages.h"
#include "app/Log.h"
#include "common/TestSupport.h"

using testsupport::ChildProcess;
using testsupport::WaitFor;

namespace {

int CountMainWindows() {
    int count = 0;
    EnumWindows([](HWND hwnd, LPARAM lp) -> BOOL {
        wchar_t title[64] = {0};
        GetWindowTextW(hwnd, title, 64);
        if (std::wstring(title) == kMainWindowTitle) ++*reinterpret_cast<int*>(lp);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&count));
    return count;
}

TEST(SingleInstanceTest, SecondStartActivatesTheFirstAndExitsQuietly) {
    DeleteFileW(LogFilePath().c_str());
    ASSERT_EQ(nullptr, FindWindowW(nullptr, kMainWindowTitle)) << "another instance is running";

    ChildProcess first;
    ASSERT_TRUE(first.Start(testsupport::ProgramPath()));
    HWND hwnd = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (hwnd = FindWindowW(nullptr, kMainWindowTitle)) != nullptr; }, 30000));
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(hwnd) != FALSE; }, 10000));

    ShowWindow(hwnd, SW_HIDE);  // as if sitting in the tray
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(hwnd); }, 5000));

    ChildProcess second;
    ASSERT_TRUE(second.Start(testsupport::ProgramPath(), L"auto"));
    DWORD code = 1234;
    ASSERT_TRUE(second.Wait(20000, &code)) << "the second instance did not end";
    EXPECT_EQ(0u, code);

    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(hwnd) != FALSE; }, 10000))
        << "the first window was not brought back";
    EXPECT_EQ(1, CountMainWindows());
    EXPECT_EQ("", testsupport::ReadFileBytes(LogFilePath())) << "the second start wrote to the log";

    // Quitting through the exit path: window gone, then the ordered log lines.
    PostMessageW(hwnd, WM_EXIT_PROMPT_CLOSED, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(hwnd); }, 10000));
    ASSERT_TRUE(first.Wait(30000, &code)) << "the first instance did not exit";
    EXPECT_EQ(0u, code);
    EXPECT_EQ("PostQuitMessage\r\nsleep  exit\r\n", testsupport::ReadFileBytes(LogFilePath()));
    DeleteFileW(LogFilePath().c_str());
}

TEST(SingleInstanceTest, ClosingTheWindowOnlyHidesIt) {
    ChildProcess app;
    ASSERT_TRUE(app.Start(testsupport::ProgramPath()));
    HWND hwnd = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (hwnd = FindWindowW(nullptr, kMainWindowTitle)) != nullptr; }, 30000));
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(hwnd) != FALSE; }, 10000));
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(hwnd); }, 5000));
    EXPECT_TRUE(app.Running());
    PostMessageW(hwnd, WM_EXIT_PROMPT_CLOSED, 0, 0);
    DWORD code = 1234;
    ASSERT_TRUE(app.Wait(30000, &code));
    EXPECT_EQ(0u, code);
    DeleteFileW(LogFilePath().c_str());
}

}  // namespace
