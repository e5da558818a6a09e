// The real program, run as two processes: the second start brings the first
// window forward, writes nothing and exits 0; an orderly exit logs its lines.
#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/SingleInstance.h"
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
    // A record that earlier tests left would have the first instance check
    // its files at start and log their verdicts.
    apptest::ClearProgramState();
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
    EXPECT_TRUE(WaitFor(
        [&] {
            apptest::ClickAt(hwnd, 444, 11);
            return WaitFor([&] { return !IsWindowVisible(hwnd); }, 500);
        },
        20000));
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
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;GA;;;WD)", SDDL_REVISION_1,
                                                                     &denyAll, nullptr));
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

// Replaces one function this executable imports, for the life of the object:
// Wine lets any process take the foreground, so what the second start passes
// on can only be seen at the call itself.
class CImportPatch {
public:
    CImportPatch(const wchar_t* dll, const char* name, void* replacement) {
        HMODULE system = GetModuleHandleW(dll);
        void* original = system ? reinterpret_cast<void*>(GetProcAddress(system, name)) : nullptr;
        if (original) slot_ = FindSlot(original);
        if (slot_) {
            original_ = *slot_;
            Write(replacement);
        }
    }
    ~CImportPatch() {
        if (slot_) Write(original_);
    }
    CImportPatch(const CImportPatch&) = delete;
    CImportPatch& operator=(const CImportPatch&) = delete;
    bool Patched() const { return slot_ != nullptr; }

private:
    // The import address table entry holding `target`.
    static void** FindSlot(void* target) {
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (!dir.VirtualAddress) return nullptr;
        for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name;
             ++desc) {
            for (auto* thunk = reinterpret_cast<void**>(base + desc->FirstThunk); *thunk; ++thunk)
                if (*thunk == target) return thunk;
        }
        return nullptr;
    }
    void Write(void* value) {
        DWORD old = 0;
        VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &old);
        *slot_ = value;
        VirtualProtect(slot_, sizeof(void*), old, &old);
    }
    void** slot_ = nullptr;
    void* original_ = nullptr;
};

struct ForegroundGrant {
    HWND window = nullptr;
    DWORD process = 0;
    int calls = 0;
    bool activationAlreadyPosted = false;
} grant;

BOOL WINAPI RecordGrant(DWORD process) {
    ++grant.calls;
    grant.process = process;
    MSG msg;
    grant.activationAlreadyPosted =
        PeekMessageW(&msg, grant.window, WM_ACTIVATE_MAIN, WM_ACTIVATE_MAIN, PM_NOREMOVE) != FALSE;
    return TRUE;
}

// On Windows only the process holding the foreground may bring a window
// forward: the second start must hand that right to the first instance's
// process before it asks the first window to come forward.
TEST(SingleInstanceTest, TheSecondStartLetsTheFirstTakeTheForegroundBeforeAskingIt) {
    ASSERT_TRUE(WaitFor([] { return FindWindowW(nullptr, kMainWindowTitle) == nullptr; }, 30000))
        << "another instance is running";
    // A stand-in for the first instance's window; this process plays both.
    grant = ForegroundGrant();
    grant.window = CreateWindowExW(0, L"STATIC", kMainWindowTitle, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, grant.window);
    {
        CImportPatch patch(L"user32.dll", "AllowSetForegroundWindow", reinterpret_cast<void*>(&RecordGrant));
        ASSERT_TRUE(patch.Patched()) << "AllowSetForegroundWindow is not imported";
        EXPECT_TRUE(SignalRunningInstance());
    }
    EXPECT_EQ(1, grant.calls);
    EXPECT_EQ(GetCurrentProcessId(), grant.process);
    EXPECT_FALSE(grant.activationAlreadyPosted) << "the window was asked before it was allowed";
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, grant.window, WM_ACTIVATE_MAIN, WM_ACTIVATE_MAIN, PM_REMOVE));
    DestroyWindow(grant.window);
}

}  // namespace
