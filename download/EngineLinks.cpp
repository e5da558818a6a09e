#include "download/EngineLinks.h"

#include <atomic>

#include "service/AddressService.h"
#include "service/StatReporter.h"

namespace {
std::atomic<BOOL (*)()> g_exitRoutine{nullptr};
}  // namespace

HWND EngineMessageWindow() { return CStatReporter::Instance().mainWindow.load(); }
void SetEngineMessageWindow(HWND window) { CStatReporter::Instance().mainWindow.store(window); }

bool PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = EngineMessageWindow();
    return window && PostMessageW(window, message, wParam, lParam);
}

void ReportEngineException(int level, const std::wstring& message) {
    ReportException(level, message);
}

void SetExitRoutine(BOOL (*routine)()) { g_exitRoutine.store(routine); }

void RunExitRoutine() {
    if (auto routine = g_exitRoutine.load()) routine();
}

bool ServiceReachable() { return CheckServiceReachable(); }
