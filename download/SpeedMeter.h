#pragma once
// Current download speed from a ring of byte-total samples taken every 500 ms.
#include <windows.h>

#include <atomic>
#include <cstdint>

class CSpeedMeter {
public:
    static constexpr int kSlots = 22;

    explicit CSpeedMeter(DWORD now);
    static CSpeedMeter& Instance();

    // Stores a sample of the bytes received so far and recomputes the speed.
    uint32_t Sample(uint64_t total, DWORD now);
    // Bytes per 1,024 ms, as of the last sample.
    uint32_t Speed() const { return speed_.load(); }
    // The same in bytes per second, the unit of the speed limit: compared
    // per 1,024 ms, a transfer right at 1024 KB/s reads 24 KB/s above it.
    uint32_t BytesPerSecond() const {
        return static_cast<uint32_t>(static_cast<uint64_t>(speed_.load()) * 1000 / 1024);
    }

    int newest() const { return newest_; }
    int oldest() const { return oldest_; }

private:
    struct Slot {
        uint64_t bytes;
        DWORD tick;
    };
    Slot ring_[kSlots];
    int newest_ = 0;
    int oldest_ = 0;
    bool wrapped_ = false;
    std::atomic<uint32_t> speed_{0};
};

// The speed sample job: sums the workers' counters into the meter.
void SpeedSampleJob();
