#include "ui/VerticalLayoutUI.h"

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

CVerticalLayoutUI::CVerticalLayoutUI() = default;

LPCWSTR CVerticalLayoutUI::GetClass() const { return L"VerticalLayoutUI"; }

LPVOID CVerticalLayoutUI::GetInterface(LPCWSTR name) {
    if (wcscmp(name, L"VerticalLayout") == 0) return this;
    return CContainerUI::GetInterface(name);
}

UINT CVerticalLayoutUI::GetControlFlags() const { return IsEnabled() && m_iSepHeight != 0 ? UIFLAG_SETCURSOR : 0; }

void CVerticalLayoutUI::SetSepHeight(int height) { m_iSepHeight = height; }
void CVerticalLayoutUI::SetSepImmMode(bool immediately) { m_bImmMode = immediately; }

void CVerticalLayoutUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
    if (wcscmp(name, L"sepheight") == 0)
        SetSepHeight(ParseInt(value));
    else if (wcscmp(name, L"sepimm") == 0)
        SetSepImmMode(ParseBool(value));
    else
        CContainerUI::SetAttribute(name, value);
}

void CVerticalLayoutUI::SetPos(RECT rc) {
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
        if (sz.cy == 0)
            ++adjustables;
        else
            sz.cy = ClampHeight(child, sz.cy);
        RECT padding = child->GetPadding();
        fixedTotal += sz.cy + padding.top + padding.bottom;
        ++counted;
    }
    if (counted > 0) fixedTotal += (counted - 1) * m_iChildPadding;

    int share = 0;
    if (adjustables > 0) share = std::max<LONG>(0, (available.cy - fixedTotal) / adjustables);

    // Second pass: place them top to bottom.
    SIZE scroll = GetScrollPos();
    int y = rc.top - scroll.cy;
    int x = rc.left - scroll.cx;
    int remaining = available.cy;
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
        remaining -= padding.top;
        SIZE sz = child->EstimateSize({available.cx, remaining});
        if (sz.cy == 0) {
            ++adjustable;
            sz.cy = share;
            // The last one takes the rest, so rounding loses nothing.
            if (adjustable == adjustables) sz.cy = std::max<LONG>(0, remaining - padding.bottom - fixedRemaining);
            sz.cy = ClampHeight(child, sz.cy);
        } else {
            sz.cy = ClampHeight(child, sz.cy);
            fixedRemaining -= sz.cy;
        }
        sz.cx = child->GetFixedWidth();
        if (sz.cx == 0) sz.cx = available.cx - padding.left - padding.right;
        if (sz.cx < 0) sz.cx = 0;
        sz.cx = ClampWidth(child, sz.cx);

        RECT rcChild = {x + padding.left, y + padding.top, x + padding.left + sz.cx,
                        y + padding.top + sz.cy + padding.bottom};
        child->SetPos(rcChild);
        y += sz.cy + m_iChildPadding + padding.top + padding.bottom;
        remaining -= sz.cy + m_iChildPadding + padding.bottom;
    }
}

}  // namespace SkinUI
