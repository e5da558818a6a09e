#pragma once
// Where the engine's threads report to the rest of the process: the main
// window that receives their messages (PostToMainWindow), the statistics
// queue, and the exit routine a transfer runs when it fails during shutdown.
#include <windows.h>

#include <string>

#include "base/MainWindow.h"

// Queues a "tool_exception" statistics event.
void ReportEngineException(int level, const std::wstring& message);

// The shutdown stop routine; the application installs RunExitProcedure.
void SetExitRoutine(BOOL (*routine)());
void RunExitRoutine();

// Whether the game service answers its download-address request.
bool ServiceReachable();
