#pragma once
// A native window owned by a C++ object: the object is bound to its handle
// on the first message and every later message goes to HandleMessage.
#include <windows.h>

namespace SkinUI {

class CWindowWnd {
public:
    CWindowWnd() = default;
    virtual ~CWindowWnd() = default;
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    HWND Create(HWND owner, LPCWSTR title, DWORD style, DWORD exStyle, const RECT& rc, HMENU menu = nullptr);
    HWND Create(HWND owner, LPCWSTR title, DWORD style, DWORD exStyle, int x = CW_USEDEFAULT,
                int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT, HMENU menu = nullptr);

    // Shown normally with both true, without activation with only `show`.
    void ShowWindow(bool show = true, bool takeFocus = true);
    // Runs the window modally; the result is the wParam of a close message
    // posted to it (Close), 0 when it was closed otherwise.
    UINT ShowModal();
    // Posts the close message carrying `result`; nothing once destroyed.
    void Close(UINT result = IDOK);
    // Centres on the owner, or on the work area, kept inside the work area.
    void CenterWindow();
    void SetIcon(UINT resourceId);

    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    // The class to register (or, for a superclass, the new class's name).
    virtual LPCWSTR GetWindowClass() const = 0;
    // The system class to build on ("Edit"), or null for an own class.
    virtual LPCWSTR GetSuperClassName() const { return nullptr; }
    virtual UINT GetClassStyle() const { return 0; }
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // After the last message; the object may delete itself here.
    virtual void OnFinalMessage(HWND hWnd) {}

    bool RegisterWindowClass();
    bool RegisterSuperclass();

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ControlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    WNDPROC m_OldWndProc = ::DefWindowProcW;
};

// The rectangle at which `window` (size w x h) is centred on `center` and
// kept inside `area`.
POINT CenteredPosition(const RECT& center, const RECT& area, int w, int h);

}  // namespace SkinUI
