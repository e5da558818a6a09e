/*
 * Runs queued jobs and statistics posts on one worker thread, started lazily by the first Post or
 * statistics wake. One auto-reset event wakes both kinds of work, and the thread drains both
 * completely before it waits again. running_ is raised under the same lock that pops a job, so
 * Idle never sees an empty job queue while a popped job has yet to finish.
 */
#include "service/NetworkThread.h"

#include <process.h>

#include <memory>

#include "service/StatReporter.h"

CNetworkThread::CNetworkThread() : wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

CNetworkThread& CNetworkThread::Instance() {
    static CNetworkThread* thread = new CNetworkThread;  // lives until the process ends
    return *thread;
}

void CNetworkThread::EnsureStarted() {
    // Only the first caller sees 0 and starts the thread.
    if (started_.exchange(1) != 0) return;
    uintptr_t h = _beginthreadex(nullptr, 0, &CNetworkThread::ThreadMain, this, 0, nullptr);
    thread_ = CHandle(reinterpret_cast<HANDLE>(h));
}

void CNetworkThread::Post(std::function<void()> job) {
    {
        CLock hold(lock_);
        jobs_.push_back(std::move(job));
    }
    EnsureStarted();
    // The event is signalled after the push, so a woken thread either finds the job now or drains
    // it on the next pass.
    SetEvent(wake_.get());
}

void CNetworkThread::WakeForStatistics() {
    EnsureStarted();
    SetEvent(wake_.get());
}

bool CNetworkThread::Idle() {
    CLock hold(lock_);
    return jobs_.empty() && running_ == 0;
}

unsigned __stdcall CNetworkThread::ThreadMain(void* self) {
    static_cast<CNetworkThread*>(self)->Loop();
    return 0;
}

bool CNetworkThread::RunOneJob() {
    std::function<void()> job;
    {
        CLock hold(lock_);
        if (jobs_.empty()) return false;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = 1;
    }
    job();
    CLock hold(lock_);
    running_ = 0;
    return true;
}

// Jobs come first: one statistics event at a time goes out between them, so
// a queue of events to a slow service never delays an answer the window waits for.
void CNetworkThread::Loop() {
    for (;;) {
        WaitForSingleObject(wake_.get(), INFINITE);
        for (;;) {
            if (RunOneJob()) continue;
            {
                CLock hold(lock_);
                // This is raised before taking an event so that Idle cannot report idle while a
                // post is in flight.
                running_ = 1;
            }
            std::unique_ptr<StatEvent> event = CStatQueue::Instance().TakeFront();
            if (!event) {
                CLock hold(lock_);
                running_ = 0;
                break;
            }
            SendStatEvent(std::move(event));
            CLock hold(lock_);
            running_ = 0;
        }
    }
}
