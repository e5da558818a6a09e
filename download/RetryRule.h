#pragma once
// How long a worker waits before its next request, from what became of its
// last segment. A refusing or failing file server is asked again after a
// pause that doubles with every failure of the same worker, up to half a
// minute; an answer starts the pauses afresh.
#include <windows.h>

#include <cstdint>

// What one attempt did with its segment.
enum class SegmentOutcome {
    // Answered and complete; or a copy of a segment whose file is complete
    // already, dropped.
    Done,
    // Answered, but the body came short: back at the head, asked again at once.
    Requeued,
    // Answered, but nothing was written: back at the head after the first step.
    RequeuedEmpty,
    // Not answered (no connection, refused, failed, a wrong range): back at
    // the head after the worker's next step.
    RequeuedWithBackOff,
    // Answered, but the file refused the bytes (a full disk): back at the
    // head, the download held, and the step grows as after a refusal. The
    // answer must not start the steps afresh: the next write fails too.
    WriteFailed,
    // The exit cut it short; nothing is asked again.
    Ended,
};

class CRetryRule {
public:
    static constexpr DWORD kFirstStepMs = 500;
    static constexpr DWORD kLongestStepMs = 30000;

    CRetryRule() = default;
    ~CRetryRule();
    CRetryRule(const CRetryRule&) = delete;
    CRetryRule& operator=(const CRetryRule&) = delete;

    // Any thread: how many workers' last request the file server did not
    // answer (refused, failed, unreachable), so that the window can say so.
    static int WorkersBackingOff();

    // The wait before the worker's next request, 0 for none; it also sets
    // the step that the next failure builds on.
    DWORD After(SegmentOutcome outcome);

private:
    DWORD NextStep();
    void SetFailing(bool failing);
    DWORD Jittered(DWORD stepMs);

    DWORD stepMs_ = 0;     // 0 while the server answers
    uint32_t jitter_ = 0;  // drawn from the worker's thread and tick at its first wait
    bool failing_ = false;  // counted in WorkersBackingOff
};
