#pragma once
// The notification-area icon through which the hidden main window lives on.
#include <windows.h>

#include <shellapi.h>

#include <string>

constexpr UINT TRAY_ICON_ID = 0x5599ABF;

// Adds the icon (resource 108, the tooltip last set, "《云垣》下载器" at first)
// for `owner`; its mouse messages arrive as WM_TRAY_NOTIFY. False when the
// shell refused it (no notification area yet at logon): the caller tries again.
bool AddTrayIcon(HWND owner);
void RemoveTrayIcon(HWND owner);
// The tooltip from now on (cut to what the record holds); the icon shown is changed at once.
void SetTrayTip(HWND owner, const std::wstring& tip);
// A notification from the icon (NIF_INFO); a click on it arrives as
// WM_TRAY_NOTIFY with NIN_BALLOONUSERCLICK.
void ShowTrayBalloon(HWND owner, const std::wstring& title, const std::wstring& text);

// Tests only: the shell's function the icon's records go to (null: the shell's own).
using TrayShellCall = BOOL(WINAPI*)(DWORD message, PNOTIFYICONDATAW data);
void SetTrayShellForTest(TrayShellCall call);
