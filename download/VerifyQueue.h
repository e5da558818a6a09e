#pragma once
// The digest check of finished files, on a thread of its own: a match marks
// the task verified, a mismatch deletes the file and resets the task.
//
// While a file is still being fetched, the same thread hashes its complete
// leading segments as they arrive (read back from the output file, which the
// page cache still holds), so that when the last segment lands only the
// remainder is left to hash. Nothing else computes digests; every other
// thread only hands over paths and positions and never waits for this one.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/ScopedHandles.h"
#include "service/IntegrityCheck.h"
#include "service/Md5.h"

class CVerifyQueue : public IIntegrityCheck {
public:
    // How far past the hashed bytes of a file a segment may start.
    static constexpr uint64_t kReach = 64ull * 1048576;

    static CVerifyQueue& Instance();

    // Queues a final path for its verdict and wakes the check thread
    // (started on first use).
    void Enqueue(const std::wstring& finalPath) override;
    // The first `bytes` of a task's output file are written and final: the
    // check thread may hash them ahead of the verdict.
    void PrefixComplete(const std::wstring& key, uint64_t bytes);
    // Bytes at `offset` were written again: what was hashed from there on no
    // longer stands, and the file's hash starts again from its beginning.
    void Rewritten(const std::wstring& key, uint64_t offset);
    // The task is planned (again): its hash starts from the beginning. The
    // first `kept` bytes are final already (segments of an earlier run) and
    // may be hashed at once; the transfer is not held for them.
    void Restart(const std::wstring& key, uint64_t kept);
    // True when a segment of the task starting at `offset` is within reach
    // of its digest; otherwise waits up to `ms` for the digest to come
    // nearer and tells whether it did. Always true for a file the thread
    // does not follow (not planned, not readable, verdict given, stopped)
    // and while verdicts are due.
    bool WaitForReach(const std::wstring& key, uint64_t offset, DWORD ms);
    // How many leading bytes of the task's file are hashed ahead (for tests).
    uint64_t HashedAhead(const std::wstring& key);

    // Shutdown: the thread ends at its next wake-up.
    void Stop();

    // Lower-case MD5 of a file read through its wide path; the digest of
    // whatever could be read when it cannot be read to the end.
    static std::string FileDigest(const std::wstring& path);

    // What a digest that differs from the record's leads to, wherever it was
    // found: the task starts again from nothing, the mismatch is logged and
    // reported with both digests, and the file is deleted. The caller holds
    // no handle on the file.
    static void RecordMismatch(const std::wstring& path, const std::string& expected,
                               const std::string& digest);

private:
    // A file's digest so far. `generation` changes whenever what was hashed
    // is dropped, so that a pass that read outside the lock can tell.
    struct Partial {
        Md5Context context;
        uint64_t hashed = 0;                 // bytes fed into the context
        uint64_t complete = 0;               // leading bytes known to be final
        uint64_t kept = 0;                   // leading bytes final before the transfer began
        uint64_t nearestWaiter = kNoWaiter;  // the lowest offset a worker waits to reach
        uint32_t generation = 0;
        bool following = true;  // false once its ".temp" file could not be read
    };
    static constexpr uint64_t kNoWaiter = ~0ull;

    CVerifyQueue();
    static unsigned __stdcall ThreadMain(void*);
    void StartThread();
    void Wake();
    void Loop();
    bool TakeHead(std::wstring& path);
    bool HashAheadStep();
    bool Publish(const std::wstring& key, const Partial& work);
    bool WithinReach(const std::wstring& key, uint64_t offset);
    void WakeWaitersWithinReach(const std::wstring& key, Partial& partial);
    void Check(const std::wstring& path);
    std::string FinalDigest(const std::wstring& path, HANDLE file);
    static void Drop(Partial& partial);

    CCriticalSection lock_;  // guards the queue, the partial digests and the thread's start
    std::deque<std::wstring> queue_;
    std::map<std::wstring, Partial> partial_;
    uint32_t verdictsDue_ = 0;  // queued or being given
    std::vector<char> buffer_;  // the check thread's read buffer
    CConditionVariable moved_;  // under lock_: a file's digest moved on or stopped following
    CHandle wakeEvent_;         // auto-reset; made with the object
    CHandle thread_;
    std::atomic<LONG> running_{0};
    std::atomic<LONG> stopped_{0};
};
