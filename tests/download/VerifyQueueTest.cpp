#include <gtest/gtest.h>

#include "base/AppMessages.h"
#include "common/TestSupport.h"
#include "download/EngineJobs.h"
#include "download/EngineTestSupport.h"
#include "download/VerifyQueue.h"
#include "service/DownLoadConfig.h"
#include "service/IntegrityCheck.h"

using namespace enginetest;

namespace {

// Well below the 100 s a queued file would otherwise wait for its wake-up.
constexpr DWORD kWait = 30000;

TEST(VerifyQueue, FilesQueuedBackToBackAreEachCheckedInOrder) {
    MessageRecorder recorder;
    const std::wstring folder = TestFolder(L"verify");
    const std::string good = RandomBytes(300000, 31);
    const std::wstring first = folder + L"first.bin";
    const std::wstring missing = folder + L"missing.bin";
    ASSERT_TRUE(testsupport::WriteFileBytes(first, good));
    SetUpTask(first, L"http://127.0.0.1:1/first.bin", Md5Of(good), uint32_t(good.size()));
    SetUpTask(missing, L"http://127.0.0.1:1/missing.bin", Md5Of(good), uint32_t(good.size()));
    TaskRecord& missingTask = CDownLoadConfig::Instance().TaskFor(missing);
    missingTask.sel.store(2);

    // Through the hook the address service uses for files already on disk.
    InstallEngine(nullptr);
    QueueIntegrityCheck(first);
    CVerifyQueue::Instance().Enqueue(missing);
    MSG msg = {};
    ASSERT_TRUE(recorder.WaitFor(WM_VERIFY_DONE, kWait, &msg));
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_TRUE(recorder.WaitFor(WM_VERIFY_DONE, kWait, &msg)) << "second file left waiting";
    EXPECT_EQ(msg.wParam, 0u) << "a missing file never matches";
    EXPECT_EQ(CDownLoadConfig::Instance().TaskFor(first).status.load(), kTaskVerified);
    EXPECT_EQ(missingTask.status.load(), kTaskNotStarted);
    EXPECT_EQ(missingTask.sel.load(), 0);
    const std::string log = LogText();
    EXPECT_NE(log.find("missing.bin MD5 failed\xA3\xBBTRUE_MD5=" + Md5Of(good) +
                       ",FALSE_MD5=" + Md5Of("")),
              std::string::npos);
}

}  // namespace
