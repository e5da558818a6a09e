#pragma once
// Planning a task's segments, recording their completion, and the overall
// progress shown by the main window: the arithmetic of SegmentArithmetic
// applied to the pool, the output file and the task record.
#include <cstdint>

#include "download/SegmentInfo.h"

struct TaskRecord;

// Sizes the task's output file and queues its unfinished segments at the
// back of the pool's queue. False when the size cannot be learnt, what is
// still to be written for the job does not fit on the volume, or the file
// cannot be created; nothing is queued then.
bool PlanSegments(TaskRecord& task);

// Records a complete segment; the task's last one closes and renames its
// file, queues it for the digest check and posts WM_TASK_BLOCKS_DONE.
void MarkSegmentDone(const SegmentInfo& segment);

// All tasks' progress in 1/10,000 of the total; `currentComplete` tells
// whether the current task has every segment.
uint32_t OverallProgress(bool* currentComplete);
