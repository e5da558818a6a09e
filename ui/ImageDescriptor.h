#pragma once
// Image descriptors: a bare file name, or items key='value' (file, res,
// restype, dest, source, corner, mask, fade, hole, xtiled, ytiled), and the
// rectangle arithmetic of drawing one.
#include <windows.h>

#include <string>
#include <vector>

namespace SkinUI {

struct TImageDrawItem {
    std::wstring name;     // package entry or file, or decimal resource id
    std::wstring resType;  // empty for package files
    bool hasDest = false;
    RECT dest = {0, 0, 0, 0};  // relative to the control's top-left corner
    bool hasSource = false;
    RECT source = {0, 0, 0, 0};
    RECT corner = {0, 0, 0, 0};
    DWORD mask = 0;
    BYTE fade = 255;
    bool hole = false;
    bool xtiled = false;
    bool ytiled = false;
};

class CImageDescriptor {
public:
    // The images of a descriptor in drawing order; the modifier's items are
    // parsed after the descriptor's and override them.
    static std::vector<TImageDrawItem> Parse(LPCWSTR descriptor, LPCWSTR modifier = nullptr);
    // The target rectangle in window coordinates, clipped to the control's
    // right and bottom edges.
    static RECT DestRect(const TImageDrawItem& item, const RECT& rcItem);
    // The part of the image to use, clipped to the image.
    static RECT SourceRect(const TImageDrawItem& item, int imageWidth, int imageHeight);
    // Drawn only when the target meets both the control and the painted area.
    static bool ShouldDraw(const RECT& dest, const RECT& rcItem, const RECT& rcPaint);
    // The name of an image's version drawn at twice its size: "@2x" before
    // the extension ("btn.png" -> "btn@2x.png").
    static std::wstring DoubleSizeName(const std::wstring& name);
};

}  // namespace SkinUI
