#include "download/ThreadPool.h"

#include <process.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "base/Log.h"
#include "download/ThreadByteCounters.h"
#include "download/WebRequest.h"
#include "service/DownLoadConfig.h"

namespace {
constexpr DWORD kWaitStepMs = 100;
}

bool ThreadInfo::CreateMemery() {
    for (int attempt = 0; attempt < 4; ++attempt) {
        buffer.reset(new (std::nothrow) char[kAllocated]);
        if (buffer) {
            capacity = kUsable;
            return true;
        }
        Sleep(10);
    }
    WriteLogLine(L"CreateMemery Failed");
    return false;
}

CThreadPool::CThreadPool()
    : workEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      quitEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CThreadPool& CThreadPool::Instance() {
    static CThreadPool* pool = new CThreadPool;  // lives until the process ends
    return *pool;
}

void CThreadPool::StartWorkers() {
    {
        CLock lock(lock_);
        std::vector<DWORD> ids;
        if (!workers_.empty()) return;
        for (int i = 0; i < kWorkers; ++i) {
            auto info = std::make_unique<ThreadInfo>();
            unsigned id = 0;
            uintptr_t h = _beginthreadex(nullptr, 0, &CThreadPool::WorkerMain, nullptr, 0, &id);
            if (h == 0) continue;
            info->thread = CHandle(reinterpret_cast<HANDLE>(h));
            info->threadId = id;
            info->CreateMemery();
            ids.push_back(id);
            workers_.push_back(std::move(info));
        }
        // Still under the lock: a new worker that already took a segment
        // blocks on it before its first read needs its entry and counter.
        CDownLoadConfig::Instance().RegisterWorkers(std::vector<uint32_t>(ids.begin(), ids.end()));
        ThreadByteCounters::Instance().Reset(ids);
    }
}

void CThreadPool::Start() {
    StartWorkers();
    {
        CLock lock(lock_);
        dispatching_.store(1);
        SetEvent(workEvent_.get());
    }
    CWebRequest::Instance().Resume();
}

void CThreadPool::Pause() {
    {
        CLock lock(lock_);
        dispatching_.store(0);
        ResetEvent(workEvent_.get());
    }
    CWebRequest::Instance().Pause();
}

void CThreadPool::Stop() {
    CLock lock(lock_);
    stopped_.store(1);
    halted_.store(1);
    dispatching_.store(1);
    SetEvent(workEvent_.get());
    SetEvent(quitEvent_.get());
    queue_.clear();
}

bool CThreadPool::ResetForTest() {
    Stop();
    CWebRequest::Instance().Resume();  // a paused transfer is held at the gate
    if (!WaitForWorkers(60000)) return false;
    CLock lock(lock_);
    workers_.clear();
    queue_.clear();
    dispatching_.store(0);
    stopped_.store(0);
    halted_.store(0);
    ResetEvent(workEvent_.get());
    ResetEvent(quitEvent_.get());
    return true;
}

void CThreadPool::Append(const SegmentInfo& segment) {
    CLock lock(lock_);
    queue_.push_back(segment);
}

void CThreadPool::PushFront(const SegmentInfo& segment) {
    CLock lock(lock_);
    if (stopped_.load()) return;
    queue_.push_front(segment);
}

bool CThreadPool::GetThreadBuffer(DWORD threadId, char** buffer, uint32_t* capacity) {
    CLock lock(lock_);
    *buffer = nullptr;
    *capacity = 0;
    for (auto it = workers_.rbegin(); it != workers_.rend(); ++it) {
        ThreadInfo& info = **it;
        if (info.threadId != threadId) continue;
        if (!info.buffer) info.CreateMemery();
        *buffer = info.buffer.get();
        *capacity = info.buffer ? info.capacity : 0;
        break;
    }
    return *buffer && *capacity > 0;
}

bool CThreadPool::WaitForWorkers(DWORD timeoutMs) {
    std::vector<HANDLE> running;
    {
        CLock lock(lock_);
        for (const auto& w : workers_) {
            if (w->thread.valid()) running.push_back(w->thread.get());
        }
    }
    // Only this thread closes the handles (StopWorkers), so they stay valid.
    if (running.empty()) return true;
    return WaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), TRUE, timeoutMs) !=
           WAIT_TIMEOUT;
}

namespace {
bool StillRunning(const ThreadInfo& info) {
    DWORD code = 0;
    return info.thread.valid() && GetExitCodeThread(info.thread.get(), &code) && code == STILL_ACTIVE;
}
}  // namespace

void CThreadPool::StopWorkers() {
    CLock lock(lock_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (StillRunning(**it)) {
            ++it;  // its buffer may be in use yet
        } else {
            it = workers_.erase(it);
        }
    }
}

int CThreadPool::TerminateRemainingWorkers() {
    // Everything that allocates or locks happens before the first
    // TerminateThread: the log lines are formatted and written while every
    // worker still runs, the handles are collected into a fixed array.
    HANDLE doomed[kWorkers] = {};
    int count = 0;
    {
        CLock lock(lock_);
        for (auto it = workers_.rbegin(); it != workers_.rend() && count < kWorkers; ++it) {
            ThreadInfo& info = **it;
            if (!StillRunning(info)) continue;
            wchar_t text[200];
            swprintf(text, 200, L"~ThreadInfo TerminateThread threadCode = %d, threadId =%d ",
                     int(STILL_ACTIVE), int(info.threadId));
            WriteLogLine(text);
            doomed[count++] = info.thread.get();
        }
    }
    for (int i = 0; i < count; ++i) TerminateThread(doomed[i], STILL_ACTIVE);
    return count;
}

size_t CThreadPool::QueueSize() {
    CLock lock(lock_);
    return queue_.size();
}

std::vector<SegmentInfo> CThreadPool::QueueCopy() {
    CLock lock(lock_);
    return std::vector<SegmentInfo>(queue_.begin(), queue_.end());
}

unsigned __stdcall CThreadPool::WorkerMain(void*) {
    Instance().TouchBuffer();
    Instance().WorkerLoop();
    return 0;
}

// Writes every page of the worker's buffer once, before its first read. Wine
// makes sure a receive buffer is writable by reading and then writing a byte
// of each page; on a page never touched, the read maps the shared zero page
// and the write must then replace it and flush the other processors' TLBs.
// Under a hypervisor that cost 0.15-0.2 s of CPU for twelve fresh 4 MiB
// buffers in the first segments of a download; written first, a page is
// simply made.
void CThreadPool::TouchBuffer() {
    char* buffer = nullptr;
    uint32_t capacity = 0;
    if (GetThreadBuffer(GetCurrentThreadId(), &buffer, &capacity)) memset(buffer, 0, capacity);
}

// Waits for the baton in 100 ms steps; false once the pool is stopped.
bool CThreadPool::WaitForBaton() {
    while (WaitForSingleObject(workEvent_.get(), kWaitStepMs) == WAIT_TIMEOUT) {
        if (stopped_.load()) return false;
    }
    PassBaton();  // wake the next waiting worker too
    return !stopped_.load();
}

// Under the lock that Pause takes: a pause landing between a worker's wait
// and this signal must not find the baton passed on again after it, or the
// workers would keep taking and returning the head while paused.
void CThreadPool::PassBaton() {
    CLock lock(lock_);
    if (dispatching_.load()) SetEvent(workEvent_.get());
}

bool CThreadPool::TakeHead(SegmentInfo& segment) {
    CLock lock(lock_);
    if (queue_.empty()) return false;
    segment = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

// True when the worker should end.
bool CThreadPool::WaitForQuit() {
    if (WaitForSingleObject(quitEvent_.get(), kWaitStepMs) == WAIT_OBJECT_0) {
        SetEvent(quitEvent_.get());
        stopped_.store(1);
        return true;
    }
    return stopped_.load() != 0;
}

void CThreadPool::WorkerLoop() {
    if (stopped_.load()) return;
    WorkerPace pace;  // carried from one segment to the next
    // A new worker waits for the baton before it looks at the queue: the
    // planning that created it fills the queue just after, and a worker that
    // found it empty would sleep a whole wait step before the first request.
    for (bool fresh = true;; fresh = false) {
        if (halted_.load() || (!fresh && QueueSize() == 0) || !WaitForBaton()) {
            if (WaitForQuit()) return;
            continue;
        }
        PassBaton();
        SegmentInfo segment;
        if (!TakeHead(segment)) continue;
        if (dispatching_.load()) {
            CWebRequest::Instance().Request(&segment, pace);
        } else {
            PushFront(segment);  // a pause came between the wait and the take
        }
    }
}
