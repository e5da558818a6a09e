// The main window at the screen's DPI. It runs with the other main window
// tests at 96 DPI, and again in sessions whose screens have 144 and 192 DPI
// (the same checks, scaled): the player of a 150 % laptop gets the window
// at 150 %, drawn at that size rather than stretched.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/DownLoadDlg.h"
#include "app/ExitProcedure.h"
#include "app/ProgressText.h"
#include "base/AppMessages.h"
#include "common/GameServiceClient.h"
#include "common/ScopedTestReset.h"
#include "service/DownLoadConfig.h"
#include "service/StatReporter.h"
#include "ui/ControlUI.h"
#include "ui/DpiScale.h"
#include "ui/GdiHandles.h"
#include "ui/LabelUI.h"
#include "ui/SkinPackage.h"
#include "ui/SkinPump.h"
#include "ui/WindowDpi.h"

using uitest::PumpUntil;

namespace {

std::string Str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The DPI the session's screens have: 96 unless the session was made for another.
int SessionDpi() {
    wchar_t value[16] = {};
    return GetEnvironmentVariableW(L"KV_WINE_DPI", value, 16) ? _wtoi(value) : 96;
}

// The awareness the process runs with (0 unaware, 1 system, 2 per monitor),
// or -1 where the system cannot tell.
int ProcessDpiAwareness() {
    typedef HANDLE(WINAPI * GetContextFn)();
    typedef int(WINAPI * AwarenessFn)(HANDLE);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto context = reinterpret_cast<GetContextFn>(GetProcAddress(user32, "GetThreadDpiAwarenessContext"));
    auto awareness =
        reinterpret_cast<AwarenessFn>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext"));
    return context && awareness ? awareness(context()) : -1;
}

// The window's client area as it paints itself, 0x00RRGGBB top-down.
std::vector<DWORD> PaintedClient(HWND hwnd, int width, int height) {
    SkinUI::WindowDC screen(nullptr);
    SkinUI::MemoryDC dc(screen.Get());
    DWORD* bits = nullptr;
    SkinUI::BitmapHandle bitmap(SkinUI::CreateDib32(screen.Get(), width, height, &bits));
    std::vector<DWORD> pixels;
    if (!dc || !bitmap || !bits) return pixels;
    SkinUI::SelectGuard select(dc.Get(), bitmap.Get());
    SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()), PRF_CLIENT);
    GdiFlush();
    for (int i = 0; i < width * height; ++i) pixels.push_back(bits[i] & 0x00FFFFFF);
    return pixels;
}

class MainWindowScale : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CoInitialize(nullptr);
        SkinUI::LoadSkinPackage(GetModuleHandleW(nullptr));
    }

    void SetUp() override {
        gameservice::Reset();
        gameservice::ClearCatalog();
        apptest::ClearProgramState();
    }

    void TearDown() override {
        if (dialog_) {
            DestroyWindow(dialog_->GetHWND());
            PumpUntil([] { return true; }, 0);
            dialog_.reset();
        }
        gameservice::Reset();
    }

    HWND Open() {
        dialog_ = std::make_unique<CDownLoadDlg>();
        HWND hwnd = dialog_->Create(
            nullptr, kMainWindowTitle,
            WS_VISIBLE | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
            WS_EX_WINDOWEDGE);
        if (hwnd) dialog_->ShowWindow(true);
        return hwnd;
    }

    SkinUI::CControlUI* Control(const wchar_t* name) { return dialog_->GetPaintManager().FindControl(name); }

    // The task record is one per process; each test starts with it empty.
    testsupport::ScopedTestReset<CDownLoadConfig> record_{CDownLoadConfig::Instance()};
    testsupport::ScopedTestReset<CStatReporter> exit_{CStatReporter::Instance()};
    std::unique_ptr<CDownLoadDlg> dialog_;
};

// The manifest that every executable of ours carries declares per-monitor
// awareness, version 2 first, so Windows never stretches the windows'
// bitmaps. (Wine treats every process as aware, so the resource itself is
// checked too.)
TEST(DpiAwareness, TheManifestDeclaresPerMonitorAwarenessAndTheProcessHasIt) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(nullptr, found);
    const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_NE(nullptr, data);
    const std::string manifest(data, SizeofResource(nullptr, found));
    EXPECT_NE(std::string::npos, manifest.find(">PerMonitorV2, PerMonitor<"));
    EXPECT_NE(std::string::npos, manifest.find(">true/pm<"));
    int awareness = ProcessDpiAwareness();
    if (awareness >= 0) {
        EXPECT_EQ(2, awareness);
    }
}

TEST_F(MainWindowScale, LaysOutAndTakesClicksAtTheScreensScale) {
    ASSERT_TRUE(apptest::WriteCatalogFile(L"game.bin", 1048576, 'g'));
    HWND hwnd = Open();
    ASSERT_NE(nullptr, hwnd);
    ASSERT_TRUE(PumpUntil([&] { return !IsRectEmpty(&Control(L"btnDownLoad")->GetPos()); }, 10000));

    // The window takes the screen's DPI (the session's: 96, 144 or 192).
    const int dpi = SkinUI::WindowDpi(hwnd);
    EXPECT_EQ(SessionDpi(), dpi);
    EXPECT_EQ(ScreenDpi(), dpi);
    const SkinUI::CDpiScale scale(dpi);
    printf("main window at %d DPI\n", dpi);

    // 460 x 325 at 96 DPI: 690 x 488 at 144, 920 x 650 at 192.
    RECT window = {}, client = {};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(scale.Scale(460), window.right - window.left);
    EXPECT_EQ(scale.Scale(325), window.bottom - window.top);
    EXPECT_EQ(scale.Scale(460), client.right);
    EXPECT_EQ(scale.Scale(325), client.bottom);

    // The download button where the 96-DPI one is, scaled (a pixel of
    // rounding per length at 150 %).
    const RECT button96 = {327, 244, 433, 278};
    const RECT expected = scale.Scale(button96), button = Control(L"btnDownLoad")->GetPos();
    const int slack = dpi % 96 == 0 ? 0 : 1;
    EXPECT_LE(std::abs(expected.left - button.left), slack) << Str(button) << " vs " << Str(expected);
    EXPECT_LE(std::abs(expected.top - button.top), slack) << Str(button) << " vs " << Str(expected);
    EXPECT_LE(std::abs(expected.right - button.right), slack) << Str(button) << " vs " << Str(expected);
    EXPECT_LE(std::abs(expected.bottom - button.bottom), slack) << Str(button) << " vs " << Str(expected);

    // What the window paints is at the scaled size too: the start button's
    // orange face fills its scaled rectangle, edge to edge.
    std::vector<DWORD> pixels = PaintedClient(hwnd, client.right, client.bottom);
    ASSERT_FALSE(pixels.empty());
    auto orange = [&](int x, int y) {
        DWORD p = pixels[static_cast<size_t>(y) * client.right + x];
        return ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0xA0 && (p & 0xFF) < 0x70;
    };
    const int middle = (button.top + button.bottom) / 2;
    EXPECT_TRUE(orange(button.left + scale.Scale(4), middle));
    EXPECT_TRUE(orange(button.right - scale.Scale(4), middle));
    EXPECT_FALSE(orange(button.left - scale.Scale(4), middle));
    EXPECT_FALSE(orange(button.right + scale.Scale(4), middle));

    // The game's name is set in a font made at the scaled size.
    auto* name = static_cast<SkinUI::CLabelUI*>(Control(L"lbGameName"));
    SkinUI::TFontInfo* font = dialog_->GetPaintManager().GetFontInfo(name->GetFont());
    ASSERT_NE(nullptr, font);
    EXPECT_GE(font->tm.tmHeight, scale.Scale(font->iSize));
    EXPECT_LE(font->tm.tmHeight, scale.Scale(font->iSize * 3 / 2 + 1));

    // A click where the scaled minimise button is minimises the window.
    const POINT minimise = {scale.Scale(460 - 30 - 30 + 15), scale.Scale(11)};
    EXPECT_EQ(L"btnMin", dialog_->GetPaintManager().FindControl(minimise)->GetName());
    apptest::ClickAt(hwnd, minimise.x, minimise.y);
    EXPECT_TRUE(PumpUntil([&] { return IsIconic(hwnd) != FALSE; }, 10000));
}

// Every text of the speed line fits its box on one line at the screen's
// scale: what the line says while bytes do not flow, and the longest speed line.
TEST_F(MainWindowScale, EveryTextOfTheSpeedLineFitsItsBox) {
    HWND hwnd = Open();
    ASSERT_NE(nullptr, hwnd);
    auto* line = static_cast<SkinUI::CLabelUI*>(Control(L"lbSpeedTime"));
    ASSERT_NE(nullptr, line);
    ASSERT_TRUE(PumpUntil([&] { return !IsRectEmpty(&line->GetPos()); }, 10000));
    SkinUI::TFontInfo* font = dialog_->GetPaintManager().GetFontInfo(line->GetFont());
    ASSERT_NE(nullptr, font);
    const RECT box = line->GetPos();
    const int room = box.right - box.left;
    SkinUI::WindowDC screen(nullptr);
    SkinUI::SelectGuard select(screen.Get(), font->hFont);
    const std::wstring texts[] = {
        StateLineText(LineState::kConnecting),      StateLineText(LineState::kPaused),
        StateLineText(LineState::kServiceAway),     StateLineText(LineState::kServerFailing),
        StateLineText(LineState::kDiskFull),        StateLineText(LineState::kVerifying, 100),
        StateLineText(LineState::kFetchingAgain),   FormatSpeedAndTime(1ull << 40, 0, 1023),
        FormatSpeedAndTime(1ull << 34, 0, 1048575), FormatSpeedAndTime(1ull << 34, 0, 1048575 * 900),
    };
    for (const std::wstring& text : texts) {
        SIZE extent = {};
        ASSERT_TRUE(GetTextExtentPoint32W(screen.Get(), text.c_str(), int(text.size()), &extent));
        EXPECT_LE(extent.cx, room) << "text " << (&text - texts) << " at " << SkinUI::WindowDpi(hwnd)
                                   << " DPI";
    }
}

}  // namespace
