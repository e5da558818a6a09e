// The real main window in this process, against the session's local game
// service: its start-up states, the custom messages, the commands and the
// engine it steers. The engine and the task record are one per process; each
// test starts them afresh (a finished download stops the workers for good).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/AppMain.h"
#include "app/DownLoadDlg.h"
#include "app/DownLoadWebHandler.h"
#include "app/ExitProcedure.h"
#include "app/TrayIcon.h"
#include "base/AppMessages.h"
#include "base/Autorun.h"
#include "base/Log.h"
#include "base/MainWindow.h"
#include "base/TextConv.h"
#include "common/GameServiceClient.h"
#include "common/ScopedTestReset.h"
#include "common/TestSupport.h"
#include "tests/ui/AccessibleWalk.h"
#include "download/ReachabilityPoll.h"
#include "download/SegmentTable.h"
#include "download/ThreadPool.h"
#include "download/TickScheduler.h"
#include "download/WebRequest.h"
#include "service/DownLoadConfig.h"
#include "service/DriveSource.h"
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
const wchar_t kNoSpeedText[] = L"0KB/S \u5269\u4f59\u65f6\u95f4 00:00:01";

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

    HWND Open(std::function<DWORD()> tick = nullptr) {
        dialog_ = std::make_unique<CDownLoadDlg>();
        if (tick) dialog_->SetTickSource(std::move(tick));
        HWND hwnd = dialog_->Create(
            nullptr, kMainWindowTitle,
            WS_VISIBLE | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
            WS_EX_WINDOWEDGE);
        if (hwnd) dialog_->ShowWindow(true);
        return hwnd;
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

    dialog_->OnDownloadButton();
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

    dialog_->OnDownloadButton();
    EXPECT_EQ(kPaused, dialog_->Status());
    EXPECT_TRUE(dialog_->Paused());
    EXPECT_EQ(L"keepOnDownload.png", ButtonImage());
    const std::wstring line = Text(L"lbSpeedTime");
    PostMessageW(hwnd(), WM_PROGRESS, 9999, 0);
    Drain();
    EXPECT_EQ(line, Text(L"lbSpeedTime")) << "a held download shows no progress";
    dialog_->PauseDownload();
    EXPECT_EQ(kPaused, dialog_->Status());

    dialog_->OnDownloadButton();
    EXPECT_EQ(kDownloading, dialog_->Status());
    EXPECT_EQ(L"stopDownload.png", ButtonImage());

    // The service goes away: the poll holds the download, and lets it go on
    // once the service answers again.
    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": true}"));
    StartReachabilityPoll();
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Status() == kPaused; }, 30000));
    EXPECT_EQ(L"keepOnDownload.png", ButtonImage());
    EXPECT_FALSE(dialog_->Connected());
    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": false}"));
    ASSERT_TRUE(PumpUntil([&] { return dialog_->Status() == kDownloading; }, 60000));
    EXPECT_EQ(L"stopDownload.png", ButtonImage());
    EXPECT_TRUE(dialog_->Connected());
    EXPECT_FALSE(CTickScheduler::Instance().HasJob(kJobReachability));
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
    dialog_->OnDownloadButton();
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
    ASSERT_TRUE(PumpHoldingTheSlidesVerdict([&] { return dialog_->Connected(); }, 30000));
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

    dialog_->OnDownloadButton();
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
    dialog_->OnDownloadButton();
    ASSERT_EQ(kDownloading, dialog_->Status());

    // Both segments of p1 with the workers, none queued: continuing must not
    // plan them again.
    ASSERT_TRUE(PumpUntil([] { return gameservice::CountRequests("/files/p1.bin") == 2; }, 30000));
    ASSERT_EQ(0u, CThreadPool::Instance().QueueSize());
    dialog_->OnDownloadButton();
    ASSERT_EQ(kPaused, dialog_->Status());
    dialog_->OnDownloadButton();
    ASSERT_EQ(kDownloading, dialog_->Status());
    EXPECT_EQ(0u, CThreadPool::Instance().QueueSize()) << "segments with the workers were queued again";

    uint32_t seed = 20261212;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (int press = 0; press < 40 && dialog_->Status() != kFinished; ++press) {
        uitest::PumpFor(100 + next(900));
        if (dialog_->Status() != kFinished) dialog_->OnDownloadButton();
    }
    if (dialog_->Status() == kPaused) dialog_->OnDownloadButton();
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

    ASSERT_TRUE(Open());
    // Before any message is handled: the digest check of b.bin is still running.
    EXPECT_EQ(kDownloading, dialog_->Status());
    EXPECT_FALSE(dialog_->Paused());
    EXPECT_EQ(99, Bar());
    EXPECT_EQ(L"99.99%", Text(L"lbProgress"));
    EXPECT_EQ(kNoSpeedText, Text(L"lbSpeedTime"));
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
