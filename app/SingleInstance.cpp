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
        ReleaseMutex(mutex_);  // a waiting second start takes it at once
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
}

bool SignalRunningInstance() {
    HWND first = FindWindowW(nullptr, kMainWindowTitle);
    if (!first) return false;
    return PostMessageW(first, WM_ACTIVATE_MAIN, 0, 0) != FALSE;
}
