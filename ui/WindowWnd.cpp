/*
 * Binds native windows to CWindowWnd objects. Create registers the class (its own, or a superclass
 * of a system class) and passes the object as the creation parameter. The static procedures store
 * the object on WM_NCCREATE and forward every later message to its virtual HandleMessage, whose
 * default calls m_OldWndProc: DefWindowProcW for an own class, the system class's procedure for a
 * superclass. On WM_NCDESTROY the object is unbound and OnFinalMessage runs last. Also provides a
 * modal loop, close by posted message, centring and icons.
 */
#include "ui/WindowWnd.h"

#include "ui/PaintManagerUI.h"

namespace SkinUI {

namespace {
const wchar_t kSelfProp[] = L"SkinUIWindow";
}

bool CWindowWnd::RegisterWindowClass() {
    WNDCLASSW wc = {};
    wc.style = GetClassStyle();
    wc.lpfnWndProc = &CWindowWnd::WindowProc;
    wc.hInstance = CPaintManagerUI::GetInstance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = GetWindowClass();
    // An existing class counts as success, so a second window of the same class can be created.
    if (::RegisterClassW(&wc)) return true;
    return ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool CWindowWnd::RegisterSuperclass() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    if (!::GetClassInfoExW(nullptr, GetSuperClassName(), &wc)) return false;
    // Keeps the system class's procedure so HandleMessage's default forwards to it; this is set
    // even when the class already exists.
    m_OldWndProc = wc.lpfnWndProc;
    wc.lpfnWndProc = &CWindowWnd::ControlProc;
    wc.hInstance = CPaintManagerUI::GetInstance();
    wc.lpszClassName = GetWindowClass();
    if (::RegisterClassExW(&wc)) return true;
    return ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND owner, LPCWSTR title, DWORD style, DWORD exStyle, const RECT& rc, HMENU menu) {
    return Create(owner, title, style, exStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                  menu);
}

HWND CWindowWnd::Create(HWND owner, LPCWSTR title, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                        HMENU menu) {
    bool registered = GetSuperClassName() ? RegisterSuperclass() : RegisterWindowClass();
    if (!registered) return nullptr;
    // `this` goes in as the creation parameter and is picked up at WM_NCCREATE.
    m_hWnd = ::CreateWindowExW(exStyle, GetWindowClass(), title, style, x, y, cx, cy, owner, menu,
                               CPaintManagerUI::GetInstance(), this);
    return m_hWnd;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (!::IsWindow(m_hWnd)) return;
    ::ShowWindow(m_hWnd, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::ShowModal() {
    UINT result = 0;
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    if (owner) ::EnableWindow(owner, FALSE);
    MSG msg = {};
    bool quit = false;
    // Loops until the window is destroyed. GetMessage returning 0 means WM_QUIT, which is reposted
    // after the loop so the outer loop still ends; -1 stops the loop.
    while (::IsWindow(m_hWnd)) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            break;
        }
        if (got < 0) break;
        // Close posts WM_CLOSE, so its result is caught here, and the owner is enabled again
        // before the close is dispatched so it can take activation when this window goes.
        if (msg.message == WM_CLOSE && msg.hwnd == m_hWnd) {
            result = static_cast<UINT>(msg.wParam);
            if (owner) {
                ::EnableWindow(owner, TRUE);
                ::SetFocus(owner);
            }
        }
        // Manager-level translation comes first; only messages it leaves untouched get ordinary
        // translation and dispatch.
        if (!CPaintManagerUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    if (owner) {
        ::EnableWindow(owner, TRUE);
        ::SetFocus(owner);
    }
    // The quit belongs to the outer loop.
    if (quit) ::PostQuitMessage(static_cast<int>(msg.wParam));
    return result;
}

void CWindowWnd::Close(UINT result) {
    if (!::IsWindow(m_hWnd)) return;
    ::PostMessageW(m_hWnd, WM_CLOSE, result, 0);
}

// Centres the window, then clamps each axis into the area. Example: center (0,0)-(1000,800) with a
// 400x300 window gives (300,250); with the area's right edge at 600, x becomes 200.
POINT CenteredPosition(const RECT& center, const RECT& area, int w, int h) {
    int x = (center.left + center.right) / 2 - w / 2;
    int y = (center.top + center.bottom) / 2 - h / 2;
    if (x < area.left)
        x = area.left;
    else if (x + w > area.right)
        x = area.right - w;
    if (y < area.top)
        y = area.top;
    else if (y + h > area.bottom)
        y = area.bottom - h;
    return POINT{x, y};
}

void CWindowWnd::CenterWindow() {
    if (!::IsWindow(m_hWnd)) return;
    RECT rc = {};
    ::GetWindowRect(m_hWnd, &rc);
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
    RECT center = mi.rcWork;
    // An owner's window rectangle replaces the work area as the centre, but the result is still
    // kept inside the work area.
    if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER)) ::GetWindowRect(owner, &center);
    POINT pt = CenteredPosition(center, mi.rcWork, rc.right - rc.left, rc.bottom - rc.top);
    ::SetWindowPos(m_hWnd, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT resourceId) {
    HINSTANCE inst = CPaintManagerUI::GetInstance();
    HICON big = static_cast<HICON>(::LoadImageW(inst, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                                ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON),
                                                LR_DEFAULTCOLOR | LR_SHARED));
    // LR_SHARED icons are managed by the system, so they are not destroyed here.
    if (big) ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    HICON small = static_cast<HICON>(
        ::LoadImageW(inst, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                     ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED));
    if (small) ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, msg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcW(m_OldWndProc, m_hWnd, msg, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* self = nullptr;
    // Messages that arrive before WM_NCCREATE find no object and go to DefWindowProcW.
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<LPCREATESTRUCTW>(lParam);
        self = static_cast<CWindowWnd*>(cs->lpCreateParams);
        self->m_hWnd = hWnd;
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        // The previous procedure gets the final message first, then the window is unbound and
        // OnFinalMessage runs; that call may delete the object, so nothing touches it afterwards.
        if (msg == WM_NCDESTROY && self) {
            LRESULT res = ::CallWindowProcW(self->m_OldWndProc, hWnd, msg, wParam, lParam);
            ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
            self->m_hWnd = nullptr;
            self->OnFinalMessage(hWnd);
            return res;
        }
    }
    if (self) return self->HandleMessage(msg, wParam, lParam);
    return ::DefWindowProcW(hWnd, msg, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::ControlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* self = nullptr;
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<LPCREATESTRUCTW>(lParam);
        self = static_cast<CWindowWnd*>(cs->lpCreateParams);
        self->m_hWnd = hWnd;
        ::SetPropW(hWnd, kSelfProp, self);
    } else {
        self = static_cast<CWindowWnd*>(::GetPropW(hWnd, kSelfProp));
        if (msg == WM_NCDESTROY && self) {
            LRESULT res = ::CallWindowProcW(self->m_OldWndProc, hWnd, msg, wParam, lParam);
            ::RemovePropW(hWnd, kSelfProp);
            self->m_hWnd = nullptr;
            self->OnFinalMessage(hWnd);
            return res;
        }
    }
    if (self) return self->HandleMessage(msg, wParam, lParam);
    return ::DefWindowProcW(hWnd, msg, wParam, lParam);
}

}  // namespace SkinUI
