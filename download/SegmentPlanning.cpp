#include "download/SegmentPlanning.h"

#include <algorithm>
#include <vector>

#include "base/AppMessages.h"
#include "download/EngineLinks.h"
#include "download/SaveFile.h"
#include "download/SegmentArithmetic.h"
#include "download/SegmentTable.h"
#include "download/ThreadPool.h"
#include "download/VerifyQueue.h"
#include "download/WebRequest.h"
#include "service/DownLoadConfig.h"

namespace {

// Serialises completions so that sel only moves forward and one caller
// finishes the task.
CCriticalSection g_markLock;

std::vector<ResumePosition> ReadResumeSlots(CDownLoadConfig& config) {
    CDownLoadConfig::ScopedLock lock(config);
    std::vector<ResumePosition> slots;
    for (const auto& [id, entry] : config.ResumeEntries()) {
        slots.push_back(ResumePosition{id, entry.key, entry.index, entry.position, entry.end});
    }
    return slots;
}

// Entries whose position was taken by a segment are cleared in the store.
void ClearUsedSlots(CDownLoadConfig& config, const std::vector<ResumePosition>& before,
                    const std::vector<ResumePosition>& after) {
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i].index == -1 && before[i].index != -1) {
            config.SetResumeEntry(after[i].threadId, L"", -1, 0, 0);
        }
    }
}

}  // namespace

bool PlanSegments(TaskRecord& task) {
    // The workers' resume positions are loaded when the workers are
    // created; planning before that would never see them.
    CThreadPool::Instance().StartWorkers();
    if (task.size == 0) {
        task.size = CWebRequest::Instance().ProbeSize(task.url);
        // The caller may hold a copy: the store's record learns the size too.
        if (task.size != 0) CDownLoadConfig::Instance().TaskFor(task.path).size = task.size;
    }
    if (task.size == 0) return false;
    const uint32_t n = SegmentCount(task.size);
    if (!CSaveFile::Instance().OpenFile(task.path, task.size)) return false;

    const int32_t sel = task.sel.load();
    CSegmentTable::Instance().Set(task.path, n, sel < 0 ? 0 : uint32_t(sel), task.size);

    CDownLoadConfig& config = CDownLoadConfig::Instance();
    std::vector<ResumePosition> slots = ReadResumeSlots(config);
    const std::vector<ResumePosition> before = slots;
    const std::vector<SegmentInfo> segments = BuildSegments(task.path, task.size, sel, slots);
    ClearUsedSlots(config, before, slots);

    // What was hashed ahead in an earlier plan may not match the file any
    // more; the leading segments kept from it are hashed again from the start.
    const uint64_t kept = segments.empty() ? 0 : uint64_t(segments.front().index) * kSegmentSize;
    CVerifyQueue::Instance().Restart(task.path, kept);

    CThreadPool& pool = CThreadPool::Instance();
    for (const SegmentInfo& s : segments) pool.Append(s);
    return true;
}

void MarkSegmentDone(const SegmentInfo& segment) {
    CLock lock(g_markLock);
    int32_t firstUndone = 0;
    bool finished = false;
    CSegmentTable::Instance().MarkDone(segment.key, segment.index, &firstUndone, &finished);
    TaskRecord* task = CDownLoadConfig::Instance().FindTask(segment.key);
    // A task the record no longer holds gets no empty record made up for it:
    // the main window would take that for a file still to fetch.
    if (!task) return;
    task->sel.store(firstUndone);
    if (!finished) {
        // The leading run of complete segments can be hashed while the rest is fetched.
        const uint64_t prefix = std::min<uint64_t>(uint64_t(firstUndone) * kSegmentSize, task->size);
        CVerifyQueue::Instance().PrefixComplete(segment.key, prefix);
        return;
    }
    task->status.store(kTaskAwaitingCheck);
    CSaveFile::Instance().FinishFile(segment.key);
    PostToMainWindow(WM_TASK_BLOCKS_DONE, 0, 1);
}

uint32_t OverallProgress(bool* currentComplete) {
    CSegmentTable& table = CSegmentTable::Instance();
    const std::wstring current = table.CurrentTask();
    const uint32_t a = table.Progress(current);
    uint64_t others = 0;
    uint64_t currentSize = 0;
    {
        CDownLoadConfig& config = CDownLoadConfig::Instance();
        CDownLoadConfig::ScopedLock lock(config);
        for (const auto& [key, record] : config.Tasks()) {
            const int32_t status = record.status.load();
            if (key == current) {
                currentSize = record.size;
            } else if (status == kTaskVerified || status == kTaskAwaitingCheck) {
                others += record.size;
            }
        }
    }
    if (currentComplete) *currentComplete = a == kProgressScale;
    return CombineProgress(currentSize, a, others, table.Total());
}
