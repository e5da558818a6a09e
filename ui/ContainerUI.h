/*
 * Declares IContainerUI, the abstract list of child operations returned for the "IContainer"
 * interface name, and CContainerUI, which implements it over a vector of raw child pointers. Two
 * flags control ownership: m_bAutoDestroy decides whether removed or remaining children are
 * deleted, and m_bDelayedDestroy sends that deletion through the manager. Insets and padding are
 * kept in layout units and scaled when read.
 */
#pragma once
// A control owning child controls (the "IContainer" interface), and the base
// of every layout.
#include <vector>

#include "ui/ControlUI.h"

namespace SkinUI {

class IContainerUI {
public:
    virtual ~IContainerUI() = default;
    virtual CControlUI* GetItemAt(int index) const = 0;
    virtual int GetItemIndex(CControlUI* control) const = 0;
    virtual bool SetItemIndex(CControlUI* control, int index) = 0;
    virtual int GetCount() const = 0;
    virtual bool Add(CControlUI* control) = 0;
    virtual bool AddAt(CControlUI* control, int index) = 0;
    virtual bool Remove(CControlUI* control) = 0;  // destroys it unless auto-destroy is off
    // Fails and does nothing when the index is out of range.
    virtual bool RemoveAt(int index) = 0;
    virtual void RemoveAll() = 0;
};

class CContainerUI : public CControlUI, public IContainerUI {
public:
    CContainerUI();
    ~CContainerUI() override;

    LPCWSTR GetClass() const override;
    LPVOID GetInterface(LPCWSTR name) override;

    CControlUI* GetItemAt(int index) const override;
    int GetItemIndex(CControlUI* control) const override;
    bool SetItemIndex(CControlUI* control, int index) override;
    int GetCount() const override;
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    bool RemoveAt(int index) override;
    void RemoveAll() override;

    virtual RECT GetInset() const;
    virtual void SetInset(RECT rc);
    virtual int GetChildPadding() const;
    virtual void SetChildPadding(int padding);
    virtual bool IsMouseChildEnabled() const;
    virtual void SetMouseChildEnabled(bool enable = true);
    // Scroll bars of the framework's other controls are not built: a
    // container never scrolls.
    virtual SIZE GetScrollPos() const;

    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    void SetMouseEnabled(bool enable = true) override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    CControlUI* FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) override;

    void SetPos(RECT rc) override;
    void SetAttribute(LPCWSTR name, LPCWSTR value) override;
    void DoEvent(TEventUI& event) override;
    void DoPaint(HDC hDC, const RECT& rcPaint) override;

    // Places one floating child relative to this container's rectangle.
    virtual void SetFloatPos(int index);

protected:
    // Order here is paint order, with later children on top, and the default search order.
    std::vector<CControlUI*> m_items;
    // Stored in layout units; GetInset returns it scaled.
    RECT m_rcInset = {0, 0, 0, 0};
    int m_iChildPadding = 0;
    // When true, the container deletes children it removes and any children still present at its
    // destruction.
    bool m_bAutoDestroy = true;
    // Hands deletion to the manager's delayed cleanup instead of deleting at once, whenever a
    // manager is set.
    bool m_bDelayedDestroy = true;
    bool m_bMouseChildEnabled = true;
    // Set only from attributes; nothing shown here reads these four members.
    bool m_bVScrollWanted = false;
    bool m_bHScrollWanted = false;
    std::wstring m_sVScrollStyle;
    std::wstring m_sHScrollStyle;
};

}  // namespace SkinUI
