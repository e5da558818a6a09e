#pragma once
// Where the engine's threads report to the rest of the process: the window
// that receives their messages, the statistics queue, and the exit routine
// a transfer runs when it fails during shutdown.
#include <windows.h>

#include <string>

// The main window as the statistics reporter names it (or the window a test
// gives the engine).
HWND EngineMessageWindow();
void SetEngineMessageWindow(HWND window);
// Posts to that window; false when there is none or the post failed.
bool PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam);

// Queues a "tool_exception" statistics event.
void ReportEngineException(int level, const std::wstring& message);

// The shutdown stop routine; the application installs RunExitProcedure.
void SetExitRoutine(BOOL (*routine)());
void RunExitRoutine();

// Whether the game service answers its download-address request.
bool ServiceReachable();
