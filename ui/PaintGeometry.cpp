/*
 * Pure rectangle arithmetic for painting: nine-slice splitting with DPI scaling, stepped vertical
 * gradients, progress fill and border strips. SliceImage cuts each axis into three target and
 * source spans with ThreeSpans. AddCell turns each of the nine row and column pairs into one blit,
 * or, for a tiled middle cell, into a grid of blits from Tiles.
 */
#include "ui/PaintGeometry.h"

#include <algorithm>

#include "ui/DpiScale.h"

namespace SkinUI {

bool RectIsEmpty(const RECT& rc) { return rc.right <= rc.left || rc.bottom <= rc.top; }

RECT RectIntersection(const RECT& a, const RECT& b) {
    RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    // Disjoint or edge-touching rectangles give all zeros, not an inverted rectangle: {0,0,5,5}
    // and {5,0,9,5} give left 5, right 5, so {0,0,0,0}.
    if (RectIsEmpty(r)) return RECT{0, 0, 0, 0};
    return r;
}

bool RectsMeet(const RECT& a, const RECT& b) { return !RectIsEmpty(RectIntersection(a, b)); }

// Insets are not clamped; insets wider than rc produce an inverted rectangle, which RectIsEmpty
// treats as empty.
RECT DeflatedRect(const RECT& rc, const RECT& insets) {
    return RECT{rc.left + insets.left, rc.top + insets.top, rc.right - insets.right,
                rc.bottom - insets.bottom};
}

namespace {

struct Span {
    LONG from;
    LONG to;
    LONG size() const { return to - from; }
};

// Target and source spans of the three cells along one axis; the target's
// corner cells are the source's scaled.
void ThreeSpans(LONG dFrom, LONG dTo, LONG sFrom, LONG sTo, LONG lead, LONG trail, const CDpiScale& scale,
                Span dest[3], Span src[3]) {
    // Only the target's corner widths pass through the scale; the source spans stay in image
    // pixels. When the scaled corners exceed the target, the middle span goes negative and AddCell
    // drops it.
    const LONG destLead = scale.Scale(lead), destTrail = scale.Scale(trail);
    dest[0] = {dFrom, dFrom + destLead};
    dest[1] = {dFrom + destLead, dTo - destTrail};
    dest[2] = {dTo - destTrail, dTo};
    src[0] = {sFrom, sFrom + lead};
    src[1] = {sFrom + lead, sTo - trail};
    src[2] = {sTo - trail, sTo};
}

// Repeats a source span along a target span, each copy at the target's
// scale; the last copy is cut short, and its source with it.
std::vector<std::pair<Span, Span>> Tiles(const Span& dest, const Span& src, const CDpiScale& scale) {
    std::vector<std::pair<Span, Span>> tiles;
    // Held at least 1 so that a source scaled to zero width cannot stall the loop.
    const LONG step = std::max(1, scale.Scale(src.size()));
    for (LONG pos = dest.from; pos < dest.to; pos += step) {
        LONG len = std::min(step, dest.to - pos);
        // A short last tile takes a proportional slice of the source, computed in 64 bits and held
        // at least 1: with step 20, a 10-pixel source and 7 pixels left, it takes 7*10/20 = 3
        // source pixels.
        LONG sourceLen =
            len == step
                ? src.size()
                : std::max<LONG>(1, static_cast<LONG>(static_cast<long long>(len) * src.size() / step));
        tiles.push_back({Span{pos, pos + len}, Span{src.from, src.from + sourceLen}});
    }
    return tiles;
}

void AddCell(std::vector<ImagePiece>& out, const Span& dx, const Span& dy, const Span& sx, const Span& sy,
             bool xtiled, bool ytiled, const CDpiScale& scale) {
    // Cells with an empty or inverted span on any side are skipped; zero corner insets, for
    // example, give zero-width corner and edge cells.
    if (dx.size() <= 0 || dy.size() <= 0 || sx.size() <= 0 || sy.size() <= 0) return;
    std::vector<std::pair<Span, Span>> cols =
        xtiled ? Tiles(dx, sx, scale) : std::vector<std::pair<Span, Span>>{{dx, sx}};
    std::vector<std::pair<Span, Span>> rows =
        ytiled ? Tiles(dy, sy, scale) : std::vector<std::pair<Span, Span>>{{dy, sy}};
    // Blits are emitted row by row, each row left to right.
    for (const auto& row : rows)
        for (const auto& col : cols)
            out.push_back(ImagePiece{RECT{col.first.from, row.first.from, col.first.to, row.first.to},
                                     RECT{col.second.from, row.second.from, col.second.to, row.second.to}});
}

}  // namespace

std::vector<ImagePiece> SliceImage(const RECT& dest, const RECT& source, const SliceOptions& o) {
    std::vector<ImagePiece> pieces;
    if (RectIsEmpty(dest) || RectIsEmpty(source)) return pieces;
    const CDpiScale scale(o.dpi);
    Span dx[3], sx[3], dy[3], sy[3];
    ThreeSpans(dest.left, dest.right, source.left, source.right, o.corner.left, o.corner.right, scale, dx,
               sx);
    ThreeSpans(dest.top, dest.bottom, source.top, source.bottom, o.corner.top, o.corner.bottom, scale, dy,
               sy);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Only the centre cell can be tiled or left out; each corner and edge yields at most
            // one blit.
            bool middle = row == 1 && col == 1;
            if (middle && o.hole) continue;
            AddCell(pieces, dx[col], dy[row], sx[col], sy[row], middle && o.xtiled, middle && o.ytiled,
                    scale);
        }
    }
    return pieces;
}

namespace {
// Interpolates one 8-bit channel linearly: i = 0 gives a, i = n - 1 gives b, and n - 1 is held at
// least 1 so a single band gets a. From 0 to 255 over n = 4, i = 1 gives 255*1/3 = 85.
BYTE Mix(DWORD a, DWORD b, int shift, int i, int n) {
    int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    return static_cast<BYTE>(ca + (cb - ca) * i / std::max(1, n - 1));
}
}  // namespace

std::vector<GradientBand> VerticalGradient(const RECT& rc, DWORD top, DWORD bottom, int steps) {
    std::vector<GradientBand> bands;
    LONG height = rc.bottom - rc.top;
    if (height <= 0 || rc.right <= rc.left || steps <= 0) return bands;
    // Bands are capped at the height so each is at least one row. Edges come from height*i/n, so
    // the bands meet exactly: height 10 in 3 bands gives 0..3, 3..6 and 6..10.
    int n = static_cast<int>(std::min<LONG>(steps, height));
    for (int i = 0; i < n; ++i) {
        LONG y0 = rc.top + height * i / n, y1 = rc.top + height * (i + 1) / n;
        // All four bytes are interpolated, alpha included.
        DWORD color = (DWORD(Mix(top, bottom, 24, i, n)) << 24) | (DWORD(Mix(top, bottom, 16, i, n)) << 16) |
                      (DWORD(Mix(top, bottom, 8, i, n)) << 8) | Mix(top, bottom, 0, i, n);
        bands.push_back(GradientBand{RECT{rc.left, y0, rc.right, y1}, color});
    }
    return bands;
}

RECT ProgressFillRect(int width, int height, int min, int max, int value, bool horizontal) {
    // In 64 bits: min + 1 at the top of the range, and a wide range times a
    // wide bar, must not overflow.
    long long lo = min, hi = max, v = value;
    if (lo >= hi) hi = lo + 1;
    v = std::min(std::max(v, lo), hi);
    const long long range = hi - lo;
    // With min 0, max 100 and value 30, a 200-wide bar fills 200*30/100 = 60 from the left. A
    // vertical bar of height 50 fills from the bottom, starting at 50*70/100 = 35.
    if (horizontal) return RECT{0, 0, static_cast<LONG>(width * (v - lo) / range), height};
    return RECT{0, static_cast<LONG>(height * (hi - v) / range), width, height};
}

std::vector<RECT> BorderSides(const RECT& rc, const RECT& w) {
    std::vector<RECT> sides;
    // Each strip is clamped inside rc, so a width larger than rc yields rc itself; adjacent strips
    // overlap at the corners.
    if (w.left > 0) sides.push_back(RECT{rc.left, rc.top, std::min(rc.right, rc.left + w.left), rc.bottom});
    if (w.top > 0) sides.push_back(RECT{rc.left, rc.top, rc.right, std::min(rc.bottom, rc.top + w.top)});
    if (w.right > 0)
        sides.push_back(RECT{std::max(rc.left, rc.right - w.right), rc.top, rc.right, rc.bottom});
    if (w.bottom > 0)
        sides.push_back(RECT{rc.left, std::max(rc.top, rc.bottom - w.bottom), rc.right, rc.bottom});
    return sides;
}

}  // namespace SkinUI
