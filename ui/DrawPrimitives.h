#pragma once
// The drawing primitives the controls paint with: colour fills (opaque or
// blended), stepped gradients, outlines, lines, images cut into blits and
// plain text. Colours are 0xAARRGGBB.
#include <windows.h>

#include <string>

#include "ui/PaintGeometry.h"

namespace SkinUI {

// Alpha 0 draws nothing, 255 fills opaque, anything else blends.
void FillColor(HDC dc, const RECT& rc, DWORD color);

// A vertical gradient in `steps` bands, each blended by its own alpha.
void FillGradient(HDC dc, const RECT& rc, DWORD top, DWORD bottom, int steps);

// An outline of `width` pixels inside rc.
void DrawFrame(HDC dc, const RECT& rc, int width, DWORD color);

// A rounded outline of `width` pixels inside rc with the given corner ellipse.
void DrawRoundFrame(HDC dc, const RECT& rc, int width, int ellipseWidth, int ellipseHeight, DWORD color);

// One side of a border: `side` is the band along the edge (as BorderSides
// gives it); a solid pen style fills it, other styles stroke its middle line.
void DrawBorderSide(HDC dc, const RECT& side, bool vertical, DWORD color, int penStyle);

// The image that an image record holds, as the blitting code needs it.
struct BitmapSource {
    HBITMAP bitmap = nullptr;  // 32-bit top-down, premultiplied
    int width = 0;
    int height = 0;
    bool alpha = false;  // some pixel is not opaque
};

// Draws `source` (clipped to the image) into `dest` cut by `options`, with
// constant opacity `fade`. Only blits meeting `paint` are made. False when
// there is nothing to draw from.
bool DrawBitmap(HDC dc, const BitmapSource& image, const RECT& dest, const RECT& paint, RECT source,
                const SliceOptions& options, BYTE fade);

// Plain text in rc with the platform's text style flags (no prefix
// processing: an ampersand is shown as it is).
void DrawPlainText(HDC dc, const RECT& rc, const std::wstring& text, DWORD color, HFONT font, UINT style);

// Colour value for GDI from 0xAARRGGBB.
inline COLORREF ToColorRef(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

}  // namespace SkinUI
