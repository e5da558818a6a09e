/*
 * Tests the statistics path end to end against a local game service. ReportEvent and
 * ReportException put events on the shared CStatQueue, DrainStatQueue posts them, and the
 * service's record of stats and requests is read back to check fields, order and losses.
 * ClearStatQueue runs before and after each test, so nothing queued by one test is sent by the
 * next. MachineIdTest checks the macId source: a guid in the parent key, which the fixture removes
 * first and restores afterwards if one existed.
 */
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/TextConv.h"
#include "common/GameServiceJson.h"
#include "common/TestSupport.h"
#include "service/Md5.h"
#include "service/RegistryStore.h"
#include "service/StatReporter.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Each entry of "fields" is a two-element array of name and value, kept in the order the service
// recorded.
Fields FieldsOf(const Json::Value& event) {
    Fields fields;
    for (const auto& pair : event["fields"]) fields.emplace_back(pair[0].asString(), pair[1].asString());
    return fields;
}

// Collects the action value of every event, in event order, across a whole stats array.
std::vector<std::string> ActionsOf(const Json::Value& events) {
    std::vector<std::string> actions;
    for (const auto& event : events)
        for (const auto& pair : event["fields"])
            if (pair[0].asString() == "action") actions.push_back(pair[1].asString());
    return actions;
}

// True only for exactly 32 characters, each a digit or a lowercase letter from a to f.
bool IsLowerHex32(const std::wstring& text) {
    if (text.size() != 32) return false;
    for (wchar_t c : text)
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
    return true;
}

class StatReporterTest : public testing::Test {
protected:
    void SetUp() override {
        // Without a running service every check here would fail, so setup stops at once with a
        // message.
        ASSERT_FALSE(gameservice::Host().empty()) << "no local game service in this session";
        ClearStatQueue();
    }
    void TearDown() override { ClearStatQueue(); }

    std::string MacId() { return WideToUtf8(CStatReporter::Instance().machineId()); }

    // Constructed before SetUp and destroyed after TearDown, so it spans the whole test.
    gameservice::ScopedReset reset_;
};

TEST_F(StatReporterTest, PlainEventSendsTenFieldsInWireOrder) {
    ReportEvent(L"tool_startup");
    DrainStatQueue();
    Json::Value stats = gameservice::Stats();
    ASSERT_EQ(1u, stats.size());
    // The expected names run in alphabetical order. macId is read from the reporter itself,
    // because its value differs between machines.
    const Fields expected = {{"action", "tool_startup"}, {"adwordId", "3170086"},
                             {"c", "clientStat"},        {"gameId", "879"},
                             {"macId", MacId()},         {"pmId", "103116000300879"},
                             {"serverId", "-1"},         {"type", "client_stat"},
                             {"userId", "-1"},           {"userName", ""}};
    EXPECT_EQ(expected, FieldsOf(stats[0]));
    Json::Value log = gameservice::Requests(kStatPath);
    ASSERT_EQ(1u, log.size());
    // The raw body must carry the empty userName as a name with no value rather than leave it out.
    EXPECT_NE(std::string::npos, log[0]["body"].asString().find("&userName=")) << "empty value still sent";
}

TEST_F(StatReporterTest, ExceptionEventAddsLevelAfterGameIdAndMsgAfterMacId) {
    // 下载失败 & 100%
    ReportException(2, L"\u4e0b\u8f7d\u5931\u8d25 & 100%");
    DrainStatQueue();
    Json::Value stats = gameservice::Stats();
    ASSERT_EQ(1u, stats.size());
    // The message reaches the service as UTF-8 with '&' and '%' as written. level and msg slot
    // into the same alphabetical order.
    const Fields expected = {{"action", "tool_exception"},
                             {"adwordId", "3170086"},
                             {"c", "clientStat"},
                             {"gameId", "879"},
                             {"level", "2"},
                             {"macId", MacId()},
                             {"msg", "\xE4\xB8\x8B\xE8\xBD\xBD\xE5\xA4\xB1\xE8\xB4\xA5 & 100%"},
                             {"pmId", "103116000300879"},
                             {"serverId", "-1"},
                             {"type", "client_stat"},
                             {"userId", "-1"},
                             {"userName", ""}};
    EXPECT_EQ(expected, FieldsOf(stats[0]));
}

TEST_F(StatReporterTest, LevelZeroExceptionStillCarriesItsLevel) {
    ReportException(0, L"x");
    DrainStatQueue();
    Json::Value stats = gameservice::Stats();
    ASSERT_EQ(1u, stats.size());
    Fields fields = FieldsOf(stats[0]);
    ASSERT_EQ(12u, fields.size());
    // Index 4 follows action, adwordId, c and gameId, so a level of 0 is sent like any other
    // level.
    EXPECT_EQ(Fields::value_type("level", "0"), fields[4]);
}

TEST_F(StatReporterTest, EventsQueuedTogetherAreSentInQueueOrderInOneRun) {
    ReportEvent(L"game_download");
    ReportException(1, L"second");
    ReportEvent(L"game_download_finish");
    // All three events wait in the queue until the drain, which leaves it empty.
    EXPECT_EQ(3u, CStatQueue::Instance().Count());
    DrainStatQueue();
    EXPECT_EQ(0u, CStatQueue::Instance().Count());
    EXPECT_EQ((std::vector<std::string>{"game_download", "tool_exception", "game_download_finish"}),
              ActionsOf(gameservice::Stats()));
}

TEST_F(StatReporterTest, EventQueuedWhileTheJobRunsGoesOutInTheSameRun) {
    // This turns on the service's hold on form posts, so the drain running on job blocks until
    // Release.
    ASSERT_TRUE(gameservice::SetFaults("{\"hold_forms\": true}"));
    ReportEvent(L"tool_startup");
    std::thread job([] { DrainStatQueue(); });
    // The first post has reached the service, which holds its answer.
    bool first = testsupport::WaitFor([] { return gameservice::Requests(kStatPath).size() == 1; }, 20000);
    // This event is queued while the first post is still in flight. The running drain must pick it
    // up before it returns.
    ReportEvent(L"tool_firstrun");
    // Release and join come before the assert on first, so a failed wait never leaves a joinable
    // thread when the test returns.
    EXPECT_TRUE(gameservice::Release());
    job.join();
    ASSERT_TRUE(first);
    EXPECT_EQ((std::vector<std::string>{"tool_startup", "tool_firstrun"}), ActionsOf(gameservice::Stats()));
    EXPECT_EQ(0u, CStatQueue::Instance().Count());
}

TEST_F(StatReporterTest, ClearingAtExitDropsQueuedEventsUnsent) {
    ReportEvent(L"tool_game_install_guide");
    ReportException(2, L"dropped");
    ClearStatQueue();
    DrainStatQueue();
    EXPECT_EQ(0u, gameservice::Requests(kStatPath).size());
    EXPECT_EQ(0u, gameservice::Stats().size());
}

TEST_F(StatReporterTest, RefusedPostLosesItsEventWithoutRetry) {
    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": true}"));
    ReportEvent(L"tool_startup");
    DrainStatQueue();
    // The refused event has already left the queue, so the second drain has nothing to send.
    EXPECT_EQ(0u, CStatQueue::Instance().Count());
    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": false}"));
    DrainStatQueue();
    // The refused post reached the server (WinINet itself may resend a request
    // on a fresh connection), but the program never sends the event again.
    EXPECT_GE(gameservice::Requests(kStatPath).size(), 1u);
    EXPECT_EQ(0u, gameservice::Stats().size());
}

TEST_F(StatReporterTest, ProducersOnManyThreadsLoseNothing) {
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([t] {
            // Four threads of five events each, named p<thread>_<index>, feed the queue at the
            // same time.
            for (int i = 0; i < 5; ++i) ReportEvent(L"p" + std::to_wstring(t) + L"_" + std::to_wstring(i));
        });
    for (auto& p : producers) p.join();
    DrainStatQueue();
    std::vector<std::string> actions = ActionsOf(gameservice::Stats());
    ASSERT_EQ(20u, actions.size());
    // Each producer's events keep their order.
    for (int t = 0; t < 4; ++t) {
        int next = 0;
        for (const auto& a : actions) {
            // rfind at position 0 tests for the prefix, which picks out one producer's events.
            if (a.rfind("p" + std::to_string(t) + "_", 0) == 0) {
                EXPECT_EQ("p" + std::to_string(t) + "_" + std::to_string(next++), a);
            }
        }
        EXPECT_EQ(5, next);
    }
}

class MachineIdTest : public testing::Test {
protected:
    void SetUp() override {
        // Saves any stored guid and then deletes it, so each test starts with no guid.
        saved_ = ReadParentRegString(L"guid", savedGuid_);
        DeleteGuid();
    }
    void TearDown() override {
        // The guid is put back only when one existed before the test.
        if (saved_) WriteParentRegString(savedGuid_, L"guid");
    }
    static void DeleteGuid() {
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kParentKeyPath, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, L"guid");
            RegCloseKey(key);
        }
    }
    static std::wstring StoredGuid() {
        std::wstring guid;
        ReadParentRegString(L"guid", guid);
        return guid;
    }

    bool saved_ = false;
    std::wstring savedGuid_;
};

TEST_F(MachineIdTest, FirstUseStoresGuidAndLaterUsesGiveTheSameId) {
    std::wstring first;
    GetMachineId(first);
    const std::wstring guid = StoredGuid();
    EXPECT_TRUE(IsLowerHex32(guid)) << testing::PrintToString(guid);
    EXPECT_TRUE(IsLowerHex32(first));
    // The identifier is the lowercase MD5 hex of the guid in ANSI form, widened back.
    EXPECT_EQ(AnsiToWide(Md5Hex(WideToAnsi(guid))), first);
    EXPECT_NE(guid, first) << "the identifier is not the stored value itself";

    std::wstring again;
    GetMachineId(again);
    EXPECT_EQ(first, again);
    // The second call reuses the stored guid instead of writing a new one.
    EXPECT_EQ(guid, StoredGuid());
}

TEST_F(MachineIdTest, DeletingGuidGivesANewId) {
    std::wstring first, second;
    GetMachineId(first);
    DeleteGuid();
    GetMachineId(second);
    EXPECT_TRUE(IsLowerHex32(second));
    // With the guid deleted a fresh one is made, so the identifier changes.
    EXPECT_NE(first, second);
}

TEST_F(MachineIdTest, StoredGuidIsUsedAsItIs) {
    ASSERT_TRUE(WriteParentRegString(L"0123456789abcdef0123456789abcdef", L"guid"));
    std::wstring id;
    GetMachineId(id);
    // A guid written beforehand is hashed exactly as stored.
    EXPECT_EQ(AnsiToWide(Md5Hex("0123456789abcdef0123456789abcdef")), id);
}

}  // namespace
