#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/AppMessages.h"
#include "base/ServiceHost.h"
#include "base/TextConv.h"
#include "common/FileWriterHold.h"
#include "common/TestSupport.h"
#include "download/EngineJobs.h"
#include "download/EngineTestSupport.h"
#include "download/SaveFile.h"
#include "download/SegmentInfo.h"
#include "download/VerifyQueue.h"
#include "download/WebMark.h"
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
    EXPECT_NE(log.find("missing.bin MD5 failed\xA3\xBBTRUE_MD5=" + Md5Of(good) + ",FALSE_MD5=" + Md5Of("")),
              std::string::npos);
}

// Files handed over while the thread is busy with another: their signals of
// the auto-reset event fold into one, yet each must be checked at once.
TEST(VerifyQueue, FilesQueuedWhileTheThreadIsBusyAreEachChecked) {
    MessageRecorder recorder;
    InstallEngine(nullptr);
    const std::wstring folder = TestFolder(L"busy");
    const std::string good = RandomBytes(200000, 32);
    std::vector<std::wstring> paths;
    for (const wchar_t* name : {L"a.bin", L"b.bin", L"c.bin"}) {
        paths.push_back(folder + name);
        ASSERT_TRUE(testsupport::WriteFileBytes(paths.back(), good));
        SetUpTask(paths.back(), L"http://127.0.0.1:1/x.bin", Md5Of(good), good.size());
    }
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    {
        // The first check stops at the task record's lock, past its wake-up.
        CDownLoadConfig::ScopedLock hold(config);
        CVerifyQueue::Instance().Enqueue(paths[0]);
        Sleep(300);  // lets the thread take it; a late thread only makes this test weaker
        CVerifyQueue::Instance().Enqueue(paths[1]);
        CVerifyQueue::Instance().Enqueue(paths[2]);
    }
    for (int i = 0; i < 3; ++i) {
        MSG msg = {};
        ASSERT_TRUE(recorder.WaitFor(WM_VERIFY_DONE, kWait, &msg)) << "file " << i << " left waiting";
        EXPECT_EQ(msg.wParam, 1u);
    }
    for (const std::wstring& p : paths) EXPECT_EQ(config.TaskFor(p).status.load(), kTaskVerified);
}

// A file whose task the record no longer holds (moved to another folder while
// the file waited) gets its verdict but no record: a record made up for it
// would count as a file still to fetch.
TEST(VerifyQueue, AFileTheRecordDoesNotHoldGetsNoRecord) {
    MessageRecorder recorder;
    InstallEngine(nullptr);
    const std::wstring path = TestFolder(L"unheld") + L"unheld.bin";
    ASSERT_TRUE(testsupport::WriteFileBytes(path, "abc"));
    CVerifyQueue::Instance().Enqueue(path);
    MSG msg = {};
    ASSERT_TRUE(recorder.WaitFor(WM_VERIFY_DONE, kWait, &msg));
    EXPECT_EQ(msg.wParam, 0u) << "no digest is expected of it";
    EXPECT_FALSE(CDownLoadConfig::Instance().FindTask(path).has_value());
}

// A file written segment by segment through the output file, as the workers
// do, with its complete prefix handed to the check thread.
class DigestAhead : public ::testing::Test {
protected:
    static constexpr uint64_t kSize = 2 * kSegmentSize + 100000;

    void SetUp() override {
        InstallEngine(nullptr);
        good = RandomBytes(size_t(kSize), 51);
    }
    void TearDown() override { CSaveFile::Instance().CloseAll(); }

    void Start(const std::wstring& name) {
        path = TestFolder(L"ahead") + name;
        SetUpTask(path, L"http://127.0.0.1:1/" + name, Md5Of(good), kSize);
        ASSERT_TRUE(CSaveFile::Instance().OpenFile(path, kSize));
    }
    void WriteSegment(int index, const std::string& bytes) {
        const size_t start = size_t(index) * kSegmentSize;
        const size_t length = std::min<size_t>(kSegmentSize, bytes.size() - start);
        ASSERT_EQ(CSaveFile::Instance().WriteAt(path, bytes.data() + start, start, uint32_t(length)), length);
    }
    // Segments 0 and 1 written and handed over; waits until they are hashed.
    void HashFirstTwoAhead() {
        WriteSegment(0, good);
        WriteSegment(1, good);
        CVerifyQueue::Instance().PrefixComplete(path, 2 * kSegmentSize);
        EXPECT_TRUE(testsupport::WaitFor(
            [&] { return CVerifyQueue::Instance().HashedAhead(path) == 2 * kSegmentSize; }, kWait));
    }
    int Verdict() {
        CSaveFile::Instance().FinishFile(path);
        MSG msg = {};
        if (!recorder.WaitFor(WM_VERIFY_DONE, kWait, &msg)) return -1;
        return int(msg.wParam);
    }

    MessageRecorder recorder;
    std::string good;
    std::wstring path;
};

TEST_F(DigestAhead, PrefixHashedAheadGivesTheWholeFilesVerdict) {
    Start(L"ahead.bin");
    HashFirstTwoAhead();
    WriteSegment(2, good);
    EXPECT_EQ(Verdict(), 1);
    EXPECT_EQ(CDownLoadConfig::Instance().TaskFor(path).status.load(), kTaskVerified);
    EXPECT_EQ(CVerifyQueue::Instance().HashedAhead(path), 0u) << "the next fetch starts afresh";
}

// A second copy of a segment written after its bytes were hashed ahead: the
// verdict must be that of the bytes in the file, never of those hashed.
TEST_F(DigestAhead, BytesWrittenAgainAfterHashingDecideTheVerdict) {
    Start(L"rewritten.bin");
    HashFirstTwoAhead();
    std::string served = good;
    served[1000] = char(served[1000] ^ 0x55);
    WriteSegment(0, served);
    WriteSegment(2, good);
    EXPECT_EQ(Verdict(), 0);
    EXPECT_NE(LogText().find("rewritten.bin MD5 failed\xA3\xBBTRUE_MD5=" + Md5Of(good) +
                             ",FALSE_MD5=" + Md5Of(served)),
              std::string::npos);
}

TEST_F(DigestAhead, PlanningAgainDropsWhatWasHashedAhead) {
    Start(L"restart.bin");
    HashFirstTwoAhead();
    CVerifyQueue::Instance().Restart(path, 0);
    EXPECT_EQ(CVerifyQueue::Instance().HashedAhead(path), 0u);
    // Handing over again hashes from the beginning.
    CVerifyQueue::Instance().PrefixComplete(path, kSegmentSize);
    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return CVerifyQueue::Instance().HashedAhead(path) == kSegmentSize; }, kWait));
    WriteSegment(2, good);
    EXPECT_EQ(Verdict(), 1);
}

// A resumed file: its first segments are on disk from an earlier run. The
// transfer of the rest is not held while the digest reads them again.
TEST_F(DigestAhead, SegmentsKeptFromAnEarlierRunDoNotHoldTheTransfer) {
    Start(L"kept.bin");
    WriteSegment(0, good);
    WriteSegment(1, good);
    CVerifyQueue& check = CVerifyQueue::Instance();
    const uint64_t kept = 2 * kSegmentSize;
    check.Restart(path, kept);
    // Asked at once, before the kept bytes can all be hashed again.
    EXPECT_TRUE(check.WaitForReach(path, kept + CVerifyQueue::kReach - 1, 0));
    EXPECT_FALSE(check.WaitForReach(path, kept + CVerifyQueue::kReach, 0));
    WriteSegment(2, good);
    EXPECT_EQ(Verdict(), 1);
}

// Files found complete at start-up are checked while the first missing one
// is fetched: the transfer is not held behind their verdicts.
TEST_F(DigestAhead, AVerdictUnderWayHoldsNoTransfer) {
    Start(L"behind.bin");
    const std::wstring other = TestFolder(L"behind-other") + L"other.bin";
    ASSERT_TRUE(testsupport::WriteFileBytes(other, good));
    SetUpTask(other, L"http://127.0.0.1:1/other.bin", Md5Of(good), kSize);
    CVerifyQueue& check = CVerifyQueue::Instance();
    check.Restart(path, 0);
    EXPECT_FALSE(check.WaitForReach(path, CVerifyQueue::kReach, 0));
    {
        // The check thread stops at the record's lock inside the verdict.
        CDownLoadConfig::ScopedLock hold(CDownLoadConfig::Instance());
        check.Enqueue(other);
        Sleep(300);
        EXPECT_TRUE(check.WaitForReach(path, CVerifyQueue::kReach, 0));
    }
    MSG msg = {};
    ASSERT_TRUE(recorder.WaitFor(WM_VERIFY_DONE, kWait, &msg));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_TRUE(
        testsupport::WaitFor([&] { return !check.WaitForReach(path, CVerifyQueue::kReach, 0); }, kWait))
        << "held again once the verdicts are given";
}

// A file whose digest cannot follow (its ".temp" file cannot be read) must
// not hold its transfer for ever.
TEST_F(DigestAhead, AFileTheDigestCannotReadHoldsNoTransfer) {
    path = TestFolder(L"unreadable") + L"gone.bin";
    CVerifyQueue& check = CVerifyQueue::Instance();
    check.Restart(path, kSegmentSize);
    EXPECT_TRUE(check.WaitForReach(path, 10 * CVerifyQueue::kReach, kWait));
}

}  // namespace

namespace {

using Writer = testsupport::FileWriterHold;

}  // namespace

// The verdict reads the file through a handle that shuts writers out. A
// program that has the finished file open for writing is waited out for a
// few seconds; one that keeps it open gets no verdict of a match, whatever
// the bytes are at that moment.
TEST(VerifyQueue, AProgramWritingTheFinishedFileIsWaitedOutOrTheFileFails) {
    struct Case {
        const wchar_t* name;
        DWORD holdMs;
        WPARAM verdict;
    };
    const Case cases[] = {
        {L"released.bin", 1000, 1},  // let go within the wait
        {L"held.bin", INFINITE, 0},  // still open when the wait is over
    };
    MessageRecorder recorder;
    InstallEngine(nullptr);
    const std::wstring folder = TestFolder(L"writer");
    const std::string good = RandomBytes(300000, 41);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
        const std::wstring path = folder + c.name;
        ASSERT_TRUE(testsupport::WriteFileBytes(path, good));
        SetUpTask(path, L"http://127.0.0.1:1/file.bin", Md5Of(good), uint32_t(good.size()));
        Writer writer(path, c.holdMs);
        ASSERT_TRUE(writer.Holding());
        CVerifyQueue::Instance().Enqueue(path);
        MSG msg = {};
        ASSERT_TRUE(recorder.WaitFor(WM_VERIFY_DONE, kWait, &msg));
        EXPECT_EQ(c.verdict, msg.wParam);
        EXPECT_EQ(c.verdict ? kTaskVerified : kTaskNotStarted,
                  CDownLoadConfig::Instance().TaskFor(path).status.load());
    }
    EXPECT_NE(LogText().find("held.bin MD5 failed"), std::string::npos);
    EXPECT_EQ(LogText().find("released.bin MD5 failed"), std::string::npos);
}

// A verified file carries the mark of the web: zone 3 (Internet), the game
// service as the referrer and the file's address as its source, read back
// from the "Zone.Identifier" stream.
TEST(VerifyQueue, AVerifiedFileCarriesTheMarkOfTheWeb) {
    MessageRecorder recorder;
    InstallEngine(nullptr);
    const std::wstring path = TestFolder(L"marked") + L"setup.exe";
    const std::wstring address = L"http://127.0.0.1:1/files/setup.exe?token=abc";
    const std::string good = RandomBytes(100000, 42);
    ASSERT_TRUE(testsupport::WriteFileBytes(path, good));
    SetUpTask(path, address, Md5Of(good), uint32_t(good.size()));
    CVerifyQueue::Instance().Enqueue(path);
    MSG msg = {};
    ASSERT_TRUE(recorder.WaitFor(WM_VERIFY_DONE, kWait, &msg));
    ASSERT_EQ(1u, msg.wParam);
    const std::string mark = testsupport::ReadFileBytes(WebMarkStream(path));
    EXPECT_EQ(0u, mark.find("[ZoneTransfer]\r\n")) << mark;
    EXPECT_NE(std::string::npos, mark.find("\r\nZoneId=3\r\n")) << mark;
    EXPECT_NE(std::string::npos, mark.find("\r\nHostUrl=" + WideToUtf8(address) + "\r\n")) << mark;
    EXPECT_NE(std::string::npos, mark.find("\r\nReferrerUrl=" + WideToUtf8(ServiceBaseUrl()) + "/\r\n"))
        << mark;
    EXPECT_EQ(good, testsupport::ReadFileBytes(path)) << "the file's own bytes changed";
}
