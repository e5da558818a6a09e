#pragma once
// Size and position rules of the message box and the tray menu, free of
// window calls. (The main window's placement arithmetic lives with the main
// window; the tray menu keeps its own rule here so that this layer does not
// depend on the application layer above it.)
#include <windows.h>

// Width of the message box for a message measured `measuredWidth` pixels
// wide: never narrower than 350, or 420 when the right button shows (both at
// 96 DPI, scaled to `dpi`).
int MsgBoxWidth(int measuredWidth, bool hasRightButton, int dpi = 96);

// Top-left corner of a menu of size `menu` for the pointer at `cursor`: at the
// pointer, or ending 5 pixels left of it when it would pass the work area's
// right edge; 10 pixels above the pointer, or 10 below it when there is no
// room above; always inside `workArea` (the pointer's monitor's).
POINT TrayMenuOrigin(POINT cursor, SIZE menu, const RECT& workArea);
