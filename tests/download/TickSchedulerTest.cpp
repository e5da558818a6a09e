/*
 * Tests CTickScheduler, which on each RunTick runs its due jobs in the order they were added, each
 * job having a period in ticks and an id. The fixture adds the main window's five jobs and records
 * each run's id into runs. TickAndCollect clears that string before one tick, so it holds only
 * that tick's runs. Other tests add a job only when its id is absent, remove jobs from inside a
 * run, and run ticks on the scheduler's own thread.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/TestSupport.h"
#include "download/TickScheduler.h"

namespace {

// The jobs the main window adds at start-up, recording their runs.
class SchedulerJobs : public ::testing::Test {
protected:
    void SetUp() override {
        const int periods[][2] = {{1, 5}, {2, 5}, {3, 1}, {5, 5}, {6, 30}};
        for (auto& p : periods) {
            int id = p[0];
            // Each job appends its id; the ids here are single digits, so a tick's string reads as
            // the list of jobs that ran.
            scheduler.AddJob([this, id] { runs += std::to_string(id); }, 0, p[1], id);
        }
    }
    std::string TickAndCollect() {
        runs.clear();
        scheduler.RunTick();
        return runs;
    }
    CTickScheduler scheduler;
    std::string runs;
};

TEST_F(SchedulerJobs, RunInOrderOfAdditionWhenDue) {
    // Job 3 has period 1 and runs every tick; jobs 1, 2 and 5 first run at tick 5, and job 6 at
    // tick 30.
    EXPECT_EQ(TickAndCollect(), "3");
    for (int t = 2; t <= 4; ++t) EXPECT_EQ(TickAndCollect(), "3") << t;
    EXPECT_EQ(TickAndCollect(), "1235");
    for (int t = 6; t <= 29; ++t) TickAndCollect();
    EXPECT_EQ(TickAndCollect(), "12356");
}

TEST_F(SchedulerJobs, PollAddedOnceRunsNextTickAndRemovesItself) {
    int polls = 0;
    bool answered = false;
    auto poll = [&] {
        ++polls;
        runs += "4";
        if (answered) scheduler.RemoveJob(kJobReachability);
    };
    for (int t = 1; t <= 3; ++t) TickAndCollect();
    // The poll is added after tick 3; the second add with the same id is refused, and the id goes
    // to the end of the order.
    EXPECT_TRUE(scheduler.AddJobIfAbsent(poll, 20, 20, kJobReachability));
    EXPECT_FALSE(scheduler.AddJobIfAbsent(poll, 20, 20, kJobReachability));
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 5, 6, 4}), scheduler.JobIds());

    EXPECT_EQ(TickAndCollect(), "34");  // tick 4: the poll runs at once
    EXPECT_EQ(TickAndCollect(), "1235");
    for (int t = 6; t <= 23; ++t) EXPECT_EQ(TickAndCollect().find('4'), std::string::npos);
    answered = true;
    // Removing itself during its own run takes the poll out of JobIds without disturbing the other
    // jobs' counts.
    EXPECT_EQ(TickAndCollect(), "34");  // tick 24: 20 ticks later, and it answers
    EXPECT_EQ(polls, 2);
    EXPECT_FALSE(scheduler.HasJob(kJobReachability));
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 5, 6}), scheduler.JobIds());
    // The other jobs kept their counters: job 1 still runs at tick 25 and 30.
    EXPECT_EQ(TickAndCollect(), "1235");
    for (int t = 26; t <= 29; ++t) TickAndCollect();
    EXPECT_EQ(TickAndCollect(), "12356");
}

TEST_F(SchedulerJobs, JobRemovingItselfDoesNotSkipTheNext) {
    scheduler.AddJob(
        [this] {
            runs += "7";
            // Job 7 removes itself mid-tick, yet job 8 after it still runs that tick and the next.
            scheduler.RemoveJob(7);
        },
        0, 1, 7);
    scheduler.AddJob([this] { runs += "8"; }, 0, 1, 8);
    EXPECT_EQ(TickAndCollect(), "378");
    EXPECT_EQ(TickAndCollect(), "38");
}

TEST(TickSchedulerThread, RunsTicksUntilStopped) {
    CTickScheduler scheduler;
    // The event is manual-reset, so a tick that fires before the wait still leaves it set.
    HANDLE ticked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    scheduler.AddJob([ticked] { SetEvent(ticked); }, 0, 2, 1);
    ASSERT_TRUE(scheduler.Start());
    EXPECT_EQ(WaitForSingleObject(ticked, 10000), WAIT_OBJECT_0);
    scheduler.Stop();
    // After Stop, the test waits up to 10 seconds for Running to turn false.
    EXPECT_TRUE(testsupport::WaitFor([&] { return !scheduler.Running(); }, 10000));
    CloseHandle(ticked);
}

}  // namespace
