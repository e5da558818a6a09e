/*
 * Each time the scheduler runs it, builds one progress message for the current task and posts it
 * to the main window, with the clamped overall progress in wParam and a heap copy of the speed
 * line in lParam. Whether bytes are flowing is judged by comparing the workers' byte total with
 * the total at the previous run. When nothing moved, a backing-off worker shows the server-failing
 * line and a task awaiting its digest check shows the verifying percentage. Otherwise the measured
 * speed and remaining time are shown.
 */
#include "app/ProgressJob.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "app/ProgressText.h"
#include "base/AppMessages.h"
#include "base/MainWindow.h"
#include "download/RetryRule.h"
#include "download/SegmentArithmetic.h"
#include "download/SegmentInfo.h"
#include "download/SegmentPlanning.h"
#include "download/SegmentTable.h"
#include "download/SpeedMeter.h"
#include "download/ThreadByteCounters.h"
#include "download/VerifyQueue.h"
#include "service/DownLoadConfig.h"

namespace {

// Touched by the scheduler thread only: the workers' byte total at the last run.
uint64_t g_lastReceived = 0;

// Copies the text, terminator included, into a new[] buffer that must be released with delete[].
wchar_t* HeapCopy(const std::wstring& text) {
    wchar_t* buffer = new wchar_t[text.size() + 1];
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return buffer;
}

// Reads a copy of the task's record. Returns false for an unknown task or one in any other state,
// and then size is left unchanged.
bool AwaitsCheck(const std::wstring& key, uint64_t& size) {
    const std::optional<TaskRecord> task = CDownLoadConfig::Instance().FindTask(key);
    if (!task || task->status.load() != kTaskAwaitingCheck) return false;
    size = task->size;
    return true;
}

}  // namespace

void ProgressJob() {
    CSegmentTable& table = CSegmentTable::Instance();
    if (!table.HasCurrentTask()) return;
    const std::wstring current = table.CurrentTask();
    // The bar never reads complete before the last digest check passed.
    const uint32_t progress = std::min<uint32_t>(OverallProgress(nullptr), kProgressScale - 1);
    const uint64_t received = ThreadByteCounters::Instance().Total();
    // On the first run the previous total is 0, so a run before any byte arrives counts as not
    // flowing.
    const bool flowing = received != g_lastReceived;
    g_lastReceived = received;

    std::wstring line;
    uint64_t size = 0;
    // Backing-off workers take precedence over a pending check; both lines apply only while no
    // bytes arrived since the last run.
    if (!flowing && CRetryRule::WorkersBackingOff() > 0) {
        line = StateLineText(LineState::kServerFailing);
    } else if (!flowing && AwaitsCheck(current, size) && size > 0) {
        const uint64_t hashed = CVerifyQueue::Instance().HashedAhead(current);
        // Hashed bytes are capped at the task size so the figure stays at most 100: 1,000,000,000
        // of 4,000,000,000 gives 25.
        line = StateLineText(LineState::kVerifying, uint32_t(std::min<uint64_t>(hashed, size) * 100 / size));
    } else {
        line = FormatSpeedAndTime(table.Total(), progress, CSpeedMeter::Instance().BytesPerSecond());
    }
    // lParam carries this buffer. When the post fails it is deleted here, otherwise it travels
    // with the message.
    wchar_t* text = HeapCopy(line);
    if (!PostToMainWindow(WM_PROGRESS, progress, reinterpret_cast<LPARAM>(text))) delete[] text;
}
