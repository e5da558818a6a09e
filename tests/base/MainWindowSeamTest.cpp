// The one way other threads and windows reach the main window: a post to the
// handle the main window set, or nothing at all when there is none.
#include <windows.h>

#include <thread>

#include <gtest/gtest.h>

#include "base/MainWindow.h"

namespace {

constexpr UINT kProbe = WM_APP + 41;

int g_handled = 0;  // messages the window procedure ran for: only sends and dispatched posts

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kProbe) ++g_handled;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND CreateProbeWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MainWindowSeamProbe";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

// Messages of this thread's queue that belong to no window (what PostMessageW
// with a null handle leaves behind).
int TakeThreadMessages(UINT message) {
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, reinterpret_cast<HWND>(-1), message, message, PM_REMOVE)) ++count;
    return count;
}

}  // namespace

TEST(MainWindowSeam, WithoutAWindowNothingIsPostedAnywhere) {
    SetMainWindow(nullptr);
    EXPECT_EQ(nullptr, MainWindow());
    // False tells a poster of a heap text that the text is still its own to free.
    EXPECT_FALSE(PostToMainWindow(kProbe, 1, 2));
    EXPECT_EQ(0, TakeThreadMessages(kProbe));
}

TEST(MainWindowSeam, MessagesArePostedToTheWindowNeverSent) {
    HWND window = CreateProbeWindow();
    ASSERT_NE(nullptr, window);
    SetMainWindow(window);
    EXPECT_EQ(window, MainWindow());
    g_handled = 0;

    EXPECT_TRUE(PostToMainWindow(kProbe, 7, 9));
    bool fromWorker = false;
    std::thread worker([&] { fromWorker = PostToMainWindow(kProbe, 8, 10); });
    worker.join();
    EXPECT_TRUE(fromWorker);
    EXPECT_EQ(0, g_handled);  // a send would have run the window procedure already

    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, window, kProbe, kProbe, PM_REMOVE));
    EXPECT_EQ(7u, msg.wParam);
    EXPECT_EQ(9, msg.lParam);
    ASSERT_TRUE(PeekMessageW(&msg, window, kProbe, kProbe, PM_REMOVE));
    EXPECT_EQ(8u, msg.wParam);
    EXPECT_EQ(10, msg.lParam);

    SetMainWindow(nullptr);
    DestroyWindow(window);
}
