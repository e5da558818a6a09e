/*
 * Manages one notification-area icon for the owner window, through Shell_NotifyIconW or a test
 * replacement set by SetTrayShellForTest. g_iconShown records whether an add succeeded, and tip
 * changes and balloons are sent only while it is set. The tip is kept in g_tip even while no icon
 * is shown, so the next AddTrayIcon shows the latest one.
 */
#include "app/TrayIcon.h"

#include <cwchar>

#include "base/AppMessages.h"

namespace {

const wchar_t kDefaultTip[] = L"\u300a\u4e91\u57a3\u300b\u4e0b\u8f7d\u5668";  // 《云垣》下载器

// Only the UI thread adds, changes and removes the icon.
bool g_iconShown = false;
std::wstring g_tip = kDefaultTip;
TrayShellCall g_shell = nullptr;

BOOL CallShell(DWORD message, NOTIFYICONDATAW& data) {
    return g_shell ? g_shell(message, &data) : Shell_NotifyIconW(message, &data);
}

// hWnd and uID identify the icon to the shell. Every call starts from this record, and the callers
// that change something narrow uFlags to that change.
NOTIFYICONDATAW IconRecord(HWND owner) {
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(data);
    data.hWnd = owner;
    data.uID = TRAY_ICON_ID;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAY_NOTIFY;
    return data;
}

// Copies at most N - 1 characters and always ends the field with a terminator, so a tip longer
// than szTip's 128 characters is cut to 127.
template <size_t N>
void CopyCut(wchar_t (&field)[N], const std::wstring& text) {
    wcsncpy(field, text.c_str(), N - 1);
    field[N - 1] = 0;
}

}  // namespace

bool AddTrayIcon(HWND owner) {
    NOTIFYICONDATAW data = IconRecord(owner);
    data.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(108));
    CopyCut(data.szTip, g_tip);
    const bool added = CallShell(NIM_ADD, data) != FALSE;
    // A failed add leaves an earlier true in place rather than clearing it.
    g_iconShown = added || g_iconShown;
    return added;
}

void RemoveTrayIcon(HWND owner) {
    // Exit removes it and then the window's end would again: once is enough,
    // and each call can take seconds where no notification area answers.
    if (!g_iconShown) return;
    g_iconShown = false;
    NOTIFYICONDATAW data = IconRecord(owner);
    CallShell(NIM_DELETE, data);
}

void SetTrayTip(HWND owner, const std::wstring& tip) {
    // An unchanged tip makes no shell call.
    if (tip == g_tip) return;
    g_tip = tip;
    if (!g_iconShown) return;
    NOTIFYICONDATAW data = IconRecord(owner);
    data.uFlags = NIF_TIP;
    CopyCut(data.szTip, g_tip);
    CallShell(NIM_MODIFY, data);
}

void ShowTrayBalloon(HWND owner, const std::wstring& title, const std::wstring& text) {
    if (!g_iconShown) return;
    NOTIFYICONDATAW data = IconRecord(owner);
    // Only the balloon fields are sent, so the icon and tip stay as they are.
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO;
    CopyCut(data.szInfoTitle, title);
    CopyCut(data.szInfo, text);
    CallShell(NIM_MODIFY, data);
}

void SetTrayShellForTest(TrayShellCall call) { g_shell = call; }
