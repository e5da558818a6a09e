/*
 * The gate decisions are pure functions. DecideGate applies the ten-second average rule with
 * kMarginBytes of hysteresis, and DecideLimitedGate adds the allowance to it. RefilledAllowance
 * computes each tick's refill. CSpeedLimiter keeps the allowance in an atomic: worker reads Take
 * and GiveBack concurrently, while the scheduler thread calls Refill, then Decide.
 */
#include "download/SpeedLimiter.h"

namespace {
constexpr int32_t kMarginBytes = 10240;
// Far above any limit the settings allow; keeps the arithmetic in range for
// a damaged value.
constexpr int32_t kMostKBps = 1 << 20;

bool LimitInForce(const LimiterInput& in) { return in.limitEnabled && in.limitKBps > 0 && in.hasCurrentTask; }
}  // namespace

GateAction DecideGate(const LimiterInput& in) {
    const int32_t speed = static_cast<int32_t>(in.speed);
    if (LimitInForce(in)) {
        // With limitKBps 100 the limit is 102400 B/s; the gate closes above 112640 and opens below
        // 92160.
        const int32_t limit = in.limitKBps * 1024;
        // Closes only a gate that is open and not held by a pause.
        if (speed > limit + kMarginBytes && !in.paused && !in.throttled) return GateAction::Close;
        // Up to 10 KB/s a full margin would put the opening mark at or under
        // 0, which no speed reaches: the gate would stay shut for good.
        const int32_t openBelow = limit > kMarginBytes ? limit - kMarginBytes : limit / 2;
        // With limitKBps 5 the limit is 5120, not above the margin, so the gate opens below 2560.
        if (speed < openBelow && !in.paused && in.throttled) return GateAction::Open;
        return GateAction::None;
    }
    // No limit (or nothing downloading): a gate the limiter left closed opens.
    if (!in.paused && in.throttled) return GateAction::Open;
    return GateAction::None;
}

GateAction DecideLimitedGate(const LimiterInput& in, bool allowanceLeft, bool& averageHold) {
    // A copy with paused cleared and throttled set to averageHold, so the average rule keeps its
    // own state even while a pause or the allowance holds the gate.
    LimiterInput average = in;
    average.paused = false;
    average.throttled = averageHold;
    switch (DecideGate(average)) {
    case GateAction::Close: averageHold = true; break;
    case GateAction::Open: averageHold = false; break;
    case GateAction::None: break;
    }
    // The player's pause owns the gate.
    if (in.paused) return GateAction::None;
    // The allowance counts only while a limit is in force; zero or a debt counts as spent.
    const bool hold = averageHold || (LimitInForce(in) && !allowanceLeft);
    // Acts only on a change: Close when the gate is open, Open when it is shut.
    if (hold && !in.throttled) return GateAction::Close;
    if (!hold && in.throttled) return GateAction::Open;
    return GateAction::None;
}

// perSecond 102400: after 100 ms added is 10240 and the cap is 10240, so 0 becomes 10240. After
// 500 ms added is 51200 but the cap is 20480, so the result is 20480. A debt of -30000 after 100
// ms becomes -19760. With elapsed 0, added is 0 and current is returned, capped at a tenth.
int32_t RefilledAllowance(int32_t current, int32_t perSecond, uint32_t elapsedMs) {
    if (perSecond <= 0) return current;
    // 64-bit, because perSecond can reach 2^30 and its product with the milliseconds would
    // overflow 32 bits.
    const int64_t added = static_cast<int64_t>(perSecond) * elapsedMs / 1000;
    const int64_t least = perSecond / 10;
    const int64_t most = perSecond / 5;
    const int64_t store = added < least ? least : (added > most ? most : added);
    const int64_t next = static_cast<int64_t>(current) + added;
    return static_cast<int32_t>(next > store ? store : next);
}

int32_t LimitBytesPerSecond(const LimiterInput& in) {
    if (!in.limitEnabled || in.limitKBps <= 0) return 0;
    // Capped so that the product stays in range: 2^20 * 1024 = 2^30.
    return (in.limitKBps > kMostKBps ? kMostKBps : in.limitKBps) * 1024;
}

CSpeedLimiter& CSpeedLimiter::Instance() {
    static CSpeedLimiter* limiter = new CSpeedLimiter;  // lives until the process ends
    return *limiter;
}

void CSpeedLimiter::Refill(const LimiterInput& in, DWORD now) {
    // The first tick adds nothing. Unsigned subtraction keeps elapsed correct across the tick
    // counter's wraparound.
    const uint32_t elapsed = ticked_ ? now - lastTick_ : 0;
    lastTick_ = now;
    ticked_ = true;
    const int32_t perSecond = LimitBytesPerSecond(in);
    if (perSecond == 0) {
        // Storing 0 also clears any debt.
        allowance_.store(0);
        return;
    }
    int32_t current = allowance_.load();
    // A compare-exchange loop, because workers may Take or GiveBack between the load and the
    // store; a failed exchange reloads current and recomputes.
    while (!allowance_.compare_exchange_weak(current, RefilledAllowance(current, perSecond, elapsed))) {
    }
}

GateAction CSpeedLimiter::Decide(const LimiterInput& in) {
    return DecideLimitedGate(in, allowance_.load() > 0, averageHold_);
}

uint32_t CSpeedLimiter::Take(uint32_t wanted) {
    int32_t current = allowance_.load();
    for (;;) {
        if (current <= 0 || wanted == 0) return 0;
        const int32_t grant =
            static_cast<uint32_t>(current) < wanted ? current : static_cast<int32_t>(wanted);
        if (allowance_.compare_exchange_weak(current, current - grant)) {
            return static_cast<uint32_t>(grant);
        }
    }
}

void CSpeedLimiter::GiveBack(uint32_t unused) {
    if (unused > 0) allowance_.fetch_add(static_cast<int32_t>(unused));
}
