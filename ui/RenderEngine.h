#pragma once
// Image loading (decoded and prepared for alpha blending) and the drawing
// primitives the controls paint with.
#include <windows.h>

#include <string>

namespace SkinUI {

class CPaintManagerUI;
class CControlUI;

// A decoded image: 32-bit top-down BGRA bitmap, colour premultiplied by alpha.
struct tagTImageInfo {
    HBITMAP hBitmap = nullptr;
    int nX = 0;  // width
    int nY = 0;  // height
    bool alphaChannel = false;
    std::wstring sResType;  // empty for package files
    DWORD dwMask = 0;
};
typedef tagTImageInfo TImageInfo;

class CRenderEngine {
public:
    // Loads a package entry or file (type null), or a module resource of
    // the given type whose decimal identifier is the name; null on failure.
    static TImageInfo* LoadImageW(const std::wstring& name, LPCWSTR type = nullptr, DWORD mask = 0);
    // Decodes encoded image bytes (PNG, baseline JPEG, BMP, GIF, ...).
    static TImageInfo* LoadImageFromMemory(const void* data, size_t size, DWORD mask = 0);
    static void FreeImage(TImageInfo* image);

    // Drawing primitives.
    static DWORD AdjustColor(DWORD color, short hue, short saturation, short lightness);
    static void DrawImage(HDC hDC, HBITMAP hBitmap, const RECT& rc, const RECT& rcPaint,
                          const RECT& rcBmpPart, const RECT& rcCorners, bool alphaChannel, BYTE fade = 255,
                          bool hole = false, bool xtiled = false, bool ytiled = false, int dpi = 96);
    // Draws every image of a descriptor (with its modifier) into rcItem,
    // limited to rcPaint, at the manager's scale (a "dest" is in layout
    // units); false when an image did not load.
    static bool DrawImageString(HDC hDC, CPaintManagerUI* manager, const RECT& rcItem, const RECT& rcPaint,
                                LPCWSTR image, LPCWSTR modify = nullptr);
    static void DrawColor(HDC hDC, const RECT& rc, DWORD color);
    static void DrawGradient(HDC hDC, const RECT& rc, DWORD first, DWORD second, bool vertical, int steps);
    static void DrawRect(HDC hDC, const RECT& rc, int size, DWORD color);
    static void DrawRoundRect(HDC hDC, const RECT& rc, int width, int height, int size, DWORD color);
    // With DT_CALCRECT in style, rc receives the measured rectangle.
    static void DrawText(HDC hDC, CPaintManagerUI* manager, RECT& rc, LPCWSTR text, DWORD color, int font,
                         UINT style);
    // Formatted text: <x N> moves right N pixels, <f N>...</f> switches font.
    static void DrawHtmlText(HDC hDC, CPaintManagerUI* manager, RECT& rc, LPCWSTR text, DWORD color,
                             RECT* links, std::wstring* linkTexts, int& linkCount, UINT style);
};

}  // namespace SkinUI
