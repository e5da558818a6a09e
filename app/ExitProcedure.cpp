#include "app/ExitProcedure.h"

#include "base/AppMessages.h"
#include "base/MainWindow.h"
#include "download/EngineJobs.h"
#include "service/DownLoadConfig.h"
#include "service/StatReporter.h"

bool ExitRequested() { return CStatReporter::Instance().exitRequested.load() != 0; }
void SetExitRequested(bool requested) { CStatReporter::Instance().exitRequested.store(requested ? 1 : 0); }

BOOL RunExitProcedure() {
    SetExitRequested(true);
    HWND main = MainWindow();
    // Gone from the screen before anything else; a worker running this
    // (a transfer failing during the exit) must not wait for the UI thread.
    if (main) {
        if (GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId()) {
            ShowWindow(main, SW_HIDE);
        } else {
            ShowWindowAsync(main, SW_HIDE);
        }
    }
    StopEngineForExit();  // pool, held transfers, tick scheduler, digest thread: signalled only
    CDownLoadConfig::Instance().SaveDownloading();
    ClearStatQueue();
    if (!main) return FALSE;
    PostToMainWindow(WM_REMOVE_TRAY_ICON, 0, 0);
    return PostToMainWindow(WM_CLOSE, 0, 0) ? TRUE : FALSE;
}
