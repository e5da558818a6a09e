/*
 * Lays out a box's children along one axis. The Axis helper maps main and cross to x and y, so
 * SetPos is written once for both directions. A first pass sums the extents of children that
 * report one, plus paddings and the gaps between children, and counts the children reporting 0
 * along the axis. The second pass places children in order from the scrolled start, giving each
 * zero-extent child an equal share of what is left. Hidden children are skipped, and floating ones
 * are placed by SetFloatPos.
 */
#include "ui/LinearLayoutUI.h"

#include <algorithm>

#include "ui/PaintGeometry.h"

namespace SkinUI {

namespace {

// One layout direction: "main" runs along the axis the children are placed
// on, "cross" runs across it. A rectangle's start edge comes before its end
// edge on either axis.
class Axis {
public:
    explicit Axis(bool horizontal) : m_horizontal(horizontal) {}

    LONG Main(SIZE sz) const { return m_horizontal ? sz.cx : sz.cy; }
    LONG Cross(SIZE sz) const { return m_horizontal ? sz.cy : sz.cx; }
    LONG MainStart(const RECT& rc) const { return m_horizontal ? rc.left : rc.top; }
    LONG MainEnd(const RECT& rc) const { return m_horizontal ? rc.right : rc.bottom; }
    LONG CrossStart(const RECT& rc) const { return m_horizontal ? rc.top : rc.left; }
    LONG CrossEnd(const RECT& rc) const { return m_horizontal ? rc.bottom : rc.right; }

    SIZE Size(LONG main, LONG cross) const { return m_horizontal ? SIZE{main, cross} : SIZE{cross, main}; }
    // Takes its arguments in main/cross order and rebuilds them as left, top, right, bottom for
    // the layout's direction.
    RECT Rect(LONG mainStart, LONG crossStart, LONG mainEnd, LONG crossEnd) const {
        return m_horizontal ? RECT{mainStart, crossStart, mainEnd, crossEnd}
                            : RECT{crossStart, mainStart, crossEnd, mainEnd};
    }

    int ClampMain(const CControlUI* child, int extent) const {
        return m_horizontal ? Clamp(extent, child->GetMinWidth(), child->GetMaxWidth())
                            : Clamp(extent, child->GetMinHeight(), child->GetMaxHeight());
    }
    int ClampCross(const CControlUI* child, int extent) const {
        return m_horizontal ? Clamp(extent, child->GetMinHeight(), child->GetMaxHeight())
                            : Clamp(extent, child->GetMinWidth(), child->GetMaxWidth());
    }
    // 0 means the child has no fixed extent across the axis.
    int FixedCross(const CControlUI* child) const {
        return m_horizontal ? child->GetFixedHeight() : child->GetFixedWidth();
    }

private:
    // The minimum first, then the maximum: a maximum below the minimum wins.
    static int Clamp(int extent, int lowest, int highest) {
        return std::min(std::max(extent, lowest), highest);
    }

    bool m_horizontal;
};

}  // namespace

void CLinearLayoutUI::SetPos(RECT rc) {
    // The base call stores rc into m_rcItem. Children are laid inside it less the inset, and an
    // empty layout stops once it has placed itself.
    CControlUI::SetPos(rc);
    rc = m_rcItem;
    rc = DeflatedRect(rc, GetInset());
    if (m_items.empty()) return;

    const Axis axis(m_bHorizontal);
    const SIZE available = {rc.right - rc.left, rc.bottom - rc.top};
    const LONG mainAvailable = axis.Main(available);
    const LONG crossAvailable = axis.Cross(available);

    // First pass: what the fixed children need, and how many share the rest.
    int adjustables = 0;
    int fixedTotal = 0;
    int counted = 0;
    for (CControlUI* child : m_items) {
        if (!child->IsVisible() || child->IsFloat()) continue;
        int extent = axis.Main(child->EstimateSize(available));
        // A zero estimate marks a child that shares the leftover space; only its padding counts
        // toward fixedTotal.
        if (extent == 0)
            ++adjustables;
        else
            extent = axis.ClampMain(child, extent);
        const RECT padding = child->GetPadding();
        fixedTotal += extent + axis.MainStart(padding) + axis.MainEnd(padding);
        ++counted;
    }
    const int childPadding = GetChildPadding();
    // n counted children have n - 1 gaps between them.
    if (counted > 0) fixedTotal += (counted - 1) * childPadding;

    int share = 0;
    // With 300 available, 100 fixed and three sharers, each sharer gets 66. A negative leftover
    // gives 0.
    if (adjustables > 0) share = std::max<LONG>(0, (mainAvailable - fixedTotal) / adjustables);

    // Second pass: place them one after another along the axis.
    const SIZE scroll = GetScrollPos();
    // Scrolling moves the start back, so the content shifts opposite to the scroll position.
    LONG position = axis.MainStart(rc) - axis.Main(scroll);
    const LONG crossOrigin = axis.CrossStart(rc) - axis.Cross(scroll);
    int remaining = mainAvailable;
    int fixedRemaining = fixedTotal;
    int adjustable = 0;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        CControlUI* child = m_items[i];
        if (!child->IsVisible()) continue;
        if (child->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        const RECT padding = child->GetPadding();
        const LONG before = axis.MainStart(padding), after = axis.MainEnd(padding);
        remaining -= before;
        // Each child is estimated against what remains after its start padding, together with the
        // full cross size.
        int extent = axis.Main(child->EstimateSize(axis.Size(remaining, crossAvailable)));
        if (extent == 0) {
            ++adjustable;
            extent = share;
            // The last one takes the rest, so rounding loses nothing.
            if (adjustable == adjustables) extent = std::max<LONG>(0, remaining - after - fixedRemaining);
            extent = axis.ClampMain(child, extent);
        } else {
            extent = axis.ClampMain(child, extent);
            fixedRemaining -= extent;
        }
        int crossExtent = axis.FixedCross(child);
        // Without a fixed cross extent, the child fills the layout across, less its cross
        // paddings. A negative result becomes 0 before clamping.
        if (crossExtent == 0)
            crossExtent = crossAvailable - axis.CrossStart(padding) - axis.CrossEnd(padding);
        crossExtent = axis.ClampCross(child, std::max(crossExtent, 0));

        // The child's rectangle takes in its end padding along the axis, not across it.
        const LONG mainStart = position + before;
        const LONG crossStart = crossOrigin + axis.CrossStart(padding);
        child->SetPos(axis.Rect(mainStart, crossStart, mainStart + extent + after, crossStart + crossExtent));
        // The next child starts after this one's extent, both paddings and the gap. remaining
        // drops by the same amount, since its start padding was taken off already.
        position += extent + childPadding + before + after;
        remaining -= extent + childPadding + after;
    }
}

}  // namespace SkinUI
