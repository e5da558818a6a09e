/*
 * Exercises the download-address request against the local game service, which tests steer with
 * gameservice::SetFaults and inspect with gameservice::Catalog and gameservice::Requests. Each
 * test calls RequestDownloadAddress or CheckServiceReachable on a CDownLoadConfig built over a
 * one-drive stub and a scratch folder. It then checks the result, the statistics events drained by
 * TakeReports, and the task records merged from the reply. The fixture resets the service and
 * drains CStatQueue both before and after every test, so neither faults nor reports carry over
 * from one test to the next.
 */
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "base/TextConv.h"
#include "common/GameServiceJson.h"
#include "common/TestSupport.h"
#include "service/AddressReply.h"
#include "service/AddressService.h"
#include "service/DownLoadConfig.h"
#include "service/JsonText.h"
#include "service/StatReporter.h"
#include "service/StoreTestSupport.h"

namespace {

// A file the local service lists in its catalogue. The first test writes 300000 bytes here and
// expects that size back in its record. TearDown deletes the file so each test starts without it.
const std::wstring kCatalogFile = L"C:\\kvtest\\catalog\\svcstore-e2e.bin";

// Level and message of one statistics event, copied out of the queue so that cases can compare
// them by value.
struct Report {
    int level;
    std::wstring msg;
};

// The statistics events queued since the last call.
std::vector<Report> TakeReports() {
    std::vector<Report> reports;
    // TakeFront returns null once the queue is empty, which ends the loop. Events are consumed, so
    // a second call straight after returns an empty vector.
    while (std::unique_ptr<StatEvent> event = CStatQueue::Instance().TakeFront())
        reports.push_back({event->level, event->msg});
    return reports;
}

// The real local game service over WinINet; every test starts with the
// service's switches reset, no program key and an empty statistics queue.
class AddressServiceTest : public storetest::ProgramKeyTest {
protected:
    // Order matters: the base fixture prepares the program key, then the service is reset to
    // answer normally, and only then is the queue drained. The ASSERT stops the test at once when
    // the service is down.
    void SetUp() override {
        ProgramKeyTest::SetUp();
        ASSERT_TRUE(gameservice::Reset()) << "the local game service does not answer";
        ClearStatQueue();
        folder_ = storetest::ScratchFolder(L"address");
        config_.SetFolder(folder_);
    }
    // Reset undoes any faults a test set. Deleting the catalogue file and draining the queue keeps
    // the next test independent, and the base TearDown runs last.
    void TearDown() override {
        gameservice::Reset();
        DeleteFileW(kCatalogFile.c_str());
        ClearStatQueue();
        ProgramKeyTest::TearDown();
    }

    storetest::StubDriveSource drives_{{{L"C:\\", true, 1}}, L""};
    // Built from drives_, which is declared above it and so is constructed first; swapping the two
    // declarations would pass an unconstructed source.
    CDownLoadConfig config_{drives_};
    std::wstring folder_;
};

// A normal reply gives result 1 and no report. It yields one record per catalogue entry at folder_
// + fileName, with every field copied and fileSize parsed from decimal text. TotalSize must equal
// the sum of the record sizes.
TEST_F(AddressServiceTest, ReplyForTheCatalogueIsSignedAndMerged) {
    ASSERT_TRUE(testsupport::WriteFileBytes(kCatalogFile, std::string(300000, 'k')));
    ASSERT_EQ(1, RequestDownloadAddress(config_));
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_EQ(L"云垣  1.0.0", config_.DisplayTitle());

    Json::Value catalog = gameservice::Catalog();
    ASSERT_TRUE(catalog.isArray());
    ASSERT_GE(catalog.size(), 1u);
    uint64_t total = 0;
    for (const Json::Value& entry : catalog) {
        std::wstring path = folder_ + Utf8ToWide(entry["fileName"].asString());
        SCOPED_TRACE(WideToUtf8(path));
        // Counted first so that at() on the next line cannot throw for a missing key.
        ASSERT_EQ(1u, config_.TaskSnapshot().count(path));
        const TaskRecord record = config_.TaskSnapshot().at(path);
        EXPECT_EQ(Utf8ToWide(entry["address"].asString()), record.url);
        EXPECT_EQ(entry["md5"].asString(), record.md5);
        EXPECT_EQ(entry["updatetime"].asString(), record.updatetime);
        EXPECT_EQ(ParseDecimalU32(entry["fileSize"].asString()), record.size);
        EXPECT_EQ(kTaskNotStarted, record.status);
        total += record.size;
    }
    // Equal counts plus every entry found means no record was added beyond the catalogue.
    EXPECT_EQ(catalog.size(), config_.TaskSnapshot().size());
    EXPECT_EQ(total, config_.TotalSize());
    // The record for the file written above carries its real size, 300000, and the digest the
    // service computed for it.
    const TaskRecord ours = config_.TaskSnapshot().at(folder_ + L"svcstore-e2e.bin");
    EXPECT_EQ(300000u, ours.size);
    EXPECT_EQ("fa248b029bf711e7be227fb508d62ccc", ours.md5);
}

TEST_F(AddressServiceTest, RequestCarriesGameTimestampAndTokenInOrder) {
    // The check sends a single POST to the address path, which the service logs; its body is then
    // taken apart.
    CheckServiceReachable();
    Json::Value requests = gameservice::Requests(L"/ajax_download_address.xhtml");
    ASSERT_TRUE(requests.isArray());
    ASSERT_EQ(1u, requests.size());
    std::string body = requests[0]["body"].asString();
    const std::string head = "gameId=879&timestamp=";
    ASSERT_EQ(0u, body.find(head)) << body;
    size_t amp = body.find("&Token=");
    ASSERT_NE(std::string::npos, amp);
    // The timestamp lies between the 21-character head and "&Token=". For example, "&Token=" found
    // at 31 gives a 10-character timestamp.
    std::string timestamp = body.substr(head.size(), amp - head.size());
    // A negative timestamp arrives URL-encoded, so a leading %2D is turned back into '-' before
    // the token is recomputed from it.
    if (timestamp.compare(0, 3, "%2D") == 0) timestamp = "-" + timestamp.substr(3);
    // amp + 7 skips the seven characters of "&Token=", leaving only the token.
    EXPECT_EQ(MakeAddressToken(timestamp), body.substr(amp + 7));
    EXPECT_EQ("POST", requests[0]["method"].asString());
}

// What each kind of refusal or failure leaves behind.
TEST_F(AddressServiceTest, FaultsAreRefusedOrReportedAsTheServiceMisbehaves) {
    // A refusal reports its HTTP status at level 0 and returns 0. A failing status field,
    // unparsable text or wrongly typed members (fileSize as a number in the last case) return 0
    // silently. A wrong or upper-case signature returns 1 with one level-1 report, and empty data
    // returns 1 while keeping the game name. No case merges a record.
    const struct {
        const char* faults;
        int result;
        std::vector<Report> reports;
        const char* gameName;
    } cases[] = {
        {R"({"refuse": true})", 0, {{0, L"获取下载信息返回：500"}}, ""},
        {R"({"refuse": true, "refuse_status": 404})", 0, {{0, L"获取下载信息返回：404"}}, ""},
        {R"({"status": "0"})", 0, {}, ""},
        {R"({"status": 1})", 0, {}, ""},
        {R"({"raw_reply": "<html>maintenance</html>"})", 0, {}, ""},
        {R"({"wrong_sign": true})", 1, {{1, L"获取服务器信息，加密验证失败"}}, ""},
        {R"({"sign_upper": true})", 1, {{1, L"获取服务器信息，加密验证失败"}}, ""},
        {R"({"empty_data": true})", 1, {}, "云垣"},
        {R"({"reply_override": {"data": {}}})", 0, {}, ""},
        {R"({"reply_override": {"gameName": 5}})", 0, {}, ""},
        {R"({"reply_override": {"sign": 5}})", 0, {}, ""},
        {R"({"entries": [{"fileName": "a.bin", "address": "http://x/a", "md5": "aa", "fileSize": 5,
                          "updatetime": "1"}]})",
         0,
         {},
         ""},
    };
    // Written once for all cases. A fresh CDownLoadConfig is built per case, so no record or name
    // leaks between cases.
    ASSERT_TRUE(testsupport::WriteFileBytes(kCatalogFile, "catalogue file"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        // Reset before SetFaults so the previous case's faults do not combine with this one's.
        ASSERT_TRUE(gameservice::Reset());
        ASSERT_TRUE(gameservice::SetFaults(c.faults));
        CDownLoadConfig config(drives_);
        config.SetFolder(folder_);
        EXPECT_EQ(c.result, RequestDownloadAddress(config));
        std::vector<Report> reports = TakeReports();
        // Asserted rather than expected, so the indexed loop below stays within both vectors.
        ASSERT_EQ(c.reports.size(), reports.size());
        for (size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(c.reports[i].level, reports[i].level);
            EXPECT_EQ(c.reports[i].msg, reports[i].msg);
        }
        EXPECT_TRUE(config.TaskSnapshot().empty());
        EXPECT_EQ(0u, config.TotalSize());
        // GameName is ANSI and the expected name UTF-8; both are widened to compare, and an empty
        // expectation means the name was never set.
        EXPECT_EQ(Utf8ToWide(c.gameName), AnsiToWide(config.GameName()));
    }
}

TEST_F(AddressServiceTest, UnsafeNamesFromTheServiceAreSkipped) {
    const std::wstring outside = storetest::ScratchFolder(L"address-outside");
    ASSERT_TRUE(testsupport::WriteFileBytes(outside + L"keep.txt", "keep"));
    ASSERT_TRUE(gameservice::SetFaults(
        R"({"entries": [{"fileName": "..\\address-outside\\keep.txt", "address": "http://x/a", "md5": "aa",
                         "fileSize": "5", "updatetime": "1"},
                        {"fileName": "ok.bin", "address": "http://x/b", "md5": "bb", "fileSize": "7",
                         "updatetime": "1"},
                        {"fileName": "CON", "address": "http://x/c", "md5": "cc", "fileSize": "9",
                         "updatetime": "1"}]})"));
    EXPECT_EQ(1, RequestDownloadAddress(config_));
    EXPECT_EQ("keep", testsupport::ReadFileBytes(outside + L"keep.txt"));
    ASSERT_EQ(1u, config_.TaskSnapshot().size());
    EXPECT_EQ(1u, config_.TaskSnapshot().count(folder_ + L"ok.bin"));
    // 7 is ok.bin's size alone; the skipped entries' 5 and 9 are not counted.
    EXPECT_EQ(7u, config_.TotalSize());
}

// A UTF-8 name with non-ASCII characters and a percent-encoded address still passes, reports
// nothing and keys the record by the converted wide name.
TEST_F(AddressServiceTest, NonAsciiFirstEntryIsVerified) {
    ASSERT_TRUE(gameservice::SetFaults(
        R"({"entries": [{"fileName": "云垣安装.exe", "address": "http://127.0.0.1/files/%E4%BA%91.exe",
                         "md5": "aa", "fileSize": "5", "updatetime": "1"}]})"));
    EXPECT_EQ(1, RequestDownloadAddress(config_));
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_EQ(1u, config_.TaskSnapshot().count(folder_ + L"云垣安装.exe"));
}

// Reachability depends only on the HTTP status. A reply whose own status field fails still counts,
// a refusal does not, and a reset restores it.
TEST_F(AddressServiceTest, ReachableOnlyWhileTheServiceAnswers200) {
    EXPECT_TRUE(CheckServiceReachable());
    ASSERT_TRUE(gameservice::SetFaults(R"({"status": "0"})"));
    EXPECT_TRUE(CheckServiceReachable());  // any body with status 200
    ASSERT_TRUE(gameservice::SetFaults(R"({"refuse": true})"));
    EXPECT_FALSE(CheckServiceReachable());
    ASSERT_TRUE(gameservice::Reset());
    EXPECT_TRUE(CheckServiceReachable());
    EXPECT_TRUE(TakeReports().empty());  // the check never reports
}

// Expects nothing to listen on port 1 of the loopback address, so the request gets no HTTP status
// and is reported as status 0.
TEST_F(AddressServiceTest, NoAnswerIsReportedWithStatusZero) {
    const std::wstring closed = L"http://127.0.0.1:1/ajax_download_address.xhtml";
    EXPECT_FALSE(CheckServiceReachableAt(closed));
    EXPECT_TRUE(TakeReports().empty());
    // TaskFor creates the record; only its size is set, to show that a failed request leaves it in
    // place.
    config_.TaskFor(folder_ + L"kept.bin").size = 3;
    EXPECT_EQ(0, RequestDownloadAddressAt(closed, config_));
    std::vector<Report> reports = TakeReports();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(0, reports[0].level);
    EXPECT_EQ(L"获取下载信息返回：0", reports[0].msg);
    EXPECT_EQ(1u, config_.TaskSnapshot().size());
    // The existing record's size of 3 is not summed into TotalSize, which stays 0 after the
    // failure.
    EXPECT_EQ(0u, config_.TotalSize());
}

// With a stored fileInfo holding only a folder, InitConfig uses that folder and fetches the
// catalogue. Records are stored in path order (a.exe before b.bin) with md5 lower-cased, so BB
// becomes bb. Sizes are stored as text, and the name, version and an empty setupName are added.
// TotalSize 12 is 5 + 7.
TEST_F(AddressServiceTest, InitConfigStoresTheRecordsOfTheFirstRun) {
    ASSERT_TRUE(gameservice::SetFaults(
        R"({"entries": [{"fileName": "b.bin", "address": "http://x/b", "md5": "BB", "fileSize": "7",
                         "updatetime": "2"},
                        {"fileName": "a.exe", "address": "http://x/a", "md5": "aa", "fileSize": "5",
                         "updatetime": "1"}]})"));
    std::string ansiFolder = WideToAnsi(folder_);
    std::string escaped;
    // Doubles each backslash so the folder can sit inside a JSON string, both in the seed and in
    // the expected text.
    for (char ch : ansiFolder) escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    storetest::RawWriteText(L"fileInfo", AnsiToWide("{\"file\":[],\"path\":\"" + escaped + "\"}\n"));

    CDownLoadConfig config(drives_);
    config.InitConfig();
    EXPECT_EQ(folder_, config.Folder());
    EXPECT_EQ(kOverallNothingStarted, config.GetOverallStatus());
    EXPECT_EQ(12u, config.TotalSize());
    std::wstring stored;
    ASSERT_TRUE(storetest::RawRead(L"fileInfo", stored));
    EXPECT_EQ(
        AnsiToWide(
            "{\"file\":[{\"md5\":\"aa\",\"path\":\"" + escaped +
            "a.exe\",\"sel\":0,\"size\":\"5\",\"status\":0,\"updatetime\":\"1\",\"url\":\"http://x/a\"},"
            "{\"md5\":\"bb\",\"path\":\"" +
            escaped +
            "b.bin\",\"sel\":0,\"size\":\"7\",\"status\":0,\"updatetime\":\"2\",\"url\":\"http://x/b\"}],"
            "\"gName\":\"" +
            WideToAnsi(L"云垣") + "\",\"gVersion\":\"1.0.0\",\"path\":\"" + escaped +
            "\",\"setupName\":\"\"}\n"),
        stored);

    // The next run without the service: the stored records and their sizes.
    ASSERT_TRUE(gameservice::SetFaults(R"({"refuse": true})"));
    // The service now refuses, so the records come from the stored fileInfo alone. FindInstaller
    // picks a.exe, the only .exe, because setupName is empty.
    CDownLoadConfig nextRun(drives_);
    nextRun.InitConfig();
    EXPECT_EQ(2u, nextRun.TaskSnapshot().size());
    EXPECT_EQ(12u, nextRun.TotalSize());
    std::wstring installer;
    EXPECT_TRUE(nextRun.FindInstaller(installer));
    EXPECT_EQ(folder_ + L"a.exe", installer);
}

}  // namespace
