#pragma once
// The main window as the rest of the process knows it. Other threads (the
// engine's workers, the tick scheduler, the digest check) and the slides
// handler never touch it: they post their messages to it here.
#include <windows.h>

// Null before the main window exists and after it is gone.
HWND MainWindow();
// Set by the main window when its native window is created; cleared when it
// is destroyed. A test sets a message-only window of its own.
void SetMainWindow(HWND window);
// Posts (never sends) to that window; false when there is none or the post failed.
bool PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam);
