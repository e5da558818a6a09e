// The drawing half of the render engine: descriptors onto a device context,
// colours, gradients, outlines, plain and formatted text.
#include <algorithm>
#include <cmath>

#include "ui/ControlUI.h"
#include "ui/DpiScale.h"
#include "ui/DrawPrimitives.h"
#include "ui/FormattedText.h"
#include "ui/GdiHandles.h"
#include "ui/ImageDescriptor.h"
#include "ui/PaintManagerUI.h"
#include "ui/RenderEngine.h"

namespace SkinUI {

namespace {

// Hue in degrees, saturation and lightness 0..1.
struct Hsl {
    double h, s, l;
};

// Converts RGB channels in 0..1 to HSL. Lightness is the midpoint of the largest and smallest
// channel. Saturation divides their spread by its distance from black or from white, chosen by
// lightness. Example: (1, 0.5, 0) gives l = 0.5, d = 1 and s = 1; red is largest, so h = 60 *
// fmod(0.5 + 6, 6) = 30.
Hsl ToHsl(double r, double g, double b) {
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hsl out = {0, 0, (mx + mn) / 2};
    double d = mx - mn;
    // Grey, with all channels equal: hue and saturation stay 0, which also avoids dividing by zero
    // below.
    if (d <= 0) return out;
    out.s = out.l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // The +6 before fmod keeps the red-sector hue non-negative when blue exceeds green.
    if (mx == r)
        out.h = 60 * std::fmod((g - b) / d + 6, 6);
    else if (mx == g)
        out.h = 60 * ((b - r) / d + 2);
    else
        out.h = 60 * ((r - g) / d + 4);
    return out;
}

// Gives one RGB channel from the HSL helper values p and q at hue position t, in turns. The
// channel rises from p to q over the first sixth, holds q up to one half and falls back to p by
// two thirds. t is wrapped into 0..1 first, because callers pass h plus or minus one third.
double HueChannel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

}  // namespace

// Shifts the hue and scales the saturation and lightness of an ARGB colour, keeping alpha. hue is
// an offset where 180 means none, so 200 adds 20 degrees. saturation and lightness are percentages
// where 100 means unchanged, and both results are capped at 1. Example: 0xFF808080 at lightness 50
// has l = 0.502, which becomes 0.251 with s = 0. Each channel is then round(0.251 * 255) = 64,
// giving 0xFF404040.
DWORD CRenderEngine::AdjustColor(DWORD color, short hue, short saturation, short lightness) {
    // Neutral settings return the colour untouched, skipping the round trip and its rounding.
    if (hue == 180 && saturation == 100 && lightness == 100) return color;
    Hsl c = ToHsl(((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
    // Adding 360 keeps fmod's argument non-negative for any hue from 0 up, so h stays in 0..360.
    c.h = std::fmod(c.h + hue - 180 + 360, 360);
    c.s = std::min(1.0, c.s * saturation / 100.0);
    c.l = std::min(1.0, c.l * lightness / 100.0);
    double r = c.l, g = c.l, b = c.l;
    // With zero saturation the colour is grey and every channel equals the lightness.
    if (c.s > 0) {
        double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s, p = 2 * c.l - q, h = c.h / 360;
        r = HueChannel(p, q, h + 1.0 / 3);
        g = HueChannel(p, q, h);
        b = HueChannel(p, q, h - 1.0 / 3);
    }
    // Each channel is clamped to 0..1 before rounding, so the byte stays within 0..255.
    auto byte = [](double v) {
        return static_cast<DWORD>(std::lround(std::min(1.0, std::max(0.0, v)) * 255));
    };
    return (color & 0xFF000000) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

void CRenderEngine::DrawImage(HDC hDC, HBITMAP hBitmap, const RECT& rc, const RECT& rcPaint,
                              const RECT& rcBmpPart, const RECT& rcCorners, bool alphaChannel, BYTE fade,
                              bool hole, bool xtiled, bool ytiled, int dpi) {
    // A null DC or bitmap, or a handle GetObjectW cannot describe, draws nothing. Otherwise the
    // bitmap and its corner, hole, tiling and DPI options go to DrawBitmap.
    if (!hDC || !hBitmap) return;
    BITMAP info = {};
    if (!::GetObjectW(hBitmap, sizeof(info), &info)) return;
    // bmHeight is negative for top-down bitmaps, so its absolute value is taken as the height.
    BitmapSource image{hBitmap, info.bmWidth, std::abs(info.bmHeight), alphaChannel};
    SliceOptions options;
    options.corner = rcCorners;
    options.hole = hole;
    options.xtiled = xtiled;
    options.ytiled = ytiled;
    options.dpi = dpi;
    DrawBitmap(hDC, image, rc, rcPaint, rcBmpPart, options, fade);
}

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* manager, const RECT& rcItem,
                                    const RECT& rcPaint, LPCWSTR image, LPCWSTR modify) {
    // An empty descriptor counts as success; a missing manager counts as failure. Items without a
    // name are skipped. An image that fails to load makes the result false, but the remaining
    // items are still drawn.
    if (!image || !*image) return true;
    if (!manager) return false;
    bool allLoaded = true;
    for (const TImageDrawItem& item : CImageDescriptor::Parse(image, modify)) {
        if (item.name.empty()) continue;
        LPCWSTR type = item.resType.empty() ? nullptr : item.resType.c_str();
        // A version drawn at twice the size stands in for the image on screens
        // above 150 %: its source and corners are twice the descriptor's, and
        // it is drawn at half the window's scale.
        int factor = 2;
        const TImageInfo* info = manager->GetDoubleSizeImage(item.name.c_str(), type, item.mask);
        if (!info) {
            factor = 1;
            info = manager->GetImageEx(item.name.c_str(), type, item.mask);
        }
        if (!info || !info->hBitmap) {
            allLoaded = false;
            continue;
        }
        TImageDrawItem scaled = item;
        // dest is in layout units and is scaled to the window's DPI before it is placed in rcItem.
        // Source and corner are scaled separately, by the image's own factor.
        scaled.dest = manager->Scale(item.dest);
        RECT dest = CImageDescriptor::DestRect(scaled, rcItem);
        // Items that ShouldDraw rejects for rcItem and rcPaint are skipped before any source work.
        if (!CImageDescriptor::ShouldDraw(dest, rcItem, rcPaint)) continue;
        // With factor 2, a scale at twice the base DPI doubles the source coordinates. A source of
        // 0,0,16,16 becomes 0,0,32,32 in the double-size bitmap.
        scaled.source = CDpiScale(CDpiScale::kBaseDpi * factor).Scale(item.source);
        const RECT corner = CDpiScale(CDpiScale::kBaseDpi * factor).Scale(item.corner);
        RECT source = CImageDescriptor::SourceRect(scaled, info->nX, info->nY);
        // At 192 DPI a double-size image is drawn with dpi 96 and a normal image with 192.
        DrawImage(hDC, info->hBitmap, dest, rcPaint, source, corner, info->alphaChannel, item.fade, item.hole,
                  item.xtiled, item.ytiled, manager->GetDpi() / factor);
    }
    return allLoaded;
}

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, DWORD color) { FillColor(hDC, rc, color); }

// Vertical gradients go straight to FillGradient. For horizontal ones x and y are swapped,
// VerticalGradient computes the bands and each band is swapped back. Example: rc 0,0,100,20
// becomes 0,0,20,100. Its band 0,0,20,10 becomes 0,0,10,20, a stripe 10 wide at the left edge.
void CRenderEngine::DrawGradient(HDC hDC, const RECT& rc, DWORD first, DWORD second, bool vertical,
                                 int steps) {
    if (vertical) {
        FillGradient(hDC, rc, first, second, steps);
        return;
    }
    // Horizontal: the vertical bands of the transposed rectangle, turned back.
    RECT turned = {rc.top, rc.left, rc.bottom, rc.right};
    for (const GradientBand& band : VerticalGradient(turned, first, second, steps))
        FillColor(hDC, RECT{band.rect.top, band.rect.left, band.rect.bottom, band.rect.right}, band.color);
}

void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int size, DWORD color) {
    DrawFrame(hDC, rc, size, color);
}

void CRenderEngine::DrawRoundRect(HDC hDC, const RECT& rc, int width, int height, int size, DWORD color) {
    DrawRoundFrame(hDC, rc, size, width, height, color);
}

// When measuring, the font is selected and DrawTextW writes the measured rectangle into rc without
// drawing; DT_NOPREFIX stops '&' being taken as a mnemonic marker. Otherwise DrawPlainText draws
// with the chosen font and colour.
void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* manager, RECT& rc, LPCWSTR text, DWORD color, int font,
                             UINT style) {
    if (!hDC || !manager || !text) return;
    HFONT hFont = manager->GetFont(font);
    if (style & DT_CALCRECT) {
        SelectGuard select(hDC, hFont);
        ::DrawTextW(hDC, text, -1, &rc, style | DT_NOPREFIX);
        return;
    }
    DrawPlainText(hDC, rc, text, color, hFont, style);
}

void CRenderEngine::DrawHtmlText(HDC hDC, CPaintManagerUI* manager, RECT& rc, LPCWSTR text, DWORD color,
                                 RECT*, std::wstring*, int& linkCount, UINT style) {
    // Links are not part of the tags drawn here.
    linkCount = 0;
    // linkCount is already zero on this early return, so callers never read a stale count.
    if (!hDC || !manager || !text) return;
    // Font numbers from <f N> tags are resolved through the manager's font table.
    FontLookup fonts = [manager](int index) { return manager->GetFont(index); };
    // DT_CALCRECT is stripped from the style and passed as a separate measure flag, along with the
    // window's DPI.
    DrawFormattedText(hDC, rc, text, color, fonts, -1, style & ~DT_CALCRECT, (style & DT_CALCRECT) != 0,
                      manager->GetDpi());
}

}  // namespace SkinUI
