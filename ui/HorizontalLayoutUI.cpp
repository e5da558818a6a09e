#include "ui/HorizontalLayoutUI.h"

#include <algorithm>
#include <cwchar>

#include "ui/AttributeValue.h"

namespace SkinUI {

static int ClampHeight(const CControlUI* child, int cy) {
    cy = std::max(cy, child->GetMinHeight());
    return std::min(cy, child->GetMaxHeight());
}

static int ClampWidth(const CControlUI* child, int cx) {
    cx = std::max(cx, child->GetMinWidth());
    return std::min(cx, child->GetMaxWidth());
}

CHorizontalLayoutUI::CHorizontalLayoutUI() = default;

LPCWSTR CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayoutUI"; }

LPVOID CHorizontalLayoutUI::GetInterface(LPCWSTR name) {
    if (wcscmp(name, L"HorizontalLayout") == 0) return this;
    return CContainerUI::GetInterface(name);
}

UINT CHorizontalLayoutUI::GetControlFlags() const {
    return IsEnabled() && m_iSepWidth != 0 ? UIFLAG_SETCURSOR : 0;
}

void CHorizontalLayoutUI::SetSepWidth(int width) { m_iSepWidth = width; }
void CHorizontalLayoutUI::SetSepImmMode(bool immediately) { m_bImmMode = immediately; }

void CHorizontalLayoutUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
    if (wcscmp(name, L"sepwidth") == 0)
        SetSepWidth(ParseInt(value));
    else if (wcscmp(name, L"sepimm") == 0)
        SetSepImmMode(ParseBool(value));
    else
        CContainerUI::SetAttribute(name, value);
}

void CHorizontalLayoutUI::SetPos(RECT rc) {
    CControlUI::SetPos(rc);
    rc = m_rcItem;
    rc.left += m_rcInset.left;
    rc.top += m_rcInset.top;
    rc.right -= m_rcInset.right;
    rc.bottom -= m_rcInset.bottom;
    if (m_items.empty()) return;

    const SIZE available = {rc.right - rc.left, rc.bottom - rc.top};

    // First pass: what the fixed children need, and how many share the rest.
    int adjustables = 0;
    int fixedTotal = 0;
    int counted = 0;
    for (CControlUI* child : m_items) {
        if (!child->IsVisible() || child->IsFloat()) continue;
        SIZE sz = child->EstimateSize(available);
        if (sz.cx == 0)
            ++adjustables;
        else
            sz.cx = ClampWidth(child, sz.cx);
        RECT padding = child->GetPadding();
        fixedTotal += sz.cx + padding.left + padding.right;
        ++counted;
    }
    if (counted > 0) fixedTotal += (counted - 1) * m_iChildPadding;

    int share = 0;
    if (adjustables > 0) share = std::max<LONG>(0, (available.cx - fixedTotal) / adjustables);

    // Second pass: place them left to right.
    SIZE scroll = GetScrollPos();
    int x = rc.left - scroll.cx;
    int remaining = available.cx;
    int fixedRemaining = fixedTotal;
    int adjustable = 0;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        CControlUI* child = m_items[i];
        if (!child->IsVisible()) continue;
        if (child->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        RECT padding = child->GetPadding();
        remaining -= padding.left;
        SIZE sz = child->EstimateSize({remaining, available.cy});
        if (sz.cx == 0) {
            ++adjustable;
            sz.cx = share;
            // The last one takes the rest, so rounding loses nothing.
            if (adjustable == adjustables) sz.cx = std::max<LONG>(0, remaining - padding.right - fixedRemaining);
            sz.cx = ClampWidth(child, sz.cx);
        } else {
            sz.cx = ClampWidth(child, sz.cx);
            fixedRemaining -= sz.cx;
        }
        sz.cy = child->GetFixedHeight();
        if (sz.cy == 0) sz.cy = available.cy - padding.top - padding.bottom;
        if (sz.cy < 0) sz.cy = 0;
        sz.cy = ClampHeight(child, sz.cy);

        RECT rcChild = {x + padding.left, rc.top + padding.top, x + padding.left + sz.cx + padding.right,
                        rc.top + padding.top + sz.cy};
        child->SetPos(rcChild);
        x += sz.cx + m_iChildPadding + padding.left + padding.right;
        remaining -= sz.cx + m_iChildPadding + padding.right;
    }
}

}  // namespace SkinUI
