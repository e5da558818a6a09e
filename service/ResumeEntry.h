#pragma once
// A position inside an interrupted segment, one per worker thread: written by
// a transfer cut off at exit, stored as "tasking", and read back by the next
// run's segment planning.
#include <cstdint>
#include <map>
#include <string>

struct ResumeEntry {
    std::wstring key;       // task key; empty when the entry holds nothing
    int32_t index = -1;     // segment index; -1 when the entry holds nothing
    uint64_t position = 0;  // next byte of the segment to fetch
    uint64_t end = 0;       // the segment's end
};

// Worker thread identifier → its entry, in ascending identifier order.
using ResumeMap = std::map<uint32_t, ResumeEntry>;
