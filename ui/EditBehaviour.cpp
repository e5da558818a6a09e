// The edit control's window side: the native box, its notifications, and
// how the control paints while no box is open.
#include <olectl.h>

#include "ui/DrawPrimitives.h"
#include "ui/EditUI.h"
#include "ui/EditWnd.h"
#include "ui/PaintGeometry.h"
#include "ui/PaintManagerUI.h"
#include "ui/RenderEngine.h"

namespace SkinUI {

// ---- CEditWnd ----

CEditWnd::~CEditWnd() {
    // The brush belongs to this box and is created lazily by Background.
    if (m_hBkBrush) ::DeleteObject(m_hBkBrush);
}

// Creates the box as a child of the paint window at CalPos. It returns false when there is no
// manager or paint window, or when Create fails, and OpenNativeBox then disposes of the box. The
// owner's extra styles, such as ES_NUMBER, and password mode are fixed at creation.
bool CEditWnd::Init(CEditUI* owner) {
    m_pOwner = owner;
    CPaintManagerUI* manager = owner->GetManager();
    if (!manager || !manager->GetPaintWindow()) return false;
    UINT style = WS_CHILD | ES_AUTOHSCROLL | owner->GetWindowStyls();
    if (owner->IsPasswordMode()) style |= ES_PASSWORD;
    if (!Create(manager->GetPaintWindow(), nullptr, style, 0, CalPos())) return false;
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(manager->GetFont(owner->GetFont())), TRUE);
    ::SendMessageW(m_hWnd, EM_LIMITTEXT, owner->GetMaxChar(), 0);
    if (owner->IsPasswordMode()) ::SendMessageW(m_hWnd, EM_SETPASSWORDCHAR, owner->GetPasswordChar(), 0);
    ::SetWindowTextW(m_hWnd, owner->GetText().c_str());
    ::SendMessageW(m_hWnd, EM_SETMODIFY, FALSE, 0);
    ::SendMessageW(m_hWnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    ::EnableWindow(m_hWnd, owner->IsEnabled());
    ::SendMessageW(m_hWnd, EM_SETREADONLY, owner->IsReadOnly(), 0);
    // The caret goes to the end of the text, with nothing selected.
    int length = ::GetWindowTextLengthW(m_hWnd);
    ::SendMessageW(m_hWnd, EM_SETSEL, length, length);
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    ::SetFocus(m_hWnd);
    m_bInit = true;
    return true;
}

RECT CEditWnd::CalPos() const {
    // The box is the control's rectangle less its padding. If that is taller than the font's line
    // height, it is shrunk to that height and centred. For example, a rectangle from 0 to 30 with
    // padding 3/3 gives 3..27; with tmHeight 16 the top becomes 3+(24-16)/2 = 7 and the bottom 23.
    // Without font info, the padded rectangle is kept.
    RECT rc = DeflatedRect(m_pOwner->GetPos(), m_pOwner->GetTextPadding());
    CPaintManagerUI* manager = m_pOwner->GetManager();
    TFontInfo* font = manager ? manager->GetFontInfo(m_pOwner->GetFont()) : nullptr;
    LONG height = font ? font->tm.tmHeight : 0;
    if (height > 0 && rc.bottom - rc.top > height) {
        rc.top = rc.top + (rc.bottom - rc.top - height) / 2;
        rc.bottom = rc.top + height;
    }
    return rc;
}

void CEditWnd::SetText(const std::wstring& text) {
    // This does nothing until the box has a window.
    if (m_hWnd) ::SetWindowTextW(m_hWnd, text.c_str());
}

void CEditWnd::SelectAll() {
    if (!m_hWnd) return;
    // An empty box gets an empty selection at 0; otherwise the whole text is selected.
    if (::GetWindowTextLengthW(m_hWnd) > 0)
        ::SendMessageW(m_hWnd, EM_SETSEL, 0, -1);
    else
        ::SendMessageW(m_hWnd, EM_SETSEL, 0, 0);
}

HBRUSH CEditWnd::Background() {
    // The brush is made once with the colour current at that moment. A later SetNativeEditBkColor
    // does not change it while this box lives.
    if (!m_hBkBrush && m_pOwner)
        m_hBkBrush = ::CreateSolidBrush(ToColorRef(m_pOwner->GetNativeEditBkColor()));
    return m_hBkBrush;
}

void CEditWnd::OnTextChanged() {
    if (!m_bInit || !m_pOwner) return;
    int length = ::GetWindowTextLengthW(m_hWnd);
    // The buffer has room for the terminator GetWindowTextW writes, and is then cut back to the
    // text's length.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    ::GetWindowTextW(m_hWnd, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    // The owner's text is written directly rather than through SetText, which would push the text
    // back into the box.
    m_pOwner->m_sText = text;
    if (CPaintManagerUI* manager = m_pOwner->GetManager()) manager->SendNotify(m_pOwner, L"textchanged");
}

LRESULT CEditWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_KILLFOCUS:
        // Editing ends when the box loses the focus.
        ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        break;
    case OCM_COMMAND:
        if (HIWORD(wParam) == EN_CHANGE) OnTextChanged();
        return 0;
    // A text colour of 0 means unset and falls back to the manager's defaults. In high contrast,
    // system colours and the system brush are used, and that brush is not owned here.
    case OCM_CTLCOLOREDIT:
    case OCM_CTLCOLORSTATIC: {
        if (!m_pOwner) break;
        HDC dc = reinterpret_cast<HDC>(wParam);
        DWORD text = m_pOwner->IsEnabled() ? m_pOwner->GetTextColor() : m_pOwner->GetDisabledTextColor();
        if (CPaintManagerUI* manager = m_pOwner->GetManager()) {
            if (text == 0)
                text = m_pOwner->IsEnabled() ? manager->GetDefaultFontColor()
                                             : manager->GetDefaultDisabledColor();
        }
        if (m_pOwner->GetManager() && m_pOwner->GetManager()->IsHighContrast()) {
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
        }
        ::SetTextColor(dc, ToColorRef(text));
        ::SetBkColor(dc, ToColorRef(m_pOwner->GetNativeEditBkColor()));
        return reinterpret_cast<LRESULT>(Background());
    }
    case WM_CHAR:
        // Enter is reported as "return" and not passed on to the box. Without an owner it takes
        // the normal path.
        if (wParam == VK_RETURN && m_pOwner) {
            if (CPaintManagerUI* manager = m_pOwner->GetManager()) manager->SendNotify(m_pOwner, L"return");
            return 0;
        }
        break;
    default: break;
    }
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

// On the window's last message the owner's pointer is cleared and the owner repaints its own text.
// Then this object deletes itself, so nothing may touch it afterwards.
void CEditWnd::OnFinalMessage(HWND) {
    if (m_pOwner) {
        m_pOwner->m_pWindow = nullptr;
        m_pOwner->Invalidate();
    }
    delete this;
}

// ---- CEditUI ----

CEditUI::~CEditUI() {
    // The owner's pointer is cleared first. A box that still has a window is destroyed through it,
    // and OnFinalMessage deletes the object; a box without one is deleted here.
    if (m_pWindow) {
        CEditWnd* window = m_pWindow;
        m_pWindow = nullptr;
        window->Detach();
        if (::IsWindow(window->GetHWND()))
            ::DestroyWindow(window->GetHWND());
        else
            delete window;
    }
}

void CEditUI::SetEnabled(bool enable) {
    CControlUI::SetEnabled(enable);
    // Enabling or disabling resets the whole button state, which also drops the hot bit, and an
    // open box is enabled to match.
    if (enable)
        m_uButtonState = 0;
    else
        m_uButtonState = UISTATE_DISABLED;
    if (m_pWindow) ::EnableWindow(m_pWindow->GetHWND(), enable);
}

void CEditUI::SetText(const std::wstring& text) {
    m_sText = text;
    if (m_pWindow) m_pWindow->SetText(text);
    Invalidate();
}

void CEditUI::SetMaxChar(UINT max) {
    m_uMaxChar = max;
    if (m_pWindow) ::SendMessageW(m_pWindow->GetHWND(), EM_LIMITTEXT, max, 0);
}

void CEditUI::SetReadOnly(bool readOnly) {
    if (m_bReadOnly == readOnly) return;
    m_bReadOnly = readOnly;
    if (m_pWindow) ::SendMessageW(m_pWindow->GetHWND(), EM_SETREADONLY, readOnly, 0);
    Invalidate();
}

// An open box keeps its style; Init reads the mode when the next box opens.
void CEditUI::SetPasswordMode(bool password) {
    if (m_bPasswordMode == password) return;
    m_bPasswordMode = password;
    Invalidate();
}

void CEditUI::SetPos(RECT rc) {
    CControlUI::SetPos(rc);
    // An open box is moved with the control, using the same placement as Init.
    if (m_pWindow) {
        RECT pos = m_pWindow->CalPos();
        ::SetWindowPos(m_pWindow->GetHWND(), nullptr, pos.left, pos.top, pos.right - pos.left,
                       pos.bottom - pos.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CEditUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    // Hiding the control while it is being edited clears the manager's focus.
    if (!IsVisible() && m_pWindow && m_pManager) m_pManager->SetFocus(nullptr);
}

void CEditUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    if (!IsVisible() && m_pWindow && m_pManager) m_pManager->SetFocus(nullptr);
}

void CEditUI::DoEvent(TEventUI& event) {
    // While the mouse is disabled, mouse events, taken as strictly between the two markers, go to
    // the parent, or to the label when there is no parent.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent)
            m_pParent->DoEvent(event);
        else
            CLabelUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        if (IsEnabled()) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
            return;
        }
        break;
    case UIEVENT_WINDOWSIZE:
        if (m_pWindow && m_pManager) m_pManager->SetFocusNeeded(this);
        break;
    case UIEVENT_SCROLLWHEEL:
        // The wheel is swallowed while the box is open.
        if (m_pWindow) return;
        break;
    case UIEVENT_SETFOCUS:
        if (IsEnabled()) {
            m_bFocused = true;
            OpenNativeBox();
            Invalidate();
            return;
        }
        break;
    case UIEVENT_KILLFOCUS:
        if (IsEnabled()) {
            m_bFocused = false;
            Invalidate();
            return;
        }
        break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
    case UIEVENT_RBUTTONDOWN:
        if (IsEnabled()) {
            // Capture is released so the new native box receives the mouse. The click opens the
            // box and selects all of its text.
            if (m_pManager) m_pManager->ReleaseCapture();
            OpenNativeBox();
            if (m_pWindow) m_pWindow->SelectAll();
            return;
        }
        break;
    case UIEVENT_MOUSEMOVE:
    case UIEVENT_BUTTONUP:
    // Movement, button-up and context menu events are swallowed and do not reach the label.
    case UIEVENT_CONTEXTMENU: return;
    case UIEVENT_MOUSEENTER:
        if (IsEnabled()) {
            m_uButtonState |= UISTATE_HOT;
            Invalidate();
        }
        return;
    case UIEVENT_MOUSELEAVE:
        if (IsEnabled()) {
            m_uButtonState &= ~UISTATE_HOT;
            Invalidate();
        }
        return;
    default: break;
    }
    CLabelUI::DoEvent(event);
}

void CEditUI::OpenNativeBox() {
    // This does nothing while a box exists or without a manager. On failure the box is destroyed
    // through its window if one was made, otherwise deleted, and m_pWindow is null by then.
    if (m_pWindow || !m_pManager) return;
    m_pWindow = new CEditWnd;
    if (!m_pWindow->Init(this)) {
        CEditWnd* failed = m_pWindow;
        m_pWindow = nullptr;
        if (::IsWindow(failed->GetHWND()))
            ::DestroyWindow(failed->GetHWND());
        else
            delete failed;
    }
}

HWND CEditUI::GetNativeWindow() const { return m_pWindow ? m_pWindow->GetHWND() : nullptr; }

void CEditUI::PaintStatusImage(HDC hDC) {
    // The focused and disabled bits are refreshed before choosing an image. The priority is
    // disabled, then focused, then hot, then normal.
    m_uButtonState = IsFocused() ? (m_uButtonState | UISTATE_FOCUSED) : (m_uButtonState & ~UISTATE_FOCUSED);
    m_uButtonState = IsEnabled() ? (m_uButtonState & ~UISTATE_DISABLED) : (m_uButtonState | UISTATE_DISABLED);
    std::wstring* state = nullptr;
    if (m_uButtonState & UISTATE_DISABLED)
        state = &m_sDisabledImage;
    else if (m_uButtonState & UISTATE_FOCUSED)
        state = &m_sFocusedImage;
    else if (m_uButtonState & UISTATE_HOT)
        state = &m_sHotImage;
    // A state image that fails to draw is cleared so it is not tried again, and the normal image
    // is drawn instead. A normal image that fails is cleared in the same way.
    if (state && !state->empty()) {
        if (DrawImage(hDC, *state)) return;
        state->clear();
    }
    if (!m_sNormalImage.empty() && !DrawImage(hDC, m_sNormalImage)) m_sNormalImage.clear();
}

void CEditUI::PaintHighContrast(HDC hDC) {
    CRenderEngine::DrawColor(hDC, m_rcPaint, CPaintManagerUI::SystemColor(COLOR_WINDOW));
    CRenderEngine::DrawRect(hDC, m_rcItem, 1, CPaintManagerUI::SystemColor(COLOR_WINDOWTEXT));
    PaintText(hDC);
}

void CEditUI::PaintText(HDC hDC) {
    if (!m_pManager) return;
    // Colours left at 0 are replaced with the manager's defaults, and the replacements are stored
    // back.
    if (m_dwTextColor == 0) m_dwTextColor = m_pManager->GetDefaultFontColor();
    if (m_dwDisabledTextColor == 0) m_dwDisabledTextColor = m_pManager->GetDefaultDisabledColor();
    RECT rc = DeflatedRect(m_rcItem, GetTextPadding());
    // An empty, unfocused control shows the tip text; an empty, focused one shows nothing.
    if (m_sText.empty() && !IsFocused()) {
        if (!m_sTipText.empty())
            CRenderEngine::DrawText(hDC, m_pManager, rc, m_sTipText.c_str(), GetAdjustColor(m_dwTipTextColor),
                                    m_iFont, DT_SINGLELINE | m_uTipTextStyle);
        return;
    }
    if (m_sText.empty()) return;
    // Password mode shows one mask character per character, so "abc" is drawn as "***".
    std::wstring shown = m_bPasswordMode ? std::wstring(m_sText.size(), m_cPasswordChar) : m_sText;
    DWORD color = TextColorFor(GetAdjustColor(IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor));
    CRenderEngine::DrawText(hDC, m_pManager, rc, shown.c_str(), color, m_iFont, DT_SINGLELINE | m_uTextStyle);
}

}  // namespace SkinUI
