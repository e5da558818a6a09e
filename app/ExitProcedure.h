#pragma once
#include <windows.h>

// True once the user chose to quit (or the installer was launched).
bool ExitRequested();
void SetExitRequested(bool requested);

// Turns a decision to quit into a stopped engine and a closed main window.
// Never waits for another thread: it only sets flags, signals events and
// posts to the main window. Returns the result of the last post.
BOOL RunExitProcedure();
