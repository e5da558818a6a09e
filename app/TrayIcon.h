#pragma once
// The notification-area icon through which the hidden main window lives on.
#include <windows.h>

constexpr UINT TRAY_ICON_ID = 0x5599ABF;

// Adds the icon (resource 108, tooltip "《云垣》下载器") for `owner`; its
// mouse messages arrive as WM_TRAY_NOTIFY. Failures are ignored.
void AddTrayIcon(HWND owner);
void RemoveTrayIcon(HWND owner);
