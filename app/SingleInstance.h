#pragma once
#include <windows.h>

#include "base/ScopedHandles.h"

// Owns the named mutex that keeps one running instance. The handle is held
// until the last step of the exit sequence.
class CSingleInstance {
public:
    CSingleInstance() = default;
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when this process is the only instance. Otherwise the running
    // instance's window (found by title) is asked to come to the front. A
    // start that finds an instance ending waits for it up to 15 s.
    bool Acquire();
    void Release();

private:
    static bool WaitForEndingInstance(HANDLE mutex);

    CHandle mutex_;
};

// Lets the window's process take the foreground, then posts WM_ACTIVATE_MAIN
// to the top-level window titled "KVGAME_QX_DLG";
// false when no such window exists (it is still starting or already ending).
bool SignalRunningInstance();
