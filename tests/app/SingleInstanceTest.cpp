// The real program, run as two processes: the second start brings the first
// window forward, writes nothing and exits 0; an orderly exit logs its lines.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "base/AppMessages.h"
#include "base/Log.h"
#include "common/TestSupport.h"

using testsupport::ChildProcess;
using testsupport::WaitFor;

namespace {

// A named callback: the 32-bit build needs the system's calling convention.
BOOL CALLBACK CountIfMainWindow(HWND hwnd, LPARAM lp) {
    wchar_t title[64] = {0};
    GetWindowTextW(hwnd, title, 64);
    if (std::wstring(title) == kMainWindowTitle) ++*reinterpret_cast<int*>(lp);
    return TRUE;
}

int CountMainWindows() {
    int count = 0;
    EnumWindows(CountIfMainWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

TEST(SingleInstanceTest, SecondStartActivatesTheFirstAndExitsQuietly) {
    DeleteFileW(LogFilePath().c_str());
    // An instance of an earlier test may still be ending.
    ASSERT_TRUE(WaitFor([] { return FindWindowW(nullptr, kMainWindowTitle) == nullptr; }, 30000))
        << "another instance is running";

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

    // Quitting through the exit prompt: window gone, then the ordered log lines.
    ASSERT_LT(0, apptest::QuitLikeAPlayer(hwnd)) << "a confirmed quit left the window";
    ASSERT_TRUE(first.Wait(30000, &code)) << "the first instance did not exit";
    EXPECT_EQ(0u, code);
    EXPECT_EQ("PostQuitMessage\r\nsleep  exit\r\n", testsupport::ReadFileBytes(LogFilePath()));
    DeleteFileW(LogFilePath().c_str());
}

TEST(SingleInstanceTest, TheCloseButtonOnlyHidesTheWindow) {
    ChildProcess app;
    ASSERT_TRUE(app.Start(testsupport::ProgramPath()));
    HWND hwnd = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (hwnd = FindWindowW(nullptr, kMainWindowTitle)) != nullptr; }, 30000));
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(hwnd) != FALSE; }, 10000));
    // "btnClose"; clicks before the first layout find no button.
    EXPECT_TRUE(WaitFor([&] {
        apptest::ClickAt(hwnd, 444, 11);
        return WaitFor([&] { return !IsWindowVisible(hwnd); }, 500);
    }, 20000));
    EXPECT_TRUE(app.Running());
    // The exit prompt's message alone, without the player's choice, changes nothing.
    PostMessageW(hwnd, WM_EXIT_PROMPT_CLOSED, 0, 0);
    PostMessageW(hwnd, WM_ACTIVATE_MAIN, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(hwnd) != FALSE; }, 10000));
    EXPECT_TRUE(app.Running());
    ASSERT_LT(0, apptest::QuitLikeAPlayer(hwnd)) << "a confirmed quit left the window";
    DWORD code = 1234;
    ASSERT_TRUE(app.Wait(30000, &code));
    EXPECT_EQ(0u, code);
    DeleteFileW(LogFilePath().c_str());
}

// The mutex held without a window, as by an instance in its last seconds.
TEST(SingleInstanceTest, AStartDuringAnExitWaitsAndThenRunsAlone) {
    ASSERT_TRUE(WaitFor([] { return FindWindowW(nullptr, kMainWindowTitle) == nullptr; }, 30000))
        << "another instance is running";
    HANDLE ending = CreateMutexW(nullptr, TRUE, kMainWindowTitle);
    ASSERT_NE(nullptr, ending);
    ASSERT_NE(DWORD(ERROR_ALREADY_EXISTS), GetLastError());

    ChildProcess app;
    ASSERT_TRUE(app.Start(testsupport::ProgramPath()));
    Sleep(3000);
    EXPECT_TRUE(app.Running()) << "the start ended while the other instance was ending";
    EXPECT_EQ(nullptr, FindWindowW(nullptr, kMainWindowTitle)) << "two instances at once";
    ReleaseMutex(ending);
    CloseHandle(ending);

    HWND hwnd = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (hwnd = FindWindowW(nullptr, kMainWindowTitle)) != nullptr; }, 30000))
        << "the waiting start did not come up once the mutex was free";
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(hwnd) != FALSE; }, 10000));
    ASSERT_LT(0, apptest::QuitLikeAPlayer(hwnd)) << "a confirmed quit left the window";
    DWORD code = 1234;
    ASSERT_TRUE(app.Wait(30000, &code));
    EXPECT_EQ(0u, code);
    DeleteFileW(LogFilePath().c_str());
}

// An instance started with other rights made the mutex so that this start
// may not open it: that instance is running, this start must not.
TEST(SingleInstanceTest, AMutexThatCannotBeOpenedCountsAsARunningInstance) {
    ASSERT_TRUE(WaitFor([] { return FindWindowW(nullptr, kMainWindowTitle) == nullptr; }, 30000))
        << "another instance is running";
    PSECURITY_DESCRIPTOR denyAll = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;GA;;;WD)", SDDL_REVISION_1, &denyAll, nullptr));
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), denyAll, FALSE};
    HANDLE other = CreateMutexW(&attributes, FALSE, kMainWindowTitle);
    LocalFree(denyAll);
    ASSERT_NE(nullptr, other);
    SetLastError(0);
    HANDLE probe = OpenMutexW(SYNCHRONIZE, FALSE, kMainWindowTitle);
    const DWORD probeError = GetLastError();
    if (probe) CloseHandle(probe);
    if (probeError != ERROR_ACCESS_DENIED) {
        CloseHandle(other);
        GTEST_SKIP() << "this system does not refuse the mutex (error " << probeError << ")";
    }

    ChildProcess app;
    ASSERT_TRUE(app.Start(testsupport::ProgramPath()));
    DWORD code = 1234;
    const bool ended = app.Wait(20000, &code);
    EXPECT_TRUE(ended) << "a second engine started beside the running instance";
    EXPECT_EQ(0u, code);
    EXPECT_EQ(nullptr, FindWindowW(nullptr, kMainWindowTitle));
    CloseHandle(other);
    if (!ended) {
        HWND hwnd = FindWindowW(nullptr, kMainWindowTitle);
        if (hwnd) apptest::QuitLikeAPlayer(hwnd);
    }
    DeleteFileW(LogFilePath().c_str());
}

}  // namespace
