#pragma once
// Layout files, fonts and image insets are written in 96-DPI units; a window
// on a screen of another DPI multiplies them by dpi / 96. Lengths round to
// the nearest pixel (halves away from zero), and a rectangle's edges are
// scaled one by one, so two controls that meet at 96 DPI still meet.
#include <windows.h>

namespace SkinUI {

class CDpiScale {
public:
    static constexpr int kBaseDpi = 96;

    explicit CDpiScale(int dpi = kBaseDpi) : m_dpi(dpi > 0 ? dpi : kBaseDpi) {}

    int Dpi() const { return m_dpi; }

    int Scale(int value) const { return Rounded(static_cast<long long>(value) * m_dpi, kBaseDpi); }
    SIZE Scale(SIZE size) const { return SIZE{Scale(size.cx), Scale(size.cy)}; }
    RECT Scale(const RECT& rc) const {
        return RECT{Scale(rc.left), Scale(rc.top), Scale(rc.right), Scale(rc.bottom)};
    }
    // Pixels back to layout units; exact for every length Scale gave at
    // scales of 1 and above.
    int Unscale(int pixels) const { return Rounded(static_cast<long long>(pixels) * kBaseDpi, m_dpi); }

private:
    static int Rounded(long long numerator, long long denominator) {
        long long half = denominator / 2;
        return static_cast<int>(numerator >= 0 ? (numerator + half) / denominator
                                               : -((-numerator + half) / denominator));
    }

    int m_dpi;
};

}  // namespace SkinUI
