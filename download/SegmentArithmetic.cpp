#include "download/SegmentArithmetic.h"

#include <algorithm>

uint32_t SegmentCount(uint64_t size) {
    return size == 0 ? 0 : static_cast<uint32_t>((size - 1) / kSegmentSize + 1);
}

SegmentInfo MakeSegment(const std::wstring& key, uint64_t size, uint32_t index) {
    SegmentInfo s;
    s.key = key;
    s.index = static_cast<int32_t>(index);
    s.start = uint64_t(index) * kSegmentSize;
    s.end = index + 1 < SegmentCount(size) ? (uint64_t(index) + 1) * kSegmentSize : size;
    return s;
}

bool ResumeMatchingOn(const ResumeMap& slots, const std::wstring& key) {
    // A slot that holds no position (a worker that was not interrupted) says
    // nothing about the task; only a position of another task turns it off.
    return std::all_of(slots.begin(), slots.end(), [&](const ResumeMap::value_type& slot) {
        const ResumeEntry& r = slot.second;
        return r.key == key || r.key.empty() || r.index < 0;
    });
}

namespace {
void ApplyResume(SegmentInfo& segment, ResumeMap& slots) {
    for (auto& [threadId, r] : slots) {
        if (r.index != segment.index) continue;
        // A damaged position outside the segment would fetch the wrong
        // bytes or nothing at all, for ever: the segment starts afresh.
        if (r.position >= segment.start && r.position < segment.end) segment.start = r.position;
        r = ResumeEntry();
        return;
    }
}
}  // namespace

std::vector<SegmentInfo> BuildSegments(const std::wstring& key, uint64_t size, int32_t sel,
                                       ResumeMap& slots) {
    std::vector<SegmentInfo> segments;
    const uint32_t n = SegmentCount(size);
    if (n == 0) return segments;
    // A damaged record may carry any count; stay inside the file.
    uint32_t first = static_cast<uint32_t>(std::clamp<int64_t>(sel, 0, n));
    if (first == n) first = n - 1;  // refetch the last one so its completion finishes the task
    const bool resume = !slots.empty() && ResumeMatchingOn(slots, key);
    for (uint32_t i = first; i < n; ++i) {
        SegmentInfo s = MakeSegment(key, size, i);
        if (resume) ApplyResume(s, slots);
        segments.push_back(s);
    }
    return segments;
}

uint32_t SegmentProgress(uint32_t firstUndone, uint32_t count) {
    if (count == 0) return 0;
    return static_cast<uint32_t>(uint64_t(firstUndone) * kProgressScale / count);
}

uint32_t CombineProgress(uint64_t currentSize, uint32_t current, uint64_t others, uint64_t total) {
    const uint64_t perCurrent = current > 0 ? total / current : 0;
    const uint64_t perUnit = total / kProgressScale;
    uint64_t value;
    if ((current == 0 || perCurrent > 0) && perUnit > 0) {
        value = (current > 0 ? currentSize / perCurrent : 0) + others / perUnit;
    } else if (total > 0) {
        // Totals below 10,000 bytes (or below the progress value) leave the
        // quotients above at 0: scale exactly instead of dividing by them.
        value = (currentSize * current + others * kProgressScale) / total;
    } else {
        value = current;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(value, kProgressScale));
}
