// The real program as a player runs it, against the session's local game
// service: a download from the button to the installer, and a download left
// running at exit that goes on by itself at the next start.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "AppTestSupport.h"
#include "base/Log.h"
#include "common/GameServiceClient.h"
#include "common/TestSupport.h"

using testsupport::ChildProcess;
using testsupport::WaitFor;

namespace {

// The fixed point the tests click for the download button; if the layout moves it, each click loop
// below times out.
constexpr int kButtonX = 380, kButtonY = 261;  // "btnDownLoad"

class ProgramRunTest : public ::testing::Test {
protected:
    // Clearing the log makes every later search for "MD5 success" or "MD5 failed" match only lines
    // written during this test.
    void SetUp() override {
        // An instance of an earlier test may still be ending.
        ASSERT_TRUE(WaitFor([] { return FindWindowW(nullptr, L"KVGAME_QX_DLG") == nullptr; }, 30000))
            << "another instance is running";
        gameservice::Reset();
        gameservice::ClearCatalog();
        apptest::ClearProgramState();
        folder_ = apptest::DefaultDownloadFolder();
        apptest::RemoveTree(folder_);
        DeleteFileW(LogFilePath().c_str());
    }
    void TearDown() override {
        gameservice::Reset();
        gameservice::ClearCatalog();
        apptest::RemoveTree(folder_);
        apptest::ClearProgramState();
    }

    // Only the order in which event names first appear in this body is checked.
    std::string Stats() { return gameservice::Get(L"/_control/stats").body; }

    // True only when the file exists and its 64-bit size equals size exactly; the high word must
    // be zero, so files of 4 GiB or more never match.
    static bool FileSized(const std::wstring& path, size_t size) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeHigh == 0 &&
               data.nFileSizeLow == size;
    }

    // The folder where the program is expected to write the download, taken in SetUp and removed
    // on both sides of each test.
    std::wstring folder_;
};

// The catalogue serves a 5 MiB + 123 byte file and a script. setupName in the reply points the
// program at that script as the installer, and %~dp0 writes the marker into the script's own
// folder, the download folder.
TEST_F(ProgramRunTest, DownloadFromTheButtonToTheInstaller) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"data.bin", 5 * 1048576 + 123, 'd'));
    ASSERT_TRUE(testsupport::WriteFileBytes(gameservice::CatalogFolder() + L"setup.cmd",
                                            "@echo installed> \"%~dp0installed.marker\"\r\n"));
    ASSERT_TRUE(gameservice::SetFaults("{\"reply_override\": {\"setupName\": \"setup.cmd\"}}"));

    ChildProcess app;
    ASSERT_TRUE(app.Start(testsupport::ProgramPath()));
    HWND hwnd = apptest::WaitForMainWindow(30000);
    ASSERT_NE(nullptr, hwnd);
    // Clicks before the first layout find no button; one is enough once the download runs.
    ASSERT_TRUE(WaitFor(
        [&] {
            apptest::ClickAt(hwnd, kButtonX, kButtonY);
            return WaitFor([] { return gameservice::CountRequests("/files/") > 0; }, 500);
        },
        20000));

    DWORD code = 1234;
    // After starting the installer the program is expected to exit on its own with code 0.
    ASSERT_TRUE(app.Wait(120000, &code)) << "the program did not end after the download";
    EXPECT_EQ(0u, code);
    // The installer runs apart from the program, so its marker can appear after the program has
    // exited.
    EXPECT_TRUE(WaitFor(
        [&] {
            return GetFileAttributesW((folder_ + L"installed.marker").c_str()) != INVALID_FILE_ATTRIBUTES;
        },
        30000))
        << "the installer did not run";
    EXPECT_TRUE(FileSized(folder_ + L"data.bin", 5 * 1048576 + 123));
    // The download is written to a ".temp" name, and a finished download must leave none behind.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder_ + L"data.bin.temp").c_str()));

    // find gives the first occurrence, so the order checks require start, then finish, then the
    // install guide event.
    const std::string stats = Stats();
    const size_t start = stats.find("\"game_download\"");
    const size_t finish = stats.find("\"game_download_finish\"");
    const size_t guide = stats.find("\"tool_game_install_guide\"");
    EXPECT_NE(std::string::npos, start);
    EXPECT_NE(std::string::npos, finish);
    EXPECT_NE(std::string::npos, guide);
    EXPECT_LT(start, finish);
    EXPECT_LT(finish, guide);

    const std::string log = testsupport::ReadFileBytes(LogFilePath());
    EXPECT_NE(std::string::npos, log.find("PostQuitMessage\r\nsleep  exit\r\n")) << log;

    // Start-up made the desktop shortcut in the user's desktop folder.
    wchar_t desktop[MAX_PATH] = {0};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop)));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES,
              GetFileAttributesW(
                  (std::wstring(desktop) + L"\\\u300a\u4e91\u57a3\u300b\u4e0b\u8f7d\u5668.lnk").c_str()));
}

// slow_bps throttles the service so the 20 MiB + 5 byte file is still arriving when the player
// quits.
TEST_F(ProgramRunTest, ADownloadRunningAtExitGoesOnAtTheNextStart) {
    const size_t size = 20 * 1048576 + 5;
    ASSERT_TRUE(apptest::WriteCatalogFile(L"big.bin", size, 'b'));
    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 100000}"));
    {
        ChildProcess app;
        ASSERT_TRUE(app.Start(testsupport::ProgramPath()));
        HWND hwnd = apptest::WaitForMainWindow(30000);
        ASSERT_NE(nullptr, hwnd);
        ASSERT_TRUE(WaitFor(
            [&] {
                apptest::ClickAt(hwnd, kButtonX, kButtonY);
                return WaitFor([] { return gameservice::CountRequests("/files/") > 0; }, 500);
            },
            20000));
        ASSERT_LT(0, apptest::QuitLikeAPlayer(hwnd)) << "a confirmed quit left the window";
        DWORD code = 1234;
        ASSERT_TRUE(app.Wait(60000, &code));
        EXPECT_EQ(0u, code);
    }
    // The .temp file already has its full size although the transfer was cut, so only its presence
    // and length are checked, not its bytes.
    EXPECT_TRUE(FileSized(folder_ + L"big.bin.temp", size)) << "the output file is kept for the next run";

    // Without this reset, the earlier run's requests would satisfy the /files/ count below.
    gameservice::Reset();  // full speed, and an empty request log
    ChildProcess again;
    ASSERT_TRUE(again.Start(testsupport::ProgramPath()));
    HWND hwnd = apptest::WaitForMainWindow(30000);
    ASSERT_NE(nullptr, hwnd);
    // No click: the download goes on by itself and finishes.
    ASSERT_TRUE(WaitFor([&] { return FileSized(folder_ + L"big.bin", size); }, 120000));
    EXPECT_GT(gameservice::CountRequests("/files/"), 0) << testsupport::ReadFileBytes(LogFilePath());
    ASSERT_TRUE(WaitFor(
        [&] { return testsupport::ReadFileBytes(LogFilePath()).find("MD5 success") != std::string::npos; },
        60000));
    // Without an installer to open, the window stays; the player quits.
    EXPECT_TRUE(IsWindow(hwnd));
    ASSERT_LT(0, apptest::QuitLikeAPlayer(hwnd)) << "a confirmed quit left the window";
    DWORD code = 1234;
    ASSERT_TRUE(again.Wait(60000, &code));
    EXPECT_EQ(0u, code);
}

// The corrupt fault makes the served bytes fail the digest. Once the log shows the failure, the
// fault is lifted, and the program must fetch the file again and pass without a message box.
TEST_F(ProgramRunTest, AFileFailingItsDigestIsFetchedAgainWithoutAsking) {
    const size_t size = 1048576 + 77;
    ASSERT_TRUE(apptest::WriteCatalogFile(L"data.bin", size, 'm'));
    ASSERT_TRUE(gameservice::SetFaults("{\"corrupt\": true}"));
    ChildProcess app;
    ASSERT_TRUE(app.Start(testsupport::ProgramPath()));
    HWND hwnd = apptest::WaitForMainWindow(30000);
    ASSERT_NE(nullptr, hwnd);
    ASSERT_TRUE(WaitFor(
        [&] {
            apptest::ClickAt(hwnd, kButtonX, kButtonY);
            return WaitFor([] { return gameservice::CountRequests("/files/") > 0; }, 500);
        },
        20000));
    ASSERT_TRUE(WaitFor(
        [&] { return testsupport::ReadFileBytes(LogFilePath()).find("MD5 failed") != std::string::npos; },
        60000));
    // null removes the corrupt fault, so the next fetch serves the true bytes.
    ASSERT_TRUE(gameservice::SetFaults("{\"corrupt\": null}"));
    ASSERT_TRUE(WaitFor(
        [&] { return testsupport::ReadFileBytes(LogFilePath()).find("MD5 success") != std::string::npos; },
        60000))
        << testsupport::ReadFileBytes(LogFilePath());
    EXPECT_TRUE(FileSized(folder_ + L"data.bin", size));
    // The message box is looked up by its window class; finding none means no question was shown
    // during the retry.
    EXPECT_EQ(nullptr, FindWindowW(L"CSkinMsgBox", nullptr)) << "the player was asked";
    // No installer in this catalogue: the window stays until the player quits.
    EXPECT_TRUE(IsWindow(hwnd));
    ASSERT_LT(0, apptest::QuitLikeAPlayer(hwnd)) << "a confirmed quit left the window";
    DWORD code = 1234;
    ASSERT_TRUE(app.Wait(60000, &code));
    EXPECT_EQ(0u, code);
}

}  // namespace
