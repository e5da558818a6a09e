/*
 * Implements the drawing primitives with GDI, with colours given as 0xAARRGGBB. Fills take one of
 * two routes: a fully opaque colour is painted directly, and a partly transparent one is blended
 * in by stretching a single-pixel bitmap. Gradients, frames and solid border sides are all built
 * from those fills. DrawBitmap selects the image into a memory DC and asks SliceImage for the
 * pieces to draw, skipping any piece outside the paint rectangle. When the image is scaled and has
 * alpha, each stretched piece is resampled with stb_image_resize before blending, and plain GDI
 * blits are the fallback. The selected objects, colours and modes these helpers change on the
 * target DC are put back before they return.
 */
#include "ui/DrawPrimitives.h"

#include <algorithm>

#include "ui/GdiHandles.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
// Defined before the include, so the header builds its implementation in this file with the
// triangle filter as its default for upsampling; the call below also names its filter explicitly.
#define STBIR_DEFAULT_FILTER_UPSAMPLE STBIR_FILTER_TRIANGLE
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace SkinUI {

namespace {

// An opaque ExtTextOutW with no text fills rc with the background colour without creating a brush;
// the previous background colour is restored afterwards.
void FillOpaque(HDC dc, const RECT& rc, DWORD color) {
    COLORREF old = SetBkColor(dc, ToColorRef(color));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

// A 1x1 DIB holding the colour at full alpha is stretched over rc, with the colour's own alpha as
// the constant blend alpha. For example, 0x80FF0000 becomes the pixel 0xFFFF0000 blended at 0x80,
// which lays red over the existing pixels at about half strength. Nothing is drawn if the DC or
// the bitmap cannot be made.
void FillBlended(HDC dc, const RECT& rc, DWORD color) {
    MemoryDC mem(dc);
    DWORD* bits = nullptr;
    BitmapHandle pixel(CreateDib32(dc, 1, 1, &bits));
    if (!mem || !pixel || !bits) return;
    *bits = 0xFF000000 | (color & 0x00FFFFFF);
    SelectGuard select(mem.Get(), pixel.Get());
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(color >> 24), 0};
    GdiAlphaBlend(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, mem.Get(), 0, 0, 1, 1, blend);
}

// Per-pixel alpha or a fade below 255 goes through AlphaBlend, which also stretches. Otherwise
// BitBlt copies equal sizes, and StretchBlt handles differing sizes using the stretch mode the
// caller set.
void Blit(HDC dc, HDC src, const ImagePiece& p, bool alpha, BYTE fade) {
    int dw = p.dest.right - p.dest.left, dh = p.dest.bottom - p.dest.top;
    int sw = p.source.right - p.source.left, sh = p.source.bottom - p.source.top;
    if (alpha || fade < 255) {
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, fade, static_cast<BYTE>(alpha ? AC_SRC_ALPHA : 0)};
        GdiAlphaBlend(dc, p.dest.left, p.dest.top, dw, dh, src, p.source.left, p.source.top, sw, sh, blend);
    } else if (dw == sw && dh == sh) {
        BitBlt(dc, p.dest.left, p.dest.top, dw, dh, src, p.source.left, p.source.top, SRCCOPY);
    } else {
        StretchBlt(dc, p.dest.left, p.dest.top, dw, dh, src, p.source.left, p.source.top, sw, sh, SRCCOPY);
    }
}

// The pixels of an image's 32-bit DIB section (top-down, as every image of
// the framework is made; not every system keeps the height's sign to tell),
// or null.
const DWORD* DibPixels(HBITMAP bitmap, int width, int height) {
    DIBSECTION dib = {};
    // GetObjectW fills a whole DIBSECTION only for a DIB section, so a device-dependent bitmap, or
    // one without bits, yields null.
    if (::GetObjectW(bitmap, sizeof(dib), &dib) != sizeof(dib) || !dib.dsBm.bmBits) return nullptr;
    if (dib.dsBm.bmBitsPixel != 32) return nullptr;
    // The size must match the record, so indexing rows by the record's width stays inside the
    // bits.
    if (dib.dsBm.bmWidth != width || dib.dsBm.bmHeight != height) return nullptr;
    ::GdiFlush();
    return static_cast<const DWORD*>(dib.dsBm.bmBits);
}

// AlphaBlend stretches by picking pixels, which turns a scaled picture
// blocky: the piece is resampled with a smooth filter to its target's size
// first and then blended one to one. Premultiplied pixels filter correctly
// channel by channel.
bool BlitResampled(HDC dc, const DWORD* pixels, int imageWidth, const ImagePiece& p, BYTE fade) {
    const int dw = p.dest.right - p.dest.left, dh = p.dest.bottom - p.dest.top;
    const int sw = p.source.right - p.source.left, sh = p.source.bottom - p.source.top;
    MemoryDC mem(dc);
    DWORD* bits = nullptr;
    BitmapHandle scaled(CreateDib32(dc, dw, dh, &bits));
    if (!mem || !scaled || !bits) return false;
    // Rows are top-down and imageWidth pixels long. For example, a source piece at left 10, top 2
    // in a 100-wide image starts 2*100+10 = 210 pixels in, and the resizer steps rows by
    // imageWidth*4 bytes.
    const DWORD* from = pixels + static_cast<size_t>(p.source.top) * imageWidth + p.source.left;
    // With no alpha channel named, all four premultiplied channels are filtered alike. Edge
    // clamping repeats the piece's border pixels rather than reading its neighbours.
    if (!stbir_resize_uint8_generic(reinterpret_cast<const unsigned char*>(from), sw, sh, imageWidth * 4,
                                    reinterpret_cast<unsigned char*>(bits), dw, dh, dw * 4, 4,
                                    STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
                                    STBIR_COLORSPACE_LINEAR, nullptr))
        return false;
    SelectGuard select(mem.Get(), scaled.Get());
    // A false result, from a failed allocation, resize or blend, makes DrawBitmap fall back to
    // Blit for this piece.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, fade, AC_SRC_ALPHA};
    return GdiAlphaBlend(dc, p.dest.left, p.dest.top, dw, dh, mem.Get(), 0, 0, dw, dh, blend) != FALSE;
}

}  // namespace

void FillColor(HDC dc, const RECT& rc, DWORD color) {
    BYTE alpha = static_cast<BYTE>(color >> 24);
    // Fully transparent colours and empty rectangles draw nothing. Only alpha 255 takes the opaque
    // route.
    if (alpha == 0 || RectIsEmpty(rc)) return;
    if (alpha == 255)
        FillOpaque(dc, rc, color);
    else
        FillBlended(dc, rc, color);
}

// Each band goes through FillColor, so bands with alpha 0 are skipped and the others blend on
// their own.
void FillGradient(HDC dc, const RECT& rc, DWORD top, DWORD bottom, int steps) {
    for (const GradientBand& band : VerticalGradient(rc, top, bottom, steps))
        FillColor(dc, band.rect, band.color);
}

void DrawFrame(HDC dc, const RECT& rc, int width, DWORD color) {
    if (width <= 0 || RectIsEmpty(rc)) return;
    // Top and bottom span the whole width; the sides fill in between, so a
    // blended colour is not applied twice at the corners.
    LONG w = width;
    // The clamps keep the bands from inverting when the width exceeds half the rectangle. For
    // example, with top 0, bottom 5 and width 4, inner_top is 4 and inner_bottom is max(4, 1) = 4,
    // so the bottom band is 4..5 and the sides are empty.
    LONG inner_top = std::min(rc.bottom, rc.top + w), inner_bottom = std::max(inner_top, rc.bottom - w);
    FillColor(dc, RECT{rc.left, rc.top, rc.right, inner_top}, color);
    FillColor(dc, RECT{rc.left, inner_bottom, rc.right, rc.bottom}, color);
    FillColor(dc, RECT{rc.left, inner_top, std::min(rc.right, rc.left + w), inner_bottom}, color);
    // The right side starts no further left than the left side ends, so the two sides never
    // overlap.
    FillColor(dc, RECT{std::max(rc.left + w, rc.right - w), inner_top, rc.right, inner_bottom}, color);
}

void DrawRoundFrame(HDC dc, const RECT& rc, int width, int ellipseWidth, int ellipseHeight, DWORD color) {
    if (width <= 0 || RectIsEmpty(rc)) return;
    // PS_INSIDEFRAME keeps the stroke inside rc, and the null brush leaves the interior unpainted.
    // ToColorRef drops the alpha, so the outline is always opaque.
    PenHandle pen(CreatePen(PS_SOLID | PS_INSIDEFRAME, width, ToColorRef(color)));
    SelectGuard selectPen(dc, pen.Get());
    SelectGuard selectBrush(dc, GetStockObject(NULL_BRUSH));
    RoundRect(dc, rc.left, rc.top, rc.right, rc.bottom, ellipseWidth, ellipseHeight);
}

void DrawBorderSide(HDC dc, const RECT& side, bool vertical, DWORD color, int penStyle) {
    if (RectIsEmpty(side)) return;
    // Solid sides are filled, so their alpha blends. Dashed or dotted styles use a pen, and a pen
    // ignores alpha.
    if ((penStyle & PS_STYLE_MASK) == PS_SOLID) {
        FillColor(dc, side, color);
        return;
    }
    // The pen is as thick as the band is across, and flat caps end the line at the band's ends.
    // For example, a vertical side from left 0 to right 3 is stroked at x = 1 with a 3-pixel pen.
    int width = vertical ? side.right - side.left : side.bottom - side.top;
    LOGBRUSH lb = {BS_SOLID, ToColorRef(color), 0};
    PenHandle pen(
        ExtCreatePen(PS_GEOMETRIC | (penStyle & PS_STYLE_MASK) | PS_ENDCAP_FLAT, width, &lb, 0, nullptr));
    SelectGuard selectPen(dc, pen.Get());
    if (vertical) {
        int x = (side.left + side.right) / 2;
        MoveToEx(dc, x, side.top, nullptr);
        LineTo(dc, x, side.bottom);
    } else {
        int y = (side.top + side.bottom) / 2;
        MoveToEx(dc, side.left, y, nullptr);
        LineTo(dc, side.right, y);
    }
}

bool DrawBitmap(HDC dc, const BitmapSource& image, const RECT& dest, const RECT& paint, RECT source,
                const SliceOptions& options, BYTE fade) {
    // The result is false only when there is no bitmap or no memory DC. An empty clipped source,
    // or a destination outside paint, counts as done.
    if (!image.bitmap) return false;
    source = RectIntersection(source, RECT{0, 0, image.width, image.height});
    if (RectIsEmpty(source) || !RectsMeet(dest, paint)) return true;
    MemoryDC mem(dc);
    if (!mem) return false;
    SelectGuard select(mem.Get(), image.bitmap);
    // At 96 DPI images are drawn at their size and cut pixel for pixel; a
    // scaled image is filtered, so that it is smoothed rather than blocky.
    const bool scaled = options.dpi != 96;
    POINT oldOrigin = {};
    int oldMode = SetStretchBltMode(dc, scaled ? HALFTONE : COLORONCOLOR);
    if (scaled) SetBrushOrgEx(dc, 0, 0, &oldOrigin);
    // Raw pixels are fetched only for scaled images with alpha, the one case that resamples. A
    // null result from DibPixels leaves every piece to Blit.
    const DWORD* pixels =
        scaled && image.alpha ? DibPixels(image.bitmap, image.width, image.height) : nullptr;
    for (const ImagePiece& piece : SliceImage(dest, source, options)) {
        if (!RectsMeet(piece.dest, paint)) continue;
        // Pieces copied one to one never resample, even in a scaled image.
        const bool stretched = piece.dest.right - piece.dest.left != piece.source.right - piece.source.left ||
                               piece.dest.bottom - piece.dest.top != piece.source.bottom - piece.source.top;
        if (pixels && stretched && BlitResampled(dc, pixels, image.width, piece, fade)) continue;
        Blit(dc, mem.Get(), piece, image.alpha, fade);
    }
    SetStretchBltMode(dc, oldMode);
    if (scaled) SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
    return true;
}

void DrawPlainText(HDC dc, const RECT& rc, const std::wstring& text, DWORD color, HFONT font, UINT style) {
    // Empty text returns before anything is selected into the DC.
    if (text.empty()) return;
    SelectGuard selectFont(dc, font);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, ToColorRef(color));
    RECT r = rc;
    // DrawTextW gets a copy of rc because some style flags write the rectangle back. DT_NOPREFIX
    // is always added, and the transparent mode draws only the glyphs, with the colour's alpha
    // dropped.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, style | DT_NOPREFIX);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}

}  // namespace SkinUI
