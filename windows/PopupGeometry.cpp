#include "windows/PopupGeometry.h"

#include <algorithm>

#include "ui/DpiScale.h"

int MsgBoxWidth(int measuredWidth, bool hasRightButton, int dpi) {
    return std::max(measuredWidth, SkinUI::CDpiScale(dpi).Scale(hasRightButton ? 420 : 350));
}

POINT TrayMenuOrigin(POINT cursor, SIZE menu, const RECT& workArea) {
    POINT origin = cursor;
    if (workArea.right < cursor.x + menu.cx) origin.x = cursor.x - menu.cx - 5;
    origin.y = cursor.y - menu.cy - 10;
    // No room above (a pointer at the top edge, a task bar at the top): below.
    if (origin.y < workArea.top) origin.y = cursor.y + 10;
    // Whatever the pointer's place, every item stays reachable on its monitor.
    origin.x = std::max(workArea.left, std::min(origin.x, workArea.right - menu.cx));
    origin.y = std::max(workArea.top, std::min(origin.y, workArea.bottom - menu.cy));
    return origin;
}
