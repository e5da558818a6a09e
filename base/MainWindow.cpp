#include "base/MainWindow.h"

#include <atomic>

namespace {
// Read by every thread, written by the UI thread.
std::atomic<HWND> g_mainWindow{nullptr};
}  // namespace

HWND MainWindow() { return g_mainWindow.load(); }

void SetMainWindow(HWND window) { g_mainWindow.store(window); }

bool PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = MainWindow();
    return window && PostMessageW(window, message, wParam, lParam);
}
