// The one way other threads and windows reach the main window: a post to the
// handle the main window set, or nothing at all when there is none.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/MainWindow.h"
#include "base/ScopedHandles.h"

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
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                           nullptr);
}

// Messages of this thread's queue that belong to no window (what PostMessageW
// with a null handle leaves behind).
int TakeThreadMessages(UINT message) {
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, reinterpret_cast<HWND>(-1), message, message, PM_REMOVE)) ++count;
    return count;
}

struct WorkerPost {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool posted;
};

DWORD WINAPI PostOnWorker(LPVOID data) {
    auto* post = static_cast<WorkerPost*>(data);
    post->posted = PostToMainWindow(post->message, post->wParam, post->lParam);
    return 0;
}

// Posts from a worker thread. While waiting for it, messages sent to this
// thread's windows are handled (so a send would show in g_handled instead
// of blocking the worker); posted ones stay queued.
bool PostFromAnotherThread(UINT message, WPARAM wParam, LPARAM lParam) {
    WorkerPost post = {message, wParam, lParam, false};
    CHandle worker(CreateThread(nullptr, 0, PostOnWorker, &post, 0, nullptr));
    if (!worker.valid()) return false;
    HANDLE waitFor = worker.get();
    const DWORD deadline = GetTickCount() + 10000;
    for (;;) {
        DWORD left = deadline - GetTickCount();
        if (static_cast<LONG>(left) <= 0) break;
        DWORD woke = MsgWaitForMultipleObjects(1, &waitFor, FALSE, left, QS_SENDMESSAGE);
        if (woke != WAIT_OBJECT_0 + 1) break;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    return WaitForSingleObject(waitFor, 0) == WAIT_OBJECT_0 && post.posted;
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
    EXPECT_EQ(0, g_handled);  // a send would have run the window procedure already
    EXPECT_TRUE(PostFromAnotherThread(kProbe, 8, 10));
    EXPECT_EQ(0, g_handled);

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
