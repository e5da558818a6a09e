/*
 * A single background thread wakes every kTickMs until the stop event is signalled, and each tick
 * runs every registered job whose counter reaches its period. The job list lives under lock_,
 * which is held while the routines run. A removal requested during a tick only marks the job, and
 * the tick erases marked jobs once the loop is over.
 */
#include "download/TickScheduler.h"

#include <process.h>

#include <algorithm>

// Auto-reset: one Stop wakes the Loop wait once and ends it.
CTickScheduler::CTickScheduler() : stopEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

CTickScheduler::~CTickScheduler() {
    Stop();
    if (thread_.valid()) WaitForSingleObject(thread_.get(), 2000);
}

CTickScheduler& CTickScheduler::Instance() {
    static CTickScheduler* scheduler = new CTickScheduler;  // lives until the process ends
    return *scheduler;
}

bool CTickScheduler::Start() {
    // Only the first call creates the thread; later calls return true.
    if (started_.exchange(1) != 0) return true;
    uintptr_t h = _beginthreadex(nullptr, 0, &CTickScheduler::ThreadMain, this, 0, nullptr);
    thread_ = CHandle(reinterpret_cast<HANDLE>(h));
    return thread_.valid();
}

void CTickScheduler::Stop() {
    if (stopEvent_.valid()) SetEvent(stopEvent_.get());
}

bool CTickScheduler::Running() const {
    return thread_.valid() && WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT;
}

unsigned __stdcall CTickScheduler::ThreadMain(void* self) {
    static_cast<CTickScheduler*>(self)->Loop();
    return 0;
}

// The time a tick spends running is added to each interval, so ticks drift later than exact
// kTickMs steps.
void CTickScheduler::Loop() {
    while (WaitForSingleObject(stopEvent_.get(), kTickMs) == WAIT_TIMEOUT) RunTick();
}

void CTickScheduler::RunTick() {
    CLock lock(lock_);
    inTick_ = true;
    for (TickJob& job : jobs_) {
        if (job.removed) continue;
        // A job added with counter c and period p first runs after p - c ticks: counter 0, period
        // 5 runs on the fifth tick; counter 4, period 5 runs on the first. After each run the
        // count starts again from 0.
        if (++job.counter < job.period) continue;
        job.counter = 0;
        if (job.routine) job.routine();
    }
    inTick_ = false;
    // Erased only after every routine has run, so the loop's iteration was never disturbed.
    jobs_.remove_if([](const TickJob& j) { return j.removed; });
}

void CTickScheduler::AddJob(std::function<void()> routine, int32_t counter, int32_t period, int32_t id) {
    CLock lock(lock_);
    // Duplicate ids are accepted here; AddJobIfAbsent is the variant that checks first.
    jobs_.push_back(TickJob{std::move(routine), counter, period, id, false});
}

bool CTickScheduler::AddJobIfAbsent(std::function<void()> routine, int32_t counter, int32_t period,
                                    int32_t id) {
    CLock lock(lock_);
    if (HasJob(id)) return false;
    AddJob(std::move(routine), counter, period, id);
    return true;
}

// Only the first live job with this id goes; duplicates stay.
void CTickScheduler::RemoveJob(int32_t id) {
    CLock lock(lock_);
    auto it =
        std::find_if(jobs_.begin(), jobs_.end(), [id](const TickJob& j) { return j.id == id && !j.removed; });
    if (it == jobs_.end()) return;
    // A job removing itself from its own routine must not pull the list
    // from under the running tick.
    if (inTick_) {
        it->removed = true;
    } else {
        jobs_.erase(it);
    }
}

bool CTickScheduler::HasJob(int32_t id) {
    CLock lock(lock_);
    return std::any_of(jobs_.begin(), jobs_.end(),
                       [id](const TickJob& j) { return j.id == id && !j.removed; });
}

// Jobs marked for removal in the running tick are already left out.
std::vector<int32_t> CTickScheduler::JobIds() {
    CLock lock(lock_);
    std::vector<int32_t> ids;
    for (const TickJob& j : jobs_) {
        if (!j.removed) ids.push_back(j.id);
    }
    return ids;
}
