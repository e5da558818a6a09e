#pragma once
// The speed limit: closes the run gate while the measured speed is more than
// 10 KB/s above the limit and opens it once it is more than 10 KB/s below.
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

GateAction DecideGate(const LimiterInput& in);
