// A download folder on a volume too small for the job, or one that fills up
// while the file arrives: nothing is fetched that cannot be written, and the
// download goes on once there is room.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/AppMessages.h"
#include "common/GameServiceJson.h"
#include "common/ScopedTestReset.h"
#include "common/TestSupport.h"
#include "common/TestVolume.h"
#include "download/EngineTestSupport.h"
#include "download/SaveFile.h"
#include "download/SegmentPlanning.h"
#include "download/SegmentTable.h"
#include "download/ThreadPool.h"
#include "download/TickScheduler.h"
#include "download/WebRequest.h"
#include "service/DownLoadConfig.h"

using namespace enginetest;

namespace {

constexpr DWORD kLongWait = 120000;
constexpr uint32_t kMiB = 1048576;
constexpr uint32_t kVolumeKb = 16 * 1024;

class EngineDiskFull : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gameservice::Reset()) << "the local game service does not answer";
        StartUnlimitedWithTheLimiter();
        volume = std::make_unique<testsupport::TestVolume>(L'y', kVolumeKb);
        if (!volume->Mounted()) {
            GTEST_SKIP() << "no small volume could be mounted as drive Y: (" << volume->Error() << ")";
        }
        folder = volume->Root() + L"dl\\";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    }
    void TearDown() override {
        CThreadPool::Instance().ResetForTest();
        CSaveFile::Instance().CloseAll();
        CDownLoadConfig::Instance().ResetForTest();
        CTickScheduler::Instance().RemoveJob(kJobReachability);
        gameservice::Reset();
        volume.reset();
    }

    // A catalogue file of `size` random bytes as a task of the folder on the volume.
    TaskRecord& AddTask(const std::wstring& name, uint32_t size, uint32_t seed) {
        const std::string content = RandomBytes(size, seed);
        SetUpTask(folder + name, PutCatalogFile(name, content), Md5Of(content), size);
        return CDownLoadConfig::Instance().TaskFor(folder + name);
    }

    std::unique_ptr<testsupport::TestVolume> volume;
    std::wstring folder;
    MessageRecorder recorder;
};

// The whole job is weighed against the volume, not the file alone.
TEST_F(EngineDiskFull, PlanningRefusesAJobTheVolumeCannotHold) {
    struct Case {
        const char* name;
        std::vector<uint32_t> sizes;
        bool planned;
    };
    const Case cases[] = {
        {"one file larger than the volume", {20 * kMiB}, false},
        {"files that fit one by one but not together", {9 * kMiB, 9 * kMiB}, false},
        {"a job that fits", {6 * kMiB, 6 * kMiB}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDownLoadConfig::Instance().ResetForTest();
        ASSERT_TRUE(CThreadPool::Instance().ResetForTest());
        gameservice::Reset();
        std::vector<std::wstring> paths;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const std::wstring name = L"job" + std::to_wstring(i) + L".bin";
            AddTask(name, c.sizes[i], uint32_t(i + 1));
            paths.push_back(folder + name);
        }
        TaskRecord& first = CDownLoadConfig::Instance().TaskFor(paths.front());
        EXPECT_EQ(PlanSegments(first), c.planned);
        EXPECT_EQ(CThreadPool::Instance().QueueSize() > 0, c.planned);
        EXPECT_EQ(GetFileAttributesW((paths.front() + L".temp").c_str()) != INVALID_FILE_ATTRIBUTES, c.planned);
        EXPECT_EQ(gameservice::CountRequests("/files/"), 0);
        CSaveFile::Instance().CloseAll();
        for (const std::wstring& path : paths) DeleteFileW((path + L".temp").c_str());
    }
}

// The volume fills after the file was planned: the first write it refuses
// holds the engine and tells the main window once; nothing is fetched until
// the download is continued, and then it finishes byte-exact.
TEST_F(EngineDiskFull, AWriteTheVolumeRefusesHoldsTheDownloadUntilItIsContinued) {
    const uint32_t size = 10000000;
    const std::string content = RandomBytes(size, 23);
    const std::wstring path = folder + L"filled.bin";
    SetUpTask(path, PutCatalogFile(L"filled.bin", content), Md5Of(content), size);
    CSegmentTable::Instance().SetCurrentTask(path);
    CSegmentTable::Instance().SetTotal(size);
    ASSERT_TRUE(PlanSegments(CDownLoadConfig::Instance().TaskFor(path)));
    const std::wstring filler = volume->Root() + L"filler.bin";
    ASSERT_GT(volume->Fill(filler), 0u);

    CThreadPool::Instance().Start();
    ASSERT_TRUE(recorder.WaitFor(WM_DISK_FULL, kLongWait)) << "no word of the full disk";
    EXPECT_TRUE(CWebRequest::Instance().Paused()) << "the engine fetches on";
    const size_t askedThen = gameservice::Requests(L"/files/filled.bin").size();
    const uint64_t sentThen = gameservice::SentBytes();
    Sleep(5000);
    const size_t asked = gameservice::Requests(L"/files/filled.bin").size();
    const uint64_t sentAfter = gameservice::SentBytes() - sentThen;
    RecordProperty("requests_after_full", int(asked - askedThen));
    RecordProperty("bytes_after_full", int(sentAfter));
    // Three segments, each asked at most twice (once before a worker's
    // write failed, once by a worker that had taken it meanwhile).
    EXPECT_LE(asked, 6u) << "requests while the disk was full";
    EXPECT_LE(asked - askedThen, 3u) << "requests after the download was held";
    EXPECT_LE(sentAfter, uint64_t(size)) << "bytes sent after the download was held";
    EXPECT_EQ(recorder.Count(WM_DISK_FULL), 0) << "the main window is told once";

    ASSERT_TRUE(DeleteFileW(filler.c_str()));
    CThreadPool::Instance().Start();
    MSG msg = {};
    ASSERT_TRUE(recorder.WaitFor(WM_TASK_BLOCKS_DONE, kLongWait, &msg));
    ASSERT_TRUE(recorder.WaitFor(WM_VERIFY_DONE, kLongWait, &msg));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == content) << "final file differs";
}

}  // namespace
