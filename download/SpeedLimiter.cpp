#include "download/SpeedLimiter.h"

namespace {
constexpr int32_t kMarginBytes = 10240;
}

GateAction DecideGate(const LimiterInput& in) {
    const int32_t speed = static_cast<int32_t>(in.speed);
    if (in.limitEnabled && in.limitKBps > 0 && in.hasCurrentTask) {
        const int32_t limit = in.limitKBps * 1024;
        if (speed > limit + kMarginBytes && !in.paused && !in.throttled) return GateAction::Close;
        // Below 20 KB/s a full margin would put the opening mark at or under
        // 0, which no speed reaches: the gate would stay shut for good.
        const int32_t openBelow = limit - (limit / 2 < kMarginBytes ? limit / 2 : kMarginBytes);
        if (speed < openBelow && !in.paused && in.throttled) return GateAction::Open;
        return GateAction::None;
    }
    // No limit (or nothing downloading): a gate the limiter left closed opens.
    if (!in.paused && in.throttled) return GateAction::Open;
    return GateAction::None;
}
