/*
 * Implements the selectable button's settings: membership of a named group kept by the paint
 * manager, images and colours for the selected state, and the markup attributes that set them.
 * Names not known here are passed on to CButtonUI. The check box differs from the option only in
 * its class name and interface name.
 */
#include "ui/OptionUI.h"

#include <cwchar>

#include "ui/AttributeValue.h"
#include "ui/PaintManagerUI.h"

namespace SkinUI {

COptionUI::COptionUI() = default;

LPCWSTR COptionUI::GetClass() const { return L"OptionUI"; }

LPVOID COptionUI::GetInterface(LPCWSTR name) {
    if (wcscmp(name, L"Option") == 0) return this;
    return CButtonUI::GetInterface(name);
}

void COptionUI::SetEnabled(bool enable) {
    CControlUI::SetEnabled(enable);
    // A disabled option keeps only the selected flag in its state; its state becomes exactly
    // UISTATE_SELECTED or 0, dropping any other state bits.
    if (!IsEnabled()) m_uButtonState = m_bSelected ? UISTATE_SELECTED : 0;
}

void COptionUI::SetSelectedImage(const std::wstring& image) {
    m_sSelectedImage = image;
    Invalidate();
}
void COptionUI::SetSelectedHotImage(const std::wstring& image) {
    m_sSelectedHotImage = image;
    Invalidate();
}
// Colour setters store the value without Invalidate, unlike the image setters, so the new colour
// shows at the next repaint.
void COptionUI::SetSelectedTextColor(DWORD color) { m_dwSelectedTextColor = color; }
void COptionUI::SetSelectedBkColor(DWORD color) { m_dwSelectedBkColor = color; }
void COptionUI::SetForeImage(const std::wstring& image) {
    m_sOptionForeImage = image;
    Invalidate();
}

// Registration with the manager happens only when one is attached; an empty name means no group,
// so nothing is registered.
void COptionUI::SetGroup(const std::wstring& group) {
    if (m_sGroupName == group) return;
    if (!m_sGroupName.empty() && m_pManager) m_pManager->RemoveOptionGroup(m_sGroupName.c_str(), this);
    m_sGroupName = group;
    if (!m_sGroupName.empty() && m_pManager) m_pManager->AddOptionGroup(m_sGroupName.c_str(), this);
    // Re-applying the current selection runs the group handling under the new name, so a selected
    // option joining a group deselects that group's others.
    Selected(m_bSelected);
}

SIZE COptionUI::EstimateSize(SIZE available) { return CButtonUI::EstimateSize(available); }

void COptionUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
    // Names match case-sensitively with wcscmp; "keygroup" is only stored, with no manager
    // registration.
    if (wcscmp(name, L"group") == 0)
        SetGroup(value);
    else if (wcscmp(name, L"keygroup") == 0)
        m_sKeyGroup = value;
    else if (wcscmp(name, L"selected") == 0)
        Selected(ParseBool(value));
    else if (wcscmp(name, L"selectedimage") == 0)
        SetSelectedImage(value);
    else if (wcscmp(name, L"selectedhotimage") == 0)
        SetSelectedHotImage(value);
    else if (wcscmp(name, L"foreimage") == 0)
        SetForeImage(value);
    else if (wcscmp(name, L"selectedbkcolor") == 0)
        SetSelectedBkColor(ParseColor(value));
    else if (wcscmp(name, L"selectedtextcolor") == 0)
        SetSelectedTextColor(ParseColor(value));
    else
        CButtonUI::SetAttribute(name, value);
}

LPCWSTR CCheckBoxUI::GetClass() const { return L"CheckBoxUI"; }

LPVOID CCheckBoxUI::GetInterface(LPCWSTR name) {
    if (wcscmp(name, L"CheckBox") == 0) return this;
    return COptionUI::GetInterface(name);
}

}  // namespace SkinUI
