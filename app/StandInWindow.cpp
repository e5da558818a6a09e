/*
 * Registers a plain window class and creates a hidden popup carrying kMainWindowTitle, the title
 * SignalRunningInstance searches for, so a second start can reach this process before the skinned
 * window exists. Its procedure shows the window on WM_ACTIVATE_MAIN and turns the exit prompt's
 * closing into RunExitProcedure. It hides the window on close until ExitRequested, and ends the
 * message loop on destroy.
 */
#include "app/StandInWindow.h"

#include "app/AppMessages.h"
#include "app/ExitProcedure.h"
#include "app/Log.h"

bool CStandInWindow::Create(HINSTANCE instance) {
    WNDCLASSEXW wc = {sizeof(wc)};
    wc.lpfnWndProc = &CStandInWindow::WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.hbrBackground = CreateSolidBrush(RGB(0x2D, 0x2D, 0x34));
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(107));
    wc.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(108));
    wc.lpszClassName = L"DownLoadDlg";
    RegisterClassExW(&wc);
    // There is no WS_VISIBLE, so the window stays hidden until WM_ACTIVATE_MAIN shows it.
    hwnd_ = CreateWindowExW(WS_EX_WINDOWEDGE, L"DownLoadDlg", kMainWindowTitle,
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                            CW_USEDEFAULT, CW_USEDEFAULT, 460, 325, nullptr, nullptr, instance, nullptr);
    return hwnd_ != nullptr;
}

LRESULT CALLBACK CStandInWindow::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ACTIVATE_MAIN:
        ShowWindow(hwnd, SW_SHOWNORMAL);
        // This relies on the second start having called AllowSetForegroundWindow for this process.
        SetForegroundWindow(hwnd);
        return 0;
    case WM_EXIT_PROMPT_CLOSED:
        // Without the exit prompt, its confirmation is the request to quit.
        RunExitProcedure();
        return 0;
    case WM_CLOSE:
        // Once the exit was requested, break hands WM_CLOSE to DefWindowProcW, which destroys the
        // window and so leads to WM_DESTROY.
        if (!ExitRequested()) {
            ShowWindow(hwnd, SW_HIDE);
            return 0;
        }
        break;
    case WM_DESTROY:
        WriteLogLine(L"PostQuitMessage");
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}
