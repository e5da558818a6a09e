#include "app/ExitProcedure.h"

#include "base/AppMessages.h"
#include "download/EngineJobs.h"
#include "service/DownLoadConfig.h"
#include "service/StatReporter.h"

HWND MainWindowHandle() { return CStatReporter::Instance().mainWindow.load(); }
void SetMainWindowHandle(HWND hwnd) { CStatReporter::Instance().mainWindow.store(hwnd); }
bool ExitRequested() { return CStatReporter::Instance().exitRequested.load() != 0; }
void SetExitRequested(bool requested) { CStatReporter::Instance().exitRequested.store(requested ? 1 : 0); }

BOOL RunExitProcedure() {
    SetExitRequested(true);
    StopEngineForExit();  // pool, held transfers, tick scheduler, digest thread: signalled only
    CDownLoadConfig::Instance().SaveDownloading();
    ClearStatQueue();
    HWND main = MainWindowHandle();
    if (!main) return FALSE;
    ShowWindow(main, SW_HIDE);
    PostMessageW(main, WM_REMOVE_TRAY_ICON, 0, 0);
    return PostMessageW(main, WM_CLOSE, 0, 0);
}
