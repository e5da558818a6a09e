// Painting and the basic event handling shared by every control and
// container: the five paint steps, borders, clipping of children.
#include "ui/ContainerUI.h"
#include "ui/ControlUI.h"
#include "ui/DrawPrimitives.h"
#include "ui/GdiHandles.h"
#include "ui/PaintGeometry.h"
#include "ui/PaintManagerUI.h"
#include "ui/RenderEngine.h"

namespace SkinUI {

// ---- Events ----

void CControlUI::Event(TEventUI& event) {
    // Listeners run in order; a false return stops both the remaining listeners and DoEvent.
    for (auto& listener : OnEvent)
        if (!listener(event)) return;
    DoEvent(event);
}

void CControlUI::DoEvent(TEventUI& event) {
    // Handled events return here. Any other event, including a context menu on a control that does
    // not use menus, is passed to the parent's DoEvent and climbs the tree.
    switch (event.Type) {
    case UIEVENT_SETCURSOR: ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW)); return;
    case UIEVENT_SETFOCUS:
        m_bFocused = true;
        Invalidate();
        return;
    case UIEVENT_KILLFOCUS:
        m_bFocused = false;
        Invalidate();
        return;
    case UIEVENT_TIMER:
        // Timer events become a "timer" notification carrying the event's wParam and lParam.
        if (m_pManager) m_pManager->SendNotify(this, L"timer", event.wParam, event.lParam);
        return;
    case UIEVENT_CONTEXTMENU:
        if (IsContextMenuUsed()) {
            if (m_pManager) m_pManager->SendNotify(this, L"menu", event.wParam, event.lParam);
            return;
        }
        break;
    default: break;
    }
    if (m_pParent) m_pParent->DoEvent(event);
}

void CControlUI::SetFocus() {
    // Focus always goes through the manager; without a manager nothing happens.
    if (m_pManager) m_pManager->SetFocus(this);
}

// ---- Painting ----

bool CControlUI::IsHighContrast() const { return m_pManager && m_pManager->IsHighContrast(); }

DWORD CControlUI::TextColorFor(DWORD color, int index) const {
    // In high contrast the given colour is ignored: enabled controls get the system colour at
    // index, and disabled ones get COLOR_GRAYTEXT.
    if (!IsHighContrast()) return color;
    return CPaintManagerUI::SystemColor(IsEnabled() ? index : COLOR_GRAYTEXT);
}

// What has a colour or picture of its own is drawn in the window colour, its
// border and text in the window text colour.
void CControlUI::PaintHighContrast(HDC hDC) {
    if (m_dwBackColor != 0 || !m_sBkImage.empty())
        CRenderEngine::DrawColor(hDC, m_rcPaint, CPaintManagerUI::SystemColor(COLOR_WINDOW));
    PaintText(hDC);
    // The border uses the whole item and the single border size; per-side sizes and round corners
    // are ignored in this mode.
    if ((m_dwBorderColor != 0 || m_dwFocusBorderColor != 0) && GetBorderSize() > 0)
        CRenderEngine::DrawRect(hDC, m_rcItem, GetBorderSize(), CPaintManagerUI::SystemColor(COLOR_WINDOWTEXT));
}

void CControlUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    // m_rcPaint is set to the overlap with the update area, and later steps draw within it.
    // Without an overlap nothing is painted.
    if (!::IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return;
    if (IsHighContrast()) {
        PaintHighContrast(hDC);
        return;
    }
    const SIZE corner = GetBorderRound();
    // The region extends one pixel past right and bottom because a GDI round-rect region excludes
    // those edges. The five steps keep the same order in both branches, so each one draws over the
    // ones before it.
    if (corner.cx > 0 || corner.cy > 0) {
        ClipGuard clip(hDC);
        RegionHandle round(::CreateRoundRectRgn(m_rcItem.left, m_rcItem.top, m_rcItem.right + 1,
                                                m_rcItem.bottom + 1, corner.cx, corner.cy));
        ::ExtSelectClipRgn(hDC, round.Get(), RGN_AND);
        PaintBkColor(hDC);
        PaintBkImage(hDC);
        PaintStatusImage(hDC);
        PaintText(hDC);
        PaintBorder(hDC);
        return;
    }
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    PaintStatusImage(hDC);
    PaintText(hDC);
    PaintBorder(hDC);
}

void CControlUI::PaintBkColor(HDC hDC) {
    // A colour of exactly 0 means no background.
    if (m_dwBackColor == 0) return;
    DWORD first = GetAdjustColor(m_dwBackColor);
    if (m_dwBackColor2 == 0) {
        // A blended colour covers the whole item so that partial repaints
        // do not blend twice where they overlap.
        if ((m_dwBackColor >> 24) < 0xFF)
            CRenderEngine::DrawColor(hDC, m_rcItem, first);
        else
            CRenderEngine::DrawColor(hDC, m_rcPaint, first);
        return;
    }
    DWORD second = GetAdjustColor(m_dwBackColor2);
    if (m_dwBackColor3 == 0) {
        CRenderEngine::DrawGradient(hDC, m_rcItem, first, second, true, 16);
        return;
    }
    // Three colours split the item at its middle: top 0 and bottom 101 give a boundary at 50,
    // blending the first colour into the second above it and the second into the third below.
    RECT top = m_rcItem, bottom = m_rcItem;
    top.bottom = bottom.top = (m_rcItem.top + m_rcItem.bottom) / 2;
    CRenderEngine::DrawGradient(hDC, top, first, second, true, 8);
    CRenderEngine::DrawGradient(hDC, bottom, second, GetAdjustColor(m_dwBackColor3), true, 8);
}

void CControlUI::PaintBkImage(HDC hDC) {
    if (m_sBkImage.empty()) return;
    // A failed draw clears the image name, so it is not retried on every paint.
    if (!DrawImage(hDC, m_sBkImage)) m_sBkImage.clear();
}

// Empty hooks; subclasses such as CButtonUI override them.
void CControlUI::PaintStatusImage(HDC) {}

void CControlUI::PaintText(HDC) {}

void CControlUI::PaintBorder(HDC hDC) {
    if (m_dwBorderColor == 0 && m_dwFocusBorderColor == 0) return;
    DWORD border = GetAdjustColor(m_dwBorderColor), focus = GetAdjustColor(m_dwFocusBorderColor);
    // The focus colour applies only while focused and only when one is set.
    bool focused = IsFocused() && m_dwFocusBorderColor != 0;
    const int size = GetBorderSize();
    const SIZE corner = GetBorderRound();
    if (size > 0 && (corner.cx > 0 || corner.cy > 0)) {
        // A rounded border uses the single size and ignores per-side sizes.
        CRenderEngine::DrawRoundRect(hDC, m_rcItem, corner.cx, corner.cy, size, focused ? focus : border);
        return;
    }
    if (focused && size > 0) {
        CRenderEngine::DrawRect(hDC, m_rcItem, size, focus);
        return;
    }
    const RECT sides = GetBorderRect();
    // With no positive side size, a uniform border of the single size is drawn, or nothing when
    // that size is 0 too.
    if (sides.left <= 0 && sides.top <= 0 && sides.right <= 0 && sides.bottom <= 0) {
        if (size > 0) CRenderEngine::DrawRect(hDC, m_rcItem, size, border);
        return;
    }
    std::vector<RECT> bands = BorderSides(m_rcItem, sides);
    // Bands are used in left, top, right, bottom order, one for each positive side. Per-side
    // borders always use the normal colour, never the focus colour.
    size_t i = 0;
    if (sides.left > 0) DrawBorderSide(hDC, bands[i++], true, border, m_nBorderStyle);
    if (sides.top > 0) DrawBorderSide(hDC, bands[i++], false, border, m_nBorderStyle);
    if (sides.right > 0) DrawBorderSide(hDC, bands[i++], true, border, m_nBorderStyle);
    if (sides.bottom > 0) DrawBorderSide(hDC, bands[i++], false, border, m_nBorderStyle);
}

bool CControlUI::DrawImage(HDC hDC, const std::wstring& image, LPCWSTR modify) {
    // The image is placed against the whole item and clipped to m_rcPaint, which is meaningful
    // only after DoPaint has set it.
    return CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, image.c_str(), modify);
}

// ---- Containers ----

void CContainerUI::DoEvent(TEventUI& event) {
    // Scroll bars are not built, so the container has nothing of its own.
    CControlUI::DoEvent(event);
}

void CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    // Nothing is painted, children included, when the update area misses the container.
    RECT outer = RectIntersection(rcPaint, m_rcItem);
    if (RectIsEmpty(outer)) return;
    ClipGuard clip(hDC);
    clip.Narrow(outer);
    CControlUI::DoPaint(hDC, rcPaint);
    if (m_items.empty()) return;
    // Non-floating children are painted only inside the area within the inset.
    RECT inner = DeflatedRect(m_rcItem, GetInset());
    RECT innerPaint = RectIntersection(rcPaint, inner);
    bool innerMeets = !RectIsEmpty(innerPaint);
    if (innerMeets) clip.Narrow(innerPaint);
    for (CControlUI* child : m_items) {
        if (!child->IsVisible()) continue;
        const RECT& pos = child->GetPos();
        // Children outside the update area are skipped without a call.
        if (!RectsMeet(rcPaint, pos)) continue;
        if (child->IsFloat()) {
            // A floating child that lies wholly outside the container is never drawn.
            if (!RectsMeet(m_rcItem, pos)) continue;
            // Floating children may cover the inset, not more.
            clip.Narrow(outer);
            child->DoPaint(hDC, rcPaint);
            // After a floating child, the inner clip is applied again for the children that
            // follow.
            if (innerMeets) clip.Narrow(innerPaint);
        } else if (innerMeets && RectsMeet(inner, pos)) {
            child->DoPaint(hDC, rcPaint);
        }
    }
}

}  // namespace SkinUI
