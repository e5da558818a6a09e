/*
 * Presents a skinned window to MSAA clients as one IAccessible client object whose numbered
 * children are the controls IsShown picks. Calls that take a child variant turn it into a control
 * through Resolve, which rebuilds the child list from a fresh walk of the control tree on every
 * call, so child ids are positions in the current tree order plus one and CHILDID_SELF means the
 * window. NameOf, RoleOf and get_accState derive what a reader hears from the interfaces a control
 * answers. The parent is asked of oleacc's standard client object, made lazily, and after
 * Disconnect the calls that check the window report RPC_E_DISCONNECTED.
 */
#include "ui/AccessibleUI.h"

#include <algorithm>

#include "ui/ButtonUI.h"
#include "ui/EditUI.h"
#include "ui/OleaccApi.h"
#include "ui/OptionUI.h"
#include "ui/PaintManagerUI.h"
#include "ui/ProgressUI.h"

namespace SkinUI {

namespace {

// A control counts as a kind when GetInterface answers that name with a non-null pointer, so one
// control may match several kinds and callers' order of checks decides.
bool Is(CControlUI* control, LPCWSTR name) { return control->GetInterface(name) != nullptr; }

bool InsideListItem(CControlUI* control) {
    // Walks every ancestor up to the root; the labels inside a list item are read as part of the
    // item's name, so they are kept out of the child list.
    for (CControlUI* up = control->GetParent(); up; up = up->GetParent())
        if (Is(up, L"ListItem")) return true;
    return false;
}

// A control a reader should hear of: what can be used or read. Layouts,
// spacers, the browser and pictures taken out of the keyboard order are not.
bool IsShown(CControlUI* control) {
    // Checked in this order, so a list item's own parts are excluded even if they are buttons or
    // edits.
    if (InsideListItem(control)) return false;
    if (Is(control, L"ListItem")) return true;
    // A button outside the keyboard order is left out even if it is visible.
    if (Is(control, L"Button")) return control->IsKeyboardEnabled();
    if (Is(control, L"Edit") || Is(control, L"Progress")) return true;
    // A label with no tag-free text and no tooltip would have an empty name, so it is skipped.
    if (Is(control, L"Label")) return !CAccessibleUI::NameOf(control).empty();
    return false;
}

// Returning null never ends the walk, so every control FindControl visits is tested; data is the
// caller's vector.
CControlUI* CALLBACK CollectShown(CControlUI* control, LPVOID data) {
    if (IsShown(control)) static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
    return nullptr;
}

CControlUI* CALLBACK CollectTexts(CControlUI* control, LPVOID data) {
    // Joins the raw texts of the labels met with single spaces: labels "Name" and "Size" give
    // "Name Size".
    if (Is(control, L"Label") && !control->GetText().empty()) {
        auto* text = static_cast<std::wstring*>(data);
        if (!text->empty()) *text += L" ";
        *text += control->GetText();
    }
    return nullptr;
}

// Formatted text without its tags ("<x 32><f 3>...</f>" reads as "...").
std::wstring WithoutTags(const std::wstring& text) {
    // Keeps only characters outside angle brackets: "a<b>c" gives "ac"; any '>' is dropped and
    // everything after an unmatched '<' is dropped.
    std::wstring plain;
    bool inTag = false;
    for (wchar_t ch : text) {
        if (ch == L'<') inTag = true;
        else if (ch == L'>') inTag = false;
        else if (!inTag) plain += ch;
    }
    return plain;
}

HRESULT Text(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Empty text gives S_FALSE with a null string, the way the getters here report that there is
    // nothing to say.
    if (text.empty()) return S_FALSE;
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

void SetI4(VARIANT* v, LONG value) {
    ::VariantInit(v);
    v->vt = VT_I4;
    v->lVal = value;
}

std::wstring ProgressText(CControlUI* control) {
    auto* progress = static_cast<CProgressUI*>(control->GetInterface(L"Progress"));
    // Range is at least 1 so equal bounds do not divide by zero, and the value is clamped first;
    // min 0, max 200, value 50 gives 50*100/200 = "25%", and integer division makes 1 of 3 read
    // "33%".
    const int range = std::max(1, progress->GetMaxValue() - progress->GetMinValue());
    const int value = std::min(std::max(progress->GetValue(), progress->GetMinValue()), progress->GetMaxValue());
    return std::to_wstring((value - progress->GetMinValue()) * 100 / range) + L"%";
}

}  // namespace

// The count starts at 1, so the creator holds the first reference.
CAccessibleUI::CAccessibleUI(CPaintManagerUI* manager) : m_pManager(manager) {}

CAccessibleUI::~CAccessibleUI() {
    if (m_pStandard) m_pStandard->Release();
}

// With the manager null, Window() returns null and every call that checks the window fails; the
// standard object is released now instead of when the last client lets go.
void CAccessibleUI::Disconnect() {
    m_pManager = nullptr;
    if (m_pStandard) m_pStandard->Release();
    m_pStandard = nullptr;
}

std::vector<CControlUI*> CAccessibleUI::ChildrenOf(CPaintManagerUI& manager) {
    std::vector<CControlUI*> children;
    // UIFIND_ME_FIRST tests the root before its children, so the list is in tree pre-order; only
    // visible controls are walked, and a manager without a root gives no children.
    if (CControlUI* root = manager.GetRoot())
        root->FindControl(CollectShown, &children, UIFIND_VISIBLE | UIFIND_ME_FIRST);
    return children;
}

std::wstring CAccessibleUI::NameOf(CControlUI* control) {
    // A list item is named by its labels, an edit by its tooltip because get_accValue reports its
    // text, and anything else by its tag-free text, falling back to the tooltip for picture-only
    // controls.
    if (Is(control, L"ListItem")) {
        std::wstring text;
        control->FindControl(CollectTexts, &text, UIFIND_VISIBLE | UIFIND_ME_FIRST);
        return text;
    }
    if (Is(control, L"Edit")) return control->GetToolTip();  // its text is its value
    std::wstring text = WithoutTags(control->GetText());
    return text.empty() ? control->GetToolTip() : text;
}

LONG CAccessibleUI::RoleOf(CControlUI* control) {
    if (Is(control, L"ListItem")) return ROLE_SYSTEM_MENUITEM;
    // Option is tested before Button; an option with a key group reads as a radio button, one
    // without as a check box.
    if (auto* option = static_cast<COptionUI*>(control->GetInterface(L"Option")))
        return option->GetKeyGroup().empty() ? ROLE_SYSTEM_CHECKBUTTON : ROLE_SYSTEM_RADIOBUTTON;
    if (Is(control, L"Button")) return ROLE_SYSTEM_PUSHBUTTON;
    if (Is(control, L"Edit")) return ROLE_SYSTEM_TEXT;
    if (Is(control, L"Progress")) return ROLE_SYSTEM_PROGRESSBAR;
    // Anything not matched above, in practice a label, reads as static text.
    return ROLE_SYSTEM_STATICTEXT;
}

HWND CAccessibleUI::Window() const { return m_pManager ? m_pManager->GetPaintWindow() : nullptr; }

IAccessible* CAccessibleUI::StandardObject() {
    // Made on first need; if creation fails the member stays null and the next call tries again.
    if (!m_pStandard && Window())
        Oleacc().CreateStdAccessibleObject(Window(), OBJID_CLIENT, __uuidof(IAccessible),
                                           reinterpret_cast<void**>(&m_pStandard));
    return m_pStandard;
}

HRESULT CAccessibleUI::Resolve(const VARIANT& child, CControlUI*& control) const {
    control = nullptr;
    // The disconnected check comes before the type check, so a gone window wins over a bad
    // argument.
    if (!m_pManager || !::IsWindow(Window())) return RPC_E_DISCONNECTED;
    if (child.vt != VT_I4) return E_INVALIDARG;
    if (child.lVal == CHILDID_SELF) return S_OK;
    std::vector<CControlUI*> children = ChildrenOf(*m_pManager);
    // Valid ids are 1 to the list size: with 3 children, id 3 gives children[2] and id 4 gives
    // E_INVALIDARG. The list is rebuilt here, so an id can name another control once the tree has
    // changed.
    if (child.lVal < 1 || static_cast<size_t>(child.lVal) > children.size()) return E_INVALIDARG;
    control = children[static_cast<size_t>(child.lVal - 1)];
    return S_OK;
}

// ---- IUnknown, IDispatch ----

STDMETHODIMP CAccessibleUI::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    // IUnknown, IDispatch and IAccessible all get the same pointer, and each successful answer
    // adds a reference.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IAccessible)) {
        *out = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CAccessibleUI::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }

STDMETHODIMP_(ULONG) CAccessibleUI::Release() {
    LONG refs = ::InterlockedDecrement(&m_refs);
    // The destructor is private, so the last Release is the only way this object is deleted.
    if (refs == 0) delete this;
    return static_cast<ULONG>(refs);
}

// No type information is offered, matching the unimplemented dispatch methods below.
STDMETHODIMP CAccessibleUI::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}
STDMETHODIMP CAccessibleUI::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}
STDMETHODIMP CAccessibleUI::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
STDMETHODIMP CAccessibleUI::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return E_NOTIMPL;
}

// ---- IAccessible ----

STDMETHODIMP CAccessibleUI::get_accParent(IDispatch** parent) {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!m_pManager || !::IsWindow(Window())) return RPC_E_DISCONNECTED;
    IAccessible* standard = StandardObject();
    // The standard object knows the window's real parent; if it could not be made, the answer is
    // S_FALSE with no parent.
    return standard ? standard->get_accParent(parent) : S_FALSE;
}

STDMETHODIMP CAccessibleUI::get_accChildCount(long* count) {
    if (!count) return E_POINTER;
    *count = 0;
    if (!m_pManager || !::IsWindow(Window())) return RPC_E_DISCONNECTED;
    *count = static_cast<long>(ChildrenOf(*m_pManager).size());
    return S_OK;
}

// Children are simple elements, except an edit being typed into: its native
// box answers for itself.
STDMETHODIMP CAccessibleUI::get_accChild(VARIANT child, IDispatch** dispatch) {
    if (!dispatch) return E_POINTER;
    *dispatch = nullptr;
    CControlUI* control = nullptr;
    HRESULT hr = Resolve(child, control);
    // The window itself is not a child object, so a self id gives E_INVALIDARG.
    if (FAILED(hr) || !control) return FAILED(hr) ? hr : E_INVALIDARG;
    auto* edit = static_cast<CEditUI*>(control->GetInterface(L"Edit"));
    // While an edit shows its native box, that box's own accessible object answers for the child.
    if (edit && edit->GetNativeWindow())
        if (SUCCEEDED(Oleacc().AccessibleObjectFromWindow(edit->GetNativeWindow(), OBJID_CLIENT,
                                                          IID_IDispatch, reinterpret_cast<void**>(dispatch))))
            return S_OK;
    // S_FALSE tells the client the child is a simple element to be asked through this object with
    // its id.
    return S_FALSE;
}

STDMETHODIMP CAccessibleUI::get_accName(VARIANT child, BSTR* name) {
    if (!name) return E_POINTER;
    *name = nullptr;
    CControlUI* control = nullptr;
    HRESULT hr = Resolve(child, control);
    if (FAILED(hr)) return hr;
    if (control) return Text(NameOf(control), name);
    // The window is named by its title, read into 256 characters, so longer titles are cut short.
    wchar_t title[256] = {};
    ::GetWindowTextW(Window(), title, 256);
    return Text(title, name);
}

STDMETHODIMP CAccessibleUI::get_accValue(VARIANT child, BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    CControlUI* control = nullptr;
    HRESULT hr = Resolve(child, control);
    if (FAILED(hr)) return hr;
    // The window itself has no value.
    if (!control) return S_FALSE;
    if (Is(control, L"Edit")) return Text(control->GetText(), value);
    if (Is(control, L"Progress")) return Text(ProgressText(control), value);
    return S_FALSE;
}

STDMETHODIMP CAccessibleUI::get_accDescription(VARIANT, BSTR* description) {
    if (description) *description = nullptr;
    return S_FALSE;
}

STDMETHODIMP CAccessibleUI::get_accRole(VARIANT child, VARIANT* role) {
    if (!role) return E_POINTER;
    ::VariantInit(role);
    CControlUI* control = nullptr;
    HRESULT hr = Resolve(child, control);
    if (FAILED(hr)) return hr;
    // The window itself reports the client role.
    SetI4(role, control ? RoleOf(control) : ROLE_SYSTEM_CLIENT);
    return S_OK;
}

STDMETHODIMP CAccessibleUI::get_accState(VARIANT child, VARIANT* state) {
    if (!state) return E_POINTER;
    ::VariantInit(state);
    CControlUI* control = nullptr;
    HRESULT hr = Resolve(child, control);
    if (FAILED(hr)) return hr;
    HWND hwnd = Window();
    // The window's visibility is applied to the window and to every child, so a hidden window
    // makes all of them invisible.
    const bool windowShown = ::IsWindowVisible(hwnd) != FALSE;
    const HWND focus = ::GetFocus();
    // Focus in a child window, such as an edit's native box, still counts as the window having
    // focus.
    const bool windowFocused = focus == hwnd || ::IsChild(hwnd, focus);
    LONG bits = windowShown ? 0 : STATE_SYSTEM_INVISIBLE;
    if (!control) {
        // The window reads as focused only while no control holds the manager's focus.
        bits |= STATE_SYSTEM_FOCUSABLE | (windowFocused && !m_pManager->GetFocus() ? STATE_SYSTEM_FOCUSED : 0);
    } else {
        if (!control->IsEnabled()) bits |= STATE_SYSTEM_UNAVAILABLE;
        const LONG role = RoleOf(control);
        if (role == ROLE_SYSTEM_STATICTEXT || role == ROLE_SYSTEM_PROGRESSBAR) bits |= STATE_SYSTEM_READONLY;
        if (auto* edit = static_cast<CEditUI*>(control->GetInterface(L"Edit")))
            if (edit->IsReadOnly()) bits |= STATE_SYSTEM_READONLY;
        // Only enabled controls that are not static text or progress bars can take focus.
        if (role != ROLE_SYSTEM_STATICTEXT && role != ROLE_SYSTEM_PROGRESSBAR && control->IsEnabled())
            bits |= STATE_SYSTEM_FOCUSABLE;
        if (auto* option = static_cast<COptionUI*>(control->GetInterface(L"Option")))
            if (option->IsSelected()) bits |= STATE_SYSTEM_CHECKED;
        // A control reads as focused only when it holds the manager's focus and the window holds
        // the system focus.
        if (m_pManager->GetFocus() == control && windowFocused) bits |= STATE_SYSTEM_FOCUSED;
    }
    SetI4(state, bits);
    return S_OK;
}

STDMETHODIMP CAccessibleUI::get_accHelp(VARIANT, BSTR* help) {
    if (help) *help = nullptr;
    return S_FALSE;
}

STDMETHODIMP CAccessibleUI::get_accHelpTopic(BSTR* file, VARIANT, long* topic) {
    if (file) *file = nullptr;
    // -1 stands for no topic.
    if (topic) *topic = -1;
    return S_FALSE;
}

STDMETHODIMP CAccessibleUI::get_accKeyboardShortcut(VARIANT, BSTR* shortcut) {
    if (shortcut) *shortcut = nullptr;
    return S_FALSE;
}

STDMETHODIMP CAccessibleUI::get_accFocus(VARIANT* child) {
    if (!child) return E_POINTER;
    ::VariantInit(child);
    if (!m_pManager || !::IsWindow(Window())) return RPC_E_DISCONNECTED;
    const HWND focus = ::GetFocus();
    // Focus outside this window returns S_FALSE with an empty variant.
    if (focus != Window() && !::IsChild(Window(), focus)) return S_FALSE;
    std::vector<CControlUI*> children = ChildrenOf(*m_pManager);
    auto it = std::find(children.begin(), children.end(), m_pManager->GetFocus());
    // A focused control that is not in the child list, or no focused control, reports the window
    // itself; a control at index 2 reports id 3.
    SetI4(child, it == children.end() ? CHILDID_SELF : static_cast<LONG>(it - children.begin()) + 1);
    return S_OK;
}

STDMETHODIMP CAccessibleUI::get_accSelection(VARIANT* children) {
    if (!children) return E_POINTER;
    ::VariantInit(children);
    return S_FALSE;
}

STDMETHODIMP CAccessibleUI::get_accDefaultAction(VARIANT child, BSTR* action) {
    if (!action) return E_POINTER;
    *action = nullptr;
    CControlUI* control = nullptr;
    HRESULT hr = Resolve(child, control);
    if (FAILED(hr)) return hr;
    if (!control) return S_FALSE;
    // Push buttons and list items share one fixed action word and check and radio buttons another;
    // other roles have no default action.
    switch (RoleOf(control)) {
    case ROLE_SYSTEM_PUSHBUTTON:
    case ROLE_SYSTEM_MENUITEM: return Text(L"按下", action);
    case ROLE_SYSTEM_CHECKBUTTON:
    case ROLE_SYSTEM_RADIOBUTTON: return Text(L"选择", action);
    default: return S_FALSE;
    }
}

STDMETHODIMP CAccessibleUI::accSelect(long flags, VARIANT child) {
    CControlUI* control = nullptr;
    HRESULT hr = Resolve(child, control);
    if (FAILED(hr)) return hr;
    // Only taking focus is supported, and not for the window itself.
    if (!control || !(flags & SELFLAG_TAKEFOCUS)) return S_FALSE;
    m_pManager->SetFocus(control);
    // S_FALSE when the manager did not move its focus to the control.
    return m_pManager->GetFocus() == control ? S_OK : S_FALSE;
}

STDMETHODIMP CAccessibleUI::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    CControlUI* control = nullptr;
    HRESULT hr = Resolve(child, control);
    if (FAILED(hr)) return hr;
    RECT rc = {};
    // GetPos is taken as client coordinates of the window, so both corners are then mapped to the
    // screen by MapWindowPoints with a count of 2.
    if (control)
        rc = control->GetPos();
    else
        ::GetClientRect(Window(), &rc);
    ::MapWindowPoints(Window(), nullptr, reinterpret_cast<POINT*>(&rc), 2);
    *left = rc.left;
    *top = rc.top;
    *width = rc.right - rc.left;
    *height = rc.bottom - rc.top;
    return S_OK;
}

STDMETHODIMP CAccessibleUI::accNavigate(long direction, VARIANT start, VARIANT* end) {
    if (!end) return E_POINTER;
    ::VariantInit(end);
    CControlUI* control = nullptr;
    HRESULT hr = Resolve(start, control);
    if (FAILED(hr)) return hr;
    // The count comes from a second walk, separate from the one Resolve made for the start id.
    const LONG count = static_cast<LONG>(ChildrenOf(*m_pManager).size());
    LONG target = 0;
    switch (direction) {
    // First and last child move only from the window itself; next and previous move only between
    // children. With 3 children, NEXT from id 2 gives 3, from id 3 gives 0 and so S_FALSE.
    case NAVDIR_FIRSTCHILD: target = start.lVal == CHILDID_SELF && count > 0 ? 1 : 0; break;
    case NAVDIR_LASTCHILD: target = start.lVal == CHILDID_SELF ? count : 0; break;
    case NAVDIR_NEXT: target = control && start.lVal < count ? start.lVal + 1 : 0; break;
    case NAVDIR_PREVIOUS: target = control && start.lVal > 1 ? start.lVal - 1 : 0; break;
    // Spatial directions such as up or left are not supported here.
    default: return E_INVALIDARG;
    }
    if (target == 0) return S_FALSE;
    SetI4(end, target);
    return S_OK;
}

STDMETHODIMP CAccessibleUI::accHitTest(long x, long y, VARIANT* child) {
    if (!child) return E_POINTER;
    ::VariantInit(child);
    if (!m_pManager || !::IsWindow(Window())) return RPC_E_DISCONNECTED;
    POINT pt = {x, y};
    ::ScreenToClient(Window(), &pt);
    RECT client = {};
    ::GetClientRect(Window(), &client);
    if (!::PtInRect(&client, pt)) return S_FALSE;
    std::vector<CControlUI*> children = ChildrenOf(*m_pManager);
    LONG found = CHILDID_SELF;
    // Every child is tested and the last one containing the point wins; a point in the client area
    // over no child gives the window itself.
    for (size_t i = 0; i < children.size(); ++i) {
        RECT rc = children[i]->GetPos();
        if (::PtInRect(&rc, pt)) found = static_cast<LONG>(i) + 1;  // the later one lies on top
    }
    SetI4(child, found);
    return S_OK;
}

STDMETHODIMP CAccessibleUI::accDoDefaultAction(VARIANT child) {
    CControlUI* control = nullptr;
    HRESULT hr = Resolve(child, control);
    if (FAILED(hr)) return hr;
    // The window itself and disabled controls have no action.
    if (!control || !control->IsEnabled()) return DISP_E_MEMBERNOTFOUND;
    const LONG role = RoleOf(control);
    // Labels, progress bars and edits have no default action even when enabled.
    if (role == ROLE_SYSTEM_STATICTEXT || role == ROLE_SYSTEM_PROGRESSBAR || role == ROLE_SYSTEM_TEXT)
        return DISP_E_MEMBERNOTFOUND;
    // For a button, Activate sends the "click" notification as a mouse click would.
    control->Activate();
    return S_OK;
}

// Names and values are read-only through MSAA.
STDMETHODIMP CAccessibleUI::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }
STDMETHODIMP CAccessibleUI::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }

}  // namespace SkinUI
