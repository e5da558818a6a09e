// The real program on the road of one download, driven as a player drives
// it: from the button to the launched installer, a start while the service
// is away, and a second start while the first runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "PlayerInput.h"
#include "ProgramFixture.h"
#include "base/TextConv.h"
#include "common/GameServiceJson.h"
#include "service/JsonText.h"
#include "service/Md5.h"

using testsupport::ChildProcess;
using testsupport::WaitFor;

namespace e2e {
namespace {

constexpr size_t kMiB = 1048576;

// The catalogue as the service lists it, by file name.
std::map<std::string, Json::Value> CatalogEntries() {
    // Collects the service's catalogue into a map keyed by "fileName"; if two entries share a
    // name, the later one overwrites the earlier, so a count below the number of listed files
    // means duplicate names.
    std::map<std::string, Json::Value> entries;
    for (const Json::Value& entry : gameservice::Catalog()) entries[entry["fileName"].asString()] = entry;
    return entries;
}

// Adds nothing to ProgramFixture; each test below uses the fixture's program start, service and
// registry helpers directly.
class DownloadRoadTest : public ProgramFixture {};

TEST_F(DownloadRoadTest, FromTheButtonToTheLaunchedInstaller) {
    // The test gives the installer a fixed name so it can later compare it with the stored
    // "setupName"; being the only .exe in the catalogue, it is the file the reply names as the
    // setup.
    const std::wstring setup = L"YunYuanSetup.exe";  // the catalogue's only .exe: the reply's "setupName"
    ASSERT_TRUE(WriteCatalogBytes(L"data1.bin", 9 * kMiB + 1234, 1));
    ASSERT_TRUE(WriteCatalogBytes(L"data2.pak", 2 * kMiB + 7, 2));
    ASSERT_TRUE(CopyIntoCatalog(testsupport::ModuleFolder() + L"KVGameSampleSetup.exe", setup));
    const std::vector<std::wstring> names = {L"data1.bin", L"data2.pak", setup};
    const auto catalog = CatalogEntries();
    // Three distinct names confirm that the service lists every written file once before the
    // program starts.
    ASSERT_EQ(3u, catalog.size());

    ChildProcess app;
    HWND hwnd = Start(app);
    ASSERT_NE(nullptr, hwnd);
    EXPECT_TRUE(WaitFor([&] { return DownloadButtonImage(hwnd) == L"startDownload.png"; }, 10000))
        << "the button does not offer to start";
    // Autorun is switched on before the download so that the check near the end shows the finished
    // download removing it.
    SetAutorun(true);  // the end of the download must take it away
    ASSERT_TRUE(AutorunValueExists());
    ASSERT_TRUE(StartDownloadByButton(hwnd));

    DWORD code = 1234;
    // Nothing here quits the program: it must end by itself once the download is done and the
    // installer is launched, with exit code 0 within three minutes.
    ASSERT_TRUE(app.Wait(180000, &code)) << "the program did not end after the download";
    EXPECT_EQ(0u, code);
    // The marker file in the download folder is the only evidence the test uses that the installer
    // actually ran; it gets 30 seconds after the program's exit to appear.
    EXPECT_TRUE(WaitFor([&] { return FileExists(folder_ + L"installed.marker"); }, 30000))
        << "the installer did not run";

    for (const std::wstring& name : names) {
        SCOPED_TRACE(Ansi(name));
        const std::string expected = testsupport::ReadFileBytes(gameservice::CatalogFolder() + name);
        // An empty source could match a download that was never written, so the byte comparison
        // below would prove nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(expected == testsupport::ReadFileBytes(folder_ + name)) << "not byte-exact";
        EXPECT_FALSE(FileExists(folder_ + name + L".temp"));
    }

    // Statistics: the first start, the button, the end, the installer, in this order.
    const std::vector<StatEvent> events = StatEvents();
    std::vector<std::string> actions;
    for (const StatEvent& e : events) actions.push_back(e.Field("action"));
    // The exact sequence, not just the presence, is checked: the first run is reported before the
    // start-up, and the install guide comes last.
    EXPECT_EQ((std::vector<std::string>{"tool_firstrun", "tool_startup", "game_download",
                                        "game_download_finish", "tool_game_install_guide"}),
              actions);
    // Every event must carry the MD5 hex digest of the stored GUID, taken in its ANSI form.
    const std::string macId = Md5Hex(Ansi(GuidValue()));
    for (const StatEvent& e : events) {
        SCOPED_TRACE(e.Field("action"));
        std::vector<std::string> names;
        for (const auto& field : e.fields) names.push_back(field.first);
        // Each event must carry exactly these field names in this order, with no extra or missing
        // field.
        EXPECT_EQ((std::vector<std::string>{"action", "adwordId", "c", "gameId", "macId", "pmId", "serverId",
                                            "type", "userId", "userName"}),
                  names);
        EXPECT_EQ(macId, e.Field("macId"));
        EXPECT_EQ("879", e.Field("gameId"));
        EXPECT_EQ("clientStat", e.Field("c"));
    }

    // What stays in the registry: every file verified, nothing to resume.
    Json::Value info;
    ASSERT_TRUE(ReadProgramDocument(L"fileInfo", info));
    EXPECT_EQ(Ansi(folder_), info["path"].asString());
    EXPECT_EQ(Ansi(setup), info["setupName"].asString());
    EXPECT_EQ(Ansi(L"\u4e91\u57a3"), info["gName"].asString());  // 云垣
    EXPECT_EQ("1.0.0", info["gVersion"].asString());
    ASSERT_EQ(3u, info["file"].size());
    for (const Json::Value& file : info["file"]) {
        const std::string path = file["path"].asString();
        // If the path held no backslash, find_last_of returns npos, npos + 1 wraps to 0, and the
        // whole path is used as the name.
        const std::string name = path.substr(path.find_last_of('\\') + 1);
        SCOPED_TRACE(name);
        ASSERT_EQ(1u, catalog.count(name));
        const Json::Value& entry = catalog.at(name);
        EXPECT_EQ(Ansi(folder_) + name, path);
        // Status 2 is what each file has to show once it is verified; its size, digest, address
        // and update time must be copied unchanged from the catalogue entry.
        EXPECT_EQ(2, file["status"].asInt());
        EXPECT_EQ(entry["fileSize"].asString(), file["size"].asString());
        EXPECT_EQ(entry["md5"].asString(), file["md5"].asString());
        EXPECT_EQ(entry["address"].asString(), file["url"].asString());
        EXPECT_EQ(entry["updatetime"].asString(), file["updatetime"].asString());
    }
    EXPECT_FALSE(ProgramValueExists(L"downloading"));
    // The exit writes the positions of interrupted ranges: none.
    Json::Value tasking;
    // An absent "tasking" value is accepted; only a stored one must be empty.
    if (ReadProgramDocument(L"tasking", tasking)) {
        EXPECT_TRUE(tasking.empty()) << WriteCompactJson(tasking);
    }
    EXPECT_EQ(L"1", ProgramValue(L"firstRun"));
    EXPECT_FALSE(AutorunValueExists());

    // The log: every file verified, then the orderly exit.
    const std::vector<std::string> lines = LogLines();
    const int quit = FindLine(lines, "PostQuitMessage");
    ASSERT_GE(quit, 0) << testsupport::ReadFileBytes(LogFilePath());
    EXPECT_EQ(quit + 1, FindLine(lines, "sleep  exit"));
    // PostQuitMessage followed directly by "sleep  exit", as the last two lines, is what this
    // suite treats as the orderly exit.
    EXPECT_EQ(size_t(quit + 2), lines.size());
    for (const std::wstring& name : names) {
        const int verified = FindLine(lines, Ansi(folder_ + name) + " MD5 success");
        EXPECT_GE(verified, 0) << Ansi(name);
        // Each file's MD5 success line must come before the quit, so no file was still being
        // checked when the program ended.
        EXPECT_LT(verified, quit);
    }
}

TEST_F(DownloadRoadTest, AFileFailingItsDigestIsReportedAndFetchedAgainOnTheWayToTheInstaller) {
    const size_t size = 4 * kMiB + 99;
    const size_t flipped = 3 * kMiB + 5;  // inside data.bin: the setup program is smaller
    ASSERT_TRUE(WriteCatalogBytes(L"data.bin", size, 12));
    ASSERT_TRUE(CopyIntoCatalog(testsupport::ModuleFolder() + L"KVGameSampleSetup.exe", L"setup.exe"));
    ASSERT_LT(FileSize(gameservice::CatalogFolder() + L"setup.exe"), flipped);
    ASSERT_TRUE(gameservice::SetFaults("{\"corrupt\": [" + std::to_string(flipped) + "]}"));
    const std::string good = testsupport::ReadFileBytes(gameservice::CatalogFolder() + L"data.bin");
    std::string bad = good;
    // XOR with 0xFF flips every bit of that one byte, giving the same bytes the damaged transfer
    // delivers, whose digest the log must report as FALSE_MD5.
    bad[flipped] = char(bad[flipped] ^ 0xFF);
    const std::wstring path = folder_ + L"data.bin";
    const std::wstring failure = path + L" MD5 failed\uff1bTRUE_MD5=" + AnsiToWide(Md5Hex(good)) +
                                 L",FALSE_MD5=" + AnsiToWide(Md5Hex(bad));

    ChildProcess app;
    HWND hwnd = Start(app);
    ASSERT_NE(nullptr, hwnd);
    ASSERT_TRUE(StartDownloadByButton(hwnd));
    ASSERT_TRUE(WaitFor([&] { return FindLine(LogLines(), Ansi(failure)) >= 0; }, 60000))
        << testsupport::ReadFileBytes(LogFilePath());
    // The fault is cleared only after the failure is logged, so the first fetch is damaged and the
    // refetch gets good bytes.
    ASSERT_TRUE(gameservice::SetFaults("{\"corrupt\": null}"));

    // Fetched again without asking, then on to the installer as usual.
    DWORD code = 1234;
    ASSERT_TRUE(app.Wait(180000, &code)) << "the program did not end after the download";
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(WaitFor([&] { return FileExists(folder_ + L"installed.marker"); }, 30000));
    EXPECT_TRUE(good == testsupport::ReadFileBytes(path));
    // The success line must not come before the failure line, showing the good copy is the second
    // fetch.
    EXPECT_GE(FindLine(LogLines(), Ansi(path) + " MD5 success"), FindLine(LogLines(), Ansi(failure)));

    // Each failed check is reported with level 2 and the log's text.
    std::vector<std::string> actions;
    int failures = 0;
    // Exception events are checked one by one and kept out of the action list, so the remaining
    // actions can be compared with the clean road's sequence.
    for (const StatEvent& e : StatEvents()) {
        const std::string action = e.Field("action");
        if (action != "tool_exception") {
            actions.push_back(action);
            continue;
        }
        ++failures;
        EXPECT_EQ("2", e.Field("level"));
        EXPECT_EQ(WideToUtf8(failure), e.Field("msg"));
        std::vector<std::string> names;
        for (const auto& field : e.fields) names.push_back(field.first);
        EXPECT_EQ((std::vector<std::string>{"action", "adwordId", "c", "gameId", "level", "macId", "msg",
                                            "pmId", "serverId", "type", "userId", "userName"}),
                  names);
        // At the moment of the report the actions seen so far must be non-empty and must not end
        // with the finish, placing the report between the download's start and its end.
        EXPECT_FALSE(actions.empty() || actions.back() == "game_download_finish") << "reported out of order";
    }
    EXPECT_GE(failures, 1);
    EXPECT_EQ((std::vector<std::string>{"tool_firstrun", "tool_startup", "game_download",
                                        "game_download_finish", "tool_game_install_guide"}),
              actions);
}

TEST_F(DownloadRoadTest, StartWhileTheServiceIsAwayThenItComesUp) {
    ASSERT_TRUE(WriteCatalogBytes(L"game.bin", 5 * kMiB + 11, 4));
    ASSERT_TRUE(WriteCatalogBytes(L"more.bin", kMiB / 2, 5));
    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": true}"));  // the forms answer 500

    ChildProcess app;
    HWND hwnd = Start(app);
    ASSERT_NE(nullptr, hwnd);
    EXPECT_TRUE(WaitFor(
        [&] { return ControlShowsImage(hwnd, L"downLoad.xml", L"layDefaultImg", L"defslides.jpg"); }, 10000))
        << "the slides panel does not show its default picture";
    // While the forms are refused, the slides panel must not be requested at all.
    EXPECT_EQ(0, SlidesRequestCount());

    // The reachability poll asks every two seconds while the service is away.
    const int atStart = AddressRequestCount();
    // Three further address requests within 30 seconds show the poll repeating; at a two-second
    // period this takes about six seconds.
    EXPECT_TRUE(WaitFor([&] { return AddressRequestCount() >= atStart + 3; }, 30000))
        << "no poll: " << AddressRequestCount() << " address requests";
    EXPECT_TRUE(FileRequests().empty());

    // The service comes back: the poll learns it and stops.
    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": null}"));
    int seen = AddressRequestCount();
    EXPECT_TRUE(WaitFor(
        [&] {
            Sleep(3000);  // longer than the poll's period
            const int now = AddressRequestCount();
            // Each try sleeps for longer than one poll period; the poll counts as stopped only
            // when no request came since the previous try and the count already passed the earlier
            // mark. The first try compares against the count taken when the service came back.
            const bool quiet = now == seen && now > atStart + 3;
            seen = now;
            return quiet;
        },
        60000))
        << "the poll goes on after the service came back";

    ASSERT_TRUE(StartDownloadByButton(hwnd));
    for (const wchar_t* name : {L"game.bin", L"more.bin"}) {
        SCOPED_TRACE(Ansi(name));
        EXPECT_TRUE(WaitFor([&] { return Verified(folder_ + name); }, 120000))
            << testsupport::ReadFileBytes(LogFilePath());
        EXPECT_TRUE(SameAsCatalog(name));
    }
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::vector<std::string> actions = StatActions();
            return std::find(actions.begin(), actions.end(), "game_download_finish") != actions.end();
        },
        10000));
    // Nothing to install in this catalogue: the window stays until the player quits.
    EXPECT_TRUE(IsWindowVisible(hwnd));
    QuitAndExpectCleanExit(app, hwnd);
}

// How the player put the first window out of sight before starting again.
struct OutOfSight {
    const char* name;
    void (*put)(HWND);
    bool (*gone)(HWND);
};

// Escape must hide the window, while the minimise button must leave it iconic but still visible.
const OutOfSight kOutOfSight[] = {
    {"Escape", [](HWND w) { PressKey(w, VK_ESCAPE); }, [](HWND w) { return !IsWindowVisible(w); }},
    {"btnMin", [](HWND w) { ClickControl(w, L"downLoad.xml", L"btnMin"); },
     [](HWND w) { return IsIconic(w) != FALSE; }},
};

TEST_F(DownloadRoadTest, ASecondStartBringsTheRunningDownloadForward) {
    ASSERT_TRUE(WriteCatalogBytes(L"game.bin", 2 * kMiB + 3, 6));
    for (const OutOfSight& way : kOutOfSight) {
        SCOPED_TRACE(way.name);
        // Each way starts from a fresh service, empty program state and no download folder, so the
        // second run repeats the first.
        gameservice::Reset();
        apptest::ClearProgramState();
        apptest::RemoveTree(folder_);
        ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 300000}"));  // some seconds of transfer

        ChildProcess first;
        HWND hwnd = Start(first);
        ASSERT_NE(nullptr, hwnd);
        ASSERT_TRUE(StartDownloadByButton(hwnd));
        // The hiding action is repeated until its check holds within one second, for up to 20
        // seconds, in case the window ignores the first attempt.
        ASSERT_TRUE(WaitFor(
            [&] {
                way.put(hwnd);
                return WaitFor([&] { return way.gone(hwnd); }, 1000);
            },
            20000));
        EXPECT_TRUE(first.Running()) << "putting the window away ended the program";
        // The first start's events are out: start-up, first run, the button.
        EXPECT_TRUE(WaitFor([] { return StatEvents().size() >= 3; }, 10000));
        const std::string logBefore = testsupport::ReadFileBytes(LogFilePath());
        const size_t eventsBefore = StatEvents().size();

        ChildProcess second;
        // The second instance, started with "auto", must exit with code 0 within 30 seconds, bring
        // the first window forward, and write no log line or statistics event.
        ASSERT_TRUE(second.Start(testsupport::ProgramPath(), L"auto"));
        DWORD code = 1234;
        ASSERT_TRUE(second.Wait(30000, &code)) << "the second start did not end";
        EXPECT_EQ(0u, code);
        EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(hwnd) && !IsIconic(hwnd); }, 10000))
            << "the first window was not shown again";
        EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == hwnd; }, 10000))
            << "the first window is not in the foreground";
        EXPECT_EQ(logBefore, testsupport::ReadFileBytes(LogFilePath()))
            << "the second start wrote to the log";
        Sleep(1000);  // a statistics event of the second start would be out by now
        EXPECT_EQ(eventsBefore, StatEvents().size()) << "the second start reported an event";

        // The first goes on with its download undisturbed.
        EXPECT_TRUE(WaitFor([&] { return Verified(folder_ + L"game.bin"); }, 120000))
            << testsupport::ReadFileBytes(LogFilePath());
        EXPECT_TRUE(SameAsCatalog(L"game.bin"));
        QuitAndExpectCleanExit(first, hwnd);
        // The log is deleted so the next way's run starts with an empty log.
        DeleteFileW(LogFilePath().c_str());
    }
}

}  // namespace
}  // namespace e2e
