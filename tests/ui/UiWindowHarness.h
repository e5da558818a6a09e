#pragma once
// Real skinned windows for the tests: a window built from layout markup
// that records its notifications, and a message pump that runs the
// framework's pre-translation like the program's own loop.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/ControlUI.h"
#include "ui/OptionUI.h"
#include "ui/PaintManagerUI.h"
#include "ui/SkinPackage.h"
#include "ui/SkinPump.h"
#include "ui/WindowImplBase.h"

namespace uitest {

// Installs the skin package carried by the test executable (once).
inline void EnsureSkinPackage() {
    static bool done = false;
    if (done) return;
    done = true;
    SkinUI::CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    SkinUI::LoadSkinPackage(::GetModuleHandleW(nullptr));
}

struct Note {
    std::wstring type;
    std::wstring sender;
    bool selectedThen = false;  // an option's selection when the note arrived
};

class MarkupWindow : public SkinUI::WindowImplBase {
public:
    explicit MarkupWindow(std::wstring markup, std::wstring windowClass = L"KvUiTestWindow")
        : markup_(std::move(markup)), class_(std::move(windowClass)) {}
    ~MarkupWindow() override {
        if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    }

    // Creates the window at (x, y), shows it and waits for its first paint.
    HWND Open(HWND owner = nullptr, int x = 100, int y = 100) {
        EnsureSkinPackage();
        // The pointer waits in a corner, so no control starts out hot.
        ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
        Create(owner, L"KvUiTest", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, x, y, 0,
               0);
        if (!m_hWnd) return nullptr;
        ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
        ::SetForegroundWindow(m_hWnd);
        ::UpdateWindow(m_hWnd);
        PumpUntil([&] { return Count(L"windowinit") > 0; }, 5000);
        return m_hWnd;
    }

    // Runs in InitWindow, before the first paint.
    std::function<void()> onInit;
    void InitWindow() override {
        if (onInit) onInit();
    }

    void Notify(SkinUI::TNotifyUI& msg) override {
        Note note{msg.sType, msg.pSender ? msg.pSender->GetName() : L""};
        if (msg.pSender)
            if (auto* option = static_cast<SkinUI::COptionUI*>(msg.pSender->GetInterface(L"Option")))
                note.selectedThen = option->IsSelected();
        notes.push_back(note);
        if (onNotify) onNotify(msg);
        WindowImplBase::Notify(msg);
    }

    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override {
        if (preFilter) return preFilter(msg, wParam, lParam, handled);
        return WindowImplBase::MessageHandler(msg, wParam, lParam, handled);
    }

    int Count(const std::wstring& type, const std::wstring& sender = L"*") const {
        int n = 0;
        for (const Note& note : notes)
            if (note.type == type && (sender == L"*" || note.sender == sender)) ++n;
        return n;
    }

    SkinUI::CControlUI* Find(const wchar_t* name) { return m_PaintManager.FindControl(name); }

    POINT Center(const wchar_t* name) {
        RECT rc = Find(name)->GetPos();
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }

    // Mouse messages also move the real pointer there, so that the
    // platform's own tracking agrees with them.
    void Post(UINT msg, WPARAM wParam, POINT pt) {
        if (msg == WM_MOUSEMOVE) {
            POINT screen = pt;
            ::ClientToScreen(m_hWnd, &screen);
            ::SetCursorPos(screen.x, screen.y);
        }
        ::PostMessageW(m_hWnd, msg, wParam, MAKELPARAM(pt.x, pt.y));
    }

    // Mouse over, press and release at client points, then the queue runs.
    void Press(POINT down, POINT up) {
        Post(WM_MOUSEMOVE, 0, down);
        Post(WM_LBUTTONDOWN, MK_LBUTTON, down);
        Post(WM_MOUSEMOVE, MK_LBUTTON, up);
        Post(WM_LBUTTONUP, 0, up);
        PumpPending();
    }
    void Click(const wchar_t* name) { Press(Center(name), Center(name)); }

    std::vector<Note> notes;
    std::function<void(SkinUI::TNotifyUI&)> onNotify;
    std::function<LRESULT(UINT, WPARAM, LPARAM, bool&)> preFilter;
    using WindowImplBase::HitTest;
    using WindowImplBase::m_PaintManager;

protected:
    LPCWSTR GetWindowClass() const override { return class_.c_str(); }
    std::wstring GetLayoutFileName() override { return markup_; }

private:
    std::wstring markup_;
    std::wstring class_;
};

}  // namespace uitest
