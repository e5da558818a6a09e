/*
 * Implements the base control: names, appearance setters, DPI scaling, position, floating
 * placement, visibility and enabled flags, invalidation, update requests and attribute parsing.
 * Sizes and offsets are stored in layout units and turned into pixels through the manager on read;
 * without a manager they pass through unchanged. SetManager sets m_pManager and m_pParent, and
 * repainting, focus, update requests and scaling all go through them. Invalidate and SetPos
 * repaint only what every ancestor shows. SetAttribute maps markup names to setters, and
 * ApplyAttributeList parses a whole name="value" list into SetAttribute calls.
 */
#include "ui/ControlUI.h"

#include <cwchar>

#include "ui/AttributeValue.h"
#include "ui/DpiScale.h"
#include "ui/PaintManagerUI.h"

namespace SkinUI {

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
    // OnDestroy listeners run while the control is still whole; then the manager is asked to drop
    // what it holds for this control.
    for (auto& listener : OnDestroy) listener(this);
    if (m_pManager) m_pManager->ReapObjects(this);
}

std::wstring CControlUI::GetName() const { return m_sName; }
void CControlUI::SetName(const std::wstring& name) { m_sName = name; }
LPCWSTR CControlUI::GetClass() const { return L"ControlUI"; }

LPVOID CControlUI::GetInterface(LPCWSTR name) {
    if (wcscmp(name, L"Control") == 0) return this;
    return nullptr;
}

UINT CControlUI::GetControlFlags() const { return 0; }

// The base control can be activated only when it is both visible and enabled.
bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

CPaintManagerUI* CControlUI::GetManager() const { return m_pManager; }

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    m_pManager = manager;
    m_pParent = parent;
    // Init runs only when init is requested and a parent is given.
    if (init && m_pParent) Init();
}

CControlUI* CControlUI::GetParent() const { return m_pParent; }

std::wstring CControlUI::GetText() const { return m_sText; }

void CControlUI::SetText(const std::wstring& text) {
    // Setting the same text again does not repaint.
    if (m_sText == text) return;
    m_sText = text;
    Invalidate();
}

void CControlUI::SetBkColor(DWORD color) {
    // Most appearance setters repaint only on a real change; the border size-rect, per-side, style
    // and round setters always repaint.
    if (m_dwBackColor == color) return;
    m_dwBackColor = color;
    Invalidate();
}
void CControlUI::SetBkColor2(DWORD color) {
    if (m_dwBackColor2 == color) return;
    m_dwBackColor2 = color;
    Invalidate();
}
void CControlUI::SetBkColor3(DWORD color) {
    if (m_dwBackColor3 == color) return;
    m_dwBackColor3 = color;
    Invalidate();
}
void CControlUI::SetBkImage(const std::wstring& image) {
    if (m_sBkImage == image) return;
    m_sBkImage = image;
    Invalidate();
}
void CControlUI::SetBorderColor(DWORD color) {
    if (m_dwBorderColor == color) return;
    m_dwBorderColor = color;
    Invalidate();
}
void CControlUI::SetFocusBorderColor(DWORD color) {
    if (m_dwFocusBorderColor == color) return;
    m_dwFocusBorderColor = color;
    Invalidate();
}
void CControlUI::SetColorHSL(bool hsl) {
    if (m_bColorHSL == hsl) return;
    m_bColorHSL = hsl;
    Invalidate();
}
void CControlUI::SetBorderSize(int size) {
    if (m_nBorderSize == size) return;
    m_nBorderSize = size;
    Invalidate();
}
void CControlUI::SetBorderSize(RECT rc) {
    m_rcBorderSize = rc;
    Invalidate();
}
void CControlUI::SetLeftBorderSize(int size) {
    m_rcBorderSize.left = size;
    Invalidate();
}
void CControlUI::SetTopBorderSize(int size) {
    m_rcBorderSize.top = size;
    Invalidate();
}
void CControlUI::SetRightBorderSize(int size) {
    m_rcBorderSize.right = size;
    Invalidate();
}
void CControlUI::SetBottomBorderSize(int size) {
    m_rcBorderSize.bottom = size;
    Invalidate();
}
void CControlUI::SetBorderStyle(int style) {
    m_nBorderStyle = style;
    Invalidate();
}
void CControlUI::SetBorderRound(SIZE size) {
    m_cxyBorderRound = size;
    Invalidate();
}

// Without a manager a value passes unchanged, so layout units and pixels are the same.
int CControlUI::Scaled(int value) const { return m_pManager ? m_pManager->Scale(value) : value; }
SIZE CControlUI::Scaled(SIZE size) const { return m_pManager ? m_pManager->Scale(size) : size; }
RECT CControlUI::Scaled(const RECT& rc) const { return m_pManager ? m_pManager->Scale(rc) : rc; }

const RECT& CControlUI::GetPos() const { return m_rcItem; }

void CControlUI::SetPos(RECT rc) {
    // Inverted rectangles are clamped to zero size: (10,10,5,20) becomes (10,10,10,20).
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;

    RECT invalidateRc = m_rcItem;
    // On first placement the old rectangle is empty, so only the new area is repainted.
    if (::IsRectEmpty(&invalidateRc)) invalidateRc = rc;
    m_rcItem = rc;

    if (m_bFloat && m_pParent && (!m_pManager || m_pManager->GetDpi() == CDpiScale::kBaseDpi)) {
        // Keep the fixed position in step with where the control now is. At
        // another scale the layout units stay as written: converting pixels
        // back would let rounding creep into every later layout.
        const RECT& parent = m_pParent->GetPos();
        // The sign of the stored offset picks the anchor edge. For a parent of (0,0,300,200), an
        // item at (250,10,290,40) with a negative x offset stores x -10 (290-300), a non-negative
        // y offset stores 10, and the fixed size becomes 40x30.
        m_cXY.cx = m_cXY.cx >= 0 ? m_rcItem.left - parent.left : m_rcItem.right - parent.right;
        m_cXY.cy = m_cXY.cy >= 0 ? m_rcItem.top - parent.top : m_rcItem.bottom - parent.bottom;
        m_cxyFixed.cx = m_rcItem.right - m_rcItem.left;
        m_cxyFixed.cy = m_rcItem.bottom - m_rcItem.top;
    }

    // The guard stops an OnSize listener that calls SetPos from firing OnSize again recursively.
    if (!m_bSetPos) {
        m_bSetPos = true;
        for (auto& listener : OnSize) listener(this);
        m_bSetPos = false;
    }
    // A completed placement clears any pending update for this control.
    m_bUpdateNeeded = false;

    if (!m_pManager) return;
    // Only what every ancestor shows needs repainting.
    ::UnionRect(&invalidateRc, &invalidateRc, &m_rcItem);
    for (CControlUI* parent = m_pParent; parent; parent = parent->GetParent()) {
        RECT parentRc = parent->GetPos();
        RECT overlap;
        // If the changed area misses any ancestor, nothing is invalidated. Otherwise the whole
        // union is invalidated, not clipped to the ancestors.
        if (!::IntersectRect(&overlap, &invalidateRc, &parentRc)) return;
    }
    m_pManager->Invalidate(invalidateRc);
}

namespace {

// One axis of a floating control: both edges come from layout units, so
// neighbours that meet at 96 DPI still meet at any scale.
void PlaceFloatSpan(int offset, int extent, LONG parentLow, LONG parentHigh, const CDpiScale& scale,
                    LONG& low, LONG& high) {
    // A non-negative offset counts from the low edge and a negative one from the high edge. Each
    // edge scales the total distance rather than adding scaled parts: with parentHigh 300, offset
    // -10 and extent 40, high is 300 + Scale(-10) and low is 300 + Scale(-50).
    if (offset >= 0) {
        low = parentLow + scale.Scale(offset);
        high = parentLow + scale.Scale(offset + extent);
    } else {
        high = parentHigh + scale.Scale(offset);
        low = parentHigh + scale.Scale(offset - extent);
    }
}

}  // namespace

RECT CControlUI::GetFloatRect(const RECT& parent) const {
    // Without a manager the base DPI is used.
    const CDpiScale scale(m_pManager ? m_pManager->GetDpi() : CDpiScale::kBaseDpi);
    RECT rc;
    PlaceFloatSpan(m_cXY.cx, m_cxyFixed.cx, parent.left, parent.right, scale, rc.left, rc.right);
    PlaceFloatSpan(m_cXY.cy, m_cxyFixed.cy, parent.top, parent.bottom, scale, rc.top, rc.bottom);
    return rc;
}

int CControlUI::GetWidth() const { return m_rcItem.right - m_rcItem.left; }
int CControlUI::GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
RECT CControlUI::GetPadding() const { return Scaled(m_rcPadding); }

void CControlUI::SetPadding(RECT rc) {
    m_rcPadding = rc;
    // A non-floating control changes its parent's layout, so the parent is asked to update; a
    // floating one updates only itself.
    if (!m_bFloat)
        NeedParentUpdate();
    else
        NeedUpdate();
}

SIZE CControlUI::GetFixedXY() const { return Scaled(m_cXY); }

void CControlUI::SetFixedXY(SIZE xy) {
    m_cXY = xy;
    if (!m_bFloat)
        NeedParentUpdate();
    else
        NeedUpdate();
}

int CControlUI::GetFixedWidth() const { return Scaled(m_cxyFixed.cx); }

void CControlUI::SetFixedWidth(int cx) {
    // A negative width is ignored and keeps the old value; an equal value still requests layout.
    if (cx < 0) return;
    m_cxyFixed.cx = cx;
    if (!m_bFloat)
        NeedParentUpdate();
    else
        NeedUpdate();
}

int CControlUI::GetFixedHeight() const { return Scaled(m_cxyFixed.cy); }

void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0) return;
    m_cxyFixed.cy = cy;
    if (!m_bFloat)
        NeedParentUpdate();
    else
        NeedUpdate();
}

int CControlUI::GetMinWidth() const { return Scaled(m_cxyMin.cx); }
void CControlUI::SetMinWidth(int cx) {
    // Equal and negative values are ignored, and the same holds for the other min and max setters.
    if (m_cxyMin.cx == cx || cx < 0) return;
    m_cxyMin.cx = cx;
    if (!m_bFloat)
        NeedParentUpdate();
    else
        NeedUpdate();
}
int CControlUI::GetMaxWidth() const { return Scaled(m_cxyMax.cx); }
void CControlUI::SetMaxWidth(int cx) {
    if (m_cxyMax.cx == cx || cx < 0) return;
    m_cxyMax.cx = cx;
    if (!m_bFloat)
        NeedParentUpdate();
    else
        NeedUpdate();
}
int CControlUI::GetMinHeight() const { return Scaled(m_cxyMin.cy); }
void CControlUI::SetMinHeight(int cy) {
    if (m_cxyMin.cy == cy || cy < 0) return;
    m_cxyMin.cy = cy;
    if (!m_bFloat)
        NeedParentUpdate();
    else
        NeedUpdate();
}
int CControlUI::GetMaxHeight() const { return Scaled(m_cxyMax.cy); }
void CControlUI::SetMaxHeight(int cy) {
    if (m_cxyMax.cy == cy || cy < 0) return;
    m_cxyMax.cy = cy;
    if (!m_bFloat)
        NeedParentUpdate();
    else
        NeedUpdate();
}

void CControlUI::SetRelativePos(SIZE move, SIZE zoom) {
    m_szRelativeMove = move;
    m_szRelativeZoom = zoom;
    // Relative positioning is on when any move or zoom part is non-zero. The reference parent size
    // is reset, so SetFloatPos records a new one at the next placement.
    m_bRelativePos = move.cx || move.cy || zoom.cx || zoom.cy;
    m_szRelativeParent = {0, 0};
}

void CControlUI::SetRelativeParentSize(SIZE size) { m_szRelativeParent = size; }

std::wstring CControlUI::GetToolTip() const { return m_sToolTip; }
void CControlUI::SetToolTip(const std::wstring& text) { m_sToolTip = text; }
wchar_t CControlUI::GetShortcut() const { return m_chShortcut; }
void CControlUI::SetShortcut(wchar_t ch) { m_chShortcut = ch; }
bool CControlUI::IsContextMenuUsed() const { return m_bMenuUsed; }
void CControlUI::SetContextMenuUsed(bool used) { m_bMenuUsed = used; }
const std::wstring& CControlUI::GetUserData() const { return m_sUserData; }
void CControlUI::SetUserData(const std::wstring& text) { m_sUserData = text; }

std::wstring CControlUI::GetVirtualWnd() const {
    // The name comes from the nearest ancestor that has one; if none does, it is empty.
    if (!m_sVirtualWnd.empty()) return m_sVirtualWnd;
    return m_pParent ? m_pParent->GetVirtualWnd() : std::wstring();
}

void CControlUI::SetVirtualWnd(const std::wstring& name) { m_sVirtualWnd = name; }

// Visible only when the control's own flag and the flag its container pushes down are both set.
bool CControlUI::IsVisible() const { return m_bVisible && m_bInternVisible; }

void CControlUI::SetVisible(bool visible) {
    if (m_bVisible == visible) return;
    // Layout is requested only when the combined visibility changes. Hiding also drops the focus
    // flag and the manager's focus if this control held it.
    bool wasVisible = IsVisible();
    m_bVisible = visible;
    if (!visible) m_bFocused = false;
    if (!visible && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
    if (IsVisible() != wasVisible) NeedParentUpdate();
}

void CControlUI::SetInternVisible(bool visible) {
    // Stored without a change check and without a layout request; a hidden control that holds
    // focus loses it.
    m_bInternVisible = visible;
    if (!visible && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
}

bool CControlUI::IsEnabled() const { return m_bEnabled; }

void CControlUI::SetEnabled(bool enable) {
    if (m_bEnabled == enable) return;
    m_bEnabled = enable;
    Invalidate();
}

bool CControlUI::IsMouseEnabled() const { return m_bMouseEnabled; }
void CControlUI::SetMouseEnabled(bool enable) { m_bMouseEnabled = enable; }
bool CControlUI::IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
void CControlUI::SetKeyboardEnabled(bool enable) { m_bKeyboardEnabled = enable; }
bool CControlUI::IsFocused() const { return m_bFocused; }
bool CControlUI::IsFloat() const { return m_bFloat; }

void CControlUI::SetFloat(bool isFloat) {
    if (m_bFloat == isFloat) return;
    m_bFloat = isFloat;
    NeedParentUpdate();
}

CControlUI* CControlUI::FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) {
    // Same filters as the container, except that hit testing also requires mouse input to be
    // enabled; proc makes the final choice.
    if ((flags & UIFIND_VISIBLE) != 0 && !IsVisible()) return nullptr;
    if ((flags & UIFIND_ENABLED) != 0 && !IsEnabled()) return nullptr;
    if ((flags & UIFIND_HITTEST) != 0 &&
        (!m_bMouseEnabled || !::PtInRect(&m_rcItem, *static_cast<LPPOINT>(data))))
        return nullptr;
    return proc(this, data);
}

void CControlUI::Invalidate() {
    // Hidden controls and controls without a manager are never repainted here.
    if (!IsVisible() || !m_pManager) return;
    RECT invalidateRc = m_rcItem;
    for (CControlUI* parent = m_pParent; parent; parent = parent->GetParent()) {
        RECT parentRc = parent->GetPos();
        // The area shrinks to each ancestor in turn: an item at (0,0,100,50) in a parent at
        // (50,0,300,200) repaints (50,0,100,50). If the area misses any ancestor, nothing is
        // repainted.
        if (!::IntersectRect(&invalidateRc, &invalidateRc, &parentRc)) return;
    }
    m_pManager->Invalidate(invalidateRc);
}

bool CControlUI::IsUpdateNeeded() const { return m_bUpdateNeeded; }

void CControlUI::NeedUpdate() {
    // A hidden control does not record that it needs an update.
    if (!IsVisible()) return;
    m_bUpdateNeeded = true;
    Invalidate();
    if (m_pManager) m_pManager->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
    // The parent re-lays out and repaints; a root control marks only itself. The manager is
    // notified in every case.
    if (m_pParent) {
        m_pParent->NeedUpdate();
        m_pParent->Invalidate();
    } else {
        NeedUpdate();
    }
    if (m_pManager) m_pManager->NeedUpdate();
}

DWORD CControlUI::GetAdjustColor(DWORD color) const {
    // HSL adjustment applies only when enabled on this control and a manager provides hue,
    // saturation and lightness.
    if (!m_bColorHSL || !m_pManager) return color;
    return CRenderEngine::AdjustColor(color, m_pManager->GetHue(), m_pManager->GetSaturation(),
                                      m_pManager->GetLightness());
}

void CControlUI::Init() {
    // DoInit runs before the OnInit listeners, so listeners see the subclass already initialised.
    DoInit();
    for (auto& listener : OnInit) listener(this);
}

void CControlUI::DoInit() {}

void CControlUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
    if (wcscmp(name, L"pos") == 0) {
        RECT rc = ParseRect(value);
        // A negative left or top means the right or bottom value is the offset from the far edge.
        // "10,20,110,50" gives offset (10,20) and size 100x30, while "-50,10,-10,40" gives x
        // offset -10, which GetFloatRect anchors to the parent's right edge, and width 40.
        SIZE xy = {rc.left >= 0 ? rc.left : rc.right, rc.top >= 0 ? rc.top : rc.bottom};
        SetFixedXY(xy);
        SetFixedWidth(rc.right - rc.left);  // a negative size keeps the previous one
        SetFixedHeight(rc.bottom - rc.top);
    } else if (wcscmp(name, L"relativepos") == 0) {
        RECT rc = ParseRect(value);
        // Left and top are the move percentages; right and bottom are the zoom percentages.
        SetRelativePos({rc.left, rc.top}, {rc.right, rc.bottom});
    } else if (wcscmp(name, L"padding") == 0) {
        SetPadding(ParseRect(value));
    } else if (wcscmp(name, L"bkcolor") == 0 || wcscmp(name, L"bkcolor1") == 0) {
        SetBkColor(ParseColor(value));
    } else if (wcscmp(name, L"bkcolor2") == 0) {
        SetBkColor2(ParseColor(value));
    } else if (wcscmp(name, L"bkcolor3") == 0) {
        SetBkColor3(ParseColor(value));
    } else if (wcscmp(name, L"bordercolor") == 0) {
        SetBorderColor(ParseColor(value));
    } else if (wcscmp(name, L"focusbordercolor") == 0) {
        SetFocusBorderColor(ParseColor(value));
    } else if (wcscmp(name, L"colorhsl") == 0) {
        SetColorHSL(ParseBool(value));
    } else if (wcscmp(name, L"bordersize") == 0) {
        // A value with a comma sets the four side sizes; without one it sets the single border
        // size.
        if (wcschr(value, L',')) {
            SetBorderSize(ParseRect(value));
        } else {
            SetBorderSize(ParseInt(value));
        }
    } else if (wcscmp(name, L"leftbordersize") == 0) {
        SetLeftBorderSize(ParseInt(value));
    } else if (wcscmp(name, L"topbordersize") == 0) {
        SetTopBorderSize(ParseInt(value));
    } else if (wcscmp(name, L"rightbordersize") == 0) {
        SetRightBorderSize(ParseInt(value));
    } else if (wcscmp(name, L"bottombordersize") == 0) {
        SetBottomBorderSize(ParseInt(value));
    } else if (wcscmp(name, L"borderstyle") == 0) {
        SetBorderStyle(ParseInt(value));
    } else if (wcscmp(name, L"borderround") == 0) {
        SetBorderRound(ParseSize(value));
    } else if (wcscmp(name, L"bkimage") == 0) {
        SetBkImage(value);
    } else if (wcscmp(name, L"width") == 0) {
        SetFixedWidth(ParseInt(value));
    } else if (wcscmp(name, L"height") == 0) {
        SetFixedHeight(ParseInt(value));
    } else if (wcscmp(name, L"minwidth") == 0) {
        SetMinWidth(ParseInt(value));
    } else if (wcscmp(name, L"minheight") == 0) {
        SetMinHeight(ParseInt(value));
    } else if (wcscmp(name, L"maxwidth") == 0) {
        SetMaxWidth(ParseInt(value));
    } else if (wcscmp(name, L"maxheight") == 0) {
        SetMaxHeight(ParseInt(value));
    } else if (wcscmp(name, L"name") == 0) {
        SetName(value);
    } else if (wcscmp(name, L"text") == 0) {
        SetText(value);
    } else if (wcscmp(name, L"tooltip") == 0) {
        SetToolTip(value);
    } else if (wcscmp(name, L"userdata") == 0) {
        SetUserData(value);
    } else if (wcscmp(name, L"enabled") == 0) {
        SetEnabled(ParseBool(value));
    } else if (wcscmp(name, L"mouse") == 0) {
        SetMouseEnabled(ParseBool(value));
    } else if (wcscmp(name, L"keyboard") == 0) {
        SetKeyboardEnabled(ParseBool(value));
    } else if (wcscmp(name, L"visible") == 0) {
        SetVisible(ParseBool(value));
    } else if (wcscmp(name, L"float") == 0) {
        SetFloat(ParseBool(value));
    } else if (wcscmp(name, L"shortcut") == 0) {
        // Only the first character of the value is kept.
        SetShortcut(value[0]);
    } else if (wcscmp(name, L"menu") == 0) {
        SetContextMenuUsed(ParseBool(value));
    } else if (wcscmp(name, L"virtualwnd") == 0) {
        // Names that match nothing are ignored silently.
        SetVirtualWnd(value);
    }
}

CControlUI* CControlUI::ApplyAttributeList(LPCWSTR list) {
    std::wstring name, value;
    LPCWSTR p = list;
    // Expects name="value" pairs separated by exactly one space, and any other character ends the
    // parse with the earlier pairs already applied. For example, name="ok" width="80" applies
    // both, then stops at the terminator. Values cannot contain a quote.
    while (p && *p) {
        name.clear();
        value.clear();
        while (*p && *p != L'=' && *p != L'"' && *p != L' ') name += *p++;
        if (name.empty() || *p++ != L'=') return this;
        if (*p++ != L'"') return this;
        while (*p && *p != L'"') value += *p++;
        if (*p++ != L'"') return this;
        SetAttribute(name.c_str(), value.c_str());
        if (*p++ != L' ') return this;
    }
    return this;
}

// The available size is ignored; the estimate is the fixed size scaled to pixels.
SIZE CControlUI::EstimateSize(SIZE) { return Scaled(m_cxyFixed); }

}  // namespace SkinUI
