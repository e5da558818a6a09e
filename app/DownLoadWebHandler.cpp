#include "app/DownLoadWebHandler.h"

#include <string>

#include "app/SlidesAddress.h"
#include "base/AppMessages.h"
#include "base/MainWindow.h"
#include "base/ServiceHost.h"

namespace {
constexpr DWORD kNoBorderNoScroll = 4 | 8;  // DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO

std::wstring UrlText(const VARIANT* url) {
    if (url && url->vt == (VT_BYREF | VT_VARIANT)) url = url->pvarVal;
    if (!url || url->vt != VT_BSTR || !url->bstrVal) return std::wstring();
    return std::wstring(url->bstrVal, SysStringLen(url->bstrVal));
}

void Cancel(VARIANT_BOOL* cancel) {
    if (cancel) *cancel = VARIANT_TRUE;
}
}  // namespace

// A page or a frame of it that leads elsewhere (a link, a script, a
// redirect) would show another site, or hand it a file, inside the
// program's own window.
void CDownLoadWebHandler::BeforeNavigate2(IDispatch*, VARIANT*& url, VARIANT*&, VARIANT*&, VARIANT*&,
                                          VARIANT*&, VARIANT_BOOL*& cancel) {
    if (!IsServiceAddress(UrlText(url), ServiceHost())) Cancel(cancel);
}

void CDownLoadWebHandler::NewWindow2(IDispatch**, VARIANT_BOOL*& cancel) { Cancel(cancel); }

void CDownLoadWebHandler::NewWindow3(IDispatch**, VARIANT_BOOL*& cancel, DWORD, BSTR, BSTR) {
    Cancel(cancel);
}

void CDownLoadWebHandler::FileDownload(VARIANT_BOOL activeDocument, VARIANT_BOOL*& cancel) {
    if (!activeDocument) Cancel(cancel);
}

void CDownLoadWebHandler::NavigateComplete2(IDispatch*, VARIANT*&) {
    // The first page is reloaded once, so that a page cached stale shows fresh.
    if (navigations_ <= 0) {
        PostToMainWindow(WM_REFRESH_SLIDES, 0, 0);
        ++navigations_;
    }
}

bool CDownLoadWebHandler::IsPage(IDispatch* dispatch) {
    IWebBrowser2* page = browser_ ? browser_->GetWebBrowser2() : nullptr;
    if (!page || !dispatch) return true;
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    bool same = SUCCEEDED(dispatch->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a))) &&
                SUCCEEDED(page->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b))) && a == b;
    if (a) a->Release();
    if (b) b->Release();
    return same;
}

void CDownLoadWebHandler::NavigateError(IDispatch* dispatch, VARIANT*&, VARIANT*&, VARIANT*&,
                                        VARIANT_BOOL*& cancel) {
    if (!IsPage(dispatch)) return;
    // No error page: the default picture takes the panel instead.
    if (cancel) *cancel = VARIANT_TRUE;
    PostToMainWindow(WM_SLIDES_LOADED, 0, 0);
}

void CDownLoadWebHandler::DocumentComplete(IDispatch* dispatch, VARIANT*&) {
    if (IsPage(dispatch)) PostToMainWindow(WM_SLIDES_LOADED, 1, 0);
}

HRESULT CDownLoadWebHandler::GetHostInfo(DOCHOSTUIINFO* info) {
    if (!info) return E_INVALIDARG;
    info->dwFlags = kNoBorderNoScroll;
    return S_OK;
}

HRESULT CDownLoadWebHandler::GetExternal(IDispatch** dispatch) {
    if (external_ && dispatch) {
        external_->AddRef();  // the caller releases what it receives
        *dispatch = external_;
    }
    return S_OK;
}
