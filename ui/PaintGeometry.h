#pragma once
// Rectangle arithmetic of the painting code, free of any window or device
// context so that it can be checked on its own.
#include <windows.h>

#include <vector>

namespace SkinUI {

// One blit: a part of the image (source) drawn into a target rectangle.
struct ImagePiece {
    RECT dest;
    RECT source;
};

// How an image part is spread over its target rectangle.
struct SliceOptions {
    RECT corner = {0, 0, 0, 0};  // nine-slice insets, in image pixels
    bool hole = false;           // leave the middle undrawn
    bool xtiled = false;         // repeat the middle horizontally
    bool ytiled = false;         // repeat the middle vertically
    int dpi = 96;  // the target's DPI: corners and tiles are drawn dpi / 96 times their image size
};

// Splits the drawing of `source` into `dest` into blits: corners kept at the
// target's scale (their image size at 96 DPI), edges stretched along one
// axis, the middle stretched or tiled. Cells whose
// target or source is empty are left out.
std::vector<ImagePiece> SliceImage(const RECT& dest, const RECT& source, const SliceOptions& options);

// One band of a stepped gradient.
struct GradientBand {
    RECT rect;
    DWORD color;  // 0xAARRGGBB
};

// A vertical gradient from `top` to `bottom` over `rc` in `steps` bands
// covering the rectangle without gaps (fewer when it is lower than `steps`).
std::vector<GradientBand> VerticalGradient(const RECT& rc, DWORD top, DWORD bottom, int steps);

// The filled part of a progress bar of size width x height, relative to its
// top-left corner. The range is repaired (max <= min gives min + 1) and the
// value clamped into it first.
RECT ProgressFillRect(int width, int height, int min, int max, int value, bool horizontal);

// The rectangles that draw an outline of `width` pixels inside `rc`, in the
// order left, top, right, bottom; each side given its own width (0 = none).
std::vector<RECT> BorderSides(const RECT& rc, const RECT& widths);

bool RectIsEmpty(const RECT& rc);
RECT RectIntersection(const RECT& a, const RECT& b);  // empty (all 0) when they do not meet
bool RectsMeet(const RECT& a, const RECT& b);
RECT DeflatedRect(const RECT& rc, const RECT& insets);

}  // namespace SkinUI
