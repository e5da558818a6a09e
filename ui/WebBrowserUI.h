#pragma once
// A control hosting the platform's embedded web browser in place, and the
// handler through which a window hears the browser's events and host calls.
#include <windows.h>

#include <exdisp.h>
#include <mshtmhst.h>

#include "ui/ControlUI.h"

namespace SkinUI {

// Defaults do nothing or report "not implemented".
class CWebBrowserEventHandler {
public:
    virtual ~CWebBrowserEventHandler() = default;

    // Browser events.
    virtual void BeforeNavigate2(IDispatch*, VARIANT*& /*url*/, VARIANT*& /*flags*/,
                                 VARIANT*& /*targetFrame*/, VARIANT*& /*postData*/, VARIANT*& /*headers*/,
                                 VARIANT_BOOL*& /*cancel*/) {}
    virtual void NavigateError(IDispatch*, VARIANT*& /*url*/, VARIANT*& /*frame*/, VARIANT*& /*statusCode*/,
                               VARIANT_BOOL*& /*cancel*/) {}
    virtual void NavigateComplete2(IDispatch*, VARIANT*& /*url*/) {}
    virtual void DocumentComplete(IDispatch*, VARIANT*& /*url*/) {}
    virtual void ProgressChange(LONG /*progress*/, LONG /*progressMax*/) {}
    virtual void NewWindow2(IDispatch** /*ppDisp*/, VARIANT_BOOL*& /*cancel*/) {}
    virtual void NewWindow3(IDispatch** /*ppDisp*/, VARIANT_BOOL*& /*cancel*/, DWORD /*flags*/,
                            BSTR /*urlContext*/, BSTR /*url*/) {}
    // A response the browser would save rather than show (activeDocument false).
    virtual void FileDownload(VARIANT_BOOL /*activeDocument*/, VARIANT_BOOL*& /*cancel*/) {}
    virtual void CommandStateChange(long /*command*/, VARIANT_BOOL /*enable*/) {}
    virtual void TitleChange(BSTR /*title*/) {}

    // Host callbacks (document host UI).
    virtual HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) { return S_FALSE; }
    virtual HRESULT GetHostInfo(DOCHOSTUIINFO* /*info*/) { return E_NOTIMPL; }
    virtual HRESULT ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                           IOleInPlaceUIWindow*) {
        return S_FALSE;
    }
    virtual HRESULT HideUI() { return S_OK; }
    virtual HRESULT UpdateUI() { return S_OK; }
    virtual HRESULT EnableModeless(BOOL) { return S_OK; }
    virtual HRESULT OnDocWindowActivate(BOOL) { return S_OK; }
    virtual HRESULT OnFrameWindowActivate(BOOL) { return S_OK; }
    virtual HRESULT ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return S_OK; }
    virtual HRESULT TranslateAccelerator(LPMSG, const GUID*, DWORD) { return S_FALSE; }
    virtual HRESULT GetOptionKeyPath(LPOLESTR*, DWORD) { return E_NOTIMPL; }
    virtual HRESULT GetDropTarget(IDropTarget*, IDropTarget**) { return E_NOTIMPL; }
    virtual HRESULT GetExternal(IDispatch** /*dispatch*/) { return E_NOTIMPL; }
    virtual HRESULT TranslateUrl(DWORD, OLECHAR*, OLECHAR**) { return S_FALSE; }
    virtual HRESULT FilterDataObject(IDataObject*, IDataObject**) { return S_FALSE; }
};

class CWebBrowserHost;  // the in-place site, defined with the window side

class CWebBrowserUI : public CControlUI {
public:
    CWebBrowserUI();
    ~CWebBrowserUI() override;
    LPCWSTR GetClass() const override;
    LPVOID GetInterface(LPCWSTR name) override;

    void SetHomePage(const std::wstring& url);
    const std::wstring& GetHomePage() const { return m_sHomePage; }
    void SetAutoNavigation(bool autoNavigate = true);
    bool IsAutoNavigation() const { return m_bAutoNavi; }

    void SetWebBrowserEventHandler(CWebBrowserEventHandler* handler);
    CWebBrowserEventHandler* GetWebBrowserEventHandler() const { return m_pWebBrowserEventHandler; }
    // Creates the embedded browser; false when the platform has none (the
    // control then stays empty).
    virtual bool DoCreateControl();
    bool IsControlCreated() const;
    void Navigate2(LPCWSTR url);
    void Refresh();
    void Refresh2(int level);
    void GoBack();
    void GoForward();
    IWebBrowser2* GetWebBrowser2();
    // The control's own dispatch interface, handed to pages as their
    // external object.
    IDispatch* GetDispatch();
    // The browser's own window while it exists, else null.
    HWND GetBrowserWindow() const;

    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    void SetPos(RECT rc) override;
    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    void DoInit() override;
    void DoPaint(HDC hDC, const RECT& rcPaint) override;
    void SetAttribute(LPCWSTR name, LPCWSTR value) override;

protected:
    // The in-place site, created on first use.
    CWebBrowserHost* Host();
    std::wstring m_sHomePage;
    bool m_bAutoNavi = false;
    CWebBrowserEventHandler* m_pWebBrowserEventHandler = nullptr;
    CWebBrowserHost* m_pHost = nullptr;
};

}  // namespace SkinUI
