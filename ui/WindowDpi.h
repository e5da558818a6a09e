#pragma once
// The DPI a window is drawn at. Systems before Windows 10 (1607) know no
// per-window DPI: the functions are looked up at run time and the screen's
// DPI stands in for them.
#include <windows.h>

namespace SkinUI {

// The window's DPI (96 when nothing better is known).
int WindowDpi(HWND hWnd);

}  // namespace SkinUI
