#pragma once
// The speed limit. Two things hold the run gate shut:
// - the ten-second average speed: shut while it is more than 10 KB/s above the
//   limit, open again once it is more than 10 KB/s below;
// - the byte allowance: every tick adds the limit's worth of the time since the
//   last tick, every limited read spends what it got, and a spent allowance
//   shuts the gate until the next tick refills it. Without it the average alone
//   lets all twelve transfers run at the link's full speed between two samples,
//   which on a fast link is many times the limit.
#include <windows.h>

#include <atomic>
#include <cstdint>

enum class GateAction { None, Close, Open };

struct LimiterInput {
    bool limitEnabled = false;
    int32_t limitKBps = 0;
    bool hasCurrentTask = false;
    uint32_t speed = 0;   // bytes per 1,024 ms
    bool paused = false;
    bool throttled = false;
};

// The average rule alone, with `throttled` as its remembered state.
GateAction DecideGate(const LimiterInput& in);

// Both rules. `averageHold` is the average rule's own memory, kept between
// ticks; `allowanceLeft` tells whether the allowance still has bytes.
GateAction DecideLimitedGate(const LimiterInput& in, bool allowanceLeft, bool& averageHold);

// The allowance after a refill: `perSecond` bytes a second for `elapsedMs`,
// never more than a fifth of a second's worth (at least 4 KiB) in store, so an
// idle spell does not turn into a burst. A debt (negative) is paid off first.
int32_t RefilledAllowance(int32_t current, int32_t perSecond, uint32_t elapsedMs);

class CSpeedLimiter {
public:
    static CSpeedLimiter& Instance();

    // The limiter job, every tick: refills the allowance and opens or shuts
    // the gate through CWebRequest.
    void Tick(const LimiterInput& in, DWORD now);
    // A limited read spends what it got; false once the allowance is spent.
    bool Spend(uint32_t bytes);

    int32_t Allowance() const { return allowance_.load(); }

private:
    // No limit in force: reads never run out.
    static constexpr int32_t kUnlimited = 0x3FFFFFFF;

    // Nothing until the first tick: a limited read before it waits for the
    // limiter instead of running free.
    std::atomic<int32_t> allowance_{0};
    bool averageHold_ = false;  // only the scheduler's thread touches these
    DWORD lastTick_ = 0;
    bool ticked_ = false;
};
