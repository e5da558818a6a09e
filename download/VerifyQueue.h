#pragma once
// The digest check of finished files, on a thread of its own: a match marks
// the task verified, a mismatch deletes the file and resets the task.
#include <windows.h>

#include <atomic>
#include <deque>
#include <string>

#include "download/WinHandles.h"
#include "service/IntegrityCheck.h"

class CVerifyQueue : public IIntegrityCheck {
public:
    static CVerifyQueue& Instance();

    // Queues a final path and wakes the check thread (started on first use).
    void Enqueue(const std::wstring& finalPath) override;
    // Shutdown: the thread ends at its next wake-up.
    void Stop();
    bool ThreadRunning() const;

    // Lower-case MD5 of a file read through its wide path; the digest of
    // whatever could be read when it cannot be read to the end.
    static std::string FileDigest(const std::wstring& path);

private:
    CVerifyQueue();
    static unsigned __stdcall ThreadMain(void*);
    void Loop();
    bool WaitForWork();
    bool TakeHead(std::wstring& path);
    void Check(const std::wstring& path);

    CCriticalSection lock_;
    std::deque<std::wstring> queue_;
    CHandle wakeEvent_;
    CHandle thread_;
    std::atomic<LONG> started_{0};
    std::atomic<LONG> running_{0};
};
