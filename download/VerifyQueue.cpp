#include "download/VerifyQueue.h"

#include <process.h>

#include <filesystem>
#include <fstream>

#include "base/AppMessages.h"
#include "base/Log.h"
#include "base/TextConv.h"
#include "download/EngineLinks.h"
#include "download/WebRequest.h"
#include "service/DownLoadConfig.h"
#include "service/Md5.h"

namespace {
constexpr DWORD kWakeWaitMs = 1000;
constexpr int kWakeWaits = 100;
}  // namespace

CVerifyQueue::CVerifyQueue() { SetIntegrityCheck(this); }

CVerifyQueue& CVerifyQueue::Instance() {
    static CVerifyQueue* queue = new CVerifyQueue;  // lives until the process ends
    return *queue;
}

void CVerifyQueue::Enqueue(const std::wstring& finalPath) {
    if (started_.exchange(1) == 0) {
        wakeEvent_ = CHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        running_.store(1);
        uintptr_t h = _beginthreadex(nullptr, 0, &CVerifyQueue::ThreadMain, this, 0, nullptr);
        thread_ = CHandle(reinterpret_cast<HANDLE>(h));
    }
    {
        CLock lock(lock_);
        queue_.push_back(finalPath);
    }
    SetEvent(wakeEvent_.get());
}

void CVerifyQueue::Stop() {
    running_.store(0);
    if (wakeEvent_.valid()) SetEvent(wakeEvent_.get());
}

bool CVerifyQueue::ThreadRunning() const {
    return thread_.valid() && WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT;
}

unsigned __stdcall CVerifyQueue::ThreadMain(void* self) {
    static_cast<CVerifyQueue*>(self)->Loop();
    return 0;
}

// False once running is cleared.
bool CVerifyQueue::WaitForWork() {
    for (int i = 0; i < kWakeWaits; ++i) {
        const DWORD r = WaitForSingleObject(wakeEvent_.get(), kWakeWaitMs);
        if (!running_.load()) return false;
        if (r == WAIT_OBJECT_0) break;
    }
    return true;
}

bool CVerifyQueue::TakeHead(std::wstring& path) {
    CLock lock(lock_);
    if (queue_.empty()) return false;
    path = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

void CVerifyQueue::Loop() {
    while (WaitForWork()) {
        // Every queued file is checked now: a second file handed over before
        // the wake-up must not wait for the next signal (up to 100 s).
        std::wstring path;
        while (running_.load() && TakeHead(path)) Check(path);
    }
}

std::string CVerifyQueue::FileDigest(const std::wstring& path) {
    Md5Context context;
    // Through the wide path: a folder outside the ANSI code page must still open.
    std::ifstream in(std::filesystem::path(path), std::ios::in | std::ios::binary);
    Md5OfStream(context, in);
    return context.HexDigest();
}

void CVerifyQueue::Check(const std::wstring& path) {
    const std::string digest = FileDigest(path);
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    TaskRecord& task = config.TaskFor(path);
    std::string expected;
    {
        CDownLoadConfig::ScopedLock lock(config);
        expected = task.md5;
    }
    WPARAM matched = 0;
    if (digest == expected) {
        config.MarkTaskDone(path);
        CWebRequest::Instance().CloseConnection(path);
        WriteLogLine(path + L" MD5 success");
        matched = 1;
    } else {
        task.sel.store(0);
        task.status.store(kTaskNotStarted);
        config.SetOverallStatus(kOverallInProgress);
        const std::wstring text = path + L" MD5 failed；" + L"TRUE_MD5=" + AnsiToWide(expected) +
                                  L",FALSE_MD5=" + AnsiToWide(digest);
        WriteLogLine(text);
        ReportEngineException(2, text);
        DeleteFileW(path.c_str());
    }
    PostToMainWindow(WM_VERIFY_DONE, matched, 0);
}
