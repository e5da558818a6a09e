#pragma once
// Bytes received by each worker thread since it started. Workers add to their
// own slot without a lock; slots are assigned when the workers are created.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

class ThreadByteCounters {
public:
    static constexpr int kMaxThreads = 64;

    static ThreadByteCounters& Instance();

    // Gives each thread a slot set to 0 (an existing slot is reset).
    void Reset(const std::vector<DWORD>& threadIds);
    // Adds to the calling worker's slot; threads without a slot are not counted.
    void Add(DWORD threadId, uint32_t bytes);
    uint64_t Get(DWORD threadId) const;
    uint64_t Total() const;

private:
    struct Slot {
        std::atomic<DWORD> threadId{0};
        std::atomic<uint64_t> bytes{0};
    };
    Slot* Find(DWORD threadId) const;

    mutable Slot slots_[kMaxThreads];
    std::atomic<int> used_{0};
};
