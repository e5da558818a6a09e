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
    return origin;
}
