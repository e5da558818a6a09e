/*
 * A process-wide map from task key to per-segment completion flags, guarded by one lock, which
 * also holds the sum of task sizes and the current task's key. Set builds or rebuilds an entry.
 * MarkDone flips one flag and advances firstUndone over the complete prefix, deriving progress
 * from that prefix alone. The finished latch lets exactly one MarkDone report completion. Progress
 * and InTransfer read the same entries under the same lock.
 */
#include "download/SegmentTable.h"

#include "download/SegmentArithmetic.h"

CSegmentTable& CSegmentTable::Instance() {
    static CSegmentTable* table = new CSegmentTable;  // lives until the process ends
    return *table;
}

void CSegmentTable::Set(const std::wstring& key, uint32_t count, uint32_t done, uint64_t size) {
    CLock lock(lock_);
    Entry& e = entries_[key];
    // Clamped so that firstUndone never passes count: Set(key, 4, 6, s) marks all four and sets
    // firstUndone to 4.
    if (done > count) done = count;
    // assign discards earlier flags, so calling Set again on a key restarts it, finished latch
    // included.
    e.done.assign(count, 0);
    for (uint32_t i = 0; i < done; ++i) e.done[i] = 1;
    e.firstUndone = done;
    e.size = size;
    e.finished = false;
}

uint32_t CSegmentTable::MarkDone(const std::wstring& key, int32_t index, int32_t* firstUndone,
                                 bool* finished) {
    CLock lock(lock_);
    *finished = false;
    auto it = entries_.find(key);
    // An unknown key reports progress 0, firstUndone 0 and not finished.
    if (it == entries_.end()) {
        *firstUndone = 0;
        return 0;
    }
    Entry& e = it->second;
    // An out-of-range index marks nothing. The scan below moves firstUndone past every consecutive
    // complete segment: with flags 1,0,1 it stays at 1, and marking index 1 moves it to 3.
    if (index >= 0 && uint32_t(index) < e.done.size()) e.done[index] = 1;
    while (e.firstUndone < e.done.size() && e.done[e.firstUndone]) ++e.firstUndone;
    *firstUndone = static_cast<int32_t>(e.firstUndone);
    const uint32_t progress = SegmentProgress(e.firstUndone, uint32_t(e.done.size()));
    // Once latched, later calls return the same progress with finished false; only Set clears the
    // latch.
    if (progress == kProgressScale && !e.finished) {
        e.finished = true;
        *finished = true;
    }
    return progress;
}

uint32_t CSegmentTable::Progress(const std::wstring& key) {
    CLock lock(lock_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0;
    return SegmentProgress(it->second.firstUndone, uint32_t(it->second.done.size()));
}

bool CSegmentTable::InTransfer(const std::wstring& key) {
    CLock lock(lock_);
    auto it = entries_.find(key);
    return it != entries_.end() && !it->second.finished;
}

void CSegmentTable::SetTotal(uint64_t total) {
    CLock lock(lock_);
    total_ = total;
}

uint64_t CSegmentTable::Total() {
    CLock lock(lock_);
    return total_;
}

void CSegmentTable::SetCurrentTask(const std::wstring& key) {
    CLock lock(lock_);
    current_ = key;
}

std::wstring CSegmentTable::CurrentTask() {
    CLock lock(lock_);
    return current_;
}

bool CSegmentTable::HasCurrentTask() {
    CLock lock(lock_);
    return !current_.empty();
}
