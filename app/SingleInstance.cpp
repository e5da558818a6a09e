#include "app/SingleInstance.h"

#include "base/AppMessages.h"

CSingleInstance::~CSingleInstance() { Release(); }

bool CSingleInstance::Acquire() {
    HANDLE h = CreateMutexW(nullptr, TRUE, kMainWindowTitle);
    if (h && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        SignalRunningInstance();
        return false;
    }
    mutex_ = h;
    return true;
}

void CSingleInstance::Release() {
    if (mutex_) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
}

bool SignalRunningInstance() {
    HWND first = FindWindowW(nullptr, kMainWindowTitle);
    if (!first) return false;
    // Windows lets only the process holding the foreground bring a window
    // forward. This start was just launched by the player and holds it; the
    // first instance may take it only if this process passes it on.
    DWORD firstProcess = 0;
    if (GetWindowThreadProcessId(first, &firstProcess) && firstProcess) AllowSetForegroundWindow(firstProcess);
    return PostMessageW(first, WM_ACTIVATE_MAIN, 0, 0) != FALSE;
}
