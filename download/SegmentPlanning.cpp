#include "download/SegmentPlanning.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/AppMessages.h"
#include "download/DiskSpace.h"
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

// Entries whose position was taken by a segment are cleared in the store.
void ClearUsedSlots(CDownLoadConfig& config, const ResumeMap& before, const ResumeMap& after) {
    for (const auto& [threadId, entry] : after) {
        if (entry.index == -1 && before.at(threadId).index != -1) {
            config.SetResumeEntry(threadId, L"", -1, 0, 0);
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
        if (task.size != 0) CDownLoadConfig::Instance().SetTaskSize(task.path, task.size);
    }
    if (task.size == 0) return false;
    const uint32_t n = SegmentCount(task.size);
    // Nothing is fetched for a job the volume cannot hold: each segment
    // would be fetched and then fail to be written.
    if (!JobFitsOnDisk(task.path)) return false;
    if (!CSaveFile::Instance().OpenFile(task.path, task.size)) return false;

    const int32_t sel = task.sel.load();
    CSegmentTable::Instance().Set(task.path, n, sel < 0 ? 0 : uint32_t(sel), task.size);

    CDownLoadConfig& config = CDownLoadConfig::Instance();
    ResumeMap slots = config.ResumeSnapshot();
    const ResumeMap before = slots;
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
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    const std::optional<TaskRecord> task = config.FindTask(segment.key);
    // A task the record no longer holds gets no empty record made up for it:
    // the main window would take that for a file still to fetch.
    if (!task) return;
    config.SetTaskSel(segment.key, firstUndone);
    if (!finished) {
        // The leading run of complete segments can be hashed while the rest is fetched.
        const uint64_t prefix = std::min<uint64_t>(uint64_t(firstUndone) * kSegmentSize, task->size);
        CVerifyQueue::Instance().PrefixComplete(segment.key, prefix);
        return;
    }
    config.SetTaskStatus(segment.key, kTaskAwaitingCheck);
    CSaveFile::Instance().FinishFile(segment.key);
    PostToMainWindow(WM_TASK_BLOCKS_DONE, 0, 1);
}

uint32_t OverallProgress(bool* currentComplete) {
    CSegmentTable& table = CSegmentTable::Instance();
    const std::wstring current = table.CurrentTask();
    const uint32_t a = table.Progress(current);
    const ProgressSizes sizes = CDownLoadConfig::Instance().SizesBeside(current);
    if (currentComplete) *currentComplete = a == kProgressScale;
    return CombineProgress(sizes.current, a, sizes.othersComplete, table.Total());
}
