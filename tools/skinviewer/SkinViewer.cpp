// Opens each window of the skin in a real window, puts it into a sample
// state (hot button, selected options, progress at 37 %, a message box with
// a long text, the keyboard focus on a button) and writes a PNG of what the
// framework paints:
//     kvskinviewer.exe OUTPUT_FOLDER
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "base/TextConv.h"
#include "ui/ControlUI.h"
#include "ui/EditUI.h"
#include "ui/GdiHandles.h"
#include "ui/OptionUI.h"
#include "ui/PaintManagerUI.h"
#include "ui/ProgressUI.h"
#include "ui/SkinPackage.h"
#include "ui/WindowImplBase.h"

using namespace SkinUI;

namespace {

// Pumps for at least ms milliseconds, giving CPaintManagerUI::TranslateMessage the first look at
// every message as the program's loop does; messages it takes are neither translated nor
// dispatched. The loop always makes one pass, even for 0 ms, and sleeps 10 ms between passes.
void Pump(DWORD ms) {
    DWORD start = ::GetTickCount();
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!CPaintManagerUI::TranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        ::Sleep(10);
    } while (::GetTickCount() - start < ms);
}

// Loads the layout named at construction and runs the sample callback on demand. The helpers look
// controls up by name and do nothing when a name is not found.
class SampleWindow : public WindowImplBase {
public:
    SampleWindow(std::wstring layout, std::function<void(SampleWindow&)> sample)
        : layout_(std::move(layout)), sample_(std::move(sample)) {}

    CControlUI* Find(const wchar_t* name) { return m_PaintManager.FindControl(name); }
    void SetText(const wchar_t* name, const std::wstring& text) {
        if (CControlUI* c = Find(name)) c->SetText(text);
    }
    void Select(const wchar_t* name, bool selected) {
        // Only a control that reports the Option interface is selected; any other control, or a
        // missing one, is left as it is.
        if (auto* o = static_cast<COptionUI*>(Find(name) ? Find(name)->GetInterface(L"Option") : nullptr))
            o->Selected(selected);
    }
    void Show(const wchar_t* name, bool visible) {
        if (CControlUI* c = Find(name)) c->SetVisible(visible);
    }
    // Moves the mouse over a control so that it turns hot.
    void Hover(const wchar_t* name) {
        // Moves the real cursor to the control's centre in screen coordinates and also posts
        // WM_MOUSEMOVE with the same point in client coordinates; the 100 ms pump lets the hot
        // state paint.
        CControlUI* c = Find(name);
        if (!c) return;
        RECT rc = c->GetPos();
        POINT screen = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        ::ClientToScreen(m_hWnd, &screen);
        ::SetCursorPos(screen.x, screen.y);
        ::PostMessageW(m_hWnd, WM_MOUSEMOVE, 0,
                       MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
        Pump(100);
    }
    // Gives a control the keyboard focus and presses Shift, as a player would
    // before the framework draws its focus ring (it shows after the first key).
    void KeyFocus(const wchar_t* name) {
        CControlUI* c = Find(name);
        if (!c) return;
        m_PaintManager.SetFocus(c);
        ::PostMessageW(m_hWnd, WM_KEYDOWN, VK_SHIFT, 1);
        ::PostMessageW(m_hWnd, WM_KEYUP, VK_SHIFT, 1 | (1u << 30) | (1u << 31));
        Pump(100);
    }
    // cx in layout units: the window's width at its scale.
    void Resize(int cx) {
        // Only the width changes; the height is taken from the current window rectangle.
        cx = m_PaintManager.Scale(cx);
        RECT rc = {};
        ::GetWindowRect(m_hWnd, &rc);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, rc.bottom - rc.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void ApplySample() { sample_(*this); }
    CPaintManagerUI& Manager() { return m_PaintManager; }

protected:
    LPCWSTR GetWindowClass() const override { return L"KvSkinViewer"; }
    std::wstring GetLayoutFileName() override { return layout_; }

private:
    std::wstring layout_;
    std::function<void(SampleWindow&)> sample_;
};

// Has the window paint its client area into a 32-bit DIB through WM_PRINTCLIENT, then writes it as
// an opaque PNG with stb. Returns false when the client area is empty, the DC or bitmap cannot be
// made, or the write fails.
bool WritePng(HWND hwnd, const std::wstring& path) {
    RECT rc = {};
    ::GetClientRect(hwnd, &rc);
    int cx = rc.right, cy = rc.bottom;
    if (cx <= 0 || cy <= 0) return false;
    WindowDC screen(nullptr);
    MemoryDC dc(screen.Get());
    DWORD* bits = nullptr;
    BitmapHandle bmp(CreateDib32(screen.Get(), cx, cy, &bits));
    if (!dc || !bmp) return false;
    {
        // The bitmap is selected only inside this block, so it is deselected before its bits are
        // read.
        SelectGuard select(dc.Get(), bmp.Get());
        ::SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()), PRF_CLIENT);
    }
    ::GdiFlush();
    std::vector<unsigned char> rgba(static_cast<size_t>(cx) * cy * 4);
    for (int i = 0; i < cx * cy; ++i) {
        // Each DWORD holds red in bits 16–23, green in 8–15 and blue in 0–7; they are reordered to
        // RGBA with alpha 255.
        rgba[i * 4 + 0] = static_cast<unsigned char>(bits[i] >> 16);
        rgba[i * 4 + 1] = static_cast<unsigned char>(bits[i] >> 8);
        rgba[i * 4 + 2] = static_cast<unsigned char>(bits[i]);
        rgba[i * 4 + 3] = 255;
    }
    // stbi_write_png takes a narrow path, so the wide path is converted first.
    std::string ansi = WideToAnsi(path);
    return stbi_write_png(ansi.c_str(), cx, cy, 4, rgba.data(), cx * 4) != 0;
}

struct Sample {
    const wchar_t* layout;
    const wchar_t* png;
    std::function<void(SampleWindow&)> apply;
};

// Seven samples; three of them use downLoad.xml with different states and output names.
std::vector<Sample> Samples() {
    return {
        {L"downLoad.xml", L"downLoad.png",
         [](SampleWindow& w) {
             w.Show(L"actBrowser", false);
             w.SetText(L"lbGameName", L"\u4e91\u57a3OL  1.0.3");
             w.SetText(L"lbGameSize", L"2.35GB");
             w.Show(L"layPath", false);
             w.Show(L"layProgress", true);
             w.Show(L"lbProgress", true);
             // The bar gets a fixed height of 41 and the value 37, which matches the 37.00% label
             // set below.
             if (auto* p = static_cast<CProgressUI*>(w.Find(L"progress"))) {
                 p->SetFixedHeight(41);
                 p->SetValue(37);
             }
             w.SetText(L"lbProgress", L"37.00%");
             w.SetText(L"lbSpeedTime", L"1.26MB/S \u5269\u4f59\u65f6\u95f4 00:12:34");
             // The download button's normal image is replaced by stopDownload.png.
             if (auto* b = static_cast<CControlUI*>(w.Find(L"btnDownLoad")))
                 b->SetAttribute(L"normalimage", L"stopDownload.png");
         }},
        {L"downLoad.xml", L"downLoad_start.png",
         [](SampleWindow& w) {
             w.Show(L"actBrowser", false);
             w.SetText(L"lbGameName", L"\u4e91\u57a3OL  1.0.3");
             w.SetText(L"lbGameSize", L"2.35GB");
             w.SetText(L"txtPath", L"D:\\\u4e0b\u8f7d\\KVGame");
         }},
        {L"downLoad.xml", L"downLoad_focus.png",
         [](SampleWindow& w) {
             w.Show(L"actBrowser", false);
             w.SetText(L"lbGameName", L"\u4e91\u57a3OL  1.0.3");
             w.SetText(L"lbGameSize", L"2.35GB");
             w.SetText(L"txtPath", L"D:\\\u4e0b\u8f7d\\KVGame");
             // The focus is given after the texts are set, so the capture shows the filled-in
             // window with the focus ring on btnDownLoad.
             w.KeyFocus(L"btnDownLoad");
         }},
        {L"settings.xml", L"settings.png",
         [](SampleWindow& w) {
             w.Select(L"optSpeed", true);
             w.Select(L"optOpenSelf", true);
             w.SetText(L"txtSpeed", L"300");
         }},
        {L"exitTip.xml", L"exitTip.png",
         [](SampleWindow& w) {
             w.Select(L"optSpeed", true);
             w.Select(L"optExit", false);
             w.Select(L"optOpenSelf", true);
         }},
        {L"trayMenu.xml", L"trayMenu.png", [](SampleWindow& w) { w.Hover(L"menu_Exit"); }},
        {L"msgbox.xml", L"msgbox.png",
         [](SampleWindow& w) {
             const std::wstring text =
                 L"\u6e38\u620f\u4e0b\u8f7d\u6210\u529f\uff0c\u70b9\u51fb\u786e\u5b9a\u5f00\u59cb\u5b89\u88c5"
                 L"\u3002"
                 L"\u5982\u679c\u5b89\u88c5\u7a0b\u5e8f\u6ca1\u6709\u81ea\u52a8\u6253\u5f00\uff0c"
                 L"\u8bf7\u5728\u4e0b\u8f7d\u76ee\u5f55\u4e2d\u624b\u52a8\u8fd0\u884c\u5b83\u3002";
             w.SetText(L"title", L"\u63d0\u793a");
             w.SetText(L"lineOne", L"");
             // The first line is emptied and the long text goes on the second line, behind the
             // markup prefix.
             w.SetText(L"lineTwo", L"<x 32><f 3>" + text + L"</f>");
             w.Show(L"butRight", false);
             // The width is set before the hover, so the window is captured 450 layout units wide
             // with butLeft hot.
             w.Resize(450);
             w.Hover(L"butLeft");
         }},
    };
}

}  // namespace

// Exits with 0 only when every sample was created and written, else 1. The folder defaults to the
// current one and gets a trailing backslash, so the PNG names can be appended.
int wmain(int argc, wchar_t** argv) {
    std::wstring out = argc > 1 ? argv[1] : L".";
    if (!out.empty() && out.back() != L'\\' && out.back() != L'/') out += L'\\';
    ::CreateDirectoryW(out.c_str(), nullptr);
    ::OleInitialize(nullptr);
    // The instance and the skin package both come from this executable and are set before any
    // window is created.
    CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    LoadSkinPackage(::GetModuleHandleW(nullptr));
    int failures = 0;
    // Every window opens at the same position, one at a time.
    int x = 40;
    for (const Sample& s : Samples()) {
        SampleWindow window(s.layout, s.apply);
        // A window that cannot be created is reported, counted and skipped.
        if (!window.Create(nullptr, s.layout, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW,
                           x, 40, 0, 0)) {
            std::fwprintf(stderr, L"cannot create %ls\n", s.layout);
            ++failures;
            continue;
        }
        ::ShowWindow(window.GetHWND(), SW_SHOWNORMAL);
        ::UpdateWindow(window.GetHWND());
        // 200 ms lets the first layout and paint run before the sample changes the state, and 300
        // ms lets those changes paint before the capture.
        Pump(200);
        window.ApplySample();
        Pump(300);
        std::wstring path = out + s.png;
        if (WritePng(window.GetHWND(), path)) {
            std::fwprintf(stdout, L"%ls\n", path.c_str());
        } else {
            std::fwprintf(stderr, L"cannot write %ls\n", path.c_str());
            ++failures;
        }
        ::DestroyWindow(window.GetHWND());
        // Lets the destroy messages run before the next sample's window is created.
        Pump(50);
    }
    // Called only after every window has been destroyed.
    CPaintManagerUI::Term();
    ::OleUninitialize();
    return failures == 0 ? 0 : 1;
}
