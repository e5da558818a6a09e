#include "download/SpeedMeter.h"

#include "download/ThreadByteCounters.h"

CSpeedMeter::CSpeedMeter(DWORD now) {
    for (Slot& s : ring_) s = Slot{0, now};
}

CSpeedMeter& CSpeedMeter::Instance() {
    static CSpeedMeter* meter = new CSpeedMeter(GetTickCount());  // lives until the process ends
    return *meter;
}

uint32_t CSpeedMeter::Sample(uint64_t total, DWORD now) {
    if (newest_ < kSlots - 1) {
        ++newest_;
    } else {
        newest_ = 0;
        wrapped_ = true;
    }
    if (wrapped_) oldest_ = newest_ == kSlots - 1 ? 0 : newest_ + 1;
    ring_[newest_] = Slot{total, now};

    const DWORD span = ring_[newest_].tick - ring_[oldest_].tick;
    // A counter that wrapped past 4 GiB must not read as a huge speed.
    const uint64_t bytes =
        ring_[newest_].bytes >= ring_[oldest_].bytes ? ring_[newest_].bytes - ring_[oldest_].bytes : 0;
    // Scaled by the span itself, not by its whole 1,024 ms units: rounding
    // the units down reads 10.5 s as 10 units, 2.5 % fast, and 1.5 s as one,
    // 46 % fast; the limiter would shut the gate at a speed right at the limit.
    const uint64_t speed = span >= 1024 ? bytes * 1024 / span : bytes / 100;
    speed_.store(static_cast<uint32_t>(speed));
    return speed_.load();
}

void SpeedSampleJob() {
    CSpeedMeter::Instance().Sample(ThreadByteCounters::Instance().Total(), GetTickCount());
}
