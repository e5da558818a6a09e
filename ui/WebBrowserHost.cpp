/*
 * Hosts the platform web browser inside a CWebBrowserUI through one COM object that is both the
 * browser's site and its event sink. Create makes the browser's OLE object, sets this host as its
 * client site, activates it in place over the parent window, then fetches IWebBrowser2 and
 * IOleInPlaceObject and subscribes to DWebBrowserEvents2 on itself. Document host calls and events
 * go to the owner's event handler, or to a shared default handler when there is no owner or no
 * handler. The control makes its host lazily, mirrors its position and visibility onto it, and
 * calls Close before its final Release.
 */
#include "ui/WebBrowserHost.h"

#include <exdispid.h>

#include "ui/PaintManagerUI.h"
#include "ui/WebBrowserUI.h"

namespace SkinUI {

// The page's external object: answers nothing, lives as long as its host.
class CWebBrowserHost::CExternal final : public IDispatch {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        // Both interfaces give the same pointer, and the reference is added only on success, as
        // COM requires.
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG left = InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    // A count of zero tells callers there is no type information, and GetIDsOfNames below fails
    // for every name, so no script call on this object resolves.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    // Starts at one for the reference the host takes at construction and drops in its destructor.
    LONG refs_ = 1;
};

CWebBrowserHost::CWebBrowserHost(CWebBrowserUI* owner) : m_pOwner(owner), m_pExternal(new CExternal) {}

// Reached only through Release, because the destructor is private; it drops the external object,
// while the browser interfaces are let go by Close.
CWebBrowserHost::~CWebBrowserHost() {
    if (m_pExternal) m_pExternal->Release();
}

namespace {
// Nulls the pointer after releasing it, so Close can run a second time without releasing anything
// twice.
template <class T>
void ReleaseAndClear(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Function-local static, built on first use and shared by every host that has no handler to call.
CWebBrowserEventHandler& DefaultHandler() {
    static CWebBrowserEventHandler defaults;
    return defaults;
}
}  // namespace

// Reads the owner on each use, so once Close has cleared m_pOwner every call falls back to the
// defaults.
#define KV_HANDLER                                                                              \
    (m_pOwner && m_pOwner->GetWebBrowserEventHandler() ? *m_pOwner->GetWebBrowserEventHandler() \
                                                       : DefaultHandler())

bool CWebBrowserHost::Create(HWND parent, const RECT& rc, bool visible) {
    // A second Create on a host that already holds a browser changes nothing, not even the
    // rectangle or visibility.
    if (m_pBrowser) return true;
    // Stored before DoVerb because in-place activation calls back into GetWindow and
    // GetWindowContext, which report these two values.
    m_hParent = parent;
    m_rcPos = rc;
    if (FAILED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                  reinterpret_cast<void**>(&m_pOleObject))) ||
        !m_pOleObject)
        return false;
    m_pOleObject->SetClientSite(this);
    RECT pos = rc;
    HRESULT hr = m_pOleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, parent, &pos);
    // Close releases whatever was obtained so far and also clears the owner, so a host whose
    // Create failed routes later calls to the default handler.
    if (FAILED(hr) ||
        FAILED(m_pOleObject->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_pBrowser)))) {
        Close();
        return false;
    }
    // Left unchecked: if this fails m_pInPlace stays null, and SetRect, SetVisible and
    // GetBrowserWindow then do nothing.
    m_pOleObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&m_pInPlace));
    IConnectionPointContainer* container = nullptr;
    if (SUCCEEDED(m_pBrowser->QueryInterface(IID_IConnectionPointContainer,
                                             reinterpret_cast<void**>(&container)))) {
        if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &m_pEvents)) && m_pEvents)
            m_pEvents->Advise(static_cast<IDispatch*>(this), &m_dwCookie);
        container->Release();
    }
    // Sets the browser's Silent property, which keeps it from showing its own dialog boxes.
    m_pBrowser->put_Silent(VARIANT_TRUE);
    // Applied after activation, when the in-place object exists to take the rectangle and the
    // browser window exists to show or hide.
    SetRect(rc);
    SetVisible(visible);
    return true;
}

HWND CWebBrowserHost::GetBrowserWindow() const {
    // Stays null until the in-place object exists and reports a window.
    HWND hwnd = nullptr;
    if (m_pInPlace) m_pInPlace->GetWindow(&hwnd);
    return hwnd;
}

void CWebBrowserHost::SetRect(const RECT& rc) {
    // Kept even without an in-place object, so GetWindowContext reports the latest rectangle;
    // position and clip are the same rectangle.
    m_rcPos = rc;
    if (m_pInPlace) m_pInPlace->SetObjectRects(&m_rcPos, &m_rcPos);
}

void CWebBrowserHost::SetVisible(bool visible) {
    // SW_SHOWNOACTIVATE shows the window without taking activation from the window that has it.
    if (HWND hwnd = GetBrowserWindow()) ::ShowWindow(hwnd, visible ? SW_SHOWNOACTIVATE : SW_HIDE);
}

// Teardown order: unsubscribe first so no event arrives halfway, deactivate in place, drop the
// browser, then close the OLE object and clear its client site so it no longer refers to this
// host.
void CWebBrowserHost::Close() {
    if (m_pEvents) {
        // A zero cookie means Advise never succeeded, so there is nothing to undo.
        if (m_dwCookie) m_pEvents->Unadvise(m_dwCookie);
        m_dwCookie = 0;
        ReleaseAndClear(m_pEvents);
    }
    if (m_pInPlace) {
        m_pInPlace->InPlaceDeactivate();
        ReleaseAndClear(m_pInPlace);
    }
    ReleaseAndClear(m_pBrowser);
    if (m_pOleObject) {
        m_pOleObject->Close(OLECLOSE_NOSAVE);
        m_pOleObject->SetClientSite(nullptr);
        ReleaseAndClear(m_pOleObject);
    }
    m_pOwner = nullptr;
}

// Each requested interface maps to the base that implements it: IOleWindow through the in-place
// site, IOleInPlaceUIWindow through the frame, and DWebBrowserEvents2 through IDispatch so the
// event subscription finds it.
STDMETHODIMP CWebBrowserHost::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite)
        *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite)
        *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame)
        *ppv = static_cast<IOleInPlaceFrame*>(this);
    else if (riid == IID_IDocHostUIHandler)
        *ppv = static_cast<IDocHostUIHandler*>(this);
    else if (riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2)
        *ppv = static_cast<IDispatch*>(this);
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

// The count starts at one for the reference held by the CWebBrowserUI that made this host.
STDMETHODIMP_(ULONG) CWebBrowserHost::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

STDMETHODIMP_(ULONG) CWebBrowserHost::Release() {
    LONG left = InterlockedDecrement(&m_refs);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP CWebBrowserHost::GetContainer(IOleContainer** container) {
    if (container) *container = nullptr;
    return E_NOINTERFACE;
}

// The window for in-place activation is the parent; this fails until Create has stored one.
STDMETHODIMP CWebBrowserHost::GetWindow(HWND* hwnd) {
    if (!hwnd) return E_POINTER;
    *hwnd = m_hParent;
    return m_hParent ? S_OK : E_FAIL;
}

STDMETHODIMP CWebBrowserHost::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                               LPRECT pos, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    // This host is also the frame, so the caller gets its own reference to it.
    if (frame) {
        *frame = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
    }
    // No separate document window; position and clip are both the stored rectangle, and the frame
    // has no accelerators.
    if (doc) *doc = nullptr;
    if (pos) *pos = m_rcPos;
    if (clip) *clip = m_rcPos;
    if (info) {
        info->fMDIApp = FALSE;
        info->hwndFrame = m_hParent;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
    }
    return S_OK;
}

STDMETHODIMP CWebBrowserHost::OnPosRectChange(LPCRECT rc) {
    // Applies the browser's requested rectangle at once; m_rcPos keeps the last value given to
    // SetRect.
    if (rc && m_pInPlace) m_pInPlace->SetObjectRects(rc, rc);
    return S_OK;
}

// Handled by the event handler, as are all the document host UI calls that follow.
STDMETHODIMP CWebBrowserHost::EnableModeless(BOOL enable) { return KV_HANDLER.EnableModeless(enable); }

STDMETHODIMP CWebBrowserHost::ShowContextMenu(DWORD id, POINT* pt, IUnknown* target, IDispatch* reserved) {
    return KV_HANDLER.ShowContextMenu(id, pt, target, reserved);
}
STDMETHODIMP CWebBrowserHost::GetHostInfo(DOCHOSTUIINFO* info) { return KV_HANDLER.GetHostInfo(info); }
STDMETHODIMP CWebBrowserHost::ShowUI(DWORD id, IOleInPlaceActiveObject* active, IOleCommandTarget* command,
                                     IOleInPlaceFrame* frame, IOleInPlaceUIWindow* doc) {
    return KV_HANDLER.ShowUI(id, active, command, frame, doc);
}
STDMETHODIMP CWebBrowserHost::HideUI() { return KV_HANDLER.HideUI(); }
STDMETHODIMP CWebBrowserHost::UpdateUI() { return KV_HANDLER.UpdateUI(); }
STDMETHODIMP CWebBrowserHost::OnDocWindowActivate(BOOL activate) {
    return KV_HANDLER.OnDocWindowActivate(activate);
}
STDMETHODIMP CWebBrowserHost::OnFrameWindowActivate(BOOL activate) {
    return KV_HANDLER.OnFrameWindowActivate(activate);
}
STDMETHODIMP CWebBrowserHost::ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame) {
    return KV_HANDLER.ResizeBorder(border, window, frame);
}
STDMETHODIMP CWebBrowserHost::TranslateAccelerator(LPMSG msg, const GUID* group, DWORD id) {
    return KV_HANDLER.TranslateAccelerator(msg, group, id);
}
STDMETHODIMP CWebBrowserHost::GetOptionKeyPath(LPOLESTR* key, DWORD reserved) {
    return KV_HANDLER.GetOptionKeyPath(key, reserved);
}
STDMETHODIMP CWebBrowserHost::GetDropTarget(IDropTarget* drop, IDropTarget** result) {
    return KV_HANDLER.GetDropTarget(drop, result);
}
// The page's external object comes from the handler; m_pExternal is reached only through the
// host's GetExternal() accessor.
STDMETHODIMP CWebBrowserHost::GetExternal(IDispatch** dispatch) { return KV_HANDLER.GetExternal(dispatch); }
STDMETHODIMP CWebBrowserHost::TranslateUrl(DWORD translate, OLECHAR* url, OLECHAR** result) {
    return KV_HANDLER.TranslateUrl(translate, url, result);
}
STDMETHODIMP CWebBrowserHost::FilterDataObject(IDataObject* in, IDataObject** out) {
    return KV_HANDLER.FilterDataObject(in, out);
}

STDMETHODIMP CWebBrowserHost::GetTypeInfoCount(UINT* count) {
    if (count) *count = 0;
    return S_OK;
}

// Events without arguments, and all events after Close has cleared the owner, are ignored; every
// event reports S_OK.
STDMETHODIMP CWebBrowserHost::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) {
    if (!params || !m_pOwner) return S_OK;
    CWebBrowserEventHandler& h = KV_HANDLER;
    // Arguments arrive last first.
    auto arg = [&](UINT i) -> VARIANTARG& { return params->rgvarg[params->cArgs - 1 - i]; };
    // Each case checks the argument count its event carries and ignores any other count; for
    // example with 7 arguments arg(0) is rgvarg[6] and arg(6) is rgvarg[0].
    switch (id) {
    case DISPID_BEFORENAVIGATE2:
        if (params->cArgs == 7) {
            VARIANT *url = arg(1).pvarVal, *flags = arg(2).pvarVal, *target = arg(3).pvarVal,
                    *post = arg(4).pvarVal, *headers = arg(5).pvarVal;
            // The cancel flag is passed by reference so the handler can stop the navigation.
            VARIANT_BOOL* cancel = arg(6).pboolVal;
            h.BeforeNavigate2(arg(0).pdispVal, url, flags, target, post, headers, cancel);
        }
        break;
    case DISPID_NAVIGATEERROR:
        if (params->cArgs == 5) {
            VARIANT *url = arg(1).pvarVal, *frame = arg(2).pvarVal, *status = arg(3).pvarVal;
            VARIANT_BOOL* cancel = arg(4).pboolVal;
            h.NavigateError(arg(0).pdispVal, url, frame, status, cancel);
        }
        break;
    case DISPID_NAVIGATECOMPLETE2:
        if (params->cArgs == 2) {
            VARIANT* url = arg(1).pvarVal;
            h.NavigateComplete2(arg(0).pdispVal, url);
        }
        break;
    case DISPID_DOCUMENTCOMPLETE:
        if (params->cArgs == 2) {
            VARIANT* url = arg(1).pvarVal;
            h.DocumentComplete(arg(0).pdispVal, url);
        }
        break;
    case DISPID_PROGRESSCHANGE:
        // Both progress values arrive by value as longs.
        if (params->cArgs == 2) h.ProgressChange(arg(0).lVal, arg(1).lVal);
        break;
    case DISPID_NEWWINDOW2:
        if (params->cArgs == 2) {
            VARIANT_BOOL* cancel = arg(1).pboolVal;
            // The new window's dispatch slot is passed by reference so the handler can fill it.
            h.NewWindow2(arg(0).ppdispVal, cancel);
        }
        break;
    case DISPID_FILEDOWNLOAD:
        if (params->cArgs == 2) {
            VARIANT_BOOL* cancel = arg(1).pboolVal;
            h.FileDownload(arg(0).boolVal, cancel);
        }
        break;
    case DISPID_NEWWINDOW3:
        if (params->cArgs == 5) {
            VARIANT_BOOL* cancel = arg(1).pboolVal;
            // After the slot and cancel flag come the flags, then the two strings in the order the
            // event gives them.
            h.NewWindow3(arg(0).ppdispVal, cancel, arg(2).ulVal, arg(3).bstrVal, arg(4).bstrVal);
        }
        break;
    case DISPID_COMMANDSTATECHANGE:
        if (params->cArgs == 2) h.CommandStateChange(arg(0).lVal, arg(1).boolVal);
        break;
    case DISPID_TITLECHANGE:
        if (params->cArgs == 1) h.TitleChange(arg(0).bstrVal);
        break;
    default: break;
    }
    return S_OK;
}

#undef KV_HANDLER

// ---- CWebBrowserUI window side ----

CWebBrowserUI::~CWebBrowserUI() {
    // Close runs first to unsubscribe and clear the client site; the Release then drops the
    // reference Host() created.
    if (m_pHost) {
        m_pHost->Close();
        m_pHost->Release();
        m_pHost = nullptr;
    }
}

void CWebBrowserUI::SetWebBrowserEventHandler(CWebBrowserEventHandler* handler) {
    m_pWebBrowserEventHandler = handler;
}

CWebBrowserHost* CWebBrowserUI::Host() {
    // Made on first use with the one reference this control owns.
    if (!m_pHost) m_pHost = new CWebBrowserHost(this);
    return m_pHost;
}

bool CWebBrowserUI::DoCreateControl() {
    if (IsControlCreated()) return true;
    // The browser is a child of the manager's paint window, so creation waits until one exists.
    if (!m_pManager || !m_pManager->GetPaintWindow()) return false;
    if (!Host()->Create(m_pManager->GetPaintWindow(), m_rcItem, IsVisible())) return false;
    // Home page navigation happens only on the first successful creation, because later calls
    // return early above.
    if (m_bAutoNavi && !m_sHomePage.empty()) Navigate2(m_sHomePage.c_str());
    return true;
}

bool CWebBrowserUI::IsControlCreated() const { return m_pHost && m_pHost->IsCreated(); }

IWebBrowser2* CWebBrowserUI::GetWebBrowser2() { return m_pHost ? m_pHost->GetBrowser() : nullptr; }

// Makes the host if needed, so the external object exists even before any browser is created.
IDispatch* CWebBrowserUI::GetDispatch() { return Host()->GetExternal(); }

HWND CWebBrowserUI::GetBrowserWindow() const { return m_pHost ? m_pHost->GetBrowserWindow() : nullptr; }

void CWebBrowserUI::Navigate2(LPCWSTR url) {
    IWebBrowser2* browser = GetWebBrowser2();
    // Does nothing before creation or for a null URL.
    if (!browser || !url) return;
    VARIANT target;
    ::VariantInit(&target);
    target.vt = VT_BSTR;
    // The BSTR is freed by VariantClear after the call; the four empty variants leave flags,
    // target frame, post data and headers unset.
    target.bstrVal = ::SysAllocString(url);
    VARIANT empty;
    ::VariantInit(&empty);
    browser->Navigate2(&target, &empty, &empty, &empty, &empty);
    ::VariantClear(&target);
}

void CWebBrowserUI::Refresh() {
    if (IWebBrowser2* browser = GetWebBrowser2()) browser->Refresh();
}

void CWebBrowserUI::Refresh2(int level) {
    IWebBrowser2* browser = GetWebBrowser2();
    if (!browser) return;
    VARIANT v;
    ::VariantInit(&v);
    // The refresh level is passed as a four-byte integer variant.
    v.vt = VT_I4;
    v.lVal = level;
    browser->Refresh2(&v);
}

void CWebBrowserUI::GoBack() {
    if (IWebBrowser2* browser = GetWebBrowser2()) browser->GoBack();
}

void CWebBrowserUI::GoForward() {
    if (IWebBrowser2* browser = GetWebBrowser2()) browser->GoForward();
}

void CWebBrowserUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    CControlUI::SetManager(manager, parent, init);
}

void CWebBrowserUI::SetPos(RECT rc) {
    // The base runs first so m_rcItem holds the new rectangle before the browser is moved to it.
    CControlUI::SetPos(rc);
    if (m_pHost) m_pHost->SetRect(m_rcItem);
}

void CWebBrowserUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    // Uses IsVisible() after the base update instead of the argument, so the browser follows the
    // control's resulting visibility.
    if (m_pHost) m_pHost->SetVisible(IsVisible());
}

void CWebBrowserUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    // Visibility changes from a parent reach the browser window the same way.
    if (m_pHost) m_pHost->SetVisible(IsVisible());
}

void CWebBrowserUI::DoInit() {}

void CWebBrowserUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    // The browser draws its own window; without one the control is empty.
    CControlUI::DoPaint(hDC, rcPaint);
}

}  // namespace SkinUI
