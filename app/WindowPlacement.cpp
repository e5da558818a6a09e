/*
 * Centres a window on a rectangle one axis at a time, kept inside the work area, and drops tray
 * left clicks that come within a second of the last accepted one.
 */
#include "app/WindowPlacement.h"

namespace {

// One axis: centre, then pull back inside [low, high).
LONG CenterAxis(LONG size, LONG centringLow, LONG centringHigh, LONG low, LONG high) {
    LONG pos = (centringLow + centringHigh) / 2 - size / 2;
    // For example, size 300 centred on 600..1000 in work area 0..800 gives 650, and 650+300 > 800
    // pulls it back to 500.
    if (pos < low)
        pos = low;
    else if (pos + size > high)
        pos = high - size;
    return pos;
}

}  // namespace

POINT CenteredPosition(SIZE window, const RECT& centring, const RECT& workArea) {
    POINT p;
    p.x = CenterAxis(window.cx, centring.left, centring.right, workArea.left, workArea.right);
    p.y = CenterAxis(window.cy, centring.top, centring.bottom, workArea.top, workArea.bottom);
    return p;
}

bool CTrayClickFilter::Accept(DWORD now) {
    // With lastAccepted_ 0xFFFFFF00 and now 0x100 after a wrap, the difference is 512, so the
    // click is refused.
    if (DWORD(now - lastAccepted_) <= 1000) return false;
    lastAccepted_ = now;
    return true;
}
