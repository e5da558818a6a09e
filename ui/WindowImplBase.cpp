/*
 * Builds and drives the skinned window. OnCreate strips the native caption, builds the control
 * tree from the layout source the subclass names, and attaches it to the paint manager.
 * HandleMessage routes each message through a fixed set of virtual handlers, then
 * HandleCustomMessage, then the paint manager, then the default window procedure. A handler that
 * leaves `handled` TRUE ends that chain with its own result. The non-client handlers turn the
 * whole window into client area and answer hit tests from the manager's size box and caption
 * rectangle, so the borderless window can still be resized and dragged.
 */
#include "ui/WindowImplBase.h"

#include <windowsx.h>

#include "ui/ControlUI.h"

namespace SkinUI {

namespace {

// Controls in the caption area that stay clickable.
bool IsClickableInCaption(CControlUI* control) {
    // Only these three exact class names count; a null control, like any other class, leaves the
    // point draggable.
    if (!control) return false;
    LPCWSTR cls = control->GetClass();
    return wcscmp(cls, L"ButtonUI") == 0 || wcscmp(cls, L"OptionUI") == 0 || wcscmp(cls, L"TextUI") == 0;
}

}  // namespace

void WindowImplBase::Notify(TNotifyUI& msg) { NotifyPump(msg); }

// Returns null, so no custom classes are created; subclasses override it to supply their own.
CControlUI* WindowImplBase::CreateControl(LPCWSTR) { return nullptr; }

LRESULT WindowImplBase::MessageHandler(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

void WindowImplBase::OnFinalMessage(HWND) {
    // Unhooks this object from the manager first, so nothing calls back into it while its controls
    // are reaped.
    m_PaintManager.RemovePreMessageFilter(this);
    m_PaintManager.RemoveNotifier(this);
    m_PaintManager.ReapObjects(m_PaintManager.GetRoot());
    // The window still exists here; a DC released later would belong to no window.
    m_PaintManager.ReleasePaintDC();
}

void WindowImplBase::OnClick(TNotifyUI& msg) {
    if (!msg.pSender) return;
    std::wstring name = msg.pSender->GetName();
    if (name == L"closebtn")
        Close(1);
    else if (name == L"minbtn")
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (name == L"maxbtn")
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    else if (name == L"restorebtn")
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
}

// `handled` starts TRUE, so a handler that never touches it (non-client calc, paint and hit test)
// ends routing with its own result. Handlers that clear it let the message go on to
// HandleCustomMessage, then the paint manager, then the default procedure; WM_SIZE does this, so
// the manager still sees the new size.
LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT res = 0;
    BOOL handled = TRUE;
    switch (msg) {
    case WM_CREATE: res = OnCreate(msg, wParam, lParam, handled); break;
    case WM_CLOSE: res = OnClose(msg, wParam, lParam, handled); break;
    case WM_DESTROY: res = OnDestroy(msg, wParam, lParam, handled); break;
    case WM_NCACTIVATE: res = OnNcActivate(msg, wParam, lParam, handled); break;
    case WM_NCCALCSIZE: res = OnNcCalcSize(msg, wParam, lParam, handled); break;
    case WM_NCPAINT: res = OnNcPaint(msg, wParam, lParam, handled); break;
    case WM_NCHITTEST: res = OnNcHitTest(msg, wParam, lParam, handled); break;
    case WM_GETMINMAXINFO: res = OnGetMinMaxInfo(msg, wParam, lParam, handled); break;
    case WM_SIZE: res = OnSize(msg, wParam, lParam, handled); break;
    case WM_DPICHANGED: res = OnDpiChanged(msg, wParam, lParam, handled); break;
    case WM_SYSCOMMAND: res = OnSysCommand(msg, wParam, lParam, handled); break;
    case WM_KEYDOWN: res = OnKeyDown(msg, wParam, lParam, handled); break;
    case WM_CHAR: res = OnChar(msg, wParam, lParam, handled); break;
    case WM_SETFOCUS: res = OnSetFocus(msg, wParam, lParam, handled); break;
    case WM_KILLFOCUS: res = OnKillFocus(msg, wParam, lParam, handled); break;
    case WM_MOUSEMOVE: res = OnMouseMove(msg, wParam, lParam, handled); break;
    case WM_LBUTTONDOWN: res = OnLButtonDown(msg, wParam, lParam, handled); break;
    case WM_LBUTTONUP: res = OnLButtonUp(msg, wParam, lParam, handled); break;
    case WM_MOUSEWHEEL: res = OnMouseWheel(msg, wParam, lParam, handled); break;
    case WM_MOUSEHOVER: res = OnMouseHover(msg, wParam, lParam, handled); break;
    default: handled = FALSE; break;
    }
    if (handled) return res;
    res = HandleCustomMessage(msg, wParam, lParam, handled);
    if (handled) return res;
    if (m_PaintManager.MessageHandler(msg, wParam, lParam, res)) return res;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

void WindowImplBase::OnLayoutFailure() {
    ::MessageBoxW(nullptr, kLayoutFailureText, kLayoutFailureCaption, MB_OK | MB_ICONERROR);
    ::ExitProcess(1);
}

// Removing WS_CAPTION and forcing a frame change makes the system send WM_NCCALCSIZE again, which
// OnNcCalcSize answers by making the whole window client area; the window is then resized to its
// former client size.
LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL& handled) {
    LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    style &= ~WS_CAPTION;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    RECT rc = {};
    ::GetClientRect(m_hWnd, &rc);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The manager is bound to this window before the builder creates controls into it.
    m_PaintManager.Init(m_hWnd);
    m_PaintManager.AddPreMessageFilter(this);

    CDialogBuilder builder;
    CControlUI* root = nullptr;
    // UILIB_ZIP points the manager at the package first; UILIB_FILE and UILIB_ZIPRESOURCE both
    // take the default branch and load the layout by file name.
    switch (GetResourceType()) {
    case UILIB_RESOURCE: root = builder.Create(GetResourceID(), L"xml", this, &m_PaintManager); break;
    case UILIB_ZIP:
        CPaintManagerUI::SetResourceZip(GetZIPFileName().c_str(), true);
        root = builder.Create(GetLayoutFileName().c_str(), nullptr, this, &m_PaintManager);
        break;
    default: root = builder.Create(GetLayoutFileName().c_str(), nullptr, this, &m_PaintManager); break;
    }
    // The return is reached only if an override of OnLayoutFailure returns; -1 from WM_CREATE
    // makes window creation fail.
    if (!root) {
        OnLayoutFailure();
        return -1;
    }
    m_PaintManager.AttachDialog(root);
    m_PaintManager.AddNotifier(this);
    m_PaintManager.SetBackgroundTransparent(true);
    // Runs last, once the tree is attached, so subclasses can look up their controls here.
    InitWindow();
    handled = TRUE;
    return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

// While minimised the message goes on to default handling. Otherwise it is handled here, so no
// native frame is drawn; on deactivation (wParam 0) it answers TRUE so the change proceeds.
LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
    if (::IsIconic(m_hWnd)) handled = FALSE;
    return wParam == 0 ? TRUE : FALSE;
}

// Leaving the proposed rectangle unchanged and returning 0 gives the whole window to the client
// area; a maximised window instead gets exactly the monitor's work area. When wParam is nonzero,
// lParam is an NCCALCSIZE_PARAMS whose first rectangle is the one to set.
LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
    RECT* rc =
        wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    if (::IsZoomed(m_hWnd)) {
        MONITORINFO mi = {};
        mi.cbSize = sizeof(mi);
        ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
        *rc = mi.rcWork;
    }
    return 0;
}

LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

// Resize borders apply only when the window is not maximised. Example: client 800x600, size box 4
// on each side, caption (0,0,0,32). Then (2,2) gives HTTOPLEFT, (400,10) gives HTCAPTION unless a
// button, option or text control sits there, and (400,300) gives HTCLIENT. The caption's right
// value is measured in from the right edge.
LRESULT WindowImplBase::HitTest(POINT pt) {
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    if (!::IsZoomed(m_hWnd)) {
        RECT box = m_PaintManager.GetSizeBox();
        if (pt.y < client.top + box.top) {
            if (pt.x < client.left + box.left) return HTTOPLEFT;
            if (pt.x > client.right - box.right) return HTTOPRIGHT;
            return HTTOP;
        }
        if (pt.y > client.bottom - box.bottom) {
            if (pt.x < client.left + box.left) return HTBOTTOMLEFT;
            if (pt.x > client.right - box.right) return HTBOTTOMRIGHT;
            return HTBOTTOM;
        }
        if (pt.x < client.left + box.left) return HTLEFT;
        if (pt.x > client.right - box.right) return HTRIGHT;
    }
    RECT caption = m_PaintManager.GetCaptionRect();
    if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= caption.top &&
        pt.y < caption.bottom) {
        if (!IsClickableInCaption(m_PaintManager.FindControl(pt))) return HTCAPTION;
    }
    return HTCLIENT;
}

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL&) {
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(m_hWnd, &pt);
    return HitTest(pt);
}

// The maximised position is relative to the monitor, so the work area is shifted by the monitor's
// origin. Example: a monitor at (1920,0) with work area (1920,0)-(3840,1040) gives position (0,0)
// and size 1920x1040. Maximum track sizes of 0 or less keep the system's values.
LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& handled) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
    RECT work = mi.rcWork;
    ::OffsetRect(&work, -mi.rcMonitor.left, -mi.rcMonitor.top);
    info->ptMaxPosition = {work.left, work.top};
    info->ptMaxSize = {work.right - work.left, work.bottom - work.top};
    SIZE minInfo = m_PaintManager.GetMinInfo(), maxInfo = m_PaintManager.GetMaxInfo();
    info->ptMinTrackSize = {minInfo.cx, minInfo.cy};
    if (maxInfo.cx > 0) info->ptMaxTrackSize.x = maxInfo.cx;
    if (maxInfo.cy > 0) info->ptMaxTrackSize.y = maxInfo.cy;
    handled = TRUE;
    return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, BOOL& handled) {
    // Rounded corners come from a window region rebuilt on every resize from the window rectangle
    // moved to the origin; this is skipped when minimised or when both radii are 0.
    SIZE round = m_PaintManager.GetRoundCorner();
    if (!::IsIconic(m_hWnd) && (round.cx != 0 || round.cy != 0)) {
        RECT rc = {};
        ::GetWindowRect(m_hWnd, &rc);
        ::OffsetRect(&rc, -rc.left, -rc.top);
        HRGN region = ::CreateRoundRectRgn(0, 0, rc.right + 1, rc.bottom + 1, round.cx, round.cy);
        ::SetWindowRgn(m_hWnd, region, TRUE);  // the window owns the region from here
    }
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnDpiChanged(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    m_PaintManager.SetDpi(HIWORD(wParam));  // the vertical DPI; both are the same
    if (const RECT* suggested = reinterpret_cast<const RECT*>(lParam))
        ::SetWindowPos(m_hWnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    handled = TRUE;
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    // The low four bits of the command belong to the system, hence the mask. Close is turned into
    // WM_CLOSE so OnClose overrides decide; other commands bypass the paint manager and go to the
    // default procedure.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        SendMessage(WM_CLOSE, 0, 0);
        return 0;
    }
    handled = TRUE;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnChar(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnMouseWheel(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnMouseHover(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

}  // namespace SkinUI
