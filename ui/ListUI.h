/*
 * Declares a list whose children are container elements. TListInfoUI holds the look that every
 * element reads from its list when painting. The two interfaces link the sides: elements see their
 * list as IListOwnerUI and the list sees its children as IListItemUI, each reached by name through
 * GetInterface. The list keeps the selected index, while each element keeps its own index,
 * selected flag and hot state.
 */
#pragma once
// A list whose elements are containers; only the item look and selection
// are kept (no header control, no scroll bars).
#include "ui/ContainerUI.h"
#include "ui/VerticalLayoutUI.h"

namespace SkinUI {

// The look shared by every element of one list.
struct TListInfoUI {
    int nFont = -1;
    UINT uTextStyle = DT_VCENTER;
    RECT rcTextPadding = {0, 0, 0, 0};
    DWORD dwTextColor = 0xFF000000;
    // A background colour of 0 means no fill in DrawItemBk. The disabled background defaults to
    // white, so disabled elements are filled.
    DWORD dwBkColor = 0;
    std::wstring sBkImage;
    // When set, only even indexes get dwBkColor.
    bool bAlternateBk = false;
    DWORD dwSelectedTextColor = 0xFF000000;
    DWORD dwSelectedBkColor = 0;
    std::wstring sSelectedImage;
    DWORD dwHotTextColor = 0xFF000000;
    DWORD dwHotBkColor = 0;
    std::wstring sHotImage;
    DWORD dwDisabledTextColor = 0xFFCCCCCC;
    DWORD dwDisabledBkColor = 0xFFFFFFFF;
    std::wstring sDisabledImage;
    DWORD dwLineColor = 0;
    bool bShowHtml = false;
    bool bMultiExpandable = false;
};

// What an element sees of its list; elements pass unhandled events back through DoEvent.
class IListOwnerUI {
public:
    virtual ~IListOwnerUI() = default;
    virtual TListInfoUI* GetListInfo() = 0;
    virtual int GetCurSel() const = 0;
    virtual bool SelectItem(int index, bool takeFocus = false) = 0;
    virtual void DoEvent(TEventUI& event) = 0;
};

class IListItemUI {
public:
    virtual ~IListItemUI() = default;
    virtual int GetIndex() const = 0;
    // Set by the list on each add and remove to the element's position.
    virtual void SetIndex(int index) = 0;
    virtual IListOwnerUI* GetOwner() = 0;
    virtual void SetOwner(CControlUI* owner) = 0;
    virtual bool IsSelected() const = 0;
    virtual bool Select(bool select = true) = 0;
    virtual bool IsExpanded() const = 0;
    virtual bool Expand(bool expand = true) = 0;
};

class CListUI : public CVerticalLayoutUI, public IListOwnerUI {
public:
    CListUI();
    LPCWSTR GetClass() const override;
    LPVOID GetInterface(LPCWSTR name) override;
    UINT GetControlFlags() const override;

    bool IsHeaderVisible() const { return m_bHeaderVisible; }

    // Elements are the list's children; adding one makes the list its owner.
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    bool RemoveAt(int index) override;
    void RemoveAll() override;

    TListInfoUI* GetListInfo() override;
    int GetCurSel() const override;
    bool SelectItem(int index, bool takeFocus = false) override;
    void DoEvent(TEventUI& event) override;

    void SetAttribute(LPCWSTR name, LPCWSTR value) override;

protected:
    void RenumberItems();

    TListInfoUI m_ListInfo;
    // -1 means nothing is selected.
    int m_iCurSel = -1;
    bool m_bHeaderVisible = true;
    bool m_bScrollSelect = false;
    std::wstring m_sHeaderBkImage;
};

class CListContainerElementUI : public CContainerUI, public IListItemUI {
public:
    CListContainerElementUI();
    LPCWSTR GetClass() const override;
    LPVOID GetInterface(LPCWSTR name) override;
    UINT GetControlFlags() const override;

    int GetIndex() const override;
    void SetIndex(int index) override;
    IListOwnerUI* GetOwner() override;
    void SetOwner(CControlUI* owner) override;
    void SetVisible(bool visible = true) override;
    void SetEnabled(bool enable = true) override;
    bool IsSelected() const override;
    bool Select(bool select = true) override;
    bool IsExpanded() const override;
    bool Expand(bool expand = true) override;
    UINT GetButtonState() const { return m_uButtonState; }

    bool Activate() override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCWSTR name, LPCWSTR value) override;
    void DoPaint(HDC hDC, const RECT& rcPaint) override;
    // The item background: colour by state, then the first state image
    // that draws, else the element's or the list's background image.
    virtual void DrawItemBk(HDC hDC, const RECT& rcItem);

protected:
    // -1 until the list numbers the element.
    int m_iIndex = -1;
    bool m_bSelected = false;
    // Only the hot bit is used here. It is set on mouse enter and cleared on leave or disable.
    UINT m_uButtonState = 0;
    // Null until SetOwner finds an IListOwner; the list sets it when the element is added.
    IListOwnerUI* m_pOwner = nullptr;
};

}  // namespace SkinUI
