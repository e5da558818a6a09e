/*
 * A fixed array of up to 64 slots, each a thread id with an atomic byte count. Reset claims slots
 * on one thread; Add, Get and Total scan the used slots without a lock. Total sums relaxed loads,
 * so it is a momentary sum, not one taken at a single instant.
 */
#include "download/ThreadByteCounters.h"

ThreadByteCounters& ThreadByteCounters::Instance() {
    static ThreadByteCounters* counters = new ThreadByteCounters;  // lives until the process ends
    return *counters;
}

ThreadByteCounters::Slot* ThreadByteCounters::Find(DWORD threadId) const {
    const int used = used_.load();
    for (int i = 0; i < used; ++i) {
        if (slots_[i].threadId.load() == threadId) return &slots_[i];
    }
    return nullptr;
}

void ThreadByteCounters::Reset(const std::vector<DWORD>& threadIds) {
    // Called only by the pool while it creates its workers, on one thread.
    for (DWORD id : threadIds) {
        if (Slot* s = Find(id)) {
            s->bytes.store(0);
            continue;
        }
        const int i = used_.load();
        // Past 64 slots the remaining ids get none, and their bytes are not counted.
        if (i >= kMaxThreads) return;
        slots_[i].bytes.store(0);
        slots_[i].threadId.store(id);
        // used_ is published last, so a scan that reads the new count finds the slot's id already
        // stored.
        used_.store(i + 1);
    }
}

void ThreadByteCounters::Add(DWORD threadId, uint32_t bytes) {
    if (Slot* s = Find(threadId)) s->bytes.fetch_add(bytes, std::memory_order_relaxed);
}

uint64_t ThreadByteCounters::Get(DWORD threadId) const {
    const Slot* s = Find(threadId);
    return s ? s->bytes.load() : 0;
}

uint64_t ThreadByteCounters::Total() const {
    uint64_t total = 0;
    const int used = used_.load();
    for (int i = 0; i < used; ++i) total += slots_[i].bytes.load(std::memory_order_relaxed);
    return total;
}
