/*
 * Gives tests a memory-backed 32-bit drawing surface that painting code can draw on and whose
 * pixels can be read back as 0x00RRGGBB values. PixelCanvas selects its own DIB into a compatible
 * DC, and its readers flush pending GDI work before they read the DIB's memory directly.
 * MakeBitmap builds a separate premultiplied DIB from straight-alpha pixels and hands the handle
 * to the caller.
 */
#pragma once
// An off-screen 32-bit canvas for checking what painting code drew.
#include <windows.h>

#include "ui/GdiHandles.h"

namespace uitest {

class PixelCanvas {
public:
    // Clear stores the COLORREF (0x00BBGGRR) in the DIB's 0xAARRGGBB order with full alpha; e.g.
    // RGB(1,2,3) is stored as 0xFF010203.
    PixelCanvas(int width, int height, COLORREF fill = RGB(0, 0, 0))
        : width_(width), height_(height), dc_(nullptr) {
        SkinUI::WindowDC screen(nullptr);
        dc_ = CreateCompatibleDC(screen.Get());
        bitmap_.Reset(SkinUI::CreateDib32(screen.Get(), width, height, &bits_));
        old_ = SelectObject(dc_, bitmap_.Get());
        Clear(fill);
    }
    ~PixelCanvas() {
        // The original object goes back into the DC before the DC is deleted, so bitmap_, which is
        // destroyed after this body, frees a bitmap that no DC holds.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;

    HDC dc() const { return dc_; }
    void Clear(COLORREF c) {
        GdiFlush();
        for (int i = 0; i < width_ * height_; ++i)
            bits_[i] = 0xFF000000 | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    // 0x00RRGGBB of a pixel.
    DWORD At(int x, int y) const {
        // GDI may batch drawing calls, so they are flushed first for the DIB memory to reflect
        // them before it is read.
        GdiFlush();
        return bits_[y * width_ + x] & 0x00FFFFFF;
    }
    int Channel(int x, int y, int shift) const { return (At(x, y) >> shift) & 0xFF; }
    // Number of pixels in r that differ from colour c.
    int CountOther(const RECT& r, DWORD c) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (At(x, y) != c) ++n;
        return n;
    }
    // Leftmost column in r holding a pixel other than c, or -1.
    int FirstInkColumn(const RECT& r, DWORD c) const {
        for (int x = r.left; x < r.right; ++x)
            for (int y = r.top; y < r.bottom; ++y)
                if (At(x, y) != c) return x;
        return -1;
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    HDC dc_;
    DWORD* bits_ = nullptr;
    SkinUI::BitmapHandle bitmap_;
    HGDIOBJ old_ = nullptr;
};

// A premultiplied 32-bit bitmap from 0xAARRGGBB pixels (straight alpha).
inline HBITMAP MakeBitmap(int w, int h, const DWORD* argb, bool* hasAlpha = nullptr) {
    SkinUI::WindowDC screen(nullptr);
    DWORD* bits = nullptr;
    HBITMAP bmp = SkinUI::CreateDib32(screen.Get(), w, h, &bits);
    bool alpha = false;
    for (int i = 0; i < w * h; ++i) {
        DWORD p = argb[i];
        DWORD a = p >> 24;
        if (a != 255) alpha = true;
        // Each channel is premultiplied by alpha; e.g. 0x80FF0000 gives a = 128 and r = 255 * 128
        // / 255 = 128, stored as 0x80800000.
        DWORD r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
        bits[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    if (hasAlpha) *hasAlpha = alpha;
    return bmp;
}

}  // namespace uitest
