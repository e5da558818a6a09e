#pragma once
// Which segments of each task are complete, the sum of all task sizes and
// the key of the task in transfer.
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/ScopedHandles.h"

class CSegmentTable {
public:
    static CSegmentTable& Instance();

    // A fresh entry: n segments, the first `done` of them complete.
    void Set(const std::wstring& key, uint32_t count, uint32_t done, uint64_t size);
    // Marks one segment; returns the task's progress in 1/10,000. `finished`
    // is true for exactly one caller: the one that completed the task.
    uint32_t MarkDone(const std::wstring& key, int32_t index, int32_t* firstUndone, bool* finished);
    uint32_t Progress(const std::wstring& key);
    // Planned and not yet complete: its segments are queued or with workers.
    bool InTransfer(const std::wstring& key);

    void SetTotal(uint64_t total);
    uint64_t Total();
    // The task in transfer, as the main window sets it; empty when none.
    void SetCurrentTask(const std::wstring& key);
    std::wstring CurrentTask();
    bool HasCurrentTask();

private:
    struct Entry {
        std::vector<int32_t> done;
        uint32_t firstUndone = 0;
        uint64_t size = 0;
        bool finished = false;
    };
    CCriticalSection lock_;
    std::map<std::wstring, Entry> entries_;
    uint64_t total_ = 0;
    std::wstring current_;
};
