/*
 * Drives the running program through posted mouse and key messages, and checks what the screen
 * shows. A control's position comes from building the program's own skin layout in a throwaway
 * paint manager sized to the target window's client area. A screen check captures that rectangle
 * and compares it with the skin image blended over the window background. A click posted before
 * the window is laid out hits nothing, so the flows poll with WaitFor and wait until a control
 * shows its image before clicking it.
 */
#include "PlayerInput.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "E2eSupport.h"
#include "app/TrayIcon.h"
#include "base/AppMessages.h"
#include "common/TestSupport.h"
#include "ui/ControlUI.h"
#include "ui/DialogBuilder.h"
#include "ui/PaintManagerUI.h"
#include "ui/RenderEngine.h"
#include "ui/SkinPackage.h"

using testsupport::WaitFor;

namespace e2e {

const wchar_t kTrayMenuTitle[] = L"\u7cfb\u7edf\u6258\u76d8\u83dc\u5355";  // 系统托盘菜单
const wchar_t kExitPromptTitle[] = L"VOVEDIVAZE_EXITTIPDLG";
const wchar_t kSettingsTitle[] = L"VOVEDIVAZE_SETTINGSDLG";

namespace {

// The skin package this executable carries is the program's own.
void EnsureSkin() {
    // loaded turns true only after a successful load, so a failed load is tried again on the next
    // call.
    static bool loaded = false;
    if (!loaded) loaded = SkinUI::LoadSkinPackage(GetModuleHandleW(nullptr));
}

RECT ControlRect(HWND window, const wchar_t* layout, const wchar_t* control) {
    EnsureSkin();
    RECT client = {};
    GetClientRect(window, &client);
    SkinUI::CPaintManagerUI manager;
    SkinUI::CDialogBuilder builder;
    // The tree is positioned at the client rectangle, whose origin is 0,0, so the control's
    // rectangle comes out in client coordinates. root is declared after manager, so root is
    // destroyed first.
    std::unique_ptr<SkinUI::CControlUI> root(builder.Create(layout, nullptr, nullptr, &manager, nullptr));
    // Stays {-1,-1,-1,-1} when the layout cannot be built or has no such control.
    RECT rc = {-1, -1, -1, -1};
    if (!root) return rc;
    manager.InitControls(root.get());
    root->SetPos(client);
    if (SkinUI::CControlUI* found = manager.FindControl(control)) rc = found->GetPos();
    return rc;
}

// Pixels as 0x00RRGGBB, rows top-down.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
};

Pixels CaptureScreen(HWND window, const RECT& client) {
    Pixels out;
    out.width = client.right - client.left;
    out.height = client.bottom - client.top;
    // ControlRect's {-1,-1,-1,-1} has zero width, so it yields empty Pixels, which Distance treats
    // as no match.
    if (out.width <= 0 || out.height <= 0) return Pixels();
    POINT origin = {client.left, client.top};
    // Only the corner is converted to screen coordinates. The blit copies whatever the screen
    // shows there, including a window on top.
    ClientToScreen(window, &origin);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = out.width;
    // A negative height makes the bitmap top-down, the row order Pixels uses.
    info.bmiHeader.biHeight = -out.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib && bits) {
        HGDIOBJ old = SelectObject(memory, dib);
        BitBlt(memory, 0, 0, out.width, out.height, screen, origin.x, origin.y, SRCCOPY);
        GdiFlush();
        const uint32_t* p = static_cast<const uint32_t*>(bits);
        out.rgb.assign(p, p + size_t(out.width) * out.height);
        // The top byte is cleared so only the three colour channels are compared.
        for (uint32_t& px : out.rgb) px &= 0xFFFFFF;
        SelectObject(memory, old);
    }
    if (dib) DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return out;
}

// A skin image as it looks drawn over an opaque background colour.
Pixels SkinImage(const wchar_t* name, uint32_t background) {
    EnsureSkin();
    Pixels out;
    SkinUI::TImageInfo* image = SkinUI::CRenderEngine::LoadImageW(name);
    if (!image) return out;
    out.width = image->nX;
    out.height = image->nY;
    out.rgb.assign(size_t(out.width) * out.height, 0);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = out.width;
    info.bmiHeader.biHeight = -out.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, image->hBitmap, 0, out.height, out.rgb.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    SkinUI::CRenderEngine::FreeImage(image);
    for (uint32_t& px : out.rgb) {  // premultiplied BGRA over the background
        const uint32_t alpha = px >> 24;
        uint32_t mixed = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t c = (px >> shift) & 0xFF, b = (background >> shift) & 0xFF;
            // The colour is already multiplied by alpha, so only the background's share is added.
            // With alpha 128, colour 100 and background 45, the result is 100 + 45*127/255 = 122.
            // Alpha 255 keeps the colour, and the alpha byte itself is dropped.
            mixed |= std::min<uint32_t>(255, c + b * (255 - alpha) / 255) << shift;
        }
        px = mixed;
    }
    return out;
}

// Mean difference per channel, or a large value when the sizes differ.
double Distance(const Pixels& a, const Pixels& b) {
    // Returns 1e9 so the result never falls under kSameImage.
    if (a.rgb.empty() || a.width != b.width || a.height != b.height) return 1e9;
    uint64_t sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        for (int shift = 0; shift <= 16; shift += 8)
            sum += std::abs(int((a.rgb[i] >> shift) & 0xFF) - int((b.rgb[i] >> shift) & 0xFF));
    // A picture off by 12 in every channel scores exactly 12.0, which the strict less-than against
    // kSameImage rejects.
    return double(sum) / (a.rgb.size() * 3);
}

constexpr uint32_t kWindowBackground = 0x2D2D34;  // the main window's bkcolor, as 0xRRGGBB
constexpr double kSameImage = 12.0;               // mean channel difference still "the same picture"

}  // namespace

POINT ControlCentre(HWND window, const wchar_t* layout, const wchar_t* control) {
    const RECT rc = ControlRect(window, layout, control);
    // Catches ControlRect's sentinel; a real control at left 0 is not negative, so it passes.
    if (rc.left < 0) return {-1, -1};
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

void ClickControl(HWND window, const wchar_t* layout, const wchar_t* control) {
    const POINT at = ControlCentre(window, layout, control);
    const LPARAM where = MAKELPARAM(at.x, at.y);
    // The move, press and release are all posted, so they return before the window handles them. A
    // missing control gets them at (-1, -1).
    PostMessageW(window, WM_MOUSEMOVE, 0, where);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(window, WM_LBUTTONUP, 0, where);
}

void PressKey(HWND window, UINT key) {
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    // lParam holds a repeat count of 1 and the scan code in bits 16 to 23. The key-up message also
    // sets bit 30 (the key was down) and bit 31 (the key is being released).
    PostMessageW(window, WM_KEYDOWN, key, 1 | (scan << 16));
    PostMessageW(window, WM_KEYUP, key, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

HWND VisibleWindow(const wchar_t* title, DWORD pid) {
    // Walks each top-level window with exactly this title and returns the first one that is
    // visible and belongs to pid.
    for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, title); w;
         w = FindWindowExW(nullptr, w, nullptr, title))
        if (IsWindowVisible(w) && WindowProcess(w) == pid) return w;
    return nullptr;
}

HWND WaitForVisibleWindow(const wchar_t* title, DWORD pid, DWORD timeoutMs) {
    HWND found = nullptr;
    // found is assigned inside the predicate, so it holds the last search's result: null on
    // timeout.
    WaitFor([&] { return (found = VisibleWindow(title, pid)) != nullptr; }, timeoutMs);
    return found;
}

bool WaitUntilPainted(HWND window, const wchar_t* layout, const wchar_t* control, const wchar_t* image) {
    return WaitFor([&] { return ControlShowsImage(window, layout, control, image); }, 30000);
}

bool StartDownloadByButton(HWND main) {
    if (!WaitUntilPainted(main, L"downLoad.xml", L"btnDownLoad", L"startDownload.png")) return false;
    ClickControl(main, L"downLoad.xml", L"btnDownLoad");
    // Either sign counts, whichever comes first, and any file request already in the service's log
    // counts too.
    return WaitFor(
        [&] { return !FileRequests().empty() || DownloadButtonImage(main) == L"stopDownload.png"; }, 30000);
}

HWND OpenExitPromptFromTray(HWND main) {
    const DWORD pid = WindowProcess(main);
    HWND prompt = nullptr;
    WaitFor(
        [&] {
            // Each poll first looks for the prompt, so a prompt raised by an earlier click ends
            // the wait.
            if ((prompt = VisibleWindow(kExitPromptTitle, pid)) != nullptr) return true;
            HWND menu = VisibleWindow(kTrayMenuTitle, pid);
            if (!menu) {
                // The tray callback is posted with WM_RBUTTONUP in lParam, standing in for a right
                // click on the icon. This poll then returns false after up to 5 s, and the next
                // poll checks again.
                PostMessageW(main, WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_RBUTTONUP);
                WaitForVisibleWindow(kTrayMenuTitle, pid, 5000);
                return false;
            }
            Sleep(200);  // its first layout
            ClickControl(menu, L"trayMenu.xml", L"menu_Exit");
            // If no prompt shows within 3 s, the whole sequence repeats until the 60 s run out,
            // and then null is returned.
            return (prompt = WaitForVisibleWindow(kExitPromptTitle, pid, 3000)) != nullptr;
        },
        60000);
    return prompt;
}

int QuitFromTray(HWND main) {
    // Shown, so that a confirmed quit shows as the window hiding at once; a
    // confirm without "直接退出" (clicked before the layout) leaves it shown.
    ShowWindow(main, SW_SHOWNORMAL);
    // The window must still exist for an attempt to start; if it is already gone, no attempt runs
    // and 0 is returned.
    for (int attempt = 1; attempt <= 10 && IsWindow(main); ++attempt) {
        HWND prompt = OpenExitPromptFromTray(main);
        if (!prompt) continue;
        // The result is ignored, so the clicks below are posted either way.
        WaitUntilPainted(prompt, L"exitTip.xml", L"btnSubmit", L"submit.png");
        // Posted back to back: should the prompt not be laid out yet, both
        // find nothing; otherwise both land.
        ClickControl(prompt, L"exitTip.xml", L"optExit");
        ClickControl(prompt, L"exitTip.xml", L"btnSubmit");
        // A window that is hidden or destroyed within 5 s counts as a confirmed quit; otherwise
        // the next attempt opens another prompt.
        if (!WaitFor([&] { return !IsWindow(main) || !IsWindowVisible(main); }, 5000)) continue;
        // The quit was confirmed: this one must end the program.
        std::printf("quit: %d prompt(s)\n", attempt);
        return WaitFor([&] { return !IsWindow(main); }, 15000) ? attempt : 0;
    }
    // Ten attempts without a confirmed quit also give 0.
    return 0;
}

bool SetSpeedLimitInSettings(HWND main, int kbps) {
    const DWORD pid = WindowProcess(main);
    if (!WaitUntilPainted(main, L"downLoad.xml", L"btnSetting", L"setting.png")) return false;
    ClickControl(main, L"downLoad.xml", L"btnSetting");
    HWND dialog = WaitForVisibleWindow(kSettingsTitle, pid, 30000);
    if (!dialog || !WaitUntilPainted(dialog, L"settings.xml", L"btnSubmit", L"apply.png")) return false;
    // Ticking the limit enables the field; only an enabled field opens its
    // native box when clicked.
    ClickControl(dialog, L"settings.xml", L"optSpeed");
    ClickControl(dialog, L"settings.xml", L"txtSpeed");
    HWND edit = nullptr;
    // Looks for the native box as a direct child of the dialog with class "EditWnd", for up to 10
    // s.
    if (!WaitFor([&] { return (edit = FindWindowExW(dialog, nullptr, L"EditWnd", nullptr)) != nullptr; },
                 10000))
        return false;
    // Selecting everything first makes the digits replace the old text. Each digit is sent rather
    // than posted, so all are in before the submit click: 250 types '2', '5', '0'.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (wchar_t ch : std::to_wstring(kbps)) SendMessageW(edit, WM_CHAR, ch, 1);
    ClickControl(dialog, L"settings.xml", L"btnSubmit");
    return WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 10000);
}

std::wstring DownloadButtonImage(HWND main) {
    const RECT rc = ControlRect(main, L"downLoad.xml", L"btnDownLoad");
    const Pixels shown = CaptureScreen(main, rc);
    std::wstring best;
    // Starting at kSameImage means only a distance strictly below it can win. The closest image
    // names the result, and on ties the first one listed wins.
    double bestDistance = kSameImage;
    for (const wchar_t* name : {L"startDownload.png", L"stopDownload.png", L"keepOnDownload.png"}) {
        const double d = Distance(shown, SkinImage(name, kWindowBackground));
        if (d < bestDistance) {
            bestDistance = d;
            best = name;
        }
    }
    return best;
}

bool ControlShowsImage(HWND window, const wchar_t* layout, const wchar_t* control, const wchar_t* image) {
    const RECT rc = ControlRect(window, layout, control);
    // A missing control or a size mismatch scores 1e9, which reads as false.
    return Distance(CaptureScreen(window, rc), SkinImage(image, kWindowBackground)) < kSameImage;
}

}  // namespace e2e
