// The window side of the paint manager: painting into an off-screen bitmap,
// input routing to controls, focus, timers, notifications and the message
// loop with its pre-message filters.
#include <olectl.h>
#include <windowsx.h>

#include <algorithm>
#include <memory>

#include "ui/AccessibleUI.h"
#include "ui/ButtonUI.h"
#include "ui/ControlUI.h"
#include "ui/GdiHandles.h"
#include "ui/OleaccApi.h"
#include "ui/TooltipWindow.h"
#include "ui/PaintManagerUI.h"
#include "ui/WindowDpi.h"

namespace SkinUI {

// Every manager attached by Init, in order of attachment; TranslateMessage scans it to find which
// manager owns a message, and TermWindowSide takes a manager out.
std::vector<CPaintManagerUI*> CPaintManagerUI::m_aPreMessages;

namespace {

// Posted by AddDelayedCleanup; MessageHandler deletes the queued controls when it arrives, after
// the current message has returned.
const UINT kDelayedCleanupMessage = WM_APP + 1;

// Width of the focus ring in layout units.
constexpr int kFocusMarkWidth = 2;
// Where a tip shows below the pointer (past the arrow), and its text's margin.
constexpr int kTooltipDrop = 20;
constexpr int kTooltipPadding = 4;

// Reflected messages: notifications of native child windows sent back to
// the child so that it can answer them itself (colours, edit changes).
const UINT kReflectBase = OCM__BASE;

// Builds an input event stamped with the tick count; callers set wKeyState or chKey afterwards
// where the message carries them.
TEventUI MakeEvent(int type, CControlUI* sender, POINT pt, WPARAM wParam = 0, LPARAM lParam = 0) {
    TEventUI e;
    e.Type = type;
    e.pSender = sender;
    e.dwTimestamp = ::GetTickCount();
    e.ptMouse = pt;
    e.wParam = wParam;
    e.lParam = lParam;
    return e;
}

// The signed macros keep negative coordinates, which arrive while the mouse is captured and the
// pointer is left of or above the client area.
POINT LParamPoint(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// Hit test for FindControl(POINT): the first control in the walk's order whose position contains
// the point.
CControlUI* CALLBACK FindControlFromPoint(CControlUI* control, LPVOID data) {
    const POINT* pt = static_cast<const POINT*>(data);
    RECT rc = control->GetPos();
    return ::PtInRect(&rc, *pt) ? control : nullptr;
}

// Returns null so the walk covers the whole tree; the list ends up in walk order, which is the tab
// order SetNextTabControl follows.
CControlUI* CALLBACK CollectTabStop(CControlUI* control, LPVOID data) {
    auto* list = static_cast<std::vector<CControlUI*>*>(data);
    if ((control->GetControlFlags() & UIFLAG_TABSTOP) && control->IsKeyboardEnabled())
        list->push_back(control);
    return nullptr;
}

// Matches only controls that expose the Button interface and are marked default.
CControlUI* CALLBACK FindDefaultButton(CControlUI* control, LPVOID) {
    auto* button = static_cast<CButtonUI*>(control->GetInterface(L"Button"));
    return button && button->IsDefault() ? control : nullptr;
}

// A push button takes Enter itself; options, edits and the rest pass it on
// to the window's default button.
bool IsPushButton(CControlUI* control) { return control && wcscmp(control->GetClass(), L"ButtonUI") == 0; }

// Bit 30 of a key message's lParam is set when the key was already down, that is, for
// auto-repeats.
constexpr LPARAM kKeyWasDown = 0x40000000;

// Collects each control that asked for layout without stopping the walk.
CControlUI* CALLBACK CollectUpdateNeeded(CControlUI* control, LPVOID data) {
    if (control->IsUpdateNeeded()) static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
    return nullptr;
}

// Asks each filter in turn (a copy of the list: a filter may add or remove
// filters); true when one handled the message, with its result in lRes.
bool RunFilters(std::vector<IMessageFilterUI*> filters, UINT uMsg, WPARAM wParam, LPARAM lParam,
                LRESULT& lRes) {
    // A filter's result is taken only when it sets handled; a result without handled is dropped.
    for (IMessageFilterUI* filter : filters) {
        bool handled = false;
        LRESULT res = filter->MessageHandler(uMsg, wParam, lParam, handled);
        if (handled) {
            lRes = res;
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- Attaching ----

void CPaintManagerUI::Init(HWND hWnd, LPCWSTR name) {
    // Timers are bound to the previous window handle, so attaching to another window drops them
    // all.
    if (m_hWndPaint != hWnd) RemoveAllTimers();
    m_hWndPaint = hWnd;
    if (name) m_sName = name;
    // A DC is taken only when none is held; ReleasePaintDC gives it back.
    if (m_hDcPaint == nullptr && hWnd) m_hDcPaint = ::GetDC(hWnd);
    // The fonts are rebuilt for the window's DPI before any layout.
    if (hWnd) SetDpi(WindowDpi(hWnd));
    RefreshHighContrast();
    // Registered once, however many times Init runs.
    if (std::find(m_aPreMessages.begin(), m_aPreMessages.end(), this) == m_aPreMessages.end())
        m_aPreMessages.push_back(this);
}

SIZE CPaintManagerUI::GetClientSize() const {
    RECT rc = {0, 0, 0, 0};
    if (m_hWndPaint) ::GetClientRect(m_hWndPaint, &rc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

// Focus leaves the old tree first, then every event pointer is cleared so none points into it. The
// old root is not deleted here but queued for the cleanup message.
bool CPaintManagerUI::AttachDialog(CControlUI* control) {
    SetFocus(nullptr);
    m_pEventKey = m_pEventHover = m_pEventClick = m_pInitialFocus = nullptr;
    if (m_pRoot) AddDelayedCleanup(m_pRoot);
    m_pRoot = control;
    // These flags force a full layout, the windowinit notification and the initial focus at the
    // next paint.
    m_bUpdateNeeded = true;
    m_bFirstLayout = true;
    m_bFocusNeeded = true;
    return InitControls(control);
}

void CPaintManagerUI::AddDelayedCleanup(CControlUI* control) {
    if (!control) return;
    control->SetManager(this, nullptr, false);
    m_aDelayedCleanup.push_back(control);
    // Without a live window no message is posted, and the control waits until TermWindowSide
    // deletes it.
    if (m_hWndPaint && ::IsWindow(m_hWndPaint)) ::PostMessageW(m_hWndPaint, kDelayedCleanupMessage, 0, 0);
}

// The tooltip and the accessible object go first, then the manager leaves pre-message routing,
// then timers, queued controls and notifications are freed, and the DC is released while the
// window handle is still stored.
void CPaintManagerUI::TermWindowSide() {
    delete m_pTooltip;
    m_pTooltip = nullptr;
    m_pTooltipControl = nullptr;
    m_hwndTooltip = nullptr;
    if (m_pAccessible) {
        // A reader may hold the object longer than the window lives.
        m_pAccessible->Disconnect();
        m_pAccessible->Release();
        m_pAccessible = nullptr;
    }
    m_aPreMessages.erase(std::remove(m_aPreMessages.begin(), m_aPreMessages.end(), this),
                         m_aPreMessages.end());
    RemoveAllTimers();
    for (CControlUI* control : m_aDelayedCleanup) delete control;
    m_aDelayedCleanup.clear();
    for (TNotifyUI* msg : m_aAsyncNotify) delete msg;
    m_aAsyncNotify.clear();
    m_mOptionGroup.clear();
    m_offscreen.Reset();
    m_background.Reset();
    ReleasePaintDC();
    // Every event pointer is cleared because the destructor deletes the tree next.
    m_pFocus = m_pEventHover = m_pEventClick = m_pEventKey = m_pInitialFocus = nullptr;
}

void CPaintManagerUI::ReleasePaintDC() {
    if (m_hDcPaint) ::ReleaseDC(m_hWndPaint, m_hDcPaint);
    m_hDcPaint = nullptr;
}

void CPaintManagerUI::ReapWindowSide(CControlUI* control) {
    if (!control) return;
    // Forgetting the root drops every reference into the tree.
    bool all = control == m_pRoot;
    if (all || control == m_pFocus) m_pFocus = nullptr;
    if (all || control == m_pEventHover) m_pEventHover = nullptr;
    if (all || control == m_pEventClick) m_pEventClick = nullptr;
    if (all || control == m_pEventKey) m_pEventKey = nullptr;
    if (all || control == m_pInitialFocus) m_pInitialFocus = nullptr;
    // HideTooltip also clears m_pTooltipControl.
    if (all || control == m_pTooltipControl) HideTooltip();
    if (all) {
        RemoveAllTimers();
    } else {
        // Only this control's timers are deleted; the others keep running.
        KillTimer(control);
    }
    // Queued notifications from the control are deleted, or all of them when the root goes, so
    // DeliverAsyncNotifications never reaches a freed sender.
    auto queued = std::remove_if(m_aAsyncNotify.begin(), m_aAsyncNotify.end(), [&](TNotifyUI* msg) {
        if (!all && msg->pSender != control) return false;
        delete msg;
        return true;
    });
    m_aAsyncNotify.erase(queued, m_aAsyncNotify.end());
    // The control is taken out of every option group; a group left empty stays as an empty list.
    for (auto& group : m_mOptionGroup) {
        auto& members = group.second;
        members.erase(std::remove(members.begin(), members.end(), control), members.end());
    }
}

void CPaintManagerUI::ReleaseSharedDrawingObjects() {}

// ---- Updating and painting ----

void CPaintManagerUI::NeedUpdate() { m_bUpdateNeeded = true; }

void CPaintManagerUI::Invalidate() {
    // FALSE asks for no background erase; WM_ERASEBKGND is answered without erasing, and the paint
    // covers the whole area.
    if (m_hWndPaint) ::InvalidateRect(m_hWndPaint, nullptr, FALSE);
}

void CPaintManagerUI::Invalidate(RECT& rc) {
    if (m_hWndPaint) ::InvalidateRect(m_hWndPaint, &rc, FALSE);
}

void CPaintManagerUI::SetTransparent(int opacity) {
    // The stored value is clamped, but the layered style follows the raw argument: 0..255 makes
    // the window layered with that alpha, while 300 stores 255 and removes the style.
    m_nOpacity = std::min(255, std::max(0, opacity));
    if (!m_hWndPaint) return;
    LONG ex = ::GetWindowLongW(m_hWndPaint, GWL_EXSTYLE);
    if (opacity >= 0 && opacity <= 255) {
        ::SetWindowLongW(m_hWndPaint, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        ::SetLayeredWindowAttributes(m_hWndPaint, 0, static_cast<BYTE>(opacity), LWA_ALPHA);
    } else {
        ::SetWindowLongW(m_hWndPaint, GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
    }
}

void CPaintManagerUI::SetBackgroundTransparent(bool transparent) { m_bAlphaBackground = transparent; }

// Lays the tree out when it asked for it; true when the first layout ran.
static void LayOut(CControlUI* root, HWND hwnd, bool fullPass) {
    // A full pass gives the root the whole client area; otherwise each control that asked for
    // layout is laid out again at its current position.
    RECT client = {};
    ::GetClientRect(hwnd, &client);
    if (fullPass) {
        root->SetPos(client);
        return;
    }
    std::vector<CControlUI*> pending;
    // Collected first, so the walk has finished before any SetPos runs.
    root->FindControl(CollectUpdateNeeded, &pending, UIFIND_VISIBLE | UIFIND_ME_FIRST);
    for (CControlUI* control : pending) control->SetPos(control->GetPos());
}

// Draws only rcPaint: the root and the focus ring go into the off-screen bitmap clipped to it, and
// only that rectangle is copied to target, so rcPaint {10, 10, 50, 30} copies a 40 by 20 block at
// 10, 10.
void CPaintManagerUI::PaintInto(HDC target, const RECT& rcPaint) {
    RECT client = {};
    ::GetClientRect(m_hWndPaint, &client);
    int cx = client.right - client.left, cy = client.bottom - client.top;
    // A zero-sized client area, as when minimized, paints nothing.
    if (cx <= 0 || cy <= 0) return;
    // The buffer is made at the client size on first use and kept; UpdateLayout resets it after a
    // full layout, so the next paint makes one at the new size.
    if (!m_offscreen && !m_offscreen.Create(m_hDcPaint, cx, cy)) {
        // Short of memory or handles: drawn straight, buffered again later.
        m_pRoot->DoPaint(target, rcPaint);
        PaintFocusMark(target);
        return;
    }
    if (m_bAlphaBackground && !m_background) {
        // The window's content found at the first paint stays the background.
        if (m_background.Create(m_hDcPaint, cx, cy))
            ::BitBlt(m_background.Get(), 0, 0, cx, cy, target, 0, 0, SRCCOPY);
    }
    HDC offscreen = m_offscreen.Get();
    // The DC state is saved so the clip set for this paint does not carry into the next one.
    int saved = ::SaveDC(offscreen);
    ::IntersectClipRect(offscreen, rcPaint.left, rcPaint.top, rcPaint.right, rcPaint.bottom);
    // Each paint starts from the captured background, so earlier drawing in the buffer does not
    // show through.
    if (m_bAlphaBackground && m_background)
        ::BitBlt(offscreen, rcPaint.left, rcPaint.top, rcPaint.right - rcPaint.left,
                 rcPaint.bottom - rcPaint.top, m_background.Get(), rcPaint.left, rcPaint.top, SRCCOPY);
    m_pRoot->DoPaint(offscreen, rcPaint);
    PaintFocusMark(offscreen);
    ::RestoreDC(offscreen, saved);
    ::BitBlt(target, rcPaint.left, rcPaint.top, rcPaint.right - rcPaint.left, rcPaint.bottom - rcPaint.top,
             offscreen, rcPaint.left, rcPaint.top, SRCCOPY);
}

void CPaintManagerUI::UpdateLayout() {
    // The flag is cleared before layout so that a request made during layout sets it again, which
    // OnPaint sees and turns into another paint.
    if (!m_bUpdateNeeded || !m_pRoot) return;
    m_bUpdateNeeded = false;
    RECT client = {};
    ::GetClientRect(m_hWndPaint, &client);
    // An empty client area skips layout, with the flag already cleared.
    if (::IsRectEmpty(&client)) return;
    // A request from the root itself means a full pass; requests only from inner controls lay out
    // just those controls.
    bool full = m_pRoot->IsUpdateNeeded();
    LayOut(m_pRoot, m_hWndPaint, full);
    if (full) m_offscreen.Reset();  // a new size needs a new buffer (the background is kept)
    // windowinit is sent synchronously, once per attached root, after its first layout.
    if (m_bFirstLayout) {
        m_bFirstLayout = false;
        SendNotify(m_pRoot, L"windowinit", 0, 0, false);
    }
}

bool CPaintManagerUI::OnPaint() {
    RECT rcPaint = {};
    // With no update region there is nothing to paint, and the message counts as handled.
    if (!::GetUpdateRect(m_hWndPaint, &rcPaint, FALSE)) return true;
    // Without a tree the region is still validated by BeginPaint and EndPaint; otherwise WM_PAINT
    // would keep arriving.
    if (!m_pRoot) {
        PAINTSTRUCT ps;
        ::BeginPaint(m_hWndPaint, &ps);
        ::EndPaint(m_hWndPaint, &ps);
        return true;
    }
    // Layout and initial focus run before BeginPaint, so the paint shows the final positions and
    // the focus ring.
    UpdateLayout();
    if (m_bFocusNeeded) TakeInitialFocus();
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWndPaint, &ps);
    if (m_bOffscreenPaint)
        PaintInto(ps.hdc, ps.rcPaint);
    else {
        m_pRoot->DoPaint(ps.hdc, ps.rcPaint);
        PaintFocusMark(ps.hdc);
    }
    ::EndPaint(m_hWndPaint, &ps);
    // A layout requested during painting leads to a fresh paint of the whole window.
    if (m_bUpdateNeeded) ::InvalidateRect(m_hWndPaint, nullptr, FALSE);
    return true;
}

// ---- Focus ----

void CPaintManagerUI::SetFocus(CControlUI* control) {
    // The window takes native focus whenever the focus moves to a different control, null
    // included, so keys come to this window rather than a native child.
    HWND focusWnd = ::GetFocus();
    if (m_hWndPaint && focusWnd != m_hWndPaint && control != m_pFocus) ::SetFocus(m_hWndPaint);
    if (control == m_pFocus) return;
    InvalidateFocusMark(m_pFocus);
    // m_pFocus is cleared before the old control's handler runs, so that handler sees no focus;
    // the killfocus event names the new control as its sender.
    if (m_pFocus) {
        TEventUI e = MakeEvent(UIEVENT_KILLFOCUS, control, m_ptLastMousePos);
        CControlUI* old = m_pFocus;
        m_pFocus = nullptr;
        old->Event(e);
        SendNotify(old, L"killfocus");
    }
    // A null, foreign, hidden or disabled target ends with no focus at all, since the old one is
    // already gone.
    if (!control || control->GetManager() != this || !control->IsVisible() || !control->IsEnabled()) return;
    // Focus given before the window painted (a click, the code) wins over
    // the one it was to start with.
    m_pInitialFocus = nullptr;
    m_bFocusNeeded = false;
    m_pFocus = control;
    InvalidateFocusMark(control);
    TEventUI e = MakeEvent(UIEVENT_SETFOCUS, control, m_ptLastMousePos);
    control->Event(e);
    // An edit's native box tells of its own focus.
    if (m_pFocus == control && !control->GetInterface(L"Edit")) NotifyAccessibleEvent(EVENT_OBJECT_FOCUS, control);
    SendNotify(control, L"setfocus");
}

void CPaintManagerUI::SetFocusNeeded(CControlUI* control) {
    // The window takes native focus even when the control is null, which then does nothing more.
    if (m_hWndPaint) ::SetFocus(m_hWndPaint);
    if (!control) return;
    SetFocus(control);
    // Cleared again so the next paint does not replace this choice with the initial focus.
    m_bFocusNeeded = false;
}

void CPaintManagerUI::SetInitialFocus(CControlUI* control) {
    m_pInitialFocus = control;
    m_bFocusNeeded = true;
}

void CPaintManagerUI::TakeInitialFocus() {
    // The stored control is used only once, and it is cleared before use. When it is gone, hidden,
    // disabled or does not keep the focus, the first tab stop takes it instead.
    CControlUI* control = m_pInitialFocus;
    m_pInitialFocus = nullptr;
    m_bFocusNeeded = false;
    if (control && control->IsVisible() && control->IsEnabled()) {
        SetFocus(control);
        if (m_pFocus == control) return;
    }
    SetNextTabControl();
}

// ---- High contrast ----

namespace {
// -1 reads the system setting; the 0 and 1 set by tests override it.
int g_highContrastForTest = -1;
}  // namespace

void CPaintManagerUI::SetHighContrastForTest(int state) { g_highContrastForTest = state; }

DWORD CPaintManagerUI::SystemColor(int index) {
    COLORREF c = ::GetSysColor(index);
    // COLORREF keeps red in the low byte; this moves it to 0xAARRGGBB with full alpha, so RGB(255,
    // 0, 0), stored as 0x000000FF, becomes 0xFFFF0000.
    return 0xFF000000 | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

bool CPaintManagerUI::RefreshHighContrast() {
    bool on = false;
    if (g_highContrastForTest >= 0) {
        on = g_highContrastForTest != 0;
    } else {
        HIGHCONTRASTW hc = {};
        hc.cbSize = sizeof(hc);
        // A failed query counts as off.
        on = ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(hc), &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON);
    }
    // Returns true only on a change, so callers repaint only then.
    if (on == m_bHighContrast) return false;
    m_bHighContrast = on;
    return true;
}

// ---- Tool tips ----

// The pointer rested on a control: its tip shows just below the pointer.
void CPaintManagerUI::ShowTooltip(CControlUI* control, POINT pt) {
    // A control without a tip, or one of another manager, hides any tip shown.
    if (control->GetToolTip().empty() || control->GetManager() != this) {
        HideTooltip();
        return;
    }
    // The tip window object is made on first use and kept until TermWindowSide; later tips reuse
    // it.
    if (!m_pTooltip) m_pTooltip = new CTooltipWindow;
    // The drop is added in client coordinates at the current scale, then the point is turned into
    // a screen point for the popup.
    POINT at = {pt.x, pt.y + Scale(kTooltipDrop)};
    ::ClientToScreen(m_hWndPaint, &at);
    // Index -1 picks the default font through GetFontInfo's fallback.
    m_pTooltip->Show(m_hWndPaint, control->GetToolTip(), at, GetFont(-1), Scale(kTooltipPadding));
    m_hwndTooltip = m_pTooltip->GetHWND();
    m_pTooltipControl = control;
}

void CPaintManagerUI::HideTooltip() {
    // The window object stays for reuse.
    m_pTooltipControl = nullptr;
    if (m_pTooltip) m_pTooltip->Hide();
}

// ---- Focus mark and default button ----

void CPaintManagerUI::ShowFocusMark() {
    // Once shown, the mark stays for the manager's life; nothing here hides it again.
    if (m_bFocusMarkShown) return;
    m_bFocusMarkShown = true;
    InvalidateFocusMark(m_pFocus);
}

// A ring just outside the control, so that it shows around pictures that
// fill their control and around a native edit box open over one.
RECT CPaintManagerUI::FocusMarkRect(CControlUI* control) const {
    RECT rc = control->GetPos();
    // With a scaled width of 2, a control at {10, 10, 60, 30} gets the ring rectangle {8, 8, 62,
    // 32}.
    const int width = Scale(kFocusMarkWidth);
    ::InflateRect(&rc, width, width);
    return rc;
}

void CPaintManagerUI::InvalidateFocusMark(CControlUI* control) {
    // Nothing is repainted before the mark is first shown or without a window.
    if (!m_bFocusMarkShown || !control || !m_hWndPaint) return;
    RECT rc = FocusMarkRect(control);
    Invalidate(rc);
}

void CPaintManagerUI::PaintFocusMark(HDC hDC) {
    // A colour with zero alpha counts as unset and draws no ring; high contrast replaces the
    // colour with the system highlight.
    if (!m_bFocusMarkShown || !m_pFocus || !m_pFocus->IsVisible() || !IsFocusMarkColorSet()) return;
    const DWORD color = m_bHighContrast ? SystemColor(COLOR_HIGHLIGHT) : m_dwFocusMarkColor;
    CRenderEngine::DrawRect(hDC, FocusMarkRect(m_pFocus), Scale(kFocusMarkWidth), color);
}

bool CPaintManagerUI::NotifyAccessibleEvent(DWORD event, CControlUI* control) {
    if (!m_hWndPaint || !control) return false;
    // The child id is the control's position in the accessible object's list plus one, because id
    // 0 stands for the client object itself: the third child gets id 3.
    std::vector<CControlUI*> children = CAccessibleUI::ChildrenOf(*this);
    auto it = std::find(children.begin(), children.end(), control);
    if (it == children.end()) return false;
    ::NotifyWinEvent(event, m_hWndPaint, OBJID_CLIENT, static_cast<LONG>(it - children.begin()) + 1);
    return true;
}

bool CPaintManagerUI::OnGetObject(WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    // Only the client object is served; other object ids go to default handling.
    if (static_cast<LONG>(lParam) != OBJID_CLIENT || !m_pRoot) return false;
    // Made at the first request and kept; TermWindowSide disconnects it.
    if (!m_pAccessible) m_pAccessible = new CAccessibleUI(this);
    lRes = Oleacc().LresultFromObject(__uuidof(IAccessible), wParam, m_pAccessible);
    // Zero means the object could not be handed over, and the message then goes to default
    // handling.
    return lRes != 0;
}

CControlUI* CPaintManagerUI::GetDefaultButton() const {
    if (!m_pRoot) return nullptr;
    // The first visible, enabled default button in walk order, starting with the root.
    return m_pRoot->FindControl(FindDefaultButton, nullptr, UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
}

// Enter presses the focused push button (the control does that itself) or
// else the default button, once per press: the key's repeats click nothing.
bool CPaintManagerUI::OnReturnKey(LPARAM lParam) {
    // A focused push button handles Enter itself, so the key is passed on.
    if (IsPushButton(m_pFocus)) return false;
    CControlUI* button = GetDefaultButton();
    if (!button) return false;
    // With a default button every press, repeats included, is reported handled, so Enter never
    // reaches the focused control; only the first press activates the button.
    if (!(lParam & kKeyWasDown)) button->Activate();
    return true;
}

bool CPaintManagerUI::SetNextTabControl(bool forward) {
    m_bFocusNeeded = false;
    if (!m_pRoot) return false;
    std::vector<CControlUI*> stops;
    m_pRoot->FindControl(CollectTabStop, &stops, UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
    if (stops.empty()) return false;
    // The order wraps around: with stops A, B, C and focus on C, forward goes to A; with focus on
    // B, backward goes to A; with focus on none of them, forward takes A and backward takes C.
    auto it = std::find(stops.begin(), stops.end(), m_pFocus);
    CControlUI* next = nullptr;
    if (it == stops.end())
        next = forward ? stops.front() : stops.back();
    else if (forward)
        next = (it + 1 == stops.end()) ? stops.front() : *(it + 1);
    else
        next = (it == stops.begin()) ? stops.back() : *(it - 1);
    // SetFocus may refuse the stop, and the method still returns true.
    SetFocus(next);
    return true;
}

// ---- Timers ----

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT timerId, UINT elapse) {
    if (!control || !m_hWndPaint) return false;
    for (TTimerInfo* t : m_aTimers) {
        // Timers are keyed by control, window and local id.
        if (t->pSender == control && t->hWnd == m_hWndPaint && t->nLocalID == timerId) {
            // A live timer is not restarted; a killed one restarts under its old window id with
            // the new interval.
            if (!t->bKilled) return false;
            if (!::SetTimer(m_hWndPaint, t->uWinTimer, elapse, nullptr)) return false;
            t->bKilled = false;
            return true;
        }
    }
    // Window timer ids cycle through 0..254; from the starting 0x1000 the first id is 0x1001 %
    // 0xFF = 17.
    m_uTimerID = (m_uTimerID + 1) % 0xFF;
    // When the system refuses the timer, no entry is kept.
    if (!::SetTimer(m_hWndPaint, m_uTimerID, elapse, nullptr)) return false;
    auto* t = new TTimerInfo;
    t->pSender = control;
    t->nLocalID = timerId;
    t->hWnd = m_hWndPaint;
    t->uWinTimer = m_uTimerID;
    m_aTimers.push_back(t);
    return true;
}

// Marks the entry killed but keeps it, so SetTimer with the same id can restart it; the window's
// timer is killed only while the window exists.
bool CPaintManagerUI::KillTimer(CControlUI* control, UINT timerId) {
    for (TTimerInfo* t : m_aTimers) {
        if (t->pSender == control && t->hWnd == m_hWndPaint && t->nLocalID == timerId) {
            if (!t->bKilled) {
                if (::IsWindow(m_hWndPaint)) ::KillTimer(t->hWnd, t->uWinTimer);
                t->bKilled = true;
            }
            return true;
        }
    }
    return false;
}

void CPaintManagerUI::KillTimer(CControlUI* control) {
    // Unlike the two-argument form, this deletes the control's entries, whether killed or not.
    auto it = std::remove_if(m_aTimers.begin(), m_aTimers.end(), [&](TTimerInfo* t) {
        if (t->pSender != control || t->hWnd != m_hWndPaint) return false;
        if (!t->bKilled && ::IsWindow(t->hWnd)) ::KillTimer(t->hWnd, t->uWinTimer);
        delete t;
        return true;
    });
    m_aTimers.erase(it, m_aTimers.end());
}

void CPaintManagerUI::RemoveAllTimers() {
    // Deletes every entry, stopping those still running while their window exists.
    for (TTimerInfo* t : m_aTimers) {
        if (!t->bKilled && ::IsWindow(t->hWnd)) ::KillTimer(t->hWnd, t->uWinTimer);
        delete t;
    }
    m_aTimers.clear();
}

// ---- Capture, groups, listeners ----

void CPaintManagerUI::SetCapture() {
    ::SetCapture(m_hWndPaint);
    m_bMouseCapture = true;
}

void CPaintManagerUI::ReleaseCapture() {
    ::ReleaseCapture();
    m_bMouseCapture = false;
}

bool CPaintManagerUI::AddOptionGroup(LPCWSTR group, CControlUI* control) {
    // The group is created on first use; a control already in it is refused.
    auto& members = m_mOptionGroup[group];
    if (std::find(members.begin(), members.end(), control) != members.end()) return false;
    members.push_back(control);
    return true;
}

std::vector<CControlUI*>* CPaintManagerUI::GetOptionGroup(LPCWSTR group) {
    auto it = m_mOptionGroup.find(group);
    return it == m_mOptionGroup.end() ? nullptr : &it->second;
}

void CPaintManagerUI::RemoveOptionGroup(LPCWSTR group, CControlUI* control) {
    auto it = m_mOptionGroup.find(group);
    if (it == m_mOptionGroup.end()) return;
    auto& members = it->second;
    members.erase(std::remove(members.begin(), members.end(), control), members.end());
    // A group left empty is erased, so GetOptionGroup then returns null for it.
    if (members.empty()) m_mOptionGroup.erase(it);
}

void CPaintManagerUI::RemoveAllOptionGroups() { m_mOptionGroup.clear(); }

namespace {
template <class T>
bool AddUnique(std::vector<T*>& list, T* item) {
    // Null and duplicates are refused, so each item is called once per message.
    if (!item || std::find(list.begin(), list.end(), item) != list.end()) return false;
    list.push_back(item);
    return true;
}
template <class T>
bool RemoveItem(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}
}  // namespace

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) { return AddUnique(m_aNotifiers, notifier); }
bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) { return RemoveItem(m_aNotifiers, notifier); }
bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) {
    return AddUnique(m_aPreMessageFilters, filter);
}
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) {
    return RemoveItem(m_aPreMessageFilters, filter);
}
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
    return AddUnique(m_aMessageFilters, filter);
}
bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
    return RemoveItem(m_aMessageFilters, filter);
}

// ---- Notifications ----

void CPaintManagerUI::SendNotify(CControlUI* control, LPCWSTR type, WPARAM wParam, LPARAM lParam,
                                 bool async) {
    TNotifyUI msg;
    msg.pSender = control;
    msg.sType = type;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, async);
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool async) {
    // Messages from a control of another manager are dropped; a null sender is allowed and reaches
    // only the notifiers.
    if (msg.pSender && msg.pSender->GetManager() != this) return;
    // Mouse position, time and virtual window are stamped when the message is sent, not when an
    // async one is delivered.
    msg.ptMouse = m_ptLastMousePos;
    msg.dwTimestamp = ::GetTickCount();
    if (msg.pSender) msg.sVirtualWnd = msg.pSender->GetVirtualWnd();
    if (async) {
        // Async messages are copied to the heap and delivered at the start of the next
        // MessageHandler call.
        m_aAsyncNotify.push_back(new TNotifyUI(msg));
        return;
    }
    Deliver(msg);
}

void CPaintManagerUI::Deliver(TNotifyUI& msg) {
    if (msg.pSender) {
        // Copies: a listener may add or remove listeners.
        auto listeners = msg.pSender->OnNotify;
        // A listener returning false stops the sender's remaining listeners, but the notifiers
        // still get the message.
        for (auto& listener : listeners)
            if (!listener(msg)) break;
    }
    // A notifier removed by an earlier one (and perhaps deleted) is skipped.
    std::vector<INotifyUI*> notifiers = m_aNotifiers;
    for (INotifyUI* notifier : notifiers)
        if (std::find(m_aNotifiers.begin(), m_aNotifiers.end(), notifier) != m_aNotifiers.end())
            notifier->Notify(msg);
}

void CPaintManagerUI::DeliverAsyncNotifications() {
    // Each message is taken off the queue before delivery, so one queued by a handler is delivered
    // in the same loop; unique_ptr frees each after delivery.
    while (!m_aAsyncNotify.empty()) {
        std::unique_ptr<TNotifyUI> msg(m_aAsyncNotify.front());
        m_aAsyncNotify.erase(m_aAsyncNotify.begin());
        Deliver(*msg);
    }
}

// ---- Lookup ----

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
    if (!m_pRoot) return nullptr;
    // Topmost first, visible and hit-testable controls only; null over no control.
    return m_pRoot->FindControl(FindControlFromPoint, &pt,
                                UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

// ---- Messages ----

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    // Any key press shows the focus mark, even one that a filter then takes.
    if (uMsg == WM_KEYDOWN || uMsg == WM_SYSKEYDOWN) ShowFocusMark();
    if (RunFilters(m_aPreMessageFilters, uMsg, wParam, lParam, lRes)) return true;
    if (uMsg == WM_KEYDOWN && wParam == VK_TAB && m_pRoot) {
        // GetKeyState is negative while Shift is down, which gives the backward tab order.
        SetNextTabControl(::GetKeyState(VK_SHIFT) >= 0);
        return true;
    }
    // Enter is consumed only when OnReturnKey finds a default button to press.
    if (uMsg == WM_KEYDOWN && wParam == VK_RETURN && m_pRoot) return OnReturnKey(lParam);
    return false;
}

bool CPaintManagerUI::TranslateMessage(const LPMSG msg) {
    // Managers are walked over a copy, each checked against the live list, because handlers may
    // attach or release managers.
    bool child = (::GetWindowLongW(msg->hwnd, GWL_STYLE) & WS_CHILD) != 0;
    std::vector<CPaintManagerUI*> managers = m_aPreMessages;
    for (CPaintManagerUI* pm : managers) {
        if (std::find(m_aPreMessages.begin(), m_aPreMessages.end(), pm) == m_aPreMessages.end()) continue;
        bool mine = msg->hwnd == pm->m_hWndPaint;
        // A child window's messages belong to the manager of a window above it.
        for (HWND up = child ? ::GetParent(msg->hwnd) : nullptr; up && !mine; up = ::GetParent(up))
            mine = up == pm->m_hWndPaint;
        if (!mine) continue;
        LRESULT res = 0;
        // Only the first manager owning the window answers, even when it does not handle the
        // message.
        return pm->PreMessageHandler(msg->message, msg->wParam, msg->lParam, res);
    }
    return false;
}

void CPaintManagerUI::MessageLoop() {
    MSG msg = {};
    // GetMessageW returns 0 for WM_QUIT and -1 on error; both end the loop.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

void CPaintManagerUI::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    // Tracking is asked for once and again only after WM_MOUSEHOVER or WM_MOUSELEAVE, which each
    // end it and clear the flag; the hover comes after 400 ms without moving.
    if (!m_bMouseTracking) {
        TRACKMOUSEEVENT tme = {};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_HOVER | TME_LEAVE;
        tme.hwndTrack = m_hWndPaint;
        tme.dwHoverTime = 400;
        ::TrackMouseEvent(&tme);
        m_bMouseTracking = true;
    }
    POINT pt = LParamPoint(lParam);
    m_ptLastMousePos = pt;
    CControlUI* hover = FindControl(pt);
    // A point over another manager's control is ignored altogether: no leave, enter or move is
    // sent.
    if (hover && hover->GetManager() != this) return;
    if (hover != m_pTooltipControl) HideTooltip();
    // The leave goes to the previous control with m_pEventHover cleared first; the event names the
    // new control as sender.
    if (hover != m_pEventHover && m_pEventHover) {
        TEventUI e = MakeEvent(UIEVENT_MOUSELEAVE, hover, pt, wParam, lParam);
        CControlUI* old = m_pEventHover;
        m_pEventHover = nullptr;
        old->Event(e);
    }
    if (hover != m_pEventHover && hover) {
        TEventUI e = MakeEvent(UIEVENT_MOUSEENTER, hover, pt, wParam, lParam);
        m_pEventHover = hover;
        hover->Event(e);
    }
    // While the left button is held, moves go to the pushed control, even outside it.
    CControlUI* target = m_pEventClick ? m_pEventClick : hover;
    if (target) {
        TEventUI e = MakeEvent(UIEVENT_MOUSEMOVE, target, pt, wParam, lParam);
        e.wKeyState = static_cast<WORD>(wParam);
        target->Event(e);
    }
}

void CPaintManagerUI::OnMouseLeave() {
    m_bMouseTracking = false;
    HideTooltip();
    if (m_pEventClick) return;  // the pushed control keeps the mouse until release
    if (CControlUI* old = m_pEventHover) {
        m_pEventHover = nullptr;
        TEventUI e = MakeEvent(UIEVENT_MOUSELEAVE, old, m_ptLastMousePos);
        old->Event(e);
    }
}

void CPaintManagerUI::OnButtonDown(int type, ButtonHold hold, WPARAM wParam, LPARAM lParam) {
    HideTooltip();
    POINT pt = LParamPoint(lParam);
    m_ptLastMousePos = pt;
    CControlUI* control = FindControl(pt);
    // A press on the control whose native box has the focus (on its margin
    // around the box) keeps the box open; any other press takes the focus.
    HWND focus = ::GetFocus();
    if (!(control && control == m_pFocus && focus && ::IsChild(m_hWndPaint, focus))) ::SetFocus(m_hWndPaint);
    if (!control || control->GetManager() != this) return;
    // A right press neither becomes the pushed control nor captures the mouse, so its release is
    // not routed to it.
    if (hold == ButtonHold::kUntilRelease) m_pEventClick = control;
    control->SetFocus();
    // Capture keeps mouse messages, the release included, coming to this window when the pointer
    // leaves it.
    if (hold == ButtonHold::kUntilRelease) SetCapture();
    TEventUI e = MakeEvent(type, control, pt, wParam, lParam);
    e.wKeyState = static_cast<WORD>(wParam);
    control->Event(e);
}

void CPaintManagerUI::OnButtonUp(WPARAM wParam, LPARAM lParam) {
    POINT pt = LParamPoint(lParam);
    m_ptLastMousePos = pt;
    // A release without a held press, such as one whose press came outside the window, only
    // records the position.
    if (!m_pEventClick) return;
    ReleaseCapture();
    CControlUI* pushed = m_pEventClick;
    // Cleared before the event, so the handler sees no pushed control.
    m_pEventClick = nullptr;
    TEventUI e = MakeEvent(UIEVENT_BUTTONUP, pushed, pt, wParam, lParam);
    e.wKeyState = static_cast<WORD>(wParam);
    pushed->Event(e);
}

bool CPaintManagerUI::ReflectToChild(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    // WM_NOTIFY names its sender in the NMHDR; the colour and command messages carry the child's
    // handle in lParam.
    HWND child =
        uMsg == WM_NOTIFY ? reinterpret_cast<LPNMHDR>(lParam)->hwndFrom : reinterpret_cast<HWND>(lParam);
    // The window's own handle is never used, since that would send the message back to itself.
    if (!child || !::IsWindow(child) || child == m_hWndPaint) return false;
    // The reflected code is the message plus the base, so WM_COMMAND arrives at the child as
    // OCM_COMMAND.
    lRes = ::SendMessageW(child, kReflectBase + uMsg, wParam, lParam);
    return true;
}

bool CPaintManagerUI::OnDelayedCleanup() {
    std::vector<CControlUI*> doomed;
    // Swapped out before the deletes, so controls queued while deleting wait for their own message
    // instead of changing the list being walked.
    doomed.swap(m_aDelayedCleanup);
    for (CControlUI* control : doomed) delete control;
    return true;
}

// The hovered and the pushed control are let go, and the focus goes back to
// the owner; the window itself closes as usual.
void CPaintManagerUI::OnClose(WPARAM wParam, LPARAM lParam) {
    // MessageHandler answers false afterwards, so the window's own WM_CLOSE handling still runs.
    POINT pt = m_ptLastMousePos;
    if (CControlUI* hover = m_pEventHover) {
        m_pEventHover = nullptr;
        TEventUI e = MakeEvent(UIEVENT_MOUSELEAVE, hover, pt, wParam, lParam);
        hover->Event(e);
    }
    if (CControlUI* pushed = m_pEventClick) {
        m_pEventClick = nullptr;
        TEventUI e = MakeEvent(UIEVENT_BUTTONUP, pushed, pt, wParam, lParam);
        pushed->Event(e);
    }
    SetFocus(nullptr);
    // Only an owned window hands the focus back.
    if (HWND owner = ::GetWindow(m_hWndPaint, GW_OWNER)) ::SetFocus(owner);
}

bool CPaintManagerUI::OnPrintClient(HDC target) {
    // Lays out and paints the whole client area into the given DC; without a tree the message goes
    // to default handling.
    if (!m_pRoot) return false;
    UpdateLayout();
    RECT client = {};
    ::GetClientRect(m_hWndPaint, &client);
    PaintInto(target, client);
    return true;
}

void CPaintManagerUI::OnSize() {
    // The focused control hears of the new size first; the root's own request makes the next
    // layout a full pass.
    if (m_pFocus) {
        TEventUI e = MakeEvent(UIEVENT_WINDOWSIZE, m_pFocus, m_ptLastMousePos);
        m_pFocus->Event(e);
    }
    if (m_pRoot) m_pRoot->NeedUpdate();
}

void CPaintManagerUI::OnTimer(WPARAM wParam, LPARAM lParam) {
    for (TTimerInfo* t : m_aTimers) {
        // LOWORD of wParam is the window timer id; the first live entry with that id is served.
        if (t->hWnd == m_hWndPaint && t->uWinTimer == LOWORD(wParam) && !t->bKilled) {
            TEventUI e = MakeEvent(UIEVENT_TIMER, t->pSender, m_ptLastMousePos, t->nLocalID, lParam);
            t->pSender->Event(e);
            return;
        }
    }
}

void CPaintManagerUI::OnMouseHover(WPARAM wParam, LPARAM lParam) {
    // The hover ends tracking, so the next move asks for it again.
    m_bMouseTracking = false;
    POINT pt = LParamPoint(lParam);
    if (CControlUI* control = FindControl(pt)) {
        // The tip is shown before the control's hover handler runs.
        ShowTooltip(control, pt);
        TEventUI e = MakeEvent(UIEVENT_MOUSEHOVER, control, pt, wParam, lParam);
        control->Event(e);
    }
}

void CPaintManagerUI::OnContextMenu(WPARAM wParam, LPARAM lParam) {
    // Only a control held by the left button gets the context menu; it stays the pushed control
    // while the capture is released.
    if (!m_pEventClick) return;
    ReleaseCapture();
    TEventUI e = MakeEvent(UIEVENT_CONTEXTMENU, m_pEventClick, m_ptLastMousePos, wParam, lParam);
    m_pEventClick->Event(e);
}

// The wheel's point is in screen coordinates. True when a control got it.
bool CPaintManagerUI::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    POINT pt = LParamPoint(lParam);
    ::ScreenToClient(m_hWndPaint, &pt);
    m_ptLastMousePos = pt;
    CControlUI* control = FindControl(pt);
    // False when no control of this manager is under the pointer, so the window may handle the
    // wheel itself.
    if (!control || control->GetManager() != this) return false;
    // Only the sign counts: a delta of -120 scrolls one line down and +120 one line up, whatever
    // the size.
    int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    TEventUI e = MakeEvent(UIEVENT_SCROLLWHEEL, control, pt,
                           MAKEWPARAM(delta < 0 ? SB_LINEDOWN : SB_LINEUP, 0), lParam);
    control->Event(e);
    return true;
}

// WM_CHAR and WM_KEYDOWN go to the focused control; the key's release goes
// to the control that got its press, even if the focus moved meanwhile.
void CPaintManagerUI::OnKeyDown(int type, WPARAM wParam, LPARAM lParam) {
    if (!m_pFocus) return;
    TEventUI e = MakeEvent(type, m_pFocus, m_ptLastMousePos, wParam, lParam);
    // WM_CHAR's wParam is the character and WM_KEYDOWN's the virtual key; both land in chKey.
    e.chKey = static_cast<wchar_t>(wParam);
    // Only key presses record the target for the release; characters do not.
    if (type == UIEVENT_KEYDOWN) m_pEventKey = m_pFocus;
    m_pFocus->Event(e);
}

void CPaintManagerUI::OnKeyUp(WPARAM wParam, LPARAM lParam) {
    if (!m_pEventKey) return;
    CControlUI* key = m_pEventKey;
    // Only the first release after a press is delivered; the pointer is cleared before the handler
    // runs.
    m_pEventKey = nullptr;
    TEventUI e = MakeEvent(UIEVENT_KEYUP, key, m_ptLastMousePos, wParam, lParam);
    e.chKey = static_cast<wchar_t>(wParam);
    key->Event(e);
}

// True when a control set the cursor, or while the mouse is captured.
bool CPaintManagerUI::OnSetCursor(WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    // Outside the client area the system sets the cursor.
    if (LOWORD(lParam) != HTCLIENT) return false;
    // While captured the cursor is left as it is, and lRes stays unchanged.
    if (m_bMouseCapture) return true;
    POINT pt = {};
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWndPaint, &pt);
    CControlUI* control = FindControl(pt);
    // Only controls with the set-cursor flag take part; over others the default cursor applies.
    if (!control || !(control->GetControlFlags() & UIFLAG_SETCURSOR)) return false;
    TEventUI e = MakeEvent(UIEVENT_SETCURSOR, control, pt, wParam, lParam);
    control->Event(e);
    lRes = TRUE;
    return true;
}

// True when the message is handled and goes no further; false passes it on
// to the window's own handling.
bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    if (!m_hWndPaint) return false;
    // Queued async notifications go out at the start of every message, before any filter sees it.
    DeliverAsyncNotifications();
    // Filters run before the manager's own handling and can take any message, paint included.
    if (RunFilters(m_aMessageFilters, uMsg, wParam, lParam, lRes)) return true;
    switch (uMsg) {
    case kDelayedCleanupMessage: return OnDelayedCleanup();
    case WM_CLOSE: OnClose(wParam, lParam); return false;
    // Erasing is answered with 1 and not done, since painting covers the whole update area.
    case WM_ERASEBKGND: lRes = 1; return true;
    case WM_PAINT: return OnPaint();
    case WM_PRINTCLIENT: return OnPrintClient(reinterpret_cast<HDC>(wParam));
    case WM_SIZE: OnSize(); return true;
    case WM_TIMER: OnTimer(wParam, lParam); return true;
    case WM_MOUSEHOVER: OnMouseHover(wParam, lParam); return true;
    // Mouse and key messages return false, so the window's own handling sees them too.
    case WM_MOUSELEAVE: OnMouseLeave(); return false;
    case WM_MOUSEMOVE: OnMouseMove(wParam, lParam); return false;
    case WM_LBUTTONDOWN:
        OnButtonDown(UIEVENT_BUTTONDOWN, ButtonHold::kUntilRelease, wParam, lParam);
        return false;
    case WM_LBUTTONDBLCLK:
        OnButtonDown(UIEVENT_DBLCLICK, ButtonHold::kUntilRelease, wParam, lParam);
        return false;
    case WM_LBUTTONUP: OnButtonUp(wParam, lParam); return false;
    case WM_RBUTTONDOWN: OnButtonDown(UIEVENT_RBUTTONDOWN, ButtonHold::kNone, wParam, lParam); return false;
    case WM_CONTEXTMENU: OnContextMenu(wParam, lParam); return false;
    case WM_MOUSEWHEEL: return OnMouseWheel(wParam, lParam);
    case WM_CHAR: OnKeyDown(UIEVENT_CHAR, wParam, lParam); return false;
    case WM_KEYDOWN: OnKeyDown(UIEVENT_KEYDOWN, wParam, lParam); return false;
    case WM_KEYUP: OnKeyUp(wParam, lParam); return false;
    case WM_SETCURSOR: return OnSetCursor(wParam, lParam, lRes);
    case WM_GETOBJECT: return OnGetObject(wParam, lParam, lRes);
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
        // High contrast switched on or off, or its colours changed.
        if (RefreshHighContrast() || uMsg == WM_SYSCOLORCHANGE) Invalidate();
        return false;
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    // A zero lParam names no child to reflect to, so the message goes to default handling.
    case WM_CTLCOLORSTATIC: return lParam != 0 && ReflectToChild(uMsg, wParam, lParam, lRes);
    default: return false;
    }
}

}  // namespace SkinUI
