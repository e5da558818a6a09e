// The player steering a running download of the real program: pause and
// continue on the button, quitting from the tray mid-download and the next
// start resuming it, and the speed limit set in the settings window.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "PlayerInput.h"
#include "ProgramFixture.h"
#include "base/TextConv.h"
#include "common/GameServiceClient.h"
#include "common/GameServiceJson.h"
#include "service/DriveSource.h"
#include "service/JsonText.h"
#include "service/RegistryStore.h"

using testsupport::ChildProcess;
using testsupport::WaitFor;

namespace e2e {
namespace {

constexpr size_t kMiB = 1048576;
constexpr size_t kSegment = 4 * kMiB;

class DownloadControlTest : public ProgramFixture {
protected:
    static std::vector<FileRequest> RequestsFor(const std::string& name) {
        std::vector<FileRequest> found;
        for (const FileRequest& r : FileRequests())
            if (r.name == name) found.push_back(r);
        return found;
    }

    // A "fileInfo" document that names only the download folder, as one
    // written before the first file was known.
    static Json::Value StoredFolderDocument(const std::wstring& folder) {
        Json::Value info(Json::objectValue);
        info["path"] = Ansi(folder);
        info["file"] = Json::Value(Json::arrayValue);
        return info;
    }

    // The service's view, for failure messages.
    static std::string RequestSummary() {
        std::ostringstream out;
        for (const FileRequest& r : FileRequests()) out << r.name << " " << r.first << "-" << r.last << "\n";
        return out.str();
    }
};

TEST_F(DownloadControlTest, PauseAndContinueOnTheButton) {
    ASSERT_TRUE(WriteCatalogBytes(L"a.bin", 2 * kSegment + 5, 7));   // three ranges
    ASSERT_TRUE(WriteCatalogBytes(L"b.bin", kSegment + kMiB, 8));    // two ranges
    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 1000000}"));  // a range takes seconds

    ChildProcess app;
    HWND hwnd = Start(app);
    ASSERT_NE(nullptr, hwnd);
    ASSERT_TRUE(StartDownloadByButton(hwnd));
    EXPECT_TRUE(WaitFor([&] { return DownloadButtonImage(hwnd) == L"stopDownload.png"; }, 10000));
    ASSERT_TRUE(WaitFor([] { return RequestsFor("a.bin").size() >= 3; }, 10000)) << RequestSummary();
    Sleep(1000);

    ClickControl(hwnd, L"downLoad.xml", L"btnDownLoad");
    EXPECT_TRUE(WaitFor([&] { return DownloadButtonImage(hwnd) == L"keepOnDownload.png"; }, 10000))
        << "the button does not offer to continue";
    Sleep(1500);  // reads under way end, then the transfers wait
    const size_t held = FileRequests().size();
    Sleep(5000);  // longer than a whole range takes at this speed
    EXPECT_EQ(held, FileRequests().size()) << "requests went out while paused:\n" << RequestSummary();
    EXPECT_TRUE(RequestsFor("b.bin").empty());
    EXPECT_FALSE(FileExists(folder_ + L"a.bin")) << "the paused file was finished";

    ClickControl(hwnd, L"downLoad.xml", L"btnDownLoad");
    EXPECT_TRUE(WaitFor([&] { return DownloadButtonImage(hwnd) == L"stopDownload.png"; }, 10000))
        << "the button does not offer to pause again";
    for (const wchar_t* name : {L"a.bin", L"b.bin"}) {
        SCOPED_TRACE(Ansi(name));
        EXPECT_TRUE(WaitFor([&] { return Verified(folder_ + name); }, 120000))
            << "stalled after continuing; requests:\n"
            << RequestSummary() << "log:\n"
            << testsupport::ReadFileBytes(LogFilePath());
        EXPECT_TRUE(SameAsCatalog(name));
    }
    // Every click is reported, whatever it did.
    EXPECT_TRUE(WaitFor(
        [] {
            const std::vector<std::string> actions = StatActions();
            return std::count(actions.begin(), actions.end(), "game_download") == 3 &&
                   std::count(actions.begin(), actions.end(), "game_download_finish") == 1;
        },
        10000));
    QuitAndExpectCleanExit(app, hwnd);
}

TEST_F(DownloadControlTest, QuitFromTheTrayMidDownloadThenTheNextStartResumes) {
    const size_t bigSize = 12 * kSegment + 3 * kMiB;  // twelve ranges at once, the thirteenth after them
    ASSERT_TRUE(WriteCatalogBytes(L"big.bin", bigSize, 9));
    ASSERT_TRUE(WriteCatalogBytes(L"small.bin", kMiB + 1, 10));
    const std::wstring big = folder_ + L"big.bin";
    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 1000000}"));
    {
        ChildProcess app;
        HWND hwnd = Start(app);
        ASSERT_NE(nullptr, hwnd);
        ASSERT_TRUE(StartDownloadByButton(hwnd));
        ASSERT_TRUE(WaitFor([] { return FileRequests().size() >= 12; }, 10000)) << RequestSummary();
        ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 200000}"));  // the thirteenth range crawls
        // The first twelve ranges are in once the record's count says so.
        ASSERT_TRUE(WaitFor(
            [] {
                Json::Value downloading;
                return ReadProgramDocument(L"downloading", downloading) && downloading["sel"].asInt() >= 12;
            },
            60000))
            << RequestSummary();

        ClickControl(hwnd, L"downLoad.xml", L"btnDownLoad");  // pause: the transfer is held mid-range
        EXPECT_TRUE(WaitFor([&] { return DownloadButtonImage(hwnd) == L"keepOnDownload.png"; }, 10000));
        Sleep(4000);  // its read under way ends
        QuitAndExpectCleanExit(app, hwnd);
    }

    // An orderly exit: every worker ended by itself within the grace period.
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ("PostQuitMessage", lines[lines.size() - 2]) << testsupport::ReadFileBytes(LogFilePath());
    EXPECT_EQ("sleep  exit", lines.back());
    for (const std::string& line : lines) EXPECT_EQ(std::string::npos, line.find("TerminateThread")) << line;

    // What the exit kept: twelve complete ranges, and where the held one stopped.
    Json::Value downloading, tasking;
    ASSERT_TRUE(ReadProgramDocument(L"downloading", downloading));
    EXPECT_EQ(Ansi(big), downloading["path"].asString());
    EXPECT_EQ(12, downloading["sel"].asInt());
    ASSERT_TRUE(ReadProgramDocument(L"tasking", tasking));
    ASSERT_TRUE(tasking.isArray() && tasking.size() == 1) << WriteCompactJson(tasking);
    const Json::Value& held = tasking[0];
    EXPECT_EQ(Ansi(big), held["path"].asString());
    EXPECT_EQ(12, held["index"].asInt());
    const uint64_t begin = std::stoull(held["begin"].asString());
    EXPECT_EQ(std::to_string(bigSize), held["end"].asString());
    EXPECT_GT(begin, 12 * kSegment);
    EXPECT_LT(begin, bigSize);
    EXPECT_EQ(0u, (begin - 12 * kSegment) % 4);
    EXPECT_FALSE(FileExists(big));
    ASSERT_EQ(bigSize, FileSize(big + L".temp"));
    const std::string source = testsupport::ReadFileBytes(gameservice::CatalogFolder() + L"big.bin");
    EXPECT_TRUE(source.compare(0, begin, testsupport::ReadFileBytes(big + L".temp"), 0, begin) == 0)
        << "the kept part of the output file differs from the source";

    // The next start goes on by itself, from where the first stopped.
    gameservice::Reset();  // full speed, and an empty request log
    ChildProcess again;
    HWND hwnd = Start(again);
    ASSERT_NE(nullptr, hwnd);
    for (const wchar_t* name : {L"big.bin", L"small.bin"}) {
        SCOPED_TRACE(Ansi(name));
        EXPECT_TRUE(WaitFor([&] { return Verified(folder_ + name); }, 120000))
            << RequestSummary() << testsupport::ReadFileBytes(LogFilePath());
        EXPECT_TRUE(SameAsCatalog(name));
    }
    // This start reports itself, not a first run, and no button: it went on by itself.
    std::vector<std::string> actions;
    EXPECT_TRUE(WaitFor(
        [&] {
            actions = StatActions();
            return std::find(actions.begin(), actions.end(), "game_download_finish") != actions.end();
        },
        10000));
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ("tool_startup", actions.front());
    EXPECT_EQ(0, std::count(actions.begin(), actions.end(), "tool_firstrun"));
    EXPECT_EQ(0, std::count(actions.begin(), actions.end(), "game_download"));
    const std::vector<FileRequest> requests = RequestsFor("big.bin");
    ASSERT_FALSE(requests.empty());
    for (const FileRequest& r : requests) {
        EXPECT_TRUE(r.ranged);
        EXPECT_GE(r.first, begin) << "fetched again below the saved position:\n" << RequestSummary();
    }
    EXPECT_EQ(begin, requests.front().first) << RequestSummary();
    EXPECT_EQ(bigSize, requests.front().last);
    EXPECT_FALSE(ProgramValueExists(L"downloading"));
    QuitAndExpectCleanExit(again, hwnd);
}

// A quit while transfers read at full speed from a slow server: the window
// goes at once (within 0.5 s), the workers end by themselves and the process
// with them (within 2 s), every received byte is kept with its position, and
// the next start asks only for the rest.
TEST_F(DownloadControlTest, QuitWhileReadingEndsPromptlyAndKeepsWhatArrived) {
    const size_t size = 2 * kSegment + 3 * kMiB;  // three ranges, all in transfer
    ASSERT_TRUE(WriteCatalogBytes(L"reading.bin", size, 12));
    const std::wstring path = folder_ + L"reading.bin";
    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 200000}"));
    {
        ChildProcess app;
        HWND hwnd = Start(app);
        ASSERT_NE(nullptr, hwnd);
        ASSERT_TRUE(StartDownloadByButton(hwnd));
        ASSERT_TRUE(WaitFor([] { return RequestsFor("reading.bin").size() >= 3; }, 10000))
            << RequestSummary();
        Sleep(3000);  // some hundred kilobytes into each range

        ShowWindow(hwnd, SW_SHOWNORMAL);
        HWND prompt = OpenExitPromptFromTray(hwnd);
        ASSERT_NE(nullptr, prompt);
        ASSERT_TRUE(WaitUntilPainted(prompt, L"exitTip.xml", L"btnSubmit", L"submit.png"));
        ClickControl(prompt, L"exitTip.xml", L"optExit");
        ClickControl(prompt, L"exitTip.xml", L"btnSubmit");
        const DWORD clicked = GetTickCount();
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(hwnd) || !IsWindowVisible(hwnd); }, 10000));
        const DWORD hidden = GetTickCount() - clicked;
        DWORD code = 1234;
        ASSERT_TRUE(app.Wait(15000, &code)) << "the program hung after the quit";
        const DWORD ended = GetTickCount() - clicked;
        EXPECT_EQ(0u, code);
        std::printf("quit while reading: window hidden after %lu ms, process ended after %lu ms\n",
                    static_cast<unsigned long>(hidden), static_cast<unsigned long>(ended));
        RecordProperty("window_hidden_ms", int(hidden));
        RecordProperty("process_ended_ms", int(ended));
        // The window goes with the click and the workers end between two reads; a hide that
        // waits on the desktop or a worker left to the drain's end shows here.
        EXPECT_LE(hidden, 500u) << "the window stayed after the confirming click";
        EXPECT_LE(ended, 2000u) << "the process outlived its workers' stop";
    }
    const std::vector<std::string> lines = LogLines();
    for (const std::string& line : lines) EXPECT_EQ(std::string::npos, line.find("TerminateThread")) << line;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("sleep  exit", lines.back());

    Json::Value tasking;
    ASSERT_TRUE(ReadProgramDocument(L"tasking", tasking));
    ASSERT_TRUE(tasking.isArray() && tasking.size() == 3) << WriteCompactJson(tasking);
    const std::string source = testsupport::ReadFileBytes(gameservice::CatalogFolder() + L"reading.bin");
    const std::string temp = testsupport::ReadFileBytes(path + L".temp");
    ASSERT_EQ(size, temp.size());
    std::vector<uint64_t> begins(3, 0);
    for (const Json::Value& entry : tasking) {
        const int index = entry["index"].asInt();
        ASSERT_TRUE(index >= 0 && index < 3) << WriteCompactJson(tasking);
        const uint64_t start = index * kSegment;
        begins[index] = std::stoull(entry["begin"].asString());
        EXPECT_GT(begins[index], start) << "range " << index << " kept nothing";
        EXPECT_TRUE(source.compare(start, begins[index] - start, temp, start, begins[index] - start) == 0)
            << "range " << index << " kept bytes that differ";
    }

    gameservice::Reset();
    ChildProcess again;
    HWND hwnd = Start(again);
    ASSERT_NE(nullptr, hwnd);
    EXPECT_TRUE(WaitFor([&] { return Verified(path); }, 120000)) << RequestSummary();
    EXPECT_TRUE(SameAsCatalog(L"reading.bin"));
    for (const FileRequest& r : RequestsFor("reading.bin")) {
        const size_t index = size_t(r.first / kSegment);
        ASSERT_LT(index, 3u);
        EXPECT_GE(r.first, begins[index]) << "fetched again below the saved position:\n" << RequestSummary();
    }
    QuitAndExpectCleanExit(again, hwnd);
}

// Windows shutting down or the player logging off, with the download under
// way: the program lets the session end and, before Windows ends it, saves
// as its own quit does, every range's position counting what arrived.
TEST_F(DownloadControlTest, TheSessionEndingSavesWhatArrivedBeforeTheProcessIsEnded) {
    const size_t size = 2 * kSegment + 3 * kMiB;  // three ranges, all in transfer
    ASSERT_TRUE(WriteCatalogBytes(L"session.bin", size, 13));
    const std::wstring path = folder_ + L"session.bin";
    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 200000}"));
    ChildProcess app;
    HWND hwnd = Start(app);
    ASSERT_NE(nullptr, hwnd);
    ASSERT_TRUE(StartDownloadByButton(hwnd));
    ASSERT_TRUE(WaitFor([] { return RequestsFor("session.bin").size() >= 3; }, 10000)) << RequestSummary();
    Sleep(3000);                // some hundred kilobytes into each range
    ShowWindow(hwnd, SW_HIDE);  // in the tray, as the autorun leaves it

    DWORD_PTR answer = 0;
    ASSERT_TRUE(
        SendMessageTimeoutW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer));
    EXPECT_EQ(TRUE, answer) << "the program held the session up";
    ASSERT_TRUE(
        SendMessageTimeoutW(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer));
    const uint64_t total = gameservice::SentBytes();
    // What Windows does once every window has answered.
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, app.pid());
    ASSERT_NE(nullptr, process);
    TerminateProcess(process, 0);
    CloseHandle(process);
    DWORD code = 0;
    ASSERT_TRUE(app.Wait(15000, &code));

    Json::Value tasking;
    ASSERT_TRUE(ReadProgramDocument(L"tasking", tasking));
    ASSERT_TRUE(tasking.isArray() && tasking.size() == 3) << WriteCompactJson(tasking);
    const std::string source = testsupport::ReadFileBytes(gameservice::CatalogFolder() + L"session.bin");
    const std::string temp = testsupport::ReadFileBytes(path + L".temp");
    ASSERT_EQ(size, temp.size());
    uint64_t kept = 0;
    for (const Json::Value& entry : tasking) {
        const int index = entry["index"].asInt();
        ASSERT_TRUE(index >= 0 && index < 3) << WriteCompactJson(tasking);
        const uint64_t start = index * kSegment;
        const uint64_t begin = std::stoull(entry["begin"].asString());
        EXPECT_GT(begin, start) << "range " << index << " kept nothing";
        EXPECT_TRUE(source.compare(start, begin - start, temp, start, begin - start) == 0)
            << "range " << index << " kept bytes that differ";
        kept += begin - start;
    }
    // Everything the service sent, but what was still on its way: well
    // under what the periodic save alone would have lost.
    std::printf("session end: %llu of %llu bytes sent kept\n", static_cast<unsigned long long>(kept),
                static_cast<unsigned long long>(total));
    EXPECT_LE(total - std::min(total, kept), 200000u) << "lost at the session end";
}

// The reachability poll's continue that finds the service gone again by its
// own check: no message box waits for a player who is not there; the poll
// watches on and the download goes on once the service answers.
TEST_F(DownloadControlTest, APollContinueThatFailsItsCheckShowsNothingAndWatchesOn) {
    ASSERT_TRUE(WriteCatalogBytes(L"flaky.bin", kSegment + kMiB, 13));
    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 300000}"));
    ChildProcess app;
    HWND hwnd = Start(app);
    ASSERT_NE(nullptr, hwnd);
    ASSERT_TRUE(StartDownloadByButton(hwnd));
    ASSERT_TRUE(WaitFor([] { return RequestsFor("flaky.bin").size() >= 2; }, 10000)) << RequestSummary();
    ClickControl(hwnd, L"downLoad.xml", L"btnDownLoad");  // held, as a lost network holds it
    ASSERT_TRUE(WaitFor([&] { return DownloadButtonImage(hwnd) == L"keepOnDownload.png"; }, 10000));

    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": true, \"slow_bps\": 0}"));
    PostMessageW(hwnd, WM_NETWORK_STATE, 0, 1);  // what the poll posts when the service answered
    const DWORD pid = WindowProcess(hwnd);
    EXPECT_EQ(nullptr, WaitForVisibleWindow(L"\u63d0\u793a", pid, 4000))  // 提示
        << "a message box waits for the player";

    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": null}"));
    EXPECT_TRUE(WaitFor([&] { return Verified(folder_ + L"flaky.bin"); }, 120000))
        << "the download stayed parked\n"
        << RequestSummary() << testsupport::ReadFileBytes(LogFilePath());
    EXPECT_TRUE(SameAsCatalog(L"flaky.bin"));
    QuitAndExpectCleanExit(app, hwnd);
}

// A folder with accented letters, as a French player's "Téléchargements":
// the stored documents carry it in the ANSI code page (one byte per letter
// under 1252, two under 936), and a restart must find the task and its
// partial file there again.
TEST_F(DownloadControlTest, AFolderWithAccentedLettersIsResumedAfterARestartAndFilledWhole) {
    std::wstring downloads;
    ASSERT_TRUE(GetDownloadsFolder(downloads));
    const std::wstring folder = downloads + L"\\T\u00e9l\u00e9chargements\\";
    apptest::RemoveTree(folder);
    const std::wstring file = folder + L"game.bin";
    const size_t size = 13 * kSegment + kMiB;  // the thirteenth range waits for the first twelve
    ASSERT_TRUE(WriteCatalogBytes(L"game.bin", size, 12));
    ASSERT_TRUE(WriteRegString(AnsiToWide(WriteCompactJson(StoredFolderDocument(folder))), L"fileInfo"));
    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 1000000}"));
    {
        ChildProcess app;
        HWND hwnd = Start(app);
        ASSERT_NE(nullptr, hwnd);
        ASSERT_TRUE(StartDownloadByButton(hwnd));
        ASSERT_TRUE(WaitFor(
            [] {
                Json::Value downloading;
                return ReadProgramDocument(L"downloading", downloading) && downloading["sel"].asInt() >= 1;
            },
            60000))
            << RequestSummary();
        ClickControl(hwnd, L"downLoad.xml", L"btnDownLoad");  // pause, then quit as a player would
        EXPECT_TRUE(WaitFor([&] { return DownloadButtonImage(hwnd) == L"keepOnDownload.png"; }, 10000));
        QuitAndExpectCleanExit(app, hwnd);
    }
    Json::Value downloading;
    ASSERT_TRUE(ReadProgramDocument(L"downloading", downloading));
    EXPECT_EQ(Ansi(file), downloading["path"].asString());
    ASSERT_EQ(size, FileSize(file + L".temp")) << "the partial file is not in the folder";

    gameservice::Reset();
    ChildProcess again;
    HWND hwnd = Start(again);
    ASSERT_NE(nullptr, hwnd);
    EXPECT_TRUE(WaitFor([&] { return Verified(file); }, 120000))
        << RequestSummary() << testsupport::ReadFileBytes(LogFilePath());
    EXPECT_TRUE(testsupport::ReadFileBytes(gameservice::CatalogFolder() + L"game.bin") ==
                testsupport::ReadFileBytes(file))
        << "not byte-exact";
    EXPECT_FALSE(FileExists(file + L".temp"));
    for (const FileRequest& r : RequestsFor("game.bin")) EXPECT_GE(r.first, kSegment) << RequestSummary();
    QuitAndExpectCleanExit(again, hwnd);
    apptest::RemoveTree(folder);
}

TEST_F(DownloadControlTest, TheSpeedLimitFromTheSettingsWindowHoldsTheTransferNearIt) {
    const int kLimit = 300;        // KB/s
    const size_t size = 8 * kMiB;  // close to half a minute at the limit
    ASSERT_TRUE(WriteCatalogBytes(L"limited.bin", size, 11));

    ChildProcess app;
    HWND hwnd = Start(app);
    ASSERT_NE(nullptr, hwnd);
    ASSERT_TRUE(SetSpeedLimitInSettings(hwnd, kLimit));
    Json::Value setting;
    ASSERT_TRUE(ReadProgramDocument(L"setting", setting));
    EXPECT_EQ(1, setting["isLimit"].asInt());
    EXPECT_EQ(kLimit, setting["speed"].asInt());
    EXPECT_EQ(1, setting["isOpen"].asInt());
    EXPECT_TRUE(AutorunValueExists()) << "the autorun box stayed ticked";

    ASSERT_TRUE(StartDownloadByButton(hwnd));
    const DWORD start = GetTickCount();
    ASSERT_TRUE(WaitFor([&] { return FileExists(folder_ + L"limited.bin"); }, 240000));
    const double seconds = (GetTickCount() - start) / 1000.0;
    const double kbps = size / 1024.0 / seconds;
    EXPECT_GE(kbps, 0.5 * kLimit) << seconds << " s";
    EXPECT_LE(kbps, 1.5 * kLimit) << seconds << " s";
    RecordProperty("average_kbps", int(kbps));

    EXPECT_TRUE(WaitFor([&] { return Verified(folder_ + L"limited.bin"); }, 60000));
    EXPECT_TRUE(SameAsCatalog(L"limited.bin"));
    QuitAndExpectCleanExit(app, hwnd);
}

}  // namespace
}  // namespace e2e
