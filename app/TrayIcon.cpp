#include "app/TrayIcon.h"

#include <shellapi.h>

#include <cwchar>

#include "base/AppMessages.h"

namespace {

NOTIFYICONDATAW IconRecord(HWND owner) {
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(data);
    data.hWnd = owner;
    data.uID = TRAY_ICON_ID;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAY_NOTIFY;
    return data;
}

// Only the UI thread adds and removes the icon.
bool g_iconShown = false;

}  // namespace

void AddTrayIcon(HWND owner) {
    NOTIFYICONDATAW data = IconRecord(owner);
    data.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(108));
    wcsncpy(data.szTip, L"\u300a\u4e91\u57a3\u300b\u4e0b\u8f7d\u5668",
            ARRAYSIZE(data.szTip) - 1);  // 《云垣》下载器
    g_iconShown = Shell_NotifyIconW(NIM_ADD, &data) != FALSE || g_iconShown;
}

void RemoveTrayIcon(HWND owner) {
    // Exit removes it and then the window's end would again: once is enough,
    // and each call can take seconds where no notification area answers.
    if (!g_iconShown) return;
    g_iconShown = false;
    NOTIFYICONDATAW data = IconRecord(owner);
    Shell_NotifyIconW(NIM_DELETE, &data);
}
