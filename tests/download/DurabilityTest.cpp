// The engine against endings and changes of pace: a limit across a pause, a
// link that slows, a quit while reading, what a transfer leaves on disk.
#include <gtest/gtest.h>

#include "base/AppMessages.h"
#include "common/GameServiceClient.h"
#include "common/TestSupport.h"
#include "download/EngineJobs.h"
#include "download/EngineTestSupport.h"
#include "download/SaveFile.h"
#include "download/SegmentPlanning.h"
#include "download/SegmentTable.h"
#include "download/ThreadByteCounters.h"
#include "download/ThreadPool.h"
#include "download/TickScheduler.h"
#include "download/WebRequest.h"
#include "service/DownLoadConfig.h"

using namespace enginetest;

namespace {

constexpr DWORD kLongWait = 120000;
constexpr uint32_t kSegment = 4194304;

// User and kernel time of this process so far, in seconds.
double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
    auto seconds = [](const FILETIME& t) {
        return ((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

class EngineDurability : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gameservice::Reset()) << "the local game service does not answer";
        StartUnlimitedWithTheLimiter();
    }
    void TearDown() override {
        gameservice::Reset();
        CDownLoadConfig::Instance().isLimit.store(0);
        CTickScheduler::Instance().RemoveJob(kJobReachability);
        CTickScheduler::Instance().RemoveJob(kJobSpeedSample);
    }

    TaskRecord& Prepare(const std::wstring& name, uint32_t size, uint32_t seed) {
        bytes = RandomBytes(size, seed);
        fileName = name + L".bin";
        path = TestFolder(name) + fileName;
        SetUpTask(path, PutCatalogFile(fileName, bytes), Md5Of(bytes), size);
        CSegmentTable::Instance().SetCurrentTask(path);
        CSegmentTable::Instance().SetTotal(size);
        return CDownLoadConfig::Instance().TaskFor(path);
    }

    int RunToVerify() {
        CThreadPool::Instance().Start();
        MSG msg = {};
        EXPECT_TRUE(recorder.WaitFor(WM_TASK_BLOCKS_DONE, kLongWait, &msg));
        if (!recorder.WaitFor(WM_VERIFY_DONE, kLongWait, &msg)) return -1;
        return static_cast<int>(msg.wParam);
    }

    uint64_t Received() { return ThreadByteCounters::Instance().Total(); }

    MessageRecorder recorder;
    std::string bytes;
    std::wstring fileName;
    std::wstring path;
};

// A limit switched on during a fast spell holds the gate shut until the ten
// second average has come down; a pause and a continue meanwhile must leave
// it to the limiter. Opened by the continue while the limiter still held it,
// every limited read would find the allowance spent and pass the open gate
// at once: twelve workers spinning for the rest of the download.
TEST_F(EngineDurability, ALimitHoldsWithoutSpinningAfterAPauseAndAContinue) {
    TaskRecord& task = Prepare(L"limitpause", 6 * kSegment, 21);
    ASSERT_TRUE(gameservice::SetFaults(R"({"slow_bps": 300000})"));  // 12 x 300 KB/s
    const uint64_t before = Received();
    ASSERT_TRUE(PlanSegments(task));
    CThreadPool::Instance().Start();
    ASSERT_TRUE(testsupport::WaitFor([&] { return Received() > before + 6000000; }, kLongWait));

    // The speed meter's samples, as in the program: the average rule of the
    // limiter works from them.
    AddSpeedSampleJob();
    const int32_t kbps = 100;
    CDownLoadConfig::Instance().speed.store(kbps);
    CDownLoadConfig::Instance().isLimit.store(1);
    ASSERT_TRUE(testsupport::WaitFor([] { return CWebRequest::Instance().Throttled(); }, 5000))
        << "the average above the limit shuts the gate";
    CThreadPool::Instance().Pause();
    Sleep(500);
    CThreadPool::Instance().Start();  // the continue
    // The average comes down; from then on the transfer runs at the limit.
    ASSERT_TRUE(testsupport::WaitFor([] { return CWebRequest::Instance().GateOpen(); }, 60000));
    Sleep(1000);

    const double cpuFrom = ProcessCpuSeconds();
    const uint64_t bytesFrom = Received();
    const DWORD start = GetTickCount();
    Sleep(10000);
    const double cpu = ProcessCpuSeconds() - cpuFrom;
    const double seconds = (GetTickCount() - start) / 1000.0;
    const double rate = (Received() - bytesFrom) / seconds;
    RecordProperty("cpu_ms_in_10s", int(cpu * 1000));
    RecordProperty("bytes_per_s", int(rate));
    printf("limit after a pause: %.3f CPU s, %.0f bytes/s in %.1f s\n", cpu, rate, seconds);
    EXPECT_LT(cpu, 0.3) << "CPU seconds in " << seconds << " s of limited transfer";
    EXPECT_NEAR(rate, kbps * 1024.0, kbps * 1024.0 * 0.05) << "bytes a second";

    CDownLoadConfig::Instance().isLimit.store(0);
    ASSERT_TRUE(gameservice::SetFaults(R"({"slow_bps": 0})"));
    EXPECT_EQ(RunToVerify(), 1);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes);
}

}  // namespace
