// Real transfers over WinINet from the local game service into real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/AppMessages.h"
#include "base/TextConv.h"
#include "common/GameServiceJson.h"
#include "common/TestSupport.h"
#include "download/AddressExpiry.h"
#include "download/EngineTestSupport.h"
#include "download/SaveFile.h"
#include "download/SegmentPlanning.h"
#include "download/SegmentTable.h"
#include "download/SpeedLimiter.h"
#include "download/ThreadByteCounters.h"
#include "download/ThreadPool.h"
#include "download/TickScheduler.h"
#include "download/VerifyQueue.h"
#include "download/WebRequest.h"
#include "service/DownLoadConfig.h"

using namespace enginetest;

namespace {

constexpr DWORD kLongWait = 120000;

class EngineTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gameservice::Reset()) << "the local game service does not answer";
        StartUnlimitedWithTheLimiter();
    }
    void TearDown() override {
        gameservice::Reset();
        CDownLoadConfig::Instance().isLimit.store(0);
        CTickScheduler::Instance().RemoveJob(kJobReachability);
    }

    // Puts a file of `size` random bytes into the catalogue and makes it the
    // current task in `folder`.
    TaskRecord& Prepare(const std::wstring& folder, const std::wstring& name, uint32_t size, uint32_t seed) {
        bytes = RandomBytes(size, seed);
        fileName = name;
        path = TestFolder(folder) + name;
        SetUpTask(path, PutCatalogFile(name, bytes), Md5Of(bytes), size);
        CSegmentTable::Instance().SetCurrentTask(path);
        CSegmentTable::Instance().SetTotal(size);
        return CDownLoadConfig::Instance().TaskFor(path);
    }

    // Runs the pool until the task's digest check reports; its wParam.
    int RunToVerify() {
        CThreadPool::Instance().Start();
        MSG msg = {};
        EXPECT_TRUE(recorder.WaitFor(WM_TASK_BLOCKS_DONE, kLongWait, &msg));
        EXPECT_EQ(msg.lParam, 1);
        if (!recorder.WaitFor(WM_VERIFY_DONE, kLongWait, &msg)) return -1;
        return static_cast<int>(msg.wParam);
    }

    // Plans the task, starts the pool and waits until more than `bytes` of
    // it have arrived.
    bool StartAndWaitForMoreThan(TaskRecord& task, uint64_t bytes) {
        const uint64_t before = ThreadByteCounters::Instance().Total();
        if (!PlanSegments(task)) return false;
        CThreadPool::Instance().Start();
        return testsupport::WaitFor([&] { return ThreadByteCounters::Instance().Total() > before + bytes; },
                                    kLongWait);
    }

    size_t QueuedOfTask() {
        size_t n = 0;
        for (const SegmentInfo& s : CThreadPool::Instance().QueueCopy()) n += s.key == path;
        return n;
    }

    // Every request failing at its status, waits until all the task's
    // segments are back in the queue, then pauses.
    void FailUntilQueued(size_t segments) {
        EXPECT_TRUE(gameservice::SetFaults(R"({"file_status": 500})"));
        EXPECT_TRUE(testsupport::WaitFor([&] { return QueuedOfTask() == segments; }, kLongWait));
        CThreadPool::Instance().Pause();
        EXPECT_TRUE(gameservice::SetFaults(R"({"file_status": null})"));
    }

    // Looks at the ".temp" file as a restart would: the engine closes it, it
    // is read, and it is opened again.
    std::string ReadTemp() {
        CSaveFile::Instance().CloseAll();
        std::string temp = testsupport::ReadFileBytes(path + L".temp");
        EXPECT_TRUE(CSaveFile::Instance().OpenFile(path, uint32_t(bytes.size())));
        return temp;
    }

    MessageRecorder recorder;
    std::string bytes;
    std::wstring fileName;
    std::wstring path;
};

TEST_F(EngineTransfer, MultiSegmentFileArrivesByteExact) {
    // The second folder has characters outside the ANSI code page (936).
    for (const wchar_t* folder : {L"plain", L"\u0915\u0916\u0E01 folder"}) {
        SCOPED_TRACE(WideToUtf8(folder));
        gameservice::Reset();
        TaskRecord& task = Prepare(
            folder, std::wstring(L"multi") + (folder[0] == L'p' ? L"1" : L"2") + L".bin", 10000000, 7);
        ASSERT_TRUE(PlanSegments(task));
        EXPECT_EQ(RunToVerify(), 1);

        EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes) << "final file differs";
        EXPECT_EQ(GetFileAttributesW((path + L".temp").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(task.status.load(), kTaskVerified);
        EXPECT_EQ(task.sel.load(), 3);
        EXPECT_FALSE(CWebRequest::Instance().HasConnection(path));
        EXPECT_NE(LogText().find(WideToAnsi(path + L" MD5 success")), std::string::npos);

        std::vector<std::string> ranges = RangesFor(fileName);
        std::sort(ranges.begin(), ranges.end());
        EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=0-4194304", "bytes=4194304-8388608",
                                                    "bytes=8388608-10000000"}));
    }
}

// A signed CDN address: a long query (and a fragment, which is not sent).
TEST_F(EngineTransfer, AnAddressOfAnyLengthIsFetchedWithItsQuery) {
    std::wstring token;
    for (int i = 0; token.size() < 2000; ++i) token += L"abcdefghij0123456789"[i % 20];
    bytes = RandomBytes(5000000, 31);
    fileName = L"signed.bin";
    path = TestFolder(L"signed") + fileName;
    const std::wstring address =
        PutCatalogFile(fileName, bytes) + L"?expires=1893456000&token=" + token + L"#top";
    ASSERT_GT(address.size(), 2000u);
    SetUpTask(path, address, Md5Of(bytes), static_cast<uint32_t>(bytes.size()));
    CSegmentTable::Instance().SetCurrentTask(path);
    CSegmentTable::Instance().SetTotal(bytes.size());
    ASSERT_TRUE(PlanSegments(CDownLoadConfig::Instance().TaskFor(path)));
    EXPECT_EQ(RunToVerify(), 1);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes) << "final file differs";

    const Json::Value requests = gameservice::Requests(L"/files/" + fileName);
    ASSERT_EQ(requests.size(), 2u);
    const std::string wanted = "/files/signed.bin?expires=1893456000&token=" + WideToAnsi(token);
    for (const Json::Value& request : requests) EXPECT_EQ(request["path"].asString(), wanted);
}

TEST_F(EngineTransfer, RequestCarriesTheExactHeaders) {
    TaskRecord& task = Prepare(L"headers", L"headers.bin", 5000, 8);
    ASSERT_TRUE(PlanSegments(task));
    EXPECT_EQ(RunToVerify(), 1);
    Json::Value requests = gameservice::Requests(L"/files/" + fileName);
    ASSERT_EQ(requests.size(), 1u);
    const Json::Value& r = requests[0];
    EXPECT_EQ(r["method"].asString(), "GET");
    EXPECT_EQ(r["version"].asString(), "HTTP/1.1");
    EXPECT_EQ(gameservice::Header(r, "User-Agent"), "Microsoft Internet Explorer");
    EXPECT_EQ(gameservice::Header(r, "Range"), "bytes=0-5000");
    EXPECT_EQ(gameservice::Header(r, "Referer"), "");
    std::vector<std::string> ours;
    for (const Json::Value& h : r["headers"]) {
        const std::string name = h[0].asString();
        for (const char* want : {"Accept", "Pragma", "Cache-Control", "Connection", "Range"}) {
            if (_stricmp(name.c_str(), want) == 0) ours.push_back(want);
        }
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"Accept", "Pragma", "Cache-Control", "Connection", "Range"}));
}

struct DigestCase {
    const char* what;
    const char* faults;
    bool upperDigest;
};

TEST_F(EngineTransfer, WrongDigestDeletesFileAndResetsTask) {
    const DigestCase cases[] = {
        {"corrupted byte", R"({"corrupt": [5000000]})", false},
        {"upper-case service digest", "{}", true},
    };
    int n = 0;
    for (const DigestCase& c : cases) {
        SCOPED_TRACE(c.what);
        gameservice::Reset();
        TaskRecord& task = Prepare(L"digest", L"digest" + std::to_wstring(++n) + L".bin", 6000000, 9);
        std::string served = bytes;
        if (c.upperDigest) {
            std::transform(task.md5.begin(), task.md5.end(), task.md5.begin(), ::toupper);
        } else {
            served[5000000] = static_cast<char>(served[5000000] ^ 0xFF);
        }
        ASSERT_TRUE(gameservice::SetFaults(c.faults));
        ASSERT_TRUE(PlanSegments(task));
        EXPECT_EQ(RunToVerify(), 0);

        EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(task.sel.load(), 0);
        EXPECT_EQ(task.status.load(), kTaskNotStarted);
        EXPECT_EQ(CDownLoadConfig::Instance().GetOverallStatus(), kOverallInProgress);
        EXPECT_TRUE(CWebRequest::Instance().HasConnection(path)) << "kept for the next attempt";
        const std::string line =
            WideToAnsi(path) + " MD5 failed\xA3\xBBTRUE_MD5=" + task.md5 + ",FALSE_MD5=" + Md5Of(served);
        EXPECT_NE(LogText().find(line), std::string::npos) << line;
    }
}

TEST_F(EngineTransfer, ServerAnswering200ToRangesWritesNothing) {
    TaskRecord& task = Prepare(L"norange", L"norange.bin", 10000000, 10);
    ASSERT_TRUE(gameservice::SetFaults(R"({"no_range": true})"));
    ASSERT_TRUE(PlanSegments(task));
    CThreadPool::Instance().Start();
    // Twelve failed requests in a row start the reachability poll.
    EXPECT_TRUE(
        testsupport::WaitFor([] { return CTickScheduler::Instance().HasJob(kJobReachability); }, kLongWait));
    CThreadPool::Instance().Pause();
    EXPECT_TRUE(testsupport::WaitFor([&] { return QueuedOfTask() == 3; }, kLongWait));

    std::vector<int32_t> ids = CTickScheduler::Instance().JobIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kJobReachability), 1);
    std::set<int32_t> queued;
    for (const SegmentInfo& s : CThreadPool::Instance().QueueCopy()) {
        if (s.key != path) continue;
        EXPECT_EQ(s.start, uint32_t(s.index) * kSegmentSize) << "start unchanged";
        queued.insert(s.index);
    }
    EXPECT_EQ(queued, (std::set<int32_t>{0, 1, 2}));
    EXPECT_GE(gameservice::Requests(L"/files/" + fileName).size(), 12u);
    const std::string temp = ReadTemp();
    EXPECT_EQ(temp.size(), 10000000u);
    EXPECT_EQ(temp.find_first_not_of('\0'), std::string::npos) << "a 200 answer wrote bytes";
    // Every request failed, and every twelfth started the poll afresh.
    EXPECT_EQ(CWebRequest::Instance().FailureCount(),
              gameservice::Requests(L"/files/" + fileName).size() % CWebRequest::kFailuresBeforePoll);

    // The poll reports to the main window at the next tick.
    CTickScheduler::Instance().RunTick();
    MSG state = {};
    EXPECT_TRUE(recorder.WaitFor(WM_NETWORK_STATE, kLongWait, &state));
    EXPECT_EQ(state.wParam, 0u);
    EXPECT_EQ(state.lParam, 1) << "the address request still answers";
    EXPECT_FALSE(CTickScheduler::Instance().HasJob(kJobReachability)) << "removed once answered";

    ASSERT_TRUE(gameservice::SetFaults(R"({"no_range": false})"));
    EXPECT_EQ(RunToVerify(), 1);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes);
}

TEST_F(EngineTransfer, ConnectionCutMidSegmentRefetchesFromUnchangedStart) {
    TaskRecord& task = Prepare(L"cut", L"cut.bin", 6000000, 11);
    ASSERT_TRUE(gameservice::SetFaults(R"({"cut_after": 1000000})"));
    ASSERT_TRUE(PlanSegments(task));
    CThreadPool::Instance().Start();
    EXPECT_TRUE(testsupport::WaitFor([&] { return gameservice::Requests(L"/files/" + fileName).size() >= 6; },
                                     kLongWait));
    FailUntilQueued(2);

    // What arrived before the cut (up to 1,000,000 bytes; a reset may lose
    // the tail in flight) was written at the segment's start, nothing else.
    const std::string temp = ReadTemp();
    ASSERT_EQ(temp.size(), bytes.size());
    size_t arrived = 0;
    for (uint32_t start : {0u, kSegmentSize}) {
        size_t n = 0;
        while (n < 1000000 && temp[start + n] == bytes[start + n]) ++n;
        const std::string rest = temp.substr(start + n, 1000000 - n);
        EXPECT_EQ(rest.find_first_not_of('\0'), std::string::npos) << "segment at " << start;
        arrived += n;
    }
    EXPECT_GT(arrived, 0u);
    EXPECT_EQ(task.sel.load(), 0);

    ASSERT_TRUE(gameservice::SetFaults(R"({"cut_after": null})"));
    EXPECT_EQ(RunToVerify(), 1);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes);
    const std::vector<std::string> ranges = RangesFor(fileName);
    EXPECT_GE(std::count(ranges.begin(), ranges.end(), "bytes=0-4194304"), 3);
    for (const std::string& range : ranges) {
        EXPECT_TRUE(range == "bytes=0-4194304" || range == "bytes=4194304-6000000") << range;
    }
}

TEST_F(EngineTransfer, PauseHoldsTheTransferAndResumeContinuesTheSameRequest) {
    TaskRecord& task = Prepare(L"pause", L"pause.bin", 3000000, 12);
    ASSERT_TRUE(gameservice::SetFaults(R"({"slow_bps": 1000000})"));
    ASSERT_TRUE(StartAndWaitForMoreThan(task, 0));
    CThreadPool::Instance().Pause();
    Sleep(1500);  // held well beyond the 100 ms wait step
    EXPECT_EQ(QueuedOfTask(), 0u) << "the held segment stays with its worker";
    EXPECT_EQ(CSegmentTable::Instance().Progress(path), 0u);

    ASSERT_TRUE(gameservice::SetFaults(R"({"slow_bps": 0})"));
    EXPECT_EQ(RunToVerify(), 1);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes);
    EXPECT_EQ(RangesFor(fileName), (std::vector<std::string>{"bytes=0-3000000"}))
        << "resumed on the same request";
}

TEST_F(EngineTransfer, SpeedLimitedReadsCompleteATinyLastSegment) {
    // Limited reads are 1/4096 of the segment: 1,024 bytes, then 1 byte for
    // the last segment of 1,000 bytes.
    TaskRecord& task = Prepare(L"limited", L"limited.bin", kSegmentSize + 1000, 13);
    CDownLoadConfig::Instance().speed.store(1024);
    CDownLoadConfig::Instance().isLimit.store(1);
    ASSERT_TRUE(PlanSegments(task));
    EXPECT_EQ(RunToVerify(), 1);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes);
}

TEST_F(EngineTransfer, ALimitedTransferNeverRunsAheadOfTheLimit) {
    // Loopback delivers megabytes between two speed samples; the limit must
    // still hold from the first tick on.
    TaskRecord& task = Prepare(L"limitrate", L"limitrate.bin", 3 * kSegmentSize, 14);
    const int32_t kbps = 64;
    CDownLoadConfig::Instance().speed.store(kbps);
    CDownLoadConfig::Instance().isLimit.store(1);
    // The limiter's next tick turns the limit into an allowance.
    ASSERT_TRUE(
        testsupport::WaitFor([] { return CSpeedLimiter::Instance().Allowance() <= 65536 / 5; }, 5000));
    const uint64_t before = ThreadByteCounters::Instance().Total();
    const DWORD start = GetTickCount();
    ASSERT_TRUE(PlanSegments(task));
    CThreadPool::Instance().Start();
    Sleep(3000);
    const uint64_t got = ThreadByteCounters::Instance().Total() - before;
    const uint64_t elapsed = GetTickCount() - start;
    EXPECT_GT(got, 0u);
    // The limit's worth for the time, plus what may be in store and one read
    // of each worker in flight when the allowance ran out.
    const uint64_t most = uint64_t(kbps) * 1024 * elapsed / 1000 + 13108 + 12 * 1024 * 2;
    EXPECT_LE(got, most) << "in " << elapsed << " ms";
    CDownLoadConfig::Instance().isLimit.store(0);
    // No limit: the next tick opens the gate for good.
    EXPECT_TRUE(testsupport::WaitFor([] { return !CWebRequest::Instance().Throttled(); }, 5000));
    EXPECT_EQ(RunToVerify(), 1);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes);
}

TEST_F(EngineTransfer, ALimitSwitchedOnHoldsTheTransferAlreadyReading) {
    // One segment, one long request begun without a limit: once the limit is
    // on, it must go on at the limit, not at the link's speed to its end.
    TaskRecord& task = Prepare(L"limitlater", L"limitlater.bin", 3000000, 16);
    ASSERT_TRUE(gameservice::SetFaults(R"({"slow_bps": 300000})"));
    ASSERT_TRUE(StartAndWaitForMoreThan(task, 100000));
    const int32_t kbps = 16;
    CDownLoadConfig::Instance().speed.store(kbps);
    CDownLoadConfig::Instance().isLimit.store(1);
    Sleep(2500);  // a large read under way when the limit came has ended
    const uint64_t from = ThreadByteCounters::Instance().Total();
    const DWORD start = GetTickCount();
    Sleep(3000);
    const uint64_t got = ThreadByteCounters::Instance().Total() - from;
    const uint64_t elapsed = GetTickCount() - start;
    // The limit's worth for the time, plus a fifth of a second in store and
    // a read of each worker.
    const uint64_t most = uint64_t(kbps) * 1024 * elapsed / 1000 + kbps * 1024 / 5 + 12 * 1024;
    EXPECT_LE(got, most) << "in " << elapsed << " ms";

    CDownLoadConfig::Instance().isLimit.store(0);
    ASSERT_TRUE(gameservice::SetFaults(R"({"slow_bps": 0})"));
    EXPECT_EQ(RunToVerify(), 1);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes);
    EXPECT_EQ(RangesFor(fileName), (std::vector<std::string>{"bytes=0-3000000"}))
        << "the same request went on under the limit and after it";
}

TEST_F(EngineTransfer, ASecondCopyOfASegmentOfAFinishedFileIsFetchedOnceAndDropped) {
    // A copy can outlive its file: the file is complete and with the digest
    // check, so the copy cannot be written. Queued again it would go round
    // forever and keep the workers from the next file.
    TaskRecord& task = Prepare(L"stale", L"stale.bin", 300000, 15);
    ASSERT_TRUE(PlanSegments(task));
    ASSERT_EQ(RunToVerify(), 1);
    ASSERT_EQ(RangesFor(fileName).size(), 1u);

    SegmentInfo copy;
    copy.key = path;
    copy.start = 0;
    copy.end = 300000;
    copy.index = 0;
    CThreadPool::Instance().Append(copy);
    CThreadPool::Instance().Start();
    ASSERT_TRUE(testsupport::WaitFor([&] { return RangesFor(fileName).size() >= 2; }, kLongWait));
    EXPECT_TRUE(testsupport::WaitFor([] { return CThreadPool::Instance().QueueSize() == 0; }, kLongWait));
    Sleep(1000);  // a copy queued again would be fetched again at once
    EXPECT_EQ(RangesFor(fileName).size(), 2u);
    EXPECT_EQ(CThreadPool::Instance().QueueSize(), 0u);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes) << "the finished file is untouched";
}

// Where the transfer outruns the digest, every byte fetched far ahead of it
// is hashed after the last one arrives, while the player waits. Segment 0 is
// held at the server here, so nothing can be hashed: the segments within
// reach of the digest are fetched and those past it wait.
TEST_F(EngineTransfer, SegmentsFarPastTheDigestWaitUntilItComesNearer) {
    const uint64_t reach = CVerifyQueue::kReach;
    TaskRecord& task = Prepare(L"reach", L"reach.bin", uint32_t(reach + 2 * kSegmentSize + 1000), 16);
    ASSERT_TRUE(gameservice::SetFaults(R"({"hold_range_at": 0})"));
    ASSERT_TRUE(PlanSegments(task));
    CThreadPool::Instance().Start();
    auto starts = [&] {
        std::set<uint64_t> found;
        for (const std::string& range : RangesFor(fileName)) found.insert(std::stoull(range.substr(6)));
        return found;
    };
    std::set<uint64_t> withinReach;
    for (uint64_t start = 0; start < reach; start += kSegmentSize) withinReach.insert(start);
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            const std::set<uint64_t> found = starts();
            return std::includes(found.begin(), found.end(), withinReach.begin(), withinReach.end());
        },
        kLongWait));
    Sleep(1000);  // a segment past the reach would be asked for at once
    EXPECT_LT(*starts().rbegin(), reach) << "fetched far past the digest";

    ASSERT_TRUE(gameservice::SetFaults(R"({"hold_range_at": null})"));
    ASSERT_TRUE(gameservice::Release());
    EXPECT_EQ(RunToVerify(), 1);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes);
    EXPECT_EQ(*starts().rbegin(), reach + 2 * kSegmentSize);
}

struct ProbeCase {
    const char* what;
    const char* faults;
    bool known;
};

TEST_F(EngineTransfer, ProbeSizeReadsContentLength) {
    const std::string data = RandomBytes(123457, 14);
    const std::wstring url = PutCatalogFile(L"probe.bin", data);
    const ProbeCase cases[] = {
        {"plain", "{}", true},
        {"no Content-Length", R"({"no_content_length": true})", false},
        {"error status", R"({"file_status": 404})", false},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.what);
        gameservice::Reset();
        ASSERT_TRUE(gameservice::SetFaults(c.faults));
        EXPECT_EQ(CWebRequest::Instance().ProbeSize(url), c.known ? 123457u : 0u);
    }
    EXPECT_EQ(CWebRequest::Instance().ProbeSize(url + L".missing"), 0u);
}

TEST_F(EngineTransfer, PlanningProbesAnUnknownSize) {
    TaskRecord& task = Prepare(L"probe", L"probeplan.bin", 5000000, 15);
    task.size = 0;
    ASSERT_TRUE(gameservice::SetFaults(R"({"no_content_length": true})"));
    const size_t queued = CThreadPool::Instance().QueueSize();
    EXPECT_FALSE(PlanSegments(task));
    EXPECT_EQ(CThreadPool::Instance().QueueSize(), queued) << "nothing queued";

    ASSERT_TRUE(gameservice::SetFaults(R"({"no_content_length": false})"));
    ASSERT_TRUE(PlanSegments(task));
    EXPECT_EQ(task.size, 5000000u);
    EXPECT_EQ(RunToVerify(), 1);
}

}  // namespace

#include "download/RangeServer.h"

namespace {

TEST_F(EngineTransfer, PartialAnswerAtTheWrongOffsetIsAFailedAttempt) {
    bytes = RandomBytes(6000000, 16);
    RangeServer server(bytes);
    ASSERT_TRUE(server.Start());
    server.shift = 1000;  // a lying server: 206, but from 1,000 bytes further on
    path = TestFolder(L"shifted") + L"shifted.bin";
    SetUpTask(path, server.Url(), Md5Of(bytes), uint32_t(bytes.size()));
    CSegmentTable::Instance().SetCurrentTask(path);
    TaskRecord& task = CDownLoadConfig::Instance().TaskFor(path);
    ASSERT_TRUE(PlanSegments(task));
    CThreadPool::Instance().Start();
    EXPECT_TRUE(
        testsupport::WaitFor([] { return CTickScheduler::Instance().HasJob(kJobReachability); }, kLongWait))
        << "counted as failed requests";
    CThreadPool::Instance().Pause();
    EXPECT_TRUE(testsupport::WaitFor([&] { return QueuedOfTask() == 2; }, kLongWait));
    const std::string temp = ReadTemp();
    EXPECT_EQ(temp.size(), bytes.size());
    EXPECT_EQ(temp.find_first_not_of('\0'), std::string::npos) << "shifted bytes were written";

    server.shift = 0;
    EXPECT_EQ(RunToVerify(), 1);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes);
}

// A file server that refuses while the game service answers: each worker
// waits longer after every refusal instead of asking again at once, and the
// download goes on by itself once the server serves again.
TEST_F(EngineTransfer, ARefusingFileServerIsAskedLessAndLessOften) {
    TaskRecord& task = Prepare(L"refused", L"refused.bin", 3000000, 17);
    ASSERT_TRUE(gameservice::SetFaults(R"({"refuse_files": true})"));
    ASSERT_TRUE(PlanSegments(task));
    CThreadPool::Instance().Start();
    Sleep(8000);
    const size_t asked = gameservice::Requests(L"/files/" + fileName).size();
    RecordProperty("requests_in_8s", int(asked));
    // Twelve workers, each at 0.5, 1, 2 and 4 s (give or take a quarter):
    // about fifty. Without the back-off it would be thousands.
    EXPECT_GE(asked, 12u);
    EXPECT_LE(asked, 100u) << "requests to a refusing server in 8 s";

    ASSERT_TRUE(gameservice::SetFaults(R"({"refuse_files": null})"));
    EXPECT_EQ(RunToVerify(), 1);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes);
}

}  // namespace

namespace {

// A file server that refuses a file's address three times in a row (a
// signed address that expired) makes the engine ask the main window for the
// addresses again. The renewed address, here on another host name and so on
// a connection of its own, is used from then on, and the file finishes.
TEST_F(EngineTransfer, AnAddressRefusedThreeTimesInARowIsAskedForAgainAndTheNewOneIsUsed) {
    CAddressExpiry::Instance().ResetForTest();
    TaskRecord& task = Prepare(L"expired", L"expired.bin", 10000000, 43);
    ASSERT_EQ(0u, task.url.find(L"http://127.0.0.1:"));
    ASSERT_TRUE(gameservice::SetFaults(R"({"file_status": 403})"));
    ASSERT_TRUE(PlanSegments(task));
    CThreadPool::Instance().Start();
    ASSERT_TRUE(recorder.WaitFor(WM_ADDRESSES_EXPIRED, kLongWait)) << "the refusals asked for nothing";
    const int refused = gameservice::CountRequests("/files/expired.bin");
    EXPECT_GE(refused, CAddressExpiry::kRefusalsInARow);

    const std::wstring renewed = L"http://localhost:" + task.url.substr(17);  // the same port and path
    {
        CDownLoadConfig::ScopedLock hold(CDownLoadConfig::Instance());
        task.url = renewed;
    }
    CWebRequest::Instance().RenewAddress(path);
    ASSERT_TRUE(gameservice::SetFaults(R"({"file_status": null})"));
    MSG msg = {};
    ASSERT_TRUE(recorder.WaitFor(WM_VERIFY_DONE, kLongWait, &msg));
    EXPECT_EQ(1u, msg.wParam);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes) << "final file differs";

    // Every request after the renewal names the new host.
    const Json::Value requests = gameservice::Requests(L"/files/expired.bin");
    ASSERT_GT(int(requests.size()), refused);
    int renewedRequests = 0;
    for (Json::ArrayIndex i = 0; i < requests.size(); ++i) {
        const bool local = gameservice::Header(requests[i], "Host").find("localhost:") == 0;
        if (int(i) < refused) EXPECT_FALSE(local) << i;
        renewedRequests += local;
    }
    EXPECT_GE(renewedRequests, 3);
}

}  // namespace
