#pragma once
// The engine's periodic job thread: a 100 ms tick that runs each job when its
// counter reaches its period.
#include <windows.h>

#include <atomic>
#include <functional>
#include <list>
#include <vector>

#include "base/ScopedHandles.h"

struct TickJob {
    std::function<void()> routine;
    int32_t counter = 0;
    int32_t period = 1;
    int32_t id = 0;
    bool removed = false;  // removed while the tick runs; dropped after it
};

enum TickJobId : int32_t {
    kJobProgress = 1,
    kJobStatistics = 2,
    kJobSpeedLimit = 3,
    kJobReachability = 4,
    kJobSpeedSample = 5,
    kJobSaveDownloading = 6,
};

class CTickScheduler {
public:
    static constexpr DWORD kTickMs = 100;

    CTickScheduler();
    ~CTickScheduler();
    static CTickScheduler& Instance();

    // Starts the thread once; later calls do nothing.
    bool Start();
    // Signals the stop event; the thread ends at its next wake-up.
    void Stop();
    bool Running() const;

    void AddJob(std::function<void()> routine, int32_t counter, int32_t period, int32_t id);
    // Adds the job unless one with this identifier is present; true when added.
    bool AddJobIfAbsent(std::function<void()> routine, int32_t counter, int32_t period, int32_t id);
    // Removes the first job with this identifier.
    void RemoveJob(int32_t id);
    bool HasJob(int32_t id);
    std::vector<int32_t> JobIds();

    // One tick: every job's counter advances; due jobs run on this thread.
    void RunTick();

private:
    static unsigned __stdcall ThreadMain(void* self);
    void Loop();

    CCriticalSection lock_;
    std::list<TickJob> jobs_;
    bool inTick_ = false;
    CHandle stopEvent_;
    CHandle thread_;
    std::atomic<LONG> started_{0};
};
