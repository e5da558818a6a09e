/*
 * Gives the horizontal layout its class name, its interface name and its separator settings, read
 * from the "sepwidth" and "sepimm" attributes. The placing of children comes from CLinearLayoutUI,
 * built here with true.
 */
#include "ui/HorizontalLayoutUI.h"

#include <cwchar>

#include "ui/AttributeValue.h"

namespace SkinUI {

CHorizontalLayoutUI::CHorizontalLayoutUI() : CLinearLayoutUI(true) {}

LPCWSTR CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayoutUI"; }

LPVOID CHorizontalLayoutUI::GetInterface(LPCWSTR name) {
    if (wcscmp(name, L"HorizontalLayout") == 0) return this;
    return CLinearLayoutUI::GetInterface(name);
}

UINT CHorizontalLayoutUI::GetControlFlags() const {
    // The cursor flag is only asked for while the layout is enabled and has a non-zero separator
    // width.
    return IsEnabled() && m_iSepWidth != 0 ? UIFLAG_SETCURSOR : 0;
}

void CHorizontalLayoutUI::SetSepWidth(int width) { m_iSepWidth = width; }
void CHorizontalLayoutUI::SetSepImmMode(bool immediately) { m_bImmMode = immediately; }

void CHorizontalLayoutUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
    if (wcscmp(name, L"sepwidth") == 0)
        SetSepWidth(ParseInt(value));
    else if (wcscmp(name, L"sepimm") == 0)
        SetSepImmMode(ParseBool(value));
    else
        CLinearLayoutUI::SetAttribute(name, value);
}

}  // namespace SkinUI
