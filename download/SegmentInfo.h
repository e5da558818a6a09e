#pragma once
// One fixed slice of a task's file, as queued for the workers.
#include <cstdint>
#include <string>

constexpr uint32_t kSegmentSize = 4194304;  // 4 MiB; segment i starts at i * kSegmentSize
constexpr uint32_t kProgressScale = 10000;  // progress value of a complete task

struct SegmentInfo {
    std::wstring key;    // the task's final file path
    uint64_t start = 0;  // first byte to fetch
    uint64_t end = 0;    // first byte of the next segment, or the file size for the last one
    int32_t index = 0;   // segment number, from 0
};
