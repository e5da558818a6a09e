/*
 * Sets up the edit control's defaults, identity and interface lookup, and its setters and layout
 * attributes. The constructor gives a single, vertically centred line with 4/3 padding. Attribute
 * names are matched and routed to the setters, and unknown names go to the label. Most setters
 * only store a value and repaint; the box-related values take effect through the window side.
 */
#include "ui/EditUI.h"

#include <cwchar>

#include "ui/AttributeValue.h"

namespace SkinUI {

CEditUI::CEditUI() {
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER;
    m_rcTextPadding = {4, 3, 4, 3};
}

LPCWSTR CEditUI::GetClass() const { return L"EditUI"; }

LPVOID CEditUI::GetInterface(LPCWSTR name) {
    if (wcscmp(name, L"Edit") == 0) return this;
    return CLabelUI::GetInterface(name);
}

UINT CEditUI::GetControlFlags() const {
    // A disabled edit keeps the base flags; an enabled one asks for the cursor and is a tab stop.
    if (!IsEnabled()) return CControlUI::GetControlFlags();
    return UIFLAG_SETCURSOR | UIFLAG_TABSTOP;
}

// ES_NUMBER is only read by Init, so it applies from the next time the box opens.
void CEditUI::SetNumberOnly(bool numberOnly) {
    if (numberOnly)
        m_iWindowStyls |= ES_NUMBER;
    else
        m_iWindowStyls &= ~ES_NUMBER;
}

void CEditUI::SetNormalImage(const std::wstring& image) {
    m_sNormalImage = image;
    Invalidate();
}
void CEditUI::SetHotImage(const std::wstring& image) {
    m_sHotImage = image;
    Invalidate();
}
void CEditUI::SetFocusedImage(const std::wstring& image) {
    m_sFocusedImage = image;
    Invalidate();
}
void CEditUI::SetDisabledImage(const std::wstring& image) {
    m_sDisabledImage = image;
    Invalidate();
}
void CEditUI::SetNativeEditBkColor(DWORD color) { m_dwEditbkColor = color; }
void CEditUI::SetTipText(const std::wstring& text) {
    m_sTipText = text;
    Invalidate();
}
void CEditUI::SetTipTextColor(DWORD color) {
    m_dwTipTextColor = color;
    Invalidate();
}
void CEditUI::SetTipTextStyle(UINT style) {
    m_uTipTextStyle = style;
    Invalidate();
}

SIZE CEditUI::EstimateSize(SIZE) {
    // Without a fixed height, the height is the font's cell height plus 6 scaled units, and the
    // width is the fixed width, which may be 0.
    if (m_cxyFixed.cy == 0) return {Scaled(m_cxyFixed.cx), FontCellHeight() + Scaled(6)};
    return Scaled(m_cxyFixed);
}

void CEditUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
    if (wcscmp(name, L"readonly") == 0)
        SetReadOnly(ParseBool(value));
    else if (wcscmp(name, L"numberonly") == 0)
        SetNumberOnly(ParseBool(value));
    else if (wcscmp(name, L"password") == 0)
        SetPasswordMode(ParseBool(value));
    else if (wcscmp(name, L"maxchar") == 0)
        SetMaxChar(static_cast<UINT>(ParseInt(value)));
    else if (wcscmp(name, L"normalimage") == 0)
        SetNormalImage(value);
    else if (wcscmp(name, L"hotimage") == 0)
        SetHotImage(value);
    else if (wcscmp(name, L"focusedimage") == 0)
        SetFocusedImage(value);
    else if (wcscmp(name, L"disabledimage") == 0)
        SetDisabledImage(value);
    else if (wcscmp(name, L"tipbktext") == 0)
        SetTipText(value);
    else if (wcscmp(name, L"tipbktextcolor") == 0)
        SetTipTextColor(ParseColor(value));
    else if (wcscmp(name, L"nativebkcolor") == 0)
        SetNativeEditBkColor(ParseColor(value));
    else if (wcscmp(name, L"tipbktextalign") == 0)
        SetTipTextStyle(ApplyAlignWords(m_uTipTextStyle, value));
    else
        CLabelUI::SetAttribute(name, value);
}

}  // namespace SkinUI
