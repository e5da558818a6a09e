#include "app/AppMain.h"

#include "app/DesktopShortcut.h"
#include "app/DownLoadDlg.h"
#include "app/ExitProcedure.h"
#include "app/SingleInstance.h"
#include "app/TrayIcon.h"
#include "base/AppMessages.h"
#include "base/Log.h"
#include "base/ScopedHandles.h"
#include "download/EngineJobs.h"
#include "download/EngineLinks.h"
#include "service/DownLoadConfig.h"
#include "service/StatReporter.h"
#include "ui/PaintManagerUI.h"
#include "ui/SkinPackage.h"

using SkinUI::CPaintManagerUI;

namespace {

// Start-up goes on whatever happens here; support learns of a failure.
void MakeDesktopShortcut() {
    bool made = false;
    try {
        made = CreateDesktopShortcut();
    } catch (...) {
        WriteLogLine(L"CreateShortCut Exception");
    }
    if (!made)
        ReportException(
            1, L"\u521b\u5efa\u684c\u9762\u5feb\u6377\u65b9\u5f0f\u5931\u8d25");  // 创建桌面快捷方式失败
}

constexpr DWORD kDrainMs = 5000;

// A worker that did not end within the drain is terminated. It may have
// died holding any lock or the heap's, so everything that locks or
// allocates (log, output files, "tasking", the framework, the mutex) is done
// before; after the TerminateThread calls only TerminateProcess runs: no
// static destructor, no atexit routine, no DLL detach that could wait.
[[noreturn]] void EndWithStragglers() {
    TerminateRemainingWorkers();
    TerminateProcess(GetCurrentProcess(), 0);
    for (;;) Sleep(INFINITE);
}

constexpr DWORD kDialogStyle =
    WS_VISIBLE | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

void RunMainWindow() {
    CDownLoadDlg dialog;
    if (!dialog.Create(nullptr, kMainWindowTitle, kDialogStyle, WS_EX_WINDOWEDGE)) return;
    dialog.ShowWindow(true);
    dialog.PlaceOnScreen();
    dialog.ShowTrayIcon();
    CPaintManagerUI::MessageLoop();
}

}  // namespace

int RunApplication(HINSTANCE instance) {
    CSingleInstance single;
    if (!single.Acquire()) return 0;  // the running instance was asked to come forward
    bool drained = true;
    {
        CComApartment com;  // COM for the UI thread, released when start-up's scope ends
        SkinUI::LoadSkinPackage(instance);
        MakeDesktopShortcut();
        SetExitRoutine(RunExitProcedure);
        RunMainWindow();
        WriteLogLine(L"sleep  exit");
        // Workers told to stop end by themselves: a transfer stops between
        // two reads and a read blocked in the network is cut short.
        drained = WaitForEngineToEnd(kDrainMs);
        TearDownEngine();
        CDownLoadConfig::Instance().SaveTasking();
        CPaintManagerUI::Term();
    }
    single.Release();
    if (!drained) EndWithStragglers();
    return 0;
}
