// The real main window in this process, against the session's local game
// service: its start-up states, the custom messages, the commands and the
// engine it steers. The engine and the task record are one per process; each
// test starts them afresh (a finished download stops the workers for good).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "app/AppMain.h"
#include "app/DownLoadDlg.h"
#include "app/DownLoadWebHandler.h"
#include "app/ExitProcedure.h"
#include "app/FolderSecurity.h"
#include "app/TaskbarProgress.h"
#include "app/TrayIcon.h"
#include "app/WindowPlacement.h"
#include "base/AppMessages.h"
#include "base/Autorun.h"
#include "base/Log.h"
#include "base/MainWindow.h"
#include "base/TextConv.h"
#include "common/GameServiceClient.h"
#include "common/ScopedTestReset.h"
#include "common/TestSupport.h"
#include "common/TestVolume.h"
#include "tests/ui/AccessibleWalk.h"
#include "download/ReachabilityPoll.h"
#include "download/SegmentTable.h"
#include "download/ThreadByteCounters.h"
#include "download/ThreadPool.h"
#include "download/TickScheduler.h"
#include "download/WebRequest.h"
#include "service/DownLoadConfig.h"
#include "service/DriveSource.h"
#include "service/HttpClient.h"
#include "service/Md5.h"
#include "service/RegistryStore.h"
#include "service/StatReporter.h"
#include "ui/ButtonUI.h"
#include "ui/ControlUI.h"
#include "ui/ProgressUI.h"
#include "ui/RenderEngine.h"
#include "ui/SkinPackage.h"
#include "ui/SkinPump.h"
#include "ui/WebBrowserUI.h"

using uitest::PumpUntil;

namespace {

const wchar_t kStartingText[] = L"0KB/S \u5269\u4f59\u65f6\u95f4 \u5927\u4e8e1\u5929";
const wchar_t kPausedText[] = L"\u5df2\u6682\u505c";  // 已暂停
const wchar_t kServiceAwayText[] =
    L"\u7f51\u7edc\u8fde\u63a5\u4e2d\u65ad\uff0c\u6b63\u5728\u91cd\u8bd5\u2026";  // 网络连接中断，正在重试…
const wchar_t kServerBusyText[] =
    L"\u670d\u52a1\u5668\u7e41\u5fd9\uff0c\u6b63\u5728\u91cd\u8bd5\u2026";  // 服务器繁忙，正在重试…

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CoInitialize(nullptr);
        SkinUI::LoadSkinPackage(GetModuleHandleW(nullptr));
    }

    void SetUp() override {
        // An event an earlier test left queued, or one still on its way, would reach the
        // service during this one and be counted as this test's. The queue is dropped; a
        // marker queued after it goes out behind whatever the statistics job is sending (one
        // thread, in order), so once the service has the marker nothing earlier is left.
        ClearStatQueue();
        if (CTickScheduler::Instance().Running() && CTickScheduler::Instance().HasJob(kJobStatistics)) {
            ReportEvent(L"test_barrier");
            EXPECT_TRUE(testsupport::WaitFor(
                [] {
                    const gameservice::Reply stats = gameservice::Get(L"/_control/stats");
                    return stats.body.find("test_barrier") != std::string::npos;
                },
                20000))
                << "the statistics job sends nothing";
        }
        // A reachability poll an earlier test's failures started would report
        // to this test's window, and a held service would read as away.
        CTickScheduler::Instance().RemoveJob(kJobReachability);
        gameservice::Reset();
        gameservice::ClearCatalog();
        apptest::ClearProgramState();
        boxes_ = std::make_unique<apptest::MessageBoxCloser>();
    }

    void TearDown() override {
        if (dialog_) {
            if (dialog_->Status() == kDownloading) dialog_->PauseDownload();
            DestroyWindow(dialog_->GetHWND());
            PumpUntil([] { return true; }, 0);
            dialog_.reset();
        }
        gameservice::Reset();
        DeleteFileW(LogFilePath().c_str());
        boxes_.reset();
    }

    // Opens the window and, unless told otherwise, handles messages until the
    // service's answer to the start-up address request is in.
    HWND Open(std::function<DWORD()> tick = nullptr, bool awaitService = true) {
        dialog_ = std::make_unique<CDownLoadDlg>();
        if (tick) dialog_->SetTickSource(std::move(tick));
        HWND hwnd = dialog_->Create(
            nullptr, kMainWindowTitle,
            WS_VISIBLE | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
            WS_EX_WINDOWEDGE);
        if (hwnd) dialog_->ShowWindow(true);
        if (hwnd && awaitService) EXPECT_TRUE(AwaitService()) << "no answer to the start-up request";
        return hwnd;
    }

    // The window's request to the service has had its answer handled.
    bool AwaitService() {
        return PumpHoldingTheSlidesVerdict([&] { return !dialog_->AskingService(); }, 30000);
    }

    // Handles messages (the slides' verdict aside) until cond holds.
    bool AwaitFor(const std::function<bool()>& cond, DWORD timeoutMs) {
        return PumpHoldingTheSlidesVerdict(cond, timeoutMs);
    }

    // The download button as the player presses it, then the service's answer.
    void Press() {
        dialog_->OnDownloadButton();
        EXPECT_TRUE(AwaitService()) << "no answer to the button's request";
    }

    SkinUI::CControlUI* Control(const wchar_t* name) { return dialog_->GetPaintManager().FindControl(name); }
    std::wstring Text(const wchar_t* name) { return Control(name)->GetText(); }
    bool Shown(const wchar_t* name) { return Control(name)->IsVisible(); }
    std::wstring ButtonImage() {
        return static_cast<SkinUI::CButtonUI*>(Control(L"btnDownLoad"))->GetNormalImage();
    }
    int Bar() { return static_cast<SkinUI::CProgressUI*>(Control(L"progress"))->GetValue(); }
    HWND hwnd() { return dialog_->GetHWND(); }

    // Handles everything queued so far.
    static void Drain() {
        PumpUntil([] { return true; }, 0);
    }

    // Declared first, reset last: the workers end before the record they use is emptied.
    testsupport::ScopedTestReset<CDownLoadConfig> record_{CDownLoadConfig::Instance()};
    testsupport::ScopedTestReset<CStatReporter> exit_{CStatReporter::Instance()};
    testsupport::ScopedTestReset<CThreadPool> workers_{CThreadPool::Instance()};

    // The slides page's own verdict from the real browser (the tests' prefix has no HTML
    // engine: a navigation error some milliseconds after the start, as late as the desktop
    // makes it) is taken off the queue unhandled, while everything else is handled. The page
    // then stays pending, and the verdicts a test hands the panel are the only ones it sees.
    bool SwallowTheBrowsersOwnVerdict() {
        MSG msg;
        return PumpHoldingTheSlidesVerdict(
            [&] {
                return PeekMessageW(&msg, hwnd(), WM_SLIDES_LOADED, WM_SLIDES_LOADED, PM_REMOVE) != FALSE;
            },
            15000);
    }

    // Handles every message but the slides' verdict until cond holds; the verdict stays queued.
    static bool PumpHoldingTheSlidesVerdict(const std::function<bool()>& cond, DWORD timeoutMs) {
        const DWORD start = GetTickCount();
        MSG msg;
        for (;;) {
            if (cond()) return true;
            if (GetTickCount() - start > timeoutMs) return false;
            while (PeekMessageW(&msg, nullptr, 0, WM_SLIDES_LOADED - 1, PM_REMOVE) ||
                   PeekMessageW(&msg, nullptr, WM_SLIDES_LOADED + 1, 0xFFFFFFFF, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
                if (cond()) return true;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }

    std::unique_ptr<CDownLoadDlg> dialog_;
    // A message box runs modally on this thread: this closes it and keeps its text.
    std::unique_ptr<apptest::MessageBoxCloser> boxes_;
};

// Mean difference per colour channel between what the screen shows of the
// slides panel and the skin's default picture: a few units for the same picture.
double PanelDistanceFromDefaultPicture(HWND hwnd, const RECT& panel) {
    const int w = panel.right - panel.left, h = panel.bottom - panel.top;
    SkinUI::TImageInfo* image = SkinUI::CRenderEngine::LoadImageW(L"defslides.jpg");
    if (!image || image->nX != w || image->nY != h) {
        SkinUI::CRenderEngine::FreeImage(image);
        return 1e9;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> picture(size_t(w) * h), shown(size_t(w) * h);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, image->hBitmap, 0, h, picture.data(), &info, DIB_RGB_COLORS);
    SkinUI::CRenderEngine::FreeImage(image);
    void* bits = nullptr;
    HBITMAP capture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, capture);
    POINT origin = {panel.left, panel.top};
    ClientToScreen(hwnd, &origin);
    BitBlt(memory, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    memcpy(shown.data(), bits, shown.size() * 4);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(capture);
    ReleaseDC(nullptr, screen);
    uint64_t sum = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        for (int shift = 0; shift <= 16; shift += 8)
            sum += std::abs(int((shown[i] >> shift) & 0xFF) - int((picture[i] >> shift) & 0xFF));
    return double(sum) / (shown.size() * 3);
}

TEST_F(MainWindowTest, StartsWithTheGameAndTheFolderReadyToStart) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"game.bin", 3 * 1048576, 'g'));
    ASSERT_TRUE(Open());
    EXPECT_EQ(kNotStarted, dialog_->Status());
    EXPECT_TRUE(dialog_->Paused());
    EXPECT_TRUE(dialog_->Connected());
    EXPECT_EQ(L"\u4e91\u57a3  1.0.0", Text(L"lbGameName"));
    EXPECT_EQ(L"3.00M", Text(L"lbGameSize"));
    EXPECT_EQ(CDownLoadConfig::Instance().Folder(), Text(L"txtPath"));
    EXPECT_TRUE(Shown(L"layPath"));
    EXPECT_FALSE(Shown(L"layProgress"));
    EXPECT_FALSE(Shown(L"lbProgress"));
    EXPECT_EQ(L"startDownload.png", ButtonImage());
    EXPECT_EQ(41, Control(L"progress")->GetFixedHeight());
    EXPECT_EQ(hwnd(), MainWindow());
    // The poll runs only while the service cannot be reached.
    EXPECT_FALSE(CTickScheduler::Instance().HasJob(kJobReachability));
}

TEST_F(MainWindowTest, MessagesThatMustChangeNothingWhileNotStarted) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"game.bin", 1048576, 'g'));
    ASSERT_TRUE(Open());
    const int filesBefore = gameservice::CountRequests("/files/");

    wchar_t* text = new wchar_t[8]{L'x', 0};
    PostMessageW(hwnd(), WM_PROGRESS, 5000, reinterpret_cast<LPARAM>(text));  // paused: not shown
    PostMessageW(hwnd(), WM_TASK_BLOCKS_DONE, 0, 0);
    PostMessageW(hwnd(), WM_NETWORK_STATE, 0, 0);
    PostMessageW(hwnd(), WM_NETWORK_STATE, 0, 1);       // a success must not start a download
    PostMessageW(hwnd(), WM_EXIT_PROMPT_CLOSED, 0, 0);  // the player did not choose to quit
    Drain();

    EXPECT_EQ(kNotStarted, dialog_->Status());
    EXPECT_EQ(L"0.00%", Text(L"lbProgress"));
    EXPECT_EQ(L"", Text(L"lbSpeedTime"));
    EXPECT_EQ(0, Bar());
    EXPECT_EQ(L"startDownload.png", ButtonImage());
    EXPECT_TRUE(IsWindow(hwnd()));
    EXPECT_TRUE(IsWindowVisible(hwnd()));
    EXPECT_EQ(filesBefore, gameservice::CountRequests("/files/"));
}

TEST_F(MainWindowTest, HidingAndComingBack) {
    ASSERT_TRUE(Open());
    struct Case {
        const char* what;
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        bool visibleAfter;
        const char* log;
    };
    const Case cases[] = {
        {"Escape hides", WM_KEYDOWN, VK_ESCAPE, 0, false, ""},
        {"activation shows", WM_ACTIVATE_MAIN, 0, 0, true, ""},
        {"system close hides", WM_SYSCOMMAND, SC_CLOSE, 0, false, "CDownLoadDlg::OnSysCommand CLOSE\r\n"},
        {"another icon's click is ignored", WM_TRAY_NOTIFY, 0x1234, WM_LBUTTONUP, false, ""},
        {"the tray icon's click shows", WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_LBUTTONUP, true, ""},
    };
    for (const Case& c : cases) {
        DeleteFileW(LogFilePath().c_str());
        PostMessageW(hwnd(), c.msg, c.wParam, c.lParam);
        Drain();
        Drain();  // the tray click posts the activation
        EXPECT_EQ(c.visibleAfter, IsWindowVisible(hwnd()) != FALSE) << c.what;
        EXPECT_TRUE(IsWindow(hwnd())) << c.what;
        EXPECT_EQ(c.log, testsupport::ReadFileBytes(LogFilePath())) << c.what;
    }
}

TEST_F(MainWindowTest, TrayClicksWithinOneSecondActivateOnce) {
    ASSERT_TRUE(Open());
    DWORD now = 50000;
    dialog_->SetTickSource([&] { return now; });
    struct Step {
        DWORD after;
        bool shows;
    };
    const Step steps[] = {{0, true}, {800, false}, {1200, true}, {1001, true}, {1000, false}};
    for (const Step& step : steps) {
        now += step.after;
        ShowWindow(hwnd(), SW_HIDE);
        SendMessageW(hwnd(), WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_LBUTTONUP);
        Drain();
        EXPECT_EQ(step.shows, IsWindowVisible(hwnd()) != FALSE) << "click " << step.after << " ms later";
    }
}

TEST_F(MainWindowTest, FolderChoiceChecksSpaceAndRightsThenMovesEveryTask) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"a.bin", 1000, 'a'));
    ASSERT_TRUE(apptest::WriteCatalogFile(L"b.bin", 2000, 'b'));
    ASSERT_TRUE(Open());
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    const std::wstring before = config.Folder();

    std::wstring downloads;
    ASSERT_TRUE(GetDownloadsFolder(downloads));
    const std::wstring chosen = downloads + L"\\kv chosen";
    apptest::MakeFolders(chosen);
    const std::wstring missing = downloads + L"\\kv missing\\deeper";
    EXPECT_FALSE(dialog_->ApplyChosenFolder(missing));  // the probe cannot be created there
    const uint64_t total = config.TotalSize();
    config.SetTotalSize(uint64_t(1) << 60);
    EXPECT_FALSE(dialog_->ApplyChosenFolder(chosen));
    config.SetTotalSize(total);
    ASSERT_EQ(2u, boxes_->Messages().size());
    EXPECT_EQ(
        L"\u4f60\u6240\u9009\u62e9\u7684\u76ee\u5f55\uff0c\u7a0b\u5e8f\u6ca1\u6709\u8bfb\u5199\u6743\u9650",
        boxes_->Messages()[0]);
    EXPECT_EQ(L"\u4f60\u6240\u9009\u62e9\u7684\u76d8\u7b26\u7a7a\u95f4\u4e0d\u8db3", boxes_->Messages()[1]);
    EXPECT_EQ(before, config.Folder());
    EXPECT_EQ(before, Text(L"txtPath"));

    ASSERT_TRUE(dialog_->ApplyChosenFolder(chosen));
    EXPECT_EQ(chosen + L"\\", config.Folder());
    EXPECT_EQ(chosen + L"\\", Text(L"txtPath"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((chosen + L"\\_,_a_q_1VPM_c_4_X__.txt").c_str()));
    ASSERT_EQ(2u, config.TaskSnapshot().size());
    for (const auto& item : config.TaskSnapshot()) {
        EXPECT_EQ(item.first, item.second.path);
        EXPECT_EQ(0u, item.first.find(chosen + L"\\")) << item.first;
    }
    EXPECT_EQ(1u, config.TaskSnapshot().count(chosen + L"\\a.bin"));
    EXPECT_EQ(1u, config.TaskSnapshot().count(chosen + L"\\b.bin"));
    config.SetFolder(before);
    apptest::RemoveTree(downloads + L"\\kv chosen");
}

// The folder and the task paths are stored through the ANSI code page: a
// folder it cannot hold would come back with '?' in it after a restart. Such a
// folder, and a network path without a drive, are refused with a message of
// their own, and the previous folder stays.
TEST_F(MainWindowTest, FolderChoiceRefusesNamesTheCodePageCannotHoldAndNetworkPaths) {
    const UINT codePage = GetACP();
    if (codePage != 936 && codePage != 1252) GTEST_SKIP() << "code page " << codePage;
    ASSERT_TRUE(apptest::WriteCatalogFile(L"a.bin", 1000, 'a'));
    ASSERT_TRUE(Open());
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    const std::wstring before = config.Folder();
    std::wstring downloads;
    ASSERT_TRUE(GetDownloadsFolder(downloads));
    const std::wstring nameNotHeld =
        L"\u6240\u9009\u6587\u4ef6\u5939\u7684\u540d\u79f0\u5305\u542b\u7cfb\u7edf\u65e0\u6cd5\u8bc6\u522b"
        L"\u7684"
        L"\u5b57\u7b26\uff0c\u8bf7\u9009\u62e9\u5176\u4ed6\u6587\u4ef6\u5939";  // 所选文件夹的名称包含系统无法识别的字符，请选择其他文件夹
    const std::wstring noDrive =
        L"\u6240\u9009\u6587\u4ef6\u5939\u4e0d\u5728\u672c\u673a\u7684\u78c1\u76d8\u4e0a\uff0c\u8bf7\u9009"
        L"\u62e9"
        L"\u5176\u4ed6\u6587\u4ef6\u5939";  // 所选文件夹不在本机的磁盘上，请选择其他文件夹
    struct Case {
        std::wstring chosen;
        bool in936, in1252;  // whether the code page holds the name
        bool network;
    } const cases[] = {
        {downloads + L"\\kv \u4e0b\u8f7d", true, false, false},  // 下载
        {downloads + L"\\kv \U00020000", false, false, false},   // outside GBK too
        {L"\\\\server\\share\\games", true, true, true},
        {L"\\\\server\\share\\\u4e0b\u8f7d", true, false, true},
        {downloads + L"\\kv \u00e5ngstr\u00f6m", false, true, false},  // å ö: not in GBK
        {downloads + L"\\kv T\u00e9l\u00e9chargements", true, true, false},
    };
    std::wstring current = before;  // a refusal keeps the folder chosen last
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << codePage << ", case " << (&c - cases));
        const bool held = codePage == 936 ? c.in936 : c.in1252;
        const std::wstring refusal = !held ? nameNotHeld : c.network ? noDrive : L"";
        if (refusal.empty()) apptest::MakeFolders(c.chosen);
        const size_t boxesBefore = boxes_->Messages().size();
        EXPECT_EQ(refusal.empty(), dialog_->ApplyChosenFolder(c.chosen));
        const std::vector<std::wstring> messages = boxes_->Messages();
        if (refusal.empty()) {
            EXPECT_EQ(boxesBefore, messages.size());
            EXPECT_EQ(c.chosen + L"\\", config.Folder());
            EXPECT_EQ(c.chosen + L"\\", Text(L"txtPath"));
            EXPECT_EQ(1u, config.TaskSnapshot().count(c.chosen + L"\\a.bin"));
            current = c.chosen + L"\\";
            continue;
        }
        ASSERT_EQ(boxesBefore + 1, messages.size());
        EXPECT_EQ(refusal, messages.back());
        EXPECT_EQ(current, config.Folder());
        EXPECT_EQ(current, Text(L"txtPath"));
        EXPECT_EQ(1u, config.TaskSnapshot().count(current + L"a.bin"));
    }
    for (const Case& c : cases)
        if (c.chosen.compare(0, downloads.size(), downloads) == 0) apptest::RemoveTree(c.chosen);
    config.SetFolder(before);
    config.MoveTasksToFolder(before);
}

TEST_F(MainWindowTest, StartPauseContinueAndTheServiceGoingAwayAndBack) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"big.bin", 6 * 1048576, 'z'));
    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 150000}"));
    ASSERT_TRUE(Open());

    Press();
    EXPECT_EQ(kDownloading, dialog_->Status());
    EXPECT_FALSE(dialog_->Paused());
    EXPECT_EQ(L"stopDownload.png", ButtonImage());
    EXPECT_TRUE(Shown(L"layProgress"));
    EXPECT_TRUE(Shown(L"lbProgress"));
    EXPECT_FALSE(Shown(L"layPath"));
    EXPECT_EQ(kStartingText, Text(L"lbSpeedTime"));
    EXPECT_EQ(dialog_->CurrentTask().path, CSegmentTable::Instance().CurrentTask());
    EXPECT_EQ(kOverallInProgress, CDownLoadConfig::Instance().GetOverallStatus());
    ASSERT_TRUE(PumpUntil([] { return gameservice::CountRequests("/files/") > 0; }, 20000));
    // The progress job's line replaces the starting text once bytes arrive.
    ASSERT_TRUE(PumpUntil([&] { return Text(L"lbSpeedTime") != kStartingText; }, 20000));

    Press();
    EXPECT_EQ(kPaused, dialog_->Status());
    EXPECT_TRUE(dialog_->Paused());
    EXPECT_EQ(L"keepOnDownload.png", ButtonImage());
    const std::wstring line = Text(L"lbSpeedTime");
    PostMessageW(hwnd(), WM_PROGRESS, 9999, 0);
    Drain();
    EXPECT_EQ(line, Text(L"lbSpeedTime")) << "a held download shows no progress";
    EXPECT_EQ(kPausedText, line);
    PostMessageW(hwnd(), WM_PROGRESS, 4321, 0);
    Drain();
    EXPECT_EQ(43, Bar()) << "a held download's bar shows what is on disk";
    EXPECT_EQ(L"43.21%", Text(L"lbProgress"));
    dialog_->PauseDownload();
    EXPECT_EQ(kPaused, dialog_->Status());

    Press();
    EXPECT_EQ(kDownloading, dialog_->Status());
    EXPECT_EQ(L"stopDownload.png", ButtonImage());

    // The service goes away: the poll holds the download, and lets it go on
    // once the service answers again.
    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": true}"));
    StartReachabilityPoll();
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Status() == kPaused; }, 30000));
    EXPECT_EQ(L"keepOnDownload.png", ButtonImage());
    EXPECT_FALSE(dialog_->Connected());
    EXPECT_EQ(kServiceAwayText, Text(L"lbSpeedTime"));
    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": false}"));
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Status() == kDownloading; }, 60000));
    EXPECT_EQ(L"stopDownload.png", ButtonImage());
    EXPECT_TRUE(dialog_->Connected());
    EXPECT_FALSE(CTickScheduler::Instance().HasJob(kJobReachability));
}

// The download folder's volume fills up during the download: the window
// holds the download and tells the player; a continue while it is still full
// fetches nothing; once there is room the download finishes byte-exact.
TEST_F(MainWindowTest, AFullDiskHoldsTheDownloadUntilThereIsRoom) {
    // Room for the file and the folder choice's reserve of 10 MiB.
    testsupport::TestVolume volume(L'y', 24 * 1024);
    if (!volume.Mounted()) GTEST_SKIP() << "no small volume could be mounted as drive Y: (" << volume.Error() << ")";
    const std::wstring diskFull = L"\u5f53\u524d\u78c1\u76d8\u7a7a\u95f4\u4e0d\u8db3\uff0c\u8bf7\u5148\u6e05\u7406"
                                  L"\u78c1\u76d8\uff01";  // 当前磁盘空间不足，请先清理磁盘！
    ASSERT_TRUE(apptest::WriteCatalogFile(L"full.bin", 10000000, 'f'));
    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 1000000}"));
    ASSERT_TRUE(Open());
    // The volume goes with the test: later tests must not download into a drive that is gone.
    struct FolderBack {
        std::wstring before = CDownLoadConfig::Instance().Folder();
        ~FolderBack() { CDownLoadConfig::Instance().SetFolder(before); }
    } folderBack;
    const std::wstring chosen = volume.Root() + L"game";
    ASSERT_TRUE(CreateDirectoryW(chosen.c_str(), nullptr));
    ASSERT_TRUE(dialog_->ApplyChosenFolder(chosen));
    Press();
    ASSERT_EQ(kDownloading, dialog_->Status());
    ASSERT_TRUE(PumpUntil([] { return gameservice::CountRequests("/files/full.bin") > 0; }, 30000));
    const std::wstring filler = volume.Root() + L"filler.bin";
    ASSERT_GT(volume.Fill(filler), 0u);

    ASSERT_TRUE(PumpUntil([&] { return !boxes_->Messages().empty(); }, 60000)) << "no word of the full disk";
    EXPECT_EQ(std::vector<std::wstring>{diskFull}, boxes_->Messages());
    EXPECT_EQ(kPaused, dialog_->Status());
    EXPECT_EQ(L"keepOnDownload.png", ButtonImage());
    const int askedThen = gameservice::CountRequests("/files/full.bin");
    uitest::PumpFor(4000);
    // Three segments: at most each asked once more by a worker that had it
    // in hand when the first write failed.
    EXPECT_LE(gameservice::CountRequests("/files/full.bin") - askedThen, 3) << "requests while held";

    // Continued with the disk still full: the player is told again, nothing is asked.
    const int askedBefore = gameservice::CountRequests("/files/full.bin");
    dialog_->OnDownloadButton();
    ASSERT_TRUE(PumpUntil([&] { return boxes_->Messages().size() == 2; }, 20000));
    EXPECT_EQ(diskFull, boxes_->Messages().back());
    EXPECT_EQ(kPaused, dialog_->Status());
    uitest::PumpFor(2000);
    EXPECT_EQ(askedBefore, gameservice::CountRequests("/files/full.bin")) << "fetched with the disk full";

    ASSERT_TRUE(DeleteFileW(filler.c_str()));
    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": null}"));
    Press();
    EXPECT_EQ(kDownloading, dialog_->Status());
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Status() == kFinished; }, 120000));
    EXPECT_EQ(testsupport::ReadFileBytes(gameservice::CatalogFolder() + L"full.bin"),
              testsupport::ReadFileBytes(chosen + L"\\full.bin"));
    EXPECT_EQ(2u, boxes_->Messages().size());
}

TEST_F(MainWindowTest, EveryStartIsCountedAndTheFirstOnceMore) {
    auto actions = [] { return gameservice::Get(L"/_control/stats").body; };
    ASSERT_TRUE(Open());
    ASSERT_TRUE(PumpUntil([&] { return actions().find("\"tool_startup\"") != std::string::npos; }, 20000));
    std::string first = actions();
    ASSERT_NE(std::string::npos, first.find("\"tool_firstrun\""));
    EXPECT_LT(first.find("\"tool_firstrun\""), first.find("\"tool_startup\""));
    std::wstring marker;
    EXPECT_TRUE(ReadRegString(L"firstRun", marker));
    EXPECT_EQ(L"1", marker);

    DestroyWindow(hwnd());
    Drain();
    dialog_.reset();
    gameservice::Reset();
    ASSERT_TRUE(Open());
    ASSERT_TRUE(PumpUntil([&] { return actions().find("\"tool_startup\"") != std::string::npos; }, 20000));
    EXPECT_EQ(std::string::npos, actions().find("\"tool_firstrun\""));
}

TEST_F(MainWindowTest, TrayRightClickOpensAFreshMenuEachTime) {
    ASSERT_TRUE(Open());
    const wchar_t kMenuTitle[] = L"\u7cfb\u7edf\u6258\u76d8\u83dc\u5355";  // 系统托盘菜单
    HWND previous = nullptr;
    for (int i = 0; i < 2; ++i) {
        SendMessageW(hwnd(), WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_RBUTTONUP);
        HWND menu = FindWindowW(nullptr, kMenuTitle);
        ASSERT_NE(nullptr, menu) << "click " << i;
        EXPECT_TRUE(IsWindowVisible(menu));
        EXPECT_NE(previous, menu);
        DestroyWindow(menu);
        Drain();
        EXPECT_FALSE(IsWindow(menu));
        previous = menu;
    }
}

TEST_F(MainWindowTest, AStartWhileTheServiceIsAwayTellsThePlayer) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"game.bin", 1048576, 'g'));
    ASSERT_TRUE(Open());
    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": true}"));
    Press();
    ASSERT_EQ(1u, boxes_->Messages().size());
    EXPECT_EQ(L"\u8bf7\u68c0\u67e5\u7f51\u7edc\u8fde\u63a5\u662f\u5426\u901a\u7545", boxes_->Messages()[0]);
    EXPECT_EQ(kNotStarted, dialog_->Status());
    EXPECT_EQ(L"startDownload.png", ButtonImage());
    EXPECT_TRUE(Shown(L"layPath"));
    EXPECT_FALSE(Shown(L"layProgress"));
}

// The address request of a start without the service is sent again once the
// service answers; the answer alone starts nothing.
TEST_F(MainWindowTest, AnUnreachableStartGetsTheAddressesWhenTheServiceComesBack) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"game.bin", 3 * 1048576, 'g'));
    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": true}"));
    ASSERT_TRUE(Open());
    EXPECT_FALSE(dialog_->Connected());
    EXPECT_TRUE(CTickScheduler::Instance().HasJob(kJobReachability));
    EXPECT_EQ(L"  ", Text(L"lbGameName"));
    EXPECT_TRUE(CDownLoadConfig::Instance().TaskSnapshot().empty());
    EXPECT_FALSE(Control(L"actBrowser")->IsVisible()) << "the default picture shows";

    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": false}"));
    // The browser's own verdict on the page it then starts (an error: no HTML engine here)
    // may follow within milliseconds; the start is what is looked at.
    ASSERT_TRUE(PumpHoldingTheSlidesVerdict([&] { return dialog_->Connected() && !dialog_->AskingService(); },
                                            30000));
    EXPECT_EQ(L"\u4e91\u57a3  1.0.0", Text(L"lbGameName"));
    EXPECT_EQ(L"3.00M", Text(L"lbGameSize"));
    EXPECT_EQ(1u, CDownLoadConfig::Instance().TaskSnapshot().size());
    EXPECT_EQ(kNotStarted, dialog_->Status());
    EXPECT_TRUE(dialog_->Paused());
    EXPECT_EQ(L"startDownload.png", ButtonImage());
    EXPECT_TRUE(Control(L"actBrowser")->IsVisible()) << "the slides start once the service answers";
    EXPECT_FALSE(CTickScheduler::Instance().HasJob(kJobReachability));
}

// The start-up check answered, but the address reply that came just before
// it was of no use (its signature does not match): the record holds no task,
// so the next answer of the service asks for the addresses again.
TEST_F(MainWindowTest, ARecordWithoutTasksAsksForTheAddressesAgainThoughTheStartUpCheckAnswered) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"game.bin", 3 * 1048576, 'g'));
    ASSERT_TRUE(gameservice::SetFaults("{\"wrong_sign\": true}"));
    ASSERT_TRUE(Open());
    EXPECT_TRUE(dialog_->Connected());
    EXPECT_TRUE(CDownLoadConfig::Instance().TaskSnapshot().empty());

    ASSERT_TRUE(gameservice::SetFaults("{\"wrong_sign\": false}"));
    PostMessageW(hwnd(), WM_NETWORK_STATE, 0, 1);
    EXPECT_TRUE(PumpUntil([] { return CDownLoadConfig::Instance().TaskSnapshot().size() == 1u; }, 30000));
    EXPECT_EQ(L"\u4e91\u57a3  1.0.0", Text(L"lbGameName"));
    EXPECT_EQ(L"3.00M", Text(L"lbGameSize"));
    EXPECT_EQ(kNotStarted, dialog_->Status());
}

TEST_F(MainWindowTest, AFailedNavigationShowsTheDefaultPictureUntilAPageCompletes) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"game.bin", 70000, 'g'));
    ASSERT_TRUE(Open());
    ASSERT_TRUE(dialog_->Connected());
    auto* browser = static_cast<SkinUI::CWebBrowserUI*>(Control(L"actBrowser"));
    if (browser->IsControlCreated()) ASSERT_TRUE(SwallowTheBrowsersOwnVerdict());
    Drain();
    const RECT panel = Control(L"layDefaultImg")->GetPos();

    // The navigation error as the browser reports it for the page itself.
    VARIANT empty;
    VariantInit(&empty);
    VARIANT* arg = &empty;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT_BOOL* cancelArg = &cancel;
    dialog_->WebHandler()->NavigateError(nullptr, arg, arg, arg, cancelArg);
    EXPECT_EQ(VARIANT_TRUE, cancel) << "no error page of the browser's own";
    Drain();
    UpdateWindow(hwnd());
    EXPECT_FALSE(browser->IsVisible());
    if (HWND page = browser->GetBrowserWindow()) {
        EXPECT_FALSE(IsWindowVisible(page));
    }
    // A window manager puts the window on the screen in its own time.
    double distance = 0;
    EXPECT_TRUE(
        PumpUntil([&] { return (distance = PanelDistanceFromDefaultPicture(hwnd(), panel)) < 12.0; }, 10000))
        << "the panel shows the default picture; distance " << distance;

    dialog_->WebHandler()->DocumentComplete(nullptr, arg);
    Drain();
    EXPECT_TRUE(browser->IsVisible()) << "a page that completes after all is shown";
}

TEST_F(MainWindowTest, APageNotCompleteAfterFifteenSecondsGivesWayToTheDefaultPicture) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"game.bin", 70000, 'g'));
    DWORD now = 5000;
    ASSERT_TRUE(Open([&] { return now; }));
    auto* browser = static_cast<SkinUI::CWebBrowserUI*>(Control(L"actBrowser"));
    if (browser->IsControlCreated())
        ASSERT_TRUE(SwallowTheBrowsersOwnVerdict());  // a page that never completes
    Drain();
    const RECT panel = Control(L"layDefaultImg")->GetPos();
    if (!browser->IsControlCreated()) {
        // Without an HTML engine nothing can load: the picture shows at once.
        EXPECT_FALSE(browser->IsVisible());
        EXPECT_FALSE(dialog_->Slides().Waiting());
    } else {
        ASSERT_TRUE(dialog_->Slides().Waiting()) << "the page completed under the test's feet";
        EXPECT_TRUE(browser->IsVisible());
        now += CSlidesPanel::kPatienceMs - 1;
        SendMessageW(hwnd(), WM_TIMER, CSlidesPanel::kTimerId, 0);
        EXPECT_TRUE(browser->IsVisible()) << "still within its patience";
        now += 1;
        SendMessageW(hwnd(), WM_TIMER, CSlidesPanel::kTimerId, 0);
        EXPECT_FALSE(browser->IsVisible());
    }
    UpdateWindow(hwnd());
    double distance = 0;
    EXPECT_TRUE(
        PumpUntil([&] { return (distance = PanelDistanceFromDefaultPicture(hwnd(), panel)) < 12.0; }, 10000))
        << "the panel shows the default picture; distance " << distance;

    PostMessageW(hwnd(), WM_SLIDES_LOADED, 1, 0);
    Drain();
    EXPECT_EQ(browser->IsControlCreated(), browser->IsVisible()) << "a late page is shown after all";
}

TEST_F(MainWindowTest, AStartThatFindsEveryFileCompleteGoesStraightToFinished) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"a.bin", 70000, 'a'));
    ASSERT_TRUE(apptest::WriteCatalogFile(L"b.bin", 90000, 'b'));
    ASSERT_TRUE(Open());
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    const std::wstring before = config.Folder();
    std::wstring downloads;
    ASSERT_TRUE(GetDownloadsFolder(downloads));
    const std::wstring chosen = downloads + L"\\kv complete";
    apptest::MakeFolders(chosen);
    for (const wchar_t* name : {L"a.bin", L"b.bin"})
        ASSERT_TRUE(
            CopyFileW((gameservice::CatalogFolder() + name).c_str(), (chosen + L"\\" + name).c_str(), FALSE));
    ASSERT_TRUE(dialog_->ApplyChosenFolder(chosen));
    const int filesBefore = gameservice::CountRequests("/files/");
    SetAutorun(true);

    Press();
    EXPECT_EQ(kFinished, dialog_->Status());
    // The same end as a download whose last check just passed.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                           L"KVGAME_QX", RRF_RT_ANY, nullptr, nullptr, nullptr))
        << "the autorun value stayed";
    auto finishes = [] {
        const std::string stats = gameservice::Get(L"/_control/stats").body;
        int n = 0;
        for (size_t at = stats.find("game_download_finish"); at != std::string::npos;
             at = stats.find("game_download_finish", at + 1))
            ++n;
        return n;
    };
    EXPECT_TRUE(PumpUntil([&] { return finishes() > 0; }, 20000)) << "no game_download_finish";
    uitest::PumpFor(1500);  // the statistics job runs every 500 ms
    EXPECT_EQ(1, finishes());
    EXPECT_EQ(kOverallAllVerified, config.GetOverallStatus());
    EXPECT_EQ(L"startDownload.png", ButtonImage());
    EXPECT_TRUE(Shown(L"layPath"));
    EXPECT_FALSE(Shown(L"layProgress"));
    EXPECT_EQ(filesBefore, gameservice::CountRequests("/files/"));
    EXPECT_TRUE(boxes_->Messages().empty());
    config.SetFolder(before);
    apptest::RemoveTree(chosen);
}

// The player may press the button at any moment: while a file's last
// segments are with the workers, between two files, while the next one is
// planned. However often it is pressed, no segment is fetched twice over and
// every file arrives whole once it goes on.
TEST_F(MainWindowTest, PausesAndContinuesAtAnyMomentStillFinishEveryFile) {
    const std::vector<std::pair<std::wstring, size_t>> files = {
        {L"p1.bin", 5 * 1048576 + 3}, {L"p2.bin", 9 * 1048576 + 1}, {L"p3.bin", 300000}};
    for (const auto& [name, size] : files)
        ASSERT_TRUE(apptest::WriteCatalogFile(name, size, char('a' + size % 26)));
    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 400000}"));
    ASSERT_TRUE(Open());
    Press();
    ASSERT_EQ(kDownloading, dialog_->Status());

    // Both segments of p1 with the workers, none queued: continuing must not
    // plan them again.
    ASSERT_TRUE(PumpUntil([] { return gameservice::CountRequests("/files/p1.bin") == 2; }, 30000));
    ASSERT_EQ(0u, CThreadPool::Instance().QueueSize());
    Press();
    ASSERT_EQ(kPaused, dialog_->Status());
    Press();
    ASSERT_EQ(kDownloading, dialog_->Status());
    EXPECT_EQ(0u, CThreadPool::Instance().QueueSize()) << "segments with the workers were queued again";

    uint32_t seed = 20261212;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (int press = 0; press < 40 && dialog_->Status() != kFinished; ++press) {
        uitest::PumpFor(100 + next(900));
        if (dialog_->Status() != kFinished) Press();
    }
    if (dialog_->Status() == kPaused) Press();
    for (const std::wstring& box : boxes_->Messages()) ADD_FAILURE() << "message box: " << WideToUtf8(box);
    const bool finished = PumpUntil([&] { return dialog_->Status() == kFinished; }, 180000);
    const std::wstring current = CSegmentTable::Instance().CurrentTask();
    ASSERT_TRUE(finished) << "status " << dialog_->Status() << ", queue "
                          << CThreadPool::Instance().QueueSize() << ", current "
                          << std::string(current.begin(), current.end()) << ", progress "
                          << CSegmentTable::Instance().Progress(current);
    const std::wstring folder = CDownLoadConfig::Instance().Folder();
    for (const auto& [name, size] : files) {
        EXPECT_EQ(testsupport::ReadFileBytes(gameservice::CatalogFolder() + name),
                  testsupport::ReadFileBytes(folder + name))
            << std::string(name.begin(), name.end());
    }
    EXPECT_EQ(kOverallAllVerified, CDownLoadConfig::Instance().GetOverallStatus());
    // Six segments; a pause never costs a request, so a handful more means
    // segments went round twice.
    EXPECT_LE(gameservice::CountRequests("/files/p"), 12);
}

// Checks report one file at a time. The download is finished when the last
// file is verified, not when the first of several pending checks reports, and
// a late report changes nothing.
TEST_F(MainWindowTest, TheDownloadFinishesOnceWhenTheLastFileIsVerified) {
    ASSERT_TRUE(Open());
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    const std::wstring first = L"C:\\kvtest\\checked.bin", second = L"C:\\kvtest\\pending.bin";
    config.TaskFor(first).path = first;
    config.TaskFor(first).status.store(kTaskVerified);
    config.TaskFor(second).path = second;
    config.TaskFor(second).status.store(kTaskAwaitingCheck);

    PostMessageW(hwnd(), WM_VERIFY_DONE, 1, 0);
    Drain();
    EXPECT_NE(kFinished, dialog_->Status()) << "pending.bin still awaits its check";

    config.TaskFor(second).status.store(kTaskVerified);
    PostMessageW(hwnd(), WM_VERIFY_DONE, 1, 0);
    PostMessageW(hwnd(), WM_VERIFY_DONE, 1, 0);
    Drain();
    EXPECT_EQ(kFinished, dialog_->Status());
    auto finishes = [] {
        const std::string stats = gameservice::Get(L"/_control/stats").body;
        int n = 0;
        for (size_t at = stats.find("game_download_finish"); at != std::string::npos;
             at = stats.find("game_download_finish", at + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return finishes() > 0; }, 20000));
    uitest::PumpFor(1500);  // the statistics job runs every 500 ms
    EXPECT_EQ(1, finishes());
}

// Writes the stored record of a previous run: every catalogue file with its
// status, the files themselves already in the download folder.
void StoreEarlierRun(const std::wstring& folder, const std::vector<std::pair<std::wstring, int>>& files) {
    const gameservice::Reply reply = gameservice::Get(L"/_control/catalog");
    ASSERT_TRUE(reply.answered());
    const std::string& catalog = reply.body;
    std::string entries;
    for (const auto& [name, status] : files) {
        const std::string narrow(name.begin(), name.end());
        const size_t at = catalog.find("\"fileName\": \"" + narrow + "\"");
        ASSERT_NE(std::string::npos, at) << narrow;
        auto member = [&](const std::string& key) {
            const size_t start = catalog.find("\"" + key + "\": \"", at) + key.size() + 5;
            return catalog.substr(start, catalog.find('"', start) - start);
        };
        const std::string path = std::string(folder.begin(), folder.end()) + narrow;
        std::string escaped;
        for (char c : path) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        if (!entries.empty()) entries += ",";
        entries += "{\"md5\":\"" + member("md5") + "\",\"path\":\"" + escaped + "\",\"sel\":0,\"size\":\"" +
                   member("fileSize") + "\",\"status\":" + std::to_string(status) + ",\"updatetime\":\"" +
                   member("updatetime") + "\",\"url\":\"" + member("address") + "\"}";
        ASSERT_TRUE(CopyFileW((gameservice::CatalogFolder() + name).c_str(), (folder + name).c_str(), FALSE));
    }
    std::string escapedFolder;
    for (char c : std::string(folder.begin(), folder.end()))
        escapedFolder += c == '\\' ? "\\\\" : std::string(1, c);
    const std::string doc = "{\"file\":[" + entries + "],\"gName\":\"g\",\"gVersion\":\"1\",\"path\":\"" +
                            escapedFolder + "\",\"setupName\":\"\"}\n";
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Korvi\\KorviGame\\KVGameDownload\\QX", 0,
                              nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
    RegSetValueExA(key, "fileInfo", 0, REG_SZ, reinterpret_cast<const BYTE*>(doc.c_str()),
                   DWORD(doc.size() + 1));
    RegCloseKey(key);
}

TEST_F(MainWindowTest, StartUpWithOnlyADigestCheckPendingShowsNearlyDoneThenFinishes) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"a.bin", 100000, 'a'));
    ASSERT_TRUE(apptest::WriteCatalogFile(L"b.bin", 24 * 1048576, 'b'));
    std::wstring downloads;
    ASSERT_TRUE(GetDownloadsFolder(downloads));
    const std::wstring folder = downloads + L"\\kv pending\\";
    apptest::MakeFolders(folder.substr(0, folder.size() - 1));
    StoreEarlierRun(folder, {{L"a.bin", kTaskVerified}, {L"b.bin", kTaskAwaitingCheck}});
    const std::wstring before = CDownLoadConfig::Instance().Folder();
    CDownLoadConfig::Instance().SetFolder(folder);
    SetAutorun(true);

    ASSERT_TRUE(Open(nullptr, false));
    // Before any message is handled: the digest check of b.bin is still running.
    EXPECT_EQ(kDownloading, dialog_->Status());
    EXPECT_FALSE(dialog_->Paused());
    EXPECT_EQ(99, Bar());
    EXPECT_EQ(L"99.99%", Text(L"lbProgress"));
    // The line follows the check, never a made-up remaining time.
    EXPECT_EQ(0u, Text(L"lbSpeedTime").find(L"\u6b63\u5728\u6821\u9a8c\u6587\u4ef6\u2026 "))
        << WideToUtf8(Text(L"lbSpeedTime"));
    EXPECT_EQ(L"stopDownload.png", ButtonImage());
    EXPECT_TRUE(Shown(L"layProgress"));
    EXPECT_FALSE(Shown(L"layPath"));

    // The check matches; without an installer to open the window stays, finished.
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Status() == kFinished; }, 60000))
        << "status " << dialog_->Status() << ", log: " << testsupport::ReadFileBytes(LogFilePath());
    EXPECT_EQ(L"startDownload.png", ButtonImage());
    EXPECT_EQ(L"", Text(L"lbSpeedTime"));
    EXPECT_TRUE(Shown(L"layPath"));
    EXPECT_FALSE(Shown(L"layProgress"));
    EXPECT_TRUE(IsWindow(hwnd()));
    EXPECT_EQ(kOverallAllVerified, CDownLoadConfig::Instance().GetOverallStatus());
    PostMessageW(hwnd(), WM_PROGRESS, 10000, 0);
    Drain();
    EXPECT_EQ(L"", Text(L"lbSpeedTime")) << "late progress after the finish";
    std::wstring autorun;
    HKEY run;
    bool present = false;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                      KEY_QUERY_VALUE, &run) == ERROR_SUCCESS) {
        present = RegQueryValueExW(run, L"KVGAME_QX", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(run);
    }
    EXPECT_FALSE(present) << "a verified download removes the autorun value";
    CDownLoadConfig::Instance().SetFolder(before);
    apptest::RemoveTree(folder);
}

TEST_F(MainWindowTest, StartsOnTheDownloadButtonWhichEnterPressesAndAReaderHearsEveryButtonsName) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"game.bin", 6 * 1048576, 'k'));
    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 150000}"));
    ASSERT_TRUE(Open());
    ASSERT_TRUE(PumpUntil([&] { return dialog_->GetPaintManager().GetFocus() != nullptr; }));
    EXPECT_EQ(Control(L"btnDownLoad"), dialog_->GetPaintManager().GetFocus());

    // The words of the picture buttons, as a reader gets them from the window.
    auto nameOfRole = [&](LONG role, const std::wstring& name) {
        std::vector<uitest::AccessibleItem> items;
        if (!uitest::WalkAccessible(hwnd(), items)) return false;
        for (const auto& item : items)
            if (item.role == role && item.name == name) return true;
        return false;
    };
    for (const wchar_t* name : {L"设置", L"最小化", L"关闭", L"选择文件夹", L"开始下载"})
        EXPECT_TRUE(nameOfRole(ROLE_SYSTEM_PUSHBUTTON, name)) << "button " << WideToUtf8(name);
    EXPECT_TRUE(nameOfRole(ROLE_SYSTEM_TEXT, L"下载目录"));

    PostMessageW(hwnd(), WM_KEYDOWN, VK_RETURN, 1);
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Status() == kDownloading; }));
    EXPECT_TRUE(nameOfRole(ROLE_SYSTEM_PUSHBUTTON, L"暂停"));
    dialog_->OnDownloadButton();
    EXPECT_TRUE(nameOfRole(ROLE_SYSTEM_PUSHBUTTON, L"继续"));
}

}  // namespace

namespace {

// A folder the program creates for the download lets no one but the player,
// SYSTEM and the administrators in, read back from the file system.
TEST_F(MainWindowTest, TheDownloadFolderItCreatesLetsNoOneElseIn) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"a.bin", 70000, 'a'));
    ASSERT_TRUE(Open());
    const std::wstring folder = CDownLoadConfig::Instance().Folder();
    apptest::RemoveTree(folder);
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.c_str()));
    Press();
    if (dialog_->Status() == kDownloading) dialog_->PauseDownload();
    std::set<std::wstring> full, other;
    ASSERT_TRUE(apptest::AllowedSidsOf(folder, full, other)) << "no folder made";
    const std::wstring player = PlayerSid();
    EXPECT_EQ(1u, full.count(player));
    const std::set<std::wstring> allowed = {player, L"S-1-5-18", L"S-1-5-32-544"};
    for (const auto* sids : {&full, &other})
        for (const std::wstring& sid : *sids)
            EXPECT_EQ(1u, allowed.count(sid)) << "also let in: " << std::string(sid.begin(), sid.end());
}

// Every file is on disk with its size, but the installer's bytes are not the
// ones its digest names (changed after its check, between two runs): it is
// not opened; it goes the way of any digest mismatch and is fetched again.
TEST_F(MainWindowTest, AnInstallerChangedSinceItsCheckIsNotStartedButFetchedAgain) {
    const std::string script = "@echo installed> \"%~dp0installed.marker\"\r\n";
    std::string planted = "@echo planted> \"%~dp0planted.marker\"\r\n";
    planted.resize(script.size(), ' ');
    ASSERT_TRUE(apptest::WriteCatalogFile(L"a.bin", 70000, 'a'));
    ASSERT_TRUE(testsupport::WriteFileBytes(gameservice::CatalogFolder() + L"setup.cmd", script));
    ASSERT_TRUE(gameservice::SetFaults("{\"reply_override\": {\"setupName\": \"setup.cmd\"}}"));
    ASSERT_TRUE(Open());
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    const std::wstring before = config.Folder();
    std::wstring downloads;
    ASSERT_TRUE(GetDownloadsFolder(downloads));
    const std::wstring chosen = downloads + L"\\kv changed";
    apptest::RemoveTree(chosen);
    apptest::MakeFolders(chosen);
    ASSERT_TRUE(
        CopyFileW((gameservice::CatalogFolder() + L"a.bin").c_str(), (chosen + L"\\a.bin").c_str(), FALSE));
    ASSERT_TRUE(testsupport::WriteFileBytes(chosen + L"\\setup.cmd", planted));
    ASSERT_TRUE(dialog_->ApplyChosenFolder(chosen));
    const std::wstring installer = chosen + L"\\setup.cmd";

    Press();
    EXPECT_EQ(kDownloading, dialog_->Status())
        << "the download ended as if the installer were the checked one";
    dialog_->PauseDownload();
    const std::optional<TaskRecord> task = config.FindTask(installer);
    ASSERT_TRUE(task.has_value());
    EXPECT_NE(kTaskVerified, task->status.load());
    EXPECT_NE(std::string::npos, testsupport::ReadFileBytes(LogFilePath())
                                     .find("setup.cmd MD5 failed\xA3\xBBTRUE_MD5=" + Md5Hex(script) +
                                           ",FALSE_MD5=" + Md5Hex(planted)));
    EXPECT_NE(planted, testsupport::ReadFileBytes(installer)) << "the changed installer stayed";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((chosen + L"\\planted.marker").c_str()));
    EXPECT_TRUE(boxes_->Messages().empty());
    config.SetFolder(before);
}

}  // namespace

namespace {

const wchar_t kConnectingText[] = L"\u6b63\u5728\u8fde\u63a5\u670d\u52a1\u5668\u2026";  // 正在连接服务器…
const wchar_t kCheckNetwork[] = L"\u8bf7\u68c0\u67e5\u7f51\u7edc\u8fde\u63a5\u662f\u5426\u901a\u7545";

// Sends WM_NULL to the main window from a thread of its own every 20 ms and
// counts the sends the window did not answer within 100 ms.
class ResponsivenessProbe {
public:
    explicit ResponsivenessProbe(HWND window)
        : window_(window), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        thread_ = std::thread([this] { Loop(); });
    }
    ~ResponsivenessProbe() { Stop(); }
    void Stop() {
        SetEvent(stop_.get());
        if (thread_.joinable()) thread_.join();
    }
    int Probes() const { return probes_.load(); }
    int Misses() const { return misses_.load(); }

private:
    void Loop() {
        while (WaitForSingleObject(stop_.get(), 20) == WAIT_TIMEOUT) {
            DWORD_PTR result = 0;
            ++probes_;
            if (!SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 100, &result)) ++misses_;
        }
    }
    HWND window_;
    CHandle stop_;
    std::thread thread_;
    std::atomic<int> probes_{0}, misses_{0};
};

// Bytes the workers have received.
uint64_t BytesReceived() { return ThreadByteCounters::Instance().Total(); }

}  // namespace

// A service that accepts the connection and never answers: the window is
// there at once saying it connects, answers all the while, and hears the
// failure within the form posts' timeouts, for the start-up request and for
// the player's start alike.
TEST_F(MainWindowTest, AServiceThatNeverAnswersNeverHoldsTheWindow) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"game.bin", 1048576, 'g'));
    ASSERT_TRUE(gameservice::SetFaults("{\"hold_forms\": true}"));
    // Each request fails within its timeouts; statistics events may go out
    // (and be held as long) between two of them.
    const DWORD bound = 6 * kFormTimeoutMs;
    ASSERT_TRUE(Open(nullptr, false));
    ResponsivenessProbe probe(hwnd());
    EXPECT_TRUE(dialog_->AskingService());
    EXPECT_EQ(kConnectingText, Text(L"lbSpeedTime"));
    EXPECT_TRUE(AwaitFor([&] { return !dialog_->AskingService(); }, bound))
        << "no failure within the timeouts";
    EXPECT_FALSE(dialog_->Connected());
    EXPECT_TRUE(CTickScheduler::Instance().HasJob(kJobReachability));

    dialog_->OnDownloadButton();
    EXPECT_TRUE(dialog_->AskingService()) << "the click waits for nothing";
    EXPECT_TRUE(AwaitFor([&] { return !boxes_->Messages().empty(); }, bound))
        << "no failure within the timeouts";
    ASSERT_EQ(1u, boxes_->Messages().size());
    EXPECT_EQ(kCheckNetwork, boxes_->Messages()[0]);
    EXPECT_EQ(kNotStarted, dialog_->Status());
    probe.Stop();
    EXPECT_GT(probe.Probes(), 20);
    EXPECT_EQ(0, probe.Misses()) << "WM_NULL unanswered within 100 ms, of " << probe.Probes();
    gameservice::Release();
}

// A statistics post that the service holds: the limited transfer keeps its
// rate and the positions keep being saved, since neither waits for it.
TEST_F(MainWindowTest, AHeldStatisticsPostHoldsNeitherTheLimitedTransferNorItsSaves) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"limited.bin", 12 * 1048576, 'l'));
    ASSERT_TRUE(Open());
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    config.isLimit.store(1);
    config.speed.store(200);
    Press();
    ASSERT_EQ(kDownloading, dialog_->Status());
    ASSERT_TRUE(PumpUntil([] { return BytesReceived() > 200000; }, 30000));

    ASSERT_TRUE(gameservice::SetFaults("{\"hold_forms\": true}"));
    ReportException(2, L"held report");
    uitest::PumpFor(1000);  // the statistics job has handed the event to its post by now
    const uint64_t before = BytesReceived();
    std::wstring saved, last;
    ReadRegString(L"tasking", last);
    int saves = 0;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 8000) {
        uitest::PumpFor(200);
        if (ReadRegString(L"tasking", saved) && saved != last) {
            ++saves;
            last = saved;
        }
    }
    const uint64_t sent = BytesReceived() - before;
    gameservice::Release();
    // 200 KB/s for 8 s is 1.6 MB; a tick thread held by the post sends none for the post's length.
    EXPECT_GT(sent, 1000000u) << "bytes sent while the statistics post was held";
    EXPECT_GE(saves, 2) << "saves while the statistics post was held";
}

// A file server that refuses is named on the speed line while nothing
// arrives; once it sends, the line is what arrives: a 200 KB/s limit over a
// server that sends 20,000 bytes/s per connection reads near that, not near the limit.
TEST_F(MainWindowTest, TheSpeedLineNamesAFailingFileServerThenReadsWhatArrives) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"measured.bin", 400000, 'm'));  // one range: 20 s at that pace
    ASSERT_TRUE(gameservice::SetFaults("{\"refuse_files\": true}"));
    ASSERT_TRUE(Open());
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    config.isLimit.store(1);
    config.speed.store(200);
    Press();
    ASSERT_EQ(kDownloading, dialog_->Status());
    EXPECT_TRUE(PumpUntil([&] { return Text(L"lbSpeedTime") == kServerBusyText; }, 60000))
        << WideToUtf8(Text(L"lbSpeedTime"));

    ASSERT_TRUE(gameservice::SetFaults("{\"refuse_files\": false, \"slow_bps\": 20000}"));
    std::wstring line;
    auto speedKb = [&] {
        line = Text(L"lbSpeedTime");
        return line.find(L"KB/S ") == std::wstring::npos ? -1.0 : std::wcstod(line.c_str(), nullptr);
    };
    ASSERT_TRUE(PumpUntil([&] { return speedKb() > 0; }, 90000)) << WideToUtf8(line);
    uitest::PumpFor(6000);  // the meter's window fills with what arrives
    const double shown = speedKb();
    // One connection at 20,000 bytes/s: about 19.5 KB/s.
    EXPECT_GT(shown, 5.0) << WideToUtf8(line);
    EXPECT_LT(shown, 100.0) << "a speed made from the limit: " << WideToUtf8(line);
    EXPECT_TRUE(PumpUntil([&] { return dialog_->Status() == kFinished; }, 90000));
}

namespace {

// What the program asked of the shell's notification area, as the shell would have seen it.
struct TrayCall {
    DWORD message;
    UINT flags;
    std::wstring tip, infoTitle, info;
};
std::vector<TrayCall> g_trayCalls;
int g_addsToRefuse = 0;

BOOL WINAPI RecordTrayCall(DWORD message, PNOTIFYICONDATAW data) {
    g_trayCalls.push_back({message, data->uFlags, data->szTip, data->szInfoTitle, data->szInfo});
    if (message == NIM_ADD && g_addsToRefuse > 0) {
        --g_addsToRefuse;
        return FALSE;
    }
    return TRUE;
}

// Routes the tray icon's records to RecordTrayCall for one test.
class ScopedTrayRecording {
public:
    ScopedTrayRecording() {
        g_trayCalls.clear();
        g_addsToRefuse = 0;
        SetTrayShellForTest(RecordTrayCall);
    }
    ~ScopedTrayRecording() { SetTrayShellForTest(nullptr); }
};

int CountTrayCalls(DWORD message) {
    return int(std::count_if(g_trayCalls.begin(), g_trayCalls.end(),
                             [&](const TrayCall& c) { return c.message == message; }));
}

std::wstring LastTip() {
    for (auto it = g_trayCalls.rbegin(); it != g_trayCalls.rend(); ++it)
        if (it->flags & NIF_TIP) return it->tip;
    return L"";
}

// The taskbar button's progress as an ITaskbarList3 of the test's own records it.
class RecordingTaskbar : public ITaskbarList3 {
public:
    struct Call {
        TBPFLAG state;
        ULONGLONG value;
    };
    std::vector<Call> calls;  // the state, with the value set after it (or the last one)
    TBPFLAG state = TBPF_NOPROGRESS;
    ULONGLONG value = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG completed, ULONGLONG total) override {
        value = total ? completed * 10000 / total : 0;
        if (!calls.empty()) calls.back().value = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG flags) override {
        state = flags;
        calls.push_back({flags, value});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return S_OK; }
};

class ScopedTaskbarFactory {
public:
    explicit ScopedTaskbarFactory(CTaskbarProgress::Factory factory) {
        CTaskbarProgress::SetFactoryForTest(std::move(factory));
    }
    ~ScopedTaskbarFactory() { CTaskbarProgress::SetFactoryForTest(nullptr); }
};

void SendShellBroadcast(HWND window, const wchar_t* name) {
    SendMessageW(window, RegisterWindowMessageW(name), 0, 0);
}

}  // namespace

// The taskbar button shows the download once the shell made it: normal with
// the percentage, paused while held, error while the disk is full, nothing
// once finished. Without the interface the same download goes as well.
TEST_F(MainWindowTest, TheTaskbarButtonFollowsTheDownloadAndAMissingInterfaceIsHarmless) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"bar.bin", 9 * 1048576, 'b'));  // three ranges
    // Outlives the window, which may hold it until the fixture's tear-down.
    static RecordingTaskbar taskbar;
    for (const bool withInterface : {true, false}) {
        SCOPED_TRACE(withInterface ? "with the interface" : "without it");
        taskbar.calls.clear();
        taskbar.state = TBPF_NOPROGRESS;
        taskbar.value = 0;
        ScopedTaskbarFactory factory([&]() -> ITaskbarList3* { return withInterface ? &taskbar : nullptr; });
        ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 300000}"));
        ASSERT_TRUE(Open());
        SendShellBroadcast(hwnd(), L"TaskbarButtonCreated");
        Press();
        ASSERT_EQ(kDownloading, dialog_->Status());
        if (withInterface) EXPECT_EQ(TBPF_NORMAL, taskbar.state);
        PostMessageW(hwnd(), WM_PROGRESS, 4321, 0);  // progress as the job posts it
        Drain();
        if (withInterface) {
            EXPECT_EQ(TBPF_NORMAL, taskbar.state);
            EXPECT_EQ(4321u, taskbar.value);
        }
        Press();  // pause
        if (withInterface) EXPECT_EQ(TBPF_PAUSED, taskbar.state);
        dialog_->PauseForFullDisk();
        if (withInterface) EXPECT_EQ(TBPF_ERROR, taskbar.state);
        ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 0}"));
        Press();  // continue
        EXPECT_TRUE(PumpUntil([&] { return dialog_->Status() == kFinished; }, 60000));
        if (withInterface) {
            EXPECT_EQ(TBPF_NOPROGRESS, taskbar.state);
            ASSERT_GE(taskbar.calls.size(), 4u);
        }
        DestroyWindow(hwnd());
        Drain();
        dialog_.reset();
        CThreadPool::Instance().ResetForTest();
        apptest::ClearProgramState();
        DeleteFileW((CDownLoadConfig::Instance().Folder() + L"bar.bin").c_str());
        CDownLoadConfig::Instance().ResetForTest();
    }
}

// The tray icon: its tooltip follows the download; an add the shell refuses
// is tried again until it succeeds, and a new notification area gets it again;
// a hidden window's finished download is told by a balloon whose click brings
// the window back.
TEST_F(MainWindowTest, TheTrayIconKeepsItsPlaceAndTellsWhatHappens) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"tray.bin", 2 * 1048576, 't'));
    ScopedTrayRecording tray;
    ASSERT_TRUE(Open());
    g_addsToRefuse = 2;  // the shell is not ready yet at logon
    dialog_->ShowTrayIcon();
    int tries = 0;
    EXPECT_TRUE(PumpUntil([&] { return (tries = CountTrayCalls(NIM_ADD)) == 3; }, 30000)) << tries << " adds";
    uitest::PumpFor(3500);
    EXPECT_EQ(3, CountTrayCalls(NIM_ADD)) << "an icon in place is not added again";
    SendShellBroadcast(hwnd(), L"TaskbarCreated");
    EXPECT_EQ(4, CountTrayCalls(NIM_ADD)) << "Explorer restarted: the icon is added again";
    EXPECT_EQ(L"\u300a\u4e91\u57a3\u300b\u4e0b\u8f7d\u5668", g_trayCalls.back().tip);

    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 300000}"));
    Press();
    ASSERT_TRUE(PumpUntil([&] { return LastTip().find(L"/S ") != std::wstring::npos; }, 30000))
        << WideToUtf8(LastTip());
    const std::wstring downloading = LastTip();
    EXPECT_EQ(0u, downloading.find(L"\u4e91\u57a3  1.0.0\n")) << WideToUtf8(downloading);
    EXPECT_NE(std::wstring::npos, downloading.find(Text(L"lbProgress").substr(0, 1)))
        << WideToUtf8(downloading);
    EXPECT_NE(std::wstring::npos, downloading.find(L"%")) << WideToUtf8(downloading);
    Press();  // pause
    EXPECT_NE(std::wstring::npos, LastTip().find(kPausedText)) << WideToUtf8(LastTip());

    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 0}"));
    PostMessageW(hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);  // hidden to the tray
    Drain();
    ASSERT_FALSE(IsWindowVisible(hwnd()));
    Press();  // continue
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Status() == kFinished; }, 60000));
    const auto balloon = std::find_if(g_trayCalls.begin(), g_trayCalls.end(),
                                      [](const TrayCall& c) { return (c.flags & NIF_INFO) != 0; });
    ASSERT_NE(g_trayCalls.end(), balloon) << "no balloon for the finished download";
    EXPECT_EQ(L"\u6e38\u620f\u4e0b\u8f7d\u5b8c\u6210", balloon->info);
    EXPECT_EQ(L"\u300a\u4e91\u57a3\u300b\u4e0b\u8f7d\u5668", LastTip()) << "finished: the plain name";
    SendMessageW(hwnd(), WM_TRAY_NOTIFY, TRAY_ICON_ID, NIN_BALLOONUSERCLICK);
    Drain();
    EXPECT_TRUE(IsWindowVisible(hwnd()));
}

// A message raised while the window is hidden brings it back first, so that
// the box has a visible owner on the taskbar.
TEST_F(MainWindowTest, AMessageWhileHiddenBringsTheWindowBack) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"game.bin", 1048576, 'g'));
    ASSERT_TRUE(Open());
    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": true}"));
    PostMessageW(hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    Drain();
    ASSERT_FALSE(IsWindowVisible(hwnd()));
    Press();
    ASSERT_EQ(1u, boxes_->Messages().size());
    EXPECT_TRUE(IsWindowVisible(hwnd()));
}

// The window opens where it was last closed while that place is on a
// monitor; a place no monitor shows any more centres it on the pointer's.
TEST_F(MainWindowTest, TheWindowOpensWhereItWasLastClosed) {
    ASSERT_TRUE(Open());
    SetWindowPos(hwnd(), nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PostMessageW(hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);  // closed to the tray: the place is kept
    Drain();
    std::wstring stored;
    ASSERT_TRUE(ReadRegString(L"windowPos", stored));
    EXPECT_EQ(L"37,41", stored);
    DestroyWindow(hwnd());
    Drain();
    dialog_.reset();

    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetCursorPos((work.left + work.right) / 2, (work.top + work.bottom) / 2);
    struct {
        const wchar_t* stored;
        bool keeps;
        POINT at;
    } const cases[] = {{L"37,41", true, {37, 41}}, {L"-30000,-30000", false, {}}, {L"nonsense", false, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.stored));
        ASSERT_TRUE(WriteRegString(c.stored, L"windowPos"));
        ASSERT_TRUE(Open());
        dialog_->PlaceOnScreen();
        RECT rc;
        GetWindowRect(hwnd(), &rc);
        if (c.keeps) {
            EXPECT_EQ(c.at.x, rc.left);
            EXPECT_EQ(c.at.y, rc.top);
        } else {
            const POINT centre = CenteredPosition({rc.right - rc.left, rc.bottom - rc.top}, work, work);
            EXPECT_EQ(centre.x, rc.left);
            EXPECT_EQ(centre.y, rc.top);
        }
        DestroyWindow(hwnd());
        Drain();
        dialog_.reset();
    }
}

// A press while the window still waits for the service's first answer is
// not lost: it is carried out once the answer is in.
TEST_F(MainWindowTest, APressBeforeTheFirstAnswerStartsOnceItIsIn) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"early.bin", 1048576, 'e'));
    ASSERT_TRUE(gameservice::SetFaults("{\"form_delay_ms\": 1500}"));
    ASSERT_TRUE(Open(nullptr, false));
    ASSERT_TRUE(dialog_->AskingService());
    dialog_->OnDownloadButton();
    EXPECT_EQ(kNotStarted, dialog_->Status());
    EXPECT_TRUE(AwaitFor([&] { return dialog_->Status() != kNotStarted && !dialog_->AskingService(); }, 30000));
    EXPECT_NE(kPaused, dialog_->Status());
    EXPECT_TRUE(boxes_->Messages().empty());
}

// A start with the service away shows what an earlier run left on disk and
// says why nothing moves, instead of 0.00 %.
TEST_F(MainWindowTest, AStartWithTheServiceAwayShowsWhatIsOnDisk) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"a.bin", 100000, 'a'));
    ASSERT_TRUE(apptest::WriteCatalogFile(L"b.bin", 300000, 'b'));
    std::wstring downloads;
    ASSERT_TRUE(GetDownloadsFolder(downloads));
    const std::wstring folder = downloads + L"\\kv away\\";
    apptest::MakeFolders(folder.substr(0, folder.size() - 1));
    StoreEarlierRun(folder, {{L"a.bin", kTaskVerified}, {L"b.bin", kTaskNotStarted}});
    DeleteFileW((folder + L"b.bin").c_str());  // only a.bin is on disk: a quarter of the bytes
    const std::wstring before = CDownLoadConfig::Instance().Folder();
    CDownLoadConfig::Instance().SetFolder(folder);
    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": true}"));

    ASSERT_TRUE(Open(nullptr, false));
    EXPECT_EQ(L"25.00%", Text(L"lbProgress")) << "before the service answers";
    EXPECT_EQ(25, Bar());
    ASSERT_TRUE(AwaitService());
    EXPECT_EQ(kPaused, dialog_->Status());
    EXPECT_EQ(kServiceAwayText, Text(L"lbSpeedTime"));
    uitest::PumpFor(1500);  // progress messages come while held
    EXPECT_EQ(L"25.00%", Text(L"lbProgress"));
    EXPECT_EQ(25, Bar());
    CDownLoadConfig::Instance().SetFolder(before);
    apptest::RemoveTree(folder);
}

// A file that failed its digest check is fetched again, and the line says so
// for five seconds before the speed comes back.
TEST_F(MainWindowTest, AFileFetchedAgainIsToldForAFewSeconds) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"again.bin", 5 * 1048576, 'r'));
    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 200000}"));
    DWORD now = 70000;
    ASSERT_TRUE(Open([&] { return now; }));
    Press();
    ASSERT_EQ(kDownloading, dialog_->Status());
    const std::wstring again =
        L"\u6587\u4ef6\u6821\u9a8c\u672a\u901a\u8fc7\uff0c\u6b63\u5728\u91cd\u65b0\u4e0b\u8f7d";  // 文件校验未通过，正在重新下载
    PostMessageW(hwnd(), WM_VERIFY_DONE, 0, 0);
    Drain();
    EXPECT_EQ(again, Text(L"lbSpeedTime"));
    const struct {
        DWORD after;
        bool stillTold;
    } steps[] = {{1000, true}, {3999, true}, {1, false}};
    for (const auto& step : steps) {
        now += step.after;
        PostMessageW(hwnd(), WM_PROGRESS, 100, reinterpret_cast<LPARAM>(new wchar_t[2]{L'x', 0}));
        Drain();
        // Afterwards the line is the progress job's again (this test's or the real one's).
        EXPECT_EQ(step.stillTold, again == Text(L"lbSpeedTime")) << step.after;
    }
}
