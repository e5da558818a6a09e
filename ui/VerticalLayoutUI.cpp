/*
 * Vertical form of the linear layout: it passes false to the base constructor, answers to
 * "VerticalLayout", and reads two attributes of its own, "sepheight" and "sepimm", handing every
 * other name to CLinearLayoutUI.
 */
#include "ui/VerticalLayoutUI.h"

#include <cwchar>

#include "ui/AttributeValue.h"

namespace SkinUI {

CVerticalLayoutUI::CVerticalLayoutUI() : CLinearLayoutUI(false) {}

LPCWSTR CVerticalLayoutUI::GetClass() const { return L"VerticalLayoutUI"; }

LPVOID CVerticalLayoutUI::GetInterface(LPCWSTR name) {
    if (wcscmp(name, L"VerticalLayout") == 0) return this;
    return CLinearLayoutUI::GetInterface(name);
}

UINT CVerticalLayoutUI::GetControlFlags() const {
    // Asks for cursor handling only while enabled with a nonzero separator height; with the
    // default height of 0 no flag is set.
    return IsEnabled() && m_iSepHeight != 0 ? UIFLAG_SETCURSOR : 0;
}

void CVerticalLayoutUI::SetSepHeight(int height) { m_iSepHeight = height; }
void CVerticalLayoutUI::SetSepImmMode(bool immediately) { m_bImmMode = immediately; }

void CVerticalLayoutUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
    if (wcscmp(name, L"sepheight") == 0)
        SetSepHeight(ParseInt(value));
    else if (wcscmp(name, L"sepimm") == 0)
        SetSepImmMode(ParseBool(value));
    else
        CLinearLayoutUI::SetAttribute(name, value);
}

}  // namespace SkinUI
