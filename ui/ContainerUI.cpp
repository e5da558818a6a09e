/*
 * Manages a container's children and gives them a simple layout. Children are raw pointers in
 * m_items, and their order is both paint order and search order. Add and remove respect two flags:
 * m_bAutoDestroy decides whether the container deletes children, and m_bDelayedDestroy decides
 * whether deletion is passed to the manager. Visibility and the manager pointer are pushed down to
 * every child. SetPos gives each visible non-floating child the whole area inside the inset, while
 * floating children are placed by SetFloatPos from their own offsets, optionally following parent
 * resizes.
 */
#include "ui/ContainerUI.h"

#include <algorithm>
#include <cwchar>

#include "ui/AttributeValue.h"
#include "ui/PaintManagerUI.h"

namespace SkinUI {

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
    // Children go with their container, at once and without asking for a
    // new layout of a tree that is going away.
    std::vector<CControlUI*> items;
    // Swapping first empties m_items before any child is deleted, so code that runs during a
    // child's destruction sees an empty container. No layout is requested for the tree being torn
    // down.
    items.swap(m_items);
    // With auto-destroy off, the children are left alive for whoever else owns them.
    if (m_bAutoDestroy)
        for (CControlUI* child : items) delete child;
}

LPCWSTR CContainerUI::GetClass() const { return L"ContainerUI"; }

LPVOID CContainerUI::GetInterface(LPCWSTR name) {
    // The casts matter because of multiple inheritance: the IContainerUI pointer differs from
    // this, so a caller must cast the result to the type it asked for.
    if (wcscmp(name, L"IContainer") == 0) return static_cast<IContainerUI*>(this);
    if (wcscmp(name, L"Container") == 0) return static_cast<CContainerUI*>(this);
    return CControlUI::GetInterface(name);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    // Out-of-range indexes give null, and RemoveAt relies on that as its only bounds check.
    if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
    return m_items[index];
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
    // Linear search that finds the first occurrence; -1 means the control is not a child.
    auto it = std::find(m_items.begin(), m_items.end(), control);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
    int from = GetItemIndex(control);
    // The target index must already exist, so a control can be moved but never appended here.
    if (from < 0 || index < 0 || index >= static_cast<int>(m_items.size())) return false;
    m_items.erase(m_items.begin() + from);
    // The index applies to the list after removal: [A,B,C] with A moved to 2 becomes [B,C] and
    // then [B,C,A].
    m_items.insert(m_items.begin() + index, control);
    NeedUpdate();
    return true;
}

int CContainerUI::GetCount() const { return static_cast<int>(m_items.size()); }

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, static_cast<int>(m_items.size())); }

bool CContainerUI::AddAt(CControlUI* control, int index) {
    // An index equal to the count appends; null and out-of-range indexes fail without side
    // effects.
    if (!control || index < 0 || index > static_cast<int>(m_items.size())) return false;
    // The control is initialised with this as parent before it enters m_items.
    if (m_pManager) m_pManager->InitControls(control, this);
    // Inside a hidden container the new child is marked internally invisible, so it reports not
    // visible until the container is shown.
    if (IsVisible())
        NeedUpdate();
    else
        control->SetInternVisible(false);
    m_items.insert(m_items.begin() + index, control);
    return true;
}

bool CContainerUI::Remove(CControlUI* control) {
    int index = GetItemIndex(control);
    // When the control is not found, the short-circuit returns false without calling RemoveAt.
    return index >= 0 && RemoveAt(index);
}

bool CContainerUI::RemoveAt(int index) {
    CControlUI* control = GetItemAt(index);
    if (!control) return false;
    // Erasing before deletion keeps a dangling pointer out of m_items.
    m_items.erase(m_items.begin() + index);
    if (m_bAutoDestroy) {
        // With delayed destroy the manager takes the child for later cleanup. Without a manager it
        // is deleted at once, and with auto-destroy off the caller still owns it.
        if (m_bDelayedDestroy && m_pManager)
            m_pManager->AddDelayedCleanup(control);
        else
            delete control;
    }
    NeedUpdate();
    return true;
}

void CContainerUI::RemoveAll() {
    std::vector<CControlUI*> items;
    // Works on a swapped-out copy, so m_items is already empty while children are deleted or
    // handed over; one layout request follows at the end.
    items.swap(m_items);
    for (CControlUI* control : items) {
        if (!m_bAutoDestroy) continue;
        if (m_bDelayedDestroy && m_pManager)
            m_pManager->AddDelayedCleanup(control);
        else
            delete control;
    }
    NeedUpdate();
}

// The inset is stored in layout units and scaled to pixels on each read, as is the child padding.
RECT CContainerUI::GetInset() const { return Scaled(m_rcInset); }

void CContainerUI::SetInset(RECT rc) {
    m_rcInset = rc;
    NeedUpdate();
}

int CContainerUI::GetChildPadding() const { return Scaled(m_iChildPadding); }

void CContainerUI::SetChildPadding(int padding) {
    m_iChildPadding = padding;
    NeedUpdate();
}

bool CContainerUI::IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
void CContainerUI::SetMouseChildEnabled(bool enable) { m_bMouseChildEnabled = enable; }
// Always (0,0): with no scroll bars, a container's content never moves.
SIZE CContainerUI::GetScrollPos() const { return {0, 0}; }

void CContainerUI::SetVisible(bool visible) {
    // A repeat value changes nothing. Otherwise each child gets the combined visibility, so a
    // child of a hidden container reports invisible even when its own flag is set.
    if (m_bVisible == visible) return;
    CControlUI::SetVisible(visible);
    for (CControlUI* child : m_items) child->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    // Unlike SetVisible, there is no early exit, so every call reaches the whole subtree.
    for (CControlUI* child : m_items) child->SetInternVisible(IsVisible());
}

// Does not pass the flag to the children.
void CContainerUI::SetMouseEnabled(bool enable) { CControlUI::SetMouseEnabled(enable); }

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    // Children are set first with this as their parent. The container itself is set last, and
    // CControlUI::SetManager runs Init only when a parent is given, so a root container is not
    // initialised through this call.
    for (CControlUI* child : m_items) child->SetManager(manager, this, init);
    CControlUI::SetManager(manager, parent, init);
}

CControlUI* CContainerUI::FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) {
    if ((flags & UIFIND_VISIBLE) != 0 && !IsVisible()) return nullptr;
    if ((flags & UIFIND_ENABLED) != 0 && !IsEnabled()) return nullptr;
    if ((flags & UIFIND_HITTEST) != 0) {
        // For a hit test, data must point to a POINT; a point outside the container ends the
        // search for its whole subtree.
        if (!::PtInRect(&m_rcItem, *static_cast<LPPOINT>(data))) return nullptr;
        // Without mouse children the container answers for them.
        if (!m_bMouseChildEnabled) return CControlUI::FindControl(proc, data, flags);
    }
    if ((flags & UIFIND_ME_FIRST) != 0) {
        // UIFIND_ME_FIRST offers the container to proc before its children.
        if (CControlUI* found = CControlUI::FindControl(proc, data, flags)) return found;
    }
    if ((flags & UIFIND_TOP_FIRST) != 0) {
        // Top-first searches from the last child back, because DoPaint draws children in list
        // order and later ones appear on top.
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
            if (CControlUI* found = (*it)->FindControl(proc, data, flags)) return found;
    } else {
        for (CControlUI* child : m_items)
            if (CControlUI* found = child->FindControl(proc, data, flags)) return found;
    }
    // With ME_FIRST the container was already tried, so it is not tried a second time.
    if ((flags & UIFIND_ME_FIRST) != 0) return nullptr;
    return CControlUI::FindControl(proc, data, flags);
}

void CContainerUI::SetPos(RECT rc) {
    CControlUI::SetPos(rc);
    if (m_items.empty()) return;
    const RECT inset = GetInset();
    // For example, rc (0,0,200,100) with a scaled inset of (10,5,10,5) gives an inner rectangle of
    // (10,5,190,95).
    RECT inner = {m_rcItem.left + inset.left, m_rcItem.top + inset.top, m_rcItem.right - inset.right,
                  m_rcItem.bottom - inset.bottom};
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        CControlUI* child = m_items[i];
        if (!child->IsVisible()) continue;
        if (child->IsFloat())
            SetFloatPos(i);
        else
            child->SetPos(inner);
    }
}

void CContainerUI::SetFloatPos(int index) {
    CControlUI* child = GetItemAt(index);
    if (!child || !child->IsVisible() || !child->IsFloat()) return;

    // The base rectangle comes from the child's fixed offset and size, scaled to the current DPI.
    RECT rc = child->GetFloatRect(m_rcItem);
    if (child->IsRelativePos()) {
        SIZE now = {m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top};
        SIZE created = child->GetRelativeParentSize();
        // The first placement records the current size as the reference, so the child starts
        // without any shift. SetRelativePos resets the reference to (0,0).
        if (created.cx == 0 && created.cy == 0) {
            child->SetRelativeParentSize(now);
            created = now;
        }
        // Move and zoom are percentages of the size change. With a reference width of 200 and a
        // current width of 300, dx is 100: move.cx 50 shifts the child 50 pixels right, and
        // zoom.cx 100 widens it by 100. The division truncates toward zero, so dx -3 with move 50
        // gives -1.
        int dx = now.cx - created.cx;
        int dy = now.cy - created.cy;
        SIZE move = child->GetRelativeMove();
        SIZE zoom = child->GetRelativeZoom();
        ::OffsetRect(&rc, dx * move.cx / 100, dy * move.cy / 100);
        rc.right += dx * zoom.cx / 100;
        rc.bottom += dy * zoom.cy / 100;
    }
    child->SetPos(rc);
}

void CContainerUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
    if (wcscmp(name, L"inset") == 0) {
        SetInset(ParseRect(value));
    } else if (wcscmp(name, L"mousechild") == 0) {
        SetMouseChildEnabled(ParseBool(value));
    } else if (wcscmp(name, L"vscrollbar") == 0) {
        // The scroll bar flags and styles are only stored; nothing here builds a scroll bar from
        // them.
        m_bVScrollWanted = ParseBool(value);
    } else if (wcscmp(name, L"hscrollbar") == 0) {
        m_bHScrollWanted = ParseBool(value);
    } else if (wcscmp(name, L"vscrollbarstyle") == 0) {
        m_sVScrollStyle = value;
    } else if (wcscmp(name, L"hscrollbarstyle") == 0) {
        m_sHScrollStyle = value;
    } else if (wcscmp(name, L"childpadding") == 0) {
        SetChildPadding(ParseInt(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

}  // namespace SkinUI
