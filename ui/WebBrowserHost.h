/*
 * Declares the COM object that embeds the browser: one reference-counted object implementing five
 * interfaces, whose state is the owner, the parent window, the rectangle and the browser's
 * interface pointers. It is made with a count of one, and its destructor is private, so it is
 * deleted only by the final Release. Create fills the browser pointers and Close releases them
 * again, since the destructor frees only the external object. Between the two, the browser calls
 * back through these interfaces, and the document and event calls go to the owner's handler.
 */
#pragma once
// The in-place site of the platform's embedded web browser inside a
// CWebBrowserUI: client site, in-place site and frame, document host UI
// handler and event sink, each call handed to the control's event handler.
#include <windows.h>

#include <exdisp.h>
#include <mshtmhst.h>
#include <oleidl.h>

namespace SkinUI {

class CWebBrowserUI;

class CWebBrowserHost final : public IOleClientSite,
                              public IOleInPlaceSite,
                              public IOleInPlaceFrame,
                              public IDocHostUIHandler,
                              public IDispatch {
public:
    explicit CWebBrowserHost(CWebBrowserUI* owner);

    // Creates the browser in place in `parent` over rc; false when the
    // platform cannot create it (the control then stays empty).
    bool Create(HWND parent, const RECT& rc, bool visible);
    // True from a successful Create until Close releases the browser.
    bool IsCreated() const { return m_pBrowser != nullptr; }
    void SetRect(const RECT& rc);
    void SetVisible(bool visible);
    // Deactivates and lets go of the browser; the owner is forgotten.
    void Close();
    IWebBrowser2* GetBrowser() const { return m_pBrowser; }
    HWND GetBrowserWindow() const;
    // The object handed to pages as their external object; owned here.
    IDispatch* GetExternal() const { return m_pExternal; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer** container) override;
    // Accepts requests to show or reveal the object without acting on them.
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (in-place site and frame)
    STDMETHODIMP GetWindow(HWND* hwnd) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
    STDMETHODIMP OnPosRectChange(LPCRECT rc) override;

    // IOleInPlaceUIWindow / IOleInPlaceFrame
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    // Accepts the menu, status and active-object calls that follow without acting on them.
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL enable) override;
    // The frame overload: S_FALSE means the message was not handled here, unlike the document host
    // overload, which has a different signature and goes to the handler.
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IDocHostUIHandler: the event handler decides, else its defaults.
    STDMETHODIMP ShowContextMenu(DWORD id, POINT* pt, IUnknown* target, IDispatch* reserved) override;
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
    STDMETHODIMP ShowUI(DWORD id, IOleInPlaceActiveObject* active, IOleCommandTarget* command,
                        IOleInPlaceFrame* frame, IOleInPlaceUIWindow* doc) override;
    STDMETHODIMP HideUI() override;
    STDMETHODIMP UpdateUI() override;
    STDMETHODIMP OnDocWindowActivate(BOOL activate) override;
    STDMETHODIMP OnFrameWindowActivate(BOOL activate) override;
    STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame) override;
    STDMETHODIMP TranslateAccelerator(LPMSG msg, const GUID* group, DWORD id) override;
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override;
    STDMETHODIMP GetDropTarget(IDropTarget* drop, IDropTarget** result) override;
    STDMETHODIMP GetExternal(IDispatch** dispatch) override;
    STDMETHODIMP TranslateUrl(DWORD translate, OLECHAR* url, OLECHAR** result) override;
    STDMETHODIMP FilterDataObject(IDataObject* in, IDataObject** out) override;

    // IDispatch: the browser's events (DWebBrowserEvents2).
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // The events arrive by DISPID, so name lookup is not needed.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excep, UINT* argErr) override;

private:
    // Private so only Release can delete the object.
    ~CWebBrowserHost();
    class CExternal;

    // One reference at construction, owned by the CWebBrowserUI that makes the host.
    LONG m_refs = 1;
    // Not owned; cleared by Close, after which calls use the default handler.
    CWebBrowserUI* m_pOwner;
    HWND m_hParent = nullptr;
    // Serves as both the position and the clip rectangle given to the browser.
    RECT m_rcPos = {0, 0, 0, 0};
    IOleObject* m_pOleObject = nullptr;
    IOleInPlaceObject* m_pInPlace = nullptr;
    IWebBrowser2* m_pBrowser = nullptr;
    IConnectionPoint* m_pEvents = nullptr;
    // Zero means not subscribed to the browser's events.
    DWORD m_dwCookie = 0;
    // One reference held from construction to destruction.
    IDispatch* m_pExternal = nullptr;
};

}  // namespace SkinUI
