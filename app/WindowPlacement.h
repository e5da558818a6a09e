#pragma once
// Placement arithmetic of the main window and the tray clicks, free of window
// calls so that the edge cases can be checked directly.
#include <windows.h>

// Top-left corner that centres a window of the given size on `centring`,
// kept inside `workArea` (left/top win when the window is larger).
POINT CenteredPosition(SIZE window, const RECT& centring, const RECT& workArea);

// Accepts a tray left click only when more than 1000 ms passed since the last
// accepted one (unsigned tick difference, so the counter may wrap).
class CTrayClickFilter {
public:
    bool Accept(DWORD now);

private:
    DWORD lastAccepted_ = 0;
};
