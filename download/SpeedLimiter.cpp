#include "download/SpeedLimiter.h"

#include "download/WebRequest.h"

namespace {
constexpr int32_t kMarginBytes = 10240;
constexpr int32_t kLeastStore = 4096;

bool LimitInForce(const LimiterInput& in) {
    return in.limitEnabled && in.limitKBps > 0 && in.hasCurrentTask;
}
}  // namespace

GateAction DecideGate(const LimiterInput& in) {
    const int32_t speed = static_cast<int32_t>(in.speed);
    if (LimitInForce(in)) {
        const int32_t limit = in.limitKBps * 1024;
        if (speed > limit + kMarginBytes && !in.paused && !in.throttled) return GateAction::Close;
        // Up to 10 KB/s a full margin would put the opening mark at or under
        // 0, which no speed reaches: the gate would stay shut for good.
        const int32_t openBelow = limit > kMarginBytes ? limit - kMarginBytes : limit / 2;
        if (speed < openBelow && !in.paused && in.throttled) return GateAction::Open;
        return GateAction::None;
    }
    // No limit (or nothing downloading): a gate the limiter left closed opens.
    if (!in.paused && in.throttled) return GateAction::Open;
    return GateAction::None;
}

GateAction DecideLimitedGate(const LimiterInput& in, bool allowanceLeft, bool& averageHold) {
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
    const bool hold = averageHold || (LimitInForce(in) && !allowanceLeft);
    if (hold && !in.throttled) return GateAction::Close;
    if (!hold && in.throttled) return GateAction::Open;
    return GateAction::None;
}

int32_t RefilledAllowance(int32_t current, int32_t perSecond, uint32_t elapsedMs) {
    if (perSecond <= 0) return current;
    int32_t store = perSecond / 5;
    if (store < kLeastStore) store = kLeastStore;
    const int64_t added = static_cast<int64_t>(perSecond) * elapsedMs / 1000;
    int64_t next = static_cast<int64_t>(current) + added;
    if (next > store) next = store;
    return static_cast<int32_t>(next);
}

CSpeedLimiter& CSpeedLimiter::Instance() {
    static CSpeedLimiter* limiter = new CSpeedLimiter;  // lives until the process ends
    return *limiter;
}

void CSpeedLimiter::Tick(const LimiterInput& in, DWORD now) {
    const uint32_t elapsed = ticked_ ? now - lastTick_ : 0;
    lastTick_ = now;
    ticked_ = true;
    if (LimitInForce(in)) {
        const int32_t perSecond = in.limitKBps > kUnlimited / 1024 ? kUnlimited : in.limitKBps * 1024;
        int32_t current = allowance_.load();
        while (!allowance_.compare_exchange_weak(current,
                                                 RefilledAllowance(current, perSecond, elapsed))) {
        }
    } else {
        allowance_.store(kUnlimited);
    }
    CWebRequest& web = CWebRequest::Instance();
    switch (DecideLimitedGate(in, allowance_.load() > 0, averageHold_)) {
        case GateAction::Close: web.Throttle(true); break;
        case GateAction::Open: web.Throttle(false); break;
        case GateAction::None: break;
    }
}

bool CSpeedLimiter::Spend(uint32_t bytes) {
    const int32_t cost = bytes > static_cast<uint32_t>(kUnlimited) ? kUnlimited
                                                                    : static_cast<int32_t>(bytes);
    return allowance_.fetch_sub(cost) - cost > 0;
}
