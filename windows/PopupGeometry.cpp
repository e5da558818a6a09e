#include "windows/PopupGeometry.h"

#include <algorithm>

int MsgBoxWidth(int measuredWidth, bool hasRightButton) {
    return std::max(measuredWidth, hasRightButton ? 420 : 350);
}

POINT TrayMenuOrigin(POINT cursor, SIZE menu, const RECT& workArea) {
    POINT origin = cursor;
    if (workArea.right < cursor.x + menu.cx) origin.x = cursor.x - menu.cx - 5;
    origin.y = cursor.y - menu.cy - 10;
    return origin;
}
