#pragma once
// The twelve download workers and their queue of segments. Segments are
// taken from the head; failed ones go back to the head, so the oldest
// unfinished slices are always fetched first.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/ScopedHandles.h"
#include "download/SegmentInfo.h"

struct ThreadInfo {
    static constexpr uint32_t kAllocated = 4194312;
    static constexpr uint32_t kUsable = 4194308;

    CHandle thread;
    DWORD threadId = 0;
    std::unique_ptr<char[]> buffer;  // absent until allocated
    uint32_t capacity = 0;

    // Allocates the receive buffer: 4 attempts, 10 ms apart.
    bool CreateMemery();
};

class CThreadPool {
public:
    static constexpr int kWorkers = 12;

    static CThreadPool& Instance();

    // Creates the twelve workers once; later calls do nothing.
    void StartWorkers();
    // Start or resume: workers exist, dispatching on, transfers released.
    void Start();
    void Pause();
    // Final for the process: workers end, the queue is emptied, nothing is re-queued.
    void Stop();

    void Append(const SegmentInfo& segment);
    void PushFront(const SegmentInfo& segment);
    // The calling worker's receive buffer; false when it has none.
    bool GetThreadBuffer(DWORD threadId, char** buffer, uint32_t* capacity);
    // Process exit, after Stop: waits up to timeoutMs for every worker to
    // end by itself; true when none is left running.
    bool WaitForWorkers(DWORD timeoutMs);
    // Process exit: frees the buffers of workers that ended. Workers still
    // running are left alone (see TerminateRemainingWorkers).
    void StopWorkers();
    // The last resort of the exit: logs and terminates the workers still
    // running. Whatever lock or heap block they held stays taken, so the
    // caller must end the process without taking either; returns how many
    // were terminated.
    int TerminateRemainingWorkers();

    size_t QueueSize();
    std::vector<SegmentInfo> QueueCopy();

    // Tests only: ends every worker (held transfers are let go to end) and
    // leaves the pool as constructed, so that the next Start creates fresh
    // workers even after a finished download stopped the pool. False when a
    // worker did not end within a minute; the pool is then left stopped.
    // The program never calls it.
    bool ResetForTest();

private:
    CThreadPool();
    static unsigned __stdcall WorkerMain(void*);
    void TouchBuffer();
    void WorkerLoop();
    bool WaitForBaton();
    void PassBaton();
    bool TakeHead(SegmentInfo& segment);
    bool WaitForQuit();

    CCriticalSection lock_;
    std::vector<std::unique_ptr<ThreadInfo>> workers_;
    std::deque<SegmentInfo> queue_;
    std::atomic<LONG> dispatching_{0};
    std::atomic<LONG> stopped_{0};
    std::atomic<LONG> halted_{0};
    CHandle workEvent_;  // auto-reset: the baton passed from worker to worker
    CHandle quitEvent_;  // manual-reset
};
