// Buttons and options: pressing and releasing, keyboard activation,
// selection, and which state image and text colour they show.
#include <algorithm>
#include <vector>

#include "ui/ButtonUI.h"
#include "ui/ContainerUI.h"
#include "ui/OptionUI.h"
#include "ui/PaintGeometry.h"
#include "ui/PaintManagerUI.h"
#include "ui/RenderEngine.h"

namespace SkinUI {

namespace {

// Bit tested in a key event's lParam by DoEvent.
constexpr LPARAM kKeyWasDown = 0x40000000;

// Mouse event types lie strictly between the two marker values.
bool IsMouseEvent(int type) { return type > UIEVENT__MOUSEBEGIN && type < UIEVENT__MOUSEEND; }

// Draws a descriptor; a failed one is emptied so it is not looked for again.
bool DrawOnce(CControlUI* control, HDC hDC, std::wstring& image) {
    if (image.empty()) return false;
    if (control->DrawImage(hDC, image)) return true;
    image.clear();
    return false;
}

UINT RefreshedState(UINT state, const CControlUI* control) {
    // Brings the focused and disabled bits into line with the control before each paint, so stale
    // bits from earlier events cannot choose the wrong image.
    state = control->IsFocused() ? (state | UISTATE_FOCUSED) : (state & ~UISTATE_FOCUSED);
    state = control->IsEnabled() ? (state & ~UISTATE_DISABLED) : (state | UISTATE_DISABLED);
    return state;
}

}  // namespace

// ---- CButtonUI ----

bool CButtonUI::Activate() {
    // When the base refuses activation, no "click" is sent and false is returned.
    if (!CControlUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, L"click");
    return true;
}

void CButtonUI::DoEvent(TEventUI& event) {
    // With the mouse disabled, mouse events go to the parent so its container handles them; other
    // events are still handled below.
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_pParent)
            m_pParent->DoEvent(event);
        else
            CLabelUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_SETFOCUS: Invalidate(); break;
    case UIEVENT_KILLFOCUS:
        // A Space held while the focus left clicks nothing.
        if (m_bSpaceHeld) m_uButtonState &= ~UISTATE_PUSHED;
        m_bSpaceHeld = false;
        Invalidate();
        break;
    case UIEVENT_KEYDOWN:
        // Keys reach the label's handling when the button is out of the keyboard order or
        // disabled.
        if (!IsKeyboardEnabled() || !IsEnabled()) break;
        // A held key repeats its key-down (bit 30: the key was already down);
        // the repeats must not click again.
        if (event.chKey == VK_SPACE) {
            if (!(event.lParam & kKeyWasDown)) {
                m_bSpaceHeld = true;
                m_uButtonState |= UISTATE_PUSHED;
                Invalidate();
            }
            return;
        }
        if (event.chKey == VK_RETURN) {
            // Enter clicks on its first key-down without showing the pushed look.
            if (!(event.lParam & kKeyWasDown)) Activate();
            return;
        }
        break;
    case UIEVENT_KEYUP:
        // Space clicks on its release, as the system's buttons do.
        if (event.chKey == VK_SPACE && m_bSpaceHeld) {
            m_bSpaceHeld = false;
            m_uButtonState &= ~UISTATE_PUSHED;
            Invalidate();
            if (IsEnabled()) Activate();
            return;
        }
        break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
        // A press outside the item or on a disabled button starts no capture; mouse events return
        // without the label's handling.
        if (::PtInRect(&m_rcItem, event.ptMouse) && IsEnabled()) {
            m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
            Invalidate();
        }
        return;
    case UIEVENT_MOUSEMOVE:
        if (m_uButtonState & UISTATE_CAPTURED) {
            // While captured, the pushed look follows whether the pointer is over the item.
            if (::PtInRect(&m_rcItem, event.ptMouse))
                m_uButtonState |= UISTATE_PUSHED;
            else
                m_uButtonState &= ~UISTATE_PUSHED;
            Invalidate();
        }
        return;
    case UIEVENT_BUTTONUP:
        if (m_uButtonState & UISTATE_CAPTURED) {
            bool inside = ::PtInRect(&m_rcItem, event.ptMouse) != FALSE;
            m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
            Invalidate();
            // Releasing outside the item cancels the click.
            if (inside && IsEnabled()) Activate();
        }
        return;
    case UIEVENT_CONTEXTMENU:
        if (IsContextMenuUsed() && m_pManager)
            m_pManager->SendNotify(this, L"menu", event.wParam, event.lParam);
        return;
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
    case UIEVENT_SETCURSOR: ::SetCursor(::LoadCursorW(nullptr, IDC_HAND)); return;
    default: break;
    }
    CLabelUI::DoEvent(event);
}

// Picks one state in the order disabled, pushed, hot, focused; a state picture that is drawn
// stands in for the normal image, and the fore image goes on top.
void CButtonUI::PaintStatusImage(HDC hDC) {
    m_uButtonState = RefreshedState(m_uButtonState, this);
    bool drawFore = false;
    if (m_uButtonState & UISTATE_DISABLED) {
        drawFore = DrawOnce(this, hDC, m_sDisabledImage);
    } else if (m_uButtonState & UISTATE_PUSHED) {
        if (!m_sPushedImage.empty()) {
            // A pushed image that is set counts as drawn even if this draw fails, so the normal
            // image is skipped on this paint.
            DrawOnce(this, hDC, m_sPushedImage);
            drawFore = true;
        }
    } else if (m_uButtonState & UISTATE_HOT) {
        if (!m_sHotImage.empty()) {
            DrawOnce(this, hDC, m_sHotImage);
            if (!m_sHotForeImage.empty()) {
                DrawOnce(this, hDC, m_sHotForeImage);
                // A hot fore image ends the paint here, so neither the normal nor the fore image
                // is drawn.
                return;
            }
            drawFore = true;
        } else if (m_dwHotBkColor != 0) {
            // A hot background colour without a hot image fills the item and ends the paint.
            CRenderEngine::DrawColor(hDC, m_rcPaint, GetAdjustColor(m_dwHotBkColor));
            return;
        }
    } else if (m_uButtonState & UISTATE_FOCUSED) {
        drawFore = DrawOnce(this, hDC, m_sFocusedImage);
    }
    // The normal image is the fallback when no state picture was drawn.
    if (!drawFore) DrawOnce(this, hDC, m_sNormalImage);
    DrawOnce(this, hDC, m_sForeImage);
}

void CButtonUI::PaintText(HDC hDC) {
    m_uButtonState = RefreshedState(m_uButtonState, this);
    if (!m_pManager) return;
    // A colour of 0 counts as unset and is replaced by the manager's default, stored back into the
    // member.
    if (m_dwTextColor == 0) m_dwTextColor = m_pManager->GetDefaultFontColor();
    if (m_dwDisabledTextColor == 0) m_dwDisabledTextColor = m_pManager->GetDefaultDisabledColor();
    // In high contrast a picture button says its words (its tip) as text.
    const std::wstring& text = m_sText.empty() && IsHighContrast() ? m_sToolTip : m_sText;
    if (text.empty()) return;
    RECT rc = DeflatedRect(m_rcItem, GetTextPadding());
    DWORD color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
    // State colours override the base colour in the order pushed, hot, focused, each only when set
    // to non-zero.
    if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedTextColor != 0)
        color = m_dwPushedTextColor;
    else if ((m_uButtonState & UISTATE_HOT) && m_dwHotTextColor != 0)
        color = m_dwHotTextColor;
    else if ((m_uButtonState & UISTATE_FOCUSED) && m_dwFocusedTextColor != 0)
        color = m_dwFocusedTextColor;
    // Options pass COLOR_WINDOWTEXT and other buttons COLOR_BTNTEXT as the system colour index to
    // TextColorFor.
    color = TextColorFor(GetAdjustColor(color), GetInterface(L"Option") ? COLOR_WINDOWTEXT : COLOR_BTNTEXT);
    if (m_bShowHtml) {
        // DrawHtmlText needs a link counter; its count is not used here.
        int links = 0;
        CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, text.c_str(), color, nullptr, nullptr, links,
                                    m_uTextStyle);
    } else {
        CRenderEngine::DrawText(hDC, m_pManager, rc, text.c_str(), color, m_iFont, m_uTextStyle);
    }
}

void CButtonUI::PaintHighContrast(HDC hDC) {
    // Face colour fill, a 1-pixel outline in window text colour, then the text.
    CRenderEngine::DrawColor(hDC, m_rcPaint, CPaintManagerUI::SystemColor(COLOR_BTNFACE));
    CRenderEngine::DrawRect(hDC, m_rcItem, 1, CPaintManagerUI::SystemColor(COLOR_WINDOWTEXT));
    PaintText(hDC);
}

// A box left of the text (where the face picture was), filled when chosen.
void COptionUI::PaintHighContrast(HDC hDC) {
    // The box is 13 scaled pixels square but no taller than the item, centred vertically: an item
    // 20 high gives an offset of (20 - 13) / 2 = 3.
    const int side = std::min(static_cast<int>(m_rcItem.bottom - m_rcItem.top), Scaled(13));
    RECT box = {m_rcItem.left, m_rcItem.top, m_rcItem.left + side, m_rcItem.top + side};
    ::OffsetRect(&box, 0, (m_rcItem.bottom - m_rcItem.top - side) / 2);
    CRenderEngine::DrawColor(hDC, box, CPaintManagerUI::SystemColor(COLOR_WINDOW));
    CRenderEngine::DrawRect(hDC, box, 1, CPaintManagerUI::SystemColor(IsEnabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    if (m_bSelected) {
        ::InflateRect(&box, -Scaled(3), -Scaled(3));
        CRenderEngine::DrawColor(hDC, box, CPaintManagerUI::SystemColor(COLOR_HIGHLIGHT));
    }
    PaintText(hDC);
}

// ---- COptionUI ----

COptionUI::~COptionUI() {
    // Leaving the manager's option group on destruction, so the group's list no longer holds this
    // option.
    if (!m_sGroupName.empty() && m_pManager) m_pManager->RemoveOptionGroup(m_sGroupName.c_str(), this);
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    CControlUI::SetManager(manager, parent, init);
    // Only the initialising pass joins the group, and only when the option has a group name and a
    // manager.
    if (init && !m_sGroupName.empty() && m_pManager) m_pManager->AddOptionGroup(m_sGroupName.c_str(), this);
}

bool COptionUI::Activate() {
    // "click" goes out first, so its handlers see the state before the change.
    if (!CButtonUI::Activate()) return false;
    // A grouped option only turns on, so clicking a selected one keeps it; an ungrouped one
    // toggles.
    if (!m_sGroupName.empty())
        Selected(true);
    else
        Selected(!m_bSelected);
    return true;
}

namespace {

// Carries the key group name into the walk and the matching options out of it.
struct KeyGroupWalk {
    std::wstring group;
    std::vector<COptionUI*> members;
};

CControlUI* CALLBACK CollectKeyGroup(CControlUI* control, LPVOID data) {
    auto* walk = static_cast<KeyGroupWalk*>(data);
    if (auto* option = static_cast<COptionUI*>(control->GetInterface(L"Option")))
        if (option->GetKeyGroup() == walk->group && option->IsKeyboardEnabled()) walk->members.push_back(option);
    return nullptr;
}

// Zero for any other key makes DoEvent pass the event on to the button's handling.
int ArrowStep(wchar_t key) {
    switch (key) {
    case VK_LEFT:
    case VK_UP: return -1;
    case VK_RIGHT:
    case VK_DOWN: return 1;
    default: return 0;
    }
}

}  // namespace

void COptionUI::DoEvent(TEventUI& event) {
    const int step = event.Type == UIEVENT_KEYDOWN ? ArrowStep(event.chKey) : 0;
    // Only arrow key-downs in an option with a key group and a managed root are handled here.
    if (step == 0 || GetKeyGroup().empty() || !m_pManager || !m_pManager->GetRoot()) {
        CButtonUI::DoEvent(event);
        return;
    }
    KeyGroupWalk walk{GetKeyGroup(), {}};
    m_pManager->GetRoot()->FindControl(CollectKeyGroup, &walk, UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
    auto it = std::find(walk.members.begin(), walk.members.end(), this);
    // With fewer than two members, or this option not among them, the arrow key is swallowed.
    if (it == walk.members.end() || walk.members.size() < 2) return;
    const int count = static_cast<int>(walk.members.size());
    const int index = static_cast<int>(it - walk.members.begin());
    // Wraps around: with 3 members, index 0 and step -1 give (0 - 1 + 3) % 3 = 2, the last one.
    COptionUI* next = walk.members[static_cast<size_t>((index + step + count) % count)];
    next->SetFocus();
    // Moving with an arrow selects the new option through Activate, which also sends its "click".
    if (!next->IsSelected()) next->Activate();
}

void COptionUI::Selected(bool selected) {
    // An unchanged state sends nothing and repaints nothing.
    if (m_bSelected == selected) return;
    m_bSelected = selected;
    if (selected)
        m_uButtonState |= UISTATE_SELECTED;
    else
        m_uButtonState &= ~UISTATE_SELECTED;
    if (m_pManager) {
        // An ungrouped option notifies on either change; a grouped one notifies only when it
        // becomes selected.
        if (m_sGroupName.empty()) {
            m_pManager->SendNotify(this, L"selectchanged");
        } else if (m_bSelected) {
            if (std::vector<CControlUI*>* group = m_pManager->GetOptionGroup(m_sGroupName.c_str())) {
                // Walks a copy, so the loop does not depend on the group's list staying unchanged
                // during the nested calls.
                std::vector<CControlUI*> members = *group;
                for (CControlUI* member : members)
                    if (member != this)
                        if (auto* option = static_cast<COptionUI*>(member->GetInterface(L"Option")))
                            option->Selected(false);
            }
            m_pManager->SendNotify(this, L"selectchanged");
        }
    }
    Invalidate();
}

void COptionUI::PaintStatusImage(HDC hDC) {
    // The pushed bit is cleared so an option never shows the button's pushed image.
    m_uButtonState &= ~UISTATE_PUSHED;
    bool painted = false;
    // Selected-and-hot has its own image first; otherwise a selected option uses its selected
    // image or, without one, a selected background colour that fills the item and ends the paint.
    if ((m_uButtonState & UISTATE_HOT) && m_bSelected && !m_sSelectedHotImage.empty()) {
        painted = DrawOnce(this, hDC, m_sSelectedHotImage);
    } else if (m_bSelected) {
        if (!m_sSelectedImage.empty()) {
            painted = DrawOnce(this, hDC, m_sSelectedImage);
        } else if (m_dwSelectedBkColor != 0) {
            CRenderEngine::DrawColor(hDC, m_rcPaint, GetAdjustColor(m_dwSelectedBkColor));
            return;
        }
    }
    // The button's painting runs when nothing was drawn here: unselected, or the selected image
    // missing or failed.
    if (!painted) CButtonUI::PaintStatusImage(hDC);
    // The option's fore image goes last, on top of whatever the button path drew.
    DrawOnce(this, hDC, m_sOptionForeImage);
}

void COptionUI::PaintText(HDC hDC) {
    if (!m_bSelected) {
        CButtonUI::PaintText(hDC);
        return;
    }
    m_uButtonState = RefreshedState(m_uButtonState, this);
    if (!m_pManager) return;
    if (m_dwTextColor == 0) m_dwTextColor = m_pManager->GetDefaultFontColor();
    if (m_dwDisabledTextColor == 0) m_dwDisabledTextColor = m_pManager->GetDefaultDisabledColor();
    // Unlike the button path, the selected path draws only m_sText, without the tooltip in its
    // place, and uses no pushed, hot or focused colours.
    if (m_sText.empty()) return;
    DWORD color = IsEnabled() ? (m_dwSelectedTextColor != 0 ? m_dwSelectedTextColor : m_dwTextColor)
                              : m_dwDisabledTextColor;
    // TextColorFor is called here with the colour alone.
    color = TextColorFor(GetAdjustColor(color));
    RECT rc = DeflatedRect(m_rcItem, GetTextPadding());
    if (m_bShowHtml) {
        int links = 0;
        CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, m_sText.c_str(), color, nullptr, nullptr, links,
                                    m_uTextStyle);
    } else {
        CRenderEngine::DrawText(hDC, m_pManager, rc, m_sText.c_str(), color, m_iFont, m_uTextStyle);
    }
}

}  // namespace SkinUI
