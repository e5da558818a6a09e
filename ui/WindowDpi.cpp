/*
 * Finds the DPI a window is drawn at: it asks the window itself through GetDpiForWindow when
 * user32 exports it, then falls back to the screen DC's horizontal DPI, then to the base DPI.
 */
#include "ui/WindowDpi.h"

#include "ui/DpiScale.h"

namespace SkinUI {

namespace {

typedef UINT(WINAPI* GetDpiForWindowFn)(HWND);

GetDpiForWindowFn LookUpGetDpiForWindow() {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<GetDpiForWindowFn>(::GetProcAddress(user32, "GetDpiForWindow"))
                  : nullptr;
}

int ScreenDpi() {
    HDC screen = ::GetDC(nullptr);
    if (!screen) return CDpiScale::kBaseDpi;
    int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    return dpi;
}

}  // namespace

int WindowDpi(HWND hWnd) {
    // Looked up once per process; on systems without the export it stays null and the screen's DPI
    // is used.
    static const GetDpiForWindowFn getDpiForWindow = LookUpGetDpiForWindow();
    int dpi = 0;
    if (getDpiForWindow && hWnd) dpi = static_cast<int>(getDpiForWindow(hWnd));
    if (dpi <= 0) dpi = ScreenDpi();
    return dpi > 0 ? dpi : CDpiScale::kBaseDpi;
}

}  // namespace SkinUI
