// The questions the main window and the engine ask about the task record,
// answered by the record itself: small records in, answers out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service/DownLoadConfig.h"
#include "service/StoreTestSupport.h"

namespace {

// Every record path lies in this folder, whose trailing backslash lets names be appended directly.
const std::wstring kFolder = L"D:\\g\\";
// One GiB, so the cases can write sizes past 32 bits.
constexpr uint64_t kGiB = uint64_t(1) << 30;

struct Record {
    const wchar_t* name;
    int32_t status;
    uint64_t size;
};

// MarkTaskDone stores "fileInfo": the program key is fresh for each test.
class TaskQueries : public storetest::ProgramKeyTest {
protected:
    // TaskFor adds one record per entry, keyed by the full path, which is also stored in the
    // record. The status goes through its atomic store.
    static void Fill(CDownLoadConfig& config, const std::vector<Record>& records) {
        for (const Record& r : records) {
            TaskRecord& record = config.TaskFor(kFolder + r.name);
            record.path = kFolder + r.name;
            record.status.store(r.status);
            record.size = r.size;
        }
    }

    // No drives and no Downloads folder, since these queries need no drive answers.
    storetest::StubDriveSource drives_{{}, L""};
};

// From these cases, AwaitingCheckOnly holds when at least one task awaits its check and every
// other task is verified. An empty record counts as every task verified but not as awaiting a
// check. In the last case the total 9 GiB + 5 + 0xFFFFFFFF would wrap in 32 bits.
TEST_F(TaskQueries, AnswersAboutTheWholeRecord) {
    const struct {
        const char* what;
        std::vector<Record> records;
        bool noTask, everyVerified, awaitingCheckOnly;
        uint64_t total;
    } cases[] = {
        {"empty", {}, true, true, false, 0},
        {"one verified", {{L"a.bin", kTaskVerified, 100}}, false, true, false, 100},
        {"all verified",
         {{L"a.bin", kTaskVerified, 100}, {L"b.bin", kTaskVerified, 200}, {L"setup.exe", kTaskVerified, 300}},
         false,
         true,
         false,
         600},
        {"one awaiting its check, the others verified",
         {{L"a.bin", kTaskVerified, 100},
          {L"b.bin", kTaskAwaitingCheck, 200},
          {L"c.bin", kTaskVerified, 300}},
         false,
         false,
         true,
         600},
        {"only checks pending",
         {{L"a.bin", kTaskAwaitingCheck, 1}, {L"b.bin", kTaskAwaitingCheck, 2}},
         false,
         false,
         true,
         3},
        {"awaiting and not started",
         {{L"a.bin", kTaskAwaitingCheck, 1}, {L"b.bin", kTaskVerified, 2}, {L"c.bin", kTaskNotStarted, 4}},
         false,
         false,
         false,
         7},
        {"awaiting and current",
         {{L"a.bin", kTaskCurrent, 1}, {L"b.bin", kTaskAwaitingCheck, 2}},
         false,
         false,
         false,
         3},
        {"one not started", {{L"a.bin", kTaskNotStarted, 0}}, false, false, false, 0},
        {"sizes past 4 GiB",
         {{L"a.bin", kTaskVerified, 4 * kGiB + 5},
          {L"b.bin", kTaskAwaitingCheck, 0xFFFFFFFFull},
          {L"c.bin", kTaskVerified, 5 * kGiB}},
         false,
         false,
         true,
         9 * kGiB + 5 + 0xFFFFFFFFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh config for each case keeps records from carrying over between cases.
        CDownLoadConfig config(drives_);
        Fill(config, c.records);
        config.SetTotalSize(12345);  // whatever was there before is replaced
        EXPECT_EQ(c.noTask, config.HoldsNoTask());
        EXPECT_EQ(c.everyVerified, config.EveryTaskVerified());
        EXPECT_EQ(c.awaitingCheckOnly, config.AwaitingCheckOnly());
        // RecountTotalSize sums the record sizes and replaces the 12345 set above, and TotalSize
        // then returns the same sum.
        EXPECT_EQ(c.total, config.RecountTotalSize());
        EXPECT_EQ(c.total, config.TotalSize());
        EXPECT_EQ(c.records.size(), config.TaskSnapshot().size()) << "a question added a record";
    }
}

// The overall progress counts the current task by its segments and every
// other task whose file is complete by its whole size.
TEST_F(TaskQueries, SizesBesideTheCurrentTask) {
    // Verified a and awaiting b count as complete. The current c and e and the not-started d never
    // count among the others.
    const std::vector<Record> records = {
        {L"a.bin", kTaskVerified, 100},         {L"b.bin", kTaskAwaitingCheck, 6 * kGiB},
        {L"c.bin", kTaskCurrent, 5 * kGiB + 1}, {L"d.bin", kTaskNotStarted, 7},
        {L"e.bin", kTaskCurrent, 11},
    };
    const struct {
        const wchar_t* current;
        uint64_t currentSize, othersComplete;
    } cases[] = {
        {L"c.bin", 5 * kGiB + 1, 6 * kGiB + 100},
        {L"d.bin", 7, 6 * kGiB + 100},
        {L"a.bin", 100, 6 * kGiB},  // the current task never counts twice
        {L"b.bin", 6 * kGiB, 100},
        {L"missing.bin", 0, 6 * kGiB + 100},
        {L"", 0, 6 * kGiB + 100},
    };
    CDownLoadConfig config(drives_);
    Fill(config, records);
    // With a.bin as current, its 100 bytes move from othersComplete to current, leaving 6 GiB. A
    // path with no record, or an empty path, gives current 0 and the full 6 GiB + 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // An empty name passes an empty path, not the bare folder.
        const ProgressSizes sizes = config.SizesBeside(*c.current ? kFolder + c.current : L"");
        EXPECT_EQ(c.currentSize, sizes.current);
        EXPECT_EQ(c.othersComplete, sizes.othersComplete);
    }
    CDownLoadConfig empty(drives_);
    // With no records both sizes are zero, whatever the path.
    EXPECT_EQ(0u, empty.SizesBeside(kFolder + L"a.bin").current);
    EXPECT_EQ(0u, empty.SizesBeside(kFolder + L"a.bin").othersComplete);
}

// Workers and the check thread look records up and change single fields; a
// path the record does not hold must never become a record (the main window
// would take it for a file still to fetch).
TEST_F(TaskQueries, LookUpsAndFieldChangesNeverCreateRecords) {
    CDownLoadConfig config(drives_);
    Fill(config, {{L"known.bin", kTaskCurrent, 300}});
    const std::wstring known = kFolder + L"known.bin", unknown = kFolder + L"unknown.bin";

    // FindTask returns an optional copy. For the unknown path every setter and ResetTask report
    // false, and MarkTaskDone leaves the record at its single entry.
    EXPECT_FALSE(config.FindTask(unknown).has_value());
    EXPECT_FALSE(config.SetTaskSel(unknown, 3));
    EXPECT_FALSE(config.SetTaskStatus(unknown, kTaskAwaitingCheck));
    EXPECT_FALSE(config.SetTaskSize(unknown, 9));
    EXPECT_FALSE(config.ResetTask(unknown));
    config.MarkTaskDone(unknown);
    ASSERT_EQ(1u, config.TaskSnapshot().size());
    EXPECT_EQ(0u, config.TaskSnapshot().count(unknown));
    // The only record is current, so the overall status cannot be all verified.
    EXPECT_NE(kOverallAllVerified, config.GetOverallStatus()) << "known.bin is not verified";

    EXPECT_TRUE(config.SetTaskSel(known, 3));
    EXPECT_TRUE(config.SetTaskSize(known, 5 * kGiB));
    EXPECT_TRUE(config.SetTaskStatus(known, kTaskAwaitingCheck));
    std::optional<TaskRecord> found = config.FindTask(known);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(known, found->path);
    EXPECT_EQ(3, found->sel.load());
    EXPECT_EQ(5 * kGiB, found->size);
    EXPECT_EQ(kTaskAwaitingCheck, found->status.load());
    found->status.store(kTaskNotStarted);  // a copy: the record keeps its status
    // The only record still awaits its check, so AwaitingCheckOnly holds.
    EXPECT_TRUE(config.AwaitingCheckOnly());

    // ResetTask sets sel back to 0 and the status to not started, but keeps the size.
    EXPECT_TRUE(config.ResetTask(known));
    found = config.FindTask(known);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(0, found->sel.load());
    EXPECT_EQ(kTaskNotStarted, found->status.load());
    EXPECT_EQ(5 * kGiB, found->size);
}

}  // namespace
