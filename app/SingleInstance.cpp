#include "app/SingleInstance.h"

#include <utility>

#include "base/AppMessages.h"

CSingleInstance::~CSingleInstance() { Release(); }

namespace {
constexpr DWORD kEndingWaitMs = 15000;
constexpr DWORD kEndingWaitStepMs = 250;
}  // namespace

bool CSingleInstance::Acquire() {
    CHandle mutex(CreateMutexW(nullptr, TRUE, kMainWindowTitle));
    if (!mutex.valid() && GetLastError() == ERROR_ACCESS_DENIED) {
        // Created by an instance with other rights: it runs all the same.
        SignalRunningInstance();
        return false;
    }
    if (mutex.valid() && GetLastError() == ERROR_ALREADY_EXISTS) {
        if (!WaitForEndingInstance(mutex.get())) return false;
    }
    mutex_ = std::move(mutex);
    return true;
}

// The mutex exists: a running instance is asked forward. One without a
// window is starting or ending; an ending one gives the mutex up within
// seconds, and then this start is the only instance. True once owned.
bool CSingleInstance::WaitForEndingInstance(HANDLE mutex) {
    for (DWORD waited = 0; waited < kEndingWaitMs; waited += kEndingWaitStepMs) {
        if (SignalRunningInstance()) return false;
        const DWORD r = WaitForSingleObject(mutex, kEndingWaitStepMs);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) return true;
    }
    return false;
}

void CSingleInstance::Release() {
    if (mutex_.valid()) {
        ReleaseMutex(mutex_.get());  // a waiting second start takes it at once
        mutex_.Close();
    }
}

bool SignalRunningInstance() {
    HWND first = FindWindowW(nullptr, kMainWindowTitle);
    if (!first) return false;
    // Windows lets only the process holding the foreground bring a window
    // forward. This start was just launched by the player and holds it; the
    // first instance may take it only if this process passes it on.
    DWORD firstProcess = 0;
    if (GetWindowThreadProcessId(first, &firstProcess) && firstProcess)
        AllowSetForegroundWindow(firstProcess);
    return PostMessageW(first, WM_ACTIVATE_MAIN, 0, 0) != FALSE;
}
