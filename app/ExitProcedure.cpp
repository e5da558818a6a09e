#include "app/ExitProcedure.h"

#include <atomic>

#include "app/AppMessages.h"

namespace {
std::atomic<HWND> g_mainWindow{nullptr};
std::atomic<LONG> g_exitRequested{0};
}  // namespace

HWND MainWindowHandle() { return g_mainWindow.load(); }
void SetMainWindowHandle(HWND hwnd) { g_mainWindow.store(hwnd); }
bool ExitRequested() { return g_exitRequested.load() != 0; }

BOOL RunExitProcedure() {
    g_exitRequested.store(1);
    // The engine, scheduler, digest thread, task record and statistics join
    // this sequence as they are built; each is only signalled, never awaited.
    HWND main = MainWindowHandle();
    if (!main) return FALSE;
    ShowWindow(main, SW_HIDE);
    PostMessageW(main, WM_REMOVE_TRAY_ICON, 0, 0);
    return PostMessageW(main, WM_CLOSE, 0, 0);
}
