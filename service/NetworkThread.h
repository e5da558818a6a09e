#pragma once
// The thread that talks to the game service: the address request, the
// reachability checks and the statistics posts. A service that holds its
// answer holds this thread only, never the window's or the tick's; whoever
// queues a job hears its result as a posted message.
#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>

#include "base/ScopedHandles.h"

// Process-wide: created on first use, its thread started by the first job
// and alive until the process ends.
class CNetworkThread {
public:
    static CNetworkThread& Instance();

    // Queues a job and returns at once; jobs run in order.
    void Post(std::function<void()> job);
    // Asks the thread to send the queued statistics events.
    void WakeForStatistics();
    // Nothing queued and nothing running (tests wait for it).
    bool Idle();

private:
    CNetworkThread();
    CNetworkThread(const CNetworkThread&) = delete;
    CNetworkThread& operator=(const CNetworkThread&) = delete;
    static unsigned __stdcall ThreadMain(void* self);
    void Loop();
    bool RunOneJob();
    void EnsureStarted();

    CCriticalSection lock_;
    std::deque<std::function<void()>> jobs_;
    int running_ = 0;  // under lock_: a job or a statistics post is in progress
    CHandle wake_;
    CHandle thread_;
    std::atomic<LONG> started_{0};
};
