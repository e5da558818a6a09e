/*
 * Tests the pieces that measure and cap download speed: the limiter's gate decisions, the refill
 * of its byte allowance, the speed meter's ring of samples and the per-thread byte counters.
 * DecideGate turns the limit, measured speed, pause and current throttled state into Close, Open
 * or None. DecideLimitedGate also weighs whether allowance is left and updates a hold flag.
 * RefilledAllowance tops up the allowance for the time since the last tick. SimulatedTransfer runs
 * CSpeedLimiter and CSpeedMeter together on a virtual clock: each tick reads the meter, refills
 * and decides the gate, and the reads between ticks take from the allowance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "download/SpeedLimiter.h"
#include "download/SpeedMeter.h"
#include "download/ThreadByteCounters.h"

namespace {

struct GateCase {
    const char* what;
    LimiterInput in;
    GateAction expected;
};

// The cases bear out a margin of 10,240 bytes around the limit: at 100 KB/s (102,400 B/s) a speed
// above 112,640 closes the gate and one below 92,160 opens it, and at or between the marks the
// gate keeps its state. At 10 KB/s and 1 KB/s the low mark is half the limit, 5,120 and 512. A
// pause leaves the gate alone, while no limit, a limit of 0 or no current task opens a closed
// gate.
TEST(SpeedLimiter, Thresholds) {
    // {limitEnabled, limitKBps, hasCurrentTask, speed, paused, throttled}
    const GateCase cases[] = {
        {"above high mark closes", {true, 100, true, 112641, false, false}, GateAction::Close},
        {"at high mark stays", {true, 100, true, 112640, false, false}, GateAction::None},
        {"between marks stays open", {true, 100, true, 100000, false, false}, GateAction::None},
        {"between marks stays closed", {true, 100, true, 100000, false, true}, GateAction::None},
        {"below low mark opens", {true, 100, true, 92159, false, true}, GateAction::Open},
        {"at low mark stays closed", {true, 100, true, 92160, false, true}, GateAction::None},
        {"already closed", {true, 100, true, 200000, false, true}, GateAction::None},
        {"paused: no close", {true, 100, true, 200000, true, false}, GateAction::None},
        {"paused: no open", {true, 100, true, 0, true, true}, GateAction::None},
        {"limit off opens", {false, 100, true, 200000, false, true}, GateAction::Open},
        {"limit 0 opens", {true, 0, true, 200000, false, true}, GateAction::Open},
        {"no current task opens", {true, 100, false, 200000, false, true}, GateAction::Open},
        {"limit off, paused", {false, 100, true, 0, true, true}, GateAction::None},
        {"limit off, open", {false, 100, true, 200000, false, false}, GateAction::None},
        {"1 KB/s, idle opens", {true, 1, true, 0, false, true}, GateAction::Open},
        {"1 KB/s, at half stays", {true, 1, true, 512, false, true}, GateAction::None},
        {"10 KB/s, slow opens", {true, 10, true, 5119, false, true}, GateAction::Open},
        {"20 KB/s keeps the full margin", {true, 20, true, 10239, false, true}, GateAction::Open},
        {"20 KB/s at low mark", {true, 20, true, 10240, false, true}, GateAction::None},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecideGate(c.in), c.expected);
    }
}

struct LimitedGateCase {
    const char* what;
    LimiterInput in;
    bool allowanceLeft;
    bool holdBefore;
    GateAction expected;
    bool holdAfter;
};

// An open gate with no allowance left closes even between the marks, and a refilled allowance
// reopens it there. A speed above the high mark sets the hold, which keeps the gate shut between
// the marks whatever the allowance and is cleared below the low mark. Below the low mark a spent
// allowance still keeps the gate shut, though the hold is gone.
TEST(SpeedLimiter, AverageAndAllowanceTogether) {
    // {limitEnabled, limitKBps, hasCurrentTask, speed, paused, throttled}
    const LimitedGateCase cases[] = {
        {"spent allowance shuts an open gate at the limit",
         {true, 100, true, 100000, false, false},
         false,
         false,
         GateAction::Close,
         false},
        {"refilled allowance reopens it at the limit",
         {true, 100, true, 100000, false, true},
         true,
         false,
         GateAction::Open,
         false},
        {"average above the limit holds despite an allowance",
         {true, 100, true, 112641, false, false},
         true,
         false,
         GateAction::Close,
         true},
        {"average hold lasts between the marks",
         {true, 100, true, 100000, false, true},
         true,
         true,
         GateAction::None,
         true},
        {"average hold ends below the low mark",
         {true, 100, true, 92159, false, true},
         true,
         true,
         GateAction::Open,
         false},
        {"below the low mark a spent allowance still holds",
         {true, 100, true, 92159, false, true},
         false,
         true,
         GateAction::None,
         false},
        {"paused: the gate is the player's",
         {true, 100, true, 100000, true, false},
         false,
         false,
         GateAction::None,
         false},
        {"no limit: the allowance does not count",
         {false, 100, true, 0, false, true},
         false,
         true,
         GateAction::Open,
         false},
        {"no current task: the gate opens",
         {true, 100, false, 0, false, true},
         false,
         false,
         GateAction::Open,
         false},
    };
    for (const LimitedGateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // DecideLimitedGate updates the hold flag through this reference, and the flag is checked
        // afterwards.
        bool hold = c.holdBefore;
        EXPECT_EQ(DecideLimitedGate(c.in, c.allowanceLeft, hold), c.expected);
        EXPECT_EQ(hold, c.holdAfter);
    }
}

// The refill adds perSecond times the elapsed milliseconds over 1,000 and pays off a negative
// balance first: -3,000 plus 10,240 gives 7,240. The result is capped at a fifth of a second,
// 20,480 bytes at 100 KB/s. A balance already in store does not stack: 10,240 left after a 100 ms
// tick stays 10,240, and a store above the cap comes back as 10,240. A long stall at 1,048,576 B/s
// still ends at 209,715.
TEST(SpeedLimiter, AllowanceRefill) {
    struct Case {
        const char* what;
        int32_t current, perSecond;
        uint32_t elapsedMs;
        int32_t expected;
    } const cases[] = {
        {"a tick of 100 ms at 100 KB/s", 0, 102400, 100, 10240},
        {"a debt is paid off first", -3000, 102400, 100, 7240},
        {"a fifth of a second is the most in store", 0, 102400, 5000, 20480},
        {"a late tick makes up for its delay", 0, 102400, 150, 15360},
        {"an idle tick keeps a tenth of a second", 10240, 102400, 100, 10240},
        {"an early tick keeps a tenth of a second", 10000, 102400, 50, 10240},
        {"tiny limits keep no more than their own fifth of a second", 0, 1024, 10000, 204},
        {"a larger store shrinks to the cap", 0x3FFFFFFF, 102400, 100, 10240},
        {"no rate changes nothing", 500, 0, 100, 500},
        {"a long stall does not overflow", 0, 1048576, 0xFFFFFFFFu, 209715},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RefilledAllowance(c.current, c.perSecond, c.elapsedMs), c.expected);
    }
}

TEST(SpeedMeter, EarlySampleDividesBy100) {
    // The meter is created at time 1,000; a sample 500 ms later, under one unit of 1,024 ms, gives
    // 50,000 over 100, which is 500.
    CSpeedMeter meter(1000);
    EXPECT_EQ(meter.Speed(), 0u);
    EXPECT_EQ(meter.Sample(50000, 1500), 500u);
}

TEST(SpeedMeter, AverageOverSpanInUnitsOf1024Ms) {
    // The meter is created at time 0 with 0 bytes, which stays the oldest sample: 204,800 bytes
    // over 2,048 ms is 204,800 times 1,024 over 2,048, which is 102,400.
    CSpeedMeter meter(0);
    meter.Sample(100000, 500);
    EXPECT_EQ(meter.Sample(204800, 2048), 102400u);  // 2 units of 1,024 ms
    // Scaled by the span, not by its whole units: 3071 ms are almost three.
    EXPECT_EQ(meter.Sample(204800, 3071), 68288u);
    EXPECT_EQ(meter.Sample(204800, 3072), 68266u);
}

TEST(SpeedMeter, RingWrapsAndForgetsTheCreationSample) {
    // The ring holds 22 samples: the creation sample in slot 0 and the next 21 in slots 1 to 21,
    // so oldest stays 0 while it fills.
    CSpeedMeter meter(0);
    // 500 ms apart, 51,200 bytes each: 102,400 bytes per 1,024 ms once full.
    uint64_t total = 0;
    DWORD now = 0;
    for (int i = 1; i <= 21; ++i) {
        total += 51200;
        now += 500;
        meter.Sample(total, now);
        EXPECT_EQ(meter.oldest(), 0);
        EXPECT_EQ(meter.newest(), i);
    }
    // 22nd sample wraps: newest slot 0, oldest slot 1, 21 intervals back.
    total += 51200;
    now += 500;
    uint32_t speed = meter.Sample(total, now);
    EXPECT_EQ(meter.newest(), 0);
    EXPECT_EQ(meter.oldest(), 1);
    // Slot 1 holds 51,200 bytes at 500 ms and slot 0 now holds 1,126,400 at 11,000 ms: 21 times
    // 51,200 over 10,500 ms, scaled to 1,024 ms.
    EXPECT_EQ(speed, uint32_t(uint64_t(21 * 51200) * 1024 / 10500));

    // A burst that has aged out of the ring no longer counts.
    for (int i = 0; i < 21; ++i) {
        now += 500;
        meter.Sample(total, now);
    }
    // After 21 samples with no new bytes, every sample in the ring holds the same total, so the
    // speed is 0; newest has moved from slot 0 to 21, and oldest to slot 0.
    EXPECT_EQ(meter.Speed(), 0u);
    EXPECT_EQ(meter.newest(), 21);
    EXPECT_EQ(meter.oldest(), 0);
}

TEST(ThreadByteCounters, CountsPerThreadAndResets) {
    ThreadByteCounters counters;
    // Reset names the threads whose bytes count.
    counters.Reset({11, 12});
    counters.Add(11, 100);
    counters.Add(12, 5);
    counters.Add(11, 1);
    counters.Add(99, 1000);  // not a worker: not counted
    EXPECT_EQ(counters.Get(11), 101u);
    EXPECT_EQ(counters.Total(), 106u);
    // Resetting with 11 alone zeroes it but keeps thread 12's 5 bytes in the total.
    counters.Reset({11});
    EXPECT_EQ(counters.Get(11), 0u);
    EXPECT_EQ(counters.Total(), 5u);
}

// The limiter against a link that is never the bottleneck, on a virtual
// clock in steps of 1 ms: twelve workers each finish two limited reads of
// 1,024 bytes a millisecond while the gate is open and the allowance grants
// them, as loopback does. The limiter's job and every fifth tick the speed
// sample run on ticks 100 to 104 ms apart, the jobs' own time included.
class SimulatedTransfer {
public:
    // Only the limit is set here; the rest of the input keeps LimiterInput's defaults until
    // SetCurrentTask and the ticks fill it in.
    explicit SimulatedTransfer(int32_t kbps) {
        in_.limitEnabled = true;
        in_.limitKBps = kbps;
    }

    // Runs the clock for `ms`; with `reading` the workers read.
    void Run(uint32_t ms, bool reading) {
        for (uint32_t i = 0; i < ms; ++i, ++now_) {
            // A due tick runs before that millisecond's reads, so a gate it closes already stops
            // them.
            if (now_ == nextTick_) Tick();
            if (!reading) continue;
            for (int worker = 0; worker < 12; ++worker) {
                for (int read = 0; read < 2; ++read) Read();
            }
        }
    }
    // The download starts: its task becomes the current one.
    void SetCurrentTask() { in_.hasCurrentTask = true; }
    uint64_t Total() const { return total_; }

private:
    void Tick() {
        // The speed the gate sees is the meter's last sampled rate, which changes only every fifth
        // tick.
        in_.speed = meter_.BytesPerSecond();
        limiter_.Refill(in_, now_);
        in_.throttled = throttled_;
        switch (limiter_.Decide(in_)) {
        case GateAction::Close: throttled_ = true; break;
        case GateAction::Open: throttled_ = false; break;
        case GateAction::None: break;
        }
        if (++ticks_ % 5 == 0) meter_.Sample(total_, now_);
        // Tick spacing cycles through 101, 102, 103, 104 and 100 ms, so a meter sample lands about
        // every 510 ms.
        nextTick_ = now_ + 100 + ticks_ % 5;
    }
    void Read() {
        if (throttled_) return;
        // Each read asks for 1,024 bytes, and only what the limiter grants is counted.
        const uint32_t grant = limiter_.Take(1024);
        // A spent allowance shuts the gate until the next tick.
        if (grant == 0 && limiter_.Allowance() <= 0) throttled_ = true;
        total_ += grant;
    }

    CSpeedLimiter limiter_;
    CSpeedMeter meter_{0};
    LimiterInput in_;
    bool throttled_ = false;
    DWORD now_ = 0;
    // The first tick comes at 100 ms.
    DWORD nextTick_ = 100;
    uint32_t ticks_ = 0;
    uint64_t total_ = 0;
};

TEST(SpeedLimiter, HoldsEveryLimitOnAFastLink) {
    const int32_t limits[] = {1, 3, 10, 37, 50, 100, 150, 200, 256, 300, 512, 700, 999, 1024};
    for (const int32_t kbps : limits) {
        SCOPED_TRACE(testing::Message() << kbps << " KB/s");
        const double perSecond = kbps * 1024.0;
        SimulatedTransfer link(kbps);
        // The program idles with the limit on before the player starts.
        link.Run(3000, false);
        link.SetCurrentTask();
        link.Run(1000, true);
        // At 100 KB/s this is at most 117,760 bytes in the first second with a task.
        EXPECT_LE(link.Total(), perSecond * 1.15) << "the first second is a burst";
        link.Run(4000, true);  // settling
        const uint64_t before = link.Total();
        uint64_t worstSecond = 0;
        uint64_t quietestSecond = UINT64_MAX;
        // Thirty one-second windows after settling: the average must be within 5% of the limit,
        // and no window may fall below 80% or rise above 120% of it.
        for (int second = 0; second < 30; ++second) {
            const uint64_t from = link.Total();
            link.Run(1000, true);
            worstSecond = std::max(worstSecond, link.Total() - from);
            quietestSecond = std::min(quietestSecond, link.Total() - from);
        }
        const double average = double(link.Total() - before) / 30;
        EXPECT_NEAR(average / perSecond, 1.0, 0.05) << "average " << average << " B/s";
        // No second of silence or of a burst in between.
        EXPECT_GE(quietestSecond, perSecond * 0.8);
        EXPECT_LE(worstSecond, perSecond * 1.2);
    }
}

}  // namespace
