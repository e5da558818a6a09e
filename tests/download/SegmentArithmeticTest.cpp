/*
 * Tests the arithmetic that cuts a file into segments of 4,194,304 bytes, plans which of them to
 * fetch, and turns counts into progress on a scale where 10,000 means complete. SegmentCount and
 * MakeSegment give the number of segments and the bounds of one. BuildSegments lists the segments
 * from the completed count sel to the end, moves a segment's start to a saved resume position when
 * that position is valid, and clears the slot it used. SegmentProgress and CombineProgress give
 * the task's progress and the overall progress.
 */
#include <gtest/gtest.h>

#include "download/SegmentArithmetic.h"

namespace {

const std::wstring kKey = L"C:\\games\\data.bin";

// Expected segment count and bounds of the last segment for a file size; the end is the file size,
// and the start is the last index times 4,194,304.
struct CountCase {
    uint64_t size;
    uint32_t count;
    uint64_t lastStart;
    uint64_t lastEnd;
};

TEST(SegmentPlan, CountAndLastSegment) {
    // Example: 10,000,000 bytes need 3 segments starting at 0, 4,194,304 and 8,388,608; 0xFFFFFFFF
    // bytes need exactly 1024, since 1024 segments hold 2^32 bytes.
    const CountCase cases[] = {
        {1, 1, 0, 1},
        {4194304, 1, 0, 4194304},
        {4194305, 2, 4194304, 4194305},
        {10000000, 3, 8388608, 10000000},
        {0xFFFFFFFFu, 1024, 1023u * 4194304u, 0xFFFFFFFFu},
        // Files of 4 GiB and more: offsets past 2^32 must not wrap.
        {0x100000000ull, 1024, 0xFFC00000ull, 0x100000000ull},
        {0x100000001ull, 1025, 0x100000000ull, 0x100000001ull},
        {0x100500000ull, 1026, 0x100400000ull, 0x100500000ull},
        {0x2800000000ull, 40960, 0x27FFC00000ull, 0x2800000000ull},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(SegmentCount(c.size), c.count);
        SegmentInfo last = MakeSegment(kKey, c.size, c.count - 1);
        EXPECT_EQ(last.start, c.lastStart);
        EXPECT_EQ(last.end, c.lastEnd);
        EXPECT_EQ(last.index, int32_t(c.count - 1));
    }
    EXPECT_EQ(SegmentCount(0), 0u);
}

TEST(SegmentPlan, QueuesUnfinishedSegmentsFromSel) {
    ResumeMap none;
    // sel 1 means segment 0 is done, so only segments 1 and 2 of the 10,000,000 bytes are queued.
    auto segs = BuildSegments(kKey, 10000000, 1, none);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].index, 1);
    EXPECT_EQ(segs[0].start, 4194304u);
    EXPECT_EQ(segs[0].end, 8388608u);
    EXPECT_EQ(segs[1].end, 10000000u);
    EXPECT_EQ(segs[1].key, kKey);
}

TEST(SegmentPlan, AllCompleteRefetchesTheLastSegment) {
    ResumeMap none;
    for (int32_t sel : {3, 7}) {  // 7: a damaged record claiming more than there is
        // With sel at or past the count of 3, the last segment, index 2, is queued again rather
        // than nothing.
        auto segs = BuildSegments(kKey, 10000000, sel, none);
        ASSERT_EQ(segs.size(), 1u);
        EXPECT_EQ(segs[0].index, 2);
        EXPECT_EQ(segs[0].start, 8388608u);
    }
    // A zero-size file plans nothing.
    EXPECT_TRUE(BuildSegments(kKey, 0, 0, none).empty());
}

TEST(SegmentPlan, ResumePositionMovesStartAndIsCleared) {
    // 30,000,000 bytes make 8 segments; slot 100 holds a position inside segment 5, which spans
    // 20,971,520 to 25,165,824, and slot 200 has index -1 and is skipped.
    ResumeMap slots = {
        {100, {kKey, 5, 21000000, 25165824}},
        {200, {kKey, -1, 0, 0}},
    };
    auto segs = BuildSegments(kKey, 30000000, 0, slots);
    ASSERT_EQ(segs.size(), 8u);
    EXPECT_EQ(segs[5].start, 21000000u);
    EXPECT_EQ(segs[5].end, 25165824u);
    EXPECT_EQ(segs[4].start, 4u * 4194304u);
    // The slot that was used is cleared to an empty key, index -1 and position 0.
    EXPECT_TRUE(slots.at(100).key.empty());
    EXPECT_EQ(slots.at(100).index, -1);
    EXPECT_EQ(slots.at(100).position, 0u);
}

// Positions a damaged "tasking" can hold: each is dropped, its segment
// starts at its beginning, and the others still apply.
TEST(SegmentPlan, APositionOutsideItsSegmentIsIgnored) {
    // Segment 5 spans 20,971,520 to 25,165,824, so 20,971,519 lies before it, and 25,165,824, its
    // end, already counts as outside.
    const struct {
        const char* name;
        uint32_t position;
    } kDamaged[] = {
        {"before the segment", 5 * 4194304u - 1},
        {"at the segment's end", 6 * 4194304u},
        {"beyond the file", 0xFFFFFFF0u},
        {"zero", 0},
    };
    for (const auto& damaged : kDamaged) {
        SCOPED_TRACE(damaged.name);
        ResumeMap slots = {
            {100, {kKey, 5, damaged.position, 25165824}},
            {200, {kKey, 6, 26000000, 29360128}},
        };
        auto segs = BuildSegments(kKey, 30000000, 0, slots);
        ASSERT_EQ(segs.size(), 8u);
        EXPECT_EQ(segs[5].start, 5u * 4194304u);
        EXPECT_EQ(segs[5].end, 25165824u);
        // Slot 200's position in segment 6 still applies although slot 100 was dropped.
        EXPECT_EQ(segs[6].start, 26000000u);
        EXPECT_EQ(slots.at(100).index, -1) << "the damaged slot is cleared";
    }
}

TEST(SegmentPlan, ForeignResumePositionDisablesEveryPosition) {
    // One slot naming another file with a live index turns off every position, and slot 100 is
    // left unused.
    ResumeMap slots = {
        {100, {kKey, 5, 21000000, 25165824}},
        {200, {L"C:\\games\\other.bin", 6, 26000000, 29360128}},
    };
    auto segs = BuildSegments(kKey, 30000000, 0, slots);
    ASSERT_EQ(segs.size(), 8u);
    for (const SegmentInfo& s : segs) EXPECT_EQ(s.start, uint32_t(s.index) * 4194304u);
    EXPECT_EQ(slots.at(100).index, 5) << "an unused slot stays as it was";
}

TEST(SegmentPlan, IdleWorkerSlotsDoNotDisableResume) {
    // Workers that were not interrupted hold empty slots, or a key without a
    // position when the stored ".temp" file was missing.
    ResumeMap slots = {
        {100, {L"", -1, 0, 0}},
        {200, {kKey, 5, 21000000, 25165824}},
        {300, {L"C:\\games\\other.bin", -1, 0, 0}},
    };
    // A slot with index -1 does not count as foreign, whatever its key.
    auto segs = BuildSegments(kKey, 30000000, 0, slots);
    ASSERT_EQ(segs.size(), 8u);
    EXPECT_EQ(segs[5].start, 21000000u);
    EXPECT_EQ(slots.at(200).index, -1);
}

TEST(SegmentPlan, TaskProgressCountsOnlyTheLeadingRun) {
    // Progress is done times 10,000 over count, rounded down: 1 of 3 gives 3,333, and a count of 0
    // gives 0.
    EXPECT_EQ(SegmentProgress(1, 4), 2500u);
    EXPECT_EQ(SegmentProgress(4, 4), 10000u);
    EXPECT_EQ(SegmentProgress(1, 3), 3333u);
    EXPECT_EQ(SegmentProgress(0, 0), 0u);
}

struct OverallCase {
    const char* what;
    uint64_t currentSize;
    uint32_t current;
    uint64_t others;
    uint64_t total;
    uint32_t expected;
};

TEST(SegmentPlan, OverallProgressNeverDividesByZero) {
    // With a usable total, progress is others plus the current task's share of currentSize, over
    // total: "other task done" gives (100,000,000 + 50,000,000) / 200,000,000, which is 7,500. The
    // 4 GiB cases need sizes wider than 32 bits. Where the total is below 10,000 bytes or below
    // the sizes, every case expects the current task's own progress.
    const OverallCase cases[] = {
        {"half of the only task", 100000000, 5000, 0, 100000000, 5000},
        {"other task done", 100000000, 5000, 100000000, 200000000, 7500},
        {"nothing yet", 100000000, 0, 0, 100000000, 0},
        {"total below 10,000 bytes", 5000, 5000, 0, 5000, 5000},
        {"tiny total, other done", 3000, 10000, 3000, 6000, 10000},
        {"total below the progress value", 9000, 10000, 0, 9000, 10000},
        {"total 0", 0, 2500, 0, 0, 2500},
        {"total smaller than the sizes", 100000000, 10000, 100000000, 100000, 10000},
        {"tasks above 4 GiB", 6ull << 30, 5000, 6ull << 30, 12ull << 30, 7500},
        {"only task above 4 GiB", 5ull << 30, 2000, 0, 5ull << 30, 2000},
    };
    for (const OverallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CombineProgress(c.currentSize, c.current, c.others, c.total), c.expected);
    }
}

}  // namespace
