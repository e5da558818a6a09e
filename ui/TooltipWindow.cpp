/*
 * Manages the popup tip window. Show creates the window on first use, registering its class once
 * per process, then stores the text, font and padding. It sizes the window from the measured text
 * and shows it topmost without activating it. Proc finds the object through GWLP_USERDATA to paint
 * it, and the window neither takes activation nor stops mouse input. The window is destroyed with
 * the object.
 */
#include "ui/TooltipWindow.h"

#include "ui/GdiHandles.h"
#include "ui/PaintManagerUI.h"

namespace SkinUI {

namespace {

const wchar_t kTooltipClass[] = L"SkinUITooltip";

bool RegisterTooltipClass(WNDPROC proc) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_SAVEBITS | CS_DROPSHADOW;
    wc.lpfnWndProc = proc;
    wc.hInstance = CPaintManagerUI::GetInstance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kTooltipClass;
    // A class that is already registered counts as success.
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

CTooltipWindow::~CTooltipWindow() {
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

void CTooltipWindow::Show(HWND owner, const std::wstring& text, POINT at, HFONT font, int padding) {
    if (!m_hWnd || !::IsWindow(m_hWnd)) {
        // The static registers the class once; if that fails, every later Show returns early.
        static const bool registered = RegisterTooltipClass(&Proc);
        if (!registered) return;
        m_hWnd = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kTooltipClass, L"",
                                   WS_POPUP, 0, 0, 0, 0, owner, nullptr, CPaintManagerUI::GetInstance(), nullptr);
        if (!m_hWnd) return;
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    m_text = text;
    m_font = font;
    m_padding = padding;
    RECT rc = {0, 0, 0, 0};
    {
        WindowDC screen(m_hWnd);
        SelectGuard select(screen.Get(), font);
        ::DrawTextW(screen.Get(), text.c_str(), -1, &rc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The width adds padding on both sides and one frame pixel on each side; the height adds
    // padding once and the frame. Example: text of 80x16 with padding 4 gives 90x22.
    const int cx = rc.right + 2 * padding + 2, cy = rc.bottom + padding + 2;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, at.x, at.y, cx, cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CTooltipWindow::Hide() {
    if (m_hWnd && ::IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_HIDE);
}

LRESULT CALLBACK CTooltipWindow::Proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages sent before GWLP_USERDATA is set find self null and go to DefWindowProcW.
    auto* self = reinterpret_cast<CTooltipWindow*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    switch (msg) {
    case WM_PAINT:
        if (self) {
            self->Paint();
            return 0;
        }
        break;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_NCHITTEST: return HTTRANSPARENT;  // the pointer goes on to the window below
    default: break;
    }
    return ::DefWindowProcW(hWnd, msg, wParam, lParam);
}

// The system's tip colours, so that it reads in every colour scheme.
void CTooltipWindow::Paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT rc = {};
    ::GetClientRect(m_hWnd, &rc);
    ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_INFOBK));
    ::FrameRect(dc, &rc, ::GetSysColorBrush(COLOR_INFOTEXT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_INFOTEXT));
    {
        SelectGuard select(dc, m_font);
        // The text is inset by padding plus the frame horizontally and by the frame vertically,
        // then centred vertically.
        RECT text = rc;
        ::InflateRect(&text, -(m_padding + 1), -1);
        ::DrawTextW(dc, m_text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    ::EndPaint(m_hWnd, &ps);
}

}  // namespace SkinUI
