// Stand-in definitions of the window side of the framework (painting, input,
// focus, timers, notifications, the native edit box and the web browser):
// enough for the control model to build and lay out without a window.
#include "ui/ButtonUI.h"
#include "ui/ContainerUI.h"
#include "ui/ControlUI.h"
#include "ui/EditUI.h"
#include "ui/LabelUI.h"
#include "ui/ListUI.h"
#include "ui/OptionUI.h"
#include "ui/PaintManagerUI.h"
#include "ui/ProgressUI.h"
#include "ui/RenderEngine.h"
#include "ui/TextUI.h"
#include "ui/WebBrowserUI.h"

namespace SkinUI {

// ---- CPaintManagerUI ----
std::vector<CPaintManagerUI*> CPaintManagerUI::m_aPreMessages;

// Only records the window handle and, when given, the name.
void CPaintManagerUI::Init(HWND hWnd, LPCWSTR name) {
    m_hWndPaint = hWnd;
    if (name) m_sName = name;
}
// Zero size when no window is attached.
SIZE CPaintManagerUI::GetClientSize() const {
    RECT rc = {0, 0, 0, 0};
    if (m_hWndPaint) ::GetClientRect(m_hWndPaint, &rc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}
// Every cached control pointer is cleared before the old root is deleted, so none points into the
// freed tree. The manager owns the new root, and the flags ask for a full layout and initial
// focus.
bool CPaintManagerUI::AttachDialog(CControlUI* control) {
    m_pFocus = m_pEventHover = m_pEventClick = m_pEventKey = nullptr;
    delete m_pRoot;
    m_pRoot = control;
    m_bUpdateNeeded = true;
    m_bFirstLayout = true;
    m_bFocusNeeded = true;
    return InitControls(control);
}
void CPaintManagerUI::NeedUpdate() { m_bUpdateNeeded = true; }
// Invalidation repaints nothing.
void CPaintManagerUI::Invalidate() {}
void CPaintManagerUI::Invalidate(RECT&) {}
// Focus changes only store the pointer; no focus events are sent.
void CPaintManagerUI::SetFocus(CControlUI* control) { m_pFocus = control; }
void CPaintManagerUI::SetFocusNeeded(CControlUI* control) { m_pFocus = control; }
// Tab navigation never moves focus.
bool CPaintManagerUI::SetNextTabControl(bool) { return false; }
// No timer is created, and SetTimer and KillTimer report failure.
bool CPaintManagerUI::SetTimer(CControlUI*, UINT, UINT) { return false; }
bool CPaintManagerUI::KillTimer(CControlUI*, UINT) { return false; }
void CPaintManagerUI::KillTimer(CControlUI*) {}
void CPaintManagerUI::RemoveAllTimers() {}
// Capture is only a flag; the window's mouse capture is not taken.
void CPaintManagerUI::SetCapture() { m_bMouseCapture = true; }
void CPaintManagerUI::ReleaseCapture() { m_bMouseCapture = false; }
// Groups are not kept: adding fails and GetOptionGroup returns null, which callers must handle.
bool CPaintManagerUI::AddOptionGroup(LPCWSTR, CControlUI*) { return false; }
std::vector<CControlUI*>* CPaintManagerUI::GetOptionGroup(LPCWSTR) { return nullptr; }
void CPaintManagerUI::RemoveOptionGroup(LPCWSTR, CControlUI*) {}
void CPaintManagerUI::RemoveAllOptionGroups() {}
// Notifiers and filters are not stored, and SendNotify delivers nothing.
bool CPaintManagerUI::AddNotifier(INotifyUI*) { return false; }
bool CPaintManagerUI::RemoveNotifier(INotifyUI*) { return false; }
void CPaintManagerUI::SendNotify(TNotifyUI&, bool) {}
void CPaintManagerUI::SendNotify(CControlUI*, LPCWSTR, WPARAM, LPARAM, bool) {}
bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI*) { return false; }
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI*) { return false; }
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI*) { return false; }
bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI*) { return false; }
// The control is deleted at once; callers must not use it after the call.
void CPaintManagerUI::AddDelayedCleanup(CControlUI* control) { delete control; }
// Hit testing finds no control.
CControlUI* CPaintManagerUI::FindControl(POINT) const { return nullptr; }
// No message is claimed by the manager's handlers.
bool CPaintManagerUI::MessageHandler(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
bool CPaintManagerUI::PreMessageHandler(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
// GetMessageW returns 0 on WM_QUIT and -1 on error; the > 0 test ends the loop on both.
void CPaintManagerUI::MessageLoop() {
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}
// Returns false for every message.
bool CPaintManagerUI::TranslateMessage(const LPMSG) { return false; }
void CPaintManagerUI::SetTransparent(int opacity) { m_nOpacity = opacity; }
void CPaintManagerUI::SetBackgroundTransparent(bool transparent) { m_bAlphaBackground = transparent; }
void CPaintManagerUI::TermWindowSide() {}
// Clears any cached pointer to the control being removed, so none is left dangling.
void CPaintManagerUI::ReapWindowSide(CControlUI* control) {
    if (control == m_pFocus) m_pFocus = nullptr;
    if (control == m_pEventHover) m_pEventHover = nullptr;
    if (control == m_pEventClick) m_pEventClick = nullptr;
    if (control == m_pEventKey) m_pEventKey = nullptr;
}
void CPaintManagerUI::ReleaseSharedDrawingObjects() {}

// ---- CRenderEngine drawing ----
DWORD CRenderEngine::AdjustColor(DWORD color, short, short, short) { return color; }
void CRenderEngine::DrawImage(HDC, HBITMAP, const RECT&, const RECT&, const RECT&, const RECT&, bool, BYTE, bool,
                              bool, bool) {}
// Reports success without drawing.
bool CRenderEngine::DrawImageString(HDC, CPaintManagerUI*, const RECT&, const RECT&, LPCWSTR, LPCWSTR) {
    return true;
}
void CRenderEngine::DrawColor(HDC, const RECT&, DWORD) {}
void CRenderEngine::DrawGradient(HDC, const RECT&, DWORD, DWORD, bool, int) {}
void CRenderEngine::DrawLine(HDC, const RECT&, int, DWORD, int) {}
void CRenderEngine::DrawRect(HDC, const RECT&, int, DWORD) {}
void CRenderEngine::DrawRoundRect(HDC, const RECT&, int, int, int, DWORD) {}
// Selects the manager's font, draws or measures with DT_NOPREFIX added, then restores the previous
// font.
void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* manager, RECT& rc, LPCWSTR text, DWORD, int font,
                             UINT style) {
    if (!hDC || !manager || !text) return;
    HGDIOBJ old = ::SelectObject(hDC, manager->GetFont(font));
    ::DrawTextW(hDC, text, -1, &rc, style | DT_NOPREFIX);
    ::SelectObject(hDC, old);
}
void CRenderEngine::DrawHtmlText(HDC hDC, CPaintManagerUI* manager, RECT& rc, LPCWSTR text, DWORD color, RECT*,
                                 std::wstring*, int& linkCount, UINT style) {
    // Tags are not interpreted: the text goes through DrawText as plain text with font index -1,
    // and no links are reported.
    linkCount = 0;
    DrawText(hDC, manager, rc, text, color, -1, style);
}
HBITMAP CRenderEngine::GenerateBitmap(CPaintManagerUI*, CControlUI*, RECT) { return nullptr; }
SIZE CRenderEngine::GetTextSize(HDC hDC, CPaintManagerUI* manager, LPCWSTR text, int font, UINT style) {
    // DT_CALCRECT is added, so nothing is drawn. With a null DC, manager or text, rc stays
    // unchanged and the result is 9999 by 9999.
    RECT rc = {0, 0, 9999, 9999};
    DrawText(hDC, manager, rc, text, 0, font, style | DT_CALCRECT);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

// ---- CControlUI ----
void CControlUI::Event(TEventUI& event) {
    // Listeners run in order; the first one returning false ends the chain, and DoEvent is
    // skipped.
    for (auto& listener : OnEvent)
        if (!listener(event)) return;
    DoEvent(event);
}
void CControlUI::DoEvent(TEventUI& event) {
    // Events bubble to the parent; a control without a parent drops them.
    if (m_pParent) m_pParent->DoEvent(event);
}
void CControlUI::SetFocus() {
    if (m_pManager) m_pManager->SetFocus(this);
}
void CControlUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    // Nothing is painted when the item misses the paint area. m_rcPaint keeps the intersection,
    // which DrawImage uses as its clip. The five steps run back to front, each drawn over the one
    // before.
    if (!::IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return;
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    PaintStatusImage(hDC);
    PaintText(hDC);
    PaintBorder(hDC);
}
void CControlUI::PaintBkColor(HDC) {}
void CControlUI::PaintBkImage(HDC) {}
void CControlUI::PaintStatusImage(HDC) {}
void CControlUI::PaintText(HDC) {}
void CControlUI::PaintBorder(HDC) {}
bool CControlUI::DrawImage(HDC hDC, const std::wstring& image, LPCWSTR modify) {
    return CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, image.c_str(), modify);
}

// ---- CContainerUI ----
void CContainerUI::DoEvent(TEventUI& event) { CControlUI::DoEvent(event); }
void CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    CControlUI::DoPaint(hDC, rcPaint);
    // Children paint after the container so they appear on top. Hidden children are skipped, and
    // each child checks rcPaint itself.
    for (CControlUI* child : m_items)
        if (child->IsVisible()) child->DoPaint(hDC, rcPaint);
}

// ---- Labels, texts, buttons, options ----
void CLabelUI::PaintText(HDC) {}
void CTextUI::DoEvent(TEventUI& event) { CLabelUI::DoEvent(event); }
void CTextUI::PaintText(HDC) {}
bool CButtonUI::Activate() { return CControlUI::Activate(); }
void CButtonUI::DoEvent(TEventUI& event) { CLabelUI::DoEvent(event); }
void CButtonUI::PaintText(HDC) {}
void CButtonUI::PaintStatusImage(HDC) {}
COptionUI::~COptionUI() = default;
void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    CControlUI::SetManager(manager, parent, init);
}
bool COptionUI::Activate() { return CButtonUI::Activate(); }
void COptionUI::Selected(bool selected) {
    // Keeps m_bSelected and the UISTATE_SELECTED bit in step.
    m_bSelected = selected;
    if (selected)
        m_uButtonState |= UISTATE_SELECTED;
    else
        m_uButtonState &= ~UISTATE_SELECTED;
    Invalidate();
}
void COptionUI::PaintStatusImage(HDC) {}
void COptionUI::PaintText(HDC) {}
void CProgressUI::PaintStatusImage(HDC) {}

// ---- CEditUI ----
CEditUI::~CEditUI() = default;
void CEditUI::SetEnabled(bool enable) {
    CControlUI::SetEnabled(enable);
    // Enabling clears the whole state word, not only the disabled bit. Disabling replaces the word
    // with UISTATE_DISABLED alone.
    if (enable)
        m_uButtonState = 0;
    else
        m_uButtonState = UISTATE_DISABLED;
}
void CEditUI::SetText(const std::wstring& text) { CLabelUI::SetText(text); }
void CEditUI::SetPos(RECT rc) { CControlUI::SetPos(rc); }
void CEditUI::SetVisible(bool visible) { CControlUI::SetVisible(visible); }
void CEditUI::SetInternVisible(bool visible) { CControlUI::SetInternVisible(visible); }
void CEditUI::DoEvent(TEventUI& event) { CLabelUI::DoEvent(event); }
void CEditUI::PaintStatusImage(HDC) {}
void CEditUI::PaintText(HDC) {}
void CEditUI::SetMaxChar(UINT max) { m_uMaxChar = max; }
void CEditUI::SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }
void CEditUI::SetPasswordMode(bool password) { m_bPasswordMode = password; }

// ---- Lists ----
bool CListUI::SelectItem(int index, bool) {
    // Stores the index and reports success; no item is told of the selection.
    m_iCurSel = index;
    return true;
}
void CListUI::DoEvent(TEventUI& event) { CVerticalLayoutUI::DoEvent(event); }
bool CListContainerElementUI::Activate() { return CContainerUI::Activate(); }
bool CListContainerElementUI::Select(bool select) {
    // Stores the flag and reports success.
    m_bSelected = select;
    return true;
}
void CListContainerElementUI::DoEvent(TEventUI& event) { CContainerUI::DoEvent(event); }
void CListContainerElementUI::DoPaint(HDC hDC, const RECT& rcPaint) { CContainerUI::DoPaint(hDC, rcPaint); }
void CListContainerElementUI::DrawItemBk(HDC, const RECT&) {}

// ---- CWebBrowserUI ----
CWebBrowserUI::~CWebBrowserUI() = default;
void CWebBrowserUI::SetWebBrowserEventHandler(CWebBrowserEventHandler* handler) {
    m_pWebBrowserEventHandler = handler;
}
// Creation always fails. IsControlCreated stays false and the navigation calls do nothing.
// GetWebBrowser2 and GetDispatch return null, which callers must check.
bool CWebBrowserUI::DoCreateControl() { return false; }
bool CWebBrowserUI::IsControlCreated() const { return false; }
void CWebBrowserUI::Navigate2(LPCWSTR) {}
void CWebBrowserUI::Refresh() {}
void CWebBrowserUI::Refresh2(int) {}
void CWebBrowserUI::GoBack() {}
void CWebBrowserUI::GoForward() {}
void CWebBrowserUI::NavigateHomePage() {}
IWebBrowser2* CWebBrowserUI::GetWebBrowser2() { return nullptr; }
IDispatch* CWebBrowserUI::GetDispatch() { return nullptr; }
void CWebBrowserUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    CControlUI::SetManager(manager, parent, init);
}
void CWebBrowserUI::SetPos(RECT rc) { CControlUI::SetPos(rc); }
void CWebBrowserUI::SetVisible(bool visible) { CControlUI::SetVisible(visible); }
void CWebBrowserUI::SetInternVisible(bool visible) { CControlUI::SetInternVisible(visible); }
void CWebBrowserUI::DoInit() {}
void CWebBrowserUI::DoPaint(HDC hDC, const RECT& rcPaint) { CControlUI::DoPaint(hDC, rcPaint); }

}  // namespace SkinUI
