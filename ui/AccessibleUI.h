#pragma once
// What a screen reader sees of a skinned window (MSAA): the window's client
// object, whose children are its visible controls with their names, roles,
// states and places. The window answers WM_GETOBJECT with it.
#include <windows.h>

#include <oleacc.h>

#include <string>
#include <vector>

namespace SkinUI {

class CControlUI;
class CPaintManagerUI;

class CAccessibleUI final : public IAccessible {
public:
    explicit CAccessibleUI(CPaintManagerUI* manager);
    CAccessibleUI(const CAccessibleUI&) = delete;
    CAccessibleUI& operator=(const CAccessibleUI&) = delete;

    // The window is going: every later call fails as for a vanished object.
    void Disconnect();

    // The controls a reader is shown, in tab order; child id = index + 1.
    static std::vector<CControlUI*> ChildrenOf(CPaintManagerUI& manager);
    static std::wstring NameOf(CControlUI* control);
    static LONG RoleOf(CControlUI* control);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IDispatch (not scriptable)
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;
    // IAccessible
    STDMETHODIMP get_accParent(IDispatch** parent) override;
    STDMETHODIMP get_accChildCount(long* count) override;
    STDMETHODIMP get_accChild(VARIANT child, IDispatch** dispatch) override;
    STDMETHODIMP get_accName(VARIANT child, BSTR* name) override;
    STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override;
    STDMETHODIMP get_accDescription(VARIANT child, BSTR* description) override;
    STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override;
    STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override;
    STDMETHODIMP get_accHelp(VARIANT child, BSTR* help) override;
    STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
    STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    STDMETHODIMP get_accFocus(VARIANT* child) override;
    STDMETHODIMP get_accSelection(VARIANT* children) override;
    STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override;
    STDMETHODIMP accSelect(long flags, VARIANT child) override;
    STDMETHODIMP accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
    STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override;
    STDMETHODIMP accHitTest(long x, long y, VARIANT* child) override;
    STDMETHODIMP accDoDefaultAction(VARIANT child) override;
    STDMETHODIMP put_accName(VARIANT, BSTR) override;
    STDMETHODIMP put_accValue(VARIANT, BSTR) override;

private:
    ~CAccessibleUI();
    // The window's own client object from oleacc (parent, frame states).
    IAccessible* StandardObject();
    HWND Window() const;
    // Resolves a child variant: S_OK with the control (null for the window
    // itself), E_INVALIDARG for an unknown id, RPC_E_DISCONNECTED when the
    // window is gone.
    HRESULT Resolve(const VARIANT& child, CControlUI*& control) const;

    LONG m_refs = 1;
    CPaintManagerUI* m_pManager;
    IAccessible* m_pStandard = nullptr;
};

}  // namespace SkinUI
