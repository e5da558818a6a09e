// List selection, the element's press and its item background.
#include "ui/ListUI.h"
#include "ui/PaintManagerUI.h"
#include "ui/RenderEngine.h"

namespace SkinUI {

namespace {
// Returns true only if the image drew. An empty name draws nothing, and a name that fails is
// cleared so later paints do not try it again.
bool DrawOnce(CControlUI* control, HDC hDC, std::wstring& image) {
    if (image.empty()) return false;
    if (control->DrawImage(hDC, image)) return true;
    image.clear();
    return false;
}
}  // namespace

// ---- CListUI ----

bool CListUI::SelectItem(int index, bool takeFocus) {
    // Reselecting the current item succeeds without sending a notification.
    if (index == m_iCurSel) return true;
    int old = m_iCurSel;
    // The old item is deselected and the index cleared first, so any failure below leaves nothing
    // selected. A negative index only deselects and returns false.
    if (m_iCurSel >= 0) {
        if (CControlUI* item = GetItemAt(m_iCurSel))
            if (auto* listItem = static_cast<IListItemUI*>(item->GetInterface(L"ListItem")))
                listItem->Select(false);
        m_iCurSel = -1;
    }
    if (index < 0) return false;
    CControlUI* control = GetItemAt(index);
    if (!control || !control->IsVisible() || !control->IsEnabled()) return false;
    auto* listItem = static_cast<IListItemUI*>(control->GetInterface(L"ListItem"));
    if (!listItem) return false;
    // Set before Select(true) because the element calls back into SelectItem with its own index.
    // That call meets the equal-index check at the top and returns at once.
    m_iCurSel = index;
    if (!listItem->Select(true)) {
        m_iCurSel = -1;
        return false;
    }
    if (takeFocus) control->SetFocus();
    if (m_pManager) m_pManager->SendNotify(this, L"itemselect", m_iCurSel, old);
    return true;
}

void CListUI::DoEvent(TEventUI& event) {
    // Up and down move the selection one step and stop at either end. With nothing selected, down
    // picks item 0 and up does nothing.
    if (event.Type == UIEVENT_KEYDOWN && IsEnabled()) {
        switch (event.chKey) {
        case VK_UP:
            if (m_iCurSel > 0) SelectItem(m_iCurSel - 1, true);
            return;
        case VK_DOWN:
            if (m_iCurSel + 1 < GetCount()) SelectItem(m_iCurSel + 1, true);
            return;
        default: break;
        }
    }
    CVerticalLayoutUI::DoEvent(event);
}

// ---- CListContainerElementUI ----

bool CListContainerElementUI::Activate() {
    if (!CContainerUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, L"itemactivate");
    return true;
}

// A disabled element refuses both selecting and deselecting. Selecting tells the owner, which
// deselects the old item and notifies. A call that already comes from the owner stops at the
// owner's equal-index check.
bool CListContainerElementUI::Select(bool select) {
    if (!IsEnabled()) return false;
    if (select == m_bSelected) return true;
    m_bSelected = select;
    if (select && m_pOwner) m_pOwner->SelectItem(m_iIndex);
    Invalidate();
    return true;
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
    // Mouse events of an element that ignores the mouse go to its list, or to the container when
    // it has no list.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pOwner)
            m_pOwner->DoEvent(event);
        else
            CContainerUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_DBLCLICK:
        if (IsEnabled()) {
            Activate();
            Invalidate();
        }
        return;
    case UIEVENT_KEYDOWN:
        if (IsEnabled() && event.chKey == VK_RETURN) {
            // A held Enter repeats its key-down (bit 30 set): once is a press.
            if (!(event.lParam & 0x40000000)) Activate();
            Invalidate();
            return;
        }
        break;
    // itemclick is sent before selecting, so its handlers run before itemselect.
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_RBUTTONDOWN:
        if (IsEnabled()) {
            if (m_pManager) m_pManager->SendNotify(this, L"itemclick");
            Select();
            Invalidate();
        }
        return;
    case UIEVENT_BUTTONUP:
    case UIEVENT_MOUSEMOVE: return;
    case UIEVENT_MOUSEENTER:
        if (IsEnabled()) {
            m_uButtonState |= UISTATE_HOT;
            Invalidate();
        }
        return;
    case UIEVENT_MOUSELEAVE:
        if (m_uButtonState & UISTATE_HOT) {
            m_uButtonState &= ~UISTATE_HOT;
            Invalidate();
        }
        return;
    default: break;
    }
    // Events not handled here, including keys other than Enter, go to the owning list.
    if (m_pOwner)
        m_pOwner->DoEvent(event);
    else
        CContainerUI::DoEvent(event);
}

void CListContainerElementUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    // IntersectRect also stores the visible part in m_rcPaint; with no overlap nothing is drawn.
    if (!::IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return;
    DrawItemBk(hDC, m_rcItem);
    CContainerUI::DoPaint(hDC, rcPaint);
}

// Later states override earlier colours: disabled beats selected, which beats hot, which beats the
// base colour. With alternate backgrounds only even indexes get the base colour, so index 3 gets
// none. A colour of 0 draws nothing. A failed element image is cleared, so the list's image is
// used from the next paint on.
void CListContainerElementUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
    if (!m_pOwner) return;
    TListInfoUI* info = m_pOwner->GetListInfo();
    DWORD color = 0;
    if (!info->bAlternateBk || m_iIndex % 2 == 0) color = info->dwBkColor;
    if (m_uButtonState & UISTATE_HOT) color = info->dwHotBkColor;
    if (IsSelected()) color = info->dwSelectedBkColor;
    if (!IsEnabled()) color = info->dwDisabledBkColor;
    if (color != 0) CRenderEngine::DrawColor(hDC, rcItem, GetAdjustColor(color));
    if (!IsEnabled() && DrawOnce(this, hDC, info->sDisabledImage)) return;
    if (IsSelected() && DrawOnce(this, hDC, info->sSelectedImage)) return;
    if ((m_uButtonState & UISTATE_HOT) && DrawOnce(this, hDC, info->sHotImage)) return;
    if (!m_sBkImage.empty()) {
        DrawOnce(this, hDC, m_sBkImage);
        return;
    }
    DrawOnce(this, hDC, info->sBkImage);
}

}  // namespace SkinUI
