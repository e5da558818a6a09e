#pragma once
// The speed limit. Two things hold the run gate shut:
// - the byte allowance: every tick adds the limit's worth of the time since
//   the last tick; a limited read asks for its bytes first and reads no more
//   than it was granted, and a spent allowance shuts the gate until the next
//   tick refills it. Reads never overdraw it, so no read runs ahead of the
//   limit, however fast the link;
// - the ten-second average speed, for bytes that came by another road (a
//   large read under way when the limit was switched on): shut while it is
//   more than 10 KB/s above the limit, open again once it is more than
//   10 KB/s below.
#include <windows.h>

#include <atomic>
#include <cstdint>

enum class GateAction { None, Close, Open };

struct LimiterInput {
    bool limitEnabled = false;
    int32_t limitKBps = 0;
    bool hasCurrentTask = false;
    uint32_t speed = 0;  // bytes per second, the average of the last ten seconds
    bool paused = false;
    bool throttled = false;
};

// The average rule alone, with `throttled` as its remembered state.
GateAction DecideGate(const LimiterInput& in);

// Both rules. `averageHold` is the average rule's own memory, kept between
// ticks; `allowanceLeft` tells whether the allowance still has bytes.
GateAction DecideLimitedGate(const LimiterInput& in, bool allowanceLeft, bool& averageHold);

// The allowance after a refill: `perSecond` bytes a second for `elapsedMs`.
// What is in store after a refill is at most that refill, and never less
// than a tenth nor more than a fifth of a second's worth: a tick that came
// late makes up for its delay, but an idle spell does not turn into a burst.
// A debt (negative) is paid off first.
int32_t RefilledAllowance(int32_t current, int32_t perSecond, uint32_t elapsedMs);

// Bytes a second for a limit in KB/s; 0 when no limit is set.
int32_t LimitBytesPerSecond(const LimiterInput& in);

class CSpeedLimiter {
public:
    CSpeedLimiter() = default;
    static CSpeedLimiter& Instance();

    // The limiter job's first half, every tick: refills the allowance for
    // the time since the last tick; with no limit set it empties it, so that
    // a limit switched on later starts with nothing in store.
    void Refill(const LimiterInput& in, DWORD now);
    // The second half: what to do with the gate, given the flags as they are
    // now. Called under the gate's lock.
    GateAction Decide(const LimiterInput& in);

    // A limited read asks for `wanted` bytes and may read what it is granted:
    // at most what is left, 0 once the allowance is spent.
    uint32_t Take(uint32_t wanted);
    // A read that got less than its grant gives the rest back.
    void GiveBack(uint32_t unused);

    int32_t Allowance() const { return allowance_.load(); }

private:
    // Nothing until the first tick: a limited read before it waits for the
    // limiter instead of running free.
    std::atomic<int32_t> allowance_{0};
    bool averageHold_ = false;  // only the scheduler's thread touches these
    DWORD lastTick_ = 0;
    bool ticked_ = false;
};
