/*
 * Each worker's rule turns a segment outcome into a jittered wait whose step doubles from 500 ms
 * up to 30 s. A process-wide count tracks the rules in the failing state; it moves only on a
 * change of state, and the destructor takes its rule's share back out.
 */
#include "download/RetryRule.h"

#include <atomic>

namespace {
std::atomic<int> g_backingOff{0};
}  // namespace

CRetryRule::~CRetryRule() { SetFailing(false); }

int CRetryRule::WorkersBackingOff() { return g_backingOff.load(); }

void CRetryRule::SetFailing(bool failing) {
    if (failing == failing_) return;
    failing_ = failing;
    g_backingOff += failing ? 1 : -1;
}

DWORD CRetryRule::After(SegmentOutcome outcome) {
    switch (outcome) {
    case SegmentOutcome::Done:
    case SegmentOutcome::Requeued:
        SetFailing(false);
        stepMs_ = 0;
        return 0;
    case SegmentOutcome::RequeuedEmpty:
        SetFailing(false);
        stepMs_ = 0;  // the server did answer: the pauses start afresh
        return Jittered(NextStep());
    case SegmentOutcome::RequeuedWithBackOff: SetFailing(true); return Jittered(NextStep());
    case SegmentOutcome::WriteFailed: return Jittered(NextStep());
    case SegmentOutcome::Ended: break;
    }
    return 0;
}

DWORD CRetryRule::NextStep() {
    // Capping at half the longest step gives 500, 1000, 2000, 4000, 8000, 16000 and then 30000.
    stepMs_ = stepMs_ == 0 ? kFirstStepMs : (stepMs_ >= kLongestStepMs / 2 ? kLongestStepMs : stepMs_ * 2);
    return stepMs_;
}

// The step, give or take a quarter, so that twelve workers failing together
// do not come back together.
DWORD CRetryRule::Jittered(DWORD stepMs) {
    // Setting the low bit makes the seed odd, so the xorshift state is never zero.
    if (jitter_ == 0) jitter_ = ((GetCurrentThreadId() * 2654435761u) ^ GetTickCount()) | 1u;
    jitter_ ^= jitter_ << 13;
    jitter_ ^= jitter_ >> 17;
    jitter_ ^= jitter_ << 5;
    // The wait lands between three quarters and five quarters of the step: a 500 ms step gives 375
    // to 625 ms.
    return stepMs - stepMs / 4 + jitter_ % (stepMs / 2 + 1);
}
