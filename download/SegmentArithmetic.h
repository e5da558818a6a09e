#pragma once
// Arithmetic of cutting a file into segments and of progress; no I/O here.
// SegmentPlanning applies it to the pool, the output file and the task record.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "download/SegmentInfo.h"
#include "service/ResumeEntry.h"

// Number of segments of a file: its size divided by 4 MiB, rounded up.
uint32_t SegmentCount(uint64_t size);

// Start and end of segment i of a file of the given size.
SegmentInfo MakeSegment(const std::wstring& key, uint64_t size, uint32_t index);

// Resume positions (one slot per worker thread, left by the previous run)
// apply only when no slot holds a position of another task.
bool ResumeMatchingOn(const ResumeMap& slots, const std::wstring& key);

// The segments still to fetch for a task with `sel` complete leading
// segments. Slots (ascending thread identifier) whose index matches a queued
// segment move its start and are cleared.
std::vector<SegmentInfo> BuildSegments(const std::wstring& key, uint64_t size, int32_t sel, ResumeMap& slots);

// Progress of one task in 1/10,000: complete leading segments of n.
uint32_t SegmentProgress(uint32_t firstUndone, uint32_t count);

// Progress of all tasks together in 1/10,000 of the total size. `current` is
// the current task's progress; `others` the size of the other finished tasks.
uint32_t CombineProgress(uint64_t currentSize, uint32_t current, uint64_t others, uint64_t total);
