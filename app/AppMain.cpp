#include "app/AppMain.h"

#include <objbase.h>

#include "app/DesktopShortcut.h"
#include "app/ExitProcedure.h"
#include "app/Log.h"
#include "app/SingleInstance.h"
#include "app/StandInWindow.h"

namespace {

// COM for the UI thread, released when start-up's scope ends.
class ComApartment {
public:
    ComApartment() { CoInitialize(nullptr); }
    ~ComApartment() { CoUninitialize(); }
};

void RunMessageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void CenterInWorkArea(HWND hwnd) {
    RECT rc;
    GetWindowRect(hwnd, &rc);
    MONITORINFO mi = {sizeof(mi)};
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    int x = mi.rcWork.left + (mi.rcWork.right - mi.rcWork.left - w) / 2;
    int y = mi.rcWork.top + (mi.rcWork.bottom - mi.rcWork.top - h) / 2;
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Start-up goes on whatever happens here; support learns of a failure.
void MakeDesktopShortcut() {
    bool made = false;
    try {
        made = CreateDesktopShortcut();
    } catch (...) {
        WriteLogLine(L"CreateShortCut Exception");
    }
    if (!made) {
        // The exception report "创建桌面快捷方式失败" (level 1) joins when statistics exist.
    }
}

}  // namespace

int RunApplication(HINSTANCE instance) {
    CSingleInstance single;
    if (!single.Acquire()) return 0;  // the running instance was asked to come forward
    {
        ComApartment com;
        MakeDesktopShortcut();
        CStandInWindow window;
        if (window.Create(instance)) {
            SetMainWindowHandle(window.hwnd());
            ShowWindow(window.hwnd(), SW_SHOW);
            CenterInWorkArea(window.hwnd());
            RunMessageLoop();
        }
        WriteLogLine(L"sleep  exit");
        Sleep(5000);  // transfers already told to stop finish on their own
        Sleep(1000);
    }
    single.Release();
    return 0;
}
