/*
 * Implements the button's construction, interface lookup, control flags, image and colour setters,
 * size estimate and attribute parsing. Each image setter stores its string and repaints at once.
 * The colour setters only store, so their effect shows at the next repaint caused by something
 * else. SetAttribute maps each button attribute name to its setter, parsing colours and booleans
 * on the way, and passes every other name to the label base.
 */
#include "ui/ButtonUI.h"

#include <cwchar>

#include "ui/AttributeValue.h"

namespace SkinUI {

// The caption defaults to a single line centred both ways; this is set in the constructor, before
// any attribute is applied.
CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

LPCWSTR CButtonUI::GetClass() const { return L"ButtonUI"; }

LPVOID CButtonUI::GetInterface(LPCWSTR name) {
    // Any other name falls through to the label, so a button also answers to the names its bases
    // accept.
    if (wcscmp(name, L"Button") == 0) return this;
    return CLabelUI::GetInterface(name);
}

UINT CButtonUI::GetControlFlags() const {
    // A disabled button gets no set-cursor flag, and it is a tab stop only when keyboard input is
    // enabled. For example, an enabled button with keyboard input off yields UIFLAG_SETCURSOR
    // alone.
    return (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0) | (IsEnabled() ? UIFLAG_SETCURSOR : 0);
}

void CButtonUI::SetEnabled(bool enable) {
    CControlUI::SetEnabled(enable);
    // Disabling clears the whole button state, so a button disabled while pressed or hot is not
    // drawn in that state afterwards.
    if (!IsEnabled()) m_uButtonState = 0;
}

void CButtonUI::SetNormalImage(const std::wstring& image) {
    m_sNormalImage = image;
    Invalidate();
}
void CButtonUI::SetHotImage(const std::wstring& image) {
    m_sHotImage = image;
    Invalidate();
}
void CButtonUI::SetPushedImage(const std::wstring& image) {
    m_sPushedImage = image;
    Invalidate();
}
void CButtonUI::SetFocusedImage(const std::wstring& image) {
    m_sFocusedImage = image;
    Invalidate();
}
void CButtonUI::SetDisabledImage(const std::wstring& image) {
    m_sDisabledImage = image;
    Invalidate();
}
void CButtonUI::SetForeImage(const std::wstring& image) {
    m_sForeImage = image;
    Invalidate();
}
void CButtonUI::SetHotForeImage(const std::wstring& image) {
    m_sHotForeImage = image;
    Invalidate();
}
// Unlike the image setters, the colour setters do not call Invalidate.
void CButtonUI::SetHotBkColor(DWORD color) { m_dwHotBkColor = color; }
void CButtonUI::SetHotTextColor(DWORD color) { m_dwHotTextColor = color; }
void CButtonUI::SetPushedTextColor(DWORD color) { m_dwPushedTextColor = color; }
void CButtonUI::SetFocusedTextColor(DWORD color) { m_dwFocusedTextColor = color; }

SIZE CButtonUI::EstimateSize(SIZE) {
    // With no fixed height, the height comes from the font: a 16-pixel cell and a Scaled(8) of 8
    // give 24. The width is the fixed width, which is 0 when none is set, and the available size
    // is ignored.
    if (m_cxyFixed.cy == 0) return {Scaled(m_cxyFixed.cx), FontCellHeight() + Scaled(8)};
    return Scaled(m_cxyFixed);
}

void CButtonUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
    // Colour values go through ParseColor and "default" goes through ParseBool; every name not
    // listed here is handled by CLabelUI.
    if (wcscmp(name, L"normalimage") == 0)
        SetNormalImage(value);
    else if (wcscmp(name, L"hotimage") == 0)
        SetHotImage(value);
    else if (wcscmp(name, L"pushedimage") == 0)
        SetPushedImage(value);
    else if (wcscmp(name, L"focusedimage") == 0)
        SetFocusedImage(value);
    else if (wcscmp(name, L"disabledimage") == 0)
        SetDisabledImage(value);
    else if (wcscmp(name, L"foreimage") == 0)
        SetForeImage(value);
    else if (wcscmp(name, L"hotforeimage") == 0)
        SetHotForeImage(value);
    else if (wcscmp(name, L"hotbkcolor") == 0)
        SetHotBkColor(ParseColor(value));
    else if (wcscmp(name, L"hottextcolor") == 0)
        SetHotTextColor(ParseColor(value));
    else if (wcscmp(name, L"pushedtextcolor") == 0)
        SetPushedTextColor(ParseColor(value));
    else if (wcscmp(name, L"focusedtextcolor") == 0)
        SetFocusedTextColor(ParseColor(value));
    else if (wcscmp(name, L"default") == 0)
        SetDefault(ParseBool(value));
    else
        CLabelUI::SetAttribute(name, value);
}

}  // namespace SkinUI
