/*
 * Gives the list and its container elements their class names, interfaces and attribute handling,
 * and keeps the two in step. Adding or removing children renumbers every element with its
 * position, and the current selection index shifts to follow the selected element. Attributes
 * whose names start with item fill the TListInfoUI shared by all elements. Elements find their
 * list through its IListOwner interface and keep their own index, selection and hot state.
 */
#include "ui/ListUI.h"

#include <cwchar>

#include "ui/AttributeValue.h"
#include "ui/LabelUI.h"

namespace SkinUI {

CListUI::CListUI() = default;

LPCWSTR CListUI::GetClass() const { return L"ListUI"; }

LPVOID CListUI::GetInterface(LPCWSTR name) {
    if (wcscmp(name, L"List") == 0) return this;
    // Returned as an IListOwnerUI pointer, which under multiple inheritance may differ from this.
    // Elements ask for IListOwner in SetOwner.
    if (wcscmp(name, L"IList") == 0 || wcscmp(name, L"IListOwner") == 0)
        return static_cast<IListOwnerUI*>(this);
    return CVerticalLayoutUI::GetInterface(name);
}

UINT CListUI::GetControlFlags() const { return UIFLAG_TABSTOP; }

bool CListUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CListUI::AddAt(CControlUI* control, int index) {
    if (!CVerticalLayoutUI::AddAt(control, index)) return false;
    // Only children that expose ListItem get the list as owner; other controls are added as plain
    // children.
    if (auto* item = static_cast<IListItemUI*>(control->GetInterface(L"ListItem"))) item->SetOwner(this);
    RenumberItems();
    // Inserting at or before the selected index shifts it up: with item 2 selected, inserting at 1
    // makes it 3. Appending at the end leaves it unchanged.
    if (m_iCurSel >= index && m_iCurSel >= 0 && index < GetCount() - 1) ++m_iCurSel;
    return true;
}

bool CListUI::Remove(CControlUI* control) {
    int index = GetItemIndex(control);
    return index >= 0 && RemoveAt(index);
}

bool CListUI::RemoveAt(int index) {
    if (!CVerticalLayoutUI::RemoveAt(index)) return false;
    RenumberItems();
    // Removing the selected item clears the selection. Removing an earlier item shifts it down:
    // with item 4 selected, removing 1 makes it 3.
    if (index == m_iCurSel)
        m_iCurSel = -1;
    else if (index < m_iCurSel)
        --m_iCurSel;
    return true;
}

void CListUI::RemoveAll() {
    m_iCurSel = -1;
    CVerticalLayoutUI::RemoveAll();
}

// Non-element children get no index but still take a position, so each element's index matches
// GetItemAt.
void CListUI::RenumberItems() {
    for (int i = 0; i < GetCount(); ++i)
        if (auto* item = static_cast<IListItemUI*>(GetItemAt(i)->GetInterface(L"ListItem")))
            item->SetIndex(i);
}

TListInfoUI* CListUI::GetListInfo() { return &m_ListInfo; }
int CListUI::GetCurSel() const { return m_iCurSel; }

void CListUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
    TListInfoUI& info = m_ListInfo;
    // The header shows for any value except exactly hidden. The item attributes only change the
    // shared info and do not repaint here.
    if (wcscmp(name, L"header") == 0)
        m_bHeaderVisible = wcscmp(value, L"hidden") != 0;
    else if (wcscmp(name, L"headerbkimage") == 0)
        m_sHeaderBkImage = value;
    else if (wcscmp(name, L"scrollselect") == 0)
        m_bScrollSelect = ParseBool(value);
    else if (wcscmp(name, L"multiexpanding") == 0)
        info.bMultiExpandable = ParseBool(value);
    else if (wcscmp(name, L"itemfont") == 0)
        info.nFont = ParseInt(value);
    else if (wcscmp(name, L"itemalign") == 0)
        info.uTextStyle = CLabelUI::ApplyAlignWords(info.uTextStyle, value);
    else if (wcscmp(name, L"itemendellipsis") == 0) {
        if (ParseBool(value))
            info.uTextStyle |= DT_END_ELLIPSIS;
        else
            info.uTextStyle &= ~DT_END_ELLIPSIS;
    } else if (wcscmp(name, L"itemtextpadding") == 0)
        info.rcTextPadding = ParseRect(value);
    else if (wcscmp(name, L"itemtextcolor") == 0)
        info.dwTextColor = ParseColor(value);
    else if (wcscmp(name, L"itembkcolor") == 0)
        info.dwBkColor = ParseColor(value);
    else if (wcscmp(name, L"itembkimage") == 0)
        info.sBkImage = value;
    else if (wcscmp(name, L"itemaltbk") == 0)
        info.bAlternateBk = ParseBool(value);
    else if (wcscmp(name, L"itemselectedtextcolor") == 0)
        info.dwSelectedTextColor = ParseColor(value);
    else if (wcscmp(name, L"itemselectedbkcolor") == 0)
        info.dwSelectedBkColor = ParseColor(value);
    else if (wcscmp(name, L"itemselectedimage") == 0)
        info.sSelectedImage = value;
    else if (wcscmp(name, L"itemhottextcolor") == 0)
        info.dwHotTextColor = ParseColor(value);
    else if (wcscmp(name, L"itemhotbkcolor") == 0)
        info.dwHotBkColor = ParseColor(value);
    else if (wcscmp(name, L"itemhotimage") == 0)
        info.sHotImage = value;
    else if (wcscmp(name, L"itemdisabledtextcolor") == 0)
        info.dwDisabledTextColor = ParseColor(value);
    else if (wcscmp(name, L"itemdisabledbkcolor") == 0)
        info.dwDisabledBkColor = ParseColor(value);
    else if (wcscmp(name, L"itemdisabledimage") == 0)
        info.sDisabledImage = value;
    else if (wcscmp(name, L"itemlinecolor") == 0)
        info.dwLineColor = ParseColor(value);
    else if (wcscmp(name, L"itemshowhtml") == 0)
        info.bShowHtml = ParseBool(value);
    else
        CVerticalLayoutUI::SetAttribute(name, value);
}

CListContainerElementUI::CListContainerElementUI() = default;

LPCWSTR CListContainerElementUI::GetClass() const { return L"ListContainerElementUI"; }

LPVOID CListContainerElementUI::GetInterface(LPCWSTR name) {
    if (wcscmp(name, L"ListItem") == 0) return static_cast<IListItemUI*>(this);
    if (wcscmp(name, L"ListContainerElement") == 0) return this;
    return CContainerUI::GetInterface(name);
}

// Asks for the Enter key, which DoEvent turns into activation.
UINT CListContainerElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }

int CListContainerElementUI::GetIndex() const { return m_iIndex; }
void CListContainerElementUI::SetIndex(int index) { m_iIndex = index; }
IListOwnerUI* CListContainerElementUI::GetOwner() { return m_pOwner; }

void CListContainerElementUI::SetOwner(CControlUI* owner) {
    // Null when owner is null or does not expose IListOwner.
    m_pOwner = owner ? static_cast<IListOwnerUI*>(owner->GetInterface(L"IListOwner")) : nullptr;
}

void CListContainerElementUI::SetVisible(bool visible) { CContainerUI::SetVisible(visible); }

void CListContainerElementUI::SetEnabled(bool enable) {
    CControlUI::SetEnabled(enable);
    // Clears the hot state when disabled, so a disabled element does not keep the hot background.
    if (!IsEnabled()) m_uButtonState = 0;
}

bool CListContainerElementUI::IsSelected() const { return m_bSelected; }
bool CListContainerElementUI::IsExpanded() const { return false; }
bool CListContainerElementUI::Expand(bool) { return false; }

void CListContainerElementUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
    // Goes through Select, so it does nothing on a disabled element and informs the list only when
    // an owner is already set.
    if (wcscmp(name, L"selected") == 0)
        Select(ParseBool(value));
    else
        CContainerUI::SetAttribute(name, value);
}

}  // namespace SkinUI
