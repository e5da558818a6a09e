/*
 * Shows the tray menu as a top-level skinned window placed at the pointer by TrayMenuOrigin. Open
 * allocates a new instance on the heap, creates the window without an owner and brings it to the
 * foreground; the instance then lives until OnFinalMessage deletes it. Choosing the exit item
 * posts WM_SHOW_EXIT_PROMPT to the main window, and any item, Escape or the focus moving elsewhere
 * closes the menu.
 */
#include "windows/TrayMenuDlg.h"

#include "base/AppMessages.h"
#include "ui/ControlLookup.h"
#include "ui/ListUI.h"

namespace {

constexpr DWORD kTrayMenuStyle = 0x96C80000;
constexpr DWORD kTrayMenuExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW;  // 0x81
constexpr const wchar_t* kTrayMenuTitle = L"系统托盘菜单";
constexpr UINT kTrayMenuResult = 1;

// The work area of the monitor the pointer is on: the menu opens there,
// whichever monitor the main window is on.
RECT WorkAreaAt(POINT cursor) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    // Falls back to the primary screen's size when the monitor info cannot be read.
    RECT area = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (::GetMonitorInfoW(::MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &info)) area = info.rcWork;
    return area;
}

}  // namespace

CTrayMenuDlg::CTrayMenuDlg(HWND mainWindow) : mainWindow_(mainWindow) {}

HWND CTrayMenuDlg::Open(HWND mainWindow) {
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    auto* menu = new CTrayMenuDlg(mainWindow);
    HWND hWnd = menu->Create(nullptr, kTrayMenuTitle, kTrayMenuStyle, kTrayMenuExStyle);
    if (!hWnd) {
        // Deleted here by hand because without a window OnFinalMessage never runs.
        delete menu;
        return nullptr;
    }
    menu->PlaceAt(cursor);
    ::SetForegroundWindow(hWnd);
    return hWnd;
}

void CTrayMenuDlg::PlaceAt(POINT cursor) {
    RECT rc = {};
    ::GetWindowRect(m_hWnd, &rc);
    // The size comes from the layout applied during Create.
    SIZE size = {rc.right - rc.left, rc.bottom - rc.top};
    POINT origin = TrayMenuOrigin(cursor, size, WorkAreaAt(cursor));
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

void CTrayMenuDlg::InitWindow() {
    list_ = SkinUI::FindControlAs<SkinUI::CListUI>(m_PaintManager, L"menu_List");
    exitItem_ = m_PaintManager.FindControl(L"menu_Exit");
}

void CTrayMenuDlg::Notify(SkinUI::TNotifyUI& msg) {
    // "itemactivate": Enter on the focused item.
    if ((msg.sType != L"itemclick" && msg.sType != L"itemactivate") || !msg.pSender) return;
    // Posted, so the main window handles the prompt after this handler returns.
    if (msg.pSender == exitItem_ && mainWindow_) ::PostMessageW(mainWindow_, WM_SHOW_EXIT_PROMPT, 0, 0);
    Close(kTrayMenuResult);
}

// A click anywhere else takes the focus away and dismisses the menu.
LRESULT CTrayMenuDlg::OnKillFocus(UINT /*msg*/, WPARAM wParam, LPARAM /*lParam*/, BOOL& handled) {
    HWND next = reinterpret_cast<HWND>(wParam);
    // The focus moving to the menu itself or to one of its child windows keeps it open.
    if (next != m_hWnd && !::IsChild(m_hWnd, next)) Close(kTrayMenuResult);
    handled = FALSE;
    return 0;
}

LRESULT CTrayMenuDlg::MessageHandler(UINT msg, WPARAM wParam, LPARAM /*lParam*/, bool& handled) {
    if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        handled = true;
        Close(kTrayMenuResult);
    }
    return 0;
}

void CTrayMenuDlg::OnFinalMessage(HWND hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    // The base class runs first; no member may be used after the delete.
    delete this;
}
