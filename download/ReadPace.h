#pragma once
// Whether a worker asks what has arrived before each read without a speed
// limit. Asking costs Wine's WinINet an extra receive and more than half of a
// fast transfer's time (1 GiB: 1.3-1.5 s of transfer without, 2.6-3.6 s
// with). A worker asks until a whole read size has come within a short
// spell, and asks again after a read that kept it waiting and at the start of
// every body: on a slow link a read never waits for more than has come, so a
// pause or the exit is seen between reads, and a server that was fast for the
// last segment and is slow for this one does not hold the worker for a whole
// read sized from the fast spell.
#include <windows.h>

#include <cstdint>

// The read size without a speed limit (never more than the buffer has room for).
constexpr uint32_t kUnlimitedReadSize = 524288;

class CReadPace {
public:
    static constexpr DWORD kSlowReadMs = 50;

    // A new body: the pace of the last one says nothing about this one.
    void Begin() {
        askFirst_ = true;
        spellBytes_ = 0;
    }
    bool AskFirst() const { return askFirst_; }
    // After a read of `got` bytes that began at `began` and ended at `now`.
    void Note(DWORD began, DWORD now, uint32_t got);

private:
    bool askFirst_ = true;
    DWORD spellStart_ = 0;
    uint32_t spellBytes_ = 0;
};
