// The player's pause against the engine's own threads: the speed limiter's
// tick and the workers passing their baton must not undo it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "download/WebRequest.h"

namespace {

// A limiter tick that found the download running must not reopen the gate
// once the pause has closed it, however the two interleave.
TEST(PauseTest, TheLimiterNeverReopensAGateThePlayerClosed) {
    CWebRequest& web = CWebRequest::Instance();
    std::atomic<bool> ticking{true};
    std::atomic<uint64_t> ticks{0};
    std::thread limiter([&] {
        while (ticking.load()) {
            web.SteerGate([](bool, bool) { return GateAction::Open; });
            ++ticks;
        }
    });
    constexpr int kRounds = 5000;
    int reopened = 0;
    for (int round = 0; round < kRounds; ++round) {
        web.Resume();
        web.Pause();
        // Two more ticks: one that was under way when the pause came has
        // finished by then.
        const uint64_t seen = ticks.load();
        while (ticks.load() < seen + 2) SwitchToThread();
        if (web.GateOpen()) ++reopened;
    }
    ticking.store(false);
    limiter.join();
    web.Resume();
    EXPECT_EQ(0, reopened) << "of " << kRounds << " pauses ended with the gate open";
}

}  // namespace
